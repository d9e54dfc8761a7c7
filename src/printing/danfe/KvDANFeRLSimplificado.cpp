/*
 * Lays out the simplified DANFE on A4 pages and returns them as a prepared report. Preparar wraps
 * the item rows and the additional data first, then adds pages until the rows, the totals and the
 * additional data are all placed, in that order. The drawing methods that stack blocks take the
 * current height and return how much they used, which Preparar adds to y; Adicionais returns a
 * count of lines instead. The page area is fixed in the constructor and shared by all of them.
 * Sheets are numbered at the end, when their number is known.
 */
#include "printing/danfe/KvDANFeRLLeiautes.h"

#include "base/TextoBR.h"
#include "dfe/codes/KvDFeChaveAcesso.h"
#include "nfe/model/KvNFeClasses.h"
#include "printing/danfe/KvDANFeRLFolha.h"
#include "printing/danfe/KvDANFeRLItens.h"
#include "printing/danfe/KvDANFeRLTextos.h"
#include "printing/danfe/KvFormatacaoRecibo.h"
#include "printing/danfe/KvNFeDANFEClass.h"

#include <algorithm>

namespace kalvo::danfe {

namespace {

using Al = TAlinhamentoTexto;

// Fixed heights of blocks that Cabecalho and Rodape draw. Cabecalho adds the first two into the
// height it returns, and the third is kept free at the bottom of every page.
constexpr double kAlturaEmitente = 26;
constexpr double kAlturaChave = 20;
constexpr double kAlturaRodape = 3;

// Good for one report: the pages gather in rel, which Preparar moves out at the end. The note and
// the settings are held by reference and must outlive the object.
class TSimplificado {
public:
    TSimplificado(const TKvNFeDANFEClass& danfe, const nfe::TNFe& nota, const QImage& logo)
        : r(danfe), n(nota), logo_(logo)
    {
        // The margins cut the sheet down to the area used: x0 is its left edge, W its width, topo
        // and base its top and bottom. With margins of 10 on a sheet 210 wide, x0 is 10 and W is
        // 190.
        x0 = danfe.MargemEsquerda;
        W = TFolha::kLarguraA4 - danfe.MargemEsquerda - danfe.MargemDireita;
        topo = danfe.MargemSuperior;
        base = TFolha::kAlturaA4 - danfe.MargemInferior;
    }

    TRelatorioPreparado Preparar()
    {
        TTabelaItens tabela(r, n, W, TModeloTabela::Simplificado);
        std::vector<TLinhaItem> linhas = tabela.Linhas();
        const TFonteLayout fonteAd = Fonte(6);
        // Wrapped once with the font and the width that Adicionais draws with. If the two widths
        // differ, lines counted as fitting could run past the box.
        QStringList adicionais = QuebrarTexto(DadosAdicionais(r, n), fonteAd, W - 2 * TFolha::kRecuo);
        const double lhAd = AlturaDaLinha(fonteAd);
        // Must match what Totais returns: a title, one row of fields and a gap of 1. A block added
        // there has to be added here too, or the totals may run into the footer.
        const double hTotais = TFolha::kAlturaTitulo + TFolha::kAlturaCampo + 1;

        size_t proxima = 0;
        bool primeira = true, totais = false;
        // The first page is made even for a note without items. After that a page is added while
        // rows, totals or additional lines are still waiting, so the totals alone can cause one
        // more sheet.
        while (primeira || proxima < linhas.size() || !totais || !adicionais.isEmpty()) {
            rel.paginas.emplace_back();
            // The reference is taken after the page is added and dropped before the next one, so
            // growth of the list cannot leave it dangling.
            TPaginaPreparada& pagina = rel.paginas.back();
            pagina.tamanho = QSizeF(TFolha::kLarguraA4, TFolha::kAlturaA4);
            TFolha f(pagina);
            double y = topo;
            // Lower limit for the content; the strip from here to base belongs to Rodape.
            const double fim = base - kAlturaRodape;
            y += Cabecalho(f, y);
            if (primeira)
                y += Destinatario(f, y);
            // A page that carries only totals or additional data has no table, except the first,
            // which shows the table headings even without rows.
            if (proxima < linhas.size() || primeira) {
                const double topoItens = y;
                y += f.Titulo(U("DADOS DOS PRODUTOS / SERVIÇOS"), x0, y, W);
                y += tabela.Cabecalho(f, x0, y);
                // Top of the rows, kept because the stamp area below is measured from here and not
                // from the end of the table.
                const double inicio = y;
                // the totals go below the last item when they fit there
                proxima = tabela.Preencher(f, x0, y, fim, linhas, proxima);
                tabela.Grade(f, x0, topoItens + TFolha::kAlturaTitulo, y + 0.5);
                // The area runs from the first row down to the footer limit and not just over the
                // rows filled, so its size does not depend on how many items the page has. It is
                // at least 25 high.
                Carimbar(pagina, QRectF(x0, inicio, W, std::max(25.0, fim - inicio)), r, n);
                y += 1.5;
            }
            // Waits for the last row, and for enough height to keep title and fields together. The
            // 0.01 absorbs rounding in the summed heights, so an exact fit is not pushed to a new
            // page.
            if (proxima >= linhas.size() && !totais && y + hTotais <= fim + 0.01) {
                y += Totais(f, y);
                totais = true;
            }
            // Follows the totals, on the same page when there is room. The title is taken off h
            // because Adicionais draws it above the box whose height it is given.
            if (totais && !adicionais.isEmpty()) {
                const double h = fim - y - TFolha::kAlturaTitulo;
                // Height for all the waiting lines, the label and 1 of padding. The box is made at
                // least 12 high for a short text, but never higher than h.
                const double precisa = adicionais.size() * lhAd + AlturaDaLinha(f.Fontes().rotulo) + 1;
                // Without room for more than the label and one line the text waits for the next
                // page, which avoids an empty box at the bottom.
                if (h > AlturaDaLinha(f.Fontes().rotulo) + lhAd) {
                    const int cabem = Adicionais(f, y, std::min(h, std::max(precisa, 12.0)), adicionais, fonteAd);
                    // Only the lines drawn are removed; the rest go on in a new box on the next
                    // page.
                    adicionais.erase(adicionais.begin(), adicionais.begin() + cabem);
                }
            }
            Rodape(f);
            primeira = false;
        }
        rel.nome = QStringLiteral("DANFE Simplificado");
        // Runs after the loop because the page count is settled only here; Cabecalho has written
        // just the word FOLHA.
        NumerarFolhas(rel);
        // A member is not moved on return by itself; without std::move all the pages would be
        // copied.
        return std::move(rel);
    }

private:
    const TKvNFeDANFEClass& r;
    const nfe::TNFe& n;
    QImage logo_;
    TRelatorioPreparado rel;
    double x0 = 0, W = 0, topo = 0, base = 0;

    double Cabecalho(TFolha& f, double y)
    {
        // The issuer takes 60% of the width and the document data the rest: 114 and 76 for W of
        // 190.
        const double wE = W * 0.6, wD = W - wE;
        const QRectF caixaEmit(x0, y, wE, kAlturaEmitente);
        f.Moldura(caixaEmit);
        QRectF textos = caixaEmit.adjusted(TFolha::kRecuo, 1, -TFolha::kRecuo, -0.5);
        if (!logo_.isNull()) {
            f.Imagem(QRectF(x0 + 1.5, y + 2, 20, 20), logo_);
            // The logo ends at 21.5 from the left edge, which leaves 1.5 before the text. The
            // lines below are wrapped to this reduced width, so it has to be set before them.
            textos.setLeft(x0 + 23);
        }
        const TFonteLayout fNome = Fonte(8, true), fEnd = Fonte(6.5);
        QStringList linhas;
        linhas << QStringLiteral("CNPJ: ") + MascararCNPJouCPF(n.Emit.CNPJCPF) + QStringLiteral("   IE: ") + n.Emit.IE;
        for (const QString& l : EnderecoDoEmitente(n))
            linhas << QuebrarTexto(l, fEnd, textos.width());
        // At most two lines of the name are kept, so that a long one leaves room for the address.
        // The address starts below the lines really drawn, because Linhas returns their number.
        const QStringList nome =
            QuebrarTexto(r.ManterNomeImpresso(n.Emit.xNome, n.Emit.xFant), fNome, textos.width()).mid(0, 2);
        double yt = textos.y();
        yt += f.Linhas(QStringLiteral("Emitente"), QRectF(textos.x(), yt, textos.width(), 0), nome, fNome)
              * AlturaDaLinha(fNome);
        f.Linhas(QStringLiteral("EnderecoEmitente"), QRectF(textos.x(), yt, textos.width(), textos.bottom() - yt),
                 linhas, fEnd);

        const double xD = x0 + wE;
        f.Moldura(QRectF(xD, y, wD, kAlturaEmitente));
        const TFonteLayout fDados = Fonte(7.5, true);
        const double lh = AlturaDaLinha(fDados);
        f.Texto(QStringLiteral("DANFE"), QRectF(xD, y + 1, wD, 0), QStringLiteral("DANFE SIMPLIFICADO"),
                Fonte(10, true), Al::Centro);
        double yd = y + 6.5;
        f.Texto(QStringLiteral("tpNF"), QRectF(xD, yd, wD, 0),
                n.Ide.tpNF == TTipoNFe::tnSaida ? U("1 - SAÍDA") : QStringLiteral("0 - ENTRADA"), Fonte(7), Al::Centro);
        yd += lh;
        f.Texto(QStringLiteral("Numero"), QRectF(xD, yd, wD / 2, 0), U("Nº ") + NumeroDaNota(r, n), fDados, Al::Centro);
        f.Texto(QStringLiteral("Serie"), QRectF(xD + wD / 2, yd, wD / 2, 0), U("SÉRIE ") + SerieDaNota(n), fDados,
                Al::Centro);
        yd += lh;
        f.Texto(QStringLiteral("dEmi"), QRectF(xD, yd, wD, 0), U("EMISSÃO: ") + DataHoraBR(n.Ide.dEmi), Fonte(7),
                Al::Centro);
        yd += lh;
        f.Texto(QStringLiteral("Folha"), QRectF(xD, yd, wD, 0), QStringLiteral("FOLHA"), Fonte(7), Al::Centro);

        double yk = y + kAlturaEmitente;
        const QRectF chave(x0, yk, W, kAlturaChave);
        f.Moldura(chave);
        const QString digitos = ChaveDaNota(n);
        // The bars are drawn only for a key of 44 characters, centred by halving the spare width:
        // (190 - 90) / 2 leaves 50 on each side. The text of the key below is printed in any case.
        if (digitos.size() == 44)
            f.Barras(QRectF(x0 + (W - 90) / 2, yk + 1.5, 90, 9), digitos);
        f.Texto(QStringLiteral("Chave.rotulo"), QRectF(x0, yk + 11, W, 0), QStringLiteral("CHAVE DE ACESSO"),
                f.Fontes().rotulo, Al::Centro);
        f.Texto(QStringLiteral("Chave"), QRectF(x0, yk + 13, W, 0), FormatarChaveAcessoDFe(digitos), Fonte(8, true),
                Al::Centro);
        f.Texto(QStringLiteral("Consulta"), QRectF(x0, yk + 16.6, W, 0),
                QStringLiteral("Consulta de autenticidade no portal nacional da NF-e www.nfe.fazenda.gov.br/portal ou "
                               "no site da Sefaz Autorizadora"),
                Fonte(6), Al::Centro);
        yk += kAlturaChave;
        f.Campo(QStringLiteral("Protocolo"), QRectF(x0, yk, W / 2, TFolha::kAlturaCampo),
                U("PROTOCOLO DE AUTORIZAÇÃO DE USO"), TextoDoProtocolo(r, n), Al::Centro, true);
        f.Campo(QStringLiteral("natOp"), QRectF(x0 + W / 2, yk, W / 2, TFolha::kAlturaCampo), U("NATUREZA DA OPERAÇÃO"),
                n.Ide.natOp);
        // The sum of the three rows drawn plus a gap of 1; it has to follow any change in their
        // heights.
        return kAlturaEmitente + kAlturaChave + TFolha::kAlturaCampo + 1;
    }

    double Destinatario(TFolha& f, double y)
    {
        const double y0 = y;
        y += f.Titulo(U("DESTINATÁRIO"), x0, y, W);
        const auto& d = n.Dest;
        // Column widths are given for a total of 200 and scaled: with W of 190, k is 0.95 and the
        // name takes 118.75. The last field of each row takes what is left, so it ends exactly at
        // the right edge.
        const double k = W / 200;
        f.Campo(QStringLiteral("Dest.xNome"), QRectF(x0, y, 125 * k, TFolha::kAlturaCampo),
                QStringLiteral("NOME / RAZÃO SOCIAL"), d.xNome);
        // A recipient without CNPJ or CPF is identified by idEstrangeiro, printed without a mask.
        f.Campo(QStringLiteral("Dest.CNPJCPF"), QRectF(x0 + 125 * k, y, 45 * k, TFolha::kAlturaCampo),
                QStringLiteral("CNPJ / CPF"), !d.CNPJCPF.isEmpty() ? MascararCNPJouCPF(d.CNPJCPF) : d.idEstrangeiro,
                Al::Centro);
        f.Campo(QStringLiteral("Dest.IE"), QRectF(x0 + 170 * k, y, W - 170 * k, TFolha::kAlturaCampo),
                U("INSCRIÇÃO ESTADUAL"), d.IE, Al::Centro);
        y += TFolha::kAlturaCampo;
        QString endereco = EnderecoDoDestinatario(n);
        if (!d.EnderDest.xBairro.trimmed().isEmpty())
            endereco += QStringLiteral(" - ") + d.EnderDest.xBairro.trimmed();
        f.Campo(QStringLiteral("Dest.xLgr"), QRectF(x0, y, 125 * k, TFolha::kAlturaCampo), U("ENDEREÇO"), endereco);
        f.Campo(QStringLiteral("Dest.xMun"), QRectF(x0 + 125 * k, y, 60 * k, TFolha::kAlturaCampo), U("MUNICÍPIO"),
                d.EnderDest.xMun);
        f.Campo(QStringLiteral("Dest.UF"), QRectF(x0 + 185 * k, y, W - 185 * k, TFolha::kAlturaCampo),
                QStringLiteral("UF"), d.EnderDest.UF, Al::Centro);
        y += TFolha::kAlturaCampo;
        return y - y0 + 1;
    }

    double Totais(TFolha& f, double y)
    {
        const double y0 = y;
        y += f.Titulo(QStringLiteral("TOTAIS"), x0, y, W);
        const auto& t = n.Total.ICMSTot;
        struct C {
            const char* objeto;
            QString rotulo, valor;
        };
        // The width is shared equally, so a new entry narrows the others without further changes.
        // The discount comes from CalcularValorDescontoTotal and not straight from vDesc, because
        // it may include the ICMS relief. The first entry counts item lines, not the quantities
        // sold.
        const C campos[] = {
            {"qItens", QStringLiteral("QTDE. TOTAL DE ITENS"), QString::number(n.Det.Count())},
            {"vProd", QStringLiteral("VALOR DOS PRODUTOS"), Dinheiro(t.vProd)},
            {"vDesc", QStringLiteral("DESCONTO"), Dinheiro(Currency::FromDouble(r.CalcularValorDescontoTotal(n)))},
            {"vFrete", QStringLiteral("FRETE"), Dinheiro(t.vFrete)},
            {"vOutro", QStringLiteral("OUTRAS DESPESAS"), Dinheiro(t.vOutro)},
            {"vNF", QStringLiteral("VALOR TOTAL DA NOTA"), Dinheiro(t.vNF)},
        };
        const double w = W / std::size(campos);
        double x = x0;
        for (const C& c : campos) {
            f.Campo(QString::fromLatin1(c.objeto), QRectF(x, y, w, TFolha::kAlturaCampo), c.rotulo, c.valor,
                    Al::Direita, QLatin1String(c.objeto) == QLatin1String("vNF"));
            x += w;
        }
        y += TFolha::kAlturaCampo;
        return y - y0 + 1;
    }

    // Draws as many lines as the box holds and returns how many, which the caller uses to drop
    // them. The height given covers the label and the text but not the title.
    int Adicionais(TFolha& f, double y, double altura, const QStringList& linhas, const TFonteLayout& fonte)
    {
        y += f.Titulo(QStringLiteral("DADOS ADICIONAIS"), x0, y, W);
        const QRectF caixa(x0, y, W, altura);
        f.Moldura(caixa);
        f.Texto(QStringLiteral("infCpl.rotulo"), QRectF(x0 + TFolha::kRecuo, y + 0.3, W - 2 * TFolha::kRecuo, 0),
                U("INFORMAÇÕES COMPLEMENTARES"), f.Fontes().rotulo);
        const double yt = y + 0.3 + AlturaDaLinha(f.Fontes().rotulo);
        return f.Linhas(QStringLiteral("infCpl"),
                        QRectF(x0 + TFolha::kRecuo, yt, W - 2 * TFolha::kRecuo, caixa.bottom() - yt), linhas, fonte);
    }

    void Rodape(TFolha& f)
    {
        // Measured up from base, so the footer stays in its place however full the page is.
        const double y = base - kAlturaRodape + 0.6;
        const TFonteLayout fonte = Fonte(5);
        f.Texto(QStringLiteral("Sistema"), QRectF(x0, y, W / 2, 0), r.Sistema, fonte);
        f.Texto(QStringLiteral("Site"), QRectF(x0 + W / 2, y, W / 2, 0), r.Site, fonte, Al::Direita);
    }
};

} // namespace

TRelatorioPreparado PrepararSimplificado(const TKvNFeDANFEClass& danfe, const nfe::TNFe& nota, const QImage& logo)
{
    return TSimplificado(danfe, nota, logo).Preparar();
}

} // namespace kalvo::danfe
