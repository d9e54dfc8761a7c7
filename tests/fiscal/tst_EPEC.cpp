// The EPEC of a contingency NF-e sent to the national environment of the fake tax authority:
// what the event carries of the note, and every outcome of its answer.

#include "EventosDeTeste.h"

#include "fiscal/contingencia/uContingenciaNFe.h"
#include "nfe/services/KvNFeNotasFiscais.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace kalvo;
using kalvo::teste::SefazFalsa;

namespace {

// Sends the EPEC event of a prepared NF-e and checks the request on one side and the mapping from
// answer to outcome on the other. A test queues an answer with Responder, or silences the service,
// then calls Enviar under a fixed clock and reads the last request back with Pedido. The note's
// key, taken in SetUp, ties the parts together: the queued answer names it and the request must
// carry it. The answer has to be queued before sending.
QString T(const char* s)
{
    return QString::fromUtf8(s);
}

class EPEC : public ::testing::Test {
protected:
    EPEC() : a(nfe::TModeloDF::moNFe) {}
    void SetUp() override
    {
        nfe::TNFe& n = a.NovaNota(42).NFe();
        n.Dest.CNPJCPF = T("04252011000110");
        // The word in place of a number is what lets the first test check that the recipient's
        // group leaves out its IE tag.
        n.Dest.IE = T("isento");
        n.Emit.IE = T("111222333444");
        // Amounts are read here with a decimal comma and expected in the request with a point:
        // "1,80" goes out as 1.80.
        n.Total.ICMSTot.vICMS = Currency::FromString(T("1,80"));
        n.Total.ICMSTot.vST = Currency::FromString(T("0,50"));
        chave = a.kv.NotasFiscais().Items(0).NumID();
    }
    // The answer of the national environment: one result for the EPEC, with pending keys.
    void Responder(int cStat, const QString& protocolo, const QStringList& pendentes = {})
    {
        nfe::teste::ResultadoEvento r{chave, T("110140"), 1, cStat, protocolo, T("Motivo %1").arg(cStat)};
        // Pending keys are spliced in just before the closing infEvento tag. With an empty list
        // pend stays empty and the replacement puts back the same tag.
        QString pend;
        for (const QString& p : pendentes)
            pend += T("<chNFePend><chNFePend>%1</chNFePend></chNFePend>").arg(p);
        QString resultado = r.Xml();
        resultado.replace(T("</infEvento>"), pend + T("</infEvento>"));
        // The batch gets status 128 and the event its own cStat inside it, so a refused event
        // still arrives in an accepted batch.
        a.sefaz.Responder(T("AN"), T("RecepcaoEvento"),
                          nfe::teste::SoapDoEvento(nfe::teste::RetEnvEvento(128).replace(
                              T("</retEnvEvento>"), resultado + T("</retEnvEvento>"))));
    }
    TResultadoEPEC Enviar()
    {
        return TContingenciaNFe::EnviarEPEC(&a.kv, [] { return QDateTime(QDate(2026, 12, 15), QTime(10, 35, 0)); });
    }
    QString Pedido()
    {
        // The check for an empty list comes first because back() on it is undefined behaviour; a
        // test that sent nothing gets an empty text.
        const auto pedidos = a.sefaz.Servidor().Pedidos();
        return pedidos.isEmpty() ? QString()
                                 : QString::fromUtf8(SefazFalsa::ConteudoDe(pedidos.back().corpo, "nfeDadosMsg"));
    }

    nfe::teste::AmbienteEvento a;
    QString chave;
};

TEST_F(EPEC, RegistradoNoAmbienteNacional)
{
    // Index 30 falls among the nine digits of the note number (25 to 33), which gives a second key
    // of the same length for another note.
    const QString outra = QString(chave).replace(30, 1, u'8');
    Responder(135, T("891260000000123"), {outra, chave});
    const TResultadoEPEC r = Enviar();
    EXPECT_EQ(r.Desfecho, TDesfechoEPEC::deRegistrado) << r.Erro.toStdString();
    EXPECT_EQ(r.CStat, 135);
    EXPECT_EQ(r.Protocolo, T("891260000000123"));
    // The 11:00 registration time differs from the 10:35 clock given to the sender, so the sending
    // time cannot pass for it.
    EXPECT_EQ(r.Registro, QDateTime(QDate(2026, 12, 15), QTime(11, 0, 0), Qt::OffsetFromUTC, -3 * 3600));
    // Pending keys are joined by line feeds in the order of the answer, and the note's own key is
    // not filtered out.
    EXPECT_EQ(r.Pendentes, outra + T("\n") + chave);
    EXPECT_TRUE(r.XMLEvento.contains(T("<procEventoNFe"))) << r.XMLEvento.toStdString();

    // to the national environment, through the event service, with what the note says
    ASSERT_EQ(a.Caminhos(), QStringList{T("/AN/RecepcaoEvento")});
    const QString pedido = Pedido();
    for (const QString& parte :
         {T("<cOrgao>91</cOrgao>"), T("<tpEvento>110140</tpEvento>"), T("<chNFe>%1</chNFe>").arg(chave),
          T("<nSeqEvento>1</nSeqEvento>"), T("<cOrgaoAutor>35</cOrgaoAutor>"), T("<verAplic>Kalvo 1.0</verAplic>"),
          T("<tpNF>1</tpNF>"), T("<IE>111222333444</IE>"), T("<dhEvento>2026-12-15T10:35:00-03:00</dhEvento>"),
          T("<vNF>10.00</vNF><vICMS>1.80</vICMS><vST>0.50</vST>"), T("<Signature ")}) {
        SCOPED_TRACE(parte.toStdString());
        EXPECT_TRUE(pedido.contains(parte)) << pedido.toStdString();
    }
    // a recipient registered "isento" goes without a state registration
    const QRegularExpression dest(T("<dest>(.*)</dest>"));
    // Only the recipient's group is searched, since the issuer's IE is elsewhere in the request.
    // Without a match the capture is empty and the startsWith check fails.
    const QString grupo = dest.match(pedido).captured(1);
    EXPECT_TRUE(grupo.startsWith(T("<UF>SP</UF><CNPJ>04252011000110</CNPJ>"))) << grupo.toStdString();
    EXPECT_FALSE(grupo.contains(T("<IE>")));
}

TEST_F(EPEC, DesfechosDaResposta)
{
    struct Caso {
        const char* nome;
        int cStat;
        const char* protocolo;
        TDesfechoEPEC desfecho;
    };
    // The status alone does not decide: 135 with a protocol was deRegistrado above, while 135
    // without one counts as already registered, like 573.
    const Caso casos[] = {
        {"registrado sem protocolo de volta", 135, "", TDesfechoEPEC::deJaRegistrado},
        {"duplicidade", 573, "", TDesfechoEPEC::deJaRegistrado},
        {"recusado", 467, "", TDesfechoEPEC::deRecusado},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Responder(c.cStat, T(c.protocolo));
        const TResultadoEPEC r = Enviar();
        EXPECT_EQ(r.Desfecho, c.desfecho);
        EXPECT_EQ(r.CStat, c.cStat);
        EXPECT_EQ(r.XMotivo, T("Motivo %1").arg(c.cStat));
        EXPECT_TRUE(r.Protocolo.isEmpty());
    }

    // the batch itself refused: its status
    a.sefaz.Responder(T("AN"), T("RecepcaoEvento"),
                      nfe::teste::SoapDoEvento(nfe::teste::RetEnvEvento(215, {}, T("Rejeicao: Falha no schema XML"))));
    // No event result exists in this answer, so status and reason must come from the batch.
    TResultadoEPEC r = Enviar();
    EXPECT_EQ(r.Desfecho, TDesfechoEPEC::deRecusado);
    EXPECT_EQ(r.CStat, 215);
    EXPECT_EQ(r.XMotivo, T("Rejeicao: Falha no schema XML"));
}

TEST_F(EPEC, SemRespostaOuFalhaLocal)
{
    a.sefaz.Silenciar(T("AN"), T("RecepcaoEvento"));
    TResultadoEPEC r = Enviar();
    EXPECT_EQ(r.Desfecho, TDesfechoEPEC::deSemResposta) << r.Erro.toStdString();
    // Status 0 with a filled Erro marks the unanswered send, apart from a refusal that carries the
    // authority's status.
    EXPECT_EQ(r.CStat, 0);
    EXPECT_FALSE(r.Erro.isEmpty());

    // a schema error is this side's: sending again would fail the same way
    const int pedidos = a.sefaz.Servidor().Pedidos().size();
    // Without the issuer's IE the XML fails validation before it is sent, which the unchanged
    // request count proves.
    a.kv.NotasFiscais().Items(0).NFe().Emit.IE.clear();
    r = Enviar();
    EXPECT_EQ(r.Desfecho, TDesfechoEPEC::deRecusado);
    EXPECT_TRUE(r.Erro.contains(T("Falha na valida"))) << r.Erro.toStdString();
    EXPECT_EQ(a.sefaz.Servidor().Pedidos().size(), pedidos);

    // With no note loaded, or no component at all, the call reports a refusal.
    a.kv.NotasFiscais().Clear();
    r = Enviar();
    EXPECT_EQ(r.Desfecho, TDesfechoEPEC::deRecusado);
    EXPECT_EQ(r.Erro, T("nenhuma nota carregada para o EPEC"));
    EXPECT_EQ(TContingenciaNFe::EnviarEPEC(nullptr).Desfecho, TDesfechoEPEC::deRecusado);
}

} // namespace
