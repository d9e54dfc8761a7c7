#include "payments/pix/api/KvPIXSchemasDevedor.h"

#include "dfe/codes/KvValidador.h"
#include "payments/pix/api/KvPIXJson.h"
#include "payments/pix/api/KvPIXSchemasPix.h"
#include "payments/pix/api/KvPIXUtil.h"

#include <nlohmann/json.hpp>

namespace kalvo::pix {

using nlohmann::ordered_json;

namespace {

QString SoLetrasDigitosMaiusculas(const QString& valor)
{
    QString r;
    for (QChar c : valor)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c.toUpper() >= QLatin1Char('A') && c.toUpper() <= QLatin1Char('Z')))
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
    TKvPIXDevedorRecebedorBase::Clear();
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
    cep_ = d.isEmpty() ? d : d.left(8).rightJustified(8, QLatin1Char('0'));
}

void TKvPIXDevedorRecebedorBase::Setuf(const QString& valor)
{
    const QString t = valor.trimmed().toUpper();
    if (!t.isEmpty())
        LevantarSeErroPIX(TKvValidador::ValidarUF(t));
    uf_ = t;
}

void TKvPIXDevedorRecebedorBase::Clear()
{
    for (QString* s : {&cnpj_, &cpf_, &nome_, &nomeFantasia_, &email_, &logradouro_, &cidade_, &cep_, &uf_})
        s->clear();
}

bool TKvPIXDevedorRecebedorBase::IsEmpty() const
{
    for (const QString* s : {&cnpj_, &cpf_, &nome_, &nomeFantasia_, &email_, &logradouro_, &cidade_, &cep_, &uf_})
        if (!s->isEmpty())
            return false;
    return true;
}

void TKvPIXDevedorRecebedorBase::Assign(const TKvPIXDevedorRecebedorBase& Source)
{
    cnpj_ = Source.cnpj_;
    cpf_ = Source.cpf_;
    nome_ = Source.nome_;
    nomeFantasia_ = Source.nomeFantasia_;
    email_ = Source.email_;
    logradouro_ = Source.logradouro_;
    cidade_ = Source.cidade_;
    cep_ = Source.cep_;
    uf_ = Source.uf_;
}

void TKvPIXDevedorRecebedorBase::DoWriteToJSon(ordered_json& AJSon) const
{
    const std::pair<const char*, const QString*> campos[] = {
        {"cnpj", &cnpj_},     {"cpf", &cpf_},       {"nome", &nome_}, {"nomeFantasia", &nomeFantasia_},
        {"email", &email_},   {"logradouro", &logradouro_}, {"cidade", &cidade_}, {"cep", &cep_}, {"uf", &uf_}};
    for (const auto& [chave, valor] : campos)
        if (!valor->isEmpty())
            EscreverTextoPIX(AJSon, chave, *valor);
}

void TKvPIXDevedorRecebedorBase::DoReadFromJSon(const ordered_json& AJSon)
{
    const std::pair<const char*, QString*> campos[] = {
        {"cnpj", &cnpj_},     {"cpf", &cpf_},       {"nome", &nome_}, {"nomeFantasia", &nomeFantasia_},
        {"email", &email_},   {"logradouro", &logradouro_}, {"cidade", &cidade_}, {"cep", &cep_}, {"uf", &uf_}};
    for (const auto& [chave, valor] : campos)
        *valor = LerTextoPIX(AJSon, chave);
}

} // namespace kalvo::pix
