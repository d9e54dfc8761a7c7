#pragma once

// "Enviar Email": the e-mail of an authorised NF-e. The operator checks the address, subject and
// message and sends; the note's XML and DANFE PDF go, with the files added to the list.

#include "nfe_form/uEmailDaNota.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;

namespace kalvo {

class TBotaoBS;
class TEnvioEmailNFe;
class TfrmStatus;

// The boxes the form shows, replaceable by tests; the shell's by default.
struct TCaixasEmail {
    std::function<void(const QString&titulo, const QString&texto)> aviso, sucesso, erro;
    // True for "Sim".
    std::function<bool(const QString& titulo, const QString& texto)> confirmar;
    // The file chosen in the folder given; empty when none.
    std::function<QString(QWidget* pai, const QString& pasta)> escolherArquivo;
    TCaixasEmail();
};

class TFrmEmail : public QDialog {
    Q_OBJECT
public:
    explicit TFrmEmail(QWidget* pai = nullptr);
    ~TFrmEmail() override;

    // Created for the note, shown modally and released; a note that cannot be loaded is shown
    // as an error instead.
    static void Executar(const TEmailDaNota& email, QWidget* pai = nullptr);

    // The note into the form's component and the texts into the fields; raises when the note's
    // XML cannot be loaded.
    void Preparar(const TEmailDaNota& email);
    TEnvioEmailNFe& Envio() const { return *FEnvio; }
    // The wait pop-up while the NF-e component mails; none before its first e-mail.
    TfrmStatus* Espera() const { return FStatus.get(); }
    // The files the operator added, in list order.
    QStringList AnexosExtras() const;

    void btnEmailClick();
    void btnFecharClick();
    void btnAdicionarClick();
    void BtnExcluirClick();

    QLineEdit *edtEmail, *EdtAssunto, *edtMensagem;
    QListWidget* LstAnexo;
    TBotaoBS *btAdicionarAnexo, *btRemoverAnexo, *btEnviarEmail, *btFecharEmail;
    QProgressBar* ProgressBar1;
    QLabel* lblStatus;
    TCaixasEmail caixas;
    // The captions the form took during the last send, in order.
    QStringList Legendas;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    void KvMail1MailProcess(int estagio);
    void KvNFe1StatusChange();
    void ListarAnexosDaNota();

    std::unique_ptr<TEnvioEmailNFe> FEnvio;
    std::unique_ptr<TfrmStatus> FStatus; // the wait pop-up, made on first use
    QWidget* FFundo = nullptr;
    bool FMostrado = false;
};

} // namespace kalvo
