/*
 * Fills a sample CF-e sale and its cancellation with fixed values, so that printing tests can
 * compare output with known text. The keys, numbers, dates and totals are written by hand and
 * agree with one another; nothing here calculates them, so a change to one value has to be carried
 * to the others. Both functions write into an object the caller owns.
 */
#pragma once

#include "base/Currency.h"
#include "sat/cfe/dfeCFe.h"
#include "sat/cfe/dfeCFeCanc.h"

#include <QDateTime>

namespace kalvo::teste {

// The key repeats fields set below: state 35, year and month 2612, the issuer's CNPJ, SAT serial
// 900012345 and number 000123. Changing any of them means changing the key too.
inline const QString kChaveCFe = QStringLiteral("35261212345678000195599000123450001234567898");
// Built like the sale's key, but with number 000124, the nCFe of the cancellation.
inline const QString kChaveCFeCanc = QStringLiteral("35261212345678000195599000123450001244567904");
inline const QString kAssinaturaQR = QStringLiteral("Q5DLkpdRijIRGY6YSSNsTWK1TztHL1vD0V1Jc4spo/CEUqICEb9SFy82ym8EhBRZjbh3btsZhF+sjHqEMR159i4agru9x6KsepK/q0E2e5xlU5cv3m1woYfgHyOkWDNcSdMsS6bBh2Bpq6s89yJ9Q6qh/J8YHi306ce9Tqb/drKvN2XdE5noRSS32TAWuaQEVd7u+TrvXlOQsE3fHR1D5f1saUwQLPSdIv01NF6Ny7jZwjCwv1uNDgGZONJdlTJ6p0ccqnZvuE70aHOI09elpjEO6Cd+orI7XHHrFCwhFhAcbalc+ZfO5b/+vkyAHS6CYVFCDtYR9Hi5qgdk31v23w==");

// A production sale of two plain items paid in cash, for the issuer of the samples.
inline void PreencherCFe(cfe::TCFe& f)
{
    f.infCFe.ID = kChaveCFe;
    f.ide.cUF = 35;
    f.ide.nserieSAT = 900012345;
    f.ide.nCFe = 123;
    f.ide.tpAmb = TKvTipoAmbiente::taProducao;
    f.ide.SetdEmi(QDate(2026, 12, 16));
    f.ide.SethEmi(QTime(10, 30, 15));
    f.ide.assinaturaQRCODE = kAssinaturaQR;
    f.Emit.CNPJ = QStringLiteral("12345678000195");
    f.Emit.xNome = QStringLiteral("Mercado Exemplo Ltda");
    f.Emit.xFant = QStringLiteral("Mercado Exemplo");
    f.Emit.IE = QStringLiteral("111111111111");
    f.Emit.IM = QStringLiteral("0");
    f.Emit.cRegTrib = TRegTrib::RTRegimeNormal;
    f.Emit.EnderEmit.xLgr = QStringLiteral("Rua das Flores");
    f.Emit.EnderEmit.nro = QStringLiteral("100");
    f.Emit.EnderEmit.xBairro = QStringLiteral("Centro");
    f.Emit.EnderEmit.xMun = QStringLiteral("São Paulo");
    f.Emit.EnderEmit.CEP = 1001000;
    // Appends one item. The total comes as text with a decimal comma and is not derived from q and
    // vu, so the caller must keep them in step: 2 x 12,50 is passed as 25,00.
    const auto item = [&](int n, const char* cod, const char* ean, const char* desc, double q, double vu,
                          const char* total) {
        // New appends to the list, so the function expects a fresh f: a second call would leave
        // four items under totals meant for two.
        cfe::TDetCollectionItem& d = f.Det.New();
        d.nItem = n;
        d.Prod.cProd = QString::fromLatin1(cod);
        d.Prod.cEAN = QString::fromLatin1(ean);
        d.Prod.xProd = QString::fromUtf8(desc);
        d.Prod.qCom = q;
        d.Prod.uCom = QStringLiteral("UN");
        d.Prod.vUnCom = vu;
        d.Prod.vProd = Currency::FromString(QString::fromLatin1(total));
        d.Imposto.vItem12741 = Currency::FromString(QStringLiteral("1,25"));
        return &d;
    };
    item(1, "1001", "7891234567895", "Arroz Tipo 1 5kg", 2, 12.5, "25,00");
    // The empty EAN covers a product without a barcode.
    item(2, "1002", "", "Feijão Carioca 1kg", 1, 8.9, "8,90");
    // 25,00 + 8,90 = 33,90, and the two items' 1,25 of tax make the 2,50 below.
    f.Total.ICMSTot.vProd = Currency::FromString(QStringLiteral("33,90"));
    f.Total.vCFe = Currency::FromString(QStringLiteral("33,90"));
    f.Total.vCFeLei12741 = Currency::FromString(QStringLiteral("2,50"));
    cfe::TMPCollectionItem& mp = f.Pagto.New();
    mp.cMP = TCodigoMP::mpDinheiro;
    mp.vMP = Currency::FromInt(50);
    // 50,00 paid less 33,90.
    f.Pagto.vTroco = Currency::FromString(QStringLiteral("16,10"));
    f.InfAdic.infCpl = QStringLiteral("Volte sempre;Trocas em 7 dias");
}

// The cancellation of that sale.
inline void PreencherCFeCanc(cfe::TCFeCanc& k)
{
    k.infCFe.ID = kChaveCFeCanc;
    k.ide.cUF = 35;
    k.ide.nserieSAT = 900012345;
    k.ide.nCFe = 124;
    k.ide.tpAmb = TKvTipoAmbiente::taProducao;
    k.ide.SetdEmi(QDate(2026, 12, 16));
    k.ide.SethEmi(QTime(10, 40, 0));
    k.ide.assinaturaQRCODE = kAssinaturaQR;
    // Equal to the vCFe of the sale.
    k.Total.vCFe = Currency::FromString(QStringLiteral("33,90"));
}

} // namespace kalvo::teste
