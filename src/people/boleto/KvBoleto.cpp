/*
 * Keeps the list of boleto titles and ties the bank rules to the print layout. The Montar methods
 * give a title's barcode, typed line and printed numbers, delegating the calculation to the bank
 * and Febraban functions. Printing, PDF and e-mail hand the whole object to FBoletoFC, which must
 * be set first, or they raise.
 */
#include "people/boleto/KvBoleto.h"

#include "dfe/transport/KvDFeMail.h"

#include <QTemporaryDir>

#include "base/Excecoes.h"
#include "people/boleto/KvBoletoBancos.h"
#include "people/boleto/KvBoletoFC.h"
#include "people/boleto/KvBoletoFebraban.h"

namespace kalvo {

// Sets the kind and the length limit of its nosso número together; changing one without the other
// would leave a limit of another bank.
void TKvBanco::SetTipoCobranca(TKvTipoCobranca tipo)
{
    FTipo = tipo;
    TamanhoMaximoNossoNum = TamanhoDoNossoNumero(tipo);
}

// The list owns the title through a pointer, so the reference survives later calls to Add, and
// lasts until the title is deleted.
TKvTitulo& TKvListaDeBoletos::Add()
{
    FItens.push_back(std::make_unique<TKvTitulo>());
    return *FItens.back();
}

void TKvListaDeBoletos::Delete(int i)
{
    // An index outside the list is ignored, not raised.
    if (i >= 0 && i < Count())
        FItens.erase(FItens.begin() + i);
}

TKvBoleto::TKvBoleto() = default;
TKvBoleto::~TKvBoleto() = default;

TKvTitulo& TKvBoleto::CriarTituloNaLista()
{
    TKvTitulo& t = ListadeBoletos.Add();
    t.DataProcessamento = QDateTime::currentDateTime();
    t.DataDocumento = QDate::currentDate();
    return t;
}

QString TKvBoleto::MontarCodigoBarras(const TKvTitulo& titulo) const
{
    // For a bank whose boleto is not built locally the barcode is empty, so callers must be ready
    // for that.
    if (!BancoMontaBoletoLocal(Banco.TipoCobranca()))
        return {};
    return CodigoDeBarrasFebraban(Banco.Numero(), titulo.Vencimento, titulo.ValorDocumento,
                                  CampoLivreDoBanco(*this, titulo));
}

QString TKvBoleto::MontarLinhaDigitavel(const QString& codigoBarras) const
{
    return LinhaDigitavelDoCodigo(codigoBarras);
}

QString TKvBoleto::MontarNossoNumero(const TKvTitulo& titulo) const
{
    // In that case the number already stored in the title is used, trimmed, instead of a
    // calculated one.
    if (!BancoMontaBoletoLocal(Banco.TipoCobranca()))
        return titulo.NossoNumero.trimmed();
    return NossoNumeroImpresso(*this, titulo);
}

QString TKvBoleto::MontarCampoCodigoCedente(const TKvTitulo& titulo) const
{
    return CampoCedenteImpresso(*this, titulo);
}

void TKvBoleto::Imprimir()
{
    if (!FBoletoFC)
        throw Exception(QStringLiteral("O boleto não tem um leiaute de impressão."));
    FBoletoFC->Imprimir(*this);
}

void TKvBoleto::GerarPDF()
{
    if (!FBoletoFC)
        throw Exception(QStringLiteral("O boleto não tem um leiaute de impressão."));
    FBoletoFC->GerarPDF(*this);
}

void TKvBoleto::EnviarPorEmail(TKvMailDFe& mail, const QString& para, const QString& assunto,
                               const QStringList& mensagem)
{
    if (!FBoletoFC)
        throw Exception(QStringLiteral("O boleto não tem um leiaute de impressão."));
    // The folder lasts until the method returns, so the PDF is there during Send and is removed
    // afterwards, also when something raises.
    QTemporaryDir pasta;
    if (!pasta.isValid())
        throw Exception(QStringLiteral("Não foi possível preparar o PDF do boleto para o e-mail."));
    // The layout's file name is only borrowed: it is put back both on failure and on success, so a
    // later GerarPDF writes where the caller had set it.
    const QString nome = FBoletoFC->NomeArquivo;
    FBoletoFC->NomeArquivo = pasta.filePath(QStringLiteral("Boleto.pdf"));
    try {
        FBoletoFC->GerarPDF(*this);
    } catch (...) {
        FBoletoFC->NomeArquivo = nome;
        throw;
    }
    const QString pdf = FBoletoFC->NomeArquivo;
    FBoletoFC->NomeArquivo = nome;
    mail.AddAddress(para);
    mail.SetSubject(assunto);
    mail.SetBody(mensagem.join(QStringLiteral("\r\n")), mensagem.join(QStringLiteral("\r\n")));
    // The mail object comes from the caller and may still hold attachments of an earlier message;
    // clearing them leaves the PDF as the only one.
    mail.ClearAttachments();
    mail.AddAttachmentFile(pdf);
    mail.Send();
}

} // namespace kalvo
