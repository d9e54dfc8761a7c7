// The delivery customer over a store database: the phone search over the four columns, the
// ambiguous list, the customer's order of this register loaded or a new one made, the checks
// before the quick registration and its refusal on the copy.
#include "BancoDeTeste.h"
#include "CaixaDeTeste.h"
#include "ModuloDeTeste.h"
#include "TelaDeVendaDeTeste.h"
#include "base/Excecoes.h"
#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"
#include "sale/uClienteDoDelivery.h"
#include "sale/uVendaKalvo.h"

#include <QtCore/qnamespace.h>

using namespace kalvo;

namespace {

QString T(const char* s)
{
    return QString::fromUtf8(s);
}

enum : int { kCaixa = 4, kOutroCaixa = 8, kLote = 9, kUsuario = 10, kPadrao = 1 };

// The delivery panel as texts.
struct PainelDeTeste : ITelaDoDelivery {
    QString fone, cliente, endereco;
    bool lista = false, timer = false, abaDelivery = true;
    int focosFone = 0, focosProduto = 0, buscasPelaMudanca = 0;
    std::vector<std::pair<QString, QString>> avisos;

    QString Fone() const override { return fone; }
    // Sets the text without counting as a change, unlike LimparFone.
    void DefinirFoneSemBusca(const QString& f) override { fone = f; }
    void LimparFone() override
    {
        fone.clear();
        ++buscasPelaMudanca;
    }
    void MostrarPainel(const TPainelDoCliente& p) override
    {
        cliente = p.cliente;
        endereco = p.endereco;
    }
    void MostrarListaDeClientes(bool m) override { lista = m; }
    bool ListaVisivel() const override { return lista; }
    void PararTimer() override { timer = false; }
    void FocarFone() override { ++focosFone; }
    void FocarProduto() override { ++focosProduto; }
    bool AbaDeliveryAtiva() const override { return abaDelivery; }
    void MostrarAviso(const QString& t, const QString& x) override { avisos.emplace_back(t, x); }
};

// Runs the delivery customer against a real database with a fake panel and fake registration
// hooks. The data offers two people: the final consumer, code 1, which is the default customer,
// and ANA, code 20, whose mobile is (21) 99999-0000.
class ClienteDoDelivery : public ::testing::Test {
protected:
    void SetUp() override
    {
        pasta = std::make_unique<teste::PastaDoSistema>();
        banco = std::make_unique<teste::BancoDeTeste>();
        direto.conectar(banco->parametros());
        const char* base[] = {
            "insert into EMPRESA (CODIGO, FANTASIA, RAZAO) values (1, 'Loja', 'Loja LTDA')",
            "insert into VENDAS_PARAMETROS (EMPRESA, CLIENTE_PADRAO, VENDEDOR_PADRAO) values (1, 1, 1)",
            "insert into USUARIOS (CODIGO, LOGIN) values (10, 'ANA')",
            "insert into PESSOA (CODIGO, RAZAO, FANTASIA) values (1, 'CONSUMIDOR FINAL', 'CONSUMIDOR FINAL')",
            "insert into PESSOA (CODIGO, RAZAO, FANTASIA, ENDERECO, NUMERO, BAIRRO, CELULAR1) "
            "values (20, 'ANA SOUZA', 'ANA', 'RUA A', '10', 'CENTRO', '(21) 99999-0000')",
        };
        for (const char* s : base)
            teste::Executar(direto, T(s));
        dados = teste::AbrirModuloNoBanco(*pasta, banco->caminho(), dialogos.ganchos());
        ASSERT_FALSE(dados->vFechaPrograma);
        teste::FazerDoModuloUmCaixa(*dados, kCaixa, kLote, kUsuario);
        dados->FTIpoKalvo = kModoDelivery;
        // A supervisor by default, so the customer shortcut is not held up by an authorisation;
        // CtrlCPedeOSupervisor turns this off.
        dados->eSupervisor = true;
        tela.pagina = TPaginaVenda::Delivery;
        venda = std::make_unique<TVendaKalvo>(tela);
        // The read transaction has to exist before it is handed to the customer object on the next
        // line.
        dados->GarantirTransacaoLeitura();
        cliente = std::make_unique<TClienteDoDelivery>(painel, *venda, dados->TransacaoLeitura());
        // The hooks are global, so they start empty here and are emptied again in TearDown, before
        // the fixture they refer to is gone.
        LigacoesClienteDoDelivery() = {};
        // Replaces the quick registration window: it records the code and mobile it was opened
        // with, and aoCadastrar can then write the person as the window would.
        LigacoesClienteDoDelivery().CadastroRapido = [this](int codigo, const QString& celular) {
            cadastros.push_back({codigo, celular});
            if (aoCadastrar)
                aoCadastrar(codigo, celular);
        };
    }
    void TearDown() override
    {
        LigacoesClienteDoDelivery() = {};
        // The reverse of the creation order: the customer refers to the sale, and both work on the
        // module. The global pointer is cleared before the module dies, and the direct connection
        // closes before the database is removed.
        cliente.reset();
        venda.reset();
        Dados = nullptr;
        dados.reset();
        direto.desconectar();
        banco.reset();
        pasta.reset();
    }
    // Puts the phone in the column named by the caller. The commit at the end lets the module's
    // next read see the new row.
    void Pessoa(int codigo, const char* nome, const char* coluna, const char* fone)
    {
        teste::Executar(direto, T("insert into PESSOA (CODIGO, RAZAO, FANTASIA, %1) values (%2, '%3', '%3', '%4')")
                                    .arg(T(coluna))
                                    .arg(codigo)
                                    .arg(T(nome), T(fone)));
        Dados->ComitarConexao();
    }
    // Writes an open sale (X) directly, with the screen and register chosen by the caller; those
    // two decide whether the delivery takes it as its own.
    void VendaAberta(int codigo, const char* modo, int caixa, int pessoa)
    {
        teste::Executar(direto, T("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, SITUACAO, TELA, FK_CAIXA, FK_USUARIO, "
                                  "ID_CLIENTE, TIPO) values (%1, 1, 'X', '%2', %3, 10, %4, 'D')")
                                    .arg(codigo)
                                    .arg(T(modo))
                                    .arg(caixa)
                                    .arg(pessoa));
        Dados->ComitarConexao();
    }
    // Read through the separate connection, so a value seen here is one the module has already
    // committed.
    db::Valor Coluna(qint64 venda_, const char* coluna)
    {
        return teste::Ler(direto, T("select %1 from VENDAS_MASTER where CODIGO = %2").arg(T(coluna)).arg(venda_));
    }
    // Types the phone and leaves the field at once, with no timer in between.
    void Sair(const char* fone)
    {
        painel.fone = T(fone);
        cliente->edtFoneExit();
    }
    // The search dataset is open only after a search, so this tells "searched and found nobody"
    // from "did not search".
    bool Buscou() const { return cliente->qryBuscaFone().ativo(); }

    std::unique_ptr<teste::PastaDoSistema> pasta;
    std::unique_ptr<teste::BancoDeTeste> banco;
    db::Conexao direto;
    teste::Dialogos dialogos;
    std::unique_ptr<TDados> dados;
    teste::TelaDeVendaDeTeste tela;
    PainelDeTeste painel;
    std::unique_ptr<TVendaKalvo> venda;
    std::unique_ptr<TClienteDoDelivery> cliente;
    std::vector<std::pair<int, QString>> cadastros;
    std::function<void(int, const QString&)> aoCadastrar;
};

} // namespace

TEST_F(ClienteDoDelivery, OTimerBuscaAPartirDoQuartoDigito)
{
    struct Caso {
        const char* fone;
        bool lista;
    };
    // From four digits the list shows, even when nobody has them.
    const Caso casos[] = {{"119", false}, {"(55) 1", false}, {"1199", true}, {"0000", true}};
    // Digits count, not characters: "(55) 1" has six characters but three digits, so it is treated
    // like "119".
    for (const auto& c : casos) {
        SCOPED_TRACE(c.fone);
        painel.fone = T(c.fone);
        // The list starts in the opposite state, so a timer that leaves it alone fails the case.
        painel.lista = !c.lista;
        painel.timer = true;
        cliente->timerBuscaFoneTimer();
        EXPECT_FALSE(painel.timer);
        EXPECT_EQ(painel.lista, c.lista);
        EXPECT_EQ(Buscou(), c.lista);
    }
    // A customer with the digits is the list's row.
    painel.fone = T("9999");
    cliente->timerBuscaFoneTimer();
    ASSERT_EQ(cliente->qryBuscaFone().quantidade(), 1);
    EXPECT_EQ(cliente->qryBuscaFone().campo(QStringLiteral("CODIGO")).comoInteiro(), 20);
}

TEST_F(ClienteDoDelivery, ONumeroEmQualquerColunaEFormato)
{
    struct Caso {
        const char *coluna, *guardado;
    };
    // The typed digits are 11987654321. The stored ones differ in punctuation, may lack the area
    // code (987654321) or carry the country code (5511987654321), so neither the texts nor the
    // whole digit strings can be compared for equality.
    const Caso casos[] = {
        {"CELULAR1", "(11) 9 8765-4321"},    {"CELULAR2", "11 98765.4321"},  {"FONE1", "987654321"},
        {"WHATSAPP", "+55 (11) 98765-4321"}, {"CELULAR1", "11-9-8765-4321"},
    };
    int codigo = 100;
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.coluna << " " << c.guardado);
        // Removes the person of the previous case, who has the same number and would make two
        // rows. Codes 1 and 20 stay.
        teste::Executar(direto, T("delete from PESSOA where CODIGO >= 100"));
        Pessoa(++codigo, "BETO", c.coluna, c.guardado);
        painel.fone = T("(11) 9 8765-4321");
        cliente->BuscarClientePorFone();
        ASSERT_EQ(cliente->qryBuscaFone().quantidade(), 1);
        EXPECT_EQ(cliente->qryBuscaFone().campo(QStringLiteral("CODIGO")).comoInteiro(), codigo);
    }
    // FONE2 is not among the searched columns.
    teste::Executar(direto, T("delete from PESSOA where CODIGO >= 100"));
    // The stored number is complete and the typed one is still in the panel, so only the column
    // can keep this person from being found.
    Pessoa(200, "BETO", "FONE2", "11987654321");
    cliente->BuscarClientePorFone();
    EXPECT_TRUE(cliente->qryBuscaFone().vazio());
}

TEST_F(ClienteDoDelivery, SairComSeteDigitosNaoBuscaComOitoBusca)
{
    // Too short to search: leaving the field is silent and does not open the registration either.
    Sair("9999000");
    EXPECT_FALSE(Buscou());
    EXPECT_TRUE(cadastros.empty());
    // Eight digits match the end of ANA's 21999990000, without area code or leading 9. She is the
    // only match, so she goes straight into the sale.
    Sair("99990000");
    EXPECT_TRUE(Buscou());
    EXPECT_EQ(venda->qryVenda().campo(QStringLiteral("ID_CLIENTE")).comoInteiro(), 20);
    EXPECT_EQ(painel.cliente, T("ANA SOUZA"));
    EXPECT_EQ(painel.endereco, T("RUA A, 10  ·  CENTRO"));
}

TEST_F(ClienteDoDelivery, DoisClientesComONumeroMostramALista)
{
    // The same digits as ANA's, in another column and format, so one number now belongs to two
    // people.
    Pessoa(30, "CARLA", "CELULAR2", "21 99999 0000");
    Sair("21999990000");
    EXPECT_TRUE(painel.lista);
    EXPECT_EQ(painel.cliente, T("Mais de um cliente com este número"));
    EXPECT_EQ(painel.endereco, T("Escolha na lista (duplo clique) antes de lançar"));
    EXPECT_EQ(venda->VendaCarregada(), 0); // nothing loaded while it is ambiguous
    // Down moves to the second row (by name: ANA, CARLA); Enter picks it.
    EXPECT_TRUE(cliente->edtFoneKeyDown(Qt::Key_Down));
    // Confirms the highlighted row as the operator would, with the phone field still in use.
    cliente->Enter();
    EXPECT_FALSE(painel.lista);
    EXPECT_EQ(painel.fone, T("21999990000")); // CARLA has no CELULAR1: the phone stays
    const qint64 pedido = venda->VendaCarregada();
    ASSERT_GT(pedido, 0);
    EXPECT_EQ(Coluna(pedido, "ID_CLIENTE").comoInteiro(), 30);
    EXPECT_EQ(Coluna(pedido, "TELA").comoTexto(), T("DELIVERY"));
    // The exit that follows the pick does not search again.
    painel.fone = T("21999990000");
    // Picking from the list moves the focus, so the field's exit runs as well. Searching again
    // would find both customers and bring the list back over the choice.
    cliente->edtFoneExit();
    // The mark left by the pick is used up by this one exit.
    EXPECT_FALSE(cliente->ClienteEscolhido());
    EXPECT_EQ(venda->VendaCarregada(), pedido);
    EXPECT_EQ(painel.cliente, T("CARLA"));
    EXPECT_FALSE(painel.lista);
    // Escolher takes the row's mobile into the field, its last 11 digits.
    cliente->BuscarClientePorFone();
    painel.lista = true;
    // The pick replaces the customer of the sale on screen: the field gets (21) 99999-0000 as
    // 21999990000, and the sale goes from CARLA to ANA.
    cliente->EscolherClienteDaLista(); // first row: ANA
    EXPECT_EQ(painel.fone, T("21999990000"));
    EXPECT_EQ(Coluna(venda->VendaCarregada(), "ID_CLIENTE").comoInteiro(), 20);
}

TEST_F(ClienteDoDelivery, OPedidoDoClienteEDoDeliveryDesteCaixa)
{
    struct Caso {
        const char* nome;
        const char* modo;
        int caixa;
        bool carrega;
    };
    const Caso casos[] = {
        {"venda do balcao", "KALVO", kCaixa, false},
        {"pedido de outro caixa", "DELIVERY", kOutroCaixa, false},
        {"pedido deste caixa", "DELIVERY", kCaixa, true},
    };
    int codigo = 500;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Leaves the case's own sale as the only one, so an order created by an earlier case
        // cannot be the one that is loaded.
        teste::Executar(direto, T("delete from VENDAS_MASTER"));
        VendaAberta(++codigo, c.modo, c.caixa, 20);
        Sair("21999990000");
        const qint64 v = venda->VendaCarregada();
        ASSERT_GT(v, 0) << "the delivery screen never stays empty";
        // Checks both directions: the existing sale is loaded only when its screen and register
        // both match, and otherwise a new code must appear.
        EXPECT_EQ(v == codigo, c.carrega);
        EXPECT_EQ(Coluna(v, "ID_CLIENTE").comoInteiro(), 20);
        EXPECT_EQ(Coluna(v, "FK_CAIXA").comoInteiro(), kCaixa);
        EXPECT_EQ(Coluna(v, "TELA").comoTexto(), T("DELIVERY"));
        EXPECT_EQ(painel.cliente, T("ANA SOUZA"));
        // The other sale is left as it was.
        EXPECT_EQ(Coluna(codigo, "SITUACAO").comoTexto(), T("X"));
        EXPECT_EQ(Coluna(codigo, "ID_CLIENTE").comoInteiro(), 20);
    }
}

TEST_F(ClienteDoDelivery, NinguemComONumero)
{
    struct Caso {
        const char* nome;
        const char* fone;
        bool naCopia;
        const char* endereco; // empty: the quick registration opened
    };
    // Nine digits are enough to search but not to register, which needs the area code. The last
    // two cases type the same full number and differ only in being on the copy.
    const Caso casos[] = {
        {"sem DDD", "987654321", false, "Complete o celular com DDD para cadastrar"},
        {"na copia", "11987654321", true,
         "Sem o servidor não dá para cadastrar: siga sem cliente ou com o CPF na nota"},
        {"no servidor", "11987654321", false, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        cadastros.clear();
        // A marker, so that the empty address expected when the registration opens proves the
        // panel was cleared.
        painel.cliente = painel.endereco = T("antes");
        LigacoesClienteDoDelivery().NaCopia = [&] { return c.naCopia; };
        Sair(c.fone);
        EXPECT_EQ(painel.endereco, T(c.endereco));
        if (*c.endereco) {
            EXPECT_TRUE(cadastros.empty());
            EXPECT_EQ(painel.cliente, T("Cliente não encontrado"));
        } else {
            ASSERT_EQ(cadastros.size(), 1u);
            // Code 0 asks for a new customer, and the phone is handed over as digits only.
            EXPECT_EQ(cadastros[0], std::make_pair(0, T("11987654321")));
        }
    }
}

TEST_F(ClienteDoDelivery, DepoisDoCadastroSairDeNovoAchaOCliente)
{
    // Writes DANI as the registration would. Unlike Pessoa, it does not commit the module's
    // connection, so finding the new row is left to the code under test.
    aoCadastrar = [this](int, const QString& celular) {
        teste::Executar(
            direto,
            T("insert into PESSOA (CODIGO, RAZAO, FANTASIA, CELULAR1) values (40, 'DANI', 'DANI', '%1')").arg(celular));
    };
    const int focos = painel.focosFone;
    Sair("(11) 98765-4321");
    ASSERT_EQ(cadastros.size(), 1u);
    EXPECT_GT(painel.focosFone, focos); // back in the phone field
    // The number stays as typed, so leaving the field again repeats the same search.
    EXPECT_EQ(painel.fone, T("(11) 98765-4321"));
    // This time the search finds code 40: the sale gets the customer and no second registration
    // opens.
    Sair("(11) 98765-4321");
    EXPECT_EQ(cadastros.size(), 1u);
    EXPECT_EQ(Coluna(venda->VendaCarregada(), "ID_CLIENTE").comoInteiro(), 40);
}

TEST_F(ClienteDoDelivery, CtrlCComNoveDigitosParaNaConferenciaDoCelular)
{
    // Eight digits end in a warning on the panel, with no exception.
    painel.fone = T("98765432");
    cliente->actClienteExecute(true);
    ASSERT_EQ(painel.avisos.size(), 1u);
    EXPECT_EQ(painel.avisos[0].first, T("Cliente do delivery"));
    painel.fone = T("987654321");
    // Caught by hand because the message matters too: it must end with the number of digits typed.
    try {
        cliente->actClienteExecute(true);
        FAIL() << "nine digits must be refused";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.mensagem().endsWith(T("Foram digitados 9."))) << e.mensagem().toStdString();
    }
    // Still only the warning from the eight digits; the nine were refused by the exception alone.
    EXPECT_EQ(painel.avisos.size(), 1u);
    EXPECT_TRUE(cadastros.empty());
    // An existing customer is edited: the registry opens with the code found.
    painel.fone = T("21999990000");
    cliente->actClienteExecute(true);
    ASSERT_EQ(cadastros.size(), 1u);
    EXPECT_EQ(cadastros[0].first, 20);
}

TEST_F(ClienteDoDelivery, CadastroRecusadoNaCopia)
{
    LigacoesClienteDoDelivery().NaCopia = [] { return true; };
    // The first number belongs to ANA, so the refusal speaks of altering a registration; the
    // second belongs to nobody, so it speaks of a new customer.
    for (const auto& [fone, texto] :
         {std::pair{"21999990000", "Sem o servidor não dá para alterar o cadastro do cliente: "},
          std::pair{"11987654321", "Sem o servidor não dá para cadastrar cliente novo: "}}) {
        SCOPED_TRACE(fone);
        painel.avisos.clear();
        painel.fone = T(fone);
        cliente->actClienteExecute(true);
        ASSERT_EQ(painel.avisos.size(), 1u);
        EXPECT_EQ(painel.avisos[0].first, T("Cliente"));
        EXPECT_TRUE(painel.avisos[0].second.startsWith(T(texto)));
    }
    // The counter's full registry too.
    int registros = 0;
    // Would count an opening of the full registry, the path taken when the argument is false; on
    // the copy it must stay at zero.
    LigacoesClienteDoDelivery().CadastroDePessoa = [&] { ++registros; };
    painel.avisos.clear();
    cliente->actClienteExecute(false);
    ASSERT_EQ(painel.avisos.size(), 1u);
    EXPECT_TRUE(painel.avisos[0].second.startsWith(T("Sem o servidor não dá para cadastrar cliente novo: ")));
    EXPECT_TRUE(cadastros.empty());
    EXPECT_EQ(registros, 0);
}

TEST_F(ClienteDoDelivery, CtrlCPedeOSupervisor)
{
    dados->eSupervisor = false;
    QStringList motivos;
    bool autoriza = false;
    // Answers with the current value of autoriza, so changing the variable later is enough to
    // grant permission.
    LigacoesClienteDoDelivery().Autorizar = [&](const QString& m) {
        motivos << m;
        return autoriza;
    };
    painel.fone = T("21999990000");
    cliente->actClienteExecute(true);
    EXPECT_EQ(motivos, QStringList{T("Trocar o cliente da venda.")});
    // A refused authorisation stops the action before the registration opens.
    EXPECT_TRUE(cadastros.empty());
    autoriza = true;
    cliente->actClienteExecute(true);
    EXPECT_EQ(cadastros.size(), 1u);
}

TEST_F(ClienteDoDelivery, LimparVoltaAoClienteNaoIdentificado)
{
    Sair("21999990000");
    ASSERT_EQ(painel.cliente, T("ANA SOUZA"));
    // With another page active the call must leave the phone alone, which the next check confirms
    // before the page is switched back.
    painel.abaDelivery = false;
    cliente->LimparClienteDelivery(); // another page: nothing to reset
    EXPECT_EQ(painel.fone, T("21999990000"));
    painel.abaDelivery = true;
    // Shown by force, so that its closing below comes from the reset.
    painel.lista = true;
    cliente->LimparClienteDelivery();
    EXPECT_EQ(painel.fone, QString());
    EXPECT_FALSE(painel.lista);
    EXPECT_FALSE(Buscou());
    EXPECT_EQ(painel.cliente, T("Cliente não identificado"));
    EXPECT_EQ(painel.endereco, T("Digite o celular ao lado para buscar o cadastro"));
    // A sale of the final consumer shows the same, with the phone cleared.
    venda->inserevenda();
    // The new sale carries the default customer, code 1, which the panel treats as nobody
    // identified, so a half-typed phone is dropped too.
    painel.fone = T("123");
    cliente->AtualizarPainel();
    EXPECT_EQ(painel.cliente, T("Cliente não identificado"));
    EXPECT_EQ(painel.fone, QString());
}
