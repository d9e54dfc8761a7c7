#pragma once

// The boleto component: the bank, the beneficiary, the titles to issue and the bank's answers,
// the barcode and printable line of each title (KvBoletoFebraban, KvBoletoBancos) and its print
// layout (KvBoletoFC). No widgets: a preview goes through the report layer's binding.

#include "base/Currency.h"
#include "payments/pix/api/KvPIXTipos.h"
#include "people/boleto/KvBoletoTipos.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace kalvo {

class TKvBoletoFC;
class TKvMailDFe;

class TKvBanco {
public:
    TKvTipoCobranca TipoCobranca() const { return FTipo; }
    // Also sets the number and the nosso número's size to the bank's.
    void SetTipoCobranca(TKvTipoCobranca tipo);
    int Numero() const { return NumeroDoBanco(FTipo); }
    // The digits of the nosso número without its check digit; the bank's own on a change of
    // bank, and the Banco do Brasil's by the agreement's size (see KvBoletoBancos).
    int TamanhoMaximoNossoNum = 10;
    int CasasDecimaisMoraJuros = 2;

private:
    TKvTipoCobranca FTipo = cobNenhum;
};

struct TKvCedentePIX {
    pix::TKvPIXTipoChave TipoChave = pix::tchNenhuma;
    QString Chave;
};

// The beneficiary's credentials for the bank's API; never read from or written to the settings
// file (its secrets stay in the billing configuration).
struct TKvCedenteWS {
    QString ClientID;
    QString ClientSecret;
    QString KeyUser;
    QString Scope;
    bool IndicadorPix = false;
};

struct TKvCedente {
    QString Nome;
    QString CNPJCPF;
    TKvPessoa TipoInscricao = pJuridica;
    QString CodigoCedente;
    QString Convenio;
    QString Modalidade;
    QString Agencia;
    QString AgenciaDigito;
    QString Conta;
    QString ContaDigito;
    QString Logradouro;
    QString Complemento;
    QString Bairro;
    QString Cidade;
    QString CEP;
    QString UF;
    QString Telefone;
    TKvResponEmissao ResponEmissao = tbCliEmite;
    TKvCedentePIX PIX;
    TKvCedenteWS CedenteWS;
};

struct TKvWebService {
    TKvTipoAmbienteWS Ambiente = tawsHomologacao;
    TKvOperacao Operacao = tpInclui;
    QString VersaoDF = QStringLiteral("1.2");
    QString ArquivoCRT;
    QString ArquivoKEY;
    QString ArquivoPFX;
    QByteArray SenhaPFX;
    TKvNivelLog LogNivel = logNenhum;
    QString PathGravarRegistro;
    QString NomeArquivoLog;
    // Connect and silence of each exchange with the bank's API, in milliseconds.
    int TimeOut = 30000;
    // Trusted besides the system's roots; empty: the system's roots only.
    QString ArquivoCA;
};

// The bank's access token, kept for the calls within its life.
struct TKvTokenBanco {
    QString Chave; // bank, address and client the token belongs to
    QByteArray Token;
    QDateTime Expira;
};

struct TKvConfiguracoes {
    TKvWebService WebService;
};

struct TKvSacado {
    QString NomeSacado;
    QString CNPJCPF;
    TKvPessoa Pessoa = pFisica;
    QString Logradouro;
    QString Numero;
    QString Bairro;
    QString Cidade;
    QString UF;
    QString CEP;
    QString Complemento;
    QString Fone;
    QString Email;
};

struct TKvTitulo {
    QString NumeroDocumento;
    QString NossoNumero;
    // The bank's own identifier of a registered charge (the write-off of some banks needs it).
    QString NossoNumeroCorrespondente;
    QString SeuNumero;
    QString Carteira;
    QStringList Detalhamento;
    QDate Vencimento;
    QDate DataDocumento;
    QDateTime DataProcessamento;
    Currency ValorDocumento;
    QString EspecieDoc = QStringLiteral("DM");
    QString EspecieMod = QStringLiteral("R$");
    TKvAceite Aceite = atNao;
    QString LocalPagamento;
    QStringList Mensagem;
    QStringList Informativo;
    TKvSacado Sacado;
    double PercentualMulta = 0; // percent, or an amount with MultaValorFixo
    bool MultaValorFixo = false;
    TKvCodigoMulta CodigoMulta = cmPercentual;
    QDate DataMulta;
    TKvCodigoJuros CodigoMora = cjIsento;
    // An amount, or the monthly rate with cjTaxaMensal.
    Currency ValorMoraJuros;
    QDate DataMoraJuros;
    Currency ValorDesconto;
    QDate DataDesconto;
    Currency ValorAbatimento;
    QDate DataAbatimento;
    QDate DataProtesto;
    TKvTipoDiasIntrucao TipoDiasProtesto = diCorridos;
    QDate DataLimitePagto;
    TKvOcorrencia OcorrenciaOriginal = toRemessaRegistrar;
    QString Instrucao1;
    QString Instrucao2;
    int QtdePagamentoParcial = 0;
    TKvTipoPagamento TipoPagamento = tpAceita_Qualquer_Valor;
    Currency ValorMinPagamento;
    Currency ValorMaxPagamento;
    double PercentualMinPagamento = 0;
    double PercentualMaxPagamento = 0;
    QString ArquivoLogoEmp;
    bool Verso = false;
    // The PIX copy-and-paste code the boleto carries, when the bank gave one.
    QString PixCopiaECola;
};

struct TKvRejeicao {
    QString Campo;
    QString Codigo;
    QString Versao;
    QString Mensagem;
    QString Ocorrencia;
    QString Valor;
};

struct TKvRetornoHeader {
    QString Versao;
    QString Autenticacao;
    QString Usuario_Servico;
    QString Usuario;
    TKvOperacao Operacao = tpInclui;
    int Indice = 0;
    QString Sistema_Origem;
    QString Agencia;
    QString ID_Origem;
    QDateTime Data_Hora;
    QString ID_Processo;
};

struct TKvRetornoControleNegocial {
    QString OriRetorno;
    QString NSU;
    QString CodRetorno;
    QString Retorno;
};

struct TKvRetornoComprovante {
    QDate Data;
    QString Hora;
};

struct TKvRetornoIDBoleto {
    QString CodBarras;
    QString LinhaDig;
    QString NossoNum;
    QString IDBoleto; // the bank's identifier of the charge
    QString URL;
    QString URLPDF;
    // The first non-empty link.
    QString Link() const { return URL.trimmed().isEmpty() ? URLPDF.trimmed() : URL.trimmed(); }
};

struct TKvRetornoTitulo {
    QString NumeroDocumento;
    QDate Vencimento;
    QString Carteira;
    QString NossoNumero;
    QString SeuNumero;
    QString NossoNumeroCorrespondente;
    QString EspecieDoc;
    QString CodBarras;
    QString LinhaDig;
    QString Mensagem;
    QString Informativo;
    QDate DataProcessamento;
    QDate DataDocumento;
    QString UsoBanco;
    Currency ValorDocumento;
    Currency ValorDesconto;
    Currency ValorOutrasDeducoes;
    Currency ValorMoraJuros;
    Currency ValorOutrosAcrescimos;
    Currency ValorCobrado;
    QString EMV; // the PIX copy-and-paste code
};

// One answer of the bank per title, in the order of the titles.
struct TKvRetornoWeb {
    int HTTPResultCode = 0; // 0: the bank did not answer
    QString CodRetorno;
    QString MsgRetorno;
    QString OriRetorno;
    QString JSON;
    std::vector<TKvRejeicao> ListaRejeicao;
    TKvRetornoHeader Header;
    QString Excecao;
    TKvRetornoControleNegocial ControleNegocial;
    TKvRetornoComprovante Comprovante;
    TKvRetornoIDBoleto IDBoleto;
    TKvRetornoTitulo TituloRet;
};

class TKvListaDeBoletos {
public:
    int Count() const { return int(FItens.size()); }
    TKvTitulo& operator[](int i) { return *FItens.at(size_t(i)); }
    const TKvTitulo& operator[](int i) const { return *FItens.at(size_t(i)); }
    TKvTitulo& Add();
    void Delete(int i);
    void Clear() { FItens.clear(); }

private:
    std::vector<std::unique_ptr<TKvTitulo>> FItens;
};

class TKvBoleto {
public:
    TKvBoleto();
    ~TKvBoleto();
    TKvBoleto(const TKvBoleto&) = delete;
    TKvBoleto& operator=(const TKvBoleto&) = delete;

    TKvBanco Banco;
    TKvCedente Cedente;
    TKvLayoutRemessa LayoutRemessa = c240;
    QString DirArqRemessa;
    QString DirArqRetorno;
    TKvConfiguracoes Configuracoes;
    TKvListaDeBoletos ListadeBoletos;
    std::vector<TKvRetornoWeb> ListaRetornoWeb;

    // A new title at the end of the list, with the list's defaults.
    TKvTitulo& CriarTituloNaLista();

    // The 44-digit barcode and the 47-digit line of a title by the FEBRABAN rules and the
    // bank's free field; empty for the banks that build their own boletos (Cora, Asaas).
    // Throws Exception with a clear text for a value over ten digits, a letter where digits
    // go, a field longer than the bank's layout or no bank chosen.
    QString MontarCodigoBarras(const TKvTitulo& titulo) const;
    QString MontarLinhaDigitavel(const QString& codigoBarras) const;
    // The nosso número as the boleto prints it, with the bank's check digit.
    QString MontarNossoNumero(const TKvTitulo& titulo) const;
    // "Agência / Código do beneficiário" as the boleto prints it.
    QString MontarCampoCodigoCedente(const TKvTitulo& titulo) const;

    // The settings file (<executable>_Boleto.ini): the keys present replace the properties,
    // absent keys leave them. A name an enumeration does not hold leaves its property too.
    void LerConfiguracao(const QString& arquivo);

    // The print layout; not owned. Imprimir and GerarPDF need one.
    TKvBoletoFC* BoletoFC() const { return FBoletoFC; }
    void SetBoletoFC(TKvBoletoFC* fc) { FBoletoFC = fc; }
    // Through the print layout: the preview (or the printer) and the PDF it names.
    void Imprimir();
    void GerarPDF();
    // The component's e-mail: every title as one PDF through the print layout, attached to a
    // message to para with the subject and body lines; the sender is the mail's own.
    void EnviarPorEmail(TKvMailDFe& mail, const QString& para, const QString& assunto, const QStringList& mensagem);

    // Registers (tpInclui) or writes off (tpBaixa) every title at the bank's API, one request
    // per title; ListaRetornoWeb gets one answer per title in the titles' order. Throws for a
    // bank without an API here, missing credentials or an unreadable certificate, before any
    // request goes out.
    void Enviar();

private:
    TKvBoletoFC* FBoletoFC = nullptr;
    TKvTokenBanco FToken;
};

} // namespace kalvo
