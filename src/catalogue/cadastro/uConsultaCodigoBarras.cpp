/*
 * Looks a barcode up in an outside product database over HTTP and fills a product row from the
 * JSON answer. The caller runs the steps in order: read the addresses, check that the lookup may
 * go ahead, send the request, parse the body, apply the result. Each step hands the next a plain
 * struct, and the database is reached just in the last one, through the data module's transaction.
 * There a brand or group is searched by name and inserted when no row matches, so its code can be
 * written to the product.
 */
#include "catalogue/cadastro/uConsultaCodigoBarras.h"

#include "base/Excecoes.h"
#include "base/IniFile.h"
#include "base/Programa.h"
#include "base/TextoBR.h"
#include "data/module/uDados.h"
#include "dfe/transport/KvHttpTroca.h"
#include "log/uLogOperacao.h"
#include "platform/db/ConjuntoDados.h"
#include "platform/db/Consulta.h"

#include <QFileInfo>

#include <nlohmann/json.hpp>

namespace kalvo {

namespace {

using Json = nlohmann::ordered_json;

const QString kArea = QStringLiteral("Produtos");
constexpr int kMaximoRedirecionamentos = 5;
// The whole lookup, redirects included: a server that trickles bytes never goes silent.
constexpr int kPrazoDaConsultaMs = 20000;

// The literals hold accented Portuguese text in UTF-8; reading them as Latin-1 would garble it.
QString S(const char* texto) { return QString::fromUtf8(texto); }

// Removes every trailing slash, because paths are joined with their own leading one: "host/api//"
// becomes "host/api", to which ConsultarCosmos adds "/gtins/".
QString SemBarraFinal(QString s)
{
    while (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

// Codes this system draws itself and scale labels: never in the outside base.
bool EhCodigoInterno(const QString& gtin)
{
    // Plain prefix tests with no look at the length: 2000010000005 and a short 20000011 both count
    // as internal, while 7898880000001 does not, since all of 7898888 must match.
    return gtin.startsWith(QLatin1String("777")) || gtin.startsWith(QLatin1String("7898888"))
        || gtin.startsWith(QLatin1Char('2'));
}

// Null covers both a missing name and a j that is not an object, so callers need one test. The
// pointer refers into j and must not outlive it. A JSON null is still a member and comes back
// non-null, which is why the callers check the type too.
const Json* Membro(const Json& j, const char* nome)
{
    if (!j.is_object())
        return nullptr;
    const auto it = j.find(nome);
    return it == j.end() ? nullptr : &*it;
}

// Writes saida only when the member is a string, so on false the caller's earlier value stays. The
// type test comes first because get<std::string>() throws on another kind.
bool Texto(const Json& j, const char* nome, QString& saida)
{
    const Json* m = Membro(j, nome);
    if (!m || !m->is_string())
        return false;
    saida = QString::fromStdString(m->get<std::string>());
    return true;
}

QString TextoOuVazio(const Json& j, const char* nome)
{
    // The result of Texto can be ignored: s stays empty when the member is absent or not a string.
    QString s;
    Texto(j, nome, s);
    return s;
}

bool Numero(const Json& j, const char* nome, double& saida)
{
    const Json* m = Membro(j, nome);
    // Integers and decimals both pass, so 500 and 500.0 read alike; a number sent as the text
    // "500" counts as absent.
    if (!m || !m->is_number())
        return false;
    saida = m->get<double>();
    return true;
}

const Json* Objeto(const Json& j, const char* nome)
{
    const Json* m = Membro(j, nome);
    return m && m->is_object() ? m : nullptr;
}

qint64 CodigoDe(db::Transacao& tr, const QString& sql, const std::function<void(db::Consulta&)>& ligar)
{
    const db::Valor v = db::LerValor(tr, sql, ligar);
    // A null value becomes 0, which the callers take as not found because they test for a code
    // above 0.
    return v.nulo() ? 0 : v.comoInteiro();
}

void Executar(db::Transacao& tr, const QString& sql, const std::function<void(db::Consulta&)>& ligar)
{
    db::Consulta q(tr, sql);
    ligar(q);
    q.executar();
}

} // namespace

TEnderecosCosmos LerEnderecosCosmos()
{
    TEnderecosCosmos e;
    const QString arquivo = PastaDoPrograma() + QStringLiteral("Instalacao.ini");
    // Without the file every address stays empty, and ConferirConsultaCosmos then stops the lookup
    // because an empty address does not begin with https.
    if (!QFileInfo::exists(arquivo))
        return e;
    const TIniFile ini(arquivo);
    // The trim has to come before SemBarraFinal: a space after the last slash would hide it from
    // the endsWith test.
    const auto ler = [&](const char* secao, const char* chave) {
        return ini.ReadString(QLatin1String(secao), QLatin1String(chave)).trimmed();
    };
    e.Endereco = SemBarraFinal(ler("Cosmos", "Endereco"));
    e.Site = SemBarraFinal(ler("Cosmos", "Site"));
    e.ProxyImagens = SemBarraFinal(ler("Cosmos", "ProxyImagens"));
    // Kept with its ending as written, since the query is appended straight to it.
    e.BuscaImagens = ler("Web", "BuscaImagens");
    e.ArquivoCA = ler("Fiscal", "ArquivoCA");
    return e;
}

// The first check that fails decides the warning. Internal codes are tested ahead of the token, so
// they get their own explanation even where no token is set.
TAvisoCosmos ConferirConsultaCosmos(const QString& gtin, const QString& token, const TEnderecosCosmos& enderecos)
{
    if (!TemSoDigitos(gtin))
        return {S("Código de barras"), S("Digite um código de barras válido (somente números).")};
    if (EhCodigoInterno(gtin))
        return {S("Código interno"),
                S("Este código de barras foi gerado pelo próprio sistema, ou é etiqueta de balança, e não existe na "
                  "base da Cosmos. A consulta não foi feita para não gastar a cota do dia.")};
    if (token.trimmed().isEmpty())
        return {S("Consulta indisponível"),
                S("O token da Cosmos não está configurado. Sem ele o sistema não consegue buscar os dados do produto "
                  "pelo código de barras.\r\nCadastre o token em Configurações > Central de Configurações > Estoque e "
                  "produtos > Cadastro e compra.")};
    // The token never travels in clear: an http address counts as none.
    if (!enderecos.Endereco.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return {S("Consulta indisponível"), S("Consulta de código de barras não configurada.")};
    return {};
}

QString TextoDoErroCosmos(int status)
{
    switch (status) {
    case 401:
        return S("A Cosmos recusou o token desta empresa. Confira o token em Configurações > Central de "
                 "Configurações > Estoque e produtos > Cadastro e compra.");
    case 403:
        return S("O token desta empresa não tem permissão para esta consulta. Confira o plano contratado na Cosmos.");
    case 404:
        return S("Este código de barras não existe na base da Cosmos. Preencha os dados do produto à mão.");
    case 429:
        return S("A Cosmos recusou a consulta: o limite de consultas do plano desta conta foi atingido.\r\nEm plano "
                 "com franquia diária ela volta no dia seguinte. Se a recusa continuar, confira o plano e o consumo "
                 "da conta no site da Cosmos: a consulta pela API depende do plano contratado.\r\nPreencha os dados "
                 "do produto à mão, ou use a busca de NCM pela descrição, que não depende da Cosmos.");
    default: break;
    }
    // The server's own failures share one text carrying the number, such as 503. Other statuses,
    // such as 400, fall through to the last line.
    if (status >= 500 && status <= 599)
        return S("A Cosmos está fora do ar neste momento. Tente de novo mais tarde (erro %1).").arg(status);
    return S("A consulta não foi respondida pela Cosmos (erro %1). Preencha os dados à mão.").arg(status);
}

TRespostaCosmos ConsultarCosmos(const QString& gtin, const QString& token, const TEnderecosCosmos& enderecos,
                                const std::function<void(const QString&, const QString&)>& progresso)
{
    TRespostaCosmos r;
    TKvPedidoHttp p;
    // The code enters the path without escaping, which relies on ConferirConsultaCosmos having
    // accepted only digits beforehand.
    p.url = enderecos.Endereco + QStringLiteral("/gtins/") + gtin + QStringLiteral(".json");
    p.agente = QStringLiteral("Cosmos-API-Request");
    p.cabecalhos << QStringLiteral("X-Cosmos-Token: ") + token.trimmed()
                 << QStringLiteral("Content-Type: application/json;charset=UTF-8")
                 << QStringLiteral("Accept: application/json");
    // The token is this company's: never to another server, nor down to http.
    p.soAoPrimeiroServidor << QStringLiteral("X-Cosmos-Token");
    p.redirecionamentos = kMaximoRedirecionamentos;
    p.tempoConexaoMs = kConexaoCosmosMs;
    p.tempoLimiteMs = kLeituraCosmosMs;
    p.prazoTotalMs = kPrazoDaConsultaMs;
    p.arquivoCA = enderecos.ArquivoCA;
    p.caSomaSistema = true;
    if (progresso)
        progresso(S("Consultando o produto"), S("Procurando ") + gtin + S(" na base da Cosmos"));
    try {
        const TKvRespostaHttp h = TrocarHttp(p);
        // An exchange that did not complete is thrown so that it meets the handler below together
        // with exceptions from the call: one text for the operator, the detail for the log.
        if (!h.completou)
            throw Exception(h.erro);
        if (h.status < 200 || h.status > 299) {
            r.erro = TextoDoErroCosmos(h.status);
            QString trecho = r.erro.left(200);
            // The pair goes first so that a line break turns into one space, not two; the log
            // entry stays on a single line.
            trecho.replace(QLatin1String("\r\n"), QLatin1String(" "));
            trecho.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
            // The last two values go in through one arg call, so a percent mark inside the text is
            // not taken for a placeholder.
            LogAviso(kArea, S("Consulta Cosmos recusada"),
                     S("HTTP %1 - GTIN %2 - %3").arg(h.status).arg(gtin, trecho));
            return r;
        }
        r.corpo = h.corpo;
        // Success means only that a 2xx status arrived; whether the body can be used is for
        // LerRespostaCosmos to tell.
        r.sucesso = true;
    } catch (const std::exception& e) {
        r.erro = S("Não foi possível falar com a Cosmos. Verifique a conexão com a internet e tente de novo.");
        LogErro(kArea, S("Falha de conexão na consulta Cosmos"), DetalheDaExcecao(e));
    }
    return r;
}

bool LerRespostaCosmos(const QByteArray& corpo, TDadosCosmos& c)
{
    // Cleared before parsing, so nothing of an earlier product remains even when the answer is
    // false.
    c = {};
    // The final false turns off parse exceptions: broken or empty text gives a discarded value,
    // which the is_object test rejects along with arrays and bare values.
    const Json j = Json::parse(corpo.constData(), corpo.constData() + corpo.size(), nullptr, false);
    if (!j.is_object())
        return false;
    c.temDescricao = Texto(j, "description", c.descricao);
    if (const Json* n = Objeto(j, "ncm")) {
        // An object without a text code leaves the flag false, and AplicarDadosCosmos then ignores
        // the description too.
        c.temNcm = Texto(*n, "code", c.ncm);
        c.ncmDescricao = TextoOuVazio(*n, "full_description");
    }
    if (const Json* n = Objeto(j, "cest")) {
        c.temCest = Texto(*n, "code", c.cest);
        c.cestDescricao = TextoOuVazio(*n, "description");
    }
    // A net weight of 0 still counts as present, through its flag. The gross weight has no flag,
    // so it is stored only above 0.
    c.temPesoLiquido = Numero(j, "net_weight", c.pesoLiquido);
    double bruto = 0;
    if (Numero(j, "gross_weight", bruto) && bruto > 0)
        c.pesoBruto = bruto;
    // With avg_price 0, price 12.5 and max_price 15, the price becomes 12.5 and the loop stops.
    for (const char* nome : {"avg_price", "price", "max_price"}) {
        double v = 0;
        if (Numero(j, nome, v) && v > 0) {
            c.preco = Currency::FromDouble(v);
            break;
        }
    }
    if (const Json* m = Objeto(j, "brand"))
        c.marca = TextoOuVazio(*m, "name");
    if (const Json* g = Objeto(j, "category"))
        c.grupo = TextoOuVazio(*g, "description");
    // Only the first entry is read, and the empty test must precede front(), which is undefined on
    // an empty array.
    if (const Json* gtins = Membro(j, "gtins"); gtins && gtins->is_array() && !gtins->empty())
        if (const Json* u = Objeto(gtins->front(), "commercial_unit")) {
            c.temEmbalagem = true;
            c.tipoEmbalagem = TextoOuVazio(*u, "type_packaging");
            // A quantity of 12 is taken; 12.0 or "12" is not an integer in JSON terms and leaves
            // 0.
            if (const Json* q = Membro(*u, "quantity_packaging"); q && q->is_number_integer())
                c.qtdEmbalagem = q->get<qint64>();
        }
    c.foto = TextoOuVazio(j, "gtin_picture");
    if (c.foto.trimmed().isEmpty())
        c.foto = TextoOuVazio(j, "thumbnail");
    return true;
}

qint64 ObterOuCriarMarca(TDados& dados, const QString& nome, bool& criada)
{
    criada = false;
    // The same 35 characters serve the search and the insert, so a longer name can match the row
    // it created before.
    const QString n = nome.trimmed().left(35);
    if (n.isEmpty())
        return 0;
    db::Transacao& tr = dados.Transacao();
    // Case is ignored on both sides: "Norte" finds a row stored as "NORTE". The number is drawn
    // only after this search fails.
    const qint64 achado = CodigoDe(tr, QStringLiteral("select CODIGO from MARCA where upper(trim(DESCRICAO)) = :NOME"),
                                   [&](db::Consulta& q) { q.param(QStringLiteral("NOME"), n.toUpper()); });
    if (achado > 0)
        return achado;
    const qint64 codigo = dados.Numerador(QStringLiteral("MARCA"), QStringLiteral("CODIGO"));
    Executar(tr, QStringLiteral("insert into MARCA (CODIGO, DESCRICAO, ATIVO) values (:COD, :DES, 'S')"),
             [&](db::Consulta& q) {
                 q.param(QStringLiteral("COD"), codigo);
                 q.param(QStringLiteral("DES"), n);
             });
    criada = true;
    LogInfo(kArea, S("Marca criada pela consulta"), QString::number(codigo) + S(" - ") + n);
    return codigo;
}

qint64 ObterOuCriarGrupo(TDados& dados, qint64 empresa, const QString& nome, bool& criado)
{
    criado = false;
    const QString n = nome.trimmed().left(35);
    if (n.isEmpty())
        return 0;
    db::Transacao& tr = dados.Transacao();
    // The match is within the company, so the same name used by two companies gives two rows, each
    // with its own code.
    const qint64 achado =
        CodigoDe(tr, QStringLiteral("select CODIGO from GRUPO where EMPRESA = :EMP and upper(trim(DESCRICAO)) = :NOME"),
                 [&](db::Consulta& q) {
                     q.param(QStringLiteral("EMP"), empresa);
                     q.param(QStringLiteral("NOME"), n.toUpper());
                 });
    if (achado > 0)
        return achado;
    // The key is the code alone: numbered over every company, as the lookup tables do.
    const qint64 codigo = dados.Numerador(QStringLiteral("GRUPO"), QStringLiteral("CODIGO"));
    Executar(tr, QStringLiteral("insert into GRUPO (EMPRESA, CODIGO, DESCRICAO, ATIVO) values (:EMP, :COD, :DES, 'S')"),
             [&](db::Consulta& q) {
                 q.param(QStringLiteral("EMP"), empresa);
                 q.param(QStringLiteral("COD"), codigo);
                 q.param(QStringLiteral("DES"), n);
             });
    criado = true;
    LogInfo(kArea, S("Grupo criado pela consulta"),
            QString::number(codigo) + S(" - ") + n + S(" (empresa ") + QString::number(empresa) + S(")"));
    return codigo;
}

// A value absent from the answer leaves the product's field as it was. The lines returned are for
// display, and some of them report things that are not stored in the row.
TAplicadoCosmos AplicarDadosCosmos(const TDadosCosmos& c, db::ConjuntoDados& produto, TDados& dados, qint64 empresa)
{
    TAplicadoCosmos a;
    const auto campo = [&](const char* nome) -> db::Campo& { return produto.campo(QLatin1String(nome)); };
    if (c.temDescricao)
        campo("DESCRICAO").definir(QVariant(c.descricao.left(100)));
    if (c.temNcm) {
        campo("NCM").definir(QVariant(c.ncm));
        if (!c.ncmDescricao.trimmed().isEmpty())
            a.linhas << S("NCM ") + c.ncm + S(": ") + c.ncmDescricao.left(150);
    }
    if (c.temCest) {
        campo("CEST").definir(QVariant(c.cest));
        if (!c.cestDescricao.trimmed().isEmpty())
            a.linhas << S("CEST ") + c.cest + S(": ") + c.cestDescricao.left(150);
    }
    // Grams become kilograms: 750 is written as 0.75.
    if (c.temPesoLiquido)
        campo("PESO").definir(QVariant(c.pesoLiquido / 1000.0));
    if (c.pesoBruto > 0)
        campo("PESO_B").definir(QVariant(c.pesoBruto / 1000.0));
    if (c.preco > Currency())
        campo("PR_VENDA").definirMoeda(c.preco);
    if (!c.marca.trimmed().isEmpty()) {
        bool criada = false;
        if (const qint64 cod = ObterOuCriarMarca(dados, c.marca, criada); cod > 0) {
            campo("FK_MARCA").definir(QVariant(cod));
            // Set for a brand that was found as well as for one just created; criada, which adds
            // the note to the line, tells the two apart.
            a.marcaOuGrupo = true;
        }
        // Shows the whole trimmed name, although a new row keeps at most 35 characters of it.
        a.linhas << S("Marca: ") + c.marca.trimmed() + (criada ? S("   (cadastrada agora)") : QString());
    }
    if (!c.grupo.trimmed().isEmpty()) {
        bool criado = false;
        if (const qint64 cod = ObterOuCriarGrupo(dados, empresa, c.grupo, criado); cod > 0) {
            campo("GRUPO").definir(QVariant(cod));
            a.marcaOuGrupo = true;
        }
        a.linhas << S("Grupo: ") + c.grupo.trimmed() + (criado ? S("   (cadastrado agora)") : QString());
    }
    // Packaging is only reported, never written to the product. "Caixa" with 12 gives "Embalagem:
    // Caixa com 12 unidades", with 1 just "Embalagem: Caixa", and a blank type with 1 gives no
    // line.
    if (c.temEmbalagem && (!c.tipoEmbalagem.trimmed().isEmpty() || c.qtdEmbalagem > 1))
        a.linhas << S("Embalagem: ") + c.tipoEmbalagem.trimmed()
                        + (c.qtdEmbalagem >= 2 ? S(" com %1 unidades").arg(c.qtdEmbalagem) : QString());
    return a;
}

} // namespace kalvo
