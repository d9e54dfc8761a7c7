// Parties and places of the NF-e writer: issuer, tax-office issue, recipient, pick-up and
// delivery places and the parties allowed to fetch the document.

#include "nfe/model/KvNFeXmlWriter.h"
#include "nfe/model/KvNFeXmlEscritaApoio.h"

#include "dfe/codes/KvDFeConversao.h"
#include "dfe/codes/KvDFeMunicipios.h"
#include "dfe/codes/KvDFeUtil.h"
#include "dfe/codes/KvDFeValidacoes.h"
#include "dfe/xml/KvXmlDocument.h"
#include "dfe/codes/dfeConversao.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeConversao.h"

namespace kalvo::nfe {

namespace {

using namespace escrita;

// Writes the parties and places of the document as separate nodes, which the caller attaches.
// Addresses go through AjustarEnderecoMunicipio, and the adjusted city code, city name and state
// are what gets written and checked, while the address in the model stays as it was. Invalid
// values raise alerts and the node is still completed. GerarDest does change the model, in the
// recipient's name and tax indicator, and its registration check relies on the state handed back
// by GerarEnderDest.
const QString cIsento = QStringLiteral("ISENTO");
const QString cNomeHomologacao = QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
constexpr int cMaxAutXML = 10;
constexpr int cBrasil = 1058;
constexpr int cMunicipioExterior = 9999999;

// Adds EX to the state codes, because AjustarEnderecoMunicipio puts EX in every address outside
// Brazil.
bool UFValida(const QString& UF)
{
    return UF == QLatin1String("EX") || ValidarSiglaUF(UF);
}

} // namespace

// Returns the city code, city name and state to be written, working on a copy. The foreign
// replacement is unconditional; the lookups after it depend on the option NormatizarMunicipios.
TNFeXmlWriter::TMunicipioEndereco TNFeXmlWriter::AjustarEnderecoMunicipio(int cMun, const QString& xMun,
                                                                           const QString& UF, int cPais)
{
    TMunicipioEndereco r{cMun, xMun, UF};
    // A country of 0 means none was given and counts as Brazil, so the address keeps its values.
    // Any other code than 1058 replaces all three fields, whatever the address holds.
    if (cPais != 0 && cPais != cBrasil)
        r = {cMunicipioExterior, QStringLiteral("EXTERIOR"), QStringLiteral("EX")};
    const TNFeXmlWriterOptions& op = Opcoes();
    if (!op.NormatizarMunicipios)
        return r;
    // Fills in the missing half of the pair: {0, "Campinas", "SP"} has its code looked up by name
    // and state, {3509502, "", "SP"} has its name filled in through the last argument. If both are
    // present nothing changes. The two tests for the foreign values keep such addresses out of the
    // lookups.
    if (r.cMun == 0 && r.xMun != QLatin1String("EXTERIOR"))
        r.cMun = BuscarCodigoMunicipio(r.xMun, r.UF, op.PathArquivoMunicipios);
    else if (r.xMun.isEmpty() && r.cMun != cMunicipioExterior)
        BuscarMunicipioPorCodigo(r.cMun, r.UF, op.PathArquivoMunicipios, r.xMun);
    return r;
}

// Only a code outside the list whose check digit still fits is flagged: such a code (0
// included) looks deliberate but the authority refuses it.
void TNFeXmlWriter::ValidarPais(const QString& ID, int cPais)
{
    if (ValidarCodigoPais(cPais) == 0)
        RegistrarAlerta(ID, "cPais", "Código do País", cConteudoInvalido);
}

TKvXmlNode* TNFeXmlWriter::GerarEmit()
{
    const TEmit& em = FNFe.Emit;
    TKvXmlNode* no = CriarElemento(QStringLiteral("emit"));
    Anexar(no, GerarCampoCNPJCPF("C02", "C02a", em.CNPJCPF));
    Anexar(no, GerarCampo(TC::tcStr, "C03", "xNome", 2, 60, 1, em.xNome, "Razão social ou Nome"));
    Anexar(no, GerarCampo(TC::tcStr, "C04", "xFant", 1, 60, 0, em.xFant, "Nome fantasia"));
    Anexar(no, GerarEnderEmit());
    // The literal has to skip ApenasDigitos, which would reduce it to an empty text. The
    // comparison is exact, so another spelling such as "isento" is treated like a number and loses
    // all its letters.
    if (em.IE == cIsento)
        Anexar(no, GerarCampo(TC::tcStr, "C17", "IE", 0, 14, 1, em.IE, "Inscrição Estadual"));
    else
        Anexar(no, GerarCampo(TC::tcStr, "C17", "IE", 0, 14, 0, ApenasDigitos(em.IE), "Inscrição Estadual"));
    // Documents issued by the tax office itself (peAvulsaFisco) are exempt from this check. For
    // the others an empty registration gets its own message, and a filled one is tested against
    // the state of FNFe.Ide.cUF, not against the state in the address.
    if (Opcoes().ValidarInscricoes && FNFe.Ide.procEmi != TKvProcessoEmissao::peAvulsaFisco) {
        if (em.IE.isEmpty())
            RegistrarAlerta("C17", "IE", "Inscrição Estadual", QStringLiteral("Nenhum valor informado"));
        else if (!InscricaoEstadualValida(em.IE, dfeConversao::CodigoUFParaSigla(FNFe.Ide.cUF)))
            RegistrarAlerta("C17", "IE", "Inscrição Estadual", cConteudoInvalido);
    }
    Anexar(no, GerarCampo(TC::tcStr, "C18", "IEST", 2, 14, 0, em.IEST, "Inscrição Estadual do Substituto tributário"));
    Anexar(no, GerarCampo(TC::tcStr, "C19", "IM", 1, 15, 0, em.IM, "Inscrição Municipal"));
    // The CNAE accompanies the municipal registration; without an IM it is not written even if the
    // model has one.
    if (!em.IM.isEmpty())
        Anexar(no, GerarCampo(TC::tcStr, "C20", "CNAE", 7, 7, 0, em.CNAE,
                              "Classificação Nacional de Atividades Econômicas"));
    // The small margin absorbs rounding in the floating-point version, so that a 2.00 held as
    // slightly less still counts as 2.00.
    if (FNFe.infNFe.Versao >= 2.00 - 0.0001)
        Anexar(no, GerarCampo(TC::tcStr, "C21", "CRT", 1, 1, 1, CRTParaCodigo(em.CRT), "Código de Regime Tributário"));
    Anexar(no, GerarCampo(TC::tcStr, "C22", "ISUFEmit", 8, 9, 0, em.ISUFEmit, "Inscrição do emitente da Suframa"));
    return no;
}

TKvXmlNode* TNFeXmlWriter::GerarEnderEmit()
{
    const TenderEmit& e = FNFe.Emit.EnderEmit;
    // The country is fixed to Brazil, so the foreign replacement cannot happen for the issuer;
    // cPais below is written from the same constant and not from the model.
    const TMunicipioEndereco m = AjustarEnderecoMunicipio(e.cMun, e.xMun, e.UF, cBrasil);
    TKvXmlNode* no = CriarElemento(QStringLiteral("enderEmit"));
    Anexar(no, GerarCampo(TC::tcStr, "C06", "xLgr", 2, 60, 1, e.xLgr, "Logradouro"));
    Anexar(no, GerarCampo(TC::tcStr, "C07", "nro", 1, 60, 1, AjustarNumeroEndereco(Opcoes().AjustarTagNro, e.nro),
                          "Número do Logradouro"));
    Anexar(no, GerarCampo(TC::tcStr, "C08", "xCpl", 1, 60, 0, e.xCpl, "Complemento"));
    Anexar(no, GerarCampo(TC::tcStr, "C09", "xBairro", 2, 60, 1, e.xBairro, "Bairro"));
    Anexar(no, GerarCampo(TC::tcInt, "C10", "cMun", 1, 7, 1, m.cMun, "Código IBGE do município"));
    // Checks the adjusted code, so a code found by the lookup raises no alert about the one
    // missing in the model.
    if (!ValidarCodigoMunicipio(m.cMun))
        RegistrarAlerta("C10", "cMun", "Código IBGE do município", cConteudoInvalido);
    Anexar(no, GerarCampo(TC::tcStr, "C11", "xMun", 2, 60, 1, m.xMun, "Nome do município"));
    Anexar(no, GerarCampo(TC::tcStr, "C12", "UF", 2, 2, 1, m.UF, "Sigla da UF"));
    if (!UFValida(m.UF))
        RegistrarAlerta("C12", "UF", "Sigla da UF", cConteudoInvalido);
    Anexar(no, GerarCampo(TC::tcInt, "C13", "CEP", 8, 8, 1, e.CEP, "CEP"));
    Anexar(no, GerarCampo(TC::tcInt, "C14", "cPais", 4, 4, 0, cBrasil, "Código do País"));
    Anexar(no, GerarCampo(TC::tcStr, "C15", "xPais", 1, 60, 0, e.xPais, "Nome do País"));
    Anexar(no, GerarCampo(TC::tcStr, "C16", "fone", 6, 14, 0, ApenasDigitos(e.fone), "Telefone"));
    return no;
}

TKvXmlNode* TNFeXmlWriter::GerarAvulsa()
{
    const TAvulsa& a = FNFe.Avulsa;
    TKvXmlNode* no = CriarElemento(QStringLiteral("avulsa"));
    Anexar(no, GerarCampo(TC::tcStr, "D02", "CNPJ", 14, 14, 1, a.CNPJ, "CNPJ(MF)"));
    Anexar(no, GerarCampo(TC::tcStr, "D03", "xOrgao", 1, 60, 1, a.xOrgao, "Orgão emitente"));
    Anexar(no, GerarCampo(TC::tcStr, "D04", "matr", 1, 60, 1, a.matr, "Matrícula do agente"));
    Anexar(no, GerarCampo(TC::tcStr, "D05", "xAgente", 1, 60, 1, a.xAgente, "Nome do agente"));
    Anexar(no, GerarCampo(TC::tcStr, "D06", "fone", 6, 14, 0, ApenasDigitos(a.fone), "Telefone"));
    Anexar(no, GerarCampo(TC::tcStr, "D07", "UF", 2, 2, 1, a.UF, "Sigla da UF"));
    // Uses ValidarSiglaUF directly, without the EX exception of UFValida, because the issuing
    // office belongs to a Brazilian state.
    if (!ValidarSiglaUF(a.UF))
        RegistrarAlerta("D07", "UF", "Sigla da UF", cConteudoInvalido);
    Anexar(no, GerarCampo(TC::tcStr, "D08", "nDAR", 1, 60, 0, a.nDAR, "Número do Documento Arrecadação de Receita"));
    Anexar(no, GerarCampo(TC::tcDat, "D09", "dEmi", 10, 10, 0, a.dEmi, "Data de emissão"));
    Anexar(no, GerarCampo(TC::tcDe2, "D10", "vDAR", 1, 15, 0, a.vDAR,
                          "Valor total constante no Documento de arrecadação de Receita"));
    Anexar(no, GerarCampo(TC::tcStr, "D11", "repEmi", 1, 60, 1, a.repEmi, "Repartição Fiscal emitente"));
    Anexar(no, GerarCampo(TC::tcDat, "D12", "dPag", 10, 10, 0, a.dPag, "Data de pagamento do Documento de Arrecadação"));
    return no;
}

// Writes the recipient and, on the way, changes the model: xNome in the test environment and
// indIEDest before 3.10. The steps depend on each other: the address supplies the state for the
// registration check, and the indicator must be settled before the registration is written.
TKvXmlNode* TNFeXmlWriter::GerarDest()
{
    TDest& d = FNFe.Dest;
    const bool nfe55 = FNFe.Ide.modelo == 55;
    const bool de300 = FNFe.infNFe.Versao >= 3.00 - 0.0001;
    const bool de310 = FNFe.infNFe.Versao >= 3.10 - 0.0001;
    TKvXmlNode* no = CriarElemento(QStringLiteral("dest"));

    // A foreign id or a country other than Brazil is enough to count as foreign; a country of 0 is
    // not. Before 3.00 there is no field for the foreign id, so even such a recipient goes through
    // the CNPJ/CPF branch.
    const bool estrangeiro = !d.idEstrangeiro.isEmpty() || (d.EnderDest.cPais != 0 && d.EnderDest.cPais != cBrasil);
    if (de300 && estrangeiro)
        Anexar(no, GerarCampo(TC::tcStr, "E03a", "idEstrangeiro", 0, 20, 1, d.idEstrangeiro,
                              "Documento de Identificação do Estrangeiro"));
    else
        Anexar(no, GerarCampoCNPJCPF("E02", "E03", d.CNPJCPF, nfe55 || !de300));

    // Applies to every model, and the notice remains in FNFe after the writing.
    if (FNFe.Ide.tpAmb == TKvTipoAmbiente::taHomologacao)
        d.xNome = cNomeHomologacao;
    Anexar(no, GerarCampo(TC::tcStr, "E04", "xNome", 2, 60, nfe55 ? 1 : 0, d.xNome, "Razão social ou Nome"));

    // Receives the state as written in the address. It stays empty when the address is skipped,
    // which happens for models other than 55 without a street, and the registration check below
    // then runs with an empty state.
    QString UFEscrita;
    if (nfe55 || !d.EnderDest.xLgr.isEmpty())
        Anexar(no, GerarEnderDest(UFEscrita));

    // Before 3.10 the layout has no such indicator. Setting it to inContribuinte keeps an inIsento
    // left in the model from suppressing the registration in the next block.
    if (de310)
        Anexar(no, GerarCampo(TC::tcStr, "E16a", "indIEDest", 1, 1, 1, IndIEDestParaCodigo(d.indIEDest),
                              "Indicador da IE do Destinatário"));
    else
        d.indIEDest = TindIEDest::inContribuinte;

    // An exempt recipient gets no IE element. Otherwise an empty registration is skipped from 3.00
    // on, while a 2.00 document enters the block and writes it as an empty required field.
    if (d.indIEDest != TindIEDest::inIsento && (!d.IE.isEmpty() || !de300)) {
        // Empty and ISENTO are passed on unchanged, the rest is reduced to digits. A registration
        // of blanks only is left out for model 65; for other models it goes on as an empty text.
        if (d.IE.isEmpty() || d.IE == cIsento)
            Anexar(no, GerarCampo(TC::tcStr, "E17", "IE", 0, 14, 1, d.IE, "Inscrição Estadual"));
        else if (!d.IE.trimmed().isEmpty() || FNFe.Ide.modelo != 65)
            Anexar(no, GerarCampo(TC::tcStr, "E17", "IE", 0, 14, 1, ApenasDigitos(d.IE), "Inscrição Estadual"));
        // The registration is tested against the state that was written, which may differ from the
        // one in the model after the address adjustment.
        if (Opcoes().ValidarInscricoes && !d.IE.isEmpty() && d.IE != cIsento
            && !InscricaoEstadualValida(d.IE, UFEscrita))
            RegistrarAlerta("E17", "IE", "Inscrição Estadual", cConteudoInvalido);
    }

    Anexar(no, GerarCampo(TC::tcStr, "E18", "ISUF", 8, 9, 0, d.ISUF, "Inscrição na SUFRAMA"));
    if (Opcoes().ValidarInscricoes && !d.ISUF.isEmpty() && !ValidarInscricaoSUFRAMA(d.ISUF))
        RegistrarAlerta("E18", "ISUF", "Inscrição na SUFRAMA", cConteudoInvalido);
    Anexar(no, GerarCampo(TC::tcStr, "E18a", "IM", 1, 15, 0, d.IM, "Inscrição Municipal"));
    Anexar(no, GerarCampo(TC::tcStr, "E19", "email", 1, 60, 0, d.Email, "Endereço de E-mail"));
    return no;
}

TKvXmlNode* TNFeXmlWriter::GerarEnderDest(QString& UFEscrita)
{
    const TEnderDest& e = FNFe.Dest.EnderDest;
    const TMunicipioEndereco m = AjustarEnderecoMunicipio(e.cMun, e.xMun, e.UF, e.cPais);
    // Hands the adjusted state back to GerarDest, so a recipient abroad is reported as EX.
    UFEscrita = m.UF;
    TKvXmlNode* no = CriarElemento(QStringLiteral("enderDest"));
    Anexar(no, GerarCampo(TC::tcStr, "E06", "xLgr", 2, 60, 1, e.xLgr, "Logradouro"));
    Anexar(no, GerarCampo(TC::tcStr, "E07", "nro", 1, 60, 1, AjustarNumeroEndereco(Opcoes().AjustarTagNro, e.nro),
                          "Número do Logradouro"));
    Anexar(no, GerarCampo(TC::tcStr, "E08", "xCpl", 1, 60, 0, e.xCpl, "Complemento"));
    Anexar(no, GerarCampo(TC::tcStr, "E09", "xBairro", 1, 60, 1, e.xBairro, "Bairro"));
    Anexar(no, GerarCampo(TC::tcInt, "E10", "cMun", 1, 7, 1, m.cMun, "Código IBGE do município"));
    if (!ValidarCodigoMunicipio(m.cMun))
        RegistrarAlerta("E10", "cMun", "Código IBGE do município", cConteudoInvalido);
    Anexar(no, GerarCampo(TC::tcStr, "E11", "xMun", 2, 60, 1, m.xMun, "Nome do município"));
    Anexar(no, GerarCampo(TC::tcStr, "E12", "UF", 2, 2, 1, m.UF, "Sigla da UF"));
    if (!UFValida(m.UF))
        RegistrarAlerta("E12", "UF", "Sigla da UF", cConteudoInvalido);
    Anexar(no, GerarCampo(TC::tcInt, "E13", "CEP", 8, 8, 0, e.CEP, "CEP"));
    // The country code is written as given in the model; the address adjustment uses it but does
    // not alter it.
    Anexar(no, GerarCampo(TC::tcInt, "E14", "cPais", 2, 4, 0, e.cPais, "Código do País"));
    ValidarPais("E14", e.cPais);
    Anexar(no, GerarCampo(TC::tcStr, "E15", "xPais", 2, 60, 0, e.xPais, "Nome do País"));
    Anexar(no, GerarCampo(TC::tcStr, "E16", "fone", 6, 14, 0, ApenasDigitos(e.fone), "Telefone"));
    return no;
}

// Serves both the pick-up and the delivery place, whose groups have the same fields and differ in
// element name and id letter. Any change here affects both.
TKvXmlNode* TNFeXmlWriter::GerarLocal(const QString& nome, QChar letra, const TLocal& l)
{
    // Joins the group letter with the field number: 'F' and "07" give F07 for the pick-up city,
    // 'G' gives G07 for the delivery city. Alerts use the same helper, so they name the right
    // group.
    const auto id = [letra](const char* resto) { return QString(letra) + QLatin1String(resto); };
    const TMunicipioEndereco m = AjustarEnderecoMunicipio(l.cMun, l.xMun, l.UF, l.cPais);
    TKvXmlNode* no = CriarElemento(nome);
    Anexar(no, GerarCampoCNPJCPF(id("02"), id("02a"), l.CNPJCPF, true, false));
    Anexar(no, GerarCampo(TC::tcStr, id("02b"), "xNome", 2, 60, 0, l.xNome, "Razão social ou Nome"));
    Anexar(no, GerarCampo(TC::tcStr, id("03"), "xLgr", 2, 60, 1, l.xLgr, "Logradouro"));
    Anexar(no, GerarCampo(TC::tcStr, id("04"), "nro", 1, 60, 1, AjustarNumeroEndereco(Opcoes().AjustarTagNro, l.nro),
                          "Número do Logradouro"));
    Anexar(no, GerarCampo(TC::tcStr, id("05"), "xCpl", 1, 60, 0, l.xCpl, "Complemento"));
    Anexar(no, GerarCampo(TC::tcStr, id("06"), "xBairro", 2, 60, 1, l.xBairro, "Bairro"));
    Anexar(no, GerarCampo(TC::tcInt, id("07"), "cMun", 1, 7, 1, m.cMun, "Código IBGE do município"));
    // The check is made on the adjusted code, so a place abroad is tested with 9999999 and not
    // with the code in the model.
    if (!ValidarCodigoMunicipio(m.cMun))
        RegistrarAlerta(id("07"), "cMun", "Código IBGE do município", cConteudoInvalido);
    Anexar(no, GerarCampo(TC::tcStr, id("08"), "xMun", 2, 60, 1, m.xMun, "Nome do município"));
    Anexar(no, GerarCampo(TC::tcStr, id("09"), "UF", 2, 2, 1, m.UF, "Sigla da UF"));
    if (!UFValida(m.UF))
        RegistrarAlerta(id("09"), "UF", "Sigla da UF", cConteudoInvalido);
    Anexar(no, GerarCampo(TC::tcInt, id("10"), "CEP", 8, 8, 0, l.CEP, "CEP"));
    Anexar(no, GerarCampo(TC::tcInt, id("11"), "cPais", 1, 4, 0, l.cPais, "Código do País"));
    ValidarPais(id("11"), l.cPais);
    Anexar(no, GerarCampo(TC::tcStr, id("12"), "xPais", 2, 60, 0, l.xPais, "Nome do País"));
    Anexar(no, GerarCampo(TC::tcStr, id("13"), "fone", 6, 14, 0, ApenasDigitos(l.fone), "Telefone"));
    Anexar(no, GerarCampo(TC::tcStr, id("14"), "email", 1, 60, 0, l.Email, "Endereço de E-mail"));
    Anexar(no, GerarCampo(TC::tcStr, id("15"), "IE", 2, 14, 0, ApenasDigitos(l.IE), "Inscrição Estadual"));
    return no;
}

TKvXmlNode* TNFeXmlWriter::GerarRetirada()
{
    return GerarLocal(QStringLiteral("retirada"), QLatin1Char('F'), FNFe.Retirada);
}

TKvXmlNode* TNFeXmlWriter::GerarEntrega()
{
    return GerarLocal(QStringLiteral("entrega"), QLatin1Char('G'), FNFe.Entrega);
}

// Each authorised party gets an autXML node of its own, in list order; an empty list gives no
// nodes.
std::vector<TKvXmlNode*> TNFeXmlWriter::GerarAutXML()
{
    const TautXMLCollection& lista = FNFe.autXML;
    std::vector<TKvXmlNode*> nos;
    for (int i = 0; i < lista.Count(); ++i) {
        TKvXmlNode* no = CriarElemento(QStringLiteral("autXML"));
        Anexar(no, GerarCampoCNPJCPF("G51", "G52", lista.Items(i).CNPJCPF));
        nos.push_back(no);
    }
    // Compared after the loop: an eleventh party is still written and the excess is reported once.
    if (lista.Count() > cMaxAutXML)
        RegistrarAlerta("G50", "autXML", {},
                        QStringLiteral("Número de ocorrências maior que o máximo permitido - Máximo ")
                            + QString::number(cMaxAutXML));
    return nos;
}

} // namespace kalvo::nfe
