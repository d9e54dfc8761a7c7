// The person registry's pages: "Dados Básicos" as rows read by the theme kit's builder, the
// other pages, with their grids and buttons, placed by hand.

#include "people/telas/uCadPessoa.h"
#include "people/telas/uCadPessoaInterno.h"

#include "people/uDetalhesCadPessoa.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/fields/uCaixaCampo.h"
#include "shell/theme/fields/uTemaDB.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/form/uFormDescrito.h"
#include "shell/theme/grid/uGradeBS.h"
#include "shell/theme/grid/uPintoresGrade.h"
#include "shell/uMolduraDeFormulario.h"

#include <QLabel>

#include <utility>
#include <vector>

namespace kalvo {

namespace {

using T = TTipoCampoForm;

// The 26 states and the Federal District in alphabetical order. The code is both the text shown
// and the key stored, as cbUF is given no separate keys.
const char* const kUFs[] = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                            "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};

// Decodes as UTF-8, so accented choices such as "NÃO CONTRIBUINTE" come out right.
QStringList Lista(std::initializer_list<const char*> itens)
{
    QStringList r;
    for (const char* i : itens)
        r << QString::fromUtf8(i);
    return r;
}

QString S(const char* t)
{
    return QString::fromUtf8(t);
}

// Upper-case typing, as the store keeps its registries.
void Maiusculas(QLineEdit* e)
{
    // textEdited is emitted for the user's typing and not for setText, so the setText below cannot
    // call this handler again.
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
        // The mask is looked at on each edit, so a field that gains or loses one later is still
        // treated rightly.
        if (!e->inputMask().isEmpty())
            return;
        // setText moves the cursor to the end, so its place is kept and put back. Typing "b"
        // inside "AC" gives "AbC" with the cursor at 2; it becomes "ABC" with the cursor still at
        // 2.
        const int p = e->cursorPosition();
        e->setText(t.toUpper());
        e->setCursorPosition(p);
    });
}

TCampoForm CaixaPessoa(const char* nome, const char* rotulo, const char* coluna, int x, int largura, int maximo = 0)
{
    TCampoForm c = CampoFixo(T::Texto, nome, rotulo, coluna, x, largura);
    c.maximo = maximo;
    return c;
}

TCampoForm ListaPessoa(const char* nome, const char* rotulo, const char* coluna, int x, int largura)
{
    return CampoFixo(T::Lista, nome, rotulo, coluna, x, largura);
}

TCampoForm MarcaPessoa(const char* nome, const char* legenda, const char* coluna, int x)
{
    // The caption travels in the label's slot. Marks are 150 wide and their columns in
    // kDadosBasicos are 154 apart (8, 162, 316, 470, 624), which leaves 4 pixels between
    // neighbours.
    return CampoFixo(T::Marca, nome, legenda, coluna, x, 150);
}

// Works on a copy and returns it, so that it can wrap a field right inside the table's
// initializer.
TCampoForm ComDica(TCampoForm c, const char* dica)
{
    c.dica = dica;
    return c;
}

// Each row gives its top, then its fields with their own x and width. Neighbouring fields are
// mostly 16 apart: edtCodigo at 8 is 80 wide, so cbTipo starts at 104. Tops may repeat, as the two
// rows at 120 do for the CEP block and the address. LugarFixo only reserves a spot, filled by the
// factory that MontarBasicos registers under the same name. The names are also the keys for
// OpcoesDasListas and the member tables, so a rename has to be made there too.
const std::vector<TLinhaFixaForm> kDadosBasicos = {
    {8,
     {CaixaPessoa("edtCodigo", "Código", "CODIGO", 8, 80), ListaPessoa("cbTipo", "Tipo", "TIPO", 104, 120),
      CaixaPessoa("edtCNPJ", "CPF/CNPJ", "CNPJ", 240, 170), LugarFixo("BitBtn2", 416),
      CaixaPessoa("edtIE", "IE", "IE", 512, 140, 20),
      ListaPessoa("cbIsento", "Tipo de Contribuinte", "ISENTO", 668, 180), LugarFixo("btnAjudaContribuinte", 854)}},
    {64,
     {CaixaPessoa("edtRazao", "Nome / Razão Social", "RAZAO", 8, 400, 60),
      CaixaPessoa("edtFantasia", "Apelido / Fantasia", "FANTASIA", 424, 300, 50),
      ListaPessoa("cbRegime", "Regime Tributário", "REGIME_TRIBUTARIO", 740, 110), LugarFixo("btnAjudaRegime", 854)}},
    {120, {CaixaPessoa("edtCEP", "CEP", "CEP", 8, 110, 8), LugarFixo("btnCEP", 124), LugarFixo("btnServicoCep", 212)}},
    // The CEP services' hidden list drops under the CEP's buttons.
    {172, {LugarFixo("lstServicosCep", 124)}},
    {120,
     {CaixaPessoa("edtEndereco", "Endereço", "ENDERECO", 256, 400, 50),
      CaixaPessoa("edtNumero", "Número", "NUMERO", 672, 80, 10),
      CaixaPessoa("edtComplemento", "Complemento", "COMPLEMENTO", 768, 180, 50)}},
    {176,
     {CaixaPessoa("edtBairro", "Bairro", "BAIRRO", 8, 230, 35), ListaPessoa("cbCidade", "Cidade", "CODMUN", 254, 300),
      CaixaPessoa("edtCodMun", "Cód. IBGE", "CODMUN", 570, 90),
      CaixaPessoa("edtMunicipio", "Município", "MUNICIPIO", 676, 190, 35), ListaPessoa("cbUF", "UF", "UF", 882, 66)}},
    {232,
     {CaixaPessoa("edtFone1", "Fone 1", "FONE1", 8, 140, 14), CaixaPessoa("edtFone2", "Fone 2", "FONE2", 164, 140, 14),
      CaixaPessoa("edtCelular1", "Celular 1", "CELULAR1", 320, 140, 14),
      CaixaPessoa("edtCelular2", "Celular 2", "CELULAR2", 476, 140, 14),
      CaixaPessoa("edtWhatsapp", "WhatsApp", "WHATSAPP", 632, 140, 14)}},
    {288,
     {ComDica(CaixaPessoa("edtEmail", "E-mail", "EMAIL1", 8, 260, 60), "Informe E-mail para Envio da DANFE e XML"),
      CaixaPessoa("edtLimite", "Limite", "LIMITE", 284, 100),
      ListaPessoa("cbTabPreco", "Tabela de preço", "TABELA_PRECO_PESSOA", 400, 190),
      ListaPessoa("cbTipoRecebimento", "Recebimento", "TIPO_RECEBIMENTO", 606, 160)}},
    {344,
     {ComDica(ListaPessoa("cbEnteGov", "Ente governamental", "TIPO_ENTE_GOV", 8, 200),
              "Tipo de ente do cliente Governamental (vai no gCompraGov da NF-e com a Reforma ligada). "
              "Prefeitura, secretaria e fundo municipal sao MUNICÍPIO."),
      ComDica(CaixaPessoa("edtComissao", "Comissão (%)", "COMISSAO_PADRAO", 224, 110),
              "Percentual pago ao técnico sobre os serviços que ele executa na O.S. (aplicado na conclusão). Só "
              "vale p/ pessoas com Técnico marcado.")}},
    {404,
     {MarcaPessoa("chkClientes", "Clientes", "CLI", 8), MarcaPessoa("chkFuncionarios", "Funcionários", "FUN", 162),
      MarcaPessoa("chkFornecedores", "Fornecedores", "FORN", 316), MarcaPessoa("chkAtivo", "Ativo", "ATIVO", 470),
      MarcaPessoa("chkCCF", "CCF/SPC", "CCF", 624)}},
    {434,
     {MarcaPessoa("chkAdm", "Administradoras", "ADM", 8), MarcaPessoa("chkProdutor", "Produtor Rural", "PARC", 162),
      MarcaPessoa("chkAtendente", "Atendente", "ATENDENTE", 316), MarcaPessoa("chkTecnico", "Técnico", "TECNICO", 470),
      MarcaPessoa("chkRetemISS", "Retém ISS", "RETEM_ISS", 624)}},
    {464, {MarcaPessoa("chkGovernamental", "Governamental", "GOVERNAMENTAL", 8)}},
};

// The lists' choices by object name; a list not here starts empty (the screen fills it on show).
struct TOpcoesDaLista {
    // The field's object name as written in kDadosBasicos; it is compared by its characters, not
    // by its address.
    const char* nome;
    // The texts shown. Where chaves is given, the two lists are matched by position and must have
    // the same length.
    QStringList itens;
    QStringList chaves; // empty: the items themselves
};

const std::vector<TOpcoesDaLista>& OpcoesDasListas()
{
    // Built on the first call and kept for the life of the program, so later lookups cost no
    // rebuilding.
    static const std::vector<TOpcoesDaLista> opcoes = [] {
        QStringList ufs;
        for (const char* uf : kUFs)
            ufs << QString::fromLatin1(uf);
        return std::vector<TOpcoesDaLista>{
            {"cbTipo", Lista({kPessoaFisica, kPessoaJuridica}), {}},
            {"cbIsento", Lista({"CONTRIBUINTE", "ISENTO", "NÃO CONTRIBUINTE"}), Lista({"0", "1", "2"})},
            {"cbRegime", Lista({"SIMPLES", "NORMAL"}), {}},
            {"cbUF", ufs, {}},
            {"cbTipoRecebimento", Lista({"MENSALIDADE", "ANUIDADE"}), {}},
            {"cbEnteGov",
             Lista({"UNIÃO", "ESTADO", "DISTRITO FEDERAL", "MUNICÍPIO", "CONSÓRCIO PÚBLICO", "COMITÊ GESTOR DO IBS"}),
             Lista({"1", "2", "3", "4", "5", "6"})},
        };
    }();
    return opcoes;
}

void DefinirOpcoes(TCampoListaDB* l, const char* nome)
{
    for (const TOpcoesDaLista& o : OpcoesDasListas())
        if (qstrcmp(o.nome, nome) == 0) {
            // Without keys of their own, the items serve as keys, so choosing "SIMPLES" stores
            // "SIMPLES".
            l->Definir(o.itens, o.chaves.isEmpty() ? o.itens : o.chaves);
            return;
        }
    // Lists such as cbCidade and cbTabPreco have no entry above and end up here with no choices.
    l->Definir({}, {});
}

// The form's members each made field of "Dados Básicos" answers to.
template <typename W>
using TMembros = std::vector<std::pair<const char*, W * TfrmCadPessoa::*>>;

// Ties an object name to the form member that will point at the field. Pegar sets only the members
// listed, so a new text field in kDadosBasicos needs its line here as well as its declaration in
// the form.
const TMembros<TEditDB> kCaixasBasicas = {
    {"edtCodigo", &TfrmCadPessoa::edtCodigo},
    {"edtCNPJ", &TfrmCadPessoa::edtCNPJ},
    {"edtIE", &TfrmCadPessoa::edtIE},
    {"edtRazao", &TfrmCadPessoa::edtRazao},
    {"edtFantasia", &TfrmCadPessoa::edtFantasia},
    {"edtCEP", &TfrmCadPessoa::edtCEP},
    {"edtEndereco", &TfrmCadPessoa::edtEndereco},
    {"edtNumero", &TfrmCadPessoa::edtNumero},
    {"edtComplemento", &TfrmCadPessoa::edtComplemento},
    {"edtBairro", &TfrmCadPessoa::edtBairro},
    {"edtCodMun", &TfrmCadPessoa::edtCodMun},
    {"edtMunicipio", &TfrmCadPessoa::edtMunicipio},
    {"edtFone1", &TfrmCadPessoa::edtFone1},
    {"edtFone2", &TfrmCadPessoa::edtFone2},
    {"edtCelular1", &TfrmCadPessoa::edtCelular1},
    {"edtCelular2", &TfrmCadPessoa::edtCelular2},
    {"edtWhatsapp", &TfrmCadPessoa::edtWhatsapp},
    {"edtEmail", &TfrmCadPessoa::edtEmail},
    {"edtLimite", &TfrmCadPessoa::edtLimite},
    {"edtComissao", &TfrmCadPessoa::edtComissao},
};
// The same tie for the lists. The table's type decides which class Pegar asks the builder for, so
// a field must stand in the table of its own widget class.
const TMembros<TCampoListaDB> kListasBasicas = {
    {"cbTipo", &TfrmCadPessoa::cbTipo},
    {"cbIsento", &TfrmCadPessoa::cbIsento},
    {"cbRegime", &TfrmCadPessoa::cbRegime},
    {"cbCidade", &TfrmCadPessoa::cbCidade},
    {"cbUF", &TfrmCadPessoa::cbUF},
    {"cbTabPreco", &TfrmCadPessoa::cbTabPreco},
    {"cbTipoRecebimento", &TfrmCadPessoa::cbTipoRecebimento},
    {"cbEnteGov", &TfrmCadPessoa::cbEnteGov},
};
// The same tie for the check boxes, from the three rows of marks at the foot of the page.
const TMembros<TCheckBoxDB> kMarcasBasicas = {
    {"chkClientes", &TfrmCadPessoa::chkClientes},
    {"chkFuncionarios", &TfrmCadPessoa::chkFuncionarios},
    {"chkFornecedores", &TfrmCadPessoa::chkFornecedores},
    {"chkAtivo", &TfrmCadPessoa::chkAtivo},
    {"chkCCF", &TfrmCadPessoa::chkCCF},
    {"chkAdm", &TfrmCadPessoa::chkAdm},
    {"chkProdutor", &TfrmCadPessoa::chkProdutor},
    {"chkAtendente", &TfrmCadPessoa::chkAtendente},
    {"chkTecnico", &TfrmCadPessoa::chkTecnico},
    {"chkRetemISS", &TfrmCadPessoa::chkRetemISS},
    {"chkGovernamental", &TfrmCadPessoa::chkGovernamental},
};

// W is deduced from the table, so one template serves edits, lists and marks. It can run only
// after the builder has made the fields, since it looks them up by name and writes the result
// straight into the form.
template <typename W>
void Pegar(TfrmCadPessoa& form, const TFormDescrito& f, const TMembros<W>& membros)
{
    for (const auto& [nome, membro] : membros)
        form.*membro = f.Campo<W>(QLatin1String(nome));
}

// The registry's look: labels as wide as their fields, edits in the kit's box typing in upper
// case, lists and dates drawn over the same box.
void VestirComoCadastro(TFormDescrito& f)
{
    // Leaves 20 pixels between a row's line and its fields, the same drop the hand-placed pages
    // use from a label to its field.
    f.DescidaDoCampo = 20;
    f.FazerRotulo = [](QWidget* pai, const QString& texto, bool) {
        // Made with no place and no width; the width comes later, in Posicionado, when the field's
        // own is known.
        return RotuloDeFormulario(pai, texto, 0, 0, 0, 11, 18);
    };
    // The casts are unchecked: they rely on the descriptor's type matching the widget class the
    // builder makes for it. A type not named here keeps the builder's look.
    f.Ajustar = [](QWidget* campo, const TCampoForm& c) {
        if (c.tipo == T::Texto) {
            auto* e = static_cast<TEditDB*>(campo);
            e->setFrame(false);
            e->setFont(FonteDoTema(13));
        } else if (c.tipo == T::Lista) {
            auto* l = static_cast<TCampoListaDB*>(campo);
            l->SetMaxLinhas(14);
            // The choices are found by the descriptor's name, so a misspelt name gives an empty
            // list and no error.
            DefinirOpcoes(l, c.nome);
        } else if (c.tipo == T::Marca) {
            campo->setFont(FonteDoTema(12));
        }
    };
    // The function is stored in f and also refers to f, so the builder has to stay where it is,
    // neither copied nor moved, while it is in use.
    f.Posicionado = [&f](QWidget* campo, const TCampoForm& c) {
        if (QLabel* rotulo = f.RotuloDo(campo->objectName()))
            rotulo->resize(c.largura, rotulo->height());
        if (c.tipo == T::Texto) {
            // The box is fitted round the field's geometry, so it waits until the field has its
            // place. TMontador::edit keeps the same order.
            EncaixarEmCaixa(campo);
            Maiusculas(static_cast<QLineEdit*>(campo));
        } else if (c.tipo == T::Lista || c.tipo == T::Data) {
            // Grows the field by 4 pixels on each side, to cover the area an edit's box would
            // take: x 104 and width 120 become x 100 and width 128.
            campo->setGeometry(campo->geometry().adjusted(-4, -4, 4, 4));
        }
    };
}

// Makes the widgets of one page. Each is a child of pg, which owns and deletes it, while the
// montador itself is a local that is gone once the page is built. The database-bound makers also
// set the object name and the column.
struct TMontador {
    QWidget* pg;
    TEditDB* edit(const char* nome, const char* campo, int x, int y, int largura, int maximo = 0)
    {
        auto* e = new TEditDB(pg);
        e->setObjectName(QString::fromLatin1(nome));
        e->setFrame(false);
        e->setFont(FonteDoTema(13));
        e->setGeometry(x, y, largura, 28);
        EncaixarEmCaixa(e);
        e->SetDataField(QString::fromLatin1(campo));
        // 0 means no limit of its own, which leaves the line edit's default length in force.
        if (maximo > 0)
            e->setMaxLength(maximo);
        Maiusculas(e);
        return e;
    }
    QLabel* rotulo(const QString& t, int x, int y, int largura)
    {
        return RotuloDeFormulario(pg, t, x, y, largura, 11, 18);
    }
    TCampoListaDB* lista(const char* nome, const char* campo, int x, int y, int largura, const QStringList& itens,
                         const QStringList& chaves = {})
    {
        auto* l = new TCampoListaDB(pg);
        l->setObjectName(QString::fromLatin1(nome));
        // Callers pass the same x, y and width they would give an edit, and the list widens
        // itself: 174, 84 and 160 become 170, 80 and 168, with a height of 36 against the edit's
        // 28.
        l->setGeometry(x - 4, y - 4, largura + 8, 36);
        l->SetMaxLinhas(14);
        // With no keys given, the shown text is what the column stores.
        l->Definir(itens, chaves.isEmpty() ? itens : chaves);
        l->SetDataField(QString::fromLatin1(campo));
        return l;
    }
    TCampoDataDB* data(const char* nome, const char* campo, int x, int y, int largura)
    {
        auto* e = new TCampoDataDB(pg);
        e->setObjectName(QString::fromLatin1(nome));
        // Enlarged like a list, so a date and an edit given the same place line up.
        e->setGeometry(x - 4, y - 4, largura + 8, 36);
        e->SetDataField(QString::fromLatin1(campo));
        return e;
    }
    TCheckBoxDB* marca(const char* nome, const char* campo, const char* legenda, int x, int y, int largura)
    {
        auto* m = new TCheckBoxDB(pg);
        m->setObjectName(QString::fromLatin1(nome));
        m->setText(QString::fromUtf8(legenda));
        m->setFont(FonteDoTema(12));
        m->setGeometry(x, y, largura, 24);
        m->SetDataField(QString::fromLatin1(campo));
        return m;
    }
    // Takes the place as plain numbers and records it beside the button, since the geometry set at
    // creation would not last. The action is moved into the kit's button.
    TBotaoBS* botao(const char* nome, const QString& legenda, const QString& dica, TFuncaoBotao f,
                    std::function<void()> acao, int x, int y, int largura)
    {
        TBotaoBS* b = CriarBotaoFuncao(pg, legenda, dica, f, std::move(acao));
        b->setObjectName(QString::fromLatin1(nome));
        // With automatic width left on, the button could size itself to its caption instead of
        // keeping largura.
        b->SetLarguraAutomatica(false);
        botoes.push_back({b, QRect(x, y, largura, 34)});
        // The kit lines a parent's buttons up as each one comes; these keep their places.
        repor();
        return b;
    }
    // Puts each button recorded so far back in its place. It can be repeated without harm, and has
    // to be called after anything that moves the buttons.
    void repor()
    {
        for (const auto& [botao, lugar] : botoes)
            botao->setGeometry(lugar);
    }
    // The pointers do not own the buttons; they are only used while the page is being built.
    std::vector<std::pair<TBotaoBS*, QRect>> botoes;
};

} // namespace

// The order of the steps counts. The factories are registered first, MontarFixo then makes the
// fields and calls for the reserved places, the buttons are put back, and only then can the
// members be taken from the builder by name.
void TfrmCadPessoa::MontarBasicos(QWidget* pg)
{
    TMontador m{pg};
    // The null is typed so that the dataset parameter is chosen. The builder gets no dataset here,
    // and the fields carry just their column names.
    TFormDescrito f(this, static_cast<db::ConjuntoDados*>(nullptr));
    VestirComoCadastro(f);
    // The buttons among the fields, each at its own place.
    f.Preencher(QStringLiteral("BitBtn2"), [this, &m] {
        return BitBtn2 = m.botao(
                   "BitBtn2", S("Buscar"), S("Busca o cadastro na Receita pelo CNPJ (ou F2 no campo)"), fnConsultar,
                   [this] { BitBtn2Click(); }, 416, 25, 84);
    });
    f.Preencher(QStringLiteral("btnAjudaContribuinte"), [this, &m] {
        return btnAjudaContribuinte = m.botao(
                   "btnAjudaContribuinte", S("?"), S("Ajuda sobre o Tipo de Contribuinte"), fnNeutro,
                   [this] { MostrarAjuda(false); }, 854, 25, 34);
    });
    f.Preencher(QStringLiteral("btnAjudaRegime"), [this, &m] {
        return btnAjudaRegime = m.botao(
                   "btnAjudaRegime", S("?"), S("Ajuda sobre o Regime Tributário"), fnNeutro,
                   [this] { MostrarAjuda(true); }, 854, 81, 34);
    });
    f.Preencher(QStringLiteral("btnCEP"), [this, &m] {
        return btnCEP = m.botao(
                   "btnCEP", S("Buscar"), S("Busca o endereço pelo CEP (ou F2 no campo)"), fnConsultar,
                   [this] { btnCEPClick(); }, 124, 137, 84);
    });
    f.Preencher(QStringLiteral("btnServicoCep"), [this, &m] {
        return btnServicoCep = m.botao(
                   "btnServicoCep", S("…"), DicaDoServicoDeCep(QString::fromLatin1(kServicoCepInicial)), fnNeutro,
                   [this] {
                       // The list is hidden between uses, so it has to be made visible before it
                       // is opened. The member is read at the click, by which time the factory
                       // below has set it.
                       lstServicosCep->setVisible(true);
                       lstServicosCep->Abrir();
                   },
                   212, 137, 30);
    });
    // The list has no column, because it picks a lookup service and not a value of the person.
    // Each service name is both text and key.
    f.Preencher(QStringLiteral("lstServicosCep"), [this, pg] {
        lstServicosCep = new TCampoListaDB(pg);
        lstServicosCep->setGeometry(124, 172, 200, 36);
        lstServicosCep->SetMaxLinhas(16);
        QStringList servicos;
        for (const TServicoCep& s : ServicosDeCepDoCadastro())
            servicos << QString::fromLatin1(s.item);
        lstServicosCep->Definir(servicos, servicos);
        // Shown only by btnServicoCep, and hidden again when it closes, whether or not a choice
        // was made.
        lstServicosCep->setVisible(false);
        connect(lstServicosCep, &TCampoLista::OnTrocar, this, [this] { TrocouServidorCep(lstServicosCep->Texto()); });
        connect(lstServicosCep, &TCampoLista::OnFechado, this, [this] { lstServicosCep->setVisible(false); });
        return lstServicosCep;
    });
    f.MontarFixo(pg, kDadosBasicos);
    m.repor(); // the builder puts a place on its row's line
    // The fields exist only once MontarFixo has run; before that there is nothing to find under
    // these names.
    Pegar(*this, f, kCaixasBasicas);
    Pegar(*this, f, kListasBasicas);
    Pegar(*this, f, kMarcasBasicas);
    edtCodigo->setReadOnly(true);
    // The code cannot be edited, so Tab passes over it, though a click still gives it focus, for
    // instance to copy the number.
    edtCodigo->setFocusPolicy(Qt::ClickFocus);
    lblIE = f.RotuloDo(QStringLiteral("edtIE"));
    cbCidade->SetMaxLinhas(16);

    imgFoto = new QLabel(pg);
    imgFoto->setObjectName(QStringLiteral("imgFoto"));
    // The photo takes the free space at the right of the lower rows. It ends at 948, like the
    // widest rows, and at 380 downwards, so its buttons follow at 388, 426 and 464, each 34 high
    // with a gap of 4.
    imgFoto->setGeometry(800, 232, 148, 148);
    imgFoto->setAlignment(Qt::AlignCenter);
    imgFoto->setFrameShape(QFrame::StyledPanel);
    imgFoto->setToolTip(S("Clique para escolher a foto"));
    imgFoto->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so the form watches the label's events itself.
    imgFoto->installEventFilter(this);
    btnFotoArquivo = m.botao(
        "btnFotoArquivo", S("Arquivo"), S("Escolher uma imagem gravada no computador"), fnConsultar,
        [this] { FotoDoArquivo(); }, 800, 388, 148);
    btnFotoCamera = m.botao(
        "btnFotoCamera", S("Câmera"), S("Tirar a foto pela câmera do computador"), fnNovo, [this] { FotoDaCamera(); },
        800, 426, 148);
    btnFotoRemover = m.botao(
        "btnFotoRemover", S("Remover"), S("Remover a foto"), fnExcluir, [this] { RemoverFoto(); }, 800, 464, 148);
}

void TfrmCadPessoa::MontarAdicionais(QWidget* pg)
{
    // Unlike the first page, this one is laid out without the builder. Labels stand 20 above their
    // fields and the rows are 56 apart, so a row with its label at 64 has its fields at 84.
    TMontador m{pg};
    m.rotulo(S("Pai"), 8, 8, 400);
    edtPai = m.edit("edtPai", "PAI", 8, 28, 400, 50);
    m.rotulo(S("Mãe"), 424, 8, 400);
    edtMae = m.edit("edtMae", "MAE", 424, 28, 400, 50);
    lblNascimento = m.rotulo(S("DT.Nascimento"), 8, 64, 150);
    edtNascimento = m.data("edtNascimento", "DT_NASC", 8, 84, 150);
    QLabel* l1 = m.rotulo(S("Estado Civil"), 174, 64, 160);
    cbEstadoCivil =
        m.lista("cbEstadoCivil", "ECIVIL", 174, 84, 160, Lista({"CASADO", "SOLTEIRO", "DIVORCIADO", "VIÚVO"}));
    QLabel* l2 = m.rotulo(S("Sexo"), 350, 64, 140);
    cbSexo = m.lista("cbSexo", "SEXO", 350, 84, 140, Lista({"MASCULINO", "FEMININO"}));
    QLabel* l3 = m.rotulo(S("Salário"), 8, 120, 150);
    edtSalario = m.edit("edtSalario", "SALARIO", 8, 140, 150);
    QLabel* l4 = m.rotulo(S("Dt. Admissão"), 174, 120, 150);
    edtAdmissao = m.data("edtAdmissao", "DT_ADMISSAO", 174, 140, 150);
    QLabel* l5 = m.rotulo(S("Dt.Demissão"), 340, 120, 150);
    edtDemissao = m.data("edtDemissao", "DT_DEMISSAO", 340, 140, 150);
    // Pairs each label with its field so the group can be handled in one go. The date of birth is
    // left out, as are the parents and the notes, and a field added to the group needs its label
    // listed too.
    camposDeFuncionario = {l1, cbEstadoCivil, l2, cbSexo, l3, edtSalario, l4, edtAdmissao, l5, edtDemissao};
    m.rotulo(S("Observações"), 8, 176, 300);
    // TMontador has no maker for memos, so this one is named, placed and bound step by step.
    // Maiusculas takes a line edit and is not applied, so notes keep the case they are typed in.
    memObs = new TMemoDB(pg);
    memObs->setObjectName(QStringLiteral("memObs"));
    memObs->setGeometry(8, 196, 940, 240);
    memObs->SetDataField(QStringLiteral("OBS"));
}

void TfrmCadPessoa::MontarAutorizados(QWidget* pg)
{
    TMontador m{pg};
    // Holds the addresses of the members, so that the loop can set them as well as build the
    // fields.
    const std::tuple<TEditDB**, const char*, const char*> autorizados[] = {{&edtAutoriz1, "edtAutoriz1", "AUTORIZ1"},
                                                                           {&edtAutoriz2, "edtAutoriz2", "AUTORIZ2"},
                                                                           {&edtAutoriz3, "edtAutoriz3", "AUTORIZ3"}};
    int y = 8;
    int n = 1;
    for (const auto& [membro, nome, campo] : autorizados) {
        // n++ numbers the labels from 1 while y goes 8, 64, 120. After the loop y is 176, which
        // puts the note at 184.
        m.rotulo(QStringLiteral("Autorizado %1 (*)").arg(n++), 8, y, 400);
        *membro = m.edit(nome, campo, 8, y + 20, 400, 30);
        y += 56;
    }
    QLabel* nota = m.rotulo(S("(*) Autorizados a comprar na ficha do cliente desde que o titular assine o termo de "
                              "confissão de divida. Nome do Autorizado aparecera no Portador caso seja selecionado."),
                            8, y + 8, 700);
    nota->setWordWrap(true);
    nota->setFont(FonteDoTema(12));
    // The label is made 18 high, enough for one line. The note wraps, so it gets 48, set after the
    // larger font.
    nota->resize(700, 48);
}

void TfrmCadPessoa::MontarContatos(QWidget* pg)
{
    TMontador m{pg};
    gridContatos = new TGradeBS(pg);
    gridContatos->setObjectName(QStringLiteral("gridContatos"));
    gridContatos->setGeometry(8, 8, 460, 430);
    gridContatos->SetModelo(gmLista);
    // The grid only lists the contacts; typing is done in the fields at its right, which the
    // buttons below them serve.
    gridContatos->SetReadOnly(true);
    gridContatos->SetEdicao(false);
    gridContatos->SetBotaoIncluir(false);
    AplicarVisualGrade(gridContatos);
    gridContatos->DefinirConjunto(&d->contatos);
    m.rotulo(S("Data Retorno"), 484, 8, 140);
    // A plain edit and not the date widget, so the length limit and the placeholder are what guide
    // the typing. The upper-casing does not alter digits or slashes.
    edtDataRetorno = m.edit("edtDataRetorno", "DATA_RETORNO", 484, 28, 140);
    // dd/mm/aaaa typed plain: a cleared input mask would leave "//", which no date field takes.
    edtDataRetorno->setMaxLength(10);
    edtDataRetorno->setPlaceholderText(QStringLiteral("dd/mm/aaaa"));
    m.rotulo(S("Título"), 484, 64, 464);
    edtTitulo = m.edit("edtTitulo", "TITULO", 484, 84, 464, 200);
    m.rotulo(S("Motivo"), 484, 120, 464);
    memMotivo = new TMemoDB(pg);
    memMotivo->setObjectName(QStringLiteral("memMotivo"));
    memMotivo->setGeometry(484, 140, 464, 240);
    memMotivo->SetDataField(QStringLiteral("MOTIVO"));
    // The four buttons fill the width of the fields above, 484 to 948, with gaps of 8: 484 plus
    // 120 plus 8 gives 612, then 720 and 838.
    btnNovoContato = m.botao(
        "btnNovoContato", S("Novo contato"), {}, fnNovo, [this] { btnNovoContatoClick(); }, 484, 396, 120);
    btnGravarContato = m.botao(
        "btnGravarContato", S("Gravar"), {}, fnGravar, [this] { btnGravarContatoClick(); }, 612, 396, 100);
    btnCancelarContato = m.botao(
        "btnCancelarContato", S("Cancelar"), {}, fnCancelar, [this] { btnCancelarContatoClick(); }, 720, 396, 110);
    btnExcluirContato = m.botao(
        "btnExcluirContato", S("Excluir"), {}, fnExcluir, [this] { btnExcluirContatoClick(); }, 838, 396, 110);
}

void TfrmCadPessoa::MontarEspecial(QWidget* pg)
{
    TMontador m{pg};
    QLabel* nota = m.rotulo(S("Tamanho, cor e modelo que este cliente costuma levar — o vendedor consulta na hora de "
                              "atender."),
                            8, 8, 940);
    nota->setFont(FonteDoTema(12));
    m.rotulo(S("Tamanho"), 8, 36, 100);
    // The three lists get no keys, so the word picked is the word stored. Changing a word in one
    // of these sources leaves rows already saved with the old one.
    cbTamanho = m.lista("cbTamanho", "TAMANHO", 8, 56, 100, TamanhosEspeciais());
    m.rotulo(S("Modelo"), 124, 36, 170);
    cbModelo = m.lista("cbModelo", "MODELO_PREF", 124, 56, 170, ModelosPreferidos());
    m.rotulo(S("Cor"), 310, 36, 160);
    cbCor = m.lista("cbCor", "COR_PREF", 310, 56, 160, CoresPreferidas());
    m.rotulo(S("Observação"), 486, 36, 462);
    edtObservacao = m.edit("edtObservacao", "OBSERVACAO", 486, 56, 462, 200);
    gridTamanho = new TGradeBS(pg);
    gridTamanho->setObjectName(QStringLiteral("gridTamanho"));
    gridTamanho->setGeometry(8, 100, 940, 290);
    gridTamanho->SetModelo(gmLista);
    // Rows are changed through the fields above and the buttons below, so the grid takes no typing
    // and offers no row of its own for adding.
    gridTamanho->SetReadOnly(true);
    gridTamanho->SetEdicao(false);
    gridTamanho->SetBotaoIncluir(false);
    AplicarVisualGrade(gridTamanho);
    gridTamanho->DefinirConjunto(&d->tamanhos);
    // These buttons are all 100 wide and 108 apart: 8, 116, 224 and 332. Their places are kept by
    // m, as each new button makes the kit line up the earlier ones again.
    btnIncluirTamanho = m.botao(
        "btnIncluirTamanho", S("Incluir"), {}, fnNovo, [this] { btnIncluirTamanhoClick(); }, 8, 400, 100);
    btnAlterarTamanho = m.botao(
        "btnAlterarTamanho", S("Alterar"), {}, fnEditar, [this] { btnAlterarTamanhoClick(); }, 116, 400, 100);
    btnGravarTamanho = m.botao(
        "btnGravarTamanho", S("Gravar"), {}, fnGravar, [this] { btnGravarTamanhoClick(); }, 224, 400, 100);
    btnExcluirTamanho = m.botao(
        "btnExcluirTamanho", S("Excluir"), {}, fnExcluir, [this] { btnExcluirTamanhoClick(); }, 332, 400, 100);
}

} // namespace kalvo
