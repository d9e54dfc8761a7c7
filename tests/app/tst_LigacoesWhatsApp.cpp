// The program's own WhatsApp bindings: the report viewer's request and the outcome page's order
// go through the number dialog (answered offscreen) into the queue, each as one sealed row
// carrying its PDF, checked as the messaging program would; the overdue notice of the
// receivables reaches the same queue.

#include "../admin/FilaWhatsAppDeTeste.h"
#include "../shell/ApoioDialogo.h"

#include "app/uLigarModulos.h"
#include "checkout/tela/uDesfechoDaVenda.h"
#include "people/uCobrancaDosAtrasados.h"
#include "platform/db/ConsultaDados.h"
#include "shell/web/uVisualizadorHtml.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

#include <functional>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

// An unreadable file gives an empty array, the same as an empty file. The row test therefore
// checks that the queued bytes start with %PDF before comparing them with this result, so a
// missing file cannot pass as a match.
QByteArray Conteudo(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// findChildren goes down the whole widget tree, so a label inside a nested widget counts too. The
// bar keeps neighbouring texts apart, and contains() then finds a title or a name wherever the
// dialog puts it.
QString Textos(TFormDialogo* f)
{
    QStringList t;
    for (QLabel* l : f->findChildren<QLabel*>())
        t.append(l->text());
    return t.join(u'|');
}

// Sale 27 of a customer with a mobile, over the order layouts; the bindings of the program.
class LigacoesWhatsApp : public FilaWhatsAppDeTeste {
protected:
    void SetUp() override
    {
        FilaWhatsAppDeTeste::SetUp();
        // An ASSERT that fails in the base SetUp leaves that function alone, so without this check
        // the lines below would go on with a fixture half set up.
        if (HasFatalFailure())
            return;
        // A name of its own: the queue tests beside this one hold the real one.
        AmbienteWhatsApp().NomeServidor = QStringLiteral("Falabox-ligacoes-%1").arg(QCoreApplication::applicationPid());
        const QString modelos = qEnvironmentVariable("KALVO_RELATORIOS");
        ASSERT_FALSE(modelos.isEmpty());
        ASSERT_TRUE(QDir().mkpath(pasta->arquivo(S("Relatorio"))));
        for (const QString& n : QDir(modelos).entryList({S("RelPedidoVenda*.json")}))
            QFile::copy(modelos + u'/' + n, pasta->arquivo(S("Relatorio/")) + n);

        InserirEmpresa(direto, 1, S("LOJA BOA"));
        // The sale adds up: 3 units at 15 give 45, the payment is 50 and the change is 5. The
        // customer, seller, product and payment form go in before the sale rows that name their
        // codes. Customer 15 has both FONE1 and CELULAR1, and the order must suggest the mobile,
        // 48999998888.
        for (const char* sql : {
                 "insert into PESSOA (CODIGO, RAZAO, FONE1, CELULAR1) values (15, 'ANA SOUZA', '4130303030', "
                 "'(48) 99999-8888')",
                 "insert into VENDEDORES (CODIGO, NOME) values (3, 'JOAO')",
                 "insert into PRODUTO (CODIGO, DESCRICAO) values (12, 'CAFE')",
                 "insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO) values (1, 'DINHEIRO', 'D')",
                 "insert into VENDAS_MASTER (CODIGO, FKEMPRESA, DATA_EMISSAO, ID_CLIENTE, FK_VENDEDOR, SUBTOTAL, "
                 "DESCONTO, TOTAL, TROCO, SITUACAO) values (27, 1, '2026-12-16', 15, 3, 45, 0, 45, 5, 'F')",
                 "insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, UNIDADE, PRECO, VDESCONTO, "
                 "TOTAL) "
                 "values (430, 27, 1, 12, 3, 'UN', 15, 0, 45)",
                 "insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, VALOR, TIPO) values (1, 27, 1, 50, 'D')",
             })
            Executar(direto, S(sql));
        // The rows came in through direto. Ending the program's open transaction and opening the
        // company query again makes it read company 1 now instead of keeping what it held before
        // the insert.
        dados->Transacao().commit();
        dados->qryEmpresa().fechar();
        dados->qryEmpresa().abrir();
        LigarModulos();
    }
    void TearDown() override
    {
        // These bindings are reached through functions that return a shared object, so they would
        // outlive the test. They are emptied before the base class takes down what the bound calls
        // work on.
        LigacoesVisualizadorHtml() = {};
        LigacoesDesfecho() = {};
        FilaWhatsAppDeTeste::TearDown();
    }
};

TEST_F(LigacoesWhatsApp, CadaChamadorEnfileiraUmaLinhaSeladaComOPdf)
{
    const QString relatorio = pasta->arquivo(S("Relatorio/html/Vendas20240305_140709.pdf"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(relatorio).path()));
    {
        // The inner scope closes the file, which flushes the bytes to disk before the sending
        // reads them.
        QFile f(relatorio);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4 vendas do dia");
    }
    struct Caso {
        const char* nome;
        std::function<void()> chamar;
        const char* titulo;
        const char* sugerido;
        // The row expected in the queue. Its last two fields are fillers: bytes is compared with
        // the attachment on disk, and confere is asserted on the row read back.
        LinhaZap linha;
    };
    const Caso casos[] = {
        {"relatorio",
         [&] {
             // As the viewer calls it once the page's PDF is written.
             const TLigacoesVisualizador& v = LigacoesVisualizadorHtml();
             ASSERT_TRUE(v.EnviarWhatsApp && v.RazaoEmpresa);
             v.EnviarWhatsApp(S("Enviar por WhatsApp"), S("91999990000"), v.RazaoEmpresa(), S("Cliente X"),
                              S("RELATORIO"), relatorio, S("Vendas"));
         },
         "Enviar por WhatsApp",
         "91999990000",
         {S("5591999990000@c.us"),
          S("Vendas"),
          S("PENDENTES"),
          QString(),
          S("RELATORIO"),
          S("Cliente X"),
          S("LOJA BOA LTDA"),
          relatorio,
          {},
          false}},
        {"pedido",
         [] {
             // As the outcome page binds it.
             TChamadasDoDesfecho ch;
             // Sale code 27 is shown with four digits, so both the message and the PDF's name
             // carry 0027. Unlike the report's PDF, the order's is not written by the test: the
             // call itself must produce it.
             LigarRecibosDoPedido(ch, 27);
             ASSERT_TRUE(ch.EnviarPedidoPorWhatsApp);
             ch.EnviarPedidoPorWhatsApp();
         },
         "Enviar pedido por WhatsApp",
         "48999998888",
         {S("5548999998888@c.us"),
          S("Sua compra foi registrada com o número 0027.\r\n\r\nTotal: R$ 45,00\r\n\r\nObrigado pela preferência!"
            "\r\n\r\nSegue o pedido em anexo."),
          S("PENDENTES"),
          QString(),
          S("VENDA"),
          S("ANA SOUZA"),
          S("LOJA BOA"),
          pasta->arquivo(S("PDF/Pedido 0027.pdf")),
          {},
          false}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const qint64 antes = linhas();
        QString textos, sugerido;
        {
            // Both answers must be waiting before the call, which goes through its dialogs before
            // the checks below run. The filters tell them apart: the number dialog has an input
            // field, the warning is known by its text. The texts and the suggested number are
            // copied inside the answer, while the dialog is still there to be read.
            Responder numero(
                [&](TFormDialogo* f) {
                    textos = Textos(f);
                    sugerido = f->Campo()->text();
                    Tecla(f, Qt::Key_Return);
                },
                [](TFormDialogo* f) { return f->Campo() != nullptr; });
            // No messaging program in this folder: its warning, then the row all the same.
            Responder falabox([](TFormDialogo* f) { Tecla(f, Qt::Key_Return); },
                              [](TFormDialogo* f) { return Textos(f).contains(S("não foi encontrado")); });
            c.chamar();
            EXPECT_TRUE(numero.Viu());
        }
        EXPECT_TRUE(textos.contains(S(c.titulo))) << textos.toStdString();
        EXPECT_TRUE(textos.contains(c.linha.nome)) << textos.toStdString();
        EXPECT_EQ(sugerido, S(c.sugerido));
        // Stops here if no row came, because ultima() would then return something other than the
        // row of this case.
        ASSERT_EQ(linhas(), antes + 1);
        const LinhaZap l = ultima();
        EXPECT_EQ(l.fone, c.linha.fone);
        EXPECT_EQ(l.mensagem, c.linha.mensagem);
        EXPECT_EQ(l.status, c.linha.status);
        EXPECT_EQ(l.padrao, c.linha.padrao);
        EXPECT_EQ(l.origem, c.linha.origem);
        EXPECT_EQ(l.nome, c.linha.nome);
        EXPECT_EQ(l.empresa, c.linha.empresa);
        EXPECT_EQ(l.anexo, c.linha.anexo);
        EXPECT_TRUE(l.bytes.startsWith("%PDF")) << l.bytes.left(20).toStdString();
        EXPECT_EQ(l.bytes, Conteudo(c.linha.anexo));
        EXPECT_TRUE(l.confere);
    }
}

// The overdue notice through the program's queue: the messaging program is not running here, so
// the row waits and the operator is told; a customer without a number is listed.
TEST_F(LigacoesWhatsApp, CobrancaDosAtrasadosNaFilaReal)
{
    // Customer 16 has no number at all and customer 15 gets a WHATSAPP value, so one run covers
    // both outcomes: one row queued and one name listed.
    Executar(direto, S("insert into PESSOA (CODIGO, RAZAO) values (16, 'JOSE SEM ZAP')"));
    Executar(direto, S("update PESSOA set WHATSAPP = '(48) 99999-8888' where CODIGO = 15"));
    // The due date counts back from today, so the instalment is three days late on whatever day
    // the test runs; the expected message works out the same date with addDays(-3).
    Executar(direto, S("insert into CRECEBER (CODIGO, FKEMPRESA, FKCLIENTE, DTVENCIMENTO, VALOR, VL_RESTANTE, "
                       "SITUACAO, FLAG) values (1, 1, 15, current_date - 3, 45, 45, 'A', 'S')"));
    Executar(direto, S("insert into CRECEBER (CODIGO, FKEMPRESA, FKCLIENTE, DTVENCIMENTO, VALOR, VL_RESTANTE, "
                       "SITUACAO, FLAG) values (2, 1, 16, current_date - 3, 10, 10, 'A', 'S')"));
    const qint64 antes = linhas();
    const TResultadoCobrancaAtrasados r = EnviarCobrancaDosAtrasados(dados->Transacao(), 1, 0, QDate::currentDate());
    EXPECT_EQ(r.titulo, S("Cobrança na fila, com ressalvas"));
    EXPECT_EQ(r.texto, S("1 de 2 cliente(s) com a cobrança na fila do WhatsApp."));
    EXPECT_EQ(r.detalhes,
              (QStringList{S("O Falabox não está aberto: as mensagens ficaram na fila e saem quando ele for aberto."),
                           S("JOSE SEM ZAP: sem WhatsApp válido no cadastro")}));
    ASSERT_EQ(linhas(), antes + 1);
    const LinhaZap l = ultima();
    EXPECT_EQ(l.fone, S("5548999998888@c.us"));
    EXPECT_EQ(l.mensagem, S("Olá! Constam parcelas em atraso no seu cadastro:\r\n")
                              + QDate::currentDate().addDays(-3).toString(S("dd/MM/yyyy")) + S("  R$ 45,00"));
    EXPECT_EQ(l.origem, S("PARCELAS EM ATRASO"));
    EXPECT_EQ(l.nome, S("ANA SOUZA"));
    EXPECT_EQ(l.empresa, S("LOJA BOA"));
    EXPECT_TRUE(l.anexo.isEmpty());
    EXPECT_TRUE(l.confere);
}

} // namespace
