/*
 * Reads a closed sale from the database and prints its DAV receipt and product tickets on the cash
 * terminal's printer. LerDadosDoDav gathers everything into one TDadosDoDav, the builders of
 * uCupomPedido turn it into lines, and the printing functions save those lines to a text file
 * before trying the printer. The readers take the transaction as a parameter, whereas the printing
 * functions use the one in Dados. A printer that doesn't start is reported by a returned text or
 * just logged, while a missing sale raises.
 */
#include "checkout/cupom/uImpressaoPedido.h"

#include "base/Excecoes.h"
#include "base/Programa.h"
#include "base/TextoBR.h"
#include "catalogue/uSerieProduto.h"
#include "checkout/uRegrasCupomPedido.h"
#include "checkout/uRegrasPagamento.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"
#include "printing/posprinter/KvPosPrinter.h"
#include "printing/service/udmImpressao.h"

#include <QFile>
#include <QTime>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Impressao");

QString Agora()
{
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
}

// The configured name comes first and the computer's name stands in when it is empty. The result
// must match VENDAS_TERMINAIS.NOME for the columns to be found.
QString NomeDoTerminal()
{
    return Dados->nometerminal.isEmpty() ? TDados::Getcomputer() : Dados->nometerminal;
}

// The text written beside the program (CR LF lines), for a reprint by hand.
void GravarTextoDoCaixa(const QString& nome, const QStringList& texto)
{
    // Truncates, so the file holds the latest text alone. A file that can't be opened is passed
    // over, since this copy must not stop the printing.
    QFile f(PastaDoPrograma() + nome);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(texto.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
}

// Sets the printer up again on each call and answers whether it is ready. A missing module, a
// set-up that raises and a printer left inactive all give false; the exception is logged here and
// goes no further, so callers need to test just the result.
bool ImpressoraDoCaixaLigada()
{
    if (!DMImpressao)
        return false;
    try {
        DMImpressao->ConfiguraImpressora();
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("impressora do pedido nao ligou"), MensagemDaExcecao(e));
        return false;
    }
    return DMImpressao->KvPosPrinter1().Ativo();
}

} // namespace

// Returned as text because LerDadosDoDav needs it in two forms: converted to a number for the
// headings and as it stands for LarguraDoCupom.
QString ColunasDoTerminalDoCaixa()
{
    return db::LerValor(Dados->Transacao(), QStringLiteral("select COLUNAS from VENDAS_TERMINAIS where NOME = :N"),
                        [&](db::Consulta& q) { q.param(QStringLiteral("N"), NomeDoTerminal()); })
        .comoTexto();
}

QString ErroAoImprimirODav()
{
    return QStringLiteral("Erro ao imprimir!");
}

// The left join keeps a payment whose form is no longer in FORMA_PAGAMENTO; it comes with a null
// description instead of dropping out of the list.
std::vector<TPagamentoDoCupom> LerPagamentosDaVenda(db::Transacao& tr, qint64 venda)
{
    db::Consulta q(tr, QStringLiteral("select fp.DESCRICAO, v.VALOR from VENDAS_FPG v "
                                      "left join FORMA_PAGAMENTO fp on fp.CODIGO = v.ID_FORMA "
                                      "where v.VENDAS_MASTER = :V order by v.CODIGO"));
    q.param(QStringLiteral("V"), venda);
    q.executar();
    std::vector<TPagamentoDoCupom> r;
    for (; !q.eof(); q.proximo())
        r.push_back({q.campo(0).comoTexto(), q.campo(1).comoMoeda()});
    return r;
}

// Here the join is an inner one: an item counts when its product exists and has IMPRIME_TICKET =
// 'S'. The quantity is kept as read, and TextosDosTickets turns it into a number of copies.
std::vector<TTicketDoPedido> LerTicketsDaVenda(db::Transacao& tr, qint64 venda)
{
    db::Consulta q(tr, QStringLiteral("select vd.CODIGO, pro.DESCRICAO, vd.QTD from VENDAS_DETALHE vd "
                                      "join PRODUTO pro on pro.CODIGO = vd.ID_PRODUTO "
                                      "where vd.FKVENDA = :V and pro.IMPRIME_TICKET = 'S' order by vd.ITEM, vd.CODIGO"));
    q.param(QStringLiteral("V"), venda);
    q.executar();
    std::vector<TTicketDoPedido> r;
    for (; !q.eof(); q.proximo())
        r.push_back({q.campo(0).comoInteiro(), q.campo(1).comoTexto(), q.campo(2).comoReal()});
    return r;
}

// Fills the structure in steps: settings, sale, company, customer, items, payments and
// instalments. The sale comes first because its row gives the company and customer codes. A
// missing sale raises, while a missing company or customer leaves its fields empty and the receipt
// still comes out.
TDadosDoDav LerDadosDoDav(db::Transacao& tr, qint64 venda, const QString& colunas, bool terminalCaixa,
                          bool imprimirEndereco)
{
    TDadosDoDav d;
    d.Venda = venda;
    // Blank or non-numeric text converts to 0, while " 48 " gives 48.
    d.Colunas = colunas.trimmed().toInt();
    d.Largura = LarguraDoCupom(colunas);
    d.TerminalCaixa = terminalCaixa;
    d.ImprimirEndereco = imprimirEndereco;
    d.Hora = Agora();

    db::Consulta v(tr, QStringLiteral("select v.DATA_EMISSAO, v.SUBTOTAL, v.DESCONTO, v.TOTAL, v.TROCO, v.OBSERVACOES, "
                                      "v.ID_CLIENTE, v.FKEMPRESA, ve.NOME from VENDAS_MASTER v "
                                      "left join VENDEDORES ve on ve.CODIGO = v.FK_VENDEDOR where v.CODIGO = :V"));
    v.param(QStringLiteral("V"), venda);
    v.executar();
    if (v.vazia())
        throw Exception(QStringLiteral("Venda %1 não encontrada.").arg(venda));
    d.Emissao = FormatarData(v.campo(0).comoData());
    d.Subtotal = v.campo(1).comoMoeda();
    d.Desconto = v.campo(2).comoMoeda();
    d.Total = v.campo(3).comoMoeda();
    d.Troco = v.campo(4).comoMoeda();
    d.Observacoes = v.campo(5).comoTexto();
    const qint64 cliente = v.campo(6).comoInteiro();
    const qint64 empresa = v.campo(7).comoInteiro();
    d.Vendedor = v.campo(8).comoTexto();

    db::Consulta e(tr, QStringLiteral("select FANTASIA, ENDERECO, NUMERO, BAIRRO, CIDADE, UF, FONE from EMPRESA "
                                      "where CODIGO = :E"));
    e.param(QStringLiteral("E"), empresa);
    e.executar();
    if (!e.vazia()) {
        // The pointers follow the order of the select's columns, and the loop pairs them by
        // position. A column added or moved in the query must be matched here and in the loop's
        // limit.
        QString* campos[] = {&d.Empresa.Fantasia, &d.Empresa.Endereco, &d.Empresa.Numero, &d.Empresa.Bairro,
                             &d.Empresa.Cidade,   &d.Empresa.Uf,       &d.Empresa.Fone};
        for (int i = 0; i < 7; ++i)
            *campos[i] = e.campo(i).comoTexto();
    }

    db::Consulta c(tr, QStringLiteral("select CODIGO, RAZAO, CNPJ, ENDERECO, NUMERO, COMPLEMENTO, BAIRRO, MUNICIPIO, UF, "
                                      "CEP, FONE1, CELULAR1 from PESSOA where CODIGO = :C"));
    c.param(QStringLiteral("C"), cliente);
    c.executar();
    if (!c.vazia()) {
        d.Cliente.Codigo = c.campo(0).comoInteiro();
        // Paired by position as for the company, but shifted by one: column 0 is the numeric
        // CODIGO, so the first pointer takes column 1 and the last column 11.
        QString* campos[] = {&d.Cliente.Razao,  &d.Cliente.Cnpj,      &d.Cliente.Endereco, &d.Cliente.Numero,
                             &d.Cliente.Complemento, &d.Cliente.Bairro, &d.Cliente.Municipio, &d.Cliente.Uf,
                             &d.Cliente.Cep,    &d.Cliente.Fone1,     &d.Cliente.Celular1};
        for (int i = 0; i < 11; ++i)
            *campos[i] = c.campo(i + 1).comoTexto();
    }

    db::Consulta it(tr, QStringLiteral("select d.CODIGO, d.ID_PRODUTO, p.DESCRICAO, d.FK_GRADE, d.QTD, d.UNIDADE, d.PRECO, "
                                       "d.VDESCONTO, d.TOTAL, d.OBSERVACAO from VENDAS_DETALHE d "
                                       "left join PRODUTO p on p.CODIGO = d.ID_PRODUTO "
                                       "where d.FKVENDA = :V order by d.ITEM, d.CODIGO"));
    it.param(QStringLiteral("V"), venda);
    it.executar();
    for (; !it.eof(); it.proximo()) {
        TItemDoCupom i;
        i.Produto = it.campo(1).comoTexto();
        i.Descricao = it.campo(2).comoTexto();
        // The suffix is added for a grade code above 0, which leaves items without a grade with
        // the plain product description.
        if (const qint64 grade = it.campo(3).comoInteiro(); grade > 0)
            i.Descricao += Dados->SufixoGrade(0, grade);
        i.Qtd = it.campo(4).comoReal();
        i.Unidade = it.campo(5).comoTexto();
        i.Preco = it.campo(6).comoMoeda();
        i.Desconto = it.campo(7).comoMoeda();
        i.Total = it.campo(8).comoMoeda();
        i.Observacao = it.campo(9).comoTexto();
        // Looked up by the item row's own code, not the product's, so two lines of the same
        // product can show different serial numbers. This is one lookup per item.
        i.Serie = TSerieProduto::NumeroDoItemVenda(it.campo(0).comoInteiro());
        d.Itens.push_back(i);
    }

    // For a pre-sale terminal these stay zero and empty, and TextoDoDav has no line for them
    // there.
    if (terminalCaixa) {
        d.ValorPago = TotalRecebidoNaVenda(tr, venda);
        d.Pagamentos = LerPagamentosDaVenda(tr, venda);
    }
    // Read for either kind of terminal. The due-date order matters because LinhasDasParcelasDoDav
    // pairs neighbours on a line.
    db::Consulta p(tr, QStringLiteral("select cr.DTVENCIMENTO, cr.VALOR from CRECEBER cr where cr.FK_VENDA = :V "
                                      "order by cr.DTVENCIMENTO, cr.CODIGO"));
    p.param(QStringLiteral("V"), venda);
    p.executar();
    for (; !p.eof(); p.proximo())
        d.Parcelas.push_back({p.campo(0).comoData(), p.campo(1).comoMoeda()});
    return d;
}

// Reads, builds and prints in one call. An empty result means the text went to the printer,
// otherwise it is the message for the operator; a sale not found comes out as an exception
// instead.
QString ImprimirDAV(qint64 venda, bool imprimirEndereco)
{
    return ImprimirTextoDoDav(TextoDoDav(
        LerDadosDoDav(Dados->Transacao(), venda, ColunasDoTerminalDoCaixa(), Dados->TerminalCaixa, imprimirEndereco)));
}

QString ImprimirTextoDoDav(const QStringList& texto)
{
    // Saved before the printer is tried, so the text is on disk even when the printer doesn't
    // start.
    GravarTextoDoCaixa(QStringLiteral("caixa.txt"), texto);
    if (!ImpressoraDoCaixaLigada())
        return ErroAoImprimirODav();
    DMImpressao->ImprimeLogo();
    DMImpressao->ImprimeTexto(texto);
    return {};
}

void ImprimirTickets(qint64 venda)
{
    db::Transacao& tr = Dados->Transacao();
    const std::vector<TTicketDoPedido> itens = LerTicketsDaVenda(tr, venda);
    // Leaves before the larger read, and without touching file or printer, when no product of the
    // sale asks for a ticket.
    if (itens.empty())
        return;
    // Wanted here for the company, date, salesperson and columns; passing false for the terminal
    // skips the payment queries, which tickets don't use.
    const TDadosDoDav d = LerDadosDoDav(tr, venda, ColunasDoTerminalDoCaixa(), false, false);
    // The list is built once before the loop, so the tickets of a sale share the same time. Each
    // then overwrites ticket.txt and has the printer checked again before it prints.
    for (const QStringList& t : TextosDosTickets(d.Empresa, itens, d.Emissao, Agora(), d.Vendedor, d.Colunas)) {
        GravarTextoDoCaixa(QStringLiteral("ticket.txt"), t);
        if (ImpressoraDoCaixaLigada())
            DMImpressao->ImprimeTexto(t);
    }
}

} // namespace kalvo
