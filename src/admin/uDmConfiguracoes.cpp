/*
 * Holds six editable queries on one connection and moves them together between companies,
 * computers and connections. CriarConsultas builds them closed from one table of definitions, all
 * on the connection's default transaction. Abrir stores the company, creates the rows that are
 * missing and calls Reabrir, which sets the parameters and opens the queries. FIdEmpresa and
 * FNomeTerminal outlive a change of connection, so after UsarConexao a call to Reabrir brings back
 * the same company and computer. Row creation and the deletion of a computer each run in a
 * transaction of their own and roll back on failure.
 */
#include "admin/uDmConfiguracoes.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "data/services/uConjuntosDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"

#include <array>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Configuracao");

// One query of the centre: its name, its select, the table and key it is written back by, and the
// data source name that ConsultaDoFonte matches.
struct Definicao {
    const char* nome;
    const char* sql;
    const char* tabela;
    const char* chave;
    const char* fonte;
};

// Each value indexes both kConsultas and Impl::q, so a new query needs its entry at the same
// position in the two lists; cTotal stays last because it sizes them.
enum { cEmpresa, cParametros, cConfig, cRespTecnico, cTerminal, cSped, cTotal };

constexpr std::array<Definicao, cTotal> kConsultas{{
    {"qryCentralEmpresa", "select * from EMPRESA where CODIGO = :EMP", "EMPRESA", "CODIGO", "dsEmpresa"},
    {"qryCentralParametros", "select * from VENDAS_PARAMETROS where EMPRESA = :EMP", "VENDAS_PARAMETROS", "EMPRESA",
     "dsParametros"},
    {"qryCentralConfig", "select * from CONFIG", "CONFIG", "VERSAO", "dsConfig"},
    {"qryCentralRespTecnico", "select * from RESPONSAVEL_TECNICO", "RESPONSAVEL_TECNICO", "CODIGO", "dsRespTecnico"},
    {"qryCentralTerminal", "select * from VENDAS_TERMINAIS where NOME = :NOME", "VENDAS_TERMINAIS", "NOME",
     "dsTerminal"},
    {"qryCentralSped", "select * from SPED_CONFIG where FK_EMPRESA = :EMP", "SPED_CONFIG", "FK_EMPRESA", "dsSped"},
}};

// Reads each byte as one Latin-1 character, so the literals passed here must stay plain ASCII; an
// accented letter stored as UTF-8 would come out as two characters.
QString L(const char* s) { return QString::fromLatin1(s); }

// The text cut to the target column's size (0: no size known).
QVariant Cortado(const db::Campo& origem, const db::Campo& destino)
{
    // A null source gives an invalid QVariant, not an empty text.
    if (origem.nulo())
        return {};
    QString t = origem.comoTexto();
    // For a target of 50 characters, a text of 60 keeps its first 50, and one of 50 passes whole.
    if (destino.tamanho() > 0 && t.size() > destino.tamanho())
        t.truncate(destino.tamanho());
    return t;
}

// A query whose controls can be asked for their pending values without a post.
class ConsultaDaCentral : public db::ConsultaDados {
public:
    using db::ConsultaDados::ConsultaDados;
    void EntregarControles() { avisarTodos({db::AvisoDados::Tipo::AtualizarDados}); }
};

} // namespace

// Members are destroyed in reverse order, so q must stay below propria: the queries then go before
// the transaction they run on.
struct TDmConfiguracoes::Impl {
    std::unique_ptr<db::Transacao> propria; // when the connection had no default transaction
    std::array<std::unique_ptr<ConsultaDaCentral>, cTotal> q;
};

TDmConfiguracoes::TDmConfiguracoes() : d(std::make_unique<Impl>())
{
    // Checked before the connection is read, since Dados is a pointer that may still be null.
    if (!Dados)
        throw Exception(QStringLiteral("O módulo de dados não está aberto."));
    FConexao = &Dados->Conexao();
    CriarConsultas();
}

TDmConfiguracoes::TDmConfiguracoes(db::Conexao& aConexao) : d(std::make_unique<Impl>())
{
    FConexao = &aConexao;
    CriarConsultas();
}

TDmConfiguracoes::~TDmConfiguracoes()
{
    // The connection outlives us: it must not keep pointing at our transaction.
    if (d->propria && FConexao->transacaoPadrao() == d->propria.get()) {
        // The queries use this transaction, so they are released before the connection lets go of
        // it.
        for (auto& q : d->q)
            q.reset();
        FConexao->definirTransacaoPadrao(nullptr);
    }
}

void TDmConfiguracoes::CriarConsultas()
{
    db::Transacao* tr = FConexao->transacaoPadrao();
    if (!tr) {
        // The new transaction also becomes the connection's default, because Garantir,
        // NomesDosTerminais and ExcluirTerminal fetch it from there and dereference it without a
        // check.
        d->propria = std::make_unique<db::Transacao>(*FConexao, db::OpcoesTransacao::Gravacao());
        FConexao->definirTransacaoPadrao(d->propria.get());
        tr = d->propria.get();
    }
    for (int i = 0; i < cTotal; ++i) {
        const auto& k = kConsultas[i];
        auto q = std::make_unique<ConsultaDaCentral>(*tr, L(k.sql));
        q->definirNome(L(k.nome));
        // Key alone: the row is found by it, and only changed columns go out.
        q->definirAtualizacao(L(k.tabela), {L(k.chave)});
        d->q[i] = std::move(q);
    }
    // Fills a new RESPONSAVEL_TECNICO row from the CONFIG row. The handler looks CONFIG up when it
    // runs, so it sees the row open at that moment.
    d->q[cRespTecnico]->aoNovoRegistro = [this](db::ConjuntoDados& r) {
        r.campo(QStringLiteral("CODIGO")).definir(QVariant(1));
        auto& c = *d->q[cConfig];
        // Without an open CONFIG row the new record gets its CODIGO and nothing more.
        if (!c.ativo() || c.vazio())
            return;
        // CONFIG column on the left, RESPONSAVEL_TECNICO column on the right: CONTATO goes to
        // NOME, for instance.
        static const char* const pares[][2] = {
            {"CNPJ", "CNPJ"}, {"CONTATO", "NOME"}, {"EMAIL_SUPORTE", "EMAIL"}, {"FONE1", "TELEFONE"}};
        for (const auto& p : pares) {
            // acharCampo may give null, so a pair with a column missing on either side is skipped
            // and the others are still copied.
            db::Campo* de = c.acharCampo(L(p[0]));
            db::Campo* para = r.acharCampo(L(p[1]));
            if (de && para)
                para->definir(Cortado(*de, *para));
        }
    };
}

db::ConsultaDados& TDmConfiguracoes::Empresa() const { return *d->q[cEmpresa]; }
db::ConsultaDados& TDmConfiguracoes::Parametros() const { return *d->q[cParametros]; }
db::ConsultaDados& TDmConfiguracoes::Config() const { return *d->q[cConfig]; }
db::ConsultaDados& TDmConfiguracoes::RespTecnico() const { return *d->q[cRespTecnico]; }
db::ConsultaDados& TDmConfiguracoes::Terminal() const { return *d->q[cTerminal]; }
db::ConsultaDados& TDmConfiguracoes::Sped() const { return *d->q[cSped]; }

// The company is stored first because the three Garantir methods and Reabrir read it from
// FIdEmpresa.
void TDmConfiguracoes::Abrir(int aEmpresa)
{
    LogPasso(kArea, QStringLiteral("abrir os dados"), QStringLiteral("empresa %1").arg(aEmpresa));
    FIdEmpresa = aEmpresa;
    GarantirParametros();
    GarantirConfig();
    GarantirSped();
    Reabrir();
    // No EMPRESA row is ever created here, so an empty query means that the company code does not
    // exist.
    if (Empresa().vazio())
        throw Exception(QStringLiteral("A empresa %1 não foi encontrada no banco. Entre no sistema de novo e abra as "
                                       "configurações outra vez.")
                            .arg(aEmpresa));
}

namespace {

// What Garantir needs to find out that a row is missing, log it and insert it.
struct Garantia {
    const char* contagem;
    const char* selecao;
    const char* tabela;
    const char* chave;
    const char* mensagem;
    const char* detalhe; // %1: the company
    const char* coluna;  // set before the post
    bool daEmpresa;      // the column takes the company (else VERSAO 500)
};

// RegraDaLinhaNova recognises these three objects by address, so they must be passed by reference;
// a copy would fall through to the SPED rule.
const Garantia kParametros{"select count(*) from VENDAS_PARAMETROS where EMPRESA = :EMP",
                           "select * from VENDAS_PARAMETROS where EMPRESA = :EMP", "VENDAS_PARAMETROS", "EMPRESA",
                           "linha de parametros criada", "empresa %1 ainda nao tinha VENDAS_PARAMETROS", "EMPRESA",
                           true};
const Garantia kConfig{"select count(*) from CONFIG", "select * from CONFIG", "CONFIG", "VERSAO",
                       "linha de CONFIG criada", "o banco nao tinha a linha", "VERSAO", false};
const Garantia kSped{"select count(*) from SPED_CONFIG where FK_EMPRESA = :EMP",
                     "select * from SPED_CONFIG where FK_EMPRESA = :EMP", "SPED_CONFIG", "FK_EMPRESA",
                     "linha do SPED criada", "empresa %1 ainda nao tinha SPED_CONFIG", "FK_EMPRESA", true};

// The new-row rule of the central module's dataset of the same table, when the module is there.
db::ConjuntoDados::Evento RegraDaLinhaNova(const Garantia& g)
{
    // With no central module the event is empty, and the new row gets only the key column that
    // Garantir sets.
    if (!Dados)
        return {};
    // The dataset names do not follow the table names: VENDAS_PARAMETROS takes its rule from
    // qryConfig, and CONFIG from qryParametro.
    if (&g == &kParametros)
        return Dados->qryConfig().aoNovoRegistro;
    if (&g == &kConfig)
        return Dados->qryParametro().aoNovoRegistro;
    return Dados->Conjuntos().qrySped_Config.aoNovoRegistro;
}

// Creates the missing row on the given connection: through the central datasets it would land
// on the program's own database, which is the copy while the centre edits the server.
void Garantir(db::Conexao& c, int empresa, const Garantia& g)
{
    db::Transacao* tr = c.transacaoPadrao();
    {
        // The block ends the counting query before the insert's transaction starts. A count
        // returns one row even for an empty table, so field 0 is read without testing for the end.
        db::Consulta n(*tr, L(g.contagem));
        if (g.daEmpresa)
            n.param(QStringLiteral("EMP"), empresa);
        n.executar();
        if (n.campo(0).comoInteiro() > 0)
            return;
    }
    LogAviso(kArea, L(g.mensagem), L(g.detalhe).arg(empresa));
    db::ConsultaDados q(*tr, L(g.selecao));
    q.definirAtualizacao(L(g.tabela), {L(g.chave)});
    q.aoNovoRegistro = RegraDaLinhaNova(g);
    if (g.daEmpresa)
        q.param(QStringLiteral("EMP"), empresa);
    c.iniciarTransacao();
    try {
        // Opening is inside the try as well, so a failing select also ends the transaction just
        // started.
        q.abrir();
        q.acrescentar();
        // For a company row this is the column the count filters by, so the next call finds the
        // row and inserts nothing.
        q.campo(L(g.coluna)).definir(g.daEmpresa ? QVariant(empresa) : QVariant(500));
        q.gravar();
        c.confirmarTransacao();
    } catch (...) {
        // The failure may come from the commit itself, so the rollback runs only while a
        // transaction is still active.
        if (c.emTransacao())
            c.desfazerTransacao();
        throw;
    }
}

} // namespace

// Each of the three commits by itself: if a later one fails, the rows created before it remain.
void TDmConfiguracoes::GarantirParametros() { Garantir(*FConexao, FIdEmpresa, kParametros); }
void TDmConfiguracoes::GarantirConfig() { Garantir(*FConexao, FIdEmpresa, kConfig); }
void TDmConfiguracoes::GarantirSped() { Garantir(*FConexao, FIdEmpresa, kSped); }

void TDmConfiguracoes::Reabrir()
{
    // All are closed before any parameter changes, so no query stays open on the previous
    // company's row.
    for (auto& q : d->q)
        q->fechar();
    for (int i : {cEmpresa, cParametros, cSped})
        d->q[i]->param(QStringLiteral("EMP"), FIdEmpresa);
    for (int i : {cConfig, cEmpresa, cParametros, cRespTecnico, cSped})
        d->q[i]->abrir();
    // Until AbrirTerminal has given a name, the computer's query stays closed.
    if (!FNomeTerminal.isEmpty()) {
        Terminal().param(QStringLiteral("NOME"), FNomeTerminal);
        Terminal().abrir();
    }
}

void TDmConfiguracoes::AbrirTerminal(const QString& aNome)
{
    LogPasso(kArea, QStringLiteral("abrir o terminal"), aNome);
    // Kept so that Reabrir opens the same computer again.
    FNomeTerminal = aNome;
    Terminal().fechar();
    Terminal().param(QStringLiteral("NOME"), aNome);
    Terminal().abrir();
}

// The order matters: close the queries, detach the old transaction, destroy queries and then
// transaction, and only then switch FConexao. The new queries are left closed, so the caller has
// to reopen them.
void TDmConfiguracoes::UsarConexao(db::Conexao& aConexao)
{
    for (auto& q : d->q)
        q->fechar();
    auto antigas = std::move(d->q);
    auto propria = std::move(d->propria);
    // Only our own transaction is detached; a default set by someone else stays in place.
    if (propria && FConexao->transacaoPadrao() == propria.get())
        FConexao->definirTransacaoPadrao(nullptr);
    antigas = {};
    propria.reset();
    FConexao = &aConexao;
    CriarConsultas();
}

QStringList TDmConfiguracoes::NomesDosTerminais()
{
    db::Consulta q(*FConexao->transacaoPadrao(), QStringLiteral("select NOME from VENDAS_TERMINAIS order by NOME"));
    q.executar();
    QStringList nomes;
    for (; !q.eof(); q.proximo())
        nomes << q.campo(0).comoTexto();
    return nomes;
}

void TDmConfiguracoes::ExcluirTerminal(const QString& aNome)
{
    // Refused because the commit below would otherwise take in, or a failure undo, work that
    // another operation started.
    if (FConexao->emTransacao())
        throw Exception(QStringLiteral("Outra operação ainda está em andamento no banco. Feche a tela que ficou "
                                       "aberta e exclua de novo."));
    FConexao->iniciarTransacao();
    try {
        db::Consulta q(*FConexao->transacaoPadrao(), QStringLiteral("delete from VENDAS_TERMINAIS where NOME = :NOME"));
        q.param(QStringLiteral("NOME"), aNome);
        q.executar();
        FConexao->confirmarTransacao();
    } catch (...) {
        if (FConexao->emTransacao())
            FConexao->desfazerTransacao();
        throw;
    }
}

void TDmConfiguracoes::ConsolidarEdicao()
{
    for (auto& q : d->q)
        if (q->ativo() && q->editando())
            q->EntregarControles();
}

// The pointers belong to this object and dangle after UsarConexao or its destruction.
std::vector<db::ConsultaDados*> TDmConfiguracoes::Consultas() const
{
    std::vector<db::ConsultaDados*> r;
    for (const auto& q : d->q)
        r.push_back(q.get());
    return r;
}

// Case is ignored, so "DSEMPRESA" finds the EMPRESA query; an unknown name gives null.
db::ConsultaDados* TDmConfiguracoes::ConsultaDoFonte(const QString& aNomeFonte) const
{
    for (int i = 0; i < cTotal; ++i)
        if (aNomeFonte.compare(L(kConsultas[i].fonte), Qt::CaseInsensitive) == 0)
            return d->q[i].get();
    return nullptr;
}

// Matches by address, not by name: a dataset that is not one of the six, or null, gives an empty
// text.
QString TDmConfiguracoes::TabelaDe(const db::ConjuntoDados* aConsulta) const
{
    for (int i = 0; i < cTotal; ++i)
        if (aConsulta && d->q[i].get() == aConsulta)
            return L(kConsultas[i].tabela);
    return {};
}

QString TDmConfiguracoes::ChaveDe(const db::ConjuntoDados* aConsulta) const
{
    for (int i = 0; i < cTotal; ++i)
        if (aConsulta && d->q[i].get() == aConsulta)
            return L(kConsultas[i].chave);
    return {};
}

} // namespace kalvo
