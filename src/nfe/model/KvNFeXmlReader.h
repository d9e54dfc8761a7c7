#pragma once

// Fills one NF-e or NFC-e model from its XML: a bare document (root "NFe") or a processed one
// ("nfeProc", also "procNFe"). Prefixed or namespaced documents read alike. The reader does not
// clear the model: it overwrites the groups the document holds and appends to lists.

#include "nfe/model/KvDFeRTCXmlReader.h"

#include <QString>

namespace kalvo::nfe {

class TNFe;
struct TNFrefCollectionItem;
struct TEndereco;
struct TLocal;
struct TDetCollectionItem;
struct TProd;
struct TComb;
struct TImposto;
struct TpagCollectionItem;

class TNFeXmlReader : public TDFeRTCXmlReader {
public:
    // The model stays the caller's.
    explicit TNFeXmlReader(TNFe* AOwner);
    ~TNFeXmlReader() override;

    TNFe* NFe() const { return FNFe; }

    // Reads Arquivo into the model; every failure raises and leaves what was read before it.
    bool LerXml() override;

private:
    // infNFe.Versao at least that.
    bool Versao(double minima) const;
    template <class FValor, class FInteiro, class FTexto, class FData>
    struct Leituras {
        FValor Valor;
        FInteiro Inteiro;
        FTexto Texto;
        FData Data;
    };
    // Compilers without aggregate deduction (clang before 17) need the guide.
    template <class FValor, class FInteiro, class FTexto, class FData>
    Leituras(FValor, FInteiro, FTexto, FData) -> Leituras<FValor, FInteiro, FTexto, FData>;
    // The element readings of `no` for the loops over the rows of a group.
    auto Leitura(TNo no) const
    {
        return Leituras{[=, this](const char* tag) { return Valor(no, tag); },
                        [=, this](const char* tag) { return Inteiro(no, tag); },
                        [=, this](const char* tag) { return Texto(no, tag); },
                        [=, this](const char* tag) { return Data(no, tag); }};
    }

    void LerProtNFe(TNo ANode);
    void LerInfNFe(TNo ANode);
    void LerIde(TNo ANode);
    void LerNFref(TNo ANode, TNFrefCollectionItem& item);
    void LerEmit(TNo ANode);
    void LerEnderEmit(TNo ANode);
    void LerAvulsa(TNo ANode);
    void LerDest(TNo ANode);
    void LerEnderDest(TNo ANode);
    void LerEndereco(TNo ANode, TEndereco& endereco, bool padraoBrasil);
    void LerLocal(TNo ANode, TLocal& local);
    void LerRetirada(TNo ANode);
    void LerEntrega(TNo ANode);
    void LerAgropecuario(TNo ANode);
    void LerInfNFeSupl(TNo ANode);
    void LerInfPAA(TNo ANode);

    // Items.
    void LerDet(TNo ANode);
    void LerProd(TDetCollectionItem& item, TNo ANode);
    void LerDI(TProd& prod, TNo ANode);
    void LerDetExport(TProd& prod, TNo ANode);
    void LerRastro(TProd& prod, TNo ANode);
    void LerVeicProd(TProd& prod, TNo ANode);
    void LerMed(TProd& prod, TNo ANode);
    void LerArma(TProd& prod, TNo ANode);
    void LerComb(TProd& prod, TNo ANode);
    void LerImposto(TDetCollectionItem& item, TNo ANode);
    void LerGrupoICMS(TImposto& imposto, TNo ANode);
    void LerIPI(TImposto& imposto, TNo ANode);
    // PIS or COFINS: each of its four sub-groups that is there reads the rows of its form.
    template <class Tabela, class T>
    void LerContribuicao(TNo ANode, const char* const (&formas)[4], const Tabela& tabela, T& grupo);
    void LerISSQN(TImposto& imposto, TNo ANode);
    void LerObsItem(TDetCollectionItem& item, TNo ANode);

    // Groups after the items.
    void LerTotal(TNo ANode);
    void LerTransp(TNo ANode);
    void LerCobrPag(TNo AInfNFe);
    void LerPagamento(TNo ANode, TpagCollectionItem& pag);
    void LerInfIntermed(TNo ANode);
    void LerInfAdic(TNo ANode);
    void LerExporta(TNo ANode);
    void LerCompra(TNo ANode);
    void LerCana(TNo ANode);
    void LerInfRespTec(TNo ANode);

    TNFe* FNFe;
};

} // namespace kalvo::nfe
