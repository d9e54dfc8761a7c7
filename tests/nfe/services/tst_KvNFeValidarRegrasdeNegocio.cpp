/*
 * Alters a valid note in one respect per table row, runs the business rules over it and compares
 * the whole error text, so an extra, missing or reordered message fails like a wrong one. A row
 * picks NFC-e or NF-e, its function changes the note or the checking context held by Conferencia,
 * and Esperado builds the text that Erros must return. The helpers move dependent fields together
 * so that only the intended rules trip. The remaining tests cover a validator used twice, an empty
 * model and the merging of several notes' errors.
 */
#include "NotasValidas.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace kalvo;
using namespace kalvo::nfe;
using teste::Conferencia;

// Messages expected more than once: k725, k786 and k509 serve several rows, and k871 stands twice
// in a single row because the rule reports each payment.
const char* const k725 = "725-Rejeição: NFC-e com CFOP inválido [nItem: 1]";
const char* const k786 = "786-Rejeição: NFC-e de entrega a domicílio sem dados do Transportador";
const char* const k871 = "871-Rejeição: O campo Meio de Pagamento deve ser preenchido com a opção Sem Pagamento";
const char* const k509 =
    "509-Rejeição: Informado código de município diferente de \"9999999\" para operação com o exterior";

// Composes the report as the validator lays it out: a header line, then each message, with CR LF
// after every line including the last. An empty list gives an empty string and not a lone header,
// because a note that passes reports nothing.
QString Esperado(const std::vector<const char*>& mensagens)
{
    if (mensagens.empty())
        return {};
    // The header carries the note's nNF, as the tests below show with 0 for an empty model and 101
    // after a renumbering. It is fixed at 100 here, so a row that changed nNF would fail on the
    // header alone.
    QString r = QStringLiteral("Erro(s) nas Regras de negócios da NF-e: 100\r\n");
    for (const char* m : mensagens)
        r += QString::fromUtf8(m) + QStringLiteral("\r\n");
    return r;
}

// The sale's single item and what it is paid, with the totals kept in step.
void Valor(TNFe& n, int produto, int pago, int troco)
{
    // Item, product total and note total move together; if one lagged behind, messages 564 or 610
    // would join the payment message under test.
    n.Det.Items(0).Prod.vProd = Currency::FromInt(produto);
    n.Total.ICMSTot.vProd = Currency::FromInt(produto);
    n.Total.ICMSTot.vNF = Currency::FromInt(produto);
    // The balance is paid minus change against the note total: 50 paid with 5 change settles 45,
    // change of 0 gives 866, change of 3 gives 869, and 40 paid gives 865.
    n.pag.Items(0).vPag = Currency::FromInt(pago);
    n.pag.vTroco = Currency::FromInt(troco);
}

// Sets the emission type, the reason and the entry time as a group, since dhCont under normal
// emission gives 556 and a missing reason gives 557. It overwrites xJust and dhCont, so a row that
// wants other values must change them after this call.
void Contingencia(Conferencia& c)
{
    c.nfe.Ide.tpEmis = TKvTipoEmissao::teOffLine;
    c.nfe.Ide.xJust = QStringLiteral("SEM ACESSO A INTERNET NO MOMENTO");
    c.nfe.Ide.dhCont = c.nfe.Ide.dEmi;
}

// Leaves the carrier with a name but no CNPJCPF, so used alone as a row's function it is expected
// to end in k786; a row that wants a valid delivery has to add the document number.
void Entrega(Conferencia& c)
{
    c.nfe.Ide.indPres = TPresencaComprador::pcEntregaDomicilio;
    c.nfe.Dest.EnderDest.xLgr = QStringLiteral("RUA DO CLIENTE");
    c.nfe.Transp.Transporta.xNome = QStringLiteral("ENTREGAS RAPIDAS");
}

// Two shares are fixed at 60 and 30, so only a gnI of 10 closes the sum at 100. With 9,9999 the
// sum is 99.9999 and 855 is expected, which means the rule grants no tolerance even in the fourth
// decimal. The value comes as text with a decimal comma, avoiding a trip through floating point.
void GLP(Conferencia& c, const char* gnI)
{
    TProd& p = c.nfe.Det.Items(0).Prod;
    p.comb.cProdANP = 210203001;
    p.uTrib = QStringLiteral("kg");
    p.comb.pGLP = Currency::FromInt(60);
    p.comb.pGNn = Currency::FromInt(30);
    p.comb.pGNi = Currency::FromString(QString::fromUtf8(gnI));
}

// Appends an instalment of 5 that falls due the given number of days after emission; a negative
// number puts it before. The order of calls is the order in which the due dates are compared by
// rule 867.
void Parcela(TNFe& n, const char* numero, int dias)
{
    TDupCollectionItem& d = n.Cobr.Dup.New();
    d.nDup = QString::fromUtf8(numero);
    d.dVenc = n.Ide.dEmi.date().addDays(dias);
    d.vDup = Currency::FromInt(5);
}

// The reference is made through the item, not through the note's header. mid(3) drops the NFe
// prefix of the ID and leaves the bare key. The payment is untouched, so the caller must set
// fpSemPagamento or expect 871.
void Devolucao(Conferencia& c)
{
    c.nfe.Ide.finNFe = TFinalidadeNFe::fnDevolucao;
    c.nfe.Det.Items(0).DFeReferenciado.chaveAcesso = c.nfe.infNFe.ID.mid(3);
}

// The state is stored exactly as given, which lets a row pass "ex" and show that the comparison
// with EX ignores case.
void Destinatario(Conferencia& c, const char* uf, int cMun)
{
    c.nfe.Dest.EnderDest.UF = QString::fromUtf8(uf);
    c.nfe.Dest.EnderDest.cMun = cMun;
}

// Base 10 and rate 18 are fixed, so the right tax is 10 * 18 / 100 = 1.80 and only the value
// passed in can be wrong; 1,82 is expected to give 528.
void Icms(Conferencia& c, const char* vICMS)
{
    TICMS& icms = c.nfe.Det.Items(0).Imposto.ICMS;
    icms.CST = TCSTIcms::cst00;
    icms.vBC = Currency::FromInt(10);
    icms.pICMS = Currency::FromInt(18);
    icms.vICMS = Currency::FromString(QString::fromUtf8(vICMS));
    // The totals copy the item's figures even when the tax is deliberately wrong, so item and
    // totals agree and 528 is the only message.
    c.nfe.Total.ICMSTot.vBC = icms.vBC;
    c.nfe.Total.ICMSTot.vICMS = icms.vICMS;
}

// Works on any TLocal, so pickup and delivery places share it while each has its own message
// codes.
void Local(TLocal& l, const char* uf, const char* xMun, int cMun)
{
    l.UF = QString::fromUtf8(uf);
    l.xMun = QString::fromUtf8(xMun);
    l.cMun = cMun;
}

struct Caso {
    const char* nome;
    bool nfce;
    // A plain function pointer, so a lambda in the table cannot capture anything; whatever it
    // changes has to be reached through the Conferencia argument.
    void (*mudar)(Conferencia&);
    // Listed in the order in which the validator reports them. An empty list means the note must
    // pass.
    std::vector<const char*> esperado;
};

// The first two rows leave the notes untouched and serve as the baseline: if they fail, the other
// rows prove nothing about their own rule. Many refused cases sit beside an accepted neighbour to
// fix the exact limit. Rows do not depend on each other, so they can be added or moved freely.
const Caso casos[] = {
    {"NFC-e valida", true, [](Conferencia&) {}, {}},
    {"NF-e valida", false, [](Conferencia&) {}, {}},

    // the checker and the document rules
    {"emitente sem IE",
     true,
     [](Conferencia& c) { c.nfe.Emit.IE.clear(); },
     {"229-Rejeição: IE do emitente não informada", "209-Rejeição: IE do emitente inválida "}},
    {"emitente de SP na UF 41",
     true,
     [](Conferencia& c) { c.codigoUF = 41; },
     {"226-Rejeição: Código da UF do Emitente diverge da UF autorizadora"}},
    {"emissao normal com dhCont",
     true,
     [](Conferencia& c) { c.nfe.Ide.dhCont = c.nfe.Ide.dEmi; },
     {"556-Justificativa de entrada em contingência não deve ser informada para tipo de emissão normal"}},
    {"contingencia horas depois, no mesmo dia",
     true,
     [](Conferencia& c) {
         Contingencia(c);
         // Accepted although later than the emission, whereas a full day later is refused, so the
         // rule compares dates and not times. The five hours must not cross midnight or the row
         // would turn into the next one.
         c.nfe.Ide.dhCont = c.nfe.Ide.dEmi.addSecs(5 * 3600);
     },
     {}},
    {"contingencia no dia seguinte",
     true,
     [](Conferencia& c) {
         Contingencia(c);
         // One whole day is the smallest shift certain to change the date whatever the emission
         // time, hence 558.
         c.nfe.Ide.dhCont = c.nfe.Ide.dEmi.addDays(1);
     },
     {"558-Rejeição: Data de entrada em contingência posterior a data de recebimento"}},
    {"contingencia sem justificativa",
     true,
     [](Conferencia& c) {
         Contingencia(c);
         // Cleared after Contingencia, which would otherwise fill the reason in again.
         c.nfe.Ide.xJust.clear();
     },
     {"557-A Justificativa de entrada em contingência deve ser informada"}},

    {"chave com digito errado",
     true,
     [](Conferencia& c) {
         // A reference, so the altered character is written into the note itself.
         QString& id = c.nfe.infNFe.ID;
         // The last character is the check digit. Turning 0 into 1 and anything else into 0 always
         // yields a different digit, so the row holds whatever key the fixture composes.
         id[id.size() - 1] = id.back() == u'0' ? u'1' : u'0';
     },
     {"253-Rejeição: Digito Verificador da chave de acesso composta inválida"}},
    {"codigo numerico igual ao numero",
     true,
     [](Conferencia& c) {
         // The note is number 100, and a numeric code equal to that number is refused.
         c.nfe.Ide.cNF = 100;
         // The key contains this code, so it is composed again after the change; otherwise key and
         // fields would disagree and 897 might not come alone.
         teste::PreencherChave(c.nfe);
     },
     {"897-Rejeição: Código numérico em formato inválido "}},
    {"SVC sem a contingencia configurada",
     false,
     [](Conferencia& c) { c.nfe.Ide.tpEmis = TKvTipoEmissao::teSVCAN; },
     {"570-Rejeição: Tipo de Emissão 3, 6 ou 7 só é válido nas contingências SCAN/SVC"}},
    {"SVC configurada, nota normal",
     false,
     [](Conferencia& c) { c.tpEmis = 6; },
     {"713-Rejeição: Tipo de Emissão diferente de 6 ou 7 para contingência da SVC acessada"}},
    {"IE do emitente invalida",
     true,
     [](Conferencia& c) { c.nfe.Emit.IE = QStringLiteral("123456789"); },
     {"209-Rejeição: IE do emitente inválida "}},
    {"retirada no exterior", false, [](Conferencia& c) { Local(c.nfe.Retirada, "EX", "BUENOS AIRES", 9999999); }, {}},
    {"retirada no exterior com municipio do pais",
     false,
     [](Conferencia& c) { Local(c.nfe.Retirada, "ex", "BUENOS AIRES", 3550308); },
     {"513-Rejeição: Código Município do Local de Retirada deve ser 9999999 para UF retirada = \"EX\"",
      "277-Rejeição: Código Município do Local de Retirada: difere da UF do Local de Retirada"}},
    {"retirada em SP com municipio do PR",
     false,
     [](Conferencia& c) { Local(c.nfe.Retirada, "SP", "CURITIBA", 4106902); },
     {"277-Rejeição: Código Município do Local de Retirada: difere da UF do Local de Retirada"}},
    {"entrega com digito errado",
     false,
     [](Conferencia& c) { Local(c.nfe.Entrega, "SP", "SAO PAULO", 3550309); },
     {"278-Rejeição: Código Município do Local de Entrega: dígito inválido"}},

    // NFC-e
    {"NFC-e para contribuinte",
     true,
     [](Conferencia& c) { c.nfe.Dest.indIEDest = TindIEDest::inContribuinte; },
     {"789-Rejeição: NFC-e para destinatário contribuinte de ICMS"}},
    {"NFC-e com frete",
     true,
     [](Conferencia& c) { c.nfe.Transp.modFrete = TModalidadeFrete::mfContaEmitente; },
     {"753-Rejeição: NFC-e com Frete"}},
    {"NFC-e 11 minutos atrasada",
     true,
     [](Conferencia& c) { c.agora = c.nfe.Ide.dEmi.addSecs(11 * 60); },
     {"704-Rejeição: NFC-e com Data-Hora de emissão atrasada"}},
    {"NFC-e 10 minutos atrasada", true, [](Conferencia& c) { c.agora = c.nfe.Ide.dEmi.addSecs(10 * 60); }, {}},
    {"NFC-e off-line 11 minutos atrasada",
     true,
     [](Conferencia& c) {
         Contingencia(c);
         // The same 11 minutes cost an on-line NFC-e message 704, while exactly 10 are still
         // accepted; off-line emission lifts that limit.
         c.agora = c.nfe.Ide.dEmi.addSecs(11 * 60);
     },
     {}},
    {"entrega com transportador sem CNPJ", true, Entrega, {k786}},
    {"entrega com transportador sem nome nem CNPJ",
     true,
     [](Conferencia& c) {
         Entrega(c);
         // Still k786 and nothing more: with the document number missing, the carrier's name makes
         // no difference to the result.
         c.nfe.Transp.Transporta.xNome.clear();
     },
     {k786}},
    {"entrega com transportador completo",
     true,
     [](Conferencia& c) {
         Entrega(c);
         // The document number is the only difference from the row that uses Entrega alone, and it
         // is enough to make the note pass.
         c.nfe.Transp.Transporta.CNPJCPF = QStringLiteral("11444777000161");
     },
     {}},
    {"transportador sem entrega",
     true,
     [](Conferencia& c) { c.nfe.Transp.Transporta.xNome = QStringLiteral("ENTREGAS RAPIDAS"); },
     {"754-Rejeição: NFC-e com dados do Transportador"}},
    {"NFC-e sem pagamentos",
     true,
     [](Conferencia& c) { c.nfe.pag.Clear(); },
     {"769-Rejeição: NFC-e deve possuir o grupo de Formas de Pagamento",
      "865-Rejeição: Total dos pagamentos menor que o total da nota"}},
    {"NFC-e sem pagamento informado",
     true,
     [](Conferencia& c) { c.nfe.pag.Items(0).tPag = TTipoPagamento::fpSemPagamento; },
     {"899-Rejeição: Informado incorretamente o campo meio de pagamento"}},

    // items
    {"CST 51 na NFC-e",
     true,
     [](Conferencia& c) { c.nfe.Det.Items(0).Imposto.ICMS.CST = TCSTIcms::cst51; },
     {"766-Rejeição: NFC-e Item com CST indevido [nItem: 1]", "740-Rejeição: NFC-e com CST 51-Diferimento [nItem: 1]"}},
    {"CFOP 510", true, [](Conferencia& c) { c.nfe.Det.Items(0).Prod.CFOP = QStringLiteral("510"); }, {k725}},
    {"CFOP 1", true, [](Conferencia& c) { c.nfe.Det.Items(0).Prod.CFOP = QStringLiteral("1"); }, {k725}},
    {"CFOP vazio", true, [](Conferencia& c) { c.nfe.Det.Items(0).Prod.CFOP.clear(); }, {k725}},
    {"CFOP XXXX", true, [](Conferencia& c) { c.nfe.Det.Items(0).Prod.CFOP = QStringLiteral("XXXX"); }, {k725}},
    {"CFOP 5405", true, [](Conferencia& c) { c.nfe.Det.Items(0).Prod.CFOP = QStringLiteral("5405"); }, {}},
    {"NCM incompleto",
     true,
     [](Conferencia& c) { c.nfe.Det.Items(0).Prod.NCM = QStringLiteral("2202"); },
     {"777-Rejeição: Obrigatória a informação do NCM completo [nItem: 1]"}},
    {"ICMS de 18% sobre 10,00", false, [](Conferencia& c) { Icms(c, "1,80"); }, {}},
    {"ICMS 2 centavos acima",
     false,
     [](Conferencia& c) { Icms(c, "1,82"); },
     {"528-Rejeição: Valor do ICMS difere do produto BC e Alíquota [nItem: 1]"}},
    {"lote fabricado depois da emissao",
     false,
     [](Conferencia& c) {
         TRastroCollectionItem& r = c.nfe.Det.Items(0).Prod.rastro.New();
         // Made the day after emission and expiring on the emission day, the batch breaks two
         // rules at once: made too late (877) and expired before it was made (870).
         r.dFab = c.nfe.Ide.dEmi.date().addDays(1);
         r.dVal = c.nfe.Ide.dEmi.date();
     },
     {"877-Rejeição: Data de fabricação maior que a data de processamento [nItem: 1]",
      "870-Rejeição: Data de validade incompatível com data de fabricação [nItem: 1]"}},
    {"CFOP errado no segundo item",
     true,
     [](Conferencia& c) {
         // The fault sits in the second item so that the suffix [nItem: 2] proves the message
         // names the offending item and not the first.
         teste::NovoItem(c.nfe, 2).Prod.CFOP = QStringLiteral("6102");
         // Both codes are filled together, because one without the other brings 885 or 886 and an
         // empty cEAN brings 889.
         c.nfe.Det.Items(1).Prod.cEAN = c.nfe.Det.Items(1).Prod.cEANTrib = QStringLiteral("SEM GTIN");
         // Two items of 10 make 20, and products, note and payment must all follow or the total
         // and payment rules would add their own messages.
         c.nfe.Total.ICMSTot.vProd = c.nfe.Total.ICMSTot.vNF = c.nfe.pag.Items(0).vPag = Currency::FromInt(20);
     },
     {"725-Rejeição: NFC-e com CFOP inválido [nItem: 2]"}},
    {"GTIN do produto sem o da unidade tributavel",
     true,
     [](Conferencia& c) { c.nfe.Det.Items(0).Prod.cEAN = QStringLiteral("7891000315507"); },
     {"885-Rejeição: GTIN informado, mas não informado o GTIN da unidade tributável [nItem: 1]"}},
    {"GTIN vazio",
     true,
     [](Conferencia& c) { c.nfe.Det.Items(0).Prod.cEAN.clear(); },
     {"889-Rejeição: Obrigatória a informação do GTIN para o produto [nItem: 1]"}},
    {"GTIN so da unidade tributavel",
     true,
     [](Conferencia& c) {
         c.nfe.Det.Items(0).Prod.cEAN.clear();
         // Two messages are due here: the taxable unit has a code that the product lacks (886),
         // and the product's own code is empty (889).
         c.nfe.Det.Items(0).Prod.cEANTrib = QStringLiteral("7891000315507");
     },
     {"886-Rejeição: GTIN da unidade tributável informado, mas não informado o GTIN [nItem: 1]",
      "889-Rejeição: Obrigatória a informação do GTIN para o produto [nItem: 1]"}},
    {"GLP 60, 30 e 10", true, [](Conferencia& c) { GLP(c, "10"); }, {}},
    {"GLP 60, 30 e 9,9999",
     true,
     [](Conferencia& c) { GLP(c, "9,9999"); },
     {"855-Rejeição: Somatório percentuais de GLP derivado do petróleo, GLGNn e GLGNi diferente de 100 [nItem: 1]"}},

    // totals and payments
    {"servico somado aos produtos",
     true,
     [](Conferencia& c) { c.nfe.Det.Items(0).Prod.NCM = QStringLiteral("00"); },
     {"564-Rejeição: Total do Produto / Serviço difere do somatório dos itens",
      "610-Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF."}},
    {"servico fora dos produtos",
     true,
     [](Conferencia& c) {
         // An NCM of 00 makes the item count as a service, so its 10 must leave the product total;
         // the row before keeps it there and gets 564 and 610.
         c.nfe.Det.Items(0).Prod.NCM = QStringLiteral("00");
         c.nfe.Total.ICMSTot.vProd = Currency();
         // The 10 moves from vProd to vServ and vNF is left alone, since products 0 plus services
         // 10 still make 10.
         c.nfe.Total.ISSQNtot.vServ = Currency::FromInt(10);
     },
     {}},
    {"vNF com o ICMS desonerado",
     true,
     [](Conferencia& c) {
         // Item and total carry the same relief of 1 while vNF stays at 10 rather than dropping to
         // 9, and the note must still pass.
         c.nfe.Det.Items(0).Imposto.ICMS.vICMSDeson = Currency::FromInt(1);
         c.nfe.Total.ICMSTot.vICMSDeson = Currency::FromInt(1);
     },
     {}},
    {"pago 50 de 45 com troco 5", true, [](Conferencia& c) { Valor(c.nfe, 45, 50, 5); }, {}},
    {"pago 50 de 45 sem troco",
     true,
     [](Conferencia& c) { Valor(c.nfe, 45, 50, 0); },
     {"866-Rejeição: Ausência de troco quando o valor dos pagamentos informados for maior que o total da nota"}},
    {"pago 50 de 45 com troco 3",
     true,
     [](Conferencia& c) { Valor(c.nfe, 45, 50, 3); },
     {"869-Rejeição: Valor do troco incorreto"}},
    {"pago 40 de 45",
     true,
     [](Conferencia& c) { Valor(c.nfe, 45, 40, 0); },
     {"865-Rejeição: Total dos pagamentos menor que o total da nota"}},
    {"vNF acima dos itens",
     false,
     [](Conferencia& c) { c.nfe.Total.ICMSTot.vNF = Currency::FromInt(11); },
     {"610-Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF."}},
    {"importacao com vNF acima dos itens",
     false,
     [](Conferencia& c) {
         // With an import CFOP, vNF of 11 over items of 10 is accepted; the same difference under
         // the usual CFOP gives 610 in the row above.
         c.nfe.Det.Items(0).Prod.CFOP = QStringLiteral("3102");
         c.nfe.Total.ICMSTot.vNF = Currency::FromInt(11);
     },
     {}},

    // NF-e
    {"parcela vencida antes da emissao",
     false,
     [](Conferencia& c) { Parcela(c.nfe, "001", -1); },
     {"894-Rejeição: Data de vencimento da parcela não informada ou menor que Data de Emissão",
      "867-Rejeição: Data de vencimento da parcela não informada ou menor que a Data de vencimento da parcela "
      "anterior"}},
    {"parcelas abaixo do liquido da fatura",
     false,
     [](Conferencia& c) {
         // The two instalments of 5 add up to 10 against a net of 20, which gives 851. The other
         // instalment rows leave the invoice unset and expect no such message.
         c.nfe.Cobr.Fat.vOrig = c.nfe.Cobr.Fat.vLiq = Currency::FromInt(20);
         // Due after 10 and then 20 days, so the dates rise and neither 894 nor 867 mixes in.
         Parcela(c.nfe, "001", 10);
         Parcela(c.nfe, "002", 20);
     },
     {"851-Rejeição: Soma do valor das parcelas difere do Valor Líquido da Fatura"}},
    {"operacao interna pela internet para o RJ",
     false,
     [](Conferencia& c) {
         // The city code belongs to RJ, so state and city agree and the only conflict left is an
         // internal, remote sale to another state.
         Destinatario(c, "RJ", 3304557);
         c.nfe.Ide.indPres = TPresencaComprador::pcInternet;
     },
     {"773-Rejeição: Operação Interna e UF de destino difere da UF do emitente - não presencial"}},
    {"NF-e sem pagamentos",
     false,
     [](Conferencia& c) { c.nfe.pag.Clear(); },
     {"769-Rejeição: NF-e deve possuir o grupo de Formas de Pagamento"}},
    {"segunda parcela antes da primeira",
     false,
     [](Conferencia& c) {
         // Both dates lie after the emission, which keeps 894 out; 10 days following 30 breaks
         // only the ascending order.
         Parcela(c.nfe, "001", 30);
         Parcela(c.nfe, "002", 10);
     },
     {"867-Rejeição: Data de vencimento da parcela não informada ou menor que a Data de vencimento da parcela "
      "anterior"}},
    {"parcela sem numero",
     false,
     [](Conferencia& c) { Parcela(c.nfe, "", 30); },
     {"857-Rejeição: Número da parcela inválido ou não informado"}},
    {"devolucao com item que referencia a nota",
     false,
     [](Conferencia& c) {
         Devolucao(c);
         // A return must be marked as having no payment, otherwise 871 is reported.
         c.nfe.pag.Items(0).tPag = TTipoPagamento::fpSemPagamento;
     },
     {}},
    {"devolucao sem referencia",
     false,
     [](Conferencia& c) {
         // The purpose is set by hand because Devolucao would also add the reference whose absence
         // is being tested.
         c.nfe.Ide.finNFe = TFinalidadeNFe::fnDevolucao;
         c.nfe.pag.Items(0).tPag = TTipoPagamento::fpSemPagamento;
     },
     {"321-Rejeição: NF-e devolução não possui NF referenciada"}},
    {"devolucao paga em dinheiro duas vezes",
     false,
     [](Conferencia& c) {
         Devolucao(c);
         c.nfe.pag.Items(0).vPag = Currency::FromInt(5);
         // 5 and 5 still pay the total of 10, so no payment total rule fires and k871 comes once
         // for each of the two payments.
         c.nfe.pag.New().vPag = Currency::FromInt(5);
     },
     {k871, k871}},
    {"exterior com municipio do pais", false, [](Conferencia& c) { Destinatario(c, "EX", 3550308); }, {k509}},
    {"exterior em minusculas", false, [](Conferencia& c) { Destinatario(c, "ex", 3550308); }, {k509}},
    {"exterior com 9999999", false, [](Conferencia& c) { Destinatario(c, "EX", 9999999); }, {}},
    {"municipio do pais com digito errado", false, [](Conferencia& c) { Destinatario(c, "SP", 3550309); }, {}},
};

TEST(ValidarRegras, CadaRegraComSuaMensagem)
{
    for (const Caso& caso : casos) {
        // All rows share the same assertions, so the trace is what names the row in a failure.
        SCOPED_TRACE(caso.nome);
        // A new fixture for each row keeps one row's changes from reaching the next.
        Conferencia c(caso.nfce);
        caso.mudar(c);
        // Starts as false, so a row that must pass fails if the call never sets it.
        bool passou = false;
        EXPECT_EQ(c.Erros(&passou), Esperado(caso.esperado));
        // Read after the call that fills it. The verdict has to agree with the text: it passes
        // exactly when no message is expected.
        EXPECT_EQ(passou, caso.esperado.empty());
    }
}

// Runs one validator twice. It sees the correction made to c.nfe after its construction, so it
// works on that note and not on a copy, and the second run has to drop the messages of the first.
TEST(ValidarRegras, CadaVerificacaoComecaDoZero)
{
    Conferencia c;
    c.nfe.Emit.IE.clear();
    TNFeValidarRegras r(c.nfe);
    // Without a Conferencia to run the check, the test must hand over the environment and state
    // code itself before Validar.
    r.Ambiente = c.ambiente;
    r.CodigoUF = c.codigoUF;
    EXPECT_FALSE(r.Validar(c.agora));
    // ISENTO counts as a valid registration, so nothing else needs correcting for the second run
    // to pass.
    c.nfe.Emit.IE = QStringLiteral("ISENTO");
    EXPECT_TRUE(r.Validar(c.agora));
    EXPECT_EQ(r.Erros, QString());
}

TEST(ValidarRegras, ModeloVazioDizOQueFalta)
{
    TNFe vazia;
    TNFeValidarRegras r(vazia);
    EXPECT_FALSE(r.Validar(QDateTime(QDate(2026, 12, 15), QTime(10, 30))));
    // An empty model has number 0, and the header still appears.
    EXPECT_TRUE(r.Erros.startsWith(QStringLiteral("Erro(s) nas Regras de negócios da NF-e: 0\r\n")));
    // The leading CR LF ties each code to the start of a line, so the same digits inside another
    // message do not count. Only presence is checked; further messages may appear.
    for (const char* falta : {"228-", "701-", "897-", "253-", "270-", "207-", "229-"})
        EXPECT_TRUE(r.Erros.contains(QStringLiteral("\r\n") + QString::fromUtf8(falta))) << falta;
}

// Notes a and b share number and fault, so their texts are identical and must be added once. The
// third note has its own number and fault and must be kept.
TEST(ValidarRegras, DuasNotasComAMesmaFalhaListamUmaVez)
{
    Conferencia a, b, outra;
    a.nfe.Emit.IE.clear();
    b.nfe.Emit.IE.clear();
    outra.nfe.Ide.nNF = 101;
    // The key holds the note number and is composed again so that the CFOP is the note's only
    // fault.
    teste::PreencherChave(outra.nfe);
    outra.nfe.Det.Items(0).Prod.CFOP = QStringLiteral("510");

    QString erros;
    for (const Conferencia* c : {&a, &b, &outra})
        AcrescentarErrosRegras(erros, c->Erros());
    const QString daOutra = outra.Erros();
    EXPECT_TRUE(daOutra.startsWith(QStringLiteral("Erro(s) nas Regras de negócios da NF-e: 101\r\n")));
    // Each text already ends in CR LF and gets one more when added, which leaves a blank line
    // after each note's block.
    EXPECT_EQ(erros, a.Erros() + QStringLiteral("\r\n") + daOutra + QStringLiteral("\r\n"));
}

} // namespace
