#include "dfe/transport/KvDFe.h"

#include "base/Arquivos.h"
#include "base/Excecoes.h"
#include "base/IniFile.h"
#include "base/Programa.h"
#include "dfe/codes/KvDFeException.h"
#include "dfe/transport/KvDFeMail.h"
#include "dfe/crypto/KvDFeUtilXml.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace kalvo {

namespace {

const QString CRLF = QStringLiteral("\r\n");

QString EntreAspas(const QString& texto)
{
    return QLatin1Char('"') + texto + QLatin1Char('"');
}

// Stray blanks in shipped schema file names ("e112120_v1.00 .xsd") do not hide a schema.
QString SemBrancos(const QString& nome)
{
    QString r = nome;
    r.remove(QLatin1Char(' '));
    return r;
}

// A mail text as lines stripped of tags, for the plain alternative of an HTML body.
QString SemTags(const QString& texto)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString r = texto;
    return r.remove(tag);
}

} // namespace

TKvDFe::TKvDFe() : FSSL(std::make_unique<TDFeSSL>()), FPIniParams(std::make_unique<TIniFile>()) {}

TKvDFe::~TKvDFe() = default;

std::unique_ptr<TConfiguracoes> TKvDFe::CriarConfiguracoes()
{
    return std::make_unique<TConfiguracoes>(this);
}

TConfiguracoes& TKvDFe::Configuracoes()
{
    if (FPConfiguracoes)
        return *FPConfiguracoes;
    FPConfiguracoes = CriarConfiguracoes();
    TConfiguracoes& c = *FPConfiguracoes;
    // The facade starts as a mirror of the configuration; the setters keep it so afterwards.
    TDFeSSL& s = *FSSL;
    s.SetURLPFX(c.Certificados().URLPFX());
    s.SetArquivoPFX(c.Certificados().ArquivoPFX());
    s.SetDadosPFX(c.Certificados().DadosPFX());
    s.SetNameSpaceURI(GetNameSpaceURI());
    s.SetNumeroSerie(c.Certificados().NumeroSerie());
    s.SetSenha(c.Certificados().Senha());
    s.SetProxyHost(c.WebServices().ProxyHost());
    s.SetProxyPort(c.WebServices().ProxyPort());
    s.SetProxyUser(c.WebServices().ProxyUser());
    s.SetProxyPass(c.WebServices().ProxyPass());
    s.SetTimeOut(c.WebServices().TimeOut());
    s.SetTimeOutPorThread(c.WebServices().TimeOutPorThread());
    s.SetSSLType(c.WebServices().SSLType());
    s.SetSSLCryptLib(c.Geral().SSLCryptLib());
    s.SetSSLHttpLib(c.Geral().SSLHttpLib());
    s.SetSSLXmlSignLib(c.Geral().SSLXmlSignLib());
    return c;
}

// ---- log and failures

void TKvDFe::FazerLog(const QString& Msg, bool& Tratado)
{
    Tratado = false;
    if (!Msg.isEmpty() && OnGerarLog)
        OnGerarLog(Msg, Tratado);
}

void TKvDFe::GerarException(const QString& Msg, const std::exception* E)
{
    QString texto = Msg;
    if (E) {
        const QString mensagemE = MensagemDaExcecao(*E);
        texto = Msg.isEmpty() ? mensagemE : Msg + CRLF + mensagemE;
    }
    bool tratado = false;
    FazerLog(QStringLiteral("ERRO: ") + texto, tratado);
    if (!tratado)
        throw EKvDFeException(texto);
}

// ---- saving

bool TKvDFe::Gravar(const QString& NomeArquivo, const QString& ConteudoXML, const QString& aPath, bool)
{
    try {
        const QFileInfo info(NomeArquivo);
        const QString nome = info.fileName();
        if (nome.isEmpty())
            throw EKvDFeException(QStringLiteral("Nome de arquivo não informado"));
        QString pasta;
        if (NomeArquivo.contains(QLatin1Char('/')))
            pasta = info.path();
        else if (!aPath.isEmpty())
            pasta = aPath;
        else
            pasta = Configuracoes().Arquivos().PathSalvar();
        if (!pasta.endsWith(QLatin1Char('/')))
            pasta += QLatin1Char('/');

        QString texto = ConteudoXML;
        texto.remove(QStringLiteral("<-><->"));
        // An empty document is never "saved": the caller would count a lost XML as stored.
        if (texto.trimmed().isEmpty()) {
            bool tratado = false;
            FazerLog(QStringLiteral("ERRO: Conteúdo XML vazio, arquivo não gravado: ") + pasta + nome, tratado);
            return false;
        }
        // Any declaration but UTF-8 is replaced: the bytes written are UTF-8.
        if (!DeclaraUTF8(texto))
            texto = QLatin1String(DeclaracaoXmlUTF8) + SemDeclaracaoXml(texto);

        if (!QDir().mkpath(pasta))
            throw EKvDFeException(QStringLiteral("Não foi possível criar a pasta: ") + pasta);
        SubstituirArquivo(pasta + nome, texto.toUtf8());
        return true;
    } catch (const EKvDFeException& e) {
        bool tratado = false;
        FazerLog(QStringLiteral("ERRO: ") + e.mensagem(), tratado);
        if (!tratado)
            throw;
        return false;
    } catch (const std::exception& e) {
        GerarException(QStringLiteral("Erro ao salvar."), &e);
        return false;
    }
}

// ---- mail

void TKvDFe::EnviarEmail(const QString& sPara, const QString& sAssunto, const QStringList& sMensagem,
                         const QStringList& sCC, const QStringList& Anexos, const QByteArray* StreamNFe,
                         const QString& NomeArq, const QStringList& sReplyTo, const QStringList& sBCC)
{
    if (!MAIL)
        GerarException(QStringLiteral("Componente KvMail não associado"));
    if (!MAIL)
        return;
    TKvMailDFe& m = *MAIL;
    m.Clear();
    m.AddAddress(sPara);
    m.SetSubject(sAssunto);
    if (!sMensagem.isEmpty()) {
        const QString corpo = sMensagem.join(CRLF);
        m.SetBody(corpo, SemTags(corpo));
    }
    m.ClearAttachments();
    if (StreamNFe && !NomeArq.isEmpty())
        m.AddAttachment(*StreamNFe, NomeArq);
    for (const QString& a : Anexos)
        m.AddAttachmentFile(a);
    for (const QString& c : sCC)
        m.AddCC(c);
    for (const QString& c : sBCC)
        m.AddBCC(c);
    for (const QString& r : sReplyTo)
        m.AddReplyTo(r);
    m.Send();
}

// ---- endpoint table

void TKvDFe::CarregarTabelaServicos(bool SoSeAindaNaoCarregada)
{
    if (SoSeAindaNaoCarregada && FPIniParamsCarregado)
        return;
    TWebServicesConf& ws = Configuracoes().WebServices();
    if (ws.Params.isEmpty())
        ws.LerParams();
    FPIniParams->SetStrings(ws.Params);
    FPIniParamsCarregado = true;
}

void TKvDFe::LerServicoChaveDeParams(const QString& NomeSessao, const QString& NomeServico, double& Versao,
                                     QString& URL)
{
    URL.clear();
    CarregarTabelaServicos(true);
    const double pedida = Versao;
    if (!FPIniParams->SectionExists(NomeSessao))
        return;
    const QString base = NomeServico.toUpper() + QLatin1Char('_');
    QString chave = base + QString::number(pedida, 'f', 2);
    double melhor = FPIniParams->ReadString(NomeSessao, chave).isEmpty() ? 0 : pedida;
    if (melhor == 0) {
        chave.clear();
        for (const QString& k : FPIniParams->ReadSection(NomeSessao)) {
            const QString maiuscula = k.toUpper();
            if (!maiuscula.startsWith(base))
                continue;
            const double v = TextoParaVersao(maiuscula.mid(base.size()));
            if (v > melhor && v <= pedida) {
                melhor = v;
                chave = k;
            }
        }
    }
    Versao = melhor;
    URL = melhor > 0 ? FPIniParams->ReadString(NomeSessao, chave) : FPIniParams->ReadString(NomeSessao, NomeServico);
}

void TKvDFe::LerDeParams(const QString& NomeSessao, const QString& NomeServico, double& Versao, QString& Servico)
{
    LerServicoChaveDeParams(NomeSessao, NomeServico, Versao, Servico);
}

void TKvDFe::LerServicoDeParams(const QString& ModeloDFe, const QString& UF, TKvTipoAmbiente TipoAmbiente,
                                const QString& NomeServico, double& Versao, QString& URL, QString& Servico,
                                QString& SoapAction)
{
    if (ModeloDFe.isEmpty())
        throw EKvDFeException(QStringLiteral("ModeloDFe não pode ser vazio"));
    if (UF.isEmpty())
        throw EKvDFeException(QStringLiteral("UF não pode ser vazia"));
    CarregarTabelaServicos(true);
    const QString arquivo = EntreAspas(Configuracoes().WebServices().ResourceName);
    QString sessao = ModeloDFe + QLatin1Char('_') + UF + QLatin1Char('_')
                   + (TipoAmbiente == TKvTipoAmbiente::taProducao ? QLatin1Char('P') : QLatin1Char('H'));

    double trabalho = Versao;
    auto lerSessao = [&] {
        LerServicoChaveDeParams(sessao, NomeServico, trabalho, URL);
        double v = trabalho;
        LerServicoChaveDeParams(FPIniParams->ReadString(sessao, QStringLiteral("WSDL")), NomeServico, v, Servico);
        v = trabalho;
        LerServicoChaveDeParams(FPIniParams->ReadString(sessao, QStringLiteral("SoapAction")), NomeServico, v,
                                SoapAction);
    };
    lerSessao();
    QStringList visitadas;
    while (URL.isEmpty()) {
        // A text search over the visited names, as the table's authors rely on.
        if (visitadas.join(QLatin1Char(';')).contains(sessao))
            throw EKvDFeException(QStringLiteral("Redirecionamento circular detectado: Sessão ") + EntreAspas(sessao)
                                  + QStringLiteral(" no arquivo ") + arquivo);
        visitadas << sessao;
        if (!FPIniParams->SectionExists(sessao))
            throw EKvDFeException(QStringLiteral("Sessão ") + EntreAspas(sessao)
                                  + QStringLiteral(", não encontrada no arquivo ") + arquivo);
        const QString usar = FPIniParams->ReadString(sessao, QStringLiteral("Usar"));
        if (usar.isEmpty())
            throw EKvDFeException(QStringLiteral("URL para o serviço ") + EntreAspas(NomeServico)
                                  + QStringLiteral(" não encontrada na sessão ") + EntreAspas(sessao)
                                  + QStringLiteral(" no arquivo ") + arquivo);
        sessao = usar;
        trabalho = Versao;
        lerSessao();
    }

    const QString schema = NomeSchemaDoServico(NomeServico);
    if (!schema.isEmpty()) {
        double v = Versao;
        LocalizarArquivoSchema(schema, v);
        if (v > 0)
            trabalho = v;
    }
    if (trabalho > 0)
        Versao = trabalho;
}

void TKvDFe::LerServicoDeParams(const QString& ModeloDFe, const QString& UF, TKvTipoAmbiente TipoAmbiente,
                                const QString& NomeServico, double& Versao, QString& URL)
{
    QString servico, soapAction;
    LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, Versao, URL, servico, soapAction);
}

double TKvDFe::LerVersaoDeParams(const QString& ModeloDFe, const QString& UF, TKvTipoAmbiente TipoAmbiente,
                                 const QString& NomeServico, double VersaoBase)
{
    QString url;
    LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, VersaoBase, url);
    return VersaoBase;
}

QString TKvDFe::LerURLDeParams(const QString& ModeloDFe, const QString& UF, TKvTipoAmbiente TipoAmbiente,
                               const QString& NomeServico, double VersaoBase)
{
    QString url;
    LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, VersaoBase, url);
    return url;
}

// ---- schemas

QString TKvDFe::NomeSchemaDoServico(const QString&) const
{
    return {};
}

double TKvDFe::VersaoDoNomeSchema(const QString& NomeArquivo) const
{
    const qsizetype p = NomeArquivo.indexOf(FPSeparadorVersaoSchema, 0, Qt::CaseInsensitive);
    if (p < 0)
        return 0;
    const QString resto = NomeArquivo.mid(p + FPSeparadorVersaoSchema.size());
    const qsizetype fim = resto.indexOf(QLatin1String(".xsd"), 0, Qt::CaseInsensitive);
    return TextoParaVersao(fim < 0 ? resto : resto.left(fim));
}

QString TKvDFe::VersaoParaTexto(double Versao) const
{
    return Versao > 0 ? QString::number(Versao, 'f', 2) : QString();
}

double TKvDFe::TextoParaVersao(const QString& Texto) const
{
    bool ok = false;
    const double v = SemBrancos(Texto).toDouble(&ok);
    return ok ? v : 0;
}

QString TKvDFe::LocalizarArquivoSchema(const QString& NomeSchema, double& Versao)
{
    if (NomeSchema.isEmpty())
        return {};
    const QString pasta = Configuracoes().Arquivos().PathSchemas();
    if (pasta != FPathSchemas) {
        FListaDeSchemas.clear();
        FPathSchemas = pasta;
    }
    if (FListaDeSchemas.isEmpty()) {
        const QStringList nomes = QDir(pasta).entryList(QDir::Files);
        for (const QString& n : nomes)
            if (n.endsWith(QLatin1String(".xsd"), Qt::CaseInsensitive))
                FListaDeSchemas << n;
        if (FListaDeSchemas.isEmpty())
            throw EKvDFeException(QStringLiteral("Nenhum arquivo de Schema encontrado na pasta: ") + CRLF + pasta);
        FListaDeSchemas.sort();
    }

    const QString procurado = Versao > 0 ? NomeSchema + FPSeparadorVersaoSchema + VersaoParaTexto(Versao) + QStringLiteral(".xsd")
                                         : NomeSchema + QStringLiteral(".xsd");
    for (const QString& n : std::as_const(FListaDeSchemas))
        if (SemBrancos(n).compare(procurado, Qt::CaseInsensitive) == 0)
            return pasta + n;
    if (Versao <= 0)
        return {};

    // The stem compares without regard to case: the stem "Nfe" names "nfe_v4.00.xsd".
    const QString prefixo = NomeSchema + FPSeparadorVersaoSchema;
    QString vencedor;
    double melhor = 0;
    for (const QString& n : std::as_const(FListaDeSchemas)) {
        if (!n.startsWith(prefixo, Qt::CaseInsensitive))
            continue;
        const double v = VersaoDoNomeSchema(n);
        if (v > melhor && v <= Versao) {
            melhor = v;
            vencedor = n;
        }
    }
    Versao = melhor;
    return vencedor.isEmpty() ? QString() : pasta + vencedor;
}

} // namespace kalvo
