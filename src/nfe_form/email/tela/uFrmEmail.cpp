/*
 * Drives the dialog that mails one NF-e. Executar loads the note through Preparar, runs the form
 * modally and releases it. The work of sending belongs to the TEnvioEmailNFe the form owns, whose
 * mail and NF-e components call back into the form to move the bar, the caption and the wait
 * pop-up. Preparar must come before the form is shown, because the first showEvent lists the files
 * of the loaded note. One list widget holds both kinds of attachment, and an item counts as the
 * operator's when it carries a path under kCaminho.
 */
#include "nfe_form/email/tela/uFrmEmail.h"

#include "base/Excecoes.h"
#include "base/Programa.h"
#include "log/uLogOperacao.h"
#include "nfe/services/KvNFe.h"
#include "nfe_form/email/uEnvioEmailNFe.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"
#include "shell/uMolduraDeFormulario.h"
#include "shell/ufrmStatus.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Email");
const QString kLegenda = QStringLiteral("Enviar Email");
constexpr int kCaminho = Qt::UserRole; // the full path of a file the operator added

} // namespace

TCaixasEmail::TCaixasEmail()
    : aviso([](const QString& t, const QString& x) { MostrarAviso(t, x); }),
      sucesso([](const QString& t, const QString& x) { MostrarSucesso(t, x); }),
      erro([](const QString& t, const QString& x) { MostrarErro(t, x); }),
      confirmar([](const QString& t, const QString& x) { return Confirmar(t, x); }),
      escolherArquivo([](QWidget* pai, const QString& pasta) { return QFileDialog::getOpenFileName(pai, {}, pasta); })
{
}

TFrmEmail::TFrmEmail(QWidget* pai) : QDialog(pai), FEnvio(std::make_unique<TEnvioEmailNFe>())
{
    setObjectName(QStringLiteral("FrmEmail"));
    const TMolduraDeFormulario m = MontarMolduraDeFormulario(
        this, QStringLiteral("Enviar por e-mail"),
        QStringLiteral("O documento vai em anexo. Confira o endereço antes de mandar."), 620, 520, true);
    setWindowTitle(kLegenda);
    QWidget* c = m.Corpo;
    const auto rotulo = [c](const QString& t, int y) { return RotuloDeFormulario(c, t, 20, y, 300, 12, 20); };

    rotulo(QStringLiteral("PARA"), 80);
    edtEmail = EditDeFormulario(c, QStringLiteral("edtEmail"), 20, 102, 580, 14, 30);
    rotulo(QStringLiteral("ASSUNTO"), 140);
    EdtAssunto = EditDeFormulario(c, QStringLiteral("EdtAssunto"), 20, 162, 580, 14, 30);
    rotulo(QStringLiteral("MENSAGEM"), 200);
    edtMensagem = EditDeFormulario(c, QStringLiteral("edtMensagem"), 20, 222, 580, 14, 30);
    rotulo(QStringLiteral("ANEXOS"), 260);
    LstAnexo = new QListWidget(c);
    LstAnexo->setObjectName(QStringLiteral("LstAnexo"));
    LstAnexo->setGeometry(20, 282, 430, 96);
    LstAnexo->setFont(FonteDoTema(11));
    btAdicionarAnexo = CriarBotaoFuncao(c, QStringLiteral("Adicionar anexo"),
                                        QStringLiteral("Escolhe um arquivo do computador para ir junto"), fnNovo,
                                        [this] { btnAdicionarClick(); });
    btAdicionarAnexo->setObjectName(QStringLiteral("btAdicionarAnexo"));
    btRemoverAnexo = CriarBotaoFuncao(c, QStringLiteral("Remover"), QStringLiteral("Tira da lista o anexo selecionado"),
                                      fnExcluir, [this] { BtnExcluirClick(); });
    btRemoverAnexo->setObjectName(QStringLiteral("btRemoverAnexo"));
    // Placed once both exist: each new button arranges its siblings.
    btAdicionarAnexo->setGeometry(462, 282, 138, 38);
    btRemoverAnexo->setGeometry(462, 328, 138, 38);

    ProgressBar1 = new QProgressBar(c);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setGeometry(20, 392, 580, 8);
    lblStatus = new QLabel(c);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setGeometry(20, 404, 580, 20);
    lblStatus->setFont(FonteDoTema(11));

    btEnviarEmail = CriarBotaoFuncao(m.Rodape, QStringLiteral("F5 · Enviar"),
                                     QStringLiteral("Manda o e-mail com os anexos da lista"), fnGravar,
                                     [this] { btnEmailClick(); });
    btEnviarEmail->setObjectName(QStringLiteral("btEnviarEmail"));
    btFecharEmail = CriarBotaoFuncao(m.Rodape, QStringLiteral("ESC · Fechar"), QStringLiteral("Fecha sem enviar"),
                                     fnSair, [this] { btnFecharClick(); });
    btFecharEmail->setObjectName(QStringLiteral("btFecharEmail"));

    // The form sees F5 before the field in focus does.
    for (QWidget* w : {static_cast<QWidget*>(edtEmail), static_cast<QWidget*>(EdtAssunto),
                       static_cast<QWidget*>(edtMensagem), static_cast<QWidget*>(LstAnexo)})
        w->installEventFilter(this);

    // Both callbacks capture this and write to widgets built above, so they are hooked up last and
    // taken off in the destructor.
    FEnvio->KvMail1().OnMailProcess = [this](TMailStatus s) { KvMail1MailProcess(int(s)); };
    FEnvio->KvNFe1().OnStatusChange = [this] { KvNFe1StatusChange(); };
    AplicarTema(this);
}

TFrmEmail::~TFrmEmail()
{
    // Members are destroyed after this body, FStatus before FEnvio. With the callbacks still set,
    // a status change raised while the components go down would reach a pop-up that is already
    // gone.
    FEnvio->KvMail1().OnMailProcess = nullptr;
    FEnvio->KvNFe1().OnStatusChange = nullptr;
    // FFundo is still null here when Preparar failed and the form was never shown.
    ClarearFundo(FFundo);
}

// The form is a local object, so it is released on both ways out. When Preparar throws, the
// failure is logged and shown, and exec is not reached.
void TFrmEmail::Executar(const TEmailDaNota& email, QWidget* pai)
{
    TFrmEmail f(pai ? pai : JanelaPrincipal());
    try {
        f.Preparar(email);
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("preparo do e-mail da NF-e"), MensagemDaExcecao(e));
        f.caixas.erro(QStringLiteral("Envio de e-mail"), MensagemDaExcecao(e));
        return;
    }
    f.exec();
}

void TFrmEmail::Preparar(const TEmailDaNota& email)
{
    // Loaded first: if the XML is refused the exception leaves before a field is filled.
    FEnvio->Preparar(email);
    edtEmail->setText(email.Email);
    EdtAssunto->setText(email.Assunto);
    edtMensagem->setText(email.Mensagem);
}

void TFrmEmail::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Qt delivers a show event each time the window appears again; the flag keeps the set-up below
    // to the first one.
    if (FMostrado)
        return;
    FMostrado = true;
    // Mostrar decides whether the DANFE is attached, and the list asks for that, so it has to run
    // before ListarAnexosDaNota.
    FEnvio->Mostrar();
    ListarAnexosDaNota();
    if (!FFundo)
        FFundo = EscurecerFundo();
}

void TFrmEmail::ListarAnexosDaNota()
{
    // The note's own files go whatever the list says: shown, not removable.
    for (int i = LstAnexo->count() - 1; i >= 0; --i)
        if (LstAnexo->item(i)->data(kCaminho).toString().isEmpty())
            delete LstAnexo->takeItem(i);
    // Inserting from row 0 keeps the note's files above those of the operator: the XML lands on
    // row 0 and the PDF, if there is one, on row 1.
    int pos = 0;
    for (const QString& nome : FEnvio->AnexosDaNota()) {
        auto* item = new QListWidgetItem(nome);
        // Leaving out ItemIsSelectable means the row cannot be selected, and it gets no path
        // either; BtnExcluirClick refuses it on both counts.
        item->setFlags(Qt::ItemIsEnabled);
        LstAnexo->insertItem(pos++, item);
    }
}

// Items of the note have nothing under kCaminho, which reads as an empty string, so they are left
// out here and not sent twice.
QStringList TFrmEmail::AnexosExtras() const
{
    QStringList r;
    for (int i = 0; i < LstAnexo->count(); ++i)
        if (const QString c = LstAnexo->item(i)->data(kCaminho).toString(); !c.isEmpty())
            r << c;
    return r;
}

// Checks the fields, sends, and closes the form on success. After a blank field or a failed send
// the form stays open with its texts, so the operator can correct and try again.
void TFrmEmail::btnEmailClick()
{
    // F5 calls this method without passing through the button, and the callbacks process events
    // during a send. The disabled button is what stops a second send from starting inside the
    // first.
    if (!btEnviarEmail->isEnabled())
        return;
    const TFaltaNoEmail falta = ConferirEmail(edtEmail->text(), EdtAssunto->text(), edtMensagem->text());
    if (falta.Campo != ceNenhum) {
        caixas.aviso(QStringLiteral("Falta preencher"), falta.Texto);
        // Indexed by TCampoEmail, so the order must follow that enum: a blank subject gives
        // ceAssunto, which is 2, and focuses EdtAssunto. Slot 0 stands for ceNenhum, excluded by
        // the test above.
        QLineEdit* campos[] = {nullptr, edtEmail, EdtAssunto, edtMensagem};
        campos[falta.Campo]->setFocus();
        return;
    }
    btEnviarEmail->setEnabled(false);
    // Enables the button again from its destructor, which covers the return after an error, the
    // normal end and an exception that is not caught here.
    struct Religar {
        TBotaoBS* b;
        ~Religar() { b->setEnabled(true); }
    } religar{btEnviarEmail};
    Legendas.clear();
    try {
        FEnvio->Enviar(edtEmail->text(), EdtAssunto->text(), edtMensagem->text(), AnexosExtras());
    } catch (const std::exception& e) {
        const QString texto = MensagemDaExcecao(e);
        LogErro(kArea, QStringLiteral("envio manual"), texto);
        // The log keeps the raw error, while the operator gets the text with a hint when one fits.
        caixas.erro(QStringLiteral("Envio de e-mail"), TextoDaFalhaDeEnvio(texto));
        return;
    }
    caixas.sucesso(QStringLiteral("Pronto"), QStringLiteral("E-mail Enviado com Sucesso!"));
    accept();
}

void TFrmEmail::btnFecharClick()
{
    reject();
}

void TFrmEmail::btnAdicionarClick()
{
    try {
        const QString arquivo = caixas.escolherArquivo(this, PastaDoPrograma());
        if (arquivo.isEmpty())
            return;
        // A folder or a path that does not exist fails here. The throw goes to the handler below,
        // which logs the path and shows a fixed message.
        if (!QFileInfo(arquivo).isFile())
            throw Exception(arquivo);
        auto* item = new QListWidgetItem(QFileInfo(arquivo).fileName());
        // This path is what makes the item removable and what AnexosExtras hands to the send.
        item->setData(kCaminho, arquivo);
        item->setToolTip(arquivo);
        LstAnexo->addItem(item);
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("anexo nao selecionado"), MensagemDaExcecao(e));
        caixas.erro(QStringLiteral("Falha"), QStringLiteral("Não foi possível selecionar arquivo!"));
    }
}

void TFrmEmail::BtnExcluirClick()
{
    QListWidgetItem* item = LstAnexo->currentItem();
    // A list can keep a current item with nothing selected, so the selection is tested too. An
    // empty path marks a file of the note.
    if (!item || !item->isSelected() || item->data(kCaminho).toString().isEmpty())
        return;
    if (caixas.confirmar(QStringLiteral("Confirmação"), QStringLiteral("Deseja Excluir Anexo?")))
        delete LstAnexo->takeItem(LstAnexo->row(item));
}

// Runs inside Enviar, once for each stage the mail component reports.
void TFrmEmail::KvMail1MailProcess(int estagio)
{
    const auto s = TMailStatus(estagio);
    // The bar takes the number of the stage as its value on the 0 to 100 scale, then jumps to 100
    // at pmsDone.
    ProgressBar1->setValue(s == pmsDone ? ProgressBar1->maximum() : estagio);
    lblStatus->setText(QStringLiteral("   ") + EdtAssunto->text());
    // Stages without a caption leave the title of the stage before and add nothing to Legendas.
    if (const auto legenda = LegendaDoEstagio(s)) {
        setWindowTitle(*legenda);
        Legendas << *legenda;
    }
    // Enviar is called from the GUI thread and holds the event loop, so without this the bar and
    // caption would not repaint until it returned.
    QApplication::processEvents();
}

void TFrmEmail::KvNFe1StatusChange()
{
    const nfe::TStatusKvNFe s = FEnvio->KvNFe1().Status();
    if (s == nfe::TStatusKvNFe::stNFeEmail) {
        // Made at the first e-mail and reused afterwards. stIdle closes it, and other states leave
        // it as it stands.
        if (!FStatus)
            FStatus = std::make_unique<TfrmStatus>();
        FStatus->ShowStatus(QStringLiteral("Enviando Email ..."));
        FStatus->raise();
    } else if (s == nfe::TStatusKvNFe::stIdle && FStatus) {
        FStatus->CloseStatus();
    }
    QApplication::processEvents();
}

void TFrmEmail::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F5:
        btnEmailClick();
        return;
    case Qt::Key_Escape:
        btnFecharClick();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

// Sends F5 and Escape typed in a field to keyPressEvent, so both keys act the same wherever the
// focus is. Returning true keeps the field from handling them as well.
bool TFrmEmail::eventFilter(QObject* alvo, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_F5 || k == Qt::Key_Escape) {
            keyPressEvent(static_cast<QKeyEvent*>(e));
            return true;
        }
    }
    return QDialog::eventFilter(alvo, e);
}

} // namespace kalvo
