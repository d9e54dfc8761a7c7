/*
 * Turns a sale already read into the tagged text lines of an order receipt, and prints them on the
 * terminal's receipt printer. The print function reads the sale with the DAV's reader, hands the
 * result to the text builder and passes the lines on to the DAV's print routine, whose answer it
 * returns unchanged. The builder takes its data only from the struct and the issue time passed in.
 */
#include "checkout/cupom/uPedidoDoTitulo.h"

#include "base/TextoBR.h"
#include "checkout/cupom/uImpressaoPedido.h"
#include "checkout/uRegrasCupomPedido.h"
#include "data/module/uDados.h"
#include "printing/posprinter/KvTagProcessor.h"

namespace kalvo {

namespace {

// For data fields only: fixed tags such as <n> or </linha_simples> must reach the tag processor
// unescaped, or they would no longer work as tags.
QString E(const QString& s)
{
    return EscaparTags(s);
}

QString Milhares(Currency v)
{
    return FormatFloatBR(QStringLiteral("###,##0.00"), v);
}

} // namespace

QStringList TextoDoPedidoDoTitulo(const TDadosDoDav& d, const QDateTime& emitido)
{
    const TEmpresaDoCupom& em = d.Empresa;
    const TClienteDoCupom& c = d.Cliente;
    // A terminal without COLUNAS would cut every heading to nothing.
    const int colunas = d.Colunas > 0 ? d.Colunas : d.Largura;
    // The bold tags go around the heading after it was fitted to the column count, so they take no
    // part in its width.
    auto titulo = [&](const QString& t) {
        return QStringLiteral("<n>") + TituloEstrelado(t, colunas) + QStringLiteral("</n>");
    };
    const QString linha = QStringLiteral("</linha_simples>");

    QStringList sl;
    sl << QStringLiteral("</ce><n>") + E(em.Fantasia) + QStringLiteral("</n>");
    sl << E(em.Endereco) + QLatin1Char(',') + E(em.Numero);
    sl << E(em.Bairro.trimmed()) + QStringLiteral(" - ") + E(em.Cidade.trimmed()) + QLatin1Char('-')
              + E(em.Uf.trimmed());
    sl << QStringLiteral("Fone: ") + E(em.Fone.trimmed());
    sl << linha << titulo(QStringLiteral("NOTA No. ") + CodigoQuatroDigitos(d.Venda)) << linha;
    sl << QStringLiteral("</ae>Cliente...: ") + CodigoQuatroDigitos(c.Codigo) + QStringLiteral("=>") + E(c.Razao);
    // Only the document number and address depend on the flag; the phone line below is printed
    // either way.
    if (d.ImprimirEndereco) {
        sl << QStringLiteral("CNPJ/CPF..:") + E(c.Cnpj);
        sl << QStringLiteral("Endereco..: ") + E(c.Endereco) + QLatin1Char(',') + E(c.Numero);
        sl << QStringLiteral("Comp......:") + E(c.Complemento);
        sl << QStringLiteral("Bairro....: ") + E(c.Bairro);
        sl << QStringLiteral("Cidade....: ") + E(c.Municipio) + QLatin1Char('-') + E(c.Uf);
        sl << QStringLiteral("CEP.......: ") + E(c.Cep);
    }
    sl << QStringLiteral("Telefone..: ") + E(c.Fone1) + QLatin1Char(' ') + E(c.Celular1);
    sl << QStringLiteral("Emitido em:") + E(d.Emissao);
    sl << QStringLiteral("Hora......:") + emitido.time().toString(QStringLiteral("HH:mm:ss"));
    sl << QStringLiteral("Vendedor..:") + E(d.Vendedor);
    sl << linha;
    for (const QString& l : CabecalhoDosItensDoCupom(d.Largura, false))
        sl << QStringLiteral("<c><n>") + l + QStringLiteral("</c></n>");
    sl << linha;
    for (const TItemDoCupom& it : d.Itens) {
        QStringList linhas = LinhasDaDescricaoDoItem(E(it.Produto), E(it.Descricao), d.Largura);
        linhas << LinhasDosValoresDoItem(E(FormatFloatBR(QString(), it.Qtd)), E(it.Unidade), d.Largura, it.Preco,
                                         it.Desconto, it.Total, false);
        linhas << LinhasDaSerieDoItem(E(it.Serie), d.Largura);
        // The tags are put on each line after the layout at `Largura`, one pair per line, in the
        // order description, values, serial.
        for (const QString& l : linhas)
            sl << QStringLiteral("<c>") + l + QStringLiteral("</c>");
    }
    sl << linha;
    // A terminal that is not the cashier's shows just the total, followed by instalments and
    // remarks when there are some; subtotal, discount, amount paid, change and payment forms are
    // left out.
    if (d.TerminalCaixa) {
        sl << QStringLiteral("</ae>SubtTotal..: ") + Milhares(d.Subtotal);
        sl << QStringLiteral("Desconto...: ") + FormatFloatBR(QStringLiteral("##0.00"), d.Desconto);
    }
    sl << QStringLiteral("Total......: ") + Milhares(d.Total);
    if (d.TerminalCaixa) {
        sl << QStringLiteral("Valor Pago.: ") + Milhares(d.ValorPago);
        sl << QStringLiteral("Troco......: ") + Milhares(d.Troco);
        sl << titulo(QStringLiteral("Forma de pagamento"));
        // The payments read from the sale include zero lines, so only amounts above zero are
        // listed. Dots fill the description up to 20 characters ("Dinheiro" gets 12); a longer one
        // is kept whole and pushes its amount to the right.
        for (const TPagamentoDoCupom& p : d.Pagamentos)
            if (p.Valor > Currency())
                sl << E(p.Descricao).leftJustified(20, QLatin1Char('.')) + QStringLiteral(": ")
                          + FormatFloatBR(QStringLiteral(",0.00"), p.Valor);
    }
    if (!d.Parcelas.empty()) {
        sl << titulo(QStringLiteral("Parcelas"));
        sl << LinhasDasParcelasDoDav(d.Parcelas);
    }
    if (!d.Observacoes.trimmed().isEmpty())
        sl << linha << E(d.Observacoes);
    sl << linha << QStringLiteral("</ae>Declaro ter recebido a mercadoria, ") << QStringLiteral("Assinatura:") << linha
       << QStringLiteral("<ce><n>DOCUMENTO NAO FISCAL</n></ce>")
       << QStringLiteral("<ce>**Obrigado Pela Preferência**</ce>") << QStringLiteral("</linha_dupla>")
       << QStringLiteral("Relatório emitido em ") + FormatarDataHora(emitido) << QStringLiteral("</corte>");
    return sl;
}

// The whole text is built before the print routine is called, so an error while reading the sale
// reaches the caller with nothing printed.
QString ImprimirPedidoDoTituloNaBobina(qint64 venda, bool imprimirEndereco, const QDateTime& agora)
{
    const TDadosDoDav d =
        LerDadosDoDav(Dados->Transacao(), venda, ColunasDoTerminalDoCaixa(), Dados->TerminalCaixa, imprimirEndereco);
    return ImprimirTextoDoDav(TextoDoPedidoDoTitulo(d, agora));
}

} // namespace kalvo
