#pragma once

// What the CF-e tests share: the fixtures written here from the public layout, and the sale of
// one rice item paid in cash that several tables start from.

#include "sat/cfe/dfeCFe.h"

#include <QFile>
#include <gtest/gtest.h>

namespace kalvo::cfe::teste {

inline const QString ChaveAutorizado = QStringLiteral("35260311222333000181599000040190001234829153");
inline const QString ChaveCancelamento = QStringLiteral("35260311222333000181599000040190001247391046");
inline const QString CNPJEmitente = QStringLiteral("11222333000181");
inline const QString CNPJSoftwareHouse = QStringLiteral("44555666000181");
inline const QString CNPJConsumidor = QStringLiteral("77888999000181");

inline QByteArray LerAmostra(const char* nome)
{
    QFile f(qEnvironmentVariable("KALVO_CFE_AMOSTRAS") + QLatin1Char('/') + QLatin1String(nome));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << "amostra ausente: " << nome;
    return f.readAll();
}

inline Currency Valor(const char* texto)
{
    return Currency::FromString(QString::fromLatin1(texto));
}

// One CST 00 item and one cash payment, layout 0.08, regular regime.
inline void VendaSimples(TCFe& cfe)
{
    cfe.infCFe.versaoDadosEnt = Valor("0,08");
    cfe.ide.CNPJ = CNPJSoftwareHouse;
    cfe.ide.signAC = QStringLiteral("ASSINATURA-AC");
    cfe.ide.numeroCaixa = 1;
    cfe.Emit.CNPJ = CNPJEmitente;
    cfe.Emit.IE = QStringLiteral("111.222.333.444");
    cfe.Emit.cRegTrib = TRegTrib::RTRegimeNormal;
    TDetCollectionItem& item = cfe.Det.New();
    item.nItem = 1;
    item.Prod.cProd = QStringLiteral("001");
    item.Prod.cEAN = QStringLiteral("7891000100103");
    item.Prod.xProd = QStringLiteral("Arroz 5 kg");
    item.Prod.NCM = QStringLiteral("10063021");
    item.Prod.CFOP = QStringLiteral("5102");
    item.Prod.uCom = QStringLiteral("UN");
    item.Prod.qCom = 1;
    item.Prod.vUnCom = 25.9;
    item.Imposto.ICMS.pICMS = Valor("7");
    item.Imposto.PIS.vBC = Valor("25,90");
    item.Imposto.PIS.pPIS = Valor("0,0165");
    item.Imposto.COFINS.vBC = Valor("25,90");
    item.Imposto.COFINS.pCOFINS = Valor("0,076");
    cfe.Total.vCFeLei12741 = Valor("3,50");
    cfe.Pagto.New().vMP = Valor("30");
}

} // namespace kalvo::cfe::teste
