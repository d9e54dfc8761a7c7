/*
 * Ties the configuration groups to the component that owns them and turns text files into lists of
 * lines. A group comes into being when its accessor is first called, through a virtual factory,
 * and then lives as long as the configuration. Most groups receive a reference back to the
 * configuration and use it to reach the facade, which is looked up at each call because the owner
 * may create it late.
 */
#include "dfe/config/KvDFeConfiguracoes.h"
#include "dfe/config/KvDFeConfiguracoesInterno.h"

#include "dfe/codes/KvDFeException.h"
#include "dfe/xml/KvXmlDocument.h"

#include <QFile>
#include <QRegularExpression>

namespace kalvo {

QStringList LinhasDoTexto(const QString& texto)
{
    // "\r\n" stands first among the alternatives so that a Windows break counts once and not as
    // two breaks with an empty line between them.
    static const QRegularExpression quebra(QStringLiteral("\r\n|\n|\r"));
    QStringList linhas = texto.split(quebra);
    // Only one empty last entry goes: "a\nb\n" gives "a" and "b", while "a\n\n" keeps one empty
    // line after "a". An empty text splits into one empty entry and so ends as an empty list.
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    return linhas;
}

QString TextoDoArquivo(const QString& nome)
{
    QFile arquivo(nome);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw EKvDFeException(QStringLiteral("Arquivo: %1 não pode ser lido: %2").arg(nome, arquivo.errorString()));
    return DecodificarUtf8OuCp1252(arquivo.readAll());
}

TConfiguracoes::TConfiguracoes(TDonoConfiguracoes* AOwner, const QString& aSessaoIni)
    : SessaoIni(aSessaoIni), FOwner(AOwner)
{
}

TConfiguracoes::~TConfiguracoes() = default;

TDFeSSL* TConfiguracoes::SSL() const
{
    return FOwner ? FOwner->SSL() : nullptr;
}

// The const accessors need this too, hence the mutable pointers and the const_cast. Calling
// through the member pointer still dispatches virtually, so an overridden factory is honoured; a
// call from the base constructor would not reach it. A factory must not return null, because the
// result is dereferenced at once.
template <typename T>
T& TConfiguracoes::Grupo(std::unique_ptr<T>& grupo, std::unique_ptr<T> (TConfiguracoes::*fabrica)()) const
{
    if (!grupo)
        grupo = (const_cast<TConfiguracoes*>(this)->*fabrica)();
    return *grupo;
}

TGeralConf& TConfiguracoes::Geral() { return Grupo(FPGeral, &TConfiguracoes::CriarGeral); }
const TGeralConf& TConfiguracoes::Geral() const { return Grupo(FPGeral, &TConfiguracoes::CriarGeral); }
TWebServicesConf& TConfiguracoes::WebServices() { return Grupo(FPWebServices, &TConfiguracoes::CriarWebServices); }
const TWebServicesConf& TConfiguracoes::WebServices() const
{
    return Grupo(FPWebServices, &TConfiguracoes::CriarWebServices);
}
TCertificadosConf& TConfiguracoes::Certificados() { return Grupo(FPCertificados, &TConfiguracoes::CriarCertificados); }
const TCertificadosConf& TConfiguracoes::Certificados() const
{
    return Grupo(FPCertificados, &TConfiguracoes::CriarCertificados);
}
TArquivosConf& TConfiguracoes::Arquivos() { return Grupo(FPArquivos, &TConfiguracoes::CriarArquivos); }
const TArquivosConf& TConfiguracoes::Arquivos() const { return Grupo(FPArquivos, &TConfiguracoes::CriarArquivos); }
TRespTecConf& TConfiguracoes::RespTec() { return Grupo(FPRespTec, &TConfiguracoes::CriarRespTec); }
const TRespTecConf& TConfiguracoes::RespTec() const { return Grupo(FPRespTec, &TConfiguracoes::CriarRespTec); }

std::unique_ptr<TGeralConf> TConfiguracoes::CriarGeral() { return std::make_unique<TGeralConf>(*this); }
std::unique_ptr<TWebServicesConf> TConfiguracoes::CriarWebServices() { return std::make_unique<TWebServicesConf>(*this); }
std::unique_ptr<TCertificadosConf> TConfiguracoes::CriarCertificados()
{
    return std::make_unique<TCertificadosConf>(*this);
}
std::unique_ptr<TArquivosConf> TConfiguracoes::CriarArquivos() { return std::make_unique<TArquivosConf>(*this); }
std::unique_ptr<TRespTecConf> TConfiguracoes::CriarRespTec() { return std::make_unique<TRespTecConf>(); }

// Copies the groups only: the owner and SessaoIni stay those of the target. Geral goes first, so
// if the facade refuses a library there, the exception leaves the other groups untouched.
void TConfiguracoes::Assign(const TConfiguracoes& de)
{
    Geral().Assign(de.Geral());
    WebServices().Assign(de.WebServices());
    Certificados().Assign(de.Certificados());
    Arquivos().Assign(de.Arquivos());
    RespTec().Assign(de.RespTec());
}

void TConfiguracoes::LerParams(const QString& NomeArqParams)
{
    // Checked apart from opening, so that a missing file and an unreadable one raise different
    // messages.
    if (!QFile::exists(NomeArqParams))
        throw EKvDFeException(QStringLiteral("Arquivo de Parâmetro não encontrado: ") + NomeArqParams);
    WebServices().Params = LinhasDoTexto(TextoDoArquivo(NomeArqParams));
}

} // namespace kalvo
