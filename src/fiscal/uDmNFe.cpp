/*
 * Keeps one fiscal engine, the report layouts, the roll printer and the mail component together,
 * and moves the settings held in the database rows into them before a document is printed. The
 * constructor wires the parts to one another with fixed values. ConfiguraNFe then loads the
 * company's parameters, and the Impressora methods attach one layout to the engine and prepare it
 * from the terminal row. ImprimirNFe drives a reprint: it loads the stored XML, picks the printer,
 * configures the engine and prints through whichever layout was attached last. That attached
 * layout is shared state, so a printer must be chosen before printing.
 */
#include "fiscal/uDmNFe.h"

#include "base/Excecoes.h"
#include "base/IniFile.h"
#include "base/Programa.h"
#include "data/module/uDados.h"
#include "data/localmode/uModoLocal.h"
#include "dfe/codes/KvDFeChaveAcesso.h"
#include "dfe/crypto/KvDFeSSL.h"
#include "fiscal/uCertificadoLocal.h"
#include "fiscal/uDANFCeDoModulo.h"
#include "fiscal/uRegrasConfiguraNFe.h"
#include "log/uLogOperacao.h"
#include "nfe/model/KvNFeEventoXmlWriter.h"
#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeNotasFiscais.h"
#include "platform/db/ConsultaDados.h"
#include "printing/danfe/KvNFeDANFCeRL.h"
#include "platform/mail/KvMail.h"
#include "printing/danfe/KvNFeDANFeRL.h"
#include "printing/device/KvDevice.h"
#include "printing/posprinter/KvPosPrinter.h"
#include "printing/service/uAjustesImpressora.h"
#include "printing/service/uTipoImpressora.h"

#include <QFileInfo>
#include <algorithm>

namespace kalvo {

// Created by CriarDmNFe and freed by LiberarDmNFe; null outside that span, so code that may run at
// start-up or exit must test it.
TdmNFe* dmNFe = nullptr;

namespace {

const QString kFiscal = QStringLiteral("Fiscal");

// An absent column and a null value both come back as empty text, so callers can read columns that
// an older table may lack without testing first.
QString Texto(const db::ConjuntoDados& q, const char* coluna)
{
    const db::Campo* c = q.acharCampo(QString::fromLatin1(coluna));
    return c && !c->nulo() ? c->comoTexto() : QString();
}

// The whole trimmed text must be an integer: " 12 " gives 12, while "12,5", an empty text or a
// missing column gives `padrao`.
int Inteiro(const db::ConjuntoDados& q, const char* coluna, int padrao)
{
    bool ok = false;
    const int v = Texto(q, coluna).trimmed().toInt(&ok);
    return ok ? v : padrao;
}

// The roots the fiscal transport trusts: Instalacao.ini [Fiscal] ArquivoCA, empty for the system's.
QString ArquivoCADaInstalacao()
{
    // The file name is appended without a separator, so the program folder has to end with one.
    const QString arquivo = PastaDoPrograma() + QStringLiteral("Instalacao.ini");
    if (!QFileInfo::exists(arquivo))
        return {};
    return TIniFile(arquivo).ReadString(QStringLiteral("Fiscal"), QStringLiteral("ArquivoCA")).trimmed();
}

struct TextoStatus {
    nfe::TStatusKvNFe status;
    const char* texto;
};
// Statuses without a row here, idle among them, have no wait text; KvNFeStatusChange then only
// lets pending events run.
const TextoStatus kTextosStatus[] = {
    {nfe::TStatusKvNFe::stNFeStatusServico, "Verificando Status do servico..."},
    {nfe::TStatusKvNFe::stNFeRecepcao, "Enviando dados da NFe..."},
    {nfe::TStatusKvNFe::stNFeRetRecepcao, "Recebendo dados da NFe..."},
    {nfe::TStatusKvNFe::stNFeConsulta, "Consultando NFe..."},
    {nfe::TStatusKvNFe::stNFeCancelamento, "Enviando cancelamento de NFe..."},
    {nfe::TStatusKvNFe::stNFeInutilizacao, "Enviando pedido de Inutilização..."},
    {nfe::TStatusKvNFe::stNFeRecibo, "Consultando Recibo de Lote..."},
    {nfe::TStatusKvNFe::stNFeCadastro, "Consultando Cadastro..."},
    {nfe::TStatusKvNFe::stNFeEmail, "Enviando Email..."},
    {nfe::TStatusKvNFe::stNFeCCe, "Enviando Carta de Correção..."},
    {nfe::TStatusKvNFe::stNFeEvento, "Enviando Evento..."},
};

} // namespace

// The function-local static is built on the first call, so the hooks can be bound before the
// module exists. Everyone shares this one object, and each member is tested before it is called
// because it may be unset.
TLigacoesNFe& LigacoesNFe()
{
    static TLigacoesNFe l;
    return l;
}

// The table's texts are read as UTF-8, which the accented ones need. An ordinal that is not in the
// table gives empty text instead of an error.
QString TextoDoStatusNFe(int aStatus)
{
    for (const auto& t : kTextosStatus)
        if (int(t.status) == aStatus)
            return QString::fromUtf8(t.texto);
    return {};
}

// Members are destroyed in reverse order, so the roll printer outlives `danfce`, which keeps a
// pointer to it. Keep `posPrinter` declared before `danfce`.
struct TdmNFe::Impl {
    nfe::TKvNFe kvNFe;
    TKvPosPrinter posPrinter;
    TDANFCeDoModulo danfce;
    TKvNFeDANFeRL danfeA4;
    TKvNFeDANFCeRLA4 danfceA4;
    TKvNFeDANFCeRLBobina danfceBobina;
    TKvMail mail;
    // Lives as long as the module, so the TLS warning is logged once although the settings are
    // applied again for each document.
    bool sslRebaixadoLogado = false;

    // The engine's general settings from the parameters (`qc`): model, versions, crypto back ends, TLS.
    void ConfigurarGeral(const db::ConjuntoDados& qc, const QString& Tipo)
    {
        auto& cfg = kvNFe.Configuracoes();
        auto& geral = cfg.Geral();
        geral.CamposFatObrigatorios = false;
        geral.ExibirErroSchema = true;
        if (const QString f = Texto(qc, "FORMATOALERTA").trimmed(); !f.isEmpty())
            geral.SetFormatoAlerta(f);
        geral.FormaEmissao = TKvTipoEmissao::teNormal;
        // Clamping keeps a bad parameter from becoming an invalid enumerator: 7 is taken as 3, -1
        // as 0, and a missing or non-numeric value as 3.
        geral.SetVersaoDF(nfe::TVersaoDF(std::clamp(Inteiro(qc, "VERSAONFE", 3), 0, 3)));
        // The NF-e model is set first on each call, so an NFC-e configured earlier does not leave
        // its model behind. Only the exact text "NFCe" changes it, and only then are the QR code
        // version and the CSC pair read.
        geral.SetModeloDF(nfe::TModeloDF::moNFe);
        if (Tipo == QLatin1String("NFCe")) {
            geral.SetModeloDF(nfe::TModeloDF::moNFCe);
            geral.VersaoQRCode = nfe::TVersaoQrCode(std::clamp(Inteiro(qc, "VERSAOQRCODE", 2), 0, 3));
            geral.SetIdCSC(Texto(qc, "IDTOKEN"));
            geral.SetCSC(Texto(qc, "TOKEN"));
        }

        // The column TIPO_EMISSAO selects the SSL library here, not the form of emission, which
        // was fixed as normal above. This and the next three choices fall back to ordinal 0 and
        // are clamped to the last enumerator accepted.
        geral.SetSSLLib(TSSLLib(std::clamp(Inteiro(qc, "TIPO_EMISSAO", 0), 0, int(TSSLLib::libCustom))));
        geral.SetSSLCryptLib(TSSLCryptLib(std::clamp(Inteiro(qc, "CRYPTLIB", 0), 0, int(TSSLCryptLib::cryCNGCrypt))));
        geral.SetSSLHttpLib(TSSLHttpLib(std::clamp(Inteiro(qc, "HTTPLIB", 0), 0, int(TSSLHttpLib::httpIndy))));
        geral.SetSSLXmlSignLib(TSSLXmlSignLib(std::clamp(Inteiro(qc, "XMLSIGN", 0), 0, int(TSSLXmlSignLib::xsLibXml2))));
        bool rebaixado = false;
        const int ssl = Inteiro(qc, "SSL_TIPO", int(TSSLType::LT_TLSv1_2));
        // `rebaixado` is filled in by this call and tells whether the parameter asked for less
        // than the minimum, which the log entry below reports with the original number.
        cfg.WebServices().SetSSLType(TipoSSLDoParametro(ssl, rebaixado));
        if (rebaixado && !sslRebaixadoLogado) {
            sslRebaixadoLogado = true;
            LogAviso(kFiscal, QStringLiteral("SSL_TIPO abaixo de TLS 1.2"),
                     QStringLiteral("SSL_TIPO %1: a comunicacao com a Sefaz usa TLS 1.2 no minimo").arg(ssl));
        }
        geral.Salvar = true;
    }

    // The certificate, and the warning of a file on the server while on the copy; whether this
    // computer runs on the local copy.
    bool ConfigurarCertificado(const db::ConjuntoDados& qc, const db::ConjuntoDados& empresa)
    {
        auto& cfg = kvNFe.Configuracoes();
        const TConfigCertificado certificado = LerConfigCertificado(&qc, Texto(empresa, "CNPJ"));
        AplicarCertificadoNoKv(kvNFe, certificado);
        // Without the local mode hook the computer counts as working on the server.
        const bool naCopia = Dados->Ganchos().ModoLocal && Dados->Ganchos().ModoLocal->NaCopia();
        // The path is read back from the engine after the certificate was applied, so the test
        // below sees the value that will be used. It is empty when the certificate does not come
        // from a file.
        const QString pfx = cfg.Certificados().ArquivoPFX();
        // This only warns: configuration goes on, and the missing file would show up when signing.
        if (naCopia && !pfx.isEmpty() && TModoLocal::PastaNaRede(pfx))
            LogAviso(kFiscal, QStringLiteral("certificado na rede sem o servidor"),
                     QStringLiteral("o arquivo ") + pfx
                         + QStringLiteral(" esta numa pasta do servidor: sem ele a nota nao assina. Instale o certificado "
                                          "neste computador, ou ponha o arquivo numa pasta local."));
        // ConfigurarArquivos needs this answer to decide whether folders must be moved to the
        // local disk.
        return naCopia;
    }

    void ConfigurarWebServices(const db::ConjuntoDados& qc)
    {
        auto& cfg = kvNFe.Configuracoes();
        auto& ws = cfg.WebServices();
        AplicarWebServicesDoParametro(ws, [&qc](const char* coluna) { return Texto(qc, coluna); });
        // Empty columns are written too, so removing the proxy from the parameters also removes it
        // from the engine. Host and port are trimmed, but user and password go in as stored, since
        // a space may belong to them.
        ws.SetProxyHost(Texto(qc, "PROXY_HOST").trimmed());
        ws.SetProxyPort(Texto(qc, "PROXY_PORTA").trimmed());
        ws.SetProxyUser(Texto(qc, "PROXY_USUARIO"));
        ws.SetProxyPass(Texto(qc, "PROXY_SENHA"));
    }

    void ConfigurarArquivos(const db::ConjuntoDados& qc, const QString& Tipo, const QString& Evento, bool naCopia)
    {
        auto& cfg = kvNFe.Configuracoes();
        auto& arq = cfg.Arquivos();
        arq.Salvar = true;
        arq.SetSepararPorMes(true);
        arq.AdicionarLiteral = Texto(qc, "LITERAL") == QLatin1String("S");
        arq.EmissaoPathNFe = true;
        arq.SalvarEvento = true;
        arq.SepararPorCNPJ = true;
        arq.SepararPorModelo = false;
        // These are column names, not paths. When there is no column for `Salvar`, the block below
        // is skipped and the engine keeps the folders it had.
        const TColunasPastas colunas = ColunasDasPastas(Tipo, Evento);
        if (!colunas.Salvar.isEmpty()) {
            const TColunasPastas sub = SubpastasSemServidor(Tipo);
            // An empty column keeps the engine's default folder rather than the root.
            auto pasta = [&](const QString& coluna, const QString& subpasta) {
                QString p = Texto(qc, coluna.toLatin1().constData()).trimmed();
                // On the local copy a folder is translated to one that works without the server,
                // using the subfolder meant for that purpose. An empty path is left alone so that
                // it stays empty.
                if (!p.isEmpty() && naCopia)
                    p = TModoLocal::PastaLocalSemServidor(p, subpasta);
                return p;
            };
            arq.SetPathSalvar(pasta(colunas.Salvar, sub.Salvar));
            arq.PathNFe = pasta(colunas.NFe, sub.NFe);
            arq.PathInu = pasta(colunas.Inu, sub.Inu);
            arq.PathEvento = pasta(colunas.Evento, sub.Evento);
            arq.SetPathSchemas(pasta(colunas.Schemas, sub.Schemas));
        }
    }

    // The technical responsible's CSRT, when the company declares one.
    void LerResponsavelTecnico()
    {
        auto& cfg = kvNFe.Configuracoes();
        auto& rt = Dados->qryRespTecnico();
        // Closed and opened again so that a change in the row holds for the next document. With no
        // row, the engine's current values stay.
        rt.fechar();
        rt.abrir();
        if (!rt.vazio()) {
            bool ok = false;
            const int id = Texto(rt, "IDCSRT").trimmed().toInt(&ok);
            // An identifier that is not a number becomes 0, the same value the constructor sets.
            cfg.RespTec().IdCSRT = ok ? id : 0;
            cfg.RespTec().CSRT = Texto(rt, "CSRT");
        }
    }
};

// Builds the parts and connects them by borrowed pointers; the report and the engine do not get
// copies. Company and terminal values come later, through ConfiguraNFe and the Impressora methods.
TdmNFe::TdmNFe() : d(std::make_unique<Impl>())
{
    auto& cfg = d->kvNFe.Configuracoes();
    // The engine's fixed settings; ConfiguraNFe changes some of them.
    cfg.Geral().SetFormatoAlerta(QString::fromLatin1(TGeralConf::FormatoAlertaPadrao));
    cfg.WebServices().SetUF(QStringLiteral("SP"));
    cfg.WebServices().AguardarConsultaRet = 0;
    cfg.WebServices().QuebradeLinha = QStringLiteral("|");
    cfg.WebServices().ResourceName = QStringLiteral("REViVEzUdoveviz");
    cfg.RespTec().IdCSRT = 0;
    d->kvNFe.SSLRef().SetArquivoCA(ArquivoCADaInstalacao());
    // The captured `this` stays valid because the module can be neither copied nor moved and the
    // engine belongs to it.
    d->kvNFe.OnStatusChange = [this] { KvNFeStatusChange(); };

    TKvPosPrinter& p = d->posPrinter;
    p.SetModelo(ppCustomPos); // holds only until the first set-up
    p.SetPaginaDeCodigo(pc860);
    p.SetColunasFonteNormal(42);
    p.ConfigQRCode().SetTipo(2);
    p.ConfigQRCode().SetLarguraModulo(6);
    p.ConfigQRCode().SetErrorLevel(0);
    p.ConfigLogo().IgnorarLogo = true;
    p.SetLinhasEntreCupons(5);
    p.SetControlePorta(true);
    p.SetVerificarImpressora(true);

    TDANFCeDoModulo& r = d->danfce;
    r.SetPosPrinter(&p);
    r.MargemSuperior = 8;
    r.MargemInferior = 8;
    r.MargemEsquerda = 6;
    r.MargemDireita = 5.1;
    r.ImprimeNomeFantasia = true;
    r.ImprimeDescAcrescItem = false;
    r.EspacoFinal = 5;
    r.SetImprimeEmUmaLinha(true);
    r.FormularioContinuo = true;

    // The A4 DANFE: 5 mm margins, two decimals for quantity, unit value and rate.
    TKvNFeDANFeRL& a4 = d->danfeA4;
    a4.MargemSuperior = a4.MargemInferior = a4.MargemEsquerda = a4.MargemDireita = 5;
    a4.CasasDecimais.Formato = TDetFormato::tdetMascara;
    a4.CasasDecimais.MaskqCom = a4.CasasDecimais.MaskvUnCom = a4.CasasDecimais.MaskAliquota = QStringLiteral(",0.00");

    // The drawn DANFCE: QR code and logo beside the text on both papers.
    TKvNFeDANFCeRLA4& fa4 = d->danfceA4;
    fa4.MargemSuperior = fa4.MargemInferior = fa4.MargemEsquerda = fa4.MargemDireita = 0.7;
    fa4.SetImprimeEmUmaLinha(true);
    fa4.AlterarEscalaPadrao = true;
    TKvNFeDANFCeRLBobina& fb = d->danfceBobina;
    fb.MargemSuperior = fb.MargemInferior = 5;
    fb.MargemEsquerda = fb.MargemDireita = 4;
    fb.SetImprimeEmDuasLinhas(true);
    fb.ImprimeNomeFantasia = true;
    fb.FonteDosItens = QStringLiteral("Lucida Console");
    fb.TamanhoDaFonteDosItens = 9;
    // The casts give both elements the same type; without them the braced list would mix two
    // pointer types and the loop would not compile.
    for (TKvNFeDANFCeRL* g : {static_cast<TKvNFeDANFCeRL*>(&fa4), static_cast<TKvNFeDANFCeRL*>(&fb)}) {
        g->ImprimeQRCodeLateral = true;
        g->ImprimeLogoLateral = true;
    }
    // The NFC-e receipts print the unit price the note holds: its cents, and the decimals beyond
    // them when it has any (a total over a weighed quantity), never a rounded other value.
    for (TKvDFeReport* g : std::initializer_list<TKvDFeReport*>{&r, &fa4, &fb}) {
        g->CasasDecimais.Formato = TDetFormato::tdetMascara;
        // The two # places show only when they hold digits: 12.5 prints with two decimals, 3.4567
        // with four.
        g->CasasDecimais.MaskvUnCom = QStringLiteral(",0.00##");
    }
    // The mail component's fixed settings; each send configures it from the company's SMTP row.
    TKvMail& m = d->mail;
    m.Host = QStringLiteral("localhost");
    m.Port = QStringLiteral("25");
    m.Attempts = 3;
    // Lets the screen keep responding while a message is sent. The hook is looked up at each call,
    // so it may be bound after the module is created.
    m.OnMailProcess = [](TMailStatus) {
        if (LigacoesNFe().ProcessarEventos)
            LigacoesNFe().ProcessarEventos();
    };
    d->kvNFe.MAIL = &m;
}

// Covers a module deleted directly instead of through LiberarDmNFe. The comparison keeps a second
// instance from clearing the global pointer of the first.
TdmNFe::~TdmNFe()
{
    if (dmNFe == this)
        dmNFe = nullptr;
}

// The accessors are const yet return modifiable objects, because constness does not pass through
// the `unique_ptr`. The references are valid only while the module lives.
nfe::TKvNFe& TdmNFe::KvNFe() const { return d->kvNFe; }
TKvPosPrinter& TdmNFe::KvPosPrinter1() const { return d->posPrinter; }
TDANFCeDoModulo& TdmNFe::KvNFeDANFeESCPOS1() const { return d->danfce; }
TKvNFeDANFeRL& TdmNFe::KvNFeDANFeRL1() const { return d->danfeA4; }
TKvNFeDANFCeRLA4& TdmNFe::KvNFeDANFCeFortesA41() const
{
    return d->danfceA4;
}
TKvNFeDANFCeRLBobina& TdmNFe::DANFCeFortesBobina() const
{
    return d->danfceBobina;
}
TKvMail& TdmNFe::KvMail1() const { return d->mail; }

// Lists the three NFC-e layouts; the pointers are borrowed. The A4 DANFE is not among them and
// receives its credit line in ImpressoraA4NFe.
std::vector<TKvDFeReport*> TdmNFe::RelatoriosDeDocumento()
{
    return {&d->danfce, &d->danfceA4, &d->danfceBobina};
}

int TdmNFe::StrToPaginaCodigo(const QString& AValor) { return PaginaCodigoPeloNome(AValor); }

// Reads the rows first and touches the engine only once they are known to exist. It does not
// attach a layout or prepare a printer, which is left to the Impressora methods.
void TdmNFe::ConfiguraNFe(const QString& Tipo, const QString& Evento)
{
    if (!Dados)
        throw Exception(QStringLiteral("Configure os parâmetros para emissão do NFe/NFCe!"));
    auto& empresa = Dados->qryEmpresa();
    Dados->AbrirConfiguracaoDaEmpresa();
    auto& qc = Dados->qryConfig();
    // This computer's terminal row on the shared scratch query, the name bound as a parameter.
    auto& consulta = Dados->qryConsulta();
    // The shared query is closed and given another SQL text, so a caller must not expect its own
    // rows in `qryConsulta` to survive this call.
    consulta.fechar();
    consulta.definirSql(QStringLiteral(
        "select CONTINGENCIA,PORTA,MODELO,NVIAS,IMPRIME,USAGAVETA from VENDAS_TERMINAIS where NOME=:NOME"));
    consulta.param(QStringLiteral("NOME"), TDados::Getcomputer());
    consulta.abrir();

    // Must stay ahead of the steps below: on failure the engine keeps its previous settings whole
    // instead of a mixture.
    if (qc.vazio())
        throw Exception(QStringLiteral("Configure os parâmetros para emissão do NFe/NFCe!"));

    d->ConfigurarGeral(qc, Tipo);
    // The certificate step comes before the folders because it finds out whether this computer is
    // on the local copy.
    const bool naCopia = d->ConfigurarCertificado(qc, empresa);
    d->ConfigurarWebServices(qc);
    d->ConfigurarArquivos(qc, Tipo, Evento, naCopia);
    // Any value other than exactly "S" skips the reading and leaves the responsible's data in the
    // engine as it was.
    if (Texto(empresa, "RESPONSAVEL_TECNICO") == QLatin1String("S"))
        d->LerResponsavelTecnico();
}

// Expects the parameter and terminal queries to be open already. The printer is deactivated, set
// up completely and activated as the last step, so the port and model are not changed under an
// active printer.
void TdmNFe::ImpressoraBobina(const QString&)
{
    TKvPosPrinter& p = d->posPrinter;
    TDANFCeDoModulo& r = d->danfce;
    p.Desativar();
    d->kvNFe.SetDANFE(&r);
    r.SetPathPDF(Texto(Dados->qryConfig(), "PATHPDF_NFE"));

    const auto& t = Dados->qryTerminal();
    // The lambda adapts the terminal row to a function that asks for columns by name, so the
    // adjustments do not depend on the query.
    const TAjustesImpressora a = AjustesDoTerminal([&t](const QString& coluna) {
        return Texto(t, coluna.toLatin1().constData());
    });
    p.SetModelo(a.Modelo);
    p.SetPorta(a.Porta);
    // Zero or a negative speed leaves the device's current baud rate.
    if (a.Velocidade > 0)
        p.Device().SetBaud(a.Velocidade);
    // An unknown or empty code page prints without accents rather than failing.
    const int pagina = StrToPaginaCodigo(Texto(t, "PAGINA_CODIGO").trimmed());
    p.SetPaginaDeCodigo(pagina < 0 ? pcNone : TKvPosPaginaCodigo(pagina));
    // The conversion keeps only the low eight bits, so the value must lie between 0 and 255: 300
    // would become 44. The same holds for the logo key codes and factors below.
    p.SetEspacoEntreLinhas(quint8(a.EspacoEntreLinhas));
    p.SetLinhasEntreCupons(a.LinhasEntreCupons);
    // The fallback is the report's present width, which after the first set-up is the one applied
    // last, not necessarily the constructor's.
    r.LarguraBobina = Inteiro(t, "LARGURA_BOBINA", r.LarguraBobina);
    auto margem = [&t](const char* coluna, double padrao) {
        bool ok = false;
        const double v = Texto(t, coluna).trimmed().toDouble(&ok);
        return ok ? v : padrao;
    };
    r.MargemDireita = margem("MARGEM_DIREITA", r.MargemDireita);
    r.MargemEsquerda = margem("MARGEM_ESQUERDA", r.MargemEsquerda);
    r.MargemInferior = margem("MARGEM_INFERIOR", r.MargemInferior);
    r.MargemSuperior = margem("MARGEM_SUPERIOR", r.MargemSuperior);

    AplicarCreditoNoRelatorio(&r);

    p.ConfigLogo().IgnorarLogo = true;
    p.SetColunasFonteNormal(a.Colunas);
    p.ConfigLogo().KeyCode1 = quint8(a.KeyCode1);
    p.ConfigLogo().KeyCode2 = quint8(a.KeyCode2);
    p.ConfigLogo().FatorX = quint8(a.FatorX);
    p.ConfigLogo().FatorY = quint8(a.FatorY);

    r.ViaConsumidor = true;
    r.ImprimeQRCodeLateral = Texto(t, "QRCODE_LATERAL") == QLatin1String("S");
    r.Logo = LogomarcaDosDocumentos(kFiscal);

    // Comes last so that the printer starts with the model, port and code page set above.
    p.Ativar();
}

// Reads the terminal row as it stands and does not open it. The layout chosen stays attached to
// the engine, and ImprimirDesenhado later prints through it.
void TdmNFe::ImpressoraDoTerminal(const QString& Tipo)
{
    switch (TipoImpressoraPeloCodigo(Texto(Dados->qryTerminal(), "TIPOIMPRESSORA"))) {
    case tiA4:
        ImpressoraA4NFCe(Tipo);
        break;
    case tiBobinaGrafica:
        ImpressoraGraficoNFCe(Tipo);
        break;
    default:
        ImpressoraBobina(Tipo);
        break;
    }
}

// Runs the full roll set-up, which also leaves the roll layout attached to the engine, even on a
// terminal that prints on A4. A later print has to choose its printer again.
void TdmNFe::AbrirGaveta()
{
    ImpressoraBobina(QStringLiteral("NFCe"));
    if (d->posPrinter.Ativo())
        d->posPrinter.AbrirGaveta(1);
}

void TdmNFe::ImpressoraA4NFCe(const QString&)
{
    PrepararDANFCeDesenhado(d->danfceA4);
}

void TdmNFe::ImpressoraGraficoNFCe(const QString&)
{
    PrepararDANFCeDesenhado(d->danfceBobina);
}

// Takes the base class so that the A4 and the graphic roll layouts get the same preparation. Only
// the object attached to the engine differs.
void TdmNFe::PrepararDANFCeDesenhado(TKvNFeDANFCeRL& r)
{
    d->kvNFe.SetDANFE(&r);
    // The drawn DANFCE uses PATHPDF, whereas the roll receipt and the A4 DANFE use PATHPDF_NFE.
    r.SetPathPDF(Texto(Dados->qryConfig(), "PATHPDF"));
    const auto& t = Dados->qryTerminal();
    r.Impressora = Texto(t, "IMPRESSORA_FORTESREPORT").trimmed();
    AplicarCreditoNoRelatorio(&r);
    r.Logo = LogomarcaDosDocumentos(kFiscal);
    // Case and surrounding spaces are ignored here, so " s " turns the preview on; QRCODE_LATERAL,
    // in the roll set-up, accepts only an exact "S".
    r.MostraPreview = Texto(t, "IMPRIME_PREVIEW").trimmed().toUpper() == QLatin1String("S");
}

// Reads nothing from the terminal row itself, which lets ImprimirNFe take the NF-e path before
// that row is opened.
void TdmNFe::ImpressoraA4NFe(const QString&)
{
    TKvNFeDANFeRL& r = d->danfeA4;
    d->kvNFe.SetDANFE(&r);
    r.SetPathPDF(Texto(Dados->qryConfig(), "PATHPDF_NFE"));
    AplicarCreditoNoRelatorio(&r);
    r.Logo = LogomarcaDosDocumentos(kFiscal);
}

namespace {

QString TextoSemEventoDeCancelamento()
{
    return QStringLiteral("A NFC-e está cancelada, mas não há XML do cancelamento legível para ela - nada a imprimir.\n"
                          "O evento de cancelamento falta, está corrompido no banco ou é de outra nota. Confira a "
                          "situação do documento na consulta de NFC-e.");
}

// The stored cancellation of the note with that key into the event batch; empty when it loaded,
// else why not (and the batch stays empty).
QString CarregarEventoDeCancelamento(nfe::TEventoNFe& lote, const QString& xml, const QString& chave)
{
    // Emptied first, so that the early returns below cannot leave an event from another note in
    // the batch.
    lote.Evento.Clear();
    if (xml.trimmed().isEmpty())
        return QStringLiteral("sem XML do cancelamento");
    bool lido = false;
    try {
        lido = lote.LerXMLFromString(xml);
    } catch (const std::exception& e) {
        // A parser that raises halfway may already have added items, so they are removed before
        // the reason is returned.
        lote.Evento.Clear();
        return MensagemDaExcecao(e);
    }
    QString falha;
    // Exactly one event is accepted: with none there is nothing to print, and with several it
    // would be unclear which one belongs to the note.
    if (!lido || lote.Evento.Count() != 1) {
        falha = QStringLiteral("XML do cancelamento quebrado");
    } else {
        const nfe::TInfEvento& ev = lote.Evento.Items(0).InfEvento;
        // An ordinary cancellation and a cancellation by substitution both count; another event
        // type, such as a correction letter, is refused with its type in the reason.
        if (ev.tpEvento != TKvTipoEvento::teCancelamento && ev.tpEvento != TKvTipoEvento::teCancSubst)
            falha = QStringLiteral("o evento gravado nao e um cancelamento (%1)").arg(ev.TipoEvento());
        else if (RemoverPrefixoChaveAcesso(ev.chNFe) != chave)
            falha = QStringLiteral("o cancelamento gravado e da chave %1").arg(ev.chNFe);
    }
    // Cleared only after the reason has been composed, because `ev` refers to an item inside the
    // batch and is invalid once it is emptied.
    if (!falha.isEmpty())
        lote.Evento.Clear();
    return falha;
}

} // namespace

QString TextoSemXmlGravado()
{
    return QStringLiteral("Não há XML gravado para este documento - nada a imprimir.\nAcontece com registro "
                          "inutilizado, gravado sem transmitir ou com o XML corrompido no banco. Confira a situação do "
                          "documento na consulta de NFC-e.");
}

// Works in order: load the note, classify its state, choose the printer, configure the engine,
// print. Failures before printing are raised with a text for the operator, while the technical
// reason goes to the log where there is one.
void TdmNFe::ImprimirNFe(const QString& XML, const QString& Situacao, const QString& Tipo, Currency TRIBF,
                         Currency TRIBM, Currency TRIBE, const QString& XMLCancelamento)
{
    auto& notas = d->kvNFe.NotasFiscais();
    auto& eventos = d->kvNFe.EventoNFe().Evento;
    notas.Clear();
    // An event left by an earlier operation must never print beside this note.
    eventos.Clear();
    bool carregou = false;
    try {
        // Blank text does not reach the parser, and a load that succeeds but yields no note still
        // counts as a failure. This count is also what makes `Items(0)` valid further down.
        carregou = !XML.trimmed().isEmpty() && notas.LoadFromString(XML) && notas.Count() > 0;
    } catch (const std::exception& e) {
        // The exception ends here as a log entry; the operator gets the same message as for a
        // missing XML.
        LogAviso(kFiscal, QStringLiteral("XML gravado ilegivel"), MensagemDaExcecao(e));
    }
    if (!carregou) {
        // A failed load may leave part of a note, which a later operation on the same engine would
        // otherwise find.
        notas.Clear();
        throw Exception(TextoSemXmlGravado());
    }
    // Two codings of the state are accepted, digit or letter, after trimming. A value outside them
    // is neither cancelled nor authorised: it prints as an ordinary note and, in the drawn
    // layouts, writes no PDF.
    const QString situacao = Situacao.trimmed();
    const bool cancelada = situacao == QLatin1String("3") || situacao == QLatin1String("C");
    const bool autorizada = situacao == QLatin1String("2") || situacao == QLatin1String("T");
    if (Tipo != QLatin1String("NFCe")) {
        ImprimirNFeA4(cancelada, autorizada, TRIBF, TRIBM, TRIBE);
        return;
    }
    auto& t = Dados->qryTerminal();
    // The row is read again under this computer's name, so a printer changed in the settings holds
    // for this reprint, and the Impressora methods called below use fresh values.
    t.fechar();
    t.param(QStringLiteral("nome"), TDados::Getcomputer());
    t.abrir();
    const TTipoImpressora tipo = TipoImpressoraPeloCodigo(Texto(t, "TIPOIMPRESSORA"));
    if (tipo == tiA4 || tipo == tiBobinaGrafica) {
        ImpressoraDoTerminal(Tipo);
        ConfiguraNFe(Tipo, QString());
        ImprimirDesenhado(cancelada, autorizada, TRIBF, TRIBM, TRIBE);
        return;
    }
    // Checked before the printer is prepared, so a refusal happens without activating the roll
    // printer.
    if (cancelada) {
        const QString falha =
            CarregarEventoDeCancelamento(d->kvNFe.EventoNFe(), XMLCancelamento, notas.Items(0).NumID());
        if (!falha.isEmpty()) {
            // The log gets the reason and the size of the text, not its content. A size of 0 tells
            // a missing XML from a damaged one.
            LogAviso(kFiscal, QStringLiteral("XML do cancelamento ausente ou ilegivel"),
                     QStringLiteral("%1 | %2 bytes").arg(falha).arg(XMLCancelamento.size()));
            notas.Clear();
            throw Exception(TextoSemEventoDeCancelamento());
        }
    }
    ImpressoraDoTerminal(Tipo);
    ConfiguraNFe(Tipo, QString());
    // The roll receipt has no PDF form in this program, so a reprint writes none.
    TDANFCeDoModulo& r = d->danfce;
    // The taxes arrive as federal, municipal, state, while RecuperaNFe takes federal, state,
    // municipal. All are Currency, so the compiler does not notice a swap.
    r.vTribFed = TRIBF;
    r.vTribMun = TRIBM;
    r.vTribEst = TRIBE;
    if (cancelada)
        notas.ImprimirCancelado();
    else
        notas.Imprimir();
}

void TdmNFe::ImprimirNFeA4(bool cancelada, bool autorizada, Currency TRIBF, Currency TRIBM, Currency TRIBE)
{
    ImpressoraA4NFe(QStringLiteral("NFe"));
    ImprimirDesenhado(cancelada, autorizada, TRIBF, TRIBM, TRIBE);
}

// Prints through the layout attached beforehand, whether the A4 DANFE or a drawn DANFCE, so one of
// their set-up methods must have run.
void TdmNFe::ImprimirDesenhado(bool cancelada, bool autorizada, Currency TRIBF, Currency TRIBM, Currency TRIBE)
{
    // The drawn layouts stamp a cancelled note themselves: they need no event to print.
    auto& notas = d->kvNFe.NotasFiscais();
    TKvDFeDANFeReport* danfe = d->kvNFe.DANFE();
    if (!danfe)
        throw Exception(QStringLiteral("Componente DANFE não associado."));
    danfe->vTribFed = TRIBF;
    danfe->vTribMun = TRIBM;
    danfe->vTribEst = TRIBE;
    if (cancelada)
        notas.ImprimirCancelado();
    else
        notas.Imprimir();
    // Both flags come from a single state, so a cancelled note is not authorised and gets no PDF
    // here.
    if (autorizada)
        notas.ImprimirPDF();
}

// Called by the engine whenever its status changes, in the middle of an operation; it only drives
// the wait pop-up and the message loop.
void TdmNFe::KvNFeStatusChange()
{
    const TLigacoesNFe& l = LigacoesNFe();
    const nfe::TStatusKvNFe status = d->kvNFe.Status();
    // Idle marks the end of an operation, so the pop-up is hidden and nothing else is done.
    if (status == nfe::TStatusKvNFe::stIdle) {
        if (l.EsconderEspera)
            l.EsconderEspera();
        return;
    }
    const QString texto = TextoDoStatusNFe(int(status));
    // The event hook also runs when there is a text but no pop-up bound to show it.
    if (!texto.isEmpty() && l.MostrarEspera)
        l.MostrarEspera(texto);
    else if (l.ProcessarEventos)
        l.ProcessarEventos();
}

// A second call keeps the existing module, so references already handed out stay valid.
void CriarDmNFe()
{
    if (!dmNFe)
        dmNFe = new TdmNFe;
}

void LiberarDmNFe() noexcept
{
    // The global pointer is cleared before the deletion, so code that runs during destruction
    // finds it null instead of a half-destroyed module. Calling this with no module is harmless,
    // since deleting null does nothing.
    TdmNFe* m = dmNFe;
    dmNFe = nullptr;
    delete m;
}

} // namespace kalvo
