/*
 * Looks up the addresses of a postal code over HTTP and keeps the last result in the object.
 * BuscarPorCEP checks the configured base address and the code, does the GET through the TDFeSSL
 * held in Impl and hands the body to LerRespostaCEP, which turns the JSON into TKvEndereco
 * entries. The address, CA file and time-out are kept between searches, so they have to be set
 * before the search they are meant for.
 */
#include "platform/cep/KvCEP.h"

#include "base/Excecoes.h"
#include "base/Programa.h"
#include "data/connection/uConfigInstalacao.h"
#include "dfe/crypto/KvDFeSSL.h"
#include "log/uLogOperacao.h"

#include <nlohmann/json.hpp>

namespace kalvo {

namespace {

using Json = nlohmann::ordered_json;

const QString kArea = QStringLiteral("Pessoas");

// A missing key, a null or another JSON type gives an empty string, so one odd field does not fail
// the whole answer. Integers are accepted too: 3550308 becomes the text "3550308".
QString Texto(const Json& o, const char* chave)
{
    const auto it = o.find(chave);
    if (it == o.end())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>()).trimmed();
    if (it->is_number_integer())
        return QString::number(it->get<long long>());
    return {};
}

QString SoDigitos(const QString& s)
{
    QString r;
    for (QChar c : s)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            r += c;
    return r;
}

} // namespace

QList<TKvEndereco> LerRespostaCEP(const QByteArray& corpo)
{
    // With exceptions turned off, a malformed body parses to a discarded value that is not an
    // object, so it ends in the same exception as a missing or non-array list.
    const Json j = Json::parse(corpo.constData(), corpo.constData() + corpo.size(), nullptr, false);
    const auto lista = j.is_object() ? j.find("enderecos") : j.end();
    if (lista == j.end() || !lista->is_array())
        throw Exception(QStringLiteral("A consulta de CEP respondeu em formato inesperado."));
    QList<TKvEndereco> r;
    for (const Json& e : *lista) {
        if (!e.is_object())
            continue;
        // Aggregate initialisation goes by position, so this order must match the fields of
        // TKvEndereco.
        r.append({Texto(e, "cep"), Texto(e, "tipoLogradouro"), Texto(e, "logradouro"), Texto(e, "complemento"),
                  Texto(e, "bairro"), Texto(e, "cidade"), Texto(e, "ibge"), Texto(e, "uf")});
    }
    return r;
}

struct TKvCEP::Impl {
    QString endereco;
    TDFeSSL ssl;
    QList<TKvEndereco> enderecos;
};

TKvCEP::TKvCEP() : d(std::make_unique<Impl>())
{
    d->endereco = LerConfigInstalacao(PastaDoPrograma()).EnderecoCep;
    d->ssl.SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
    d->ssl.SetUseCertificateHTTP(false);
}

TKvCEP::~TKvCEP() = default;

QString TKvCEP::Endereco() const
{
    return d->endereco;
}
void TKvCEP::SetEndereco(const QString& valor)
{
    d->endereco = valor.trimmed();
}
void TKvCEP::SetArquivoCA(const QString& valor)
{
    d->ssl.SetArquivoCA(valor);
}
void TKvCEP::SetTimeOut(int milissegundos)
{
    d->ssl.SetTimeOut(milissegundos);
}
const QList<TKvEndereco>& TKvCEP::Enderecos() const
{
    return d->enderecos;
}

int TKvCEP::BuscarPorCEP(const QString& cep)
{
    // Cleared before the checks, so a search that fails leaves an empty list and not the previous
    // result.
    d->enderecos.clear();
    QString base = d->endereco;
    if (base.isEmpty())
        throw Exception(QStringLiteral("Consulta de CEP não configurada."));
    // Only the digits go into the address: nothing typed can reach another path.
    const QString digitos = SoDigitos(cep);
    if (digitos.size() != 8)
        throw Exception(QStringLiteral("O CEP tem 8 dígitos: confira o que foi digitado."));
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QString url = base + QLatin1Char('/') + digitos;
    QByteArray corpo;
    try {
        corpo = d->ssl.HTTPGet(url);
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("consulta de CEP falhou"), url + QStringLiteral(" -- ") + MensagemDaExcecao(e));
        throw Exception(QStringLiteral("Não foi possível consultar o CEP agora: ") + MensagemDaExcecao(e));
    }
    const int status = d->ssl.HTTPResultCode();
    // A 404 skips the parser and keeps the list empty; the callback still runs and 0 is returned.
    if (status != 404) {
        if (status < 200 || status > 299) {
            LogErro(kArea, QStringLiteral("consulta de CEP recusada"),
                    QStringLiteral("%1 -- HTTP %2").arg(url).arg(status));
            throw Exception(QStringLiteral("A consulta de CEP respondeu com o erro HTTP %1.").arg(status));
        }
        d->enderecos = LerRespostaCEP(corpo);
    }
    LogPasso(kArea, QStringLiteral("consulta de CEP"),
             QStringLiteral("%1 -> %2 endereco(s)").arg(digitos).arg(d->enderecos.size()));
    if (OnBuscaEfetuada)
        OnBuscaEfetuada(*this);
    // Read after the callback, so a search made inside it changes this count too.
    return int(d->enderecos.size());
}

} // namespace kalvo
