/*
 * Writes a reseller identity from JSON into the tables CONFIG and RESPONSAVEL_TECNICO.
 * AplicarIdentidadePendente finds the waiting file, takes the folder's lock, passes the text to
 * AplicarIdentidade and removes the file once that has committed. AplicarIdentidade checks the
 * document, makes sure of one late column in a transaction of its own and then changes both tables
 * in a second one. The key arrays serve both as JSON keys and as column names, so the two must
 * agree. A std::exception in either function becomes a text in aErro and a False.
 */
#include "admin/update/uAtualizadorIdentidade.h"

#include "admin/update/uTravaAplicacao.h"
#include "base/Excecoes.h"
#include "base/JsonDeFora.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace kalvo {

namespace {

using nlohmann::json;

// The document must carry each of these keys, though the value may be null or empty unless it is
// listed below. A name added here enters the update by itself, but CONFIG then needs a column of
// that name.
const char* const kConfig[] = {"EMPRESA",        "CNPJ",
                               "TITULO_SISTEMA", "SUB_TITULO_SISTEMA",
                               "CONTATO",        "EMAIL_SUPORTE",
                               "FONE1",          "FONE2",
                               "SITE",           "LINK_TREINAMENTO",
                               "TELA_ABERTURA",  "TELA_FUNDO_LOGIN",
                               "TELA_FUNDO",     "TELA_FUNDO_PREVENDA"};
// These must hold more than blanks as well as be present.
const char* const kConfigObrigatorias[] = {"TITULO_SISTEMA", "SUB_TITULO_SISTEMA", "CONTATO", "EMAIL_SUPORTE", "FONE1"};
// Must match the parameters written out in the two RESPONSAVEL_TECNICO statements of
// AplicarIdentidade.
const char* const kResponsavel[] = {"CNPJ", "NOME", "EMAIL", "TELEFONE"};

// A missing or null key gives an empty text. A value that is not a string keeps its JSON notation:
// the number 123 becomes "123".
QString Valor(const json& o, const char* chave)
{
    const auto it = o.find(chave);
    if (it == o.end() || it->is_null())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

// Binds every key of the object to its column, after the checks of each parameter.
template <size_t N>
void Ligar(db::Transacao& tr, db::Consulta& q, const QString& tabela, const json& o, const char* const (&chaves)[N])
{
    // The condition is never true, so no row is read; the query runs for its column descriptions.
    // tabela is joined into the SQL because a table name cannot be a parameter, and the callers
    // pass constants.
    db::Consulta vazia(tr, QStringLiteral("select * from ") + tabela + QStringLiteral(" where 1 = 0"));
    vazia.executar();
    for (const char* chave : chaves) {
        const QString nome = QString::fromLatin1(chave);
        // Valor would turn a missing key into an empty text and wipe the column, so absence is
        // refused here.
        if (!o.contains(chave))
            throw Exception(QStringLiteral("Identidade incompleta: ") + nome);
        const db::InfoCampo* coluna = nullptr;
        for (const db::InfoCampo& c : vazia.infoDosCampos())
            if (c.nome.compare(nome, Qt::CaseInsensitive) == 0)
                coluna = &c;
        if (!coluna)
            throw Exception(QStringLiteral("A base precisa da coluna ") + nome);
        const QString valor = Valor(o, chave);
        // Tested before the statement runs, so that the operator is told which field is too long.
        // With a tamanho of 200, a length of 200 passes and 201 is refused.
        if (coluna->tipo == db::TipoCampo::Texto && coluna->tamanho > 0 && valor.size() > coluna->tamanho)
            throw Exception(QStringLiteral("O campo %1 excede o tamanho da base (%2).").arg(nome).arg(coluna->tamanho));
        q.param(nome, valor);
    }
}

void Conferir(const json& doc)
{
    // contains goes before each [], because indexing a const json object with a missing key is
    // undefined. The number 1 is accepted; the text "1" and 1.0 are not.
    if (!doc.is_object() || !doc.contains("formato") || !doc["formato"].is_number_integer()
        || InteiroJson(doc["formato"]) != 1)
        throw Exception(QStringLiteral("Formato de identidade invalido."));
    if (!doc.contains("config") || !doc["config"].is_object() || !doc.contains("responsavel_tecnico")
        || !doc["responsavel_tecnico"].is_object())
        throw Exception(QStringLiteral("Identidade incompleta."));
    for (const char* chave : kConfigObrigatorias)
        if (Valor(doc["config"], chave).trimmed().isEmpty())
            throw Exception(QStringLiteral("Identidade obrigatoria vazia: ") + QString::fromLatin1(chave));
    const json& rt = doc["responsavel_tecnico"];
    // EMAIL and TELEFONE may be empty, but Ligar still demands their keys.
    if (Valor(rt, "CNPJ").trimmed().isEmpty() || Valor(rt, "NOME").trimmed().isEmpty())
        throw Exception(QStringLiteral("Responsavel tecnico incompleto."));
}

// Firebird refuses a column added earlier in the same transaction ("Column unknown"): the
// column goes in on its own, committed, before the data.
void GarantirColunaPrevenda(db::Conexao& c)
{
    db::Transacao tr(c, db::OpcoesTransacao::Gravacao());
    tr.iniciar();
    // Looks the column up in Firebird's system table, where unquoted names are stored in upper
    // case. When it is found the table is not altered, so repeated calls do no harm.
    db::Consulta q(tr, QStringLiteral("select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CONFIG' and "
                                      "RDB$FIELD_NAME = 'TELA_FUNDO_PREVENDA'"));
    q.executar();
    if (q.vazia())
        tr.executarImediato(QStringLiteral("alter table CONFIG add TELA_FUNDO_PREVENDA varchar(200)"));
    // A column added here stays even if the identity update that follows fails.
    tr.commit();
}

// With parametros and ", " as the separator, EMPRESA and CNPJ give "EMPRESA = :EMPRESA, CNPJ =
// :CNPJ"; without parametros, only the names.
QString ListaDeColunas(const char* const* chaves, size_t n, const QString& separador, bool parametros)
{
    QStringList partes;
    for (size_t i = 0; i < n; ++i) {
        const QString nome = QString::fromLatin1(chaves[i]);
        partes << (parametros ? nome + QStringLiteral(" = :") + nome : nome);
    }
    return partes.join(separador);
}

} // namespace

bool AplicarIdentidade(db::Conexao* aConexao, const QString& aTexto, QString& aErro)
{
    // Declared outside the try so that the catch can still roll it back.
    std::unique_ptr<db::Transacao> tr;
    try {
        const QByteArray bytes = aTexto.toUtf8();
        const json doc = LerJsonDeFora<json>(bytes, QStringLiteral("do servidor de atualização (identidade)"));
        Conferir(doc);
        if (!aConexao || !aConexao->conectado())
            throw Exception(QStringLiteral("A conexao do ERP precisa estar aberta para aplicar a identidade."));
        // The work below begins and commits transactions of its own, so it does not start while
        // another is open on this connection.
        if (aConexao->emTransacao())
            throw Exception(QStringLiteral("Conclua as operacoes pendentes antes de atualizar a identidade."));
        GarantirColunaPrevenda(*aConexao);

        tr = std::make_unique<db::Transacao>(*aConexao, db::OpcoesTransacao::Gravacao());
        tr->iniciar();
        // There is no where clause: each row of CONFIG gets the same identity.
        db::Consulta config(*tr, QStringLiteral("update CONFIG set ")
                                     + ListaDeColunas(kConfig, std::size(kConfig), QStringLiteral(", "), true));
        Ligar(*tr, config, QStringLiteral("CONFIG"), doc["config"], kConfig);
        config.executar();
        // An update of an empty table succeeds with 0 rows, so that case has to be made a failure
        // here.
        if (config.linhasAfetadas() == 0)
            throw Exception(QStringLiteral("A base nao tem CONFIG."));

        const json& rt = doc["responsavel_tecnico"];
        db::Consulta atualizar(
            *tr, QStringLiteral("update RESPONSAVEL_TECNICO set CNPJ = :CNPJ, NOME = :NOME, EMAIL = :EMAIL, "
                                "TELEFONE = :TELEFONE where CODIGO = 1"));
        Ligar(*tr, atualizar, QStringLiteral("RESPONSAVEL_TECNICO"), rt, kResponsavel);
        atualizar.executar();
        // Row 1 did not exist yet, so it is inserted with the same four values.
        if (atualizar.linhasAfetadas() == 0) {
            db::Consulta inserir(*tr,
                                 QStringLiteral("insert into RESPONSAVEL_TECNICO (CODIGO, CNPJ, NOME, EMAIL, TELEFONE) "
                                                "values (1, :CNPJ, :NOME, :EMAIL, :TELEFONE)"));
            Ligar(*tr, inserir, QStringLiteral("RESPONSAVEL_TECNICO"), rt, kResponsavel);
            inserir.executar();
        }
        // Both tables change together here; an exception before this point leaves neither changed.
        tr->commit();
        return true;
    } catch (const std::exception& e) {
        // tr is still null when the failure came earlier, as with a refused document.
        if (tr && tr->ativa())
            tr->rollback();
        aErro = QStringLiteral("Nao foi possivel gravar a identidade: ") + MensagemDaExcecao(e);
        return false;
    }
}

bool AplicarIdentidadePendente(db::Conexao& aConexao, const QString& aPasta, QString& aErro)
{
    const QString arquivo = aPasta + QStringLiteral("identidade-revenda.json");
    // Looked for before locking, so that a start with nothing waiting does not take the lock.
    if (!QFileInfo::exists(arquivo))
        return true;
    TTravaAplicacao trava;
    try {
        if (!trava.Tomar(aPasta))
            throw Exception(QStringLiteral("Outro terminal deste micro está instalando a atualização agora."));
        if (!QFileInfo::exists(arquivo))
            return true; // taken by the instance that held the lock
        QFile f(arquivo);
        if (!f.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("Não consegui ler ") + arquivo + QStringLiteral(": ") + f.errorString());
        // The file stays in place on a failure, so a later call tries again; aErro is already
        // filled.
        if (!AplicarIdentidade(&aConexao, QString::fromUtf8(f.readAll()), aErro))
            return false;
        f.close();
        // Comes after the commit. If the program stops between the two, the next run writes the
        // same values again.
        QFile::remove(arquivo);
        return true;
    } catch (const std::exception& e) {
        aErro = QStringLiteral("Nao foi possivel concluir a identidade da atualizacao: ") + MensagemDaExcecao(e);
        return false;
    }
}

} // namespace kalvo
