/*
 * Keeps the state a CF-e receipt printer works from: the linked SAT component, the chosen
 * documents, the layout and the output stream. Each print method resolves its documents through
 * PrepararCFe or PrepararCFeCanc, falling back to the component's own when given none, and then
 * records the layout.
 */
#include "sat/comp/KvSATExtratoClass.h"

#include "sat/cfe/dfeCFe.h"
#include "sat/cfe/dfeCFeCanc.h"
#include "sat/comp/KvSAT.h"

namespace kalvo {

TKvSATExtratoClass::TKvSATExtratoClass() = default;

TKvSATExtratoClass::~TKvSATExtratoClass() { SetKvSAT(nullptr); }

// kvSAT_ changes before either component is called, so a call back into here with the same value
// ends at the first test. The Extrato() checks skip a component whose link already agrees.
void TKvSATExtratoClass::SetKvSAT(TKvSAT* valor)
{
    if (valor == kvSAT_) return;
    TKvSAT* antigo = kvSAT_;
    kvSAT_ = valor;
    if (antigo && antigo->Extrato() == this) antigo->SetExtrato(nullptr);
    if (valor && valor->Extrato() != this) valor->SetExtrato(this);
}

void TKvSATExtratoClass::VerificarKvSAT() const
{
    if (!kvSAT_) throw Exception(QStringLiteral("Componente KvSAT não atribuído"));
}

void TKvSATExtratoClass::PrepararCFe(cfe::TCFe* ACFe)
{
    if (!ACFe) {
        VerificarKvSAT();
        ACFe = &kvSAT_->CFe();
    }
    cfe_ = ACFe;
    // A text already present is kept, whether the caller or an earlier document put it there;
    // empty it to have it chosen again by cUF.
    if (!MsgAppQRCode.isEmpty()) return;
    const QString app = cfe_->ide.cUF == 35 ? QStringLiteral("De olho na nota") : QStringLiteral("Sua Nota Tem Valor");
    MsgAppQRCode = QStringLiteral("Consulte o QR Code pelo aplicativo  \"%1\", disponível na AppStore (Apple) e PlayStore (Android)").arg(app);
}

void TKvSATExtratoClass::PrepararCFeCanc(cfe::TCFeCanc* ACFeCanc)
{
    if (!ACFeCanc) {
        VerificarKvSAT();
        ACFeCanc = &kvSAT_->CFeCanc();
    }
    cfeCanc_ = ACFeCanc;
}

void TKvSATExtratoClass::ImprimirExtrato(cfe::TCFe* ACFe)
{
    PrepararCFe(ACFe);
    // Set last, so a missing component raises with the previous layout still in place.
    layOut_ = TKvSATExtratoLayOut::lCompleto;
}

void TKvSATExtratoClass::ImprimirExtratoResumido(cfe::TCFe* ACFe)
{
    PrepararCFe(ACFe);
    layOut_ = TKvSATExtratoLayOut::lResumido;
}

void TKvSATExtratoClass::ImprimirExtratoCancelamento(cfe::TCFe* ACFe, cfe::TCFeCanc* ACFeCanc)
{
    PrepararCFe(ACFe);
    PrepararCFeCanc(ACFeCanc);
    layOut_ = TKvSATExtratoLayOut::lCancelamento;
}

void TKvSATExtratoClass::ImprimirExtrato(QIODevice* AStream, cfe::TCFe* ACFe)
{
    stream_ = AStream;
    // The qualified name bypasses virtual dispatch: only the base preparation runs, not a derived
    // class's override.
    TKvSATExtratoClass::ImprimirExtrato(ACFe);
}

void TKvSATExtratoClass::ImprimirExtratoResumido(QIODevice* AStream, cfe::TCFe* ACFe)
{
    stream_ = AStream;
    TKvSATExtratoClass::ImprimirExtratoResumido(ACFe);
}

void TKvSATExtratoClass::ImprimirExtratoCancelamento(QIODevice* AStream, cfe::TCFe* ACFe, cfe::TCFeCanc* ACFeCanc)
{
    stream_ = AStream;
    TKvSATExtratoClass::ImprimirExtratoCancelamento(ACFe, ACFeCanc);
}

QString TKvSATExtratoClass::CalcularConteudoQRCode(const QString& ID, const QDateTime& dEmi_hEmi, double Valor,
                                                   const QString& CNPJCPF, const QString& assinaturaQRCODE)
{
    // Five fields in fixed order, for example "ID|20240305140709|10.50||assinatura". An empty
    // CNPJCPF still keeps its place, and the decimal mark is a point on any machine.
    return QStringList{ID, dEmi_hEmi.toString(QStringLiteral("yyyyMMddHHmmss")), QString::number(Valor, 'f', 2),
                       CNPJCPF.trimmed(), assinaturaQRCODE}
        .join(u'|');
}

QString TKvSATExtratoClass::AjustarPathPDF(const QString& pasta) const
{
    QString p = pasta;
    if (!p.endsWith(u'/')) p += u'/';
    return p + QStringLiteral("SAT");
}

} // namespace kalvo
