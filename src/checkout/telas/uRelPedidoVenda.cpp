/*
 * Builds the A4 order document of one sale and opens it. MontarPedidoA4 reads the sale with its
 * customer and seller, fills the heading, information lines, item table, totals and signature line
 * of a TRelatorioHtml, and returns either the finished report or a text saying why there is none.
 * ImprimirPedidoA4 shows one or the other. Both queries run on the transaction of the shared Dados
 * module.
 */
#include "checkout/telas/uRelPedidoVenda.h"

#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/ConsultaDados.h"
#include "shell/uDialogo.h"
#include "shell/uRelatorioHtml.h"

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Vendas");

// Left joins keep the sale's row when the customer or the seller is missing, so an empty result
// means that the sale itself does not exist.
const char* const kSqlVenda =
    "select v.CODIGO, v.DATA_EMISSAO, v.HORA, v.SUBTOTAL, v.DESCONTO, v.TOTAL, v.FORMA_PAGAMENTO, v.OBSERVACOES, "
    "p.RAZAO, p.CNPJ, p.ENDERECO, p.NUMERO, p.COMPLEMENTO, p.BAIRRO, p.MUNICIPIO, p.UF, p.CEP, p.FONE1, p.CELULAR1, "
    "ve.NOME as VENDEDOR from VENDAS_MASTER v left join PESSOA p on p.CODIGO = v.ID_CLIENTE "
    "left join VENDEDORES ve on ve.CODIGO = v.FK_VENDEDOR where v.CODIGO = :V";

// The description carries the grade's size and colour, or else the product's measures.
const char* const kSqlItens =
    "select d.ITEM, d.ID_PRODUTO, d.UNIDADE, d.QTD, d.PRECO, d.VALOR_ITEM, "
    "coalesce(p.DESCRICAO, '') || case "
    "when trim(coalesce(g.TAMANHO, '') || ' ' || coalesce(g.COR, '')) <> '' "
    "then ' - ' || trim(coalesce(g.TAMANHO, '') || ' ' || coalesce(g.COR, '')) "
    "when trim(coalesce(p.MEDIDAS, '')) <> '' then ' - ' || trim(p.MEDIDAS) else '' end as DESCRICAO "
    "from VENDAS_DETALHE d left join PRODUTO p on p.CODIGO = d.ID_PRODUTO "
    "left join PRODUTO_GRADE g on g.CODIGO = d.FK_GRADE where d.FKVENDA = :V order by d.ITEM, d.CODIGO";

// Pads with zeros to four digits: 37 gives 0037, while 12345 stays whole.
QString Numero(qint64 venda)
{
    return QStringLiteral("%1").arg(venda, 4, 10, QLatin1Char('0'));
}

} // namespace

// Returns early with only aviso filled when the sale is not found or has no items; otherwise
// relatorio is set and aviso stays empty.
TPedidoA4 MontarPedidoA4(qint64 venda, bool comEndereco)
{
    TPedidoA4 r;
    db::ConsultaDados v(Dados->Transacao(), QString::fromLatin1(kSqlVenda));
    v.param(QStringLiteral("V"), venda);
    v.abrir();
    if (v.vazio()) {
        r.aviso = QStringLiteral("O pedido %1 não foi encontrado.").arg(venda);
        return r;
    }
    // Trimmed, so a column holding only blanks counts as empty in the tests below.
    auto texto = [&](const char* campo) { return v.campo(QString::fromLatin1(campo)).comoTexto().trimmed(); };

    QString subtitulo;
    if (const QDate data = v.campo(QStringLiteral("DATA_EMISSAO")).comoData(); data.isValid())
        subtitulo = QStringLiteral("Data ") + data.toString(QStringLiteral("dd/MM/yyyy"));
    // Each part brings its own leading separator; without a date the subtitle would begin with a
    // blank, which the trimmed() at the builder's construction removes.
    if (!v.campo(QStringLiteral("HORA")).nulo())
        subtitulo += QStringLiteral(" às ")
                     + v.campo(QStringLiteral("HORA")).valor().comoHora().toString(QStringLiteral("hh:mm"));
    if (!texto("VENDEDOR").isEmpty())
        subtitulo += QStringLiteral("  |  Vendedor: ") + texto("VENDEDOR");
    auto rel =
        std::make_unique<TRelatorioHtml>(QStringLiteral("Pedido de Venda nº ") + Numero(venda), subtitulo.trimmed());
    rel->ComLogo = true;

    // Added even when the name is empty, unlike the lines below, which are left out when they have
    // no content.
    rel->AddInfo(QStringLiteral("Cliente: ") + texto("RAZAO"));
    if (!texto("CNPJ").isEmpty())
        rel->AddInfo(QStringLiteral("CPF/CNPJ: ") + texto("CNPJ"));
    // This block also holds the phones and the payment method, so a document without the address
    // shows neither.
    if (comEndereco) {
        QString endereco = texto("ENDERECO");
        if (!texto("NUMERO").isEmpty())
            endereco += QStringLiteral(", ") + texto("NUMERO");
        if (!texto("COMPLEMENTO").isEmpty())
            endereco += QStringLiteral(" - ") + texto("COMPLEMENTO");
        if (!endereco.trimmed().isEmpty())
            rel->AddInfo(QStringLiteral("Endereço: ") + endereco);
        // With every part filled the line reads like "Centro - Cidade/UF   CEP: 00000". The state
        // is printed only together with the city.
        QString bairro = texto("BAIRRO");
        if (!texto("MUNICIPIO").isEmpty())
            bairro += QStringLiteral(" - ") + texto("MUNICIPIO") + QLatin1Char('/') + texto("UF");
        if (!texto("CEP").isEmpty())
            bairro += QStringLiteral("   CEP: ") + texto("CEP");
        if (!bairro.trimmed().isEmpty())
            rel->AddInfo(QStringLiteral("Bairro/Cidade: ") + bairro);
        QStringList fones;
        for (const char* c : {"FONE1", "CELULAR1"})
            if (!texto(c).isEmpty())
                fones << texto(c);
        if (!fones.isEmpty())
            rel->AddInfo(QStringLiteral("Fone: ") + fones.join(QStringLiteral(" / ")));
        if (!texto("FORMA_PAGAMENTO").isEmpty())
            rel->AddInfo(QStringLiteral("Forma de pagamento: ") + texto("FORMA_PAGAMENTO"));
    }
    if (!texto("OBSERVACOES").isEmpty())
        rel->AddInfo(QStringLiteral("Observações: ") + texto("OBSERVACOES"));

    // The second argument repeats a column name or alias of kSqlItens, so renaming one there means
    // renaming it here.
    rel->AddColuna(QStringLiteral("Item"), QStringLiteral("ITEM"), raCentro, QStringLiteral("inteiro"));
    rel->AddColuna(QStringLiteral("Cód."), QStringLiteral("ID_PRODUTO"), raCentro, QStringLiteral("inteiro"));
    rel->AddColuna(QStringLiteral("Produto"), QStringLiteral("DESCRICAO"), raEsquerda);
    rel->AddColuna(QStringLiteral("Und"), QStringLiteral("UNIDADE"), raCentro);
    rel->AddColuna(QStringLiteral("Qtd."), QStringLiteral("QTD"), raDireita, QStringLiteral("qtd"));
    rel->AddColuna(QStringLiteral("Preço R$"), QStringLiteral("PRECO"), raDireita, QStringLiteral("moeda"));
    rel->AddColuna(QStringLiteral("Total R$"), QStringLiteral("VALOR_ITEM"), raDireita, QStringLiteral("moeda"));
    db::ConsultaDados itens(Dados->Transacao(), QString::fromLatin1(kSqlItens));
    itens.param(QStringLiteral("V"), venda);
    itens.abrir();
    rel->CarregarDataset(itens);
    // Counted after loading, because the rows come from the dataset. With none, the half-built
    // report is dropped and only the warning goes back.
    if (rel->QtdLinhas() == 0) {
        r.aviso = QStringLiteral("O pedido %1 não tem itens para imprimir.").arg(venda);
        return r;
    }
    rel->AddResumo(QStringLiteral("Subtotal"), v.campo(QStringLiteral("SUBTOTAL")).comoMoeda());
    // A zero discount gets no line; subtotal and total are always shown.
    if (const Currency desconto = v.campo(QStringLiteral("DESCONTO")).comoMoeda(); desconto != Currency())
        rel->AddResumo(QStringLiteral("Desconto"), desconto);
    rel->AddResumo(QStringLiteral("Total"), v.campo(QStringLiteral("TOTAL")).comoMoeda(), true);
    // Stays empty when the company dataset is closed or has no row; the signature text then goes
    // straight to the date.
    QString local;
    if (const auto& emp = Dados->qryEmpresa(); emp.ativo() && !emp.vazio())
        local = emp.campo(QStringLiteral("CIDADE")).comoTexto().trimmed() + QLatin1Char('-')
                + emp.campo(QStringLiteral("UF")).comoTexto().trimmed() + QStringLiteral(", ");
    // The date is the day of printing, not the sale's issue date.
    rel->RotuloAssinatura = QStringLiteral("Declaro que recebi os itens descritos acima. ") + local
                            + QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    // Handed over only here, so a non-null relatorio is a complete one.
    r.relatorio = std::move(rel);
    return r;
}

void ImprimirPedidoA4(qint64 venda, bool comEndereco)
{
    LogPasso(kArea, QStringLiteral("pedido em A4"), QStringLiteral("venda %1").arg(venda));
    TPedidoA4 p = MontarPedidoA4(venda, comEndereco);
    // The pointer decides, not the text: a null report means that aviso holds the reason.
    if (!p.relatorio) {
        MostrarAviso(QStringLiteral("Imprimir o pedido"), p.aviso);
        return;
    }
    p.relatorio->Abrir();
    LogInfo(kArea, QStringLiteral("pedido em A4"), QStringLiteral("%1 item(ns)").arg(p.relatorio->QtdLinhas()));
}

} // namespace kalvo
