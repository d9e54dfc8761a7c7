/*
 * Decides which certificate this computer signs with and hands it to the NF-e component. The
 * settings row becomes a TConfigCertificado, the PFX files of the certificate folder and the
 * certificates on tokens become a list, EscolherCertificado picks from both, and
 * AplicarCertificadoNoKv loads the pick. ResolverCertificadoDoComputador keeps the last pick for a
 * minute, so code that changes what the pick depends on must call EsquecerResolucaoCertificado.
 * Clock, listing and network test are reached through a replaceable TAmbienteCertificado. The
 * caches are function-local statics shared by all callers.
 */
#include "fiscal/uCertificadoLocal.h"

#include "base/Excecoes.h"
#include "base/IniFile.h"
#include "base/Programa.h"
#include "data/localmode/uModoLocal.h"
#include "data/module/uDados.h"
#include "dfe/crypto/KvDFeSSL.h"
#include "fiscal/uDmNFe.h"
#include "log/uLogOperacao.h"
#include "nfe/services/KvNFe.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/Conexao.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <optional>

namespace kalvo {

namespace {

const QString kFiscal = QStringLiteral("Fiscal");

// A missing column and a null one both read as empty, so a settings table without the column
// behaves as if it were not filled in.
QString Coluna(const db::ConjuntoDados& q, const char* nome)
{
    const db::Campo* c = q.acharCampo(QString::fromLatin1(nome));
    return c && !c->nulo() ? c->comoTexto() : QString();
}

// Keyed by company code. A company that is not found is remembered as an empty text and not asked
// for again; entries stay until DefinirAmbienteCertificado clears them.
QHash<int, QString>& CacheCNPJ()
{
    static QHash<int, QString> cache;
    return cache;
}

TAmbienteCertificado& Ambiente()
{
    static TAmbienteCertificado a = TAmbienteCertificado::Real();
    return a;
}

// The last pick: chave holds the settings it was made for, tick when it was made, and valida
// turned off forces a new one.
struct Resolucao {
    QString chave;
    TCertificadoDoComputador resultado;
    std::uint64_t tick = 0;
    bool valida = false;
};
Resolucao& Ultima()
{
    static Resolucao r;
    return r;
}
// The last problem written to the log, so that a resolution repeated every minute does not repeat
// its line.
QString& UltimaSituacaoLogada()
{
    static QString s;
    return s;
}

QString Expiracao(const QDateTime& v)
{
    return v.isValid() ? QStringLiteral(", vence em ") + v.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// No expiry date means not expired: a pick made by path alone carries no date, since its file was
// not opened. From the exact instant of expiry on, the certificate counts as expired.
bool Vencido(const TCertificadoDoComputador& c, const QDateTime& agora)
{
    return c.Vencimento.isValid() && !(agora < c.Vencimento);
}

TCertificadoDoComputador Com(TOrigemCertificado o, const TCertificadoInstalado& c)
{
    TCertificadoDoComputador r;
    r.Origem = o;
    r.NumeroSerie = c.Serie;
    r.ArquivoPFX = c.Arquivo;
    r.Vencimento = c.Vencimento;
    r.Titular = c.Titular;
    r.Emissor = c.Emissor;
    return r;
}

} // namespace

// Settings, files and tokens all pass through here, so serials can be compared with ==: "0a 1b"
// becomes "0A1B". Leading zeros are kept and do matter.
QString NormalizarSerie(const QString& aSerie)
{
    QString s = aSerie.toUpper();
    s.remove(QLatin1Char(' '));
    return s.trimmed();
}

// Letters stay along with digits, because a CNPJ may be alphanumeric; punctuation goes:
// "ab.123/45" becomes "AB12345".
QString LimparCNPJ(const QString& aCNPJ)
{
    QString r;
    for (QChar c : aCNPJ.toUpper())
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'))
            r += c;
    return r;
}

namespace {
// The CNPJ of the settings row's company as the open company dataset holds it; empty when
// that dataset is closed or on another company.
QString CNPJDaEmpresaEmMemoria(const db::ConjuntoDados& aConfig)
{
    if (!Dados || !aConfig.ativo() || aConfig.vazio())
        return {};
    const db::ConjuntoDados& empresa = Dados->qryEmpresa();
    if (!empresa.ativo() || empresa.vazio())
        return {};
    bool ok = false;
    // The company code is compared only when EMPRESA holds a number; otherwise the open company's
    // CNPJ is taken as it is.
    const int codigo = Coluna(aConfig, "EMPRESA").trimmed().toInt(&ok);
    if (ok && Coluna(empresa, "CODIGO").trimmed().toInt() != codigo)
        return {};
    return Coluna(empresa, "CNPJ");
}
} // namespace

// A CNPJ passed in wins and avoids the database; only an empty one leads to the cache and then to
// a query by the row's company. With no usable row the result carries the CNPJ alone and the other
// fields keep their defaults.
TConfigCertificado LerConfigCertificado(const db::ConjuntoDados* aDataset, const QString& aCNPJ)
{
    TConfigCertificado c;
    c.CNPJ = LimparCNPJ(aCNPJ);
    if (!aDataset || !aDataset->ativo() || aDataset->vazio())
        return c;
    const db::ConjuntoDados& q = *aDataset;
    if (c.CNPJ.isEmpty()) {
        bool ok = false;
        const int empresa = Coluna(q, "EMPRESA").trimmed().toInt(&ok);
        const int codigo = ok ? empresa : 0;
        if (auto it = CacheCNPJ().constFind(codigo); it != CacheCNPJ().constEnd()) {
            c.CNPJ = *it;
        } else if (Dados) {
            try {
                db::Transacao t(Dados->Conexao(), db::OpcoesTransacao::Leitura());
                db::Consulta consulta(t, QStringLiteral("select CNPJ from EMPRESA where CODIGO = :C"));
                consulta.param(QStringLiteral("C"), codigo);
                consulta.executar();
                const QString cnpj = consulta.eof() ? QString() : LimparCNPJ(consulta.campo(0).comoTexto());
                t.commit();
                CacheCNPJ().insert(codigo, cnpj);
                c.CNPJ = cnpj;
            } catch (const std::exception& e) {
                // A failed query is not cached, so the next read tries again; meanwhile the CNPJ
                // stays empty and the search by CNPJ finds nothing.
                LogAviso(kFiscal, QStringLiteral("certificado: CNPJ da empresa"), DetalheDaExcecao(e));
            }
        }
    }
    bool ok = false;
    const int lib = Coluna(q, "CRYPTLIB").trimmed().toInt(&ok);
    // An unreadable CRYPTLIB becomes 3. Only 1 means "by file", so this leads to the search among
    // installed certificates.
    c.CryptLib = ok ? lib : 3;
    c.Senha = Coluna(q, "SENHACERTIFICADO");
    c.ArquivoPFX = Coluna(q, "CAMINHO_CERTIFICADO").trimmed();
    // Normalised here because EscolherCertificado compares it directly with the serials of the
    // list.
    c.NumeroSerie = NormalizarSerie(Coluna(q, "NUMEROSERIECERTFICADO"));
    return c;
}

bool CertificadoPorArquivo(const TConfigCertificado& aConfig) { return aConfig.CryptLib == 1; }

bool CertificadoInstaladoVencido(const TCertificadoInstalado& aCert, const QDateTime& aAgora)
{
    return !(aAgora < aCert.Vencimento);
}

// Matches the full CNPJ, or the same first 8 characters when both have 14: head office and
// branches share that root, so 12345678000100 accepts a certificate of 12345678000281. A shorter
// document, such as a CPF, must match whole.
bool CertificadoDoCNPJ(const TCertificadoInstalado& aCert, const QString& aCNPJ)
{
    if (aCert.CNPJ == aCNPJ)
        return true;
    return aCert.CNPJ.size() == 14 && aCNPJ.size() == 14 && aCert.CNPJ.left(8) == aCNPJ.left(8);
}

// Returns an index into aLista, or -1. The order of preference is exact CNPJ in a file, exact CNPJ
// on a token, same root in a file, same root on a token; the first group with a match ends the
// search. Expired certificates and those without a CNPJ never compete.
int EscolherCertificadoDoCNPJ(const TCertificadosInstalados& aLista, const QString& aCNPJ, const QDateTime& aAgora)
{
    // Below 8 characters there is no complete root to compare.
    if (aCNPJ.size() < 8)
        return -1;
    // A PFX file that opens stays the choice: a token found this way would need its PIN.
    for (int passo = 0; passo < 2; ++passo)
        for (const bool token : {false, true}) {
            int melhor = -1;
            for (int i = 0; i < int(aLista.size()); ++i) {
                const auto& c = aLista[size_t(i)];
                // An empty Arquivo marks a token certificate, so this also drops whatever does not
                // belong to the current group.
                if (c.CNPJ.isEmpty() || CertificadoInstaladoVencido(c, aAgora) || c.Arquivo.isEmpty() != token)
                    continue;
                const bool casa = passo == 0 ? c.CNPJ == aCNPJ : CertificadoDoCNPJ(c, aCNPJ);
                // The latest expiry wins inside a group; with equal dates the first in the list
                // stays.
                if (casa && (melhor < 0 || aLista[size_t(melhor)].Vencimento < c.Vencimento))
                    melhor = i;
            }
            if (melhor >= 0)
                return melhor;
        }
    return -1;
}

// In file mode only the configured path counts. Otherwise the order is: the chosen serial if not
// expired, a valid certificate of the company, the chosen serial although expired, the configured
// PFX if it is on a local disk, and finally none. Reads no clock and no settings of its own, so
// the same arguments and the same disk give the same pick.
TCertificadoDoComputador EscolherCertificado(const TCertificadosInstalados& aLista, const TConfigCertificado& aConfig,
                                             const QDateTime& aAgora, const TPastaNaRede& aNaRede,
                                             const QString& aEmissor)
{
    const QString& pfx = aConfig.ArquivoPFX;
    // The network test comes before any look at the disk: in file mode a network path is accepted
    // without touching the share, and in the other mode it is refused as a fallback.
    const bool naRede = !pfx.isEmpty() && aNaRede && aNaRede(pfx);
    TCertificadoDoComputador arquivo;
    arquivo.Origem = TOrigemCertificado::ocArquivo;
    arquivo.ArquivoPFX = pfx;
    if (CertificadoPorArquivo(aConfig))
        return !pfx.isEmpty() && (naRede || QFileInfo::exists(pfx)) ? arquivo : TCertificadoDoComputador{};

    const TCertificadoInstalado* serie = nullptr;
    if (!aConfig.NumeroSerie.isEmpty())
        for (const auto& c : aLista)
            if (c.Serie == aConfig.NumeroSerie && (aEmissor.isEmpty() || !c.Arquivo.isEmpty() || c.Emissor == aEmissor)) {
                serie = &c;
                break;
            }
    // An expired one is not returned yet: a valid certificate of the same company goes first, and
    // the expired one is used only further down, where its date can still be shown.
    if (serie && !CertificadoInstaladoVencido(*serie, aAgora))
        return Com(TOrigemCertificado::ocSerie, *serie);
    if (const int i = EscolherCertificadoDoCNPJ(aLista, aConfig.CNPJ, aAgora); i >= 0) {
        TCertificadoDoComputador r = Com(TOrigemCertificado::ocCNPJ, aLista[size_t(i)]);
        // A serial found at this point can only be an expired one, because a valid one has already
        // returned. The flag lets the message tell "expired" from "not on this computer".
        r.SerieVencida = serie != nullptr;
        return r;
    }
    if (serie)
        return Com(TOrigemCertificado::ocSerie, *serie);
    if (!pfx.isEmpty() && !naRede && QFileInfo::exists(pfx))
        return arquivo;
    return {};
}

// Tick counts milliseconds from its first call and serves only for measuring intervals; Agora is
// the wall clock, used for expiry dates.
TAmbienteCertificado TAmbienteCertificado::Real()
{
    TAmbienteCertificado a;
    a.Tick = [] {
        static QElapsedTimer relogio = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return std::uint64_t(relogio.elapsed());
    };
    a.Agora = [] { return QDateTime::currentDateTime(); };
    a.Listar = [](const TConfigCertificado& c) { return ListarCertificadosInstalados(c.Senha); };
    a.NaRede = &TModoLocal::PastaNaRede;
    return a;
}

// The pick, the last logged problem and the CNPJ cache all came from the former environment, so
// they go with it. Tick and Agora must be set, since ResolverCertificadoDoComputador calls them
// unchecked; NaRede may be empty.
void DefinirAmbienteCertificado(TAmbienteCertificado aAmbiente)
{
    Ambiente() = std::move(aAmbiente);
    EsquecerResolucaoCertificado();
    UltimaSituacaoLogada().clear();
    CacheCNPJ().clear();
}

void EsquecerResolucaoCertificado() { Ultima().valida = false; }

// Returns the stored pick while the settings are the same and less than 60000 ms have passed;
// otherwise lists, chooses and stores again.
TCertificadoDoComputador ResolverCertificadoDoComputador(const TConfigCertificado& aConfig)
{
    const TAmbienteCertificado& amb = Ambiente();
    // The password and the remembered token issuer are not part of the key. A change in either is
    // seen only after the minute runs out or after EsquecerResolucaoCertificado.
    const QString chave = aConfig.NumeroSerie + u'|' + aConfig.ArquivoPFX + u'|' + aConfig.CNPJ + u'|'
        + QString::number(aConfig.CryptLib);
    const std::uint64_t agoraTick = amb.Tick();
    Resolucao& u = Ultima();
    if (u.valida && u.chave == chave && agoraTick - u.tick < 60000)
        return u.resultado;

    TCertificadosInstalados lista;
    // File mode never looks at the list, so the cost of opening each PFX and asking the tokens is
    // avoided.
    if (!CertificadoPorArquivo(aConfig)) {
        try {
            lista = amb.Listar(aConfig);
        } catch (const std::exception& e) {
            // A listing that fails does not stop the choice: it goes on with an empty list and can
            // still reach the configured PFX.
            LogAviso(kFiscal, QStringLiteral("certificados do Windows"), DetalheDaExcecao(e));
        }
    }
    const QDateTime agora = amb.Agora();
    TCertificadoDoComputador r =
        EscolherCertificado(lista, aConfig, agora, amb.NaRede, EmissorEscolhido(aConfig.NumeroSerie));
    u = {chave, r, agoraTick, true};

    // The expected outcomes leave without a log line. They also leave the last logged problem in
    // place, so the same problem coming back after a good spell is not logged twice.
    if ((r.Origem == TOrigemCertificado::ocSerie || r.Origem == TOrigemCertificado::ocArquivo) && !Vencido(r, agora))
        return r;
    // Settings and outcome together, so a change in either one writes a new line.
    const QString situacao = chave + u'>' + QString::number(int(r.Origem)) + u'|' + r.NumeroSerie + u'|' + r.ArquivoPFX;
    if (situacao != UltimaSituacaoLogada()) {
        UltimaSituacaoLogada() = situacao;
        LogAviso(kFiscal, QStringLiteral("certificado deste computador"), DescreverCertificadoDoComputador(aConfig, r));
    }
    return r;
}

// Afterwards the component holds one source at most: a serial for a token or a path for a file,
// the other being cleared. It can be called repeatedly, as a source already in place is not set
// again.
void AplicarCertificadoNoKv(nfe::TKvNFe& aKv, const TConfigCertificado& aConfig)
{
    const TCertificadoDoComputador r = ResolverCertificadoDoComputador(aConfig);
    // A certificate of the store is a PFX file of the folder, or one on a token (no file).
    QString arquivo, serie;
    switch (r.Origem) {
    case TOrigemCertificado::ocSerie:
    case TOrigemCertificado::ocCNPJ:
        // A pick by serial or CNPJ may still be a file of the certificate folder; only one without
        // a file goes by serial.
        if (r.ArquivoPFX.isEmpty())
            serie = r.NumeroSerie;
        else
            arquivo = r.ArquivoPFX;
        break;
    case TOrigemCertificado::ocArquivo:
        arquivo = r.ArquivoPFX;
        break;
    case TOrigemCertificado::ocNenhum:
        // With nothing found the configured path is passed on all the same; if it is empty too,
        // the certificate already loaded is discarded at the end.
        arquivo = aConfig.ArquivoPFX;
        break;
    }
    auto& cert = aKv.Configuracoes().Certificados();
    cert.SetModuloPKCS11(ModuloDosTokens());
    TDFeSSL& ssl = aKv.SSLRef();
    if (!serie.isEmpty()) {
        // The stored password is the PIN only of the token the shop chose: one found by the
        // CNPJ never gets it (a wrong PIN at each start would lock it); its PIN is asked.
        cert.SetSenha(r.Origem == TOrigemCertificado::ocSerie ? aConfig.Senha.toUtf8() : QByteArray());
        ssl.SetEmissorDoToken(r.Emissor);
    } else if (!aConfig.Senha.isEmpty()) {
        // An empty configured password leaves the one already set in place.
        cert.SetSenha(aConfig.Senha.toUtf8());
    }
    if (!serie.isEmpty()) {
        cert.SetArquivoPFX(QString());
        cert.SetNumeroSerie(serie);
        // Set again when the facade holds another source, so the token's certificate loads.
        if (ssl.NumeroSerie() != serie || !ssl.DadosPFX().isEmpty() || !ssl.ArquivoPFX().isEmpty()) {
            ssl.SetNumeroSerie(QString());
            ssl.SetNumeroSerie(serie);
        }
        return;
    }
    cert.SetNumeroSerie(QString());
    cert.SetArquivoPFX(arquivo);
    if (!arquivo.isEmpty()) {
        // A PFX already held as data in memory takes precedence over the path, and an unchanged
        // path is not set again.
        if (ssl.DadosPFX().isEmpty() && ssl.ArquivoPFX() != arquivo)
            ssl.SetArquivoPFX(arquivo);
    } else if (ssl.CertificadoLido()) {
        // No source is left, so a certificate loaded under earlier settings must not go on being
        // used.
        ssl.DescarregarCertificado();
    }
}

// Builds the sentence shown to the user for a pick. Every origin but ocNenhum returns inside the
// switch; ocNenhum goes on to the last three messages, which say what is missing: an installation,
// the file at its path, or the path itself.
QString DescreverCertificadoDoComputador(const TConfigCertificado& aConfig, const TCertificadoDoComputador& aCert)
{
    const QDateTime agora = Ambiente().Agora ? Ambiente().Agora() : QDateTime::currentDateTime();
    const QString exp = Expiracao(aCert.Vencimento);
    const bool arquivo = CertificadoPorArquivo(aConfig);
    const TPastaNaRede& naRede = Ambiente().NaRede;
    switch (aCert.Origem) {
    case TOrigemCertificado::ocSerie:
        if (Vencido(aCert, agora))
            return QStringLiteral("O certificado escolhido na Central está neste computador, mas venceu em ")
                + aCert.Vencimento.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(": instale o certificado novo.");
        return QStringLiteral("Instalado neste computador: ") + aCert.Titular + exp + u'.';
    case TOrigemCertificado::ocCNPJ:
        // Three reasons lead to a pick by CNPJ, tested in this order: no serial was configured,
        // the configured one has expired, or it is not on this computer.
        if (aConfig.NumeroSerie.isEmpty())
            return QStringLiteral("Neste computador: ") + aCert.Titular + exp
                + QStringLiteral(" (achado pelo CNPJ da empresa: a Central não tem o número de série).");
        if (aCert.SerieVencida)
            return QStringLiteral("O certificado escolhido na Central venceu; este computador usa o novo da empresa: ")
                + aCert.Titular + exp + u'.';
        return QStringLiteral("O certificado escolhido na Central não está neste computador; este usa o da empresa que "
                              "está nele: ")
            + aCert.Titular + exp + u'.';
    case TOrigemCertificado::ocArquivo:
        if (!arquivo)
            return QStringLiteral("O certificado não está instalado neste computador; usa o arquivo ")
                + aCert.ArquivoPFX + u'.';
        if (naRede && naRede(aCert.ArquivoPFX))
            return QStringLiteral("O arquivo do certificado está numa pasta da rede (") + aCert.ArquivoPFX
                + QStringLiteral("): sem o servidor, a nota não assina.");
        return QStringLiteral("O arquivo do certificado está neste computador (") + aCert.ArquivoPFX + QStringLiteral(").");
    case TOrigemCertificado::ocNenhum:
        break;
    }
    if (!arquivo)
        return QStringLiteral("O certificado da empresa não está instalado neste computador: instale o .pfx pelo botão "
                              "\"Instalar neste computador\" da Central.");
    if (!aConfig.ArquivoPFX.isEmpty())
        return QStringLiteral("O arquivo do certificado não está neste computador (") + aConfig.ArquivoPFX
            + QStringLiteral("): copie o .pfx para esse mesmo caminho.");
    return QStringLiteral("Falta escolher o arquivo .pfx do certificado.");
}

// 0 is the configured certificate in good order, 2 means none or an expired one, and 1 is what
// works but deserves attention: found by CNPJ, a PFX used because nothing is installed, or a file
// on the network.
int GravidadeCertificado(const TConfigCertificado& aConfig, const TCertificadoDoComputador& aCert)
{
    const QDateTime agora = Ambiente().Agora ? Ambiente().Agora() : QDateTime::currentDateTime();
    if (aCert.Origem == TOrigemCertificado::ocNenhum || Vencido(aCert, agora))
        return 2;
    if (aCert.Origem == TOrigemCertificado::ocSerie)
        return 0;
    const TPastaNaRede& naRede = Ambiente().NaRede;
    if (aCert.Origem == TOrigemCertificado::ocArquivo && CertificadoPorArquivo(aConfig) && !(naRede && naRede(aCert.ArquivoPFX)))
        return 0;
    return 1;
}

// A folder set in Instalacao.ini wins over the default one beside the program. The names are
// joined without a separator, so PastaDoPrograma has to end in one.
QString PastaDosCertificados()
{
    const QString ini = PastaDoPrograma() + QStringLiteral("Instalacao.ini");
    QString pasta;
    if (QFileInfo::exists(ini))
        pasta = TIniFile(ini).ReadString(QStringLiteral("Fiscal"), QStringLiteral("PastaCertificados")).trimmed();
    if (pasta.isEmpty())
        pasta = PastaDoPrograma() + QStringLiteral("Certificados");
    return pasta;
}

QString ModuloDosTokens()
{
    const QString ini = PastaDoPrograma() + QStringLiteral("Instalacao.ini");
    if (!QFileInfo::exists(ini))
        return {};
    return TIniFile(ini).ReadString(QStringLiteral("Fiscal"), QStringLiteral("ModuloPKCS11")).trimmed();
}

namespace {
const QString kEscolha = QStringLiteral("Escolhido");
QString ArquivoDosTokens() { return PastaDoPrograma() + QStringLiteral("Tokens.ini"); }
} // namespace

// Only one choice is stored, each new one replacing the last. The serial is normalised because
// EmissorEscolhido compares it with ==, and the stored pick is dropped because the issuer is not
// in its key.
void GuardarEscolhaDoToken(const QString& aSerie, const QString& aEmissor)
{
    TIniFile ini(ArquivoDosTokens());
    ini.WriteString(kEscolha, QStringLiteral("Serie"), NormalizarSerie(aSerie));
    ini.WriteString(kEscolha, QStringLiteral("Emissor"), aEmissor);
    QFile::setPermissions(ArquivoDosTokens(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EsquecerResolucaoCertificado();
}

// Answers only for the serial that was stored. For another one the issuer is empty, and
// EscolherCertificado then matches by serial alone.
QString EmissorEscolhido(const QString& aSerie)
{
    if (aSerie.isEmpty() || !QFileInfo::exists(ArquivoDosTokens()))
        return {};
    const TIniFile ini(ArquivoDosTokens());
    return ini.ReadString(kEscolha, QStringLiteral("Serie")) == aSerie ? ini.ReadString(kEscolha, QStringLiteral("Emissor"))
                                                                       : QString();
}

namespace {
// The tokens' certificates; a module that does not load is told once per distinct failure.
void ListarCertificadosDosTokens(TCertificadosInstalados& lista)
{
    static QString ultimaFalha;
    try {
        TDFeSSL ssl;
        ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
        ssl.SetModuloPKCS11(ModuloDosTokens());
        ssl.LerCertificadosStore();
        for (int i = 0; i < ssl.ListaCertificados().Count(); ++i) {
            const TDadosCertificado& d = ssl.ListaCertificados().Objects(i);
            // Arquivo stays empty on purpose: that is how the rest of the code recognises a
            // certificate on a token.
            TCertificadoInstalado c;
            c.Serie = NormalizarSerie(d.NumeroSerie);
            c.CNPJ = LimparCNPJ(d.CNPJ());
            c.Titular = d.RazaoSocial().trimmed();
            c.Vencimento = d.DataVenc;
            c.Emissor = d.IssuerName();
            lista.push_back(std::move(c));
        }
        // A good listing forgets the failure, so the same one coming back later is logged again.
        ultimaFalha.clear();
    } catch (const std::exception& e) {
        const QString falha = DetalheDaExcecao(e);
        if (falha != ultimaFalha) {
            ultimaFalha = falha;
            LogAviso(kFiscal, QStringLiteral("certificados dos tokens"), falha);
        }
    }
}
} // namespace

// Opens every PFX of the folder with the one password given; a file that does not open is logged
// and left out, so a certificate under another password does not appear. Tokens come last, so when
// the same serial exists in both places the choice by serial meets the file first.
TCertificadosInstalados ListarCertificadosInstalados(const QString& aSenha)
{
    TCertificadosInstalados lista;
    const QDir pasta(PastaDosCertificados());
    // Sorting by name keeps the list order stable, and that order settles ties between equal
    // expiry dates.
    const QStringList arquivos =
        pasta.entryList({QStringLiteral("*.pfx"), QStringLiteral("*.PFX"), QStringLiteral("*.p12")}, QDir::Files,
                        QDir::Name);
    for (const QString& nome : arquivos) {
        const QString caminho = pasta.filePath(nome);
        try {
            // A new object for each file, so that a failed load leaves nothing behind for the
            // next.
            TDFeSSL ssl;
            ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
            ssl.SetArquivoPFX(caminho);
            ssl.SetSenha(aSenha.toUtf8());
            ssl.CarregarCertificado();
            TCertificadoInstalado c;
            c.Serie = NormalizarSerie(ssl.CertNumeroSerie());
            c.CNPJ = LimparCNPJ(ssl.CertCNPJ());
            c.Titular = ssl.CertRazaoSocial().trimmed();
            c.Vencimento = ssl.CertDataVenc();
            c.Arquivo = caminho;
            lista.push_back(std::move(c));
        } catch (const std::exception& e) {
            LogAviso(kFiscal, QStringLiteral("certificado que nao abre"), caminho + QStringLiteral(" -- ")
                                                                            + DetalheDaExcecao(e));
        }
    }
    ListarCertificadosDosTokens(lista);
    return lista;
}

// Unlike ResolverCertificadoDoComputador, this lets a failure of the listing reach the caller, and
// it reads the list anew each time.
TCertificadosInstalados ListarCertificadosDoComputador(const TConfigCertificado& aConfig)
{
    if (CertificadoPorArquivo(aConfig) || !Ambiente().Listar)
        return {};
    return Ambiente().Listar(aConfig);
}

// Gives, for example, "Loja · série 0A1B, vence em 31/12/2030 · arquivo loja.pfx"; the expiry is
// left out when there is no date.
QString DescreverCertificadoInstalado(const TCertificadoInstalado& aCert)
{
    const QString onde = aCert.Arquivo.isEmpty() ? QStringLiteral("no token")
                                                 : QStringLiteral("arquivo ") + QFileInfo(aCert.Arquivo).fileName();
    return aCert.Titular + QStringLiteral(" · série ") + aCert.Serie + Expiracao(aCert.Vencimento) + QStringLiteral(" · ")
        + onde;
}

// Empty means the certificate loaded; otherwise the text is the message for the user. The test
// runs on an object of its own, so the component in use is not touched. For a token aSenha is the
// PIN, and a wrong one counts as an attempt on the device.
QString ProvarCertificado(const TCertificadoInstalado& aCert, const QString& aSenha)
{
    try {
        TDFeSSL ssl;
        ssl.SetSSLCryptLib(aCert.Arquivo.isEmpty() ? TSSLCryptLib::cryWinCrypt : TSSLCryptLib::cryOpenSSL);
        if (aCert.Arquivo.isEmpty()) {
            ssl.SetModuloPKCS11(ModuloDosTokens());
            ssl.SetNumeroSerie(aCert.Serie);
            ssl.SetEmissorDoToken(aCert.Emissor);
        } else {
            ssl.SetArquivoPFX(aCert.Arquivo);
        }
        ssl.SetSenha(aSenha.toUtf8());
        ssl.CarregarCertificado();
        return {};
    } catch (const std::exception& e) {
        LogAviso(kFiscal, QStringLiteral("provar o certificado"), DetalheDaExcecao(e));
        return MensagemDaExcecao(e);
    }
}

// Copies the PFX into the certificate folder and finds out what is new by listing before and
// after. A missing source or a failed copy raises; from there on, failures of listing or of the
// callback are only logged, because the file is already in place.
void InstalarCertificadoPFX(const QString& aArquivo, const QString& aSenha, const TAoInstalar& aAoInstalar)
{
    if (!QFileInfo::exists(aArquivo))
        throw Exception(QStringLiteral("O arquivo ") + aArquivo + QStringLiteral(" não foi encontrado."));
    TCertificadosInstalados antes;
    try {
        // If this listing fails, antes stays empty and everything listed afterwards counts as new.
        antes = ListarCertificadosInstalados(aSenha);
    } catch (...) {
    }
    const QString pasta = PastaDosCertificados();
    QDir().mkpath(pasta);
    const QString destino = QDir(pasta).filePath(QFileInfo(aArquivo).fileName());
    LogPasso(kFiscal, QStringLiteral("instalar certificado"), aArquivo);
    // The user may pick the file that is already in the folder; without this test the removal
    // below would delete the source itself.
    if (QFileInfo(destino).absoluteFilePath() != QFileInfo(aArquivo).absoluteFilePath()) {
        // QFile::copy does not overwrite, so an older file of the same name has to go first.
        QFile::remove(destino);
        if (!QFile::copy(aArquivo, destino))
            throw Exception(QStringLiteral("Não foi possível copiar o arquivo ") + aArquivo + QStringLiteral(" para ")
                            + pasta + u'.');
    }
    // The file holds the private key, so only its owner may read or write it.
    QFile::setPermissions(destino, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EsquecerResolucaoCertificado();

    TCertificadosInstalados depois;
    try {
        depois = ListarCertificadosInstalados(aSenha);
    } catch (const std::exception& e) {
        LogAviso(kFiscal, QStringLiteral("instalar certificado"), QStringLiteral("ler o Windows: ") + DetalheDaExcecao(e));
    }
    // New means a serial that was not there before. Installing the same certificate again, or one
    // the password does not open, leaves the list empty even though the copy was made.
    TCertificadosInstalados novos;
    for (const auto& c : depois) {
        bool havia = false;
        for (const auto& a : antes)
            havia = havia || a.Serie == c.Serie;
        if (!havia)
            novos.push_back(c);
    }
    if (novos.empty())
        LogInfo(kFiscal, QStringLiteral("o assistente fechou sem certificado novo no Windows"));
    for (const auto& c : novos)
        LogInfo(kFiscal, QStringLiteral("instalado: ") + c.Titular + QStringLiteral(" (série ") + c.Serie
                             + QStringLiteral("), vence em ") + c.Vencimento.toString(QStringLiteral("dd/MM/yyyy")));
    // The callback is called even with an empty list, so it must handle that case.
    if (aAoInstalar) {
        try {
            aAoInstalar(novos);
        } catch (const std::exception& e) {
            LogErro(kFiscal, QStringLiteral("instalar certificado"), DetalheDaExcecao(e));
        }
    }
}

// True means the answer can be relied on, false that nothing is known for now. The certificate
// loaded in the NF-e component is asked first; only without one does it resolve the pick from the
// settings in memory.
bool LeitorCertificadoSentinela(QDateTime& aVencimento, QString& aOrigem)
{
    aVencimento = QDateTime();
    aOrigem.clear();
    try {
        if (dmNFe && dmNFe->KvNFe().SSLRef().CertificadoLido()) {
            TDFeSSL& ssl = dmNFe->KvNFe().SSLRef();
            aVencimento = ssl.CertDataVenc();
            const auto& cert = dmNFe->KvNFe().Configuracoes().Certificados();
            const TPastaNaRede& naRede = Ambiente().NaRede;
            // AplicarCertificadoNoKv leaves a serial only for a token, so a filled one tells the
            // token from a file.
            if (!cert.NumeroSerie().trimmed().isEmpty())
                aOrigem = QStringLiteral("WINDOWS");
            else if (naRede && naRede(cert.ArquivoPFX()))
                aOrigem = QStringLiteral("REDE");
            else
                aOrigem = QStringLiteral("ARQUIVO");
            return aVencimento.isValid();
        }
        if (Dados && Dados->qryConfig().ativo()
            && QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() != QLatin1String("VarEzere")) {
            // The watchdog ticks on the screen's thread: the company's CNPJ comes from the row in
            // memory, never from a query that a frozen server would hold forever.
            const TConfigCertificado c =
                LerConfigCertificado(&Dados->qryConfig(), CNPJDaEmpresaEmMemoria(Dados->qryConfig()));
            const TCertificadoDoComputador r = ResolverCertificadoDoComputador(c);
            switch (r.Origem) {
            case TOrigemCertificado::ocSerie:
            // Here a PFX of the certificate folder also reports WINDOWS, since both origins come
            // from the list of installed certificates.
            case TOrigemCertificado::ocCNPJ:
                aVencimento = r.Vencimento;
                aOrigem = QStringLiteral("WINDOWS");
                return aVencimento.isValid();
            case TOrigemCertificado::ocNenhum: {
                aOrigem = QStringLiteral("AUSENTE");
                const TPastaNaRede& naRede = Ambiente().NaRede;
                // The absence is asserted, with no expiry date, only when the configured path is
                // not on the network; for a network path the answer is false.
                return !(!c.ArquivoPFX.isEmpty() && naRede && naRede(c.ArquivoPFX));
            }
            case TOrigemCertificado::ocArquivo:
                // A pick by path was never opened, so there is no expiry date to report.
                return false;
            }
        }
    } catch (const std::exception& e) {
        LogAviso(kFiscal, QStringLiteral("certificado para a sentinela"), DetalheDaExcecao(e));
    }
    return false;
}

} // namespace kalvo
