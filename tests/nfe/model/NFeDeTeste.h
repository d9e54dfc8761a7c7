#pragma once

// Documents and helpers shared by the writer tests.

#include "dfe/xml/KvXmlDocument.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeXmlWriter.h"

namespace kalvo::nfe::teste {

// The seller's shop in São Paulo.
inline void PreencherEnderecoDaLoja(TenderEmit& e)
{
    e.xLgr = QStringLiteral("RUA DAS FLORES");
    e.nro = QStringLiteral("100");
    e.xBairro = QStringLiteral("CENTRO");
    e.cMun = 3550308;
    e.xMun = QStringLiteral("SAO PAULO");
    e.UF = QStringLiteral("SP");
    e.CEP = 1001000;
}

// A company of the same city buying from the shop; its registration is left to each case.
inline void PreencherPadaria(TDest& d)
{
    d.CNPJCPF = QStringLiteral("11444777000161");
    d.xNome = QStringLiteral("PADARIA DO BAIRRO LTDA");
    d.EnderDest.xLgr = QStringLiteral("AVENIDA BRASIL");
    d.EnderDest.nro = QStringLiteral("2000");
    d.EnderDest.xBairro = QStringLiteral("JARDIM");
    d.EnderDest.cMun = 3550308;
    d.EnderDest.xMun = QStringLiteral("SAO PAULO");
    d.EnderDest.UF = QStringLiteral("SP");
    d.EnderDest.CEP = 1310100;
}

// A minimal NFC-e of São Paulo, issued on a fixed moment, with an issuer and no item.
inline void PreencherNFCe(TNFe& nfe)
{
    nfe.infNFe.Versao = 4.00;
    TIde& ide = nfe.Ide;
    ide.cUF = 35;
    ide.cNF = 12345678;
    ide.natOp = QStringLiteral("VENDA");
    ide.modelo = 65;
    ide.serie = 1;
    ide.nNF = 100;
    ide.dEmi = QDateTime(QDate(2026, 12, 15), QTime(10, 30, 0));
    ide.tpNF = TTipoNFe::tnSaida;
    ide.cMunFG = 3550308;
    ide.tpImp = TKvTipoImpressao::tiNFCe;
    ide.tpAmb = TKvTipoAmbiente::taHomologacao;
    ide.indFinal = TConsumidorFinal::cfConsumidorFinal;
    ide.indPres = TPresencaComprador::pcPresencial;
    ide.verProc = QStringLiteral("Kalvo 1.0");
    TEmit& em = nfe.Emit;
    em.CNPJCPF = QStringLiteral("11222333000181");
    em.xNome = QStringLiteral("MERCADO DA ESQUINA LTDA");
    PreencherEnderecoDaLoja(em.EnderEmit);
    em.IE = QStringLiteral("ISENTO");
}

// The same seller issuing an NF-e to a company of the same state.
inline void PreencherNFe(TNFe& nfe)
{
    PreencherNFCe(nfe);
    nfe.Ide.modelo = 55;
    nfe.Ide.tpImp = TKvTipoImpressao::tiRetrato;
    nfe.Ide.indFinal = TConsumidorFinal::cfNao;
    PreencherPadaria(nfe.Dest);
    nfe.Dest.indIEDest = TindIEDest::inNaoContribuinte;
}

inline TDetCollectionItem& NovoItem(TNFe& nfe, int nItem)
{
    TDetCollectionItem& item = nfe.Det.New();
    TProd& p = item.Prod;
    p.nItem = nItem;
    p.cProd = QStringLiteral("P%1").arg(nItem);
    p.xProd = QStringLiteral("REFRIGERANTE");
    p.NCM = QStringLiteral("22021000");
    p.CFOP = QStringLiteral("5102");
    p.uCom = QStringLiteral("UN");
    p.qCom = Currency::FromInt(1);
    p.vUnCom = 10;
    p.vProd = Currency::FromInt(10);
    p.uTrib = QStringLiteral("UN");
    p.qTrib = Currency::FromInt(1);
    p.vUnTrib = 10;
    return item;
}

// A writer with a fixed offset for the local date-times.
struct Escritor {
    TNFe nfe;
    TNFeXmlWriter w{nfe};
    explicit Escritor(bool nfce = true)
    {
        if (nfce)
            PreencherNFCe(nfe);
        else
            PreencherNFe(nfe);
        w.ModeloDF = nfce ? TModeloDF::moNFCe : TModeloDF::moNFe;
        w.TimeZoneConf.SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
        w.TimeZoneConf.SetTimeZoneStr(QStringLiteral("-03:00"));
    }
    QString Xml()
    {
        w.GerarXml();
        return w.Document().Xml().trimmed();
    }
    // The text of the first element of that name in the last generation ("" when absent).
    QString Grupo(const QString& nome)
    {
        const QString xml = w.Document().Xml();
        qsizetype ini = xml.indexOf(QLatin1Char('<') + nome + QLatin1Char('>'));
        if (ini < 0)
            ini = xml.indexOf(QLatin1Char('<') + nome + QLatin1Char(' '));
        const QString fim = QStringLiteral("</") + nome + QLatin1Char('>');
        const qsizetype f = ini < 0 ? -1 : xml.indexOf(fim, ini);
        return f < 0 ? QString() : xml.mid(ini, f + fim.size() - ini);
    }
    int Alertas(const QString& id, const QString& texto) const
    {
        int n = 0;
        for (const QString& a : w.ListaDeAlertas())
            if (a.contains(QStringLiteral("ID:") + id + QLatin1Char('/')) && a.contains(texto))
                ++n;
        return n;
    }
};

// The document written with the zone "-03:00", as the writer left it.
inline QString Gerar(TNFeXmlWriter& w)
{
    w.TimeZoneConf.SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
    w.TimeZoneConf.SetTimeZoneStr(QStringLiteral("-03:00"));
    w.GerarXml();
    return w.Document().Xml();
}

// An element the writer returned, as text ("" for none); an empty element shows as "<a/>".
inline QString Texto(TKvXmlNode* no)
{
    return no ? no->OuterXml() : QString();
}

} // namespace kalvo::nfe::teste
