// The DANFE of a contingency note (copies and the EPEC registration) and the comparison of a
// stored XML with the one rebuilt for its retransmission, without a database.

#include "ComponenteDeTeste.h"

#include "dfe/codes/KvDFeChaveAcesso.h"
#include "fiscal/contingencia/uContingenciaNFe.h"
#include "nfe/services/KvNFeNotasFiscais.h"
#include "printing/danfe/KvNFeDANFEClass.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

QString T(const char* s)
{
    return QString::fromUtf8(s);
}

TEST(DANFEDaContingencia, CopiasEProtocoloDoEPEC)
{
    const QDateTime agora(QDate(2026, 12, 15), QTime(10, 40, 0));
    // The two keys differ in the sixth argument alone, 4 here and 6 in svc, and the registration
    // is printed just for the first.
    const QString epec = MontarChaveAcessoDFe(35, agora, T("11222333000181"), 1, 42, 4, 12345678, 55);
    const QString svc = MontarChaveAcessoDFe(35, agora, T("11222333000181"), 1, 42, 6, 12345678, 55);
    TEstadoContingenciaNFe registrado;
    registrado.EpecProtocolo = T("891260000000123");
    registrado.EpecRegistro = agora;
    struct Caso {
        const char* nome;
        QString chave;
        const char* situacao;
        // The copies asked for and those in the settings: the larger wins, with a minimum of one.
        // 2 and 3 give 3; 0 and 0 give 1.
        int vias, configuradas;
        TEstadoContingenciaNFe estado;
        int copias;
        const char* protocolo;
    };
    // The protocol is printed when three things hold together: a key of the EPEC form, situation
    // 7, with or without spaces around it, and a registration on record. The last three rows break
    // one of them each.
    const Caso casos[] = {
        {"nada pedido: uma via", epec, "7", 0, 0, registrado, 1, "891260000000123 15/12/2026 10:40:00"},
        {"a maior das duas", epec, " 7 ", 2, 3, registrado, 3, "891260000000123 15/12/2026 10:40:00"},
        {"autorizada: sem o EPEC", epec, "2", 2, 0, registrado, 2, ""},
        {"EPEC sem registro", epec, "7", 2, 0, {}, 2, ""},
        {"chave de outra forma", svc, "7", 2, 0, registrado, 2, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TKvNFeDANFEClass danfe;
        // Left over from another note, to show that the protocol is replaced even when the new
        // value is empty.
        danfe.Protocolo = T("de uma impressao anterior");
        TContingenciaNFe::PrepararDANFEContingencia(&danfe, c.chave, T(c.situacao), c.vias, c.configuradas, c.estado);
        EXPECT_EQ(danfe.NumCopias(), c.copias);
        EXPECT_EQ(danfe.Protocolo, T(c.protocolo));
    }
    TContingenciaNFe::PrepararDANFEContingencia(nullptr, epec, T("7"), 2, 0, registrado); // nothing without a DANFE
}

class CompararXML : public ::testing::Test {
protected:
    void SetUp() override { nfe::teste::Configurar(kv, nfe::TModeloDF::moNFe); }
    // The note written as the editor writes it; `mudar` edits it first.
    QString Xml(const std::function<void(nfe::TNFe&)>& mudar = {})
    {
        // The engine is shared by the calls of a test, so the previous note is removed and the new
        // one is again item 0.
        kv.NotasFiscais().Clear();
        nfe::NotaFiscal& n = kv.NotasFiscais().Add();
        nfe::teste::PreencherNotaCompleta(n.NFe(), false);
        // A known document, quoted in the message that the recipient's case expects.
        n.NFe().Dest.CNPJCPF = T("12345678909");
        if (mudar)
            mudar(n.NFe());
        return n.GerarXML();
    }
    nfe::TKvNFe kv;
};

TEST_F(CompararXML, SoOsDadosFiscaisContam)
{
    // Plays the stored XML in every comparison below.
    const QString guardado = Xml();
    // The expected messages say "era 10.00", so the test stops here if the sample note has another
    // total.
    ASSERT_TRUE(guardado.contains(T("<vNF>10.00</vNF>"))) << guardado.toStdString();
    struct Caso {
        const char* nome;
        std::function<void(nfe::TNFe&)> mudar;
        // Empty means that the two count as the same note. %1 and %2 stand for dates that are
        // known only when the test runs.
        const char* diferencas;
    };
    // A new description or a quantity of 0.996 on its own reports nothing, while a change of
    // total, date, recipient or number of items is told with the old and the new value.
    const Caso casos[] = {
        {"o mesmo", {}, ""},
        {"so a descricao", [](nfe::TNFe& n) { n.Det.Items(0).Prod.xProd = T("OUTRA DESCRICAO DO PRODUTO"); }, ""},
        {"meio centavo a menos", [](nfe::TNFe& n) { n.Det.Items(0).Prod.qCom = Currency::FromString(T("0,996")); }, ""},
        {"total", [](nfe::TNFe& n) { n.Total.ICMSTot.vNF = Currency::FromInt(12); },
         "valor da nota: era 10.00, ficou 12.00"},
        {"data", [](nfe::TNFe& n) { n.Ide.dEmi = n.Ide.dEmi.addDays(1); }, "data de emissao: era \"%1\", ficou \"%2\""},
        {"destinatario", [](nfe::TNFe& n) { n.Dest.CNPJCPF = T("98765432100"); },
         "documento do destinatario: era \"12345678909\", ficou \"98765432100\""},
        {"outro item", [](nfe::TNFe& n) { n.Det.New() = n.Det.Items(0); }, "quantidade de itens: era 1, ficou 2"},
    };
    // Read from the note that Xml() left in the engine, and copied before the loop because each
    // new Xml() clears it.
    const QDateTime emissao = kv.NotasFiscais().Items(0).NFe().Ide.dEmi;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QString esperado = T(c.diferencas);
        if (esperado.contains(T("%1")))
            esperado = esperado.arg(emissao.toString(T("dd/MM/yyyy HH:mm")),
                                    emissao.addDays(1).toString(T("dd/MM/yyyy HH:mm")));
        // The stored XML goes first: its values come after "era" and those of the rebuilt one
        // after "ficou". Swapped, the messages would be reversed.
        EXPECT_EQ(TContingenciaNFe::CompararXML(guardado, Xml(c.mudar)), esperado);
    }
    // several differences, one line each, in the order of the document
    const QString varias = TContingenciaNFe::CompararXML(guardado, Xml([](nfe::TNFe& n) {
                                                             n.Dest.EnderDest.UF = T("RJ");
                                                             n.Det.Items(0).Prod.vProd = Currency::FromInt(11);
                                                             n.Total.ICMSTot.vProd = Currency::FromInt(11);
                                                         }));
    // The total of the products is reported before the value of the item, although the test edits
    // the item first.
    EXPECT_EQ(varias, T("UF do destinatario: era \"SP\", ficou \"RJ\"\nvalor dos produtos: era 10.00, ficou 11.00\n"
                        "item 1, valor: era 10.00, ficou 11.00"));
    // An XML that cannot be read gives a message of its own; an empty text would mean that nothing
    // changed.
    EXPECT_EQ(TContingenciaNFe::CompararXML(guardado, T("<nao-e-nota/>")),
              T("nao foi possivel ler os dois XML para comparar"));
}

} // namespace
