#pragma once

// The billing module: the one place that talks to the boleto component. It configures a
// component from the company's CBR_CONFIG row, issues and registers the boletos of receivable
// titles, keeps what the bank returned in the boleto manager (BOLETO_GERENCIADOR) and asks the
// bank to write boletos off. Operations that talk to the bank answer a Boolean and a message
// for the operator instead of raising. Main thread only.
//
// Its members live in several units by concern: udtmCBR.cpp (configuration, the hooks),
// udtmCBRTitulos.cpp (titles of receivables), udtmCBRRegistro.cpp (online registration and the
// manager), udtmCBRBaixa.cpp (write-off at the bank).

#include "base/Currency.h"
#include "people/boleto/KvBoletoTipos.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QUrl;

namespace kalvo {

class TDados;
class TKvBoleto;
class TKvBoletoFC;
class TKvMail;
struct TKvTitulo;

namespace db {
class Consulta;
class Valor;
} // namespace db

// What a past registration stored, read from one manager row.
struct TRegistroGuardado {
    bool Existe = false;
    qint64 Codigo = 0;
    QString NossoNumero;
    QString Linha;
    QString Pdf;
    QString Json;
    QDateTime Vencimento;
    Currency Valor;
};

// A row of a query (the title row: CRECEBER with the customer's PESSOA columns) by column name.
class TLinhaCBR {
public:
    TLinhaCBR() = default;
    explicit TLinhaCBR(const db::Consulta& q);
    bool Tem(const QString& coluna) const { return FNomes.contains(coluna.toUpper()); }
    QString Texto(const QString& coluna) const;
    qint64 Inteiro(const QString& coluna) const;
    Currency Moeda(const QString& coluna) const;
    double Real(const QString& coluna) const; // rates
    QDate Data(const QString& coluna) const;
    bool Nulo(const QString& coluna) const;

private:
    const db::Valor& Valor(const QString& coluna) const;
    struct Valores;
    QStringList FNomes;
    std::shared_ptr<const Valores> FValores;
};

class TdtmCBR {
public:
    explicit TdtmCBR(TDados& dados);
    ~TdtmCBR();
    TdtmCBR(const TdtmCBR&) = delete;
    TdtmCBR& operator=(const TdtmCBR&) = delete;

    // The module's own component (receivable titles) and its print layout, linked to it at the
    // first configuration when the component has none.
    TKvBoleto& KvBoleto1() const;
    TKvBoletoFC& KvBoletoFCFortes1() const;
    // Full paths of the PDFs the bank delivered in the current operation (or, where a download
    // failed, the bank's link); emptied whenever KvBoleto1 is configured.
    QStringList& PdfsDoBanco();

    // --- Configuration (udtmCBR.cpp).
    // Applies the company's CBR_CONFIG row to a component. Raises with the operator's text for a
    // missing row, a bank the component does not know and, in remittance mode, a missing folder.
    void ConfigurarBoletoComponente(TKvBoleto& ABoleto);
    void ConfigurarBoleta();
    // The company's row has FORMA_REGISTRO "A"; the row is read only when none is held. Never
    // raises.
    bool RegistroOnlineAtivo();
    static bool RetornoConfirmado(int ARejeicoes, int AHTTPResultCode);

    // --- Titles of receivables (udtmCBRTitulos.cpp).
    // Adds one title to ABoleto from a title row (CRECEBER with the customer's columns).
    TKvTitulo& MontarTituloCREceber(TKvBoleto& ABoleto, const TLinhaCBR& AQry);
    // The amount the boleto charges: the value less what finished returns abated, unless that
    // would leave nothing (then the whole value).
    Currency ValorDoBoleto(qint64 ATitulo, Currency AValor);
    void PreencherContatoSacado(TKvTitulo* ATitulo, qint64 ACodPessoa);
    // New boleto numbers, the titles built and registered online: the number of codes, or -1
    // with the reason in AMsg.
    int RegistrarBoletosNovos(const QList<qint64>& ATitulos, QString& AMsg);
    // A new number although the bank did not confirm the old boleto's write-off.
    void SubstituirBoletoSemBaixa(qint64 ATitulo, const QString& AMotivo, const QString& AModulo);
    QString SituacaoDoRegistro(qint64 ATitulo);
    QString DocumentoDoTitulo(qint64 ATitulo);
    QString DescreverTituloRegistrado(qint64 ATitulo);
    // The title row of one receivable; false when it does not exist.
    bool LerTituloCREceber(qint64 ATitulo, TLinhaCBR& ALinha);

    // --- Online registration and the manager (udtmCBRRegistro.cpp).
    // Registers every title of ABoleto in one exchange; ACodigosCREceber holds the receivable of
    // each title in the same order (may be shorter, or empty).
    bool RegistrarBoletosOnline(TKvBoleto& ABoleto, const QList<qint64>& ACodigosCREceber, QString& AMsg);
    // One manager row of an accepted title; a row that cannot be written is logged, never raised.
    void GravarRegistroNoGerenciador(qint64 ACodigo, const QString& ANossoNumero, Currency AValor,
                                     const QDate& AVencimento, const QString& AJson, const QString& APdf,
                                     const QString& ADocumentoSacado, const QString& ANomeSacado,
                                     const QString& ANumero, const QString& ALinha);
    static void LerRegistroGuardado(const db::Consulta& AQry, TRegistroGuardado& ARegistro);
    void RegistroGuardadoDoTitulo(qint64 ATitulo, const QString& ANumero, TRegistroGuardado& ARegistro);
    void RegistroGuardadoDaFatura(qint64 AFatura, TRegistroGuardado& ARegistro);
    void GravarPdfNoGerenciador(qint64 ALinha, const QString& APdf);

    // --- Issuing the boletos of listed receivables (udtmCBREmissao.cpp). True when there is
    // something to print or send; a second copy or a new boleto is asked for titles alive at
    // the bank.
    bool PrepararEmissaoDosTitulos(const QList<qint64>& ATitulos, const QString& AModulo, QString& AMsg);

    // --- Printing, e-mail and reissue (udtmCBREntrega.cpp).
    // The mail component, set from the company's SMTP settings before each use.
    TKvMail& KvMail1() const;
    // The barcode of every title checked against the bank's answer; AAcao completes the texts
    // ("impresso", "enviado por e-mail").
    bool ConferirBoletosAntesDeEntregar(TKvBoleto& ABoleto, const QString& AAcao);
    void ImprimirBoletos(TKvBoleto& ABoleto);
    // The boletos of KvBoleto1, or the bank's PDFs, to email (the company's when empty).
    void EnviarEmal(const QString& email, const QString& Cliente);
    bool SegundaViaDoTitulo(qint64 ATitulo, const QString& AModulo, QString& AMotivo);
    // False: the instalment has no live registration. True: it has; with an empty AMsg ABoleto
    // (the instalment's title at index 0) now carries the registered boleto.
    bool RetomarBoletoDaFatura(TKvBoleto& ABoleto, qint64 AFatura, QString& AMsg);
    void GravarPdfDoBoletoDaFatura(qint64 AFatura, const QString& APdf);

    // --- The NF-e invoice's boletos on the print module (udtmCBRFatura.cpp).
    // One instalment's boleto issued: resumed from a live registration, or registered (online)
    // and its PDF produced and recorded in the manager. True with the PDF's path; False with the
    // operator's text in AMotivo (empty when a dialog already said it).
    bool EmitirBoletoDaParcelaNFe(qint64 ANFe, qint64 AFatura, bool ARegistroOnline, QString& APdf, QString& AMotivo);
    // The stored PDF opened, or the component's print of the title.
    bool ImprimirBoletoDaParcelaNFe(qint64 ANFe, qint64 AFatura, const QString& APdf, QString& AMotivo);

    // --- Write-off at the bank (udtmCBRBaixa.cpp). True when nothing is left alive at the bank.
    bool BaixarBoletosOnlineDaVenda(qint64 AVenda, QString& AMsg);
    bool BaixarBoletosOnlineDaNFe(qint64 ANFe, const QString& ADoc, QString& AMsg, int& ABaixados);
    bool BaixarBoletosOnlineDaOS(qint64 AOS, QString& AMsg, int& ABaixados);
    bool BaixarBoletoOnlineDoTitulo(qint64 ATitulo, const QString& AModulo, const QString& ADoc, QString& AMsg);
    // The invoice boletos of a note on the print module's component: every instalment when
    // AFatura < 1, else only that one.
    bool BaixarBoletosDaFaturaNFe(qint64 ANFe, const QString& ADoc, QString& AMsg, int& ABaixados, qint64 AFatura);
    // The charge identifier of a receivable row, for banks that write off by it.
    QString IdDaCobrancaDoTitulo(const TKvBoleto& ABoleto, const TLinhaCBR& ARow);
    // The documents of the receivables sent in a remittance file and not written off.
    QString TituloEmRemessa(qint64 ATitulo);
    QString ParcelasDaNFeEmRemessa(qint64 ANFe);
    QString ParcelasDaOSEmRemessa(qint64 AOS);

    // The bank, version and scope defaults of the configuration (also for the print module).
    static QString VersaoDoWebService(TKvTipoCobranca ATipo, const QString& AVersao);
    static QString EscopoDoWebService(TKvTipoCobranca ATipo, const QString& AEscopo);
    // The trimmed name resolved in the component's enumeration; raises the operator's text.
    static TKvTipoCobranca TipoCobrancaDaConfiguracao(const QString& ANome);

private:
    enum class TColunaBaixa { Venda, NFe, OS, Titulo };
    bool BaixarBoletosOnline(TColunaBaixa AColuna, qint64 AValor, int& ABaixados, QString& AMsg, const QString& ADoc,
                             const QString& AModulo);
    QString DocumentosEmRemessa(TColunaBaixa AColuna, qint64 AValor);
    // The company's row (CBR_CONFIG with the EMPRESA aliases), read again.
    const TLinhaCBR& AbrirConfiguracao();
    int IdEmpresa() const;

    struct Impl;
    std::unique_ptr<Impl> d;
};

// The shell's dialogs and the system's opener of files and links, bound at start-up. Unset: a
// question counts as closed, a warning is only logged and nothing is opened.
struct TLigacoesCobranca {
    std::function<int(const QString& titulo, const QString& texto, const QStringList& botoes,
                      const QStringList& detalhes, const QString& nota, int padrao)>
        Escolher;
    std::function<bool(const QString& titulo, const QString& texto, const QStringList& detalhes, const QString& nota,
                       const QString& sim, const QString& nao, bool perigo)>
        Confirmar;
    std::function<void(const QString& titulo, const QString& texto, const QStringList& detalhes)> MostrarAviso;
    std::function<void(const QString&titulo, const QString&texto)> MostrarErro, MostrarInfo;
    std::function<bool(const QUrl& endereco)> Abrir;
};
TLigacoesCobranca& LigacoesCobranca();

// What a boleto operation may open: an https link, or an existing file under the program's
// "Boleto" folder; so a bank's answer cannot make the program open anything else.
bool PodeAbrirNoSistema(const QString& entrada, const QString& pastaDoBoleto);

// The module created at start-up; null before and after.
extern TdtmCBR* dtmCBR;
void CriarDtmCBR();
void LiberarDtmCBR() noexcept;

// The hooks' installed behaviour: each looks dtmCBR up at the call; without it the write-offs
// let the caller go on, online registration is off, and the last two refuse with "O módulo de
// boleto não está carregado.".
bool AoBaixarBoletosDaVenda(qint64 venda, QString& mensagem);
bool AoBaixarBoletosDaOS(qint64 os, QString& mensagem, QString& parcelasEmRemessa);
bool AoConsultarRegistroOnline();
bool AoBaixarBoletoDoTitulo(qint64 titulo, const QString& modulo, const QString& documento, QString& mensagem);
int AoRegistrarBoletosNovos(const QList<qint64>& titulos, QString& mensagem);
// The NF-e's invoice: without the module nothing is alive at the bank (True, 0) and nothing is in
// a remittance; issuing and printing refuse with "O módulo de boleto não está carregado.".
bool AoBaixarBoletosDaFaturaNFe(qint64 nfe, const QString& documento, QString& mensagem, int& baixados);
bool AoBaixarBoletoDaParcelaNFe(qint64 nfe, const QString& documento, qint64 parcela, QString& mensagem, int& baixados);
bool AoBaixarBoletosOnlineDaNFe(qint64 nfe, const QString& documento, QString& mensagem, int& baixados);
QString AoListarParcelasDaNFeEmRemessa(qint64 nfe);
bool AoEmitirBoletoDaParcelaNFe(qint64 nfe, qint64 parcela, bool registroOnline, QString& pdf, QString& mensagem);
bool AoImprimirBoletoDaParcelaNFe(qint64 nfe, qint64 parcela, const QString& pdf, QString& mensagem);

} // namespace kalvo
