/*
 * Builds the papers of a table or a delivery order as lists of tagged text lines and, for a table,
 * decides which of them go to which printer. Each builder fills one QStringList from top to
 * bottom, so the order of the appends is the order on paper. Columns are cut and padded to fixed
 * widths first and escaped afterwards. TicketsDaMesa joins the builders: it filters the lines,
 * calls them and returns texts with their printer path and file name, leaving the printing to its
 * caller. The functions keep no state, and the time comes in as a parameter.
 */
#include "sale/uTicketsDaMesa.h"

#include "base/TextoBR.h"
#include "printing/posprinter/KvTagProcessor.h"

namespace kalvo {

namespace {

const QString kLinha = QStringLiteral("</linha_simples>");

// Goes around a text that is already cut and padded. Escaping first would let the added characters
// count towards the column width, and a cut could then split an escape.
QString E(const QString& s)
{
    return EscaparTags(s);
}

QString Qtd(double q)
{
    return FormatFloatBR(QString(), q);
}

QString Preco(Currency v)
{
    return FormatFloatBR(QStringLiteral("0.00"), v);
}

// The sale's code is filled with zeros to four digits and longer codes stay whole: 37 gives 0037,
// 12345 stays 12345. In 48 columns "Pedido No. 0037" takes 15, so 16 asterisks go in front and 17
// behind.
void Cabecalho(QStringList& t, const TEmpresaDoTicket& e, const TVendaDoTicket& v, int colunas)
{
    t << QStringLiteral("<n>") + E(e.Fantasia) + QStringLiteral("</n>") << kLinha
      << QStringLiteral("<n>")
             + E(CentradoNoTicket(
                 QStringLiteral("Pedido No. ") + QStringLiteral("%1").arg(v.Codigo, 4, 10, QLatin1Char('0')), colunas))
             + QStringLiteral("</n>")
      << kLinha;
}

// The titles take 36 and 6 characters, the same widths LinhaDoPedido gives its fields; change both
// together or the titles leave their columns. These widths do not follow `colunas`.
void MesaEHora(QStringList& t, const TVendaDoTicket& v, const QDateTime& agora)
{
    t << QStringLiteral("</ae>Mesa...: ") + QString::number(v.Mesa)
      << QStringLiteral("Data/Hora...:") + FormatarDataHora(agora) << kLinha
      << AlinhadoAEsquerda(QStringLiteral("PRODUTO"), 36) + AlinhadoAEsquerda(QStringLiteral("QTD"), 6) << kLinha;
}

// A note gets its own line under the product. Trimming serves only the test, so a note of blanks
// adds nothing and any other prints with the spacing it was typed with.
void LinhaDoPedido(QStringList& t, const TLinhaDoTicket& l)
{
    t << E(AlinhadoAEsquerda(l.Descricao, 36)) + AlinhadoAEsquerda(Qtd(l.Qtd), 6);
    if (!l.Observacao.trimmed().isEmpty())
        t << E(l.Observacao);
}

} // namespace

QString CentradoNoTicket(const QString& texto, int colunas)
{
    if (texto.size() >= colunas)
        return texto.left(colunas);
    // The odd asterisk goes behind, which keeps the result exactly `colunas` long: "MESA" in 11
    // leaves 7, split into 3 and 4.
    const int livre = colunas - int(texto.size());
    return QString(livre / 2, u'*') + texto + QString(livre - livre / 2, u'*');
}

QString AlinhadoAEsquerda(const QString& texto, int n)
{
    return texto.size() >= n ? texto.left(n) : texto + QString(n - texto.size(), u' ');
}

// A text longer than n loses its end, so a number has to fit its column: 99999,99 just fills the 8
// of a price.
QString AlinhadoADireita(const QString& texto, int n)
{
    return texto.size() >= n ? texto.left(n) : QString(n - texto.size(), u' ') + texto;
}

// The bar needs an explicit capital "S"; an empty mark keeps the line off its ticket.
std::vector<TLinhaDoTicket> LinhasDoBar(const std::vector<TLinhaDoTicket>& linhas)
{
    std::vector<TLinhaDoTicket> r;
    for (const auto& l : linhas)
        if (l.ImpBar.trimmed() == u"S")
            r.push_back(l);
    return r;
}

// The test is the reverse of the bar's: all but "N" goes to the kitchen, an empty mark included. A
// line with "S" for the bar and nothing for the kitchen is therefore on both tickets.
std::vector<TLinhaDoTicket> LinhasDaCozinha(const std::vector<TLinhaDoTicket>& linhas)
{
    std::vector<TLinhaDoTicket> r;
    for (const auto& l : linhas)
        if (l.ImpCoz.trimmed() != u"N")
            r.push_back(l);
    return r;
}

// Prints whatever lines it is given, so choosing them is the caller's part; an empty list would
// still give a heading and a cut.
QStringList TicketDoPedido(const TEmpresaDoTicket& e, const TVendaDoTicket& v,
                           const std::vector<TLinhaDoTicket>& linhas, int colunas, const QDateTime& agora)
{
    QStringList t;
    Cabecalho(t, e, v, colunas);
    MesaEHora(t, v, agora);
    for (const auto& l : linhas) {
        LinhaDoPedido(t, l);
        t << kLinha;
    }
    t << QStringLiteral("</corte>");
    return t;
}

// Carries no order number, which is why it needs no column count: nothing on it is centred.
QStringList TicketDoItem(const TEmpresaDoTicket& e, const TVendaDoTicket& v, const TLinhaDoTicket& linha,
                         const QDateTime& agora)
{
    QStringList t;
    t << QStringLiteral("<n>") + E(e.Fantasia) + QStringLiteral("</n>") << kLinha;
    MesaEHora(t, v, agora);
    LinhaDoPedido(t, linha);
    t << QStringLiteral("</linha_dupla>") << QStringLiteral("</corte>");
    return t;
}

// The title row and the item rows share the widths 5, 26, 6, 8 and 10, 55 characters in all, and
// must change together. The date is the sale's own, while the hour is the moment of printing.
QStringList ConferenciaDaMesa(const TEmpresaDoTicket& e, const TVendaDoTicket& v,
                              const std::vector<TLinhaDoTicket>& linhas, int colunas, bool terminalCaixa,
                              const QTime& agora)
{
    QStringList t;
    t << QStringLiteral("</ce><n>") + E(e.Fantasia) + QStringLiteral("</n>") << E(e.Endereco) + u',' + E(e.Numero)
      << E(e.Bairro.trimmed()) + QStringLiteral(" - ") + E(e.Cidade.trimmed()) + u'-' + E(e.Uf.trimmed())
      << QStringLiteral("Fone: ") + E(e.Fone.trimmed()) << kLinha
      << QStringLiteral("<n>")
             + CentradoNoTicket(QStringLiteral(" CONFERÊNCIA MESA Nº. ") + QString::number(v.Mesa), colunas)
             + QStringLiteral("</n> ")
      << kLinha << QStringLiteral("Emitido em:") + FormatarData(v.Emissao)
      << QStringLiteral("Hora......:") + agora.toString(QStringLiteral("HH:mm:ss")) << kLinha
      << QStringLiteral("<c>") + AlinhadoAEsquerda(QStringLiteral("COD"), 5)
             + AlinhadoAEsquerda(QStringLiteral("PRODUTO"), 26) + AlinhadoAEsquerda(QStringLiteral("QTD"), 6)
             + AlinhadoADireita(QStringLiteral("VALOR"), 8) + AlinhadoADireita(QStringLiteral("TOTAL"), 10)
             + QStringLiteral("</c>")
      << kLinha;
    for (const auto& l : linhas)
        t << QStringLiteral("<c>") + AlinhadoAEsquerda(QString::number(l.Produto), 5)
                 + E(AlinhadoAEsquerda(l.Descricao, 26)) + AlinhadoAEsquerda(Qtd(l.Qtd), 6)
                 + AlinhadoADireita(Preco(l.Preco), 8) + AlinhadoADireita(Preco(l.Valor), 10) + QStringLiteral("</c>");
    t << kLinha;
    if (terminalCaixa)
        t << QStringLiteral("</ae>SubtTotal..: ") + FormatFloatBR(QStringLiteral("###,##00.00"), v.Subtotal)
          << QStringLiteral("Desconto...: ") + FormatFloatBR(QStringLiteral("##00.00"), v.Desconto);
    t << QStringLiteral("Total......: ") + FormatFloatBR(QStringLiteral("###,##00.00"), v.Total);
    if (!v.Observacoes.trimmed().isEmpty())
        t << kLinha << E(v.Observacoes);
    t << kLinha << QStringLiteral("</ce>Impressão para conferência da Mesa.") << kLinha
      << QStringLiteral("</ce><n>A VENDA AINDA ESTA ABERTA</n></ce>")
      << QStringLiteral("</ce>**Digira-se ao Caixa**</ce>") << QStringLiteral("</linha_dupla>")
      << QStringLiteral("</corte>");
    return t;
}

// As on the conference, the date comes from the sale and the hour from the moment of printing.
// Item notes follow their product, before the rule that closes it; the sale's notes come after the
// last item.
QStringList TicketDoDelivery(const TEmpresaDoTicket& e, const TVendaDoTicket& v,
                             const std::vector<TLinhaDoTicket>& linhas, int colunas, const QTime& agora)
{
    QStringList t;
    Cabecalho(t, e, v, colunas);
    const TClienteDoTicket& c = v.Cliente;
    t << QStringLiteral("Data:") + FormatarData(v.Emissao)
      << QStringLiteral("Hora......:") + agora.toString(QStringLiteral("HH:mm:ss")) << kLinha
      << QStringLiteral("Cliente..:") + E(c.Nome) << QStringLiteral("Endereco.: ") + E(c.Endereco) + u',' + E(c.Numero)
      << QStringLiteral("Comp.....:") + E(c.Complemento) << QStringLiteral("Bairro...: ") + E(c.Bairro)
      << QStringLiteral("Fone.....: ") + E(c.Celular) << kLinha
      << QStringLiteral("<c>") + AlinhadoAEsquerda(QStringLiteral("COD"), 5)
             + AlinhadoAEsquerda(QStringLiteral("PRODUTO"), 26) + AlinhadoAEsquerda(QStringLiteral("QTD"), 6)
             + AlinhadoAEsquerda(QStringLiteral("VALOR"), 8) + AlinhadoADireita(QStringLiteral("TOTAL"), 10)
             + QStringLiteral("</c>")
      << kLinha;
    for (const auto& l : linhas) {
        t << QStringLiteral("<c>") + AlinhadoAEsquerda(QString::number(l.Produto), 5)
                 + E(AlinhadoAEsquerda(l.Descricao, 24)) + AlinhadoADireita(Qtd(l.Qtd), 6)
                 + AlinhadoADireita(Preco(l.Preco), 8) + AlinhadoADireita(Preco(l.Valor), 10) + QStringLiteral("</c>");
        if (!l.Observacao.trimmed().isEmpty())
            t << QStringLiteral("<c>") + E(l.Observacao) + QStringLiteral("</c>");
        t << kLinha;
    }
    if (!v.Observacoes.trimmed().isEmpty())
        t << QStringLiteral("Observações:") + E(v.Observacoes);
    t << QStringLiteral("</linha_dupla>") << QStringLiteral("</corte>");
    return t;
}

std::vector<TTicketAImprimir> TicketsDaMesa(const TEmpresaDoTicket& e, const TVendaDoTicket& v,
                                            const std::vector<TLinhaDoTicket>& linhas, int colunas,
                                            const QString& caminhoCozinha, const QString& caminhoBar,
                                            bool terminalCaixa, const QDateTime& agora)
{
    std::vector<TTicketAImprimir> r;
    // A table without items prints nothing at all, not even the conference.
    if (linhas.empty())
        return r;
    // The empty path means the terminal's own printer, and false lets the order tickets follow
    // when that printer is inactive.
    r.push_back({ConferenciaDaMesa(e, v, linhas, colunas, terminalCaixa, agora.time()), QString(),
                 kArquivoDaConferencia, false});
    const QString cozinha = caminhoCozinha.trimmed(), bar = caminhoBar.trimmed();
    // Paths that differ only in outer blanks count as the same, and so do two empty ones. The
    // single ticket then takes every line, whatever its bar and kitchen marks say.
    if (cozinha == bar) {
        r.push_back({TicketDoPedido(e, v, linhas, colunas, agora), cozinha, kArquivoDoPedido, true});
        return r;
    }
    // From here the marks decide: a line without "S" for the bar and with "N" for the kitchen is
    // on neither ticket, only on the conference.
    const auto doBar = LinhasDoBar(linhas);
    if (!doBar.empty())
        r.push_back({TicketDoPedido(e, v, doBar, colunas, agora), bar, kArquivoDoPedido, true});
    const auto daCozinha = LinhasDaCozinha(linhas);
    if (!daCozinha.empty())
        r.push_back({TicketDoPedido(e, v, daCozinha, colunas, agora), cozinha, kArquivoDoPedido, true});
    return r;
}

} // namespace kalvo
