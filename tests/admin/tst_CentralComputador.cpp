// This computer's settings page alone, over a real central data module and the configuration
// queries, bound the way the configuration centre binds it; dialogs, the file chooser, the
// pick-list menu, serial ports and print queues are the test's own.

#include "CentralDeTeste.h"
#include "CertificadosDeTeste.h"
#include "TokenDeTeste.h"

#include "admin/telas/uCentralComputador.h"
#include "admin/telas/uRespostaDoCertificado.h"
#include "admin/uOpcoesDoComputador.h"
#include "base/Programa.h"
#include "dfe/crypto/KvDFeToken.h"
#include "fiscal/uCertificadoLocal.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/fields/uAbasBS.h"
#include "shell/theme/fields/uCampoLista.h"
#include "shell/theme/fields/uOpcaoBS.h"
#include "shell/theme/fields/uTemaDB.h"
#include "shell/uDialogo.h"
#include "platform/db/Consulta.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QTabWidget>
#include <openssl/pkcs12.h>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

// Drives the settings page through its own controls and methods and checks the dialogs it asks
// for, the state of its controls and the rows in the database. SetUp opens the data module, swaps
// the page's dialogs, chooser, menu, ports and queues for lambdas over the fixture's fields, binds
// the controls and then hands the page its controller and permission. Tests steer by setting
// escolher, arquivo, filas, confirmar and aceitarTroca, and read back mensagens, textosDoMenu and
// pedidoDeArquivo. A change of computer passes through Trocar, which can refuse it. The
// certificate tests work with real PFX files and, in one case, a token.
const char* const kCnpj = "11222333000181"; // the company certificate of the test set

// The same PKCS#12 under another password.
QByteArray ComOutraSenha(const QByteArray& pfx, const char* senha)
{
    // d2i_PKCS12 moves the pointer it is given past the bytes it read, so it gets a copy and not
    // the array's own pointer.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pfx.constData());
    PKCS12* p12 = d2i_PKCS12(nullptr, &p, long(pfx.size()));
    EVP_PKEY* chave = nullptr;
    X509* cert = nullptr;
    // The key and the certificate come out as objects owned by this function, which is why both
    // are freed at the end.
    PKCS12_parse(p12, CertificadosDeTeste::Senha, &chave, &cert, nullptr);
    // The zeros leave the algorithms and iteration counts to OpenSSL's defaults.
    PKCS12* novo = PKCS12_create(senha, "x", chave, cert, nullptr, 0, 0, 0, 0, 0);
    // With a null output pointer i2d_PKCS12 allocates the buffer itself. QByteArray then copies
    // it, so it can be released with OPENSSL_free before the return.
    unsigned char* saida = nullptr;
    const int n = i2d_PKCS12(novo, &saida);
    QByteArray r(reinterpret_cast<const char*>(saida), n);
    OPENSSL_free(saida);
    PKCS12_free(novo);
    PKCS12_free(p12);
    X509_free(cert);
    EVP_PKEY_free(chave);
    return r;
}

// One dialog the page asked for. Questions are kept here too, with tdPergunta as their type, so
// the size of the list counts messages and confirmations together.
struct Mensagem {
    int tipo;
    QString titulo;
    QString texto;
};

class CentralComputador : public CentralDeTeste {
protected:
    void PrepararBanco() override
    {
        // Stored with its marks, while kCnpj is digits only, so a match between company and
        // certificate has to look past the marks.
        exec("update EMPRESA set CNPJ = '11.222.333/0001-81' where CODIGO = 1");
        // The password is the one the test PFX files open with; a file under another password is
        // refused in InstalarOCertificado. LinhaDoCertificado later changes CRYPTLIB to see the
        // install bar go.
        Executar(direto, QStringLiteral("update VENDAS_PARAMETROS set SENHACERTIFICADO = '%1', CRYPTLIB = '3' where EMPRESA = 1")
                             .arg(QString::fromLatin1(CertificadosDeTeste::Senha)));
    }

    void SetUp() override
    {
        CentralDeTeste::SetUp();
        // The certificate environment, the remembered resolution and the test hooks live outside
        // the fixture, so what an earlier test left in them is cleared before the page exists.
        DefinirAmbienteCertificado(TAmbienteCertificado::Real());
        EsquecerResolucaoCertificado();
        LigacoesCentralComputador() = {};
        AbrirCentral();
        pagina = std::make_unique<TfrmCentralComputador>();
        auto& a = pagina->Ambiente();
        a.Mensagem = [this](int tipo, const QString& titulo, const QString& texto) {
            mensagens.push_back({tipo, titulo, texto});
        };
        a.Confirmar = [this](const QString& titulo, const QString& texto) {
            // The question is recorded before it is answered, so a test can check its words even
            // when confirmar makes the answer no.
            mensagens.push_back({tdPergunta, titulo, texto});
            return confirmar;
        };
        // Keeps what was asked and answers with arquivo; an empty arquivo plays a cancelled
        // chooser.
        a.AbrirArquivo = [this](const QString& titulo, const QString& filtro, const QString& pasta) {
            pedidoDeArquivo = {titulo, filtro, pasta};
            return arquivo;
        };
        // Picks by the action's data and not by its text, because the text has its ampersands
        // doubled for the menu. The loop runs to the end so that textosDoMenu holds the whole
        // menu, and no match returns null, as when the menu is closed without a choice.
        a.EscolherNoMenu = [this](QMenu& menu, const QPoint&) -> QAction* {
            textosDoMenu.clear();
            QAction* escolhida = nullptr;
            for (QAction* act : menu.actions()) {
                textosDoMenu << act->text();
                if (act->data().toString() == escolher)
                    escolhida = act;
            }
            return escolhida;
        };
        // Given out of order: the menu is expected to show ttyS0 before ttyUSB0, so the sorting is
        // tested as well.
        a.PortasSeriais = [] { return QStringList{"/dev/ttyUSB0", "/dev/ttyS0"}; };
        a.Impressoras = [this] { return filas; };
        // Binding comes before Preparar, which therefore receives a controller that already has
        // its labels and its snapshot.
        Ligar();
        pagina->Preparar(*ctl, [this](const QString& nome) { return Trocar(nome); }, dm->NomesDosTerminais(),
                         TDados::Getcomputer());
        // Reads podeTerminais at the moment of the call and records which permission was asked
        // for.
        pagina->AplicarPermissao([this](const QString& menu) {
            menusPedidos << menu;
            return podeTerminais;
        });
        pagina->resize(1000, 640);
    }
    void TearDown() override
    {
        // The page goes before the base is torn down: its controls are bound to queries of the
        // data module, and its lambdas point into this fixture.
        pagina.reset();
        LigacoesCentralComputador() = {};
        DefinirAmbienteCertificado(TAmbienteCertificado::Real());
        CentralDeTeste::TearDown();
    }

    // As the configuration centre does: each data-aware control on its query, its label registered.
    void Ligar()
    {
        // Goes over the page's widgets and takes those that name a data source. The source gives
        // the query, the column gives the field, and the two together find the option row whose
        // title becomes the label.
        for (QWidget* w : pagina->findChildren<QWidget*>()) {
            const QString fonte = FonteDB(w);
            if (fonte.isEmpty())
                continue;
            db::ConsultaDados* q = dm->ConsultaDoFonte(fonte);
            const QString coluna = CampoDB(w);
            // A missing query or column is noted and skipped instead of ending the loop, so one
            // run names them all in semColuna.
            if (!q || !q->acharCampo(coluna)) {
                semColuna << fonte + u'.' + coluna;
                continue;
            }
            LigarControleDB(w, q);
            TOpcaoBS* opcao = pagina->OpcaoDe(fonte, coluna);
            // A control outside an option row has no title, and its column name serves as the
            // label.
            ctl->RegistrarRotulo(dm->TabelaDe(q), coluna, opcao ? opcao->Titulo() : coluna);
        }
        // Taken once every control is bound; Trocar takes it again after another computer's row is
        // opened.
        ctl->TirarRetrato();
    }

    bool Trocar(const QString& nome)
    {
        // Noted before the refusal, so trocas counts the requests and not only the changes that
        // went through.
        trocas << nome;
        if (!aceitarTroca)
            return false;
        dm->AbrirTerminal(nome);
        ctl->TirarRetrato();
        return true;
    }

    void Escolher(const QString& nome)
    {
        // A name not in the list gives -1 and fails here. The ASSERT leaves only this helper, so
        // the calling test goes on and its own checks run too.
        const int i = pagina->ListaDeTerminais()->Itens().indexOf(nome);
        ASSERT_GE(i, 0) << nome.toStdString();
        pagina->ListaDeTerminais()->SetItemIndex(i);
    }

    template <class T> T* Controle(const char* coluna) const
    {
        // Looks only among the dsTerminal options and returns the first child of the type asked
        // for. The result is null when the column has no row or the row has no such control.
        TOpcaoBS* o = pagina->OpcaoDe(QStringLiteral("dsTerminal"), QString::fromLatin1(coluna));
        return o ? o->findChild<T*>() : nullptr;
    }

    QString Ultima() const { return mensagens.empty() ? QString() : mensagens.back().texto; }

    void PorPfx(const QString& caminho, const QByteArray& pfx)
    {
        // The file is closed when f goes out of scope, so the bytes are on disk by the time the
        // caller goes on.
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pfx);
    }
    QString Fora(const char* nome, const QByteArray& pfx)
    {
        // A folder beside the certificate folder, so a file placed here gets installed only if the
        // page copies it. Writing the same name again replaces the content.
        QDir().mkpath(pasta->arquivo(QStringLiteral("fora")));
        const QString c = pasta->arquivo(QStringLiteral("fora/")) + QString::fromLatin1(nome);
        PorPfx(c, pfx);
        return c;
    }
    void IrParaNFCe()
    {
        // The page has to be shown, not just switched to the tab: Qt reports a child as not
        // visible while its window is hidden, and the tests ask isVisible() of the install bar.
        pagina->Abas()->SetIndice(AbasDoComputador().indexOf(S("NFC-e deste caixa")));
        pagina->show();
        QApplication::processEvents();
    }

    std::unique_ptr<TfrmCentralComputador> pagina;
    std::vector<Mensagem> mensagens;
    QStringList semColuna;
    QStringList trocas;
    QStringList menusPedidos;
    QStringList textosDoMenu;
    // The ampersand matters: a menu would take a single one as the mark of a shortcut key, so the
    // text shown and the value stored differ.
    QStringList filas{"Sala & Cozinha"};
    QString escolher;
    QString arquivo;
    QStringList pedidoDeArquivo;
    bool confirmar = true;
    bool aceitarTroca = true;
    bool podeTerminais = true;
};

} // namespace

TEST_F(CentralComputador, CadaOpcaoTemSuaColunaNoBanco)
{
    // Filled by Ligar during SetUp; empty means that each bound control found its query and its
    // column.
    EXPECT_TRUE(semColuna.isEmpty()) << semColuna.join(u' ').toStdString();
    EXPECT_EQ(menusPedidos, QStringList{"MnTerminais"});
    // A list shows the stored value's item; a check box its "S".
    auto* fechamento = Controle<TCampoListaDB>("TIPOFECHAMENTO");
    ASSERT_TRUE(fechamento);
    EXPECT_EQ(fechamento->Texto(), S("A4 padrão"));
    auto* caixa = Controle<QCheckBox>("EH_CAIXA");
    ASSERT_TRUE(caixa);
    EXPECT_TRUE(caixa->isChecked());
    EXPECT_EQ(pagina->TerminalEscolhido(), TDados::Getcomputer());
    // Every row can be found by its column name.
    for (const auto& o : OpcoesDoComputador()) {
        TOpcaoBS* linha = pagina->OpcaoDe(S(o.Fonte), S(o.Coluna));
        ASSERT_TRUE(linha) << o.Coluna;
        // The search has to ignore case, since the name is looked for in lower case.
        EXPECT_TRUE(linha->Casa(S(o.Coluna).toLower()));
    }
}

TEST_F(CentralComputador, OQueAPaginaEscolheChegaAoBanco)
{
    struct Caso { const char* coluna; const char* item; const char* gravado; };
    // The item is what the list shows and gravado what the column must hold. They are often not
    // the same text: "1,5" is stored as "1" and "Finalizar sem documento" as "F".
    const Caso casos[] = {
        {"TEF_GERENCIADOR", "tefAuttar", "12"},          // a SMALLINT column, by position
        {"PAGINA_CODIGO", "pcUTF8", "pcUTF8"},
        {"BALANCA_STOPBITS", "1,5", "1"},
        {"TIPO_SAT_DLL", "mfe_Integrador_XML", "mfe_Integrador_XML"},
        {"FLAG", "Finalizar sem documento", "F"},
    };
    for (const auto& c : casos) {
        auto* lista = Controle<TCampoListaDB>(c.coluna);
        ASSERT_TRUE(lista) << c.coluna;
        // The index is looked up by text, so the cases do not depend on the order of the items.
        lista->SetItemIndex(lista->Itens().indexOf(S(c.item)));
    }
    Controle<QCheckBox>("LER_PESO")->click();
    Controle<QCheckBox>("EH_CAIXA")->click();
    // Five lists and two check boxes make seven changes. Each choice therefore has to differ from
    // the value the row starts with, or the count falls short.
    EXPECT_EQ(ctl->Gravar(), int(std::size(casos)) + 2);
    // This computer's row as written, every column as text.
    const auto gravado = [this](const char* coluna) {
        // Reads on the direct connection with a fresh transaction for each call, so a value that
        // is only in the page's own query would not be seen.
        db::Transacao tr(direto, db::OpcoesTransacao::Leitura());
        db::Consulta q(tr, QStringLiteral("select * from VENDAS_TERMINAIS where NOME = :N"));
        q.param(QStringLiteral("N"), TDados::Getcomputer());
        q.executar();
        return q.eof() ? QString() : q.campo(S(coluna)).comoTexto().trimmed();
    };
    for (const auto& c : casos)
        EXPECT_EQ(gravado(c.coluna), S(c.gravado)) << c.coluna;
    EXPECT_EQ(gravado("LER_PESO"), S("S"));
    EXPECT_EQ(gravado("EH_CAIXA"), S("N"));
}

TEST_F(CentralComputador, TesteDoTefEDoSat)
{
    // In tipo, -1 means that no message may appear; a null log means that the log is not looked
    // at. The function in ligar sets the hook the case needs, and an empty one leaves the module
    // absent.
    struct Caso { const char* nome; bool sat; std::function<void()> ligar; int tipo; const char* texto; const char* log; };
    const Caso casos[] = {
        {"TEF sem o módulo", false, [] {}, tdInfo, "O TEF não faz parte desta instalação.", nullptr},
        {"SAT sem o módulo", true, [] {}, tdInfo, "O SAT não faz parte desta instalação.", nullptr},
        {"TEF ligou", false, [] { LigacoesCentralComputador().TesteTef = [] { return true; }; }, -1, "",
         "ligado; abrindo o administrativo"},
        {"TEF não ligou", false, [] { LigacoesCentralComputador().TesteTef = [] { return false; }; }, tdErro,
         "Não foi possível ligar o TEF com o que está gravado para este computador. Confira o gerenciador, o servidor e "
         "o PIN-pad.",
         "nao inicializou"},
        {"TEF com erro", false,
         [] { LigacoesCentralComputador().TesteTef = []() -> bool { throw Exception(QStringLiteral("PIN-pad ausente")); }; },
         tdErro, "O TEF respondeu com erro: PIN-pad ausente", "PIN-pad ausente"},
        {"SAT respondeu", true,
         [] { LigacoesCentralComputador().TesteSat = [] { return TRespostaTesteSat{true, QStringLiteral("ok")}; }; },
         tdSucesso, "O SAT/MF-e respondeu e está pronto.", "respondeu"},
        {"SAT calado", true,
         [] {
             LigacoesCentralComputador().TesteSat = [] {
                 return TRespostaTesteSat{false, QStringLiteral("123|08098|SAT bloqueado")};
             };
         },
         tdAviso, "O SAT/MF-e não respondeu.\n123|08098|SAT bloqueado", "nao respondeu: 123|08098|SAT bloqueado"},
        {"SAT com erro", true,
         [] {
             LigacoesCentralComputador().TesteSat = []() -> TRespostaTesteSat {
                 throw Exception(QStringLiteral("biblioteca sem a função"));
             };
         },
         tdErro, "Erro ao ligar o SAT/MF-e: biblioteca sem a função", "biblioteca sem a função"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Removes the hook of the case before, and must come ahead of ligar. Without it the cases
        // for a missing module would depend on their place in the table.
        LigacoesCentralComputador() = {};
        c.ligar();
        mensagens.clear();
        // The log keeps the lines of earlier cases, and "respondeu" is also part of "nao
        // respondeu", so the count is compared with the one before the call and not with a fixed
        // number.
        const int antes = c.log ? log(S(c.log)) : 0;
        c.sat ? pagina->TestarSat() : pagina->TestarTef();
        // A TEF that starts has nothing to say: the log line is the only trace.
        if (c.tipo < 0) {
            EXPECT_TRUE(mensagens.empty());
        } else {
            ASSERT_EQ(mensagens.size(), 1u);
            EXPECT_EQ(mensagens[0].tipo, c.tipo);
            EXPECT_EQ(mensagens[0].titulo, c.sat ? S("Testar o SAT") : S("Testar o TEF"));
            EXPECT_EQ(mensagens[0].texto, S(c.texto));
        }
        if (c.log)
            EXPECT_EQ(log(S(c.log)), antes + 1);
    }
}

TEST_F(CentralComputador, OTesteSoRodaNesteComputadorComOGravado)
{
    // Both hooks raise this one counter, and it must still be 0 at the end: each refusal in this
    // test has to come before the hook is called.
    int chamadas = 0;
    LigacoesCentralComputador().TesteTef = [&] { return ++chamadas > 0; };
    LigacoesCentralComputador().TesteSat = [&] { ++chamadas; return TRespostaTesteSat{true, {}}; };
    EXPECT_TRUE(pagina->BotaoTestarTef()->isEnabled());
    EXPECT_TRUE(pagina->BotaoTestarSat()->isEnabled());
    EXPECT_TRUE(pagina->BotaoInstalar()->isEnabled());

    // A ticked USA_TEF not yet written.
    auto* usaTef = Controle<QCheckBox>("USA_TEF");
    ASSERT_TRUE(usaTef);
    // One pending change blocks both tests, the SAT's as well, although the column belongs to the
    // TEF.
    usaTef->click();
    pagina->TestarTef();
    pagina->TestarSat();
    ASSERT_EQ(mensagens.size(), 2u);
    for (const auto& m : mensagens)
        EXPECT_EQ(m.texto, S("Grave antes de testar (F2): o teste usa o que está gravado para este computador."));
    // Drops the pending tick, so that the refusals below are due to the chosen computer and not to
    // unsaved changes.
    ctl->Descartar();

    mensagens.clear();
    Escolher(QStringLiteral("BALCAO"));
    EXPECT_EQ(trocas, QStringList{"BALCAO"});
    // The tests and the certificate installation act on the machine the program runs on, so they
    // are off while another computer's row is shown.
    EXPECT_FALSE(pagina->BotaoTestarTef()->isEnabled());
    EXPECT_FALSE(pagina->BotaoTestarSat()->isEnabled());
    EXPECT_FALSE(pagina->BotaoInstalar()->isEnabled());
    // The handler keeps its own gate, naming this computer.
    pagina->TestarSat();
    ASSERT_EQ(mensagens.size(), 1u);
    EXPECT_EQ(mensagens[0].titulo, S("Testar o SAT"));
    EXPECT_EQ(mensagens[0].texto, S("O teste roda neste computador: escolha ") + TDados::Getcomputer() + S(" no alto."));
    EXPECT_EQ(chamadas, 0);
}

TEST_F(CentralComputador, TrocaRecusadaVoltaAoComputadorAnterior)
{
    // The refusal comes from Trocar. The page must then put its list back on this computer, and
    // doing so must not count as a new choice, or trocas would hold two names.
    aceitarTroca = false;
    Escolher(QStringLiteral("BALCAO"));
    EXPECT_EQ(trocas, QStringList{"BALCAO"});
    EXPECT_EQ(pagina->TerminalEscolhido(), TDados::Getcomputer());
    EXPECT_EQ(trocas.size(), 1) << "going back asked again";
    aceitarTroca = true;
    Escolher(QStringLiteral("BALCAO"));
    EXPECT_EQ(pagina->TerminalEscolhido(), S("BALCAO"));
    // The bound field shows the value of BALCAO's row, which proves that the row was changed and
    // not only the list.
    EXPECT_EQ(Controle<QLineEdit>("SERIE")->text(), S("002"));
}

TEST_F(CentralComputador, ListaDePortasEImpressoras)
{
    auto* porta = Controle<QLineEdit>("PORTA");
    ASSERT_TRUE(porta);
    auto* botao = pagina->findChild<QWidget*>(QStringLiteral("btnEscolherPORTA"));
    ASSERT_TRUE(botao);
    // The page finds the field from the button, whose object name is btnEscolher followed by the
    // column.
    EXPECT_EQ(pagina->CampoDoBotao(botao), porta);

    // This is the value as stored, with one ampersand; the menu text checked below has two.
    escolher = QStringLiteral("RAW:Sala & Cozinha");
    pagina->EscolherPorta(botao);
    // The order is the serial ports, sorted, then the three LPT names, then the print queues with
    // RAW: in front.
    EXPECT_EQ(textosDoMenu, (QStringList{"/dev/ttyS0", "/dev/ttyUSB0", "LPT1", "LPT2", "LPT3", "RAW:Sala && Cozinha"}));
    // Nothing has been saved yet: the choice goes into the query's row, and the bound field
    // follows.
    EXPECT_EQ(consulta("VENDAS_TERMINAIS").campo(QStringLiteral("PORTA")).comoTexto(), S("RAW:Sala & Cozinha"));
    EXPECT_EQ(porta->text(), S("RAW:Sala & Cozinha"));
    EXPECT_TRUE(mensagens.empty());

    // As long as the column: taken; one more: refused, the field as it was.
    const QString cabe = QStringLiteral("RAW:") + QString(46, u'x');
    // Both queues are in the menu: the length is judged when the value is chosen, not when the
    // list is built.
    filas = {QString(46, u'x'), QString(47, u'x')};
    escolher = cabe;
    pagina->EscolherPorta(botao);
    EXPECT_TRUE(mensagens.empty());
    EXPECT_EQ(porta->text(), cabe);
    escolher = QStringLiteral("RAW:") + QString(47, u'x');
    pagina->EscolherPorta(botao);
    ASSERT_EQ(mensagens.size(), 1u);
    EXPECT_EQ(mensagens[0].titulo, S("Configurações"));
    EXPECT_EQ(mensagens[0].texto, S("O valor escolhido tem 51 caracteres, e este campo guarda até 50."));
    EXPECT_EQ(consulta("VENDAS_TERMINAIS").campo(QStringLiteral("PORTA")).comoTexto(), cabe);
    EXPECT_EQ(porta->text(), cabe);

    // Printers: the queues; none at all says so.
    mensagens.clear();
    auto* impressora = pagina->findChild<QWidget*>(QStringLiteral("btnEscolherIMPRESSORA_FORTESREPORT"));
    ASSERT_TRUE(impressora);
    filas = {QStringLiteral("Escritório"), QStringLiteral("PDF")};
    escolher = QStringLiteral("PDF");
    // Here the menu holds the queue names alone, without RAW: and without the ports, and the bare
    // name is what gets stored.
    pagina->EscolherImpressora(impressora);
    EXPECT_EQ(textosDoMenu, (QStringList{"Escritório", "PDF"}));
    EXPECT_EQ(Controle<QLineEdit>("IMPRESSORA_FORTESREPORT")->text(), S("PDF"));
    // With no queue the menu would be empty, so a message takes its place and the field can still
    // be typed in.
    filas.clear();
    pagina->EscolherImpressora(impressora);
    ASSERT_EQ(mensagens.size(), 1u);
    EXPECT_EQ(mensagens[0].titulo, S("Nada para listar"));
    EXPECT_EQ(mensagens[0].texto,
              S("Este computador não tem porta nem impressora para listar. Digite o caminho no campo."));
    // Not chosen: nothing changes.
    escolher.clear();
    filas = {QStringLiteral("PDF")};
    pagina->EscolherPorta(botao);
    EXPECT_EQ(porta->text(), cabe);
}

TEST_F(CentralComputador, BibliotecaDoSat)
{
    auto* botao = pagina->findChild<QWidget*>(QStringLiteral("btnEscolherCAMINHO_SAT_DLL"));
    ASSERT_TRUE(botao);
    arquivo = QStringLiteral("/opt/sat/libsat.so.1");
    pagina->EscolherDll(botao);
    // With no path in the field yet, the chooser opens in the program's own folder.
    EXPECT_EQ(pedidoDeArquivo,
              (QStringList{S("Escolha a biblioteca do SAT"), S("Biblioteca do fabricante (*.so *.so.*)"), PastaDoPrograma()}));
    EXPECT_EQ(Controle<QLineEdit>("CAMINHO_SAT_DLL")->text(), arquivo);
    // The next choice starts in the folder of the current one.
    arquivo.clear();
    pagina->EscolherDll(botao);
    EXPECT_EQ(pedidoDeArquivo.value(2), S("/opt/sat"));
    EXPECT_EQ(Controle<QLineEdit>("CAMINHO_SAT_DLL")->text(), S("/opt/sat/libsat.so.1"));
}

TEST_F(CentralComputador, SemAPermissaoTudoSomenteLeitura)
{
    podeTerminais = false;
    // With podeTerminais false this answers no for whatever menu is asked about. Calling
    // AplicarPermissao a second time has to replace the permission given in SetUp.
    pagina->AplicarPermissao([this](const QString& menu) { return menu != QLatin1String("MnTerminais") && podeTerminais; });
    for (const auto& o : OpcoesDoComputador()) {
        TOpcaoBS* linha = pagina->OpcaoDe(S(o.Fonte), S(o.Coluna));
        ASSERT_TRUE(linha);
        EXPECT_FALSE(linha->Habilitada()) << o.Coluna;
    }
    for (const auto* b : {pagina->BotaoTestarTef(), pagina->BotaoTestarSat(), pagina->BotaoInstalar(), pagina->BotaoExcluir()})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    // Counted so that the loop cannot pass by finding no label: there must be one for each tab.
    int escopos = 0;
    for (const QLabel* l : pagina->findChildren<QLabel*>())
        if (l->objectName().startsWith(QLatin1String("lbEscopo"))) {
            ++escopos;
            EXPECT_EQ(l->text(), TextoSomenteLeitura());
        }
    EXPECT_EQ(escopos, AbasDoComputador().size());
    // The list of computers can still be browsed, and delete stays off on another one.
    EXPECT_TRUE(pagina->ListaDeTerminais()->isEnabled());
    Escolher(QStringLiteral("BALCAO"));
    EXPECT_EQ(pagina->TerminalEscolhido(), S("BALCAO"));
    EXPECT_FALSE(pagina->BotaoExcluir()->isEnabled());
    // Called past the disabled button, so the method must check the permission itself. Not even
    // the question may appear, and the row stays.
    pagina->ExcluirTerminal();
    EXPECT_TRUE(mensagens.empty());
    EXPECT_EQ(texto("select count(*) from VENDAS_TERMINAIS where NOME = 'BALCAO'"), S("1"));
}

TEST_F(CentralComputador, ExcluirOutroComputador)
{
    EXPECT_FALSE(pagina->BotaoExcluir()->isEnabled()) << "this computer's own row";
    Escolher(QStringLiteral("BALCAO"));
    EXPECT_TRUE(pagina->BotaoExcluir()->isEnabled());

    // Answering no leaves one entry in mensagens, the question itself.
    confirmar = false;
    pagina->ExcluirTerminal();
    ASSERT_EQ(mensagens.size(), 1u);
    EXPECT_EQ(mensagens[0].titulo, S("Excluir computador"));
    EXPECT_EQ(mensagens[0].texto, S("Excluir \"BALCAO\" da lista? As opções dele se perdem; se ele entrar de novo no "
                                    "sistema, volta com as de fábrica."));
    // The window keeping BALCAO (pending changes kept): nothing deleted.
    confirmar = true;
    // The deletion is confirmed, but the page first has to move off the row. Trocar refuses that
    // move, so the row must survive and stay chosen.
    aceitarTroca = false;
    pagina->ExcluirTerminal();
    EXPECT_EQ(texto("select count(*) from VENDAS_TERMINAIS where NOME = 'BALCAO'"), S("1"));
    EXPECT_EQ(pagina->TerminalEscolhido(), S("BALCAO"));

    aceitarTroca = true;
    // The names collected by the first choice and the refused move are dropped, so the list below
    // shows only the move made by the deletion.
    trocas.clear();
    pagina->ExcluirTerminal();
    EXPECT_EQ(trocas, QStringList{TDados::Getcomputer()});
    EXPECT_EQ(texto("select count(*) from VENDAS_TERMINAIS where NOME = 'BALCAO'"), S("0"));
    EXPECT_FALSE(pagina->ListaDeTerminais()->Itens().contains(QStringLiteral("BALCAO")));
    EXPECT_EQ(pagina->TerminalEscolhido(), TDados::Getcomputer());
    EXPECT_FALSE(pagina->BotaoExcluir()->isEnabled());
    // One line for three calls: neither the answer no nor the refused move may log a deletion.
    EXPECT_EQ(log(S("BALCAO saiu da lista")), 1);
}

TEST_F(CentralComputador, LinhaDoCertificado)
{
    const auto& t = CertificadosDeTeste::Instancia();
    QDir().mkpath(PastaDosCertificados());
    // Reads the palette at each call, so the same lambda gives the colour after each refresh of
    // the line.
    const auto cor = [this] { return pagina->LinhaCertificado()->palette().color(QPalette::WindowText); };
    const auto rgb = [](const TCorRGB& c) { return QColor(c.R, c.G, c.B); };

    // Nothing installed: red.
    IrParaNFCe();
    // The grades run from 0, fine, through 1, a warning, to 2, a failure.
    EXPECT_EQ(cor(), rgb(CorDaGravidade(2)));
    EXPECT_FALSE(pagina->LinhaCertificado()->text().isEmpty());
    EXPECT_TRUE(pagina->BarraInstalar()->isVisible());

    // Found by the company's CNPJ without a serial number: a warning, amber.
    PorPfx(QDir(PastaDosCertificados()).filePath(QStringLiteral("empresa.pfx")), t.empresa.pfx);
    // The resolution is remembered between calls, so it is dropped after the file is placed;
    // otherwise the line could still tell of the empty folder.
    EsquecerResolucaoCertificado();
    pagina->NFCeCaixaMostrou();
    EXPECT_EQ(cor(), rgb(CorDaGravidade(1)));
    EXPECT_TRUE(pagina->LinhaCertificado()->text().contains(S("achado pelo CNPJ")));

    // The chosen serial number installed: fine, green.
    const TCertificadosInstalados lista = ListarCertificadosInstalados(QString::fromLatin1(CertificadosDeTeste::Senha));
    // Only one file is in the folder, so lista[0] is the company's certificate and its serial
    // number can be used as the chosen one.
    ASSERT_EQ(lista.size(), 1u);
    editar("VENDAS_PARAMETROS", "NUMEROSERIECERTFICADO", lista[0].Serie.toUtf8().constData());
    EsquecerResolucaoCertificado();
    pagina->NFCeCaixaMostrou();
    EXPECT_EQ(cor(), rgb(CorDaGravidade(0)));

    // The chosen one expired: red.
    QFile::remove(lista[0].Arquivo);
    PorPfx(QDir(PastaDosCertificados()).filePath(QStringLiteral("vencido.pfx")), t.vencido.pfx);
    const TCertificadosInstalados vencido = ListarCertificadosInstalados(QString::fromLatin1(CertificadosDeTeste::Senha));
    ASSERT_EQ(vencido.size(), 1u);
    // The expired certificate is chosen by its own serial number, so the red comes from its date
    // and not from a missing file.
    editar("VENDAS_PARAMETROS", "NUMEROSERIECERTFICADO", vencido[0].Serie.toUtf8().constData());
    EsquecerResolucaoCertificado();
    pagina->NFCeCaixaMostrou();
    EXPECT_EQ(cor(), rgb(CorDaGravidade(2)));
    EXPECT_TRUE(pagina->LinhaCertificado()->text().contains(S("venceu em")));

    // PFX-file mode: no install bar.
    editar("VENDAS_PARAMETROS", "CRYPTLIB", "1");
    // Only the mode changed here, and the bar has to follow it when the tab is shown again.
    pagina->NFCeCaixaMostrou();
    EXPECT_FALSE(pagina->BarraInstalar()->isVisible());

    // Another computer: grey, pointing at this one.
    Escolher(QStringLiteral("BALCAO"));
    pagina->NFCeCaixaMostrou();
    EXPECT_EQ(cor(), rgb(CorDeOutroComputador()));
    // What is installed on another machine cannot be told from here, so the line gives no state
    // and names the computer to choose.
    EXPECT_EQ(pagina->LinhaCertificado()->text(), CertificadoDeOutroComputador(TDados::Getcomputer()));
}

TEST_F(CentralComputador, InstalarOCertificado)
{
    const auto& t = CertificadosDeTeste::Instancia();
    IrParaNFCe();
    const QDir loja(PastaDosCertificados());
    // One installation from start to end: the messages of the last one are cleared, so Ultima()
    // and mensagens speak only of this call, and the chooser will answer with caminho.
    const auto instalar = [this](const QString& caminho) {
        mensagens.clear();
        arquivo = caminho;
        pagina->InstalarCertificado();
    };

    // The company's own: copied without a word, the line now finds it.
    instalar(Fora("loja.pfx", t.empresa.pfx));
    EXPECT_TRUE(mensagens.empty()) << Ultima().toStdString();
    EXPECT_EQ(pedidoDeArquivo.value(0), S("Escolha o arquivo do certificado A1"));
    EXPECT_TRUE(pedidoDeArquivo.value(1).startsWith(S("Certificado A1 (*.pfx *.p12)")));
    EXPECT_TRUE(loja.exists(QStringLiteral("loja.pfx")));
    EXPECT_EQ(pagina->LinhaCertificado()->palette().color(QPalette::WindowText), QColor(185, 137, 0));

    // The same file twice: nothing new.
    instalar(Fora("loja.pfx", t.empresa.pfx));
    EXPECT_EQ(Ultima(), S("Nenhum certificado novo entrou neste computador: o certificado já estava instalado."));
    EXPECT_EQ(mensagens.at(0).titulo, S("Instalar o certificado"));

    // Another company's, and an expired one.
    instalar(Fora("outra.pfx", t.outraEmpresa.pfx));
    EXPECT_EQ(Ultima(), S("O certificado instalado (OUTRA LOJA, documento 45723174000110) não é do CNPJ da empresa: "
                          "confira se o arquivo é o certificado certo."));
    instalar(Fora("vencido.pfx", t.vencido.pfx));
    EXPECT_TRUE(Ultima().startsWith(S("O certificado instalado (")));
    EXPECT_TRUE(Ultima().endsWith(S(": instale o certificado novo."))) << Ultima().toStdString();
    // The expired certificate of the test set ran out yesterday, so its date is worked out from
    // today's and not written as a constant.
    EXPECT_TRUE(Ultima().contains(QDate::currentDate().addDays(-1).toString(QStringLiteral("dd/MM/yyyy"))));

    // A file that does not open with the company's password.
    instalar(Fora("filial.pfx", ComOutraSenha(t.filial.pfx, "diferente")));
    EXPECT_EQ(Ultima(), S("O certificado não abre com a senha gravada nos parâmetros da empresa: confira a senha do "
                          "certificado."));
    EXPECT_FALSE(loja.exists(QStringLiteral("filial.pfx")));

    // The folder cannot be made: the copy's failure in words, the file not taken.
    {
        // Append keeps the settings already in the file and adds the section at its end.
        QFile ini(pasta->arquivo(QStringLiteral("Instalacao.ini")));
        ASSERT_TRUE(ini.open(QIODevice::Append));
        // The folder is set to a path below a regular file, where no folder can be created,
        // whatever the rights of the user running the test.
        ini.write(QStringLiteral("\r\n[Fiscal]\r\nPastaCertificados=%1/sub\r\n").arg(Fora("arquivo", "x")).toUtf8());
    }
    instalar(Fora("empresa2.pfx", t.empresa.pfx));
    ASSERT_EQ(mensagens.size(), 1u);
    EXPECT_EQ(mensagens[0].tipo, tdErro);
    EXPECT_TRUE(Ultima().startsWith(S("Não foi possível instalar o certificado: "))) << Ultima().toStdString();
    // Of the installations so far only this one left an error in the log; the refusals and
    // warnings before it did not.
    EXPECT_EQ(log(S("instalar certificado")), 1);

    // Cancelled chooser: nothing.
    instalar(QString());
    EXPECT_TRUE(mensagens.empty());
}

TEST(RespostaDoCertificado, OsNovosCertificados)
{
    // A fixed moment, so that the dates in the expected messages can be written out.
    const QDateTime agora(QDate(2026, 6, 1), QTime(12, 0));
    // Builds a certificate that ends dias days from 01/06/2026 at noon: -1 gives 31/05/2026, and 0
    // gives the very moment in agora.
    const auto cert = [](const char* titular, const char* cnpj, int dias) {
        TCertificadoInstalado c;
        c.Titular = QString::fromUtf8(titular);
        c.CNPJ = QString::fromLatin1(cnpj);
        c.Vencimento = QDateTime(QDate(2026, 6, 1).addDays(dias), QTime(12, 0));
        return c;
    };
    struct Caso { const char* nome; TCertificadosInstalados novos; const char* aviso; };
    // The branch 11222333000262 shares its first eight digits with the company and passes without
    // a warning. One certificate of the company among the new ones is enough, even when it is not
    // the first. One that ends exactly at agora already counts as expired.
    const Caso casos[] = {
        {"nenhum", {}, "Nenhum certificado novo entrou neste computador: o certificado já estava instalado."},
        {"da empresa", {cert("LOJA", kCnpj, 30)}, ""},
        {"da filial", {cert("LOJA FILIAL", "11222333000262", 30)}, ""},
        {"da empresa depois de outro", {cert("OUTRA", "45723174000110", 30), cert("LOJA", kCnpj, 30)}, ""},
        {"vencido", {cert("LOJA", kCnpj, -1)},
         "O certificado instalado (LOJA) venceu em 31/05/2026: instale o certificado novo."},
        {"vence agora", {cert("LOJA", kCnpj, 0)},
         "O certificado instalado (LOJA) venceu em 01/06/2026: instale o certificado novo."},
        {"de outro CNPJ", {cert("OUTRA", "45723174000110", 30)},
         "O certificado instalado (OUTRA, documento 45723174000110) não é do CNPJ da empresa: confira se o arquivo é o "
         "certificado certo."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The company's CNPJ goes in with its marks while the certificates have digits only, so
        // the comparison has to work on the digits.
        EXPECT_EQ(AvisoDosCertificadosNovos(c.novos, QStringLiteral("11.222.333/0001-81"), agora), S(c.aviso));
    }
}

TEST_F(CentralComputador, AmostrasDasAbas)
{
    // Saved for a look when KALVO_AMOSTRAS names a folder: the page, then each tab's whole column.
    const QString destino = qEnvironmentVariable("KALVO_AMOSTRAS");
    // The picture is checked even when no folder is named, so the test still shows that each tab
    // can be drawn. The ASSERT inside leaves only the lambda.
    const auto guardar = [&destino](const QImage& img, const QString& nome) {
        ASSERT_FALSE(img.isNull());
        if (!destino.isEmpty())
            img.save(destino + u'/' + nome);
    };
    // A row as the centre leaves it when the database lacks its column.
    TOpcaoBS* peso = pagina->OpcaoDe(QStringLiteral("dsTerminal"), QStringLiteral("LER_PESO"));
    ASSERT_TRUE(peso);
    peso->setEnabled(false);
    peso->SetDica(S("Indisponível: o banco ainda não tem esta opção. Entre no sistema de novo para a atualização do "
                    "banco terminar."));
    pagina->show();
    for (int i = 0; i < AbasDoComputador().size(); ++i) {
        pagina->Abas()->SetIndice(i);
        // Lets the tab change and the layout take effect before the page is grabbed.
        QApplication::processEvents();
        EXPECT_EQ(pagina->Paginas()->currentIndex(), i);
        guardar(pagina->grab().toImage(), QStringLiteral("77-aba%1.png").arg(i + 1));
        auto* rolagem = qobject_cast<QScrollArea*>(pagina->Paginas()->currentWidget());
        ASSERT_TRUE(rolagem && rolagem->widget());
        // Grabs the widget inside the scroll area, not the area, so the picture has the whole
        // column and not just the part in view.
        guardar(rolagem->widget()->grab().toImage(), QStringLiteral("77-aba%1-inteira.png").arg(i + 1));
    }
    // Comes last because it turns the whole page read-only, which would show in the other
    // pictures.
    pagina->AplicarPermissao([](const QString&) { return false; });
    pagina->Abas()->SetIndice(0);
    QApplication::processEvents();
    guardar(pagina->grab().toImage(), QStringLiteral("77-somente-leitura.png"));
}

// A shop with a working A1 plugs in an A3 of the same company: the card lists both, and the
// token's certificate chosen there becomes the company's serial. Its PIN is tried at once:
// the stored password (the PFX's) once, then the operator is asked; the choice is told.
TEST_F(CentralComputador, EscolherOTokenNoCartao)
{
    // Counts the logins that reach the token's module; the expected numbers of PIN attempts below
    // are read from it.
    ModuloFalhoDeTeste falhas;
    ASSERT_TRUE(falhas.Pronto()) << "KALVO_P11_FALHO";
    TokenDeTeste token;
    // The serial number returned is used to find the entry in the list and to check what was
    // stored.
    const QString serie = token.Adicionar("LOJA EXEMPLO A3:11222333000181", "11222333000181", 0xE1);
    ASSERT_TRUE(token.Falha().isEmpty()) << qPrintable(token.Falha());
    QFile ini(PastaDoPrograma() + S("Instalacao.ini"));
    ASSERT_TRUE(ini.open(QIODevice::Append));
    ini.write(S("\r\n[Fiscal]\r\nModuloPKCS11=%1\r\n").arg(TokenDeTeste::ModuloFalho()).toUtf8());
    // Closed so that the module's path is in the file before the page looks for certificates.
    ini.close();
    QDir().mkpath(PastaDosCertificados());
    PorPfx(QDir(PastaDosCertificados()).filePath(S("empresa.pfx")), CertificadosDeTeste::Instancia().empresa.pfx);
    int pedidos = 0;
    TPedidoDePin pedido;
    // Plays the operator: returns the right PIN and true for a confirmed dialog. The request is
    // copied, since it is checked after the call is over.
    LigacoesToken().PedirPin = [&](const TPedidoDePin& p, QByteArray& pin) {
        ++pedidos;
        pedido = p;
        pin = TokenDeTeste::Pin;
        return true;
    };

    IrParaNFCe();
    // The PFX that opens stays the choice while nothing was chosen.
    EXPECT_TRUE(pagina->LinhaCertificado()->text().contains(S("LOJA EXEMPLO LTDA"))) << pagina->LinhaCertificado()->text().toStdString();
    QComboBox* lista = pagina->ListaDeCertificados();
    // The PFX in the folder and the certificate on the token.
    ASSERT_EQ(lista->count(), 2);
    // The position in the list is not assumed: the entry is found by its serial number and by its
    // ending, which tells it from the PFX. Staying at -1 fails the check below.
    int noToken = -1;
    for (int i = 0; i < lista->count(); ++i)
        if (lista->itemText(i).contains(S("série ") + serie) && lista->itemText(i).endsWith(S("no token")))
            noToken = i;
    ASSERT_GE(noToken, 0);
    lista->setCurrentIndex(noToken);
    pagina->UsarCertificado();

    // The first login offers the stored password and is refused, the second uses the PIN typed by
    // the operator.
    EXPECT_EQ(falhas.Contador("logins"), 2);
    EXPECT_EQ(pedidos, 1);
    // The operator is told why a PIN is asked for: the reason carries the token's refusal of the
    // stored password.
    EXPECT_TRUE(pedido.motivo.startsWith(S("O cartão não pode ser acessado porque o PIN errado foi apresentado.")))
        << pedido.motivo.toStdString();
    ASSERT_FALSE(mensagens.empty());
    EXPECT_TRUE(mensagens.back().texto.startsWith(S("Certificado escolhido: LOJA EXEMPLO A3 (série ") + serie))
        << mensagens.back().texto.toStdString();
    // The choice is stored for the company, in the same parameter that LinhaDoCertificado sets by
    // hand.
    EXPECT_EQ(consulta("VENDAS_PARAMETROS").campo(S("NUMEROSERIECERTFICADO")).comoTexto(), serie);
    EXPECT_TRUE(EmissorEscolhido(serie).contains(S("AC TESTE KALVO")));
    EsquecerResolucaoCertificado();
    pagina->NFCeCaixaMostrou();
    EXPECT_TRUE(pagina->LinhaCertificado()->text().startsWith(S("Instalado neste computador: LOJA EXEMPLO A3")))
        << pagina->LinhaCertificado()->text().toStdString();

    // Chosen again in this process: the refused password is not offered, the PIN typed is used.
    pagina->UsarCertificado();
    EXPECT_EQ(pedidos, 1);
    // Two logins before and one now. Had the refused password been offered again, there would be
    // four, and each wrong try counts against the PIN on a real token.
    EXPECT_EQ(falhas.Contador("logins"), 3);
    EXPECT_EQ(falhas.Contador("falhas"), 0);
    // The hook holds references to this test's local variables, so it must be gone before they
    // are.
    LigacoesToken().PedirPin = nullptr;
}
