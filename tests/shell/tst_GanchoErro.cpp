/*
 * Checks what the operator sees and what the log files keep when a failure escapes an event
 * handler, a text validator or program start. FalharNumEvento throws from a timer event, so the
 * exception travels through the message loop, while a Responder reads the dialog that follows and
 * closes it. The tests then compare the dialog's title, type and text, and read back the logs
 * found under Dia(). The closing tests call the classification and context functions directly,
 * with no dialog involved.
 */
#include "ApoioDialogo.h"

#include "platform/db/ErroBanco.h"
#include "shell/uGanchoErro.h"
#include "shell/uRelatorioExcecao.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

#include <functional>
#include <new>
#include <stdexcept>

namespace kalvo::teste {
namespace {

// Named as the data-access engine's classes are: technical by its name alone.
class EFDQueryError : public Exception {
public:
    using Exception::Exception;
};

// What the operator saw of a failure raised in an event.
struct Visto {
    // Stays false when no dialog came up; the other fields then hold only their defaults and say
    // nothing about the failure.
    bool mostrou = false;
    QString titulo;
    QString texto;
    TTipoDialogo tipo = tdInfo;
};

using Gancho = DialogoTeste;

// Raises from inside an event of the message loop, as a click handler would, and waits
// until the loop has dealt with it.
Visto FalharNumEvento(std::function<void()> falha)
{
    Visto v;
    // Must be in place before the loop runs: the dialog is handled inside the failing event, and
    // reject() is what lets that event finish.
    Responder r([&](TFormDialogo* f) {
        v.mostrou = true;
        v.tipo = f->Tipo();
        v.titulo = f->findChild<QLabel*>(QStringLiteral("rotuloTitulo"))->text();
        v.texto = f->findChild<QLabel*>(QStringLiteral("rotuloTexto"))->text();
        f->reject();
    });
    bool rodou = false;
    // The timer only queues the call. The throw happens once qWaitFor below runs the loop, so it
    // goes through event dispatch instead of straight up to the test.
    QTimer::singleShot(0, qApp, [&] {
        // Set before the throw, because nothing after falha() runs and the wait would otherwise
        // last the full 5 seconds.
        rodou = true;
        falha();
    });
    // The hook handles the failure (dialog included) before the event returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rodou; }, 5000));
    return v;
}

TEST_F(Gancho, ComoCadaFalhaAparece)
{
    struct Caso {
        const char* nome;
        std::function<void()> falha;
        bool mostra;
        const char* titulo;
        TTipoDialogo tipo;
        const char* texto;
    };
    // Wording and class decide together. "Informe..." in a plain Exception is a refusal, shown as
    // a tdAviso notice with its outer blanks trimmed; the same word in an EFDQueryError is a
    // "Falha". "Impressora desligada" is not technical, but does not read as a refusal either, so
    // it is a "Falha" too. An empty message is replaced by a sentence naming the class, and a
    // thrown int, having no class to name, gets EFalhaDesconhecida.
    const Caso casos[] = {
        {"refusal", [] { throw Exception(QStringLiteral("  Informe o cliente da venda.  ")); }, true,
         "Não permitido", tdAviso, "Informe o cliente da venda."},
        {"refusal by the engine's class name", [] { throw EFDQueryError(QStringLiteral("Informe o cliente")); }, true,
         "Falha", tdErro, "Informe o cliente"},
        {"database failure", [] { throw db::ErroBanco(QStringLiteral("já existe chave"), {335544665}); }, true, "Falha",
         tdErro, "já existe chave"},
        {"plain failure", [] { throw Exception(QStringLiteral("Impressora desligada")); }, true, "Falha", tdErro,
         "Impressora desligada"},
        {"no message", [] { throw Exception(QString()); }, true, "Falha", tdErro,
         "Ocorreu uma falha sem descrição (Exception)."},
        {"out of memory", [] { throw std::bad_alloc(); }, true, "Falha", tdErro, "std::bad_alloc"},
        {"not a std exception", [] { throw 42; }, true, "Falha", tdErro,
         "Ocorreu uma falha sem descrição (EFalhaDesconhecida)."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Visto v = FalharNumEvento(c.falha);
        EXPECT_EQ(v.mostrou, c.mostra);
        EXPECT_EQ(v.titulo, QString::fromUtf8(c.titulo));
        EXPECT_EQ(v.tipo, c.tipo);
        EXPECT_EQ(v.texto, QString::fromUtf8(c.texto));
    }
}

TEST_F(Gancho, AbortNaoDeixaRastro)
{
    // EAbort is the silent way out: no dialog, and the log files are not even created.
    const Visto v = FalharNumEvento([] { throw EAbort(); });
    EXPECT_FALSE(v.mostrou);
    EXPECT_FALSE(QFile::exists(Dia() + QStringLiteral("Sistema.log")));
    EXPECT_FALSE(QFile::exists(Dia() + QStringLiteral("Excecoes.log")));
    EXPECT_FALSE(QFile::exists(Dia() + QStringLiteral("Tela.log")));
}

TEST_F(Gancho, RelatorioPelosGanchosInstalados)
{
    QWidget tela;
    tela.setObjectName(QStringLiteral("frmTeste"));
    auto* campo = new QLineEdit(&tela);
    campo->setObjectName(QStringLiteral("edtCliente"));
    tela.show();
    tela.activateWindow();
    // The window has to be active before setFocus(), or the field would not be the application's
    // focus widget and the report would have no campo to name.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tela));
    campo->setFocus();
    {
        // Sets the screen name the report prints as montando=. The inner block ends its life
        // before the check below, which expects the name to be cleared again.
        TMontandoTela montando(QStringLiteral("Forma de Pagamento"));
        FalharNumEvento([] { throw Exception(QStringLiteral("Valor inválido")); });
    }
    EXPECT_TRUE(TelaEmMontagem.isEmpty());

    const QStringList sistema = Linhas(Dia() + QStringLiteral("Sistema.log"));
    ASSERT_EQ(sistema.size(), 1);
    // Skips the first 24 characters, which come before the level, so the comparison does not
    // depend on them.
    EXPECT_EQ(sistema[0].mid(24), QStringLiteral("[ERRO ] u=0 e=0 | excecao nao tratada | Exception: Valor inválido"));

    const QStringList excecoes = Linhas(Dia() + QStringLiteral("Excecoes.log"));
    ASSERT_EQ(excecoes.size(), 1);
    // Addresses, offset and stack differ between builds and runs, so only their hexadecimal shape
    // is matched, with at least one stack entry. The screen appears by class (QWidget, not
    // frmTeste), the field by object name and class.
    const QRegularExpression forma(QStringLiteral(
        R"(^\[ERRO \] u=0 e=0 \| gancho \| Exception: Valor inválido \| em 0x[0-9a-f]+ \(offset [0-9a-f]+\) )"
        R"(\| tela=QWidget campo=edtCliente \(QLineEdit\) montando=Forma de Pagamento \| pilha: [0-9a-f]+(,[0-9a-f]+)*$)"));
    EXPECT_TRUE(forma.match(excecoes[0].mid(24)).hasMatch()) << excecoes[0].toStdString();

    // The dialog that followed is in the screen log.
    EXPECT_EQ(UltimaTela(), QStringLiteral("[ERRO ] u=0 e=0 | Falha | Valor inválido"));
}

TEST_F(Gancho, ValidadorQueFalhaEnquantoDigita)
{
    QString titulo;
    // Two dialogs are open at once here, so each responder filters by type: this one answers only
    // the error, the next only the input dialog.
    Responder erro(
        [&](TFormDialogo* f) {
            titulo = f->findChild<QLabel*>(QStringLiteral("rotuloTitulo"))->text();
            f->reject();
        },
        [](TFormDialogo* f) { return f->Tipo() == tdErro; });
    bool seguiuAberto = false;
    Responder pergunta(
        [&](TFormDialogo* f) {
            Digitar(f, QStringLiteral("x")); // the failure is shown while the input dialog waits
            // Read after the error dialog has been dismissed, to show that the validator's
            // exception did not close the input dialog. Escape then cancels it, which is why
            // PedirTexto returns false.
            seguiuAberto = f->isVisible();
            Tecla(f, Qt::Key_Escape);
        },
        [](TFormDialogo* f) { return f->Tipo() == tdPergunta; });
    TOpcoesPedirTexto opcoes;
    opcoes.validar = [](const QString& texto, TEstadoCampo&) {
        if (texto == QLatin1String("x"))
            throw Exception(QStringLiteral("Validador quebrou"));
    };
    QString valor;
    EXPECT_FALSE(PedirTexto(QStringLiteral("Motivo"), QStringLiteral("Digite"), valor, opcoes));
    EXPECT_EQ(titulo, QStringLiteral("Falha"));
    EXPECT_TRUE(seguiuAberto);
    EXPECT_EQ(Linhas(Dia() + QStringLiteral("Excecoes.log")).size(), 1);
}

TEST_F(Gancho, FalhaNaPartidaRegistraEMostra)
{
    QString titulo, texto;
    Responder r([&](TFormDialogo* f) {
        titulo = f->findChild<QLabel*>(QStringLiteral("rotuloTitulo"))->text();
        texto = f->findChild<QLabel*>(QStringLiteral("rotuloTexto"))->text();
        f->reject();
    });
    // The return value is 1, and the failure is both shown and logged although no event loop hook
    // takes part.
    EXPECT_EQ(FalhaNaPartida(Exception(QStringLiteral("Banco ausente"))), 1);
    EXPECT_EQ(titulo, QStringLiteral("Falha"));
    EXPECT_EQ(texto, QStringLiteral("Banco ausente"));
    const QStringList sistema = Linhas(Dia() + QStringLiteral("Sistema.log"));
    ASSERT_EQ(sistema.size(), 1);
    EXPECT_EQ(sistema[0].mid(24), QStringLiteral("[ERRO ] u=0 e=0 | falha na partida | Exception: Banco ausente"));
    const QStringList excecoes = Linhas(Dia() + QStringLiteral("Excecoes.log"));
    ASSERT_EQ(excecoes.size(), 1);
    EXPECT_TRUE(excecoes[0].contains(QStringLiteral("| partida | Exception: Banco ausente | em ")));
}

TEST(Classificacao, FalhaTecnica)
{
    // Database errors, std::bad_alloc and std::out_of_range count as technical by type,
    // EFDQueryError by its class name. A plain Exception and std::runtime_error do not.
    EXPECT_TRUE(EhFalhaTecnica(db::ErroBanco(QStringLiteral("x"), {})));
    EXPECT_TRUE(EhFalhaTecnica(db::ErroUsoBanco(QStringLiteral("x"))));
    EXPECT_TRUE(EhFalhaTecnica(std::bad_alloc()));
    EXPECT_TRUE(EhFalhaTecnica(std::out_of_range("x")));
    EXPECT_TRUE(EhFalhaTecnica(EFDQueryError(QStringLiteral("x"))));
    EXPECT_FALSE(EhFalhaTecnica(Exception(QStringLiteral("x"))));
    EXPECT_FALSE(EhFalhaTecnica(std::runtime_error("x")));
}

TEST(Classificacao, PareceRecusa)
{
    // Case and accents do not matter: "NAO PERMITIDO" matches as well as "Não pode excluir".
    for (const char* t : {"Não pode excluir", "NAO PERMITIDO", "O caixa já está aberto", "Selecione um item",
                          "Campo obrigatório", "existem itens"})
        EXPECT_TRUE(PareceRecusa(QString::fromUtf8(t))) << t;
    // "existemitens" fails where "existem itens" passes, so a key word must stand as a whole word.
    // Empty text is not a refusal.
    for (const char* t : {"Falha de rede", "existemitens", "Tempo esgotado", ""})
        EXPECT_FALSE(PareceRecusa(QString::fromUtf8(t))) << t;
}

TEST(Relatorio, ContextoSemTela)
{
    // With no active window or focused field, both parts are a dash instead of being left out.
    EXPECT_EQ(ContextoDaTela(), QStringLiteral("tela=- campo=-"));
    EXPECT_EQ(NomeDaClasse(std::runtime_error("x")), QStringLiteral("runtime_error"));
    EXPECT_EQ(EnderecoNoModulo(nullptr), QStringLiteral("0x0")) << "outside the program: no offset";
    const QString nosso = EnderecoNoModulo(reinterpret_cast<const void*>(&EhFalhaTecnica));
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^0x[0-9a-f]+ \(offset [0-9a-f]+\)$)")).match(nosso).hasMatch())
        << nosso.toStdString();
    // Code of a library that is not ours has no offset, however the program is linked.
    const QString alheio = EnderecoNoModulo(reinterpret_cast<const void*>(&qVersion));
    EXPECT_FALSE(alheio.contains(QStringLiteral("offset"))) << alheio.toStdString();
}

} // namespace
} // namespace kalvo::teste
