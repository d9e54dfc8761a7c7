/*
 * Composes a SAT coupon receipt as tagged lines and either prints it or returns it as plain text.
 * The public methods first run the base class form, since the layout reads the coupons through
 * CFe() and CFeCanc() and not from the arguments. They then go to Impl, whose Compor(layout) calls
 * the Montar methods in paper order, each adding lines to the printer's buffer. Many lines carry
 * no font or alignment tag and count on one set by an earlier line, so the order of lines matters.
 * A printer has to be set beforehand.
 */
#include "printing/sat/KvSATExtratoESCPOS.h"

#include "base/Excecoes.h"
#include "dfe/codes/KvDFeChaveAcesso.h"
#include "dfe/codes/dfeConversao.h"
#include "printing/danfe/KvFormatacaoRecibo.h"
#include "printing/posprinter/KvPosBuffer.h"
#include "printing/posprinter/KvPosPrinter.h"
#include "printing/posprinter/KvPosPrinterTipos.h"
#include "printing/posprinter/KvTagProcessor.h"
#include "printing/posprinter/KvTextoLiteral.h"
#include "sat/base/KvSATClass.h"
#include "sat/cfe/dfeCFe.h"
#include "sat/cfe/dfeCFeCanc.h"

#include <QPointer>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace kalvo {

namespace {

const QString crlf = QStringLiteral("\r\n");
constexpr int kAlturaMinimaLogo = 230; // dots: the stored logo's height beside the issuer
constexpr int kLarguraEsquerda = 290;  // dots of the left region in the side-by-side forms
// Starts where the left region ends, so the two do not overlap: 290 + 325 = 615 dots across.
constexpr int kLarguraTexto = 325;     // dots of the right region, from dot 290

QString U(const char* texto)
{
    // Accented layout texts pass through here as UTF-8 bytes, so the source file has to stay
    // UTF-8.
    return QString::fromUtf8(texto);
}

// Data never carries tags: only the layout's own text does.
QString E(const QString& texto)
{
    // A bracket becomes a single mark, so escaped text has the length it will print with and can
    // be wrapped, padded and measured as it is.
    return EscaparTags(texto);
}

QString Valor(Currency v, const QString& mascara = QStringLiteral(",0.00"))
{
    // The mask carries the sign: callers pass a positive amount with "-,0.00" or "+,0.00" to show
    // a discount or a surcharge.
    return FormatarDecimalBR(v.ToDouble(), mascara);
}

int ContarLinhas(const QString& texto)
{
    // Line ends at the tail are not counted: "A\r\nB\r\n" gives 2. Empty lines between texts do
    // count, and an empty text gives 1, so a caller can subtract one without going negative.
    QString t = texto;
    t.replace(crlf, QStringLiteral("\n"));
    QStringList l = t.split(u'\n');
    while (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return std::max<int>(1, int(l.size()));
}

QString Colunas(const QString& texto, int largura)
{
    // Callers part the cells with "|" and pass the column count of the font the line prints in:
    // C() for condensed, N() for normal, Ex() for the total.
    return DistribuirColunas(texto, largura, QStringLiteral("|"), u' ', true);
}

} // namespace

// The options are read from the owner through r while composing, so a change between two prints
// takes effect without any copying.
struct TKvSATExtratoESCPOS::Impl {
    // Goes null by itself when the printer is destroyed, which is why ExigirPosPrinter has to run
    // before anything calls P().
    QPointer<TKvPosPrinter> posPrinter;
    TKvSATExtratoESCPOS& r;
    // Set by Compor(layout) before the first section; header, totals and footer branch on it.
    bool cancelamento = false;

    explicit Impl(TKvSATExtratoESCPOS& dono) : r(dono) {}

    TKvPosPrinter& P() const { return *posPrinter; }
    // Needs a loaded coupon. On a cancellation this is still the coupon being cancelled; the
    // cancelling one is r.CFeCanc().
    const cfe::TCFe& F() const { return *r.CFe(); }
    void Add(const QString& linha) { P().Buffer().Add(linha); }

    int N() const { return P().ColunasFonteNormal(); }
    int C() const { return P().ColunasFonteCondensada(); }
    int Ex() const { return P().ColunasFonteExpandida(); }
    // The list holds tags with their brackets, so they are part of the name asked for.
    bool Suporta(const char* tag) const { return !P().TagsNaoSuportadas().contains(QByteArray(tag)); }
    // Page mode is what places two blocks side by side. On a printer without it this and
    // QRCodeAoLado() are false, and the blocks are stacked.
    bool LogoAoLado() const { return !P().ConfigLogo().IgnorarLogo && r.ImprimeLogoLateral && Suporta("<mp>"); }
    // Several sections ask this and have to agree: when it is true the header leaves out the
    // consumer and the footer the SAT number and date, because they then stand beside the QR code.
    bool QRCodeAoLado() const { return r.ImprimeQRCode && r.ImprimeQRCodeLateral && Suporta("<mp>"); }

    void ExigirPosPrinter() const
    {
        if (!posPrinter)
            throw Exception(U("Componente PosPrinter não associado"));
    }
    void AtivarImpressora()
    {
        ExigirPosPrinter();
        P().Ativar();
    }

    // A composition that fails leaves nothing behind for the next print on this printer.
    template <class F>
    void Compor(F&& compor)
    {
        // Clearing first drops lines left from an earlier use. After a success the lines stay in
        // the buffer, and emptying it is up to the caller.
        P().Buffer().Clear();
        try {
            compor();
        } catch (...) {
            P().Buffer().Clear();
            throw;
        }
    }

    QString EnderecoEmitente() const
    {
        // Each optional part brings its own separator, so an empty one leaves no gap. Street "Rua
        // A", number 10, district Centro in Campinas, SP give "Rua A, 10 Centro Campinas-SP " and
        // then the CEP.
        const cfe::TenderEmit& e = F().Emit.EnderEmit;
        QString a = e.xLgr.trimmed();
        if (!e.nro.trimmed().isEmpty())
            a += QStringLiteral(", ") + e.nro.trimmed();
        a += u' ';
        if (!e.xCpl.trimmed().isEmpty())
            a += e.xCpl.trimmed() + u' ';
        if (!e.xBairro.trimmed().isEmpty())
            a += e.xBairro.trimmed() + u' ';
        a += e.xMun.trimmed() + u'-' + dfeConversao::CodigoUFParaSigla(F().ide.cUF) + u' ';
        return E(a) + MascararCEP(e.CEP);
    }

    QString Documento(const QString& doc) const { return MascararCNPJouCPF(E(doc.trimmed())); }

    void MontarCabecalho()
    {
        const cfe::TEmit& em = F().Emit;
        const int c = C();
        // Side-by-side form: the issuer's text is wrapped to half the condensed width less 2 (64
        // columns give 30). Its height sets the height of both regions, with 230 dots as the
        // least.
        if (LogoAoLado()) {
            const bool fantasia = !em.xFant.trimmed().isEmpty();
            QString t;
            if (fantasia)
                t += E(em.xFant) + crlf;
            t += E(em.xNome) + crlf + EnderecoEmitente();
            t = DividirEmLinhas(t, c / 2 - 2);
            // The name is put in bold after the wrapping, so the tag characters take no part in
            // the width.
            t = TKvDFeReport::EnvolverComTag(t, fantasia ? E(em.xFant) : E(em.xNome), QStringLiteral("<n>"));
            const int linhas = ContarLinhas(t);
            const int h = std::max(kAlturaMinimaLogo, P().CalcularAlturaTexto(linhas));
            QString logo = QStringLiteral("</zera><mp>") + P().ConfigurarRegiaoModoPagina(0, 0, h, kLarguraEsquerda);
            // One feed for each text line after the first moves the logo down beside the text.
            if (r.AjusteDeAlturaLogoLateral)
                logo += QStringLiteral("</lf>").repeated(linhas - 1);
            Add(logo + QStringLiteral("</logo>"));
            // Opens the right region with the same height and closes the page mode that the logo
            // line left open.
            Add(P().ConfigurarRegiaoModoPagina(kLarguraEsquerda, 0, h, kLarguraTexto) + QStringLiteral("</ae><c>") + t
                + QStringLiteral("</mp>"));
        } else {
            Add(QStringLiteral("</zera></ce></logo>"));
            Add(QStringLiteral("<n>") + E(em.xFant) + QStringLiteral("</n>"));
            Add(QStringLiteral("<c>") + E(em.xNome));
            Add(DividirEmLinhas(EnderecoEmitente(), c));
        }
        QString ids = QStringLiteral("</ce><c>CNPJ:") + MascararCNPJ(E(em.CNPJ)) + QStringLiteral(" IE:") + E(em.IE.trimmed());
        // An IM of "0" counts as absent, like an empty one.
        if (!em.IM.trimmed().isEmpty() && em.IM.trimmed() != QStringLiteral("0"))
            ids += QStringLiteral(" IM:") + E(em.IM.trimmed());
        Add(ids);
        const bool homologacao = F().ide.tpAmb == TKvTipoAmbiente::taHomologacao;
        // On a cancellation the number is that of the cancelling coupon, while the environment
        // comes from the cancelled one. A test receipt shows 000000 whatever its number; otherwise
        // coupon 123 shows as 000123.
        const int nCFe = cancelamento ? r.CFeCanc()->ide.nCFe : F().ide.nCFe;
        const QString numero = homologacao ? QStringLiteral("000000") : NumeroComZeros(nCFe, 6);
        Add(QStringLiteral("</ce><c><n>EXTRATO No. <e>") + numero + QStringLiteral("</e>")
            + U(" do CUPOM FISCAL ELETRÔNICO - SAT</n>"));
        if (cancelamento) {
            Add(QStringLiteral("</ce></fn><n>CANCELAMENTO</n>"));
            Add(U("<c><n>DADOS DO CUPOM FISCAL ELETRÔNICO CANCELADO</n>"));
        }
        if (homologacao) {
            Add(QStringLiteral("</ce></fn>"));
            Add(QStringLiteral(" = T E S T E ="));
            Add(QStringLiteral(" "));
            for (int i = 0; i < 3; ++i)
                Add(QString(N(), u'>'));
            Add(QStringLiteral(" "));
        }
        // The consumer's data is not lost here: MontarRodape puts it into the text beside the QR
        // code.
        if (QRCodeAoLado())
            return;
        const cfe::TDest& dest = F().Dest;
        bool algum = false;
        // With ImprimeCPFNaoInformado a coupon without a document still gets the line, stating
        // that the consumer is not identified.
        if (r.ImprimeCPFNaoInformado || !dest.CNPJCPF.trimmed().isEmpty()) {
            Add(QStringLiteral("</ae><c></linha_simples>"));
            Add(QStringLiteral("CPF/CNPJ do Consumidor: ")
                + (dest.CNPJCPF.trimmed().isEmpty() ? U("CONSUMIDOR NÃO IDENTIFICADO") : Documento(dest.CNPJCPF)));
            algum = true;
        }
        if (!dest.xNome.trimmed().isEmpty()) {
            Add(U("Razão Social/Nome: ") + E(dest.xNome));
            algum = true;
        }
        // Closes the consumer block only if one was written, and not on a cancellation.
        if (algum && !cancelamento)
            Add(QStringLiteral("</linha_simples>"));
    }

    QString Quantidade(double q) const
    {
        // A whole quantity prints without decimals: 2.0 gives "2", while 0.5 goes through the
        // mask. The tolerance absorbs what rounding leaves in a double just above a whole number.
        if (std::abs(q - std::trunc(q)) > 1e-9)
            return FormatarDecimalBR(q, r.CasasDecimais.MaskqCom);
        return QString::number(qint64(std::trunc(q)));
    }

    void MontarItens()
    {
        // Each text line of an item sets alignment and condensed font again, so no item depends on
        // the tags of the one before.
        const int c = C();
        const QString ae = QStringLiteral("</ae><c>");
        Add(ae + Colunas(QStringLiteral("#|COD|DESC|QTD|UN|VL UN R$|(VL TR R$)*|VL ITEM R$"), c));
        Add(QStringLiteral("</linha_simples>"));
        const cfe::TDetCollection& det = F().Det;
        for (int i = 0; i < det.Count(); ++i) {
            const cfe::TDetCollectionItem& it = det.Items(i);
            const cfe::TProd& p = it.Prod;
            const QString n = NumeroComZeros(it.nItem, 3);
            // The EAN is used only when the option is on and the product has one; otherwise the
            // product's own code is shown.
            const QString cod = E(r.ImprimeCodigoEan && !p.cEAN.trimmed().isEmpty() ? p.cEAN.trimmed() : p.cProd.trimmed());
            const QString desc = E(p.xProd.trimmed());
            const QString q = Quantidade(p.qCom);
            const QString un = E(p.uCom.trimmed());
            // Fuel prices take three decimals whatever the configured mask says.
            const QString vu = FormatarDecimalBR(p.vUnCom, p.EhCombustivel ? QStringLiteral(",0.000") : r.CasasDecimais.MaskvUnCom);
            // The item's tax amount goes in brackets between unit price and item value; without
            // one a single space keeps the two apart.
            const QString trib = it.Imposto.vItem12741 > Currency()
                ? QStringLiteral(" (") + Valor(it.Imposto.vItem12741) + QStringLiteral(") ")
                : QStringLiteral(" ");
            const QString v = Valor(p.vProd);
            if (r.ImprimeEmUmaLinha) {
                const QString antes = n + u' ' + cod + u' ';
                const QString depois = u' ' + q + u' ' + un + QStringLiteral(" X ") + vu + trib + v;
                // The description gets the columns the rest leaves over. The two 9s cancel out:
                // with 48 columns, 8 characters before and 17 after, it gets 23. When the rest
                // already fills the line the width is 0, not negative.
                const int tamanho = std::max(0, int(c - (antes.size() + 9 + depois.size()) + 9));
                Add(ae + antes + CompletarADireita(desc, tamanho) + depois);
            } else {
                Add(ae + n + u' ' + cod + u' ' + desc);
                // Below 48 columns the fields are distributed as three cells. From 48 on,
                // quantity, unit and price are padded so that they line up from item to item: 15 +
                // 1 + 6 + 3 + 13 = 38 columns, which leaves 10 of 48 for the amounts.
                const QString l2 = c < 48 ? q + u'|' + un + QStringLiteral(" X ") + vu + u'|' + trib + v
                                          : CompletarADireita(q, 15) + u' ' + CompletarADireita(un, 6)
                                                + QStringLiteral(" X ") + CompletarADireita(vu, 13) + u'|' + trib + v;
                Add(ae + Colunas(l2, c));
            }
            bool detalhe = false;
            // Writes one adjustment line and notes that the item has one, which decides on the
            // blank line at the end of the loop.
            const auto linha = [&](const QString& rotulo, Currency valor, const char* mascara) {
                Add(ae + Colunas(rotulo + u'|' + Valor(valor, QString::fromLatin1(mascara)), c));
                detalhe = true;
            };
            if (r.ImprimeDescAcrescItem) {
                if (p.vDesc > Currency())
                    linha(QStringLiteral("desconto sobre item"), p.vDesc, "-,0.00");
                if (p.vOutro > Currency())
                    linha(U("acréscimo sobre item"), p.vOutro, "+,0.00");
                if (p.vRatDesc > Currency())
                    linha(QStringLiteral("rateio de desconto sobre subtotal"), p.vRatDesc, "-,0.00");
                if (p.vRatAcr > Currency())
                    linha(U("rateio de acréscimo sobre subtotal"), p.vRatAcr, "+,0.00");
            }
            // Not tied to ImprimeDescAcrescItem: a deduction above zero is shown in either case,
            // together with the calculation base.
            if (it.Imposto.ISSQN.vDeducISSQN > Currency()) {
                linha(U("dedução para ISSQN"), it.Imposto.ISSQN.vDeducISSQN, "-,0.00");
                linha(U("base de cálculo ISSQN"), it.Imposto.ISSQN.vBC, ",0.00");
            }
            // Sets an item with adjustment lines apart from the next. The last item needs no gap,
            // as MontarTotais begins with a blank line.
            if (detalhe && i < det.Count() - 1)
                Add(QStringLiteral(" "));
        }
    }

    void MontarTotais()
    {
        // A cancellation shows just the total of the cancelling coupon, without discounts or
        // surcharges.
        if (cancelamento) {
            Add(QStringLiteral("</ae></fn><n>TOTAL R$</n> ") + Valor(r.CFeCanc()->Total.vCFe));
            return;
        }
        const cfe::TTotal& t = F().Total;
        const int c = C();
        Add(QStringLiteral("</ae><c> "));
        // Surcharges less discounts on the items: 1.00 and 3.00 give -2.00, printed as 2.00 under
        // the "-" mask. When the two are equal the line is left out.
        const Currency d = t.ICMSTot.vOutro - t.ICMSTot.vDesc;
        const Currency zero;
        // The gross sum gets a line only when an adjustment, on items or on the subtotal, is there
        // to set it apart from the total.
        if (d != zero || t.DescAcrEntr.vDescSubtot != zero || t.DescAcrEntr.vAcresSubtot != zero)
            Add(Colunas(QStringLiteral("Total Bruto de Itens|") + Valor(t.ICMSTot.vProd), c));
        if (d != zero)
            Add(Colunas(U("Total de descontos/acréscimos sobre item|")
                            + Valor(d < zero ? zero - d : d, d < zero ? QStringLiteral("-,0.00") : QStringLiteral("+,0.00")),
                        c));
        if (t.DescAcrEntr.vDescSubtot > zero)
            Add(Colunas(QStringLiteral("Desconto sobre subtotal|") + Valor(t.DescAcrEntr.vDescSubtot, QStringLiteral("-,0.00")), c));
        if (t.DescAcrEntr.vAcresSubtot > zero)
            Add(Colunas(U("Acréscimo sobre subtotal|") + Valor(t.DescAcrEntr.vAcresSubtot, QStringLiteral("+,0.00")), c));
        // The cells are laid out to Ex() columns inside the expanded tag, so the tag's own
        // characters do not count.
        Add(QStringLiteral("</ae></fn><e>") + Colunas(QStringLiteral("TOTAL R$|") + Valor(t.vCFe), Ex())
            + QStringLiteral("</e>"));
    }

    void MontarPagamentos()
    {
        Add(QStringLiteral("</ae></fn> "));
        const cfe::TMPCollection& mp = F().Pagto;
        // A "|" within the description would be read as a further cell, so it is removed before
        // the amount is joined on.
        for (int i = 0; i < mp.Count(); ++i)
            Add(Colunas(dfeConversao::CodigoMPParaDescricao(mp.Items(i).cMP).remove(u'|') + u'|' + Valor(mp.Items(i).vMP), N()));
        if (mp.vTroco > Currency())
            Add(Colunas(QStringLiteral("Troco R$|") + Valor(mp.vTroco), N()));
    }

    void MontarObsFisco()
    {
        const bool simples = F().Emit.cRegTrib == TRegTrib::RTSimplesNacional;
        if (F().InfAdic.obsFisco.Count() > 0 || simples)
            Add(QStringLiteral("</ae><c> "));
        // The notice depends on the issuer's tax regime alone, not on the coupon holding any
        // remarks.
        if (simples)
            Add(QStringLiteral("ICMS a ser recolhido conforme LC 123/2006 - Simples Nacional"));
        for (int i = 0; i < F().obsFisco.Count(); ++i)
            Add(E(F().obsFisco.Items(i).xCampo) + u'-' + E(F().obsFisco.Items(i).xTexto));
    }

    void MontarEnderecoEntrega()
    {
        const cfe::TEntrega& e = F().Entrega;
        // Without delivery data nothing is written, not even the label. UF is not looked at, so a
        // state on its own does not open the section.
        if ((e.xLgr + e.nro + e.xCpl + e.xBairro + e.xMun).trimmed().isEmpty())
            return;
        QString t = E(e.xLgr) + u' ';
        if (!e.nro.trimmed().isEmpty())
            t += QStringLiteral(", ") + E(e.nro);
        t += u' ';
        if (!e.xCpl.trimmed().isEmpty())
            t += E(e.xCpl) + u' ';
        if (!e.xBairro.trimmed().isEmpty())
            t += E(e.xBairro) + u' ';
        t += E(e.xMun) + u'-' + E(e.UF);
        const QString rotulo = U("ENDEREÇO DE ENTREGA:");
        // Label and address are wrapped together as plain text; bold comes afterwards and cannot
        // change where the lines break.
        QString texto = DividirEmLinhas(rotulo + u' ' + t, C());
        texto.replace(rotulo, QStringLiteral("<n>") + rotulo + QStringLiteral("</n>"));
        Add(QStringLiteral("</ae><c> "));
        Add(texto);
    }

    void MontarObsContribuinte(bool resumido)
    {
        const QString infCpl = F().InfAdic.infCpl.trimmed();
        // The tax notice needs both the option and an amount above zero. With neither notice nor
        // remarks the whole section is left out.
        const bool olho = r.ImprimeMsgOlhoNoImposto && F().Total.vCFeLei12741 > Currency();
        if (infCpl.isEmpty() && !olho)
            return;
        Add(QStringLiteral("</ae></fn> "));
        Add(U("OBSERVAÇÕES DO CONTRIBUINTE"));
        // A ";" in the remarks stands for a line break. It is replaced before the wrapping, so
        // that each part is wrapped from the start of its own line.
        if (!infCpl.isEmpty())
            Add(QStringLiteral("<c>") + DividirEmLinhas(E(infCpl).replace(u';', crlf), C()));
        // Explains the bracketed amounts of the item lines, so the short receipt, which lists no
        // items, goes without it. With the QR code at the side, MontarRodape adds it to the side
        // text.
        if (!resumido && !QRCodeAoLado())
            Add(QStringLiteral("<c>*Valor aproximado dos tributos do item"));
        if (olho) {
            // Laid out on the printed text, then the value made bold: tags take no column, and
            // a line cut to the width must not cut a tag in half.
            const QString valor = Valor(F().Total.vCFeLei12741);
            QString linha = Colunas(QStringLiteral("Valor aproximado dos tributos deste cupom R$|") + valor, C());
            // If the line was cut within the amount it no longer ends in it, and it stays without
            // bold.
            if (linha.endsWith(valor))
                linha = linha.left(linha.size() - valor.size()) + QStringLiteral("<n>") + valor + QStringLiteral("</n>");
            Add(QStringLiteral("<c>") + linha);
            Add(QStringLiteral("(conforme Lei Fed. 12.741/2012)"));
        }
    }

    QString Serie(int nserie) const { return FormatarDecimalBR(nserie, QStringLiteral("000,000,000")); }
    static QDateTime Emissao(const cfe::Tide& ide) { return QDateTime(ide.dEmi(), ide.hEmi()); }
    // Day and time apart: the format routine quotes " - " into stray apostrophes.
    static QString DataLinha(const cfe::Tide& ide)
    {
        const QDateTime em = Emissao(ide);
        return DataBR(em, QStringLiteral("DD/MM/YYYY")) + QStringLiteral(" - ") + DataBR(em, QStringLiteral("hh:nn:ss"));
    }

    QString TagBarras() const { return Suporta("<code128c>") ? QStringLiteral("code128c") : QStringLiteral("code128"); }

    // Prints the key as one barcode or as two of 22 characters. rSim forces one and rNao two.
    // rAuto takes one if the printer has code128c and, with testarTamanho, the key leaves 2
    // columns free: 44 characters need a normal font of at least 46 columns.
    void ChaveEmBarras(const QString& chave, bool testarTamanho)
    {
        const QString tag = TagBarras();
        const bool suporta = tag == QStringLiteral("code128c");
        const bool umaLinha = r.ImprimeChaveEmUmaLinha == TAutoSimNao::rSim
            || (r.ImprimeChaveEmUmaLinha == TAutoSimNao::rAuto && suporta && (!testarTamanho || chave.size() <= N() - 2));
        const auto barras = [&](const QString& k) {
            Add(u'<' + tag + u'>' + k + QStringLiteral("</") + tag + u'>');
        };
        if (umaLinha) {
            barras(chave);
        } else {
            barras(chave.left(22));
            barras(chave.mid(22, 22));
        }
    }

    static QString TagsQRCode(const QString& conteudo)
    {
        return QStringLiteral("<qrcode_tipo>2</qrcode_tipo><qrcode_error>0</qrcode_error><qrcode>") + conteudo
            + QStringLiteral("</qrcode>");
    }

    // QR below, or beside the side text in page mode.
    void QRCode(const QString& conteudo, const QString& lateral, bool msgAbaixo)
    {
        // Stacked form: lateral is not used, because the header and footer have already printed
        // those data as ordinary lines.
        if (!QRCodeAoLado()) {
            Add(TagsQRCode(conteudo));
            if (msgAbaixo && !r.MsgAppQRCode.isEmpty())
                Add(QStringLiteral("</ce><c>") + DividirEmLinhas(E(r.MsgAppQRCode), C()));
            return;
        }
        QString t = DividirEmLinhas(lateral, C() / 2 - 2);
        // The labels searched for here have to match those in the side text letter for letter.
        t = TKvDFeReport::EnvolverComTag(t, QStringLiteral("Consumidor:"), QStringLiteral("<n>"));
        t = TKvDFeReport::EnvolverComTag(t, U("No.Série do SAT:"), QStringLiteral("<n>"));
        const int q = TKvPosPrinter::CalcularAlturaQRCodeAlfaNumM(conteudo.toUtf8());
        // The taller of the QR code and the text sets the height of both regions.
        const int h = std::max(q, P().CalcularAlturaTexto(ContarLinhas(t)));
        // Centres the code in the left region, taking half of q as its width: q = 400 gives (290 -
        // 200) / 2 = 45 dots from the edge and a region 245 wide. From q = 580 on it starts at 0.
        const int l = std::max(0, kLarguraEsquerda - q / 2) / 2;
        Add(QStringLiteral("<mp>") + P().ConfigurarRegiaoModoPagina(l, 0, h, kLarguraEsquerda - l) + TagsQRCode(conteudo));
        Add(P().ConfigurarRegiaoModoPagina(kLarguraEsquerda, 0, h, kLarguraTexto) + QStringLiteral("</ce><c>") + t
            + QStringLiteral("</mp>"));
    }

    // The key grouped by four, bare digits when that is too wide; two halves when still too wide.
    void LinhasDaChave(const QString& chave)
    {
        // In groups of four, 44 digits take 54 columns with the spaces. So 56 columns print them
        // grouped, 48 print bare digits and 42 print two halves.
        QString t = FormatarChaveAcessoDFe(chave);
        if (t.size() > C())
            t = chave;
        if (t.size() > C()) {
            Add(chave.left(22));
            Add(chave.mid(22, 22));
        } else {
            Add(QStringLiteral("</ce><c>") + t);
        }
    }

    void MontarRodape()
    {
        const cfe::TCFe& f = F();
        const bool lado = QRCodeAoLado();
        if (lado) {
            Add(QStringLiteral(" "));
        } else {
            if (!cancelamento)
                Add(QStringLiteral("</fn></linha_simples>"));
            Add(QStringLiteral("</ce></fn>SAT No. <n>") + Serie(f.ide.nserieSAT) + QStringLiteral("</n>"));
            Add(DataLinha(f.ide));
        }
        const QString chave = E(f.infCFe.ID);
        LinhasDaChave(chave);
        ChaveEmBarras(chave, true);
        // Key and barcode are printed by now, so without a QR code the footer is complete.
        if (!r.ImprimeQRCode)
            return;
        const QString doc = f.Dest.CNPJCPF.trimmed();
        // Built from the raw fields and escaped once as a whole, so that nothing is escaped twice.
        const QString conteudo = E(CalcularConteudoQRCode(f.infCFe.ID, Emissao(f.ide), f.Total.vCFe.ToDouble(), doc,
                                                          f.ide.assinaturaQRCODE));
        QString lateral;
        if (lado) {
            QString nome = E(f.Dest.xNome.trimmed());
            // Used only if neither name nor document is known and the option asks for it. With the
            // option off, an unknown consumer gets no line at all.
            if (nome.isEmpty() && r.ImprimeCPFNaoInformado && doc.isEmpty())
                nome = U("NÃO IDENTIFICADO");
            if (!doc.isEmpty() || !nome.isEmpty())
                lateral += QStringLiteral("Consumidor: ") + Documento(doc)
                    + (!doc.isEmpty() && !nome.isEmpty() ? QStringLiteral(" - ") : QString()) + nome + crlf;
            lateral += U("No.Série do SAT:") + Serie(f.ide.nserieSAT) + crlf + DataLinha(f.ide) + crlf;
            if (!r.MsgAppQRCode.isEmpty())
                lateral += crlf + E(r.MsgAppQRCode) + crlf;
            if (!cancelamento && r.ImprimeMsgOlhoNoImposto)
                lateral += crlf + QStringLiteral("*Valor aproximado dos tributos do item");
        }
        // A cancellation prints two QR codes. In the stacked form the app message is held back
        // here and goes under the second one.
        QRCode(conteudo, lateral, !cancelamento);
    }

    void MontarRodapeCancelamento()
    {
        const cfe::TCFeCanc& k = *r.CFeCanc();
        Add(QStringLiteral("</fn></linha_simples>"));
        Add(U("</ce><n>DADOS DO CUPOM FISCAL ELETRÔNICO DE CANCELAMENTO</n>"));
        if (!QRCodeAoLado()) {
            Add(QStringLiteral("SAT No. <n>") + Serie(k.ide.nserieSAT) + QStringLiteral("</n>"));
            Add(DataLinha(k.ide));
        }
        const QString chave = E(k.infCFe.ID);
        QString t = FormatarChaveAcessoDFe(chave);
        if (t.size() > C())
            t = chave;
        Add(QStringLiteral("<c>") + t);
        // The size is not tested here, so under rAuto a printer with code128c gets a single
        // barcode whatever its column count.
        ChaveEmBarras(chave, false);
        if (!r.ImprimeQRCode)
            return;
        const QString conteudo = E(CalcularConteudoQRCode(k.infCFe.ID, Emissao(k.ide), k.Total.vCFe.ToDouble(),
                                                          k.Dest.CNPJCPF.trimmed(), k.ide.assinaturaQRCODE));
        const QString lateral = U("No.Série do SAT:") + Serie(k.ide.nserieSAT) + crlf + DataLinha(k.ide);
        QRCode(conteudo, lateral, true);
    }

    void MontarFechamento()
    {
        const QString sistema = r.Sistema.trimmed();
        const QString site = r.Site.trimmed();
        // The dash appears only between two texts; with neither set the rule is left out too.
        if (!sistema.isEmpty() || !site.isEmpty()) {
            Add(QStringLiteral("</linha_simples>"));
            Add(QStringLiteral("</ce><c>")
                + DividirEmLinhas(E(sistema) + (!sistema.isEmpty() && !site.isEmpty() ? QStringLiteral(" - ") : QString())
                                      + E(site),
                                  C()));
        }
        // Cuts the paper where CortaPapel() says so and feeds lines otherwise. The reset stays
        // last, after the tags whose effect it ends.
        Add(P().CortaPapel() ? QStringLiteral("</corte>") : QStringLiteral("</pular_linhas>"));
        Add(QStringLiteral("</reset>"));
    }

    // Shares its name with the template above. For a layout argument both match equally well, and
    // the plain function is then preferred to the template.
    void Compor(TKvSATExtratoLayOut layout)
    {
        cancelamento = layout == TKvSATExtratoLayOut::lCancelamento;
        MontarCabecalho();
        // A cancellation carries two footers, the cancelled coupon's first and the cancelling
        // coupon's after it.
        if (cancelamento) {
            MontarTotais();
            MontarRodape();
            MontarRodapeCancelamento();
        } else {
            if (layout == TKvSATExtratoLayOut::lCompleto)
                MontarItens();
            MontarTotais();
            MontarPagamentos();
            MontarObsFisco();
            MontarEnderecoEntrega();
            MontarObsContribuinte(layout == TKvSATExtratoLayOut::lResumido);
            MontarRodape();
        }
        MontarFechamento();
    }

    void Imprimir(TKvSATExtratoLayOut layout)
    {
        // Activation stays outside the guarded composition: if it fails, the buffer has not been
        // touched.
        AtivarImpressora();
        Compor([&] {
            Compor(layout);
            // Sent within the guarded block, so a failure while sending empties the buffer as
            // well.
            P().Imprimir(QString(), false, true, true, r.NumCopias());
        });
    }

    // The buffer's text without tags, escaped marks back to the characters they stand for.
    QString TextoSemTags(TKvSATExtratoLayOut layout, bool semBarras = false)
    {
        ExigirPosPrinter();
        const bool qr = r.ImprimeQRCode;
        // Also makes QRCodeAoLado() false, so the consumer, SAT number and date are written as
        // ordinary lines and reach the text.
        r.ImprimeQRCode = false;
        QString texto;
        try {
            Compor([&] {
                Compor(layout);
                texto = P().Buffer().Text(crlf);
            });
        } catch (...) {
            r.ImprimeQRCode = qr;
            throw;
        }
        r.ImprimeQRCode = qr;
        // Compor empties the buffer only before composing and on failure; after a success it is
        // left to do here.
        P().Buffer().Clear();
        // the graphic receipt draws no barcode: its digits would repeat the key's line
        static const QRegularExpression barras(QStringLiteral("<(code128c?)>[^<>]*</\\1>(\r\n)?"));
        // Has to come before the general tag removal, which would take the tags and leave the
        // digits behind.
        if (semBarras)
            texto.remove(barras);
        static const QRegularExpression tag(QStringLiteral("<[^<>]*>"));
        texto.remove(tag);
        // Done last: before the tag removal, a product named "CABO <2m>" would lose "<2m>" as if
        // it were a tag.
        texto.replace(QChar(char16_t(cMenorLiteral)), u'<').replace(QChar(char16_t(cMaiorLiteral)), u'>');
        return texto;
    }
};

TKvSATExtratoESCPOS::TKvSATExtratoESCPOS() : d(std::make_unique<Impl>(*this)) {}
// Defined here, where Impl is complete, as std::unique_ptr needs in order to delete it.
TKvSATExtratoESCPOS::~TKvSATExtratoESCPOS() = default;

TKvPosPrinter* TKvSATExtratoESCPOS::PosPrinter() const
{
    return d->posPrinter;
}

void TKvSATExtratoESCPOS::SetPosPrinter(TKvPosPrinter* valor)
{
    d->posPrinter = valor;
}

void TKvSATExtratoESCPOS::ImprimirExtrato(cfe::TCFe* ACFe)
{
    TKvSATExtratoClass::ImprimirExtrato(ACFe);
    d->Imprimir(TKvSATExtratoLayOut::lCompleto);
}

void TKvSATExtratoESCPOS::ImprimirExtratoResumido(cfe::TCFe* ACFe)
{
    TKvSATExtratoClass::ImprimirExtratoResumido(ACFe);
    d->Imprimir(TKvSATExtratoLayOut::lResumido);
}

void TKvSATExtratoESCPOS::ImprimirExtratoCancelamento(cfe::TCFe* ACFe, cfe::TCFeCanc* ACFeCanc)
{
    TKvSATExtratoClass::ImprimirExtratoCancelamento(ACFe, ACFeCanc);
    d->Imprimir(TKvSATExtratoLayOut::lCancelamento);
}

namespace {
[[noreturn]] void SemStream()
{
    throw EKvSATErro(U("Este componente de impressão não da suporte a impressão em Stream"));
}
} // namespace

void TKvSATExtratoESCPOS::ImprimirExtrato(QIODevice*, cfe::TCFe*)
{
    SemStream();
}

void TKvSATExtratoESCPOS::ImprimirExtratoResumido(QIODevice*, cfe::TCFe*)
{
    SemStream();
}

void TKvSATExtratoESCPOS::ImprimirExtratoCancelamento(QIODevice*, cfe::TCFe*, cfe::TCFeCanc*)
{
    SemStream();
}

QString TKvSATExtratoESCPOS::GerarImpressaoFiscalMFe(cfe::TCFe* ACFe)
{
    TKvSATExtratoClass::ImprimirExtrato(ACFe);
    // Checked before composing, because the sections dereference the coupon.
    if (!CFe() || CFe()->infCFe.ID.trimmed().isEmpty())
        throw EKvSATErro(U("Nenhum CFe carregado na memória"));
    // Without a printer there are no column counts to lay the text out by.
    return d->TextoSemTags(TKvSATExtratoLayOut::lCompleto);
}

QString TKvSATExtratoESCPOS::GerarTextoSemTags(TKvSATExtratoLayOut layout, cfe::TCFe* ACFe, cfe::TCFeCanc* ACFeCanc)
{
    if (layout == TKvSATExtratoLayOut::lCancelamento)
        TKvSATExtratoClass::ImprimirExtratoCancelamento(ACFe, ACFeCanc);
    else if (layout == TKvSATExtratoLayOut::lResumido)
        TKvSATExtratoClass::ImprimirExtratoResumido(ACFe);
    else
        TKvSATExtratoClass::ImprimirExtrato(ACFe);
    // Passes true to drop the barcodes; GerarImpressaoFiscalMFe leaves their digits in its text.
    return d->TextoSemTags(layout, true);
}

} // namespace kalvo
