#pragma once

// The writers of the VFP-e requests: the Integrador's command for the validator, with the
// validator's key in a Construtor block before the parameters.

#include <QString>
#include <memory>

namespace kalvo {

class TGerador;
struct TGeradorOpcoes;
class TEnviarPagamento;
class TStatusPagamento;
class TVerificarStatusValidador;
class TRespostaFiscal;

// The constructor block of a VFP-e command: one parameter inside Construtor/Parametros.
class TConstrutor {
public:
    explicit TConstrutor(TGerador& gerador) : gerador_(gerador) {}
    void GerarConstructor(const QString& Nome, const QString& Valor);

private:
    TGerador& gerador_;
};

// What the four writers share: the generator and one line of XML; GerarXml is true when the
// generator recorded no alert (the text is there all the same).
class TVFPeW {
public:
    TVFPeW();
    virtual ~TVFPeW();
    TVFPeW(const TVFPeW&) = delete;
    TVFPeW& operator=(const TVFPeW&) = delete;
    TGerador& Gerador() { return *gerador_; }
    TGeradorOpcoes& Opcoes();
    bool GerarXml();
    QString Xml() const;

protected:
    virtual void GerarCorpo() = 0;
    void Abrir(int identificador, const QString& metodo, const QString& chave);
    void Fechar();

private:
    std::unique_ptr<TGerador> gerador_;
};

class TEnviarPagamentoW : public TVFPeW {
public:
    explicit TEnviarPagamentoW(const TEnviarPagamento& p) : p_(p) {}

private:
    void GerarCorpo() override;
    const TEnviarPagamento& p_;
};

class TStatusPagamentoW : public TVFPeW {
public:
    explicit TStatusPagamentoW(const TStatusPagamento& p) : p_(p) {}

private:
    void GerarCorpo() override;
    const TStatusPagamento& p_;
};

class TVerificarStatusValidadorW : public TVFPeW {
public:
    explicit TVerificarStatusValidadorW(const TVerificarStatusValidador& p) : p_(p) {}

private:
    void GerarCorpo() override;
    const TVerificarStatusValidador& p_;
};

class TRespostaFiscalW : public TVFPeW {
public:
    explicit TRespostaFiscalW(const TRespostaFiscal& p) : p_(p) {}

private:
    void GerarCorpo() override;
    const TRespostaFiscal& p_;
};

} // namespace kalvo
