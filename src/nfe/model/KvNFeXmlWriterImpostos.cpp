// Item taxes of the NF-e writer other than ICMS: the imposto element with the groups a document
// of its purpose carries, the returned-goods taxes, the item observations and the presumed
// credits of the product.

#include "nfe/model/KvNFeXmlWriter.h"
#include "nfe/model/KvNFeXmlEscritaApoio.h"

#include "dfe/codes/KvDFeConversao.h"
#include "dfe/codes/KvDFeValidacoes.h"
#include "dfe/xml/KvXmlDocument.h"
#include "nfe/model/KvNFeCampos.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeConversao.h"

namespace kalvo::nfe {

namespace {

using namespace escrita;

constexpr int cMaxCredPresumido = 4;
constexpr int cMaxXCampo = 20;

bool Positivo(Currency v)
{
    return v > Currency();
}

// The rate of the layout version: 4 decimals, size 1-7 from 3.10, else 2 decimals, size 1-5.
TKvXmlNode* Taxa(TNFeXmlWriter& w, const char* id, const char* tag, int ocorrencias, const TKvValor& valor,
                 const QString& descricao)
{
    return w.GerarCampo(w.FormatoValor4ou2, id, tag, 1, w.Usar_tcDe4() ? 7 : 5, ocorrencias, valor, descricao);
}

bool IpiNaoTributado(TCstIpi cst)
{
    switch (cst) {
    case TCstIpi::ipi00:
    case TCstIpi::ipi49:
    case TCstIpi::ipi50:
    case TCstIpi::ipi99: return false;
    default: return true;
    }
}

// Blanks and control characters at either end do not count in the field name.
QString SemBrancosNasPontas(const QString& texto)
{
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
    while (inicio < fim && texto.at(inicio).unicode() <= 0x20)
        ++inicio;
    while (fim > inicio && texto.at(fim - 1).unicode() <= 0x20)
        --fim;
    return texto.mid(inicio, fim - inicio);
}

// The PIS and COFINS groups share their shape; only names, ids and values differ.
struct TContribuicao {
    QString grupo;   // "PIS" or "COFINS"
    QString taxa;    // "pPIS" or "pCOFINS"
    QString valor;   // "vPIS" or "vCOFINS"
    QString codigo;  // the CST as written
    Currency vBC, aliquota, total, qBCProd, vAliqProd;
    const char* ids[6]; // CST, vBC, rate, qBCProd, vAliqProd, value
    QString descTaxa, descValor;
    const char* idAlerta;
    QString descAlerta;
};

void GerarFormaAliquota(TNFeXmlWriter& w, TKvXmlNode* no, const TContribuicao& c)
{
    Anexar(no, w.GerarCampo(TC::tcDe2, c.ids[1], "vBC", 1, 15, 1, c.vBC, "Valor da BC do ICMS"));
    Anexar(no, Taxa(w, c.ids[2], c.taxa.toLatin1().constData(), 1, c.aliquota, c.descTaxa));
}

void GerarFormaQuantidade(TNFeXmlWriter& w, TKvXmlNode* no, const TContribuicao& c)
{
    Anexar(no, w.GerarCampo(TC::tcDe4, c.ids[3], "qBCProd", 1, 16, 1, c.qBCProd, "BC da CIDE"));
    Anexar(no, w.GerarCampo(TC::tcDe4, c.ids[4], "vAliqProd", 1, 15, 1, c.vAliqProd, "Valor da alíquota (em reais)"));
}

QString AlertaDuasFormas(const QString& taxa)
{
    return QStringLiteral("As TAG <vBC> e <%1> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>")
        .arg(taxa);
}

TKvXmlNode* GerarContribuicao(TNFeXmlWriter& w, const TContribuicao& c, int cst, bool nfce)
{
    // The NFC-e leaves out a group with nothing to say, unless its CST is one that stands alone.
    const bool semValores = c.vBC.EhZero() && c.aliquota.EhZero() && c.total.EhZero() && c.qBCProd.EhZero()
        && c.vAliqProd.EhZero();
    const bool cstDeclarado = (cst >= 4 && cst <= 9) || cst == 49 || cst == 99;
    if (nfce && semValores && !cstDeclarado)
        return nullptr;

    TKvXmlNode* no = w.CriarElemento(c.grupo);
    const auto cstCampo = [&] {
        return w.GerarCampo(TC::tcStr, c.ids[0], "CST", 2, 2, 1, c.codigo, "Código da situação tributária ");
    };
    const auto valorCampo = [&] {
        return w.GerarCampo(TC::tcDe2, c.ids[5], c.valor, 1, 15, 1, c.total, c.descValor);
    };
    TKvXmlNode* sub = nullptr;
    if (cst == 1 || cst == 2) {
        sub = w.CriarElemento(c.grupo + QStringLiteral("Aliq"));
        Anexar(sub, cstCampo());
        GerarFormaAliquota(w, sub, c);
        Anexar(sub, valorCampo());
    } else if (cst == 3) {
        sub = w.CriarElemento(c.grupo + QStringLiteral("Qtde"));
        Anexar(sub, cstCampo());
        GerarFormaQuantidade(w, sub, c);
        Anexar(sub, valorCampo());
    } else if (cst >= 4 && cst <= 9) {
        sub = w.CriarElemento(c.grupo + QStringLiteral("NT"));
        Anexar(sub, cstCampo());
    } else if (cst >= 49 && cst <= 99) {
        sub = w.CriarElemento(c.grupo + QStringLiteral("Outr"));
        const bool porAliquota = Positivo(c.aliquota + c.vBC);
        const bool porQuantidade = Positivo(c.vAliqProd + c.qBCProd);
        if (porAliquota && porQuantidade)
            w.RegistrarAlerta(c.idAlerta, c.grupo + QStringLiteral("Outr"), c.descAlerta, AlertaDuasFormas(c.taxa));
        Anexar(sub, cstCampo());
        if (porQuantidade)
            GerarFormaQuantidade(w, sub, c);
        else
            GerarFormaAliquota(w, sub, c);
        Anexar(sub, valorCampo());
    }
    Anexar(no, sub);
    return no;
}

// PISST and COFINSST: the quantity form wins; only a value gives no group.
TKvXmlNode* GerarContribuicaoST(TNFeXmlWriter& w, const TContribuicao& c, const QString& indicador,
                                const char* idIndicador, const QString& tagIndicador, const QString& descIndicador,
                                bool escreverIndicador)
{
    const bool porAliquota = Positivo(c.aliquota + c.vBC);
    const bool porQuantidade = Positivo(c.vAliqProd + c.qBCProd);
    if (!Positivo(c.vBC) && !Positivo(c.aliquota) && !Positivo(c.qBCProd) && !Positivo(c.vAliqProd)
        && !Positivo(c.total))
        return nullptr;
    if (porAliquota && porQuantidade)
        w.RegistrarAlerta(c.idAlerta, c.grupo, c.descAlerta, AlertaDuasFormas(c.taxa));
    if (!porAliquota && !porQuantidade)
        return nullptr;
    TKvXmlNode* no = w.CriarElemento(c.grupo);
    if (porQuantidade)
        GerarFormaQuantidade(w, no, c);
    else
        GerarFormaAliquota(w, no, c);
    Anexar(no, w.GerarCampo(TC::tcDe2, c.ids[5], c.valor, 1, 15, 1, c.total, c.descValor));
    if (escreverIndicador)
        Anexar(no, w.GerarCampo(TC::tcStr, idIndicador, tagIndicador, 1, 1, 1, indicador, descIndicador));
    return no;
}

} // namespace

TKvXmlNode* TNFeXmlWriter::GerarImposto(int i)
{
    TDetCollectionItem& item = FNFe.Det.Items(i);
    const TImposto& imposto = item.Imposto;
    const TIde& ide = FNFe.Ide;
    TKvXmlNode* no = CriarElemento(QStringLiteral("imposto"));
    Anexar(no, GerarCampo(TC::tcDe2, "M02", "vTotTrib", 1, 15, 0, imposto.vTotTrib,
                          "Valor Aproximado Total de Tributos"));

    const bool ordinario = ide.finNFe != TFinalidadeNFe::fnCredito && ide.finNFe != TFinalidadeNFe::fnDebito
        && ide.gCompraGov.tpOperGov != TtpOperGov::togRecebimentoPag;
    const bool comTributos = ordinario || ide.tpNFCredito == TtpNFCredito::tcRetorno
        || ide.tpNFCredito == TtpNFCredito::tcReducaoValores
        || ide.tpNFCredito == TtpNFCredito::tcRetornoRecusaParcial
        || ide.tpNFDebito == TtpNFDebito::tdPagamentoAntecipado || ide.tpNFDebito == TtpNFDebito::tdPerdaEmEstoque;
    if (comTributos) {
        if (ordinario || ide.tpNFDebito != TtpNFDebito::tdPagamentoAntecipado) {
            const TISSQN& issqn = imposto.ISSQN;
            const bool servico = issqn.cSitTrib != TISSQNcSitTrib::ISSQNcSitTribVazio
                || (FNFe.infNFe.Versao > 3.00 + 0.0001 && !issqn.cListServ.isEmpty());
            if (servico) {
                if (VersaoMinima(3.00))
                    Anexar(no, GerarIPI(i));
                Anexar(no, GerarISSQN(i));
            } else {
                Anexar(no, GerarICMS(i));
                Anexar(no, GerarIPI(i));
                Anexar(no, GerarII(i));
            }
        }
        Anexar(no, GerarPIS(i));
        Anexar(no, GerarPISST(i));
        Anexar(no, GerarCOFINS(i));
        Anexar(no, GerarCOFINSST(i));
        if (Positivo(imposto.ICMSUFDest.pICMSInterPart))
            Anexar(no, GerarICMSUFDest(i));
    }
    if (!imposto.ISel.CSTIS.isEmpty() && imposto.ISel.vBCIS > 0)
        Anexar(no, Gerar_ISel(imposto.ISel));
    Anexar(no, Gerar_IBSCBS(imposto.IBSCBS));
    return no;
}

TKvXmlNode* TNFeXmlWriter::GerarIPI(int i)
{
    TIPI& ipi = FNFe.Det.Items(i).Imposto.IPI;
    const TIde& ide = FNFe.Ide;
    if (ide.modelo != 55 || ide.tpImp == TKvTipoImpressao::tiSimplificadoTipo2)
        return nullptr;
    const bool naoTributado = IpiNaoTributado(ipi.CST);
    if (!Opcoes().GerarTagIPIparaNaoTributado && naoTributado)
        return nullptr;
    if (ipi.cEnq.isEmpty() && ipi.CST == TCstIpi::ipi00 && ipi.vBC.EhZero() && ipi.qUnid.EhZero()
        && ipi.vUnid.EhZero() && ipi.pIPI.EhZero() && ipi.vIPI.EhZero())
        return nullptr;

    TKvXmlNode* no = CriarElemento(QStringLiteral("IPI"));
    if (!VersaoMinima(4.00))
        Anexar(no, GerarCampo(TC::tcStr, "O02", "clEnq", 1, 5, 0, ipi.clEnq,
                              "Classe de enquadramento do IPI para Cigarros e Bebidas"));
    Anexar(no, GerarCampo(TC::tcStr, "O03", "CNPJProd", 14, 14, 0, ipi.CNPJProd,
                          "CNPJ do produtor da mercadoria, quando diferente do emitente"));
    Anexar(no, GerarCampo(TC::tcStr, "O04", "cSelo", 1, 60, 0, ipi.cSelo, "Código do selo"));
    Anexar(no, GerarCampo(TC::tcInt, "O05", "qSelo", 1, 12, 0, ipi.qSelo, "Quantidade de selo de controle"));
    // The general framework code; it stays in the model so that the printout matches.
    if (ipi.cEnq.isEmpty())
        ipi.cEnq = QStringLiteral("999");
    Anexar(no, GerarCampo(TC::tcStr, "O06", "cEnq", 3, 3, 1, ipi.cEnq, "Código de Enquadramento Legal do IPI"));

    const auto cst = [&] {
        return GerarCampo(TC::tcStr, "O09", "CST", 2, 2, 1, CstIpiParaCodigo(ipi.CST), "Código da situação tributária ");
    };
    if (naoTributado) {
        TKvXmlNode* nt = CriarElemento(QStringLiteral("IPINT"));
        Anexar(nt, cst());
        Anexar(no, nt);
        return no;
    }
    const bool porQuantidade = Positivo(ipi.vUnid + ipi.qUnid);
    if (Positivo(ipi.pIPI + ipi.vBC) && porQuantidade)
        RegistrarAlerta("O07", "IPITrib", "IPI Tributável",
                        QStringLiteral("As TAG <vBC> e <pIPI> não podem ser informadas em conjunto com as TAG <qUnid> e <vUnid>"));
    TKvXmlNode* trib = CriarElemento(QStringLiteral("IPITrib"));
    Anexar(trib, cst());
    if (porQuantidade) {
        Anexar(trib, GerarCampo(TC::tcDe4, "O11", "qUnid", 1, 16, 1, ipi.qUnid,
                                "Quantidade total na unidade padrão para tributação (somente para os produtos "
                                "tributados por unidade)"));
        Anexar(trib, GerarCampo(TC::tcDe4, "O12", "vUnid", 1, 15, 1, ipi.vUnid, "Valor por Unidade Tributável"));
    } else {
        Anexar(trib, GerarCampo(TC::tcDe2, "O10", "vBC", 1, 15, 1, ipi.vBC, "Valor da BC do ICMS"));
        Anexar(trib, Taxa(*this, "O13", "pIPI", 1, ipi.pIPI, QStringLiteral("Alíquota do IPI")));
    }
    Anexar(trib, GerarCampo(TC::tcDe2, "O14", "vIPI", 1, 15, 1, ipi.vIPI,
                            "Valor do Imposto sobre Produtos Industrializados"));
    Anexar(no, trib);
    return no;
}

TKvXmlNode* TNFeXmlWriter::GerarII(int i)
{
    const TDetCollectionItem& item = FNFe.Det.Items(i);
    const TII& ii = item.Imposto.II;
    const bool importacao = item.Prod.CFOP.trimmed().startsWith(QLatin1Char('3'));
    if (!Positivo(ii.vBc) && !Positivo(ii.vDespAdu) && !Positivo(ii.vII) && !Positivo(ii.vIOF) && !importacao)
        return nullptr;
    TKvXmlNode* no = CriarElemento(QStringLiteral("II"));
    GerarLinhas(*this, no, campos::II(), ii, [this](double v) { return VersaoMinima(v); });
    return no;
}

TKvXmlNode* TNFeXmlWriter::GerarPIS(int i)
{
    const TPIS& pis = FNFe.Det.Items(i).Imposto.PIS;
    const QString codigo = CSTPisParaCodigo(pis.CST);
    const TContribuicao c{QStringLiteral("PIS"), QStringLiteral("pPIS"), QStringLiteral("vPIS"), codigo,
                          pis.vBC, pis.pPIS, pis.vPIS, pis.qBCProd, pis.vAliqProd,
                          {"Q06", "Q07", "Q08", "Q10", "Q11", "Q09"},
                          QStringLiteral("Alíquota do PIS (em percentual)"), QStringLiteral("Valor do PIS"),
                          "Q05", QStringLiteral("Grupo PIS outras operações")};
    return GerarContribuicao(*this, c, codigo.toInt(), FNFe.Ide.modelo != 55);
}

TKvXmlNode* TNFeXmlWriter::GerarCOFINS(int i)
{
    const TCOFINS& cofins = FNFe.Det.Items(i).Imposto.COFINS;
    const QString codigo = CSTCofinsParaCodigo(cofins.CST);
    const TContribuicao c{QStringLiteral("COFINS"), QStringLiteral("pCOFINS"), QStringLiteral("vCOFINS"), codigo,
                          cofins.vBC, cofins.pCOFINS, cofins.vCOFINS, cofins.qBCProd, cofins.vAliqProd,
                          {"S06", "S07", "S08", "S09", "S10", "S11"},
                          QStringLiteral("Alíquota da COFINS (em percentual)"), QStringLiteral("Valor do COFINS"),
                          "S05", QStringLiteral("Grupo PIS outras operações")};
    return GerarContribuicao(*this, c, codigo.toInt(), FNFe.Ide.modelo != 55);
}

TKvXmlNode* TNFeXmlWriter::GerarPISST(int i)
{
    const TPISST& st = FNFe.Det.Items(i).Imposto.PISST;
    const TContribuicao c{QStringLiteral("PISST"), QStringLiteral("pPIS"), QStringLiteral("vPIS"), QString(),
                          st.vBc, st.pPis, st.vPIS, st.qBCProd, st.vAliqProd,
                          {"", "R02", "R03", "R04", "R05", "R06"},
                          QStringLiteral("Alíquota do PIS (em percentual)"), QStringLiteral("Valor do PIS"),
                          "R01", QStringLiteral("Grupo PIS outras operações")};
    return GerarContribuicaoST(*this, c, IndSomaPISSTParaCodigo(st.indSomaPISST), "R07", QStringLiteral("indSomaPISST"),
                               QStringLiteral("Indica se o valor do PIS ST compõe o valor total da NF-e"),
                               VersaoMinima(4.00) && st.indSomaPISST != TIndSomaPISST::ispNenhum);
}

TKvXmlNode* TNFeXmlWriter::GerarCOFINSST(int i)
{
    const TCOFINSST& st = FNFe.Det.Items(i).Imposto.COFINSST;
    const TContribuicao c{QStringLiteral("COFINSST"), QStringLiteral("pCOFINS"), QStringLiteral("vCOFINS"), QString(),
                          st.vBC, st.pCOFINS, st.vCOFINS, st.qBCProd, st.vAliqProd,
                          {"", "T02", "T03", "T04", "T05", "T06"},
                          QStringLiteral("Alíquota da COFINS (em percentual)"), QStringLiteral("Valor do COFINS"),
                          "T01", QStringLiteral("Grupo de COFINS Substituição Tributária")};
    return GerarContribuicaoST(*this, c, IndSomaCOFINSSTParaCodigo(st.indSomaCOFINSST), "T07",
                               QStringLiteral("indSomaCOFINSST"),
                               QStringLiteral("Indica se o valor da COFINS ST compõe o valor total da NF-e"),
                               VersaoMinima(4.00) && st.indSomaCOFINSST != TIndSomaCOFINSST::iscNenhum);
}

TKvXmlNode* TNFeXmlWriter::GerarISSQN(int i)
{
    const TISSQN& s = FNFe.Det.Items(i).Imposto.ISSQN;
    if (!Positivo(s.vBC) && !Positivo(s.vAliq) && !Positivo(s.vISSQN) && s.cMunFG < 1 && s.cListServ.isEmpty())
        return nullptr;
    const bool de310 = VersaoMinima(3.10);
    TKvXmlNode* no = CriarElemento(QStringLiteral("ISSQN"));
    const auto campo = [](const char* tag) -> const campos::TCampo<TISSQN>& {
        return campos::Campo(campos::ISSQN(), tag);
    };
    const auto linha = [&](const char* tag) { Anexar(no, GerarLinha(*this, campo(tag), s)); };
    linha("vBC");
    linha("vAliq");
    linha("vISSQN");
    linha("cMunFG");
    if (!ValidarCodigoMunicipio(s.cMunFG))
        RegistrarAlerta("U05", "cMunFG", QString::fromUtf8(campo("cMunFG").descricao), cConteudoInvalido);
    campos::TCampo<TISSQN> lista = campo("cListServ");
    if (!de310) {
        lista.min = 3;
        lista.max = 4;
    }
    Anexar(no, GerarLinha(*this, lista, s));
    if (Opcoes().ValidarListaServicos && !s.cListServ.isEmpty()) {
        // From 3.10 the item is written "nn.nn"; the number drops the point.
        const QString numero = de310 ? s.cListServ.mid(0, 2) + s.cListServ.mid(3, 2) : s.cListServ;
        bool ok = false;
        int item = numero.toInt(&ok);
        if (!ok)
            item = 0;
        if (!ValidarItemListaServico(item))
            RegistrarAlerta("U06", "cListServ", QString::fromUtf8(lista.descricao), cConteudoInvalido);
    }
    // The situation code lived only in the 2.00 layouts.
    if (VersaoMinima(2.00) && !VersaoMinima(3.00))
        linha("cSitTrib");
    if (de310)
        for (const campos::TCampo<TISSQN>& c : campos::ISSQN())
            if (c.desde > 3.00)
                Anexar(no, GerarLinha(*this, c, s));
    return no;
}

TKvXmlNode* TNFeXmlWriter::GerarICMSUFDest(int i)
{
    const TICMSUFDest& d = FNFe.Det.Items(i).Imposto.ICMSUFDest;
    TKvXmlNode* no = CriarElemento(QStringLiteral("ICMSUFDest"));
    GerarLinhas(*this, no, campos::ICMSUFDest(), d, [this](double v) { return VersaoMinima(v); });
    return no;
}

TKvXmlNode* TNFeXmlWriter::GerarImpostoDevol(int i)
{
    const TDetCollectionItem& item = FNFe.Det.Items(i);
    TKvXmlNode* no = CriarElemento(QStringLiteral("impostoDevol"));
    Anexar(no, GerarCampo(TC::tcDe2, "U51", "pDevol", 1, 5, 1, item.pDevol, "Percentual da Mercadoria Devolvida"));
    TKvXmlNode* ipi = CriarElemento(QStringLiteral("IPI"));
    Anexar(ipi, GerarCampo(TC::tcDe2, "U61", "vIPIDevol", 1, 15, 1, item.vIPIDevol, "Valor do IPI Devolvido"));
    Anexar(no, ipi);
    return no;
}

TKvXmlNode* TNFeXmlWriter::GerarObsItem(int i)
{
    const TDetCollectionItem& item = FNFe.Det.Items(i);
    if (item.obsCont.xTexto.isEmpty() && item.obsFisco.xTexto.isEmpty())
        return nullptr;
    TKvXmlNode* no = CriarElemento(QStringLiteral("obsItem"));
    const auto observacao = [&](const TobsItem& obs, const char* nome, const char* idCampo, const char* idTexto) {
        if (obs.xTexto.isEmpty())
            return;
        TKvXmlNode* grupo = CriarElemento(QString::fromLatin1(nome));
        grupo->SetAttribute(QStringLiteral("xCampo"), obs.xCampo);
        const QString campo = SemBrancosNasPontas(obs.xCampo);
        const QString descCampo = QStringLiteral("Identificação do Campo");
        if (campo.size() > cMaxXCampo)
            RegistrarAlerta(idCampo, "xCampo", descCampo, QStringLiteral("Tamanho maior que o máximo permitido"));
        else if (campo.isEmpty())
            RegistrarAlerta(idCampo, "xCampo", descCampo, QStringLiteral("Nenhum valor informado"));
        Anexar(grupo, GerarCampo(TC::tcStr, idTexto, "xTexto", 1, 60, 1, obs.xTexto, "Conteúdo do Campo"));
        Anexar(no, grupo);
    };
    observacao(item.obsCont, "obsCont", "VA03", "VA04");
    observacao(item.obsFisco, "obsFisco", "VA06", "VA07");
    return no;
}

void TNFeXmlWriter::GerarCredPresumido(const TProd& prod, std::vector<TKvXmlNode*>& lista)
{
    const TCredPresumidoCollection& creditos = prod.CredPresumido;
    lista.clear();
    lista.reserve(static_cast<std::size_t>(creditos.Count()));
    for (int i = 0; i < creditos.Count(); ++i) {
        const TCredPresumidoCollectionItem& c = creditos.Items(i);
        TKvXmlNode* no = CriarElemento(QStringLiteral("gCred"));
        Anexar(no, GerarCampo(TC::tcStr, "I05h", "cCredPresumido", 8, 10, 1, c.cCredPresumido,
                              "Código de Benefício Fiscal de Crédito Presumido na UF aplicado ao item"));
        Anexar(no, Taxa(*this, "I05i", "pCredPresumido", 1, c.pCredPresumido,
                        QStringLiteral("Percentual do Crédito Presumido")));
        Anexar(no, GerarCampo(TC::tcDe2, "I05j", "vCredPresumido", 1, 15, 1, c.vCredPresumido,
                              "Valor do Crédito Presumido"));
        lista.push_back(no);
    }
    if (creditos.Count() > cMaxCredPresumido)
        RegistrarAlerta("I05g", "gCred", "Quantidade de Documento Fiscal",
                        cMaximoOcorrencias + QString::number(cMaxCredPresumido));
}

} // namespace kalvo::nfe
