/*
 * Turns sale data already read into lines of text for the receipt printer, plus a few short texts
 * for messages and reports. TextoDoDav builds the receipt from top to bottom out of the small line
 * builders here and the item rules shared from uRegrasCupomPedido, while TextosDosTickets makes
 * one list of lines per ticket. Nothing is stored between calls, and the results are returned to
 * the caller, which does the printing.
 */
#include "checkout/cupom/uCupomPedido.h"

#include "base/TextoBR.h"
#include "checkout/uRegrasCupomPedido.h"
#include "printing/posprinter/KvTagProcessor.h"

#include <algorithm>
#include <cmath>

namespace kalvo {

namespace {

// Data that goes between tags passes through here first; otherwise a "<" in a product or customer
// name could be taken for a command of the tag language.
QString E(const QString& s)
{
    return EscaparTags(s);
}

QString Valor(Currency v)
{
    return FormatFloatBR(QStringLiteral("0.00"), v);
}

QString TituloEmNegrito(const QString& texto, int largura)
{
    return QStringLiteral("<n>") + TituloEstrelado(texto, largura) + QStringLiteral("</n>");
}

// A filled Reimpressao selects the heading that is never cut, an empty one the heading that is cut
// to the columns. The bold tags are added after the centring, so they don't count towards the
// width.
QString TituloDoDav(const TDadosDoDav& d, const QString& texto)
{
    if (d.Reimpressao.isEmpty())
        return TituloEmNegrito(texto, d.Colunas);
    return QStringLiteral("<n>") + TituloDaReimpressao(texto, d.Colunas) + QStringLiteral("</n>");
}

QString Quantidade(double qtd)
{
    return FormatFloatBR(QString(), qtd);
}

} // namespace

// Four is a minimum, not a limit: 27 gives "0027" and 12345 stays "12345".
QString CodigoQuatroDigitos(qint64 codigo)
{
    return QStringLiteral("%1").arg(codigo, 4, 10, QLatin1Char('0'));
}

QString TituloEstrelado(const QString& texto, int largura)
{
    // A width of 0 or less gives an empty heading; the max keeps a negative one from reaching
    // left(), which would return the whole text.
    if (texto.size() >= largura)
        return texto.left(std::max(0, largura));
    const int resto = largura - int(texto.size());
    // With 7 stars to share, the half is 3.5: 3 is odd, so it becomes 4 in front and 3 behind.
    // With 5 the half is 2.5: 2 is already even and stays, with 3 behind.
    int esquerda = resto / 2;
    if (resto % 2 != 0 && esquerda % 2 != 0)
        ++esquerda; // x.5 goes to the even neighbour
    return QString(esquerda, QLatin1Char('*')) + texto + QString(resto - esquerda, QLatin1Char('*'));
}

QString TituloDaReimpressao(const QString& texto, int largura)
{
    if (texto.size() >= largura)
        return texto;
    // Plain integer halves: 7 stars give 3 in front and 4 behind, where TituloEstrelado gives 4
    // and 3. The two must stay separate for the headings to keep their layouts.
    const int resto = largura - int(texto.size());
    return QString(resto / 2, QLatin1Char('*')) + texto + QString(resto - resto / 2, QLatin1Char('*'));
}

QString LinhaDePagamentoDoDav(const TPagamentoDoCupom& p)
{
    // "Dinheiro" has 8 characters and gets 12 dots, so the colons line up from one payment to the
    // next.
    return E(p.Descricao).left(20).leftJustified(20, QLatin1Char('.')) + QStringLiteral(": ") + Valor(p.Valor);
}

QStringList LinhasDasParcelasDoDav(const std::vector<TParcelaDoCupom>& parcelas)
{
    QStringList linhas;
    // Steps by two and checks for the second one, so three instalments give two lines, the last
    // with a single date and value.
    for (size_t i = 0; i < parcelas.size(); i += 2) {
        QString l = FormatarData(parcelas[i].Vencimento) + QLatin1Char(' ') + Valor(parcelas[i].Valor);
        if (i + 1 < parcelas.size())
            l += QLatin1Char(' ') + FormatarData(parcelas[i + 1].Vencimento) + QLatin1Char(' ') +
                 Valor(parcelas[i + 1].Valor);
        linhas << l;
    }
    return linhas;
}

// Builds the whole receipt in print order. Headings are centred by Colunas, while the item block
// is laid out by Largura, so the two widths can differ. TerminalCaixa decides whether subtotal,
// discount, amount paid, change and payments appear; the total is printed in either case.
QStringList TextoDoDav(const TDadosDoDav& d)
{
    const TEmpresaDoCupom& em = d.Empresa;
    const TClienteDoCupom& c = d.Cliente;
    QStringList sl;
    sl << QStringLiteral("</ce><n>") + E(em.Fantasia) + QStringLiteral("</n>");
    sl << E(em.Endereco) + QLatin1Char(',') + E(em.Numero);
    sl << E(em.Bairro.trimmed()) + QStringLiteral(" - ") + E(em.Cidade.trimmed()) + QLatin1Char('-') + E(em.Uf.trimmed());
    sl << QStringLiteral("Fone: ") + E(em.Fone.trimmed());
    sl << QStringLiteral("</linha_simples>");
    sl << TituloDoDav(d, QStringLiteral("DAV No. ") + CodigoQuatroDigitos(d.Venda));
    if (!d.Reimpressao.isEmpty())
        sl << QStringLiteral("* REIMPRESSAO ") + d.Reimpressao + QStringLiteral(" *");
    sl << QStringLiteral("</linha_dupla>");
    sl << QStringLiteral("</ae>Cliente...: ") + CodigoQuatroDigitos(c.Codigo) + QStringLiteral("=>") + E(c.Razao);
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
    sl << QStringLiteral("Hora......:") + d.Hora;
    sl << QStringLiteral("Vendedor..:") + E(d.Vendedor);
    sl << QStringLiteral("</linha_simples>");
    for (const QString& l : CabecalhoDosItensDoCupom(d.Largura, true))
        sl << QStringLiteral("<c><n>") + l + QStringLiteral("</c></n>");
    sl << QStringLiteral("</linha_simples>");
    // Summed while the items are printed and needed after the loop for the subtotal and discount
    // lines.
    Currency descontoDosItens;
    for (const TItemDoCupom& it : d.Itens) {
        // One item may take several lines: description, values, then its note and serial number.
        // They are collected first so that each line gets its own pair of condensed tags.
        QStringList linhas = LinhasDaDescricaoDoItem(E(it.Produto), E(it.Descricao), d.Largura);
        linhas << LinhasDosValoresDoItem(Quantidade(it.Qtd), E(it.Unidade), d.Largura, it.Preco, it.Desconto,
                                         it.Total, true);
        linhas << LinhasDaObsDoItem(E(it.Observacao), d.Largura);
        linhas << LinhasDaSerieDoItem(E(it.Serie), d.Largura);
        for (const QString& l : linhas)
            sl << QStringLiteral("<c>") + l + QStringLiteral("</c>");
        descontoDosItens += it.Desconto;
    }
    sl << QStringLiteral("</linha_simples>");
    if (d.TerminalCaixa) {
        sl << QStringLiteral("<ae><n>SubtTotal..: ") +
                  FormatFloatBR(QStringLiteral("###,##00.00"), d.Subtotal - descontoDosItens);
        // The sale's own discount has priority, and the items' sum stands in when that is exactly
        // zero: 10 on the sale with 5 on the items prints 10, while 0 with 5 prints 5. With both
        // at zero there is no discount line.
        if (d.Desconto > Currency())
            sl << QStringLiteral("Desconto...: ") + FormatFloatBR(QStringLiteral("##00.00"), d.Desconto);
        else if (d.Desconto == Currency() && descontoDosItens > Currency())
            sl << QStringLiteral("Desconto...: ") + FormatFloatBR(QStringLiteral("##00.00"), descontoDosItens);
    }
    sl << QStringLiteral("Total......: ") + Valor(d.Total);
    if (d.TerminalCaixa) {
        sl << QStringLiteral("Valor Pago.: ") + Valor(d.ValorPago);
        sl << QStringLiteral("Troco......: ") + Valor(d.Troco);
    }
    sl << QStringLiteral("<mp_espaco>");
    if (d.TerminalCaixa) {
        sl << TituloDoDav(d, QStringLiteral("Forma de pagamento"));
        for (const TPagamentoDoCupom& p : d.Pagamentos)
            if (p.Valor > Currency())
                sl << LinhaDePagamentoDoDav(p);
    }
    // Outside the TerminalCaixa test on purpose of layout: a pre-sale receipt lists its
    // instalments too, and the heading appears just when there are some.
    if (!d.Parcelas.empty()) {
        sl << TituloDoDav(d, QStringLiteral("Parcelas"));
        sl << LinhasDasParcelasDoDav(d.Parcelas);
    }
    // A note made of blanks prints neither the note nor its ruler; the trim serves the test, and
    // the text itself prints as it was typed.
    if (!d.Observacoes.trimmed().isEmpty()) {
        sl << QStringLiteral("</linha_simples>");
        sl << E(d.Observacoes);
    }
    sl << QStringLiteral("</linha_simples>") << QStringLiteral("</linha_simples>")
       << QStringLiteral("<ce><n>DOCUMENTO NAO FISCAL</n></ce>") << QStringLiteral("<ce>!!DAV DEVE SER FINALIZADO!!</ce>")
       << QStringLiteral("<ce>**Obrigado Pela Preferência**</ce>") << QStringLiteral("</linha_dupla>")
       << QStringLiteral("</corte>");
    return sl;
}

// Lays out one ticket per item and repeats it by quantity. The copies are identical, number
// included, because the number is the item row's code and not a running count.
std::vector<QStringList> TextosDosTickets(const TEmpresaDoCupom& empresa, const std::vector<TTicketDoPedido>& itens,
                                          const QString& emissao, const QString& hora, const QString& vendedor,
                                          int colunas)
{
    std::vector<QStringList> tickets;
    for (const TTicketDoPedido& it : itens) {
        const QStringList t{QStringLiteral("<n>") + E(empresa.Fantasia) + QStringLiteral("</n>"),
                            QStringLiteral("</linha_simples>"),
                            TituloEmNegrito(QStringLiteral("TICKET No. ") + CodigoQuatroDigitos(it.ItemDaVenda), colunas),
                            QStringLiteral("DATA:") + E(emissao.left(33)),
                            QStringLiteral("Hora:") + hora,
                            QStringLiteral("Vendedor:") + E(vendedor),
                            QStringLiteral("</linha_simples>"),
                            QStringLiteral("<n>") + E(it.Descricao) + QStringLiteral("</n>"),
                            QStringLiteral("</linha_simples>"),
                            QStringLiteral("</corte>")};
        // Rounds to the nearest whole number, halves away from zero: 2.5 gives three tickets and
        // 0.4 gives none. A zero or negative result skips the loop.
        const long n = std::lround(it.Qtd);
        for (long i = 0; i < n; ++i)
            tickets.push_back(t);
    }
    return tickets;
}

QString TextoDaMensagemDaVenda(qint64 venda, Currency total, Currency desconto)
{
    const QString crlf = QStringLiteral("\r\n");
    QString s = QStringLiteral("Sua compra foi registrada com o número ") + CodigoQuatroDigitos(venda) +
                QLatin1Char('.') + crlf + crlf + QStringLiteral("Total: ") +
                FormatFloatBR(QStringLiteral("R$ #,##0.00"), total);
    // The discount line appears for a value above zero; otherwise the total is followed directly
    // by the closing thanks.
    if (desconto > Currency())
        s += crlf + QStringLiteral("Desconto: ") + FormatFloatBR(QStringLiteral("R$ #,##0.00"), desconto);
    return s + crlf + crlf + QStringLiteral("Obrigado pela preferência!");
}

QString MensagemDoEnvio(const QString& texto, const QString& documento, bool anexado)
{
    const QString crlf = QStringLiteral("\r\n");
    if (anexado)
        return texto + crlf + crlf + QStringLiteral("Segue o ") + documento + QStringLiteral(" em anexo.");
    return texto + crlf + crlf + QStringLiteral("(nao foi possivel anexar o ") + documento + QLatin1Char(')');
}

QString TelefoneSugerido(const QString& celular, const QString& fone)
{
    // The trim is for the test alone, so the chosen number comes back with its blanks. With both
    // blank, the fixed phone's text is returned as it is.
    return celular.trimmed().isEmpty() ? fone : celular;
}

QString ResumoDosPagamentos(const std::vector<TPagamentoDoCupom>& pagamentos)
{
    // The opening bar is always there, so a sale with no payment above zero gives "|" and not an
    // empty text.
    QString s = QStringLiteral("|");
    for (const TPagamentoDoCupom& p : pagamentos)
        if (p.Valor > Currency())
            s += p.Descricao + QLatin1Char(':') + Valor(p.Valor) + QLatin1Char('|');
    return s;
}

QString NomeDoPdfDoPedido(qint64 venda)
{
    return QStringLiteral("Pedido ") + CodigoQuatroDigitos(venda) + QStringLiteral(".pdf");
}

} // namespace kalvo
