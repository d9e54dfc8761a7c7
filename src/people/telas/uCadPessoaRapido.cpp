/*
 * Runs a modal dialog that registers or edits a customer with a handful of fields, on a person
 * dataset of its own rather than the shared one. Executar refuses while the till works on its
 * local copy; otherwise it builds the form, has Abrir fill the lists and load the row, and runs it
 * until it closes. The edits and lists are bound to that row, so typing, the CEP lookup and the
 * city choice all end up in its fields. Saving first pushes pending edits into the row, then
 * checks it, posts it and commits; leaving cancels the row.
 */
#include "people/telas/uCadPessoaRapido.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "data/services/uConjuntosDados.h"
#include "data/services/uListaDeCidades.h"
#include "log/uLogOperacao.h"
#include "people/uCadastroRapido.h"
#include "platform/cep/KvCEP.h"
#include "platform/db/ConsultaDados.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/fields/uCaixaCampo.h"
#include "shell/theme/fields/uTemaDB.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uMolduraDeFormulario.h"

#include <QKeyEvent>

namespace kalvo {

namespace {

const char* const kUFs[] = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                            "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};

// Creates an edit already bound to a field of the dataset. The binding happens while the form is
// being built, before Abrir loads a row, unlike the two lists, which are bound only after their
// items exist.
TEditDB* Campo(QWidget* pai, db::ConjuntoDados& q, const char* nome, const char* campo, int x, int y, int largura)
{
    auto* e = new TEditDB(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setFrame(false);
    e->setFont(FonteDoTema(14));
    e->setGeometry(x, y, largura, 30);
    EncaixarEmCaixa(e);
    e->SetDataField(QString::fromLatin1(campo));
    e->SetDataSource(&q);
    // Upper-case typing.
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
        // setText puts the cursor at the end, so the position is kept and restored; otherwise a
        // letter inserted in the middle of a name would send the next one to the end. setText
        // doesn't emit textEdited, so this handler doesn't call itself.
        const int p = e->cursorPosition();
        e->setText(t.toUpper());
        e->setCursorPosition(p);
    });
    return e;
}

// Focused by code or the mouse, never by Tab.
void ForaDoTab(QWidget* w)
{
    // ClickFocus leaves setFocus working, which btnCEPClick needs to move to the address edit.
    w->setFocusPolicy(Qt::ClickFocus);
}

} // namespace

// State behind the form's pointer. The dataset works on the data module's transaction, the one
// cxGravarClick commits.
struct TfrmCadPessoaRapido::Impl {
    db::ConsultaDados pessoas;
    TKvCEP cep;
    QStringList cidades; // the descriptions, in the city list's order
    explicit Impl(TDados& d) : pessoas(d.Transacao()) {}
};

TfrmCadPessoaRapido::TfrmCadPessoaRapido(QWidget* pai) : QDialog(pai), d(std::make_unique<Impl>(*Dados))
{
    setObjectName(QStringLiteral("frmCadPessoaRapido"));
    PrepararPessoaRapida(*Dados, d->pessoas);
    // The lookup reports back through this callback, not through a return value; btnCEPClick
    // starts it and the found address is handled in KvCEP1BuscaEfetuada.
    d->cep.OnBuscaEfetuada = [this](TKvCEP&) { KvCEP1BuscaEfetuada(); };
    auto& q = d->pessoas;

    const QString titulo = QStringLiteral("Cadastro Rápido de Cliente");
    const TMolduraDeFormulario m = MontarMolduraDeFormulario(
        this, titulo,
        QStringLiteral("O básico para faturar: nome, contato e endereço. O cadastro completo fica em Cadastros > "
                       "Pessoas."),
        673, 414, true);
    setWindowTitle(titulo);
    QWidget* c = m.Corpo;
    const auto rotulo = [c](const QString& t, int x, int y, int l) { RotuloDeFormulario(c, t, x, y, l, 12, 20); };

    rotulo(QStringLiteral("Código"), 20, 72, 90);
    edtCodigo = Campo(c, q, "edtCodigo", "CODIGO", 20, 94, 90);
    edtCodigo->setReadOnly(true);
    ForaDoTab(edtCodigo);
    rotulo(QStringLiteral("Nome"), 126, 72, 300);
    edtNome = Campo(c, q, "edtNome", "RAZAO", 126, 94, 300);
    rotulo(QStringLiteral("Apelido"), 442, 72, 210);
    edtApelido = Campo(c, q, "edtApelido", "FANTASIA", 442, 94, 210);

    rotulo(QStringLiteral("CEP"), 20, 124, 120);
    edtCEP = Campo(c, q, "edtCEP", "CEP", 20, 146, 120);
    btnCEP = CriarBotaoFuncao(c, QStringLiteral("Buscar"), QStringLiteral("Busca o endereço pelo CEP (ou F2 no campo)"),
                              fnConsultar, [this] { btnCEPClick(); });
    btnCEP->setObjectName(QStringLiteral("btnCEP"));
    btnCEP->setGeometry(150, 142, 90, 38);
    rotulo(QStringLiteral("Endereço"), 256, 124, 300);
    edtEndereco = Campo(c, q, "edtEndereco", "ENDERECO", 256, 146, 300);
    ForaDoTab(edtEndereco);
    rotulo(QStringLiteral("Número"), 572, 124, 80);
    edtNumero = Campo(c, q, "edtNumero", "NUMERO", 572, 146, 80);

    rotulo(QStringLiteral("Complemento"), 20, 176, 300);
    edtComplemento = Campo(c, q, "edtComplemento", "COMPLEMENTO", 20, 198, 300);
    rotulo(QStringLiteral("Bairro"), 336, 176, 316);
    edtBairro = Campo(c, q, "edtBairro", "BAIRRO", 336, 198, 316);

    rotulo(QStringLiteral("Cidade"), 20, 228, 420);
    cbCidade = new TCampoListaDB(c);
    cbCidade->setObjectName(QStringLiteral("cbCidade"));
    cbCidade->setGeometry(16, 246, 428, 38);
    cbCidade->SetMaxLinhas(16);
    // The same field as edtCodMun below: the list shows the city's name and the edit its code. The
    // data source waits for Abrir.
    cbCidade->SetDataField(QStringLiteral("CODMUN"));
    rotulo(QStringLiteral("Cód. IBGE"), 456, 228, 100);
    edtCodMun = Campo(c, q, "edtCodMun", "CODMUN", 456, 250, 100);
    ForaDoTab(edtCodMun);
    rotulo(QStringLiteral("UF"), 572, 228, 80);
    cbUF = new TCampoListaDB(c);
    cbUF->setObjectName(QStringLiteral("cbUF"));
    cbUF->setGeometry(568, 246, 88, 38);
    QStringList ufs;
    for (const char* uf : kUFs)
        ufs << QString::fromLatin1(uf);
    // Items and keys are the same list, so choosing "SP" stores "SP" in the field.
    cbUF->Definir(ufs, ufs);
    cbUF->SetDataField(QStringLiteral("UF"));

    rotulo(QStringLiteral("Celular"), 20, 280, 200);
    edtCelular = Campo(c, q, "edtCelular", "CELULAR1", 20, 302, 200);

    btnSalvar = CriarBotaoFuncao(m.Rodape, QStringLiteral("F5 · Salvar"), QStringLiteral("Grava o cliente"), fnGravar,
                                 [this] { cxGravarClick(); });
    btnSalvar->setObjectName(QStringLiteral("btnSalvar"));
    btnSair = CriarBotaoFuncao(m.Rodape, QStringLiteral("ESC · Sair"), QStringLiteral("Fecha sem gravar"), fnSair,
                               [this] { cxSairClick(); });
    btnSair->setObjectName(QStringLiteral("btnSair"));

    // Leaving the nickname blank copies the name into it: with RAZAO "MARIA SILVA" and FANTASIA
    // empty or just spaces, FANTASIA becomes "MARIA SILVA". A nickname already filled in is kept.
    // Consolidar can also trigger this, as it emits the same signal.
    connect(edtApelido, &QLineEdit::editingFinished, this, [this] {
        auto& p = d->pessoas;
        if (p.editando() && p.campo(QStringLiteral("FANTASIA")).comoTexto().trimmed().isEmpty())
            p.campo(QStringLiteral("FANTASIA")).definir(p.campo(QStringLiteral("RAZAO")).valor());
    });
    edtCEP->installEventFilter(this);
    cbCidade->installEventFilter(this);
    AplicarTema(this);
    FFundo = EscurecerFundo();
}

TfrmCadPessoaRapido::~TfrmCadPessoaRapido()
{
    // The bound controls go before the row they show.
    for (TCampoListaDB* l : {cbCidade, cbUF})
        l->SetDataSource(nullptr);
    // The body of the destructor runs before d is released, and the child widgets are deleted
    // later still, by the base class. Without unbinding, they would outlive the dataset they point
    // to.
    for (TEditDB* e : findChildren<TEditDB*>())
        e->SetDataSource(nullptr);
    // Undoes the darkening that the end of the constructor put behind the form.
    ClarearFundo(FFundo);
}

db::ConsultaDados& TfrmCadPessoaRapido::qryPessoas() const
{
    return d->pessoas;
}
TKvCEP& TfrmCadPessoaRapido::KvCEP1() const
{
    return d->cep;
}

// Must run after construction and before the form is shown, as it loads the row and binds the
// lists. The code and the phone number go on to AbrirPessoaRapida.
void TfrmCadPessoaRapido::Abrir(qint64 codigo, const QString& celular)
{
    // The lists first: the city list's items are keyed by the codes the row holds.
    const TListaDeCidades cidades = LerListaDeCidades(Dados->Conjuntos().qryCidade);
    // Kept in the same order as the list's items, because SairDaCidade finds the name by the
    // item's index.
    d->cidades = cidades.nomes;
    cbCidade->Definir(cidades.itens, cidades.chaves);
    AbrirPessoaRapida(d->pessoas, codigo, celular);
    cbCidade->SetDataSource(&d->pessoas);
    cbUF->SetDataSource(&d->pessoas);
}

void TfrmCadPessoaRapido::showEvent(QShowEvent* e)
{
    // Closed and reopened so that each showing reads the company query again.
    auto& emp = Dados->Conjuntos().qryPesqEmp;
    emp.fechar();
    emp.abrir();
    QDialog::showEvent(e);
}

void TfrmCadPessoaRapido::Executar(qint64 codigo, const QString& celular, QWidget* pai)
{
    // The hook may be unset, so the pointer is tested before it is asked. Refusing here comes
    // before the form exists, so no row is opened. The code only picks the wording: 0 speaks of a
    // new customer, any other value of changing one.
    if (Dados->Ganchos().ModoLocal && Dados->Ganchos().ModoLocal->NaCopia()) {
        LogAviso(QStringLiteral("Kalvo"), QStringLiteral("cadastro de cliente recusado"),
                 QStringLiteral("o caixa esta sem o servidor"));
        TCaixasPessoa caixas;
        caixas.aviso(QStringLiteral("Cliente"),
                     QStringLiteral("Sem o servidor não dá para ")
                         + (codigo != 0 ? QStringLiteral("alterar o cadastro do cliente")
                                        : QStringLiteral("cadastrar cliente novo"))
                         + QStringLiteral(": o cadastro fica para quando o servidor voltar. Siga sem cliente ou com o "
                                          "CPF na nota."));
        return;
    }
    TfrmCadPessoaRapido f(pai ? pai : JanelaPrincipal());
    f.Abrir(codigo, celular);
    f.exec();
}

void TfrmCadPessoaRapido::Consolidar()
{
    // A shortcut such as F5 or F2 doesn't take the focus from the edit, so Qt hasn't emitted
    // editingFinished for what was just typed. Emitting it for the modified edits delivers that
    // text before the row is read.
    for (TEditDB* e : findChildren<TEditDB*>())
        if (e->Modificado())
            emit e->editingFinished();
}

void TfrmCadPessoaRapido::btnCEPClick()
{
    Consolidar();
    // Read after Consolidar and before the search, whose result may rewrite the fields.
    const QString cep = edtCEP->text();
    edtEndereco->setFocus();
    try {
        d->cep.BuscarPorCEP(cep);
    } catch (const std::exception& e) {
        caixas.erro(QStringLiteral("Falha"), MensagemDaExcecao(e), {});
    }
}

void TfrmCadPessoaRapido::KvCEP1BuscaEfetuada()
{
    const auto& enderecos = d->cep.Enderecos();
    if (enderecos.isEmpty()) {
        caixas.info(QStringLiteral("Nada encontrado"), QStringLiteral("Nenhum Endereço encontrado"));
        return;
    }
    // When the search brings several addresses, the first one is used without asking.
    AplicarEnderecoDoCEP(*Dados, d->pessoas, enderecos.first());
}

// The list's binding covers the city code; this writes the matching name to MUNICIPIO. Nothing
// happens with no item chosen (index below 0), outside insert or edit, or with an index past the
// names loaded by Abrir.
void TfrmCadPessoaRapido::SairDaCidade()
{
    auto& p = d->pessoas;
    if (cbCidade->ItemIndex() < 0 || !p.editando())
        return;
    if (cbCidade->ItemIndex() < d->cidades.size())
        p.campo(QStringLiteral("MUNICIPIO")).definir(d->cidades.at(cbCidade->ItemIndex()));
}

void TfrmCadPessoaRapido::cxGravarClick()
{
    auto& p = d->pessoas;
    Consolidar();
    // With no row in insert or edit there is nothing to post, so the form just closes as accepted.
    if (!p.editando()) {
        accept();
        return;
    }
    // Taking the focus away from the city list makes it lose focus now, which runs SairDaCidade,
    // so a city picked just before F5 has its name in the row before the checks and the post.
    edtNome->setFocus();
    const QString razao = p.campo(QStringLiteral("RAZAO")).comoTexto();
    // A repeated name is a question, not a bar: answering no returns to the form with the row
    // still in edit. A blank name skips the question and is left to the required-field check
    // below.
    if (!razao.trimmed().isEmpty() && NomeDeOutraPessoa(*Dados, razao, p.campo(QStringLiteral("CODIGO")).comoInteiro())
        && !caixas.confirmar(QStringLiteral("Confirmação"),
                             QStringLiteral("Já existe pessoa cadastrada com este NOME!\r\nDeseja Continuar?")))
        return;
    // Stops at the first missing field, shows its text and focuses the widget whose object name is
    // in `foco`; those names must match the ones set in the constructor. A null result means
    // nothing is missing.
    if (const TCampoExigido* falta =
            PrimeiroCampoFaltando([&p](const QString& campo) { return p.campo(campo).comoTexto(); })) {
        caixas.aviso(QStringLiteral("Falta preencher"), QString::fromUtf8(falta->texto));
        if (auto* w = findChild<QWidget*>(QString::fromLatin1(falta->foco)))
            w->setFocus();
        return;
    }
    // A failure of the post or the commit reaches the application's handler with the row
    // still in edit.
    p.gravar();
    // The post alone doesn't end the transaction. The form is accepted only after both steps, so
    // an exception in either leaves it open.
    Dados->ComitarConexao();
    accept();
}

void TfrmCadPessoaRapido::cxSairClick()
{
    // Drops the pending insert or edit before closing, so that the row isn't left half-edited.
    if (d->pessoas.editando())
        d->pessoas.cancelar();
    reject();
}

bool TfrmCadPessoaRapido::eventFilter(QObject* alvo, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        // Returning true consumes the key, so it doesn't reach the edit.
        if (alvo == edtCEP && k == Qt::Key_F2) {
            btnCEPClick();
            return true;
        }
        // With the list closed, Enter moves on to the next field; with it open, the key is left to
        // the list, to choose an item.
        if (alvo == cbCidade && !cbCidade->Aberto() && (k == Qt::Key_Return || k == Qt::Key_Enter)) {
            focusNextChild();
            return true;
        }
    } else if (alvo == cbCidade && e->type() == QEvent::FocusOut) {
        SairDaCidade();
    } else if (alvo == cbCidade && e->type() == QEvent::FocusIn) {
        // Arriving at the city opens its list. The call is queued so that it opens after the focus
        // change has finished.
        if (!cbCidade->Aberto())
            QMetaObject::invokeMethod(
                cbCidade, [l = cbCidade] { l->Abrir(); }, Qt::QueuedConnection);
    }
    return QDialog::eventFilter(alvo, e);
}

void TfrmCadPessoaRapido::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F5:
        cxGravarClick();
        return;
    case Qt::Key_Escape:
        // The question belongs to the key; the footer button goes straight to cxSairClick.
        // QDialog's own Esc handling would reject without cancelling the row.
        if (caixas.confirmar(QStringLiteral("Confirmação"), QStringLiteral("Tem Certeza de que deseja sair da tela?")))
            cxSairClick();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter acts like Tab and isn't passed to QDialog, which would press the default button.
        focusNextChild();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

} // namespace kalvo
