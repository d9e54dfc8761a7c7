/*
 * Turns receivable titles into a prepared carnê and shows it. The caller's query is filled either
 * from the browser's filter or from one sale's instalments. VisualizarCarne logs the request, has
 * PrepararCarne run the dataset through the report engine and passes the result to the bound
 * Exibir, or to the preview when none is bound.
 */
#include "people/telas/uCarneReceber.h"

#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "people/uRegrasConsReceber.h"
#include "platform/db/ConsultaDados.h"
#include "platform/report/LayoutRelatorio.h"
#include "platform/report/MotorRelatorio.h"
#include "platform/report/ServicosRelatorio.h"
#include "shell/uPreviaRelatorio.h"

namespace kalvo {

TLigacoesCarneReceber& LigacoesCarneReceber()
{
    static TLigacoesCarneReceber l;
    return l;
}

QString ArquivoDoCarne(TModeloCarne modelo)
{
    return modelo == TModeloCarne::A4 ? QStringLiteral("Relatorio\\Carne.fr3")
                                      : QStringLiteral("Relatorio\\CarneBobina.fr3");
}

// An index outside its table leaves that name empty instead of reading past the end: -1 and -1
// give " SITUAÇÃO: | ORDENADO: ".
QString ParametroDoCarne(int situacao, int colunaDaOrdem)
{
    const QString cartao =
        situacao >= 0 && situacao < kQtdCartoesReceber ? QString::fromUtf8(CartoesReceber()[situacao].nome) : QString();
    const QString coluna = colunaDaOrdem >= 0 && colunaDaOrdem < kQtdColunasReceber
                               ? QString::fromUtf8(ColunasReceber()[colunaDaOrdem].titulo)
                               : QString();
    return QStringLiteral(" SITUAÇÃO:") + cartao + QStringLiteral(" | ORDENADO: ") + coluna;
}

void AbrirTitulosMarcadosDoCarne(db::ConsultaDados& q, const TFiltroReceber& f)
{
    TCondicoesReceber c = CondicoesReceber(f);
    // Added to the filter's own conditions, so a marked title that the filter leaves out is not
    // printed.
    c.where += QStringLiteral(" and CR.FLAG = 'S'");
    q.fechar();
    q.definirSql(SqlDaListaReceber(f, c));
    for (const auto& p : c.parametros) {
        // Currency parameters carry their value in `moeda` and have a binder of their own; the
        // rest go through `valor`.
        if (p.moeda)
            q.paramMoeda(p.nome, *p.moeda);
        else
            q.param(p.nome, p.valor);
    }
    q.abrir();
}

void AbrirParcelasDoCarne(db::ConsultaDados& q, qint64 venda, const QString& cartao, int forma)
{
    q.fechar();
    // The left joins keep an instalment whose debtor or seller has no row.
    q.definirSql(QStringLiteral(
        "select CR.CODIGO, CR.DOC, CR.DATA, CR.DTVENCIMENTO, CR.VALOR, CR.VL_RESTANTE, P.RAZAO, V.NOME as VENDEDOR "
        "from CRECEBER CR left join PESSOA P on P.CODIGO = CR.FKCLIENTE "
        "left join VENDEDORES V on V.CODIGO = CR.ID_VENDEDOR "
        "where CR.FK_VENDA = :ID and CR.CARTAO = :CARTAO and CR.FPG_VENDA = :FORMA order by CR.CODIGO"));
    q.param(QStringLiteral("ID"), venda);
    q.param(QStringLiteral("CARTAO"), cartao);
    q.param(QStringLiteral("FORMA"), forma);
    q.abrir();
}

TRelatorioPreparado PrepararCarne(TModeloCarne modelo, const db::ConjuntoDados& titulos, const QString& parametro)
{
    TLayoutRelatorio layout;
    CarregarLayoutOuFalhar(layout, ArquivoDoCarne(modelo));
    // Declared before the engine, so this local dataset is still alive when the engine is
    // destroyed.
    db::ConsultaDados empresa(Dados->Transacao(), QStringLiteral("select * from EMPRESA where CODIGO = :E"));
    empresa.param(QStringLiteral("E"), Dados->idEmpresa);
    empresa.abrir();
    TMotorRelatorio motor;
    motor.OferecerDados(QStringLiteral("frxDBReceber"), titulos);
    motor.OferecerDados(QStringLiteral("frxDBEmpresa"), empresa);
    motor.AoObterValor = [parametro](const QString& nome) -> std::optional<QString> {
        if (nome.compare(QLatin1String("PARAMETRO"), Qt::CaseInsensitive) == 0)
            return parametro;
        // Other names get no value from here.
        return std::nullopt;
    };
    return motor.Preparar(layout);
}

void VisualizarCarne(TModeloCarne modelo, const db::ConjuntoDados& titulos, const QString& parametro)
{
    LogPasso(QStringLiteral("Financeiro"), QStringLiteral("carne"),
             QStringLiteral("%1 | %2 titulo(s)").arg(ArquivoDoCarne(modelo)).arg(titulos.quantidade()));
    const TRelatorioPreparado r = PrepararCarne(modelo, titulos, parametro);
    const QString titulo = QString::fromUtf8("Carnê");
    if (const auto& exibir = LigacoesCarneReceber().Exibir)
        exibir(r, titulo);
    else
        TfrmPreviaRelatorio::Exibir(r, titulo);
}

} // namespace kalvo
