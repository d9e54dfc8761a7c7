#pragma once

#include "register/audit/ui/uJanelaDesenhada.h"

class QLineEdit;

namespace kalvo {

class TBotaoBS;
class TBotaoIcone;
class TCampoLista;

// The reason an operator gives before an audited operation: one of the fixed reasons and an
// optional detail (needed for the other-reason option).
class TFormMotivo : public TJanelaDesenhada {
    Q_OBJECT
public:
    TFormMotivo(const QString& ATitulo, const QString& APrompt); // CriarCom

    // Empty while no reason is chosen.
    QString Motivo() const;
    QString Erro() const;
    void SetErro(const QString& texto);

    void Confirmar();
    void Desistir();

    QLabel* lblTitulo;
    QLabel* lblPrompt;
    QLabel* lblMotivo;
    TCampoLista* cbMotivo;
    QLabel* lblDetalhe;
    QLineEdit* edDetalhe;
    QLabel* lblErro;
    TBotaoBS* btCancelar;
    TBotaoBS* btConfirmar;
    TBotaoIcone* btFecharX;

protected:
    bool TeclaPrevia(QKeyEvent* e) override;
    QString GlifoDoEmblema() const override;
    QString NotaDoRodape() const override;
    void PintarCorpo(QPainter& dc) override;
};

// Asks for the reason over the dimmed window behind; True and the reason when confirmed,
// False and an empty reason otherwise.
bool PedirMotivoAuditoria(const QString& ATitulo, const QString& APrompt, QString& AMotivo);

} // namespace kalvo
