/*
 * Builds and tears down the central module: the constructor ties the connection's events to the
 * module's own methods, gives the shared queries their names, SQL and update keys, and sets what a
 * new terminal or fiscal-settings row starts with. It does not connect; DataModuleCreate does that
 * later. The queries live inside the private implementation object and reach callers by reference.
 * The destructor returns the failure handler, rolls both transactions back and disconnects.
 */
#include "data/module/uDados.h"

#include "base/Programa.h"
#include "data/module/uDadosConexaoPerdida.h"
#include "data/module/uDadosEstado.h"
#include "platform/db/Consulta.h"
#include "platform/db/ErroBanco.h"

namespace kalvo {

// Not an owner: the destructor clears it only while it still points at the module being destroyed,
// so another instance is left in place.
TDados* Dados = nullptr;

using namespace dados;

// Returned by reference so that callers can save, replace and put back the handler. The local
// static is built on the first call, whatever the initialisation order of other files; until it is
// assigned, it is an empty std::function.
TTratadorDeExcecao& TratadorDeExcecaoDaAplicacao()
{
    static TTratadorDeExcecao t;
    return t;
}

TDados::TDados(TGanchosDados ganchos) : g_(std::move(ganchos)), d(std::make_unique<Impl>())
{
    // Missing hooks get the base objects, so the rest of the module dereferences both pointers
    // without a null check.
    if (!g_.Sentinela)
        g_.Sentinela = std::make_shared<ISentinelaDados>();
    if (!g_.ModoLocal)
        g_.ModoLocal = std::make_shared<IModoLocalDados>();

    auto& c = d->conexao;
    c.definirTransacaoPadrao(&d->transacao);
    c.definirReconexaoAutomatica(true);
    // The lambdas capture this, which holds because the module can be neither copied nor moved and
    // owns the connection through d.
    c.antesDeConectar = [this](db::Conexao&) { ConexaoBeforeConnect(); };
    c.depoisDeConectar = [this](db::Conexao&) { ConexaoAfterConnect(); };
    c.aoPerder = [this](db::Conexao&) { ConexaoLost(); };
    c.aoRestaurar = [this](db::Conexao&) { ConexaoRestored(); };
    c.aoErro = [this](db::Conexao&, const QString& iniciador, db::ErroBanco& e) { ConexaoError(iniciador, e); };
    d->queda = std::make_unique<TQuedaDoDados>(*this);

    d->empresa.definirNome(QStringLiteral("qryEmpresa"));
    d->empresa.definirSql(QStringLiteral(
        "select e.*, c.CODUF as VIRTUAL_ID_UF, c.UF as VIRTUAL_UF from EMPRESA e "
        "left join CIDADE c on c.CODIGO = e.ID_CIDADE order by e.CODIGO"));
    // Only EMPRESA is written, keyed by CODIGO; the VIRTUAL_ columns come from the join. Being a
    // left join, it keeps a company without a matching city, with those columns null.
    d->empresa.definirAtualizacao(QStringLiteral("EMPRESA"), {QStringLiteral("CODIGO")});
    d->config.definirNome(QStringLiteral("qryConfig"));
    d->config.definirSql(QStringLiteral("select * from VENDAS_PARAMETROS where EMPRESA = :ID"));
    d->config.definirAtualizacao(QStringLiteral("VENDAS_PARAMETROS"), {QStringLiteral("EMPRESA")});
    d->parametro.definirNome(QStringLiteral("qryParametro"));
    d->parametro.definirSql(QStringLiteral("select * from CONFIG"));
    d->parametro.definirAtualizacao(QStringLiteral("CONFIG"), {QStringLiteral("VERSAO")});
    d->terminal.definirNome(QStringLiteral("qryTerminal"));
    d->terminal.definirSql(QStringLiteral("select * from VENDAS_TERMINAIS where NOME = :nome order by NOME"));
    d->terminal.definirAtualizacao(QStringLiteral("VENDAS_TERMINAIS"), {QStringLiteral("NOME")});
    d->respTecnico.definirNome(QStringLiteral("qryRespTecnico"));
    d->respTecnico.definirSql(QStringLiteral("select * from RESPONSAVEL_TECNICO"));
    d->usuarios.definirNome(QStringLiteral("qryUsuarios"));
    d->usuarios.definirSql(QStringLiteral("select * from USUARIOS order by LOGIN"));
    d->usuarios.definirAtualizacao(QStringLiteral("USUARIOS"), {QStringLiteral("CODIGO")});
    d->permissoesBotao.definirNome(QStringLiteral("qryPermissoesBotao"));
    d->permissoesBotao.definirSql(QStringLiteral(
        "select p.VISUALIZAR, p.EDITAR, p.INCLUIR, p.EXCLUIR from PEMISSOES p "
        "join TELAS t on t.CODIGO = p.FKTELA where t.GRUPO = :GRUPO and p.FKUSUARIO = :USUARIO"));
    d->consulta.definirNome(QStringLiteral("qryConsulta"));
    d->execute.definirNome(QStringLiteral("qryExecute"));

    // New terminal rows: the company in use and the receipt layout of a new printer.
    d->terminal.aoNovoRegistro = [this](db::ConjuntoDados& t) {
        auto& e = d->empresa;
        // With no company loaded the field stays as the new row had it; reading CODIGO needs an
        // open, non-empty dataset.
        if (e.ativo() && !e.vazio())
            t.campo(QStringLiteral("EMPRESA")).definir(e.campo(QStringLiteral("CODIGO")).valor());
        // Unscaled 70 with scale -2, that is 0.70 for each of the four margins.
        for (const char* margem : {"MARGEM_ESQUERDA", "MARGEM_DIREITA", "MARGEM_INFERIOR", "MARGEM_SUPERIOR"})
            t.campo(QString::fromLatin1(margem)).definir(db::Valor::decimal(70, -2));
        t.campo(QStringLiteral("LARGURA_BOBINA")).definir(QVariant(302));
        t.campo(QStringLiteral("TAMANHO_FONTE")).definir(QVariant(8));
        t.campo(QStringLiteral("LINHAS_ENTRE_CUPOM")).definir(QVariant(QStringLiteral("5")));
        t.campo(QStringLiteral("ESPACO_ENTRE_LINHAS")).definir(QVariant(QStringLiteral("0")));
    };
    // New fiscal-settings rows: the company, its state and the document folders under the
    // program folder; the table's defaults fill the rest.
    d->config.aoNovoRegistro = [this](db::ConjuntoDados& c) {
        auto& e = d->empresa;
        if (e.ativo() && !e.vazio()) {
            c.campo(QStringLiteral("EMPRESA")).definir(e.campo(QStringLiteral("CODIGO")).valor());
            c.campo(QStringLiteral("UF")).definir(e.campo(QStringLiteral("UF")).valor());
        }
        static const char* const pastas[][2] = {
            {"PATHSALVAR", "NFCe/xml"},          {"PATHSCHEMAS", "Schemas/NFe"},
            {"PATHNFE", "NFCe/enviadas"},        {"PATHCAN", "NFCe/Cancelamento"},
            {"PATHINUTI", "NFCe/Inutilizacao"},  {"PATHEVENTO", "NFCe/Evento"},
            {"PATHPDF", "NFCe/PDF"},             {"PATHSCHEMAS_NFE", "Schemas/NFe"},
            {"PATHCCE_NFE", "NFE/CCe"},          {"PATHCAN_NFE", "NFE/Cancelamento"},
            {"PATHINUTI_NFE", "NFE/Inutilizacao"}, {"PATHEVENTO_NFE", "NFE/Evento"},
            {"PATHPDF_NFE", "NFE/PDF"},          {"PATHSALVARNFE", "NFE/Xml"},
            {"PATHENVIADA_NFE", "NFE/enviadas"},
        };
        const QString pasta = PastaDoPrograma();
        // The folder is joined without adding a separator, so PastaDoPrograma must end in one:
        // C:/Loja/ and NFCe/xml give C:/Loja/NFCe/xml.
        for (const auto& p : pastas)
            c.campo(QString::fromLatin1(p[0])).definir(QVariant(pasta + QString::fromLatin1(p[1])));
    };
    InstalarRegrasDosConjuntos();
}

TDados::~TDados()
{
    // Give the application's failure event back when it is still this module's filter.
    if (FTratadorInstalado && gDonoDoTratador == this) {
        // The installed lambda holds this, so it has to leave before the object does.
        TratadorDeExcecaoDaAplicacao() = FTratadorDoTema;
        gDonoDoTratador = nullptr;
    }
    if (Dados == this)
        Dados = nullptr;
    // Uncommitted work is dropped, not committed, on the way out. An exception leaving a
    // destructor would end the process, hence the catch of everything.
    try {
        d->transacao.rollback();
        d->leitura.rollback();
        d->conexao.desconectar();
    } catch (...) {
    }
}

// The const of the module does not reach through the unique_ptr, so callers get modifiable
// objects; the references last only as long as the module.
db::Conexao& TDados::Conexao() const { return d->conexao; }
db::Transacao& TDados::Transacao() const { return d->transacao; }
db::Transacao& TDados::TransacaoLeitura() const { return d->leitura; }
db::ConsultaDados& TDados::qryEmpresa() const { return d->empresa; }
db::ConsultaDados& TDados::qryConfig() const { return d->config; }
db::ConsultaDados& TDados::qryParametro() const { return d->parametro; }
db::ConsultaDados& TDados::qryTerminal() const { return d->terminal; }
db::ConsultaDados& TDados::qryRespTecnico() const { return d->respTecnico; }
db::ConsultaDados& TDados::qryUsuarios() const { return d->usuarios; }
db::ConsultaDados& TDados::qryPermissoesBotao() const { return d->permissoesBotao; }
db::ConsultaDados& TDados::qryConsulta() const { return d->consulta; }
db::ConsultaDados& TDados::qryExecute() const { return d->execute; }

} // namespace kalvo
