// The NFC-e reprint: the stored document printed again on this terminal's roll printer (a file
// port), its refusals and its log lines.

#include "LojaDaNFCe.h"
#include "NFCeDeExemplo.h"

#include "base/Excecoes.h"
#include "checkout/nfce/uReimpressaoNFCe.h"
#include "fiscal/uDANFCeDoModulo.h"
#include "fiscal/uDmNFe.h"
#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeNotasFiscais.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"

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
        LojaDaNFCe::SetUp();
        saida = pasta->arquivo(T("cupom.prn"));
        exec(T("update VENDAS_TERMINAIS set MODELO = 'EPSON', PORTA = '%1', COLUNAS = '48'").arg(T("FILE:") + saida));
        CriarDmNFe();
        // The note as the sale stored it.
        nfe::TKvNFe kv;
        nfe::NotaFiscal& nota = kv.NotasFiscais().Add();
        PreencherNFCe(nota.NFe());
        xml = nota.GerarXML();
        Nota(1, 123, "T");
    }
    void TearDown() override
    {
        LiberarDmNFe();
        LojaDaNFCe::TearDown();
    }
    void Nota(int codigo, int numero, const char* situacao)
    {
        db::Transacao tr(direto);
        db::Consulta q(tr,
                       T("insert into NFCE_MASTER (CODIGO, NUMERO, SERIE, SITUACAO, XML, TRIB_FED, TRIB_MUN, TRIB_EST) "
                         "values (:C, :N, '1', :S, :X, 1.5, 0.25, 2)"));
        q.param(T("C"), codigo).param(T("N"), numero).param(T("S"), T(situacao)).param(T("X"), xml);
        q.executar();
        tr.commit();
    }
    QByteArray Impresso() const
    {
        QFile f(saida);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString Falha(qint64 codigo, qint64 numero)
    {
        try {
            ReimprimirNFCe(codigo, numero);
        } catch (const Exception& e) {
            return MensagemDaExcecao(e);
        }
        return {};
    }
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
    QByteArray PrimeiraImpressao()
    {
        auto& t = Dados->qryTerminal();
        t.fechar();
        t.param(T("nome"), TDados::Getcomputer());
        t.abrir();
        dmNFe->ImpressoraBobina(T("NFCe"));
        dmNFe->ConfiguraNFe(T("NFCe"), QString());
        auto& notas = dmNFe->KvNFe().NotasFiscais();
        notas.Clear();
        EXPECT_TRUE(notas.LoadFromString(xml));
        TDANFCeDoModulo& r = dmNFe->KvNFeDANFeESCPOS1();
        r.vTribFed = M("1,5");
        r.vTribMun = M("0,25");
        r.vTribEst = M("2");
        notas.Imprimir();
        const QByteArray bytes = Impresso();
        QFile::remove(saida);
        return bytes;
    }

    QString saida, xml;
};

TEST_F(ReimpressaoNFCe, ImpressaIgualAoCupomDaVendaComOsTributos)
{
    // Shown one by one, the record's three taxes reach the receipt in their places.
    dmNFe->KvNFeDANFeESCPOS1().ImprimeTributos = TpcnTributos::trbSeparadamente;
    const QByteArray golden = PrimeiraImpressao();
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_TRUE(golden.contains("Federal R$ 1,50 Estadual R$ 2,00 Municipal R$ 0,25"));
    dmNFe->KvNFeDANFeESCPOS1().vTribFed = Currency();
    EXPECT_EQ(Falha(1, 123), QString());
    EXPECT_EQ(Impresso(), golden);
    const QString log = TodoOLog();
    EXPECT_TRUE(log.contains(T("reimprimir NFCe"))) << log.toStdString();
    EXPECT_TRUE(log.contains(T("codigo=1 numero=123 serie=1")));
    EXPECT_TRUE(log.contains(T("NFCe reimpressa")));
}

TEST_F(ReimpressaoNFCe, CanceladaSaiMarcada)
{
    const QByteArray normal = PrimeiraImpressao();
    Nota(2, 124, "C");
    const QString falha = Falha(2, 124);
    if (falha.isEmpty())
        EXPECT_NE(Impresso(), normal);
    else // the roll receipt of a cancelled note is its cancellation event
        EXPECT_TRUE(falha.contains(T("Evento"))) << falha.toStdString();
}

TEST_F(ReimpressaoNFCe, RecusasETextos)
{
    EXPECT_EQ(Falha(0, 0), T("Selecione a NFC-e que deseja reimprimir."));
    EXPECT_EQ(Falha(77, 5), T("NFC-e não encontrado!"));

    for (const char* gravado : {"", "<NFe><infNFe>quebrado"}) {
        SCOPED_TRACE(gravado);
        exec(T("delete from NFCE_MASTER where CODIGO = 3"));
        xml = T(gravado);
        Nota(3, 125, "T");
        const QString falha = Falha(3, 125);
        EXPECT_TRUE(falha.startsWith(T("Não há XML gravado para este documento - nada a imprimir.\n")))
            << falha.toStdString();
        EXPECT_TRUE(TodoOLog().contains(T("falha ao reimprimir NFCe")));
        EXPECT_TRUE(TodoOLog().contains(T("codigo=3 numero=125 serie=1 situacao=T xml=%1 bytes").arg(xml.size())));
    }
    EXPECT_FALSE(QFile::exists(saida));

    // The A4 and graphic printers are not in this program yet: their texts, nothing printed.
    for (const char* tipo : {"1", "3"}) {
        SCOPED_TRACE(tipo);
        exec(T("update VENDAS_TERMINAIS set TIPOIMPRESSORA = '%1'").arg(T(tipo)));
        EXPECT_TRUE(Falha(1, 123).contains(T(*tipo == '1' ? "DANFCE A4" : "DANFCE Bobina")));
        EXPECT_FALSE(QFile::exists(saida));
    }
}

} // namespace
