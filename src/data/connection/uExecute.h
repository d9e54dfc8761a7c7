#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace kalvo {

namespace db { class Conexao; }

// One migration of the book: a headed one, or a legacy block identified by its checksum.
struct TMigracao {
    QString ID;
    QString Descricao;
    QChar Tipo = 'U';       // "U" applied once, "R" applied again when its text changes
    QString Checksum;       // MD5 of the canonical text, lower-case hex
    bool Explicita = false; // headed
    QStringList Corpo;      // lines as read, without the header and separating COMMIT lines
};

// One row of SCHEMA_MIGRACAO.
struct TMigracaoAplicada {
    QChar Situacao = 'E';
    QString Checksum;
    int Tentativas = 0;
    QDateTime AplicadaEm;
    int DuracaoMs = 0;
    QString Erro;
};

using TMigracoes = std::vector<TMigracao>;
using TAplicadas = QHash<QString, TMigracaoAplicada>;

// The migration book: the same split, identities and checksums as the back-office program
// derives, or every legacy migration would count as pending.
class TfrmExecute {
public:
    // The book compiled into the program (resource MIGRACOES).
    static QByteArray LivroEmbutido();

    // Bytes of a book as lines: UTF-8, a leading byte-order mark skipped, CR LF / LF / CR breaks.
    static QStringList LinhasDoLivro(const QByteArray& bytes);

    static TMigracoes LerMigracoes(const QStringList& linhas);
    static QString TextoDoChecksum(const QStringList& corpo);
    static QString DescreveBloco(const QStringList& corpo);

    // Reads SCHEMA_MIGRACAO; false when it cannot be read (the rows read before the failure stay).
    static bool LerAplicadas(db::Conexao& conexao, TAplicadas& aplicadas);

    // Book positions (from 0) of the pending migrations, ascending.
    static std::vector<int> CalcularPendentes(const TMigracoes& migracoes, const TAplicadas& aplicadas);

    // True when a migration of the compiled-in book is pending on the database of the
    // connection (the central one at start-up, the copy in local mode); AQtd gets their number.
    // A book without migrations gives False and 0. When SCHEMA_MIGRACAO cannot be read, every
    // migration is pending: the program must not run on a schema it cannot vouch for.
    // Shows nothing, writes nothing and leaves no log.
    static bool HaPendentes(db::Conexao& conexao, int& AQtd);
    static bool HaPendentes(db::Conexao& conexao, int& AQtd, const QByteArray& livro);
};

} // namespace kalvo
