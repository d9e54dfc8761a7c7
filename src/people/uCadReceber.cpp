/*
 * Creates and edits receivable titles. Novo or Alterar prepares FTitulo, the form changes it, and
 * Gravar checks it and stores it through GravarUm, which handles both the insert and the update.
 * FAlterando selects between the two, and FFixos makes an update keep the original value and
 * customer. A new title can be repeated monthly; each repeat is stored as a title of its own with
 * a due date from VencimentosMensais.
 */
#include "people/uCadReceber.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "people/uTituloReceber.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "register/credit/uDevolucaoController.h"

#include <algorithm>

namespace kalvo {

namespace {

// Fits a day into a month that may be too short for it: day 31 becomes 30 in April. February stops
// at 28 even in a leap year, so day 30 gives 28/02 in 2024 as well.
QDate DiaNoMes(int ano, int mes, int dia)
{
    const QDate primeiro(ano, mes, 1);
    int limite = primeiro.daysInMonth();
    if (mes == 2)
        limite = std::min(limite, 28);
    return QDate(ano, mes, std::min(dia, limite));
}

// An empty text is stored as null, still typed as a string.
QVariant NuloSeVazio(const QString& s) { return s.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(s); }

} // namespace

// The first date is kept as given and the others follow month by month: 31/01/2024 with 4 gives
// 31/01, 28/02, 31/03 and 30/04. A count of 1 or less gives the first date alone, and an invalid
// date gives an empty list.
QList<QDate> VencimentosMensais(const QDate& vencimento, int vezes)
{
    QList<QDate> r;
    if (!vencimento.isValid())
        return r;
    r << vencimento;
    // Steps from the first of the month and takes the day from the original date each time, so a
    // short February does not pull the later dates down to 28.
    QDate mes(vencimento.year(), vencimento.month(), 1);
    for (int i = 1; i < vezes; ++i) {
        mes = mes.addMonths(1);
        r << DiaNoMes(mes.year(), mes.month(), vencimento.day());
    }
    return r;
}

// Answers the first problem found, in the order customer, document, due date, value, or nullopt
// when the title can be saved. A document of blanks counts as missing, and the value must be above
// zero.
std::optional<TRecusa> ConferirTitulo(const TTituloDigitado& t)
{
    const QString falta = QStringLiteral("Falta preencher");
    if (t.cliente <= 0)
        return TRecusa{falta, QStringLiteral("Digite o Cliente!")};
    if (t.doc.trimmed().isEmpty())
        return TRecusa{falta, QStringLiteral("Digite o Documento!")};
    if (!t.vencimento.isValid())
        return TRecusa{falta, QStringLiteral("Digite a data de vencimento!")};
    if (t.valor <= Currency())
        return TRecusa{falta, QStringLiteral("Digite o Valor!")};
    return std::nullopt;
}

TCadReceber::TCadReceber(TDados& dados) : FDados(dados) {}

void TCadReceber::Novo()
{
    FTitulo = {};
    FTitulo.data = QDate::currentDate();
    FAlterando = false;
    FFixos = false;
}

// All refusals come before FTitulo is changed, so a refused edit leaves the earlier state intact.
// The state is checked before permission is asked, so nobody is asked to authorize an edit that
// would be refused anyway.
void TCadReceber::Alterar(qint64 codigo, const std::function<bool(const QString&)>& autorizar)
{
    db::Consulta q(FDados.Transacao(), QStringLiteral(
        "select SITUACAO, DATA, DOC, HISTORICO, VALOR, FKCLIENTE, DTVENCIMENTO, TIPO, FK_VENDA, FK_NFE "
        "from CRECEBER where CODIGO = :C"));
    q.param(QStringLiteral("C"), codigo);
    q.executar();
    if (q.vazia())
        throw Exception(QStringLiteral("Título %1 não encontrado.").arg(codigo));
    const QString situacao = q.campo(0).comoTexto().trimmed();
    if (situacao == QLatin1String("P") || situacao == QLatin1String("T"))
        throw Exception(QStringLiteral("Não é permitido alterar contas baixadas Parcialmente ou Totalmente!"));
    // A supervisor passes without being asked. For others a missing callback counts as a refusal,
    // and the refusal is an EAbort, not an error with a text.
    if (!FDados.eSupervisor && !(autorizar && autorizar(QStringLiteral("Alterar um título em contas a receber."))))
        throw EAbort();
    FTitulo = {};
    FTitulo.codigo = codigo;
    FTitulo.data = q.campo(1).comoData();
    FTitulo.doc = q.campo(2).comoTexto();
    FTitulo.historico = q.campo(3).comoTexto();
    FTitulo.valor = q.campo(4).comoMoeda();
    FTitulo.cliente = q.campo(5).comoInteiro();
    FTitulo.vencimento = q.campo(6).comoData();
    FTitulo.tipo = q.campo(7).comoTexto().trimmed();
    // An edit concerns one title; repeats are created only for new ones.
    FTitulo.repetir = 1;
    FValorOriginal = FTitulo.valor;
    FClienteOriginal = FTitulo.cliente;
    // A title that came from a sale or an invoice keeps its value and customer. The originals
    // saved above are what GravarUm writes back, whatever the form holds.
    FFixos = q.campo(8).comoInteiro() > 0 || q.campo(9).comoInteiro() > 0;
    FAlterando = true;
}

// Expects to run inside an atomic unit opened by the caller, as Gravar does for the title and for
// each repeat. Answers the new code, or t.codigo unchanged for an update.
qint64 TCadReceber::GravarUm(const TTituloDigitado& t, bool novo)
{
    qint64 codigo = t.codigo;
    auto& tr = FDados.Transacao();
    InserirComCodigoNovo(FDados, QStringLiteral("titulo a receber"), [&] {
        const bool boleto = t.tipo == QLatin1String("B");
        if (novo) {
            // Drawn inside the lambda, so each run of the insert takes its own number.
            codigo = FDados.Numerador(QStringLiteral("CRECEBER"), QStringLiteral("CODIGO"));
            db::Consulta i(tr, QStringLiteral(
                "insert into CRECEBER (CODIGO, DATA, FKEMPRESA, DOC, HISTORICO, VALOR, FKCLIENTE, DTVENCIMENTO, TIPO, "
                "REMESSA, REMESSA_REENVIAR, DESCONTO, JUROS, VRECEBIDO, VL_RESTANTE, SITUACAO, FK_USUARIO) values "
                "(:CODIGO, :DATA, :EMPRESA, :DOC, :HIST, :VALOR, :CLIENTE, :VENC, :TIPO, 'N', 'S', 0, 0, 0, :VALOR, 'A', "
                ":USUARIO)"));
            // VALOR fills two columns, so a new title starts with its whole value as balance.
            // Document and history are put in capitals before being cut to 15 and 50 characters,
            // because capitals can lengthen a text: "ß" becomes "SS".
            i.param(QStringLiteral("CODIGO"), codigo)
                .param(QStringLiteral("DATA"), t.data)
                .param(QStringLiteral("EMPRESA"), FDados.idEmpresa)
                .param(QStringLiteral("DOC"), t.doc.toUpper().left(15))
                .param(QStringLiteral("HIST"), t.historico.toUpper().left(50))
                .paramMoeda(QStringLiteral("VALOR"), t.valor)
                .param(QStringLiteral("CLIENTE"), t.cliente)
                .param(QStringLiteral("VENC"), t.vencimento)
                .param(QStringLiteral("TIPO"), NuloSeVazio(t.tipo))
                .param(QStringLiteral("USUARIO"), FDados.idUsuario);
            i.executar();
        } else {
            // What finished returns abated stays out of the balance.
            db::Consulta u(tr, QStringLiteral(
                "update CRECEBER set DATA = :DATA, DOC = :DOC, HISTORICO = :HIST, VALOR = :VALOR, FKCLIENTE = :CLIENTE, "
                "DTVENCIMENTO = :VENC, TIPO = :TIPO, VL_RESTANTE = :VALOR - coalesce(VRECEBIDO, 0) - :ABATIDO "
                "where CODIGO = :CODIGO"));
            // The balance is rebuilt from the value: 100.00 with nothing received and 30.00 abated
            // leaves 70.00. With FFixos set, the balance also follows the original value, since
            // both use the same parameter.
            u.param(QStringLiteral("DATA"), t.data)
                .param(QStringLiteral("DOC"), t.doc.toUpper().left(15))
                .param(QStringLiteral("HIST"), t.historico.toUpper().left(50))
                .paramMoeda(QStringLiteral("VALOR"), FFixos ? FValorOriginal : t.valor)
                .param(QStringLiteral("CLIENTE"), FFixos ? FClienteOriginal : t.cliente)
                .param(QStringLiteral("VENC"), t.vencimento)
                .param(QStringLiteral("TIPO"), NuloSeVazio(t.tipo))
                .paramMoeda(QStringLiteral("ABATIDO"), TDevolucaoController::AbatimentoDeDevolucaoVenda(codigo))
                .param(QStringLiteral("CODIGO"), codigo);
            u.executar();
        }
        if (boleto && novo) {
            db::Consulta b(tr, QStringLiteral("update CRECEBER set ID_CBR_REMESSA_UUID = null, REMESSA_REENVIAR = 'S', "
                                              "REMESSA = 'N' where CODIGO = :C"));
            b.param(QStringLiteral("C"), codigo);
            b.executar();
        }
    });
    return codigo;
}

// The title itself is saved in one unit and each repeat in a unit of its own, after the first has
// finished. The code answered is that of the first title, not of a repeat.
qint64 TCadReceber::Gravar()
{
    if (const auto r = ConferirTitulo(FTitulo))
        throw Exception(r->texto);
    const bool novo = !FAlterando;
    qint64 codigo = 0;
    FDados.GravarAtomico(QStringLiteral("titulo a receber"), [&] {
        codigo = GravarUm(FTitulo, novo);
        // The number is drawn and stored under the company's lock, in this same unit.
        if (FTitulo.tipo == QLatin1String("B"))
            FDados.UpdateTipoBoleto(codigo);
    });
    if (novo) {
        // The count is held between 1 and 1000, so 0 or a negative number still means one title.
        const auto datas = VencimentosMensais(FTitulo.vencimento, std::clamp(FTitulo.repetir, 1, 1000));
        // Starts at 1 because the first date belongs to the title already saved above.
        for (int i = 1; i < datas.size(); ++i) {
            TTituloDigitado t = FTitulo;
            // A repeat is entered with today's date even when the first title was given another
            // one; only the due date and this date differ from the original.
            t.data = QDate::currentDate();
            t.vencimento = datas[i];
            // Repeats get their boleto number when the boletos are issued.
            FDados.GravarAtomico(QStringLiteral("titulo a receber repetido"), [&] { GravarUm(t, true); });
        }
    }
    LogInfo(QStringLiteral("Financeiro"), novo ? QStringLiteral("titulo a receber lancado") : QStringLiteral("titulo a receber alterado"),
            QStringLiteral("titulo %1 | repeticoes %2").arg(codigo).arg(novo ? FTitulo.repetir : 1));
    return codigo;
}

} // namespace kalvo
