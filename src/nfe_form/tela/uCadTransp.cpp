/*
 * Edits a carrier and its drivers in a dialog whose controls are bound straight to the data
 * module's qryTransp and qryMotorista. Typed text reaches the row through the bound controls, so
 * the searches and the save first call Consolidar to push what is still pending. showEvent
 * prepares a new row, then opens the lists and drivers, then sets the document mask, in that
 * order. Saving runs the checks on the row and either focuses the field at fault or stores and
 * accepts; leaving cancels the edit. The single global instance comes from CriarFrmCadTransp and
 * needs Dados to exist.
 */
#include "nfe_form/tela/uCadTransp.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "data/services/uConjuntosDados.h"
#include "data/services/uListaDeCidades.h"
#include "log/uLogOperacao.h"
#include "nfe_form/uRegrasCadTransp.h"
#include "platform/cep/KvCEP.h"
#include "platform/db/ConsultaDados.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/fields/uCaixaCampo.h"
#include "shell/theme/fields/uTemaDB.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/grid/uGradeBS.h"
#include "shell/theme/grid/uPintoresGrade.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"
#include "shell/uMolduraDeFormulario.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Cadastros");

const char* const kUFs[] = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                            "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};

// Looked up through Dados on each call and not kept, so callers need a live data module.
db::ConsultaDados& Transp()
{
    return Dados->Conjuntos().qryTransp;
}
db::ConsultaDados& Motoristas()
{
    return Dados->Conjuntos().qryMotorista;
}

// Makes an edit bound to one column of the carrier row; maiusculas turns what is typed into
// capitals.
TEditDB* Campo(QWidget* pai, const char* nome, const char* campo, int x, int y, int largura, bool maiusculas = true)
{
    auto* e = new TEditDB(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setFrame(false);
    e->setFont(FonteDoTema(14));
    e->setGeometry(x, y, largura, 30);
    EncaixarEmCaixa(e);
    e->SetDataField(QString::fromLatin1(campo));
    e->SetDataSource(&Transp());
    if (maiusculas)
        QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
            // setText moves the cursor to the end, so its place is kept: typing b between A and C
            // gives AbC with the cursor at 2, and ABC is shown with the cursor back at 2.
            // textEdited does not fire for setText, so the handler does not call itself.
            const int p = e->cursorPosition();
            e->setText(t.toUpper());
            e->setCursorPosition(p);
        });
    return e;
}

// Names the column but does not bind the row; AbrirListas does that once the items are in.
TCampoListaDB* Lista(QWidget* pai, const char* nome, const char* campo, int x, int y, int largura)
{
    auto* l = new TCampoListaDB(pai);
    l->setObjectName(QString::fromLatin1(nome));
    // The list is 4 pixels larger on each side than the place given: x 20, y 118 and width 140
    // become 16, 114 and 148, with height 38.
    l->setGeometry(x - 4, y - 4, largura + 8, 38);
    l->SetDataField(QString::fromLatin1(campo));
    return l;
}

} // namespace

TfrmCadTransp* frmCadTransp = nullptr;

void CriarFrmCadTransp()
{
    // Its fields are bound to the data module's carrier dataset.
    if (!frmCadTransp && Dados)
        frmCadTransp = new TfrmCadTransp();
}

void LiberarFrmCadTransp()
{
    // Deleting a null pointer does nothing, so this can be called without a form. Clearing the
    // pointer lets CriarFrmCadTransp make a new one.
    delete frmCadTransp;
    frmCadTransp = nullptr;
}

TCaixasTransp::TCaixasTransp()
    : info([](const QString& t, const QString& x) { MostrarInfo(t, x); }),
      aviso([](const QString& t, const QString& x) { MostrarAviso(t, x); }),
      erro([](const QString& t, const QString& x) { MostrarErro(t, x); }),
      confirmar([](const QString& t, const QString& x) { return Confirmar(t, x); })
{
}

struct TfrmCadTransp::Impl {
    TKvCEP cep;
    QStringList cidades; // the descriptions, in the city list's order
};

TfrmCadTransp::TfrmCadTransp(QWidget* pai) : QDialog(pai), d(std::make_unique<Impl>())
{
    setObjectName(QStringLiteral("frmCadTransp"));
    d->cep.OnBuscaEfetuada = [this](TKvCEP&) { KvCEP1BuscaEfetuada(); };
    setWindowTitle(QStringLiteral("Cadastro de Transportadora / Motorista"));
    const TMolduraDeFormulario m = MontarMolduraDeFormulario(
        this, QStringLiteral("Cadastro de Transportadora"),
        QStringLiteral("A empresa ou o autônomo que leva a mercadoria, com os motoristas dela. F2 no CNPJ ou no CEP "
                       "preenche o resto."),
        760, 620, true);
    QWidget* c = m.Corpo;
    const auto rotulo = [c](const QString& t, int x, int y, int l) { RotuloDeFormulario(c, t, x, y, l, 12, 20); };
    const auto titulo = [c](const QString& t, int y) { RotuloDeFormulario(c, t, 20, y, 700, 15, 24); };

    titulo(QStringLiteral("Dados da transportadora"), 66);
    rotulo(QStringLiteral("Pessoa"), 20, 96, 140);
    DBComboBox1 = Lista(c, "DBComboBox1", "PESSOA", 20, 118, 140);
    DBComboBox1->Definir({kFisica, kJuridica}, {kFisica, kJuridica});
    rotulo(QStringLiteral("CPF/CNPJ"), 176, 96, 200);
    edtCNPJ = Campo(c, "edtCNPJ", "CNPJ", 176, 118, 200, false);
    btnBuscaCNPJ = CriarBotaoFuncao(c, QStringLiteral("Buscar"),
                                    QStringLiteral("Busca na Receita o nome e o endereço pelo CNPJ (ou F2 no campo)"),
                                    fnConsultar, [this] { btnBuscaCNPJClick(); });
    btnBuscaCNPJ->setObjectName(QStringLiteral("btnBuscaCNPJ"));
    // Click focus keeps the button out of the Tab order, so Tab and Enter move from the document
    // straight to the next field.
    btnBuscaCNPJ->setFocusPolicy(Qt::ClickFocus);
    rotulo(QStringLiteral("RG/IE"), 490, 96, 150);
    edtIE = Campo(c, "edtIE", "IE", 490, 118, 150);
    rotulo(QStringLiteral("Código"), 656, 96, 84);
    edtCodigo = Campo(c, "edtCodigo", "CODIGO", 656, 118, 84);
    edtCodigo->setReadOnly(true);
    edtCodigo->setFocusPolicy(Qt::ClickFocus);

    rotulo(QStringLiteral("Proprietário"), 20, 150, 440);
    edtNome = Campo(c, "edtNome", "NOME", 20, 172, 440);
    rotulo(QStringLiteral("Apelido"), 476, 150, 264);
    DBEdit22 = Campo(c, "DBEdit22", "APELIDO", 476, 172, 264);

    rotulo(QStringLiteral("CEP"), 20, 204, 120);
    edtCEP = Campo(c, "edtCEP", "CEP", 20, 226, 120);
    BitBtn2 =
        CriarBotaoFuncao(c, QStringLiteral("Buscar"), QStringLiteral("Busca o endereço pelo CEP (ou F2 no campo)"),
                         fnConsultar, [this] { BitBtn2Click(); });
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // Placed once both exist: each new button arranges its siblings.
    btnBuscaCNPJ->setGeometry(384, 114, 90, 38);
    BitBtn2->setGeometry(148, 222, 90, 38);
    rotulo(QStringLiteral("Endereço"), 254, 204, 370);
    edtEndereco = Campo(c, "edtEndereco", "ENDERECO", 254, 226, 370);
    rotulo(QStringLiteral("Número"), 640, 204, 100);
    edtNumero = Campo(c, "edtNumero", "NUMERO", 640, 226, 100);

    rotulo(QStringLiteral("Bairro"), 20, 258, 220);
    edtBairro = Campo(c, "edtBairro", "BAIRRO", 20, 280, 220);
    rotulo(QStringLiteral("Cód. IBGE"), 256, 258, 100);
    edtCodCidade = Campo(c, "edtCodCidade", "COD_CIDADE", 256, 280, 100);
    rotulo(QStringLiteral("Cidade"), 372, 258, 268);
    // Bound to the same column as edtCodCidade: the typed code and the city picked here are one
    // value. The city's name is another column, filled in on saving.
    cbCidade = Lista(c, "cbCidade", "COD_CIDADE", 372, 280, 268);
    cbCidade->SetMaxLinhas(16);
    rotulo(QStringLiteral("UF"), 656, 258, 84);
    cbUF = Lista(c, "cbUF", "UF", 656, 280, 84);
    QStringList ufs;
    for (const char* uf : kUFs)
        ufs << QString::fromLatin1(uf);
    // The same list serves as text and key, so the row stores the abbreviation as shown.
    cbUF->Definir(ufs, ufs);

    titulo(QStringLiteral("Motoristas"), 324);
    RotuloDeFormulario(c,
                       QStringLiteral("Digite o nome e o CPF direto na grade. Na última linha, a seta para baixo abre "
                                      "outra."),
                       20, 350, 720, 12, 20, false);
    grdMotoristas = new TGradeBS(c);
    grdMotoristas->setObjectName(QStringLiteral("grdMotoristas"));
    grdMotoristas->setGeometry(20, 376, 720, 150);
    grdMotoristas->SetModelo(gmCadastro);
    grdMotoristas->SetEnterComoTab(true);
    AplicarVisualGrade(grdMotoristas);

    btnGravar = CriarBotaoFuncao(m.Rodape, QStringLiteral("F5 · Salvar"),
                                 QStringLiteral("Confere os campos e grava a transportadora"), fnGravar,
                                 [this] { cxGravarClick(); });
    btnGravar->setObjectName(QStringLiteral("btnGravar"));
    btnSair = CriarBotaoFuncao(m.Rodape, QStringLiteral("ESC · Sair"), QStringLiteral("Fecha sem gravar"), fnSair,
                               [this] { cxSairClick(); });
    btnSair->setObjectName(QStringLiteral("btnSair"));

    connect(DBComboBox1, &TCampoLista::OnTrocar, this, &TfrmCadTransp::TrocouPessoa);
    // Also runs when Consolidar emits editingFinished by hand, so the nickname is dealt with
    // before a save by F5.
    connect(DBEdit22, &QLineEdit::editingFinished, this, [] { CopiarApelido(Transp()); });
    // Each of these has a case in eventFilter: F2 on the CEP and the CNPJ, Enter on the city, Down
    // on the grid and the loss of focus on the person type.
    for (QObject* o : {static_cast<QObject*>(edtCEP), static_cast<QObject*>(edtCNPJ), static_cast<QObject*>(cbCidade),
                       static_cast<QObject*>(grdMotoristas), static_cast<QObject*>(DBComboBox1)})
        o->installEventFilter(this);
    AplicarTema(this);
}

TfrmCadTransp::~TfrmCadTransp()
{
    // Cleared only if it still points here, since another form may have taken it since.
    if (Dados && Dados->vForm == this)
        Dados->vForm = nullptr;
    // The bound controls go before the rows they show.
    grdMotoristas->DefinirConjunto(nullptr);
    // The datasets belong to the data module and outlive the form, so no binding may be left to
    // controls about to be destroyed.
    for (TCampoListaDB* l : findChildren<TCampoListaDB*>())
        l->SetDataSource(nullptr);
    for (TEditDB* e : findChildren<TEditDB*>())
        e->SetDataSource(nullptr);
}

TKvCEP& TfrmCadTransp::KvCEP1() const
{
    return d->cep;
}

void TfrmCadTransp::AbrirListas()
{
    const TListaDeCidades cidades = LerListaDeCidades(Dados->Conjuntos().qryCidade);
    // Kept in the order of the items given to cbCidade, so its ItemIndex also finds the
    // description when saving.
    d->cidades = cidades.nomes;
    cbCidade->Definir(cidades.itens, cidades.chaves);
    // Bound after the items are defined, so the row's value has entries to be matched with.
    for (TCampoListaDB* l : {DBComboBox1, cbCidade, cbUF})
        l->SetDataSource(&Transp());

    auto& t = Transp();
    auto& m = Motoristas();
    // Closed and opened again so that the query runs with the parameter of the current carrier.
    m.fechar();
    // With no carrier row the parameter is an empty Valor, not the code of the carrier shown
    // before.
    m.param(QStringLiteral("TRANSPORTADORA"),
            t.ativo() && !t.vazio() ? t.campo(QStringLiteral("CODIGO")).valor() : db::Valor());
    m.abrir();
    for (const char* oculta : {"CODIGO", "FK_TRANSPORTADORA"})
        m.campo(QString::fromLatin1(oculta)).definirVisivel(false);
    m.campo(QStringLiteral("NOME")).definirTitulo(QStringLiteral("Nome"));
    grdMotoristas->DefinirConjunto(&m);
}

void TfrmCadTransp::showEvent(QShowEvent* e)
{
    // Before anything can post it: a driver inserted first posts the carrier.
    if (Transp().ativo())
        PrepararTransportadoraNova(*Dados, Transp());
    AbrirListas();
    // Comes after AbrirListas because the mask depends on the item selected in DBComboBox1, which
    // has no bound value until then.
    TrocouPessoa();
    QDialog::showEvent(e);
    // Stays at -1 when the grid has no model, and the width is then left alone.
    const int cpf = grdMotoristas->ModeloDosDados() ? Motoristas().campo(QStringLiteral("CPF")).indice() : -1;
    if (cpf >= 0)
        grdMotoristas->setColumnWidth(cpf, 120);
    DistribuirLarguras(grdMotoristas, QStringLiteral("NOME=1"));
    auto& t = Transp();
    LogInfo(kArea,
            t.estado() == db::EstadoDados::Inserindo ? QStringLiteral("transportadora: cadastro novo")
                                                     : QStringLiteral("transportadora: alteracao"),
            QStringLiteral("codigo=") + (t.ativo() ? t.campo(QStringLiteral("CODIGO")).comoTexto() : QString()));
}

void TfrmCadTransp::changeEvent(QEvent* e)
{
    // Registers the form each time its window becomes the active one; the destructor takes the
    // registration back.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && Dados)
        Dados->vForm = this;
    QDialog::changeEvent(e);
}

// Puts the mask for the chosen kind of person on edtCNPJ. Called on showing, when the list changes
// and when it loses focus.
void TfrmCadTransp::TrocouPessoa()
{
    auto& t = Transp();
    // The list's choice may not be in the field yet.
    const int escolha = DBComboBox1->ItemIndex();
    // The list's selection wins, then the row's PESSOA, then an empty string when the set is
    // closed.
    const QString pessoa = escolha >= 0 ? DBComboBox1->ChaveDoItem(escolha)
                                        : (t.ativo() ? t.campo(QStringLiteral("PESSOA")).comoTexto() : QString());
    const QString mascara = MascaraDoDocumento(pessoa);
    // With the right mask already on, the text is not touched, so repeated calls do no harm to
    // what is being typed.
    if (edtCNPJ->inputMask() == mascara)
        return;
    // The mask reshapes the text: the field's own value is shown again under the new one.
    const bool modificado = edtCNPJ->Modificado();
    // Both the flag and the text are read before the mask changes, because setInputMask alters the
    // text. A pending edit is put back as typed; otherwise the row's value is shown again.
    const QString typed = edtCNPJ->text();
    edtCNPJ->setInputMask(mascara);
    const QString valor = modificado ? typed : (t.ativo() ? t.campo(QStringLiteral("CNPJ")).comoTexto() : QString());
    edtCNPJ->setText(valor);
}

// A shortcut key acts while the field still has the focus, so editingFinished has not fired yet.
// Emitting it for each modified edit runs the same handlers as leaving the field, and the row is
// then current for the code that reads it.
void TfrmCadTransp::Consolidar()
{
    for (TEditDB* e : findChildren<TEditDB*>())
        if (e->Modificado())
            emit e->editingFinished();
}

void TfrmCadTransp::BitBtn2Click()
{
    Consolidar();
    const QString cep = edtCEP->text();
    LogPasso(kArea, QStringLiteral("transportadora: busca de CEP"), cep);
    BitBtn2->setEnabled(false);
    try {
        // The addresses are not returned here: OnBuscaEfetuada brings them to KvCEP1BuscaEfetuada.
        // A failure is logged and shown, and the form stays open.
        d->cep.BuscarPorCEP(cep);
    } catch (const std::exception& e) {
        BitBtn2->setEnabled(true);
        LogErro(kArea, QStringLiteral("transportadora: busca de CEP"), MensagemDaExcecao(e));
        caixas.erro(QStringLiteral("Falha"), MensagemDaExcecao(e));
        return;
    }
    BitBtn2->setEnabled(true);
}

void TfrmCadTransp::KvCEP1BuscaEfetuada()
{
    const auto& enderecos = d->cep.Enderecos();
    if (enderecos.isEmpty()) {
        caixas.info(QStringLiteral("Nada encontrado"), QStringLiteral("Nenhum Endereço encontrado"));
        return;
    }
    // When several addresses come back the first one is used.
    AplicarCEPNaTransportadora(*Dados, Transp(), enderecos.first());
}

void TfrmCadTransp::btnBuscaCNPJClick()
{
    Consolidar();
    // Tested on the row and not on the list, which is why Consolidar runs first. Anything but
    // kJuridica, a blank included, is refused before the search.
    if (Transp().campo(QStringLiteral("PESSOA")).comoTexto() != kJuridica) {
        caixas.aviso(QStringLiteral("Atenção"),
                     QStringLiteral("Não é possivel buscar informações de pessoas físicas!"));
        return;
    }
    BuscarCNPJDaTransportadora(*Dados, Transp());
}

// Saves and closes. A failed check leaves the form open with the focus on the field to correct,
// and an exception from GravarTransportadora keeps accept from running.
void TfrmCadTransp::cxGravarClick()
{
    auto& t = Transp();
    Consolidar();
    // A row that is not being edited has nothing to store, so the form closes as accepted without
    // running the checks.
    if (!t.editando()) {
        accept();
        return;
    }
    // The city chosen in the list names the row's city before the checks read it, so that a
    // city picked by hand is not refused as missing.
    const int cidade = cbCidade->ItemIndex();
    // ItemIndex is negative with no city selected, and the row then keeps the city name it has.
    if (cidade >= 0 && cidade < d->cidades.size())
        t.campo(QStringLiteral("CIDADE")).definir(d->cidades.at(cidade));
    const TConferenciaTransp c =
        ConferirTransportadora([&t](const QString& coluna) { return t.campo(coluna).comoTexto(); });
    if (c.falhou) {
        // Used when no control is bound to the column that failed.
        QWidget* foco = edtCNPJ;
        for (QWidget* w : findChildren<QWidget*>()) {
            // Finds the control by its column. cbCidade is left out because it shares COD_CIDADE
            // with edtCodCidade, and a failure on that column should go to the edit where the code
            // is typed.
            auto* e = qobject_cast<TEditDB*>(w);
            auto* l = qobject_cast<TCampoListaDB*>(w);
            if ((e && e->DataField() == c.falha.foco) || (l && l != cbCidade && l->DataField() == c.falha.foco))
                foco = w;
        }
        // No control is bound to the CIDADE column, so the list that supplies the name takes the
        // focus.
        if (c.falha.foco == QLatin1String("CIDADE"))
            foco = cbCidade;
        foco->setFocus();
        // A document failure leaves as an exception instead of a box; the focus is set before it,
        // so the cursor is already in place.
        if (c.falha.documento)
            throw Exception(c.falha.texto);
        caixas.aviso(QStringLiteral("Falta preencher"), c.falha.texto);
        return;
    }
    GravarTransportadora(*Dados, t);
    accept();
}

void TfrmCadTransp::cxSairClick()
{
    // The row belongs to the data module, so an edit not cancelled here would stay open after the
    // form is gone.
    if (Transp().editando())
        Transp().cancelar();
    reject();
}

bool TfrmCadTransp::eventFilter(QObject* alvo, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (alvo == edtCEP && k == Qt::Key_F2) {
            BitBtn2Click();
            return true;
        }
        if (alvo == edtCNPJ && k == Qt::Key_F2) {
            btnBuscaCNPJClick();
            return true;
        }
        // With the list open Enter is left to it, to pick the city; with it closed Enter moves to
        // the next control.
        if (alvo == cbCidade && !cbCidade->Aberto() && (k == Qt::Key_Return || k == Qt::Key_Enter)) {
            focusNextChild();
            return true;
        }
        // Down on the last driver opens another one.
        if (alvo == grdMotoristas && k == Qt::Key_Down && grdMotoristas->PodeIncluir()
            && (Motoristas().vazio() || grdMotoristas->currentIndex().row() == Motoristas().quantidade() - 1)
            && !Motoristas().editando()) {
            // With three drivers the last row is 2, as 3 - 1, and Down there opens a fourth. An
            // empty grid also qualifies, while a driver still being edited does not.
            grdMotoristas->Inserir();
            return true;
        }
    } else if (e->type() == QEvent::FocusOut && alvo == DBComboBox1) {
        // A second chance to set the mask, for a choice that was not yet settled when OnTrocar
        // fired.
        TrocouPessoa();
    }
    return QDialog::eventFilter(alvo, e);
}

void TfrmCadTransp::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F5:
        cxGravarClick();
        return;
    case Qt::Key_Escape:
        // Escape asks before leaving, while the btnSair button calls cxSairClick directly.
        // Handling the key here also keeps QDialog from rejecting without cancelling the edit.
        if (caixas.confirmar(QStringLiteral("Confirmação"),
                             QStringLiteral("Tem Certeza de que deseja sair do cadastro de transportadoras?")))
            cxSairClick();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Moves on like Tab; left to QDialog, Enter could press the dialog's default button.
        focusNextChild();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

} // namespace kalvo
