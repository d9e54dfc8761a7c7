/*
 * Draws the receipt's sections from top to bottom with a single cursor, y, in millimetres from the
 * top of the current page. Drawing code asks Garantir for room before it places anything and then
 * moves y down, so page breaks are decided in one place. While items are drawn, the aoVirar hook
 * repeats their heading on each new page. Terminar comes last: it gives a roll its final height,
 * stamps the pages and hands them over.
 */
#include "printing/danfe/KvDANFCeRLLeiaute.h"

#include "platform/report/ImagemQRCode.h"
#include "printing/danfe/KvDANFCeRLSecoes.h"
#include "printing/danfe/KvDANFeRLFolha.h"
#include "printing/danfe/KvDANFeRLLeiautes.h"

#include <algorithm>
#include <functional>

namespace kalvo::danfe {

namespace {

constexpr double kEspaco = 1.2; // mm between sections

// The pages under construction and the cursor that the table and the item functions share. It
// keeps a reference to the paper, which must outlive it.
class TPaginador {
public:
    // A positive height alone selects the sheet sizes; a roll gets smaller type, logo and QR code.
    // The first page is opened here, so paginas.back() is valid from the start.
    explicit TPaginador(const TPapelDANFCe& papel) : p(papel)
    {
        const bool a4 = p.altura > 0;
        texto = Fonte(a4 ? 8 : 7);
        negrito = Fonte(a4 ? 8 : 7, true);
        grande = Fonte(a4 ? 11 : 9, true);
        // An item font without a family means that none was chosen, and the default for the paper
        // applies.
        item = p.fonteItens.familia.isEmpty() ? Fonte(a4 ? 7.5 : 7) : p.fonteItens;
        itemNegrito = item;
        itemNegrito.negrito = true;
        ladoQR = a4 ? 38 : 27;
        logoLargura = a4 ? 40 : 20;
        logoAltura = a4 ? 24 : 16;
        NovaPagina();
    }

    // Call it once, after everything is drawn, since it moves the pages out. The roll's height
    // must be set before the stamps, whose area is worked out from the page height.
    TRelatorioPreparado Terminar(const std::vector<TCarimbo>& carimbos)
    {
        if (p.altura <= 0)
            paginas.back().tamanho.setHeight(y + p.margemInferior);
        for (TPaginaPreparada& pg : paginas)
            Carimbar(pg, QRectF(X(), p.margemSuperior, W(), pg.tamanho.height() - p.margemSuperior - p.margemInferior),
                     carimbos);
        TRelatorioPreparado r;
        r.nome = QStringLiteral("DANFCE");
        r.paginas = std::move(paginas);
        return r;
    }

    double X() const { return p.margemEsquerda; }
    double W() const { return p.largura - p.margemEsquerda - p.margemDireita; }

    // Room for h more millimetres, on a new page when this one has none.
    void Garantir(double h)
    {
        // A roll never breaks. On a 297 mm sheet with a 10 mm bottom margin, y = 285 and h = 3
        // reach 288, past 287, so a page is added. The 0.001 absorbs rounding. The test on y keeps
        // a block taller than a page from leaving an empty page behind, and stops the heading
        // drawn by aoVirar from turning the page again at its first line.
        if (p.altura > 0 && y + h > p.altura - p.margemInferior + 0.001 && y > p.margemSuperior + 0.001) {
            NovaPagina();
            if (aoVirar)
                aoVirar();
        }
    }

    // Places text at the cursor without moving it, so that a label and its value can share a line;
    // the caller advances y.
    void Texto(const QString& objeto, double x, double largura, double h, const QString& t, const TFonteLayout& f,
               TAlinhamentoTexto a)
    {
        TFolha(paginas.back()).Texto(objeto, QRectF(x, y, largura, h), t, f, a);
    }

    // The line wrapped to the width, each piece on a line of its own.
    void Linha(const TLinhaDANFCe& l, double x, double largura, bool centrar = true)
    {
        const TFonteLayout& f = l.negrito ? negrito : texto;
        const double h = AlturaDaLinha(f);
        // Room is asked for piece by piece, so a long paragraph may go on to the next page.
        for (const QString& pedaco : QuebrarTexto(l.texto, f, largura)) {
            Garantir(h);
            Texto(l.objeto, x, largura, h, pedaco, f,
                  centrar && l.centro ? TAlinhamentoTexto::Centro : TAlinhamentoTexto::Esquerda);
            y += h;
        }
    }

    void Linhas(const std::vector<TLinhaDANFCe>& ls)
    {
        for (const TLinhaDANFCe& l : ls)
            Linha(l, X(), W());
    }

    // Label at the left, value at the right. A font passed in wins over the pair's own flags, and
    // among these grande wins over negrito.
    void Par(const TParDANFCe& par, double x, double largura, const TFonteLayout* fonte = nullptr)
    {
        const TFonteLayout& f = fonte ? *fonte : par.grande ? grande : par.negrito ? negrito : texto;
        const double h = AlturaDaLinha(f);
        // The value takes its width plus 1 mm, up to half the line. With 70 mm and a value of 14,
        // lv is 15 and the label wraps in 70 - 15 - 1 = 54 mm.
        const double lv = std::min(largura / 2, LarguraDoTexto(par.valor, f) + 1);
        const QStringList rotulo = QuebrarTexto(par.rotulo, f, largura - lv - 1);
        // At least one turn is made, so a value still prints when the label yields no piece. The
        // value stands beside the first piece only.
        for (int i = 0; i < std::max<int>(1, int(rotulo.size())); ++i) {
            Garantir(h);
            if (i < rotulo.size())
                Texto(par.objeto, x, largura - lv - 1, h, rotulo[i], f, TAlinhamentoTexto::Esquerda);
            if (i == 0 && !par.valor.isEmpty())
                Texto(par.objeto + QStringLiteral(".valor"), x + largura - lv, lv, h, par.valor, f,
                      TAlinhamentoTexto::Direita);
            y += h;
        }
    }

    void Separador()
    {
        // Half the gap goes above the dashes and half below. Room is asked for after the first
        // half, so on a page turn the dashes open the new page.
        y += kEspaco / 2;
        Garantir(kEspaco);
        TFolha(paginas.back()).Tracejada(QPointF(X(), y), QPointF(X() + W(), y));
        y += kEspaco / 2;
    }

    // The picture at the left of a box and the lines beside it; the taller sets the height.
    void AoLado(const QImage& imagem, double lado, double alturaImagem, const std::vector<TLinhaDANFCe>& linhas,
                bool qr, const QString& dados)
    {
        // The text is measured with the same fonts and width that Linha uses below. If the two
        // differed, the room reserved would be wrong and the page could turn between the picture
        // and its lines.
        double alturaTexto = 0;
        const double xTexto = X() + lado + 2, wTexto = W() - lado - 2;
        for (const TLinhaDANFCe& l : linhas) {
            const TFonteLayout& f = l.negrito ? negrito : texto;
            alturaTexto += AlturaDaLinha(f) * double(std::max<qsizetype>(1, QuebrarTexto(l.texto, f, wTexto).size()));
        }
        // Reserves the whole box at once; topo is read only afterwards, because this call may move
        // y to a new page.
        Garantir(std::max(alturaImagem, alturaTexto));
        const double topo = y;
        const QRectF caixa(X(), topo, lado, alturaImagem);
        if (qr)
            paginas.back().imagens.push_back(ObjetoQRCode(dados.toUtf8(), caixa, 2));
        else
            TFolha(paginas.back()).Imagem(Encaixar(imagem, caixa), imagem);
        for (const TLinhaDANFCe& l : linhas)
            Linha(l, xTexto, wTexto, false);
        // Short text must not let the next section run into the picture: with a 24 mm logo and 15
        // mm of text, y ends at topo + 24.
        y = std::max(y, topo + alturaImagem);
    }

    // Largest size that fits with the proportions kept, anchored at the top left: 400 x 200 pixels
    // in a 40 x 24 mm box scale by min(0.1, 0.12) = 0.1, giving 40 x 20 mm. An empty image gets
    // the whole box.
    static QRectF Encaixar(const QImage& img, const QRectF& caixa)
    {
        if (img.isNull() || img.width() <= 0 || img.height() <= 0)
            return caixa;
        const double escala = std::min(caixa.width() / img.width(), caixa.height() / img.height());
        return QRectF(caixa.x(), caixa.y(), img.width() * escala, img.height() * escala);
    }

    const TPapelDANFCe& p;
    std::vector<TPaginaPreparada> paginas;
    double y = 0;
    TFonteLayout texto, negrito, grande, item, itemNegrito;
    double ladoQR, logoLargura, logoAltura;
    // Runs right after a page turn. Its lambdas capture locals of the item functions by reference,
    // so it must be cleared before those return.
    std::function<void()> aoVirar;

private:
    void NovaPagina()
    {
        TPaginaPreparada pg;
        // A roll starts with height 0; Terminar fills it in once the content is known.
        pg.tamanho = QSizeF(p.largura, p.altura > 0 ? p.altura : 0);
        paginas.push_back(std::move(pg));
        y = p.margemSuperior;
    }
};

// The items of the A4: one row of columns each.
class TTabelaDANFCe {
public:
    explicit TTabelaDANFCe(TPaginador& pg) : g(pg)
    {
        const double w = g.W();
        // The third width is a placeholder for the description, which takes what the others leave.
        // They add up to 100 mm, so a printable width of 190 gives it 90; it does not go under 20.
        larguras = {8, 24, 0, 16, 10, 20, 22};
        double fixas = 0;
        for (double l : larguras)
            fixas += l;
        larguras[2] = std::max(20.0, w - fixas);
    }

    void Cabecalho()
    {
        static const char* const titulos[] = {"#", "Código", "Descrição", "Qtde", "Un", "Valor unit.", "Valor total"};
        std::vector<QStringList> celulas;
        for (const char* t : titulos)
            celulas.push_back({U(t)});
        Linha(QStringLiteral("Itens.Cabecalho"), celulas, g.itemNegrito, true);
    }

    void Item(const TItemDANFCe& it)
    {
        const QString campos[] = {it.numero,  it.codigo,        it.descricao, it.quantidade,
                                  it.unidade, it.valorUnitario, it.valorTotal};
        std::vector<QStringList> celulas;
        // Only the description wraps. It is measured 1 mm narrower than its column while Linha
        // draws with 0.6 less, which leaves a little slack for each piece.
        for (size_t i = 0; i < 7; ++i)
            celulas.push_back(i == 2 ? QuebrarTexto(campos[i], g.item, larguras[i] - 1) : QStringList{campos[i]});
        Linha(QString(), celulas, g.item, false);
    }

    double XDaDescricao() const { return g.X() + larguras[0] + larguras[1]; }
    double LarguraDaDescricao() const { return larguras[2]; }

private:
    // One cell per column, in the order of larguras; a cell may hold several lines.
    void Linha(const QString& objetoUnico, const std::vector<QStringList>& celulas, const TFonteLayout& f,
               bool cabecalho)
    {
        static const char* const objetos[] = {"Item.nItem", "Item.cProd",  "Item.xProd", "Item.qCom",
                                              "Item.uCom",  "Item.vUnCom", "Item.vProd"};
        const double h = AlturaDaLinha(f);
        qsizetype n = 1;
        for (const QStringList& c : celulas)
            n = std::max(n, c.size());
        // The row is as tall as its tallest cell and is reserved whole, so its cells stay on the
        // same page.
        g.Garantir(h * double(n));
        double x = g.X();
        for (size_t i = 0; i < celulas.size(); ++i) {
            const TAlinhamentoTexto a = i == 4   ? TAlinhamentoTexto::Centro
                                        : i >= 3 ? TAlinhamentoTexto::Direita
                                                 : TAlinhamentoTexto::Esquerda;
            const QString objeto = cabecalho ? objetoUnico : QString::fromLatin1(objetos[i]);
            // Each cell starts again from the row's top; g.y moves only after the last cell.
            double yy = g.y;
            for (const QString& t : celulas[i]) {
                TFolha(g.paginas.back()).Texto(objeto, QRectF(x + 0.3, yy, larguras[i] - 0.6, h), t, f, a);
                yy += h;
            }
            x += larguras[i];
        }
        g.y += h * double(n);
    }

    TPaginador& g;
    std::vector<double> larguras;
};

// The form for narrow paper: number, code and description wrapped over the full width, then
// quantity and unit price with the total at the right.
void ItensEmDuasLinhas(TPaginador& g, const std::vector<TItemDANFCe>& itens)
{
    const double h = AlturaDaLinha(g.item);
    const auto cabecalho = [&] {
        g.Linha({QStringLiteral("Itens.Cabecalho"), U("# Código Descrição"), true}, g.X(), g.W(), false);
        g.Par({QStringLiteral("Itens.Cabecalho"), U("Qtde Un X Valor unit."), U("Valor total"), true}, g.X(), g.W());
    };
    cabecalho();
    // Set after the first heading, so that only page turns repeat it.
    g.aoVirar = cabecalho;
    for (const TItemDANFCe& it : itens) {
        for (const QString& l : QuebrarTexto(it.numero + u' ' + it.codigo + u' ' + it.descricao, g.item, g.W())) {
            g.Garantir(h);
            g.Texto(QStringLiteral("Item.xProd"), g.X(), g.W(), h, l, g.item, TAlinhamentoTexto::Esquerda);
            g.y += h;
        }
        g.Par({QStringLiteral("Item.qCom"),
               it.quantidade + u' ' + it.unidade + QStringLiteral(" X ") + it.valorUnitario, it.valorTotal},
              g.X(), g.W(), &g.item);
        for (const TParDANFCe& a : it.ajustes)
            g.Par(a, g.X(), g.W(), &g.item);
        if (!it.infAdProd.isEmpty())
            g.Linha({QStringLiteral("Item.infAdProd"), it.infAdProd}, g.X(), g.W(), false);
    }
    // Later sections may also turn the page and must not get the items' heading.
    g.aoVirar = nullptr;
}

void ItensEmUmaLinha(TPaginador& g, const std::vector<TItemDANFCe>& itens)
{
    TTabelaDANFCe tabela(g);
    tabela.Cabecalho();
    g.aoVirar = [&] { tabela.Cabecalho(); };
    for (const TItemDANFCe& it : itens) {
        tabela.Item(it);
        // Adjustments start under the description and run to the right margin: with 190 mm they
        // begin 32 mm in and are 158 wide, so their values line up at the right with the item
        // totals.
        for (const TParDANFCe& a : it.ajustes)
            g.Par(a, tabela.XDaDescricao(), g.W() - (tabela.XDaDescricao() - g.X()), &g.item);
        if (!it.infAdProd.isEmpty())
            g.Linha({QStringLiteral("Item.infAdProd"), it.infAdProd}, tabela.XDaDescricao(),
                    tabela.LarguraDaDescricao(), false);
    }
    g.aoVirar = nullptr;
}

} // namespace

// The order of the calls is the order on paper. Empty optional sections skip their separator too,
// so no two dashed lines stand together there. Without a logo or a QR code, the lines that would
// stand beside it take the full width.
TRelatorioPreparado DesenharDANFCe(const TSecoesDANFCe& s, const TPapelDANFCe& papel, const QImage& logo)
{
    TPaginador g(papel);
    if (logo.isNull())
        g.Linhas(s.emitente);
    else
        g.AoLado(logo, g.logoLargura, g.logoAltura, s.emitente, false, {});
    g.Separador();
    g.Linhas(s.titulo);
    g.Separador();
    if (s.comItens) {
        if (papel.itemEmUmaLinha)
            ItensEmUmaLinha(g, s.itens);
        else
            ItensEmDuasLinhas(g, s.itens);
        g.Separador();
    }
    for (const TParDANFCe& t : s.totais)
        g.Par(t, g.X(), g.W());
    g.Separador();
    for (const TParDANFCe& t : s.pagamentos)
        g.Par(t, g.X(), g.W());
    g.Separador();
    g.Linhas(s.consulta);
    g.Separador();
    if (s.qrCode.isEmpty())
        g.Linhas(s.identificacao);
    else
        g.AoLado({}, g.ladoQR, g.ladoQR, s.identificacao, true, s.qrCode);
    if (!s.informacoes.empty() || !s.tributos.empty()) {
        g.Separador();
        g.Linhas(s.informacoes);
        g.Linhas(s.tributos);
    }
    if (!s.rodape.empty()) {
        g.Separador();
        g.Linhas(s.rodape);
    }
    return g.Terminar(s.carimbos);
}

} // namespace kalvo::danfe
