/*
 * Prepares and shows the receipts for a single payment and for a batch, as first or second copies.
 * The public functions open the receipt row, and Preparar adds the customer and company data,
 * loads the layout and runs the report engine. For a second copy the original date and user are
 * read first, and the date is stamped onto the layout before the engine sees it. Everything goes
 * through Dados, which must exist before any of these calls except the stamping itself.
 */
#include "people/telas/uReciboReceber.h"

#include "base/Excecoes.h"
#include "base/TextoBR.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/ConsultaDados.h"
#include "platform/report/LayoutRelatorio.h"
#include "platform/report/MotorRelatorio.h"
#include "platform/report/ServicosRelatorio.h"
#include "shell/uPreviaRelatorio.h"

#include <QTime>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Financeiro");

// The left join keeps a customer whose city code is empty or unknown; CIDADE is then null.
const char* const kSqlCliente =
    "select p.CODIGO, p.RAZAO, p.CNPJ, p.ENDERECO, p.NUMERO, p.BAIRRO, p.MUNICIPIO, p.CEP, p.UF, p.FONE1, p.CODMUN, "
    "ci.DESCRICAO as CIDADE from PESSOA p left join CIDADE ci on ci.CODIGO = p.CODMUN where p.CODIGO = :C";

// The receipt row with the values the form computes: the balance with interest and
// "Valor à Receber" as they stood when it was taken.
const char* const kSqlRecibo =
    "select r.CODIGO, r.FKRECEBER, r.DATA, r.VALOR_PARCELA, r.PERC_JUROS, r.JUROS, r.PERC_DESCONTO, r.DESCONTO, "
    "r.VALOR_RECEBIDO, r.NUMERO_CHEQUE, r.FKCLIENTE, "
    "r.VALOR_PARCELA + coalesce(r.JUROS, 0) as SALDO_C_JUROS, "
    "r.VALOR_PARCELA + coalesce(r.JUROS, 0) - coalesce(r.DESCONTO, 0) as TSALDO, "
    "c.DOC, c.DTVENCIMENTO, c.VL_RESTANTE, c.FKCLIENTE as CLIENTE_TITULO, f.DESCRICAO as FORMA "
    "from CRRECEBIMENTO r join CRECEBER c on c.CODIGO = r.FKRECEBER "
    "left join FORMA_PAGAMENTO f on f.CODIGO = r.FK_FORMA_PGTO where r.CODIGO = :C";

// Takes the whole batch row, so the layout can use any of its columns.
const char* const kSqlLote =
    "select l.*, f.DESCRICAO as FORMA from CRRECEBIMENTO_LOTE l left join FORMA_PAGAMENTO f on f.CODIGO = l.FK_FPG "
    "where l.CODIGO = :C";

// Who took a payment and when. The readers below fill it by position, so the order of the fields
// matters.
struct Leitura {
    QDate data;
    QString login;
    qint64 titulo = 0;
};

// Common path of both receipts. The caller hands over recibo already opened and checked for a row.
// An invalid segundaVia means a first copy.
TRelatorioPreparado Preparar(const QString& modelo, db::ConsultaDados& recibo, qint64 cliente, const QString& usuario,
                             const QDate& segundaVia)
{
    TLayoutRelatorio layout;
    CarregarLayoutOuFalhar(layout, modelo);
    // The stamp must go in before motor.Preparar, which would otherwise replace [DATE] and [TIME]
    // with the current moment. The layout is local, so the stamp does not carry over to the next
    // receipt.
    if (segundaVia.isValid())
        MarcarSegundaVia(layout, segundaVia);
    auto& tr = Dados->Transacao();
    db::ConsultaDados clientes(tr, QString::fromLatin1(kSqlCliente));
    clientes.param(QStringLiteral("C"), cliente);
    clientes.abrir();
    db::ConsultaDados empresa(tr, QStringLiteral("select * from EMPRESA where CODIGO = :E"));
    empresa.param(QStringLiteral("E"), Dados->idEmpresa);
    empresa.abrir();
    TMotorRelatorio motor;
    // These are the dataset names offered to the engine, so the layouts have to refer to them
    // exactly so.
    motor.OferecerDados(QStringLiteral("frxDBRecibo"), recibo);
    motor.OferecerDados(QStringLiteral("frxDBClientes"), clientes);
    motor.OferecerDados(QStringLiteral("frxDBEmpresa"), empresa);
    // A second copy passes the login of the original payment; an empty name falls back to
    // Dados->vUsuario.
    const QString quem = usuario.isEmpty() ? Dados->vUsuario : usuario;
    motor.AoObterValor = [quem](const QString& nome) -> std::optional<QString> {
        if (nome.compare(QLatin1String("CAIXA"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("CAIXA GERAL");
        if (nome.compare(QLatin1String("USUARIO"), Qt::CaseInsensitive) == 0)
            return quem;
        // What a second copy replaces with its stamp.
        if (nome.compare(QLatin1String("DATE"), Qt::CaseInsensitive) == 0)
            return QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
        if (nome.compare(QLatin1String("TIME"), Qt::CaseInsensitive) == 0)
            return QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
        // Tells the engine that this handler has no value for the name.
        return std::nullopt;
    };
    return motor.Preparar(layout);
}

// A handler set in LigacoesReciboReceber takes the place of the preview window.
void Exibir(const TRelatorioPreparado& r, const QString& titulo)
{
    if (auto& exibir = LigacoesReciboReceber().Exibir)
        exibir(r, titulo);
    else
        TfrmPreviaRelatorio::Exibir(r, titulo);
}

// Reads the original date and user for a second copy. The left join lets a payment without a known
// user through, with an empty login; a missing payment throws.
Leitura LerRecebimento(qint64 recebimento)
{
    db::ConsultaDados q(Dados->Transacao(), QStringLiteral(
        "select r.FKRECEBER, r.DATA, u.LOGIN from CRRECEBIMENTO r left join USUARIOS u on u.CODIGO = r.FKUSUARIO "
        "where r.CODIGO = :CODIGO"));
    q.param(QStringLiteral("CODIGO"), recebimento);
    q.abrir();
    if (q.vazio())
        throw Exception(QStringLiteral("O recebimento %1 não foi encontrado. Atualize a lista e tente de novo.").arg(recebimento));
    return {q.campo(QStringLiteral("DATA")).comoData(), q.campo(QStringLiteral("LOGIN")).comoTexto().trimmed(),
            q.campo(QStringLiteral("FKRECEBER")).comoInteiro()};
}

// Same reading for a batch. The title stays 0 because no single title is read for a batch.
Leitura LerLote(qint64 lote)
{
    db::ConsultaDados q(Dados->Transacao(), QStringLiteral(
        "select l.DATA, u.LOGIN from CRRECEBIMENTO_LOTE l left join USUARIOS u on u.CODIGO = l.FK_USUARIO "
        "where l.CODIGO = :CODIGO"));
    q.param(QStringLiteral("CODIGO"), lote);
    q.abrir();
    if (q.vazio())
        throw Exception(QStringLiteral("O lote de recebimento %1 não foi encontrado. Atualize a lista e tente de novo.").arg(lote));
    return {q.campo(QStringLiteral("DATA")).comoData(), q.campo(QStringLiteral("LOGIN")).comoTexto().trimmed(), 0};
}

} // namespace

// Shared and changeable: a handler set here affects every later receipt until it is replaced.
TLigacoesReciboReceber& LigacoesReciboReceber()
{
    static TLigacoesReciboReceber ligacoes;
    return ligacoes;
}

// Replaces each text object that holds [DATE] or [TIME] with the stamp and returns how many were
// changed. For 5 March 2024 the text becomes "RECEBIDO EM 05/03/2024 - 2ª VIA".
int MarcarSegundaVia(TLayoutRelatorio& relatorio, const QDate& data)
{
    const QString marca = QStringLiteral("RECEBIDO EM ") + data.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" - 2ª VIA");
    int marcados = 0;
    // A lambda cannot call itself by name, so it receives itself as self to descend into nested
    // header and footer bands.
    auto marcar = [&](auto& self, std::vector<TBandaLayout>& bandas) -> void {
        for (TBandaLayout& b : bandas) {
            for (TObjetoLayout& o : b.objetos) {
                const QString t = o.texto.toUpper();
                if (o.tipo == TTipoObjeto::Texto && (t.contains(QLatin1String("[DATE]")) || t.contains(QLatin1String("[TIME]")))) {
                    // The whole text is replaced, not just the placeholder, so an object with both
                    // [DATE] and [TIME] gets one stamp and counts once.
                    o.texto = marca;
                    ++marcados;
                }
            }
            self(self, b.cabecalho);
            self(self, b.rodape);
        }
    };
    marcar(marcar, relatorio.bandas);
    // A layout with no place for the stamp is only logged; the receipt is still produced.
    if (marcados == 0)
        LogAviso(kArea, QStringLiteral("segunda via do recibo sem a marca"), QStringLiteral("o modelo nao tem [DATE] nem [TIME]"));
    return marcados;
}

TRelatorioPreparado PrepararReciboBaixa(qint64 recebimento, const QString& usuario, const QDate& segundaVia)
{
    // With VALOR_PARCELA 100, JUROS 5 and DESCONTO 10, the query gives SALDO_C_JUROS 105 and
    // TSALDO 95; null interest or discount counts as 0.
    db::ConsultaDados recibo(Dados->Transacao(), QString::fromLatin1(kSqlRecibo));
    recibo.param(QStringLiteral("C"), recebimento);
    recibo.abrir();
    if (recibo.vazio())
        throw Exception(QStringLiteral("O recebimento %1 não foi encontrado. Atualize a lista e tente de novo.").arg(recebimento));
    // The customer is taken from the title, not from the payment's own FKCLIENTE, which the query
    // also returns.
    const qint64 cliente = recibo.campo(QStringLiteral("CLIENTE_TITULO")).comoInteiro();
    return Preparar(kReciboBaixa, recibo, cliente, usuario, segundaVia);
}

// The customer comes from the caller and is not looked up in the batch row.
TRelatorioPreparado PrepararReciboLote(qint64 lote, qint64 cliente, const QString& usuario, const QDate& segundaVia)
{
    db::ConsultaDados recibo(Dados->Transacao(), QString::fromLatin1(kSqlLote));
    recibo.param(QStringLiteral("C"), lote);
    recibo.abrir();
    if (recibo.vazio())
        throw Exception(QStringLiteral("O lote de recebimento %1 não foi encontrado. Atualize a lista e tente de novo.").arg(lote));
    return Preparar(kReciboBaixaLote, recibo, cliente, usuario, segundaVia);
}

void MostrarReciboBaixa(qint64 recebimento)
{
    Exibir(PrepararReciboBaixa(recebimento), QStringLiteral("Recibo"));
}

void MostrarReciboLote(qint64 lote, qint64 cliente)
{
    Exibir(PrepararReciboLote(lote, cliente), QStringLiteral("Recibo"));
}

// Reissues a receipt with its original user and date. The first log entry is written before any
// reading, so a failed attempt leaves a trace too; the second comes only once the receipt has been
// prepared.
void SegundaViaBaixa(qint64 recebimento)
{
    LogPasso(kArea, QStringLiteral("segunda via do recibo"), QStringLiteral("recebimento %1").arg(recebimento));
    const Leitura l = LerRecebimento(recebimento);
    const TRelatorioPreparado r = PrepararReciboBaixa(recebimento, l.login, l.data);
    LogInfo(kArea, QStringLiteral("segunda via do recibo"),
            QStringLiteral("recebimento %1 | titulo %2 | recebido em %3 por %4")
                .arg(recebimento).arg(l.titulo).arg(FormatarData(l.data), l.login));
    Exibir(r, QStringLiteral("Recibo - 2ª via"));
}

// Follows the same order as SegundaViaBaixa, so a missing batch throws in LerLote before any
// layout is loaded.
void SegundaViaLote(qint64 lote, qint64 cliente)
{
    LogPasso(kArea, QStringLiteral("segunda via do recibo do lote"), QStringLiteral("lote %1").arg(lote));
    const Leitura l = LerLote(lote);
    const TRelatorioPreparado r = PrepararReciboLote(lote, cliente, l.login, l.data);
    LogInfo(kArea, QStringLiteral("segunda via do recibo do lote"),
            QStringLiteral("lote %1 | cliente %2 | recebido em %3 por %4").arg(lote).arg(cliente).arg(FormatarData(l.data), l.login));
    Exibir(r, QStringLiteral("Recibo - 2ª via"));
}

} // namespace kalvo
