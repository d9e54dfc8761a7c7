#pragma once

// What the billing module's units share inside the library.

#include "people/boleto/KvBoleto.h"
#include "people/boleto/KvBoletoFC.h"
#include "platform/mail/KvMail.h"
#include "people/udtmCBR.h"

#include <QString>
#include <QStringList>

namespace kalvo {

inline const QString kAreaBoleto = QStringLiteral("Boleto");
// The title row: every receivable column with the customer's, before a where clause.
inline const QString kSelecaoDoTitulo = QStringLiteral(
    "select r.*, p.RAZAO, p.CNPJ, p.ENDERECO, p.NUMERO, p.BAIRRO, p.UF, p.MUNICIPIO, p.CEP, p.COMPLEMENTO, p.EMAIL1 "
    "from CRECEBER r left join PESSOA p on p.CODIGO = r.FKCLIENTE ");

struct TdtmCBR::Impl {
    explicit Impl(TDados& d) : dados(d) {}
    TDados& dados;
    TKvBoleto boleto;
    TKvBoletoFC layout;
    TKvMail mail;
    QStringList pdfsDoBanco;
    TLinhaCBR config;
    bool configAberta = false;
};

inline QString SoDigitos(const QString& texto)
{
    QString d;
    for (const QChar c : texto)
        if (c.isDigit() && c.unicode() < 128)
            d += c;
    return d;
}

// A bank's boleto PDF beside the program: "Boleto/PDF/<yyyymm>/Boleto_<digits>_<fim>.pdf".
QString ArquivoDoPdfDoBanco(const QString& numero, const QString& fim);

// Instalacao.ini [Boleto] ArquivoCA: the roots the bank's API and its PDF links are trusted
// against besides the system's; empty for the system's alone.
QString ArquivoCADaCobranca();

// The shell's dialogs as the billing module asks them; unset ones as described at the struct.
void AvisoDaCobranca(const QString& titulo, const QString& texto, const QStringList& detalhes = {});
// A message's lines, for a dialog's details.
inline QStringList TextoEmLinhasCBR(const QString& texto)
{
    QString t = texto;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return t.split(u'\n', Qt::SkipEmptyParts);
}
// Opens a file or link checked by PodeAbrirNoSistema; a refused one is logged.
void AbrirNoSistema(const QString& entrada);

} // namespace kalvo
