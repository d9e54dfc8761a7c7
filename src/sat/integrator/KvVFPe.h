#pragma once

// The VFP-e payment messages: the four requests the point of sale sends to the payment
// validator through the Integrador, and the four answers it reads back.

#include "base/Currency.h"
#include "sat/integrator/KvComandoIntegrador.h"

#include <QString>

namespace kalvo {

// The validator's key of its test environment, our own value; a request compares against the
// key it is given (a setting of the SAT module may replace it).
inline constexpr char ChaveValidadorTestePadrao[] = "6f2d9a4e-31c8-4b7a-a05e-d8c3e1f47b92";

class TEnviarPagamento {
public:
    TEnviarPagamento() { Clear(); }
    int Identificador = 0;
    QString ChaveAcessoValidador;
    QString ChaveRequisicao;
    QString Estabelecimento;
    QString SerialPOS;
    QString CNPJ;
    Currency IcmsBase;
    Currency ValorTotalVenda;
    bool HabilitarMultiplosPagamentos = false;
    bool HabilitarControleAntiFraude = false;
    QString CodigoMoeda;
    bool EmitirCupomNFCE = false;
    QString OrigemPagamento;
    QString ChaveAcessoTeste = QString::fromLatin1(ChaveValidadorTestePadrao);

    // The three switches, the currency and the origin are kept: they are the shop's settings.
    void Clear();
    QString AsXMLString() const;
    // Fills the request from a text (its own command or a flat one); raises when
    // "identificador" is missing or not a whole number.
    void SetAsXMLString(const QString& xml);
    bool EhAmbienteDeTeste() const;
};

class TStatusPagamento {
public:
    int Identificador = 0;
    QString ChaveAcessoValidador;
    QString CodigoAutorizacao;
    QString Bin;
    QString DonoCartao;
    QString DataExpiracao;
    QString InstituicaoFinanceira;
    int Parcelas = 0;
    QString CodigoPagamento;
    Currency ValorPagamento;
    int IDFila = 0;
    QString Tipo;
    int UltimosQuatroDigitos = 0;

    void Clear() { *this = TStatusPagamento(); }
    QString AsXMLString() const;
};

class TVerificarStatusValidador {
public:
    int Identificador = 0;
    QString ChaveAcessoValidador;
    int IDFila = 0;
    QString CNPJ;

    void Clear() { *this = TVerificarStatusValidador(); }
    QString AsXMLString() const;
};

class TRespostaFiscal {
public:
    int Identificador = 0;
    QString ChaveAcessoValidador;
    int IDFila = 0;
    QString ChaveAcesso;
    QString Nsu;
    QString NumerodeAprovacao;
    QString Bandeira;
    QString Adquirente;
    QString CNPJ;
    QString ImpressaoFiscal;
    QString NumeroDocumento;

    void Clear() { *this = TRespostaFiscal(); }
    QString AsXMLString() const;
};

// Answers: writing the raw text reads it; a missing or malformed field reads as empty or 0.
class TRespostaPagamento {
public:
    TIntegradorResposta IntegradorResposta;
    int IDPagamento = 0;
    QString Mensagem;
    QString StatusPagamento;
    QString Retorno;

    void Clear();
    QString XML() const { return xml_; }
    void SetXML(const QString& valor);
    void SetAsXMLString(const QString& valor) { SetXML(valor); }

private:
    QString xml_;
};

class TRespostaStatusPagamento {
public:
    TIntegradorResposta IntegradorResposta;
    QString Retorno;

    void Clear();
    QString XML() const { return xml_; }
    void SetXML(const QString& valor);
    void SetAsXMLString(const QString& valor) { SetXML(valor); }

private:
    QString xml_;
};

class TRespostaVerificarStatusValidador {
public:
    TIntegradorResposta IntegradorResposta;
    QString CodigoAutorizacao;
    QString Bin;
    QString DonoCartao;
    QString DataExpiracao;
    QString InstituicaoFinanceira;
    int Parcelas = 0;
    int UltimosQuatroDigitos = 0;
    QString CodigoPagamento;
    Currency ValorPagamento;
    int IDFila = 0;
    QString Tipo;
    QString Retorno;

    void Clear();
    QString XML() const { return xml_; }
    void SetXML(const QString& valor);
    void SetAsXMLString(const QString& valor) { SetXML(valor); }

private:
    QString xml_;
};

class TRetornoRespostaFiscal {
public:
    TIntegradorResposta IntegradorResposta;
    QString IdRespostaFiscal;

    void Clear();
    QString XML() const { return xml_; }
    void SetXML(const QString& valor);
    void SetAsXMLString(const QString& valor) { SetXML(valor); }

private:
    QString xml_;
};

} // namespace kalvo
