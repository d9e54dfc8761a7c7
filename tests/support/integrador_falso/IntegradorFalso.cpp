// Stand-in for the MF-e Integrador program: watches an input folder for ".xml" commands (never
// ".tmp"), takes each by removing it and answers into the output folder through a temporary
// name and a rename, as the script says.
//
// Usage: kalvo_integrador_falso <input> <output> <script> <journal>
// Writes "<journal>.pronto" once watching. Each script line answers one taken command, in
// order; the last line repeats. A line: a mode, options, then the text of the answer.
//   retorno TEXT   an answer whose "retorno" field is TEXT
//   resposta TEXT  an answer with a "Resposta" field only
//   ee TEXT        an answer whose IntegradorResposta/Codigo is "EE" (Valor TEXT)
//   erro TEXT      an answer with only an "Erro" group
//   outra N TEXT   an answer for session N instead of the command's
//   nada           take the command and never answer
// "{sessao}" in TEXT becomes the command's session.
// Options: @utf8 or @utf16 (the answer with a byte-order mark, else Windows-1252),
// @atraso=MS (wait before answering), @partes=MS (write the answer into its final name in two
// pieces, MS apart), @deixar=N (leave the first N command files it sees untaken).
// The journal gets, per file: "deixado NAME" or "visto NAME", then "componente C",
// "metodo M", "sessao S" and one "parametro NAME=VALUE" per parameter, in order.

#include "base/Cp1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <QXmlStreamReader>

#include <cstdio>

namespace {

struct Linha {
    QString modo;
    QString texto;
    QString outraSessao;
    QString codificacao;
    int atraso = 0;
    int partes = -1;
    int deixar = 0;
};

Linha LerLinha(const QString& l)
{
    Linha r;
    QStringList palavras = l.split(QLatin1Char(' '));
    r.modo = palavras.takeFirst().trimmed();
    while (!palavras.isEmpty() && palavras.first().startsWith(QLatin1Char('@'))) {
        const QString op = palavras.takeFirst().mid(1);
        const QString valor = op.section(QLatin1Char('='), 1);
        if (op == QLatin1String("utf8") || op == QLatin1String("utf16"))
            r.codificacao = op;
        else if (op.startsWith(QLatin1String("atraso=")))
            r.atraso = valor.toInt();
        else if (op.startsWith(QLatin1String("partes=")))
            r.partes = valor.toInt();
        else if (op.startsWith(QLatin1String("deixar=")))
            r.deixar = valor.toInt();
    }
    if (r.modo == QLatin1String("outra") && !palavras.isEmpty())
        r.outraSessao = palavras.takeFirst();
    r.texto = palavras.join(QLatin1Char(' '));
    return r;
}

class Diario {
public:
    explicit Diario(const QString& caminho) : f_(caminho) { f_.open(QIODevice::Append); }
    void operator()(const QString& linha)
    {
        f_.write(linha.toUtf8() + '\n');
        f_.flush();
    }

private:
    QFile f_;
};

struct Comando {
    QString sessao, componente, metodo;
    QStringList parametros;
};

// The command as the journal tells it; the values as the XML holds them, CDATA unwrapped.
Comando LerComando(const QString& texto)
{
    Comando c;
    QXmlStreamReader x(texto);
    QStringList caminho;
    QString nome;
    while (!x.atEnd()) {
        switch (x.readNext()) {
        case QXmlStreamReader::StartElement:
            caminho << x.name().toString();
            if (x.name() == QLatin1String("Componente"))
                c.componente = x.attributes().value(QLatin1String("Nome")).toString();
            else if (x.name() == QLatin1String("Metodo"))
                c.metodo = x.attributes().value(QLatin1String("Nome")).toString();
            else if (x.name() == QLatin1String("Valor") && caminho.size() >= 2
                     && caminho[caminho.size() - 2] == QLatin1String("Identificador"))
                c.sessao = x.readElementText(), caminho.removeLast();
            else if (x.name() == QLatin1String("Nome") && caminho.size() >= 2
                     && caminho[caminho.size() - 2] == QLatin1String("Parametro"))
                nome = x.readElementText(), caminho.removeLast();
            else if (x.name() == QLatin1String("Valor") && caminho.size() >= 2
                     && caminho[caminho.size() - 2] == QLatin1String("Parametro"))
                c.parametros << nome + QLatin1Char('=') + x.readElementText(), caminho.removeLast();
            break;
        case QXmlStreamReader::EndElement:
            if (!caminho.isEmpty())
                caminho.removeLast();
            break;
        default:
            break;
        }
    }
    return c;
}

QString Resposta(const Linha& l, const QString& sessao)
{
    const QString id = l.modo == QLatin1String("outra") ? l.outraSessao : sessao;
    const QString codigo = l.modo == QLatin1String("ee") ? QStringLiteral("EE") : QStringLiteral("AP");
    const QString valor = l.modo == QLatin1String("ee") ? l.texto : QStringLiteral("Arquivo processado");
    const QString texto = QString(l.texto).replace(QLatin1String("{sessao}"), sessao);
    QString corpo;
    if (l.modo == QLatin1String("retorno") || l.modo == QLatin1String("outra"))
        corpo = QStringLiteral("  <Resposta>\r\n    <retorno>%1</retorno>\r\n  </Resposta>\r\n").arg(texto);
    else if (l.modo == QLatin1String("resposta"))
        corpo = QStringLiteral("  <Resposta>%1</Resposta>\r\n").arg(texto);
    else if (l.modo == QLatin1String("erro"))
        corpo = QStringLiteral("  <Erro>%1</Erro>\r\n").arg(texto);
    else if (l.modo == QLatin1String("ee"))
        corpo = QStringLiteral("  <Resposta>\r\n    <retorno>ignorado</retorno>\r\n  </Resposta>\r\n");
    return QStringLiteral("<Integrador>\r\n  <Identificador>\r\n    <Valor>%1</Valor>\r\n  </Identificador>\r\n"
                          "  <IntegradorResposta>\r\n    <Codigo>%2</Codigo>\r\n    <Valor>%3</Valor>\r\n"
                          "  </IntegradorResposta>\r\n%4</Integrador>\r\n")
        .arg(id, codigo, valor, corpo);
}

QByteArray Codificar(const QString& texto, const QString& codificacao)
{
    if (codificacao == QLatin1String("utf8"))
        return QByteArray("\xEF\xBB\xBF") + texto.toUtf8();
    if (codificacao == QLatin1String("utf16")) {
        QByteArray b("\xFF\xFE");
        for (QChar c : texto) {
            b += char(c.unicode() & 0xFF);
            b += char(c.unicode() >> 8);
        }
        return b;
    }
    return kalvo::ParaCp1252(texto);
}

void Gravar(const QString& caminho, const QByteArray& bytes)
{
    QFile f(caminho);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "uso: %s <entrada> <saida> <roteiro> <diario>\n", argv[0]);
        return 2;
    }
    const QString entrada = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    const QString saida = QString::fromLocal8Bit(argv[2]) + QLatin1Char('/');
    QFile r(QString::fromLocal8Bit(argv[3]));
    if (!r.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "roteiro ilegível: %s\n", argv[3]);
        return 2;
    }
    QList<Linha> roteiro;
    for (const QString& l : QString::fromUtf8(r.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!l.trimmed().isEmpty())
            roteiro << LerLinha(l.trimmed());
    if (roteiro.isEmpty())
        roteiro << LerLinha(QStringLiteral("retorno ok"));
    Diario diario(QString::fromLocal8Bit(argv[4]));
    Gravar(QString::fromLocal8Bit(argv[4]) + QStringLiteral(".pronto"), "1");

    int atendidos = 0;
    QSet<QString> deixados; // left for good: the client replaces them
    int deixadosDaLinha = 0;
    for (;;) {
        const QStringList arquivos = QDir(entrada).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
        for (const QString& nome : arquivos) {
            const Linha& l = roteiro[qMin(atendidos, int(roteiro.size()) - 1)];
            if (deixados.contains(nome))
                continue;
            if (deixadosDaLinha < l.deixar) {
                deixados.insert(nome);
                ++deixadosDaLinha;
                diario(QStringLiteral("deixado ") + nome);
                continue;
            }
            QFile f(entrada + nome);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = f.readAll();
            f.close();
            if (!QFile::remove(entrada + nome))
                continue;
            ++atendidos;
            deixadosDaLinha = 0;
            const Comando c = LerComando(kalvo::DeCp1252(bytes));
            diario(QStringLiteral("visto ") + nome);
            diario(QStringLiteral("componente ") + c.componente);
            diario(QStringLiteral("metodo ") + c.metodo);
            diario(QStringLiteral("sessao ") + c.sessao);
            for (const QString& p : c.parametros)
                diario(QStringLiteral("parametro ") + p);
            if (l.modo == QLatin1String("nada"))
                continue;
            if (l.atraso > 0)
                QThread::msleep(ulong(l.atraso));
            const QByteArray resposta = Codificar(Resposta(l, c.sessao), l.codificacao);
            const QString base = QFileInfo(nome).completeBaseName() + QStringLiteral("-resposta");
            if (l.partes >= 0) {
                // The answer grows in its final name, as a writer that does not rename.
                const int meio = int(resposta.size()) / 2;
                QFile p(saida + base + QStringLiteral(".xml"));
                if (p.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                    p.write(resposta.left(meio));
                    p.flush();
                    QThread::msleep(ulong(l.partes));
                    p.write(resposta.mid(meio));
                }
                diario(QStringLiteral("respondido ") + base + QStringLiteral(".xml"));
                continue;
            }
            Gravar(saida + base + QStringLiteral(".tmp"), resposta);
            std::rename(QFile::encodeName(saida + base + QStringLiteral(".tmp")).constData(),
                        QFile::encodeName(saida + base + QStringLiteral(".xml")).constData());
            diario(QStringLiteral("respondido ") + base + QStringLiteral(".xml"));
        }
        QThread::msleep(5);
    }
}
