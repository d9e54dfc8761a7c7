#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;

namespace kalvo {

namespace db { class Conexao; }

class TBotaoBS;
class TBotaoIcone;
class TCaixaCampo;
class TCampoLista;

// What the login reaches in modules bound at start-up; an unbound one is skipped.
struct TLigacoesAcesso {
    // The watchdog learns who works on this computer, and for which company.
    std::function<void(int aId, const QString& aLogin, int aEmpresa)> DefinirUsuarioNaSentinela;
    // Starts the synchroniser when this computer's role without the server asks for it.
    std::function<void(db::Conexao& aConexao, const QString& aComputador)> IniciarMarvestoPeloPapel;
};
TLigacoesAcesso& LigacoesAcesso();

// The phone of the brand panel: 11 digits as "(dd) ddddd-dddd", 10 as "(dd) dddd-dddd";
// anything else as stored (trimmed).
QString FoneDaMarca(const QString& aFone);

// The login screen: a dark backdrop with a white card holding the brand panel, the active users,
// the password and the companies. Shown modally by the sale screen before anything else; it
// closes only after a good login or after leaving, and leaving ends the program. The outcome is
// left in the central data module (idUsuario, vUsuario, idEmpresa, eSupervisor, vFechaPrograma).
class TfrmAcesso : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAcesso(QWidget* pai = nullptr);
    ~TfrmAcesso() override;

    TCampoLista* CbUsuario() const { return FCbUsuario; }
    QLineEdit* EdtSenha() const { return edtsenha; }
    TBotaoIcone* BtOlho() const { return FBtOlho; }
    TCampoLista* CbEmpresa() const { return FCbEmpresa; }
    TBotaoBS* BtEntrar() const { return FBtEntrar; }
    QWidget* PnlPrincipal() const { return pnl_principal; }
    QLabel* LblVersao() const { return lbl_versao; }
    QLabel* LblTagline() const { return lbl_tagline; }
    QLabel* LblAutor() const { return lbl_autor; }
    QLabel* LblFone() const { return Label1; }
    bool SenhaVisivel() const { return FSenhaVisivel; }
    bool PodeFechar() const { return fechar; }

    // "Enter · Entrar" and Enter on the company list; ignored while an attempt is running.
    void Entrar();
    // "Esc · Sair", Esc and the close icon: the program ends.
    void Sair();
    void AlternarOlho();

    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    void MontarMarca();
    void MontarVersao();
    void MontarLogo();
    void MontarFrases();
    void MontarCampos();
    void CarregarListas();
    bool Tecla(QKeyEvent* e);
    void ProximoCampo();
    void FazerLogin();
    bool EsteComputadorCadastrado();
    bool CadastrarEsteComputador();
    void EncerrarPrograma();
    void MostrarOlho();

    QWidget* pnl_principal = nullptr;
    QWidget* pnl_imagem = nullptr;
    QLabel* img_fundo_marca = nullptr;
    QLabel* img_logo_empresa = nullptr;
    QLabel* lbl_bemvindo = nullptr;
    QLabel* lbl_versao = nullptr;
    QLabel* lbl_tagline = nullptr;
    QLabel* lbl_autor = nullptr;
    QLabel* Label1 = nullptr;
    TCampoLista* FCbUsuario = nullptr;
    TCaixaCampo* FCxSenha = nullptr;
    QLineEdit* edtsenha = nullptr;
    TBotaoIcone* FBtOlho = nullptr;
    TCampoLista* FCbEmpresa = nullptr;
    TBotaoBS* FBtEntrar = nullptr;
    TBotaoBS* FBtSair = nullptr;
    TBotaoIcone* FBtFechar = nullptr;

    bool FSenhaVisivel = false;
    bool fechar = false;
    bool FEntrando = false;
};

} // namespace kalvo
