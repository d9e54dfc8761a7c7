#pragma once

#include "catalogue/telas/uPlataformasWeb.h"

#include <QDialog>
#include <QUrl>
#include <functional>
#include <vector>

class QComboBox;
class QLineEdit;

namespace kalvo {

class TBotaoBS;

// "Buscar na web": opens the browser on a shop's or a search site's page for a product name.
// Created at start-up, lives until exit; no screen shows it.
class TFrmBuscaWeb : public QDialog {
    Q_OBJECT
public:
    explicit TFrmBuscaWeb(QWidget* pai = nullptr);
    ~TFrmBuscaWeb() override;

    void ButtonBuscarClick();
    void BuscarNaWeb(const QString& aTexto);

    // The system's handler for the address (the web browser); tests record instead.
    std::function<bool(const QUrl&)> abrirEndereco;

    QLineEdit* edtbusca;
    QComboBox* cmbSite;
    TBotaoBS* ButtonBuscar;
    TBotaoBS* btnFechar;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    std::vector<TPlataformaWeb> FPlataformas; // by the list's index
};

extern TFrmBuscaWeb* FrmBuscaWeb;
void CriarFrmBuscaWeb();
void LiberarFrmBuscaWeb();

} // namespace kalvo
