/*
 * Connects the shop's database settings to the PSP clients and runs charges, queries, removals and
 * refunds through them. ConfigurarPSP() must succeed first: it reads the company and the PSP's
 * row, fills the matching client and makes it the current one in pixCD, with FBancoAtual recording
 * its code. The charge operations then use that current client and report failure as false plus a
 * text, not by throwing. OferecerDevolucaoVenda() drives the whole chain for a sale, selecting a
 * PSP again for each payment it refunds.
 */
#include "payments/pix/uDmPix.h"

#include "base/Excecoes.h"
#include "base/IniFile.h"
#include "base/Programa.h"
#include "data/module/uDados.h"
#include "data/module/uNomesSql.h"
#include "payments/pix/api/KvPIXSchemasCob.h"
#include "payments/pix/api/KvPIXSchemasDevolucao.h"
#include "payments/pix/api/KvPIXSchemasPix.h"
#include "payments/pix/api/KvPIXSchemasProblema.h"
#include "payments/pix/api/KvPIXTipos.h"
#include "payments/pix/providers/KvPIXPSPAilos.h"
#include "payments/pix/providers/KvPIXPSPBancoDoBrasil.h"
#include "payments/pix/providers/KvPIXPSPBanrisul.h"
#include "payments/pix/providers/KvPIXPSPBradesco.h"
#include "payments/pix/providers/KvPIXPSPC6Bank.h"
#include "payments/pix/providers/KvPIXPSPCielo.h"
#include "payments/pix/providers/KvPIXPSPGerenciaNet.h"
#include "payments/pix/providers/KvPIXPSPInter.h"
#include "payments/pix/providers/KvPIXPSPItau.h"
#include "payments/pix/providers/KvPIXPSPMercadoPago.h"
#include "payments/pix/providers/KvPIXPSPPagSeguro.h"
#include "payments/pix/providers/KvPIXPSPSantander.h"
#include "payments/pix/providers/KvPIXPSPShipay.h"
#include "payments/pix/providers/KvPIXPSPSicoob.h"
#include "payments/pix/providers/KvPIXPSPSicredi.h"
#include "payments/pix/psp/KvPSPCertificate.h"
#include "payments/pix/psp/KvPixCD.h"
#include "payments/pix/psp/KvPixEndPointsCobranca.h"
#include "payments/pix/uRegrasPix.h"
#include "platform/db/Consulta.h"
#include "platform/db/Conexao.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <array>

namespace kalvo {

using namespace pix;

namespace {

const QString kNaoConfigurado = QStringLiteral("PSP nao configurado (chame ConfigurarPSP antes).");

// Title and detail are joined by a space, and the outer trim removes that space when one of them
// is blank. The default text is used only when both are.
QString Problema(const TKvPIXProblema& p, const QString& padrao)
{
    const QString t = (p.title.trimmed() + QStringLiteral(" ") + p.detail.trimmed()).trimmed();
    return t.isEmpty() ? padrao : t;
}

// Instalacao.ini [Fiscal] ArquivoCA: the program's one trusted-root setting; empty for the system's.
QString ArquivoCADaInstalacao(const QString& pasta)
{
    // The file name is appended directly, so pasta has to end with a separator; the constructor
    // sees to that for a folder it is given.
    const QString arquivo = pasta + QStringLiteral("Instalacao.ini");
    if (!QFileInfo::exists(arquivo))
        return {};
    return TIniFile(arquivo).ReadString(QStringLiteral("Fiscal"), QStringLiteral("ArquivoCA")).trimmed();
}

// Reads join the main transaction while it is active, so they see what it has written but not yet
// committed. Otherwise the separate read transaction is used, opened first if needed.
db::Transacao& Leitura()
{
    if (Dados->Transacao().ativa())
        return Dados->Transacao();
    Dados->GarantirTransacaoLeitura();
    return Dados->TransacaoLeitura();
}

struct TLinhaConfig {
    QString chave, clientId, clientSecret, accessToken, developerKey, arqCert, arqChave, arqPfx, senhaPfx;
    int expiracao = 3600;
};

// The PSP's row of PIX_PSP_CONFIG; defaults when there is none.
TLinhaConfig LerLinhaDoPSP(db::Transacao& tr, int banco)
{
    TLinhaConfig c;
    db::Consulta q(tr, QStringLiteral("select CHAVE_PIX, CLIENT_ID, CLIENT_SECRET, ACCESS_TOKEN, DEVELOPER_KEY, "
                                      "ARQ_CERTIFICADO, ARQ_CHAVE_PRIVADA, ARQ_PFX, SENHA_PFX, "
                                      "coalesce(EXPIRACAO_SEG, 3600) from PIX_PSP_CONFIG where CODIGO = :C"));
    q.param(QStringLiteral("C"), banco);
    q.executar();
    if (!q.eof()) {
        // The targets stand in the order of the first nine columns of the select. A new column
        // means changing the query, this list, the loop bound and the index of the expiry
        // together.
        QString* v[] = {&c.chave,  &c.clientId, &c.clientSecret, &c.accessToken, &c.developerKey,
                        &c.arqCert, &c.arqChave, &c.arqPfx,       &c.senhaPfx};
        for (int i = 0; i < 9; ++i)
            *v[i] = Aparado(q.campo(i).comoTexto());
        const qint64 e = q.campo(9).comoInteiro();
        // Seconds. Zero or a negative number falls back to 3600, while 900 is kept as it is.
        c.expiracao = e < 1 ? 3600 : int(e);
    }
    return c;
}

} // namespace

// One shared set of hooks, returned by reference so that it can be filled in from outside.
// OferecerDevolucaoVenda() checks each hook before calling it, so unset ones are tolerated.
TLigacoesPix& LigacoesPix()
{
    static TLigacoesPix l;
    return l;
}

// Owns every PSP client by value for the life of the module; pixCD only points at the one in use.
struct TDmPix::Impl {
    QString pasta;
    TKvPixCD pixCD;
    TKvPSPBancoDoBrasil bb;
    TKvPSPGerenciaNet gerenciaNet;
    TKvPSPSantander santander;
    TKvPSPSicoob sicoob;
    TKvPSPBradesco bradesco;
    TKvPSPMercadoPagoFix mercadoPago;
    TKvPSPItau itau;
    TKvPSPSicredi sicredi;
    TKvPSPInter inter;
    TKvPSPC6Bank c6;
    TKvPSPBanrisul banrisul;
    TKvPSPAilos ailos;
    TKvPSPPagSeguro pagSeguro;
    TKvPSPCielo cielo;
    TKvPSPShipay shipay;

    TKvPSP* cliente(int banco)
    {
        // The position in this table is the PSP code: 0 is bb, 6 is mercadoPago, 15 is shipay.
        // Code 5 has no client. Reordering the entries would send charges to a different PSP.
        const std::array<TKvPSP*, kUltimoPSP + 1> t = {
            &bb,   &gerenciaNet, &santander, &sicoob,   &bradesco,  nullptr,    &mercadoPago, &itau,
            &sicredi, &inter,    &c6,        &banrisul, &ailos,     &pagSeguro, &cielo,       &shipay};
        // A code outside the table gives null, the same answer as a code without a client, so
        // callers test for one case.
        return banco < 0 || banco > kUltimoPSP ? nullptr : t[size_t(banco)];
    }

    // The receiver (the shop) and the environment, from the company's row.
    void LerRecebedor(db::Transacao& tr)
    {
        // Has to run before ConfigurarCliente(), which looks at the environment set here.
        db::Consulta q(tr, QStringLiteral("select RAZAO, CIDADE, UF, CEP, coalesce(API_PIX_AMBIENTE, 0) from EMPRESA "
                                          "where CODIGO = :E"));
        q.param(QStringLiteral("E"), Dados->idEmpresa);
        q.executar();
        if (q.eof())
            throw Exception(QStringLiteral("Cadastro da EMPRESA nao encontrado."));
        auto& r = pixCD.Recebedor();
        r.SetNome(Aparado(q.campo(0).comoTexto()));
        r.SetCidade(Aparado(q.campo(1).comoTexto()));
        r.SetUF(Aparado(q.campo(2).comoTexto()));
        r.SetCEP(Aparado(q.campo(3).comoTexto()));
        // A null or 0 in the column means production; any other number means the test environment.
        pixCD.Ambiente = q.campo(4).comoInteiro() == 0 ? ambProducao : ambTeste;
    }

    // The chosen PSP's client from its row, the company's older columns filling what the row
    // leaves empty.
    void ConfigurarCliente(TDmPix& dono, int banco, TLinhaConfig c)
    {
        auto chave = [&](TKvPSP& p) {
            if (!c.chave.isEmpty())
                p.SetChavePIX(c.chave);
        };
        auto certificados = [&](TKvPSP& p) {
            dono.AplicarCertificados(p, c.arqCert, c.arqChave, c.arqPfx, c.senhaPfx);
        };
        // Common set-up for clients that take an id and a secret, plus the PIX key and the
        // certificate files.
        auto comSegredo = [&](TKvPSPCertificate& p) {
            p.SetClientID(c.clientId);
            p.SetClientSecret(c.clientSecret);
            chave(p);
            certificados(p);
        };
        // Writes into c, which is why ConfigurarCliente() takes the row by value. The EMPRESA
        // table is queried only for a field that the PSP's row left empty.
        auto fallback = [&](QString& valor, const char* coluna) {
            if (valor.isEmpty())
                valor = dono.LerCampoEmpresa(QString::fromLatin1(coluna));
        };
        switch (banco) {
        case 0: {
            fallback(c.clientId, "CLIENTID_BB");
            fallback(c.clientSecret, "CLIENTSECRET_BB");
            fallback(c.developerKey, "APPKEY_BB");
            fallback(c.chave, "CHAVE_PIX_BB");
            bb.SetClientID(c.clientId);
            bb.SetClientSecret(c.clientSecret);
            bb.DeveloperApplicationKey = c.developerKey;
            chave(bb);
            certificados(bb);
            // The API version follows the certificate: a PFX or a certificate file selects version
            // 2. A private key alone does not count, and leaves version 1.
            bb.BBAPIVersao = (!c.arqPfx.isEmpty() || !c.arqCert.isEmpty()) ? apiVersao2 : apiVersao1;
            break;
        }
        case 2:
            santander.SetConsumerKey(c.clientId);
            santander.SetConsumerSecret(c.clientSecret);
            chave(santander);
            certificados(santander);
            break;
        case 3:
            sicoob.SetClientID(c.clientId);
            // Sicoob reads the access-token column as its sandbox token; a blank column leaves the
            // client's own value in place.
            if (!c.accessToken.isEmpty())
                sicoob.TokenSandbox = c.accessToken;
            chave(sicoob);
            certificados(sicoob);
            break;
        case kMercadoPago:
            // Refused before any credential is read or set, because this PSP is supported in
            // production only.
            if (pixCD.Ambiente != ambProducao)
                throw Exception(TextoMercadoPagoSoProducao());
            fallback(c.accessToken, "ACCESSTOKEN_MERCADOPAGO");
            mercadoPago.SetAccessToken(c.accessToken);
            chave(mercadoPago);
            break;
        case 13:
            comSegredo(pagSeguro);
            if (!c.accessToken.isEmpty())
                pagSeguro.TokenPay = c.accessToken;
            break;
        case kShipay:
            // The client secret column holds Shipay's secret key and the access token column its
            // access key. No PIX key or certificate is set for it.
            shipay.SetClientID(c.clientId);
            shipay.SetSecretKey(c.clientSecret);
            shipay.AccessKey = c.accessToken;
            break;
        default:
            // The remaining PSPs share the id, secret, key and certificate set-up. A code without
            // a client gives a null pointer, the cast stays null and nothing is set;
            // ConfigurarPSP() then reports the code as unsupported.
            if (auto* p = dynamic_cast<TKvPSPCertificate*>(cliente(banco)))
                comSegredo(*p);
            break;
        }
    }
};

// File names are later appended straight to the stored folder, so a given folder is made absolute
// and gets its final slash: "/opt/loja" leads to "/opt/loja/logs/pixkv.log".
TDmPix::TDmPix(const QString& pasta) : d(std::make_unique<Impl>())
{
    d->pasta = pasta.isEmpty() ? PastaDoPrograma() : QDir(pasta).absolutePath() + QLatin1Char('/');
    d->pixCD.TimeOut = 30000;
    QDir().mkpath(d->pasta + QStringLiteral("logs")); // a failure leaves the log unwritten
    d->pixCD.ArqLOG = d->pasta + QStringLiteral("logs/pixkv.log");
    d->pixCD.ArquivoCA = ArquivoCADaInstalacao(d->pasta);
}

TDmPix::~TDmPix()
{
    // The clients are declared after pixCD and so are destroyed before it. Clearing the pointer
    // first keeps pixCD from holding a destroyed client during its own destruction.
    d->pixCD.SetPSP(nullptr);
}

TKvPixCD& TDmPix::PixCD() const { return d->pixCD; }
TKvPSP* TDmPix::Cliente(int banco) const { return d->cliente(banco); }
QString TDmPix::NomePSP(int banco) const { return pix::NomePSP(banco); }

int TDmPix::CodigoPSPPorNome(const QString& ANome) const
{
    const int c = pix::CodigoPSPPorNome(ANome);
    // A name the rules do not recognise falls back to the PSP chosen in the company's
    // API_PIX_BANCO column.
    return c >= 0 ? c : CodigoPSPDaEmpresa(LerCampoEmpresa(QStringLiteral("API_PIX_BANCO")));
}

// A missing company row reads as an empty string, so callers handle it the same way as a blank
// column.
QString TDmPix::LerCampoEmpresa(const QString& coluna) const
{
    // Column names cannot be bound: this unit's own fixed names, still held to the strict pattern.
    db::Consulta q(Leitura(), QStringLiteral("select ") + NomeCitado(NomeSqlConferido(coluna, QStringLiteral("coluna")))
                                  + QStringLiteral(" from EMPRESA where CODIGO = :E"));
    q.param(QStringLiteral("E"), Dados->idEmpresa);
    q.executar();
    return q.eof() ? QString() : Aparado(q.campo(0).comoTexto());
}

QString TDmPix::ChavePixEstatica() const
{
    // The company's own key wins. The row stored under kPixEstatico is read only when that is
    // blank, and the result is empty when neither has a key.
    QString c = LerCampoEmpresa(QStringLiteral("CHAVE_PIX"));
    if (c.isEmpty())
        c = Aparado(db::LerValor(Leitura(),
                                 QStringLiteral("select first 1 CHAVE_PIX from PIX_PSP_CONFIG where CODIGO = :C"),
                                 [](db::Consulta& q) { q.param(QStringLiteral("C"), kPixEstatico); })
                        .comoTexto());
    return c;
}

// The module's own event log, separate from logs/pixkv.log, which is given to pixCD.
QString TDmPix::ArquivoLogPix() const { return d->pasta + QStringLiteral("LogPIX.txt"); }

void TDmPix::GravarLogPix(const QString& ATexto) const
{
    AcrescentarLogPix(ArquivoLogPix(), LinhaLogPix(QDateTime::currentDateTime(), ATexto));
}

void TDmPix::AplicarCertificados(TKvPSP& cliente, const QString& cert, const QString& chave, const QString& pfx,
                                 const QString& senha)
{
    // A client that is not of the certificate kind is left untouched, so callers need not check
    // the type first.
    auto* c = dynamic_cast<TKvPSPCertificate*>(&cliente);
    if (!c)
        return;
    // The password is passed on only together with a PFX path.
    if (!pfx.isEmpty()) {
        c->SetArquivoPFX(pfx);
        c->SetSenhaPFX(senha);
    }
    if (!cert.isEmpty())
        c->SetArquivoCertificado(cert);
    if (!chave.isEmpty())
        c->SetArquivoChavePrivada(chave);
}

void TDmPix::ConfigurarPSP(int banco)
{
    // Back to the default first, so a failure before the row is read does not leave the previous
    // PSP's expiry in force.
    FExpiracaoSeg = 3600;
    db::Transacao& tr = Leitura();
    // The order matters: this sets the environment that ConfigurarCliente() tests for Mercado
    // Pago.
    d->LerRecebedor(tr);
    const TLinhaConfig c = LerLinhaDoPSP(tr, banco);
    FExpiracaoSeg = c.expiracao;
    d->ConfigurarCliente(*this, banco, c);
    TKvPSP* p = d->cliente(banco);
    if (!p)
        throw Exception(TextoApiNaoSuportada(banco));
    // The current client and FBancoAtual change together and last, so an exception above leaves
    // both on the earlier selection.
    d->pixCD.SetPSP(p);
    FBancoAtual = banco;
}

// More than a check: for a dynamic PSP it runs ConfigurarPSP(), so that PSP is the selected one
// afterwards, even when a setting is found missing. The result is true exactly when AMsg is empty.
bool TDmPix::ConfiguracaoValida(int banco, QString& AMsg)
{
    AMsg.clear();
    // The static code needs no PSP client, only a key, so nothing is configured here and the
    // current selection stays.
    if (banco == kPixEstatico) {
        try {
            if (ChavePixEstatica().isEmpty())
                AMsg = PendenciaDaChaveEstatica();
        } catch (const std::exception& e) {
            AMsg = MensagemDaExcecao(e);
        }
        return AMsg.isEmpty();
    }
    try {
        ConfigurarPSP(banco);
    } catch (const std::exception& e) {
        AMsg = MensagemDaExcecao(e);
        return false;
    }
    TKvPSP& p = *d->cliente(banco);
    TValoresPSP v;
    // Fields particular to one PSP are copied whatever the bank; PendenciaDaConfiguracao()
    // receives the code along with them.
    v.chave = p.ChavePIX();
    v.consumerKey = d->santander.ConsumerKey();
    v.consumerSecret = d->santander.ConsumerSecret();
    v.developerKey = d->bb.DeveloperApplicationKey;
    v.accessToken = d->mercadoPago.AccessToken();
    v.secretKey = d->shipay.SecretKey();
    v.accessKey = d->shipay.AccessKey;
    // The clientID field is shared between PSPs, so Shipay's is copied only when Shipay is the one
    // being checked. Certificate clients fill it just below.
    if (banco == kShipay)
        v.clientID = d->shipay.ClientID();
    if (auto* c = dynamic_cast<TKvPSPCertificate*>(&p)) {
        v.clientID = c->ClientID();
        v.clientSecret = c->ClientSecret();
        v.arquivoPFX = c->ArquivoPFX();
        v.arquivoCertificado = c->ArquivoCertificado();
    }
    AMsg = PendenciaDaConfiguracao(banco, v);
    return AMsg.isEmpty();
}

// True only when both the txid and the copy-and-paste code came back. On false AErro holds the
// reason, and after an incomplete answer one of the two outputs may still be filled. Requires a
// prior ConfigurarPSP().
bool TDmPix::CriarCobranca(Currency AValor, const QString& ADescricao, const QString& ANomeDevedor,
                           const QString& ADocDevedor, QString& ATxId, QString& ABRCode, QString& AErro)
{
    ATxId.clear();
    ABRCode.clear();
    AErro.clear();
    if (FBancoAtual < 0) {
        AErro = kNaoConfigurado;
        return false;
    }
    if (AValor <= Currency()) {
        AErro = QStringLiteral("Valor da cobranca deve ser maior que zero.");
        return false;
    }
    try {
        TKvPSP& p = *d->pixCD.PSP();
        TKvPixEndPointCob& ep = p.epCob();
        TKvPIXCobSolicitada& cob = ep.CobSolicitada();
        // The request object belongs to the endpoint and is used again by later calls; without
        // this, a payer or extra field from an earlier charge could go out with this one.
        cob.Clear();
        if (!p.ChavePIX().isEmpty())
            cob.Setchave(p.ChavePIX());
        cob.calendario().Setexpiracao(FExpiracaoSeg);
        cob.valor().original = AValor;
        // API Pix limits this text to 140 characters, so a longer description is cut here.
        cob.SetsolicitacaoPagador(ADescricao.left(140));
        const QString doc = ADocDevedor.trimmed();
        if (!doc.isEmpty()) {
            // The length alone decides: a CPF has 11 digits and a CNPJ 14. The document should
            // come as bare digits, because a CPF with its dots and dash also has 14 characters and
            // would be taken for a CNPJ.
            if (doc.size() < 12)
                cob.devedor().Setcpf(doc);
            else
                cob.devedor().Setcnpj(doc);
            // The name goes only with a document; without one the charge carries no payer at all.
            cob.devedor().Setnome(ANomeDevedor.trimmed().left(200));
        }
        // Shipay's order needs a reference; the client adds its "-kv".
        if (FBancoAtual == kShipay) {
            TKvPIXInfoAdicional* i = cob.infoAdicionais().New();
            i->Setnome(QStringLiteral("order_ref"));
            i->Setvalor(ADescricao.trimmed());
        }
        if (ep.CriarCobrancaImediata()) {
            const TKvPIXCobGerada& g = ep.CobGerada();
            ATxId = g.txId().trimmed();
            ABRCode = g.pixCopiaECola.trimmed();
            // Some answers bring only the location of the charge. The code the customer pays is
            // then built here from that location and the txid.
            if (ABRCode.isEmpty() && !g.location.trimmed().isEmpty())
                ABRCode = d->pixCD.GerarQRCodeDinamico(g.location.trimmed(), ATxId, Currency());
            if (!ATxId.isEmpty() && !ABRCode.isEmpty())
                return true;
            AErro = QStringLiteral("PSP nao retornou txid/BRCode da cobranca.");
            return false;
        }
        AErro = Problema(ep.Problema(), QStringLiteral("Falha ao criar a cobranca PIX (sem detalhe do PSP)."));
    } catch (const std::exception& e) {
        AErro = MensagemDaExcecao(e);
    }
    return false;
}

// True means that the PSP answered, not that the charge was paid; payment has to be read from
// AStatus.
bool TDmPix::ConsultarCobranca(const QString& ATxId, QString& AStatus, QString& AE2EId, QString& AErro)
{
    AStatus.clear();
    AE2EId.clear();
    AErro.clear();
    if (ATxId.trimmed().isEmpty()) {
        AErro = QStringLiteral("TxId vazio.");
        return false;
    }
    if (FBancoAtual < 0) {
        AErro = kNaoConfigurado;
        return false;
    }
    try {
        TKvPixEndPointCob& ep = d->pixCD.PSP()->epCob();
        if (ep.ConsultarCobrancaImediata(ATxId.trimmed(), 0)) {
            const TKvPIXCobCompleta& c = ep.CobCompleta();
            AStatus = StatusCobrancaParaTexto(c.status);
            // The end-to-end id exists only once a payment has arrived, and is taken from the
            // first one. EstornarPix() needs this id for a refund.
            if (c.pix().Count() > 0)
                AE2EId = c.pix().Items(0)->endToEndId().trimmed();
            return true;
        }
        AErro = Problema(ep.Problema(), QStringLiteral("Falha ao consultar a cobranca PIX."));
    } catch (const std::exception& e) {
        AErro = MensagemDaExcecao(e);
    }
    return false;
}

bool TDmPix::RemoverCobranca(const QString& ATxId, QString& AErro)
{
    AErro.clear();
    if (ATxId.trimmed().isEmpty()) {
        AErro = QStringLiteral("TxId vazio.");
        return false;
    }
    if (FBancoAtual < 0) {
        AErro = kNaoConfigurado;
        return false;
    }
    try {
        TKvPixEndPointCob& ep = d->pixCD.PSP()->epCob();
        // Cleared so that the revision carries the new status and nothing left from an earlier
        // one. The charge is not deleted: it is marked as removed by the receiver.
        ep.CobRevisada().Clear();
        ep.CobRevisada().status = stcREMOVIDA_PELO_USUARIO_RECEBEDOR;
        if (ep.RevisarCobrancaImediata(ATxId.trimmed()))
            return true;
        AErro = Problema(ep.Problema(), QStringLiteral("Falha ao remover a cobranca PIX."));
    } catch (const std::exception& e) {
        AErro = MensagemDaExcecao(e);
    }
    return false;
}

// Asks the PSP to refund a payment, named by its end-to-end id, under the caller's own refund id.
// Any status other than NAO_REALIZADO counts as success, including one still in progress. The
// database row is not touched here; that is left to MarcarPixDevolvido().
bool TDmPix::EstornarPix(const QString& AE2EId, Currency AValor, const QString& AIdDevolucao, QString& AErro)
{
    AErro.clear();
    if (FBancoAtual < 0) {
        AErro = kNaoConfigurado;
        return false;
    }
    if (AE2EId.trimmed().isEmpty()) {
        AErro = QStringLiteral("endToEndId (e2eid) vazio - somente PIX dinamico confirmado pode ser devolvido.");
        return false;
    }
    if (AValor <= Currency()) {
        AErro = QStringLiteral("Valor da devolucao deve ser maior que zero.");
        return false;
    }
    try {
        TKvPixEndPointPix& ep = d->pixCD.PSP()->epPix();
        ep.DevolucaoSolicitada().Clear();
        ep.DevolucaoSolicitada().valor = AValor;
        if (ep.SolicitarDevolucaoPix(AE2EId.trimmed(), AIdDevolucao.trimmed())) {
            // A refund the PSP answers as not done is a failure, and the row stays concluded.
            if (ep.Devolucao().status == stdNAO_REALIZADO) {
                AErro = QStringLiteral("Devolucao nao realizada pelo PSP (NAO_REALIZADO).");
                return false;
            }
            // The status is logged because success here may still mean a refund under way.
            GravarLogPix(LinhaDevolucaoSolicitada(AE2EId, AIdDevolucao, AValor,
                                                  StatusDevolucaoParaTexto(ep.Devolucao().status)));
            return true;
        }
        AErro = Problema(ep.Problema(), QStringLiteral("Falha ao solicitar a devolucao do PIX."));
    } catch (const std::exception& e) {
        AErro = MensagemDaExcecao(e);
    }
    return false;
}

// Called after the PSP has taken the refund, so a database failure is logged and not thrown;
// otherwise OferecerDevolucaoVenda() would count the same payment as both requested and failed.
// The row then remains CONCLUIDA.
void TDmPix::MarcarPixDevolvido(qint64 ACodigoPix)
{
    try {
        Dados->GravarAtomico(QStringLiteral("PIX %1 devolvido").arg(ACodigoPix), [ACodigoPix] {
            db::Consulta u(Dados->Transacao(), QStringLiteral("update PIX set STATUS = 'DEVOLVIDA' where CODIGO = :C"));
            u.param(QStringLiteral("C"), ACodigoPix);
            u.executar();
        });
    } catch (const std::exception& e) {
        GravarLogPix(QStringLiteral("MarcarPixDevolvido: ") + MensagemDaExcecao(e));
    }
}

void TDmPix::OferecerDevolucaoVenda(qint64 AVenda)
{
    struct Linha {
        qint64 codigo;
        QString e2eid;
        Currency valor;
        QString psp;
    };
    std::vector<Linha> linhas;
    {
        // The rows are copied to memory and the query ends with this block, before the question to
        // the user and the calls to the PSPs. Only concluded payments with an end-to-end id
        // qualify, as EstornarPix() refuses a blank one.
        db::Consulta q(Leitura(), QStringLiteral("select CODIGO, E2EID, VALOR, coalesce(PSP, '') from PIX "
                                                 "where FK_VENDA = :V and STATUS = 'CONCLUIDA' "
                                                 "and coalesce(trim(E2EID), '') <> '' order by CODIGO"));
        q.param(QStringLiteral("V"), AVenda);
        for (q.executar(); !q.eof(); q.proximo())
            linhas.push_back({q.campo(0).comoInteiro(), q.campo(1).comoTexto(), q.campo(2).comoMoeda(),
                              q.campo(3).comoTexto()});
    }
    if (linhas.empty())
        return;
    // The user is asked once for the whole sale: payments of 10.00 and 5.50 are presented as
    // 15.50.
    Currency total;
    for (const Linha& l : linhas)
        total += l.valor;
    const TLigacoesPix& lig = LigacoesPix();
    // Without a confirmation hook nothing is refunded, just as when the user declines.
    if (!lig.confirmar || !lig.confirmar(QStringLiteral("Confirmação"), PerguntaDevolucaoVenda(AVenda, total)))
        return;
    int pedidos = 0;
    int falhas = 0;
    for (const Linha& l : linhas) {
        // The try block is inside the loop, so one payment that fails does not stop the refunds of
        // the others.
        try {
            // A sale may have been paid through several PSPs, and each refund has to go to the one
            // that received the payment. The last PSP configured here stays selected afterwards.
            ConfigurarPSP(CodigoPSPPorNome(l.psp));
            QString erro;
            // The refund id comes from the row's code, for example DEV57 for row 57, so asking
            // again for the same payment sends the same id.
            if (EstornarPix(l.e2eid, l.valor, QStringLiteral("DEV") + QString::number(l.codigo), erro)) {
                ++pedidos;
                MarcarPixDevolvido(l.codigo);
            } else {
                ++falhas;
                GravarLogPix(QStringLiteral("Falha devolucao pix codigo=%1: %2").arg(l.codigo).arg(erro));
            }
        } catch (const std::exception& e) {
            ++falhas;
            GravarLogPix(QStringLiteral("Falha devolucao: ") + MensagemDaExcecao(e));
        }
    }
    // Three payments with one refused are reported as 2 requested and 1 failed.
    if (lig.avisar)
        lig.avisar(QStringLiteral("Atenção"), ResumoDevolucoes(pedidos, falhas));
}

// Created on the first call, with the program's own folder as its base; every later call returns
// the same module and therefore the same selected PSP.
TDmPix& DmPix()
{
    static TDmPix* modulo = new TDmPix; // lives until exit, past every window that may use it
    return *modulo;
}

} // namespace kalvo
