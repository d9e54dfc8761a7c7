/*
 * Builds the portrait pages in one pass, with positions in millimetres inside the page margins.
 * Preparar wraps the item rows and the additional data first, then adds pages until both are used
 * up. On the first page the blocks at the top push `y` down while those at the foot pull `fim` up,
 * and the items get the space between. Block methods that push `y` return the height they used;
 * those at the foot are drawn at a position the caller has already reserved. Page numbers go in
 * last, when the count is known.
 */
#include "printing/danfe/KvDANFeRLLeiautes.h"

#include "base/TextoBR.h"
#include "dfe/codes/KvDFeChaveAcesso.h"
#include "dfe/codes/KvDFeConversao.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeConversao.h"
#include "nfe/model/KvNFeDescricao.h"
#include "nfe/model/KvNFeVersao.h"
#include "printing/danfe/KvDANFeRLFolha.h"
#include "printing/danfe/KvDANFeRLItens.h"
#include "printing/danfe/KvDANFeRLTextos.h"
#include "printing/danfe/KvFormatacaoRecibo.h"
#include "printing/danfe/KvNFeDANFEClass.h"

#include <algorithm>

namespace kalvo::danfe {

namespace {

using Al = TAlinhamentoTexto;

// The stub takes 21 mm in both positions. At the top that is 17 mm of boxes, 2 mm to the cut line
// and 2 mm after it; at the foot, 4 mm with the cut line and then the boxes.
constexpr double kAlturaCanhoto = 21;
// Height of the three boxes side by side; the two rows of fields below them are not included.
constexpr double kAlturaCabecalho = 32;
// Strip kept free above the bottom margin of each page for Rodape.
constexpr double kAlturaRodape = 3;
// Limits of the additional data box on the first page, without its title: a short text still gets
// 25 mm, and a long one stops at 60 mm so that the items keep room.
constexpr double kMinimoAdicionais = 25;
constexpr double kMaximoAdicionais = 60;

// Holds one run of the layout: the constructor fixes the geometry and `rel` fills up during
// Preparar. The settings and the document are kept by reference and must outlive the object.
class TRetrato {
public:
    TRetrato(const TKvNFeDANFEClass& danfe, const nfe::TNFe& nota, const QImage& logo) : r(danfe), n(nota), logo_(logo)
    {
        // On paper 210 mm wide, margins of 5 mm on either side give W = 200 and escala = 1;
        // margins of 10 mm give W = 190 and escala = 0.95.
        x0 = danfe.MargemEsquerda;
        W = TFolha::kLarguraA4 - danfe.MargemEsquerda - danfe.MargemDireita;
        topo = danfe.MargemSuperior;
        base = TFolha::kAlturaA4 - danfe.MargemInferior;
        escala = W / 200;
    }

    // Works once per object, because the report is moved out at the end.
    TRelatorioPreparado Preparar()
    {
        TTabelaItens tabela(r, n, W);
        std::vector<TLinhaItem> linhas = tabela.Linhas();
        const TFonteLayout fonteAd = Fonte(6);
        // The wrap width must equal the inner width of the text box in Adicionais, which is W less
        // L(60) and the padding on both sides; otherwise the lines would overrun the box or break
        // too early.
        QStringList adicionais = QuebrarTexto(DadosAdicionais(r, n), fonteAd, W - 60 * escala - 2 * TFolha::kRecuo);
        const double lhAd = AlturaDaLinha(fonteAd);

        size_t proxima = 0;
        bool primeira = true;
        // The first page is made even without items or additional data. Each later turn has to use
        // up rows or lines, as nothing else ends the loop.
        while (primeira || proxima < linhas.size() || !adicionais.isEmpty()) {
            rel.paginas.emplace_back();
            // Fetched anew in each turn: adding a page can move the earlier ones, so neither this
            // reference nor `f` may be kept for the next page.
            TPaginaPreparada& pagina = rel.paginas.back();
            pagina.tamanho = QSizeF(TFolha::kLarguraA4, TFolha::kAlturaA4);
            TFolha f(pagina);
            double y = topo;
            // Lower limit for the items. The foot of the first page is reserved from the bottom
            // upwards: the stub if it goes there, the additional data, then the ISSQN block, which
            // therefore prints above the other two.
            double fim = base - kAlturaRodape;
            if (primeira && r.PosCanhoto != nfe::TPosRecibo::prRodape)
                y += Canhoto(f, y, false);
            y += Cabecalho(f, y);
            if (primeira) {
                y += Destinatario(f, y);
                y += Fatura(f, y);
                y += Imposto(f, y);
                y += Transporte(f, y);
                if (r.PosCanhoto == nfe::TPosRecibo::prRodape) {
                    fim -= kAlturaCanhoto;
                    Canhoto(f, fim, true);
                }
                // The label line and 1 mm of padding are added to the text before the limits
                // apply. A need of 12 mm gives a box of 25, and a need of 80 gives one of 60.
                const double hAd = std::clamp(adicionais.size() * lhAd + AlturaDaLinha(f.Fontes().rotulo) + 1,
                                              kMinimoAdicionais, kMaximoAdicionais);
                fim -= hAd + TFolha::kAlturaTitulo;
                const int cabem = Adicionais(f, fim, hAd, adicionais, fonteAd);
                // What stays in the list is the text that did not fit, and it makes the loop go on
                // to another page.
                adicionais.erase(adicionais.begin(), adicionais.begin() + cabem);
                if (MostraISSQN()) {
                    fim -= TFolha::kAlturaTitulo + TFolha::kAlturaCampo;
                    Issqn(f, fim);
                }
            }
            // The first page prints the column header and the grid even for an empty list. A later
            // page that carries nothing but leftover text has no table.
            if (primeira || proxima < linhas.size()) {
                const double topoItens = y;
                y += f.Titulo(U("DADOS DOS PRODUTOS / SERVIÇOS"), x0, y, W);
                const double alturaColunas = tabela.Cabecalho(f, x0, y);
                y += alturaColunas;
                const double inicio = y;
                // `proxima` carries the place in the list from page to page, and `y` ends up below
                // what was drawn.
                proxima = tabela.Preencher(f, x0, y, fim, linhas, proxima);
                const bool ultimaDosItens = proxima >= linhas.size();
                // The grid normally runs down to `fim`, even under a few rows. It stops at the
                // last row when leftover text is to follow on the same page, which is never done
                // on the first one.
                const double fundo = ultimaDosItens && !adicionais.isEmpty() && !primeira ? y : fim;
                tabela.Grade(f, x0, topoItens + TFolha::kAlturaTitulo, fundo);
                // Runs after the rows yet lands beneath them, since Carimbar puts its texts at the
                // front of the page. The area starts below the column header and counts as at
                // least 20 mm high, however little space there is.
                Carimbar(pagina, QRectF(x0, inicio, W, std::max(20.0, fim - inicio)), r, n);
                y = fundo;
            }
            if (!primeira && proxima >= linhas.size() && !adicionais.isEmpty()) {
                // what the first page's box could not hold
                y += 1;
                // With the title taken off, the box ends exactly at `fim`.
                const double h = fim - y - TFolha::kAlturaTitulo;
                // There must be more room than the label and one line need. With less, the text
                // waits for the next page, where it starts right under the header.
                if (h > AlturaDaLinha(f.Fontes().rotulo) + lhAd) {
                    const int cabem = Adicionais(f, y, h, adicionais, fonteAd, true);
                    adicionais.erase(adicionais.begin(), adicionais.begin() + cabem);
                }
            }
            Rodape(f);
            primeira = false;
        }
        rel.nome = QStringLiteral("DANFE");
        NumerarFolhas(rel);
        // `rel` is a member, so without the move the return would copy all the pages.
        return std::move(rel);
    }

private:
    const TKvNFeDANFEClass& r;
    const nfe::TNFe& n;
    QImage logo_;
    TRelatorioPreparado rel;
    double x0 = 0, W = 0, topo = 0, base = 0, escala = 1;

    // Turns a width meant for a content area of 200 mm into the real one: at W = 190, L(40) is 38.
    double L(double largura200) const { return largura200 * escala; }

    // The block also appears without being asked for when the total of the services is not zero.
    bool MostraISSQN() const { return r.ExibeDadosISSQN || n.Total.ISSQNtot.vServ != Currency(); }

    QString Valor(Currency v) const { return Dinheiro(v); }

    // Draws the receipt stub with its top at `y` and returns its fixed height. `noRodape` puts the
    // cut line above the boxes instead of below, so that it lies between the stub and the rest of
    // the page.
    double Canhoto(TFolha& f, double y, bool noRodape)
    {
        double yb = y;
        if (noRodape) {
            f.Tracejada(QPointF(x0, yb + 1.5), QPointF(x0 + W, yb + 1.5));
            yb += 4;
        }
        const double wNota = L(40);
        const QRectF texto(x0, yb, W - wNota, 8.5);
        f.Moldura(texto);
        QString recebemos = QStringLiteral("RECEBEMOS DE ") + r.ManterNomeImpresso(n.Emit.xNome, n.Emit.xFant)
                            + U(" OS PRODUTOS E/OU SERVIÇOS CONSTANTES DA NOTA FISCAL ELETRÔNICA INDICADA AO LADO");
        // A text from the settings replaces the generated summary; one made of blanks alone counts
        // as absent.
        if (r.ExibeResumoCanhoto) {
            QString resumo = r.TextoResumoCanhoto.trimmed();
            if (resumo.isEmpty())
                resumo = U("EMISSÃO: ") + DataBR(n.Ide.dEmi) + QStringLiteral(" VALOR TOTAL: R$ ")
                         + Valor(n.Total.ICMSTot.vNF) + U(" DESTINATÁRIO: ") + n.Dest.xNome + QStringLiteral(" - ")
                         + EnderecoDoDestinatario(n);
            recebemos += QStringLiteral(". ") + resumo;
        }
        TFonteLayout fonte = Fonte(5.5);
        const double larguraTexto = texto.width() - 2 * TFolha::kRecuo;
        QStringList linhas = QuebrarTexto(recebemos, fonte, larguraTexto);
        // The box is just 8.5 mm high, so a text of more than three lines gets a smaller font. It
        // has to be wrapped again because the line breaks depend on the font.
        if (linhas.size() > 3) {
            fonte = Fonte(4.8);
            linhas = QuebrarTexto(recebemos, fonte, larguraTexto);
        }
        f.Linhas(QStringLiteral("Canhoto"), texto.adjusted(TFolha::kRecuo, 0.4, -TFolha::kRecuo, -0.2), linhas, fonte);
        f.Campo(QStringLiteral("DataRecebimento"), QRectF(x0, yb + 8.5, L(40), 8.5),
                QStringLiteral("DATA DE RECEBIMENTO"), {});
        f.Campo(QStringLiteral("Recebedor"), QRectF(x0 + L(40), yb + 8.5, W - wNota - L(40), 8.5),
                U("IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR"), {});
        // The 17 mm match the two rows of 8.5 mm on the left.
        const QRectF nota(x0 + W - wNota, yb, wNota, 17);
        f.Moldura(nota);
        f.Texto(QStringLiteral("CanhotoModelo"), QRectF(nota.x(), yb + 1, nota.width(), 0), QStringLiteral("NF-e"),
                Fonte(11, true), Al::Centro);
        f.Texto(QStringLiteral("CanhotoNumero"), QRectF(nota.x(), yb + 7, nota.width(), 0),
                U("Nº ") + NumeroDaNota(r, n), Fonte(8, true), Al::Centro);
        f.Texto(QStringLiteral("CanhotoSerie"), QRectF(nota.x(), yb + 11.5, nota.width(), 0),
                U("SÉRIE ") + SerieDaNota(n), Fonte(8, true), Al::Centro);
        if (!noRodape)
            f.Tracejada(QPointF(x0, yb + 19), QPointF(x0 + W, yb + 19));
        return kAlturaCanhoto;
    }

    // Draws the header that each page repeats: issuer, DANFE box and key side by side, then two
    // rows of fields. The height returned includes a gap of 1 mm before the next block.
    double Cabecalho(TFolha& f, double y)
    {
        // The key column takes what the other two leave, 86 mm out of 200.
        const double wE = L(80), wD = L(34), wK = W - wE - wD;
        const double xD = x0 + wE, xK = xD + wD;

        // issuer
        const QRectF caixaEmit(x0, y, wE, kAlturaCabecalho);
        f.Moldura(caixaEmit);
        f.Texto(QStringLiteral("Emitente.rotulo"), QRectF(x0 + TFolha::kRecuo, y + 0.3, wE - 2 * TFolha::kRecuo, 0),
                U("IDENTIFICAÇÃO DO EMITENTE"), f.Fontes().rotulo);
        QRectF textos = caixaEmit.adjusted(TFolha::kRecuo, 3, -TFolha::kRecuo, -0.5);
        // The logo takes its room from the text: on top it moves the text down to 14.5 mm, at the
        // side it moves the left edge of the text to 25 mm. With a null image the text has the
        // whole box.
        if (!logo_.isNull()) {
            if (r.LogoemCima) {
                f.Imagem(QRectF(x0 + 2, y + 3, wE - 4, 11), logo_);
                textos.setTop(y + 14.5);
            } else {
                f.Imagem(QRectF(x0 + 1.5, y + 4, 22, 22), logo_);
                textos.setLeft(x0 + 25);
            }
        }
        const TFonteLayout fNome = Fonte(8, true);
        // Cut to two lines, which keeps a long name from using up the height the address needs.
        const QStringList nome =
            QuebrarTexto(r.ManterNomeImpresso(n.Emit.xNome, n.Emit.xFant), fNome, textos.width()).mid(0, 2);
        const bool compacto = !logo_.isNull() && r.LogoemCima;
        const TFonteLayout fEnd = Fonte(compacto ? 5.5 : 6.5);
        QStringList endereco;
        for (const QString& l : EnderecoDoEmitente(n))
            endereco << QuebrarTexto(l, fEnd, textos.width());
        const double hTexto = nome.size() * AlturaDaLinha(fNome) + endereco.size() * AlturaDaLinha(fEnd);
        // Centres name and address as one block. When they are taller than the space, they start
        // at its top instead of rising above it.
        double yt = textos.y() + std::max(0.0, (textos.height() - hTexto) / 2);
        // Linhas returns the number of lines drawn, which puts the address right under the name.
        yt += f.Linhas(QStringLiteral("Emitente"), QRectF(textos.x(), yt, textos.width(), 0), nome, fNome, Al::Centro)
              * AlturaDaLinha(fNome);
        f.Linhas(QStringLiteral("EnderecoEmitente"), QRectF(textos.x(), yt, textos.width(), textos.bottom() - yt),
                 endereco, fEnd, Al::Centro);

        // the DANFE box
        f.Moldura(QRectF(xD, y, wD, kAlturaCabecalho));
        f.Texto(QStringLiteral("DANFE"), QRectF(xD, y + 0.8, wD, 0), QStringLiteral("DANFE"), Fonte(12, true),
                Al::Centro);
        f.Linhas(QStringLiteral("DANFE.descricao"), QRectF(xD + 1, y + 6, wD - 2, 0),
                 QuebrarTexto(U("DOCUMENTO AUXILIAR DA NOTA FISCAL ELETRÔNICA"), Fonte(5.5), wD - 2), Fonte(5.5),
                 Al::Centro);
        const TFonteLayout fTipo = Fonte(6.5);
        f.Texto(QStringLiteral("Entrada"), QRectF(xD + 2, y + 12.3, wD - 12, 0), QStringLiteral("0 - ENTRADA"), fTipo);
        f.Texto(QStringLiteral("Saida"), QRectF(xD + 2, y + 15.3, wD - 12, 0), U("1 - SAÍDA"), fTipo);
        const QRectF caixaTipo(xD + wD - 8.5, y + 12, 6, 6);
        f.Moldura(caixaTipo);
        // Any type other than tnSaida prints as 0, the code for entry.
        f.Texto(QStringLiteral("tpNF"), caixaTipo.adjusted(0, 0.6, 0, 0),
                n.Ide.tpNF == TTipoNFe::tnSaida ? QStringLiteral("1") : QStringLiteral("0"), Fonte(11, true),
                Al::Centro);
        f.Texto(QStringLiteral("Numero"), QRectF(xD, y + 19.5, wD, 0), U("Nº ") + NumeroDaNota(r, n), Fonte(8, true),
                Al::Centro);
        f.Texto(QStringLiteral("Serie"), QRectF(xD, y + 23.2, wD, 0), U("SÉRIE ") + SerieDaNota(n), Fonte(8, true),
                Al::Centro);
        // The text is a placeholder: NumerarFolhas looks for the object name `Folha` and replaces
        // it. With another name here the page would stay unnumbered.
        f.Texto(QStringLiteral("Folha"), QRectF(xD, y + 27, wD, 0), QStringLiteral("FOLHA"), Fonte(7), Al::Centro);

        // the key
        const QString chave = ChaveDaNota(n);
        f.Moldura(QRectF(xK, y, wK, 13));
        // An access key has 44 characters. With any other length the frame stays empty, while the
        // key field below is still drawn.
        if (chave.size() == 44)
            f.Barras(QRectF(xK + 3, y + 1.5, wK - 6, 10), chave);
        f.Campo(QStringLiteral("Chave"), QRectF(xK, y + 13, wK, TFolha::kAlturaCampo),
                QStringLiteral("CHAVE DE ACESSO"), FormatarChaveAcessoDFe(chave), Al::Centro, true);
        // Starts below the bar code frame of 13 mm and the key field, and fills the last 12 mm of
        // the 32 mm header.
        const QRectF consulta(xK, y + 20, wK, kAlturaCabecalho - 20);
        f.Moldura(consulta);
        const TFonteLayout fConsulta = Fonte(7);
        const QStringList texto = QuebrarTexto(
            QStringLiteral("Consulta de autenticidade no portal nacional da NF-e www.nfe.fazenda.gov.br/portal ou no "
                           "site da Sefaz Autorizadora"),
            fConsulta, wK - 4);
        f.Linhas(
            QStringLiteral("Consulta"),
            QRectF(xK + 2, consulta.y() + (consulta.height() - texto.size() * AlturaDaLinha(fConsulta)) / 2, wK - 4, 0),
            texto, fConsulta, Al::Centro);

        double yl = y + kAlturaCabecalho;
        f.Campo(QStringLiteral("natOp"), QRectF(x0, yl, wE + wD, TFolha::kAlturaCampo), U("NATUREZA DA OPERAÇÃO"),
                n.Ide.natOp);
        f.Campo(QStringLiteral("Protocolo"), QRectF(xK, yl, wK, TFolha::kAlturaCampo),
                U("PROTOCOLO DE AUTORIZAÇÃO DE USO"), TextoDoProtocolo(r, n), Al::Centro, true);
        yl += TFolha::kAlturaCampo;
        const double t = W / 3;
        f.Campo(QStringLiteral("IE"), QRectF(x0, yl, t, TFolha::kAlturaCampo), U("INSCRIÇÃO ESTADUAL"), n.Emit.IE);
        f.Campo(QStringLiteral("IEST"), QRectF(x0 + t, yl, t, TFolha::kAlturaCampo),
                U("INSC. ESTADUAL DO SUBST. TRIBUT."), n.Emit.IEST);
        // Eleven characters mean a CPF; any other length, an empty value included, gets the CNPJ
        // label.
        f.Campo(QStringLiteral("CNPJ"), QRectF(x0 + 2 * t, yl, W - 2 * t, TFolha::kAlturaCampo),
                n.Emit.CNPJCPF.size() == 11 ? QStringLiteral("CPF") : QStringLiteral("CNPJ"),
                MascararCNPJouCPF(n.Emit.CNPJCPF));
        return kAlturaCabecalho + 2 * TFolha::kAlturaCampo + 1;
    }

    // Fields of one row, their widths at a content width of 200 mm.
    struct TCampoLinha {
        const char* objeto;
        QString rotulo;
        // Has no effect on the last field of a row, see Linha.
        double largura;
        QString valor;
        Al alinhamento = Al::Esquerda;
    };

    // Draws the fields from left to right, and the last one runs to the right edge whatever its
    // own width says. At W = 190, widths of 125, 45 and 30 become 118.75, 42.75 and the 28.5 left
    // over. The widths of a row should add up to 200, or the last field is stretched or squeezed.
    void Linha(TFolha& f, double y, const std::vector<TCampoLinha>& campos)
    {
        double x = x0;
        for (size_t i = 0; i < campos.size(); ++i) {
            const TCampoLinha& c = campos[i];
            const double w = i + 1 == campos.size() ? x0 + W - x : L(c.largura);
            f.Campo(QString::fromLatin1(c.objeto), QRectF(x, y, w, TFolha::kAlturaCampo), c.rotulo, c.valor,
                    c.alinhamento);
            x += w;
        }
    }

    // Returns the height of the title, three rows of fields and a gap of 1 mm.
    double Destinatario(TFolha& f, double y)
    {
        const double y0 = y;
        y += f.Titulo(U("DESTINATÁRIO / REMETENTE"), x0, y, W);
        const auto& d = n.Dest;
        // The foreign identification stands in when there is no CNPJ or CPF, and it prints without
        // a mask.
        const QString documento = !d.CNPJCPF.isEmpty() ? MascararCNPJouCPF(d.CNPJCPF) : d.idEstrangeiro;
        const QDateTime saida = n.Ide.dSaiEnt;
        // The time comes from the full exit date if that is valid, else from the separate time
        // field, else it stays blank.
        const QString hora =
            saida.isValid()
                ? DataBR(saida, QStringLiteral("hh:nn:ss"))
                : (n.Ide.hSaiEnt.isValid() ? n.Ide.hSaiEnt.toString(QStringLiteral("HH:mm:ss")) : QString());
        Linha(f, y,
              {{"Dest.xNome", QStringLiteral("NOME / RAZÃO SOCIAL"), 125, d.xNome},
               {"Dest.CNPJCPF", QStringLiteral("CNPJ / CPF"), 45, documento, Al::Centro},
               {"dEmi", U("DATA DA EMISSÃO"), 30, DataBR(n.Ide.dEmi), Al::Centro}});
        y += TFolha::kAlturaCampo;
        // A CEP of zero prints as blank.
        Linha(f, y,
              {{"Dest.xLgr", U("ENDEREÇO"), 100, EnderecoDoDestinatario(n)},
               {"Dest.xBairro", QStringLiteral("BAIRRO / DISTRITO"), 45, d.EnderDest.xBairro},
               {"Dest.CEP", QStringLiteral("CEP"), 25, d.EnderDest.CEP > 0 ? MascararCEP(d.EnderDest.CEP) : QString(),
                Al::Centro},
               {"dSaiEnt", U("DATA DA SAÍDA/ENTRADA"), 30, DataBR(saida), Al::Centro}});
        y += TFolha::kAlturaCampo;
        Linha(f, y,
              {{"Dest.xMun", U("MUNICÍPIO"), 70, d.EnderDest.xMun},
               {"Dest.fone", QStringLiteral("FONE / FAX"), 35, MascararTelefone(d.EnderDest.fone), Al::Centro},
               {"Dest.UF", QStringLiteral("UF"), 10, d.EnderDest.UF, Al::Centro},
               {"Dest.IE", U("INSCRIÇÃO ESTADUAL"), 55, d.IE, Al::Centro},
               {"hSaiEnt", U("HORA DA SAÍDA/ENTRADA"), 30, hora, Al::Centro}});
        y += TFolha::kAlturaCampo;
        return y - y0 + 1;
    }

    // With nothing to show it draws nothing and returns 0, without even the gap, so the next block
    // moves up. ExibeCampoFatura switches off the whole block, ExibeCampoDuplicata just the
    // duplicates.
    double Fatura(TFolha& f, double y)
    {
        const auto& c = n.Cobr;
        // An invoice without a number counts as absent, even if it has values.
        const bool temFatura = !c.Fat.nFat.trimmed().isEmpty();
        const bool temDuplicatas = r.ExibeCampoDuplicata && c.Dup.Count() > 0;
        if (!r.ExibeCampoFatura || (!temFatura && !temDuplicatas))
            return 0;
        const double y0 = y;
        y += f.Titulo(QStringLiteral("FATURA / DUPLICATA"), x0, y, W);
        if (temFatura) {
            const QRectF caixa(x0, y, W, 4.6);
            f.Moldura(caixa);
            f.Texto(QStringLiteral("Fatura"), caixa.adjusted(TFolha::kRecuo, 0.5, -TFolha::kRecuo, 0),
                    U("Número: ") + c.Fat.nFat.trimmed() + QStringLiteral("   Valor Original: R$ ") + Valor(c.Fat.vOrig)
                        + QStringLiteral("   Valor Desconto: R$ ") + Valor(c.Fat.vDesc) + U("   Valor Líquido: R$ ")
                        + Valor(c.Fat.vLiq),
                    Fonte(6.5));
            y += caixa.height();
        }
        if (temDuplicatas) {
            constexpr int porLinha = 8;
            const double w = W / porLinha, h = 9.4;
            const TFonteLayout fd = Fonte(6);
            const double lh = AlturaDaLinha(fd);
            for (int i = 0; i < c.Dup.Count(); ++i) {
                const auto& dup = c.Dup.Items(i);
                // Eight boxes to a row, filled from left to right: index 9 falls in the second
                // column of the second row.
                const QRectF caixa(x0 + (i % porLinha) * w, y + (i / porLinha) * h, w, h);
                f.Moldura(caixa);
                const QRectF t = caixa.adjusted(TFolha::kRecuo, 0.4, -TFolha::kRecuo, 0);
                f.Texto(QStringLiteral("nDup"), QRectF(t.x(), t.y(), t.width(), 0), QStringLiteral("Num. ") + dup.nDup,
                        fd);
                f.Texto(QStringLiteral("dVenc"), QRectF(t.x(), t.y() + lh, t.width(), 0),
                        QStringLiteral("Venc. ") + DataBR(dup.dVenc), fd);
                f.Texto(QStringLiteral("vDup"), QRectF(t.x(), t.y() + 2 * lh, t.width(), 0),
                        QStringLiteral("Valor R$ ") + Valor(dup.vDup), fd);
            }
            // Rounds the number of rows up: 8 duplicates take one row of 9.4 mm, 9 take two, or
            // 18.8 mm.
            y += ((c.Dup.Count() + porLinha - 1) / porLinha) * h;
        }
        return y - y0 + 1;
    }

    // Two rows of eight equal fields. The values come straight from the totals of the document,
    // except the discount and the total of taxes, which are worked out by helpers.
    double Imposto(TFolha& f, double y)
    {
        const double y0 = y;
        y += f.Titulo(U("CÁLCULO DO IMPOSTO"), x0, y, W);
        const auto& t = n.Total.ICMSTot;
        const Al d = Al::Direita;
        // Blank, not zero, when the settings ask for no total of taxes.
        const QString tributos =
            r.ImprimeTributos == TpcnTributos::trbNenhum ? QString() : Valor(TotalDosTributos(r, n));
        Linha(f, y,
              {{"vBC", U("BASE DE CÁLC. DO ICMS"), 25, Valor(t.vBC), d},
               {"vICMS", QStringLiteral("VALOR DO ICMS"), 25, Valor(t.vICMS), d},
               {"vBCST", U("BASE DE CÁLC. ICMS S.T."), 25, Valor(t.vBCST), d},
               {"vST", QStringLiteral("VALOR DO ICMS SUBST."), 25, Valor(t.vST), d},
               {"vII", U("V. IMP. IMPORTAÇÃO"), 25, Valor(t.vII), d},
               {"vICMSUFRemet", QStringLiteral("V. ICMS UF REMET."), 25, Valor(t.vICMSUFRemet), d},
               {"vFCPUFDest", QStringLiteral("V. FCP UF DEST."), 25, Valor(t.vFCPUFDest), d},
               {"vProd", QStringLiteral("V. TOTAL PRODUTOS"), 25, Valor(t.vProd), d}});
        y += TFolha::kAlturaCampo;
        Linha(
            f, y,
            {{"vFrete", QStringLiteral("VALOR DO FRETE"), 25, Valor(t.vFrete), d},
             {"vSeg", QStringLiteral("VALOR DO SEGURO"), 25, Valor(t.vSeg), d},
             {"vDesc", QStringLiteral("DESCONTO"), 25, Valor(Currency::FromDouble(r.CalcularValorDescontoTotal(n))), d},
             {"vOutro", QStringLiteral("OUTRAS DESPESAS"), 25, Valor(t.vOutro), d},
             {"vIPI", QStringLiteral("VALOR TOTAL IPI"), 25, Valor(t.vIPI), d},
             {"vICMSUFDest", QStringLiteral("V. ICMS UF DEST."), 25, Valor(t.vICMSUFDest), d},
             {"vTotTrib", QStringLiteral("V. TOT. TRIB."), 25, tributos, d},
             {"vNF", QStringLiteral("V. TOTAL DA NOTA"), 25, Valor(t.vNF), d}});
        y += TFolha::kAlturaCampo;
        return y - y0 + 1;
    }

    double Transporte(TFolha& f, double y)
    {
        const double y0 = y;
        y += f.Titulo(QStringLiteral("TRANSPORTADOR / VOLUMES TRANSPORTADOS"), x0, y, W);
        const auto& t = n.Transp;
        bool ok = false;
        // The wording of the freight mode depends on the version of the document; a number that
        // cannot be converted is treated as ve400.
        const nfe::TVersaoDF versao = nfe::NumeroParaVersaoDF(ok, n.infNFe.Versao);
        const QString frete = nfe::ModalidadeFreteParaDescricao(t.modFrete, ok ? versao : nfe::TVersaoDF::ve400);
        Linha(f, y,
              {{"Transporta.xNome", QStringLiteral("NOME / RAZÃO SOCIAL"), 75, t.Transporta.xNome},
               {"modFrete", QStringLiteral("FRETE POR CONTA"), 35, frete, Al::Centro},
               {"RNTC", U("CÓDIGO ANTT"), 20, t.veicTransp.RNTC, Al::Centro},
               {"placa", U("PLACA DO VEÍCULO"), 20, t.veicTransp.placa, Al::Centro},
               {"veicTransp.UF", QStringLiteral("UF"), 10, t.veicTransp.UF, Al::Centro},
               {"Transporta.CNPJCPF", QStringLiteral("CNPJ / CPF"), 40, MascararCNPJouCPF(t.Transporta.CNPJCPF),
                Al::Centro}});
        y += TFolha::kAlturaCampo;
        Linha(f, y,
              {{"Transporta.xEnder", U("ENDEREÇO"), 85, t.Transporta.xEnder},
               {"Transporta.xMun", U("MUNICÍPIO"), 55, t.Transporta.xMun},
               {"Transporta.UF", QStringLiteral("UF"), 10, t.Transporta.UF, Al::Centro},
               {"Transporta.IE", U("INSCRIÇÃO ESTADUAL"), 50, t.Transporta.IE, Al::Centro}});
        y += TFolha::kAlturaCampo;
        // All volumes are merged into a single row: quantities and weights are summed, and each
        // distinct text is listed once.
        int quantidade = 0;
        Currency pesoB, pesoL;
        QStringList especies, marcas, numeros;
        // Compares after trimming and drops blanks and repeats, so CAIXA, CAIXA with a trailing
        // space and PALETE print as CAIXA/PALETE. Upper and lower case count as different.
        auto acrescentar = [](QStringList& l, const QString& v) {
            if (!v.trimmed().isEmpty() && !l.contains(v.trimmed()))
                l << v.trimmed();
        };
        for (int i = 0; i < t.Vol.Count(); ++i) {
            const auto& v = t.Vol.Items(i);
            quantidade += v.qVol;
            pesoB += v.pesoB;
            pesoL += v.pesoL;
            acrescentar(especies, v.esp);
            acrescentar(marcas, v.marca);
            acrescentar(numeros, v.nVol);
        }
        // Without volumes the quantity and the weights stay blank instead of showing zeros.
        const bool temVolumes = t.Vol.Count() > 0;
        const Al d = Al::Direita;
        Linha(f, y,
              {{"qVol", QStringLiteral("QUANTIDADE"), 20, temVolumes ? QString::number(quantidade) : QString(), d},
               {"esp", U("ESPÉCIE"), 35, especies.join(QStringLiteral("/"))},
               {"marca", QStringLiteral("MARCA"), 35, marcas.join(QStringLiteral("/"))},
               {"nVol", U("NUMERAÇÃO"), 30, numeros.join(QStringLiteral("/"))},
               {"pesoB", QStringLiteral("PESO BRUTO"), 40, temVolumes ? FormatarNumero(pesoB, 3) : QString(), d},
               {"pesoL", U("PESO LÍQUIDO"), 40, temVolumes ? FormatarNumero(pesoL, 3) : QString(), d}});
        y += TFolha::kAlturaCampo;
        return y - y0 + 1;
    }

    // Takes a title and one row of fields, the height Preparar reserves before the call; a further
    // row here needs more room there.
    void Issqn(TFolha& f, double y)
    {
        y += f.Titulo(U("CÁLCULO DO ISSQN"), x0, y, W);
        const auto& s = n.Total.ISSQNtot;
        const Al d = Al::Direita;
        Linha(f, y,
              {{"IM", U("INSCRIÇÃO MUNICIPAL"), 50, n.Emit.IM},
               {"vServ", U("VALOR TOTAL DOS SERVIÇOS"), 50, Valor(s.vServ), d},
               {"ISSQN.vBC", U("BASE DE CÁLCULO DO ISSQN"), 50, Valor(s.vBC), d},
               {"vISS", QStringLiteral("VALOR DO ISSQN"), 50, Valor(s.vISS), d}});
    }

    // The additional data box at y, `altura` high; the count of lines it took.
    int Adicionais(TFolha& f, double y, double altura, const QStringList& linhas, const TFonteLayout& fonte,
                   bool continuacao = false)
    {
        // The title comes on top of `altura`, so the caller has to leave kAlturaTitulo besides.
        y += f.Titulo(continuacao ? U("DADOS ADICIONAIS (CONTINUAÇÃO)") : QStringLiteral("DADOS ADICIONAIS"), x0, y, W);
        // Preparar uses the same 60 when it wraps the text, so the two must change together.
        const double wFisco = L(60);
        const QRectF info(x0, y, W - wFisco, altura);
        f.Moldura(info);
        f.Texto(QStringLiteral("infCpl.rotulo"),
                QRectF(x0 + TFolha::kRecuo, y + 0.3, info.width() - 2 * TFolha::kRecuo, 0),
                U("INFORMAÇÕES COMPLEMENTARES"), f.Fontes().rotulo);
        const double yt = y + 0.3 + AlturaDaLinha(f.Fontes().rotulo);
        // This `n` hides the member of the same name: from here on it is the number of lines that
        // fitted, and the caller removes that many from the front of its list.
        const int n = f.Linhas(QStringLiteral("infCpl"),
                               QRectF(x0 + TFolha::kRecuo, yt, info.width() - 2 * TFolha::kRecuo, info.bottom() - yt),
                               linhas, fonte);
        f.Campo(QStringLiteral("Fisco"), QRectF(x0 + W - wFisco, y, wFisco, altura),
                QStringLiteral("RESERVADO AO FISCO"), {});
        return n;
    }

    void Rodape(TFolha& f)
    {
        // Sits 0.6 mm inside the strip that `fim` leaves free on each page, so the items do not
        // reach it.
        const double y = base - kAlturaRodape + 0.6;
        const TFonteLayout fonte = Fonte(5);
        f.Texto(QStringLiteral("Sistema"), QRectF(x0, y, W / 2, 0), r.Sistema, fonte);
        f.Texto(QStringLiteral("Site"), QRectF(x0 + W / 2, y, W / 2, 0), r.Site, fonte, Al::Direita);
    }
};

} // namespace

// The builder is a temporary, so the references it keeps to `danfe` and `nota` are used during
// this call alone.
TRelatorioPreparado PrepararRetrato(const TKvNFeDANFEClass& danfe, const nfe::TNFe& nota, const QImage& logo)
{
    return TRetrato(danfe, nota, logo).Preparar();
}

} // namespace kalvo::danfe
