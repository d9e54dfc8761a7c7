#pragma once

// The readers of the VFP-e answers and of a payment request: fields looked up anywhere in the
// text by element name, without regard to case; the first occurrence counts.

#include <memory>

namespace kalvo {

class TLeitor;
class TEnviarPagamento;
class TRespostaPagamento;
class TRespostaStatusPagamento;
class TRespostaVerificarStatusValidador;
class TRetornoRespostaFiscal;

class TVFPeR {
public:
    TVFPeR();
    virtual ~TVFPeR();
    TVFPeR(const TVFPeR&) = delete;
    TVFPeR& operator=(const TVFPeR&) = delete;
    TLeitor& Leitor() { return *leitor_; }
    // Fills the record from Leitor().Arquivo.
    virtual void LerXml() = 0;

private:
    std::unique_ptr<TLeitor> leitor_;
};

class TEnviarPagamentoR : public TVFPeR {
public:
    explicit TEnviarPagamentoR(TEnviarPagamento& r) : r_(r) {}
    // Raises when "identificador" is missing or not a whole number.
    void LerXml() override;

private:
    TEnviarPagamento& r_;
};

class TRespostaPagamentoR : public TVFPeR {
public:
    explicit TRespostaPagamentoR(TRespostaPagamento& r) : r_(r) {}
    void LerXml() override;

private:
    TRespostaPagamento& r_;
};

class TRespostaStatusPagamentoR : public TVFPeR {
public:
    explicit TRespostaStatusPagamentoR(TRespostaStatusPagamento& r) : r_(r) {}
    void LerXml() override;

private:
    TRespostaStatusPagamento& r_;
};

class TRespostaVerificarStatusValidadorR : public TVFPeR {
public:
    explicit TRespostaVerificarStatusValidadorR(TRespostaVerificarStatusValidador& r) : r_(r) {}
    void LerXml() override;

private:
    TRespostaVerificarStatusValidador& r_;
};

class TRetornoRespostaFiscalR : public TVFPeR {
public:
    explicit TRetornoRespostaFiscalR(TRetornoRespostaFiscal& r) : r_(r) {}
    void LerXml() override;

private:
    TRetornoRespostaFiscal& r_;
};

} // namespace kalvo
