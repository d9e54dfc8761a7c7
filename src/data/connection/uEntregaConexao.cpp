/*
 * Hands the store's connection description to the messaging program that started this one, as
 * ini-like text on standard output plus a result code. The request is recognised from the command
 * line, and the parent process must be the expected executable under the program folder before any
 * file is read. The section in force goes first, followed by the prepared one when it can be read.
 * Texts holding the password are wiped after use.
 */
#include "data/connection/uEntregaConexao.h"

#include "base/Arquivos.h"
#include "base/Excecoes.h"
#include "base/Programa.h"
#include "data/connection/uConexaoCifrada.h"
#include "data/connection/uConfigConexao.h"
#include "log/uLogOperacao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Conexao");

// The lines of one section, CR LF each.
QString Secao(const QString& nome, const TConfigConexao& c)
{
    // The lines carry the password, so each is wiped once copied; the returned text still holds
    // it, and the caller wipes that.
    QStringList parametros;
    PreencherParametrosDaConexao(c, parametros);
    QString s = u'[' + nome + QStringLiteral("]\r\nId=") + c.Id + QStringLiteral("\r\n");
    for (QString& linha : parametros) {
        s += linha + QStringLiteral("\r\n");
        ZerarTexto(linha);
    }
    return s;
}

} // namespace

bool PediuConexaoFalabox(const QStringList& argumentos)
{
    for (const QString& a : argumentos) {
        // Takes "-conexao-falabox" and "/Conexao-Falabox" alike; just one leading character is
        // dropped, so "--conexao-falabox" does not match.
        if (a.size() > 1 && (a[0] == u'-' || a[0] == u'/')
            && QStringView(a).mid(1).compare(QStringLiteral("conexao-falabox"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool PediuConexaoFalabox(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return PediuConexaoFalabox(args);
}

QString ProcessoPai()
{
    const QString link = QStringLiteral("/proc/%1/exe").arg(::getppid());
    // The link can't be read when the parent belongs to another user or has ended; the empty
    // result is then refused by the caller.
    return QFileInfo(link).symLinkTarget();
}

void EscreverNaSaida(const QString& texto)
{
    QByteArray bytes = texto.toUtf8();
    // F_GETFD fails on a closed descriptor, so a program started without standard output skips the
    // write.
    if (::fcntl(STDOUT_FILENO, F_GETFD) != -1)
        EscreverTudo(STDOUT_FILENO, bytes);
    ZerarBytes(bytes);
}

int EntregarConexaoAoFalabox()
{
    try {
        const QString pasta = PastaDoPrograma();
        const QString esperado = QDir(pasta).filePath(QStringLiteral("Falabox/Falabox"));
        const QString pai = ProcessoPai();
        // Linux paths are case-sensitive: the same file means the same canonical path, exactly.
        const QString paiCanonico = pai.isEmpty() ? QString() : QFileInfo(pai).canonicalFilePath();
        const QString esperadoCanonico = QFileInfo(esperado).canonicalFilePath();
        // The empty tests matter: two paths that don't resolve would both be empty and compare
        // equal.
        if (paiCanonico.isEmpty() || esperadoCanonico.isEmpty() || paiCanonico != esperadoCanonico) {
            LogAviso(kArea, QStringLiteral("conexao para o Falabox recusada"),
                     QStringLiteral("pedida por \"%1\", e so o %2 recebe").arg(pai, esperado));
            return seRecusada;
        }
        // Checked before loading, because CarregarConfigConexao falls back to Banco.ini, and that
        // description is not to be delivered here.
        if (!QFileInfo::exists(QDir(pasta).filePath(QStringLiteral("Conexao.dat"))))
            return seSemArquivo;

        TConfigConexao vigente;
        CarregarConfigConexao(pasta, vigente);
        if (vigente.Leitura != laOk) {
            const QString texto = MensagemDaLeituraDaConexao(vigente);
            // The reason goes out on the same output as the sections would, so the reader must
            // tell them apart by the result code.
            EscreverNaSaida(texto + QStringLiteral("\r\n"));
            LogAviso(kArea, QStringLiteral("conexao para o Falabox"), QStringLiteral("o Conexao.dat nao abre: ") + texto);
            return seNaoAbre;
        }
        QString saida = Secao(QStringLiteral("vigente"), vigente);
        TConfigConexao pendente;
        // A missing or unreadable prepared file is no failure: the output then has just the
        // "vigente" section.
        if (LerConexaoNovo(pasta, pendente))
            saida += Secao(QStringLiteral("pendente"), pendente);
        EscreverNaSaida(saida);
        ZerarTexto(saida);
        ZerarTexto(vigente.Senha);
        ZerarTexto(pendente.Senha);
        LogInfo(kArea, QStringLiteral("conexao entregue ao Falabox"), vigente.Id);
        return seEntregue;
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("conexao para o Falabox"), DetalheDaExcecao(e));
        return seNaoAbre;
    }
}

} // namespace kalvo
