/*
 * Looks a company up in the CNPJ registry over HTTP and turns the JSON answer into a TPessoa.
 * BuscaCNPJ checks the number, builds the address, makes the exchange and passes status and body
 * to InterpretarRespostaCNPJ, which either fills the record or writes the operator's text;
 * BuscaCNPJ raises any such text as an exception. The one module object is owned by a static slot,
 * and DMRotinas is a plain pointer to it, set by CriarDMRotinas and cleared by LiberarDMRotinas.
 */
#include "people/rotinas/uRotinasComuns.h"

#include "base/Excecoes.h"
#include "base/Programa.h"
#include "data/connection/uConfigInstalacao.h"
#include "dfe/transport/KvHttpTroca.h"
#include "log/uLogOperacao.h"

#include <nlohmann/json.hpp>

namespace kalvo {

TDMRotinas* DMRotinas = nullptr;

namespace {

using Json = nlohmann::ordered_json;

const QString kArea = QStringLiteral("Cadastro");

const QString kIlegivel = QStringLiteral("O serviço de consulta de CNPJ devolveu uma resposta que não deu para ler. "
                                         "Tente de novo em instantes ou preencha os dados à mão.");

// An object or an array where a text is read.
struct NaoETexto {};

// Reads one member as text. A missing or null member gives an empty string, so callers cannot tell
// the two apart.
QString Texto(const Json& o, const char* chave)
{
    // Uses find because operator[] on a const JSON object requires the key to exist.
    const auto it = o.find(chave);
    if (it == o.end() || it->is_null())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    // Containers are refused instead of dumped, so raw JSON never lands in a field;
    // InterpretarRespostaCNPJ catches the throw.
    if (it->is_object() || it->is_array())
        throw NaoETexto{};
    // Numbers and booleans as the JSON text writes them.
    return QString::fromStdString(it->dump());
}

// Compares plain ASCII ranges, which keeps out accented letters and the digits of other scripts.
// An empty string passes, so the caller has to check the length as well.
bool SoLetrasEDigitos(const QString& s)
{
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')))
            return false;
    }
    return true;
}

void Preencher(const Json& j, TPessoa& p)
{
    p.razao = Texto(j, "razao_social");
    p.fantasia = Texto(j, "nome_fantasia");
    // Trimmed because either half may be empty: no street type and "Central" would otherwise give
    // " Central".
    p.logradouro = (Texto(j, "descricao_tipo_de_logradouro") + QLatin1Char(' ') + Texto(j, "logradouro")).trimmed();
    p.numero = Texto(j, "numero");
    p.bairro = Texto(j, "bairro");
    p.municipio = Texto(j, "municipio");
    p.uf = Texto(j, "uf");
    p.cep = Texto(j, "cep");
    p.email = Texto(j, "email");
    p.complemento = Texto(j, "complemento");
    p.situacao = Texto(j, "descricao_situacao_cadastral");
    p.tipo = Texto(j, "descricao_identificador_matriz_filial");
    p.porte = Texto(j, "porte");
    p.cnae = Texto(j, "cnae_fiscal");
    p.ibge = Texto(j, "codigo_municipio_ibge");
    p.telefone = Texto(j, "ddd_telefone_1");
    // The other fields are assigned, but this one is appended to, so names from an earlier lookup
    // must go first.
    p.socioAdministrador.clear();
    const auto qsa = j.find("qsa");
    if (qsa == j.end() || qsa->is_null())
        return;
    if (!qsa->is_array())
        throw NaoETexto{};
    for (const Json& socio : *qsa) {
        if (!socio.is_object())
            continue;
        // The separator waits until some text exists: "ANA" and "RUI" give "ANA, RUI", and a
        // nameless first partner leaves no leading comma.
        if (!p.socioAdministrador.isEmpty())
            p.socioAdministrador += QStringLiteral(", ");
        p.socioAdministrador += Texto(socio, "nome_socio");
    }
}

} // namespace

void LimparPessoa(TPessoa& pessoa)
{
    pessoa = TPessoa{};
}

// Only Preencher writes to the record, so an HTTP error, an unreadable body or a missing company
// name leaves its earlier content in place.
void InterpretarRespostaCNPJ(int status, const QByteArray& conteudo, TPessoa& pessoa, QString& erro)
{
    erro.clear();
    if (status >= 200 && status <= 299) {
        // With exceptions switched off, malformed JSON comes back as a discarded value, which is
        // not an object and so meets the same refusal as an array.
        const Json j = Json::parse(conteudo.constData(), conteudo.constData() + conteudo.size(), nullptr, false);
        if (conteudo.trimmed().isEmpty() || !j.is_object()) {
            erro = kIlegivel;
            return;
        }
        try {
            if (Texto(j, "razao_social").trimmed().isEmpty()) {
                erro =
                    QStringLiteral("O serviço de consulta não devolveu os dados deste CNPJ. Preencha os dados à mão.");
                return;
            }
            // Fields are assigned one by one: if "cep" held an object, razao to uf would already
            // be new when the catch sets `erro`.
            Preencher(j, pessoa);
        } catch (const NaoETexto&) {
            erro = kIlegivel;
        }
        return;
    }
    switch (status) {
    case 400:
        erro = QStringLiteral("O serviço de consulta recusou este CNPJ como inválido. Confira o número digitado.");
        break;
    case 404:
        erro = QStringLiteral("CNPJ não encontrado na base pública da Receita. Empresa aberta há pouco ainda não "
                              "aparece nela (a base é atualizada uma vez por mês). Preencha os dados à mão.");
        break;
    case 429:
        erro = QStringLiteral("Muitas consultas de CNPJ em pouco tempo: o serviço pediu para aguardar. Tente de novo "
                              "em um minuto ou preencha os dados à mão.");
        break;
    // Redirects land here too, as does any other status outside 200 to 299, with the code shown to
    // the operator.
    default:
        erro = QStringLiteral("O serviço de consulta de CNPJ está indisponível no momento (código %1). Tente de novo "
                              "em instantes ou preencha os dados à mão.")
                   .arg(status);
    }
}

struct TDMRotinas::Impl {
    QString endereco;
    QString arquivoCA;
    // In milliseconds, so 15 seconds unless SetTimeOut changes it.
    int tempoLimiteMs = 15000;
};

TDMRotinas::TDMRotinas() : d(std::make_unique<Impl>())
{
    d->endereco = LerConfigInstalacao(PastaDoPrograma()).EnderecoCnpj;
}

// Defined here because unique_ptr needs the complete Impl to destroy it.
TDMRotinas::~TDMRotinas() = default;

QString TDMRotinas::Endereco() const
{
    return d->endereco;
}
void TDMRotinas::SetEndereco(const QString& valor)
{
    d->endereco = valor.trimmed();
}
void TDMRotinas::SetArquivoCA(const QString& valor)
{
    d->arquivoCA = valor;
}
void TDMRotinas::SetTimeOut(int milissegundos)
{
    d->tempoLimiteMs = milissegundos;
}

void TDMRotinas::BuscaCNPJ(const QString& cnpj)
{
    QString base = d->endereco;
    if (base.isEmpty())
        throw Exception(QStringLiteral("Consulta de CNPJ não configurada."));
    // The CNPJ becomes a path segment: nothing else may reach the address.
    if (cnpj.size() != 14 || !SoLetrasEDigitos(cnpj))
        throw Exception(QStringLiteral("O CNPJ da consulta deve ter 14 letras ou números."));
    LogPasso(kArea, QStringLiteral("Busca de CNPJ"), QStringLiteral("cnpj=") + cnpj);
    // A base ending in "api//" is cut to "api", so exactly one slash separates it from the number.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // The single exchange follows no redirect: a moved service is an answer like any other.
    TKvPedidoHttp pedido;
    pedido.url = base + QLatin1Char('/') + cnpj;
    pedido.arquivoCA = d->arquivoCA;
    pedido.tempoLimiteMs = d->tempoLimiteMs;
    pedido.cabecalhos << QStringLiteral("Accept: application/json, text/plain; q=0.9, text/html;q=0.8,")
                      << QStringLiteral("Accept-Charset: utf-8, *;q=0.8");
    const TKvRespostaHttp r = TrocarHttp(pedido);
    // No answer at all is handled here; an answer with an error status goes on to
    // InterpretarRespostaCNPJ.
    if (!r.completou) {
        LogErro(kArea, QStringLiteral("Busca de CNPJ sem resposta"), QStringLiteral("TrocarHttp: ") + r.erro);
        throw Exception(QStringLiteral("Não foi possível consultar o CNPJ: o serviço de consulta não respondeu. "
                                       "Confira a internet deste computador e tente de novo, ou preencha os dados à "
                                       "mão.\r\n\r\nDetalhe: ")
                        + r.erro);
    }
    const int status = r.status;
    const QByteArray& corpo = r.corpo;
    QString erro;
    InterpretarRespostaCNPJ(status, corpo, Pessoa, erro);
    if (!erro.isEmpty()) {
        // At most 200 characters of the body are logged.
        LogAviso(kArea, QStringLiteral("Busca de CNPJ sem dados"),
                 QStringLiteral("http=%1 | ").arg(status) + QString::fromUtf8(corpo).left(200));
        throw Exception(erro);
    }
    LogInfo(kArea, QStringLiteral("Busca de CNPJ ok"),
            QStringLiteral("uf=") + Pessoa.uf + QStringLiteral(" municipio=") + Pessoa.municipio);
}

namespace {
std::unique_ptr<TDMRotinas>& Instancia()
{
    static std::unique_ptr<TDMRotinas> m;
    return m;
}
} // namespace

void CriarDMRotinas()
{
    // A second call keeps the existing module and its settings.
    if (!Instancia())
        Instancia() = std::make_unique<TDMRotinas>();
    DMRotinas = Instancia().get();
}

void LiberarDMRotinas() noexcept
{
    // The public pointer goes first, so code reached during the destruction finds null instead of
    // a dying object.
    DMRotinas = nullptr;
    Instancia().reset();
}

} // namespace kalvo
