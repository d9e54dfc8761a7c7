/*
 * Turns a fiscal note and the print settings into the texts of the consumer receipt, section by
 * section, with no measure or position. Montar calls one method per section, and each appends
 * finished lines or label and value pairs to its list; blank optional data adds nothing, which
 * lets the layout drop a section. Settings and several calculations come from the DANFCE object,
 * the rest from the note. Object names such as "Emitente.CNPJ" travel with the lines and end up on
 * the texts drawn.
 */
#include "printing/danfe/KvDANFCeRLSecoes.h"

#include "dfe/codes/KvDFeChaveAcesso.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeVersao.h"
#include "printing/danfe/KvDANFeRLFolha.h"
#include "printing/danfe/KvFormatacaoRecibo.h"
#include "printing/danfe/KvNFeDANFEClass.h"

namespace kalvo::danfe {

namespace {

double D(Currency c)
{
    return c.ToDouble();
}

// Trims the parts and drops blank ones, so a missing complement leaves no double space: "Rua A,
// 10", "" and "Centro" give "Rua A, 10 Centro".
QString Juntar(const QStringList& partes)
{
    QStringList l;
    for (const QString& p : partes)
        if (!p.trimmed().isEmpty())
            l << p.trimmed();
    return l.join(u' ');
}

// Keeps references to the settings and the note, so it must not outlive either; SecoesDoDANFCe
// uses it as a temporary within a single call.
class TMontador {
public:
    TMontador(const TKvNFeDANFCEClass& danfce, const nfe::TNFe& nota) : r(danfce), n(nota) {}

    TSecoesDANFCe Montar(bool resumido)
    {
        TSecoesDANFCe s;
        Emitente(s.emitente);
        Titulo(s.titulo);
        // The summary form leaves the items out, yet the totals still count them, since Totais
        // reads the note and not s.itens.
        s.comItens = !resumido && r.ImprimeItens;
        if (s.comItens)
            Itens(s.itens);
        Totais(s.totais);
        Pagamentos(s.pagamentos);
        Consulta(s.consulta);
        // Four methods append to the same list, so their order here is the order of the lines
        // beside the QR code.
        Consumidor(s.identificacao);
        Identificacao(s.identificacao);
        MensagemFiscal(s.identificacao);
        Ambiente(s.identificacao, QStringLiteral("Ambiente"));
        s.qrCode = DadosQRCode();
        Informacoes(s.informacoes);
        Tributos(s.tributos);
        Rodape(s.rodape);
        s.carimbos = CarimbosDoDANFCe(n, r.Cancelada);
        return s;
    }

private:
    bool Tipo2() const { return r.TipoDANFE() == TKvTipoImpressao::tiSimplificadoTipo2; }
    QString Quebras(const QString& texto) const
    {
        const QString q = r.CaractereQuebraDeLinha();
        // With no break character set the text passes through unchanged. The test is needed
        // because QString::replace with an empty search string would insert a line break around
        // every character.
        return q.isEmpty() ? texto : QString(texto).replace(q, QStringLiteral("\n"));
    }

    void Emitente(std::vector<TLinhaDANFCe>& l) const
    {
        const nfe::TEmit& em = n.Emit;
        const nfe::TenderEmit& e = em.EnderEmit;
        if (r.ImprimeNomeFantasia && !em.xFant.trimmed().isEmpty())
            l.push_back({QStringLiteral("Emitente.xFant"), em.xFant.trimmed(), true, true});
        l.push_back({QStringLiteral("Emitente.xNome"), em.xNome.trimmed(), true, true});
        l.push_back(
            {QStringLiteral("Emitente.CNPJ"),
             QStringLiteral("CNPJ: ") + MascararCNPJ(em.CNPJCPF) + QStringLiteral(" I.E.: ") + MascararIE(em.IE, e.UF),
             false, true});
        // The number is attached with a comma before the parts are joined, as in "Rua A, 10";
        // Juntar alone would put only a space there. A postal code of 0 counts as absent.
        QString endereco = e.xLgr.trimmed();
        if (!e.nro.trimmed().isEmpty())
            endereco += QStringLiteral(", ") + e.nro.trimmed();
        endereco = Juntar({endereco, e.xCpl, e.xBairro, e.xMun.trimmed() + u'-' + e.UF.trimmed(),
                           e.CEP > 0 ? MascararCEP(e.CEP) : QString()});
        l.push_back({QStringLiteral("Emitente.Endereco"), endereco, false, true});
        if (!e.fone.trimmed().isEmpty())
            l.push_back({QStringLiteral("Emitente.Fone"), QStringLiteral("Fone: ") + MascararTelefone(e.fone.trimmed()),
                         false, true});
    }

    void Titulo(std::vector<TLinhaDANFCe>& l) const
    {
        l.push_back(
            {QStringLiteral("Titulo"),
             Tipo2() ? U("DANFE Simplificado Tipo 2") : U("Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica"),
             true, true});
        Ambiente(l, QStringLiteral("Titulo.Ambiente"));
    }

    // Used for both the title and the identification, under the object name given. The contingency
    // lines need an emission type other than normal and a blank protocol: once the note is
    // authorised they go away, although its emission type stays the same.
    void Ambiente(std::vector<TLinhaDANFCe>& l, const QString& objeto) const
    {
        if (n.Ide.tpAmb == TKvTipoAmbiente::taHomologacao)
            l.push_back({objeto, U("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"), true, true});
        if (n.Ide.tpEmis != TKvTipoEmissao::teNormal && n.procNFe.nProt.trimmed().isEmpty()) {
            l.push_back({objeto, U("EMITIDA EM CONTINGÊNCIA"), true, true});
            l.push_back({objeto, U("Pendente de autorização"), true, true});
        }
    }

    // One entry per item of the note, in its order. Code, description, quantity and unit price go
    // through the DANFCE object, so its settings apply to them.
    void Itens(std::vector<TItemDANFCe>& itens) const
    {
        for (int i = 0; i < n.Det.Count(); ++i) {
            const nfe::TDetCollectionItem& det = n.Det.Items(i);
            const nfe::TProd& p = det.Prod;
            TItemDANFCe it;
            it.numero = NumeroComZeros(p.nItem, 3);
            it.codigo = r.ManterCodigo(p.cEAN, p.cProd);
            it.descricao = r.ManterXProd(n, i);
            it.quantidade = r.FormatarQuantidade(D(p.qCom), false);
            it.unidade = p.uCom.trimmed();
            it.valorUnitario = r.FormatarValorUnitario(p.vUnCom);
            it.valorTotal = FormatarDecimalBR(D(p.vProd));
            if (r.ImprimeDescAcrescItem) {
                // Insurance and other expenses are printed together as one surcharge, while
                // freight has its own line; Totais groups them in the same way.
                const double acr = D(p.vSeg + p.vOutro);
                const double frete = D(p.vFrete);
                const QString liq = FormatarDecimalBR(r.CalcularValorLiquidoItem(n, i));
                const double desc = r.CalcularValorDescontoItem(n, i);
                const QString objeto = QStringLiteral("Item.Ajuste");
                // The item's net value is shown once, on the last adjustment printed. With a
                // discount of 2, freight of 3 and no surcharge, the discount line has no value
                // because acr + frete is 3, and the freight line carries it because acr is 0. An
                // adjustment added here must keep these tests in step.
                if (desc > 0)
                    it.ajustes.push_back(
                        {objeto, QStringLiteral("Desconto ") + FormatarDecimalBR(desc, QStringLiteral("-,0.00")),
                         acr + frete <= 0 ? liq : QString()});
                if (frete > 0)
                    it.ajustes.push_back({objeto,
                                          QStringLiteral("Frete ") + FormatarDecimalBR(frete, QStringLiteral("+,0.00")),
                                          acr <= 0 ? liq : QString()});
                if (acr > 0)
                    it.ajustes.push_back(
                        {objeto, U("Acréscimo ") + FormatarDecimalBR(acr, QStringLiteral("+,0.00")), liq});
            }
            // Under the other settings infAdProd stays empty, and the layout then draws no line
            // for it.
            if (r.ExibeInforAdicProduto == TinfAdcProd::infSeparadamente)
                it.infAdProd = Quebras(det.infAdProd.trimmed());
            itens.push_back(std::move(it));
        }
    }

    // Builds the totals so that one amount stands out. With no adjustments that is "Valor total";
    // otherwise it is "Valor a Pagar" at the end.
    void Totais(std::vector<TParDANFCe>& l) const
    {
        const nfe::TICMSTot& tot = n.Total.ICMSTot;
        // When the items list their own adjustments, the word "total" tells these sums from the
        // lines of each item.
        const QString s = r.ImprimeDescAcrescItem ? QStringLiteral(" total") : QString();
        // Exempted ICMS counts only when the settings show it as a discount. The sum of the three
        // charges is tested, so one of them is enough.
        const bool ajustes = tot.vDesc > Currency()
                             || (tot.vICMSDeson > Currency() && r.ExibeICMSDesoneradoComoDesconto)
                             || tot.vOutro + tot.vFrete + tot.vSeg > Currency();
        const QString o = QStringLiteral("Total");
        l.push_back({o, QStringLiteral("Qtde. total de itens"), NumeroComZeros(n.Det.Count(), 3)});
        // Goods of 100.00 with a discount of 10.00 set this flag: "Valor total" then prints
        // plainly and the note's vNF follows, emphasised. Without adjustments "Valor total" is
        // emphasised and the last line is left out. Tipo 2 takes the first form even with no
        // adjustments.
        const bool normal = Tipo2() || ajustes;
        l.push_back({o, QStringLiteral("Valor total R$"), FormatarDecimalBR(D(tot.vProd + n.Total.ISSQNtot.vServ)),
                     !normal, !normal});
        // The discount comes from the DANFCE object's calculation and not straight from vDesc.
        const double desconto = r.CalcularValorDescontoTotal(n);
        if (desconto > 0)
            l.push_back({o, QStringLiteral("Desconto") + s, FormatarDecimalBR(desconto, QStringLiteral("-,0.00"))});
        if (tot.vOutro + tot.vSeg > Currency())
            l.push_back({o, U("Acréscimo") + s, FormatarDecimalBR(D(tot.vOutro + tot.vSeg), QStringLiteral("+,0.00"))});
        if (tot.vFrete > Currency())
            l.push_back({o, QStringLiteral("Frete") + s, FormatarDecimalBR(D(tot.vFrete), QStringLiteral("+,0.00"))});
        // In Tipo 2, CBS and IBS are listed even when zero; IS appears only when it is positive.
        if (Tipo2()) {
            const nfe::TIBSCBSTot& rt = n.Total.IBSCBSTot;
            l.push_back({o, QStringLiteral("(+) CBS R$"), FormatarDecimalBR(rt.gCBS.vCBS)});
            l.push_back({o, QStringLiteral("(+) IBS R$"), FormatarDecimalBR(rt.gIBS.vIBS)});
            if (n.Total.ISTot.vIS > 0)
                l.push_back({o, QStringLiteral("(+) IS R$"), FormatarDecimalBR(n.Total.ISTot.vIS)});
        }
        if (normal)
            l.push_back({o, QStringLiteral("Valor a Pagar R$"), FormatarDecimalBR(D(tot.vNF)), true, true});
    }

    void Pagamentos(std::vector<TParDANFCe>& l) const
    {
        const QString o = QStringLiteral("Pagamento");
        // The column headings are an ordinary pair, so they line up with the payments below.
        l.push_back({o, QStringLiteral("FORMA DE PAGAMENTO"), QStringLiteral("VALOR PAGO R$"), true});
        const nfe::TpagCollection& pag = n.pag;
        for (int i = 0; i < pag.Count(); ++i) {
            const nfe::TpagCollectionItem& p = pag.Items(i);
            l.push_back({o, r.ManterDescricaoPagamentos(p).trimmed(), FormatarDecimalBR(D(p.vPag))});
        }
        // Change recorded in the note wins. If that is 0 and the settings hold 5.00, then 5.00 is
        // printed; if neither is positive, there is no line.
        const Currency troco = pag.vTroco > Currency() ? pag.vTroco : r.vTroco;
        if (troco > Currency())
            l.push_back({QStringLiteral("Troco"), QStringLiteral("Troco R$"), FormatarDecimalBR(D(troco))});
    }

    void Consulta(std::vector<TLinhaDANFCe>& l) const
    {
        l.push_back({QStringLiteral("Consulta"), QStringLiteral("Consulte pela Chave de Acesso em"), true, true});
        // The address stored in the note is preferred, since it belongs to that document. Only
        // when it is blank, and a component is attached, is one obtained from the state,
        // environment and version.
        QString url = n.infNFeSupl.urlChave.trimmed();
        if (url.isEmpty() && r.KvNFe()) {
            bool ok = false;
            const nfe::TVersaoDF versao = nfe::NumeroParaVersaoDF(ok, n.infNFe.Versao);
            url = r.KvNFe()->GetURLConsultaNFCe(n.Ide.cUF, n.Ide.tpAmb, versao);
        }
        l.push_back({QStringLiteral("Consulta.url"), url, false, true});
        l.push_back({QStringLiteral("Chave"), FormatarChaveAcessoDFe(n.infNFe.ID), false, true});
    }

    // Same preference as for the query address. An empty result is allowed: the layout then prints
    // the identification without a code beside it.
    QString DadosQRCode() const
    {
        const QString q = n.infNFeSupl.qrCode.trimmed();
        if (!q.isEmpty() || !r.KvNFe())
            return q;
        return r.KvNFe()->GetURLQRCode(n);
    }

    // A foreign identity takes precedence over a tax number. With neither, a single line says that
    // the consumer is not identified, and the name and address are skipped.
    void Consumidor(std::vector<TLinhaDANFCe>& l) const
    {
        const nfe::TDest& dest = n.Dest;
        const QString o = QStringLiteral("Consumidor");
        const QString doc = dest.CNPJCPF.trimmed();
        if (dest.idEstrangeiro.isEmpty() && dest.CNPJCPF.isEmpty()) {
            l.push_back({o, U("CONSUMIDOR NÃO IDENTIFICADO"), true});
            return;
        }
        QString rotulo;
        if (!dest.idEstrangeiro.isEmpty())
            rotulo = (Tipo2() ? QStringLiteral("CONSUMIDOR Id. Estrangeiro: ")
                              : QStringLiteral("CONSUMIDOR - Id. Estrangeiro "))
                     + dest.idEstrangeiro;
        else if (doc.size() < 12)
            rotulo =
                (Tipo2() ? QStringLiteral("CONSUMIDOR CPF: ") : QStringLiteral("CONSUMIDOR - CPF ")) + MascararCPF(doc);
        else
            rotulo = (Tipo2() ? QStringLiteral("CONSUMIDOR CNPJ: ") : QStringLiteral("CONSUMIDOR - CNPJ "))
                     + MascararCNPJ(doc);
        l.push_back({o, rotulo, true});
        if (!dest.xNome.trimmed().isEmpty())
            l.push_back({o, dest.xNome.trimmed()});
        const nfe::TEnderDest& e = dest.EnderDest;
        QString endereco = e.xLgr.trimmed();
        // The number is added only to an existing street, so it cannot stand alone in the address.
        if (!endereco.isEmpty())
            endereco += u' ' + e.nro.trimmed();
        endereco = Juntar({endereco, e.xCpl, e.xBairro, e.xMun, e.UF});
        if (!endereco.isEmpty())
            l.push_back({o, endereco});
    }

    // Number, series and issue date come first. The copy line, for consumer or establishment,
    // appears only while there is no protocol.
    void Identificacao(std::vector<TLinhaDANFCe>& l) const
    {
        const QString prot = n.procNFe.nProt.trimmed();
        const QString numero = r.FormatarNumeroDocumento ? NumeroComZeros(n.Ide.nNF, 9) : QString::number(n.Ide.nNF);
        l.push_back({QStringLiteral("Identificacao"),
                     (Tipo2() ? U("NF-e nº ") : U("NFC-e nº ")) + numero + U(" Série ") + NumeroComZeros(n.Ide.serie, 3)
                         + u' ' + DataHoraRegional(n.Ide.dEmi),
                     true});
        if (prot.isEmpty())
            l.push_back({QStringLiteral("Identificacao.Via"),
                         r.ViaConsumidor
                             ? QStringLiteral("Via Consumidor")
                             : (Tipo2() ? QStringLiteral("Via Estabelecimento") : QStringLiteral("Via Empresa")),
                         true});
        // An off-line note still waiting for authorisation has no protocol to show, so the section
        // ends here.
        if (n.Ide.tpEmis == TKvTipoEmissao::teOffLine && prot.isEmpty())
            return;
        l.push_back({QStringLiteral("Protocolo"), U("Protocolo de Autorização: ") + prot, true});
        // An invalid receipt date is left out, so no meaningless date is printed.
        if (n.procNFe.dhRecbto.isValid())
            l.push_back({QStringLiteral("Protocolo.Data"),
                         U("Data de Autorização ") + DataHoraRegional(n.procNFe.dhRecbto), true});
    }

    void MensagemFiscal(std::vector<TLinhaDANFCe>& l) const
    {
        // The tax authority's text has its break character translated; the message that came with
        // the protocol is printed as it is, apart from trimming.
        const QString fisco = n.InfAdic.infAdFisco.trimmed();
        if (!fisco.isEmpty())
            l.push_back({QStringLiteral("infAdFisco"), Quebras(fisco)});
        const QString msg = n.procNFe.xMsg.trimmed();
        if (!msg.isEmpty())
            l.push_back({QStringLiteral("xMsg"), msg});
    }

    void Informacoes(std::vector<TLinhaDANFCe>& l) const
    {
        // This setting governs only the named observations; the complementary text below prints
        // whenever it is not blank.
        if (r.ImprimeInfContr)
            for (int i = 0; i < n.InfAdic.obsCont.Count(); ++i) {
                const nfe::TobsContCollectionItem& o = n.InfAdic.obsCont.Items(i);
                l.push_back({QStringLiteral("obsCont"),
                             Quebras(o.xCampo.trimmed() + QStringLiteral(": ") + o.xTexto.trimmed())});
            }
        if (!n.InfAdic.infCpl.trimmed().isEmpty())
            l.push_back({QStringLiteral("infCpl"), Quebras(n.InfAdic.infCpl.trimmed())});
        const nfe::TEntrega& ent = n.Entrega;
        // The street decides whether there is a delivery block: a recipient's name without one
        // prints nothing.
        if (!ent.xLgr.isEmpty()) {
            const QString o = QStringLiteral("Entrega");
            l.push_back({o, U("INFORMAÇÕES SOBRE A ENTREGA"), true});
            if (!ent.xNome.trimmed().isEmpty())
                l.push_back({o, ent.xNome.trimmed()});
            const QString endereco = Juntar({ent.xLgr, ent.nro, ent.xCpl, ent.xBairro, ent.xMun, ent.UF});
            if (!endereco.isEmpty())
                l.push_back({o, endereco});
        }
    }

    // Prints at most one line. The split by level is tried first; when it is not selected, or its
    // sum is zero, the note's own total is used if positive.
    void Tributos(std::vector<TLinhaDANFCe>& l) const
    {
        if (r.ImprimeTributos == TpcnTributos::trbNenhum)
            return;
        // For example, 3.00 federal, 5.00 state and 0.00 municipal give a total of 8.00, and all
        // four amounts are printed, the zero included.
        const Currency soma = r.vTribFed + r.vTribEst + r.vTribMun;
        if (r.ImprimeTributos == TpcnTributos::trbSeparadamente && soma > Currency()) {
            l.push_back({QStringLiteral("Tributos"),
                         QStringLiteral("Tributos Incidentes Lei Federal 12.741/12 - Total R$ %1 Federal R$ %2 "
                                        "Estadual R$ %3 Municipal R$ %4")
                             .arg(FormatarDecimalBR(D(soma)), FormatarDecimalBR(D(r.vTribFed)),
                                  FormatarDecimalBR(D(r.vTribEst)), FormatarDecimalBR(D(r.vTribMun)))});
            return;
        }
        const Currency trib = n.Total.ICMSTot.vTotTrib;
        if (trib > Currency())
            l.push_back(
                {QStringLiteral("Tributos"), QStringLiteral("Tributos Totais Incidentes(Lei Federal 12.741/12): R$ ")
                                                 + FormatarDecimalBR(D(trib))});
    }

    // Both lines are optional. If both are blank the list stays empty and the layout leaves out
    // the separator as well.
    void Rodape(std::vector<TLinhaDANFCe>& l) const
    {
        if (!r.Sistema.trimmed().isEmpty())
            l.push_back({QStringLiteral("Sistema"), r.Sistema.trimmed(), false, true});
        if (!r.Site.trimmed().isEmpty())
            l.push_back({QStringLiteral("Site"), r.Site.trimmed(), false, true});
    }

    const TKvNFeDANFCEClass& r;
    const nfe::TNFe& n;
};

} // namespace

TSecoesDANFCe SecoesDoDANFCe(const TKvNFeDANFCEClass& danfce, const nfe::TNFe& nota, bool resumido)
{
    return TMontador(danfce, nota).Montar(resumido);
}

// The stamps are independent and can add up: a cancelled note from the test environment gets two.
// The last two conditions are the same as in TMontador's Ambiente and must change together with
// it, or the stamps and the printed lines would disagree.
std::vector<TCarimbo> CarimbosDoDANFCe(const nfe::TNFe& nota, bool cancelada)
{
    std::vector<TCarimbo> r;
    if (cancelada)
        r.push_back({QStringLiteral("NFC-e CANCELADA"), {}});
    if (nota.Ide.tpAmb == TKvTipoAmbiente::taHomologacao)
        r.push_back({QStringLiteral("SEM VALOR FISCAL"), U("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO")});
    if (nota.Ide.tpEmis != TKvTipoEmissao::teNormal && nota.procNFe.nProt.trimmed().isEmpty())
        r.push_back({U("EMITIDA EM CONTINGÊNCIA"), U("PENDENTE DE AUTORIZAÇÃO")});
    return r;
}

} // namespace kalvo::danfe
