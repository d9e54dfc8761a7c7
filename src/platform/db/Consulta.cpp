#include "platform/db/Consulta.h"

#include "platform/db/Conexao.h"
#include "platform/db/Firebird.h"
#include "platform/db/Parametros.h"

#include <ibase.h>

#include <cstring>
#include <optional>

using namespace Firebird;

namespace kalvo::db {

// ---- Valor -------------------------------------------------------------

Valor Valor::inteiro(qint64 v) { Valor r; r.tipo_ = Tipo::Inteiro; r.i_ = v; return r; }
Valor Valor::decimal(qint64 e, int esc) { Valor r; r.tipo_ = Tipo::Decimal; r.i_ = e; r.escala_ = esc; return r; }
Valor Valor::real(double v) { Valor r; r.tipo_ = Tipo::Real; r.r_ = v; return r; }
Valor Valor::texto(QString v) { Valor r; r.tipo_ = Tipo::Texto; r.s_ = std::move(v); return r; }
Valor Valor::bytes(QByteArray v) { Valor r; r.tipo_ = Tipo::Bytes; r.b_ = std::move(v); return r; }
Valor Valor::data(QDate v) { Valor r; r.tipo_ = Tipo::Data; r.dt_ = QDateTime(v, QTime(0, 0)); return r; }
Valor Valor::hora(QTime v) { Valor r; r.tipo_ = Tipo::Hora; r.dt_ = QDateTime(QDate(1, 1, 1), v); return r; }
Valor Valor::dataHora(QDateTime v) { Valor r; r.tipo_ = Tipo::DataHora; r.dt_ = std::move(v); return r; }
Valor Valor::logico(bool v) { Valor r; r.tipo_ = Tipo::Logico; r.i_ = v ? 1 : 0; return r; }

namespace {
QString decimalComoTexto(qint64 v, int escala)
{
    if (escala >= 0) {
        QString s = QString::number(v);
        return escala == 0 ? s : s + QString(escala, '0');
    }
    const int casas = -escala;
    const bool neg = v < 0;
    // Work on the unsigned magnitude so INT64_MIN does not overflow.
    const quint64 mag = neg ? quint64(0) - quint64(v) : quint64(v);
    QString digitos = QString::number(mag).rightJustified(casas + 1, '0');
    digitos.insert(digitos.size() - casas, '.');
    return neg ? '-' + digitos : digitos;
}
} // namespace

QString Valor::comoTexto() const
{
    switch (tipo_) {
    case Tipo::Nulo: return {};
    case Tipo::Inteiro: return QString::number(i_);
    case Tipo::Decimal: return decimalComoTexto(i_, escala_);
    case Tipo::Real: return QString::number(r_, 'g', 17);
    case Tipo::Texto: return s_;
    case Tipo::Bytes: return QString::fromUtf8(b_);
    case Tipo::Data: return dt_.date().toString(Qt::ISODate);
    case Tipo::Hora: return dt_.time().toString(QStringLiteral("HH:mm:ss.zzz"));
    case Tipo::DataHora: return dt_.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    case Tipo::Logico: return i_ ? QStringLiteral("True") : QStringLiteral("False");
    }
    return {};
}

qint64 Valor::comoInteiro() const
{
    switch (tipo_) {
    case Tipo::Nulo: return 0;
    case Tipo::Inteiro:
    case Tipo::Logico: return i_;
    case Tipo::Decimal: {
        qint64 v = i_;
        for (int k = escala_; k < 0; ++k)
            v /= 10;
        return v;
    }
    case Tipo::Real: return qint64(r_);
    case Tipo::Texto:
    case Tipo::Bytes: {
        bool ok = false;
        const qint64 v = comoTexto().trimmed().toLongLong(&ok);
        if (!ok)
            throw ErroUsoBanco(QStringLiteral("O valor \"%1\" não é um número inteiro.").arg(comoTexto()));
        return v;
    }
    default:
        throw ErroUsoBanco(QStringLiteral("Uma data não pode ser lida como número."));
    }
}

double Valor::comoReal() const
{
    switch (tipo_) {
    case Tipo::Real: return r_;
    case Tipo::Decimal: {
        double v = double(i_);
        for (int k = escala_; k < 0; ++k)
            v /= 10.0;
        return v;
    }
    case Tipo::Texto: {
        bool ok = false;
        const double v = s_.trimmed().toDouble(&ok);
        if (!ok)
            throw ErroUsoBanco(QStringLiteral("O valor \"%1\" não é um número.").arg(s_));
        return v;
    }
    default: return double(comoInteiro());
    }
}

QByteArray Valor::comoBytes() const { return tipo_ == Tipo::Bytes ? b_ : comoTexto().toUtf8(); }
QDate Valor::comoData() const { return (tipo_ == Tipo::Data || tipo_ == Tipo::DataHora) ? dt_.date() : QDate(); }
QDateTime Valor::comoDataHora() const { return (tipo_ == Tipo::Data || tipo_ == Tipo::DataHora) ? dt_ : QDateTime(); }
bool Valor::comoLogico() const
{
    if (tipo_ == Tipo::Texto)
        return s_.compare(QStringLiteral("S"), Qt::CaseInsensitive) == 0 || s_ == QStringLiteral("1")
            || s_.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
    return comoInteiro() != 0;
}

// ---- Consulta ----------------------------------------------------------

namespace {

struct Parametro {
    bool definido = false;
    QVariant valor;
    std::optional<std::pair<qint64, int>> decimal;
};

constexpr unsigned kCharsetOctets = 1;
constexpr unsigned kCharsetUtf8 = 4;

ISC_DATE codificarData(QDate d) { return fb::util()->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day())); }
ISC_TIME codificarHora(QTime t)
{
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
    return QTime(int(h), int(m), int(s), int(f / 10));
}

} // namespace

struct Consulta::Impl {
    Transacao& tr;
    SqlPreparado prep;
    std::vector<Parametro> params; // one per marker
    QStringList nomesCampos;
    std::vector<std::vector<Valor>> linhas;
    int atual = 0;
    qint64 afetadas = 0;

    explicit Impl(Transacao& t) : tr(t) {}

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
        IMetadataBuilder* b = meta->getBuilder(st);
        textos.assign(n, {});
        try {
            for (unsigned i = 0; i < n; ++i) {
                const Parametro& p = params[i];
                const unsigned alvo = meta->getType(st, i) & ~1u;
                if (p.decimal) {
                    b->setType(st, i, SQL_INT64 | 1);
                    b->setLength(st, i, 8);
                    b->setScale(st, i, p.decimal->second);
                    continue;
                }
                const QVariant& v = p.valor;
                if (!v.isValid() || v.isNull()) {
                    b->setType(st, i, alvo | 1);
                    continue;
                }
                if (alvo == SQL_BLOB) {
                    textos[i] = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
                    b->setType(st, i, SQL_BLOB | 1);
                    continue;
                }
                switch (v.typeId()) {
                case QMetaType::Bool:
                    if (alvo == SQL_BOOLEAN) {
                        b->setType(st, i, SQL_BOOLEAN | 1);
                        b->setLength(st, i, 1);
                        break;
                    }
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
                    textos[i] = v.toByteArray();
                    b->setType(st, i, SQL_VARYING | 1);
                    b->setCharSet(st, i, kCharsetOctets);
                    b->setLength(st, i, unsigned(std::max<qsizetype>(1, textos[i].size())));
                    break;
                default:
                    textos[i] = v.toString().toUtf8();
                    b->setType(st, i, SQL_VARYING | 1);
                    b->setCharSet(st, i, kCharsetUtf8);
                    b->setLength(st, i, unsigned(std::max<qsizetype>(1, textos[i].size())));
                    break;
                }
            }
        } catch (...) {
            b->release();
            throw;
        }
        IMessageMetadata* m = b->getMetadata(st);
        b->release();
        try {
            buf.assign(m->getMessageLength(st), 0);
            for (unsigned i = 0; i < n; ++i) {
                unsigned char* dado = buf.data() + m->getOffset(st, i);
                auto* nulo = reinterpret_cast<short*>(buf.data() + m->getNullOffset(st, i));
                const Parametro& p = params[i];
                *nulo = 0;
                if (p.decimal) {
                    const qint64 x = p.decimal->first;
                    std::memcpy(dado, &x, 8);
                    continue;
                }
                const QVariant& v = p.valor;
                if (!v.isValid() || v.isNull()) {
                    *nulo = -1;
                    continue;
                }
                const unsigned tipo = m->getType(st, i) & ~1u;
                switch (tipo) {
                case SQL_BLOB: {
                    ISC_QUAD id{};
                    escreverBlob(st, &id, textos[i]);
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
                    const QByteArray& t = textos[i];
                    const unsigned short len = static_cast<unsigned short>(t.size());
                    std::memcpy(dado, &len, 2);
                    std::memcpy(dado + 2, t.constData(), size_t(t.size()));
                    break;
                }
                default:
                    break;
                }
            }
        } catch (...) {
            m->release();
            throw;
        }
        return m;
    }

    Valor lerCampo(ThrowStatusWrapper* st, IMessageMetadata* meta, unsigned i, const unsigned char* buf)
    {
        if (*reinterpret_cast<const short*>(buf + meta->getNullOffset(st, i)))
            return {};
        const unsigned char* dado = buf + meta->getOffset(st, i);
        const unsigned tipo = meta->getType(st, i) & ~1u;
        const int escala = meta->getScale(st, i);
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
            if (meta->getCharSet(st, i) == kCharsetOctets)
                return Valor::bytes(b);
            // CHAR columns come padded with blanks; they are read trimmed on the right.
            while (!b.isEmpty() && b.back() == ' ')
                b.chop(1);
            return Valor::texto(QString::fromUtf8(b));
        }
        case SQL_VARYING: {
            unsigned short len; std::memcpy(&len, dado, 2);
            QByteArray b(reinterpret_cast<const char*>(dado + 2), len);
            if (meta->getCharSet(st, i) == kCharsetOctets)
                return Valor::bytes(b);
            return Valor::texto(QString::fromUtf8(b));
        }
        case SQL_BLOB: {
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
    d->params.resize(size_t(d->prep.nomes.size()));
}

Consulta::~Consulta() = default;

Consulta& Consulta::param(const QString& nome, const QVariant& valor)
{
    const QString n = nome.toUpper();
    bool achou = false;
    for (qsizetype i = 0; i < d->prep.nomes.size(); ++i) {
        if (d->prep.nomes[i] == n) {
            d->params[size_t(i)] = {true, valor, std::nullopt};
            achou = true;
        }
    }
    if (!achou)
        throw ErroUsoBanco(QStringLiteral("Parâmetro \"%1\" não existe no comando SQL.").arg(nome));
    return *this;
}

Consulta& Consulta::paramDecimal(const QString& nome, qint64 escalado, int escala)
{
    param(nome, QVariant());
    const QString n = nome.toUpper();
    for (qsizetype i = 0; i < d->prep.nomes.size(); ++i)
        if (d->prep.nomes[i] == n)
            d->params[size_t(i)].decimal = std::make_pair(escalado, escala);
    return *this;
}

Consulta& Consulta::param(int posicao, const QVariant& valor)
{
    if (posicao < 0 || size_t(posicao) >= d->params.size())
        throw ErroUsoBanco(QStringLiteral("Parâmetro na posição %1 não existe no comando SQL.").arg(posicao + 1));
    d->params[size_t(posicao)] = {true, valor, std::nullopt};
    return *this;
}

void Consulta::executar()
{
    for (size_t i = 0; i < d->params.size(); ++i) {
        if (!d->params[i].definido) {
            const QString nome = d->prep.nomes[qsizetype(i)];
            throw ErroUsoBanco(nome.isEmpty()
                ? QStringLiteral("O parâmetro %1 do comando SQL ficou sem valor.").arg(i + 1)
                : QStringLiteral("O parâmetro \"%1\" do comando SQL ficou sem valor.").arg(nome));
        }
    }
    Transacao& tr = d->tr;
    tr.iniciar();
    d->linhas.clear();
    d->nomesCampos.clear();
    d->atual = 0;
    d->afetadas = 0;
    const QByteArray sql = d->prep.sql.toUtf8();

    fb::chamar([&](ThrowStatusWrapper* st) {
        IStatement* stmt = tr.conexao().anexo()->prepare(st, tr.handle(), 0, sql.constData(), SQL_DIALECT_V6,
                                                         IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata* entrada = nullptr;
        IMessageMetadata* saida = nullptr;
        IMessageMetadata* metaEntrada = nullptr;
        auto liberar = [&] {
            if (entrada) entrada->release();
            if (metaEntrada) metaEntrada->release();
            if (saida) saida->release();
            stmt->release();
        };
        try {
            metaEntrada = stmt->getInputMetadata(st);
            if (metaEntrada->getCount(st) != d->params.size())
                throw ErroUsoBanco(QStringLiteral("O comando SQL espera %1 parâmetro(s) e recebeu %2.")
                                       .arg(metaEntrada->getCount(st))
                                       .arg(d->params.size()));
            std::vector<unsigned char> bufEntrada;
            std::vector<QByteArray> textos;
            entrada = d->montarEntrada(st, metaEntrada, bufEntrada, textos);
            saida = stmt->getOutputMetadata(st);
            const unsigned colunas = saida->getCount(st);
            for (unsigned c = 0; c < colunas; ++c)
                d->nomesCampos << QString::fromUtf8(saida->getAlias(st, c)).toUpper();
            std::vector<unsigned char> bufSaida(saida->getMessageLength(st));
            const unsigned tipo = stmt->getType(st);
            if (tipo == isc_info_sql_stmt_select || tipo == isc_info_sql_stmt_select_for_upd) {
                IResultSet* rs = stmt->openCursor(st, tr.handle(), entrada, bufEntrada.data(), saida, 0);
                try {
                    while (rs->fetchNext(st, bufSaida.data()) == IStatus::RESULT_OK) {
                        std::vector<Valor> linha;
                        linha.reserve(colunas);
                        for (unsigned c = 0; c < colunas; ++c)
                            linha.push_back(d->lerCampo(st, saida, c, bufSaida.data()));
                        d->linhas.push_back(std::move(linha));
                    }
                    rs->close(st);
                } catch (...) {
                    rs->release();
                    throw;
                }
            } else {
                stmt->execute(st, tr.handle(), entrada, bufEntrada.data(), colunas ? saida : nullptr,
                              colunas ? bufSaida.data() : nullptr);
                if (colunas) {
                    std::vector<Valor> linha;
                    for (unsigned c = 0; c < colunas; ++c)
                        linha.push_back(d->lerCampo(st, saida, c, bufSaida.data()));
                    d->linhas.push_back(std::move(linha));
                }
                d->afetadas = qint64(stmt->getAffectedRecords(st));
            }
        } catch (...) {
            liberar();
            throw;
        }
        liberar();
    });
}

int Consulta::quantidadeDeLinhas() const noexcept { return int(d->linhas.size()); }

const std::vector<Valor>& Consulta::linha(int i) const
{
    if (i < 0 || size_t(i) >= d->linhas.size())
        throw ErroUsoBanco(QStringLiteral("Linha %1 fora do resultado.").arg(i));
    return d->linhas[size_t(i)];
}

bool Consulta::eof() const noexcept { return size_t(d->atual) >= d->linhas.size(); }
void Consulta::proximo() noexcept { if (!eof()) ++d->atual; }

int Consulta::indiceDoCampo(const QString& nome) const { return int(d->nomesCampos.indexOf(nome.toUpper())); }
QStringList Consulta::nomesDosCampos() const { return d->nomesCampos; }
qint64 Consulta::linhasAfetadas() const noexcept { return d->afetadas; }

const Valor& Consulta::campo(int coluna) const
{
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

} // namespace kalvo::db
