/*
 * Declares the common base of the CF-e receipt printers: print options, the link to a SAT
 * component and the choice of what to print. A derived printer overrides the print methods, calls
 * the base version to settle documents and layout, and then reads them back through LayOut, CFe,
 * CFeCanc and Stream. The link is two-way, so it is changed through SetKvSAT and not by one side
 * alone.
 */
#pragma once

#include "dfe/report/KvDFeReport.h"

#include <QDateTime>
#include <QByteArray>
#include <QString>
#include <cstdint>

class QIODevice;

namespace kalvo::cfe {
class TCFe;
class TCFeCanc;
} // namespace kalvo::cfe

namespace kalvo {

class TKvSAT;

enum class TKvSATExtratoLayOut : std::uint8_t { lCompleto, lResumido, lCancelamento };
enum class TKvSATExtratoFiltro : std::uint8_t { fiNenhum, fiPDF, fiHTML, fiSVG, fiPNG };

// Base of every CF-e receipt: chooses the documents and the QR hint; prints nothing itself.
class TKvSATExtratoClass : public TKvDFeReport {
public:
    TKvSATExtratoClass();
    // Unlinks from the component, so that it is not left pointing at a destroyed receipt.
    ~TKvSATExtratoClass() override;

    TKvSAT* KvSAT() const { return kvSAT_; }
    void SetKvSAT(TKvSAT* valor);

    bool ImprimeQRCode = true;
    bool ImprimeMsgOlhoNoImposto = true;
    bool ImprimeCPFNaoInformado = true;
    QByteArray PictureLogo; // the picture file's bytes; the printers decode it
    TKvSATExtratoFiltro Filtro = TKvSATExtratoFiltro::fiNenhum;
    // When empty, PrepararCFe fills it with a default sentence that depends on the document's cUF.
    QString MsgAppQRCode;
    bool ImprimeEmUmaLinha = true;
    bool ImprimeDescAcrescItem = true;
    bool ImprimeCodigoEan = false;
    bool ImprimeQRCodeLateral = true;
    bool ImprimeLogoLateral = true;
    bool FormularioContinuo = true;

    TKvSATExtratoLayOut LayOut() const { return layOut_; }
    cfe::TCFe* CFe() const { return cfe_; }
    cfe::TCFeCanc* CFeCanc() const { return cfeCanc_; }
    QIODevice* Stream() const { return stream_; }

    // Overriding one overload in a derived class hides the other of the same name unless a using
    // declaration brings it back. A bare nullptr as the only argument is ambiguous between
    // document and stream; pass nothing to use the component's document.
    virtual void ImprimirExtrato(cfe::TCFe* ACFe = nullptr);
    virtual void ImprimirExtratoResumido(cfe::TCFe* ACFe = nullptr);
    virtual void ImprimirExtratoCancelamento(cfe::TCFe* ACFe = nullptr, cfe::TCFeCanc* ACFeCanc = nullptr);
    virtual void ImprimirExtrato(QIODevice* AStream, cfe::TCFe* ACFe = nullptr);
    virtual void ImprimirExtratoResumido(QIODevice* AStream, cfe::TCFe* ACFe = nullptr);
    virtual void ImprimirExtratoCancelamento(QIODevice* AStream, cfe::TCFe* ACFe = nullptr,
                                             cfe::TCFeCanc* ACFeCanc = nullptr);

    static QString CalcularConteudoQRCode(const QString& ID, const QDateTime& dEmi_hEmi, double Valor,
                                          const QString& CNPJCPF, const QString& assinaturaQRCODE);

    // Called by the SAT component when it goes away.
    void DesligarDoSAT() { kvSAT_ = nullptr; }

protected:
    void PrepararCFe(cfe::TCFe* ACFe);
    void PrepararCFeCanc(cfe::TCFeCanc* ACFeCanc);
    void VerificarKvSAT() const;
    QString AjustarPathPDF(const QString& pasta) const override;

private:
    // Not owned; null while the receipt is unlinked, and then the documents must be passed
    // explicitly.
    TKvSAT* kvSAT_ = nullptr;
    TKvSATExtratoLayOut layOut_ = TKvSATExtratoLayOut::lCompleto;
    // Points at the caller's or the component's document, never a copy, so that document must
    // outlive the printing.
    cfe::TCFe* cfe_ = nullptr;
    cfe::TCFeCanc* cfeCanc_ = nullptr;
    // Not owned; set by the overloads that take a stream.
    QIODevice* stream_ = nullptr;
};

} // namespace kalvo
