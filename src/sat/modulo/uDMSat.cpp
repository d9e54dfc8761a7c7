#include "sat/modulo/uDMSat.h"

#include "base/Excecoes.h"
#include "base/Programa.h"
#include "data/module/uDados.h"
#include "fiscal/uRegrasConfiguraNFe.h"
#include "platform/db/ConsultaDados.h"
#include "printing/device/KvDevice.h"
#include "printing/posprinter/KvPosPrinter.h"
#include "printing/service/uTipoImpressora.h"
#include "sat/comp/KvSAT.h"
#include "sat/comp/KvSATExtratoClass.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

namespace kalvo {

TDMSat* DMSat = nullptr;

namespace {

QString Texto(const db::ConjuntoDados& q, const char* coluna)
{
    const db::Campo* c = q.ativo() && !q.vazio() ? q.acharCampo(QString::fromLatin1(coluna)) : nullptr;
    return c && !c->nulo() ? c->comoTexto() : QString();
}

std::optional<int> Inteiro(const db::ConjuntoDados& q, const char* coluna)
{
    bool ok = false;
    const int v = Texto(q, coluna).trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

std::optional<double> Decimal(const db::ConjuntoDados& q, const char* coluna)
{
    bool ok = false;
    const double v = Texto(q, coluna).trimmed().replace(u',', u'.').toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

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

TLigacoesSat& LigacoesSat()
{
    static TLigacoesSat l;
    return l;
}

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
    const double v = QString(aTexto).trimmed().replace(u',', u'.').toDouble(&ok);
    return ok ? v : 0.09;
}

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

struct TDMSat::Impl {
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
    if (DMSat == this)
        DMSat = nullptr;
}

TKvSAT& TDMSat::KvSAT1() const { return d->kvSAT; }
TKvPosPrinter& TDMSat::KvPosPrinter1() const { return d->posPrinter; }
TKvSATExtratoClass* TDMSat::KvSATExtratoESCPOS1() const { return d->escpos.get(); }
TKvSATExtratoClass* TDMSat::KvSATExtratoFortes1() const { return d->fortes.get(); }

QString TDMSat::PastaCFe() { return PastaFeita(PastaDoPrograma() + QStringLiteral("CFe/")); }

QString TDMSat::PastaLog() { return PastaFeita(PastaCFe() + QStringLiteral("Log/")); }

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
    auto& qc = Dados->qryConfig();
    qc.fechar();
    qc.param(QStringLiteral("ID"), empresa.ativo() && !empresa.vazio()
                                       ? empresa.campo(QStringLiteral("CODIGO")).valor().comoVariant()
                                       : QVariant(Dados->idEmpresa));
    qc.abrir();
    if (qc.vazio())
        throw Exception(QStringLiteral("Módulo DF-e ainda não foi configurado, impossível continuar!"));

    const auto& t = Dados->qryTerminal();
    auto& cfgInst = Dados->qryParametro();
    if (!cfgInst.ativo())
        cfgInst.abrir();

    TKvSAT& s = d->kvSAT;
    // The component refuses what it cannot take (an integrator, a change while initialised).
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
    if (Texto(qc, "TIPO_APLICATIVO") == QLatin1String("S") && Texto(t, "MODELO_SAT_DLL").startsWith(u'S')) {
        c.ide_CNPJ = QStringLiteral("11111111111111");
        c.emit_IE = QStringLiteral("111111111111");
        c.emit_CNPJ = QStringLiteral("11111111111111");
    }
    c.emit_cRegTrib = RegimeDoCRT(Texto(empresa, "CRT"), c.emit_cRegTrib);
    c.ArqSchema = Texto(qc, "PASTA_CFE_SCHEMA");
    auto& arq = s.ConfigArquivos();
    arq.SetPastaCFeVenda(Texto(qc, "PASTA_CFE_VENDA"));
    arq.SetPastaCFeCancelamento(Texto(qc, "PASTA_CFE_CANCELAMENTO"));
    arq.SetPastaEnvio(Texto(qc, "PASTA_CFE_ENVIO"));

    ConfiguraImpressoraSAT();
}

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
        p.SetEspacoEntreLinhas(quint8(Inteiro(t, "ESPACO_ENTRE_LINHAS").value_or(p.EspacoEntreLinhas())));
        p.SetLinhasEntreCupons(Inteiro(t, "LINHAS_ENTRE_CUPOM").value_or(p.LinhasEntreCupons()));
        p.SetColunasFonteNormal(Inteiro(t, "COLUNAS").value_or(42));
        if (TKvSATExtratoClass* e = d->escpos.get()) {
            e->MargemDireita = Decimal(t, "MARGEM_DIREITA").value_or(e->MargemDireita);
            e->MargemEsquerda = Decimal(t, "MARGEM_ESQUERDA").value_or(e->MargemEsquerda);
            e->MargemInferior = Decimal(t, "MARGEM_INFERIOR").value_or(e->MargemInferior);
            e->MargemSuperior = Decimal(t, "MARGEM_SUPERIOR").value_or(e->MargemSuperior);
        }
        // Linux device paths are case-sensitive; the device upper-cases "COM"/"LPT" itself.
        p.SetPorta(Texto(t, "PORTA"));
        if (const auto baud = Inteiro(t, "VELOCIDADE"); baud && *baud > 0)
            p.Device().SetBaud(*baud);
        p.SetModelo(ModeloPeloTexto(Texto(t, "MODELO")));
        p.Ativar();
    }

    TKvSATExtratoClass* e = s.Extrato();
    if (!e)
        return;
    const auto& empresa = Dados->qryEmpresa();
    e->Sistema = Texto(Dados->qryParametro(), "EMPRESA");
    e->ImprimeDescAcrescItem = false;
    e->ImprimeCodigoEan = true;
    if (const QString logo = Texto(Dados->qryConfig(), "LOGOMARCA"); !logo.isEmpty() && QFileInfo::exists(logo))
        e->Logo = logo;
    e->Site = Texto(empresa, "SITE");
    e->Email = Texto(empresa, "EMAIL");
}

void TDMSat::KvSAT1GetcodigoDeAtivacao(QByteArray& Chave) const
{
    if (Dados)
        Chave = Texto(Dados->qryConfig(), "CODIGO_ATIVACAO").toLatin1();
}

void TDMSat::KvSAT1GetsignAC(QByteArray& Chave) const
{
    if (Dados)
        Chave = Texto(Dados->qryConfig(), "CODIGO_VINCULACAO").toLatin1();
}

TTesteSat TDMSat::TestarSat()
{
    ConfiguraSAT();
    TKvSAT& s = d->kvSAT;
    s.Inicializar();
    TTesteSat r;
    try {
        s.ConsultarSAT();
        r.Pronto = s.Resposta.codigoDeRetorno == 8000;
    } catch (const EKvSATErro&) {
        r.Pronto = false;
    }
    r.Resposta = s.RespostaComando();
    return r;
}

void CriarDMSat()
{
    if (!DMSat)
        DMSat = new TDMSat;
}

void LiberarDMSat() noexcept
{
    TDMSat* m = DMSat;
    DMSat = nullptr;
    delete m;
}

} // namespace kalvo
