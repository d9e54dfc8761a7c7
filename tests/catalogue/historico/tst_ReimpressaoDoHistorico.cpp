// F6 on the history's NFC-e list through the fiscal data module, bound as the start-up binds it:
// "Não" prints nothing, "Sim" reprints the stored note on the terminal's file port.
#include "LojaDaNFCe.h"
#include "NFCeDeExemplo.h"

#include "catalogue/historico/uHistoricoProduto.h"
#include "catalogue/historico/uProdutoCardex.h"
#include "fiscal/uDmNFe.h"
#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeNotasFiscais.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "shell/theme/grid/uGradeBS.h"

#include <QFile>
#include <QTest>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

class ReimpressaoDoHistorico : public LojaDaNFCe {
protected:
    void SetUp() override
    {
        LojaDaNFCe::SetUp();
        saida = pasta->arquivo(T("cupom.prn"));
        // Has no where clause, so every terminal gets this printer and port. The FILE: prefix
        // sends the output to a file the test can read.
        exec(T("update VENDAS_TERMINAIS set MODELO = 'EPSON', PORTA = '%1', COLUNAS = '48'").arg(T("FILE:") + saida));
        CriarDmNFe();
        // The note is built in memory only to get its XML.
        nfe::TKvNFe kv;
        nfe::NotaFiscal& nota = kv.NotasFiscais().Add();
        PreencherNFCe(nota.NFe());
        db::Transacao tr(direto);
        db::Consulta q(tr, T("insert into NFCE_MASTER (CODIGO, NUMERO, SERIE, SITUACAO, XML, DATA_EMISSAO) "
                             "values (900, 123, '1', 'T', :X, '2026-12-16')"));
        // Bound as a parameter, so quotes inside the XML cannot break the statement.
        q.param(T("X"), nota.GerarXML()).executar();
        // This line ties note 900 to product 1, the one the window opens; without it the NFC-e
        // list would be empty.
        db::Consulta i(tr, T("insert into NFCE_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, VALOR_ITEM) "
                             "values (900, 900, 1, 1, 1, 10, 10)"));
        i.executar();
        // Other transactions see the note only once this one is committed.
        tr.commit();
        auto& t = Dados->qryTerminal();
        // Closed and opened again so that the terminal row is read with the printer and port set
        // above.
        t.fechar();
        t.param(T("nome"), TDados::Getcomputer());
        t.abrir();
        LigacoesCardex().ImprimirNFe = [](const QString& x, const QString& s, const QString& tipo) {
            dmNFe->ImprimirNFe(x, s, tipo, Currency(), Currency(), Currency());
        };
    }
    void TearDown() override
    {
        // Emptied before the data module is released, as the link calls through dmNFe.
        LigacoesCardex() = {};
        LiberarDmNFe();
        LojaDaNFCe::TearDown();
    }
    // A file that does not exist and an empty one both give an empty result, so either counts as
    // nothing printed.
    QByteArray Impresso() const
    {
        QFile f(saida);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString saida;
};

TEST_F(ReimpressaoDoHistorico, NaoNadaSimNaPortaDeArquivo)
{
    TFrmCardex f;
    f.iCodProd = 1;
    bool resposta = false;
    int perguntas = 0;
    // Counts the question, then answers with resposta as it is at that moment; both are captured
    // by reference.
    f.confirmar = [&](const QString&, const QString&) { return ++perguntas, resposta; };
    f.show();
    f.TrocouAba(fhNFCe);
    ASSERT_EQ(f.Historico().Lista(fhNFCe).quantidade(), 1);
    f.grade->selectRow(0);
    f.btnVerDanfeClick();
    EXPECT_EQ(perguntas, 1);
    EXPECT_TRUE(Impresso().isEmpty());
    resposta = true;
    f.btnVerDanfeClick();
    // Each click asks again; the earlier no is not remembered.
    EXPECT_EQ(perguntas, 2);
    EXPECT_FALSE(Impresso().isEmpty());
}

} // namespace
