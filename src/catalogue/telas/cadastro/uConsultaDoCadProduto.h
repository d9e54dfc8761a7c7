#pragma once

// The product form's barcode lookup: the magnifier's checks, the request on a thread of its own
// with the waiting card over the form, and the answer applied in the main thread.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QThread;

namespace kalvo {

class TFotoDoCadProduto;
class TFrmCadProduto;
struct TRespostaCosmos;

class TConsultaDoCadProduto : public QObject {
    Q_OBJECT
public:
    TConsultaDoCadProduto(TFrmCadProduto& form, TFotoDoCadProduto& foto);
    ~TConsultaDoCadProduto() override;

    // The magnifier next to the barcode.
    void btnConsClick();
    // A lookup under way (its thread not yet handed its answer over).
    bool EmAndamento() const { return FEmAndamento; }

    // Replaceable by tests: the waiting card (the first call shows it), its closing and the boxes.
    std::function<void(const QString& titulo, const QString& detalhe)> aguardar;
    std::function<void()> fecharAguarde;
    std::function<void(const QString& titulo, const QString& texto)> aviso;
    std::function<void(const QString& titulo, const QString& texto, const QStringList& linhas)> informacao;

private:
    void ConcluirConsultaCosmos(const QString& gtin, const TRespostaCosmos& resposta);
    void AplicarDadosCosmos(const QString& gtin, const QByteArray& corpo);

    TFrmCadProduto& FForm;
    TFotoDoCadProduto& FFoto;
    QThread* FThread = nullptr;
    bool FEmAndamento = false;
};

} // namespace kalvo
