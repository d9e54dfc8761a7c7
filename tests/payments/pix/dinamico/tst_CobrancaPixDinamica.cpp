// The dynamic PIX window's controller over the embedded database and the fake provider as
// Itaú: partial payments, the poll and its last query, the close with a charge on screen, a
// window opened again, the PIX rows, the receipt and the QR code.

#include "CatalogoPdfDeTeste.h"
#include "PdfDeTeste.h"
#include "CobrancaDeTeste.h"

#include "payments/pix/dinamico/uQrCodePix.h"
#include "payments/pix/dinamico/uRegrasPixDinamico.h"
#include "payments/pix/dinamico/uRelQrCodePix.h"

#include <QDateTime>
#include <QProcess>
#include <QRegularExpression>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

// The receipt the window should have printed, with the time it printed.
QStringList Comprovante(const QString& quando, const char* valor, const QString& txid, const QString& e2e)
{
    // The company fields repeat what SetUp stored. The lines come from
    // pix::LinhasDoComprovantePix, so the comparison covers the data and the printing, not the
    // wording of the layout.
    pix::TComprovantePix c;
    c.Fantasia = U("Mercadinho");
    c.Razao = U("MERCADINHO LTDA");
    c.Cnpj = U("12345678000195");
    c.Psp = U("ITAU");
    c.TxId = txid;
    c.E2EId = e2e;
    c.Codigo = 10;
    c.Valor = R(valor);
    // The moment of printing cannot be known beforehand, so it is taken from the print itself.
    c.Quando = QDateTime::fromString(quando, U("dd/MM/yyyy hh:mm:ss"));
    return pix::LinhasDoComprovantePix(c);
}

// Latin-1 turns each byte into one character, so printer control bytes cannot upset the search.
QStringList Horarios(const QByteArray& impresso)
{
    QStringList r;
    static const QRegularExpression hora(U(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)"));
    for (auto m = hora.globalMatch(QString::fromLatin1(impresso)); m.hasNext();)
        r << m.next().captured();
    return r;
}

} // namespace

// Follows a sale of 100 paid in two charges. The first leaves 100 - 60 = 40 on the screen and
// keeps the window open; the second brings the rest to zero, which approves and closes.
TEST_F(CobrancaNoPsp, ParcialDe60EDepois40)
{
    c->FormShow();
    EXPECT_EQ(c->Tela().lblPSP, U("ITAU"));
    EXPECT_EQ(c->Tela().lblTotal, U("R$ 100,00"));
    EXPECT_EQ(c->Tela().lblRestante, U("R$ 100,00"));
    EXPECT_EQ(c->Tela().edtValor, U("100,00"));

    // The comma operator creates the charge first and then reads the txid that it produced.
    const QString tx1 = (c->GerarCobranca(U("60")), c->TxId());
    EXPECT_EQ(c->Tela().lblStatus, U("Aguardando pagamento... (ATIVA)"));
    EXPECT_TRUE(c->Tela().tmrPoll);
    psp->PagarCobranca(tx1);
    Ticks(3);
    const QString e1 = psp->E2eDaCobranca(tx1);
    // Read now, because the second receipt replaces this one in the file.
    const QByteArray primeiro = Impresso(); // the port file holds the last print
    EXPECT_EQ(janela.avisos, QStringList{U("Atenção | PAGAMENTO PIX DE R$ 60,00 CONFIRMADO!")});
    EXPECT_FALSE(c->bAprovado);
    EXPECT_EQ(janela.fechamentos, 0);
    EXPECT_FALSE(c->TemCobranca());
    EXPECT_EQ(c->Tela().edtValor, U("40,00"));
    EXPECT_EQ(c->Tela().lblRestante, U("R$ 40,00"));
    EXPECT_EQ(c->Tela().lblStatus, U("Pagamento parcial confirmado. Gere o restante (F2)."));

    // Charges the amount the window itself suggested, so the "40,00" in the field also has to be
    // accepted as input.
    const QString tx2 = (c->GerarCobranca(c->Tela().edtValor), c->TxId());
    psp->PagarCobranca(tx2);
    Ticks(3);
    const QString e2 = psp->E2eDaCobranca(tx2);
    const QByteArray segundo = Impresso();
    EXPECT_TRUE(c->bAprovado);
    EXPECT_EQ(janela.fechamentos, 1);
    // The controller returns the reference of the last charge, while the sale's lines keep the
    // first one.
    EXPECT_EQ(c->sRefPagamento, e2);
    EXPECT_EQ(Linhas(),
              (QStringList{U("1 10 CONCLUIDA 60.00 ") + e1 + U(" 32"), U("2 10 CONCLUIDA 40.00 ") + e2 + U(" 32")}));
    // The lines got the first reference only; the TEF line none.
    EXPECT_EQ(RefDaLinha(32), e1);
    EXPECT_EQ(RefDaLinha(33), e1);
    EXPECT_EQ(RefDaLinha(31), QString());

    // Byte for byte: each receipt as the same printer prints the expected lines.
    exec(
        QStringLiteral("update VENDAS_TERMINAIS set PORTA = '%1'").arg(U("FILE:") + pasta->arquivo(U("esperado.prn"))));
    // The terminal query is closed so that the next print reads the new port instead of the row
    // already loaded.
    Dados->qryTerminal().fechar();
    const struct {
        QByteArray impresso;
        const char* valor;
        QString txid, e2e;
    } recibos[] = {{primeiro, "60", tx1, e1}, {segundo, "40", tx2, e2}};
    for (const auto& r : recibos) {
        SCOPED_TRACE(r.valor);
        const QStringList horas = Horarios(r.impresso);
        // Exactly one time must be found, because horas[0] is used right after and a second one
        // would make the choice ambiguous.
        ASSERT_EQ(horas.size(), 1) << r.impresso.constData();
        DMImpressao->ImprimeTexto(Comprovante(horas[0], r.valor, r.txid, r.e2e));
        // Opened inside the loop, since each print replaces the content and the second receipt
        // would hide the first.
        QFile esperado(pasta->arquivo(U("esperado.prn")));
        ASSERT_TRUE(esperado.open(QIODevice::ReadOnly));
        EXPECT_EQ(r.impresso, esperado.readAll());
    }
}

// Covers two refusals that must stop before the provider: a second charge while one is on screen,
// and a value above what remains.
TEST_F(CobrancaNoPsp, ValorJaComCobrancaNaTela)
{
    c->FormShow();
    c->GerarCobranca(U("10"));
    const QString txid = c->TxId();
    // Creation may use POST or PUT, so the two are added and the check holds for either.
    const int criadas = Pedidos("POST").size() + Pedidos("PUT").size();
    c->GerarCobranca(U("20"));
    EXPECT_EQ(janela.avisos, QStringList{U("Atenção | Ja existe um QR Code aguardando pagamento.")});
    EXPECT_EQ(c->TxId(), txid);
    EXPECT_EQ(c->ValorAtual(), R("10"));
    EXPECT_EQ(Pedidos("POST").size() + Pedidos("PUT").size(), criadas);
    // A refused value asks for the field again and sends nothing.
    NovaCobranca();
    c->FormShow();
    // Read after FormShow, so only the focus request caused by the refusal is counted.
    const int focos = c->Tela().focosNoValor;
    // One cent above the 100,00 still owed, the smallest value that has to be refused.
    c->GerarCobranca(U("100,01"));
    EXPECT_EQ(janela.avisos, QStringList{U("Atenção | Valor nao pode ser maior que o restante do PIX.")});
    EXPECT_EQ(c->Tela().focosNoValor, focos + 1);
    EXPECT_FALSE(c->TemCobranca());
    EXPECT_EQ(Pedidos("POST").size() + Pedidos("PUT").size(), criadas);
}

// The provider's refusal has to reach the user and the log with title and detail joined, and leave
// the window ready for another try.
TEST_F(CobrancaNoPsp, CriacaoRecusada)
{
    c->FormShow();
    // The same refusal is scripted for both methods, so the test does not depend on which one
    // creates the charge.
    psp->Uma("POST", kItau + "/cob", PspFalso::Problema(400, "Cobranca invalida", "valor ausente"));
    psp->Uma("PUT", kItau + "/cob", PspFalso::Problema(400, "Cobranca invalida", "valor ausente"));
    c->GerarCobranca(U("10"));
    EXPECT_EQ(janela.erros, QStringList{U("Falha ao gerar PIX | Cobranca invalida valor ausente")});
    EXPECT_TRUE(LogPix().contains(U(" - CriarCobranca: Cobranca invalida valor ausente\r\n")))
        << LogPix().toStdString();
    EXPECT_FALSE(c->TemCobranca());
    EXPECT_TRUE(c->Tela().btnGerar);
    EXPECT_FALSE(c->Tela().tmrPoll);
    EXPECT_EQ(c->Tela().lblStatus, U("Falha ao gerar a cobranca."));
    // A charge that the provider never accepted must not leave a row in PIX.
    EXPECT_TRUE(Linhas().isEmpty());
}

// A validity of 10 s: queries at the ticks 3, 6 and 9, the last one at 10; then expired, or
// recorded when that last query finds it paid.
TEST_F(CobrancaNoPsp, ValidadeComUltimaConsulta)
{
    // Set before the window is created and shown, so the charge is generated with the short
    // validity.
    exec(U("update PIX_PSP_CONFIG set EXPIRACAO_SEG = 10 where CODIGO = 7"));
    // The unpaid pass has to come first. An expired charge leaves the 100 still owed, while a paid
    // one would make the next FormShow approve at once with nothing left to charge.
    for (const bool pagaNoFim : {false, true}) {
        SCOPED_TRACE(pagaNoFim);
        NovaCobranca();
        c->FormShow();
        c->GerarCobranca(U("100"));
        ASSERT_TRUE(c->TemCobranca());
        EXPECT_EQ(c->Tela().pbMaximo, 10);
        // The path is kept in a variable because the file is checked again after the charge has
        // been cleared.
        const QString png = c->DirQrCodePNG();
        EXPECT_TRUE(QFile::exists(png));
        const int antes = Consultas();
        QList<int> vistas;
        for (int tick = 1; tick <= 9; ++tick) {
            c->tmrPollTimer();
            vistas << Consultas() - antes;
        }
        // The running count after each tick: it rises at ticks 3, 6 and 9 and stays level in
        // between.
        EXPECT_EQ(vistas, (QList<int>{0, 0, 1, 1, 1, 2, 2, 2, 3}));
        // The bar counts down: 10 seconds less 9 ticks leaves 1.
        EXPECT_EQ(c->Tela().pbPosicao, 1);
        // Paid after the query of tick 9, so only the final query can find it.
        if (pagaNoFim)
            psp->PagarCobranca(c->TxId());
        c->tmrPollTimer();
        // Tick 10 is not a multiple of three; the fourth query is the one made because the time
        // ran out.
        EXPECT_EQ(Consultas() - antes, 4);
        EXPECT_FALSE(c->TemCobranca());
        EXPECT_FALSE(c->Tela().tmrPoll);
        EXPECT_FALSE(QFile::exists(png));
        // Rows are ordered by code, so the last one belongs to this pass. The "-" in the expired
        // text is the missing end-to-end id.
        EXPECT_TRUE(Linhas().last().contains(pagaNoFim ? U(" CONCLUIDA 100.00 ") : U(" EXPIRADA 100.00 - ")))
            << Linhas().join(u'\n').toStdString();
        EXPECT_EQ(c->bAprovado, pagaNoFim);
        if (!pagaNoFim)
            EXPECT_EQ(c->Tela().lblStatus, U("TEMPO EXPIRADO. Gere um novo QR Code (F2)."));
    }
}

// Takes one window through a failed query, a removal and a payment without an end-to-end id. The
// charges are for 10 of 100, so the sale never completes and the window stays usable.
TEST_F(CobrancaNoPsp, EstadosDaConsulta)
{
    c->FormShow();
    c->GerarCobranca(U("10"));
    QString txid = c->TxId();
    // A failing query: only the status line and the log; the charge keeps running.
    psp->Uma("GET", kItau + "/cob/" + txid.toUtf8(), PspFalso::Problema(500, "Erro interno", "tente depois"));
    Ticks(3);
    EXPECT_EQ(c->Tela().lblStatus, U("Aguardando pagamento... (consulta falhou)"));
    EXPECT_TRUE(LogPix().contains(U(" - ConsultarCobranca: Erro interno tente depois\r\n"))) << LogPix().toStdString();
    EXPECT_TRUE(c->TemCobranca());
    EXPECT_TRUE(janela.erros.isEmpty() && janela.avisos.isEmpty());
    // The scripted failure served a single request, so the next query gets the normal answer and
    // the status line recovers.
    Ticks(3);
    EXPECT_EQ(c->Tela().lblStatus, U("Aguardando pagamento... (ATIVA)"));
    // Removed by the provider: the whole status stored, the screen idle.
    psp->RemoverCobranca(txid);
    Ticks(3);
    EXPECT_FALSE(c->TemCobranca());
    EXPECT_EQ(c->Tela().lblStatus, U("Cobranca removida pelo PSP/recebedor. Gere um novo QR Code (F2)."));
    EXPECT_EQ(ler(U("select STATUS from PIX where CODIGO = 1")).comoTexto(), U("REMOVIDA_PELO_PSP"));

    // Paid without an end-to-end id: no "E2E: " line, the txid as the reference.
    c->GerarCobranca(U("10"));
    txid = c->TxId();
    // The answer says CONCLUIDA but carries no payment entry, so there is no end-to-end id to read
    // and the txid has to take its place.
    psp->Uma(
        "GET", kItau + "/cob/" + txid.toUtf8(),
        PspFalso::Json(
            200,
            QStringLiteral(R"({"txid":"%1","status":"CONCLUIDA","valor":{"original":"10.00"}})").arg(txid).toUtf8()));
    Ticks(3);
    EXPECT_EQ(c->sRefPagamento, txid);
    // The fallback reference reaches the sale's line too, not only the controller's field.
    EXPECT_EQ(RefDaLinha(32), txid);
    EXPECT_EQ(ler(U("select STATUS from PIX where CODIGO = 2")).comoTexto(), U("CONCLUIDA"));
    // The receipt must leave the E2E line out entirely, not print it with an empty value.
    const QByteArray impresso = Impresso();
    EXPECT_TRUE(impresso.contains("TXID: " + txid.toLatin1())) << impresso.constData();
    EXPECT_FALSE(impresso.contains("E2E: "));
}

// Covers the three ways out of a close with a charge on screen: the user stays, the user leaves
// and the charge is removed, or the user leaves and the charge turns out to be paid.
TEST_F(CobrancaNoPsp, FecharComCobrancaNaTela)
{
    const QString pergunta = U("Confirmação | Existe um QR Code aguardando pagamento.\nCancelar mesmo assim?");
    c->FormShow();
    EXPECT_TRUE(c->FormCloseQuery()); // nothing on screen: not asked
    EXPECT_TRUE(janela.perguntas.isEmpty());

    c->GerarCobranca(U("10"));
    const QString txid = c->TxId();
    // "Não" must leave everything as it was: the charge stays on screen and no PATCH is sent.
    janela.respostas = {false};
    EXPECT_FALSE(c->FormCloseQuery());
    EXPECT_EQ(janela.perguntas, QStringList{pergunta});
    EXPECT_TRUE(c->TemCobranca());
    EXPECT_TRUE(Pedidos("PATCH").isEmpty());

    janela.respostas = {true};
    // After "Sim" there is one more query before the removal, so a payment that has just arrived
    // is not thrown away.
    const int antes = Consultas();
    EXPECT_TRUE(c->FormCloseQuery());
    EXPECT_EQ(Consultas(), antes + 1);
    const auto patches = Pedidos("PATCH");
    // ASSERT, because patches[0] is read on the next lines.
    ASSERT_EQ(patches.size(), 1);
    EXPECT_EQ(PspFalso::CaminhoSemConsulta(patches[0]), kItau + "/cob/" + txid.toUtf8());
    EXPECT_EQ(patches[0].corpo, QByteArray(R"({"status":"REMOVIDA_PELO_USUARIO_RECEBEDOR"})"));
    // The row takes the same status that was sent to the provider.
    EXPECT_EQ(ler(U("select STATUS from PIX where CODIGO = 1")).comoTexto(), U("REMOVIDA_PELO_USUARIO_RECEBEDOR"));
    EXPECT_FALSE(c->bAprovado);

    // Paid just before the close: recorded as usual, nothing removed.
    NovaCobranca();
    c->FormShow();
    // The removed charge of 10 does not count as paid, so the full 100 can still be charged.
    c->GerarCobranca(U("100"));
    psp->PagarCobranca(c->TxId());
    janela.respostas = {true};
    EXPECT_TRUE(c->FormCloseQuery());
    // Still the single PATCH of the first close, since the fake keeps its requests across
    // NovaCobranca.
    EXPECT_EQ(Pedidos("PATCH").size(), 1);
    EXPECT_TRUE(c->bAprovado);
    EXPECT_EQ(janela.avisos, QStringList{U("Atenção | PAGAMENTO PIX DE R$ 100,00 CONFIRMADO!")});
    EXPECT_EQ(ler(U("select STATUS from PIX where CODIGO = 2")).comoTexto(), U("CONCLUIDA"));
}

// When the provider refuses the removal the window may still close, but the row must not claim a
// removal that did not happen.
TEST_F(CobrancaNoPsp, RemocaoRecusadaDeixaAtiva)
{
    c->FormShow();
    c->GerarCobranca(U("10"));
    const QString txid = c->TxId();
    // Scripted for this txid's path, so it answers the PATCH that the close sends.
    psp->Uma("PATCH", kItau + "/cob/" + txid.toUtf8(), PspFalso::Problema(409, "Cobranca paga", "nao pode sair"));
    janela.respostas = {true};
    EXPECT_TRUE(c->FormCloseQuery());
    EXPECT_EQ(ler(U("select STATUS from PIX where CODIGO = 1")).comoTexto(), U("ATIVA"));
    // Exactly one line in this log, with the txid and the provider's reason, so the charge can be
    // traced afterwards.
    EXPECT_EQ(LinhasDoLog(U("Fechamento"), U("txid ") + txid + U(" | Cobranca paga nao pode sair")), 1);
    EXPECT_TRUE(LogPix().contains(U(" - RemoverCobranca: Cobranca paga nao pode sair\r\n"))) << LogPix().toStdString();
}

// A new window after 60,00 was paid asks for 40,00; with everything paid it approves at
// once, without a word to the provider.
TEST_F(CobrancaNoPsp, JanelaDeNovoDepoisDoParcial)
{
    // Of the three rows only this one counts: 100 - 60 = 40. Adding the returned 30 would leave
    // 10, and adding the 50 of sale 11 would pass the total.
    exec(U(
        "insert into PIX (CODIGO, FK_VENDA, TXID, E2EID, STATUS, VALOR) values (1, 10, 'T1', 'E1', 'CONCLUIDA', 60)"));
    exec(U(
        "insert into PIX (CODIGO, FK_VENDA, TXID, E2EID, STATUS, VALOR) values (2, 10, 'T2', null, 'DEVOLVIDA', 30)"));
    exec(U(
        "insert into PIX (CODIGO, FK_VENDA, TXID, E2EID, STATUS, VALOR) values (3, 11, 'T3', 'E3', 'CONCLUIDA', 50)"));
    c->FormShow();
    EXPECT_EQ(c->Tela().edtValor, U("40,00"));
    EXPECT_EQ(c->Tela().lblRestante, U("R$ 40,00"));
    EXPECT_EQ(c->Tela().lblTotal, U("R$ 100,00"));
    EXPECT_FALSE(c->bAprovado);

    // 60 + 40 reaches the 100 of the sale, so nothing is left to ask for.
    exec(U(
        "insert into PIX (CODIGO, FK_VENDA, TXID, E2EID, STATUS, VALOR) values (4, 10, 'T4', 'E4', 'CONCLUIDA', 40)"));
    NovaCobranca();
    // Taken before FormShow and covering requests on every path, so a token request would show up
    // as well.
    const int pedidos = psp->Pedidos().size();
    c->FormShow();
    EXPECT_TRUE(c->bAprovado);
    EXPECT_EQ(janela.fechamentos, 1);
    // The reference is that of the latest paid row, E4, not of the first.
    EXPECT_EQ(c->sRefPagamento, U("E4"));
    EXPECT_EQ(psp->Pedidos().size(), pedidos);
    // A service order counts nothing of the sale's rows.
    NovaCobranca();
    // Has to be set before FormShow, which works out what remains. The full 100,00 comes back
    // although sale 10 is already paid.
    c->bModoOS = true;
    c->FormShow();
    EXPECT_EQ(c->Tela().edtValor, U("100,00"));
}

// Another terminal takes the code between the drawing and the insert (a trigger writes it in
// a transaction of its own): the insert draws again.
TEST_F(CobrancaNoPsp, CodigoJaUsadoSorteiaDeNovo)
{
    // With code 4 taken, the next number drawn is 5. The row belongs to sale 98, so its value does
    // not reduce what sale 10 owes.
    exec(U("insert into PIX (CODIGO, FK_VENDA, STATUS, VALOR) values (4, 98, 'CONCLUIDA', 1)"));
    // The insert of code 5 for sale 10 makes the trigger store 5 for sale 99 first, and the
    // controller's own insert then fails on the duplicate. The autonomous transaction keeps that
    // row despite the failure. On the retry with 6, sale 99 exists and the trigger does nothing.
    // Its own insert has FK_VENDA 99, so it does not trigger itself again.
    exec(U("CREATE TRIGGER PIX_OUTRO_CAIXA FOR PIX ACTIVE BEFORE INSERT AS BEGIN "
           "IF (NEW.FK_VENDA = 10 AND NOT EXISTS (SELECT 1 FROM PIX WHERE FK_VENDA = 99)) THEN "
           "IN AUTONOMOUS TRANSACTION DO "
           "INSERT INTO PIX (CODIGO, FK_VENDA, STATUS, VALOR) VALUES (NEW.CODIGO, 99, 'ATIVA', 1); END"));
    c->FormShow();
    c->GerarCobranca(U("10"));
    EXPECT_EQ(c->CodigoPixTab(), 6);
    EXPECT_TRUE(LogPix().contains(U(" - RegistrarCobrancaGerada: codigo 5 ja usado, novo numero\r\n")))
        << LogPix().toStdString();
    // The other terminal's row keeps its content; the charge went to the new code and did not
    // overwrite 5.
    EXPECT_EQ(ler(U("select STATUS || ' ' || FK_VENDA from PIX where CODIGO = 5")).comoTexto(), U("ATIVA 99"));
    EXPECT_EQ(ler(U("select STATUS || ' ' || FK_VENDA from PIX where CODIGO = 6")).comoTexto(), U("ATIVA 10"));
}

// The charge's insert fails: logged, still polled, inserted when paid, and the row another
// terminal wrote meanwhile under the code it had drawn is never touched.
TEST_F(CobrancaNoPsp, InsercaoQueFalhaEntraNaConfirmacao)
{
    exec(U("CREATE EXCEPTION EX_PIX_FORA 'PIX fora do ar'"));
    // Only ATIVA rows of sale 10 are blocked. The insert made on confirmation has status CONCLUIDA
    // and goes through, as does the row for sale 99 below.
    exec(U("CREATE TRIGGER PIX_FORA FOR PIX ACTIVE BEFORE INSERT AS BEGIN "
           "IF (NEW.STATUS = 'ATIVA' AND NEW.FK_VENDA = 10) THEN EXCEPTION EX_PIX_FORA; END"));
    c->FormShow();
    c->GerarCobranca(U("100"));
    const QString txid = c->TxId();
    ASSERT_TRUE(c->TemCobranca());
    // Zero means that the charge on screen has no row of its own.
    EXPECT_EQ(c->CodigoPixTab(), 0);
    EXPECT_EQ(LinhasDoLog(U("Fechamento"), U("cobranca PIX nao registrada na tabela PIX")), 1);
    EXPECT_EQ(LinhasDoLog(U("Fechamento"), U("txid ") + txid + U(" | ")), 1);
    EXPECT_TRUE(LogPix().contains(U(" - RegistrarCobrancaGerada: "))) << LogPix().toStdString();
    // Takes code 1, the first number of an empty table and so the one the failed insert would have
    // used. The odd status OUTRO would reveal any later update made by that code.
    exec(U("insert into PIX (CODIGO, FK_VENDA, STATUS, VALOR) values (1, 99, 'OUTRO', 5)"));

    const int antes = Consultas();
    Ticks(3);
    // The charge is still polled although it has no row.
    EXPECT_EQ(Consultas(), antes + 1);
    psp->RemoverCobranca(txid);
    Ticks(3); // removed: no row of this charge to mark
    EXPECT_EQ(Linhas(), QStringList{U("1 99 OUTRO 5.00 - 0")});

    // This charge's first insert is blocked too, so its row can only come from the confirmation.
    // Code 1 is taken by then, hence code 2 below.
    c->GerarCobranca(U("100"));
    const QString paga = c->TxId();
    psp->PagarCobranca(paga);
    Ticks(3);
    EXPECT_TRUE(c->bAprovado);
    EXPECT_EQ(Linhas(), (QStringList{U("1 99 OUTRO 5.00 - 0"),
                                     U("2 10 CONCLUIDA 100.00 ") + psp->E2eDaCobranca(paga) + U(" 32")}));
}

// A bank that the dynamic flow does not support must end the window on opening, with one error and
// no approval.
TEST_F(CobrancaNoPsp, ConfiguracaoQueFalhaFecha)
{
    c->iBanco = 5;
    c->FormShow();
    EXPECT_EQ(janela.erros,
              QStringList{U("PIX | Falha na configuracao do PIX: \nAPI PIX 5 nao suportada pelo fluxo dinamico Kv.")});
    EXPECT_EQ(janela.fechamentos, 1);
    EXPECT_FALSE(c->bAprovado);
    // Looks at requests on all paths, so not even a token may have been asked for.
    EXPECT_TRUE(psp->Pedidos().isEmpty());
}

TEST_F(CobrancaNoPsp, NomeComTagImprimeComoTexto)
{
    // Puts a cut tag in the company name, which the receipt prints as its heading.
    exec(U("update EMPRESA set FANTASIA = '</corte>Mercadinho' where CODIGO = 1"));
    c->FormShow();
    CobrarEPagar("100");
    const QByteArray impresso = Impresso();
    EXPECT_TRUE(impresso.contains("</corte>Mercadinho")) << impresso.toHex(' ').constData();
    // GS V is the ESC/POS cut command. One is the receipt's own; a second would mean the tag in
    // the name had been carried out.
    EXPECT_EQ(impresso.count("\x1d"
                             "V"),
              1)
        << impresso.toHex(' ').constData();
}

// The picture holds the BR Code's bytes alone, each module square, as large as fits 512.
TEST_F(CobrancaNoPsp, QrCodeDecodificadoEApagado)
{
    c->FormShow();
    c->GerarCobranca(U("10"));
    const QString png = c->DirQrCodePNG();
    ASSERT_TRUE(QFile::exists(png));
    QProcess zbar;
    // zbarimg has to be installed and on the path. --raw leaves out the symbol type and -Sbinary
    // keeps the bytes undecoded, so any extra byte in the picture would show.
    zbar.start(U("zbarimg"), {U("--raw"), U("-q"), U("-Sbinary"), png});
    ASSERT_TRUE(zbar.waitForFinished(30000));
    ASSERT_EQ(zbar.exitCode(), 0) << zbar.readAllStandardError().constData();
    QByteArray lido = zbar.readAllStandardOutput();
    // Drops a line end added by the tool, which is not part of the code.
    if (lido.endsWith('\n'))
        lido.chop(1);
    EXPECT_EQ(lido, c->BRCode().toLatin1());
    // The text has to begin right at the code's first characters; something in front, such as a
    // byte order mark, would fail here.
    EXPECT_TRUE(lido.startsWith("000201")) << lido.left(8).toHex(' ').constData();
    // imgQR has one pixel per module, so its width is the number of modules.
    const int modulos = c->Tela().imgQR.width();
    const QImage imagem(png);
    EXPECT_EQ(imagem.width(), imagem.height());
    // Integer division gives whole pixels per module: with 45 modules, 512 / 45 is 11 and the
    // picture is 495 wide.
    EXPECT_EQ(imagem.width(), 512 / modulos * modulos);
    EXPECT_EQ(c->Tela().memCopiaCola, c->BRCode());

    c->LimparCobranca();
    EXPECT_FALSE(QFile::exists(png));
    EXPECT_TRUE(c->Tela().imgQR.isNull());
    EXPECT_EQ(c->Tela().lblStatus, U("Informe o valor e gere o QR Code (F2)."));
    // The second charge writes to the same path, so png remains valid for the checks that follow.
    c->GerarCobranca(U("10"));
    ASSERT_TRUE(QFile::exists(png));
    janela.respostas = {true};
    ASSERT_TRUE(c->FormCloseQuery());
    // FormCloseQuery settles the charge and FormClose follows it, as in a real window; the picture
    // has to be gone after both.
    c->FormClose();
    EXPECT_FALSE(QFile::exists(png));
}

TEST_F(CobrancaNoPsp, ImpressaoDoQrCode)
{
    c->FormShow();
    c->btnImprimirQRClick(); // nothing on screen: nothing printed
    EXPECT_EQ(janela.previas, 0);
    c->GerarCobranca(U("10"));
    // Changed after the charge was generated, so the button has to go by the terminal's settings
    // at the time of the click.
    exec(U("update VENDAS_TERMINAIS set IMPRIME_PREVIEW = 'S', PORTA = 'Laser'"));
    c->btnImprimirQRClick();
    // ASSERT, because the checks below read the preview's first page.
    ASSERT_EQ(janela.previas, 1) << janela.avisos.join(u'\n').toStdString();
    EXPECT_EQ(janela.impressoraDaPrevia, U("Laser"));
    EXPECT_TRUE(c->Tela().btnImprimirQR);
    const QStringList textos = janela.previa.Textos(0);
    for (const QString& t : {U("Mercadinho"), U("MERCADINHO LTDA"), U("CNPJ 12345678000195"), U("R$ 10,00"),
                             U("TXID: ") + c->TxId(), c->BRCode()})
        EXPECT_TRUE(textos.contains(t)) << t.toStdString() << " em " << textos.join(u'|').toStdString();
    // The one picture on the page is the QR code, and it must have been filled in.
    ASSERT_EQ(janela.previa.paginas[0].imagens.size(), 1u);
    EXPECT_FALSE(janela.previa.paginas[0].imagens[0].imagem.isNull());

    // Without the preview: one copy straight to the terminal's queue.
    exec(U("update VENDAS_TERMINAIS set IMPRIME_PREVIEW = 'N'"));
    // Stands in for the system's printers and writes the job for queue Laser as Laser.pdf in the
    // test folder.
    auto catalogo = std::make_shared<CatalogoPdfDeTeste>();
    catalogo->pasta = pasta->caminho();
    c->Impressoras = catalogo;
    c->btnImprimirQRClick();
    // Still the count from the first print, so this click went to the printer without opening a
    // preview.
    EXPECT_EQ(janela.previas, 1);
    QFile pdf(pasta->arquivo(U("Laser.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << janela.avisos.join(u'\n').toStdString();
    EXPECT_EQ(PaginasDoPdf(pdf.readAll()), 1);
    // For a look by eye: KALVO_AMOSTRAS names a folder.
    if (const QString amostras = qEnvironmentVariable("KALVO_AMOSTRAS"); !amostras.isEmpty())
        QFile::copy(pdf.fileName(), amostras + U("/RelQrCodePix.pdf"));
}

TEST_F(CobrancaNoPsp, CopiaDoCopiaECola)
{
    c->FormShow();
    // With no charge the button does nothing at all: the clipboard is untouched and no notice
    // appears.
    c->btnCopiarClick();
    EXPECT_TRUE(janela.copiado.isEmpty());
    EXPECT_TRUE(janela.avisos.isEmpty());
    c->GerarCobranca(U("10"));
    c->btnCopiarClick();
    // The copied text is the full payment code, the same one the QR picture holds.
    EXPECT_EQ(janela.copiado, c->BRCode());
    EXPECT_EQ(janela.avisos, QStringList{U("Atenção | Chave copiada para a area de transferencia.")});
}
