/*
 * Stores an XML text on disk as UTF-8 and tells by its result whether it was written. The folder
 * is settled first, then the text is checked and given a UTF-8 declaration, and only then is the
 * folder created and the file replaced, so a refused text leaves no new folder behind.
 */
#include "dfe/transport/KvDFe.h"

#include "base/Arquivos.h"
#include "dfe/codes/KvDFeException.h"
#include "dfe/crypto/KvDFeUtilXml.h"

#include <QDir>
#include <QFileInfo>

namespace kalvo {

bool TKvDFe::Gravar(const QString& NomeArquivo, const QString& ConteudoXML, const QString& aPath, bool)
{
    try {
        // A folder inside NomeArquivo wins over aPath, and aPath over PathSalvar: "a/b.xml" goes
        // to "a/" whatever aPath says. A name ending in "/" has no file part and is refused.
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
        // FazerLog may mark the error as handled; the caller then gets false, otherwise the same
        // exception goes on.
        FazerLog(QStringLiteral("ERRO: ") + e.mensagem(), tratado);
        if (!tratado)
            throw;
        return false;
    } catch (const std::exception& e) {
        GerarException(QStringLiteral("Erro ao salvar."), &e);
        return false;
    }
}

} // namespace kalvo
