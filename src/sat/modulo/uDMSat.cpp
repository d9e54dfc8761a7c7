/*
 * Holds the SAT component, the receipt printers and the Integrador as one module, sets them up
 * from the stored configuration and sends payments to the validator. The constructor puts in
 * starting values; ConfiguraSAT then lays those of the database over them and ends by choosing the
 * receipt. Payments go through the MF-e back end when that model is chosen, else straight to the
 * Integrador, whose error answer decides what the POS and TEF payments raise. Dados must exist
 * before the configuration or a TEF payment, and LigacoesSat must be filled before the module is
 * built, since the constructor makes the receipts.
 */
#include "sat/modulo/uDMSat.h"

#include "base/Excecoes.h"
#include "base/IniFile.h"
#include "base/Programa.h"
#include "dfe/xml/dfeLeitor.h"
#include "data/module/uDados.h"
#include "fiscal/uRegrasConfiguraNFe.h"
#include "platform/db/ConsultaDados.h"
#include "printing/device/KvDevice.h"
#include "printing/posprinter/KvPosPrinter.h"
#include "printing/service/uTipoImpressora.h"
#include "sat/comp/KvSAT.h"
#include "sat/comp/KvSATExtratoClass.h"
#include "sat/backends/KvSATMFe.h"
#include "sat/integrator/KvIntegrador.h"
#include "sat/integrator/KvVFPe.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUuid>

namespace kalvo {

// The shared module: CriarDMSat sets it, and it goes back to null when that object is destroyed.
TDMSat* DMSat = nullptr;

namespace {

// A closed or empty query, a missing column and a database null all read as empty text, so callers
// can't tell them apart.
QString Texto(const db::ConjuntoDados& q, const char* coluna)
{
    const db::Campo* c = q.ativo() && !q.vazio() ? q.acharCampo(QString::fromLatin1(coluna)) : nullptr;
    return c && !c->nulo() ? c->comoTexto() : QString();
}

// Blank text or anything but a whole number gives none, which lets a caller keep its present value
// through value_or.
std::optional<int> Inteiro(const db::ConjuntoDados& q, const char* coluna)
{
    bool ok = false;
    const int v = Texto(q, coluna).trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// Takes either separator: 0,6 and 0.6 both give 0.6. A grouped 1.234,5 turns into 1.234.5, which
// is no number, and gives none.
std::optional<double> Decimal(const db::ConjuntoDados& q, const char* coluna)
{
    bool ok = false;
    const double v = Texto(q, coluna).trimmed().replace(u',', u'.').toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

// Creates the folder with its parents if needed; the path comes back whether or not that worked.
QString PastaFeita(const QString& pasta)
{
    QDir().mkpath(pasta);
    return pasta;
}

// The settings both receipts share, fixed once.
void AjustesComuns(TKvSATExtratoClass& e)
{
    e.CasasDecimais.Formato = TDetFormato::tdetInteger;
    e.CasasDecimais.SetqCom(2);
    e.CasasDecimais.SetvUnCom(2);
    e.CasasDecimais.SetAliquota(2);
    e.CasasDecimais.MaskqCom = QStringLiteral(",0.00");
    e.CasasDecimais.MaskvUnCom = QStringLiteral(",0.00");
    e.CasasDecimais.MaskAliquota = QStringLiteral(",0.00");
    e.ImprimeDescAcrescItem = false;
    e.FormularioContinuo = true;
    e.ExpandeLogoMarcaConfig = TExpandeLogoMarcaConfig{0, 0, 0, 0, false, true};
}

} // namespace

// Built on the first call and returned by reference, so what one caller fills in is what the
// module later reads.
TLigacoesSat& LigacoesSat()
{
    static TLigacoesSat l;
    return l;
}

// The match is exact, letter case included. An unknown or empty text gives none, and ConfiguraSAT
// then leaves the component's model alone.
std::optional<TKvSATModelo> ModeloSatPeloTexto(const QString& aTexto)
{
    struct Modelo {
        const char* texto;
        TKvSATModelo modelo;
    };
    static const Modelo modelos[] = {
        {"satNenhum", TKvSATModelo::satNenhum},
        {"satDinamico_cdecl", TKvSATModelo::satDinamico_cdecl},
        {"satDinamico_stdcall", TKvSATModelo::satDinamico_stdcall},
        {"mfe_Integrador_XML", TKvSATModelo::mfe_Integrador_XML},
    };
    for (const auto& m : modelos)
        if (aTexto == QLatin1String(m.texto))
            return m.modelo;
    return std::nullopt;
}

double VersaoDadosEntDoParametro(const QString& aTexto)
{
    // The settings page writes whichever separator the operator typed.
    bool ok = false;
    // 0,08 and 0.08 both give 0.08; empty or unreadable text falls back to 0.09, not to the 0.07
    // the constructor starts with.
    const double v = QString(aTexto).trimmed().replace(u',', u'.').toDouble(&ok);
    return ok ? v : 0.09;
}

// Drops just the listed marks and the space: 12.345/6-7 becomes 1234567, while letters, as in a
// registration of ISENTO, are kept.
QString SemPontuacaoDoc(const QString& aTexto)
{
    QString r;
    r.reserve(aTexto.size());
    for (const QChar c : aTexto)
        if (!QStringView(u" (),-./").contains(c))
            r += c;
    return r;
}

TRegTrib RegimeDoCRT(const QString& aCRT, TRegTrib aAtual)
{
    bool ok = false;
    // Text that isn't a number converts to 0 and so lands in the default, which keeps the current
    // regime, as does any code other than 1, 2 and 3.
    switch (aCRT.trimmed().toInt(&ok)) {
    case 1:
    case 2:
        return TRegTrib::RTSimplesNacional;
    case 3:
        return TRegTrib::RTRegimeNormal;
    default:
        return aAtual;
    }
}

// Members are destroyed from the last to the first: the receipts go before the printer that the
// ESC/POS one was created on, and also before the component, which is why the destructor detaches
// them first.
struct TDMSat::Impl {
    TKvIntegrador integrador; // before the component, which may hold it through its back end
    TKvSAT kvSAT;
    TKvPosPrinter posPrinter;
    std::unique_ptr<TKvSATExtratoClass> escpos;
    std::unique_ptr<TKvSATExtratoClass> fortes;
};

TDMSat::TDMSat() : d(std::make_unique<Impl>())
{
    TKvSAT& s = d->kvSAT;
    s.Config.infCFe_versaoDadosEnt = 0.07;
    s.Config.ide_numeroCaixa = 0;
    s.Config.ide_tpAmb = TKvTipoAmbiente::taHomologacao;
    s.Config.emit_cRegTrib = TRegTrib::RTSimplesNacional;
    s.Config.emit_cRegTribISSQN = TRegTribISSQN::RTISSMicroempresaMunicipal;
    s.Config.emit_indRatISSQN = TindRatISSQN::irSim;
    s.Config.PaginaDeCodigo = 0;
    s.Config.SetXmlSignLib(TSSLXmlSignLib::xsNone);
    auto& arq = s.ConfigArquivos();
    arq.PrefixoArqCFe = QStringLiteral("AD");
    arq.PrefixoArqCFeCanc = QStringLiteral("ADC");
    arq.SalvarCFe = arq.SalvarCFeCanc = arq.SalvarEnvio = false;
    arq.SepararPorCNPJ = arq.SepararPorModelo = arq.SepararPorAno = false;
    arq.SetSepararPorMes(false);
    arq.SetSepararPorDia(false);
    // The component's network model has only the LAN kind; wired DHCP, no proxy.
    s.Rede.tipoLan = TTipoLan::lanDHCP;
    // A sale must never take another session's answer: one chase of the session sent.
    s.ValidarNumeroSessaoResposta = true;
    s.NumeroTentativasValidarSessao = 1;
    // Both codes are looked up when the component asks, so a changed setting counts without a new
    // ConfiguraSAT. Capturing this is sound because the component lives inside this object.
    s.OnGetcodigoDeAtivacao = [this](QByteArray& c) { KvSAT1GetcodigoDeAtivacao(c); };
    s.OnGetsignAC = [this](QByteArray& c) { KvSAT1GetsignAC(c); };

    TKvPosPrinter& p = d->posPrinter;
    p.SetPaginaDeCodigo(pc860);
    p.ConfigBarras().MostrarCodigo = false;
    p.ConfigBarras().LarguraLinha = 0;
    p.ConfigBarras().Altura = 0;
    p.ConfigBarras().Margem = 0;
    p.ConfigQRCode().SetTipo(2);
    p.ConfigQRCode().SetLarguraModulo(4);
    p.ConfigQRCode().SetErrorLevel(0);
    p.SetLinhasEntreCupons(0);

    const TLigacoesSat& l = LigacoesSat();
    // Without a link, or when the link returns nothing, the receipt stays null, so the code that
    // uses it tests for that.
    if (l.CriarExtratoESCPOS)
        d->escpos = l.CriarExtratoESCPOS(p);
    if (d->escpos) {
        TKvSATExtratoClass& e = *d->escpos;
        AjustesComuns(e);
        e.MargemInferior = 0.8;
        e.MargemSuperior = 0.8;
        e.MargemEsquerda = 0.6;
        e.MargemDireita = 0.51;
        e.UsaSeparadorPathPDF = true;
    }
    if (l.CriarExtratoFortes)
        d->fortes = l.CriarExtratoFortes(TAjustesExtratoGrafico{});
    if (d->fortes) {
        TKvSATExtratoClass& e = *d->fortes;
        AjustesComuns(e);
        e.MargemInferior = 4.0;
        e.MargemSuperior = 2.0;
        e.MargemEsquerda = 2.0;
        e.MargemDireita = 2.0;
    }
}

TDMSat::~TDMSat()
{
    // The component must let go of a receipt before the receipt goes.
    d->kvSAT.SetExtrato(nullptr);
    // Another instance leaves the shared pointer alone.
    if (DMSat == this)
        DMSat = nullptr;
}

TKvSAT& TDMSat::KvSAT1() const { return d->kvSAT; }
TKvPosPrinter& TDMSat::KvPosPrinter1() const { return d->posPrinter; }
TKvSATExtratoClass* TDMSat::KvSATExtratoESCPOS1() const { return d->escpos.get(); }
TKvSATExtratoClass* TDMSat::KvSATExtratoFortes1() const { return d->fortes.get(); }

// The name is joined on directly, so PastaDoPrograma has to end in a separator. Asking for the
// path also creates the folder.
QString TDMSat::PastaCFe() { return PastaFeita(PastaDoPrograma() + QStringLiteral("CFe/")); }

QString TDMSat::PastaLog() { return PastaFeita(PastaCFe() + QStringLiteral("Log/")); }

// The log is named after the day of the call, so a program left running past midnight keeps the
// old name until the next ConfiguraSAT.
void TDMSat::ConfigurarArquivosLog()
{
    d->posPrinter.SetArqLOG(PastaLog() + QStringLiteral("POSPRINTER_") + QDate::currentDate().toString(u"yyyyMMdd")
                            + QStringLiteral(".TXT"));
}

void TDMSat::ConfiguraSAT()
{
    ConfigurarArquivosLog();
    if (!Dados)
        throw Exception(QStringLiteral("Módulo DF-e ainda não foi configurado, impossível continuar!"));
    auto& empresa = Dados->qryEmpresa();
    // Has to come before qryConfig is tested: an empty result is taken as a missing configuration
    // and raises before the component is touched.
    Dados->AbrirConfiguracaoDaEmpresa();
    auto& qc = Dados->qryConfig();
    if (qc.vazio())
        throw Exception(QStringLiteral("Módulo DF-e ainda não foi configurado, impossível continuar!"));

    const auto& t = Dados->qryTerminal();
    auto& cfgInst = Dados->qryParametro();
    // Texto reads a closed query as empty, so ide_CNPJ and the receipt's Sistema would be blank
    // without this.
    if (!cfgInst.ativo())
        cfgInst.abrir();

    TKvSAT& s = d->kvSAT;
    // The MF-e model needs the Integrador in place before it is chosen.
    AplicarPastasDoIntegrador();
    s.SetIntegrador(&d->integrador);
    // The component refuses what it cannot take (a change while initialised).
    if (const auto modelo = ModeloSatPeloTexto(Texto(t, "TIPO_SAT_DLL")))
        s.SetModelo(*modelo);
    s.SetNomeDLL(Texto(t, "CAMINHO_SAT_DLL"));
    s.ArqLOG = QStringLiteral("KVLOG.TXT");

    TKvSATConfig& c = s.Config;
    c.ide_numeroCaixa = Dados->idCaixa;
    c.ide_CNPJ = SemPontuacaoDoc(Texto(cfgInst, "CNPJ"));
    c.emit_CNPJ = SemPontuacaoDoc(Texto(empresa, "CNPJ"));
    c.emit_IE = SemPontuacaoDoc(Texto(empresa, "IE"));
    c.emit_IM = SemPontuacaoDoc(Texto(empresa, "IM"));
    c.emit_cRegTribISSQN = TRegTribISSQN::RTISSMicroempresaMunicipal;
    c.emit_indRatISSQN = TindRatISSQN::irSim;
    // Answers of the library come in the system's single-byte code page.
    c.PaginaDeCodigo = 0;
    c.infCFe_versaoDadosEnt = VersaoDadosEntDoParametro(Texto(qc, "CFE_VERSAO"));
    c.ide_tpAmb = AmbienteDoParametro(Texto(qc, "AMBIENTE"));
    // Needs both the S application type and a terminal model that starts with S. It must stay
    // below the assignments from the company's data, which would otherwise overwrite these fixed
    // numbers; emit_IM keeps the company's value.
    if (Texto(qc, "TIPO_APLICATIVO") == QLatin1String("S") && Texto(t, "MODELO_SAT_DLL").startsWith(u'S')) {
        c.ide_CNPJ = QStringLiteral("11111111111111");
        c.emit_IE = QStringLiteral("111111111111");
        c.emit_CNPJ = QStringLiteral("11111111111111");
    }
    // The current regime is passed as the fallback, so an unreadable CRT changes nothing.
    c.emit_cRegTrib = RegimeDoCRT(Texto(empresa, "CRT"), c.emit_cRegTrib);
    c.ArqSchema = Texto(qc, "PASTA_CFE_SCHEMA");
    auto& arq = s.ConfigArquivos();
    arq.SetPastaCFeVenda(Texto(qc, "PASTA_CFE_VENDA"));
    arq.SetPastaCFeCancelamento(Texto(qc, "PASTA_CFE_CANCELAMENTO"));
    arq.SetPastaEnvio(Texto(qc, "PASTA_CFE_ENVIO"));

    ConfiguraImpressoraSAT();
}

// Chooses between the graphic and the ESC/POS receipt by the terminal's printer type and then
// fills what both share. Dados must be set; ConfiguraSAT has checked that before it calls here.
void TDMSat::ConfiguraImpressoraSAT()
{
    const auto& t = Dados->qryTerminal();
    TKvSAT& s = d->kvSAT;
    const TTipoImpressora tipo = TipoImpressoraPeloCodigo(Texto(t, "TIPOIMPRESSORA"));
    if (tipo == tiA4 || tipo == tiBobinaGrafica) {
        s.SetExtrato(d->fortes.get());
        if (d->fortes)
            d->fortes->Impressora = Texto(t, "PORTA");
    } else {
        s.SetExtrato(d->escpos.get());
        TKvPosPrinter& p = d->posPrinter;
        // A blank column keeps the printer's present spacing. The cast keeps the low eight bits,
        // so 256 would turn into 0: the column has to stay within 0 to 255.
        p.SetEspacoEntreLinhas(quint8(Inteiro(t, "ESPACO_ENTRE_LINHAS").value_or(p.EspacoEntreLinhas())));
        p.SetLinhasEntreCupons(Inteiro(t, "LINHAS_ENTRE_CUPOM").value_or(p.LinhasEntreCupons()));
        // Unlike the settings around it, a missing column count goes to a fixed 42 and not to the
        // printer's present value.
        p.SetColunasFonteNormal(Inteiro(t, "COLUNAS").value_or(42));
        if (TKvSATExtratoClass* e = d->escpos.get()) {
            // Each margin falls back on its own, so a terminal may set one and keep the
            // constructor's values for the others.
            e->MargemDireita = Decimal(t, "MARGEM_DIREITA").value_or(e->MargemDireita);
            e->MargemEsquerda = Decimal(t, "MARGEM_ESQUERDA").value_or(e->MargemEsquerda);
            e->MargemInferior = Decimal(t, "MARGEM_INFERIOR").value_or(e->MargemInferior);
            e->MargemSuperior = Decimal(t, "MARGEM_SUPERIOR").value_or(e->MargemSuperior);
        }
        // Linux device paths are case-sensitive; the device upper-cases "COM"/"LPT" itself.
        p.SetPorta(Texto(t, "PORTA"));
        // A blank, zero or negative speed leaves the device's own setting.
        if (const auto baud = Inteiro(t, "VELOCIDADE"); baud && *baud > 0)
            p.Device().SetBaud(*baud);
        p.SetModelo(ModeloPeloTexto(Texto(t, "MODELO")));
        // Comes last, once port, speed and model are in place.
        p.Ativar();
    }

    // Null when the chosen receipt was never created; there is then nothing left to fill.
    TKvSATExtratoClass* e = s.Extrato();
    if (!e)
        return;
    const auto& empresa = Dados->qryEmpresa();
    e->Sistema = Texto(Dados->qryParametro(), "EMPRESA");
    e->ImprimeDescAcrescItem = false;
    e->ImprimeCodigoEan = true;
    // When the setting is blank or the file isn't there, Logo isn't assigned and keeps what it
    // had.
    if (const QString logo = Texto(Dados->qryConfig(), "LOGOMARCA"); !logo.isEmpty() && QFileInfo::exists(logo))
        e->Logo = logo;
    e->Site = Texto(empresa, "SITE");
    e->Email = Texto(empresa, "EMAIL");
}

// Without Dados the array is left as the component passed it. The text goes out as Latin-1, one
// byte for each character.
void TDMSat::KvSAT1GetcodigoDeAtivacao(QByteArray& Chave) const
{
    if (Dados)
        Chave = Texto(Dados->qryConfig(), "CODIGO_ATIVACAO").toLatin1();
}

// The same column serves EnviarPagamentoTEF as the validator's key, so a change to it affects
// both.
void TDMSat::KvSAT1GetsignAC(QByteArray& Chave) const
{
    if (Dados)
        Chave = Texto(Dados->qryConfig(), "CODIGO_VINCULACAO").toLatin1();
}

// Configures, initialises and then queries the equipment. Errors of the first two steps reach the
// caller; an EKvSATErro from the query just means not ready, and the reply text is filled in
// either way.
TTesteSat TDMSat::TestarSat()
{
    ConfiguraSAT();
    TKvSAT& s = d->kvSAT;
    s.Inicializar();
    TTesteSat r;
    try {
        s.ConsultarSAT();
        // Any code but 8000 counts as not ready, even when the query itself raised nothing.
        r.Pronto = s.Resposta.codigoDeRetorno == 8000;
    } catch (const EKvSATErro&) {
        r.Pronto = false;
    }
    r.Resposta = s.RespostaComando();
    return r;
}

TKvIntegrador& TDMSat::KvIntegrador1() const
{
    return d->integrador;
}

// Reads both exchange folders from Integrador.ini, with defaults below the program's folder.
void TDMSat::AplicarPastasDoIntegrador()
{
    const TIniFile ini(PastaDoPrograma() + QStringLiteral("Integrador.ini"));
    const auto pasta = [&](const char* chave, const char* padrao) {
        QString p =
            ini.ReadString(QStringLiteral("Pastas"), QString::fromLatin1(chave), QString::fromLatin1(padrao)).trimmed();
        p.replace(u'\\', u'/');
        return QDir::isAbsolutePath(p) ? p : PastaDoPrograma() + p;
    };
    d->integrador.SetPastaInput(pasta("Input", "Integrador/Input/"));
    d->integrador.SetPastaOutput(pasta("Output", "Integrador/Output/"));
}

// Cuts an error answer down to the text of its Valor field. The check is case-sensitive and needs
// both words, so a plain message such as "time-out" comes back whole.
QString TDMSat::GetErroMFe(const QString& AXML)
{
    if (!AXML.contains(QLatin1String("Erro")) || !AXML.contains(QLatin1String("Valor")))
        return AXML;
    TLeitor l;
    l.Arquivo = AXML;
    l.Grupo = AXML;
    return l.rCampo(TKvTipoCampo::tcStr, QStringLiteral("Valor")).toString();
}

// A new random identifier for each call, upper-cased and in braces, 38 characters in all, so every
// POS payment carries its own request key.
QString TDMSat::GerarChaveRequisicao()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

namespace {

// The MF-e back end when the component runs on it.
TKvSATMFe_integrador_XML* BackEndMFe(TKvSAT& s)
{
    // The model is tested first, so SAT() isn't touched for other models. Callers take null as the
    // sign to use the Integrador directly.
    return s.Modelo() == TKvSATModelo::mfe_Integrador_XML ? dynamic_cast<TKvSATMFe_integrador_XML*>(&s.SAT()) : nullptr;
}

// Sets the switches and the currency, which a new request starts without; the origin is left to
// the caller because it differs.
void PagamentoComum(TEnviarPagamento& p)
{
    p.HabilitarMultiplosPagamentos = true;
    p.HabilitarControleAntiFraude = false;
    p.CodigoMoeda = QStringLiteral("BRL");
    p.EmitirCupomNFCE = false;
}

QString SerialProposto()
{
    // Eleven characters in all: the prefix and eight random letters. It's a suggestion that the
    // operator may replace.
    QString r = QStringLiteral("Kv-");
    for (int i = 0; i < 8; ++i)
        r += QChar(u'A' + QRandomGenerator::global()->bounded(25)); // A to Y
    return r;
}

} // namespace

void TDMSat::EnviaPagamentoTeste(const QString& aEmitente, Currency aICMSBase, Currency aTotalVenda)
{
    TEnviarPagamento p;
    // Using the test key as the validator's key makes EhAmbienteDeTeste true, so the writer sends
    // the total in its short form with a comma.
    p.ChaveAcessoValidador = p.ChaveAcessoTeste;
    p.ChaveRequisicao = QString::fromLatin1(ChaveRequisicaoTeste);
    p.Estabelecimento = QStringLiteral("1");
    QString serial = SerialProposto();
    const TLigacoesSat& l = LigacoesSat();
    // With no link to ask through, the proposed serial is used as it is. A refusal ends here,
    // before anything is sent.
    if (l.PedirTexto && !l.PedirTexto(QStringLiteral("SerialPOS"), QStringLiteral("Informe o Serial do POS"), serial))
        return; // the operator gave up
    p.SerialPOS = serial;
    p.CNPJ = aEmitente;
    p.IcmsBase = aICMSBase;
    p.ValorTotalVenda = aTotalVenda;
    PagamentoComum(p);
    p.OrigemPagamento = QStringLiteral("Mesa 1234");
    TKvSATMFe_integrador_XML* mfe = BackEndMFe(d->kvSAT);
    // Both routes give a result that may be empty; the notice appears when there is an answer and
    // a link to show it.
    const auto r = mfe ? mfe->EnviarPagamento(p) : d->integrador.EnviarPagamento(p);
    if (r && l.MostrarAviso)
        l.MostrarAviso(QStringLiteral("Atenção"), r->XML());
}

void TDMSat::EnviarPagamentoPOS(const QString& aChaveAcessoValidador, const QString& aEstabelecimento,
                                const QString& aSerialPOS, const QString& aCNPJ, Currency aTotalIcms,
                                Currency aTotalVenda, const QString& aOrigem)
{
    TEnviarPagamento p;
    p.ChaveAcessoValidador = aChaveAcessoValidador;
    p.ChaveRequisicao = GerarChaveRequisicao();
    p.Estabelecimento = aEstabelecimento;
    p.SerialPOS = aSerialPOS;
    p.CNPJ = aCNPJ;
    p.IcmsBase = aTotalIcms;
    p.ValorTotalVenda = aTotalVenda;
    PagamentoComum(p);
    p.OrigemPagamento = QStringLiteral("Caixa ") + aOrigem;
    // The returned answer isn't used: success or failure is judged below by the Integrador's error
    // text. That holds for both routes because ConfiguraSAT gave the component this same
    // Integrador.
    if (TKvSATMFe_integrador_XML* mfe = BackEndMFe(d->kvSAT))
        mfe->EnviarPagamento(p);
    else
        d->integrador.EnviarPagamento(p);
    if (const QString erro = d->integrador.ErroResposta(); !erro.isEmpty())
        throw Exception(GetErroMFe(erro));
}

// Sends one status for each TEF payment row of the sale. The first failure ends the loop, so later
// rows aren't sent while those before it have already gone out.
void TDMSat::EnviarPagamentoTEF(int aVenda)
{
    if (!Dados)
        throw Exception(QStringLiteral("Módulo DF-e ainda não foi configurado, impossível continuar!"));
    const QString chave = Texto(Dados->qryConfig(), "CODIGO_VINCULACAO");
    TKvSATMFe_integrador_XML* mfe = BackEndMFe(d->kvSAT);
    // True just while a row is being sent. If reading the second row fails after the first was
    // sent, it's false again, and no answer of the first exchange is reported as the cause.
    bool enviando = false;
    try {
        db::ConsultaDados q(Dados->TransacaoLeitura(),
                            QStringLiteral("SELECT * FROM VENDAS_FPG WHERE FEZ_TEF='S' AND VENDAS_MASTER=:VD"));
        q.param(QStringLiteral("VD"), aVenda);
        q.abrir();
        // An empty text reads as 0; any other must be a number.
        const auto inteiro = [&q](const char* coluna) {
            const db::Campo& c = q.campo(QString::fromLatin1(coluna));
            return c.nulo() || c.comoTexto().trimmed().isEmpty() ? 0 : int(c.comoInteiro());
        };
        const auto texto = [&q](const char* coluna) { return q.campo(QString::fromLatin1(coluna)).comoTexto(); };
        for (q.primeiro(); !q.eof(); q.proximo()) {
            // A new record for each row, so no value carries over from the row before.
            TStatusPagamento st;
            st.ChaveAcessoValidador = chave;
            st.CodigoAutorizacao = texto("CODIGOAUTORIZACAO");
            st.Bin = texto("BIN");
            st.DonoCartao = texto("DONOCARTAO");
            st.DataExpiracao = texto("DATAEXPIRACAO");
            st.InstituicaoFinanceira = texto("REDE");
            st.Parcelas = inteiro("PARCELAS");
            st.CodigoPagamento = texto("CODIGOPAGAMENTO");
            st.ValorPagamento = q.campo(QStringLiteral("VALORPAGAMENTO")).comoMoeda();
            st.IDFila = inteiro("ID_FILA");
            st.Tipo = texto("TIPO_TEF");
            st.UltimosQuatroDigitos = inteiro("ULTIMOSQUATRODIGITOS");
            enviando = true;
            if (mfe)
                mfe->EnviarStatusPagamento(st);
            else
                d->integrador.EnviarStatusPagamento(st);
            enviando = false;
        }
    } catch (const std::exception& e) {
        // Only an exchange leaves the Integrador's error answer; a database failure or a time-out
        // keeps its own words.
        const QString erro = enviando ? d->integrador.ErroResposta() : QString();
        // Whatever was caught leaves as an Exception, so callers see one type. The Integrador's
        // text is preferred when there is one.
        throw Exception(erro.isEmpty() ? MensagemDaExcecao(e) : GetErroMFe(erro));
    }
}

// A second call keeps the existing module and its configuration.
void CriarDMSat()
{
    if (!DMSat)
        DMSat = new TDMSat;
}

void LiberarDMSat() noexcept
{
    // The shared pointer is emptied before the delete, so code that runs during destruction sees
    // null and not a half-destroyed module. Calling this with no module does nothing.
    TDMSat* m = DMSat;
    DMSat = nullptr;
    delete m;
}

} // namespace kalvo
