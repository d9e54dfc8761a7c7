/*
 * Lays out fiscal events on A4, one page for each event of the batch. PrepararEventos builds a
 * TPaginaEvento for an event and takes the page its Preparar returns. Preparar goes down the sheet
 * with a running y in mm: a block is drawn at y, then y grows by its height, so the order of the
 * statements is the order on paper. Linha draws a row of fields and Bloco a titled frame of
 * wrapped text, both through a TFolha that writes into the page. The note is optional, and what it
 * would supply is then taken from the access key, left blank or skipped.
 */
#include "printing/danfe/KvDANFeRLLeiautes.h"

#include "base/TextoBR.h"
#include "dfe/codes/KvDFeChaveAcesso.h"
#include "dfe/codes/KvDFeUtil.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeEventoXmlWriter.h"
#include "printing/danfe/KvDANFeRLFolha.h"
#include "printing/danfe/KvDANFeRLTextos.h"
#include "printing/danfe/KvFormatacaoRecibo.h"
#include "printing/danfe/KvNFeDANFEClass.h"

#include <algorithm>

namespace kalvo::danfe {

namespace {

using Al = TAlinhamentoTexto;

QString Ambiente(TKvTipoAmbiente a)
{
    // Whatever is not production reads as homologation.
    return a == TKvTipoAmbiente::taProducao ? U("1 - PRODUÇÃO") : U("2 - HOMOLOGAÇÃO");
}

class TPaginaEvento {
public:
    // The danfe, the event and the note are kept by reference or pointer, so they must outlive
    // this object. PrepararEventos uses it as a temporary inside one statement.
    TPaginaEvento(const TKvNFeDANFEClass& danfe, const nfe::TInfEventoCollectionItem& item, const nfe::TNFe* nota,
                  const QImage& logo)
        : r(danfe), e(item), n(nota), logo_(logo)
    {
        x0 = danfe.MargemEsquerda;
        // The margins are in mm, like the sheet: 10 on each side leave 190 of the 210.
        W = TFolha::kLarguraA4 - danfe.MargemEsquerda - danfe.MargemDireita;
        topo = danfe.MargemSuperior;
        base = TFolha::kAlturaA4 - danfe.MargemInferior;
    }

    TPaginaPreparada Preparar()
    {
        TPaginaPreparada pagina;
        pagina.tamanho = QSizeF(TFolha::kLarguraA4, TFolha::kAlturaA4);
        // The sheet holds a reference to `pagina`, so whatever f draws is already in the page that
        // is returned.
        TFolha f(pagina);
        const nfe::TInfEvento& ev = e.InfEvento;
        const bool cce = ev.tpEvento == TKvTipoEvento::teCCe;
        double y = topo;

        const QRectF titulo(x0, y, W, 16);
        f.Moldura(titulo);
        f.Imagem(QRectF(x0 + 1.5, y + 1.5, 13, 13), logo_);
        const QString nome =
            cce ? U("CARTA DE CORREÇÃO ELETRÔNICA") : nfe::TInfEvento::DescricaoTipoEvento(ev.tpEvento).toUpper();
        // The 16 mm kept free on the left hold the logo; the same on the right keep the title
        // centred on the page. The height of 0 lets Texto take the height of the line.
        f.Texto(QStringLiteral("Evento.titulo"), QRectF(x0 + 16, y + 1.5, W - 32, 0), nome, Fonte(12, true),
                Al::Centro);
        f.Linhas(QStringLiteral("Aviso"), QRectF(x0 + 16, y + 8, W - 32, 0),
                 {U("Não possui valor fiscal, simples representação do evento indicado abaixo."),
                  QStringLiteral("CONSULTE A AUTENTICIDADE NO SITE DA SEFAZ AUTORIZADORA")},
                 Fonte(6.5), Al::Centro);
        // The 16 mm of the frame and 1 mm of space.
        y += 17;

        y += f.Titulo(U("NOTA FISCAL ELETRÔNICA"), x0, y, W);
        // The event's own key comes first, then the note's; with neither it is empty and the
        // fields below print blank.
        const QString chave = !ev.chNFe.trimmed().isEmpty() ? ev.chNFe.trimmed() : (n ? ChaveDaNota(*n) : QString());
        const QRectF barras(x0, y, W, 13);
        f.Moldura(barras);
        // Code 128 C packs digits in pairs, and a full key of 44 makes 22 of them. With another
        // length the bars are left out but their frame stays, so the fields below keep their
        // place.
        if (chave.size() == 44)
            f.Barras(QRectF(x0 + (W - 100) / 2, y + 1.5, 100, 10), chave);
        y += 13;
        f.Campo(QStringLiteral("Chave"), QRectF(x0, y, W, TFolha::kAlturaCampo), QStringLiteral("CHAVE DE ACESSO"),
                FormatarChaveAcessoDFe(chave), Al::Centro, true);
        y += TFolha::kAlturaCampo;
        // Positions count from 0: the model is at 20, the series at 22 and the number at 25. A key
        // with 55, 001 and 000000123 there gives model 55 and series 001. The length test keeps a
        // partial key from yielding wrong pieces.
        const QString modelo = chave.size() == 44 ? chave.mid(20, 2) : QString();
        const QString serie = chave.size() == 44 ? chave.mid(22, 3) : QString();
        const QString numero =
            n ? NumeroDaNota(r, *n) : (chave.size() == 44 ? FormatarNumeroDocumento(chave.mid(25, 9)) : QString());
        Linha(f, y,
              {{"Modelo", QStringLiteral("MODELO"), 0.15, modelo, Al::Centro},
               {"Serie", U("SÉRIE"), 0.15, serie, Al::Centro},
               {"Numero", U("NÚMERO"), 0.3, numero, Al::Centro},
               {"dEmi", U("DATA DE EMISSÃO"), 0.4, n ? DataHoraBR(n->Ide.dEmi) : QString(), Al::Centro}});
        y += TFolha::kAlturaCampo;
        // Without the note both rows are skipped and the rest of the page moves up by two field
        // heights, 14 mm.
        if (n) {
            Linha(
                f, y,
                {{"Emitente", QStringLiteral("EMITENTE"), 0.7, r.ManterNomeImpresso(n->Emit.xNome, n->Emit.xFant)},
                 {"Emit.CNPJCPF", QStringLiteral("CNPJ / CPF"), 0.3, MascararCNPJouCPF(n->Emit.CNPJCPF), Al::Centro}});
            y += TFolha::kAlturaCampo;
            Linha(
                f, y,
                {{"Dest.xNome", U("DESTINATÁRIO"), 0.7, n->Dest.xNome},
                 {"Dest.CNPJCPF", QStringLiteral("CNPJ / CPF"), 0.3, MascararCNPJouCPF(n->Dest.CNPJCPF), Al::Centro}});
            y += TFolha::kAlturaCampo;
        }
        y += 1;

        y += f.Titulo(QStringLiteral("EVENTO"), x0, y, W);
        const nfe::TRetInfEvento& ret = e.RetInfEvento;
        Linha(f, y,
              {{"cOrgao", U("ÓRGÃO"), 0.15, QString::number(ev.cOrgao()), Al::Centro},
               {"tpAmb", QStringLiteral("AMBIENTE"), 0.25, Ambiente(ev.tpAmb), Al::Centro},
               {"dhEvento", U("DATA E HORA DO EVENTO"), 0.3, DataHoraBR(ev.dhEvento), Al::Centro},
               {"CNPJ", QStringLiteral("AUTOR (CNPJ / CPF)"), 0.3, MascararCNPJouCPF(ev.CNPJ), Al::Centro}});
        y += TFolha::kAlturaCampo;
        Linha(f, y,
              {{"tpEvento", QStringLiteral("TIPO DE EVENTO"), 0.15, ev.TipoEvento(), Al::Centro},
               {"descEvento", U("DESCRIÇÃO DO EVENTO"), 0.4, nfe::TInfEvento::DescricaoTipoEvento(ev.tpEvento)},
               {"nSeqEvento", U("SEQUÊNCIA"), 0.15, QString::number(ev.nSeqEvento), Al::Centro},
               {"versaoEvento", U("VERSÃO"), 0.3, ev.versaoEvento, Al::Centro}});
        y += TFolha::kAlturaCampo;
        // A code of 0 is not printed: the reason then stands alone, without a leading "0 - ". With
        // code 135 the text starts with "135 - ".
        const QString status =
            ret.cStat > 0 ? QString::number(ret.cStat) + QStringLiteral(" - ") + ret.xMotivo : ret.xMotivo;
        Linha(f, y,
              {{"Status", QStringLiteral("STATUS"), 0.4, status},
               {"nProt", QStringLiteral("PROTOCOLO"), 0.3, ret.nProt, Al::Centro},
               {"dhRegEvento", U("DATA E HORA DO REGISTRO"), 0.3, DataHoraBR(ret.dhRegEvento), Al::Centro}});
        y += TFolha::kAlturaCampo + 1;

        const nfe::TDetEvento& det = ev.detEvento;
        // The conditions of use belong to the correction letter. The minimum of 0 makes this frame
        // just as high as its text, which leaves the rest of the page to the correction.
        if (cce && !det.xCondUso().trimmed().isEmpty())
            y += Bloco(f, y, U("CONDIÇÕES DE USO"), QStringLiteral("xCondUso"), det.xCondUso(), Fonte(6.5), 0) + 1;
        // One of the two blocks is drawn, and the correction wins when both texts are filled. The
        // minimum stretches the frame down to 4 mm above the bottom margin, the strip where the
        // footer goes.
        if (!det.xCorrecao.trimmed().isEmpty())
            y += Bloco(f, y, U("CORREÇÃO"), QStringLiteral("xCorrecao"), det.xCorrecao, Fonte(8), base - 4 - y);
        else if (!det.xJust.trimmed().isEmpty())
            y += Bloco(f, y, QStringLiteral("JUSTIFICATIVA"), QStringLiteral("xJust"), det.xJust, Fonte(8),
                       base - 4 - y);

        // Placed from the bottom of the page and not from y, so it adds nothing to the flow. The
        // event's environment decides, not the note's.
        if (ev.tpAmb == TKvTipoAmbiente::taHomologacao)
            f.Texto(QStringLiteral("Carimbo"), QRectF(x0, base - 40, W, 0), QStringLiteral("SEM VALOR FISCAL"),
                    Fonte(26, true), Al::Centro, QColor(150, 150, 150));
        const TFonteLayout fr = Fonte(5);
        f.Texto(QStringLiteral("Sistema"), QRectF(x0, base - 2.4, W / 2, 0), r.Sistema, fr);
        f.Texto(QStringLiteral("Site"), QRectF(x0 + W / 2, base - 2.4, W / 2, 0), r.Site, fr, Al::Direita);
        return pagina;
    }

private:
    const TKvNFeDANFEClass& r;
    const nfe::TInfEventoCollectionItem& e;
    const nfe::TNFe* n;
    QImage logo_;
    double x0 = 0, W = 0, topo = 0, base = 0;

    struct TCampo {
        const char* objeto;
        QString rotulo;
        // The last field of a row does not use it: see Linha.
        double fracao; // of the width
        QString valor;
        Al alinhamento = Al::Esquerda;
    };

    void Linha(TFolha& f, double y, const std::vector<TCampo>& campos)
    {
        double x = x0;
        for (size_t i = 0; i < campos.size(); ++i) {
            // The last field takes what is left, so the right edge meets the frames above and
            // below whatever the fractions add up to. With W at 190 and fractions 0.15, 0.15, 0.3
            // and 0.4, the first three take 28.5, 28.5 and 57 and the last gets 76.
            const double w = i + 1 == campos.size() ? x0 + W - x : W * campos[i].fracao;
            f.Campo(QString::fromLatin1(campos[i].objeto), QRectF(x, y, w, TFolha::kAlturaCampo), campos[i].rotulo,
                    campos[i].valor, campos[i].alinhamento);
            x += w;
        }
    }

    // A titled frame holding the text wrapped; at least `minimo` high. Its height.
    double Bloco(TFolha& f, double y, const QString& titulo, const QString& objeto, const QString& texto,
                 const TFonteLayout& fonte, double minimo)
    {
        const double y0 = y;
        y += f.Titulo(titulo, x0, y, W);
        const QStringList linhas = QuebrarTexto(texto, fonte, W - 4);
        // `minimo` counts the title, so its 3.4 mm come off here: a minimum of 100 gives a frame
        // of 96.6 and a result of 100. The 2 mm added to the lines are the space of 1 above and 1
        // below them.
        const double h = std::max(minimo - TFolha::kAlturaTitulo, linhas.size() * AlturaDaLinha(fonte) + 2);
        f.Moldura(QRectF(x0, y, W, h));
        f.Linhas(objeto, QRectF(x0 + 2, y + 1, W - 4, 0), linhas, fonte);
        return y + h - y0;
    }
};

} // namespace

// `nota` may be null. The same note and logo serve each event, and a batch without events gives a
// report without pages.
TRelatorioPreparado PrepararEventos(const TKvNFeDANFEClass& danfe, const nfe::TEventoNFe& eventos,
                                    const nfe::TNFe* nota, const QImage& logo)
{
    TRelatorioPreparado rel;
    rel.nome = QStringLiteral("Evento");
    for (int i = 0; i < eventos.Evento.Count(); ++i)
        rel.paginas.push_back(TPaginaEvento(danfe, eventos.Evento.Items(i), nota, logo).Preparar());
    return rel;
}

} // namespace kalvo::danfe
