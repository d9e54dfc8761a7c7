// The overdue notice: the message split into parts, and the customers' messages queued through
// a fake queue on a store database, with every outcome counted for the operator.
#include "GravacaoDeTeste.h"

#include "people/uCobrancaDosAtrasados.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

// Each line repeats its own letter, so a test can tell the lines apart and check their order:
// Linhas(2, 3) is "aaa\r\nbbb". There is no break after the last line.
QString Linhas(int n, int tamanho)
{
    QStringList l;
    for (int i = 0; i < n; ++i)
        l << QString(tamanho, QChar(u'a' + i));
    return l.join(QStringLiteral("\r\n"));
}

// Fixes how a message is cut: lines are packed while they fit in 280 characters, a line that is
// too long by itself is cut, and blank text gives no part.
TEST(DividirMensagem, PartesDeAte280)
{
    // One visible character but two UTF-16 units, which is what QString::size() counts.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    struct Caso {
        const char* nome;
        QString texto;
        std::vector<int> tamanhos;
    };
    // A break inside a part counts as two characters. Four lines of 60 take 246 and a fifth would
    // make 308, so the part closes at four. 139 + 2 + 139 is exactly 280 and fits, while 139 + 2 +
    // 140 is 281 and does not, even though that input uses a bare "\n". With the emoji, a cut at
    // 280 would fall between its two units, so the first part stops at 279 and the second holds 2
    // + 1.
    const Caso casos[] = {
        {"dez linhas de 60: 4, 4 e 2 linhas", Linhas(10, 60), {4 * 60 + 3 * 2, 4 * 60 + 3 * 2, 2 * 60 + 2}},
        {"uma linha de 600", QString(600, u'x'), {280, 280, 40}},
        {"vazio", QString(), {}},
        {"so quebras e brancos", QStringLiteral("\r\n  \n\r\n"), {}},
        {"duas de 139 cabem juntas", Linhas(2, 139), {280}},
        {"139 e 140 nao", QString(139, u'a') + QStringLiteral("\n") + QString(140, u'b'), {139, 140}},
        {"curta fecha antes da longa", QStringLiteral("Oi\r\n") + QString(300, u'x'), {2, 280, 20}},
        {"quebra no fim nao abre linha", QStringLiteral("Oi\r\n"), {2}},
        {"par de substitutos nao se parte", QString(279, u'a') + emoji + QStringLiteral("b"), {279, 3}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QStringList partes = DividirMensagem(c.texto);
        std::vector<int> tamanhos;
        for (const QString& p : partes)
            tamanhos.push_back(int(p.size()));
        // Only the lengths are compared here; the joined parts are printed on failure to show
        // where the cuts fell.
        EXPECT_EQ(tamanhos, c.tamanhos) << partes.join(u'|').toStdString();
    }
    // Whole lines stay whole and in order.
    const QStringList partes = DividirMensagem(Linhas(10, 60));
    ASSERT_EQ(partes.size(), 3);
    // The break between two parts belongs to neither, so joining them with one gives the original
    // text back.
    EXPECT_EQ(partes.join(QStringLiteral("\r\n")), Linhas(10, 60));
    // The first part took lines a to d, so the second opens with the fifth.
    EXPECT_TRUE(partes[1].startsWith(QString(60, u'e')));
}

// One call to the queue, with its arguments as they were received.
struct Enviada {
    QString fone, mensagem, origem, cliente, empresa;
};

// Numbers of 10 or 11 digits are valid; the answers are scripted per number and part.
struct FilaFalsa {
    // Also serves as the counter of parts per number, so clearing it starts the numbering again.
    std::vector<Enviada> enviadas;
    // By default each part is queued; a test replaces this to script refusals.
    std::function<TEnvioCobranca(const QString& fone, int parte)> responder = [](const QString&, int) {
        return TEnvioCobranca::ecEnfileirada;
    };
    FilaFalsa()
    {
        // The hooks are global and the sending one captures this object, so the fake must stay
        // where it was built until its destructor empties them.
        auto& l = LigacoesCobrancaWhatsApp();
        l.FoneValido = [](const QString& f) {
            // Punctuation is ignored: "(11) 98888-7777" leaves 11 digits and is valid, "123"
            // leaves 3 and is not.
            const QString d = QString(f).remove(QRegularExpression(QStringLiteral("\\D")));
            return d.size() == 10 || d.size() == 11;
        };
        l.Enviar = [this](const QString& f, const QString& m, const QString& o, const QString& c, const QString& e) {
            // The part's index is the number of earlier calls to the same number, 0 for the first,
            // so it is counted before this call is added.
            int parte = 0;
            for (const Enviada& x : enviadas)
                parte += x.fone == f;
            // Recorded before the answer is known, so refused parts are in the list too.
            enviadas.push_back({f, m, o, c, e});
            return responder(f, parte);
        };
        // No expected result contains "outro", so a description used for an outcome other than the
        // error would show up in the details.
        l.DescreverResultado = [](TEnvioCobranca r) {
            return r == TEnvioCobranca::ecErro ? QStringLiteral("falha ao gravar") : QStringLiteral("outro");
        };
    }
    ~FilaFalsa() { LigacoesCobrancaWhatsApp() = {}; }
    // Counts attempts, not successes, and compares the number exactly as it was sent, punctuation
    // included.
    int para(const QString& fone) const
    {
        int n = 0;
        for (const Enviada& x : enviadas)
            n += x.fone == fone;
        return n;
    }
};

// Passed to the sending function as today, so what is overdue does not depend on the clock.
const QDate kHoje(2027, 3, 10);
// Kept with its punctuation to show that the number reaches the queue as registered.
const QString kMaria = QStringLiteral("(11) 98888-7777");
const QString kAna = QStringLiteral("11977776666");

// Company 1 "LOJA BOA"; customers 7 MARIA (WhatsApp), 8 JOAO LIMA (none) and 9 ANA (WhatsApp),
// each with one marked title overdue.
class CobrancaDosAtrasados : public teste::GravacaoNoBanco {
protected:
    // The database has to be open before the rows are written. Company 2 is there only to own a
    // title that company 1 must not bill.
    void SetUp() override
    {
        GravacaoNoBanco::SetUp();
        abrir();
        exec(QStringLiteral("insert into EMPRESA (CODIGO, RAZAO, FANTASIA) values (1, 'LOJA BOA LTDA', 'LOJA BOA')"));
        exec(QStringLiteral("insert into EMPRESA (CODIGO, RAZAO) values (2, 'OUTRA')"));
        exec(QStringLiteral("insert into PESSOA (CODIGO, RAZAO, FANTASIA, WHATSAPP, CLI) values "
                            "(7, 'MARIA DA SILVA', 'MARIA', '%1', 'S')")
                 .arg(kMaria));
        // JOAO has a number, but a three-digit one, and no trade name, so the results call him by
        // his full name.
        exec(QStringLiteral("insert into PESSOA (CODIGO, RAZAO, WHATSAPP, CLI) values (8, 'JOAO LIMA', '123', 'S')"));
        exec(QStringLiteral("insert into PESSOA (CODIGO, RAZAO, FANTASIA, WHATSAPP, CLI) values "
                            "(9, 'ANA PAULA', 'ANA', '%1', 'S')")
                 .arg(kAna));
        titulo(1, 7, "2027-03-01", "150.5");
        titulo(2, 8, "2027-03-02", "80");
        titulo(3, 9, "2027-02-01", "1234.5");
    }
    // By default a title is marked, open and of company 1, so a test names just what makes its
    // title different. VALOR is always 2000, unlike the balances used, so a message built from the
    // wrong column would be noticed.
    void titulo(int codigo, int cliente, const char* vencimento, const char* restante, const char* flag = "S",
                const char* situacao = "A", int empresa = 1)
    {
        // Each arg() fills the lowest marker left, hence the order code, company, customer; the
        // four texts then go in together as %4 to %7.
        exec(
            QStringLiteral("insert into CRECEBER (CODIGO, FKEMPRESA, FKCLIENTE, DATA, DTVENCIMENTO, VALOR, "
                           "VL_RESTANTE, SITUACAO, FLAG) values (%1, %2, %3, '2027-01-01', '%4', 2000, %5, '%6', '%7')")
                .arg(codigo)
                .arg(empresa)
                .arg(cliente)
                .arg(QLatin1String(vencimento), QLatin1String(restante), QLatin1String(situacao), QLatin1String(flag)));
    }
    // Customer 0 means all customers with marked overdue titles; the company is always 1.
    TResultadoCobrancaAtrasados enviar(qint64 cliente = 0)
    {
        return EnviarCobrancaDosAtrasados(dados->Transacao(), 1, cliente, kHoje);
    }
    // Built with the fixture, before SetUp, and destroyed after TearDown, so the fake hooks cover
    // the whole test.
    FilaFalsa fila;
};

TEST_F(CobrancaDosAtrasados, MensagemComAsParcelasEmAtrasoMarcadas)
{
    titulo(10, 7, "2027-02-15", "20");              // earlier: listed first
    titulo(11, 7, "2027-03-10", "30");              // due today: not late
    titulo(12, 7, "2027-02-20", "40", "N");         // not marked
    titulo(13, 7, "2027-02-21", "50", "S", "T");    // received
    titulo(14, 7, "2027-02-22", "0");               // no balance
    titulo(15, 7, "2027-02-23", "60", "S", "A", 2); // another company's
    // Of MARIA's seven titles only 10 and 1 qualify; each of the others breaks a single condition.
    const auto r = enviar(7);
    ASSERT_EQ(fila.enviadas.size(), 1u);
    const Enviada& e = fila.enviadas[0];
    EXPECT_EQ(e.fone, kMaria);
    // Sorted by due date, not by code, with the balance in Brazilian format.
    EXPECT_EQ(e.mensagem, QStringLiteral("Olá! Constam parcelas em atraso no seu cadastro:\r\n15/02/2027  R$ 20,00"
                                         "\r\n01/03/2027  R$ 150,50"));
    EXPECT_EQ(e.origem, QStringLiteral("PARCELAS EM ATRASO"));
    EXPECT_EQ(e.cliente, QStringLiteral("MARIA"));
    EXPECT_EQ(e.empresa, QStringLiteral("LOJA BOA"));
    EXPECT_EQ(r.titulo, QStringLiteral("Cobrança na fila"));
    EXPECT_EQ(r.texto, QStringLiteral("1 cliente(s) com a cobrança na fila do WhatsApp."));
    EXPECT_TRUE(r.detalhes.isEmpty());

    // The company's own text opens it; a customer without a trade name goes by his name.
    exec(QStringLiteral("update EMPRESA set MENSAGEM_COBRANCA = '  Loja Boa avisa:  '"));
    exec(QStringLiteral("update PESSOA set FANTASIA = null where CODIGO = 9"));
    enviar(9);
    ASSERT_EQ(fila.enviadas.size(), 2u);
    // Index 1, because the list still holds MARIA's message. The balance 1234.5 gains a thousands
    // separator and a second decimal.
    EXPECT_EQ(fila.enviadas[1].mensagem, QStringLiteral("Loja Boa avisa:\r\n01/02/2027  R$ 1.234,50"));
    EXPECT_EQ(fila.enviadas[1].cliente, QStringLiteral("ANA PAULA"));
    // Both sends had the same totals, so the same summary line is expected twice.
    EXPECT_EQ(
        teste::LinhasDoLog(QStringLiteral("Financeiro"),
                           QStringLiteral("1 cliente(s) | 1 na fila | 0 sem numero | 0 com erro | servidor True")),
        2);
}

TEST_F(CobrancaDosAtrasados, ResultadoParaOOperador)
{
    // The message is queued although nothing is there to send it yet, so it counts as queued but
    // adds a caveat.
    const auto semServidor = [](const QString&, int) { return TEnvioCobranca::ecEnfileiradaSemServidor; };
    const QString falabox =
        QStringLiteral("O Falabox não está aberto: as mensagens ficaram na fila e saem quando ele for aberto.");
    struct Caso {
        const char* nome;
        qint64 cliente;
        std::function<TEnvioCobranca(const QString&, int)> responder;
        QString titulo, texto;
        QStringList detalhes;
    };
    // The title depends on the totals: with nothing queued it says not sent, and with something
    // queued plus any detail it says with caveats. The note about the closed Falabox appears once,
    // ahead of the customers' details, even when two customers were queued. Customer 10 has no
    // titles, which is a result of its own and not an error.
    const Caso casos[] = {
        {"um sem WhatsApp",
         0,
         {},
         QStringLiteral("Cobrança na fila, com ressalvas"),
         QStringLiteral("2 de 3 cliente(s) com a cobrança na fila do WhatsApp."),
         {QStringLiteral("JOAO LIMA: sem WhatsApp válido no cadastro")}},
        {"Falabox fechado",
         0,
         semServidor,
         QStringLiteral("Cobrança na fila, com ressalvas"),
         QStringLiteral("2 de 3 cliente(s) com a cobrança na fila do WhatsApp."),
         {falabox, QStringLiteral("JOAO LIMA: sem WhatsApp válido no cadastro")}},
        {"Falabox fechado, so um",
         7,
         semServidor,
         QStringLiteral("Cobrança na fila, com ressalvas"),
         QStringLiteral("1 de 1 cliente(s) com a cobrança na fila do WhatsApp."),
         {falabox}},
        {"so o sem numero",
         8,
         {},
         QStringLiteral("Cobrança não enviada"),
         QStringLiteral("Nenhuma mensagem foi para a fila do WhatsApp."),
         {QStringLiteral("JOAO LIMA: sem WhatsApp válido no cadastro")}},
        {"gravacao falhou",
         9,
         [](const QString&, int) { return TEnvioCobranca::ecErro; },
         QStringLiteral("Cobrança não enviada"),
         QStringLiteral("Nenhuma mensagem foi para a fila do WhatsApp."),
         {QStringLiteral("ANA: falha ao gravar")}},
        {"cliente sem parcela marcada",
         10,
         {},
         QStringLiteral("Nada para cobrar"),
         QStringLiteral("Nenhuma parcela em atraso está marcada. Marque as parcelas vencidas dos clientes que vão "
                        "receber a cobrança e tente de novo."),
         {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Starts each case with no earlier calls, so parts are numbered from 0 again.
        fila.enviadas.clear();
        // A case with {} holds an empty std::function, which would throw when called, so it gets
        // the answer that accepts everything.
        fila.responder = c.responder ? c.responder : [](const QString&, int) { return TEnvioCobranca::ecEnfileirada; };
        const auto r = enviar(c.cliente);
        EXPECT_EQ(r.titulo, c.titulo);
        EXPECT_EQ(r.texto, c.texto);
        EXPECT_EQ(r.detalhes, c.detalhes);
    }
    // Only the second case gives these totals without the server; the first has the same counts
    // but ends in True.
    EXPECT_EQ(
        teste::LinhasDoLog(QStringLiteral("Financeiro"),
                           QStringLiteral("3 cliente(s) | 2 na fila | 1 sem numero | 0 com erro | servidor False")),
        1);
}

// A refusal in the middle of one customer's parts stops the rest of his, while the other customers
// still go out.
TEST_F(CobrancaDosAtrasados, ParteRecusadaParaAsDoCliente)
{
    // Long enough for three parts.
    exec(QStringLiteral("update EMPRESA set MENSAGEM_COBRANCA = '%1'").arg(QString(270, u'M')));
    // Thirty lines of 20 characters and their breaks take 658, far more than one further part
    // holds.
    for (int i = 0; i < 30; ++i)
        titulo(100 + i, 7, "2027-02-10", "10");
    // Index 1 is the second part, so MARIA's opening is queued and her first titles are refused.
    fila.responder = [](const QString& fone, int parte) {
        return fone == kMaria && parte == 1 ? TEnvioCobranca::ecErro : TEnvioCobranca::ecEnfileirada;
    };
    const auto r = enviar();
    // The accepted part and the refused one; the parts after it are not tried.
    EXPECT_EQ(fila.para(kMaria), 2);
    EXPECT_EQ(fila.para(kAna), 2); // her opening and her title
    // MARIA counts as an error although her opening was queued, which leaves ANA as the only one
    // in the queue; JOAO, without a number, is in neither count.
    EXPECT_EQ(r.comErro, 1);
    EXPECT_EQ(r.naFila, 1);
    EXPECT_EQ(r.texto, QStringLiteral("1 de 3 cliente(s) com a cobrança na fila do WhatsApp."));
    EXPECT_EQ(r.detalhes, (QStringList{QStringLiteral("MARIA: falha ao gravar"),
                                       QStringLiteral("JOAO LIMA: sem WhatsApp válido no cadastro")}));
}

} // namespace
