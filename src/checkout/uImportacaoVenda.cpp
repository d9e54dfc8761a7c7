/*
 * Brings a document back into the sale screen, either by reopening a stored sale or by copying a
 * quote or pre-sale into the sale that is open. Reopening checks the sale's state, its NFC-e and
 * its returns, then reverses the finance and puts the sale back to open in one atomic write.
 * Copying locks and reads the source, picks the lines the stock allows, inserts them with their
 * stock movement, recomputes the totals and marks the source as imported, also in one write. Both
 * paths return a TResultadoImportacao whose messages the caller shows and whose fechar is set once
 * the import has run through. Refusals come back as messages or, for some states of a reopened
 * sale, as exceptions.
 */
#include "checkout/uImportacaoVenda.h"

#include "base/Currency.h"
#include "base/Excecoes.h"
#include "base/TextoBR.h"
#include "catalogue/uDMEstoque.h"
#include "checkout/uFechaVenda.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "sale/uVendaKalvo.h"

#include <algorithm>
#include <cmath>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Kalvo");
const QString kSucesso = QStringLiteral("Importação realizada com sucesso!");

using Tipo = TMensagemImportacao::Tipo;

// One line of the source, with what the copy reads of its product.
struct TLinhaDaFonte {
    qint64 produto = 0;
    int grade = 0;
    double qtd = 0, qtdAtual = 0;
    Currency preco, desconto, eMedio, prCusto, prVenda;
    bool servico = false, serial = false, kit = false;
    QString descricao, unidade, codBarra;
};

// The source document, read again inside the write.
struct TFonte {
    bool achou = false;
    QString observacoes;
    qint64 vendedor = 0, cliente = 0;
    Currency desconto;
    std::vector<TLinhaDaFonte> linhas;
};

// Read from the table through the given transaction. Any value but S, null included, lets stock go
// negative, and then LinhasACopiar checks no quantity.
bool Bloqueia(db::Transacao& tr)
{
    return db::LerValor(tr, QStringLiteral("select BLOQUEAR_ESTOQUE_NEGATIVO from EMPRESA where CODIGO = :E"),
                        [](db::Consulta& q) { q.param(QStringLiteral("E"), Dados->idEmpresa); })
               .comoTexto()
               .trimmed() == u"S";
}

// The case expression sorts the current company's record first; without one, the first record of
// another company serves.
qint64 ClientePadrao(db::Transacao& tr)
{
    return db::LerValor(tr, QStringLiteral("select first 1 CLIENTE_PADRAO from VENDAS_PARAMETROS "
                                           "order by case when EMPRESA = :E then 0 else 1 end"),
                        [](db::Consulta& q) { q.param(QStringLiteral("E"), Dados->idEmpresa); })
        .comoInteiro();
}

// Counts item rows whatever their SITUACAO, so a cancelled item also makes the sale count as
// filled.
qint64 ItensDaVenda(db::Transacao& tr, qint64 venda)
{
    return db::LerValor(tr, QStringLiteral("select count(*) from VENDAS_DETALHE where FKVENDA = :V"),
                        [&](db::Consulta& q) { q.param(QStringLiteral("V"), venda); })
        .comoInteiro();
}

// The product columns every source joins in the same order after its own five.
const char* const kColunasDoProduto =
    "coalesce(p.QTD_ATUAL, 0), coalesce(p.SERVICO, 'N'), coalesce(p.SERIAL, 'N'), coalesce(p.DESCRICAO, ''), "
    "p.UNIDADE, p.CODBARRA, coalesce(p.E_MEDIO, 0), coalesce(p.PR_CUSTO, 0), coalesce(p.PR_VENDA, 0), "
    "coalesce(p.COMPOSICAO, 'N'), coalesce(p.FABRICADO, 'N')";

// The fields are read by position: 0 to 4 are the source's own columns (product, grade, quantity,
// price, discount) and 5 to 15 those of kColunasDoProduto. A change to either list must be carried
// over to the indexes here, and the query must take its document code as :C.
std::vector<TLinhaDaFonte> LerLinhas(db::Transacao& tr, const QString& sql, qint64 codigo)
{
    db::Consulta q(tr, sql);
    q.param(QStringLiteral("C"), codigo);
    std::vector<TLinhaDaFonte> r;
    for (q.executar(); !q.eof(); q.proximo()) {
        TLinhaDaFonte l;
        l.produto = q.campo(0).comoInteiro();
        l.grade = int(q.campo(1).comoInteiro());
        l.qtd = q.campo(2).comoReal();
        l.preco = q.campo(3).comoMoeda();
        l.desconto = q.campo(4).comoMoeda();
        l.qtdAtual = q.campo(5).comoReal();
        l.servico = q.campo(6).comoTexto().trimmed() == u"S";
        l.serial = q.campo(7).comoTexto().trimmed() == u"S";
        l.descricao = q.campo(8).comoTexto();
        l.unidade = q.campo(9).comoTexto();
        l.codBarra = q.campo(10).comoTexto();
        l.eMedio = q.campo(11).comoMoeda();
        l.prCusto = q.campo(12).comoMoeda();
        l.prVenda = q.campo(13).comoMoeda();
        // The two flags are judged together by EhKitQueNaoMove; COMPOSICAO alone does not make a
        // line a kit here.
        l.kit = EhKitQueNaoMove(q.campo(14).comoTexto(), q.campo(15).comoTexto());
        r.push_back(l);
    }
    return r;
}

// The lock holds the quote's row until the transaction ends, so two terminals cannot import it at
// the same time. Only state F is accepted, and MarcarEVincularFonte changes it to I, so a quote
// already imported comes back as not found.
TFonte LerOrcamento(db::Transacao& tr, qint64 codigo)
{
    TFonte f;
    db::Consulta m(tr, QStringLiteral("select OBS, coalesce(FKVENDEDOR, 0), coalesce(FK_CLIENTE, 0), coalesce(DESCONTO, 0) "
                                      "from ORCAMENTO where CODIGO = :C and SITUACAO = 'F' with lock"));
    m.param(QStringLiteral("C"), codigo);
    m.executar();
    if (m.eof())
        return f;
    f.achou = true;
    f.observacoes = m.campo(0).comoTexto();
    f.vendedor = m.campo(1).comoInteiro();
    f.cliente = m.campo(2).comoInteiro();
    f.desconto = m.campo(3).comoMoeda();
    // The inner join drops a line whose product no longer exists, since there would be nothing to
    // sell.
    f.linhas = LerLinhas(tr, QStringLiteral("select i.FKPRODUTO, coalesce(i.FK_GRADE, 0), coalesce(i.QTD, 0), "
                                            "coalesce(i.PRECO, 0), coalesce(i.DESCONTO, 0), ") +
                                 QString::fromLatin1(kColunasDoProduto) +
                                 QStringLiteral(" from ORCAMENTO_ITEM i join PRODUTO p on p.CODIGO = i.FKPRODUTO "
                                                "where i.FKORCAMENTO = :C order by i.ITEM, i.CODIGO"),
                             codigo);
    return f;
}

// Works like LerOrcamento, with the same lock and state rule, but the items must be in state F as
// well. The sale's notes are made from the code, as the pre-sale's own notes are not read.
TFonte LerPreVenda(db::Transacao& tr, qint64 codigo)
{
    TFonte f;
    db::Consulta m(tr, QStringLiteral("select coalesce(FK_VENDEDOR, 0), coalesce(FK_CLIENTE, 0), coalesce(DESCONTO, 0) "
                                      "from PRE_VENDA_MASTER where CODIGO = :C and SITUACAO = 'F' with lock"));
    m.param(QStringLiteral("C"), codigo);
    m.executar();
    if (m.eof())
        return f;
    f.achou = true;
    f.observacoes = QStringLiteral("Pré-venda: %1").arg(codigo);
    f.vendedor = m.campo(0).comoInteiro();
    f.cliente = m.campo(1).comoInteiro();
    f.desconto = m.campo(2).comoMoeda();
    f.linhas = LerLinhas(tr, QStringLiteral("select i.ID_PRODUTO, coalesce(i.FK_GRADE, 0), coalesce(i.QTD, 0), "
                                            "coalesce(i.PRECO, 0), coalesce(i.VDESCONTO, 0), ") +
                                 QString::fromLatin1(kColunasDoProduto) +
                                 QStringLiteral(" from PRE_VENDA_DETALHE i join PRODUTO p on p.CODIGO = i.ID_PRODUTO "
                                                "where i.FK_PRE_VENDA = :C and i.SITUACAO = 'F' order by i.ITEM, i.CODIGO"),
                             codigo);
    return f;
}

// Two decimals, for the messages only; the stock comparisons use the full values.
QString TextoDeQuantidade(double q)
{
    return FormatarNumero(q, 2);
}

// Rounds to four decimals so that binary noise does not fail a comparison: 3 times 0.1 is
// 0.30000000000000004 as a double and becomes 0.3 here.
double Qtd4(double q)
{
    return std::round(q * 10000.0) / 10000.0;
}

// What the components in stock allow of a kit, as the counter checks a typed kit: services and
// nested compositions do not count. The first short component names the refusal.
struct TKitDisponivel {
    double kits = 0;
    QString faltando; // the first component short of the quantity asked
};

// Each component limits the number of kits to its stock divided by the quantity one kit needs, and
// the smallest limit wins. Asked for 5 kits that take 2 of a component with 7 in stock: 7 is below
// 10, so the component is named in faltando, 7 / 2 gives 3.5, and whole kits make it 3.
TKitDisponivel KitDisponivel(db::Transacao& tr, qint64 kit, double pedido)
{
    // Starts at the quantity asked, so the result never exceeds it, and a kit without components
    // that count is fully available.
    TKitDisponivel r{pedido, {}};
    db::Consulta c(tr, QStringLiteral("select c.QUANTIDADE, coalesce(p.QTD_ATUAL, 0), coalesce(p.DESCRICAO, '') "
                                      "from PRODUTO_COMPOSICAO c join PRODUTO p on p.CODIGO = c.ID_PRODUTO "
                                      "where c.FK_PRODUTO = :P and coalesce(p.SERVICO, 'N') <> 'S' "
                                      "and coalesce(p.COMPOSICAO, 'N') <> 'S' order by c.CODIGO"));
    c.param(QStringLiteral("P"), kit);
    for (c.executar(); !c.eof(); c.proximo()) {
        const double porKit = c.campo(0).comoReal();
        const double atual = c.campo(1).comoReal();
        // A component with no quantity limits nothing and would divide by zero below.
        if (porKit <= 0)
            continue;
        // The first short component in CODIGO order is kept; later ones still lower the number of
        // kits.
        if (r.faltando.isEmpty() && Qtd4(atual) < Qtd4(pedido * porKit))
            r.faltando = c.campo(2).comoTexto().trimmed();
        r.kits = std::min(r.kits, Qtd4(atual / porKit));
    }
    // Whole kits when whole ones were asked: half a basket is not sold.
    if (pedido == std::floor(pedido))
        r.kits = std::floor(r.kits);
    // Negative stock of a component would give a negative number of kits.
    r.kits = std::max(r.kits, 0.0);
    return r;
}

} // namespace

// Holds only a reference, so the sale object must outlive the importer.
struct TImportacaoVenda::Impl {
    TVendaKalvo& venda;
};

TImportacaoVenda::TImportacaoVenda(TVendaKalvo& venda) : d(std::make_unique<Impl>(Impl{venda})) {}
// Defined here because Impl is complete only in this file, which deleting it requires.
TImportacaoVenda::~TImportacaoVenda() = default;

// The checks run before the write, from the cheapest on, and a refused sale is left as it was. An
// unknown code returns an empty result with no message.
TResultadoImportacao TImportacaoVenda::ReabrirVenda(qint64 codigo)
{
    TResultadoImportacao r;
    db::Transacao& tr = Dados->Transacao();
    db::Consulta s(tr, QStringLiteral("select SITUACAO, TELA from VENDAS_MASTER where CODIGO = :C"));
    s.param(QStringLiteral("C"), codigo);
    s.executar();
    if (s.eof())
        return r;
    const QString situacao = s.campo(0).comoTexto().trimmed();
    const QString tela = s.campo(1).comoTexto().trimmed();
    if (situacao == u"C")
        throw Exception(QStringLiteral("Não é possível importar Pedido Cancelado"));
    int numero = 0;
    QString serie, sitNFCe;
    // An NFC-e that locks the sale blocks the reopening in either case. State D gets a message
    // explaining what to look up, while any other state throws.
    if (Dados->NFCeQueTravaVenda(codigo, numero, serie, sitNFCe)) {
        if (sitNFCe.trimmed() != u"D")
            throw Exception(QStringLiteral("Já existe NFC-e gerada para esta venda!"));
        LogAviso(kArea, QStringLiteral("importacao recusada: NFC-e em duplicidade"),
                 QStringLiteral("venda %1 | NFC-e %2 serie %3").arg(codigo).arg(numero).arg(serie));
        r.mensagens.push_back(
            {Tipo::Aviso, QStringLiteral("Nota em duplicidade"),
             QStringLiteral("A NFC-e nº %1, série %2, desta venda está em DUPLICIDADE: a Sefaz já tem esse número com "
                            "outra chave de acesso, que pode ser desta mesma venda (emitida em contingência, por "
                            "exemplo) ou de outro documento.")
                     .arg(numero)
                     .arg(serie) +
                 QStringLiteral("\r\n\r\n") +
                 QStringLiteral("Por isso a venda não volta ao caixa: emitir de novo daqui poderia gerar duas notas para "
                                "ela. Confira na tela Fiscal > NFC-e, cartão DUPLICIDADE, de quem é esse número na Sefaz "
                                "antes de qualquer nova emissão.")});
        return r;
    }
    // The reversal would delete titles the return abated.
    if (Dados->VendaTemDevolucaoAtiva(codigo)) {
        LogAviso(kArea, QStringLiteral("importacao recusada"),
                 QStringLiteral("a venda tem devolucao vinculada (aberta ou finalizada)"));
        throw Exception(QStringLiteral("Esta venda possui DEVOLUCAO vinculada (aberta ou finalizada).\r\n"
                                       "Estorne/cancele a devolucao antes de importar a venda."));
    }
    // Reversal, clean-up and update in one write: a failure between them left a finished sale
    // without its receivables.
    Dados->GravarAtomico(QStringLiteral("reabertura da venda %1 no Kalvo").arg(codigo), [&] {
        db::Transacao& t = Dados->Transacao();
        // The finance is reversed before the sale changes state, within the same write, so a later
        // failure brings the records back too.
        Dados->EstornaFinanceiro(codigo);
        // As LimpaReservadasVazias, but without its own commit.
        if (Dados->idCaixa > 0) {
            db::Consulta l(t, QStringLiteral(
                "delete from VENDAS_MASTER vm where vm.SITUACAO = 'X' and vm.FK_CAIXA = :CAIXA and vm.CODIGO <> :CORRENTE "
                "and coalesce(vm.FK_MESA, 0) = 0 "
                "and not exists (select 1 from VENDAS_DETALHE vd where vd.FKVENDA = vm.CODIGO)"));
            l.param(QStringLiteral("CAIXA"), Dados->idCaixa).param(QStringLiteral("CORRENTE"), codigo);
            l.executar();
        }
        // Runs inside the atomic write, so an exception from the hook undoes the reversal and the
        // clean-up as well.
        if (antesDeReabrir)
            antesDeReabrir();
        // The sale passes to the current user, cash register and lot, whoever made it before.
        db::Consulta u(t, QStringLiteral("update VENDAS_MASTER set SITUACAO = 'X', FLAG_NFCE = 'N', TIPO_DESCONTO = 'D', "
                                         "FK_USUARIO = :U, FK_CAIXA = :CX, LOTE = :L where CODIGO = :C"));
        u.param(QStringLiteral("U"), Dados->idUsuario)
            .param(QStringLiteral("CX"), Dados->idCaixa)
            .param(QStringLiteral("L"), Dados->Lote)
            .param(QStringLiteral("C"), codigo);
        u.executar();
    });
    // Opened only after the write has finished, so the screen loads the new state. A sale stored
    // without TELA opens in the default mode.
    d->venda.AbrirVenda(codigo, tela.isEmpty() ? kModoKalvo : tela);
    r.mensagens.push_back({Tipo::Sucesso, QStringLiteral("Pronto"), kSucesso});
    r.fechar = true;
    return r;
}

namespace {

// What differs between the two copies: the flag chooses tables and stock rules, nada is the text
// for a source not found and comItens the one for a sale that already has items.
struct TCopia {
    bool preVenda;
    QString nada, comItens;
};

// What the write of a copy leaves for the messages after it; redone from scratch when the
// write is retried.
struct TResultadoDaCopia {
    // Tells a source that was not found from one that was found but had no line to copy; both
    // leave copiados at 0.
    bool achou = false;
    int copiados = 0;
    std::vector<TMensagemImportacao> avisos;
    QStringList seriais;
};

// The lines that go into the sale: a quote leaves out what the stock cannot cover with a
// warning, a pre-sale takes what there is; items with serial numbers stay out.
std::vector<TLinhaDaFonte> LinhasACopiar(db::Transacao& tr, const TCopia& c, TFonte& f, TResultadoDaCopia& res)
{
    const bool bloqueia = Bloqueia(tr);
    std::vector<TLinhaDaFonte> aCopiar;
    for (TLinhaDaFonte& l : f.linhas) {
        // Services never move stock, so they stay out of the check.
        const bool confere = bloqueia && !l.servico;
        // A kit moves its components, never itself: they are what is checked.
        if (confere && l.kit && !l.serial) {
            // For a quote a single short component drops the whole kit with a warning. For a
            // pre-sale the quantity is lowered to what can be assembled, and the line is left out
            // without a message when that is none.
            const TKitDisponivel k = KitDisponivel(tr, l.produto, l.qtd);
            if (!c.preVenda && !k.faltando.isEmpty()) {
                res.avisos.push_back({Tipo::Aviso, QStringLiteral("Atenção"),
                                      QStringLiteral("Estoque insuficiente do componente \"") + k.faltando +
                                          QStringLiteral("\" para montar o kit.")});
                continue;
            }
            if (c.preVenda) {
                if (k.kits <= 0)
                    continue;
                l.qtd = std::min(l.qtd, k.kits);
            }
            aCopiar.push_back(l);
            continue;
        }
        // Quote lines are all or nothing: 5 quoted with 3 in stock leaves the line out, and the
        // warning shows both quantities.
        if (!c.preVenda && confere && l.qtd > l.qtdAtual) {
            res.avisos.push_back({Tipo::Aviso, QStringLiteral("Atenção"),
                                  QStringLiteral("Produto: ") + l.descricao + QStringLiteral("\n") +
                                      QStringLiteral("Estoque Atual: ") + TextoDeQuantidade(l.qtdAtual) +
                                      QStringLiteral("\n") + QStringLiteral("Quantidade no Orçamento: ") +
                                      TextoDeQuantidade(l.qtd) + QStringLiteral("\n") +
                                      QStringLiteral("Não tem estoque suficiente.")});
            continue;
        }
        // The source does not say which unit was sold, so these lines are only collected here for
        // MensagensDaCopia.
        if (l.serial) {
            res.seriais << l.descricao.trimmed();
            continue;
        }
        // With stock blocking on, 10 ordered and 4 in stock copies 4, and no stock copies nothing.
        // With it off the full quantity goes in.
        if (c.preVenda && confere) {
            if (l.qtdAtual <= 0)
                continue;
            l.qtd = std::min(l.qtd, l.qtdAtual);
        }
        aCopiar.push_back(l);
    }
    return aCopiar;
}

void GravarCabecalhoDaCopia(db::Transacao& tr, const TFonte& f, qint64 v)
{
    // When neither the source nor the parameters name a customer, ID_CLIENTE is stored as null, as
    // is a missing seller, so no row points to code 0.
    qint64 cliente = f.cliente > 0 ? f.cliente : ClientePadrao(tr);
    db::Consulta h(tr, QStringLiteral("update VENDAS_MASTER set OBSERVACOES = :O, FK_VENDEDOR = :VD, ID_CLIENTE = :CL "
                                      "where CODIGO = :V"));
    h.param(QStringLiteral("O"), f.observacoes)
        .param(QStringLiteral("VD"), f.vendedor > 0 ? QVariant(f.vendedor) : QVariant())
        .param(QStringLiteral("CL"), cliente > 0 ? QVariant(cliente) : QVariant())
        .param(QStringLiteral("V"), v);
    h.executar();
}

// Each line's value and discount: the header discount spread over the items, since the
// sale's recompute sums the items'.
struct TValoresDasLinhas {
    std::vector<Currency> valores, descontos;
};

// Returns two lists in the order of aCopiar. A header discount takes the place of the lines' own
// discounts; without one each line keeps its own. The subtotal covers only the lines being copied,
// so those left out take no share.
TValoresDasLinhas RatearDescontoDaFonte(const TFonte& f, const std::vector<TLinhaDaFonte>& aCopiar)
{
    TValoresDasLinhas r;
    Currency subtotal;
    for (const auto& l : aCopiar) {
        // Rounded to cents per line, so the subtotal is the sum of the values that get stored: 3
        // at 2.50 gives 7.50.
        r.valores.push_back(Currency::Produto(Currency::FromDouble(l.qtd), l.preco, 2));
        subtotal += r.valores.back();
    }
    std::vector<Currency> partes;
    // A subtotal of zero gives no basis for shares, so the lines then keep their own discounts.
    if (f.desconto > Currency() && subtotal > Currency()) {
        std::vector<TItemDoRateio> base;
        for (const Currency& x : r.valores)
            base.push_back({x, x});
        partes = RatearPelosItens(f.desconto, subtotal, base, TColunaRateio::Desconto);
    }
    for (size_t i = 0; i < aCopiar.size(); ++i)
        r.descontos.push_back(partes.empty() ? aCopiar[i].desconto : partes[i]);
    return r;
}

// A kit lists its components, as a typed one does, so its NFC-e carries them.
void InserirComposicaoDoKit(db::Transacao& tr, qint64 detalhe, const TLinhaDaFonte& l)
{
    // Unlike KitDisponivel this reads every component, services and nested compositions included,
    // since the list describes the kit and does not check stock.
    db::Consulta k(tr, QStringLiteral("select ID_PRODUTO, QUANTIDADE from PRODUTO_COMPOSICAO "
                                      "where FK_PRODUTO = :P order by CODIGO"));
    k.param(QStringLiteral("P"), l.produto);
    for (k.executar(); !k.eof(); k.proximo()) {
        // The stored quantity is for the whole line: 2 per kit in a line of 3 kits is 6.
        db::Consulta c(tr, QStringLiteral("insert into VENDAS_COMPOSICAO (CODIGO, FK_VENDA_DETALHE, ID_PRODUTO, "
                                          "QTD, QTD_DEVOLVIDA) values (:C, :D, :P, :Q, 0)"));
        c.param(QStringLiteral("C"), Dados->Numerador(QStringLiteral("VENDAS_COMPOSICAO"), QStringLiteral("CODIGO")))
            .param(QStringLiteral("D"), detalhe)
            .param(QStringLiteral("P"), k.campo(0).comoInteiro())
            .param(QStringLiteral("Q"), k.campo(1).comoReal() * l.qtd);
        c.executar();
    }
}

void InserirItemDaCopia(db::Transacao& tr, qint64 v, const TLinhaDaFonte& l, int item, Currency valor,
                        Currency desconto)
{
    // Kept in a variable because the kit's component rows refer to it.
    const qint64 cod = Dados->ProximoCodigoGerador(QStringLiteral("VENDAS_DETALHE"), QStringLiteral("CODIGO"),
                                                   QStringLiteral("GEN_VENDAS_DETALHE_ID"));
    // The item enters in state X, the one the open sale itself has. TOTAL is value less discount:
    // 7.50 with 0.50 off stores 7.00.
    db::Consulta ins(tr, QStringLiteral(
        "insert into VENDAS_DETALHE (CODIGO, FKVENDA, ID_PRODUTO, ITEM, COD_BARRA, QTD, E_MEDIO, PRECO, PR_CUSTO, "
        "VALOR_ITEM, VDESCONTO, TOTAL, SITUACAO, UNIDADE, QTD_DEVOLVIDA, ACRESCIMO, FK_GRADE, FK_LOTE, ID_SERIAL, "
        "EMPROMO, PR_VENDA) values (:CODIGO, :V, :P, :ITEM, :CB, :Q, :EM, :PRECO, :PC, :VI, :VD, :T, 'X', :UN, 0, 0, "
        ":G, 0, 0, 'N', :PV)"));
    ins.param(QStringLiteral("CODIGO"), cod)
        .param(QStringLiteral("V"), v)
        .param(QStringLiteral("P"), l.produto)
        .param(QStringLiteral("ITEM"), item)
        .param(QStringLiteral("CB"), l.codBarra)
        .param(QStringLiteral("Q"), l.qtd)
        .paramMoeda(QStringLiteral("EM"), l.eMedio)
        .paramMoeda(QStringLiteral("PRECO"), l.preco)
        .paramMoeda(QStringLiteral("PC"), l.prCusto)
        .paramMoeda(QStringLiteral("VI"), valor)
        .paramMoeda(QStringLiteral("VD"), desconto)
        .paramMoeda(QStringLiteral("T"), valor - desconto)
        .param(QStringLiteral("UN"), l.unidade)
        .param(QStringLiteral("G"), l.grade > 0 ? QVariant(l.grade) : QVariant(0))
        .paramMoeda(QStringLiteral("PV"), l.prVenda);
    ins.executar();
    // Stock leaves as it does for a line typed at the counter.
    if (DMEstoque) {
        // Product, grade and composition move by l.qtd, the quantity after any cut by
        // LinhasACopiar, so the stock change matches the line just written.
        DMEstoque->AtualizaEstoque(l.produto, l.qtd, 0, QStringLiteral("S"), QStringLiteral("R"), true);
        DMEstoque->AtualizaGrade(l.produto, l.grade, l.qtd, QStringLiteral("S"), Currency(), true);
        DMEstoque->AtualizaComposicao(l.produto, l.qtd, 0, QStringLiteral("S"), QStringLiteral("R"), true);
    }
    // Must come after the item's insert, whose code these rows carry.
    if (l.kit)
        InserirComposicaoDoKit(tr, cod, l);
}

// The source marked as imported, and the sale linked to it.
void MarcarEVincularFonte(db::Transacao& tr, const TCopia& c, qint64 codigo, qint64 v,
                          const std::function<void()>& vincular)
{
    db::Consulta marca(tr, c.preVenda ? QStringLiteral("update PRE_VENDA_MASTER set SITUACAO = 'I' where CODIGO = :C")
                                      : QStringLiteral("update ORCAMENTO set SITUACAO = 'I' where CODIGO = :C"));
    marca.param(QStringLiteral("C"), codigo);
    marca.executar();
    if (c.preVenda) {
        // A link that fails is only logged: the pre-sale is already in the sale.
        try {
            // The nested level limits a failure to the link: the hook's writes and FK_PRE_VENDA
            // are undone together while items and mark stay.
            db::EmUmNivel(tr, [&] {
                if (vincular)
                    vincular();
                db::Consulta k(tr, QStringLiteral("update VENDAS_MASTER set FK_PRE_VENDA = :C where CODIGO = :V"));
                k.param(QStringLiteral("C"), codigo).param(QStringLiteral("V"), v);
                k.executar();
            });
        } catch (const std::exception& e) {
            LogAviso(kArea, QStringLiteral("vinculo da pre-venda nao gravado"), MensagemDaExcecao(e));
        }
    } else {
        // A quote has no such tolerance: if its link fails, the exception leaves the atomic write
        // and nothing is imported.
        db::Consulta k(tr, QStringLiteral("update VENDAS_MASTER set FKORCAMENTO = :C where CODIGO = :V"));
        k.param(QStringLiteral("C"), codigo).param(QStringLiteral("V"), v);
        k.executar();
    }
}

// The write of a copy, inside its atomic write.
void GravarCopia(qint64 v, qint64 codigo, const TCopia& c, const std::function<void(int)>& depoisDoItem,
                 const std::function<void()>& vincular, TResultadoDaCopia& res)
{
    db::Transacao& tr = Dados->Transacao();
    // The write can be retried and res outlives each attempt; without the reset, counts and
    // warnings of a failed attempt would be added to those of the next.
    res.copiados = 0;
    res.avisos.clear();
    res.seriais.clear();
    TFonte f = c.preVenda ? LerPreVenda(tr, codigo) : LerOrcamento(tr, codigo);
    res.achou = f.achou;
    if (!res.achou)
        return;
    const std::vector<TLinhaDaFonte> aCopiar = LinhasACopiar(tr, c, f, res);
    // Returns before any change, so the source stays in state F and can be imported once there is
    // stock.
    if (aCopiar.empty())
        return;
    // The header is written only when at least one line goes in, so an import without items leaves
    // customer and notes of the open sale alone.
    GravarCabecalhoDaCopia(tr, f, v);
    const TValoresDasLinhas valores = RatearDescontoDaFonte(f, aCopiar);
    for (size_t i = 0; i < aCopiar.size(); ++i) {
        // Numbering starts at 1 over the copied lines only, so lines left out cause no gaps.
        InserirItemDaCopia(tr, v, aCopiar[i], int(i) + 1, valores.valores[i], valores.descontos[i]);
        ++res.copiados;
        // The hook gets the running count from inside the write: an exception stops and undoes the
        // copy, and on a retry the count starts at 1 again.
        if (depoisDoItem)
            depoisDoItem(res.copiados);
    }
    // Sums the item rows just inserted, so it has to follow the loop.
    GravarTotaisDaVenda(tr, v, TotaisDasLinhas(tr, v, Currency()));
    MarcarEVincularFonte(tr, c, codigo, v, vincular);
}

// The warnings of the write, the left-out serial items, and the outcome.
void MensagensDaCopia(const TResultadoDaCopia& res, TResultadoImportacao& r)
{
    // This assignment replaces the list, so the call has to come before the outcome message is
    // added.
    r.mensagens = res.avisos;
    if (!res.seriais.isEmpty()) {
        const QString lista = res.seriais.join(QStringLiteral(", "));
        LogAviso(kArea, QStringLiteral("importacao sem os itens com serie"), lista);
        r.mensagens.push_back({Tipo::Aviso, QStringLiteral("Número de série"),
                               QStringLiteral("Ficaram de fora da importação os itens que controlam número de série: ") +
                                   lista + QStringLiteral(". Lance cada unidade no caixa, informando a série.")});
    }
}

// The copy of a quote or pre-sale: header, items with their stock, the discount spread over
// the items, the link and the mark, all in one write; the warnings come after it.
TResultadoImportacao Copiar(TVendaKalvo& venda, qint64 codigo, const TCopia& c, const std::function<void(int)>& depoisDoItem,
                            const std::function<void()>& vincular)
{
    TResultadoImportacao r;
    // Without a loaded sale there is nowhere to copy to, and the result comes back empty.
    const qint64 v = venda.VendaCarregada();
    if (v <= 0)
        return r;
    // The sale must be empty because the copy overwrites its header and numbers its items from 1.
    if (ItensDaVenda(Dados->Transacao(), v) > 0) {
        r.mensagens.push_back({Tipo::Aviso, QStringLiteral("Atenção"), c.comItens});
        return r;
    }
    TResultadoDaCopia res;
    Dados->GravarAtomico(QStringLiteral("importacao de %1 %2 na venda %3")
                             .arg(c.preVenda ? QStringLiteral("pre-venda") : QStringLiteral("orcamento"))
                             .arg(codigo)
                             .arg(v),
                         [&] { GravarCopia(v, codigo, c, depoisDoItem, vincular, res); });
    if (!res.achou) {
        r.mensagens.push_back({Tipo::Info, QStringLiteral("Nada encontrado"), c.nada});
        return r;
    }
    MensagensDaCopia(res, r);
    // The totals are recomputed first and the two datasets refreshed afterwards, so the screen
    // shows the stored figures and the new items.
    venda.RecalcularTotaisDaVenda(v);
    venda.qryVenda().atualizar();
    venda.qryItem().atualizar();
    if (res.copiados == 0)
        r.mensagens.push_back({Tipo::Aviso, QStringLiteral("Atenção"),
                               QStringLiteral("Sem produtos para serem importados.\nImportação não efetuada.")});
    else
        r.mensagens.push_back({Tipo::Sucesso, QStringLiteral("Pronto"), kSucesso});
    // Also set when no line was copied: the import has ended, and the messages tell why the sale
    // is still empty.
    r.fechar = true;
    return r;
}

} // namespace

// Passes no link function, as the quote's link is written directly by MarcarEVincularFonte.
TResultadoImportacao TImportacaoVenda::CopiarOrcamento(qint64 codigo)
{
    return Copiar(d->venda, codigo,
                  {false, QStringLiteral("Orçamento não encontrado!"),
                   QStringLiteral("Atenção! Não é possível importar ORÇAMENTO.\r+ Venda atual possui ITENS cadastrados!")},
                  depoisDoItem, {});
}

// Hands over vincularPreVenda, which runs in the same nested level as the link to the pre-sale.
TResultadoImportacao TImportacaoVenda::CopiarPreVenda(qint64 codigo)
{
    return Copiar(d->venda, codigo,
                  {true, QStringLiteral("Pré-venda não encontrada!"),
                   QStringLiteral("Atenção! Não é possível importar PRÉ-VENDA.\rA venda atual possui ITENS cadastrados!")},
                  depoisDoItem, vincularPreVenda);
}

} // namespace kalvo
