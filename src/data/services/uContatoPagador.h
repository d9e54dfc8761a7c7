#pragma once

// The payer's phone and e-mail on a boleto title, as every issuing path fills them.

#include <QString>

namespace kalvo {

// The digits with the area code (10 or 11), without the country code 55 or a leading 0; empty
// for anything else.
QString FoneDoPagador(const QString& texto);
// The trimmed address when it looks like one (a name before "@", no blank, a dot after "@");
// empty otherwise.
QString EmailDoPagador(const QString& texto);

// Nothing without a title (a boleto component's title: its Sacado). The mobile number, else the
// phone, and the e-mail when it looks like an address.
template <typename TTitulo>
void PreencherContatoPagador(TTitulo* ATitulo, const QString& AFone, const QString& ACelular, const QString& AEmail)
{
    if (!ATitulo)
        return;
    QString fone = FoneDoPagador(ACelular);
    if (fone.isEmpty())
        fone = FoneDoPagador(AFone);
    ATitulo->Sacado.Fone = fone;
    ATitulo->Sacado.Email = EmailDoPagador(AEmail);
}

} // namespace kalvo
