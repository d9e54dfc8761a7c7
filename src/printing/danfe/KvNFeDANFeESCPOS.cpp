/*
 * Composes consumer receipts, cancellation and number-voiding receipts and free reports as tagged
 * text in the printer's buffer, then sends them to a POS printer. Impl holds the state of a print:
 * the printer, the note and the event, none of them owned. Each printing method resolves its data,
 * checks the printer and runs its sections inside Compor, which leaves the buffer empty if one of
 * them throws; only after that does Imprimir run. Sections append in paper order.
 */
#include "printing/danfe/KvNFeDANFeESCPOS.h"

#include "base/Excecoes.h"
#include "dfe/codes/KvDFeChaveAcesso.h"
#include "nfe/model/KvInutDFe.h"
#include "nfe/model/KvNFeEventoXmlWriter.h"
#include "nfe/model/KvNFeVersao.h"
#include "printing/danfe/KvFormatacaoRecibo.h"
#include "printing/posprinter/KvPosBuffer.h"
#include "printing/posprinter/KvPosPrinter.h"
#include "printing/posprinter/KvPosPrinterClass.h"
#include "printing/posprinter/KvTagProcessor.h"

#include <QFile>
#include <QPointer>
#include <algorithm>

namespace kalvo {

namespace {

const QString crlf = QStringLiteral("\r\n");
constexpr int kLarguraQR = 270;    // dots of the left region in the side-by-side forms
constexpr int kLarguraTexto = 325; // dots of the right region, from dot 270

QString U(const char* texto)
{
    return QString::fromUtf8(texto);
}

// Data never carries tags: only the layout's own text does.
QString E(const QString& texto)
{
    return EscaparTags(texto);
}

QString Linhas(const QStringList& linhas)
{
    QString r;
    for (const QString& l : linhas)
        r += l + crlf;
    return r;
}

// A block split at every line break; the break that ends it opens no line.
QStringList NormalizarLinhas(QString texto)
{
    // For a, CR LF, b, CR LF the split gives a, b and an empty piece, and the piece is dropped,
    // leaving two lines. The count matters because the height of page-mode regions is computed
    // from it. Only one trailing break is absorbed, so blank lines before it are kept.
    texto.replace(crlf, QStringLiteral("\n"));
    QStringList r = texto.split(u'\n');
    if (!r.isEmpty() && r.last().isEmpty())
        r.removeLast();
    return r;
}

QString Trocar(QString texto, const QString& quebra, const QString& por)
{
    // An empty break must return early: QString::replace with an empty search text would insert
    // por between all characters.
    return quebra.isEmpty() ? texto : texto.replace(quebra, por);
}

double D(Currency c)
{
    return c.ToDouble();
}

QString CodigoUF(const nfe::TInfEvento& ev)
{
    int orgao = ev.cOrgao();
    // Without an organ the state comes from the first two digits of the access key, read after any
    // prefix is removed. A key that is not numeric there gives 0.
    if (orgao == 0)
        orgao = RemoverPrefixoChaveAcesso(ev.chNFe).left(2).toInt();
    return QString::number(orgao);
}

} // namespace

// Works in the tag language of the printer: methods named Gerar either append to its buffer or
// return a fragment for the caller to place. They assume that the printer is associated and, where
// they read the note, that nfe is set.
struct TKvNFeDANFeESCPOS::Impl {
    // A QPointer turns null when the printer object is destroyed, so ExigirPosPrinter then throws
    // instead of a dangling pointer being followed.
    QPointer<TKvPosPrinter> posPrinter;
    // Borrowed from the caller or the component, and still set after a print, so every entry point
    // that reads the note assigns it before composing.
    const nfe::TNFe* nfe = nullptr;
    const nfe::TEventoNFe* eventos = nullptr;
    TKvNFeDANFeESCPOS& r;

    explicit Impl(TKvNFeDANFeESCPOS& dono) : r(dono) {}

    TKvPosPrinter& P() const { return *posPrinter; }
    const nfe::TNFe& N() const { return *nfe; }
    void Add(const QString& linha) { P().Buffer().Add(linha); }

    // Columns of the font that the tag from C selects. Width and tag have to be taken together, or
    // lines break for the wrong font.
    int W() const { return r.SuportaCondensado ? P().ColunasFonteCondensada() : P().ColunasFonteNormal(); }
    QString C() const { return r.SuportaCondensado ? QStringLiteral("<c>") : QString(); }
    bool Tipo2() const { return r.TipoDANFE() == TKvTipoImpressao::tiSimplificadoTipo2; }
    // Page mode with two regions needs the condensed font, at least 48 columns and a printer that
    // does not list the mp tag as unsupported; otherwise callers fall back to the stacked form.
    bool PodeImprimirLateral() const
    {
        return r.SuportaCondensado && P().Colunas() >= 48 && !P().TagsNaoSuportadas().contains("<mp>");
    }
    QString Numero() const
    {
        return r.FormatarNumeroDocumento ? NumeroComZeros(N().Ide.nNF, 9) : QString::number(N().Ide.nNF);
    }

    void AtivarPosPrinter()
    {
        ExigirPosPrinter();
        P().Ativar();
    }
    void ExigirPosPrinter() const
    {
        if (!posPrinter)
            throw Exception(U("Componente PosPrinter não associado"));
    }
    IKvNFeLigacao& Componente() const
    {
        if (!r.KvNFe())
            throw Exception(U("Componente KvNFe não atribuído"));
        return *r.KvNFe();
    }
    const nfe::TNFe& NotaOuPrimeira(const nfe::TNFe* NFE) const
    {
        return NFE ? *NFE : Componente().NotaFiscal(0);
    }

    // A composition that fails leaves nothing behind for the next print on this printer.
    template <class F>
    void Compor(F&& compor)
    {
        P().Buffer().Clear();
        try {
            compor();
        } catch (...) {
            P().Buffer().Clear();
            throw;
        }
    }

    // Embeds the logo file as base64 when it is a valid bitmap that can be opened and is not
    // empty. In any other case it falls back to the plain logo tag.
    QString EntradaLogo() const
    {
        // a path would go through the code page (an accent in a folder breaks it): the bytes go
        if (TKvPosPrinter::ValidaLogoBmp(r.Logo)) {
            QFile f(r.Logo.trimmed());
            if (f.open(QIODevice::ReadOnly)) {
                const QByteArray bmp = f.readAll();
                if (!bmp.isEmpty())
                    return QStringLiteral("<bmp>") + QString::fromLatin1(bmp.toBase64()) + QStringLiteral("</bmp>");
            }
        }
        return QStringLiteral("</lf></logo>");
    }

    // Prints the issuer in one of two forms. The lateral form puts the logo in the left region and
    // the text, wrapped to half the columns, in the right one; the stacked form centres logo,
    // names, address and phone one below the other. The lateral form returns early, so the two do
    // not mix.
    void GerarCabecalho()
    {
        const nfe::TEmit& em = N().Emit;
        const nfe::TenderEmit& end = em.EnderEmit;
        const int w = W();
        const QString c = C();
        const bool fantasia = r.ImprimeNomeFantasia && !em.xFant.trimmed().isEmpty();
        if (r.ImprimeLogoLateral && PodeImprimirLateral()) {
            const int m = w / 2;
            QString t = c;
            if (fantasia)
                t += DividirEmLinhas(QStringLiteral("<n>") + E(em.xFant) + QStringLiteral(" </n>"), m);
            t += DividirEmLinhas(QStringLiteral("<n>") + E(em.xNome) + QStringLiteral("</n>") + QStringLiteral(" CNPJ:")
                                     + MascararCNPJ(em.CNPJCPF) + QStringLiteral(" IE:") + MascararIE(em.IE, end.UF),
                                 m)
                + crlf;
            // Assembled part by part so that a missing number, complement or district leaves no
            // stray comma or double space.
            QString a = end.xLgr.trimmed();
            if (!end.nro.trimmed().isEmpty())
                a += QStringLiteral(", ") + end.nro.trimmed();
            a += u' ';
            if (!end.xCpl.trimmed().isEmpty())
                a += end.xCpl.trimmed() + u' ';
            if (!end.xBairro.trimmed().isEmpty())
                a += end.xBairro.trimmed() + u' ';
            a += end.xMun.trimmed() + u'-' + end.UF.trimmed() + u' ';
            // Escaping comes before the bold tags are added around the phone; done afterwards it
            // would neutralise the layout's own tags.
            a = E(a);
            if (!end.fone.trimmed().isEmpty())
                a += QStringLiteral("<n>") + MascararTelefone(E(end.fone.trimmed())) + QStringLiteral("</n>");
            t += DividirEmLinhas(a.trimmed(), m);
            // The height follows the number of wrapped lines but never drops below 250, and both
            // regions use it so they stay side by side.
            const int h = std::max(P().CalcularAlturaTexto(int(NormalizarLinhas(t).size())), 250);
            // Page mode opens here and closes with the text of the right region, so these three
            // additions form one unit: nothing may be added between them, and the logo has to come
            // second to land in the left region.
            Add(QStringLiteral("</zera><mp>") + P().ConfigurarRegiaoModoPagina(0, 0, h, kLarguraQR));
            Add(EntradaLogo());
            Add(P().ConfigurarRegiaoModoPagina(kLarguraQR, 0, h, kLarguraTexto) + t + QStringLiteral("</mp>"));
            return;
        }
        Add(QStringLiteral("</zera></ce>") + EntradaLogo());
        if (fantasia)
            Add(QStringLiteral("</ce>") + c + QStringLiteral("<n>") + E(em.xFant) + QStringLiteral("</n>"));
        Add(QStringLiteral("</ce>") + c
            + DividirEmLinhas(QStringLiteral("CNPJ: ") + MascararCNPJ(E(em.CNPJCPF)) + QStringLiteral(" <n>")
                                  + E(em.xNome) + QStringLiteral("</n>"),
                              w));
        Add(c
            + DividirEmLinhas(E(end.xLgr.trimmed() + QStringLiteral(", ") + end.nro.trimmed() + u' '
                                + end.xCpl.trimmed() + u' ' + end.xBairro.trimmed() + u' ' + end.xMun.trimmed()
                                + u'-' + end.UF.trimmed() + u' ')
                                  + MascararCEP(end.CEP),
                              w));
        const QString ie = MascararIE(E(em.IE), E(end.UF));
        if (end.fone.isEmpty())
            Add(QStringLiteral("</ce></fn>") + c + QStringLiteral("I.E.: ") + ie);
        else
            Add(QStringLiteral("</ce></fn>") + c
                + DividirEmLinhas(QStringLiteral("Fone:<n>") + MascararTelefone(E(end.fone))
                                      + QStringLiteral("</n> I.E.:") + ie,
                                  w));
    }

    // Preenchimento empty: the side-by-side form.
    QString MensagemAmbienteEmissao(const QString& Preenchimento) const
    {
        // An empty filler selects the lateral form, which wraps at half the width. The other form
        // centres its second line with the first character of the filler, so at(0) is reached only
        // when there is one. With nothing to announce the result is an empty string, which the
        // stacked callers test before adding it.
        const bool lateral = Preenchimento.isEmpty();
        const int w = W();
        const QString c = C();
        QStringList l;
        if (N().Ide.tpAmb == TKvTipoAmbiente::taHomologacao)
            l << QStringLiteral("</ce>") + c + QStringLiteral("<n>")
                    + DividirEmLinhas(U("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"), lateral ? w / 2 : w)
                    + QStringLiteral("</n>");
        if (N().Ide.tpEmis != TKvTipoEmissao::teNormal && N().procNFe.nProt.isEmpty()) {
            const QString texto = U("EMITIDA EM CONTINGÊNCIA");
            const int normal = P().ColunasFonteNormal();
            if (lateral) {
                l << QStringLiteral("</ce></fn><n>") + DividirEmLinhas(texto, normal / 2) + QStringLiteral("</n>");
                l << QStringLiteral("</ce>") + c + U("<n>Pendente de autorização</n>");
            } else {
                // Below 46 columns the sentence stays in the normal font; from 46 on it uses
                // expanded letters and wraps at their own column count.
                if (normal < 46)
                    l << QStringLiteral("</ce></fn><n>") + DividirEmLinhas(texto, normal) + QStringLiteral("</n>");
                else
                    l << QStringLiteral("</ce></fn><e><n>") + DividirEmLinhas(texto, P().ColunasFonteExpandida())
                            + QStringLiteral("</n></e>");
                l << c + QStringLiteral("<n>")
                        + CentralizarTexto(U(" Pendente de autorização "), w, Preenchimento.at(0))
                        + QStringLiteral("</n>");
            }
        }
        return Linhas(l);
    }

    void GerarTitulo()
    {
        const QString titulo =
            Tipo2() ? U("DANFE Simplificado Tipo 2") : U("Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica");
        Add(QStringLiteral("</ce>") + C() + QStringLiteral("<n>") + DividirEmLinhas(titulo, W()) + QStringLiteral("</n>"));
        const QString ambiente = MensagemAmbienteEmissao(QStringLiteral("="));
        if (!ambiente.trimmed().isEmpty())
            Add(ambiente);
    }

    // The bar separates the columns of a row, so data must not bring one of its own.
    QString Colunas(const QString& texto, int largura) const
    {
        return DistribuirColunas(texto, largura, QStringLiteral("|"), u' ', true);
    }

    // Prints each product in one or two lines, followed by its adjustments and its extra
    // information. Both line modes off counts as two lines, since only ImprimeEmUmaLinha is
    // tested.
    void GerarItens()
    {
        const int w = W();
        const QString c = C();
        const QString ae = QStringLiteral("</ae>") + c;
        Add(ae + Colunas(U("#|Código|Descrição|Qtde|Un|Valor unit.|Valor total"), w));
        const nfe::TNFe& n = N();
        for (int i = 0; i < n.Det.Count(); ++i) {
            const nfe::TDetCollectionItem& det = n.Det.Items(i);
            const nfe::TProd& p = det.Prod;
            const QString num = NumeroComZeros(p.nItem, 3);
            const QString cod = E(r.ManterCodigo(p.cEAN, p.cProd));
            QString desc = E(r.ManterXProd(n, i));
            const QString q = r.FormatarQuantidade(D(p.qCom), false);
            const QString un = E(p.uCom.trimmed());
            const QString v = r.FormatarValorUnitario(p.vUnCom);
            const QString t = FormatarDecimalBR(D(p.vProd));
            if (r.ImprimeEmUmaLinha()) {
                const QString antes = num + u' ' + cod + u' ';
                const QString depois = u' ' + q + u' ' + un + QStringLiteral(" X ") + v + u' ' + t;
                QString resto;
                // The description may hold several lines; only the first competes for space in the
                // row, and the rest is printed underneath, indented to where the description
                // begins. The 2 skips the CR LF itself.
                const qsizetype quebra = desc.indexOf(crlf);
                if (quebra >= 0) {
                    resto = desc.mid(quebra + 2);
                    desc = desc.left(quebra);
                }
                // The fixed parts keep their full length and the description takes what remains.
                // With 64 columns, 20 before and 30 after, it is cut or padded to 14 so the total
                // ends at the right edge. When nothing remains it is left out.
                const qsizetype espaco = w - (antes.size() + depois.size());
                desc = espaco > 0 ? CompletarADireita(desc.left(espaco), int(espaco)) : QString();
                QString linha = antes + desc + depois;
                if (!resto.isEmpty())
                    linha += crlf + QString(antes.size(), u' ') + resto;
                Add(ae + linha);
            } else {
                Add(ae + num + u' ' + cod + u' ' + desc);
                // Narrow paper spreads quantity, unit price and total as three columns. Wide paper
                // pads the parts to 15, 6 and 13, so with the space and the X they fill 15 + 1 + 6
                // + 3 + 13 = 38 columns and line up from item to item, as long as no value is
                // longer than its field.
                const QString l2 = w < 48 ? q + u'|' + un + QStringLiteral(" X ") + v + u'|' + t
                                          : CompletarADireita(q, 15) + u' ' + CompletarADireita(un, 6)
                                                + QStringLiteral(" X ") + CompletarADireita(v, 13) + u'|' + t;
                Add(ae + Colunas(l2, w));
            }
            // The net value goes on the last adjustment line only. With a discount of 2 and a
            // freight of 3, the discount line omits it and the freight line shows it; with the
            // discount alone, the discount line shows it.
            if (r.ImprimeDescAcrescItem) {
                const double acr = D(p.vSeg + p.vOutro);
                const double frete = D(p.vFrete);
                const QString liq = FormatarDecimalBR(r.CalcularValorLiquidoItem(n, i));
                const double vdesc = r.CalcularValorDescontoItem(n, i);
                if (vdesc > 0)
                    Add(ae
                        + Colunas(QStringLiteral("Desconto ")
                                      + CompletarAEsquerda(FormatarDecimalBR(vdesc, QStringLiteral("-,0.00")), 15)
                                      + (acr + frete <= 0 ? u'|' + liq : QString()),
                                  w));
                if (frete > 0)
                    Add(ae
                        + Colunas(QStringLiteral("Frete ")
                                      + CompletarAEsquerda(FormatarDecimalBR(frete, QStringLiteral("+,0.00")), 15)
                                      + (acr <= 0 ? u'|' + liq : QString()),
                                  w));
                if (acr > 0)
                    Add(ae
                        + Colunas(U("Acréscimo ")
                                      + CompletarAEsquerda(FormatarDecimalBR(acr, QStringLiteral("+,0.00")), 15) + u'|'
                                      + liq,
                                  w));
            }
            if (r.ExibeInforAdicProduto == TinfAdcProd::infSeparadamente && !det.infAdProd.trimmed().isEmpty())
                Add(c + E(det.infAdProd));
        }
    }

    struct Grande {
        QString abre, fecha;
        int largura;
    };
    // Large figures take twice the width, so a row holds half the characters: 48 columns leave 24.
    // Below 46 there are no tags and the full width is used.
    Grande FiguraGrande() const
    {
        const int w = W();
        if (w < 46)
            return {QString(), QString(), w};
        return {QStringLiteral("<e>"), QStringLiteral("</e>"), w / 2};
    }

    void LinhasDeAjuste(const QString& s)
    {
        const nfe::TICMSTot& tot = N().Total.ICMSTot;
        const int w = W();
        const QString c = C();
        const double desconto = r.CalcularValorDescontoTotal(N());
        if (desconto > 0)
            Add(c + Colunas(QStringLiteral("Desconto") + s + u'|' + FormatarDecimalBR(desconto, QStringLiteral("-,0.00")), w));
        if (tot.vOutro + tot.vSeg > Currency())
            Add(c + Colunas(U("Acréscimo") + s + u'|' + FormatarDecimalBR(D(tot.vOutro + tot.vSeg), QStringLiteral("+,0.00")), w));
        if (tot.vFrete > Currency())
            Add(c + Colunas(QStringLiteral("Frete") + s + u'|' + FormatarDecimalBR(D(tot.vFrete), QStringLiteral("+,0.00")), w));
    }

    // Prints the count, the totals and the adjustments so that exactly one figure is large.
    // Without adjustments and outside the simplified type 2, the gross total is the large one and
    // no amount due follows; otherwise the gross total is plain and the amount due closes the
    // block in large letters.
    void GerarTotais()
    {
        const nfe::TNFe& n = N();
        const nfe::TICMSTot& tot = n.Total.ICMSTot;
        const int w = W();
        const QString c = C();
        const Grande g = FiguraGrande();
        const QString s = r.ImprimeDescAcrescItem ? QStringLiteral(" total") : QString();
        const bool ajustes = tot.vDesc > Currency()
            || (tot.vICMSDeson > Currency() && r.ExibeICMSDesoneradoComoDesconto)
            || tot.vOutro + tot.vFrete + tot.vSeg > Currency();
        const auto grande = [&](const QString& texto) {
            Add(QStringLiteral("</ae>") + c + g.abre + Colunas(texto, g.largura) + g.fecha);
        };
        Add(c + Colunas(QStringLiteral("Qtde. total de itens|") + NumeroComZeros(n.Det.Count(), 3), w));
        const QString total = QStringLiteral("Valor total R$|") + FormatarDecimalBR(D(tot.vProd + n.Total.ISSQNtot.vServ));
        if (Tipo2() || ajustes)
            Add(c + Colunas(total, w));
        else
            grande(total);
        LinhasDeAjuste(s);
        if (Tipo2()) {
            const nfe::TIBSCBSTot& rt = n.Total.IBSCBSTot;
            Add(c + Colunas(QStringLiteral("(+) CBS R$|") + FormatarDecimalBR(rt.gCBS.vCBS), w));
            Add(c + Colunas(QStringLiteral("(+) IBS R$|") + FormatarDecimalBR(rt.gIBS.vIBS), w));
            if (n.Total.ISTot.vIS > 0)
                Add(c + Colunas(QStringLiteral("(+) IS R$|") + FormatarDecimalBR(n.Total.ISTot.vIS), w));
        }
        if (Tipo2() || ajustes)
            grande(QStringLiteral("Valor a Pagar R$|") + FormatarDecimalBR(D(tot.vNF)));
    }

    void GerarPagamentos()
    {
        const int w = W();
        const QString c = C();
        Add(c + Colunas(QStringLiteral("FORMA DE PAGAMENTO | VALOR PAGO R$"), w));
        const nfe::TpagCollection& pag = N().pag;
        for (int i = 0; i < pag.Count(); ++i) {
            const nfe::TpagCollectionItem& p = pag.Items(i);
            // Bars are removed from the description because an extra one would open a third column
            // and push the amount out of place.
            Add(c + Colunas(E(r.ManterDescricaoPagamentos(p)).remove(u'|') + u'|' + FormatarDecimalBR(D(p.vPag)), w));
        }
        // The change in the note wins; vTroco of the report is used when the note has none.
        const Currency troco = pag.vTroco > Currency() ? pag.vTroco : r.vTroco;
        if (troco > Currency())
            Add(c + Colunas(QStringLiteral("Troco R$|") + FormatarDecimalBR(D(troco)), w));
    }

    void GerarChaveConsulta()
    {
        const nfe::TNFe& n = N();
        const int w = W();
        const QString c = C();
        Add(QStringLiteral("</ce>") + c + QStringLiteral("<n>Consulte pela Chave de Acesso em</n>"));
        QString url = n.infNFeSupl.urlChave;
        // The address in the note is preferred. The component is asked only when that is blank and
        // a component exists, so without both an empty line is printed rather than an error
        // raised.
        if (url.trimmed().isEmpty() && r.KvNFe()) {
            bool ok = false;
            const nfe::TVersaoDF versao = nfe::NumeroParaVersaoDF(ok, n.infNFe.Versao);
            url = r.KvNFe()->GetURLConsultaNFCe(n.Ide.cUF, n.Ide.tpAmb, versao);
        }
        Add(QStringLiteral("</ce>") + c + DividirEmLinhas(E(url), w));
        const QString chave = Tipo2() ? FormatarChaveAcessoDFe(n.infNFe.ID) : RemoverPrefixoChaveAcesso(n.infNFe.ID);
        Add(QStringLiteral("</ce>") + c + DividirEmLinhas(E(chave), w));
    }

    // Takes the content stored in the note, else asks the component to build it; here a missing
    // component does throw, unlike in GerarChaveConsulta.
    QString DadosQRCode() const
    {
        const QString q = N().infNFeSupl.qrCode.trimmed();
        if (!q.isEmpty())
            return q;
        return Componente().GetURLQRCode(N());
    }

    // Returns the consumer block, wrapped to half the width in the lateral form. A foreign
    // identification wins over CPF or CNPJ, and with neither the consumer is reported as not
    // identified and no name or address is printed.
    QString GerarConsumidor(bool lateral) const
    {
        const nfe::TDest& dest = N().Dest;
        const int wc = lateral ? W() / 2 : W();
        const QString c = C();
        // The length tells the two documents apart: a CPF has 11 digits and a CNPJ 14, so fewer
        // than 12 characters means a CPF.
        const QString doc = dest.CNPJCPF.trimmed();
        if (dest.idEstrangeiro.isEmpty() && dest.CNPJCPF.isEmpty())
            return c + U("CONSUMIDOR NÃO IDENTIFICADO") + crlf;
        QString rotulo;
        if (!dest.idEstrangeiro.isEmpty())
            rotulo = (Tipo2() ? QStringLiteral("CONSUMIDOR Id. Estrangeiro: ") : QStringLiteral("CONSUMIDOR - Id. Estrangeiro "))
                + E(dest.idEstrangeiro);
        else if (doc.size() < 12)
            rotulo = (Tipo2() ? QStringLiteral("CONSUMIDOR CPF: ") : QStringLiteral("CONSUMIDOR - CPF ")) + MascararCPF(E(doc));
        else
            rotulo = (Tipo2() ? QStringLiteral("CONSUMIDOR CNPJ: ") : QStringLiteral("CONSUMIDOR - CNPJ ")) + MascararCNPJ(E(doc));
        QStringList l;
        l << QStringLiteral("</ce>") + c + QStringLiteral("<n>") + DividirEmLinhas(rotulo, wc) + QStringLiteral("</n> ");
        l << DividirEmLinhas(E(dest.xNome.trimmed()), wc);
        const nfe::TEnderDest& e = dest.EnderDest;
        QString endereco = e.xLgr.trimmed();
        if (!endereco.isEmpty())
            endereco += u' ' + e.nro.trimmed();
        endereco = (endereco + u' ' + e.xCpl.trimmed() + u' ' + e.xBairro.trimmed() + u' ' + e.xMun.trimmed() + u' '
                    + e.UF.trimmed())
                       .trimmed();
        if (!endereco.isEmpty())
            l << c + DividirEmLinhas(E(endereco), wc);
        return Linhas(l);
    }

    // Returns number, series, dates and protocol. The bold tag opened before the first line is
    // closed inside its text, after the emission date, so that text must stay in one piece.
    QString GerarIdentificacao(bool lateral) const
    {
        const nfe::TNFe& n = N();
        const int wi = lateral ? W() / 2 : W();
        const QString c = C();
        const auto linha = [&](const QString& texto) {
            // The bar marks where a line may break: a real break in the narrow lateral region, a
            // space across the full width. The copy is needed because replace changes the string
            // in place.
            return DividirEmLinhas(QString(texto).replace(u'|', lateral ? QStringLiteral("\r\n") : QStringLiteral(" ")), wi)
                + crlf;
        };
        const QString prot = n.procNFe.nProt.trimmed();
        QString l1 = (Tipo2() ? U("NF-e nº ") : U("NFC-e nº ")) + Numero() + U(" Série ") + NumeroComZeros(n.Ide.serie, 3)
            + u'|' + DataHoraRegional(n.Ide.dEmi) + QStringLiteral("</n>");
        if (prot.isEmpty())
            l1 += r.ViaConsumidor ? QStringLiteral("|Via Consumidor")
                                  : (Tipo2() ? QStringLiteral("|Via Estabelecimento") : QStringLiteral("|Via Empresa"));
        QString t = QStringLiteral("</ce>") + c + QStringLiteral("<n>") + linha(l1);
        // An offline receipt that has no protocol yet skips the authorisation part; the other
        // emission types print its heading even when the protocol is empty.
        if (!(n.Ide.tpEmis == TKvTipoEmissao::teOffLine && prot.isEmpty())) {
            t += c + linha(U("<n>Protocolo de Autorização:</n>|") + E(prot));
            if (n.procNFe.dhRecbto.isValid())
                t += c + linha(U("<n>Data de Autorização</n>|") + DataHoraRegional(n.procNFe.dhRecbto));
        }
        return t + QStringLiteral("</fn>");
    }

    QString GerarMensagemFiscal() const
    {
        const nfe::TNFe& n = N();
        const QString c = C();
        QString r2;
        const QString fisco = n.InfAdic.infAdFisco.trimmed();
        if (!fisco.isEmpty())
            r2 += c + Trocar(E(fisco), r.CaractereQuebraDeLinha(), crlf) + crlf;
        const QString msg = n.procNFe.xMsg.trimmed();
        if (!msg.isEmpty())
            r2 += c + E(msg) + crlf;
        return r2;
    }

    // Builds the code, framed by rules and protocol data when comMoldura is set, as on the
    // cancellation receipt. The lateral form asks for a reduction, which applies only to type 2: a
    // module width of 4 becomes 3, and the lower limit of 1 keeps a width of 1 from being
    // truncated to 0.
    QString GerarQRCode(const QString& dados, bool comMoldura, bool reduzir) const
    {
        int largura = P().ConfigQRCode().LarguraModulo();
        if (reduzir && Tipo2())
            largura = std::max(1, int(0.75 * largura));
        const QString c = C();
        QStringList l;
        if (comMoldura)
            l << QStringLiteral("</fn></linha_simples>") << QStringLiteral("</ce>Consulta via leitor de QR Code");
        l << QStringLiteral("<qrcode_tipo>2</qrcode_tipo><qrcode_error>0</qrcode_error><qrcode_largura>")
                + QString::number(largura) + QStringLiteral("</qrcode_largura><qrcode>") + E(dados)
                + QStringLiteral("</qrcode>");
        if (comMoldura) {
            const nfe::TProcDFe& proc = N().procNFe;
            l << c + U("Protocolo de Autorização");
            l << c + E(proc.nProt.trimmed()) + u' ' + DataHoraRegional(proc.dhRecbto) + QStringLiteral("</fn>");
            l << QStringLiteral("</linha_simples>");
        }
        return Linhas(l);
    }

    // Two page-mode regions side by side: the QR code roughly centred in the left one.
    void LadoALado(const QString& qr, int alturaQR, int altura, const QStringList& texto)
    {
        // Half the code height stands for its width. For 200 the margin is (270 - 100) / 2 = 85
        // and the region is 185 dots wide, so it still ends at 270 where the text begins. From 540
        // up the margin is 0.
        const int e = std::max(0, kLarguraQR - alturaQR / 2) / 2;
        Add(QStringLiteral("<mp>") + P().ConfigurarRegiaoModoPagina(e, 0, altura, kLarguraQR - e) + qr);
        Add(P().ConfigurarRegiaoModoPagina(kLarguraQR, 0, altura, kLarguraTexto) + Linhas(texto) + QStringLiteral("</mp>"));
    }

    // Places the consumer, the identification and the QR code. In the lateral form all texts are
    // built first, because their line count sets the region height; the stacked form adds them one
    // after another and leaves out a blank fiscal message or notice.
    void GerarIdentificacaoComQR(const QString& q)
    {
        if (PodeImprimirLateral() && r.ImprimeQRCodeLateral) {
            Add(QStringLiteral(" "));
            const QStringList t = NormalizarLinhas(crlf + GerarConsumidor(true) + GerarIdentificacao(true)
                                                   + GerarMensagemFiscal() + MensagemAmbienteEmissao(QString()));
            const int a = TKvPosPrinter::CalcularAlturaQRCodeAlfaNumM(q.toUtf8());
            // The taller of text and code wins, so the region has room for either.
            const int h = std::max(P().CalcularAlturaTexto(int(t.size())), a);
            LadoALado(GerarQRCode(q, false, true), a, h, t);
            return;
        }
        Add(GerarConsumidor(false));
        Add(GerarIdentificacao(false));
        const QString fiscal = GerarMensagemFiscal();
        if (!fiscal.trimmed().isEmpty())
            Add(fiscal);
        const QString ambiente = MensagemAmbienteEmissao(QStringLiteral(" "));
        if (!ambiente.trimmed().isEmpty())
            Add(ambiente);
        Add(GerarQRCode(q, false, false));
    }

    void GerarInformacoesAdicionais()
    {
        const nfe::TNFe& n = N();
        const int w = W();
        const QString c = C();
        const QString quebra = r.CaractereQuebraDeLinha();
        if (r.ImprimeInfContr)
            for (int i = 0; i < n.InfAdic.obsCont.Count(); ++i) {
                const nfe::TobsContCollectionItem& o = n.InfAdic.obsCont.Items(i);
                Add(c + Trocar(E(o.xCampo.trimmed() + QStringLiteral(": ") + o.xTexto.trimmed()), quebra, crlf));
            }
        if (!n.InfAdic.infCpl.trimmed().isEmpty())
            Add(c + Trocar(E(n.InfAdic.infCpl), quebra, crlf));
        const nfe::TEntrega& ent = n.Entrega;
        // A filled street is what marks a delivery address; without it the recipient name is not
        // printed either.
        if (!ent.xLgr.isEmpty()) {
            QStringList l;
            l << c + U("INFORMAÇÕES SOBRE A ENTREGA");
            if (!ent.xNome.isEmpty())
                l << DividirEmLinhas(E(ent.xNome.trimmed()), w);
            const QString endereco = (ent.xLgr.trimmed() + u' ' + ent.nro.trimmed() + u' ' + ent.xCpl.trimmed() + u' '
                                      + ent.xBairro.trimmed() + u' ' + ent.xMun.trimmed() + u' ' + ent.UF.trimmed())
                                         .trimmed();
            if (!endereco.isEmpty())
                l << c + DividirEmLinhas(E(endereco), w);
            Add(Linhas(l));
        }
    }

    // Prints at most one tax sentence. The separate form needs a positive sum of the three amounts
    // set on the report: 10 federal, 5 state and 0 municipal give a total of 15. If that sum is
    // zero it falls through to the note's own total.
    void GerarTributos()
    {
        const int w = W();
        const QString c = C();
        if (r.ImprimeTributos == TpcnTributos::trbNenhum)
            return;
        const Currency soma = r.vTribFed + r.vTribEst + r.vTribMun;
        if (r.ImprimeTributos == TpcnTributos::trbSeparadamente && soma > Currency()) {
            Add(c
                + DividirEmLinhas(QStringLiteral("Tributos Incidentes Lei Federal 12.741/12 - Total R$ %1 Federal R$ %2 "
                                                 "Estadual R$ %3 Municipal R$ %4")
                                      .arg(FormatarDecimalBR(D(soma)), FormatarDecimalBR(D(r.vTribFed)),
                                           FormatarDecimalBR(D(r.vTribEst)), FormatarDecimalBR(D(r.vTribMun))),
                                  w));
            return;
        }
        const Currency trib = N().Total.ICMSTot.vTotTrib;
        if (trib > Currency())
            Add(c
                + DividirEmLinhas(QStringLiteral("Tributos Totais Incidentes(Lei Federal 12.741/12): R$ ")
                                      + FormatarDecimalBR(D(trib)),
                                  w));
    }

    // Ends the paper: a cut when the printer is set to cut, otherwise a feed past the last line.
    void GerarRodape()
    {
        const int w = W();
        const QString c = C();
        if (!r.Sistema.isEmpty())
            Add(QStringLiteral("</ce>") + c + DividirEmLinhas(E(r.Sistema), w));
        if (!r.Site.isEmpty())
            Add(QStringLiteral("</ce>") + c + DividirEmLinhas(E(r.Site), w));
        Add(P().CortaPapel() ? QStringLiteral("</corte>") : QStringLiteral("</pular_linhas>"));
    }

    // The note is fixed before composing because the sections read it through N. The printer must
    // already have been checked, as P is used without a test.
    void GerarDANFCe(const nfe::TNFe* NFE, bool Resumido)
    {
        nfe = &NotaOuPrimeira(NFE);
        Compor([&] {
            GerarCabecalho();
            GerarTitulo();
            if (!Resumido && r.ImprimeItens)
                GerarItens();
            GerarTotais();
            GerarPagamentos();
            GerarChaveConsulta();
            GerarIdentificacaoComQR(DadosQRCode());
            GerarInformacoesAdicionais();
            GerarTributos();
            GerarRodape();
        });
        P().Imprimir(QString(), false, true, true, r.NumCopias());
    }

    // Describes the first event of the set and, above it, the note it belongs to; with no event it
    // adds nothing. Event fields are padded to 11 columns so that the values line up.
    void GerarDadosEvento()
    {
        if (eventos->Evento.Count() == 0)
            return;
        const nfe::TInfEventoCollectionItem& item = eventos->Evento.Items(0);
        const nfe::TInfEvento& ev = item.InfEvento;
        const nfe::TRetInfEvento& ret = item.RetInfEvento;
        const nfe::TNFe& n = N();
        Add(QStringLiteral("</fn></ce><n>Nota Fiscal para Consumidor Final</n>"));
        Add(U("Número: ") + Numero() + U(" Série: ") + NumeroComZeros(n.Ide.serie, 3));
        Add(U("Emissão: ") + DataHoraRegional(n.Ide.dEmi) + QStringLiteral("</n>"));
        if (n.Total.ICMSTot.vNF > Currency())
            Add(QStringLiteral("Valor Documento: R$ ") + FormatarDecimalBR(D(n.Total.ICMSTot.vNF)) + QStringLiteral("</n>"));
        Add(QStringLiteral(" "));
        Add(C() + QStringLiteral("CHAVE ACESSO"));
        Add(E(FormatarChaveAcessoDFe(n.infNFe.ID)));
        Add(QStringLiteral("</linha_simples>"));
        Add(QStringLiteral("</fn><n>EVENTO</n>"));
        const auto campo = [](const char* rotulo, const QString& valor) { return CompletarADireita(U(rotulo), 11) + valor; };
        Add(QStringLiteral("</fn></ae>") + campo("Evento:", ev.TipoEvento()));
        Add(campo("Descrição:", ev.DescEvento()));
        Add(campo("Orgão:", CodigoUF(ev)));
        Add(campo("Ambiente:", ret.tpAmb == TKvTipoAmbiente::taProducao ? QStringLiteral("PRODUCAO")
                                                                        : U("HOMOLOGAÇÃO - SEM VALOR FISCAL")));
        Add(campo("Emissão:", DataHoraRegional(ev.dhEvento)));
        Add(campo("Sequencia:", QString::number(ev.nSeqEvento)));
        Add(campo("Versão:", E(ev.versaoEvento)));
        Add(campo("Status:", E(ret.xMotivo)));
        Add(campo("Protocolo:", E(ret.nProt)));
        Add(campo("Registro:", DataHoraRegional(ret.dhRegEvento)));
        Add(QStringLiteral("</linha_simples>"));
    }

    void GerarJustificativaEvento()
    {
        if (eventos->Evento.Count() == 0)
            return;
        const nfe::TDetEvento& det = eventos->Evento.Items(0).InfEvento.detEvento;
        QString titulo, texto;
        if (!det.xJust.isEmpty()) {
            titulo = QStringLiteral("JUSTIFICATIVA");
            texto = det.xJust;
        } else if (!det.xCorrecao.isEmpty()) {
            titulo = U("CORREÇÃO");
            texto = det.xCorrecao;
        } else {
            return;
        }
        Add(QStringLiteral("</linha_simples>"));
        Add(QStringLiteral("</fn></ce><n>") + titulo + QStringLiteral("</n>"));
        Add(QStringLiteral("</fn></ae>") + E(texto));
    }

    void GerarTituloInutilizacao()
    {
        Add(QStringLiteral("</ce>") + C() + QStringLiteral("<n>")
            + DividirEmLinhas(U("INUTILIZAÇÃO DE NUMERAÇÃO DA NF-E"), W()) + QStringLiteral("</n>"));
        Add(U("</ae> Não possui valor fiscal, simples representação do fato indicado abaixo."));
        Add(QStringLiteral("CONSULTE A AUTENTICIDADE NO SITE DA SEFAZ AUTORIZADORA"));
        Add(QStringLiteral("</linha_simples>"));
    }

    // Takes its data from the returned answer, not from the note, so it works when there is no
    // note at all. Labels are padded to 18, enough for the longest one, NUM. INUTILIZADA: with 17
    // characters.
    void GerarDadosInutilizacao(const nfe::TRetInutDFe& ret)
    {
        const auto campo = [](const char* rotulo, const QString& valor) { return CompletarADireita(U(rotulo), 18) + valor; };
        Add(U("</fn></ce><n>INUTILIZAÇÃO</n>"));
        Add(QStringLiteral("</fn></ae>") + campo("ÓRGÃO:", QString::number(ret.cUF)));
        Add(campo("AMBIENTE:",
                  ret.tpAmb == TKvTipoAmbiente::taProducao ? U("PRODUÇÃO") : U("HOMOLOGAÇÃO - SEM VALOR FISCAL")));
        Add(campo("ANO:", QString::number(ret.ano)));
        Add(campo("MODELO:", QString::number(ret.Modelo)));
        Add(campo("SERIE:", QString::number(ret.Serie)));
        Add(campo("NUM. INUTILIZADA:", QString::number(ret.nNumIni) + QStringLiteral(" a ") + QString::number(ret.nNumFin)));
        Add(campo("STATUS:", QString::number(ret.cStat) + QStringLiteral(" - ") + E(ret.xMotivo)));
        Add(campo("NÚM. PROTOCOLO:", E(ret.nProt) + u' ' + DataHoraBR(ret.dhRecbto)));
        Add(QStringLiteral("</linha_simples>"));
        if (!ret.xJust.isEmpty()) {
            Add(QStringLiteral("</fn></ce><n>JUSTIFICATIVA</n>"));
            Add(QStringLiteral("</fn></ae>") + E(ret.xJust));
            Add(QStringLiteral("</linha_simples>"));
        }
    }
};

TKvNFeDANFeESCPOS::TKvNFeDANFeESCPOS() : d(std::make_unique<Impl>(*this)) {}

// Defined here, where Impl is complete, because a unique_ptr cannot destroy an incomplete type.
TKvNFeDANFeESCPOS::~TKvNFeDANFeESCPOS() = default;

TKvPosPrinter* TKvNFeDANFeESCPOS::PosPrinter() const
{
    return d->posPrinter.data();
}

void TKvNFeDANFeESCPOS::SetPosPrinter(TKvPosPrinter* valor)
{
    d->posPrinter = valor;
}

// A receipt marked as cancelled goes to the cancellation layout, which needs an event as well as
// the note.
void TKvNFeDANFeESCPOS::ImprimirDANFE(const nfe::TNFe* NFE)
{
    if (Cancelada) {
        ImprimirDANFECancelado(NFE);
        return;
    }
    d->AtivarPosPrinter();
    d->GerarDANFCe(NFE, false);
}

void TKvNFeDANFeESCPOS::ImprimirDANFEResumido(const nfe::TNFe* NFE)
{
    d->AtivarPosPrinter();
    // Puts ImprimeItens back when the method leaves, also through an exception, so a failed
    // summary does not change later prints.
    struct Restaurar {
        bool& campo;
        bool valor;
        ~Restaurar() { campo = valor; }
    } restaurar{ImprimeItens, ImprimeItens};
    ImprimeItens = false;
    d->GerarDANFCe(NFE, true);
}

// Needs a note, from the argument or the component, and an event, which comes only from the
// component; so a component is required even when NFE is given. Both are checked before the
// printer is activated.
void TKvNFeDANFeESCPOS::ImprimirDANFECancelado(const nfe::TNFe* NFE)
{
    const nfe::TNFe* nota = NFE;
    if (!nota) {
        IKvNFeLigacao& c = d->Componente();
        if (c.QuantidadeNotas() == 0)
            throw Exception(U("XML da NFe não informado, obrigatório para o modelo ESCPOS"));
        nota = &c.NotaFiscal(0);
    }
    d->eventos = d->Componente().EventoNFe();
    if (!d->eventos)
        throw Exception(U("Arquivo de Evento não informado!"));
    d->AtivarPosPrinter();
    d->nfe = nota;
    d->Compor([&] {
        d->GerarCabecalho();
        d->GerarDadosEvento();
        d->Add(d->GerarConsumidor(false));
        d->GerarJustificativaEvento();
        d->Add(d->GerarQRCode(d->DadosQRCode(), true, false));
        d->GerarRodape();
    });
    d->P().Imprimir(QString(), false, true, true, NumCopias());
}

void TKvNFeDANFeESCPOS::ImprimirEVENTO(const nfe::TNFe* NFE)
{
    ImprimirDANFECancelado(NFE);
}

// The note is optional here. Without one the issuer header is left out, and that is why the other
// sections used must not read N.
void TKvNFeDANFeESCPOS::ImprimirINUTILIZACAO(const nfe::TNFe* ANFe)
{
    const nfe::TNFe* nota = ANFe;
    if (!nota && d->Componente().QuantidadeNotas() > 0)
        nota = &d->Componente().NotaFiscal(0);
    const nfe::TinutDFe* inut = d->Componente().InutNFe();
    if (!inut)
        throw Exception(U("Objeto de inutilização não atribuído."));
    d->ExigirPosPrinter();
    d->nfe = nota;
    d->Compor([&] {
        d->GerarTituloInutilizacao();
        if (nota) {
            d->GerarCabecalho();
            d->Add(QStringLiteral("</linha_simples>"));
        }
        d->GerarDadosInutilizacao(inut->RetInutDFe());
        d->GerarRodape();
    });
    d->P().Imprimir(QString(), false, true, true, NumCopias());
}

// Prints a compact receipt with the key, the QR code beside the identification, and a closing
// message. The code comes from the caller and not from the note, and one copy is printed whatever
// NumCopias says.
void TKvNFeDANFeESCPOS::ImprimirCupomVerde(const QString& QRCode, const QString& MsgRodape, const nfe::TNFe* NFE)
{
    const nfe::TNFe& nota = d->NotaOuPrimeira(NFE);
    d->AtivarPosPrinter();
    d->nfe = &nota;
    d->Compor([&] {
        d->Add(QStringLiteral("<n>") + E(RemoverPrefixoChaveAcesso(nota.infNFe.ID)) + QStringLiteral("</n>"));
        d->Add(QStringLiteral(" "));
        const QStringList t = NormalizarLinhas(d->GerarIdentificacao(true));
        const int h = d->P().CalcularAlturaTexto(int(t.size()));
        d->LadoALado(d->GerarQRCode(QRCode, false, false), h, h, t);
        d->Add(QStringLiteral("</ce>") + d->C() + E(MsgRodape));
        d->GerarRodape();
    });
    d->P().Imprimir(QString(), false, true, true, 1);
}

// Prints lines supplied by the caller. They are added without escaping, so tags in them take
// effect, and the note is not read.
void TKvNFeDANFeESCPOS::ImprimirRelatorio(const QStringList& ATexto, int AVias, bool ACortaPapel, bool ALogo)
{
    d->ExigirPosPrinter();
    d->Compor([&] {
        d->Add(QStringLiteral("</zera>") + (ALogo ? QStringLiteral("</ce></logo>") : QString()) + QStringLiteral("</ae>"));
        for (const QString& linha : ATexto)
            d->Add(linha);
        d->Add(ACortaPapel ? QStringLiteral("</corte>") : QStringLiteral("</pular_linhas>"));
    });
    d->P().Imprimir(QString(), true, true, true, AVias);
}

} // namespace kalvo
