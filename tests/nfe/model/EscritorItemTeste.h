#pragma once

// A small document with one item for the tests of the item groups, written on a fixed moment
// with the zone "-03:00".

#include "NFeDeTeste.h"

#include <QStringList>

namespace kalvo::nfe::teste {

inline Currency V(double valor)
{
    return Currency::FromDouble(valor);
}

// A São Paulo issuer under the normal regime, production environment, one item sold in the state.
inline TDetCollectionItem& PreencherComUmItem(TNFe& nfe, int modelo = 65, double versao = 4.00)
{
    nfe.infNFe.Versao = versao;
    TIde& ide = nfe.Ide;
    ide.cUF = 35;
    ide.cNF = 12345678;
    ide.natOp = QStringLiteral("VENDA");
    ide.modelo = modelo;
    ide.serie = 1;
    ide.nNF = 100;
    ide.dEmi = QDateTime(QDate(2026, 12, 15), QTime(10, 30, 0));
    ide.tpNF = TTipoNFe::tnSaida;
    ide.cMunFG = 3550308;
    ide.tpImp = modelo == 65 ? TKvTipoImpressao::tiNFCe : TKvTipoImpressao::tiRetrato;
    ide.tpAmb = TKvTipoAmbiente::taProducao;
    ide.verProc = QStringLiteral("Kalvo 1.0");
    TEmit& em = nfe.Emit;
    em.CNPJCPF = QStringLiteral("11222333000181");
    em.xNome = QStringLiteral("MERCADO DA ESQUINA LTDA");
    em.EnderEmit.UF = QStringLiteral("SP");
    em.IE = QStringLiteral("ISENTO");
    em.CRT = TCRT::crtRegimeNormal;

    TDetCollectionItem& item = nfe.Det.New();
    TProd& p = item.Prod;
    p.nItem = 1;
    p.cProd = QStringLiteral("P1");
    p.xProd = QStringLiteral("PRODUTO");
    p.NCM = QStringLiteral("22021000");
    p.CFOP = QStringLiteral("5102");
    p.uCom = QStringLiteral("UN");
    p.qCom = V(1);
    p.vUnCom = 10;
    p.vProd = V(10);
    p.uTrib = QStringLiteral("UN");
    p.qTrib = V(1);
    p.vUnTrib = 10;
    return item;
}

// A new car sold by the factory straight to the buyer; a case changes what it is about.
inline void PreencherVeiculo(TveicProd& v)
{
    v.tpOP = TTipoOperacao::toFaturamentoDireto;
    v.chassi = QStringLiteral("9BWZZZ377VT004251");
    v.cCor = QStringLiteral("01");
    v.xCor = QStringLiteral("PRATA");
    v.pot = QStringLiteral("110");
    v.Cilin = QStringLiteral("1598");
    v.pesoL = QStringLiteral("1.1");
    v.pesoB = QStringLiteral("1.5");
    v.nSerie = QStringLiteral("123");
    v.tpComb = QStringLiteral("16");
    v.nMotor = QStringLiteral("M1");
    v.CMT = QStringLiteral("000001.50");
    v.dist = QStringLiteral("2600");
    v.anoMod = 2027;
    v.anoFab = 2026;
    v.tpPint = QStringLiteral("M");
    v.tpVeic = 6;
    v.espVeic = 1;
    v.VIN = QStringLiteral("N");
    v.condVeic = TCondicaoVeiculo::cvAcabado;
    v.cMod = QStringLiteral("123456");
    v.cCorDENATRAN = QStringLiteral("10");
    v.lota = 5;
    v.tpRest = 0;
}

// What lies between the first `abre` and the first `fecha` after it, both excluded; empty when
// either is missing.
inline QString Entre(const QString& xml, const QString& abre, const QString& fecha)
{
    const qsizetype inicio = xml.indexOf(abre);
    if (inicio < 0)
        return {};
    const qsizetype fim = xml.indexOf(fecha, inicio + abre.size());
    if (fim < 0)
        return {};
    return xml.mid(inicio + abre.size(), fim - inicio - abre.size());
}

inline QString Imposto(const QString& xml)
{
    return Entre(xml, QStringLiteral("<imposto>"), QStringLiteral("</imposto>"));
}

inline QString Prod(const QString& xml)
{
    return Entre(xml, QStringLiteral("<prod>"), QStringLiteral("</prod>"));
}

// The alert lines that carry "ID:<id>/<tag>".
inline QStringList Alertas(const TNFeXmlWriter& w, const QString& idTag)
{
    return w.ListaDeAlertas().filter(QStringLiteral("ID:") + idTag + QLatin1Char('('));
}

inline std::string Texto(const QStringList& linhas)
{
    return linhas.join(QLatin1Char('\n')).toStdString();
}

} // namespace kalvo::nfe::teste
