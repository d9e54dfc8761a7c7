// One fiscal document that may be authorised per sale: which documents of the sale refuse a
// new NFC-e, and which refuse a new NF-e on F7 or the send of a note.

#include "fiscal/uDocumentoFiscalDaVenda.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

using D = TDocumentoDaVenda;

D Doc(D::TTipo tipo, qint64 nota, const char* situacao, bool semResposta = false, bool contingencia = false,
      const char* chave = "")
{
    D d;
    d.Tipo = tipo;
    d.Nota = nota;
    d.Numero = int(nota) + 100;
    d.Situacao = QString::fromLatin1(situacao);
    d.SemResposta = semResposta;
    d.Contingencia = contingencia;
    d.Chave = QString::fromLatin1(chave);
    return d;
}

const char* kChave = "35261211222333000181550010000000421123456780";

// A CF-e record that went to the SAT under a session.
D NoSAT(const char* situacao, const char* chave = "")
{
    D d = Doc(D::tdNFCe, 1, situacao, false, false, chave);
    d.SessaoSAT = true;
    return d;
}

TEST(DocumentoFiscalDaVenda, QuemRecusaCadaDocumento)
{
    struct Caso {
        const char* nome;
        D doc;
        bool nfce;     // F4 refused
        bool nfeNoF7;  // F7 refused
        bool nfeEnvio; // note 9 of the sale refused at its send
    };
    const Caso casos[] = {
        {"NF-e aberta", Doc(D::tdNFe, 1, "1"), true, false, false},
        {"NF-e em duplicidade", Doc(D::tdNFe, 1, "4"), true, false, false},
        {"NF-e sem resposta", Doc(D::tdNFe, 1, "1", true), true, false, true},
        {"NF-e autorizada", Doc(D::tdNFe, 1, "2"), true, true, true},
        {"NF-e em contingencia", Doc(D::tdNFe, 1, "7"), true, true, true},
        {"NF-e cancelada", Doc(D::tdNFe, 1, "3"), false, false, false},
        {"NF-e inutilizada", Doc(D::tdNFe, 1, "5"), false, false, false},
        {"NF-e denegada", Doc(D::tdNFe, 1, "6"), false, false, false},
        {"a propria nota", Doc(D::tdNFe, 9, "1", true), true, false, false},
        {"numero de NF-e pendente", Doc(D::tdNumeroNFe, 1, "P"), true, false, true},
        {"numero de NF-e para gente", Doc(D::tdNumeroNFe, 1, "X"), true, false, true},
        {"numero pendente da propria nota", Doc(D::tdNumeroNFe, 9, "P"), true, false, false},
        {"NFC-e autorizada", Doc(D::tdNFCe, 1, "T"), false, true, true},
        {"NFC-e em contingencia", Doc(D::tdNFCe, 1, "O", false, true), false, true, true},
        {"NFC-e assinada", Doc(D::tdNFCe, 1, "O", false, false, kChave), false, true, true},
        {"NFC-e so preparada", Doc(D::tdNFCe, 1, "O"), false, false, false},
        // sent to the SAT and its answer lost: the device may have issued it
        {"CF-e no SAT sem resposta", NoSAT("O"), false, true, true},
        {"CF-e recusado antes e no SAT sem resposta", NoSAT("R"), false, true, true},
        {"CF-e do SAT gravado", NoSAT("T", kChave), false, true, true},
        {"CF-e do SAT cancelado", NoSAT("C", kChave), false, false, false},
        {"NFC-e rejeitada", Doc(D::tdNFCe, 1, "R"), false, false, false},
        {"NFC-e cancelada", Doc(D::tdNFCe, 1, "C"), false, false, false},
        {"NFC-e numero inutilizado", Doc(D::tdNFCe, 1, "D"), false, false, false},
        {"numero de NFC-e pendente", Doc(D::tdNumeroNFCe, 1, "P"), false, true, true},
        {"numero de NFC-e para gente", Doc(D::tdNumeroNFCe, 1, "X"), false, true, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::vector<D> docs{c.doc};
        const QString nfce = RecusaDaNFCe(docs), noF7 = RecusaDaNFe(docs, 0), envio = RecusaDaNFe(docs, 9);
        EXPECT_EQ(!nfce.isEmpty(), c.nfce) << nfce.toStdString();
        EXPECT_EQ(!noF7.isEmpty(), c.nfeNoF7) << noF7.toStdString();
        EXPECT_EQ(!envio.isEmpty(), c.nfeEnvio) << envio.toStdString();
        // Every refusal names the document by its number and says the rule.
        for (const QString& r : {nfce, noF7, envio})
            if (!r.isEmpty()) {
                EXPECT_TRUE(r.contains(QString::number(c.doc.Numero))) << r.toStdString();
                EXPECT_TRUE(r.contains(QStringLiteral("Uma venda tem um só documento fiscal"))) << r.toStdString();
            }
    }
    EXPECT_TRUE(RecusaDaNFCe({}).isEmpty());
    EXPECT_TRUE(RecusaDaNFe({}, 0).isEmpty());
}

// The open NF-e whose emptied note frees the sale for its NFC-e: only one that never reached SEFAZ.
TEST(DocumentoFiscalDaVenda, NFeAbertaQueNuncaFoiASefaz)
{
    struct Caso {
        const char* nome;
        std::vector<D> docs;
        qint64 aberta;
    };
    const Caso casos[] = {
        {"aberta", {Doc(D::tdNFe, 1, "1")}, 1},
        {"aberta com NFC-e rejeitada", {Doc(D::tdNFCe, 1, "R"), Doc(D::tdNFe, 1, "1")}, 1},
        {"sem resposta", {Doc(D::tdNFe, 1, "1", true)}, 0},
        {"em duplicidade", {Doc(D::tdNFe, 1, "4")}, 0},
        {"aberta e outra sem resposta", {Doc(D::tdNFe, 1, "1"), Doc(D::tdNFe, 2, "1", true)}, 0},
        {"aberta e numero pendente", {Doc(D::tdNFe, 1, "1"), Doc(D::tdNumeroNFe, 1, "P")}, 0},
        {"aberta e outra autorizada", {Doc(D::tdNFe, 1, "1"), Doc(D::tdNFe, 2, "2")}, 0},
        {"cancelada", {Doc(D::tdNFe, 1, "3")}, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(NFeAbertaSemEnvio(c.docs), c.aberta);
    }
    // Its refusal says how to free the sale.
    EXPECT_TRUE(RecusaDaNFCe({Doc(D::tdNFe, 1, "1")}).contains(QStringLiteral("exclua os itens dela e feche a tela")));
}

} // namespace
