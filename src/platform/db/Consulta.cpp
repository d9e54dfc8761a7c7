/*
 * Runs one SQL statement inside a transaction through Firebird's object API and keeps its whole
 * result in memory. The constructor readies the text and one slot per marker, the param calls fill
 * the slots, and executar refuses to run while a slot is unset. It then drives Impl::rodar, which
 * prepares or reuses the statement, builds an input message typed after the values, and copies
 * each row out of the output buffer. Reading fields and moving through rows touch only those
 * copies; a deferred affected-row count is the one result that still needs the statement. Server
 * handles are tied to a connection generation, so a new attachment forces a new prepare.
 */
#include "platform/db/Consulta.h"

#include "platform/db/Conexao.h"
#include "platform/db/Firebird.h"
#include "platform/db/Parametros.h"

#include <ibase.h>

#include <cstring>
#include <optional>

using namespace Firebird;

namespace kalvo::db {

namespace {

// definido tells a marker bound to null from one that was never bound. When decimal is set it
// holds the scaled integer and its scale, and valor is ignored.
struct Parametro {
    bool definido = false;
    QVariant valor;
    std::optional<std::pair<qint64, int>> decimal;
};

// Character set ids as they appear in Firebird metadata; the first marks raw bytes, which must not
// be decoded as text.
constexpr unsigned kCharsetOctets = 1;
constexpr unsigned kCharsetUtf8 = 4;

ISC_DATE codificarData(QDate d) { return fb::util()->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day())); }
ISC_TIME codificarHora(QTime t)
{
    // Firebird counts time in ten-thousandths of a second, so 250 ms is passed as 2500.
    return fb::util()->encodeTime(unsigned(t.hour()), unsigned(t.minute()), unsigned(t.second()), unsigned(t.msec()) * 10);
}

QDate decodificarData(ISC_DATE d)
{
    unsigned a = 0, m = 0, dia = 0;
    fb::util()->decodeDate(d, &a, &m, &dia);
    return QDate(int(a), int(m), int(dia));
}

QTime decodificarHora(ISC_TIME t)
{
    unsigned h = 0, m = 0, s = 0, f = 0;
    fb::util()->decodeTime(t, &h, &m, &s, &f);
    // Fractions finer than a millisecond are cut, not rounded: 1239 ten-thousandths become 123 ms.
    return QTime(int(h), int(m), int(s), int(f / 10));
}

} // namespace

// State behind a Consulta, registered with the connection for its whole life. It keeps plain
// references, so the transaction and the connection must outlive it.
struct Consulta::Impl : detalhe::Dependente {
    Transacao& tr;
    Conexao& conexao;
    SqlPreparado prep;
    std::vector<Parametro> params; // one per marker
    QStringList nomesCampos;
    std::vector<InfoCampo> infos;
    // Rows of the last run, already decoded. The current row is an index into them, and an index
    // equal to the row count means the end.
    std::vector<std::vector<Valor>> linhas;
    int atual = 0;
    // Rows a write touched; with contarDepois, asked of the server only when somebody wants
    // them.
    mutable qint64 afetadas = 0;
    // Set when the count is still to be fetched from stmt. It is mutable because the const
    // linhasAfetadas settles it on first use.
    mutable bool afetadasPorPerguntar = false;
    bool contarDepois = false;

    // The prepared statement, valid while its attachment lives.
    IStatement* stmt = nullptr;
    // What the statement expects at its markers. The message really sent has its own layout, built
    // on each run by montarEntrada.
    IMessageMetadata* metaEntrada = nullptr;
    IMessageMetadata* saida = nullptr;
    unsigned tipoComando = 0;
    // The connection's generation when stmt was prepared; the handle is reused only while the two
    // still agree.
    quint64 geracao = 0;

    explicit Impl(Transacao& t) : tr(t), conexao(t.conexao()) { conexao.registrar(this); }
    ~Impl()
    {
        // Handles go before the registration is undone. Whether the connection is up decides if
        // the server is asked to free the statement.
        soltar(conexao.conectado());
        conexao.desregistrar(this);
    }

    // Lets go of the statement and its metadata. Pointers are cleared as they are released, so a
    // second call does nothing. Being noexcept, it has to swallow errors from the server.
    void soltar(bool anexoVivo) noexcept override
    {
        // A pending count can be read only through the statement, so it is fetched before the
        // statement goes. If the call fails, the zero set by rodar stands.
        if (afetadasPorPerguntar && stmt && anexoVivo) {
            afetadasPorPerguntar = false;
            try {
                fb::Estado e;
                afetadas = qint64(stmt->getAffectedRecords(&e.w));
            } catch (...) {
            }
        }
        if (metaEntrada)
            metaEntrada->release();
        if (saida)
            saida->release();
        metaEntrada = saida = nullptr;
        if (!stmt)
            return;
        if (anexoVivo) {
            try {
                fb::Estado e;
                stmt->free(&e.w); // frees it on the server and releases the interface
                stmt = nullptr;
                return;
            } catch (...) {
            }
        }
        // Reached when the attachment is gone or free threw: the client-side interface still has
        // to be released. After a successful free this would be one release too many, hence the
        // early return above.
        stmt->release();
        stmt = nullptr;
    }

    void preparar(ThrowStatusWrapper* st, const QByteArray& sql)
    {
        // Repeated runs on the same attachment keep the statement, its metadata and the column
        // descriptions, and pay for the prepare once.
        if (stmt && geracao == conexao.geracao())
            return;
        soltar(true);
        stmt = conexao.anexo()->prepare(st, tr.handle(), 0, sql.constData(), SQL_DIALECT_V6,
                                        IStatement::PREPARE_PREFETCH_METADATA);
        geracao = conexao.geracao();
        metaEntrada = stmt->getInputMetadata(st);
        saida = stmt->getOutputMetadata(st);
        tipoComando = stmt->getType(st);
        nomesCampos.clear();
        infos.clear();
        const unsigned colunas = saida->getCount(st);
        for (unsigned c = 0; c < colunas; ++c) {
            InfoCampo i;
            // Names are stored in upper case so that indiceDoCampo can match whatever case the
            // caller uses.
            i.nome = QString::fromUtf8(saida->getAlias(st, c)).toUpper();
            i.tabela = QString::fromUtf8(saida->getRelation(st, c)).trimmed();
            i.origem = QString::fromUtf8(saida->getField(st, c)).trimmed();
            // The lowest bit of a Firebird type code is the nullable flag. Clearing it lets one
            // case cover both forms: 497 becomes 496, SQL_LONG.
            const unsigned tipo = saida->getType(st, c) & ~1u;
            const int escala = saida->getScale(st, c);
            const unsigned bytes = saida->getLength(st, c);
            const bool octetos = saida->getCharSet(st, c) == kCharsetOctets;
            i.escala = escala;
            i.anulavel = saida->isNullable(st, c);
            switch (tipo) {
            case SQL_TEXT:
            case SQL_VARYING:
                i.tipo = octetos ? TipoCampo::Bytes : TipoCampo::Texto;
                // Text lengths arrive in bytes and are counted at four per character, so 80 bytes
                // give a size of 20. Byte columns keep the byte count.
                i.tamanho = int(octetos ? bytes : bytes / 4);
                break;
            case SQL_SHORT:
            case SQL_LONG:
            case SQL_INT64:
                // NUMERIC and DECIMAL columns travel as integers with a negative scale; a scale of
                // zero is a plain integer.
                i.tipo = escala < 0 ? TipoCampo::Decimal : TipoCampo::Inteiro;
                break;
            case SQL_FLOAT:
            case SQL_DOUBLE:
            case SQL_D_FLOAT: i.tipo = TipoCampo::Real; break;
            case SQL_BOOLEAN: i.tipo = TipoCampo::Logico; break;
            case SQL_TYPE_DATE: i.tipo = TipoCampo::Data; break;
            case SQL_TYPE_TIME: i.tipo = TipoCampo::Hora; break;
            case SQL_TIMESTAMP: i.tipo = TipoCampo::DataHora; break;
            // Blob subtype 1 is text; other subtypes are handed over as bytes.
            case SQL_BLOB: i.tipo = saida->getSubType(st, c) == 1 ? TipoCampo::Memo : TipoCampo::Bytes; break;
            default: i.tipo = TipoCampo::Texto; break;
            }
            nomesCampos << i.nome;
            infos.push_back(std::move(i));
        }
        // definirTipo and escreverParametro index params by the statement's own marker number, so
        // both counts have to match.
        if (metaEntrada->getCount(st) != params.size())
            throw ErroUsoBanco(QStringLiteral("O comando SQL espera %1 parâmetro(s) e recebeu %2.")
                                   .arg(metaEntrada->getCount(st))
                                   .arg(params.size()));
    }

    // One run on the current attachment.
    void rodar()
    {
        const QByteArray sql = prep.sql.toUtf8();
        // The former result is dropped before anything can fail, so an error here never leaves old
        // rows looking like the new answer.
        linhas.clear();
        atual = 0;
        afetadas = 0;
        afetadasPorPerguntar = false;
        fb::chamar([&](ThrowStatusWrapper* st) {
            preparar(st, sql);
            std::vector<unsigned char> bufEntrada;
            std::vector<QByteArray> textos;
            IMessageMetadata* entrada = montarEntrada(st, metaEntrada, bufEntrada, textos);
            // Errors reported through st become exceptions, and entrada is a bare
            // reference-counted interface, so it must be released on the failing path as well as
            // the normal one.
            try {
                const unsigned colunas = saida->getCount(st);
                std::vector<unsigned char> bufSaida(saida->getMessageLength(st));
                // Only the two select kinds open a cursor. Anything else goes through execute,
                // which can give back at most one row, as a statement with RETURNING does.
                if (tipoComando == isc_info_sql_stmt_select || tipoComando == isc_info_sql_stmt_select_for_upd) {
                    IResultSet* rs = stmt->openCursor(st, tr.handle(), entrada, bufEntrada.data(), saida, 0);
                    try {
                        // One buffer serves every row, so lerCampo has to return values that own
                        // their data. Blobs are read here too, while the transaction that opened
                        // the cursor is still in use.
                        while (rs->fetchNext(st, bufSaida.data()) == IStatus::RESULT_OK) {
                            std::vector<Valor> linha;
                            linha.reserve(colunas);
                            for (unsigned c = 0; c < colunas; ++c)
                                linha.push_back(lerCampo(st, saida, c, bufSaida.data()));
                            linhas.push_back(std::move(linha));
                        }
                        rs->close(st);
                    } catch (...) {
                        // A successful close already gives up the interface; this release covers a
                        // fetch or close that threw.
                        rs->release();
                        throw;
                    }
                } else {
                    // A statement without output columns gets null for both the layout and the
                    // buffer.
                    stmt->execute(st, tr.handle(), entrada, bufEntrada.data(), colunas ? saida : nullptr,
                                  colunas ? bufSaida.data() : nullptr);
                    if (colunas) {
                        std::vector<Valor> linha;
                        for (unsigned c = 0; c < colunas; ++c)
                            linha.push_back(lerCampo(st, saida, c, bufSaida.data()));
                        linhas.push_back(std::move(linha));
                    }
                    if (contarDepois)
                        afetadasPorPerguntar = true;
                    else
                        afetadas = qint64(stmt->getAffectedRecords(st));
                }
            } catch (...) {
                entrada->release();
                throw;
            }
            entrada->release();
        });
    }

    // Creates a blob in the current transaction and leaves its identifier in id. Data goes in
    // pieces of at most 32768 bytes: 70000 bytes make segments of 32768, 32768 and 4464. Empty
    // input creates a blob with no segments.
    void escreverBlob(ThrowStatusWrapper* st, ISC_QUAD* id, const QByteArray& bytes)
    {
        IBlob* blob = tr.conexao().anexo()->createBlob(st, tr.handle(), id, 0, nullptr);
        try {
            qsizetype pos = 0;
            while (pos < bytes.size()) {
                const unsigned n = unsigned(std::min<qsizetype>(bytes.size() - pos, 32768));
                blob->putSegment(st, n, bytes.constData() + pos);
                pos += n;
            }
            blob->close(st);
        } catch (...) {
            blob->release();
            throw;
        }
    }

    QByteArray lerBlob(ThrowStatusWrapper* st, ISC_QUAD* id)
    {
        IBlob* blob = tr.conexao().anexo()->openBlob(st, tr.handle(), id, 0, nullptr);
        QByteArray r;
        try {
            char buf[32768];
            for (;;) {
                unsigned lidos = 0;
                const int res = blob->getSegment(st, sizeof buf, buf, &lidos);
                // RESULT_SEGMENT means the segment did not fit in buf and the rest comes with the
                // next call. Both results carry data; any other ends the loop.
                if (res == IStatus::RESULT_OK || res == IStatus::RESULT_SEGMENT)
                    r.append(buf, lidos);
                else
                    break;
            }
            blob->close(st);
        } catch (...) {
            blob->release();
            throw;
        }
        return r;
    }

    // Builds the input message, choosing for each marker the type of the value we send.
    IMessageMetadata* montarEntrada(ThrowStatusWrapper* st, IMessageMetadata* meta, std::vector<unsigned char>& buf,
                                    std::vector<QByteArray>& textos)
    {
        const unsigned n = meta->getCount(st);
        // Types come first because the lengths of texts shape the layout, and the offsets needed
        // for writing exist only once that layout is complete.
        IMessageMetadata* m = tiposDaEntrada(st, meta, n, textos);
        try {
            buf.assign(m->getMessageLength(st), 0);
            for (unsigned i = 0; i < n; ++i)
                escreverParametro(st, m, i, buf.data(), textos[i]);
        } catch (...) {
            m->release();
            throw;
        }
        // The caller now owns this reference and has to release it after the run.
        return m;
    }

    // The message's layout: each marker typed as the value it gets; `textos` keeps the bytes
    // of texts and blobs.
    IMessageMetadata* tiposDaEntrada(ThrowStatusWrapper* st, IMessageMetadata* meta, unsigned n,
                                     std::vector<QByteArray>& textos)
    {
        // The builder starts from the layout the statement expects, so whatever definirTipo leaves
        // unset, such as the length for a null, keeps the statement's own setting.
        IMetadataBuilder* b = meta->getBuilder(st);
        textos.assign(n, {});
        try {
            for (unsigned i = 0; i < n; ++i)
                definirTipo(st, b, i, meta->getType(st, i) & ~1u, textos[i]);
        } catch (...) {
            b->release();
            throw;
        }
        IMessageMetadata* m = b->getMetadata(st);
        b->release();
        return m;
    }

    // `alvo` is the type the statement expects at that marker.
    void definirTipo(ThrowStatusWrapper* st, IMetadataBuilder* b, unsigned i, unsigned alvo, QByteArray& texto)
    {
        const Parametro& p = params[i];
        // Sent as the scaled integer with its scale, without passing through floating point: 12.34
        // goes as 1234 with scale -2.
        if (p.decimal) {
            b->setType(st, i, SQL_INT64 | 1);
            b->setLength(st, i, 8);
            b->setScale(st, i, p.decimal->second);
            return;
        }
        const QVariant& v = p.valor;
        if (!v.isValid() || v.isNull()) {
            // A null carries no type of its own, so the expected one stays, with the nullable bit
            // added so that the null indicator applies.
            b->setType(st, i, alvo | 1);
            return;
        }
        // Tested before the value's type, since anything bound to a blob marker must be written as
        // a blob: bytes as they are, the rest as UTF-8 text.
        if (alvo == SQL_BLOB) {
            texto = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
            b->setType(st, i, SQL_BLOB | 1);
            return;
        }
        switch (v.typeId()) {
        case QMetaType::Bool:
            if (alvo == SQL_BOOLEAN) {
                b->setType(st, i, SQL_BOOLEAN | 1);
                b->setLength(st, i, 1);
                break;
            }
            // A bool aimed at a column that is not BOOLEAN is sent as the integer 0 or 1.
            [[fallthrough]];
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Long:
        case QMetaType::Short:
            b->setType(st, i, SQL_INT64 | 1);
            b->setLength(st, i, 8);
            b->setScale(st, i, 0);
            break;
        case QMetaType::ULongLong:
            // The message field is a signed 64-bit integer, so values above 9223372036854775807
            // are refused instead of turning negative.
            if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
                throw ErroUsoBanco(QStringLiteral("Valor grande demais para o parâmetro %1.").arg(i + 1));
            b->setType(st, i, SQL_INT64 | 1);
            b->setLength(st, i, 8);
            b->setScale(st, i, 0);
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            b->setType(st, i, SQL_DOUBLE | 1);
            b->setLength(st, i, 8);
            b->setScale(st, i, 0);
            break;
        case QMetaType::QDate:
            b->setType(st, i, SQL_TYPE_DATE | 1);
            b->setLength(st, i, 4);
            break;
        case QMetaType::QTime:
            b->setType(st, i, SQL_TYPE_TIME | 1);
            b->setLength(st, i, 4);
            break;
        case QMetaType::QDateTime:
            b->setType(st, i, SQL_TIMESTAMP | 1);
            b->setLength(st, i, 8);
            break;
        case QMetaType::QByteArray:
            texto = v.toByteArray();
            b->setType(st, i, SQL_VARYING | 1);
            b->setCharSet(st, i, kCharsetOctets);
            // An empty value is still declared with length 1; its real length, zero, goes in the
            // prefix written with the data.
            b->setLength(st, i, unsigned(std::max<qsizetype>(1, texto.size())));
            break;
        default:
            // Strings and types without a case above go as UTF-8 text, leaving the conversion to
            // the column's type to the server.
            texto = v.toString().toUtf8();
            b->setType(st, i, SQL_VARYING | 1);
            b->setCharSet(st, i, kCharsetUtf8);
            b->setLength(st, i, unsigned(std::max<qsizetype>(1, texto.size())));
            break;
        }
    }

    // The marker's value (or null) at its place in the message `buf`.
    void escreverParametro(ThrowStatusWrapper* st, IMessageMetadata* m, unsigned i, unsigned char* buf,
                           const QByteArray& texto)
    {
        // Offsets come from the layout built for this run, not from the statement's metadata,
        // because the types and lengths may differ.
        unsigned char* dado = buf + m->getOffset(st, i);
        auto* nulo = reinterpret_cast<short*>(buf + m->getNullOffset(st, i));
        const Parametro& p = params[i];
        *nulo = 0;
        // The decimal, null and typed branches must be tested in the same order as in definirTipo,
        // or the bytes written would not fit the declared type.
        if (p.decimal) {
            const qint64 x = p.decimal->first;
            std::memcpy(dado, &x, 8);
            return;
        }
        const QVariant& v = p.valor;
        if (!v.isValid() || v.isNull()) {
            *nulo = -1;
            return;
        }
        const unsigned tipo = m->getType(st, i) & ~1u;
        switch (tipo) {
        case SQL_BLOB: {
            ISC_QUAD id{};
            // The content is stored on the server first; the message carries only the resulting
            // identifier.
            escreverBlob(st, &id, texto);
            std::memcpy(dado, &id, sizeof id);
            break;
        }
        case SQL_BOOLEAN:
            *dado = v.toBool() ? 1 : 0;
            break;
        case SQL_INT64: {
            const qint64 x = v.typeId() == QMetaType::Bool ? (v.toBool() ? 1 : 0) : v.toLongLong();
            std::memcpy(dado, &x, 8);
            break;
        }
        case SQL_DOUBLE: {
            const double x = v.toDouble();
            std::memcpy(dado, &x, 8);
            break;
        }
        case SQL_TYPE_DATE: {
            const ISC_DATE x = codificarData(v.toDate());
            std::memcpy(dado, &x, sizeof x);
            break;
        }
        case SQL_TYPE_TIME: {
            const ISC_TIME x = codificarHora(v.toTime());
            std::memcpy(dado, &x, sizeof x);
            break;
        }
        case SQL_TIMESTAMP: {
            const QDateTime dt = v.toDateTime();
            ISC_TIMESTAMP x{codificarData(dt.date()), codificarHora(dt.time())};
            std::memcpy(dado, &x, sizeof x);
            break;
        }
        case SQL_VARYING: {
            const unsigned short len = static_cast<unsigned short>(texto.size());
            std::memcpy(dado, &len, 2);
            std::memcpy(dado + 2, texto.constData(), size_t(texto.size()));
            break;
        }
        default:
            break;
        }
    }

    // Decodes one column of a fetched message into a value that owns its data, so the buffer may
    // be overwritten afterwards. A nonzero null indicator gives an empty Valor whatever the
    // column's type.
    Valor lerCampo(ThrowStatusWrapper* st, IMessageMetadata* meta, unsigned i, const unsigned char* buf)
    {
        if (*reinterpret_cast<const short*>(buf + meta->getNullOffset(st, i)))
            return {};
        const unsigned char* dado = buf + meta->getOffset(st, i);
        const unsigned tipo = meta->getType(st, i) & ~1u;
        const int escala = meta->getScale(st, i);
        // The scale is kept beside the integer: 1234 with scale -2 becomes the decimal 12.34, with
        // no rounding.
        auto numero = [&](qint64 x) { return escala < 0 ? Valor::decimal(x, escala) : Valor::inteiro(x); };
        switch (tipo) {
        case SQL_SHORT: { qint16 x; std::memcpy(&x, dado, 2); return numero(x); }
        case SQL_LONG: { qint32 x; std::memcpy(&x, dado, 4); return numero(x); }
        case SQL_INT64: { qint64 x; std::memcpy(&x, dado, 8); return numero(x); }
        case SQL_FLOAT: { float x; std::memcpy(&x, dado, 4); return Valor::real(x); }
        case SQL_DOUBLE:
        case SQL_D_FLOAT: { double x; std::memcpy(&x, dado, 8); return Valor::real(x); }
        case SQL_BOOLEAN: return Valor::logico(*dado != 0);
        case SQL_TYPE_DATE: { ISC_DATE x; std::memcpy(&x, dado, sizeof x); return Valor::data(decodificarData(x)); }
        case SQL_TYPE_TIME: { ISC_TIME x; std::memcpy(&x, dado, sizeof x); return Valor::hora(decodificarHora(x)); }
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP x; std::memcpy(&x, dado, sizeof x);
            return Valor::dataHora(QDateTime(decodificarData(x.timestamp_date), decodificarHora(x.timestamp_time)));
        }
        case SQL_TEXT: {
            const unsigned len = meta->getLength(st, i);
            QByteArray b(reinterpret_cast<const char*>(dado), len);
            // Bytes leave before the trimming below, because a trailing 0x20 there is data and not
            // padding.
            if (meta->getCharSet(st, i) == kCharsetOctets)
                return Valor::bytes(b);
            // CHAR columns come padded with blanks; they are read trimmed on the right.
            while (!b.isEmpty() && b.back() == ' ')
                b.chop(1);
            return Valor::texto(QString::fromUtf8(b));
        }
        case SQL_VARYING: {
            // A varying field starts with a two-byte length, and only that many bytes after it are
            // valid; the rest of the field may hold leftovers from an earlier row.
            unsigned short len; std::memcpy(&len, dado, 2);
            QByteArray b(reinterpret_cast<const char*>(dado + 2), len);
            if (meta->getCharSet(st, i) == kCharsetOctets)
                return Valor::bytes(b);
            return Valor::texto(QString::fromUtf8(b));
        }
        case SQL_BLOB: {
            // The row holds just the blob's identifier, so each non-null blob column costs further
            // calls to the server.
            ISC_QUAD id; std::memcpy(&id, dado, sizeof id);
            QByteArray b = lerBlob(st, &id);
            if (meta->getSubType(st, i) == 1)
                return Valor::texto(QString::fromUtf8(b));
            return Valor::bytes(b);
        }
        case SQL_NULL: return {};
        default:
            throw ErroUsoBanco(QStringLiteral("Tipo de coluna %1 não suportado.").arg(tipo));
        }
    }
};

Consulta::Consulta(Transacao& transacao, const QString& sql, Modo modo) : d(std::make_unique<Impl>(transacao))
{
    if (modo == Modo::Bruto)
        d->prep.sql = sql;
    else
        d->prep = PrepararParametros(sql);
    // Slot i belongs to name i, which is what lets param and executar move between the two lists
    // by index.
    d->params.resize(size_t(d->prep.nomes.size()));
}

Consulta::~Consulta() = default;

namespace {
// Marks the slot as bound even when the value is null. Decimals skip QVariant and keep their exact
// integer and scale.
Parametro parametroDe(const Valor& v)
{
    if (v.tipo() == Valor::Tipo::Decimal)
        return {true, QVariant(), std::make_pair(v.escalado(), v.escala())};
    return {true, v.comoVariant(), std::nullopt};
}
} // namespace

// Fills each marker that bears the name, so a name used at markers 0 and 2 sets both slots from
// one call. The argument is upper-cased and compared exactly with the prepared names; no match
// throws.
Consulta& Consulta::param(const QString& nome, const Valor& valor)
{
    const QString n = nome.toUpper();
    bool achou = false;
    for (qsizetype i = 0; i < d->prep.nomes.size(); ++i) {
        if (d->prep.nomes[i] == n) {
            d->params[size_t(i)] = parametroDe(valor);
            achou = true;
        }
    }
    if (!achou)
        throw ErroUsoBanco(QStringLiteral("Parâmetro \"%1\" não existe no comando SQL.").arg(nome));
    return *this;
}

Consulta& Consulta::param(const QString& nome, const QVariant& valor) { return param(nome, Valor::deVariant(valor)); }

Consulta& Consulta::paramDecimal(const QString& nome, qint64 escalado, int escala)
{
    return param(nome, Valor::decimal(escalado, escala));
}

Consulta& Consulta::paramMoeda(const QString& nome, Currency valor) { return param(nome, Valor::moeda(valor)); }

// Positions count from zero, while the error message shows them from one.
Consulta& Consulta::param(int posicao, const Valor& valor)
{
    if (posicao < 0 || size_t(posicao) >= d->params.size())
        throw ErroUsoBanco(QStringLiteral("Parâmetro na posição %1 não existe no comando SQL.").arg(posicao + 1));
    d->params[size_t(posicao)] = parametroDe(valor);
    return *this;
}

Consulta& Consulta::param(int posicao, const QVariant& valor) { return param(posicao, Valor::deVariant(valor)); }

QStringList Consulta::nomesDosParametros() const { return d->prep.nomes; }

void Consulta::executar()
{
    // Checked before the transaction is touched, so a forgotten parameter neither starts one nor
    // reaches the server. Markers without a name are reported by number.
    for (size_t i = 0; i < d->params.size(); ++i) {
        if (!d->params[i].definido) {
            const QString nome = d->prep.nomes[qsizetype(i)];
            throw ErroUsoBanco(nome.isEmpty()
                ? QStringLiteral("O parâmetro %1 do comando SQL ficou sem valor.").arg(i + 1)
                : QStringLiteral("O parâmetro \"%1\" do comando SQL ficou sem valor.").arg(nome));
        }
    }
    Transacao& tr = d->tr;
    for (int vez = 0;; ++vez) {
        // Remembers whether this call opened the transaction. encerrarComando needs it to close
        // the command, and so does the decision on repeating it.
        const bool iniciou = tr.iniciarParaComando();
        try {
            d->conexao.contarComando();
            d->rodar();
        } catch (ErroBanco& e) {
            if (e.ehQuedaDeConexao()) {
                // Run again only what cannot have lost work: a statement that had the
                // transaction to itself, or a read.
                const bool podeRepetir = vez == 0 && (iniciou || tr.opcoes().somenteLeitura);
                // Recovery comes first in the condition, so the connection is restored even when
                // the statement may not be repeated. On a repeat the transaction is started anew,
                // and a changed generation makes preparar discard the old handle. A second drop is
                // not retried, as vez is then 1.
                if (d->conexao.recuperarDe(e) && podeRepetir)
                    continue;
            } else if (tr.ativa()) {
                tr.encerrarComando(iniciou, false);
            }
            d->conexao.avisarErro(d->prep.sql, e);
            throw;
        } catch (...) {
            // Exceptions other than ErroBanco end the command the same way, but are not passed to
            // avisarErro.
            if (tr.ativa())
                tr.encerrarComando(iniciou, false);
            throw;
        }
        // Stands outside the try block, so a failure while closing the command reaches the caller
        // and never causes a second run.
        tr.encerrarComando(iniciou, true);
        return;
    }
}

int Consulta::quantidadeDeLinhas() const noexcept { return int(d->linhas.size()); }

// Gives a row by index without moving the current one. The reference lasts until the next executar
// or tomarLinhas.
const std::vector<Valor>& Consulta::linha(int i) const
{
    if (i < 0 || size_t(i) >= d->linhas.size())
        throw ErroUsoBanco(QStringLiteral("Linha %1 fora do resultado.").arg(i));
    return d->linhas[size_t(i)];
}

// Moves the rows out without copying them. The query is left empty, so eof is true until it runs
// again.
std::vector<std::vector<Valor>> Consulta::tomarLinhas()
{
    d->atual = 0;
    return std::exchange(d->linhas, {});
}

// Also true before the first run and for a result without rows.
bool Consulta::eof() const noexcept { return size_t(d->atual) >= d->linhas.size(); }
void Consulta::proximo() noexcept { if (!eof()) ++d->atual; }

// Returns -1 when there is no such column; if two columns share a name, the first is found. Names
// are known only after a run has prepared the statement.
int Consulta::indiceDoCampo(const QString& nome) const { return int(d->nomesCampos.indexOf(nome.toUpper())); }
QStringList Consulta::nomesDosCampos() const { return d->nomesCampos; }
const std::vector<InfoCampo>& Consulta::infoDosCampos() const noexcept { return d->infos; }
Consulta& Consulta::contarLinhasSoQuandoPedidas()
{
    // Read by rodar right after the write, so it must be set before executar; it stays on for
    // later runs.
    d->contarDepois = true;
    return *this;
}

// Fetches a deferred count on the first call and then answers from memory. If the statement
// belongs to another generation or the server call fails, the result is 0, since this method
// cannot throw. Selects also report 0.
qint64 Consulta::linhasAfetadas() const noexcept
{
    if (d->afetadasPorPerguntar) {
        d->afetadasPorPerguntar = false;
        if (d->stmt && d->geracao == d->conexao.geracao()) {
            try {
                fb::Estado e;
                d->afetadas = qint64(d->stmt->getAffectedRecords(&e.w));
            } catch (...) {
                d->afetadas = 0;
            }
        }
    }
    return d->afetadas;
}
const QString& Consulta::sql() const noexcept { return d->prep.sql; }

const Valor& Consulta::campo(int coluna) const
{
    // Guards the index below: past the last row there is nothing to refer to. The returned
    // reference is bound to the stored rows, not to a copy.
    if (eof())
        throw ErroUsoBanco(QStringLiteral("Não há linha atual no resultado."));
    const auto& l = d->linhas[size_t(d->atual)];
    if (coluna < 0 || size_t(coluna) >= l.size())
        throw ErroUsoBanco(QStringLiteral("Coluna %1 fora do resultado.").arg(coluna));
    return l[size_t(coluna)];
}

const Valor& Consulta::campo(const QString& nome) const
{
    const int i = indiceDoCampo(nome);
    if (i < 0)
        throw ErroUsoBanco(QStringLiteral("Campo \"%1\" não existe no resultado.").arg(nome));
    return campo(i);
}

Valor LerValor(Transacao& transacao, const QString& sql, const std::function<void(Consulta&)>& ligar)
{
    Consulta q(transacao, sql);
    if (ligar)
        ligar(q);
    q.executar();
    // No rows gives an empty Valor, the same as a null in the first column, so callers cannot tell
    // the two apart. Further rows and columns are ignored.
    return q.eof() ? Valor() : q.campo(0);
}

Valor LerValor(Conexao& conexao, const QString& sql, const std::function<void(Consulta&)>& ligar)
{
    return LerValor(conexao, sql, ligar, OpcoesTransacao::Leitura());
}

Valor LerValor(Conexao& conexao, const QString& sql, const std::function<void(Consulta&)>& ligar,
               const OpcoesTransacao& opcoes)
{
    // A transaction just for this one read. The value is copied out before the commit, and an
    // exception skips the commit, leaving the end of the transaction to tr's destructor.
    Transacao tr(conexao, opcoes);
    tr.iniciar();
    Valor v = LerValor(tr, sql, ligar);
    tr.commit();
    return v;
}

// True when reads in this transaction run into other transactions' uncommitted changes instead of
// seeing the last committed version. It asks the server, so each call runs a statement in the
// given transaction.
bool LeituraEsperaPendentes(Transacao& transacao)
{
    // MON$ISOLATION_MODE 3: read committed, no record version.
    return LerValor(transacao, QStringLiteral("select MON$ISOLATION_MODE from MON$TRANSACTIONS "
                                              "where MON$TRANSACTION_ID = current_transaction"))
               .comoInteiro()
           == 3;
}

} // namespace kalvo::db
