/*
 * Works out the texts, colours, positions and tab choices of the sale screen as plain values. The
 * functions keep no state and depend on their arguments alone, so they need no order of calls. The
 * form measures its texts and reads the sale first, passes the results in, and copies the returned
 * value onto its widgets. Positions are pixels inside the card or bar being laid out.
 */
#include "sale/tela/uMostradoresDaVenda.h"

#include "base/TextoBR.h"
#include "data/watchdog/uSentinelaConexao.h"
#include <QDate>
#include <algorithm>

namespace kalvo {

QColor CorDoStatusCaixa(const QString& texto)
{
    // The tests run in order and the first match wins: a text with both "ABERTO" and "VENDA" is
    // green, and blue is left for "VENDA" without the two earlier words.
    const QString t = texto.toUpper();
    if (t.contains(QLatin1String("ABERTO")))
        return QColor(0x19, 0x87, 0x54);
    if (t.contains(QLatin1String("INDISPON")))
        return QColor(0xB9, 0x89, 0x00);
    if (!t.contains(QLatin1String("VENDA")))
        return QColor(0xDC, 0x35, 0x45);
    return QColor(0x0D, 0x6E, 0xFD);
}

QColor CorDaPilulaServidor(int estado)
{
    if (estado == esConectado)
        return QColor(0x19, 0x87, 0x54);
    if (estado == esSemServidor)
        return QColor(0xDC, 0x35, 0x45);
    // Every other state, a slow server among them, is amber.
    return QColor(0xB9, 0x89, 0x00);
}

TArranjoTotais ArranjoDoCartaoTotais(bool temDesconto, bool temAcrescimo)
{
    TArranjoTotais a;
    a.subtotal = temDesconto || temAcrescimo;
    a.desconto = temDesconto;
    a.acrescimo = temAcrescimo;
    // y holds the top of the last row placed. With both rows the discount sits at 34, the
    // surcharge at 60, the separator at 90 and the card is 198 high; a surcharge alone moves up to
    // 34.
    int y = 8;
    if (temDesconto) {
        a.topoDesconto = 34;
        y = 34;
    }
    if (temAcrescimo) {
        a.topoAcrescimo = y + 26;
        y = a.topoAcrescimo;
    }
    if (a.subtotal) {
        y += 30;
        a.separador = y;
    } else {
        y = 8;
    }
    a.topoRotuloTotal = y + 4;
    a.topoRS = y + 44;
    a.topoTotal = y + 22;
    a.altura = y + 108;
    return a;
}

TArranjoBarra ArranjoDaBarraDoItem(int largura, int larguraTotal, int larguraConta)
{
    TArranjoBarra b;
    const int a = std::max({larguraTotal, larguraConta, 120});
    // Rounding up to steps of 40 keeps the column from shifting at each small change of text: 130
    // gives 160, and the result stays between 120 and 240.
    b.coluna = (std::min(a, 240) + 39) / 40 * 40;
    // The buttons are placed leftwards from x. Its floor of 200 leaves mais at 30 and the
    // description 4 wide, so neither goes negative on a narrow bar.
    b.x = std::max(largura - b.coluna - 16, 200);
    b.desconto = b.x - 44;
    b.excluir = b.desconto - 42;
    b.menos = b.excluir - 42;
    b.mais = b.menos - 42;
    b.larguraDescricao = b.mais - 26;
    return b;
}

std::vector<int> LargurasAjustadas(const std::vector<int>& larguras, const std::vector<int>& minimas, int livre)
{
    const size_t n = larguras.size();
    std::vector<int> r(larguras);
    if (n == 0 || livre <= 0)
        return r;
    // A missing minimum counts as 0 and is then raised to 1, so minimas may be shorter than
    // larguras.
    const auto minima = [&](size_t i) { return std::max(i < minimas.size() ? minimas[i] : 0, 1); };
    std::vector<bool> fixa(n, false);
    // A column held at its minimum leaves the rest to the others, in their proportions.
    for (size_t volta = 0; volta <= n; ++volta) {
        qint64 soma = 0;
        int resto = livre;
        for (size_t i = 0; i < n; ++i)
            if (fixa[i])
                resto -= r[i];
            else
                soma += std::max(larguras[i], 0);
        if (soma <= 0)
            break;
        int usado = 0;
        size_t ultima = n;
        for (size_t i = 0; i < n; ++i)
            if (!fixa[i]) {
                // The product is taken in 64 bits so that large widths do not overflow. Widths
                // 100, 100, 200 with a second minimum of 150 and 400 free give 83, 150, 167.
                r[i] = int(qint64(std::max(larguras[i], 0)) * resto / soma);
                usado += r[i];
                ultima = i;
            }
        r[ultima] += resto - usado;
        bool mudou = false;
        for (size_t i = 0; i < n; ++i)
            if (!fixa[i] && r[i] < minima(i)) {
                r[i] = minima(i);
                fixa[i] = true;
                mudou = true;
            }
        // Each further pass needs a newly held column, so n + 1 passes are enough.
        if (!mudou)
            break;
    }
    return r;
}

QString TextoDoVendedor(const QString& status)
{
    QString t = status.trimmed();
    // Without a colon the whole trimmed text is used; "Caixa: ANA" gives "Vendedor ANA".
    const int p = t.indexOf(QLatin1Char(':'));
    if (p >= 0)
        t = t.mid(p + 1).trimmed();
    return t.isEmpty() ? QString() : QStringLiteral("Vendedor ") + t;
}

QString TextoDaVenda(qint64 venda)
{
    return venda < 1 ? QStringLiteral("Sem venda aberta") : QStringLiteral("Venda nº %1").arg(venda);
}

QString TextoDoAvisoTeclado(bool capsLigado, bool numLigado)
{
    QStringList partes;
    if (capsLigado)
        partes << QStringLiteral("CAPS LIGADO");
    if (!numLigado)
        partes << QStringLiteral("NUM DESLIGADO");
    return partes.join(QStringLiteral("   ·   "));
}

QString TextoDaContaDeItens(int itens)
{
    if (itens <= 0)
        return {};
    return itens == 1 ? QStringLiteral("1 ITEM") : QStringLiteral("%1 ITENS").arg(itens);
}

QString LinhaDaQuantidade(double quantidade, const QString& unidade, Currency preco)
{
    return FormatFloatBR(QStringLiteral("#,##0.###"), quantidade) + QLatin1Char(' ') + unidade.trimmed()
         + QStringLiteral("  ×  R$ ") + FormatFloatBR(QStringLiteral("#,##0.00"), preco);
}

QString SubtituloDoCabecalho(const QString& computador, const QString& usuario, const QString& conta)
{
    QString s = QStringLiteral("Terminal ") + computador;
    if (!usuario.trimmed().isEmpty())
        s += QStringLiteral("  ·  Operador ") + usuario;
    if (!conta.trimmed().isEmpty())
        s += QStringLiteral("  ·  Conta ") + conta;
    return s;
}

bool PromocaoVigente(const QDate& inicio, const QDate& fim, const QDate& hoje)
{
    // An invalid QDate orders before valid ones, so without the check an unset start would count
    // as already begun.
    return inicio.isValid() && fim.isValid() && inicio <= hoje && hoje <= fim;
}

TAbasDoModo AbasDoModo(const QString& modo, bool kalvo, bool restaurante, bool delivery)
{
    // The mode's own tab shows whatever its flag says; the flags only add the others. Another mode
    // returns the defaults, with no tab marked visible and ativa 0.
    TAbasDoModo a;
    if (modo == QLatin1String("DELIVERY")) {
        a.visivel[2] = true;
        a.visivel[0] = kalvo;
        a.visivel[1] = restaurante;
        a.ativa = 2;
    } else if (modo == QLatin1String("RESTAURANTE")) {
        a.visivel[1] = true;
        a.visivel[0] = kalvo;
        a.visivel[2] = delivery;
        a.ativa = 1;
    }
    return a;
}

} // namespace kalvo
