// The billing module's issue of listed titles (second copy or new boleto), the delivery of
// boletos (printing, the system's opener, e-mail against the SMTP fake) and the second copy or
// the invoice instalment rebuilt from the stored registration, on a store database and the fake
// bank.
#include "CobrancaDeTeste.h"
#include "LivroDeTeste.h"
#include "SmtpFalso.h"

#include "base/Programa.h"
#include "people/boleto/KvBoletoFC.h"
#include "people/boleto/uRegrasBoleto.h"
#include "people/udmForte.h"

#include <QDate>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace kalvo;
using kalvo::teste::BancoFalso;
using kalvo::teste::PspFalso;
using kalvo::teste::RespostaRoteirizada;

namespace {

// One question put to the operator, kept so tests can check its wording and buttons. A padrao of
// -2 means not filled in, which differs from the -1 recorded for a yes/no confirmation.
struct Pergunta {
    QString titulo, texto, nota;
    QStringList botoes, detalhes;
    int padrao = -2;
};

// Replaces the dialogs and the system opener with recorders, so the billing module runs without a
// screen. Tests set escolha and confirmar beforehand to decide what the operator answers.
class Entrega : public teste::Cobranca {
protected:
    void SetUp() override
    {
        Cobranca::SetUp();
        TLigacoesCobranca& l = LigacoesCobranca();
        // The returned value is the index of the pressed button, with -1 for a dialog that was
        // closed. That is also the default, so a test that forgets to choose behaves like an
        // operator who backed out.
        l.Escolher = [this](const QString& t, const QString& x, const QStringList& b, const QStringList& d,
                            const QString& n, int p) {
            perguntas.push_back({t, x, n, b, d, p});
            return escolha;
        };
        // Stored with the refusing button first, the same order as the multiple-choice questions,
        // so both kinds can be compared alike.
        l.Confirmar = [this](const QString& t, const QString& x, const QStringList& d, const QString& n,
                             const QString& sim, const QString& nao, bool) {
            perguntas.push_back({t, x, n, {nao, sim}, d, -1});
            return confirmar;
        };
        // Title, text and details are joined into one string, with the details part added just
        // when there are some. A notice compared for equality thereby proves it carried no
        // details.
        l.MostrarAviso = [this](const QString& t, const QString& x, const QStringList& d) {
            avisos << t + QStringLiteral(" | ") + x + (d.isEmpty() ? QString() : QStringLiteral(" | ") + d.join(u';'));
        };
        l.MostrarErro = [this](const QString& t, const QString& x) { erros << t + QStringLiteral(" | ") + x; };
        // Nothing is really opened. Local files are recorded as plain paths and other addresses as
        // full URLs, so tests can compare them with what they queued.
        l.Abrir = [this](const QUrl& u) {
            abertos << (u.isLocalFile() ? u.toLocalFile() : u.toString());
            return true;
        };
    }
    void TearDown() override
    {
        // The hooks are global and capture this fixture, so they must be emptied before it is
        // destroyed; otherwise a later call would reach a dead object.
        LigacoesCobranca() = {};
        Cobranca::TearDown();
    }
    // The registration the manager keeps of a receivable, with the line the configured bank
    // builds for it (so a second copy matches) unless another line is given.
    void guardado(qint64 codigo, const QString& nn, const QString& linha = {}, const QString& json = {},
                  const QString& pdf = {})
    {
        QString l = linha;
        // The line is built by the same steps as a real issue: configure, load the title, assemble
        // it, set the bank's number, then barcode to typed line. It depends on the configuration
        // at this moment, so changing the configuration afterwards is how a test produces a
        // mismatch.
        if (l.isEmpty()) {
            TKvBoleto b;
            modulo->ConfigurarBoletoComponente(b);
            TLinhaCBR row;
            // A failed assertion here leaves this helper, not the test that called it.
            ASSERT_TRUE(modulo->LerTituloCREceber(codigo, row));
            TKvTitulo& t = modulo->MontarTituloCREceber(b, row);
            t.NossoNumero = nn;
            l = b.MontarLinhaDigitavel(b.MontarCodigoBarras(t));
        }
        exec(QStringLiteral("update CRECEBER set REGISTRO_STATUS = 'R' where CODIGO = %1").arg(codigo));
        // The code is the highest in the table plus one; the aggregate yields one row even when
        // the table is empty, so the first registration gets code 1. The stored amount of 100 and
        // due date of 2027-02-10 are fixed, whatever the title says, and serve as the registered
        // values in later comparisons.
        exec(QStringLiteral("insert into BOLETO_GERENCIADOR (CODIGO, FK_CRECEBER, NUMERO_DOCUMENTO, STATUS, "
                            "NOSSO_NUMERO, LINHA_DIGITAVEL, VALOR_DOCUMENTO, VENCIMENTO, RETORNO_WEB_SERVICE, "
                            "PATH_PDF_BOLETO) select coalesce(max(CODIGO), 0) + 1, %1, '%2', 'REGISTRADO', '%3', "
                            "'%4', 100, '2027-02-10', '%5', %6 from BOLETO_GERENCIADOR")
                 .arg(codigo)
                 .arg(700 + codigo)
                 .arg(nn, l, json, pdf.isEmpty() ? QStringLiteral("null") : QLatin1Char('\'') + pdf + u'\''));
    }
    // Counts the boletos ready to be delivered in the module's own component, which persists from
    // one call to the next until it is cleared.
    int titulos() const { return modulo->KvBoleto1().ListadeBoletos.Count(); }
    std::vector<Pergunta> perguntas;
    QStringList avisos, abertos, erros;
    int escolha = -1;
    bool confirmar = false;
};

// ------------------------------------------------------------------ the opener

TEST(AbrirBoleto, SoHttpsEArquivosDaPastaDoBoleto)
{
    QTemporaryDir tmp;
    struct {
        QString raiz;
        QString arquivo(const QString& n) const { return raiz + n; }
    } pasta{tmp.path() + u'/'};
    QDir().mkpath(pasta.arquivo(QStringLiteral("Boleto/PDF")));
    // The allowed file and the one outside the folder both exist, so a refusal of the second can
    // be put down to its location and not to a missing file.
    QFile(pasta.arquivo(QStringLiteral("Boleto/PDF/a.pdf"))).open(QIODevice::WriteOnly);
    QFile(pasta.arquivo(QStringLiteral("fora.pdf"))).open(QIODevice::WriteOnly);
    const QString boleto = pasta.arquivo(QStringLiteral("Boleto"));
    struct Caso {
        QString entrada;
        bool abre;
    };
    const Caso casos[] = {
        {QStringLiteral("https://banco.example/boleto/1.pdf"), true},
        {QStringLiteral("http://banco.example/boleto/1.pdf"), false},
        {QStringLiteral("file://") + pasta.arquivo(QStringLiteral("Boleto/PDF/a.pdf")), false},
        {QStringLiteral("javascript:alert(1)"), false},
        {QStringLiteral("https://"), false},
        {pasta.arquivo(QStringLiteral("Boleto/PDF/a.pdf")), true},
        {pasta.arquivo(QStringLiteral("Boleto/PDF/../../fora.pdf")), false},
        {pasta.arquivo(QStringLiteral("fora.pdf")), false},
        {pasta.arquivo(QStringLiteral("Boleto/PDF/nao-existe.pdf")), false},
        {QStringLiteral("Boleto/PDF/a.pdf"), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.entrada.toStdString());
        EXPECT_EQ(PodeAbrirNoSistema(c.entrada, boleto), c.abre);
    }
}

// ------------------------------------------------------------------ issuing listed titles

TEST_F(Entrega, DoisDeTresRegistradosSegundaVia)
{
    BancoFalso f(QStringLiteral("Inter"));
    online(f, QStringLiteral("cobBancoInter"));
    for (qint64 c : {1, 2, 3})
        titulo(c);
    guardado(1, QStringLiteral("00000000011"));
    guardado(2, QStringLiteral("00000000012"));
    // One registration is scripted, because just the third title still needs the bank.
    f.Roteirizar(f.Respostas(1));
    // Index 2 is the rightmost button, "2ª via". The two registered titles are then rebuilt from
    // their stored data, while the unregistered one goes through registration as usual.
    escolha = 2;
    QString msg;
    EXPECT_TRUE(modulo->PrepararEmissaoDosTitulos({1, 2, 3}, QStringLiteral("Financeiro"), msg)) << msg.toStdString();
    ASSERT_EQ(perguntas.size(), 1u);
    const Pergunta& p = perguntas[0];
    EXPECT_EQ(p.titulo, QStringLiteral("Boleto já registrado"));
    EXPECT_EQ(p.texto, MensagemTitulosJaRegistrados(cobBancoInter, 2, 3));
    EXPECT_TRUE(p.texto.contains(QStringLiteral("2 dos 3 títulos"))) << p.texto.toStdString();
    EXPECT_EQ(p.botoes,
              (QStringList{QStringLiteral("Cancelar"), QStringLiteral("Boleto novo"), QStringLiteral("2ª via")}));
    EXPECT_EQ(p.padrao, 2);
    EXPECT_EQ(p.nota, ExplicacaoSegundaViaOuBoletoNovo());
    // One detail line per registered title and none for the third, so the operator sees which
    // boletos the answer applies to.
    ASSERT_EQ(p.detalhes.size(), 2);
    EXPECT_TRUE(p.detalhes[0].startsWith(QStringLiteral("Título D1 (boleto 701): R$ 100,00, vencimento 10/02/2027")));
    // The third registered, the two stored ones ready to print with the bank's lines.
    EXPECT_EQ(estado(3), QStringLiteral("R"));
    EXPECT_EQ(f.PedidosEm("POST", f.CaminhoDoRegistro()).size(), 1);
    ASSERT_EQ(titulos(), 3);
    // Title 1 is at position 1 and not at the head, so code that matches boletos to titles must go
    // by document number and not by the order requested.
    EXPECT_EQ(modulo->KvBoleto1().ListadeBoletos[1].NumeroDocumento, QStringLiteral("701"));
    EXPECT_TRUE(avisos.isEmpty()) << avisos.join(u'\n').toStdString();
    EXPECT_EQ(teste::LinhasDoLog(QStringLiteral("Financeiro"),
                                 QStringLiteral("boleto ja registrado: o operador pediu a 2a via")),
              1);
}

// Pressing the cancel button and closing the dialog must come to the same: no number given out,
// nothing built and no request sent. A false result with an empty message is how the caller tells
// a cancellation from an error to be shown.
TEST_F(Entrega, CanceladoOuFechadoNaoMudaNada)
{
    BancoFalso f(QStringLiteral("Inter"));
    online(f, QStringLiteral("cobBancoInter"));
    titulo(1);
    // This title has no boleto number yet, so numbering that began before the question was
    // answered would show up here.
    titulo(2, "100", QStringLiteral("NBOLETO = null"));
    guardado(1, QStringLiteral("00000000011"));
    for (int e : {0, -1}) {
        SCOPED_TRACE(e);
        escolha = e;
        QString msg = QStringLiteral("x");
        EXPECT_FALSE(modulo->PrepararEmissaoDosTitulos({1, 2}, QStringLiteral("Financeiro"), msg));
        EXPECT_TRUE(msg.isEmpty());
        EXPECT_EQ(titulos(), 0);
        EXPECT_TRUE(ler(QStringLiteral("select NBOLETO from CRECEBER where CODIGO = 2")).nulo());
    }
    EXPECT_TRUE(f.Psp().Pedidos().isEmpty());
    // One log line for each of the two passes of the loop.
    EXPECT_EQ(
        teste::LinhasDoLog(QStringLiteral("Financeiro"), QStringLiteral("boleto ja registrado: o operador cancelou")),
        2);
}

// Adds a bank whose write-off is addressed by an id kept from the registration answer.
class EntregaC6 : public Entrega {
protected:
    void SetUp() override
    {
        Entrega::SetUp();
        f = std::make_unique<BancoFalso>(QStringLiteral("C6"));
        online(*f, QStringLiteral("cobBancoC6"));
    }
    void registrado(qint64 codigo)
    {
        titulo(codigo, "100", QStringLiteral("REGISTRO_STATUS = 'R'"));
        // The id goes into the stored answer as JSON, since the write-off reads it from there:
        // title 2 leads to a request on c6-id-2. The manager row takes the same code as the title,
        // which lets tests look it up directly.
        exec(QStringLiteral("insert into BOLETO_GERENCIADOR (CODIGO, FK_CRECEBER, NUMERO_DOCUMENTO, STATUS, "
                            "RETORNO_WEB_SERVICE) values (%1, %1, '%2', 'REGISTRADO', "
                            "'{\"id\":\"c6-id-%1\",\"external_reference_id\":\"c6-id-%1\"}')")
                 .arg(codigo)
                 .arg(700 + codigo));
    }
    std::unique_ptr<BancoFalso> f;
};

// A new boleto first needs the old one written off. When the bank refuses that for one title, the
// operator is asked about that title alone, while the other carries on.
TEST_F(EntregaC6, BoletoNovoComABaixaRecusada)
{
    registrado(1);
    registrado(2);
    // Scripts a single refusal for title 2's write-off. Title 1's request has no such script and
    // goes through.
    f->Psp().Uma("PUT", "/v1/bank_slips/c6-id-2/cancel", f->Recusa(422, "Boleto pago", "id", "ja liquidado"));
    f->Roteirizar(f->Respostas(1));
    // Index 1 is "Boleto novo"; with confirmar false, the follow-up question is then answered with
    // "Não emitir".
    escolha = 1;
    confirmar = false;
    QString msg;
    EXPECT_TRUE(modulo->PrepararEmissaoDosTitulos({1, 2}, QStringLiteral("Financeiro"), msg)) << msg.toStdString();
    ASSERT_EQ(perguntas.size(), 2u) << perguntas.back().texto.toStdString() << " | "
                                    << perguntas.back().detalhes.join(u'|').toStdString();
    EXPECT_EQ(perguntas[1].titulo, QStringLiteral("Baixa não confirmada"));
    EXPECT_EQ(perguntas[1].texto, MensagemBaixaAnteriorNaoConfirmada(QStringLiteral("D2")));
    EXPECT_EQ(perguntas[1].botoes, (QStringList{QStringLiteral("Não emitir"), QStringLiteral("Emitir mesmo assim")}));
    EXPECT_FALSE(perguntas[1].detalhes.isEmpty());
    // The first got a new number and its registration; the second keeps its boleto, untouched.
    ASSERT_EQ(titulos(), 1);
    EXPECT_EQ(estado(1), QStringLiteral("R"));
    EXPECT_NE(texto(QStringLiteral("select NBOLETO from CRECEBER where CODIGO = 1")), QStringLiteral("701"));
    EXPECT_EQ(texto(QStringLiteral("select NBOLETO from CRECEBER where CODIGO = 2")), QStringLiteral("702"));
    EXPECT_EQ(teste::LinhasDoLog(QStringLiteral("Financeiro"),
                                 QStringLiteral("boleto novo nao emitido: a baixa do anterior nao foi confirmada")),
              1);

    // "Emitir mesmo assim": the boleto replaced without the write-off, and registered.
    perguntas.clear();
    // The earlier refusal was used up, so it has to be scripted again for the second attempt.
    f->Psp().Uma("PUT", "/v1/bank_slips/c6-id-2/cancel", f->Recusa(422, "Boleto pago", "id", "ja liquidado"));
    f->Roteirizar(f->Respostas(1));
    confirmar = true;
    // Puts the title in the registered state, so this call again has to deal with an existing
    // boleto before issuing one.
    exec(QStringLiteral("update CRECEBER set REGISTRO_STATUS = 'R' where CODIGO = 2"));
    EXPECT_TRUE(modulo->PrepararEmissaoDosTitulos({2}, QStringLiteral("Financeiro"), msg)) << msg.toStdString();
    EXPECT_EQ(titulos(), 1);
    EXPECT_NE(texto(QStringLiteral("select NBOLETO from CRECEBER where CODIGO = 2")), QStringLiteral("702"));
    // The old row is kept and labelled as replaced, not as written off, since the bank never
    // confirmed the write-off. The title itself moves on to a new number and a new registration.
    EXPECT_EQ(texto(QStringLiteral("select STATUS from BOLETO_GERENCIADOR where CODIGO = 2")),
              QStringLiteral("SUBSTITUIDO"));
    EXPECT_EQ(estado(2), QStringLiteral("R"));
}

// With no bank online, a title already marked as registered is simply built again for printing,
// without the question about a second copy.
TEST_F(Entrega, RemessaEmiteORegistradoDeAntes)
{
    titulo(1, "100", QStringLiteral("REGISTRO_STATUS = 'R'"));
    QString msg;
    EXPECT_TRUE(modulo->PrepararEmissaoDosTitulos({1}, QStringLiteral("Financeiro"), msg));
    EXPECT_TRUE(perguntas.empty());
    EXPECT_EQ(titulos(), 1);
    // Nothing built and no bank PDF.
    EXPECT_FALSE(modulo->PrepararEmissaoDosTitulos({99}, QStringLiteral("Financeiro"), msg));
    EXPECT_TRUE(msg.isEmpty());
}

// ------------------------------------------------------------------ second copy

TEST_F(Entrega, SegundaViaInter)
{
    BancoFalso f(QStringLiteral("Inter"));
    online(f, QStringLiteral("cobBancoInter"));
    titulo(1);
    guardado(1, QStringLiteral("00000000011"));
    // The module's component has to be configured before a second copy is built, and again after
    // each configuration change below.
    modulo->ConfigurarBoleta();
    QString motivo;
    EXPECT_TRUE(modulo->SegundaViaDoTitulo(1, QStringLiteral("Financeiro"), motivo)) << motivo.toStdString();
    ASSERT_EQ(titulos(), 1);
    // The check before delivery compares the bank's line with the one built from the
    // configuration. They agree because guardado derived the stored line from the same settings.
    EXPECT_TRUE(modulo->ConferirBoletosAntesDeEntregar(modulo->KvBoleto1(), QStringLiteral("impresso")));

    // The agency changed in the configuration since: refused, naming both agencies.
    config(QStringLiteral("AGENCIA = 2"));
    modulo->ConfigurarBoleta();
    // The first copy is still in the component; without clearing it, the zero count below could
    // not show that the refused copy was left out.
    modulo->KvBoleto1().ListadeBoletos.Clear();
    EXPECT_FALSE(modulo->SegundaViaDoTitulo(1, QStringLiteral("Financeiro"), motivo));
    EXPECT_TRUE(motivo.contains(QStringLiteral("a agência (no banco 0001, na configuração 0002)")))
        << motivo.toStdString();
    EXPECT_EQ(titulos(), 0);

    // A value changed by a cent after the registration.
    config(QStringLiteral("AGENCIA = 1"));
    exec(QStringLiteral("update CRECEBER set VALOR = 100.01 where CODIGO = 1"));
    modulo->ConfigurarBoleta();
    EXPECT_FALSE(modulo->SegundaViaDoTitulo(1, QStringLiteral("Financeiro"), motivo));
    EXPECT_EQ(motivo, QStringLiteral("o título mudou depois do registro (o boleto registrado é de R$ 100,00, com "
                                     "vencimento em 10/02/2027): use Boleto novo"));
    EXPECT_EQ(titulos(), 0);
}

TEST_F(Entrega, SegundaViaDeBancoQueEntregaPdf)
{
    BancoFalso f(QStringLiteral("Cora"));
    online(f, QStringLiteral("cobBancoCora"));
    titulo(1);
    // This bank delivers a finished PDF, so the copy comes from the link in the stored answer. The
    // recorded path names a file that does not exist, which forces the download.
    const QString json = QStringLiteral(R"({"payment_options":{"bank_slip":{"url":"%1"}}})").arg(f.UrlDoPdf(1));
    guardado(1, QStringLiteral("1"), QStringLiteral("1"), json,
             pasta->arquivo(QStringLiteral("Boleto/PDF/apagado.pdf")));
    modulo->ConfigurarBoleta();
    QString motivo;
    EXPECT_TRUE(modulo->SegundaViaDoTitulo(1, QStringLiteral("Financeiro"), motivo)) << motivo.toStdString();
    // The folder carries year and month and the name carries the day: a copy made on 5 March 2027
    // would be Boleto/PDF/202703/Boleto_701_2via_05032027.pdf.
    const QString arquivo = pasta->arquivo(QStringLiteral("Boleto/PDF/%1/Boleto_701_2via_%2.pdf")
                                               .arg(QDate::currentDate().toString(QStringLiteral("yyyyMM")),
                                                    QDate::currentDate().toString(QStringLiteral("ddMMyyyy"))));
    EXPECT_EQ(modulo->PdfsDoBanco(), QStringList{arquivo});
    EXPECT_TRUE(QFile::exists(arquivo));
    // The new path replaces the one of the missing file, and that is what allows the next copy to
    // be served from disk.
    EXPECT_EQ(texto(QStringLiteral("select PATH_PDF_BOLETO from BOLETO_GERENCIADOR where CODIGO = 1")), arquivo);

    // The stored file serves the next copy without asking the bank.
    const int pedidos = int(f.Psp().Pedidos().size());
    modulo->ConfigurarBoleta();
    EXPECT_TRUE(modulo->SegundaViaDoTitulo(1, QStringLiteral("Financeiro"), motivo));
    EXPECT_EQ(modulo->PdfsDoBanco(), QStringList{arquivo});
    EXPECT_EQ(int(f.Psp().Pedidos().size()), pedidos);
}

TEST_F(Entrega, SegundaViaAsaasSemNadaEBancoForaDasRegras)
{
    BancoFalso f(QStringLiteral("Asaas"));
    online(f, QStringLiteral("cobBancoAsaas"));
    titulo(1);
    // Registered with neither a stored answer nor a file, so there is no source for the PDF. The
    // reason tells the operator where to get the boleto instead.
    guardado(1, QStringLiteral("1"), QStringLiteral("1"));
    modulo->ConfigurarBoleta();
    QString motivo;
    EXPECT_FALSE(modulo->SegundaViaDoTitulo(1, QStringLiteral("Financeiro"), motivo));
    EXPECT_EQ(motivo, QStringLiteral("o registro não guardou o PDF nem o link do boleto: abra a cobrança pelo painel "
                                     "do banco"));
    EXPECT_TRUE(modulo->PdfsDoBanco().isEmpty());

    // A bank that builds its boletos here prints without any check.
    config(QStringLiteral("TIPOCOBRANCA = 'cobSantander', FORMA_REGISTRO = 'C'"));
    modulo->ConfigurarBoleta();
    TLinhaCBR l;
    ASSERT_TRUE(modulo->LerTituloCREceber(1, l));
    modulo->MontarTituloCREceber(modulo->KvBoleto1(), l);
    modulo->KvBoleto1().ListaRetornoWeb.resize(1);
    modulo->KvBoleto1().ListaRetornoWeb[0].HTTPResultCode = 200;
    EXPECT_TRUE(modulo->ConferirBoletosAntesDeEntregar(modulo->KvBoleto1(), QStringLiteral("impresso")));
    EXPECT_TRUE(avisos.isEmpty());
}

TEST_F(Entrega, DivergenteESemCodigoCadaUmComSeuAviso)
{
    // Two registered boletos fail for different reasons: one has a line that differs from the
    // configuration, the other has no line at all. One must not hide the other, so each gets a
    // notice.
    BancoFalso f(QStringLiteral("Inter"));
    online(f, QStringLiteral("cobBancoInter"));
    titulo(1);
    titulo(2);
    modulo->ConfigurarBoleta();
    TKvBoleto& b = modulo->KvBoleto1();
    for (qint64 c : {1, 2}) {
        TLinhaCBR l;
        ASSERT_TRUE(modulo->LerTituloCREceber(c, l));
        modulo->MontarTituloCREceber(b, l);
    }
    // The line comes from the fake bank's script and not from this configuration, which makes it
    // differ from the one built here.
    RecriarRetornoDoRegistro(b, 0, QStringLiteral("00000000011"), {}, f.Linha(1));
    RecriarRetornoDoRegistro(b, 1, QStringLiteral("00000000012"), {}, {});
    EXPECT_FALSE(modulo->ConferirBoletosAntesDeEntregar(b, QStringLiteral("impresso")));
    ASSERT_EQ(avisos.size(), 2) << avisos.join(u'\n').toStdString();
    // Compared by its beginning, since this notice may be followed by details; the second one
    // below is compared whole.
    EXPECT_TRUE(avisos[0].startsWith(QStringLiteral("Boleto | ")
                                     + MensagemCodigoDeBarrasDivergente(cobBancoInter, QStringLiteral("701"),
                                                                        QStringLiteral("impresso"),
                                                                        DivergenciaDoCodigoDeBarras(b, 0))));
    EXPECT_EQ(avisos[1],
              QStringLiteral("Boleto | ")
                  + MensagemBancoSemCodigoDeBarras(cobBancoInter, QStringLiteral("702"), QStringLiteral("impresso")));
    // Nothing printed.
    avisos.clear();
    // Printing runs the same check itself, so a caller that skips it still prints nothing, and the
    // operator sees both notices again.
    modulo->ImprimirBoletos(b);
    EXPECT_EQ(avisos.size(), 2);
}

// ------------------------------------------------------------------ printing the bank's PDFs

TEST_F(Entrega, PdfsDoBancoAbertosEmOrdem)
{
    BancoFalso f(QStringLiteral("Cora"));
    online(f, QStringLiteral("cobBancoCora"));
    modulo->ConfigurarBoleta();
    // With a PDF bank and no PDF collected there is nothing to open, so the operator gets a
    // notice.
    modulo->ImprimirBoletos(modulo->KvBoleto1());
    EXPECT_EQ(avisos, QStringList{QStringLiteral("Boleto | O banco não devolveu o PDF do boleto. Abra a cobrança pelo "
                                                 "painel do banco para imprimir ou enviar.")});
    QDir().mkpath(pasta->arquivo(QStringLiteral("Boleto/PDF")));
    const QString a = pasta->arquivo(QStringLiteral("Boleto/PDF/a.pdf"));
    QFile(a).open(QIODevice::WriteOnly);
    // The list mixes two permitted entries with two refused ones. The refused are skipped and
    // logged one by one, and they do not stop the rest: the https address and the local file open
    // in the order given.
    modulo->PdfsDoBanco() = {QStringLiteral("https://banco.example/b.pdf"), a,
                             QStringLiteral("http://banco.example/c.pdf"), QStringLiteral("file://") + a};
    modulo->ImprimirBoletos(modulo->KvBoleto1());
    EXPECT_EQ(abertos, (QStringList{QStringLiteral("https://banco.example/b.pdf"), a}));
    EXPECT_EQ(teste::LinhasDoLog(QStringLiteral("Boleto"),
                                 QStringLiteral("endereco do boleto nao aberto: fora do permitido")),
              2);
}

// ------------------------------------------------------------------ e-mail

class EmailCobranca : public Entrega {
protected:
    void SetUp() override
    {
        Entrega::SetUp();
        smtp = std::make_unique<teste::SmtpFalso>(teste::SmtpFalso::Plano);
        // Spaces and capitals are there on purpose: the address has to be trimmed and put in lower
        // case before it is used.
        exec(QStringLiteral("update EMPRESA set EMAIL = ' Loja@Exemplo.COM '"));
        // Points the mail settings at the local fake server, on the port it was given. The
        // password is stored encrypted, the form in which the settings are expected to hold it.
        exec(QStringLiteral("insert into VENDAS_PARAMETROS (EMPRESA, EMAILHOST, EMAILPORTA, EMAILUSER, EMAILSENHA, "
                            "EMAILSSL, EMAILTLS) values (1, '127.0.0.1', '%1', 'Envio@Exemplo.com', '%2', 'N', 'N')")
                 .arg(smtp->porta())
                 .arg(dados->Crypt(QStringLiteral("C"), QStringLiteral("senha"))));
        // The company row was loaded before these updates, so the query is closed and opened again
        // to pick up the new address.
        dados->qryEmpresa().fechar();
        dados->qryEmpresa().abrir();
    }
    std::unique_ptr<teste::SmtpFalso> smtp;
};

TEST_F(EmailCobranca, OutroBancoAnexaOPdfDoComponente)
{
    titulo(1);
    modulo->ConfigurarBoleta();
    TLinhaCBR l;
    ASSERT_TRUE(modulo->LerTituloCREceber(1, l));
    modulo->MontarTituloCREceber(modulo->KvBoleto1(), l);
    // The message goes to the customer and also to the sending account, both in lower case.
    modulo->EnviarEmal(QStringLiteral("Maria@Cliente.com"), QStringLiteral("MARIA DA SILVA"));
    const auto m = smtp->Mensagens();
    ASSERT_EQ(m.size(), 1);
    EXPECT_EQ(m[0].para, (QList<QByteArray>{"envio@exemplo.com", "maria@cliente.com"}));
    EXPECT_EQ(teste::DecodificarPalavras(teste::CabecalhoDaMensagem(m[0].dados, "Subject")),
              QByteArray("Boleto -MARIA DA SILVA"));
    // Counts the parts that start as a PDF, so a boleto attached twice would be noticed. The body
    // text is cut before its first accented letter, which keeps the match independent of the
    // message's encoding.
    int pdfs = 0;
    bool corpo = false;
    for (const auto& p : teste::PartesDaMensagem(m[0].dados)) {
        pdfs += p.corpo.startsWith("%PDF");
        corpo = corpo || p.corpo.contains("SEGUE EM ANEXO BOLETO DE COBRAN");
    }
    EXPECT_EQ(pdfs, 1);
    EXPECT_TRUE(corpo);
}

TEST_F(EmailCobranca, BancoDePdfAnexaOsArquivosEOsLinksNoCorpo)
{
    BancoFalso f(QStringLiteral("Cora"));
    online(f, QStringLiteral("cobBancoCora"));
    modulo->ConfigurarBoleta();
    QDir().mkpath(pasta->arquivo(QStringLiteral("Boleto/PDF")));
    const QString a = pasta->arquivo(QStringLiteral("Boleto/PDF/a.pdf"));
    QFile arq(a);
    ASSERT_TRUE(arq.open(QIODevice::WriteOnly));
    // The file needs real PDF content, because it is going to be read and attached.
    arq.write(BancoFalso::Pdf());
    arq.close();
    modulo->PdfsDoBanco() = {a, QStringLiteral("https://banco.example/b.pdf")};
    // An empty address goes to the company's.
    modulo->EnviarEmal(QString(), QStringLiteral("MARIA"));
    const auto m = smtp->Mensagens();
    ASSERT_EQ(m.size(), 1);
    EXPECT_EQ(m[0].para, QList<QByteArray>{"loja@exemplo.com"});
    QList<QByteArray> arquivos;
    bool link = false;
    for (const auto& p : teste::PartesDaMensagem(m[0].dados)) {
        // Parts with a file name are attachments. The local PDF must be the one attachment, while
        // the remote one is given as a link in the text and not downloaded.
        if (!p.arquivo.isEmpty())
            arquivos << p.arquivo;
        link = link || p.corpo.contains("https://banco.example/b.pdf");
    }
    EXPECT_EQ(arquivos, QList<QByteArray>{"a.pdf"});
    EXPECT_TRUE(link);
}

// Without a company address the sending stops before the server is contacted. The operator gets a
// notice and the log keeps a line, so the missing e-mail can be explained later.
TEST_F(EmailCobranca, SemEmailDaEmpresaAvisaENaoEnvia)
{
    exec(QStringLiteral("update EMPRESA set EMAIL = null"));
    dados->qryEmpresa().fechar();
    dados->qryEmpresa().abrir();
    titulo(1);
    modulo->ConfigurarBoleta();
    modulo->EnviarEmal(QStringLiteral("maria@cliente.com"), QStringLiteral("MARIA"));
    EXPECT_TRUE(smtp->Mensagens().isEmpty());
    EXPECT_EQ(avisos, QStringList{QStringLiteral(
                          "Boleto | O e-mail da empresa não está cadastrado: o boleto não foi enviado.")});
    EXPECT_EQ(teste::LinhasDoLog(QStringLiteral("Boleto"),
                                 QStringLiteral("boleto nao enviado por e-mail: empresa sem e-mail")),
              1);
}

// ------------------------------------------------------------------ an invoice instalment resumed

TEST_F(Entrega, RetomarBoletoDaFatura)
{
    // The result says whether a live registration exists, not whether resuming it worked. False
    // means the caller should register the instalment; true with a message means it must not,
    // because the bank already has a boleto, but that this one cannot be used.
    BancoFalso f(QStringLiteral("Inter"));
    online(f, QStringLiteral("cobBancoInter"));
    titulo(1);
    TKvBoleto b;
    modulo->ConfigurarBoletoComponente(b);
    QString msg;
    // No live registration: to be registered.
    EXPECT_FALSE(modulo->RetomarBoletoDaFatura(b, 40, msg));
    guardado(1, QStringLiteral("00000000011"));
    // The helper stores registrations of receivables, so the row is moved over to instalment 40 of
    // an invoice.
    exec(QStringLiteral("update BOLETO_GERENCIADOR set FK_CRECEBER = null, FK_NFE_FATURA = 40"));
    // Live, but nothing built to resume it on.
    EXPECT_TRUE(modulo->RetomarBoletoDaFatura(b, 40, msg));
    EXPECT_EQ(msg, QStringLiteral("Não foi possível montar o boleto da parcela para retomar o registro que já existe "
                                  "no banco."));
    TLinhaCBR l;
    ASSERT_TRUE(modulo->LerTituloCREceber(1, l));
    // The reference points at the title inside b, so changing its amount further down changes what
    // gets compared with the registration.
    TKvTitulo& t = modulo->MontarTituloCREceber(b, l);
    // Resumed: the component carries the registered boleto.
    EXPECT_TRUE(modulo->RetomarBoletoDaFatura(b, 40, msg));
    EXPECT_TRUE(msg.isEmpty()) << msg.toStdString();
    // A barcode has 44 digits; finding one in the component's return shows that the stored line
    // was converted back.
    EXPECT_EQ(CodigoDeBarrasDoRetorno(b, 0).size(), 44);
    // The instalment changed since.
    t.ValorDocumento = Currency::FromRaw(1000100);
    EXPECT_TRUE(modulo->RetomarBoletoDaFatura(b, 40, msg));
    EXPECT_TRUE(msg.startsWith(QStringLiteral("A parcela mudou depois de o boleto ser registrado no banco (o boleto "
                                              "registrado é de R$ 100,00, com vencimento em 10/02/2027).")))
        << msg.toStdString();
    // Written off: no live registration any more.
    exec(QStringLiteral("update BOLETO_GERENCIADOR set STATUS = 'BAIXADO'"));
    EXPECT_FALSE(modulo->RetomarBoletoDaFatura(b, 40, msg));
}

// ------------------------------------------------------------------ the print module

// Note 60 of customer 7 with instalments 40 ("001") and 41 ("002"), and the print module.
class Fatura : public Entrega {
protected:
    // Two instalments of 50 on the same note, each with a recorded PDF path, let the tests tell an
    // operation on one from an operation on the whole invoice.
    void SetUp() override
    {
        Entrega::SetUp();
        exec(QStringLiteral("insert into NFE_MASTER (CODIGO, ID_CLIENTE, DATA_EMISSAO, NUMERO, FKEMPRESA) values (60, "
                            "7, '2027-01-05', 12, 1)"));
        exec(QStringLiteral("insert into NFE_FATURA (CODIGO, FKNFE, NUMERO, DATA_VENCIMENTO, VALOR, FKEMPRESA, "
                            "PATH_PDF_BOLETO) values (40, 60, '001', '2027-02-10', 50, 1, 'a.pdf')"));
        exec(QStringLiteral("insert into NFE_FATURA (CODIGO, FKNFE, NUMERO, DATA_VENCIMENTO, VALOR, FKEMPRESA, "
                            "PATH_PDF_BOLETO) values (41, 60, '002', '2027-03-10', 50, 1, 'b.pdf')"));
        // The print module is a global that is created once the data module is ready.
        CriarDmForte();
        ASSERT_NE(dmForte, nullptr);
    }
    void TearDown() override
    {
        // Tests may have pointed this global at the fixture's billing module without giving up
        // ownership. It is cleared, and the print module released, before the base fixture takes
        // the rest down.
        dtmCBR = nullptr;
        LiberarDmForte();
        Entrega::TearDown();
    }
    // Follows the order a real issue needs: load the parameters, configure the component, empty
    // its list, then add the boleto. Since the list is emptied each time, a later call picks up
    // changed settings and its boleto is again the first one.
    bool incluir(qint64 cliente, QString& codigo, const QString& documento = QStringLiteral("000000040"))
    {
        dmForte->CarregarParametrosBoleto();
        modulo->ConfigurarBoletoComponente(dmForte->KvBoleto());
        dmForte->ZerarListaBoleto();
        TBoletoIncluido t;
        t.iCodCliente = cliente;
        t.dtVencimento = QDate(2027, 2, 10);
        t.NumDocumento = documento;
        t.rValor = Currency::FromString(QStringLiteral("50"));
        t.dtEmissao = QDate(2027, 1, 5);
        return dmForte->IncluiBoleto(t, codigo);
    }
    // Requires a successful incluir beforehand, since an empty list has no first entry.
    const TKvTitulo& primeiro() const { return dmForte->KvBoleto().ListadeBoletos[0]; }
    // A live manager row of an instalment.
    void registradaNoGerenciador(qint64 fatura, const QString& json)
    {
        // The row takes the instalment's own number as its code and document number, padded to
        // nine digits: 40 becomes 000000040.
        exec(QStringLiteral("insert into BOLETO_GERENCIADOR (CODIGO, FK_NFE_FATURA, NUMERO_DOCUMENTO, STATUS, "
                            "VALOR_DOCUMENTO, VENCIMENTO, RETORNO_WEB_SERVICE) values (%1, %1, '%2', 'REGISTRADO', "
                            "50, '2027-02-10', '%3')")
                 .arg(fatura)
                 .arg(QString::number(fatura).rightJustified(9, u'0'), json));
    }
};

TEST_F(Fatura, IncluiBoletoDosParametrosOuDaCobranca)
{
    QString codigo;
    // Without a parameters row: the company's billing row.
    config(QStringLiteral("ESPECIEDOC = '  ', COBACEITE = 'sim', CARTEIRA = ' 21 ', LAYOUT_IMPRESSAO = 1"));
    ASSERT_TRUE(incluir(7, codigo));
    EXPECT_EQ(primeiro().EspecieDoc, QStringLiteral("DM"));
    EXPECT_EQ(primeiro().Aceite, atSim);
    EXPECT_EQ(primeiro().Carteira, QStringLiteral("21"));
    EXPECT_EQ(dmForte->KvBoletoReport().LayOut, lCarne);
    EXPECT_EQ(primeiro().Sacado.CEP, QStringLiteral("01310100"));
    EXPECT_EQ(primeiro().Sacado.Fone, QStringLiteral("11988887777"));
    EXPECT_EQ(primeiro().OcorrenciaOriginal, toRemessaBaixar);
    EXPECT_EQ(codigo.size(), 44);

    struct Caso {
        const char* layout;
        TKvBolLayOut esperado;
        int detalhes;
    };
    // The layout is stored by name. One that selects nothing, such as "lNenhum", falls back to the
    // standard layout, and the detailed invoice is the one here that fills in detail lines.
    const Caso casos[] = {{"lFaturaDetal", lFaturaDetal, 2}, {"lNenhum", lPadrao, 0}, {"lCarneA5", lCarneA5, 0}};
    // Once this row exists its values win over the billing configuration: the kind changes from
    // "DM" to "DS".
    exec(QStringLiteral("insert into BOLETO_PARAMETROS (CODIGO, FKEMPRESA, ESPECIE_DOCTO, ACEITE, CARTEIRA, "
                        "MS_LOCAL_PAGAMENTO, IMP_VERSO_FATURA) values (1, 1, 'DS', 'SIM', '21', 'PAGAVEL EM "
                        "QUALQUER BANCO', 'S')"));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.layout);
        exec(QStringLiteral("update BOLETO_PARAMETROS set LAYOUT = '%1'").arg(QLatin1String(c.layout)));
        ASSERT_TRUE(incluir(7, codigo));
        EXPECT_EQ(primeiro().EspecieDoc, QStringLiteral("DS"));
        EXPECT_EQ(primeiro().LocalPagamento, QStringLiteral("PAGAVEL EM QUALQUER BANCO"));
        EXPECT_TRUE(primeiro().Verso);
        EXPECT_EQ(dmForte->KvBoletoReport().LayOut, c.esperado);
        EXPECT_EQ(primeiro().Detalhamento.size(), c.detalhes);
    }
    // The last layout tried has no details, so the list must be empty and hold no lines from the
    // detailed layout before it.
    EXPECT_EQ(primeiro().Detalhamento.value(0), QString());
    // Back to the detailed layout to check the wording itself, which is made from the document
    // number, due date and amount of the boleto.
    exec(QStringLiteral("update BOLETO_PARAMETROS set LAYOUT = 'lFaturaDetal'"));
    ASSERT_TRUE(incluir(7, codigo));
    EXPECT_EQ(primeiro().Detalhamento, (QStringList{QStringLiteral("Referente ao documento 000000040 com vencimento "
                                                                   "em 10/02/2027"),
                                                    QStringLiteral("Valor do documento: R$ 50,00")}));
}

TEST_F(Fatura, IncluiBoletoSemClienteEOLogo)
{
    QString codigo;
    // An unknown customer is reported and leaves the list empty, so a half-filled boleto cannot be
    // printed.
    EXPECT_FALSE(incluir(99, codigo));
    EXPECT_EQ(dmForte->KvBoleto().ListadeBoletos.Count(), 0);
    EXPECT_EQ(erros, QStringList{QStringLiteral("Boleto | Cliente 99 não encontrado para o boleto.")});
    exec(QStringLiteral("update EMPRESA set LOGOMARCA = x'FFD8FFE000104A464946'"));
    dados->qryEmpresa().fechar();
    dados->qryEmpresa().abrir();
    ASSERT_TRUE(incluir(7, codigo));
    // The printed boleto takes its logo from a file, so the bytes stored with the company are
    // written unchanged into the program's folder and the boleto refers to that path.
    const QString logo = PastaDoPrograma() + QStringLiteral("kv_logo.jpg");
    EXPECT_EQ(primeiro().ArquivoLogoEmp, logo);
    QFile f(logo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray::fromHex("FFD8FFE000104A464946"));
}

TEST_F(Fatura, GerarBoletoArquivoEPasta)
{
    QString codigo, caminho, erro;
    ASSERT_TRUE(incluir(7, codigo));
    dmForte->GerarBoleto(caminho, erro, false);
    EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
    // The name is made of document number, due date and the payer's tax number. The folder uses
    // the current month before the year, 022027 for February 2027, unlike the year-first folder of
    // the second copies.
    EXPECT_EQ(caminho, pasta->arquivo(QStringLiteral("Boleto/%1/Boleto_000000040_10022027_11144477735.pdf")
                                          .arg(QDate::currentDate().toString(QStringLiteral("MMyyyy")))));
    QFile pdf(caminho);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
}

TEST_F(Fatura, GerarBoletoRecusado)
{
    // A registered boleto whose bank barcode differs.
    BancoFalso c6(QStringLiteral("C6"));
    online(c6, QStringLiteral("cobBancoC6"));
    QString codigo, caminho, erro;
    ASSERT_TRUE(incluir(7, codigo));
    // Simulates a registration whose line does not belong to this boleto. No file may then be
    // produced, and the path has to stay empty so the caller does not deliver an old one.
    RecriarRetornoDoRegistro(dmForte->KvBoleto(), 0, QStringLiteral("1"), {}, c6.Linha(1));
    dmForte->GerarBoleto(caminho, erro, false);
    // Just the first 40 characters of the message are compared, because the differences that would
    // complete it are not passed here.
    EXPECT_TRUE(erro.startsWith(
        QStringLiteral("Falha ao Gerar Boleto.\r\nFalha: \r\n")
        + MensagemCodigoDeBarrasDivergente(cobBancoC6, QStringLiteral("000000040"), QStringLiteral("gerado"), {})
              .left(40)))
        << erro.toStdString();
    EXPECT_TRUE(caminho.isEmpty());

    // A PDF bank whose answer has no link.
    config(QStringLiteral("TIPOCOBRANCA = 'cobBancoCora'"));
    ASSERT_TRUE(incluir(7, codigo));
    // The bank's answer counts as successful but brings no link, so success alone must not be
    // taken to mean that there is a PDF.
    dmForte->KvBoleto().ListaRetornoWeb.resize(1);
    dmForte->KvBoleto().ListaRetornoWeb[0].HTTPResultCode = 200;
    dmForte->GerarBoleto(caminho, erro, false);
    EXPECT_EQ(erro, QStringLiteral("Falha ao Gerar Boleto.\r\nFalha: \r\nO banco não devolveu o link do PDF do "
                                   "boleto. Confira a cobrança no painel do banco."));
}

TEST_F(Fatura, RegistraBoletoGravaORetorno)
{
    BancoFalso c6(QStringLiteral("C6"));
    online(c6, QStringLiteral("cobBancoC6"));
    QString codigo;
    ASSERT_TRUE(incluir(7, codigo));
    c6.Roteirizar(c6.Respostas(1));
    // The bank's answer is also written to a text file in the boleto folder, which makes it
    // available after the call.
    EXPECT_TRUE(dmForte->RegistraBoleto());
    const QString retorno = pasta->arquivo(QStringLiteral("Boleto/RetornoRegistro.txt"));
    QFile f(retorno);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().isEmpty());
    f.close();

    ASSERT_TRUE(incluir(7, codigo));
    // A refusal by the bank turns into a false result and a single error message, compared by its
    // beginning because the rest depends on the answer.
    c6.Roteirizar({c6.Recusa(400, "Dados invalidos", "payer.tax_id", "CPF do pagador invalido")});
    EXPECT_FALSE(dmForte->RegistraBoleto());
    ASSERT_EQ(erros.size(), 1);
    EXPECT_TRUE(erros[0].startsWith(QStringLiteral("Boleto | ") + MensagemRegistroNaoConfirmado({}).left(20)))
        << erros[0].toStdString();
}

TEST_F(Fatura, GravarNoGerenciador)
{
    QString codigo;
    ASSERT_TRUE(incluir(7, codigo));
    // An existing row with code 3 shows that the new one continues the sequence with 4.
    exec(QStringLiteral("insert into BOLETO_GERENCIADOR (CODIGO) values (3)"));
    EXPECT_TRUE(dmForte->GravarNoGerenciadorBoleto(QStringLiteral("NFeFatura"), QStringLiteral("/x.pdf"), 0, 40, codigo,
                                                   QString()));
    // The row is committed before it is read because the reading helper uses another connection,
    // which would not see it otherwise.
    dados->ComitarConexao();
    EXPECT_EQ(texto(QStringLiteral("select CODIGO || '|' || NUMERO_DOCUMENTO || '|' || FK_NFE_FATURA || '|' || "
                                   "coalesce(STATUS, '-') || '|' || PATH_PDF_BOLETO || '|' || SACADO_CNPJCPF || '|' "
                                   "|| VALOR_DOCUMENTO from BOLETO_GERENCIADOR where CODIGO = 4")),
              QStringLiteral("4|000000040|40|-|/x.pdf|11144477735|50.00"));
}

// ------------------------------------------------------------------ write-off of the invoice's boletos

class BaixaFatura : public Fatura {
protected:
    void SetUp() override
    {
        Fatura::SetUp();
        f = std::make_unique<BancoFalso>(QStringLiteral("C6"));
        online(*f, QStringLiteral("cobBancoC6"));
    }
    QString status(qint64 fatura)
    {
        // Joins the status of all manager rows of the instalment. A plain "BAIXADO" therefore also
        // proves that there is one row, and not a second one added by the write-off.
        return texto(
            QStringLiteral("select list(STATUS) from BOLETO_GERENCIADOR where FK_NFE_FATURA = %1").arg(fatura));
    }
    std::unique_ptr<BancoFalso> f;
};

TEST_F(BaixaFatura, PeloGanchoComESemOModulo)
{
    registradaNoGerenciador(40, QStringLiteral(R"({"id":"c6-id-40","external_reference_id":"c6-id-40"})"));
    registradaNoGerenciador(41, QStringLiteral(R"({"id":"c6-id-41","external_reference_id":"c6-id-41"})"));
    QString msg;
    int baixados = -1;
    // Without the module: nothing to write off.
    EXPECT_TRUE(AoBaixarBoletosDaFaturaNFe(60, QStringLiteral("NF-e 12"), msg, baixados));
    EXPECT_EQ(baixados, 0);
    EXPECT_TRUE(f->Psp().Pedidos().isEmpty());
    dtmCBR = modulo.get();
    EXPECT_TRUE(AoBaixarBoletosDaFaturaNFe(60, QStringLiteral("NF-e 12"), msg, baixados)) << msg.toStdString();
    EXPECT_EQ(baixados, 2);
    EXPECT_EQ(f->PedidosEm("PUT", "/v1/bank_slips/c6-id-40/cancel").size(), 1);
    EXPECT_EQ(status(40) + status(41), QStringLiteral("BAIXADOBAIXADO"));
    // The written-off boletos must no longer be offered for printing, so the instalments lose
    // their PDF paths.
    EXPECT_EQ(texto(QStringLiteral("select count(*) from NFE_FATURA where PATH_PDF_BOLETO is null")),
              QStringLiteral("2"));
    // The write-off borrows the shared component. It has to leave it empty and set back to
    // registering, or the next boleto would be sent as another write-off.
    EXPECT_EQ(dmForte->KvBoleto().ListadeBoletos.Count(), 0);
    EXPECT_EQ(dmForte->KvBoleto().Configuracoes.WebService.Operacao, tpInclui);
}

TEST_F(BaixaFatura, SoAParcelaDois)
{
    registradaNoGerenciador(40, QStringLiteral(R"({"id":"c6-id-40","external_reference_id":"c6-id-40"})"));
    registradaNoGerenciador(41, QStringLiteral(R"({"id":"c6-id-41","external_reference_id":"c6-id-41"})"));
    QString msg;
    int baixados = 0;
    // The last argument limits the write-off to one instalment; zero stands for the whole invoice.
    EXPECT_TRUE(modulo->BaixarBoletosDaFaturaNFe(60, QStringLiteral("NF-e 12"), msg, baixados, 41))
        << msg.toStdString();
    EXPECT_EQ(baixados, 1);
    EXPECT_EQ(status(40) + u'|' + status(41), QStringLiteral("REGISTRADO|BAIXADO"));
    EXPECT_TRUE(f->PedidosEm("PUT", "/v1/bank_slips/c6-id-40").isEmpty());
}

TEST_F(BaixaFatura, PedidoGravadoAntesESemResposta)
{
    registradaNoGerenciador(40, QStringLiteral(R"({"id":"c6-id-40","external_reference_id":"c6-id-40"})"));
    // The connection drops once, in the middle of the request, so it remains unknown whether the
    // bank carried out the write-off.
    f->Psp().Uma("PUT", "/v1/bank_slips/c6-id-40/cancel", PspFalso::Modo(RespostaRoteirizada::Resetar));
    QString msg;
    int baixados = 0;
    EXPECT_FALSE(modulo->BaixarBoletosDaFaturaNFe(60, QStringLiteral("NF-e 12"), msg, baixados, 0));
    EXPECT_EQ(msg, QStringLiteral("O banco não respondeu ao pedido de baixa do boleto da fatura."));
    // Read on another connection: the request was committed before it went.
    EXPECT_EQ(status(40), QStringLiteral("BAIXA PEDIDA"));
    EXPECT_EQ(texto(QStringLiteral("select PATH_PDF_BOLETO from NFE_FATURA where CODIGO = 40")),
              QStringLiteral("a.pdf"));
    // The next attempt takes it up.
    EXPECT_TRUE(modulo->BaixarBoletosDaFaturaNFe(60, QStringLiteral("NF-e 12"), msg, baixados, 0)) << msg.toStdString();
    EXPECT_EQ(status(40), QStringLiteral("BAIXADO"));
}

TEST_F(BaixaFatura, C6SemIdRecusado)
{
    // The stored answer has no id, so the charge cannot be addressed. This is noticed before
    // anything is sent or changed, and the message names the instalment concerned.
    registradaNoGerenciador(40, QStringLiteral("{}"));
    QString msg;
    int baixados = 0;
    EXPECT_FALSE(modulo->BaixarBoletosDaFaturaNFe(60, QStringLiteral("NF-e 12"), msg, baixados, 0));
    EXPECT_EQ(msg, MensagemSemIdDaCobranca(cobBancoC6, QStringLiteral("da parcela 001")));
    EXPECT_TRUE(f->Psp().Pedidos().isEmpty());
    EXPECT_EQ(status(40), QStringLiteral("REGISTRADO"));
}

// ------------------------------------------------------------------ an instalment's boleto through the NF-e's hooks

TEST_F(Fatura, ParcelaOnlineRegistradaRetomadaEMudada)
{
    BancoFalso cora(QStringLiteral("Cora"));
    online(cora, QStringLiteral("cobBancoCora"));
    // One answer is scripted, enough for the single registration this test allows.
    cora.Roteirizar(cora.Respostas(1));
    // The NF-e's hooks reach the billing module through this global, which merely borrows the
    // fixture's object.
    dtmCBR = modulo.get();
    QString pdf, motivo;
    ASSERT_TRUE(AoEmitirBoletoDaParcelaNFe(60, 40, true, pdf, motivo)) << motivo.toStdString();
    EXPECT_TRUE(QFileInfo(pdf).isFile());
    // Read without a condition, which works because the issue adds a single manager row. That row
    // links the instalment, its status and the PDF that was delivered.
    EXPECT_EQ(texto(QStringLiteral("select STATUS || '|' || FK_NFE_FATURA || '|' || PATH_PDF_BOLETO from "
                                   "BOLETO_GERENCIADOR")),
              QStringLiteral("REGISTRADO|40|") + pdf);
    EXPECT_EQ(cora.PedidosEm("POST", cora.CaminhoDoRegistro()).size(), 1);

    // The second time the registration is resumed, not sent again.
    ASSERT_TRUE(AoEmitirBoletoDaParcelaNFe(60, 40, true, pdf, motivo)) << motivo.toStdString();
    EXPECT_EQ(cora.PedidosEm("POST", cora.CaminhoDoRegistro()).size(), 1);
    EXPECT_EQ(linhas(QStringLiteral("BOLETO_GERENCIADOR")), 1);
    EXPECT_EQ(texto(QStringLiteral("select PATH_PDF_BOLETO from BOLETO_GERENCIADOR")), pdf);

    // A changed instalment: the operator is told, nothing produced.
    exec(QStringLiteral("update NFE_FATURA set VALOR = 51 where CODIGO = 40"));
    EXPECT_FALSE(AoEmitirBoletoDaParcelaNFe(60, 40, true, pdf, motivo));
    EXPECT_TRUE(pdf.isEmpty());
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_TRUE(avisos[0].startsWith(QStringLiteral("Boleto | A parcela mudou depois de o boleto ser registrado")))
        << avisos[0].toStdString();
}

TEST_F(Fatura, ParcelaSemRegistroOnlineEImpressao)
{
    dtmCBR = modulo.get();
    QString pdf, motivo;
    // With the online flag off the PDF is produced by the program and the manager row gets no
    // status, since no bank has registered it.
    ASSERT_TRUE(AoEmitirBoletoDaParcelaNFe(60, 40, false, pdf, motivo)) << motivo.toStdString();
    EXPECT_TRUE(QFileInfo(pdf).isFile());
    EXPECT_EQ(texto(QStringLiteral("select coalesce(STATUS, '-') || '|' || FK_NFE_FATURA from BOLETO_GERENCIADOR")),
              QStringLiteral("-|40"));

    // Printing a PDF bank's instalment opens the stored PDF; a missing one is named.
    config(QStringLiteral("TIPOCOBRANCA = 'cobBancoCora'"));
    EXPECT_TRUE(AoImprimirBoletoDaParcelaNFe(60, 40, pdf, motivo)) << motivo.toStdString();
    EXPECT_EQ(abertos, QStringList{pdf});
    // The result is still true although nothing was opened: the operator has already been told
    // about the missing file. The single entry in abertos is from the print before.
    EXPECT_TRUE(AoImprimirBoletoDaParcelaNFe(60, 40, pasta->arquivo(QStringLiteral("Boleto/sumiu.pdf")), motivo));
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_TRUE(avisos[0].startsWith(QStringLiteral("Boleto | O PDF do boleto não foi encontrado:\r\n")));
    EXPECT_EQ(abertos.size(), 1);
}

} // namespace
