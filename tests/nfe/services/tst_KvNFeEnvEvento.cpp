// The event service and the component's event operations against the fake tax authority:
// batch limits, routing by kind and contingency, answers applied event by event, each detail
// checked against its own schema, and cancellation.

#include "EventosDeTeste.h"

#include "dfe/codes/KvDFeException.h"
#include "nfe/model/KvNFeException.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::nfe;
using namespace kalvo::nfe::teste;
using enum TKvTipoEvento;

namespace {

// Decodes the whole file as UTF-8 so a saved document can be compared with the text held in
// memory. A file that cannot be opened reads as an empty string, which makes that comparison fail.
QString Ler(const QString& caminho)
{
    QFile f(caminho);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

// The sends in this test must stop before any exchange: an empty batch, a batch over the limit and
// an event for a note that is not loaded. The empty request list at the end vouches for the three
// of them together.
TEST(EnvioDeEvento, LimitesDoLote)
{
    AmbienteEvento a;
    NotaFiscal& n = a.NovaNota();
    EXPECT_EQ(Ambiente::Mensagem([&] { a.kv.EnviarEvento(1); }), QStringLiteral("ERRO: Nenhum Evento adicionado ao Lote"));
    // Sequences 1 to 21 make the smallest batch that breaks the limit of 20 quoted in the message.
    for (int i = 1; i <= 21; ++i)
        a.NovoEvento(teCCe, n.NumID(), i).detEvento.xCorrecao = QStringLiteral("Correcao do endereco do cliente");
    EXPECT_EQ(Ambiente::Mensagem([&] { a.kv.EnviarEvento(1); }),
              QString::fromUtf8("ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: 21"));
    // the writer itself writes them all, with one alert
    TEventoNFe& lote = a.kv.EventoNFe();
    // GerarXml is called here without going through the service, so the layout version is set by
    // hand first.
    lote.Versao = QStringLiteral("1.00");
    lote.GerarXml();
    EXPECT_EQ(lote.XmlEnvio.count(QStringLiteral("<evento ")), 21);
    EXPECT_EQ(lote.ListaDeAlertas().size(), 1);

    // The 21 events must go, or the count limit would refuse the next send before the key is
    // looked up.
    a.kv.EventoNFe().Evento.Clear();
    // One digit of the loaded note's key is swapped: a 9 becomes 8, anything else becomes 9. The
    // result keeps its length and is certain to differ from the loaded key, whatever digit stood
    // there.
    const QString outra = QString(n.NumID()).replace(30, 1, n.NumID().at(30) == QLatin1Char('9') ? u'8' : u'9');
    a.NovoEvento(teCancelamento, outra);
    EXPECT_EQ(Ambiente::Mensagem([&] { a.kv.EnviarEvento(1); }),
              QString::fromUtf8("Não existe NFe com a chave [%1] carregada").arg(outra));
    EXPECT_TRUE(a.sefaz.Servidor().Pedidos().isEmpty());
}

// Each row sends one event through the component and compares the path that reached the fake
// server. Model, kind and form of emission together decide the authority and the service.
TEST(EnvioDeEvento, RotaPeloTipoEPelaContingencia)
{
    struct Caso {
        const char* nome;
        TModeloDF modelo;
        TKvTipoEvento tipo;
        TKvTipoEmissao emissao;
        // Expected request path, authority first and then service.
        const char* caminho;
    };
    // The rows work in pairs. A cancellation moves from SP to SVC-RS when only the form of
    // emission changes, and ECONF moves from SVRS to SP when only the model changes. The EPEC row
    // shows that the service name can change too, not just the authority.
    const Caso casos[] = {
        {"cancelamento NFC-e", TModeloDF::moNFCe, teCancelamento, TKvTipoEmissao::teNormal, "/SP/RecepcaoEvento"},
        {"cancelamento SVC-RS", TModeloDF::moNFCe, teCancelamento, TKvTipoEmissao::teSVCRS, "/SVC-RS/RecepcaoEvento"},
        {"ECONF NF-e", TModeloDF::moNFe, teConcFinanceira, TKvTipoEmissao::teNormal, "/SVRS/RecepcaoEvento"},
        {"ECONF NFC-e", TModeloDF::moNFCe, teConcFinanceira, TKvTipoEmissao::teNormal, "/SP/RecepcaoEvento"},
        {"ciencia", TModeloDF::moNFe, teManifDestCiencia, TKvTipoEmissao::teNormal, "/AN/RecepcaoEvento"},
        {"EPEC NFC-e SP", TModeloDF::moNFCe, teEPECNFe, TKvTipoEmissao::teNormal, "/SP/EventoEPEC"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new environment per row keeps the list of paths down to this row's exchange.
        AmbienteEvento a(c.modelo);
        NotaFiscal& n = a.NovaNota();
        a.kv.Configuracoes().Geral().FormaEmissao = c.emissao;
        // The same payment is filled in for each row, so one body serves both the kinds that
        // report a payment and those that do not.
        TdetPagCollectionItem& pag = a.NovoEvento(c.tipo, n.NumID()).detEvento.detPag.New();
        pag.tPag = TTipoPagamento::fpDinheiro;
        pag.vPag = Currency::FromString(QStringLiteral("40,00"));
        pag.dPag = QDate(2026, 12, 15);
        // the answer is not the point: a refused batch stops after the one exchange
        a.sefaz.Responder(SoapDoEvento(RetEnvEvento(215, {}, QStringLiteral("Rejeicao: Falha no schema XML"))));
        // The message is kept instead of checked at once, so that a wrong route below is printed
        // along with the reason for it.
        const QString falha = Ambiente::Mensagem([&] { a.kv.EnviarEvento(1); });
        // Comparing with a one-element list checks the address and also that nothing else was
        // called, such as a protocol query.
        EXPECT_EQ(a.Caminhos(), QStringList{QString::fromLatin1(c.caminho)}) << falha.toStdString();
        // The text comes from the fake answer, which shows that the failure was the authority's
        // refusal and not a local check.
        EXPECT_EQ(falha, QStringLiteral("Rejeicao: Falha no schema XML"));
    }
}

// One batch with a granted cancellation and a refused correction letter for the same note. The
// granted event gets status, protocol, processed document and file; the refused one gets status
// and reason, with the rest left empty.
TEST(EnvioDeEvento, RegistradoGanhaOProcessadoERecusadoSoOMotivo)
{
    AmbienteEvento a;
    TArquivosConfNFe& arq = a.kv.Configuracoes().Arquivos();
    // With saving on and a folder of its own, the processed events can be counted on disk at the
    // end of the first part.
    arq.SalvarEvento = true;
    arq.PathEvento = a.dir.filePath(QStringLiteral("eventos"));
    NotaFiscal& n = a.NovaNota();
    n.NFe().procNFe.nProt = QStringLiteral("135260000000001");
    a.NovoEvento(teCancelamento, n.NumID());
    a.NovoEvento(teCCe, n.NumID(), 2).detEvento.xCorrecao = QStringLiteral("Correcao do endereco do cliente");
    // With just the key given, the result stands for a granted cancellation: kind 110111, sequence
    // 1, status 135 and the protocol ending in 777 that is expected below.
    ResultadoEvento cancelado{n.NumID()};
    // Kind 110110 and sequence 2 tie this refusal to the letter, which was added with sequence 2.
    // It carries no protocol.
    ResultadoEvento recusado{n.NumID(), QStringLiteral("110110"), 2, 573, {}, QStringLiteral("Rejeicao: Duplicidade de evento")};
    // the refusal comes first: results are found by key, kind and sequence, not by position
    a.Responder("RecepcaoEvento", RetEnvEvento(128, {recusado, cancelado}));
    // The send succeeds although one event was refused: status 128 accepts the batch, and the fate
    // of an event has to be read from its own RetInfEvento. The 7 is the batch number and comes
    // back as idLote in the request.
    ASSERT_TRUE(a.kv.EnviarEvento(7));

    const TInfEventoCollection& evs = a.kv.EventoNFe().Evento;
    const TInfEventoCollectionItem& c = evs.Items(0);
    EXPECT_EQ(c.InfEvento.nSeqEvento, 1);
    EXPECT_EQ(c.InfEvento.CNPJ, n.NFe().Emit.CNPJCPF);
    EXPECT_EQ(c.RetInfEvento.cStat, 135);
    EXPECT_EQ(c.RetInfEvento.nProt, QStringLiteral("135260000000777"));
    // QDateTime equality compares instants, so the offset counts: 11:00 at -03:00 is 14:00 UTC,
    // whatever zone the machine running the test is in.
    EXPECT_EQ(c.RetInfEvento.dhRegEvento, QDateTime(QDate(2026, 12, 15), QTime(11, 0, 0), Qt::OffsetFromUTC, -3 * 3600));
    // The Id is the letters ID, the six-digit kind, the 44-digit key and the sequence padded to
    // two digits, so sequence 1 ends in 01.
    const QString id = QStringLiteral("ID110111") + n.NumID() + QStringLiteral("01");
    EXPECT_EQ(c.InfEvento.id, id);
    const QString xml = QString::fromUtf8(c.RetInfEvento.XML);
    // Inside the processed document evento has no xmlns of its own and takes the one of
    // procEventoNFe. The signed element therefore stays in the same namespace, which its signature
    // depends on.
    EXPECT_TRUE(xml.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoNFe versao=\"1.00\" "
                                              "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><evento versao=\"1.00\">"
                                              "<infEvento Id=\"%1\">").arg(id)))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<retEvento versao=\"1.00\"><infEvento Id=\"ID135260000000777\">")));
    // The refusal travelled in the same answer, so its text would show up here if the whole answer
    // were copied instead of this event's own part.
    EXPECT_FALSE(xml.contains(QStringLiteral("Duplicidade")));
    QString erro;
    // The schema folder comes from the environment variable, which must be set for both schema
    // checks in this test.
    const QString schemas = QString::fromLocal8Bit(qgetenv("KALVO_SCHEMAS_NFE"));
    EXPECT_TRUE(a.kv.SSLRef().Validar(xml, schemas + QStringLiteral("/procEventoCancNFe_v1.00.xsd"), erro))
        << erro.toStdString();
    QString saida;
    // The signature was made for the batch that was sent; it must still verify after the event was
    // taken out and wrapped with its answer. The last argument names the signed element.
    EXPECT_TRUE(VerificarComXmlSec(xml, saida, QStringLiteral("infEvento"))) << saida.toStdString();
    const QFileInfo arquivo(c.RetInfEvento.NomeArquivo);
    // The file name is the Id without its two leading letters, followed by the suffix.
    EXPECT_EQ(arquivo.fileName(), id.mid(2) + QStringLiteral("-procEventoNFe.xml"));
    EXPECT_EQ(Ler(arquivo.filePath()), xml);

    const TInfEventoCollectionItem& r = evs.Items(1);
    EXPECT_EQ(r.RetInfEvento.cStat, 573);
    EXPECT_EQ(r.RetInfEvento.xMotivo, QStringLiteral("Rejeicao: Duplicidade de evento"));
    EXPECT_TRUE(r.RetInfEvento.nProt.isEmpty());
    EXPECT_TRUE(r.RetInfEvento.XML.isEmpty());
    EXPECT_TRUE(r.RetInfEvento.NomeArquivo.isEmpty());
    // Two events were sent but one file exists, so the refused event left nothing on disk.
    EXPECT_EQ(AmbienteEnvio::Arquivos(arq.PathEvento).size(), 1);

    // the request: one batch, every event signed on its own
    const auto pedidos = a.Pedidos("RecepcaoEvento");
    ASSERT_EQ(pedidos.size(), 1);
    // The batch is taken out of the SOAP envelope first, since the schema below describes
    // envEvento and not the envelope.
    const QByteArray dados = kalvo::teste::SefazFalsa::ConteudoDe(pedidos.front().corpo, "nfeDadosMsg");
    EXPECT_TRUE(dados.startsWith("<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">"
                                 "<idLote>7</idLote><evento "))
        << dados.toStdString();
    EXPECT_EQ(dados.count("<Signature "), 2);
    EXPECT_TRUE(a.kv.SSLRef().Validar(QString::fromUtf8(dados), schemas + QStringLiteral("/envEvento_v1.00.xsd"), erro))
        << erro.toStdString();
}

// Both events have the same kind and sequence, so the key alone tells their answers apart. Mixing
// them up would pair one note's event with the other's protocol.
TEST(EnvioDeEvento, DuasNotasDoisProcessados)
{
    AmbienteEvento a;
    NotaFiscal& n1 = a.NovaNota(100);
    NotaFiscal& n2 = a.NovaNota(101);
    a.NovoEvento(teCancelamento, n1.NumID());
    a.NovoEvento(teCancelamento, n2.NumID());
    ResultadoEvento r1{n1.NumID()};
    ResultadoEvento r2{n2.NumID()};
    // r1 keeps the default protocol ending in 777, so this different number makes a swapped answer
    // visible.
    r2.nProt = QStringLiteral("135260000000778");
    a.Responder("RecepcaoEvento", RetEnvEvento(128, {r1, r2}));
    ASSERT_TRUE(a.kv.EnviarEvento(1));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const TInfEventoCollectionItem& e = a.kv.EventoNFe().Evento.Items(i);
        const QString xml = QString::fromUtf8(e.RetInfEvento.XML);
        const QString chave = i == 0 ? n1.NumID() : n2.NumID();
        // The key stands once in the event and once in its answer, hence two. The next count, over
        // any key, is also two, so the other note's key is nowhere in this document.
        EXPECT_EQ(xml.count(QStringLiteral("<chNFe>%1</chNFe>").arg(chave)), 2) << xml.toStdString();
        EXPECT_EQ(xml.count(QStringLiteral("<chNFe>")), 2);
        EXPECT_TRUE(xml.contains(QStringLiteral("<nProt>%1</nProt>").arg(i == 0 ? r1.nProt : r2.nProt)));
        QString saida;
        EXPECT_TRUE(VerificarComXmlSec(xml, saida, QStringLiteral("infEvento"))) << saida.toStdString();
    }
}

// The first loop lets well-formed details through to the server. The rest of the test has details
// stopped by local validation, with nothing sent.
TEST(EnvioDeEvento, CadaDetalheContraOProprioSchema)
{
    struct Caso {
        const char* nome;
        TModeloDF modelo;
        TKvTipoEvento tipo;
    };
    const Caso validos[] = {
        {"cancelamento", TModeloDF::moNFCe, teCancelamento},
        {"substituicao", TModeloDF::moNFCe, teCancSubst},
        {"ECONF", TModeloDF::moNFe, teConcFinanceira},
    };
    for (const Caso& c : validos) {
        SCOPED_TRACE(c.nome);
        AmbienteEvento a(c.modelo);
        NotaFiscal& n = a.NovaNota();
        TInfEvento& ev = a.NovoEvento(c.tipo, n.NumID());
        // The reference and the payment are filled in whatever the kind, and the cancellation
        // still passes its schema. The reference points at the note itself, which is enough here
        // because the authority is fake.
        ev.detEvento.chNFeRef = n.NumID();
        TdetPagCollectionItem& pag = ev.detEvento.detPag.New();
        pag.indPag = TIndicadorPagamento::ipVista;
        pag.tPag = TTipoPagamento::fpDinheiro;
        pag.vPag = Currency::FromString(QStringLiteral("40,00"));
        pag.dPag = QDate(2026, 12, 15);
        // The answer accepts the batch but lists no event, and the send still returns true. True
        // therefore means that the batch was accepted, not that an event was registered.
        a.sefaz.Responder(SoapDoEvento(RetEnvEvento(128)));
        EXPECT_TRUE(a.kv.EnviarEvento(1));
        // A single request shows that the document passed local validation and that no protocol
        // query was needed before it.
        EXPECT_EQ(a.Caminhos().size(), 1);
    }

    // a valid cancellation before a correction letter whose text is too short: the letter's
    // own schema refuses it, whatever kind comes last
    for (const bool cartaPorUltimo : {true, false}) {
        SCOPED_TRACE(cartaPorUltimo);
        AmbienteEvento a;
        NotaFiscal& n = a.NovaNota();
        // The valid cancellation goes in before or after the letter. If one schema, picked from
        // the last or first event, served the whole batch, one of the two orders would give
        // another result.
        if (cartaPorUltimo)
            a.NovoEvento(teCancelamento, n.NumID());
        // Five characters, where the correction text needs at least 15.
        a.NovoEvento(teCCe, n.NumID(), 2).detEvento.xCorrecao = QStringLiteral("curta");
        if (!cartaPorUltimo)
            a.NovoEvento(teCancelamento, n.NumID());
        const QString falha = Ambiente::Mensagem([&] { a.kv.EnviarEvento(1); });
        EXPECT_TRUE(falha.startsWith(QString::fromUtf8("Falha na validação dos dados do Evento: "))) << falha.toStdString();
        // One invalid event holds back the whole batch, the valid cancellation included.
        EXPECT_TRUE(a.sefaz.Servidor().Pedidos().isEmpty());
    }

    // no schema for the payment link: refused before sending
    AmbienteEvento a;
    NotaFiscal& n = a.NovaNota();
    TInfEvento& ev = a.NovoEvento(teVinculoPgto, n.NumID());
    // The payment data is complete, so the refusal cannot be put down to an empty field.
    ev.detEvento.pgto = {QStringLiteral("01"), QStringLiteral("11222333000181"), QStringLiteral("11222333"),
                         QStringLiteral("TX123")};
    const QString falha = Ambiente::Mensagem([&] { a.kv.EnviarEvento(1); });
    EXPECT_TRUE(falha.startsWith(QString::fromUtf8("Falha na validação dos dados do Evento: "))) << falha.toStdString();
    EXPECT_TRUE(a.sefaz.Servidor().Pedidos().isEmpty());
}

// A cancellation needs the note's authorization protocol. When there is none at hand, the send
// first asks the status query and then goes on with the protocol from the answer, or stops with
// the reason of the refusal.
TEST(EnvioDeEvento, ProtocoloPelaConsultaQuandoANotaNaoTem)
{
    AmbienteEvento a;
    NotaFiscal& n = a.NovaNota();
    TInfEvento& ev = a.NovoEvento(teCancelamento, n.NumID());
    // Without this the detail could still hold a protocol and the query would not be needed.
    ev.detEvento.nProt.clear();
    a.Responder("NfeConsultaProtocolo", RetConsSitNFe(217, QStringLiteral("Rejeicao: NF-e nao consta na base"), n.NumID()));
    EXPECT_EQ(Ambiente::Mensagem([&] { a.kv.EnviarEvento(1); }), QStringLiteral("Rejeicao: NF-e nao consta na base"));
    // The refused query ended the send before the event service was called.
    EXPECT_TRUE(a.Pedidos("RecepcaoEvento").isEmpty());

    // The event is still in the batch after the failed send, so the second attempt just needs new
    // answers. Both are queued beforehand, by service name: the query is used first, then the
    // event.
    a.Responder("NfeConsultaProtocolo", RetConsSitNFe(100, QStringLiteral("Autorizado o uso da NF-e"), n.NumID(),
                                                      AmbienteEnvio::ProtocoloDe(n).Xml()));
    a.Responder("RecepcaoEvento", RetEnvEvento(128, {ResultadoEvento{n.NumID()}}));
    EXPECT_TRUE(a.kv.EnviarEvento(1));
    // The protocol was written back into the event's own detail, where the caller can read it.
    EXPECT_EQ(a.kv.EventoNFe().Evento.Items(0).InfEvento.detEvento.nProt, QStringLiteral("135260000000001"));
}

// Takes Cancelamento through its stages in order: no note loaded, query refused, event service
// silent, batch refused and finally success. A failure in an earlier stage must keep the later
// service from being called.
TEST(Cancelamento, ConsultaPrimeiroEFalhasComSuaClasse)
{
    AmbienteEvento a;
    // Keeps the wait short for the stalled exchange further down.
    a.kv.Configuracoes().WebServices().SetTimeOut(800);
    NotaFiscal& n = a.NovaNota();
    // A separate component is used because the one in the environment already has a note loaded.
    EXPECT_EQ(Ambiente::Mensagem([&] { TKvNFe vazio; vazio.Cancelamento(QStringLiteral("VENDA CANCELADA PELO CLIENTE")); }),
              QString::fromUtf8("ERRO: Nenhuma Nota Fiscal Eletrônica Informada!"));

    // the query's refusal
    a.Responder("NfeConsultaProtocolo", RetConsSitNFe(217, QStringLiteral("Rejeicao: NF-e nao consta na base"), n.NumID()));
    EXPECT_EQ(Ambiente::Mensagem([&] { a.kv.Cancelamento(QStringLiteral("VENDA CANCELADA PELO CLIENTE")); }),
              QStringLiteral("Rejeicao: NF-e nao consta na base"));
    EXPECT_TRUE(a.Pedidos("RecepcaoEvento").isEmpty());

    // Queues one authorized query answer. It is called again before each attempt below, because a
    // cancellation starts with a query of its own.
    const auto autorizada = [&] {
        a.Responder("NfeConsultaProtocolo", RetConsSitNFe(100, QStringLiteral("Autorizado o uso da NF-e"), n.NumID(),
                                                          AmbienteEnvio::ProtocoloDe(n).Xml()));
    };
    // a stall stays a time-out
    autorizada();
    a.sefaz.Silenciar(QStringLiteral("SP"), QStringLiteral("RecepcaoEvento"));
    bool tempo = false;
    // Mensagem gives back only the text, and here the class of the exception is what matters.
    // Anything but a time-out is reported with its message, and no exception at all leaves the
    // flag false.
    try {
        a.kv.Cancelamento(QStringLiteral("VENDA CANCELADA PELO CLIENTE"));
    } catch (const EKvDFeExceptionTimeOut&) {
        tempo = true;
    } catch (const std::exception& e) {
        ADD_FAILURE() << MensagemDaExcecao(e).toStdString();
    }
    EXPECT_TRUE(tempo);

    // a refused batch raises the answer's reason
    autorizada();
    a.Responder("RecepcaoEvento", RetEnvEvento(215, {}, QStringLiteral("Rejeicao: Falha no schema XML")));
    EXPECT_EQ(Ambiente::Mensagem([&] { a.kv.Cancelamento(QStringLiteral("VENDA CANCELADA PELO CLIENTE")); }),
              QStringLiteral("Rejeicao: Falha no schema XML"));

    autorizada();
    a.Responder("RecepcaoEvento", RetEnvEvento(128, {ResultadoEvento{n.NumID()}}));
    EXPECT_TRUE(a.kv.Cancelamento(QStringLiteral("VENDA CANCELADA PELO CLIENTE")));
    const TInfEventoCollectionItem& e = a.kv.EventoNFe().Evento.Items(0);
    // The caller passed just the justification; the protocol was taken from the query's answer.
    EXPECT_EQ(e.InfEvento.detEvento.nProt, QStringLiteral("135260000000001"));
    EXPECT_EQ(e.InfEvento.cOrgao(), 35);
    EXPECT_EQ(e.RetInfEvento.cStat, 135);
}

// The letter is filled in on CartaCorrecao, but it is sent as a copy in the event batch, so
// results are read from EventoNFe and not from the object the caller filled.
TEST(CartaCorrecao, VaiComoLoteDeEventos)
{
    AmbienteEvento a;
    NotaFiscal& n = a.NovaNota();
    TInfEvento& carta = a.kv.CartaCorrecao().CCe.Evento.New().InfEvento;
    carta.tpEvento = teCancelamento; // the copy is always a correction letter
    carta.chNFe = n.NumID();
    carta.dhEvento = QDateTime(QDate(2026, 12, 15), QTime(10, 59, 0));
    carta.detEvento.xCorrecao = QStringLiteral("Correcao do endereco do cliente");
    // The answer is for kind 110110. Since answers are matched by kind, status 135 reaches the
    // event only if the copy really became a correction letter.
    ResultadoEvento r{n.NumID(), QStringLiteral("110110")};
    a.Responder("RecepcaoEvento", RetEnvEvento(128, {r}));
    ASSERT_TRUE(a.kv.EnviarCartaCorrecao(3));
    const TInfEventoCollectionItem& e = a.kv.EventoNFe().Evento.Items(0);
    EXPECT_EQ(e.InfEvento.tpEvento, teCCe);
    EXPECT_EQ(e.RetInfEvento.cStat, 135);
    const QByteArray dados =
        kalvo::teste::SefazFalsa::ConteudoDe(a.Pedidos("RecepcaoEvento").front().corpo, "nfeDadosMsg");
    EXPECT_TRUE(dados.contains("<xCorrecao>Correcao do endereco do cliente</xCorrecao>"));
    // The test never set the conditions of use, so their presence comes from the library. The
    // first 40 bytes are enough to recognise the text, and a cut inside a multi-byte character
    // does no harm in a byte comparison.
    EXPECT_TRUE(dados.contains(CondicaoDeUsoCCe().toUtf8().left(40)));

    // The buffer starts with old content to show that GravarStream replaces it instead of
    // appending to it.
    QByteArray fluxo("resto");
    EXPECT_TRUE(a.kv.GravarStream(fluxo));
    EXPECT_EQ(fluxo, a.kv.EventoNFe().XmlEnvio.toUtf8());
}

} // namespace
