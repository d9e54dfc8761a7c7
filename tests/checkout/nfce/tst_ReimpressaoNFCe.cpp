// The NFC-e reprint: the stored document printed again on this terminal's roll printer (a file
// port) or drawn on its report printer, its refusals and its log lines.

#include "LojaDaNFCe.h"
#include "NFCeDeExemplo.h"

#include "base/Excecoes.h"
#include "checkout/nfce/uPdfDaNFCe.h"
#include "checkout/nfce/uReimpressaoNFCe.h"
#include "fiscal/uDANFCeDoModulo.h"
#include "fiscal/uDmNFe.h"
#include "nfe/model/KvNFeEventoXmlWriter.h"
#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeNotasFiscais.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "platform/report/RelatorioPreparado.h"
#include "platform/report/SaidaRelatorio.h"
#include "printing/danfe/KvNFeDANFCeRL.h"

#include "CatalogoPdfDeTeste.h"
#include "PdfDeTeste.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

class ReimpressaoNFCe : public LojaDaNFCe {
protected:
    void SetUp() override
    {
        // The base goes first because pasta and exec, used just below, come from it.
        LojaDaNFCe::SetUp();
        saida = pasta->arquivo(T("cupom.prn"));
        // There is no where clause, so the terminal row is matched whatever this computer is
        // called. The FILE: port makes the receipt a file that can be compared byte for byte.
        exec(T("update VENDAS_TERMINAIS set MODELO = 'EPSON', PORTA = '%1', COLUNAS = '48'").arg(T("FILE:") + saida));
        CriarDmNFe();
        // The note as the sale stored it.
        nfe::TKvNFe kv;
        nfe::NotaFiscal& nota = kv.NotasFiscais().Add();
        PreencherNFCe(nota.NFe());
        // The XML is generated once and kept, so the row, the first print and the stored
        // cancellations refer to the same note and key.
        xml = nota.GerarXML();
        chave = nota.NumID();
        Nota(1, 123, "T");
    }
    void TearDown() override
    {
        // The module is released before the base takes the store down, the reverse of the order in
        // SetUp.
        LiberarDmNFe();
        LojaDaNFCe::TearDown();
    }
    // Stores a record whose XML is the current value of the xml member, so a test that needs a bad
    // document changes that member first. The taxes 1.5, 0.25 and 2 must stay equal to those
    // PrimeiraImpressao sets by hand, or the receipts stop matching.
    void Nota(int codigo, int numero, const char* situacao, const QString& cancelamento = QString())
    {
        db::Transacao tr(direto);
        db::Consulta q(tr, T("insert into NFCE_MASTER (CODIGO, NUMERO, SERIE, SITUACAO, XML, TRIB_FED, TRIB_MUN, "
                             "TRIB_EST, XML_CANCELAMENTO) values (:C, :N, '1', :S, :X, 1.5, 0.25, 2, :XC)"));
        q.param(T("C"), codigo).param(T("N"), numero).param(T("S"), T(situacao)).param(T("X"), xml);
        // A null string is stored as SQL NULL, which is how a cancelled record without a stored
        // event is made.
        q.param(T("XC"), cancelamento.isNull() ? QVariant() : QVariant(cancelamento));
        q.executar();
        tr.commit();
    }
    // A missing file and an empty one both give an empty array, so tests that must prove nothing
    // was printed ask QFile::exists instead.
    QByteArray Impresso() const
    {
        QFile f(saida);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Just the application's Exception is turned into text; another exception type escapes and
    // fails the test.
    QString Falha(qint64 codigo, qint64 numero)
    {
        try {
            ReimprimirNFCe(codigo, numero);
        } catch (const Exception& e) {
            return MensagemDaExcecao(e);
        }
        return {};
    }
    // Joins the files below the test folder except the .prn receipt, whose bytes could otherwise
    // be mistaken for log text. The text accumulates during a test, so checks inside loops look
    // for the record's code and number.
    QString TodoOLog() const
    {
        QString tudo;
        QDirIterator it(pasta->caminho(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString nome = it.next();
            QFile f(nome);
            if (!nome.endsWith(QLatin1String(".prn")) && f.open(QIODevice::ReadOnly))
                tudo += QString::fromUtf8(f.readAll());
        }
        return tudo;
    }
    // The receipt as the sale printed it: the same module, printer and taxes.
    QByteArray PrimeiraImpressao(bool cancelamento = false)
    {
        auto& t = Dados->qryTerminal();
        // The query is closed before its parameter changes and then opened again, so it reads the
        // printer settings SetUp wrote.
        t.fechar();
        t.param(T("nome"), TDados::Getcomputer());
        t.abrir();
        dmNFe->ImpressoraBobina(T("NFCe"));
        dmNFe->ConfiguraNFe(T("NFCe"), QString());
        auto& notas = dmNFe->KvNFe().NotasFiscais();
        // The engine may still hold a note from an earlier print, and Imprimir must see this one
        // alone.
        notas.Clear();
        EXPECT_TRUE(notas.LoadFromString(xml));
        TDANFCeDoModulo& r = dmNFe->KvNFeDANFeESCPOS1();
        r.vTribFed = M("1,5");
        r.vTribMun = M("0,25");
        r.vTribEst = M("2");
        if (cancelamento) {
            // The event batch as the authority's answer to the cancellation leaves it.
            auto& lote = dmNFe->KvNFe().EventoNFe().Evento;
            // This batch belongs to the engine and outlives the print. One test clears it
            // afterwards, and another leaves it there on purpose.
            lote.Clear();
            nfe::TInfEventoCollectionItem& e = lote.New();
            e.InfEvento.chNFe = chave;
            e.InfEvento.tpEvento = TKvTipoEvento::teCancelamento;
            e.InfEvento.dhEvento = QDateTime(QDate(2026, 12, 16), QTime(10, 45, 0));
            e.InfEvento.nSeqEvento = 1;
            e.InfEvento.versaoEvento = T("1.00");
            // The reason, times and protocol given here are repeated in EventoGravado. A change on
            // one side must be made on the other, or the reprint from the stored XML no longer
            // gives the same bytes.
            e.InfEvento.detEvento.xJust = T("Cliente desistiu da compra no caixa");
            e.RetInfEvento.tpAmb = TKvTipoAmbiente::taProducao;
            e.RetInfEvento.xMotivo = T("Evento registrado e vinculado a NF-e");
            e.RetInfEvento.nProt = T("135260000067890");
            e.RetInfEvento.dhRegEvento = QDateTime(QDate(2026, 12, 16), QTime(10, 45, 3));
            notas.ImprimirCancelado();
        } else {
            notas.Imprimir();
        }
        const QByteArray bytes = Impresso();
        // Without this removal a reprint that wrote nothing would still find the first receipt and
        // pass.
        QFile::remove(saida);
        return bytes;
    }

    // The cancellation as stored in XML_CANCELAMENTO: the signed event and the authority's answer.
    static QString EventoGravado(const QString& daNota, const char* tipo = "110111",
                                 const char* detalhe = "<xJust>Cliente desistiu da compra no caixa</xJust>")
    {
        // The defaults give a cancellation that matches PrimeiraImpressao(true). Callers spoil one
        // thing at a time: %1 is the note's key, %2 the event type and %3 the detail, and the key
        // and type appear both in the event and in the answer.
        return T("<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoNFe versao=\"1.00\" "
                 "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><evento versao=\"1.00\"><infEvento Id=\"ID%2%101\">"
                 "<cOrgao>35</cOrgao><tpAmb>1</tpAmb><CNPJ>12345678000195</CNPJ><chNFe>%1</chNFe>"
                 "<dhEvento>2026-12-16T10:45:00-03:00</dhEvento><tpEvento>%2</tpEvento><nSeqEvento>1</nSeqEvento>"
                 "<verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento>"
                 "<nProt>135260000012345</nProt>%3</detEvento></infEvento></evento><retEvento versao=\"1.00\">"
                 "<infEvento Id=\"ID135260000067890\"><tpAmb>1</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic>"
                 "<cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e vinculado a NF-e</xMotivo>"
                 "<chNFe>%1</chNFe><tpEvento>%2</tpEvento><nSeqEvento>1</nSeqEvento>"
                 "<dhRegEvento>2026-12-16T10:45:03-03:00</dhRegEvento><nProt>135260000067890</nProt></infEvento>"
                 "</retEvento></procEventoNFe>")
            .arg(daNota, T(tipo), T(detalhe));
    }

    // The receipt file's path, the XML that Nota stores, and the key of the note generated in
    // SetUp.
    QString saida, xml, chave;
};

TEST_F(ReimpressaoNFCe, ImpressaIgualAoCupomDaVendaComOsTributos)
{
    // Shown one by one, the record's three taxes reach the receipt in their places.
    dmNFe->KvNFeDANFeESCPOS1().ImprimeTributos = TpcnTributos::trbSeparadamente;
    // The reference is taken after ImprimeTributos is set, so both prints use the same tax layout.
    const QByteArray golden = PrimeiraImpressao();
    ASSERT_FALSE(golden.isEmpty());
    // The three amounts differ, so a swap would show: the record is filled in the order federal,
    // municipal, state, while the receipt prints federal, state, municipal.
    EXPECT_TRUE(golden.contains("Federal R$ 1,50 Estadual R$ 2,00 Municipal R$ 0,25"));
    // The first print left 1,50 in the module. Blanking it means the reprint matches the reference
    // only if it takes the tax from the record.
    dmNFe->KvNFeDANFeESCPOS1().vTribFed = Currency();
    EXPECT_EQ(Falha(1, 123), QString());
    EXPECT_EQ(Impresso(), golden);
    const QString log = TodoOLog();
    EXPECT_TRUE(log.contains(T("reimprimir NFCe"))) << log.toStdString();
    EXPECT_TRUE(log.contains(T("codigo=1 numero=123 serie=1")));
    EXPECT_TRUE(log.contains(T("NFCe reimpressa")));
}

// Makes a reference receipt with the event filled in by hand, then expects the same bytes when the
// event comes from XML_CANCELAMENTO. Situations C and 3 must both be treated as cancelled; they
// are stored as code 2, number 124, and code 3, number 125.
TEST_F(ReimpressaoNFCe, CanceladaSaiComOEventoGravado)
{
    const QByteArray golden = PrimeiraImpressao(true);
    for (const char* parte : {"EVENTO", "110111", "135260000067890", "Cliente desistiu da compra no caixa"})
        EXPECT_TRUE(golden.contains(parte)) << parte;
    // With the batch emptied, the event on the reprint has to be loaded from the record.
    dmNFe->KvNFe().EventoNFe().Evento.Clear();
    int codigo = 2;
    for (const char* situacao : {"C", "3"}) {
        SCOPED_TRACE(situacao);
        Nota(codigo, 122 + codigo, situacao, EventoGravado(chave));
        EXPECT_EQ(Falha(codigo, 122 + codigo), QString());
        EXPECT_EQ(Impresso(), golden);
        // The next situation must write its own receipt, not be compared with this one.
        QFile::remove(saida);
        ++codigo;
    }
}

TEST_F(ReimpressaoNFCe, CanceladaSemOEventoDelaNaoImprime)
{
    // The engine still holds a good cancellation of this very note: it must not stand in.
    ASSERT_FALSE(PrimeiraImpressao(true).isEmpty());
    QString outra = chave;
    // In the access key the nine digits from index 25 are the note number. Changing them gives a
    // key of the same length that belongs to another note.
    outra.replace(25, 9, T("000000999"));
    // The user gets one message for the four cases, while motivo is the specific reason expected
    // in the log. The broken text has 31 characters, hence its 31 bytes.
    const struct {
        const char* caso;
        QString gravado, motivo;
    } casos[] = {
        {"none", QString(), T("sem XML do cancelamento | 0 bytes")},
        {"broken", T("<procEventoNFe><evento>quebrado"), T("XML do cancelamento quebrado | 31 bytes")},
        {"another note's", EventoGravado(outra), T("o cancelamento gravado e da chave ") + outra},
        {"a correction letter", EventoGravado(chave, "110110", "<xCorrecao>Endereco errado</xCorrecao>"),
         T("o evento gravado nao e um cancelamento (110110)")},
    };
    int codigo = 2;
    for (const auto& [caso, gravado, motivo] : casos) {
        SCOPED_TRACE(caso);
        Nota(codigo, 122 + codigo, "C", gravado);
        const QString falha = Falha(codigo, 122 + codigo);
        // The comparison stops at the line break, as the text after it is not fixed by this test.
        EXPECT_TRUE(
            falha.startsWith(T("A NFC-e está cancelada, mas não há XML do cancelamento legível para ela - nada a "
                               "imprimir.\n")))
            << falha.toStdString();
        const QString log = TodoOLog();
        EXPECT_TRUE(log.contains(T("XML do cancelamento ausente ou ilegivel"))) << log.toStdString();
        EXPECT_TRUE(log.contains(motivo)) << motivo.toStdString();
        EXPECT_TRUE(log.contains(T("falha ao reimprimir NFCe")));
        // The size logged here is that of the note's XML, not of the cancellation, whose size
        // appears in the reason.
        EXPECT_TRUE(log.contains(
            T("codigo=%1 numero=%2 serie=1 situacao=C xml=%3 bytes").arg(codigo).arg(122 + codigo).arg(xml.size())));
        EXPECT_FALSE(QFile::exists(saida));
        ++codigo;
    }
}

TEST_F(ReimpressaoNFCe, RecusasETextos)
{
    // Code 0 stands for no selection and is refused with its own text, unlike code 77, which
    // simply has no record.
    EXPECT_EQ(Falha(0, 0), T("Selecione a NFC-e que deseja reimprimir."));
    EXPECT_EQ(Falha(77, 5), T("NFC-e não encontrado!"));

    // An empty XML and an unreadable one give the user the same message; the logged size, 0 or 21
    // bytes, tells them apart.
    for (const char* gravado : {"", "<NFe><infNFe>quebrado"}) {
        SCOPED_TRACE(gravado);
        exec(T("delete from NFCE_MASTER where CODIGO = 3"));
        // Nota stores this member, so overwriting it is what puts the bad document in the record.
        xml = T(gravado);
        Nota(3, 125, "T");
        const QString falha = Falha(3, 125);
        EXPECT_TRUE(falha.startsWith(T("Não há XML gravado para este documento - nada a imprimir.\n")))
            << falha.toStdString();
        EXPECT_TRUE(TodoOLog().contains(T("falha ao reimprimir NFCe")));
        EXPECT_TRUE(TodoOLog().contains(T("codigo=3 numero=125 serie=1 situacao=T xml=%1 bytes").arg(xml.size())));
    }
    EXPECT_FALSE(QFile::exists(saida));
}

// On the A4 and the graphic roll the note is drawn on the terminal's report printer (a queue
// that writes PDF); an authorised one also goes to PATHPDF, a cancelled one is stamped and needs
// no stored event.
TEST_F(ReimpressaoNFCe, A4EBobinaGraficaNaImpressoraDoTerminal)
{
    const QString pdfs = pasta->arquivo(T("PDF"));
    exec(T("update VENDAS_PARAMETROS set PATHPDF = '%1'").arg(pdfs));
    dmNFe->ConfiguraNFe(T("NFCe"), QString()); // the company's settings read again
    exec(T("update VENDAS_TERMINAIS set IMPRESSORA_FORTESREPORT = 'Laser', IMPRIME_PREVIEW = 'N'"));
    auto catalogo = std::make_shared<CatalogoPdfDeTeste>();
    // Both reports share this catalogue, and the terminal's queue named Laser ends up as Laser.pdf
    // in the test folder.
    catalogo->pasta = pasta->arquivo(QString());
    dmNFe->KvNFeDANFCeFortesA41().SetCatalogo(catalogo);
    dmNFe->DANFCeFortesBobina().SetCatalogo(catalogo);
    dmNFe->KvNFeDANFCeFortesA41().MostraStatus = dmNFe->DANFCeFortesBobina().MostraStatus = false;
    const QString laser = catalogo->pasta + T("Laser.pdf");
    const QString arquivo = pdfs + u'/' + chave + T("-nfe.PDF");
    // Type 1 is the A4 sheet and type 3 the graphic roll, so the page width shows which of the two
    // reports was drawn.
    const struct {
        const char* tipo;
        double largura; // mm
    } casos[] = {{"1", 210}, {"3", 80}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tipo);
        exec(T("update VENDAS_TERMINAIS set TIPOIMPRESSORA = '%1'").arg(T(c.tipo)));
        // Both files have the same names in each pass, so leftovers from the A4 would satisfy the
        // checks for the roll.
        QFile::remove(laser);
        QFile::remove(arquivo);
        EXPECT_EQ(Falha(1, 123), QString());
        const std::vector<QSizeF> folhas = TamanhosDoPdf(LerArquivo(laser));
        // This must be an ASSERT, because the next line reads the first page.
        ASSERT_EQ(folhas.size(), 1u);
        EXPECT_NEAR(folhas[0].width(), c.largura, 0.5);
        EXPECT_TRUE(LerArquivo(arquivo).startsWith("%PDF")) << arquivo.toStdString();
        EXPECT_FALSE(QFile::exists(saida)); // nothing on the receipt printer
    }

    // cancelled: stamped on the preview, without a stored event and without a PDF
    exec(T("update VENDAS_TERMINAIS set IMPRIME_PREVIEW = 'S'"));
    QStringList carimbos;
    // The hook receives the prepared report in place of a preview, and the stamp is found by its
    // object name. The terminal still has type 3 from the loop, so this is the graphic roll.
    LigacoesSaidaRelatorio().Previa = [&](const TRelatorioPreparado& r, const QString&, const QString&, int) {
        for (const TTextoPreparado& t : r.paginas.at(0).textos)
            if (t.objeto == u"Carimbo")
                carimbos << t.texto;
    };
    Nota(2, 124, "C");
    // The cancelled record carries the same key, so the loop's PDF would sit under the very name
    // checked below.
    QFile::remove(arquivo);
    EXPECT_EQ(Falha(2, 124), QString());
    // The hooks are global and this one holds a reference to the local carimbos, so it must be
    // gone before the test returns.
    LigacoesSaidaRelatorio() = {};
    EXPECT_EQ(carimbos, QStringList{T("NFC-e CANCELADA")});
    EXPECT_FALSE(QFile::exists(arquivo));
    // The report object is reused, and a flag left set would stamp the next authorised note as
    // cancelled.
    EXPECT_FALSE(dmNFe->DANFCeFortesBobina().Cancelada);
}

// The customer's PDF of sale 10's NFC-e: made once, never a failure raised.
TEST_F(ReimpressaoNFCe, PdfDaNFCeDaVenda)
{
    const QString pdfs = pasta->arquivo(T("PDF"));
    exec(T("update VENDAS_PARAMETROS set PATHPDF = '%1'").arg(pdfs));
    dmNFe->KvNFeDANFCeFortesA41().MostraStatus = false;
    // Replaces whatever is stored with a single record for sale 10 and returns the path of its
    // PDF. A null key is stored as SQL NULL, which separates it from the blank key tried next.
    const auto venda = [&](const QString& chaveGravada, const QString& xmlGravado) {
        exec(T("delete from NFCE_MASTER"));
        db::Transacao tr(direto);
        db::Consulta q(tr, T("insert into NFCE_MASTER (CODIGO, NUMERO, SERIE, SITUACAO, FK_VENDA, CHAVE, XML) "
                             "values (9, 123, '1', 'T', 10, :CH, :X)"));
        q.param(T("CH"), chaveGravada.isNull() ? QVariant() : QVariant(chaveGravada)).param(T("X"), xmlGravado);
        q.executar();
        tr.commit();
        return GerarPdfDaNFCe(10);
    };
    // Missing key, blank key and unreadable XML each end in an empty path instead of an exception,
    // so the caller needs no try block.
    EXPECT_EQ(venda(QString(), xml), QString());
    EXPECT_EQ(venda(T("  "), xml), QString());
    EXPECT_EQ(venda(chave, T("<NFe><infNFe>quebrado")), QString());
    EXPECT_EQ(GerarPdfDaNFCe(77), QString()); // a sale without a record
    EXPECT_TRUE(TodoOLog().contains(T("pdf da NFC-e nao foi gerado")));

    const QString arquivo = pdfs + u'/' + chave + T("-nfe.PDF");
    EXPECT_EQ(venda(chave, xml), arquivo);
    EXPECT_TRUE(LerArquivo(arquivo).startsWith("%PDF"));
    // a second call finds the file and writes nothing
    QFile f(arquivo);
    // The finished PDF is overwritten with a marker. If the second call generated the file again,
    // the marker would be lost.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("%PDF ja feito");
    f.close();
    EXPECT_EQ(GerarPdfDaNFCe(10), arquivo);
    EXPECT_EQ(LerArquivo(arquivo), QByteArray("%PDF ja feito"));
}

} // namespace
