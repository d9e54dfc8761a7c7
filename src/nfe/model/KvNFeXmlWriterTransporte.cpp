// Transport of the NF-e writer: freight terms, carrier, ICMS withheld on the service, vehicle,
// trailers, wagon or ferry and the volumes with their seals.

#include "nfe/model/KvNFeXmlWriter.h"
#include "nfe/model/KvNFeXmlEscritaApoio.h"

#include "dfe/codes/KvDFeUtil.h"
#include "dfe/codes/KvDFeValidacoes.h"
#include "dfe/xml/KvXmlDocument.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeConversao.h"

namespace kalvo::nfe {

namespace {

using namespace escrita;

const QString cIsento = QStringLiteral("ISENTO");
constexpr int cMaxReboque = 5;

} // namespace

TKvXmlNode* TNFeXmlWriter::GerarTransp()
{
    const TTransp& t = FNFe.Transp;
    TKvXmlNode* no = CriarElemento(QStringLiteral("transp"));
    Anexar(no, GerarCampo(TC::tcStr, "X02", "modFrete", 1, 1, 1, ModalidadeFreteParaCodigo(t.modFrete),
                          "Modalidade do Frete"));
    Anexar(no, GerarTransporta());
    Anexar(no, GerarRetTransp());
    Anexar(no, GerarVeicTransp());
    for (TKvXmlNode* r : GerarReboque())
        Anexar(no, r);
    Anexar(no, GerarCampo(TC::tcStr, "X25a", "vagao", 1, 20, 0, t.vagao, "Identificação do vagão"));
    Anexar(no, GerarCampo(TC::tcStr, "X25b", "balsa", 1, 20, 0, t.balsa, "Identificação da balsa"));
    for (TKvXmlNode* v : GerarVol())
        Anexar(no, v);
    return no;
}

TKvXmlNode* TNFeXmlWriter::GerarTransporta()
{
    const TTransporta& t = FNFe.Transp.Transporta;
    if (!Preenchido(t.CNPJCPF) && !Preenchido(t.xNome) && !Preenchido(t.IE) && !Preenchido(t.xEnder)
        && !Preenchido(t.xMun) && !Preenchido(t.UF))
        return nullptr;
    TKvXmlNode* no = CriarElemento(QStringLiteral("transporta"));
    if (Preenchido(t.CNPJCPF))
        Anexar(no, GerarCampoCNPJCPF("X04", "X05", t.CNPJCPF));
    Anexar(no, GerarCampo(TC::tcStr, "X06", "xNome", 1, 60, 0, t.xNome, "Razão social ou Nome"));
    const QString ie = t.IE.trimmed();
    Anexar(no, GerarCampo(TC::tcStr, "X07", "IE", 2, 14, 0, ie == cIsento ? t.IE : ApenasDigitos(t.IE),
                          "Inscrição Estadual"));
    if (Opcoes().ValidarInscricoes && !ie.isEmpty() && ie != cIsento && !InscricaoEstadualValida(ie, t.UF.trimmed()))
        RegistrarAlerta("X07", "IE", "Inscrição Estadual", cConteudoInvalido);
    Anexar(no, GerarCampo(TC::tcStr, "X08", "xEnder", 1, 60, 0, t.xEnder, "Endereço Completo"));
    Anexar(no, GerarCampo(TC::tcStr, "X09", "xMun", 1, 60, 0, t.xMun, "Nome do município"));
    if (Preenchido(t.UF)) {
        Anexar(no, GerarCampo(TC::tcStr, "X10", "UF", 1, 2, 0, t.UF, "Sigla da UF"));
        if (!ValidarSiglaUF(t.UF.trimmed()))
            RegistrarAlerta("X10", "UF", "Sigla da UF", cConteudoInvalido);
    }
    return no;
}

TKvXmlNode* TNFeXmlWriter::GerarRetTransp()
{
    const TretTransp& r = FNFe.Transp.retTransp;
    const Currency zero;
    if (r.vServ <= zero && r.vBCRet <= zero && r.pICMSRet <= zero && r.vICMSRet <= zero && !Preenchido(r.CFOP)
        && r.cMunFG <= 0)
        return nullptr;
    TKvXmlNode* no = CriarElemento(QStringLiteral("retTransp"));
    Anexar(no, GerarCampo(TC::tcDe2, "X12", "vServ", 1, 15, 1, r.vServ,
                          "Valor total dos Serviços sob não incidência ou não Tributados pelo ICMS  / Valor do Serviço"));
    Anexar(no, GerarCampo(TC::tcDe2, "X13", "vBCRet", 1, 15, 1, r.vBCRet, "BC da Retenção do ICMS"));
    Anexar(no, GerarCampo(TC::tcDe2, "X14", "pICMSRet", 1, 5, 1, r.pICMSRet, "Alíquota da Retenção"));
    Anexar(no, GerarCampo(TC::tcDe2, "X15", "vICMSRet", 1, 15, 1, r.vICMSRet, "Valor do ICMS Retido"));
    Anexar(no, GerarCampo(TC::tcEsp, "X16", "CFOP", 4, 4, 1, ApenasDigitos(r.CFOP), "CFOP"));
    const QString descMun = QStringLiteral("Código do Município FG");
    Anexar(no, GerarCampo(TC::tcStr, "X17", "cMunFG", 7, 7, 1, QString::number(r.cMunFG), descMun));
    if (!ValidarCodigoMunicipio(r.cMunFG))
        RegistrarAlerta("X17", "cMunFG", descMun, cConteudoInvalido);
    return no;
}

TKvXmlNode* TNFeXmlWriter::GerarPlaca(const QString& nome, const QString& IDPlaca, const QString& IDUF,
                                      const QString& IDRNTC, const QString& placa, const QString& UF,
                                      const QString& RNTC)
{
    TKvXmlNode* no = CriarElemento(nome);
    Anexar(no, GerarCampo(TC::tcStr, IDPlaca, "placa", 6, 7, 1, placa, "Placa do Veículo"));
    Anexar(no, GerarCampo(TC::tcStr, IDUF, "UF", 2, 2, 0, UF, "Sigla da UF"));
    if (Preenchido(UF) && !ValidarSiglaUF(UF.trimmed()))
        RegistrarAlerta(IDUF, "UF", "Sigla da UF", cConteudoInvalido);
    Anexar(no, GerarCampo(TC::tcStr, IDRNTC, "RNTC", 1, 20, 0, RNTC,
                          "Registro Nacional de Transportador de Carga (ANTT)"));
    return no;
}

TKvXmlNode* TNFeXmlWriter::GerarVeicTransp()
{
    const TveicTransp& v = FNFe.Transp.veicTransp;
    if (!Preenchido(v.placa) && !Preenchido(v.UF) && !Preenchido(v.RNTC))
        return nullptr;
    return GerarPlaca(QStringLiteral("veicTransp"), "X19", "X20", "X21", v.placa, v.UF, v.RNTC);
}

std::vector<TKvXmlNode*> TNFeXmlWriter::GerarReboque()
{
    const TReboqueCollection& lista = FNFe.Transp.Reboque;
    if (lista.Count() > cMaxReboque)
        RegistrarAlerta("X22", "reboque", "Reboque", cMaximoOcorrencias + QString::number(cMaxReboque));
    std::vector<TKvXmlNode*> nos;
    for (int i = 0; i < lista.Count(); ++i) {
        const TReboqueCollectionItem& r = lista.Items(i);
        nos.push_back(GerarPlaca(QStringLiteral("reboque"), "X23", "X24", "X25", r.placa, r.UF, r.RNTC));
    }
    return nos;
}

std::vector<TKvXmlNode*> TNFeXmlWriter::GerarVol()
{
    const TVolCollection& lista = FNFe.Transp.Vol;
    std::vector<TKvXmlNode*> nos;
    for (int i = 0; i < lista.Count(); ++i) {
        const TVolCollectionItem& v = lista.Items(i);
        TKvXmlNode* no = CriarElemento(QStringLiteral("vol"));
        Anexar(no, GerarCampo(TC::tcInt, "X27", "qVol", 1, 15, 1, v.qVol, "Quantidade de volumes transportados"));
        Anexar(no, GerarCampo(TC::tcStr, "X28", "esp", 1, 60, 0, v.esp, "Espécie dos volumes transportados"));
        Anexar(no, GerarCampo(TC::tcStr, "X29", "marca", 1, 60, 0, v.marca, "Marca dos volumes transportados"));
        Anexar(no, GerarCampo(TC::tcStr, "X30", "nVol", 1, 60, 0, v.nVol, "Numeração dos volumes transportados"));
        Anexar(no, GerarCampo(TC::tcDe3, "X31", "pesoL", 1, 15, 0, v.pesoL, "Peso Líquido (em kg)"));
        Anexar(no, GerarCampo(TC::tcDe3, "X32", "pesoB", 1, 15, 0, v.pesoB, "Peso Bruto (em kg)"));
        for (TKvXmlNode* l : GerarLacres(i))
            Anexar(no, l);
        nos.push_back(no);
    }
    return nos;
}

std::vector<TKvXmlNode*> TNFeXmlWriter::GerarLacres(int iVol)
{
    const TLacresCollection& lista = FNFe.Transp.Vol.Items(iVol).Lacres;
    std::vector<TKvXmlNode*> nos;
    for (int i = 0; i < lista.Count(); ++i) {
        TKvXmlNode* no = CriarElemento(QStringLiteral("lacres"));
        Anexar(no, GerarCampo(TC::tcStr, "X34", "nLacre", 1, 60, 1, lista.Items(i).nLacre, "Número dos Lacres"));
        nos.push_back(no);
    }
    return nos;
}

} // namespace kalvo::nfe
