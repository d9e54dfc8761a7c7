/*
 * Lists the NFC-e and the sales of a period, and reprints the order receipt of one sale. The
 * filters rebind a query owned by the caller. The reprint first reads the sale into a result that
 * holds either printable data or the notice explaining the refusal; only with data does it build
 * the text, see that the printer is on and print. The reader gets company, columns and time as
 * arguments, while the printing function takes them from the global data module and the clock.
 */
#include "checkout/cupom/uReimpressao.h"

#include "base/Excecoes.h"
#include "base/TextoBR.h"
#include "checkout/cupom/uImpressaoPedido.h"
#include "checkout/uRegrasCupomPedido.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "printing/posprinter/KvPosPrinter.h"
#include "printing/service/udmImpressao.h"

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Reimpressao");

} // namespace

// Notes whose customer is missing stay in the list, with a null RAZAO.
QString SqlDasNFCeDoPeriodo()
{
    return QStringLiteral("select n.CODIGO, n.NUMERO, n.DATA_EMISSAO, p.RAZAO, n.TOTAL from NFCE_MASTER n "
                          "left join PESSOA p on p.CODIGO = n.ID_CLIENTE "
                          "where n.DATA_EMISSAO between :INICIO and :FIM and n.SITUACAO in ('T', 'O') "
                          "order by n.NUMERO desc");
}

// In SQL a null compared with 'C' is neither true nor false, so without the coalesce a sale with
// no SITUACAO would drop out of the list; with it, such a sale counts as not cancelled.
QString SqlDasVendasDoPeriodo()
{
    return QStringLiteral(
        "select v.CODIGO as NUMERO, v.DATA_EMISSAO, p.RAZAO, v.SITUACAO, v.TOTAL from VENDAS_MASTER v "
        "left join PESSOA p on p.CODIGO = v.ID_CLIENTE "
        "where v.DATA_EMISSAO between :INICIO and :FIM and coalesce(v.SITUACAO, '') <> 'C' "
        "and v.FKEMPRESA = :EMPRESA order by v.CODIGO desc");
}

void FiltrarNFCeDoPeriodo(db::ConsultaDados& q, const QDate& inicio, const QDate& fim)
{
    q.fechar();
    // The statement is replaced only when it differs, so filtering again just binds new dates. The
    // parameters belong to the statement and are therefore bound after it.
    if (q.sql() != SqlDasNFCeDoPeriodo())
        q.definirSql(SqlDasNFCeDoPeriodo());
    q.param(QStringLiteral("INICIO"), QVariant(inicio));
    q.param(QStringLiteral("FIM"), QVariant(fim));
    q.abrir();
}

// Keeps the order of the NFC-e filter (close, statement, parameters, open) and also binds the
// company, which the sales statement requires.
void FiltrarVendasDoPeriodo(db::ConsultaDados& q, const QDate& inicio, const QDate& fim, qint64 empresa)
{
    q.fechar();
    if (q.sql() != SqlDasVendasDoPeriodo())
        q.definirSql(SqlDasVendasDoPeriodo());
    q.param(QStringLiteral("INICIO"), QVariant(inicio));
    q.param(QStringLiteral("FIM"), QVariant(fim));
    q.param(QStringLiteral("EMPRESA"), QVariant(empresa));
    q.abrir();
}

// " 40 " gives 40, while "", "abc", "0" and "-5" all give 48.
int ColunasDaReimpressao(const QString& colunas)
{
    bool ok = false;
    const int w = colunas.trimmed().toInt(&ok);
    return ok && w > 0 ? w : 48;
}

// The refusals are tested in order: sale not found, cancelled, without items. Each returns at once
// with `Aviso` filled and `Dados` unset, so callers only need to test `Dados`.
TDavDaReimpressao LerDavDaReimpressao(db::Transacao& tr, qint64 venda, qint64 empresa, const QString& colunas,
                                      bool terminalCaixa, const QDateTime& agora)
{
    TDavDaReimpressao r;
    // The company is part of the condition, so a sale of another company gets the same answer as
    // one that does not exist.
    db::Consulta v(tr, QStringLiteral("select SITUACAO, TELA, HORA, OBSERVACOES from VENDAS_MASTER "
                                      "where CODIGO = :V and FKEMPRESA = :E"));
    v.param(QStringLiteral("V"), venda);
    v.param(QStringLiteral("E"), empresa);
    v.executar();
    if (v.vazia()) {
        r.Aviso = {TAvisoDaReimpressao::Info, QStringLiteral("Nada encontrado"),
                   QStringLiteral("Venda %1 não encontrada nesta empresa.").arg(venda)};
        return r;
    }
    if (v.campo(0).comoTexto().trimmed() == QLatin1String("C")) {
        r.Aviso = {TAvisoDaReimpressao::Aviso, QStringLiteral("Atenção"),
                   QStringLiteral("A venda %1 está CANCELADA. Reimpressão não permitida.").arg(venda)};
        return r;
    }
    // A sale made on the delivery screen is reprinted with the customer's address.
    const bool delivery = v.campo(1).comoTexto().trimmed().compare(QLatin1String("DELIVERY"), Qt::CaseInsensitive) == 0;
    const QString hora = v.campo(2).nulo() ? agora.time().toString(QStringLiteral("HH:mm:ss"))
                                           : v.campo(2).comoHora().toString(QStringLiteral("HH:mm:ss"));
    const QString observacoes = v.campo(3).comoTexto().trimmed();

    const int w = ColunasDaReimpressao(colunas);
    // The reader gets the checked width instead of the raw text, so a blank COLUNAS is read as 48.
    // The fields set below replace whatever the reader left in them.
    TDadosDoDav d = LerDadosDoDav(tr, venda, QString::number(w), terminalCaixa, delivery);
    d.Colunas = w;
    d.Hora = hora;
    d.Observacoes = observacoes;
    d.Reimpressao = agora.toString(QStringLiteral("dd/MM/yyyy HH:mm"));

    // The reprint lists the product's own description, without grade, remark or serial lines.
    d.Itens.clear();
    db::Consulta it(tr, QStringLiteral("select d.ID_PRODUTO, p.CODIGO, p.DESCRICAO, d.QTD, d.UNIDADE, d.PRECO, "
                                       "d.VDESCONTO, d.TOTAL from VENDAS_DETALHE d "
                                       "left join PRODUTO p on p.CODIGO = d.ID_PRODUTO "
                                       "where d.FKVENDA = :V order by d.ITEM, d.CODIGO"));
    it.param(QStringLiteral("V"), venda);
    it.executar();
    for (; !it.eof(); it.proximo()) {
        TItemDoCupom i;
        i.Produto = it.campo(0).comoTexto();
        // The test is on the product's own code: null there means the join found no product, so
        // item 15 prints as "PRODUTO 15". A product that exists keeps its description, even an
        // empty one.
        i.Descricao = it.campo(1).nulo() ? QStringLiteral("PRODUTO ") + i.Produto : it.campo(2).comoTexto();
        i.Qtd = it.campo(3).comoReal();
        i.Unidade = it.campo(4).comoTexto();
        i.Preco = it.campo(5).comoMoeda();
        i.Desconto = it.campo(6).comoMoeda();
        i.Total = it.campo(7).comoMoeda();
        d.Itens.push_back(i);
    }
    if (d.Itens.empty()) {
        r.Aviso = {TAvisoDaReimpressao::Aviso, QStringLiteral("Atenção"),
                   QStringLiteral("A venda %1 não possui itens.").arg(venda)};
        return r;
    }
    // The data enters the result only here, after the last refusal.
    r.Dados = std::move(d);
    return r;
}

// Without a terminal row the columns stay blank and the reader falls back to 48; without an open
// company row the company is the data module's idEmpresa. Errors from reading or printing go
// through to the caller; only those from switching the printer on are caught.
TAvisoDaReimpressao ReimprimirDAV(qint64 venda)
{
    QString colunas;
    const auto& t = Dados->qryTerminal();
    if (t.ativo() && !t.vazio())
        colunas = t.campo(QStringLiteral("COLUNAS")).valor().comoTexto();
    const auto& e = Dados->qryEmpresa();
    const qint64 empresa =
        e.ativo() && !e.vazio() ? e.campo(QStringLiteral("CODIGO")).valor().comoInteiro() : qint64(Dados->idEmpresa);
    const TDavDaReimpressao r = LerDavDaReimpressao(Dados->Transacao(), venda, empresa, colunas, Dados->TerminalCaixa,
                                                    QDateTime::currentDateTime());
    if (!r.Dados)
        return r.Aviso;
    const QStringList texto = TextoDoDav(*r.Dados);

    // The print module may be absent, so it is tested before its printer is asked; without it the
    // answer is the same failure as for a printer that stays off.
    bool ligada = DMImpressao && DMImpressao->KvPosPrinter1().Ativo();
    if (DMImpressao && !ligada) {
        try {
            DMImpressao->ConfiguraImpressora();
            // The state is read again because a configuration that raised no error does not prove
            // that the printer is on.
            ligada = DMImpressao->KvPosPrinter1().Ativo();
        } catch (const std::exception& erro) {
            LogErro(kArea, QStringLiteral("impressora do pedido nao ligou"), MensagemDaExcecao(erro));
        }
    }
    if (!ligada)
        return {TAvisoDaReimpressao::Erro, QStringLiteral("Falha"), ErroAoImprimirODav()};
    DMImpressao->ImprimeLogo();
    DMImpressao->ImprimeTexto(texto);
    LogInfo(kArea, QStringLiteral("pedido reimpresso"), QStringLiteral("venda=%1").arg(venda));
    return {};
}

} // namespace kalvo
