// The order of a receivable title's sale on the roll printer: the text saved beside the program
// and the bytes sent to a file port, against the files kept in pedidos_titulo/.

#include "PedidoDeTeste.h"
#include "checkout/cupom/uPedidoDoTitulo.h"
#include "printing/posprinter/KvTagProcessor.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

const QDateTime kAgora(QDate(2026, 12, 17), QTime(9, 45, 30));

// KALVO_GRAVAR_PEDIDOS=1 writes them again (read the text and look at the bytes before
// committing).
::testing::AssertionResult IgualAoArquivo(const QString& nome, const QByteArray& bytes)
{
    const QString arquivo = qEnvironmentVariable("KALVO_PEDIDOS_TITULO") + u'/' + nome;
    QFile f(arquivo);
    if (qEnvironmentVariableIsSet("KALVO_GRAVAR_PEDIDOS")) {
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return ::testing::AssertionFailure() << "não gravou " << arquivo.toStdString();
        return ::testing::AssertionSuccess();
    }
    if (!f.open(QIODevice::ReadOnly))
        return ::testing::AssertionFailure() << "sem o arquivo " << arquivo.toStdString();
    const QByteArray esperado = f.readAll();
    if (esperado == bytes)
        return ::testing::AssertionSuccess();
    qsizetype i = 0;
    while (i < esperado.size() && i < bytes.size() && esperado[i] == bytes[i])
        ++i;
    return ::testing::AssertionFailure() << nome.toStdString() << " difere no byte " << i << ": "
                                         << bytes.mid(std::max<qsizetype>(0, i - 20), 60).toStdString();
}

class PedidoDoTitulo : public PedidoNoBanco {
protected:
    void SetUp() override
    {
        PedidoNoBanco::SetUp();
        // A name that reads like a bold tag, and an address for the customer block.
        exec(T("update PESSOA set RAZAO = '<n>X', CNPJ = '11122233344', ENDERECO = 'RUA B', NUMERO = '5', "
               "BAIRRO = 'BATEL', MUNICIPIO = 'CURITIBA', UF = 'PR', CEP = '80000000' where CODIGO = 15"));
        exec(T(
            "update VENDAS_MASTER set DESCONTO = 2, TOTAL = 43, OBSERVACOES = 'ENTREGAR <ce>CEDO' where CODIGO = 27"));
    }
    void colunas(int n)
    {
        exec(T("update VENDAS_TERMINAIS set COLUNAS = %1").arg(n));
        dados->qryTerminal().fechar();
    }
};

TEST_F(PedidoDoTitulo, BobinaEmQuarentaEDoisEQuarentaEOitoColunas)
{
    struct Caso {
        int colunas;
        bool endereco;
        const char* titulo; // the starred heading as the text carries it
    };
    const Caso casos[] = {
        {42, false, "<n>**************NOTA No. 0027***************</n>"},
        {48, true, "<n>******************NOTA No. 0027*****************</n>"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.colunas);
        colunas(c.colunas);
        QFile::remove(saida);
        EXPECT_EQ(ImprimirPedidoDoTituloNaBobina(27, c.endereco, kAgora), QString());
        const QByteArray guardado = Ler(pasta->arquivo(T("caixa.txt")));
        const QStringList linhas = QString::fromUtf8(guardado).split(T("\r\n"));
        EXPECT_TRUE(linhas.contains(T(c.titulo))) << guardado.toStdString();
        EXPECT_TRUE(linhas.contains(T("</ae>Cliente...: 0015=>") + EscaparTags(T("<n>X"))));
        EXPECT_EQ(linhas.contains(T("CNPJ/CPF..:11122233344")), c.endereco);
        // Five instalments, two a line.
        EXPECT_TRUE(linhas.contains(T("10/01/2027 10,00 10/02/2027 20,00")));
        EXPECT_TRUE(linhas.contains(T("10/05/2027 50,00")));
        EXPECT_TRUE(linhas.contains(T("Relatório emitido em 17/12/2026 09:45:30")));
        EXPECT_TRUE(IgualAoArquivo(QStringLiteral("caixa_%1.txt").arg(c.colunas), guardado));
        const QByteArray impresso = Ler(saida);
        // Typed text prints as typed: the name and the observation keep their brackets.
        EXPECT_TRUE(impresso.contains("0015=><n>X")) << impresso.toStdString();
        EXPECT_TRUE(impresso.contains("ENTREGAR <ce>CEDO"));
        EXPECT_TRUE(IgualAoArquivo(QStringLiteral("pedido_%1.prn").arg(c.colunas), impresso));
    }
}

TEST_F(PedidoDoTitulo, ImpressoraQueNaoLigaDizOErroEGuardaOTexto)
{
    exec(T("update VENDAS_TERMINAIS set PORTA = 'FILE:/nao/existe/saida.prn'"));
    dados->qryTerminal().fechar();
    EXPECT_EQ(ImprimirPedidoDoTituloNaBobina(27, false, kAgora), T("Erro ao imprimir!"));
    EXPECT_TRUE(QString::fromUtf8(Ler(pasta->arquivo(T("caixa.txt")))).contains(T("NOTA No. 0027")));
}

TEST(TextoDoPedidoDoTitulo, TerminalSemColunasEstrelaNaLarguraDosItens)
{
    TDadosDoDav d;
    d.Venda = 7;
    d.Colunas = 0; // COLUNAS empty
    d.Largura = 42;
    d.TerminalCaixa = false;
    const QStringList l = TextoDoPedidoDoTitulo(d, kAgora);
    EXPECT_TRUE(l.contains(T("<n>**************NOTA No. 0007***************</n>"))) << l.join(u'\n').toStdString();
    // A pre-sale terminal shows the total only.
    EXPECT_FALSE(l.join(u'\n').contains(T("Valor Pago")));
    EXPECT_TRUE(l.contains(T("Total......: 0,00")));
}

} // namespace
