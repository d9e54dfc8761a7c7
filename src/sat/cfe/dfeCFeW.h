#pragma once

// Writes a CF-e as the sale data the SAT receives or as the full document, field by field with
// the layout's IDs and limits; a broken rule only adds an alert, the text is always whole.

#include "dfe/codes/KvDFeTipos.h"
#include "dfe/xml/dfeGerador.h"

#include <QString>

namespace kalvo::cfe {

class TCFe;
struct TDetCollectionItem;

// The ICMS CST as the CF-e carries it: the CF-e family's code, else the document core's two
// digits (cst01 to cst74 have no CF-e code of their own).
QString CodigoCSTIcmsCFe(TCSTIcms cst);
// Its reverse; a code neither table knows gives cstVazio.
TCSTIcms CodigoCFeParaCSTIcms(const QString& codigo);

// The writer's own options (apart from the generator's). Only AjustarTagNro,
// GerarTagAssinatura and ValidarListaServicos change the text or the alerts.
struct TGeradorOpcoes {
    bool AjustarTagNro = true;
    bool GerarTagIPIparaNaoTributado = true;
    bool GerarTXTSimultaneamente = false;
    bool NormatizarMunicipios = false;
    TKvTagAssinatura GerarTagAssinatura = TKvTagAssinatura::taSomenteSeAssinada;
    QString PathArquivoMunicipios;
    bool ValidarInscricoes = false;
    bool ValidarListaServicos = false;
};

class TCFeW {
public:
    explicit TCFeW(TCFe& AOwner);

    bool ApenasTagsAplicacao = false;
    TGerador Gerador;
    TCFe& CFe;
    TGeradorOpcoes Opcoes;

    // The document without XML declaration into Gerador.ArquivoFormatoXML; true when no alert
    // was raised. Each item's indRegra is set from its fuel mark.
    bool GerarXml(bool ApenasTagsAplicacao);
    // The key's digits followed by "-cfe.xml".
    QString ObterNomeArquivo() const;

private:
    void GerarInfCFe();
    void GerarIde();
    void GerarEmit();
    void GerarDest();
    void GerarEntrega();
    void GerarDet(TDetCollectionItem& item);
    void GerarProd(TDetCollectionItem& item);
    void GerarImposto(const TDetCollectionItem& item);
    void GerarICMS(const TDetCollectionItem& item);
    void GerarISSQN(const TDetCollectionItem& item);
    void GerarPIS(const TDetCollectionItem& item);
    void GerarCOFINS(const TDetCollectionItem& item);
    void GerarTotal();
    void GerarPagto();
    void GerarInfAdic();
    void GerarObsFisco();
    void GerarAssinatura();

    // A field written only in the full form.
    int Completo(int ocorrencias) const { return ApenasTagsAplicacao ? -1 : ocorrencias; }
    // A CNPJ or CPF; one holding letters goes as given, upper-cased, with an alert.
    void CampoCNPJCPF(const QString& ID1, const QString& ID2, const QString& numero, bool obrigatorio);
    void Campo(TKvTipoCampo tipo, const char* ID, const char* tag, int min, int max, int ocorrencias,
               const TKvValor& valor, const char* descricao);
};

} // namespace kalvo::cfe
