/*
 * Drives the person registration dialog. NovaPessoa and EditarPessoa put the shared person dataset
 * on a row in edit state and run the form modally; the constructor builds the pages and then binds
 * their controls, and showEvent loads the lists and detail rows. Typed text reaches the row
 * through the bound controls, with Consolidar handing over what is still pending before a save or
 * a lookup. Saving checks the row first and stores it only without a failure, while the ways of
 * leaving cancel the edit. Optional services such as the camera and the CNPJ lookup come from
 * LigacoesCadPessoa.
 */
#include "people/telas/uCadPessoa.h"
#include "people/telas/uCadPessoaInterno.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "data/services/uConjuntosDados.h"
#include "data/services/uListaDeCidades.h"
#include "log/uLogOperacao.h"
#include "people/uCadastroRapido.h"
#include "people/uDetalhesCadPessoa.h"
#include "people/uRegrasCadPessoa.h"
#include "platform/cep/KvCEP.h"
#include "platform/db/ConsultaDados.h"
#include "register/audit/ui/uSupervisor.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/fields/uAbasBS.h"
#include "shell/theme/fields/uTemaDB.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/grid/uGradeBS.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"
#include "shell/uMolduraDeFormulario.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QAbstractItemView>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTabWidget>

namespace kalvo {

// One table shared by every form, created at first use. Its functions may be empty, so test an
// entry before calling it.
TLigacoesCadPessoa& LigacoesCadPessoa()
{
    static TLigacoesCadPessoa l;
    return l;
}

// Default boxes, held as functions so that a caller can replace them on the form.
TCaixasCadPessoa::TCaixasCadPessoa()
{
    info = [](const QString& t, const QString& x, const QStringList& d, const QString& n) {
        MostrarInfo(t, x, {.detalhes = d, .nota = n});
    };
    aviso = [](const QString& t, const QString& x, const QStringList& d, const QString& n) {
        MostrarAviso(t, x, {.detalhes = d, .nota = n});
    };
    erro = [](const QString& t, const QString& x) { MostrarErro(t, x); };
    // The refusing caption comes before the accepting one here; callers must keep that order,
    // since both are plain strings and a swap would compile.
    confirmar = [](const QString& t, const QString& x, const QString& nao, const QString& sim, bool perigo) {
        return Confirmar(t, x, {.sim = sim, .nao = nao, .perigo = perigo});
    };
    autorizar = [](const QString& motivo) { return TFrmSupervisor::Autorizar(motivo); };
    // Gives an empty string when the operator cancels. The active modal window is the parent, so
    // the file dialog opens above this form.
    escolherArquivo = [](const QString& filtro) {
        return QFileDialog::getOpenFileName(QApplication::activeModalWidget(), QStringLiteral("Foto"), QString(),
                                            filtro);
    };
}

// The order is fixed: the pages create the controls, and only then can LigarAosConjuntos find them
// and LigarSinais connect them.
TfrmCadPessoa::TfrmCadPessoa(QWidget* pai) : QDialog(pai), d(std::make_unique<Impl>(*Dados))
{
    setObjectName(QStringLiteral("frmCadPessoa"));
    PrepararDetalhes();
    const QString titulo = QStringLiteral("Cadastro de Pessoa");
    const TMolduraDeFormulario m = MontarMolduraDeFormulario(
        this, titulo, QStringLiteral("Clientes, fornecedores, funcionários e técnicos da loja"), 1000, 680, true);
    setWindowTitle(titulo);
    MontarPaginas(m.Corpo);
    MontarRodape(m.Rodape);
    // Inicializar: the CEP service and the camera button.
    TrocouServidorCep(QString::fromLatin1(kServicoCepInicial));
    const auto& l = LigacoesCadPessoa();
    // Both functions must be present before the camera is asked about; the && keeps an empty
    // CameraDisponivel from being called.
    btnFotoCamera->setVisible(l.CameraDisponivel && l.TirarFotoDaCamera && l.CameraDisponivel());
    LigarAosConjuntos();
    LigarSinais();
    AplicarTema(this);
    // The destructor passes this value to ClarearFundo, so the two calls must stay paired.
    FFundo = EscurecerFundo();
}

// The contact history and the special sizes follow the person row.
void TfrmCadPessoa::PrepararDetalhes()
{
    auto& p = d->pessoas();
    PrepararContatosDaPessoa(d->dados, d->contatos, p);
    PrepararTamanhosDaPessoa(d->dados, d->tamanhos, p);
    // A calculated column, filled from the person's RAZAO by the callback below rather than read
    // from the contact's table.
    d->contatos.adicionarCalculado(QStringLiteral("VIRTUAL_PESSOA"), db::TipoCampo::Texto, 100);
    d->contatos.aoCalcularCampos = [this](db::ConjuntoDados& c) {
        c.campo(QStringLiteral("VIRTUAL_PESSOA")).definir(d->pessoas().campo(QStringLiteral("RAZAO")).valor());
    };
    // Every field is hidden first and three are shown again, so a column added to the query later
    // stays out of the grid until it is listed here.
    d->contatos.depoisDeAbrir = [](db::ConjuntoDados& c) {
        for (int i = 0; i < c.quantidadeDeCampos(); ++i)
            c.campo(i).definirVisivel(false);
        const std::pair<const char*, const char*> colunas[] = {
            {"DATA_HORA", "Data/Hora"}, {"DATA_RETORNO", "Data Retorno"}, {"VIRTUAL_PESSOA", "Pessoa"}};
        for (const auto& [campo, titulo] : colunas) {
            c.campo(QString::fromLatin1(campo)).definirVisivel(true);
            c.campo(QString::fromLatin1(campo)).definirTitulo(QString::fromUtf8(titulo));
        }
    };
    d->tamanhos.depoisDeAbrir = [](db::ConjuntoDados& t) {
        t.campo(QStringLiteral("FKCLIENTE")).definirVisivel(false);
        const std::pair<const char*, const char*> titulos[] = {
            {"TAMANHO", "Tamanho"}, {"MODELO_PREF", "Modelo"}, {"COR_PREF", "Cor"}, {"OBSERVACAO", "Observação"}};
        for (const auto& [campo, titulo] : titulos)
            t.campo(QString::fromLatin1(campo)).definirTitulo(QString::fromUtf8(titulo));
    };
    // The first half supplies a row with code 0 for "no price table"; RDB$DATABASE is Firebird's
    // one-row system table. Ordering by column 1 puts that row ahead of the positive codes.
    d->tabPreco.definirSql(QStringLiteral("select 0 as CODIGO, cast('Não usa Tab. preço' as varchar(60)) as DESCRICAO "
                                          "from RDB$DATABASE union all select CODIGO, DESCRICAO from TABELA_PRECO "
                                          "where ATIVO = 'S' order by 1"));
    // The CEP component reports through this callback, so BuscarCEP itself handles no result.
    d->cep.OnBuscaEfetuada = [this](TKvCEP&) { KvCEP1BuscaEfetuada(); };
    // A contact being changed starts at its return date, as a new one does.
    d->contatos.depoisDeEditar = [this](db::ConjuntoDados&) { Focar(QStringLiteral("edtDataRetorno")); };
}

void TfrmCadPessoa::MontarPaginas(QWidget* c)
{
    abas = new TAbasBS(c);
    abas->setObjectName(QStringLiteral("abas"));
    // 16 + 968 + 16 makes the width of 1000 asked of the frame in the constructor.
    abas->setGeometry(16, 68, 968, 40);
    paginas = new QTabWidget(c);
    paginas->setObjectName(QStringLiteral("paginas"));
    paginas->setGeometry(16, 110, 968, 500);
    paginas->setDocumentMode(true);
    // The order here sets the page indexes. Index 0 must stay the basic data, because showEvent
    // and the save's primeiraAba go to page 0 by number.
    const std::pair<const char*, void (TfrmCadPessoa::*)(QWidget*)> montar[] = {
        {"Dados Básicos", &TfrmCadPessoa::MontarBasicos},
        {"Adicionais", &TfrmCadPessoa::MontarAdicionais},
        {"Autorizados", &TfrmCadPessoa::MontarAutorizados},
        {"Contatos", &TfrmCadPessoa::MontarContatos},
        {"Especial", &TfrmCadPessoa::MontarEspecial}};
    QStringList titulos;
    for (const auto& [legenda, monta] : montar) {
        auto* pg = new QWidget;
        pg->setAutoFillBackground(false);
        paginas->addTab(pg, QString::fromUtf8(legenda));
        (this->*monta)(pg);
        titulos << QString::fromUtf8(legenda);
    }
    abas->SetPageControl(paginas);
    abas->SetItens(titulos);
}

void TfrmCadPessoa::MontarRodape(TRodapeBS* rodape)
{
    cxGravar = CriarBotaoFuncao(rodape, QStringLiteral("F5 · Gravar"), QStringLiteral("Valida e grava o cadastro"),
                                fnGravar, [this] { cxGravarClick(); });
    cxGravar->setObjectName(QStringLiteral("cxGravar"));
    // The button leaves at once, while the ESC key asks first in keyPressEvent.
    cxSair = CriarBotaoFuncao(rodape, QStringLiteral("ESC · Sair"), QStringLiteral("Fecha sem gravar"), fnSair,
                              [this] { cxSairClick(); });
    cxSair->setObjectName(QStringLiteral("cxSair"));
}

// The person's fields to its row, the contact's and the size's to theirs.
void TfrmCadPessoa::LigarAosConjuntos()
{
    // The sweeps by control type bind everything they find to the person. The contact and size
    // editors are bound by name afterwards, so the later binding is the one that holds.
    auto& p = d->pessoas();
    for (TEditDB* e : findChildren<TEditDB*>())
        e->SetDataSource(&p);
    // The skipped controls are the CEP service list, which shows no person field, and the three
    // lists that belong to the size row.
    for (TCampoListaDB* e : findChildren<TCampoListaDB*>())
        if (e != lstServicosCep && e != cbTamanho && e != cbModelo && e != cbCor)
            e->SetDataSource(&p);
    for (TCampoDataDB* e : findChildren<TCampoDataDB*>())
        e->SetDataSource(&p);
    for (TCheckBoxDB* e : findChildren<TCheckBoxDB*>())
        e->SetDataSource(&p);
    memObs->SetDataSource(&p);
    for (QWidget* w : QList<QWidget*>{edtTitulo, edtDataRetorno, memMotivo})
        LigarControleDB(w, &d->contatos);
    for (QWidget* w : QList<QWidget*>{edtObservacao, cbTamanho, cbModelo, cbCor})
        LigarControleDB(w, &d->tamanhos);
}

void TfrmCadPessoa::LigarSinais()
{
    auto& p = d->pessoas();
    // The person type decides the document mask, the IE exemption and the labels, so a change
    // refreshes all three.
    connect(cbTipo, &TCampoLista::OnTrocar, this, [this] {
        AplicarMascaraDocumento();
        CorrigeIE();
        AjustarCamposPorTipo();
    });
    connect(cbIsento, &TCampoLista::OnTrocar, this, [this] { CorrigeIE(); });
    connect(chkProdutor, &QCheckBox::clicked, this, [this] { CorrigeIE(); });
    connect(edtIE, &QLineEdit::editingFinished, this, [this] { CorrigeIE(); });
    connect(edtFantasia, &QLineEdit::editingFinished, this, [this] { SairDaFantasia(); });
    // These controls need keys or focus changes handled in eventFilter.
    for (QWidget* w : QList<QWidget*>{edtCNPJ, edtCEP, cbCidade})
        w->installEventFilter(this);
    // One observer serves both datasets; any change they report adjusts the fields to the person
    // type again.
    d->observa.aoMudar = [this] { AjustarCamposPorTipo(); };
    p.observar(&d->observa);
    d->contatos.observar(&d->observa);
}

TfrmCadPessoa::~TfrmCadPessoa()
{
    // The observer lives in `d`, so both datasets must drop it before `d` is destroyed.
    d->pessoas().deixarDeObservar(&d->observa);
    d->contatos.deixarDeObservar(&d->observa);
    // The bound controls go before the rows they show.
    gridContatos->DefinirConjunto(nullptr);
    gridTamanho->DefinirConjunto(nullptr);
    // Child widgets are deleted by the QWidget base after this class's members are gone, so a
    // control still bound would point at datasets that no longer exist.
    for (QWidget* w : findChildren<QWidget*>())
        if (EhControleDB(w))
            LigarControleDB(w, nullptr);
    ClarearFundo(FFundo);
}

// The company parameter is set only when the set is opened here; a set already open is returned as
// it stands.
db::ConsultaDados& TfrmCadPessoa::PessoasAbertas()
{
    db::ConsultaDados& p = Dados->Conjuntos().qryPessoas;
    if (!p.ativo()) {
        p.param(QStringLiteral("ID"), Dados->idEmpresa);
        p.abrir();
    }
    return p;
}

void TfrmCadPessoa::NovaPessoa(QWidget* pai)
{
    // A row already being edited is kept and shown, instead of a second one being appended.
    db::ConsultaDados& p = PessoasAbertas();
    if (!p.editando())
        p.acrescentar();
    TfrmCadPessoa f(pai ? pai : JanelaPrincipal());
    f.exec();
}

// Returns false, without showing a form, when the code is not found. True means that the form was
// shown, not that anything was saved.
bool TfrmCadPessoa::EditarPessoa(qint64 codigo, QWidget* pai)
{
    // A pending edit is dropped first, so the search starts from a row with no unsaved changes.
    db::ConsultaDados& p = PessoasAbertas();
    if (p.editando())
        p.cancelar();
    // If the code is not among the loaded rows, the set is read again once and searched again,
    // which finds a person added since it was opened.
    if (!p.localizar(QStringLiteral("CODIGO"), codigo)) {
        p.atualizar();
        if (!p.localizar(QStringLiteral("CODIGO"), codigo))
            return false;
    }
    p.editar();
    TfrmCadPessoa f(pai ? pai : JanelaPrincipal());
    f.exec();
    return true;
}

db::ConsultaDados& TfrmCadPessoa::qryPessoas() const
{
    return d->pessoas();
}
db::ConsultaDados& TfrmCadPessoa::qryContatos() const
{
    return d->contatos;
}
db::ConsultaDados& TfrmCadPessoa::qrytamanho() const
{
    return d->tamanhos;
}
TKvCEP& TfrmCadPessoa::KvCEP1() const
{
    return d->cep;
}

void TfrmCadPessoa::showEvent(QShowEvent* e)
{
    auto& p = d->pessoas();
    AplicarMascaraDocumento();
    // The lists first: their items are keyed by the codes the row holds.
    const TListaDeCidades cidades = LerListaDeCidades(d->dados.Conjuntos().qryCidade);
    // These names are matched by position with the items given to cbCidade; SairDaCidade relies on
    // that.
    d->cidades = cidades.nomes;
    cbCidade->Definir(cidades.itens, cidades.chaves);
    d->tabPreco.fechar();
    d->tabPreco.abrir();
    // The items are set on the first show only; later shows keep them.
    if (!d->tabPrecoCheia) {
        QStringList textos, codigos;
        for (int i = 0; i < d->tabPreco.quantidade(); ++i) {
            codigos << d->tabPreco.valorEm(i, 0).comoTexto();
            textos << d->tabPreco.valorEm(i, 1).comoTexto();
        }
        cbTabPreco->Definir(textos, codigos);
        d->tabPrecoCheia = true;
    }
    // Must follow Definir: a stored code can only be matched once the lists have their keys.
    cbTabPreco->Sincronizar();
    cbCidade->Sincronizar();
    AbrirDetalhe(d->tamanhos, gridTamanho);
    AbrirDetalhe(d->contatos, gridContatos);
    auto& emp = d->dados.Conjuntos().qryPesqEmp;
    emp.fechar();
    emp.abrir();
    AjustarCamposPorTipo();
    MostrarFoto();
    abas->SetIndice(0);
    MostrarPagina(paginas, 0);
    QDialog::showEvent(e);
}

void TfrmCadPessoa::AbrirDetalhe(db::ConsultaDados& q, TGradeBS* grade)
{
    // Opens the detail for the person the main set stands on, which must therefore be positioned
    // before the form is shown.
    AbrirDetalheDaPessoa(q, d->pessoas());
    // The grid takes its columns from the fields the open left visible.
    grade->DefinirConjunto(nullptr);
    grade->DefinirConjunto(&q);
    // The last column (the person, the size's note) takes the free width.
    grade->horizontalHeader()->setStretchLastSection(true);
    if (grade == gridContatos)
        grade->setColumnWidth(0, 150);
}

// Hands pending text to the datasets. A shortcut such as F5 does not move the focus, so the
// control being typed in has not yet written its value.
void TfrmCadPessoa::Consolidar()
{
    for (TEditDB* e : findChildren<TEditDB*>())
        if (e->Modificado())
            emit e->editingFinished();
    // Memos are flushed only when their dataset is in edit state, as there is nowhere to store the
    // text otherwise.
    for (TMemoDB* m : findChildren<TMemoDB*>())
        if (m->Modificado() && m->DataSource() && m->DataSource()->editando()) {
            // The memo hands its text over when it loses the focus.
            QFocusEvent fora(QEvent::FocusOut);
            QCoreApplication::sendEvent(m, &fora);
        }
}

// Finds the control by object name and brings its page forward before giving it the focus. An
// empty or unknown name does nothing.
void TfrmCadPessoa::Focar(const QString& nome)
{
    if (nome.isEmpty())
        return;
    if (auto* w = findChild<QWidget*>(nome)) {
        for (int i = 0; i < paginas->count(); ++i)
            if (paginas->widget(i)->isAncestorOf(w) && paginas->currentIndex() != i) {
                abas->SetIndice(i);
                MostrarPagina(paginas, i);
            }
        w->setFocus();
    }
}

// A warning is shown here and the focus goes to the field at fault, while an error is raised for
// an outer handler to show.
void TfrmCadPessoa::MostrarFalha(const TFalhaDaGravacao& f)
{
    switch (f.tipo) {
    case TFalhaDaGravacao::Aviso:
        caixas.aviso(f.titulo, f.texto, {}, {});
        Focar(f.foco);
        return;
    case TFalhaDaGravacao::Erro:
        throw Exception(f.texto);
    default:
        return;
    }
}

void TfrmCadPessoa::AplicarMascaraDocumento()
{
    const QString tipo = d->pessoas().ativo() ? d->pessoas().campo(QStringLiteral("TIPO")).comoTexto() : QString();
    // Kept before the mask changes, because setInputMask can alter the text; it is put back when
    // there is no row to read from.
    const QString texto = edtCNPJ->text();
    edtCNPJ->setInputMask(MascaraDoDocumentoDaPessoa(tipo));
    // The field keeps what was stored; the mask only shapes the typing.
    if (d->pessoas().ativo() && d->pessoas().linhaAtual() >= 0)
        edtCNPJ->setText(d->pessoas().campo(QStringLiteral("CNPJ")).comoTexto());
    else
        edtCNPJ->setText(texto);
}

// Recomputes ISENTO from the IE, and does nothing unless the row is being edited.
void TfrmCadPessoa::CorrigeIE()
{
    auto& p = d->pessoas();
    if (!p.editando())
        return;
    // Prefers text typed but not yet stored, so the rule works on what the operator sees.
    const QString ie = edtIE->Modificado() ? edtIE->text() : p.campo(QStringLiteral("IE")).comoTexto();
    const QString isento = p.campo(QStringLiteral("ISENTO")).comoTexto();
    // The namespace is spelled out because the plain name would find this method instead of the
    // free function.
    const QString novo = kalvo::CorrigeIE(ie, isento);
    if (novo != isento)
        p.campo(QStringLiteral("ISENTO")).definir(novo);
}

void TfrmCadPessoa::AjustarCamposPorTipo()
{
    // Without a current row the type is passed as empty, so the form still gets its labels.
    const auto& p = d->pessoas();
    const TCamposPorTipo t = kalvo::AjustarCamposPorTipo(
        p.ativo() && p.linhaAtual() >= 0 ? p.campo(QStringLiteral("TIPO")).comoTexto() : QString());
    // The employee fields and the parents' names are available for every type; only the employee
    // check box and two labels depend on it.
    for (QWidget* w : camposDeFuncionario)
        w->setVisible(true);
    edtPai->setEnabled(true);
    edtMae->setEnabled(true);
    chkFuncionarios->setEnabled(t.funcionarios);
    lblNascimento->setText(t.rotuloNascimento);
    lblIE->setText(t.rotuloIE);
}

// An empty trade name takes the RAZAO. Both the editor and the field must be blank, so neither
// typed nor stored text is overwritten.
void TfrmCadPessoa::SairDaFantasia()
{
    auto& p = d->pessoas();
    if (p.editando() && edtFantasia->text().trimmed().isEmpty()
        && p.campo(QStringLiteral("FANTASIA")).comoTexto().trimmed().isEmpty())
        p.campo(QStringLiteral("FANTASIA")).definir(p.campo(QStringLiteral("RAZAO")).valor());
}

// Copies the chosen city's name into MUNICIPIO. An index of -1 means no choice and leaves the
// field alone; the size test guards the lookup by position.
void TfrmCadPessoa::SairDaCidade()
{
    auto& p = d->pessoas();
    if (cbCidade->ItemIndex() < 0 || !p.editando())
        return;
    if (cbCidade->ItemIndex() < d->cidades.size())
        p.campo(QStringLiteral("MUNICIPIO")).definir(d->cidades.at(cbCidade->ItemIndex()));
}

// Flushes the controls, checks the row, and only then writes. A failed check leaves the form open
// with the row still in edit state.
void TfrmCadPessoa::cxGravarClick()
{
    auto& p = d->pessoas();
    Consolidar();
    // With no edit in progress there is nothing to write, so the form closes as if cancelled.
    if (!p.editando()) {
        FecharSemGravar();
        return;
    }
    // The checks ask and warn through these functions, which lead to the form's own replaceable
    // boxes.
    TDialogosDaGravacao dialogos;
    dialogos.confirmar = [this](const QString& t, const QString& x) {
        return caixas.confirmar(t, x, QStringLiteral("Não"), QStringLiteral("Sim"), false);
    };
    dialogos.aviso = [this](const QString& t, const QString& x) { caixas.aviso(t, x, {}, {}); };
    dialogos.primeiraAba = [this] {
        abas->SetIndice(0);
        MostrarPagina(paginas, 0);
    };
    const TFalhaDaGravacao f = ConferirGravacaoDaPessoa(d->dados, p, cbCidade->ItemIndex() >= 0, dialogos);
    if (f) {
        MostrarFalha(f);
        return;
    }
    // A contact still being edited is stored only after the person has passed the checks, so a
    // refused save does not write it.
    if (d->contatos.ativo() && d->contatos.editando())
        d->contatos.gravar();
    // The hook that clears the price table cache is handed over as it is and may be empty.
    GravarPessoaConferida(d->dados, p, LigacoesCadPessoa().LimparCacheDeTabelaDePreco);
    edtCNPJ->setInputMask(QString());
    accept();
}

void TfrmCadPessoa::FecharSemGravar()
{
    auto& p = d->pessoas();
    if (p.ativo() && p.editando())
        p.cancelar();
    // The mask is removed before closing, on this path as on the saving one.
    edtCNPJ->setInputMask(QString());
    reject();
}

void TfrmCadPessoa::cxSairClick()
{
    FecharSemGravar();
}

// Closing the window cancels the edit as well; otherwise the shared dataset would stay in edit
// state and NovaPessoa would show that row again.
void TfrmCadPessoa::closeEvent(QCloseEvent* e)
{
    auto& p = d->pessoas();
    if (p.ativo() && p.editando())
        p.cancelar();
    QDialog::closeEvent(e);
}

void TfrmCadPessoa::BitBtn2Click()
{
    auto& p = d->pessoas();
    Consolidar();
    const auto& l = LigacoesCadPessoa();
    // The missing lookup is reported only for a legal person. Other types go on to
    // PreencherPeloCNPJ, whose `fisica` result brings the more fitting message.
    if (p.campo(QStringLiteral("TIPO")).comoTexto() == QString::fromUtf8(kPessoaJuridica) && !l.BuscaCNPJ) {
        caixas.aviso(QStringLiteral("Atenção"),
                     QStringLiteral("A consulta de CNPJ ainda não faz parte deste programa."), {}, {});
        return;
    }
    TPassosDoCNPJ passos;
    passos.buscar = l.BuscaCNPJ;
    passos.consultaIE = l.ConsultaIE;
    // The address search goes through the form's BuscarCEP, so it follows the chosen service and
    // shows its errors in the same box.
    passos.buscarCEP = [this](const QString& cep) { BuscarCEP(cep); };
    const TResultadoDoCNPJ r = PreencherPeloCNPJ(d->dados, p, passos);
    if (r.fisica) {
        caixas.aviso(QStringLiteral("Atenção"), QStringLiteral("Não é possivel buscar informações de pessoas físicas!"),
                     {}, {});
        return;
    }
    // The lookup may have changed the IE, so the exemption is worked out again before the IE
    // warning is shown.
    CorrigeIE();
    if (!r.motivoDaIE.isEmpty())
        caixas.aviso(QString::fromUtf8(kTituloIENaoConsultada),
                     TextoDaIENaoConsultada(p.campo(QStringLiteral("UF")).comoTexto()), LinhasDoMotivo(r.motivoDaIE),
                     {});
}

void TfrmCadPessoa::btnCEPClick()
{
    // Flushed first, so pending edits are in the row before the address found is applied to it.
    Consolidar();
    BuscarCEP(edtCEP->text());
}

void TfrmCadPessoa::BuscarCEP(const QString& cep)
{
    // The focus moves to the address even when the service makes no lookup, which is where the
    // operator goes on typing.
    edtEndereco->setFocus();
    if (!ServicoDeCepConsulta(d->servicoCep))
        return;
    try {
        d->cep.BuscarPorCEP(cep);
    } catch (const std::exception& e) {
        caixas.erro(QStringLiteral("Falha"), MensagemDaExcecao(e));
    }
}

void TfrmCadPessoa::KvCEP1BuscaEfetuada()
{
    // Only the first address is used, even when the service returns several.
    const auto& enderecos = d->cep.Enderecos();
    if (enderecos.isEmpty()) {
        caixas.info(QStringLiteral("Nada encontrado"), QStringLiteral("Nenhum Endereço encontrado"), {}, {});
        return;
    }
    AplicarEnderecoDoCEP(d->dados, d->pessoas(), enderecos.first());
    // The fields were changed from code, so the city list is told to match them.
    cbCidade->Sincronizar();
}

void TfrmCadPessoa::TrocouServidorCep(const QString& item)
{
    d->servicoCep = item;
    btnServicoCep->setToolTip(DicaDoServicoDeCep(item));
    // A name absent from the list gives -1 and leaves the selection alone, though the service and
    // its hint have already changed.
    const int i = lstServicosCep->Itens().indexOf(item);
    if (i >= 0 && lstServicosCep->ItemIndex() != i)
        lstServicosCep->SetItemIndex(i);
}

void TfrmCadPessoa::MostrarAjuda(bool regime)
{
    const TTemaDeAjuda tema = regime ? TTemaDeAjuda::RegimeTributario : TTemaDeAjuda::TipoDeContribuinte;
    const QString resposta = d->dados.GptGestor(PerguntaDaAjuda(tema));
    // The contributor choice is passed only for that topic; the tax regime help gets an empty
    // string.
    const TAjudaDoCadastro a = AjudaDoCadastro(tema, resposta, regime ? QString() : cbIsento->Texto());
    caixas.info(a.titulo, a.texto, a.detalhes, a.nota);
}


// Returning true stops the event here; whatever is not consumed goes on to QDialog.
bool TfrmCadPessoa::eventFilter(QObject* alvo, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (alvo == edtCNPJ && k == Qt::Key_F2) {
            BitBtn2Click();
            return true;
        }
        if (alvo == edtCEP && k == Qt::Key_F2) {
            btnCEPClick();
            return true;
        }
        // Enter on the closed city list is swallowed, so it does not reach the list.
        if (alvo == cbCidade && !cbCidade->Aberto() && (k == Qt::Key_Return || k == Qt::Key_Enter))
            return true;
    } else if (alvo == cbCidade && e->type() == QEvent::FocusOut) {
        // Not consumed: the list still needs its own focus-out handling after the city name is
        // copied.
        SairDaCidade();
    } else if (alvo == imgFoto && e->type() == QEvent::MouseButtonRelease) {
        FotoDoArquivo();
        return true;
    }
    return QDialog::eventFilter(alvo, e);
}

void TfrmCadPessoa::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F5:
        cxGravarClick();
        return;
    // Handled here because QDialog would close on Escape without asking.
    case Qt::Key_Escape:
        if (caixas.confirmar(QStringLiteral("Confirmação"), QStringLiteral("Tem Certeza de que deseja sair da tela?"),
                             QStringLiteral("Não"), QStringLiteral("Sim"), false))
            cxSairClick();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        QWidget* foco = focusWidget();
        // Memos and grids are left out of the move to the next field, as Enter has its own use
        // there.
        const bool memoOuGrade = qobject_cast<QPlainTextEdit*>(foco) || qobject_cast<QAbstractItemView*>(foco);
        // Plain Enter acts like Tab. With Shift held, or in a memo or grid, the key goes to
        // QDialog's own handling.
        if (!memoOuGrade && !(e->modifiers() & Qt::ShiftModifier)) {
            focusNextChild();
            return;
        }
        QDialog::keyPressEvent(e);
        return;
    }
    default:
        QDialog::keyPressEvent(e);
    }
}

} // namespace kalvo
