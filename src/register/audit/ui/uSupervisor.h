#pragma once

#include "register/audit/uAutorizacaoSupervisor.h"
#include "register/audit/ui/uJanelaDesenhada.h"

#include <functional>

class QLineEdit;

namespace kalvo {

class TBotaoBS;
class TBotaoIcone;
class TCampoLista;

// What the window stands in for the machine: ending the program from the idle lock. Unset,
// the application is asked to quit.
struct TAmbienteSupervisor {
    std::function<void()> EncerrarPrograma;
};
TAmbienteSupervisor& AmbienteSupervisor();

// The one window that asks for a password before a guarded action goes on (maSupervisor), or
// before the terminal is taken back after the idle lock (maOperador, TfrmLoginOperador).
// Whoever answers, the session's user stays the same; TDados.idSupervisorAutorizou says who.
class TFrmSupervisor : public TJanelaDesenhada {
    Q_OBJECT
public:
    explicit TFrmSupervisor(QWidget* AOwner = nullptr);
    static TFrmSupervisor* CriarCom(QWidget* AOwner, const QString& AMotivo);
    TFrmSupervisor(QWidget* AOwner, TModoAutorizacao AModo, const QString& AMotivo); // CriarComModo

    // Dims the window behind, asks, and says whether a password was accepted; a failure while
    // the window is built goes on to the caller, the dimming removed.
    static bool Autorizar(const QString& AMotivo);

    TModoAutorizacao Modo() const { return FModo; }
    bool Autorizou() const { return FAutorizou; }
    int Tentativas() const { return FTentativas; }
    int TopoAviso() const { return FTopoAviso; }
    int AltAviso() const { return FAltAviso; }
    QString Erro() const;
    void SetErro(const QString& texto);

    void Liberar();
    void Desistir();
    void VerSenha();

    QLabel* lblTitulo;
    QLabel* lblMotivo;
    QLabel* lblQuem;
    TCampoLista* cbQuem;
    QLabel* lblSenha;
    QLineEdit* edSenha;
    TBotaoIcone* btOlho;
    QLabel* lblErro;
    TBotaoBS* btCancelar;
    TBotaoBS* btLiberar;
    TBotaoIcone* btFecharX;

protected:
    bool TeclaPrevia(QKeyEvent* e) override;
    QString GlifoDoEmblema() const override;
    QString NotaDoRodape() const override;
    void PintarCorpo(QPainter& dc) override;

private:
    void Montar();
    void Dispor();
    void LerPessoas();
    void Recusada(const QString& login);

    QString FMotivo;
    TModoAutorizacao FModo;
    bool FAutorizou = false;
    int FTentativas = 0;
    int FTopoAviso = 0;
    int FAltAviso = 0;
};

// The idle lock's window: the logged-in operator, or a supervisor, takes the terminal back.
class TfrmLoginOperador : public TFrmSupervisor {
    Q_OBJECT
public:
    explicit TfrmLoginOperador(QWidget* AOwner = nullptr);
};

} // namespace kalvo
