#pragma once

// The sale the SAT benches share: the tests' one-item sale grown to `itens` items, with an
// authorised header, signature and QR code, as the SAT returns it.

#include "CFeTeste.h"

namespace kalvo::bench {

inline void PreencherVenda(cfe::TCFe& cfe, int itens)
{
    cfe::teste::VendaSimples(cfe);
    for (int i = 2; i <= itens; ++i) {
        cfe::TDetCollectionItem& item = cfe.Det.New();
        item = cfe.Det[0];
        item.nItem = i;
    }
    cfe.infCFe.versao = cfe.infCFe.versaoDadosEnt;
    cfe.infCFe.versaoSB = 10000;
    cfe.infCFe.ID = QStringLiteral("CFe") + cfe::teste::ChaveAutorizado;
    cfe.ide.cUF = 35;
    cfe.ide.nserieSAT = 900004019;
    cfe.ide.nCFe = 123;
    cfe.ide.SetdEmi(QDateTime(QDate(2026, 3, 15), QTime(14, 32, 7)));
    cfe.ide.SethEmi(QTime(14, 32, 7));
    cfe.ide.assinaturaQRCODE = QString(344, QLatin1Char('Q'));
    cfe.signature.DigestValue = QString(28, QLatin1Char('D'));
    cfe.signature.SignatureValue = QString(344, QLatin1Char('S'));
    cfe.signature.X509Certificate = QString(1600, QLatin1Char('C'));
}

} // namespace kalvo::bench
