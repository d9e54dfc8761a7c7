/*
 * Builds batches of events in memory, writes them with GerarXml and checks the text in XmlEnvio
 * and the messages in ListaDeAlertas. Cancelamento adds a complete cancellation to a batch and
 * returns it, so a test changes the kind, author or details before writing; Chave makes the key it
 * needs. An alert does not stop the writing: events with bad or oversized values still reach the
 * text. The same batch object also names the file for a given kind of event.
 */
#include "nfe/model/KvNFeEventoXmlWriter.h"

#include "dfe/codes/KvDFeChaveAcesso.h"

#include <gtest/gtest.h>

namespace kalvo::nfe {
namespace {

using enum TKvTipoEvento;

// A valid key of the given model and series for the issuer `emitente`.
QString Chave(const char* modelo, const char* serie, const char* emitente = "12345678000195")
{
    // The parts add up to 43 digits: 6 for state, year and month, 14 for the issuer, 2 for the
    // model, 3 for the series and 18 for the rest. The check digit is the 44th; for model 55,
    // series 001 and the default issuer it is 9. `emitente` must therefore have 14 characters,
    // with a CPF padded by zeros.
    const QString base = QStringLiteral("352401") + QString::fromLatin1(emitente) + QString::fromLatin1(modelo)
        + QString::fromLatin1(serie) + QStringLiteral("000000123100000123");
    int digito = 0;
    CalcularDigitoChaveAcesso(base, digito);
    return base + QString::number(digito);
}

// Besides adding the event, this sets the zone mode of the whole batch, so dhEvento gets the
// state's offset. Versao is left to the caller. The reference returned is the item inside the
// batch, so later changes to it are what GerarXml writes.
TInfEventoCollectionItem& Cancelamento(TEventoNFe& lote, const QString& chave, int seq)
{
    lote.TimeZoneConf.SetModoDeteccao(TTimeZoneModoDeteccao::tzUF);
    TInfEventoCollectionItem& item = lote.Evento.New();
    item.InfEvento.tpEvento = teCancelamento;
    item.InfEvento.chNFe = chave;
    item.InfEvento.nSeqEvento = seq;
    item.InfEvento.tpAmb = TKvTipoAmbiente::taHomologacao;
    item.InfEvento.dhEvento = QDateTime(QDate(2024, 1, 15), QTime(10, 30, 0));
    item.InfEvento.detEvento.nProt = QStringLiteral("135240000000001");
    item.InfEvento.detEvento.xJust = QStringLiteral("Erro na digitacao do pedido");
    return item;
}

// Looks for a fragment anywhere in an alert. The match is case-sensitive, and the fragment is read
// as UTF-8 because some messages have accents.
bool TemAlerta(const TEventoNFe& lote, const char* trecho)
{
    for (const QString& a : lote.ListaDeAlertas())
        if (a.contains(QString::fromUtf8(trecho)))
            return true;
    return false;
}

TEST(LoteDeEventos, IdDoEventoEAlertasDaChave)
{
    const QString k = Chave("55", "001");
    struct Caso {
        QString chave;
        int seq;
        QString id;
        bool alertaTamanho;
    };
    const Caso casos[] = {
        {k, 1, QStringLiteral("ID110111") + k + QStringLiteral("01"), false},
        // Kept with its prefix, the key still goes out as its 44 digits, its state in cOrgao.
        {QStringLiteral("NFe") + k, 1, QStringLiteral("ID110111") + k + QStringLiteral("01"), false},
        {k, 7, QStringLiteral("ID110111") + k + QStringLiteral("07"), false},
        // 55 characters pass the Id check; only nSeqEvento is too long.
        {k, 100, QStringLiteral("ID110111") + k + QStringLiteral("100"), true},
    };
    for (const Caso& c : casos) {
        TEventoNFe lote;
        lote.Versao = QStringLiteral("1.00");
        Cancelamento(lote, c.chave, c.seq);
        ASSERT_TRUE(lote.GerarXml());
        const TInfEvento& inf = lote.Evento.Items(0).InfEvento;
        // GerarXml fills in the id itself; nothing sets it beforehand. The sequence is padded to
        // two digits, so 7 gives 07, while 100 keeps its three.
        EXPECT_EQ(inf.id, c.id) << c.chave.toStdString();
        EXPECT_EQ(TemAlerta(lote, "Tamanho maior"), c.alertaTamanho) << lote.ListaDeAlertas().join('\n').toStdString();
        EXPECT_FALSE(TemAlerta(lote, "Chave de NF-e inválida"));
        EXPECT_FALSE(TemAlerta(lote, "ID de Evento inválido"));
        // The nSeqEvento element is not padded: sequence 7 is 07 in the Id but 7 here.
        EXPECT_TRUE(lote.XmlEnvio.contains(QStringLiteral("<nSeqEvento>%1</nSeqEvento>").arg(c.seq)));
        EXPECT_TRUE(lote.XmlEnvio.contains(QStringLiteral("<cOrgao>%1</cOrgao>").arg(k.left(2))));
        EXPECT_TRUE(lote.XmlEnvio.contains(QStringLiteral("<chNFe>%1</chNFe>").arg(k)));
    }
}

// A moment read from a document keeps its offset when written again; one made here takes the
// state's (São Paulo, -03:00).
TEST(LoteDeEventos, MomentoComFusoProprioMantemOFuso)
{
    struct Caso {
        QDateTime quando;
        const char* escrito;
    };
    // The first moment has no offset and takes -03:00. The others carry theirs in seconds east of
    // UTC, so -4 * 3600 is -04:00. The clock time stays 10:30:00 in the four texts: the offset is
    // written as held, with no conversion to the state's time.
    const Caso casos[] = {
        {QDateTime(QDate(2024, 1, 15), QTime(10, 30, 0)), "2024-01-15T10:30:00-03:00"},
        {QDateTime(QDate(2024, 1, 15), QTime(10, 30, 0), Qt::OffsetFromUTC, -4 * 3600), "2024-01-15T10:30:00-04:00"},
        {QDateTime(QDate(2024, 1, 15), QTime(10, 30, 0), Qt::OffsetFromUTC, -2 * 3600), "2024-01-15T10:30:00-02:00"},
        {QDateTime(QDate(2024, 1, 15), QTime(10, 30, 0), Qt::OffsetFromUTC, -5 * 3600), "2024-01-15T10:30:00-05:00"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.escrito);
        TEventoNFe lote;
        lote.Versao = QStringLiteral("1.00");
        // Replaces the moment the helper had set, before the batch is written.
        Cancelamento(lote, Chave("55", "001"), 1).InfEvento.dhEvento = c.quando;
        ASSERT_TRUE(lote.GerarXml());
        EXPECT_TRUE(lote.XmlEnvio.contains(QStringLiteral("<dhEvento>%1</dhEvento>").arg(QLatin1String(c.escrito))))
            << lote.XmlEnvio.toStdString();
    }
}

TEST(LoteDeEventos, AutorPelaSerieEPeloTipo)
{
    const char* cpf = "12345678909";
    struct Caso {
        QString chave;
        QString autor;
        TKvTipoEvento tipo;
        QString esperado;
    };
    // The first two cases share key and author and differ in the kind: the cancellation drops the
    // three leading zeros and writes a CPF, the recipient's manifestation keeps the 14 characters
    // as a CNPJ. With no author, the issuer in the key is used. With punctuation, the digits alone
    // are counted, and 11 of them make a CPF.
    const Caso casos[] = {
        // Series 920: an issuer with a CPF, stored as 14 characters.
        {Chave("55", "920", "00012345678909"), QStringLiteral("000") + cpf, teCancelamento,
         QStringLiteral("<CPF>12345678909</CPF>")},
        {Chave("55", "920", "00012345678909"), QStringLiteral("000") + cpf, teManifDestCiencia,
         QStringLiteral("<CNPJ>00012345678909</CNPJ>")},
        {Chave("55", "001"), QString(), teCancelamento, QStringLiteral("<CNPJ>12345678000195</CNPJ>")},
        {Chave("55", "001"), QStringLiteral("123.456.789-09"), teCancelamento,
         QStringLiteral("<CPF>12345678909</CPF>")},
    };
    for (const Caso& c : casos) {
        TEventoNFe lote;
        lote.Versao = QStringLiteral("1.00");
        TInfEventoCollectionItem& item = Cancelamento(lote, c.chave, 1);
        item.InfEvento.tpEvento = c.tipo;
        item.InfEvento.CNPJ = c.autor;
        lote.GerarXml();
        EXPECT_TRUE(lote.XmlEnvio.contains(c.esperado)) << lote.XmlEnvio.toStdString();
    }
}

TEST(LoteDeEventos, MaisDeVinteEventosSaoTodosEscritosComUmAlerta)
{
    TEventoNFe lote;
    lote.Versao = QStringLiteral("1.00");
    // The 21 events differ in their sequence number, one more than the limit of 20.
    for (int i = 1; i <= 21; ++i)
        Cancelamento(lote, Chave("55", "001"), i);
    lote.GerarXml();
    EXPECT_EQ(lote.XmlEnvio.count(QStringLiteral("<evento ")), 21);
    // The alert is about the batch, so it appears once and not once per event.
    EXPECT_EQ(lote.ListaDeAlertas().filter(QStringLiteral("Máximo 20")).size(), 1);
}

TEST(LoteDeEventos, DepoisDoCancelamentoDaConciliacaoOsAcentosFicam)
{
    // The order of the two events matters. Writing the cancellation of the reconciliation, whose
    // description has accents, leaves accents switched on for the events after it, so the
    // correction letter must come second to show the effect.
    TEventoNFe lote;
    lote.Versao = QStringLiteral("1.00");
    TInfEventoCollectionItem& canc = Cancelamento(lote, Chave("55", "001"), 1);
    canc.InfEvento.tpEvento = teCancConcFinanceira;
    canc.InfEvento.detEvento.verAplic = QStringLiteral("1.0");
    canc.InfEvento.detEvento.nProtEvento = QStringLiteral("135240000000002");
    TInfEventoCollectionItem& cce = Cancelamento(lote, Chave("55", "001"), 1);
    cce.InfEvento.tpEvento = teCCe;
    cce.InfEvento.detEvento.xCorrecao = QStringLiteral("Correção do endereço de entrega");
    lote.GerarXml();
    EXPECT_TRUE(lote.XmlEnvio.contains(QStringLiteral("<xCorrecao>Correção do endereço de entrega</xCorrecao>")))
        << lote.XmlEnvio.toStdString();
    EXPECT_TRUE(lote.XmlEnvio.contains(QStringLiteral("<descEvento>Cancelamento Conciliação Financeira</descEvento>")));

    // Without it, the same letter is written without accents.
    TEventoNFe so;
    so.Versao = QStringLiteral("1.00");
    TInfEventoCollectionItem& outra = Cancelamento(so, Chave("55", "001"), 1);
    outra.InfEvento.tpEvento = teCCe;
    outra.InfEvento.detEvento.xCorrecao = QStringLiteral("Correção do endereço de entrega");
    so.GerarXml();
    EXPECT_TRUE(so.XmlEnvio.contains(QStringLiteral("<xCorrecao>Correcao do endereco de entrega</xCorrecao>")))
        << so.XmlEnvio.toStdString();
}

TEST(LoteDeEventos, NomeDoArquivoPorTipo)
{
    TEventoNFe lote;
    lote.idLote = 1;
    // The event is needed for the EPEC name, which is built from its key; the other names start
    // with idLote. The kind passed to ObterNomeArquivo decides the ending, not the kind of the
    // event in the batch, which is a cancellation throughout.
    Cancelamento(lote, Chave("55", "001"), 1);
    const QString k = Chave("55", "001");
    EXPECT_EQ(lote.ObterNomeArquivo(teCCe), "1-cce.xml");
    EXPECT_EQ(lote.ObterNomeArquivo(teCancSubst), "1-can-eve.xml");
    EXPECT_EQ(lote.ObterNomeArquivo(teManifDestOperNaoRealizada), "1-man-des.xml");
    EXPECT_EQ(lote.ObterNomeArquivo(teEPECNFe), k + "-ped-epec.xml");
    // A kind without a file name throws and does not return an empty name. FAIL is reached only if
    // the call comes back.
    try {
        lote.ObterNomeArquivo(teConcFinanceira);
        FAIL() << "sem nome de arquivo";
    } catch (const EventoException& e) {
        EXPECT_EQ(e.mensagem(), "Obter nome do arquivo de Evento não Implementado!");
    }
}

TEST(LoteDeEventos, EPECPorModelo)
{
    struct Caso {
        const char* modelo;
        TDestinatario dest;
        QString trecho;
        const char* alerta;
    };
    // Model 55 closes the detail with a dest group holding the values, vST included even at zero.
    // Model 65 has no dest group and no vST. A recipient abroad, UF "EX", without an identifier
    // still gets its element, empty, together with an alert.
    const Caso casos[] = {
        {"55", {QStringLiteral("SP"), QStringLiteral("12345678909"), {}, {}},
         QStringLiteral("<dest><UF>SP</UF><CPF>12345678909</CPF><vNF>100.00</vNF><vICMS>18.00</vICMS>"
                        "<vST>0.00</vST></dest></detEvento>"),
         nullptr},
        {"65", {}, QStringLiteral("<IE>123456789012</IE><vNF>100.00</vNF><vICMS>18.00</vICMS></detEvento>"), nullptr},
        {"55", {QStringLiteral("EX"), {}, {}, {}}, QStringLiteral("<UF>EX</UF><idEstrangeiro></idEstrangeiro>"),
         "Nenhum valor informado"},
    };
    for (const Caso& c : casos) {
        TEventoNFe lote;
        lote.Versao = QStringLiteral("1.00");
        TInfEventoCollectionItem& item = Cancelamento(lote, Chave(c.modelo, "001"), 1);
        item.InfEvento.tpEvento = teEPECNFe;
        TDetEvento& d = item.InfEvento.detEvento;
        d.cOrgaoAutor = 35;
        d.verAplic = QStringLiteral("Kalvo 1.0");
        d.dhEmi = QDateTime(QDate(2024, 1, 15), QTime(10, 0, 0));
        d.tpNF = TTipoNFe::tnSaida;
        d.IE = QStringLiteral("123456789012");
        d.dest = c.dest;
        d.vNF = Currency::FromString(QStringLiteral("100,00"));
        d.vICMS = Currency::FromString(QStringLiteral("18,00"));
        lote.GerarXml();
        EXPECT_TRUE(lote.XmlEnvio.contains(c.trecho)) << lote.XmlEnvio.toStdString();
        // A null alert means the case makes no claim about alerts, not that there are none.
        if (c.alerta) {
            EXPECT_TRUE(TemAlerta(lote, c.alerta)) << lote.ListaDeAlertas().join('\n').toStdString();
        }
        if (QLatin1String(c.modelo) == QLatin1String("65")) {
            EXPECT_FALSE(lote.XmlEnvio.contains(QStringLiteral("<dest>")));
        }
    }
}

TEST(LoteDeEventos, GoldenDoCancelamentoEDaSubstituicao)
{
    const QString k = Chave("55", "001");
    // The start common to both texts. It fixes the namespace on the batch and again on the event,
    // and idLote 1, so the test sets that number below.
    const QString cabeca = QStringLiteral(
        "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>1</idLote>"
        "<evento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">");
    struct Caso {
        TKvTipoEvento tipo;
        QString esperado;
        const char* alerta;
    };
    const Caso casos[] = {
        {teCancelamento,
         cabeca + "<infEvento Id=\"ID110111" + k + "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb>"
             "<CNPJ>12345678000195</CNPJ><chNFe>" + k + "</chNFe><dhEvento>2024-01-15T10:30:00-03:00</dhEvento>"
             "<tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento>"
             "<detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento><nProt>135240000000001</nProt>"
             "<xJust>Erro na digitacao do pedido</xJust></detEvento></infEvento></evento></envEvento>",
         nullptr},
        {teCancSubst,
         cabeca + "<infEvento Id=\"ID110112" + k + "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb>"
             "<CNPJ>12345678000195</CNPJ><chNFe>" + k + "</chNFe><dhEvento>2024-01-15T10:30:00-03:00</dhEvento>"
             "<tpEvento>110112</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento>"
             "<detEvento versao=\"1.00\"><descEvento>Cancelamento por substituicao</descEvento>"
             "<cOrgaoAutor>35</cOrgaoAutor><tpAutor>1</tpAutor><verAplic>Kalvo 1.0</verAplic>"
             "<nProt>135240000000001</nProt><xJust>Erro na digitacao do pedido</xJust>"
             "<chNFeRef>35240112345678000195550010000001241000001240</chNFeRef></detEvento></infEvento></evento>"
             "</envEvento>",
         "Chave de NF-e Refenciada inválida"},
    };
    for (const Caso& c : casos) {
        TEventoNFe lote;
        lote.idLote = 1;
        lote.Versao = QStringLiteral("1.00");
        TInfEventoCollectionItem& item = Cancelamento(lote, k, 1);
        item.InfEvento.tpEvento = c.tipo;
        item.InfEvento.detEvento.cOrgaoAutor = 35;
        item.InfEvento.detEvento.verAplic = QStringLiteral("Kalvo 1.0");
        item.InfEvento.detEvento.tpAutor = TTipoAutor::taFisco; // the substitution always writes "1"
        // This key ends in 0, while its first 43 digits give the check digit 4, hence the alert.
        // Both kinds receive it: the substitution writes it and complains, the plain cancellation
        // ignores the field and so has no alert.
        item.InfEvento.detEvento.chNFeRef = QStringLiteral("35240112345678000195550010000001241000001240");
        ASSERT_TRUE(lote.GerarXml());
        // The whole text is compared, so a change in the order of elements, an attribute or a
        // blank shows here.
        EXPECT_EQ(lote.XmlEnvio, c.esperado);
        EXPECT_EQ(TemAlerta(lote, "Refenciada"), c.alerta != nullptr)
            << lote.ListaDeAlertas().join('\n').toStdString();
    }
}

} // namespace
} // namespace kalvo::nfe
