/*
 * Normalises and checks the values set on a debtor or receiver before storing them. A validating
 * setter assigns last, so a refused value raises and leaves the previous one in place, while an
 * empty value skips the check and clears the field. Campos then lists the fields by JSON key for
 * the base class.
 */
#include "payments/pix/api/KvPIXSchemasDevedor.h"

#include "dfe/codes/KvValidador.h"
#include "payments/pix/api/KvPIXSchemasPix.h"
#include "payments/pix/api/KvPIXUtil.h"

namespace kalvo::pix {

namespace {

// Accented letters are dropped along with punctuation, while plain letters are kept: "12.abc-3"
// gives "12ABC3".
QString SoLetrasDigitosMaiusculas(const QString& valor)
{
    QString r;
    for (QChar c : valor)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            || (c.toUpper() >= QLatin1Char('A') && c.toUpper() <= QLatin1Char('Z')))
            r += c.toUpper();
    return r;
}

} // namespace

QString DocumentoConferidoPIX(const QString& valor, bool ehCNPJ)
{
    const QString d = SoLetrasDigitosMaiusculas(valor);
    if (!d.isEmpty())
        LevantarSeErroPIX(ehCNPJ ? TKvValidador::ValidarCNPJ(d) : TKvValidador::ValidarCPF(d));
    return d;
}

TKvPIXDevedorRecebedorBase::TKvPIXDevedorRecebedorBase(const QString& ObjectName) : TKvPIXSchema(ObjectName)
{
    Clear();
}

void TKvPIXDevedorRecebedorBase::Setcnpj(const QString& valor)
{
    cnpj_ = DocumentoConferidoPIX(valor, true);
}

void TKvPIXDevedorRecebedorBase::Setcpf(const QString& valor)
{
    cpf_ = DocumentoConferidoPIX(valor, false);
}

void TKvPIXDevedorRecebedorBase::Setemail(const QString& valor)
{
    const QString t = valor.trimmed();
    if (!t.isEmpty())
        LevantarSeErroPIX(TKvValidador::ValidarEmail(t));
    email_ = t;
}

void TKvPIXDevedorRecebedorBase::Setcep(const QString& valor)
{
    const QString d = SoLetrasDigitosMaiusculas(valor);
    // Short codes gain leading zeros and long ones lose their tail: "1310-100" becomes "1310100",
    // then "01310100". Empty stays empty instead of turning into eight zeros.
    cep_ = d.isEmpty() ? d : d.left(8).rightJustified(8, QLatin1Char('0'));
}

void TKvPIXDevedorRecebedorBase::Setuf(const QString& valor)
{
    const QString t = valor.trimmed().toUpper();
    if (!t.isEmpty())
        LevantarSeErroPIX(TKvValidador::ValidarUF(t));
    uf_ = t;
}

TKvPIXCampos TKvPIXDevedorRecebedorBase::Campos()
{
    // The entries point straight at the members, so a value stored through the table does not pass
    // the setters' checks.
    return {{"cnpj", &cnpj_},     {"cpf", &cpf_},
            {"nome", &nome_},     {"nomeFantasia", &nomeFantasia_},
            {"email", &email_},   {"logradouro", &logradouro_},
            {"cidade", &cidade_}, {"cep", &cep_},
            {"uf", &uf_}};
}

} // namespace kalvo::pix
