/*
 * Turns the sale on the screen into papers: the company, the sale and its lines are read into
 * plain structs, the ticket builders make text of them, and ImprimirTickets saves and prints the
 * result. Both click handlers take the same path: Impl::Preparar, the question to the operator,
 * the reading, the printing, with a failure logged and shown instead of leaving the handler. The
 * print service is reached through the one shared object of LigacoesPedidosDaMesa, which must be
 * bound before a click for paper to come out; the files are written either way.
 */
#include "sale/tela/uPedidosNaTela.h"

#include "base/Excecoes.h"
#include "base/Programa.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "sale/tela/uTelaKalvo.h"
#include "sale/uTicketsDaMesa.h"
#include "sale/uVendaKalvo.h"
#include "shell/uDialogo.h"

#include <QFile>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Kalvo");

// A closed dataset, one with no row, a column that is not in it and a null value all give an empty
// text, so callers need no checks of their own.
QString Texto(const db::ConjuntoDados& c, const char* nome)
{
    const db::Campo* f = c.ativo() && !c.vazio() ? c.acharCampo(QString::fromLatin1(nome)) : nullptr;
    return f && !f->nulo() ? f->comoTexto() : QString();
}

// A file that cannot be opened is logged and not raised, so the paper still goes on to the
// printer.
void Salvar(const QString& caminho, const QStringList& texto)
{
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        LogErro(kArea, QStringLiteral("gravar o arquivo do pedido"), caminho + QStringLiteral(" | ") + f.errorString());
        return;
    }
    // Lines are joined with CRLF and one more closes the last: "A", "B" is written as A CRLF B
    // CRLF, and an empty list still writes one CRLF.
    f.write((texto.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
}

TEmpresaDoTicket EmpresaDoTicket()
{
    const auto& e = Dados->qryEmpresa();
    // Filled by position: the order here must follow the field order of TEmpresaDoTicket, and
    // since these are all texts the compiler would not notice a swap.
    return {Texto(e, "FANTASIA"), Texto(e, "ENDERECO"), Texto(e, "NUMERO"), Texto(e, "BAIRRO"),
            Texto(e, "CIDADE"),   Texto(e, "UF"),       Texto(e, "FONE")};
}

TVendaDoTicket VendaDoTicket(const db::ConjuntoDados& v)
{
    TVendaDoTicket r;
    r.Codigo = v.campo(QStringLiteral("CODIGO")).comoInteiro();
    r.Mesa = int(v.campo(QStringLiteral("FK_MESA")).comoInteiro());
    r.Emissao = v.campo(QStringLiteral("DATA_EMISSAO")).comoData();
    r.Subtotal = v.campo(QStringLiteral("SUBTOTAL")).comoMoeda();
    r.Desconto = v.campo(QStringLiteral("DESCONTO")).comoMoeda();
    r.Total = v.campo(QStringLiteral("TOTAL")).comoMoeda();
    r.Observacoes = Texto(v, "OBSERVACOES");
    r.Cliente = {Texto(v, "VIRTUAL_CLIENTE"), Texto(v, "VIRTUAL_ENDERECO"), Texto(v, "VIRTUAL_NUMERO"),
                 Texto(v, "VIRTUAL_COMPLEMENTO"), Texto(v, "VIRTUAL_BAIRRO"), Texto(v, "VIRTUAL_CELULAR")};
    return r;
}

// The sale's lines in the item list's order, with the products' kitchen and bar flags.
std::vector<TLinhaDoTicket> LinhasDoTicket(qint64 venda, qint64 soALinha = 0)
{
    // The left join keeps a line whose product is no longer in PRODUTO; its description and flags
    // then come back null. CODIGO settles the order of lines that share the same ITEM.
    db::Consulta q(Dados->Transacao(),
                   QStringLiteral("select d.CODIGO, d.ID_PRODUTO, p.DESCRICAO, d.QTD, d.PRECO, d.VALOR_ITEM, "
                                  "d.OBSERVACAO, p.IMPCOZ, p.IMPBAR from VENDAS_DETALHE d "
                                  "left join PRODUTO p on p.CODIGO = d.ID_PRODUTO where d.FKVENDA = :V "
                                  "order by d.ITEM, d.CODIGO"));
    q.param(QStringLiteral("V"), venda);
    q.executar();
    std::vector<TLinhaDoTicket> r;
    for (; !q.eof(); q.proximo()) {
        // soALinha is the CODIGO of a VENDAS_DETALHE row, not a position or a product. With rows
        // 11, 12 and 13, soALinha 12 gives one element; the default 0 keeps all three.
        if (soALinha > 0 && q.campo(0).comoInteiro() != soALinha)
            continue;
        // Read by column number, so a change in the select's column order must be repeated here.
        // Column 0 serves the filter above and is not part of the ticket line.
        r.push_back({q.campo(1).comoInteiro(), q.campo(2).comoTexto(), q.campo(3).comoReal(), q.campo(4).comoMoeda(),
                     q.campo(5).comoMoeda(), q.campo(6).comoTexto(), q.campo(7).comoTexto().trimmed(),
                     q.campo(8).comoTexto().trimmed()});
    }
    return r;
}

struct TAjustesDosTickets {
    int colunas = 42;
    QString cozinha, bar;
};

// Looks the terminal up by name, whatever its letter case. With no row for it, the result is 42
// columns and two empty paths.
TAjustesDosTickets AjustesDosTickets()
{
    db::Consulta q(Dados->Transacao(), QStringLiteral("select COLUNAS, CAMINHO_COZINHA, CAMINHO_BAR from VENDAS_TERMINAIS "
                                                      "where upper(NOME) = upper(:NOME)"));
    q.param(QStringLiteral("NOME"), Dados->nometerminal);
    q.executar();
    TAjustesDosTickets a;
    if (q.eof())
        return a;
    // A null, zero or negative COLUNAS leaves the default of 42, so the ticket builder does not
    // get a width below 1 from here.
    if (!q.campo(0).nulo() && q.campo(0).comoInteiro() > 0)
        a.colunas = int(q.campo(0).comoInteiro());
    a.cozinha = q.campo(1).comoTexto().trimmed();
    a.bar = q.campo(2).comoTexto().trimmed();
    return a;
}

} // namespace

TLigacoesPedidosDaMesa& LigacoesPedidosDaMesa()
{
    // One instance for the whole program, returned by reference: what is assigned at start-up is
    // what ImprimirTickets finds later.
    static TLigacoesPedidosDaMesa l;
    return l;
}

void ImprimirTickets(const std::vector<TTicketAImprimir>& tickets, const QString& pasta,
                     const std::function<void(const QString&, const QString&)>& mostrarErro)
{
    const auto& l = LigacoesPedidosDaMesa();
    for (const TTicketAImprimir& t : tickets) {
        // Saved before the printer is touched, so the file is there even when printing fails. The
        // two strings are simply joined: `pasta` must already end in a separator.
        Salvar(pasta + t.Arquivo, t.Texto);
        if (!l.Configurar || !l.Imprimir)
            continue;
        const QString qual = t.Arquivo + QStringLiteral(" | impressora ") +
                             (t.Impressora.isEmpty() ? QStringLiteral("do terminal") : t.Impressora);
        bool ativa = false;
        try {
            ativa = l.Configurar(t.Impressora);
        } catch (const std::exception& e) {
            // A port that does not open is a printer that is not there for the operator.
            LogErro(kArea, QStringLiteral("configurar a impressora do pedido"), qual + QStringLiteral(" | ") + MensagemDaExcecao(e));
        }
        // Reached both when Configurar answers false and when it raises. With three papers of
        // which the second interrupts, the first is printed, the second is only saved, and the
        // third is neither saved nor printed.
        if (!ativa) {
            LogErro(kArea, QStringLiteral("impressora do pedido inativa"), qual);
            if (t.FalhaInterrompe)
                throw Exception(kErroAoImprimir);
            if (mostrarErro)
                mostrarErro(QStringLiteral("Falha"), kErroAoImprimir);
            continue;
        }
        // An exception raised here is not caught in the loop: it ends the run and reaches the
        // caller, whatever FalhaInterrompe says.
        l.Imprimir(t.Texto);
    }
}

struct TPedidosNaTela::Impl {
    ITelaKalvo& tela;
    TVendaKalvo& venda;

    // The item list has a row; a record being edited is posted first.
    bool Preparar()
    {
        auto& itens = venda.qryItem();
        if (!Dados || venda.VendaCarregada() <= 0 || !itens.ativo() || itens.vazio())
            return false;
        // Posting and committing come before the ticket is read. They also come before the
        // question, so the edit is kept even when the operator then answers no.
        if (venda.qryVenda().editando()) {
            venda.qryVenda().gravar();
            Dados->ComitarConexao();
        }
        return true;
    }
};

TPedidosNaTela::TPedidosNaTela(ITelaKalvo& tela, TVendaKalvo& venda) : d(std::make_unique<Impl>(Impl{tela, venda}))
{
    // Defaults that the owner may replace, for instance to answer the question or fix the clock
    // without a window. The captured `this` stays valid because the object can be neither copied
    // nor moved.
    confirmar = [](const QString& titulo, const QString& texto) { return kalvo::Confirmar(titulo, texto); };
    mostrarErro = [this](const QString& titulo, const QString& texto) { d->tela.MostrarErro(titulo, texto); };
    agora = [] { return QDateTime::currentDateTime(); };
}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares it.
TPedidosNaTela::~TPedidosNaTela() = default;

void TPedidosNaTela::btnImprimirPedidosClick()
{
    // Preparar goes first so that the operator is not asked about a sale that has nothing to
    // print.
    if (!d->Preparar() || !confirmar(QStringLiteral(" Confirmação "), QStringLiteral("Deseja Imprimir Pedido?")))
        return;
    const QString modo = Dados->FTIpoKalvo;
    if (modo != kModoRestaurante && modo != kModoDelivery)
        return;
    try {
        const TAjustesDosTickets a = AjustesDosTickets();
        const TVendaDoTicket v = VendaDoTicket(d->venda.qryVenda());
        const auto linhas = LinhasDoTicket(v.Codigo);
        std::vector<TTicketAImprimir> tickets;
        // The restaurant mode may give several papers, with the kitchen and bar paths passed in.
        // Delivery gives exactly one: its empty printer means the terminal's own, and the false
        // makes an inactive printer a message, not an exception.
        if (modo == kModoRestaurante)
            tickets = TicketsDaMesa(EmpresaDoTicket(), v, linhas, a.colunas, a.cozinha, a.bar, Dados->TerminalCaixa, agora());
        else
            tickets.push_back({TicketDoDelivery(EmpresaDoTicket(), v, linhas, a.colunas, agora().time()), QString(),
                               kArquivoDoDelivery, false});
        ImprimirTickets(tickets, PastaDoPrograma(), mostrarErro);
        // The count is of papers handed over, including one whose printer was inactive and which
        // was only saved.
        LogInfo(kArea, QStringLiteral("pedido impresso"), QStringLiteral("venda %1 | %2 papeis").arg(v.Codigo).arg(tickets.size()));
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("imprimir pedido"), MensagemDaExcecao(e));
        mostrarErro(QStringLiteral("Falha"), MensagemDaExcecao(e));
    }
}

void TPedidosNaTela::btnImprimeItemClick()
{
    if (!d->Preparar() || !confirmar(QStringLiteral(" Confirmação "), QStringLiteral("Deseja Imprimir Item")))
        return;
    auto& itens = d->venda.qryItem();
    if (itens.linhaAtual() < 0)
        return;
    try {
        const TVendaDoTicket v = VendaDoTicket(d->venda.qryVenda());
        // The current grid row gives just the key; the line itself is read again from the
        // database. The list is empty when that row is not there for this sale, and then nothing
        // is printed.
        const auto linhas = LinhasDoTicket(v.Codigo, itens.campo(QStringLiteral("CODIGO")).comoInteiro());
        if (linhas.empty())
            return;
        ImprimirTickets({{TicketDoItem(EmpresaDoTicket(), v, linhas.front(), agora()), QString(), kArquivoDoPedido, false}},
                        PastaDoPrograma(), mostrarErro);
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("imprimir item"), MensagemDaExcecao(e));
        mostrarErro(QStringLiteral("Falha"), MensagemDaExcecao(e));
    }
}

} // namespace kalvo
