// Transport of the NF-e writer: freight terms, carrier, ICMS withheld on the service, vehicle,
// trailers, wagon or ferry and the volumes with their seals.

#include "nfe/model/KvNFeXmlWriter.h"
#include "nfe/model/KvNFeXmlEscritaApoio.h"

#include "dfe/codes/KvDFeUtil.h"
#include "dfe/codes/KvDFeValidacoes.h"
#include "dfe/xml/KvXmlDocument.h"
#include "nfe/model/KvNFeCampos.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeConversao.h"

namespace kalvo::nfe {

namespace {

using namespace escrita;

// The one state registration text that is kept as letters and is never validated; the comparison
// is case-sensitive.
const QString cIsento = QStringLiteral("ISENTO");
// A limit for the alert only; trailers beyond it are still written.
constexpr int cMaxReboque = 5;

} // namespace

// The sequence of calls is the sequence of elements: trailers must stay between the vehicle and
// vagao, and volumes at the end. The carrier, withheld ICMS and vehicle methods return null when
// they have no data.
TKvXmlNode* TNFeXmlWriter::GerarTransp()
{
    const TTransp& t = FNFe.Transp;
    TKvXmlNode* no = CriarElemento(QStringLiteral("transp"));
    const auto linha = [&](const char* tag) { Anexar(no, GerarLinha(*this, campos::Campo(campos::transp(), tag), t)); };
    linha("modFrete");
    Anexar(no, GerarTransporta());
    Anexar(no, GerarRetTransp());
    Anexar(no, GerarVeicTransp());
    for (TKvXmlNode* r : GerarReboque())
        Anexar(no, r);
    linha("vagao");
    linha("balsa");
    for (TKvXmlNode* v : GerarVol())
        Anexar(no, v);
    return no;
}

// Any one of the six texts is enough to create the carrier group; with all of them blank the
// result is null.
TKvXmlNode* TNFeXmlWriter::GerarTransporta()
{
    const TTransporta& t = FNFe.Transp.Transporta;
    if (!Preenchido(t.CNPJCPF) && !Preenchido(t.xNome) && !Preenchido(t.IE) && !Preenchido(t.xEnder)
        && !Preenchido(t.xMun) && !Preenchido(t.UF))
        return nullptr;
    TKvXmlNode* no = CriarElemento(QStringLiteral("transporta"));
    // A carrier may be known by name only, and then no document number is written.
    if (Preenchido(t.CNPJCPF))
        Anexar(no, GerarCampoCNPJCPF("X04", "X05", t.CNPJCPF));
    const auto campo = [](const char* tag) -> const campos::TCampo<TTransporta>& {
        return campos::Campo(campos::transporta(), tag);
    };
    const auto linha = [&](const char* tag) { Anexar(no, GerarLinha(*this, campo(tag), t)); };
    linha("xNome");
    const QString ie = t.IE.trimmed();
    const campos::TCampo<TTransporta>& linhaIE = campo("IE");
    // Punctuation is removed from a registration, so 123.456-7 goes out as 1234567. The exemption
    // word must bypass this step, since it has no digits and would end up empty.
    Anexar(no, GerarLinha(*this, linhaIE, ie == cIsento ? t.IE : ApenasDigitos(t.IE)));
    // Validation is optional and needs the carrier's state, because the check is made for a state
    // and number together. It reads the trimmed text, not the digits just written, and a failure
    // only adds an alert.
    if (Opcoes().ValidarInscricoes && !ie.isEmpty() && ie != cIsento && !InscricaoEstadualValida(ie, t.UF.trimmed()))
        RegistrarAlerta(linhaIE.id, linhaIE.tag, QString::fromUtf8(linhaIE.descricao), cConteudoInvalido);
    linha("xEnder");
    linha("xMun");
    // A blank state is neither written nor reported; a filled one is written first and then
    // checked without its outer blanks.
    if (Preenchido(t.UF)) {
        const campos::TCampo<TTransporta>& uf = campo("UF");
        linha("UF");
        if (!ValidarSiglaUF(t.UF.trimmed()))
            RegistrarAlerta(uf.id, uf.tag, QString::fromUtf8(uf.descricao), cConteudoInvalido);
    }
    return no;
}

// Created as soon as one amount is positive, the CFOP is filled or a municipality is given. With
// vServ = 100 and nothing else, all the rows are still handed over.
TKvXmlNode* TNFeXmlWriter::GerarRetTransp()
{
    const TretTransp& r = FNFe.Transp.retTransp;
    const Currency zero;
    if (r.vServ <= zero && r.vBCRet <= zero && r.pICMSRet <= zero && r.vICMSRet <= zero && !Preenchido(r.CFOP)
        && r.cMunFG <= 0)
        return nullptr;
    TKvXmlNode* no = CriarElemento(QStringLiteral("retTransp"));
    const auto campo = [](const char* tag) -> const campos::TCampo<TretTransp>& {
        return campos::Campo(campos::retTransp(), tag);
    };
    for (const char* tag : {"vServ", "vBCRet", "pICMSRet", "vICMSRet"})
        Anexar(no, GerarLinha(*this, campo(tag), r));
    // Only the digits go out: 5.353 becomes 5353.
    Anexar(no, GerarLinha(*this, campo("CFOP"), ApenasDigitos(r.CFOP)));
    // The municipality goes as a text of its digits.
    campos::TCampo<TretTransp> mun = campo("cMunFG");
    // Changed on a copy of the row, since the table is shared and read-only.
    mun.formato = campos::TFormato::Texto;
    Anexar(no, GerarLinha(*this, mun, QString::number(r.cMunFG)));
    // Runs whenever the group exists, not only when a municipality was what opened it.
    if (!ValidarCodigoMunicipio(r.cMunFG))
        RegistrarAlerta(mun.id, mun.tag, QString::fromUtf8(mun.descricao), cConteudoInvalido);
    return no;
}

// Common builder for the towing vehicle and the trailers: the caller gives the element name and
// the field table, which sets the order. It does not test for blank data, so the element is always
// created.
TKvXmlNode* TNFeXmlWriter::GerarPlaca(const QString& nome, std::span<const campos::TCampo<TPlaca>> tabela,
                                      const TPlaca& placa)
{
    TKvXmlNode* no = CriarElemento(nome);
    for (const campos::TCampo<TPlaca>& c : tabela) {
        Anexar(no, GerarLinha(*this, c, placa));
        // The state row is recognised by the member it points to, not by its tag, so the check
        // works for both tables. A blank state raises no alert.
        if (c.texto == &TPlaca::UF && Preenchido(placa.UF) && !ValidarSiglaUF(placa.UF.trimmed()))
            RegistrarAlerta(c.id, c.tag, QString::fromUtf8(c.descricao), cConteudoInvalido);
    }
    return no;
}

// Tests for data before calling GerarPlaca, which would otherwise produce an empty vehicle
// element.
TKvXmlNode* TNFeXmlWriter::GerarVeicTransp()
{
    const TveicTransp& v = FNFe.Transp.veicTransp;
    if (!Preenchido(v.placa) && !Preenchido(v.UF) && !Preenchido(v.RNTC))
        return nullptr;
    return GerarPlaca(QStringLiteral("veicTransp"), campos::veicTransp(), v);
}

// Every item of the collection becomes an element, even one with blank fields. With six trailers
// there are six elements and one alert.
std::vector<TKvXmlNode*> TNFeXmlWriter::GerarReboque()
{
    const TReboqueCollection& lista = FNFe.Transp.Reboque;
    if (lista.Count() > cMaxReboque)
        RegistrarAlerta("X22", "reboque", "Reboque", cMaximoOcorrencias + QString::number(cMaxReboque));
    std::vector<TKvXmlNode*> nos;
    for (int i = 0; i < lista.Count(); ++i) {
        nos.push_back(GerarPlaca(QStringLiteral("reboque"), campos::reboque(), lista.Items(i)));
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
        // The predicate accepts any layout, so no row of this table is held back by version.
        GerarLinhas(*this, no, campos::vol(), v, [](double) { return true; });
        // Seals are children of their own volume and follow its fields; the index tells
        // GerarLacres which volume to read.
        for (TKvXmlNode* l : GerarLacres(i))
            Anexar(no, l);
        nos.push_back(no);
    }
    return nos;
}

// The index must be a valid position in Vol, which GerarVol ensures by passing its own loop
// counter. A volume without seals gives an empty list.
std::vector<TKvXmlNode*> TNFeXmlWriter::GerarLacres(int iVol)
{
    const TLacresCollection& lista = FNFe.Transp.Vol.Items(iVol).Lacres;
    std::vector<TKvXmlNode*> nos;
    for (int i = 0; i < lista.Count(); ++i) {
        TKvXmlNode* no = CriarElemento(QStringLiteral("lacres"));
        GerarLinhas(*this, no, campos::lacres(), lista.Items(i), [](double) { return true; });
        nos.push_back(no);
    }
    return nos;
}

} // namespace kalvo::nfe
