/*
 * Compares the XML written for NF-e events with exact expected text, one event type at a time.
 * Evento adds an event with common valid data to a batch, a test adjusts its detail, GerarXml
 * fills XmlEnvio and the alert list, and Detalhe cuts out the detEvento element for comparison.
 * Alerts are part of the contract: the tests check that a broken limit is reported while the XML
 * is still written. The remaining tests cover lists past their limit, the batch's own writer
 * options and moving events from one batch to another.
 */
#include "nfe/model/KvNFeEventoXmlWriter.h"

#include "dfe/codes/KvDFeChaveAcesso.h"

#include <gtest/gtest.h>

namespace kalvo::nfe {
namespace {

using enum TKvTipoEvento;

// The base has 43 digits and the check digit is calculated and appended as the 44th, so the key
// stays valid if a digit of the base is edited.
QString Chave()
{
    const QString base = QStringLiteral("3526011234567800019555001000000123100000123");
    int digito = 0;
    CalcularDigitoChaveAcesso(base, digito);
    return base + QString::number(digito);
}

// Adds to the batch an event that already has the fields the types share, and returns a reference
// into the batch so the caller can overwrite what its case needs. With tzUF the offset written
// after each moment comes from a state, not from the machine running the tests, which keeps the
// expected text stable.
TInfEventoCollectionItem& Evento(TEventoNFe& lote, TKvTipoEvento tipo)
{
    lote.Versao = QStringLiteral("1.00");
    lote.TimeZoneConf.SetModoDeteccao(TTimeZoneModoDeteccao::tzUF);
    TInfEventoCollectionItem& item = lote.Evento.New();
    item.InfEvento.tpEvento = tipo;
    item.InfEvento.tpAmb = TKvTipoAmbiente::taHomologacao;
    item.InfEvento.chNFe = Chave();
    item.InfEvento.nSeqEvento = 1;
    item.InfEvento.dhEvento = QDateTime(QDate(2026, 1, 15), QTime(10, 30, 0));
    item.InfEvento.detEvento.cOrgaoAutor = 35;
    item.InfEvento.detEvento.verAplic = QStringLiteral("Kalvo 1.0");
    item.InfEvento.detEvento.nProt = QStringLiteral("135260000000001");
    item.InfEvento.detEvento.nProtEvento = QStringLiteral("135260000000002");
    return item;
}

QString Detalhe(const TEventoNFe& lote)
{
    // The search text has no closing bracket because the tag carries the versao attribute.
    const qsizetype i = lote.XmlEnvio.indexOf(QStringLiteral("<detEvento"));
    const qsizetype f = lote.XmlEnvio.indexOf(QStringLiteral("</detEvento>"));
    // The 12 is the length of the closing tag, so the cut includes it. With several events in the
    // batch, the first detail is the one returned.
    return i < 0 ? QString() : lote.XmlEnvio.mid(i, f + 12 - i);
}

const char* kAbre = "<detEvento versao=\"1.00\"><descEvento>";

TEST(DetalhesDosEventos, GoldenPorTipo)
{
    struct Caso {
        const char* nome;
        TKvTipoEvento tipo;
        // A plain function pointer, so the lambdas in the table cannot capture local variables;
        // that is why they call Chave() again instead of using pedido.
        void (*preparar)(TDetEvento&);
        QString detalhe;    // after "<detEvento versao="1.00"><descEvento>"
        const char* alerta; // the only alert, or none at all
    };
    // An event id is the prefix ID, the six-digit type code, the 44-digit key and the sequence
    // number in two digits, the same form the last test looks for.
    const QString pedido = QStringLiteral("ID111500") + Chave() + QStringLiteral("01");
    const Caso casos[] = {
        {"pedido de prorrogacao", tePedProrrog1,
         [](TDetEvento& d) {
             d.itemPedido.New() = {1, Currency::FromString(QStringLiteral("2"))};
             // The input takes a decimal comma and the XML gets a point and two decimals: "1,5" is
             // written as 1.50.
             d.itemPedido.New() = {3, Currency::FromString(QStringLiteral("1,5"))};
         },
         QStringLiteral("Pedido de Prorrogacao</descEvento><nProt>135260000000001</nProt>"
                        "<itemPedido numItem=\"1\"><qtdeItem>2.00</qtdeItem></itemPedido>"
                        "<itemPedido numItem=\"3\"><qtdeItem>1.50</qtdeItem></itemPedido></detEvento>"),
         nullptr},
        {"cancelamento do pedido", teCanPedProrrog2,
         [](TDetEvento& d) { d.idPedidoCancelado = QStringLiteral("ID111500") + Chave() + QStringLiteral("01"); },
         QStringLiteral("Cancelamento de Pedido de Prorrogacao</descEvento><idPedidoCancelado>") + pedido
             + QStringLiteral("</idPedidoCancelado><nProt>135260000000001</nProt></detEvento>"),
         nullptr},
        // The zone is the author's state (13, AM); tpAutor is always the issuer; a zero longitude is left out.
        {"comprovante de entrega", teComprEntregaNFe,
         [](TDetEvento& d) {
             // Overrides the 35 set by Evento, which moves the written offset to -04:00. The clock
             // time itself is not converted: 14:00 stays 14:00.
             d.cOrgaoAutor = 13;
             d.tpAutor = TTipoAutor::taEmpresaDestinataria;
             d.dhEntrega = QDateTime(QDate(2026, 1, 15), QTime(14, 0, 0));
             d.nDoc = QStringLiteral("12345678909");
             d.xNome = QStringLiteral("Maria da Silva");
             d.latGPS = -3.101944;
             d.hashComprovante = QStringLiteral("YWJjZGVmZ2hpamtsbW5vcHFyc3Q=");
             d.dhHashComprovante = QDateTime(QDate(2026, 1, 15), QTime(14, 5, 0));
         },
         QStringLiteral("Comprovante de Entrega da NF-e</descEvento><cOrgaoAutor>13</cOrgaoAutor>"
                        "<tpAutor>1</tpAutor><verAplic>Kalvo 1.0</verAplic>"
                        "<dhEntrega>2026-01-15T14:00:00-04:00</dhEntrega><nDoc>12345678909</nDoc>"
                        "<xNome>Maria da Silva</xNome><latGPS>-3.101944</latGPS>"
                        "<hashComprovante>YWJjZGVmZ2hpamtsbW5vcHFyc3Q=</hashComprovante>"
                        "<dhHashComprovante>2026-01-15T14:05:00-04:00</dhHashComprovante></detEvento>"),
         nullptr},
        {"cancelamento do comprovante", teCancComprEntregaNFe,
         [](TDetEvento& d) { d.tpAutor = TTipoAutor::taFisco; },
         QStringLiteral("Cancelamento Comprovante de Entrega da NF-e</descEvento><cOrgaoAutor>35</cOrgaoAutor>"
                        "<tpAutor>1</tpAutor><verAplic>Kalvo 1.0</verAplic>"
                        "<nProtEvento>135260000000002</nProtEvento></detEvento>"),
         nullptr},
        // The fixed permission text keeps its accents: accent removal is off for this kind.
        {"ator interessado que permite", teAtorInteressadoNFe,
         [](TDetEvento& d) {
             d.tpAutor = TTipoAutor::taEmpresaDestinataria;
             // The punctuation is dropped and the count of digits picks the tag: 11 digits go out
             // as CPF, while the 14 digits of the next case go out as CNPJ.
             d.autXML.New().CNPJCPF = QStringLiteral("123.456.789-09");
             d.tpAutorizacao = TAutorizacao::taPermite;
         },
         QStringLiteral("Ator interessado na NF-e</descEvento><cOrgaoAutor>35</cOrgaoAutor><tpAutor>2</tpAutor>"
                        "<verAplic>Kalvo 1.0</verAplic><autXML><CPF>12345678909</CPF></autXML>"
                        "<tpAutorizacao>1</tpAutorizacao><xCondUso>O emitente ou destinatário da NF-e, declara "
                        "que permite o transportador declarado no campo CNPJ/CPF deste evento a autorizar os "
                        "transportadores subcontratados ou redespachados a terem acesso ao download da NF-e"
                        "</xCondUso></detEvento>"),
         nullptr},
        {"ator interessado, dois e sem autorizacao", teAtorInteressadoNFe,
         [](TDetEvento& d) {
             d.autXML.New().CNPJCPF = QStringLiteral("12345678000195");
             // The second entry is still written, but it raises the single alert that names
             // autXML.
             d.autXML.New().CNPJCPF = QStringLiteral("11222333000181");
             // Leaves out tpAutorizacao and, with it, the xCondUso text that accompanies the
             // permission in the case above.
             d.tpAutorizacao = TAutorizacao::taNaoInformar;
         },
         QStringLiteral("Ator interessado na NF-e</descEvento><cOrgaoAutor>35</cOrgaoAutor><tpAutor>1</tpAutor>"
                        "<verAplic>Kalvo 1.0</verAplic><autXML><CNPJ>12345678000195</CNPJ></autXML>"
                        "<autXML><CNPJ>11222333000181</CNPJ></autXML></detEvento>"),
         "autXML"},
        // The moments take the zone of the delivery's state (AC), not the author's; no tpAutor.
        {"insucesso por outro motivo", teInsucessoEntregaNFe,
         [](TDetEvento& d) {
             // Filled although this type does not write it, so the exact comparison would show a
             // tpAutor that slipped into the XML.
             d.tpAutor = TTipoAutor::taEmpresaDestinataria;
             d.UF = QStringLiteral("AC");
             d.dhTentativaEntrega = QDateTime(QDate(2026, 1, 15), QTime(9, 0, 0));
             // Written with three digits, as 002; the refusal case below leaves the count at its
             // default and the tag disappears.
             d.nTentativa = 2;
             d.tpMotivo = TtpMotivo::tmOutro;
             d.xJustMotivo = QStringLiteral("Destinatario ausente nas tres visitas");
             d.hashTentativaEntrega = QStringLiteral("abcdefghijklmnopqrstuvwxyz0=");
             d.dhHashTentativaEntrega = QDateTime(QDate(2026, 1, 15), QTime(9, 1, 0));
         },
         QStringLiteral("Insucesso na Entrega da NF-e</descEvento><cOrgaoAutor>35</cOrgaoAutor>"
                        "<verAplic>Kalvo 1.0</verAplic><dhTentativaEntrega>2026-01-15T09:00:00-05:00"
                        "</dhTentativaEntrega><nTentativa>002</nTentativa><tpMotivo>4</tpMotivo>"
                        "<xJustMotivo>Destinatario ausente nas tres visitas</xJustMotivo>"
                        "<hashTentativaEntrega>abcdefghijklmnopqrstuvwxyz0=</hashTentativaEntrega>"
                        "<dhHashTentativaEntrega>2026-01-15T09:01:00-05:00</dhHashTentativaEntrega></detEvento>"),
         nullptr},
        // Only the reason "other" carries its justification; optional moments and counts are left out.
        {"insucesso por recusa", teInsucessoEntregaNFe,
         [](TDetEvento& d) {
             d.UF = QStringLiteral("SP");
             d.dhTentativaEntrega = QDateTime(QDate(2026, 1, 15), QTime(9, 0, 0));
             d.tpMotivo = TtpMotivo::tmRecusa;
             // The text is supplied here too, so its absence from the expected XML comes from the
             // reason chosen and not from an empty field.
             d.xJustMotivo = QStringLiteral("Destinatario ausente nas tres visitas");
             d.hashTentativaEntrega = QStringLiteral("abcdefghijklmnopqrstuvwxyz0=");
         },
         QStringLiteral("Insucesso na Entrega da NF-e</descEvento><cOrgaoAutor>35</cOrgaoAutor>"
                        "<verAplic>Kalvo 1.0</verAplic><dhTentativaEntrega>2026-01-15T09:00:00-03:00"
                        "</dhTentativaEntrega><tpMotivo>2</tpMotivo>"
                        "<hashTentativaEntrega>abcdefghijklmnopqrstuvwxyz0=</hashTentativaEntrega></detEvento>"),
         nullptr},
        {"cancelamento do insucesso", teCancInsucessoEntregaNFe,
         [](TDetEvento& d) { d.tpAutor = TTipoAutor::taEmpresaDestinataria; },
         QStringLiteral("Cancelamento Insucesso na Entrega da NF-e</descEvento><cOrgaoAutor>35</cOrgaoAutor>"
                        "<verAplic>Kalvo 1.0</verAplic><nProtEvento>135260000000002</nProtEvento></detEvento>"),
         nullptr},
        // The payment link has no description of its own: written empty, with its alert.
        {"vinculo de pagamento", teVinculoPgto,
         [](TDetEvento& d) {
             // The values follow the order of the struct's fields. The second and third lose their
             // punctuation, and the fourth ends up as the idTransacao attribute of gPgto instead
             // of a child element.
             d.pgto = {QStringLiteral("17"), QStringLiteral("12.345.678/0001-95"), QStringLiteral("12.345.678"),
                       QStringLiteral("E1234")};
         },
         QStringLiteral("</descEvento><cOrgaoAutor>35</cOrgaoAutor><tpAutor>1</tpAutor>"
                        "<verAplic>Kalvo 1.0</verAplic><nProt>135260000000001</nProt><gPgto idTransacao=\"E1234\">"
                        "<tpMeioPgto>17</tpMeioPgto><CNPJReceb>12345678000195</CNPJReceb>"
                        "<CNPJBasePSP>12345678</CNPJBasePSP></gPgto></detEvento>"),
         "Nenhum valor informado"},
    };
    for (const Caso& c : casos) {
        // A new batch for each case keeps events and alerts of one case out of the next.
        TEventoNFe lote;
        // Evento has to run first: it sets the shared defaults, and preparar then replaces the
        // ones its case is about.
        c.preparar(Evento(lote, c.tipo).InfEvento.detEvento);
        // GerarXml returns true even for the cases that expect an alert, so a true result alone
        // does not mean that the data met all limits.
        ASSERT_TRUE(lote.GerarXml());
        EXPECT_EQ(Detalhe(lote), QString::fromLatin1(kAbre) + c.detalhe) << c.nome;
        const QStringList& alertas = lote.ListaDeAlertas();
        if (c.alerta) {
            // The count is asserted before the first element is read, since indexing an empty list
            // is not allowed. An ASSERT leaves the whole test, so the cases after a failing one
            // are not run.
            ASSERT_EQ(alertas.size(), 1) << c.nome << "\n" << alertas.join('\n').toStdString();
            EXPECT_TRUE(alertas[0].contains(QString::fromUtf8(c.alerta))) << alertas[0].toStdString();
        } else {
            EXPECT_TRUE(alertas.isEmpty()) << c.nome << "\n" << alertas.join('\n').toStdString();
        }
    }
}

TEST(DetalhesDosEventos, MaisDe990ItensNoPedidoSaoTodosEscritos)
{
    TEventoNFe lote;
    TDetEvento& d = Evento(lote, tePedProrrog2).InfEvento.detEvento;
    // One entry more than the limit of 990: the limit produces an alert, but it neither cuts the
    // list nor stops the writing.
    for (int i = 1; i <= 991; ++i)
        d.itemPedido.New() = {i, Currency::FromString(QStringLiteral("1"))};
    lote.GerarXml();
    // The trailing space makes the search match opening tags with their attribute, so each item is
    // counted once and closing tags are not counted.
    EXPECT_EQ(lote.XmlEnvio.count(QStringLiteral("<itemPedido ")), 991);
    ASSERT_EQ(lote.ListaDeAlertas().size(), 1) << lote.ListaDeAlertas().join('\n').toStdString();
    EXPECT_TRUE(lote.ListaDeAlertas()[0].contains(QStringLiteral("itemPedido")));
    EXPECT_TRUE(lote.ListaDeAlertas()[0].contains(QStringLiteral("Máximo 990")));
}

TEST(DetalhesDosEventos, OpcoesDadasAoLote)
{
    TKvXmlWriterOptions opcoes;
    opcoes.RetirarAcentos = false;
    TEventoNFe lote;
    lote.SetOpcoes(opcoes);
    opcoes.RetirarAcentos = true; // the batch holds its own copy
    Evento(lote, teCancelamento).InfEvento.detEvento.xJust = QStringLiteral("Emissão em duplicidade do pedido");
    lote.GerarXml();
    // Had the batch kept a reference to opcoes, the later change to true would have stripped the
    // accents and "Emissão" would not be found.
    EXPECT_TRUE(lote.XmlEnvio.contains(QStringLiteral("<xJust>Emissão em duplicidade do pedido</xJust>")))
        << lote.XmlEnvio.toStdString();
}

TEST(DetalhesDosEventos, EventosEntreguesAoLote)
{
    TEventoNFe origem;
    // The sequence 2 marks this event, so its id can be recognised in the target batch by the
    // final 02.
    Evento(origem, teCancelamento).InfEvento.nSeqEvento = 2;
    Evento(origem, teCCe).InfEvento.detEvento.xCorrecao = QStringLiteral("Endereco de entrega errado");
    TEventoNFe lote;
    // Gives the target an event that must vanish when the list is replaced. The call also sets the
    // version and time zone mode of lote, which do not travel with the events of origem.
    Evento(lote, teCancComprEntregaNFe);
    // The list is moved, not copied: origem is left with no events, and the target's previous list
    // is replaced, not extended.
    lote.SetEvento(std::move(origem.Evento));
    EXPECT_EQ(origem.Evento.Count(), 0);
    ASSERT_EQ(lote.Evento.Count(), 2);
    lote.GerarXml();
    EXPECT_EQ(lote.XmlEnvio.count(QStringLiteral("<evento ")), 2);
    EXPECT_TRUE(lote.XmlEnvio.contains(QStringLiteral("ID110111") + Chave() + QStringLiteral("02")));
    // 110131 is the type code of the event that lote held before, so finding it would mean that
    // the old list had survived.
    EXPECT_FALSE(lote.XmlEnvio.contains(QStringLiteral("110131")));
}

} // namespace
} // namespace kalvo::nfe
