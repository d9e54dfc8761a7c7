/*
 * Cuts a text book of SQL migrations into identified blocks and tells which of them a database
 * still lacks. Bytes become lines in LinhasDoLivro, LerMigracoes groups the lines into blocks with
 * the local Divisor, and CalcularPendentes compares the blocks with the rows LerAplicadas read
 * from SCHEMA_MIGRACAO. HaPendentes runs that whole path and only gives a count and a yes or no. A
 * block without a header is named by the MD5 of its text, so a change in the splitting or trimming
 * rules renames such blocks and makes applied ones pending again.
 */
#include "data/connection/uExecute.h"

#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

#include <QCryptographicHash>

#include <numeric>

namespace kalvo {

QByteArray LivroMigracoesEmbutido(); // generated from db/migracoes.sql

namespace {

// Control characters such as tab and CR count as blank, a no-break space (160) does not.
// QString::trimmed strips that one too, so using it in apararDireita could change checksums.
bool ehBranco(QChar c) { return c.unicode() <= 32; }

QString aparar(const QString& s)
{
    qsizetype i = 0, f = s.size();
    while (i < f && ehBranco(s.at(i)))
        ++i;
    while (f > i && ehBranco(s.at(f - 1)))
        --f;
    return s.mid(i, f - i);
}

QString apararDireita(const QString& s)
{
    qsizetype f = s.size();
    while (f > 0 && ehBranco(s.at(f - 1)))
        --f;
    return s.left(f);
}

bool linhaEmBranco(const QString& s)
{
    for (QChar c : s)
        if (!ehBranco(c))
            return false;
    return true;
}

// The first word of the label from position p (from 1), blanks and tabs skipped.
QString palavraEm(const QString& rotulo, int p)
{
    // With "UPDATE VENDAS_MASTER SET" and p = 8, i starts at index 7, the V, and the word ends
    // before the next blank. A position past the end gives an empty word.
    qsizetype i = p - 1;
    while (i < rotulo.size() && (rotulo.at(i) == ' ' || rotulo.at(i) == '\t'))
        ++i;
    qsizetype f = i;
    static const QString fim = QStringLiteral("\t\n\r (,;");
    while (f < rotulo.size() && !fim.contains(rotulo.at(f)))
        ++f;
    return rotulo.mid(i, f - i);
}

QString sufixoPesado(const QString& palavra)
{
    // Whole names are compared, so a longer name that merely starts like one of these gets no
    // suffix.
    static const char* pesadas[] = {"VENDAS_MASTER", "VENDAS_DETALHE", "NFE_DETALHE", "SPED_C170",
                                    "SPED_PRODUTOS", "CONTADOR", "XML_DETAIL"};
    for (const char* p : pesadas)
        if (palavra.compare(QLatin1String(p), Qt::CaseInsensitive) == 0)
            return QStringLiteral(" (pode demorar)");
    return {};
}

// Holds the open block and the header that will name it until FecharBloco turns both into one
// TMigracao. Only lista and vistos last for the whole book.
struct Divisor {
    TMigracoes lista;
    QHash<QString, int> vistos;
    QStringList bloco;
    QString id, descricao;
    QChar tipo = 'U';

    void FecharBloco()
    {
        if (linhaEmBranco(bloco.join(QString()))) {
            bloco.clear();
            return; // the pending header, if any, is replaced by the next one
        }
        TMigracao m;
        m.Corpo = bloco;
        m.Checksum = QString::fromLatin1(
            QCryptographicHash::hash(TfrmExecute::TextoDoChecksum(bloco).toUtf8(), QCryptographicHash::Md5).toHex());
        if (!id.isEmpty()) {
            m.ID = id;
            m.Descricao = descricao;
            m.Tipo = tipo;
            m.Explicita = true;
        } else {
            // Without a header the text itself is the identity: editing a line gives another ID,
            // which has no row in the table and is therefore pending.
            m.ID = QStringLiteral("auto_") + m.Checksum;
            m.Descricao = TfrmExecute::DescreveBloco(bloco);
            m.Tipo = 'U';
            m.Explicita = false;
        }
        // Repeats are counted under the ID before its suffix: the first block keeps the plain ID,
        // the second gets _2, the third _3. The numbers follow book order, so removing the first
        // of two equal blocks renames the other.
        const int n = ++vistos[m.ID];
        if (n > 1)
            m.ID += QStringLiteral("_%1").arg(n);
        lista.push_back(std::move(m));
        bloco.clear();
        id.clear();
        descricao.clear();
        tipo = 'U';
    }
};

} // namespace

QByteArray TfrmExecute::LivroEmbutido() { return LivroMigracoesEmbutido(); }

QStringList TfrmExecute::LinhasDoLivro(const QByteArray& bytes)
{
    QString texto = QString::fromUtf8(bytes);
    if (texto.startsWith(QChar(0xFEFF)))
        texto.remove(0, 1);
    QStringList linhas;
    qsizetype inicio = 0;
    const qsizetype n = texto.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = texto.at(i);
        if (c == '\r' || c == '\n') {
            linhas << texto.mid(inicio, i - inicio);
            // CR LF is one break; without this step each such line would be followed by an extra
            // empty one.
            if (c == '\r' && i + 1 < n && texto.at(i + 1) == '\n')
                ++i;
            inicio = i + 1;
        }
    }
    // A final break opens no further line: "a" plus a line feed gives one line, and an empty book
    // gives none.
    if (inicio < n)
        linhas << texto.mid(inicio);
    return linhas;
}

// Until the first header a COMMIT line ends a block; from then on only headers do, and a COMMIT
// stays in the body it stands in.
TMigracoes TfrmExecute::LerMigracoes(const QStringList& linhas)
{
    Divisor d;
    bool viuCabecalho = false;
    bool emComentario = false;
    for (const QString& linha : linhas) {
        const QString t = aparar(linha);
        const QString u = t.toUpper();
        // The header test needs the state before this line: a header mark inside an open block
        // comment is body text, while a header that itself opens a comment still counts.
        const bool comecouEmComentario = emComentario;
        qsizetype pos = 0;
        for (;;) {
            const qsizetype achou = linha.indexOf(emComentario ? QStringLiteral("*/") : QStringLiteral("/*"), pos);
            if (achou < 0)
                break;
            emComentario = !emComentario;
            pos = achou + 2;
        }
        if (!comecouEmComentario && u.startsWith(QStringLiteral("--#MIGRACAO"))) {
            // Must come before the new header is stored, because the block being closed still
            // takes its name from the old id, descricao and tipo.
            d.FecharBloco();
            viuCabecalho = true;
            // The mark is 11 characters long. "--#MIGRACAO R:SALDO | Recalcula" gives tipo R, ID
            // SALDO and description Recalcula; without the bar the whole rest is the ID.
            const QString resto = aparar(t.mid(11));
            const qsizetype barra = resto.indexOf('|');
            QString id = barra >= 0 ? aparar(resto.left(barra)) : resto;
            d.descricao = barra >= 0 ? aparar(resto.mid(barra + 1)) : QString();
            d.tipo = 'U';
            if (id.startsWith(QStringLiteral("R:"), Qt::CaseInsensitive)) {
                d.tipo = 'R';
                id = aparar(id.mid(2));
            }
            // When the header carries no ID this stays empty, and FecharBloco names the block by
            // its checksum, with type U.
            d.id = id;
            continue;
        }
        // The seventh character must end the word: "COMMIT", "COMMIT;" and "COMMIT WORK;" separate
        // blocks, "COMMITTED" does not.
        if (!viuCabecalho && u.startsWith(QStringLiteral("COMMIT"))
            && (u.size() == 6 || u.at(6) == ';' || u.at(6) == ' ')) {
            d.FecharBloco();
            continue;
        }
        d.bloco << linha;
    }
    // The last block has no separator after it and would be lost without this call.
    d.FecharBloco();
    return std::move(d.lista);
}

// Blank lines and trailing blanks do not count, indentation and letter case do. The lines "A  ",
// "" and " B" give "A" and " B", each ended by one line feed whatever break the book used.
QString TfrmExecute::TextoDoChecksum(const QStringList& corpo)
{
    QString texto;
    for (const QString& linha : corpo) {
        if (linhaEmBranco(linha))
            continue;
        texto += apararDireita(linha);
        texto += '\n';
    }
    return texto;
}

QString TfrmExecute::DescreveBloco(const QStringList& corpo)
{
    QString rotulo;
    bool achou = false;
    for (const QString& linha : corpo) {
        const QString t = aparar(linha);
        if (t.isEmpty())
            continue;
        // Lines made only of comment marks and rulers, such as "-- =====", are passed over. A line
        // like "-- Ajusta saldo" becomes the label with its dashes, and then matches no rule
        // below.
        bool soEnfeite = true;
        for (QChar c : t) {
            if (!QStringLiteral("\t *-/=").contains(c)) {
                soEnfeite = false;
                break;
            }
        }
        if (!soEnfeite) {
            rotulo = t;
            achou = true;
            break;
        }
    }
    if (!achou)
        return QStringLiteral("Bloco vazio");

    const QString u = rotulo.toUpper();
    // posicao is where the object name starts, counted from 1: "INSERT INTO " has 12 characters,
    // so 13. Zero means the text is complete without a name.
    struct Regra { const char* inicio; const char* texto; int posicao; bool sufixo; };
    static const Regra regras[] = {
        {"UPDATE ", "Atualizando ", 8, true},
        {"INSERT INTO ", "Inserindo em ", 13, true},
        {"DELETE FROM ", "Removendo de ", 13, true},
        {"ALTER TABLE ", "Alterando ", 13, false},
        {"CREATE TABLE ", "Criando tabela ", 14, false},
        {"CREATE SEQUENCE ", "Criando sequence ", 17, false},
        {"CREATE INDEX ", "Criando indice", 0, false},
        {"CREATE OR ALTER TRIGGER", "Criando/alterando trigger", 0, false},
        {"CREATE TRIGGER", "Criando trigger", 0, false},
        {"CREATE FUNCTION", "Criando function", 0, false},
        {"SET TERM", "Bloco com EXECUTE BLOCK", 0, false},
        {"EXECUTE BLOCK", "Executando EXECUTE BLOCK", 0, false},
    };
    for (const Regra& r : regras) {
        if (!u.startsWith(QLatin1String(r.inicio)))
            continue;
        QString texto = QString::fromLatin1(r.texto);
        if (r.posicao > 0) {
            const QString palavra = palavraEm(rotulo, r.posicao);
            texto += palavra;
            if (r.sufixo)
                texto += sufixoPesado(palavra);
        }
        return texto;
    }
    if (rotulo.size() <= 70)
        return rotulo;
    // 67 characters and three dots keep the label within the same limit of 70.
    return rotulo.left(67) + QStringLiteral("...");
}

bool TfrmExecute::LerAplicadas(db::Conexao& conexao, TAplicadas& aplicadas)
{
    aplicadas.clear();
    try {
        db::Transacao tr(conexao, db::OpcoesTransacao{true, true, 0});
        db::Consulta q(tr, QStringLiteral(
            "SELECT ID, SITUACAO, CHECKSUM, TENTATIVAS, APLICADA_EM, DURACAO_MS, ERRO FROM SCHEMA_MIGRACAO"));
        q.executar();
        for (; !q.eof(); q.proximo()) {
            TMigracaoAplicada a;
            const QString situacao = q.campo(QStringLiteral("SITUACAO")).comoTexto().trimmed();
            // An empty situation becomes E, which CalcularPendentes treats like everything other
            // than O: still pending.
            a.Situacao = situacao.isEmpty() ? QChar('E') : situacao.at(0);
            a.Checksum = q.campo(QStringLiteral("CHECKSUM")).comoTexto().trimmed();
            a.Tentativas = int(q.campo(QStringLiteral("TENTATIVAS")).comoInteiro());
            a.AplicadaEm = q.campo(QStringLiteral("APLICADA_EM")).comoDataHora();
            a.DuracaoMs = int(q.campo(QStringLiteral("DURACAO_MS")).comoInteiro());
            a.Erro = q.campo(QStringLiteral("ERRO")).comoTexto();
            // Trimmed so that padding cannot keep the ID from matching the book's.
            aplicadas.insert(q.campo(QStringLiteral("ID")).comoTexto().trimmed(), a);
        }
        tr.commit();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::vector<int> TfrmExecute::CalcularPendentes(const TMigracoes& migracoes, const TAplicadas& aplicadas)
{
    std::vector<int> pendentes;
    for (size_t i = 0; i < migracoes.size(); ++i) {
        const TMigracao& m = migracoes[i];
        const auto it = aplicadas.constFind(m.ID);
        // No row, or a row whose situation is not O, means the migration still has to run. An
        // applied U migration stays applied even when its text changed; only type R goes on to the
        // checksum test.
        if (it == aplicadas.constEnd() || it->Situacao != QChar('O')) {
            pendentes.push_back(int(i));
            continue;
        }
        if (m.Tipo == QChar('R') && it->Checksum.compare(m.Checksum, Qt::CaseInsensitive) != 0)
            pendentes.push_back(int(i));
    }
    return pendentes;
}

bool TfrmExecute::HaPendentes(db::Conexao& conexao, int& AQtd) { return HaPendentes(conexao, AQtd, LivroEmbutido()); }

bool TfrmExecute::HaPendentes(db::Conexao& conexao, int& AQtd, const QByteArray& livro)
{
    AQtd = 0;
    const TMigracoes migracoes = LerMigracoes(LinhasDoLivro(livro));
    // An empty book answers before the database is touched.
    if (migracoes.empty())
        return false;
    // Unreadable applied rows: nothing counts as applied.
    auto todas = [&] {
        std::vector<int> v(migracoes.size());
        std::iota(v.begin(), v.end(), 0);
        return v;
    };
    std::vector<int> pendentes;
    try {
        TAplicadas aplicadas;
        // When LerAplicadas fails, the rows it had already read are ignored and the whole book
        // counts.
        pendentes = LerAplicadas(conexao, aplicadas) ? CalcularPendentes(migracoes, aplicadas) : todas();
    } catch (const std::exception&) {
        pendentes = todas();
    }
    AQtd = int(pendentes.size());
    return AQtd > 0;
}

} // namespace kalvo
