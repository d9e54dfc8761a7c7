/*
 * Links the receiver's data, a PSP and the log to produce static and dynamic PIX codes. The
 * receiver's setters normalise or validate on entry, and both generators refuse to run without its
 * name and city. The component and its PSP point at each other, so SetPSP, PSPDestruido and the
 * destructor keep the two sides in step. Log lines and raised errors pass through RegistrarLog,
 * which masks secrets before a line leaves the component.
 */
#include "payments/pix/psp/KvPixCD.h"

#include "base/Cp1252.h"
#include "base/Excecoes.h"
#include "dfe/codes/KvValidador.h"
#include "payments/pix/api/KvPIXUtil.h"
#include "payments/pix/brcode/KvPIXBRCode.h"
#include "payments/pix/psp/KvPSP.h"
#include "payments/pix/psp/KvPixLogSeguro.h"

#include <QFile>

namespace kalvo::pix {

namespace {

const QString CRLF = QStringLiteral("\r\n");

QString Normalizado(const QString& valor, int maximo)
{
    // Trims before cutting, so leading blanks do not use up the limit (25 for the name, 15 for the
    // city).
    return SemAcentosBRCode(valor.trimmed().left(maximo));
}

} // namespace

void TKvPixRecebedor::SetNome(const QString& valor)
{
    nome_ = Normalizado(valor, 25);
}

void TKvPixRecebedor::SetCidade(const QString& valor)
{
    cidade_ = Normalizado(valor, 15);
}

void TKvPixRecebedor::SetUF(const QString& valor)
{
    const QString uf = valor.trimmed();
    if (uf == uf_)
        return;
    // An empty UF skips validation, so the field can be cleared. A refused value raises before the
    // assignment and leaves the old one in place.
    if (!uf.isEmpty()) {
        const QString erro = TKvValidador::ValidarUF(uf);
        if (!erro.isEmpty())
            throw EKvPixException(erro);
    }
    uf_ = uf;
}

void TKvPixRecebedor::SetCEP(const QString& valor)
{
    QString cep;
    // Keeps ASCII digits only: "12.345-678" becomes "12345678". The length is not checked.
    for (const QChar c : valor)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            cep += c;
    cep_ = cep;
}

void TKvPixRecebedor::SetCodCategoriaComerciante(int valor)
{
    if (valor == mcc_)
        return;
    // Zero is accepted outside the range, so the code can be reset. 99 is refused, 100 (written
    // 0100) is the lowest code taken.
    if (valor != 0 && (valor < 100 || valor > 9999))
        throw EKvPixException(QStringLiteral("MCC fora da Faixa, 0100-9999"));
    mcc_ = valor;
}

void TKvPixRecebedor::Clear()
{
    *this = TKvPixRecebedor();
}

void TKvPixRecebedor::Assign(const TKvPixRecebedor& Source)
{
    *this = Source;
}

TKvPixCD::TKvPixCD() = default;

TKvPixCD::~TKvPixCD()
{
    // The PSP holds a pointer back to this component, which must not outlive it.
    if (psp_)
        psp_->LigarPixCD(nullptr);
}

void TKvPixCD::SetPSP(TKvPSP* valor)
{
    if (valor == psp_)
        return;
    // Logged before the link changes, so the line is still masked with the secrets of the outgoing
    // PSP.
    if (valor)
        RegistrarLog(QStringLiteral("Atribuindo PSP: ") + valor->NomeDaClasse() + QStringLiteral(", Nome: ") + valor->Nome);
    else
        RegistrarLog(QStringLiteral("Atribuindo PSP: Nil"));
    if (psp_)
        psp_->LigarPixCD(nullptr);
    psp_ = valor;
    if (valor) {
        // A PSP serves one component: its old one lets go.
        if (TKvPixCD* outro = valor->KvPixCD(); outro && outro != this)
            outro->LigarPSP(nullptr);
        valor->LigarPixCD(this);
        // Kept for PSPDestruido, which can no longer ask the PSP for its class name.
        nomeClassePSP_ = valor->NomeDaClasse();
    }
    if (OnQuandoAlterarPSP)
        OnQuandoAlterarPSP();
}

void TKvPixCD::LigarPSP(TKvPSP* psp)
{
    psp_ = psp;
}

void TKvPixCD::PSPDestruido(TKvPSP* psp)
{
    // A notice from a PSP that is no longer the linked one must not clear the current link.
    if (psp != psp_)
        return;
    // The PSP is half gone: its class name is the one kept when it was linked.
    RegistrarLog(QStringLiteral("Removendo PSP: ") + nomeClassePSP_ + QStringLiteral(", Nome: ") + psp->Nome);
    psp_ = nullptr;
}

void TKvPixCD::RegistrarLog(const QString& ALinha, int aNivelLog)
{
    // Collected anew for each line, so a changed password or a newly linked PSP is covered at
    // once.
    QStringList segredos{proxy_.Pass};
    if (psp_)
        segredos << psp_->Segredos();
    const QString linha = MascararLinhaPIX(ALinha, segredos);
    bool tratado = false;
    // The handler gets each line whatever its level, already masked. By setting tratado it keeps
    // the line out of the file.
    if (QuandoGravarLog)
        QuandoGravarLog(linha, tratado);
    // A line is written when its level does not exceed NivelLog: with NivelLog at 1, level 1 lines
    // are written and level 3 lines are dropped.
    if (tratado || NivelLog < aNivelLog || ArqLOG.isEmpty())
        return;
    const QDateTime agora = Agora ? Agora() : QDateTime::currentDateTime();
    QFile f(ArqLOG);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return; // the log never stops a payment
    f.write(ParaCp1252(agora.toString(QStringLiteral("dd/MM/yy hh:mm:ss:zzz")) + QStringLiteral(" - ") + linha + CRLF));
}

// Logs at level 1, then throws. It does not return, and callers rely on that to stop.
void TKvPixCD::Levantar(const QString& mensagem)
{
    const EKvPixException e(mensagem);
    RegistrarLog(DetalheDaExcecao(e), 1);
    throw e;
}

void TKvPixCD::ConferirRecebedor(QString& erros) const
{
    if (recebedor_.Nome().isEmpty())
        erros += QStringLiteral("Nome do Recebedor não informado") + CRLF;
    if (recebedor_.Cidade().isEmpty())
        erros += QStringLiteral("Cidade do Recebedor não informada") + CRLF;
}

QString TKvPixCD::GerarQRCodeEstatico(const QString& ChavePix, Currency Valor, const QString& infoAdicional,
                                      const QString& TxId)
{
    RegistrarLog(QStringLiteral("GerarQRCodeEstatico( ") + Valor.ToStringPonto() + QStringLiteral(", ") + ChavePix
                 + QStringLiteral(", ") + infoAdicional + QStringLiteral(", ") + TxId + QStringLiteral(" )"));
    // Problems are gathered, one per line, so that a single exception reports them together.
    QString erros;
    ConferirRecebedor(erros);
    if (ChavePix.isEmpty())
        erros += QStringLiteral("Chave Pix não informada") + CRLF;
    if (TipoDaChavePix(ChavePix) == tchNenhuma)
        erros += QStringLiteral("Chave Pix inválida") + CRLF;
    if (!erros.isEmpty())
        Levantar(erros);

    TKvPIXQRCodeEstatico qr;
    qr.SetMerchantName(recebedor_.Nome());
    qr.SetMerchantCity(recebedor_.Cidade());
    qr.SetPostalCode(recebedor_.CEP());
    qr.SetPixKey(ChavePix);
    qr.SetTransactionAmount(Valor);
    qr.SetAdditionalInfo(infoAdicional);
    qr.SetTxId(TxId);
    const QString codigo = qr.AsString();
    RegistrarLog(QStringLiteral("   ") + codigo);
    return codigo;
}

QString TKvPixCD::GerarQRCodeEstatico(Currency Valor, const QString& infoAdicional, const QString& TxId)
{
    // Levantar throws, so psp_ is not null when its key is read below.
    if (!psp_)
        Levantar(QStringLiteral("Componente KvPSP não atribuido"));
    return GerarQRCodeEstatico(psp_->ChavePIX(), Valor, infoAdicional, TxId);
}

QString TKvPixCD::GerarQRCodeDinamico(const QString& Location, const QString& TxID, Currency Valor)
{
    QString linha = QStringLiteral("GerarQRCodeDinamico( ") + Location;
    if (!TxID.isEmpty())
        linha += QStringLiteral(", ") + TxID;
    if (Valor > Currency())
        linha += QStringLiteral(", ") + Valor.ToStringPonto();
    RegistrarLog(linha + QStringLiteral(" )"));
    QString erros;
    ConferirRecebedor(erros);
    if (!erros.isEmpty())
        Levantar(erros);

    TKvPIXQRCodeDinamico qr;
    qr.SetMerchantName(recebedor_.Nome());
    qr.SetMerchantCity(recebedor_.Cidade());
    qr.SetPostalCode(recebedor_.CEP());
    qr.SetURL(Location);
    // Optional fields are set only when given: an empty TxID or a zero value leaves the QR
    // object's own default, as in CompletarCopiaECola, which passes just the location.
    if (!TxID.isEmpty())
        qr.SetTxId(TxID);
    if (Valor != Currency())
        qr.SetTransactionAmount(Valor);
    const QString codigo = qr.AsString();
    RegistrarLog(QStringLiteral("   ") + codigo);
    return codigo;
}

} // namespace kalvo::pix
