// The rules that apply to one model only.

#include "dfe/codes/KvDFeValidacoes.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/services/KvNFeValidarRegrasApoio.h"

namespace kalvo::nfe::regras {

namespace {

// One filled field is enough to count as a vehicle, even without a plate; fields holding only
// spaces count as empty.
bool TemPlaca(const TPlaca& p)
{
    return !Branco(p.placa) || !Branco(p.UF) || !Branco(p.RNTC);
}

// Checks the invoice and its installments. RegrasNFe reaches it only from layout 4 on, and
// purposes other than normal and complementary leave at once.
void RegrasCobranca(TVerificacao& v)
{
    const TIde& ide = v.nfe.Ide;
    const TCobr& c = v.nfe.Cobr;
    if (ide.finNFe != TFinalidadeNFe::fnNormal && ide.finNFe != TFinalidadeNFe::fnComplementar)
        return;
    // Vendor amounts may differ by up to 0.001, so a discount equal to the original value passes.
    v.Se(c.Fat.vDesc - c.Fat.vOrig > Currency::FromRaw(10),
         "895-Rejeição: Valor do Desconto da Fatura maior que Valor Original da Fatura");
    // An original value of 100 with a discount of 10 needs a net value of 90. An invoice left at
    // zero throughout passes, since zero equals zero minus zero.
    v.Se(Difere(c.Fat.vLiq, c.Fat.vOrig - c.Fat.vDesc),
         "902-Rejeição: Valor Liquido da Fatura difere do Valor Original menos o Valor do Desconto");
    // Starting from the issue date gives the first installment something to be compared with. If
    // it falls due before that date, it gets both 894 and 867.
    QDate anterior = ide.dEmi.date();
    Currency soma;
    for (int i = 0; i < c.Dup.Count(); ++i) {
        const TDupCollectionItem& d = c.Dup.Items(i);
        // An unset due date fails both date rules, as the authority reads it.
        v.Se(d.nDup.isEmpty(), "857-Rejeição: Número da parcela inválido ou não informado");
        v.Se(!d.dVenc.isValid() || d.dVenc < ide.dEmi.date(),
             "894-Rejeição: Data de vencimento da parcela não informada ou menor que Data de Emissão");
        // Installments must be listed in order of due date; equal dates pass.
        v.Se(!d.dVenc.isValid() || d.dVenc < anterior, "867-Rejeição: Data de vencimento da parcela não informada ou "
                                                       "menor que a Data de vencimento da parcela anterior");
        // An unset date is taken over as well. QDate sorts it before valid ones, so the next
        // installment passes 867 and is then held only to the issue date by 894.
        anterior = d.dVenc;
        soma += d.vDup;
    }
    // Without installments the sum is zero, and rule 851 would report any invoice with an amount
    // due.
    if (c.Dup.Count() == 0)
        return;
    // A net value of zero falls back to original minus discount: 100, 10 and 0 give 90 due. Only a
    // shortfall is reported, so three installments of 33.33 against 100.00 fail by one cent, while
    // a larger sum passes.
    const Currency devido = Acima(c.Fat.vLiq) ? c.Fat.vLiq : c.Fat.vOrig - c.Fat.vDesc;
    v.Se(devido - soma > Currency::FromRaw(10),
         "851-Rejeição: Soma do valor das parcelas difere do Valor Líquido da Fatura");
}

} // namespace

// Appends a message for each broken rule without stopping at the first. The only early exit
// separates the rules that need layout 4, so a rule placed after it does not apply to older
// documents.
void RegrasNFe(TVerificacao& v)
{
    const TNFe& n = v.nfe;
    const TIde& ide = n.Ide;
    const TDest& dest = n.Dest;
    const QString& ufEmit = n.Emit.EnderEmit.UF;
    const QString& ufDest = dest.EnderDest.UF;
    using I = TKvTipoImpressao;

    // A key given on a single item satisfies rule 321, even when the document's own list of
    // references is empty.
    bool itemReferencia = false;
    for (int i = 0; i < n.Det.Count(); ++i)
        itemReferencia = itemReferencia || !n.Det.Items(i).DFeReferenciado.chaveAcesso.isEmpty();
    v.Se(!itemReferencia && ide.finNFe == TFinalidadeNFe::fnDevolucao && ide.NFref.Count() == 0,
         "321-Rejeição: NF-e devolução não possui NF referenciada");
    // No validity test is needed: an unset moment counts as 1899, which makes the difference
    // hugely negative.
    v.Se(Dias(v.agora, ide.dSaiEnt) > 30, "504-Rejeição: Data de Entrada/Saída posterior ao permitido");
    // Here the direction is reversed, and an unset moment would look more than a century late; the
    // validity test prevents that. The same holds for rule 506 below.
    v.Se(ide.dSaiEnt.isValid() && Dias(ide.dSaiEnt, v.agora) > 30,
         "505-Rejeição: Data de Entrada/Saída anterior ao permitido");
    v.Se(ide.dSaiEnt.isValid() && Milissegundos(ide.dEmi, ide.dSaiEnt) < 0,
         "506-Rejeição: Data de Saída menor que a Data de Emissão");
    v.Se(ide.tpImp == I::tiNFCe || ide.tpImp == I::tiMsgEletronica, "710-Rejeição: NF-e com formato de DANFE inválido");
    // Off-line issue is accepted only together with this one print format, the same one that rule
    // 794 asks for with home delivery.
    v.Se(ide.tpEmis == TKvTipoEmissao::teOffLine && ide.tpImp != I::tiSimplificadoTipo2,
         "711-Rejeição: NF-e com contingência off-line em operação não permitida");
    const bool complementar = ide.finNFe == TFinalidadeNFe::fnComplementar;
    v.Se(complementar && ide.NFref.Count() == 0, "254-Rejeição: NF-e complementar não possui NF referenciada");
    v.Se(complementar && ide.NFref.Count() > 1, "255-Rejeição: NF-e complementar possui mais de uma NF referenciada");
    // The comparison needs exactly one reference; none and several have been reported above, and
    // Items(0) must exist.
    if (complementar && ide.NFref.Count() == 1) {
        const TNFrefCollectionItem& r = ide.NFref.Items(0);
        // The CNPJ of RefNF takes precedence, and RefNFP is looked at only when that is empty.
        // With both empty there is nothing to compare and no message.
        const bool cnpjDifere = !r.RefNF.CNPJ.isEmpty()
                                    ? !IgualSemCaixa(r.RefNF.CNPJ, n.Emit.CNPJCPF)
                                    : !r.RefNFP.CNPJCPF.isEmpty() && !IgualSemCaixa(r.RefNFP.CNPJCPF, n.Emit.CNPJCPF);
        v.Se(cnpjDifere, "269-Rejeição: CNPJ Emitente da NF Complementar difere do CNPJ da NF Referenciada");
        const int uf = CodigoDaSigla(ufEmit);
        // The number decides which reference is in use: RefNF when its nNF is positive, otherwise
        // RefNFP. If neither has a number, the state is not compared. An unknown issuer state
        // gives code 0, which differs from any real one.
        const bool ufDifere = r.RefNF.nNF > 0 ? r.RefNF.cUF != uf : r.RefNFP.nNF > 0 && r.RefNFP.cUF != uf;
        v.Se(ufDifere, "678-Rejeição: NF referenciada com UF diferente da NF-e complementar");
    }
    v.Se(ide.indPres == TPresencaComprador::pcEntregaDomicilio && ide.tpImp != I::tiSimplificadoTipo2,
         "794-Rejeição: NF-e com indicativo de NFC-e com entrega a domicílio");
    // Punctuation is removed first so that the length can tell the documents apart: up to 11
    // characters is checked as a CPF, while a longer one is left alone here.
    const QString doc = Limpo(dest.CNPJCPF);
    v.Se(!doc.isEmpty() && doc.size() <= 11 && !CPFValido(doc), "237-Rejeição: CPF do destinatário inválido");
    const bool interna = ide.idDest == TDestinoOperacao::doInterna;
    const bool interestadual = ide.idDest == TDestinoOperacao::doInterestadual;
    const bool exterior = ide.idDest == TDestinoOperacao::doExterior;
    v.Se(interestadual && Branco(dest.CNPJCPF), "721-Rejeição: Operação interestadual deve informar CNPJ ou CPF");
    v.Se(interna && !Branco(dest.idEstrangeiro) && ide.indFinal != TConsumidorFinal::cfConsumidorFinal,
         "723-Rejeição: Operação interna com idEstrangeiro informado deve ser para consumidor final");
    v.Se(Branco(dest.xNome), "724-Rejeição: NF-e sem o nome do destinatário");
    v.Se(Branco(dest.EnderDest.xLgr), "726-Rejeição: NF-e sem a informação de endereço do destinatário");
    // The abroad case the message names; a domestic code with a bad digit is not this rule's.
    v.Se(EhEX(ufDest) && dest.EnderDest.cMun != 9999999,
         "509-Rejeição: Informado código de município diferente de \"9999999\" para operação com o exterior");
    // Together with the next rule this ties EX to operations abroad: abroad requires it,
    // interstate forbids it.
    v.Se(exterior && !EhEX(ufDest), "727-Rejeição: Operação com Exterior e UF diferente de EX");
    v.Se(interestadual && EhEX(ufDest), "771-Rejeição: Operação Interestadual e UF de destino com EX");
    // A buyer from another state who is present in person is still an internal operation, hence
    // the exception.
    v.Se(interna && !IgualSemCaixa(ufDest, ufEmit) && ide.indPres != TPresencaComprador::pcPresencial,
         "773-Rejeição: Operação Interna e UF de destino difere da UF do emitente - não presencial");
    v.Se(exterior && dest.indIEDest != TindIEDest::inNaoContribuinte,
         "790-Rejeição: Operação com Exterior para destinatário Contribuinte de ICMS");
    // The layout reverses the payment rule: the group is forbidden before version 4 and mandatory
    // from it on.
    const bool v4 = n.infNFe.Versao >= 4;
    v.Se(!v4 && n.pag.Count() > 0, "768-Rejeição: NF-e não deve possuir o grupo de Formas de Pagamento");
    v.Se(v4 && n.pag.Count() == 0, "769-Rejeição: NF-e deve possuir o grupo de Formas de Pagamento");
    if (!v4)
        return;
    v.Se(ide.indPres == TPresencaComprador::pcPresencialForaEstabelecimento && ide.NFref.Count() == 0,
         "864-Rejeição: NF-e com indicativo de Operação presencial, fora do estabelecimento e não informada NF "
         "referenciada");
    // For interstate operations, one filled vehicle field or one trailer is enough to fail.
    v.Se(interestadual && (TemPlaca(n.Transp.veicTransp) || n.Transp.Reboque.Count() > 0),
         "868-Rejeição: Grupos Veiculo Transporte e Reboque não devem ser informados");
    RegrasCobranca(v);
}

// Appends a message for each broken rule and has no early exit, so these rules apply whatever the
// layout version.
void RegrasNFCe(TVerificacao& v)
{
    const TNFe& n = v.nfe;
    const TIde& ide = n.Ide;
    const TTransp& tr = n.Transp;
    const TTransporta& t = tr.Transporta;
    using E = TKvTipoEmissao;
    using P = TPresencaComprador;
    // Home delivery changes several rules: it lifts the bans on non-presential sale, freight and
    // carrier data, and in return demands an address and an identified carrier.
    const bool domicilio = ide.indPres == P::pcEntregaDomicilio;
    // States that do not allow home delivery.
    static const QStringList semEntrega{QStringLiteral("XX")};

    v.Se(n.Dest.indIEDest != TindIEDest::inNaoContribuinte,
         "789-Rejeição: NFC-e para destinatário contribuinte de ICMS");
    // The limit is 600000 ms: issued at 12:00:00, a document passes at 12:10:00 and fails a
    // millisecond later. Other emission types are left out and may be sent late.
    v.Se(Milissegundos(ide.dEmi, v.agora) > 10 * 60000
             && (ide.tpEmis == E::teNormal || ide.tpEmis == E::teSCAN || ide.tpEmis == E::teSVCAN
                 || ide.tpEmis == E::teSVCRS),
         "704-Rejeição: NFC-e com Data-Hora de emissão atrasada");
    v.Se(ide.dSaiEnt.isValid(), "705-Rejeição: NFC-e com data de entrada/saída");
    v.Se(ide.tpNF == TTipoNFe::tnEntrada, "706-Rejeição: NFC-e para operação de entrada");
    v.Se(ide.idDest != TDestinoOperacao::doInterna, "707-NFC-e para operação interestadual ou com o exterior");
    // The two formats accepted here are exactly the ones RegrasNFe refuses in rule 710.
    v.Se(ide.tpImp != TKvTipoImpressao::tiNFCe && ide.tpImp != TKvTipoImpressao::tiMsgEletronica,
         "709-Rejeição: NFC-e com formato de DANFE inválido");
    // SCAN and SVC are refused whatever the time, so a late document of these types gets rule 704
    // as well.
    v.Se(ide.tpEmis == E::teSCAN, "782-Rejeição: NFC-e não é autorizada pelo SCAN");
    v.Se(ide.tpEmis == E::teSVCAN || ide.tpEmis == E::teSVCRS, "783-Rejeição: NFC-e não é autorizada pela SVC");
    v.Se(ide.finNFe != TFinalidadeNFe::fnNormal, "715-Rejeição: Rejeição: NFC-e com finalidade inválida");
    v.Se(ide.indFinal == TConsumidorFinal::cfNao, "716-Rejeição: NFC-e em operação não destinada a consumidor final");
    v.Se(ide.indPres != P::pcPresencial && !domicilio, "717-Rejeição: NFC-e em operação não presencial");
    v.Se(domicilio && semEntrega.contains(n.Emit.EnderEmit.UF),
         "785-Rejeição: NFC-e com entrega a domicílio não permitida pela UF");
    v.Se(ide.NFref.Count() > 0, "708-Rejeição: NFC-e não pode referenciar documento fiscal");
    v.Se(!Branco(n.Emit.IEST), "718-Rejeição: NFC-e não deve informar IE de Substituto Tributário");
    // Either address is enough, that of the delivery place or that of the recipient.
    v.Se(domicilio && Branco(n.Entrega.xLgr) && Branco(n.Dest.EnderDest.xLgr),
         "787-Rejeição: NFC-e de entrega a domicílio sem a identificação do destinatário");
    v.Se(!Branco(n.Dest.IE), "729-Rejeição: NFC-e com informação da IE do destinatário");
    v.Se(!Branco(n.Dest.ISUF), "730-Rejeição: NFC-e com Inscrição Suframa");
    v.Se(tr.modFrete != TModalidadeFrete::mfSemFrete && !domicilio, "753-Rejeição: NFC-e com Frete");
    // One filled field of the six already counts as carrier data, which makes the ban for sales
    // without delivery strict.
    const bool transportador = !Branco(t.CNPJCPF) || !Branco(t.xNome) || !Branco(t.IE) || !Branco(t.xEnder)
                               || !Branco(t.xMun) || !Branco(t.UF);
    v.Se(!domicilio && transportador, "754-Rejeição: NFC-e com dados do Transportador");
    // With delivery both the document and the name are needed; the other carrier fields may stay
    // empty.
    v.Se(domicilio && (Branco(t.CNPJCPF) || Branco(t.xNome)),
         "786-Rejeição: NFC-e de entrega a domicílio sem dados do Transportador");
    const TretTransp& r = tr.retTransp;
    // Amounts count only above 0.001, so a group left at zero is treated as absent.
    v.Se(Acima(r.vServ) || Acima(r.vBCRet) || Acima(r.pICMSRet) || Acima(r.vICMSRet) || !Branco(r.CFOP) || r.cMunFG > 0,
         "755-Rejeição: NFC-e com dados de Retenção do ICMS no Transporte");
    v.Se(TemPlaca(tr.veicTransp), "756-Rejeição: NFC-e com dados do veículo de Transporte");
    v.Se(tr.Reboque.Count() > 0, "757-Rejeição: NFC-e com dados de Reboque do veículo de Transporte");
    v.Se(!Branco(tr.vagao), "758-Rejeição: NFC-e com dados do Vagão de Transporte");
    v.Se(!Branco(tr.balsa), "759-Rejeição: NFC-e com dados da Balsa de Transporte");
    const TFat& f = n.Cobr.Fat;
    v.Se(!Branco(f.nFat) || Acima(f.vOrig) || Acima(f.vDesc) || Acima(f.vLiq) || n.Cobr.Dup.Count() > 0,
         "760-Rejeição: NFC-e com dados de cobrança (Fatura, Duplicata)");
    // Unlike in RegrasNFe, the payment group is required in each layout version.
    v.Se(n.pag.Count() == 0, "769-Rejeição: NFC-e deve possuir o grupo de Formas de Pagamento");
    // The trimmed fields are joined so that a single test covers all three: the result is empty
    // only when each of them is blank.
    v.Se(!(n.compra.xNEmp.trimmed() + n.compra.xPed.trimmed() + n.compra.xCont.trimmed()).isEmpty(),
         "762-Rejeição: NFC-e com dados de compras (Empenho, Pedido, Contrato)");
    v.Se(!Branco(n.cana.safra) || !Branco(n.cana.ref) || n.cana.fordia.Count() > 0 || n.cana.deduc.Count() > 0,
         "763-Rejeição: NFC-e com dados de aquisição de Cana");
}

} // namespace kalvo::nfe::regras
