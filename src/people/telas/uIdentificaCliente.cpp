/*
 * Runs a modal window that finds a customer or registers one quickly, and hands back the code and
 * name. Executar is the way in: it creates the window, passes on a suggested CPF, waits, and
 * copies FCodigo and FNome out. Those two are filled either from the current row of the search
 * query or from the result of a registration, just before accept closes the window. Searching and
 * registering are left to FIdent, whose query the grid displays directly.
 */
#include "people/telas/uIdentificaCliente.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "people/uIdentificacaoDeCliente.h"
#include "platform/db/ConsultaDados.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCabecalhoBS.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/grid/uGradeBS.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"
#include "shell/uMolduraDeFormulario.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Pessoas");

struct TColunaDaBusca {
    const char* campo;
    const char* titulo;
    int largura;
};
// The fields shown under a friendly title, with their widths. Buscar looks each one up by field
// name, so the order here does not set the order in the grid.
const TColunaDaBusca kColunas[] = {
    {"CODIGO", "Cód.", 55}, {"RAZAO", "Cliente", 317}, {"CNPJ", "CPF/CNPJ", 125}, {"FONE1", "Fone", 110}};

// Capitalises what is typed. The cursor is put back because setText sends it to the end, and since
// setText does not emit textEdited, the handler is not entered again.
QLineEdit* Maiusculas(QLineEdit* e)
{
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
        const int p = e->cursorPosition();
        e->setText(t.toUpper());
        e->setCursorPosition(p);
    });
    return e;
}

} // namespace

TfrmIdentificaCliente::TfrmIdentificaCliente(QWidget* pai)
    : QDialog(pai), FIdent(std::make_unique<TIdentificacaoDeCliente>(*Dados))
{
    setObjectName(QStringLiteral("frmIdentificaCliente"));
    const TMolduraDeFormulario m = MontarMolduraDeFormulario(
        this, QStringLiteral("Identificar Cliente"),
        QStringLiteral("Os dados de quem está devolvendo, quando a venda foi para consumidor final."), 704, 481, true);
    setWindowTitle(QStringLiteral("Identificar Cliente"));
    pnCabecalho = m.Cabecalho;
    pnCabecalho->setObjectName(QStringLiteral("pnCabecalho"));
    QWidget* c = m.Corpo;
    const auto rotulo = [c](const QString& t, int x, int y, int l) {
        return RotuloDeFormulario(c, t, x, y, l, 12, 20);
    };

    rotulo(QStringLiteral("CPF ou Nome:"), 20, 80, 300);
    edtBusca = Maiusculas(EditDeFormulario(c, QStringLiteral("edtBusca"), 20, 102, 520, 14, 30));
    btnBuscar = CriarBotaoFuncao(c, QStringLiteral("Buscar"), QString(), fnConsultar, [this] { Buscar(); });
    btnBuscar->setObjectName(QStringLiteral("btnBuscar"));
    btnBuscar->setGeometry(556, 98, 128, 38);
    rotulo(QStringLiteral("Duplo clique usa o cliente"), 20, 140, 300)->setFont(FonteDoTema(11));

    GridBusca = new TGradeBS(c);
    GridBusca->setObjectName(QStringLiteral("GridBusca"));
    GridBusca->setGeometry(20, 162, 664, 150);
    GridBusca->SetModelo(gmLista);
    GridBusca->SetReadOnly(true);
    GridBusca->SetEdicao(false);
    GridBusca->SetBotaoIncluir(false);
    GridBusca->setSelectionBehavior(QAbstractItemView::SelectRows);
    AplicarVisualGrade(GridBusca);
    // The grid is given the address of a query owned by FIdent, so that query must outlive the
    // link; the destructor cuts it.
    GridBusca->DefinirConjunto(&FIdent->qryBusca());

    rotulo(QStringLiteral(" Não encontrou? Cadastro expresso "), 20, 320, 400);
    rotulo(QStringLiteral("Nome completo"), 20, 344, 320);
    edtNome = Maiusculas(EditDeFormulario(c, QStringLiteral("edtNome"), 20, 366, 320, 14, 30));
    edtNome->setMaxLength(100);
    rotulo(QStringLiteral("CPF"), 356, 344, 160);
    edtCPF = EditDeFormulario(c, QStringLiteral("edtCPF"), 356, 366, 160, 14, 30);
    edtCPF->setMaxLength(14);
    rotulo(QStringLiteral("Fone"), 532, 344, 152);
    edtFone = EditDeFormulario(c, QStringLiteral("edtFone"), 532, 366, 152, 14, 30);
    edtFone->setMaxLength(20);

    btnUsar = CriarBotaoFuncao(m.Rodape, QStringLiteral("F2 · Usar Selecionado"), QString(), fnGravar,
                               [this] { btnUsarClick(); });
    btnUsar->setObjectName(QStringLiteral("btnUsar"));
    btnCadastrar = CriarBotaoFuncao(m.Rodape, QStringLiteral("Cadastrar e Usar"), QString(), fnNovo,
                                    [this] { btnCadastrarClick(); });
    btnCadastrar->setObjectName(QStringLiteral("btnCadastrar"));
    btnCancelar = CriarBotaoFuncao(m.Rodape, QStringLiteral("ESC · Cancelar"), QString(), fnSair, [this] { reject(); });
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));

    connect(GridBusca, &QAbstractItemView::doubleClicked, this, [this] { btnUsarClick(); });
    // Lets Enter in the search box start the search, through eventFilter.
    edtBusca->installEventFilter(this);
    AplicarTema(this);
    FFundo = EscurecerFundo();
}

TfrmIdentificaCliente::~TfrmIdentificaCliente()
{
    // The link must be cut here. Members are destroyed before the QDialog base deletes its child
    // widgets, so FIdent and its query would be gone while the grid still pointed at them.
    GridBusca->DefinirConjunto(nullptr);
    ClarearFundo(FFundo);
}

TIdentificacaoDeCliente& TfrmIdentificaCliente::Identificacao() const
{
    return *FIdent;
}

// Shows the window and waits for the choice. The two outputs are reset first, so a cancel returns
// false with code 0 and an empty name. True needs both an accepted window and a code above zero.
// Without a parent, the main window is used.
bool TfrmIdentificaCliente::Executar(const QString& aCPFSugerido, int& oCodigo, QString& oNome, QWidget* pai)
{
    oCodigo = 0;
    oNome.clear();
    TfrmIdentificaCliente f(pai ? pai : JanelaPrincipal());
    f.Sugerir(aCPFSugerido);
    if (f.exec() != QDialog::Accepted)
        return false;
    oCodigo = f.FCodigo;
    oNome = f.FNome;
    return oCodigo > 0;
}

// A blank suggestion leaves the window untouched. Otherwise the CPF goes into the search and the
// registration boxes, so it need not be typed again if the search finds nobody, and the search
// runs at once.
void TfrmIdentificaCliente::Sugerir(const QString& aCPFSugerido)
{
    const QString cpf = aCPFSugerido.trimmed();
    if (cpf.isEmpty())
        return;
    edtBusca->setText(cpf);
    edtCPF->setText(cpf);
    Buscar();
}

// Runs the search, then dresses the result columns. The titles and widths are set again after each
// search, and a field missing from the grid is skipped.
void TfrmIdentificaCliente::Buscar()
{
    FIdent->Buscar(edtBusca->text());
    for (const TColunaDaBusca& k : kColunas)
        if (TColunaBS* col = GridBusca->ColunaDoCampo(QString::fromLatin1(k.campo))) {
            col->TitleCaption = QString::fromUtf8(k.titulo);
            // setColumnWidth wants a position, while the lookup by field name gives a column
            // object, so the position is found by comparing pointers.
            for (int i = 0; i < GridBusca->QuantidadeDeColunas(); ++i)
                if (GridBusca->Coluna(i) == col)
                    GridBusca->setColumnWidth(i, k.largura);
        }
    // The titles were written directly into the column objects, so a repaint is requested for the
    // grid to draw again.
    GridBusca->viewport()->update();
}

void TfrmIdentificaCliente::btnUsarClick()
{
    auto& q = FIdent->qryBusca();
    // Guards the reads below, which need a current row. The tests run from left to right: no
    // search made yet, query not open, and query open but without rows.
    if (!FIdent->Buscou() || !q.ativo() || q.vazio()) {
        caixas.aviso(QStringLiteral("Falta preencher"), QStringLiteral("Busque e selecione um cliente na lista."));
        return;
    }
    // Takes the row on which the query stands, for the button, F2 and the double click alike, as
    // all three come through here.
    FCodigo = int(q.campo(QStringLiteral("CODIGO")).comoInteiro());
    FNome = q.campo(QStringLiteral("RAZAO")).comoTexto().trimmed();
    accept();
}

void TfrmIdentificaCliente::btnCadastrarClick()
{
    using T = TIdentificacaoDeCliente;
    // The starting value is only a placeholder: either Cadastrar replaces it or the exception path
    // returns before the switch reads it.
    T::TCadastro r{T::deNomeCurto};
    try {
        r = FIdent->Cadastrar(edtNome->text(), edtCPF->text(), edtFone->text());
    } catch (const std::exception& e) {
        // The failure is logged and then explained to the operator. The window stays open with the
        // typed data, so a search or another attempt is still possible.
        LogErro(kArea, QStringLiteral("cadastro expresso de cliente"), MensagemDaExcecao(e));
        caixas.erro(QStringLiteral("Cliente não cadastrado"),
                    QStringLiteral("Não foi possível gravar o cadastro deste cliente. Cadastre-o pela tela de Pessoas "
                                   "e volte aqui para buscar pelo CPF."),
                    TextoEmLinhas(MensagemDaExcecao(e)));
        return;
    }
    // The first two results are refusals: they warn and leave the window open for correction. The
    // other two provide a customer, so they fill FCodigo and FNome, give their message and accept.
    switch (r.desfecho) {
    case T::deNomeCurto:
        caixas.aviso(QStringLiteral("Falta preencher"), QStringLiteral("Informe o nome completo do cliente."));
        return;
    case T::deCPFInvalido:
        caixas.aviso(QStringLiteral("Atenção"), QStringLiteral("CPF inválido. Confira os dígitos."));
        return;
    case T::deExistente:
        // A CPF already on file counts as success. The code and name come from the existing
        // record, which may differ from the name typed, so the message shows the stored one.
        FCodigo = int(r.codigo);
        FNome = r.nome;
        caixas.aviso(QStringLiteral("Atenção"), QStringLiteral("Este CPF já está cadastrado para \"") + FNome
                                                    + QStringLiteral("\". Usando o cadastro existente."));
        accept();
        return;
    case T::deCadastrado:
        FCodigo = int(r.codigo);
        FNome = r.nome;
        caixas.sucesso(QStringLiteral("Cliente cadastrado"),
                       QStringLiteral("Cliente cadastrado (cód. %1). Complete o cadastro depois na tela de Pessoas, "
                                      "se necessário.")
                           .arg(r.codigo));
        accept();
        return;
    }
}

// Enter in the search box runs the search, and returning true stops the key there. Passed on, it
// could reach QDialog, which answers Enter by pressing the default button.
bool TfrmIdentificaCliente::eventFilter(QObject* alvo, QEvent* e)
{
    if (alvo == edtBusca && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            Buscar();
            return true;
        }
    }
    return QDialog::eventFilter(alvo, e);
}

// F2 follows the same path as the button, including its check for a selected customer. Esc
// rejects, so Executar returns false with its outputs still reset.
void TfrmIdentificaCliente::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F2:
        btnUsarClick();
        return;
    case Qt::Key_Escape:
        reject();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

} // namespace kalvo
