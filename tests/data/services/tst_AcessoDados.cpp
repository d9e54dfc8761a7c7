// The login's reads and checks against an embedded database, without a screen.

#include "BancoDeTeste.h"
#include "ModuloDeTeste.h"
#include "data/services/uAcessoDados.h"
#include "data/module/uDados.h"
#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"

#include <algorithm>

using namespace kalvo;

namespace {

// Each test gets its own system folder and embedded database, and writes its rows over direto, a
// connection separate from the module's. Calling abrir() then opens the data module on the same
// database, and the access functions under test read through the global Dados that it leaves set.
// Rows are mostly inserted before abrir(); a test that changes them later has to close the
// module's dataset first. TearDown undoes all this in reverse, so the next test starts with Dados
// null.
class AcessoDados : public ::testing::Test {
protected:
    void SetUp() override
    {
        pasta = std::make_unique<teste::PastaDoSistema>();
        banco = std::make_unique<teste::BancoDeTeste>();
        direto.conectar(banco->parametros());
        // The spaces around the subtitle are deliberate: the phrases test expects them gone, as
        // "Frente de caixa".
        exec(QStringLiteral("insert into CONFIG (VERSAO, TITULO_SISTEMA, SUB_TITULO_SISTEMA, CONTATO, FONE1) "
                            "values (500, 'Kalvo', ' Frente de caixa ', 'Suporte Kalvo', '11987654321')"));
        // Screen 1 is the one whose view right lets a user in at the till. Screen 2 exists so that
        // a user can hold a right that does not count for entry.
        exec(QStringLiteral("insert into TELAS (CODIGO, TELA, NOME) values (1, 'MnKalvo', 'Kalvo')"));
        exec(QStringLiteral("insert into TELAS (CODIGO, TELA, NOME) values (2, 'MnTerminais', 'Central: este computador')"));
    }
    void TearDown() override
    {
        // The global is cleared before its object is destroyed, so it never dangles. The module
        // then goes while the database and folder it was opened on still exist.
        Dados = nullptr;
        dados.reset();
        direto.desconectar();
        banco.reset();
        pasta.reset();
    }

    void exec(const QString& sql) { teste::Executar(direto, sql); }
    db::Valor ler(const QString& sql) { return teste::Ler(direto, sql); }
    void empresa(int codigo, const QString& fantasia) { teste::InserirEmpresa(direto, codigo, fantasia); }
    // The defaults give an active user who is neither case-sensitive nor a supervisor, so a test
    // spells out only what departs from that.
    void usuario(int codigo, const QString& login, const QString& senha, const char* ativo = "S",
                 const char* caso = "N", const char* supervisor = "N")
    {
        teste::InserirUsuario(direto, codigo, login, senha, ativo, caso, supervisor);
    }
    void permissao(int usuario, int tela, const char* visualizar = "S") { teste::InserirPermissao(direto, usuario, tela, visualizar); }
    // Call it once the rows the module should find on opening are in place. The reference stays
    // valid until TearDown; most tests ignore it and go through Dados or dados.
    TDados& abrir()
    {
        dados = teste::AbrirModuloNoBanco(*pasta, banco->caminho(), modulo.ganchos());
        EXPECT_FALSE(dados->vFechaPrograma);
        return *dados;
    }
    // Returns the password as the table holds it, which is the form ConferirSenhaUsuario expects
    // as its second argument. It reads over direto, so it does not depend on the module's
    // connection.
    QString gravada(int codigo)
    {
        return ler(QStringLiteral("select SENHA from USUARIOS where CODIGO = %1").arg(codigo)).comoTexto();
    }

    std::unique_ptr<teste::PastaDoSistema> pasta;
    std::unique_ptr<teste::BancoDeTeste> banco;
    db::Conexao direto;
    // Supplies the hooks the module is opened with. It is declared before dados, so it outlives
    // the module even when members are destroyed in the default order.
    teste::Dialogos modulo;
    std::unique_ptr<TDados> dados;
};

// Reduces the options to code and text, keeping their order, so a whole list can be compared in
// one assertion.
std::vector<std::pair<int, QString>> Pares(const std::vector<TOpcaoAcesso>& opcoes)
{
    std::vector<std::pair<int, QString>> r;
    for (const auto& o : opcoes)
        r.emplace_back(o.Codigo, o.Texto);
    return r;
}

} // namespace

TEST_F(AcessoDados, SemOModuloNadaSeLeEOLoginFalhaComOTexto)
{
    ASSERT_EQ(Dados, nullptr);
    const TListasAcesso listas = LerListasAcesso();
    EXPECT_TRUE(listas.Empresas.empty());
    EXPECT_TRUE(listas.Usuarios.empty());
    // The two texts are equal, and the answer is still false: without the module not even an exact
    // match gets in.
    EXPECT_FALSE(ConferirSenhaUsuario(1, QStringLiteral("x"), QStringLiteral("x")));
    EXPECT_THROW(LerFrasesAcesso(), Exception);
    // A try block instead of EXPECT_THROW, because the message shown to the user is checked too.
    try {
        ConferirAcesso(1, QStringLiteral("1234"));
        ADD_FAILURE() << "sem o modulo o login entrou";
    } catch (const Exception& e) {
        EXPECT_EQ(MensagemDe(e), QStringLiteral("O sistema não está ligado ao banco de dados."));
    }
}

TEST_F(AcessoDados, EmpresasPeloNomeEUsuariosAtivos)
{
    empresa(1, QStringLiteral("Zeta Matriz"));
    empresa(2, QStringLiteral("Alfa Filial"));
    // Two users share the login JOAO. Only the active one, code 2, may be listed.
    usuario(1, QStringLiteral("JOAO"), QStringLiteral("velha"), "N");
    usuario(2, QStringLiteral("JOAO"), QStringLiteral("nova"));
    usuario(3, QStringLiteral("ANA"), QStringLiteral("1"));
    abrir();
    const TListasAcesso listas = LerListasAcesso();
    // Compared unsorted, since the order is part of the rule: Alfa, code 2, comes before Zeta,
    // code 1.
    EXPECT_EQ(Pares(listas.Empresas),
              (std::vector<std::pair<int, QString>>{{2, QStringLiteral("Alfa Filial")}, {1, QStringLiteral("Zeta Matriz")}}));
    auto usuarios = Pares(listas.Usuarios);
    // The order of the users is not asserted, so they are sorted by code before comparing.
    std::sort(usuarios.begin(), usuarios.end());
    EXPECT_EQ(usuarios, (std::vector<std::pair<int, QString>>{{2, QStringLiteral("JOAO")}, {3, QStringLiteral("ANA")}}));
}

TEST_F(AcessoDados, RegrasDoCasoDaSenha)
{
    usuario(1, QStringLiteral("MAIUSCULA"), QStringLiteral("SEGREDO"));
    usuario(2, QStringLiteral("SENSIVEL"), QStringLiteral("SEGREDO"), "S", "S");
    usuario(3, QStringLiteral("MISTA"), QStringLiteral("SeGrEdO"));
    usuario(4, QStringLiteral("MARCA_MINUSCULA"), QStringLiteral("SEGREDO"), "S", "s");
    abrir();
    struct Caso {
        int codigo;
        const char* digitada;
        bool entra;
    };
    // The typed text is accepted as it stands or, for a user not marked case-sensitive, in upper
    // case. So "segredo" becomes "SEGREDO" and opens user 1, but not user 3, whose stored
    // "SeGrEdO" matches neither form. The trailing space in the last case is not trimmed away.
    const Caso casos[] = {
        {1, "SEGREDO", true},  {1, "segredo", true},  {1, "SeGrEdO", true}, // scrambled from upper case
        {2, "SEGREDO", true},  {2, "segredo", false},                       // case-sensitive
        {3, "SeGrEdO", true},  {3, "segredo", false}, {3, "SEGREDO", false}, // stored mixed: only as typed
        {4, "segredo", false},                                               // the mark read trimmed, upper case
        {1, "", false},        {1, "SEGREDO ", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.codigo) + " " + c.digitada);
        EXPECT_EQ(ConferirSenhaUsuario(c.codigo, gravada(c.codigo), QString::fromLatin1(c.digitada)), c.entra);
    }
}

TEST_F(AcessoDados, MarcaDoCasoQueNaoSeLeValeComoNaoSensivel)
{
    // Marked case-sensitive on purpose: with a readable mark "segredo" would be refused, so its
    // acceptance below shows that the failed reading counts as not sensitive.
    usuario(1, QStringLiteral("CAIXA"), QStringLiteral("SEGREDO"), "S", "S");
    abrir();
    const QString senha = gravada(1);
    dados->Conexao().desconectar();
    // The exact text needs no database; the upper-case one falls back after the logged failure.
    dados->Conexao().definirReconexaoAutomatica(false);
    dados->Conexao().definirConexaoAutomatica(false); // the module connects on demand otherwise
    EXPECT_TRUE(ConferirSenhaUsuario(1, senha, QStringLiteral("SEGREDO")));
    EXPECT_TRUE(ConferirSenhaUsuario(1, senha, QStringLiteral("segredo")));
    // One line, not two: the exact match returned before the mark was needed, so only the second
    // call tried to read it.
    EXPECT_EQ(teste::LinhasDoLog(QStringLiteral("Acesso"), QStringLiteral("Nao consegui ler a marca do caso da senha")), 1);
}

TEST_F(AcessoDados, OLoginConfereSenhaAntesDoDireitoDoCaixa)
{
    usuario(1, QStringLiteral("CAIXA"), QStringLiteral("1234"));
    usuario(2, QStringLiteral("ESTOQUE"), QStringLiteral("1234"));
    usuario(3, QStringLiteral("VER_N"), QStringLiteral("1234"));
    usuario(4, QStringLiteral("INATIVO"), QStringLiteral("1234"), "N");
    // The supervisor also receives the right to screen 1 below, so this case does not show that
    // supervision alone opens the till.
    usuario(5, QStringLiteral("CHEFE"), QStringLiteral("4321"), "S", "N", "S");
    usuario(6, QStringLiteral("NOVO"), QStringLiteral("1234"));
    permissao(1, 1);
    permissao(2, 2); // may register computers, not sell
    permissao(3, 1, "N");
    permissao(4, 1);
    permissao(5, 1);
    abrir();
    struct Caso {
        int codigo;
        const char* digitada;
        TResultadoAcesso resultado;
        const char* login;
        bool supervisor;
    };
    // The cases fix the order of the checks: a code of zero or less, then a missing or inactive
    // user, then the password, then the right to screen 1. User 2 lacks the right, yet "errada"
    // reports the wrong password. The login is filled in as soon as an active user is found, even
    // when entry is refused.
    const Caso casos[] = {
        {0, "1234", raSemUsuario, "", false},
        {-1, "1234", raSemUsuario, "", false},
        {1, "1234", raEntra, "CAIXA", false},
        {1, "4321", raSenhaIncorreta, "CAIXA", false},
        {2, "1234", raNaoECaixa, "ESTOQUE", false},
        {2, "errada", raSenhaIncorreta, "ESTOQUE", false}, // the wrong password is told first
        {3, "1234", raNaoECaixa, "VER_N", false},
        {6, "1234", raNaoECaixa, "NOVO", false},            // no permission row at all
        {4, "1234", raNaoEncontrado, "", false},            // inactive, whatever its rights
        {99, "1234", raNaoEncontrado, "", false},
        {5, "4321", raEntra, "CHEFE", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.codigo) + " " + c.digitada);
        const TConferenciaAcesso r = ConferirAcesso(c.codigo, QString::fromLatin1(c.digitada));
        EXPECT_EQ(r.Resultado, c.resultado);
        EXPECT_EQ(r.Login, QString::fromLatin1(c.login));
        EXPECT_EQ(r.Supervisor, c.supervisor);
        // The code is compared only where a user was found; for the other two results the test
        // makes no demand on it.
        if (c.resultado != raSemUsuario && c.resultado != raNaoEncontrado)
            EXPECT_EQ(r.Codigo, c.codigo);
    }
}

// The rights to register products and people come with the login from the "include" right of
// a screen that opens the registry; being a supervisor frees nothing by itself.
TEST_F(AcessoDados, DireitosDeCadastrarNoLogin)
{
    // The registry's name goes into GRUPO while TELA holds a different one, so the right has to be
    // found through the group.
    exec(QStringLiteral("insert into TELAS (CODIGO, TELA, GRUPO, NOME) values (3, 'MnProduto', '%1', 'Produtos')")
             .arg(TelaDoCadastroDeProduto()));
    exec(QStringLiteral("insert into TELAS (CODIGO, TELA, GRUPO, NOME) values (4, 'MnCliente', '%1', 'Clientes')")
             .arg(TelaDoCadastroDePessoa()));
    struct Caso {
        int codigo;
        const char* produto; // INCLUIR on the product screen, or no row
        const char* pessoa;
        bool supervisor;
        bool liberaProduto, liberaPessoa;
    };
    const Caso casos[] = {
        {1, "S", "S", false, true, true},
        {2, "S", nullptr, false, true, false},
        {3, "N", "S", false, false, true},
        {4, nullptr, nullptr, true, false, false},
    };
    for (const auto& c : casos) {
        usuario(c.codigo, QStringLiteral("U%1").arg(c.codigo), QStringLiteral("1234"), "S", "N",
                c.supervisor ? "S" : "N");
        // Everyone may enter the till, so the cases differ only in the registration rights and the
        // supervisor mark.
        permissao(c.codigo, 1);
        // A null leaves the permission row out altogether, which is distinct from a row holding
        // 'N'. VISUALIZAR is always 'S' here, so INCLUIR alone decides: user 3 can view products
        // but not register them.
        for (auto [tela, incluir] : {std::pair{3, c.produto}, std::pair{4, c.pessoa}})
            if (incluir)
                exec(QStringLiteral("insert into PEMISSOES (FKUSUARIO, FKTELA, VISUALIZAR, INCLUIR) values (%1, %2, "
                                    "'S', '%3')")
                         .arg(c.codigo)
                         .arg(tela)
                         .arg(QLatin1String(incluir)));
    }
    abrir();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo);
        const TConferenciaAcesso r = ConferirAcesso(c.codigo, QStringLiteral("1234"));
        // An assertion that ends the test, since the two rights are only worth comparing after a
        // successful entry.
        ASSERT_EQ(r.Resultado, raEntra);
        EXPECT_EQ(r.LiberaProduto, c.liberaProduto);
        EXPECT_EQ(r.LiberaPessoa, c.liberaPessoa);
    }
}

TEST_F(AcessoDados, FrasesDaMarcaAparadasComOTituloNaFaltaDoSubtitulo)
{
    abrir();
    struct Caso {
        const char* atualizar;
        const char* frase;
        const char* autor;
        const char* fone;
    };
    // The updates accumulate. The third case sets only the two titles to null, so it still expects
    // the empty contact and the trimmed phone left by the second. A subtitle of blanks counts as
    // missing, which is why the second case shows "Loja X".
    const Caso casos[] = {
        {"", "Frente de caixa", "Suporte Kalvo", "11987654321"},
        {"SUB_TITULO_SISTEMA = '  ', TITULO_SISTEMA = ' Loja X ', CONTATO = null, FONE1 = ' (11) 3256-7890 '",
         "Loja X", "", "(11) 3256-7890"},
        {"SUB_TITULO_SISTEMA = null, TITULO_SISTEMA = null", "", "", "(11) 3256-7890"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.atualizar);
        if (*c.atualizar)
            exec(QStringLiteral("update CONFIG set ") + QString::fromLatin1(c.atualizar));
        // Closing the parameter dataset makes the next reading open it again and pick up the row
        // just changed over direto.
        Dados->qryParametro().fechar();
        const TFrasesAcesso f = LerFrasesAcesso();
        EXPECT_EQ(f.Frase, QString::fromLatin1(c.frase));
        EXPECT_EQ(f.Autor, QString::fromLatin1(c.autor));
        EXPECT_EQ(f.Fone, QString::fromLatin1(c.fone));
    }
}

TEST_F(AcessoDados, EmpresaETerminalNosConjuntosDoModulo)
{
    // The company dataset stands on code 1 when it opens.
    empresa(1, QStringLiteral("Zeta Matriz"));
    empresa(2, QStringLiteral("Alfa Filial"));
    exec(QStringLiteral("insert into VENDAS_TERMINAIS (NOME, EMPRESA) values ('CAIXA-01', 1)"));
    abrir();
    // Code 2 comes first because the dataset already stands on 1, where a call that did nothing
    // would pass. Going back to 1 then checks a move in the other direction.
    PosicionarEmpresaDoAcesso(2);
    EXPECT_EQ(Dados->qryEmpresa().campo(QStringLiteral("CODIGO")).comoInteiro(), 2);
    PosicionarEmpresaDoAcesso(1);
    EXPECT_EQ(Dados->qryEmpresa().campo(QStringLiteral("CODIGO")).comoInteiro(), 1);

    // The unknown name is tried first, so the check on qryTerminal afterwards sees the row left by
    // the successful search.
    EXPECT_FALSE(ComputadorCadastrado(QStringLiteral("CAIXA-02")));
    EXPECT_TRUE(ComputadorCadastrado(QStringLiteral("CAIXA-01")));
    EXPECT_EQ(Dados->qryTerminal().campo(QStringLiteral("NOME")).comoTexto(), QStringLiteral("CAIXA-01"));
}
