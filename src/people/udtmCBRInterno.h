#pragma once

// What the billing module's units share inside the library.

#include "people/boleto/KvBoleto.h"
#include "people/boleto/KvBoletoFC.h"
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

// Instalacao.ini [Boleto] ArquivoCA: the roots the bank's API and its PDF links are trusted
// against besides the system's; empty for the system's alone.
QString ArquivoCADaCobranca();

} // namespace kalvo
