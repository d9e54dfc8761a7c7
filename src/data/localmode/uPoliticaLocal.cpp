/*
 * Holds the rules for each table of a local copy and hands out the key ranges that keep rows
 * created there apart from the server's. The profile chosen through AplicarPerfilLocal selects one
 * of two fixed policies, and the table lookups follow that choice. The cash-register profile
 * relies on fixed key blocks from 2,000,000,000 up, while the consultation profile has a list of
 * tables whose keys are reserved on the server. Queries for the highest used key take those
 * reservations into account. A process-wide service, which must be registered before the first key
 * is requested, supplies the reserved keys.
 */
#include "data/localmode/uPoliticaLocal.h"

#include "base/Excecoes.h"
#include "data/module/uNomesSql.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace kalvo {

namespace {

using T = TTabelaLocal;

// Short builders keep the two tables readable: name, destination, block, server key, generator.
T t(const char* nome, TDestinoLocal destino, int faixa = 0, TChaveServidor chave = csNenhuma, const char* gerador = "")
{
    T r;
    r.Nome = QString::fromLatin1(nome);
    r.Destino = destino;
    r.Faixa = faixa;
    r.ChaveServidor = chave;
    r.Gerador = QString::fromLatin1(gerador);
    return r;
}
// These wrappers take the entry by value, fill one list and return it, so they nest in any order.
// The lists must keep their leading and trailing commas: a search for ",QTD," then matches that
// column alone and not QTD_ATUAL.
T ref(T r, const char* referencias) { r.Referencias = QString::fromLatin1(referencias); return r; }
T tex(T r, const char* textos) { r.Textos = QString::fromLatin1(textos); return r; }
T col(T r, const char* colunas) { r.Colunas = QString::fromLatin1(colunas); return r; }
T conf(T r, const char* confere) { r.Confere = QString::fromLatin1(confere); return r; }

// Built once on first use and constant afterwards, so references and indices into it stay valid
// for the life of the process. Entries with a block number use 1 to 25 without repeats; a new
// table needs an unused number, since two tables on one block would share a key range.
const std::vector<TTabelaLocal>& politicaCaixa()
{
    static const std::vector<TTabelaLocal> p = [] {
        std::vector<TTabelaLocal> v;
        // A sale points to its NFE_MASTER and NFE_MASTER points back through FKVENDA, so no
        // ordering of the tables puts every parent first. Filhos names the same columns that
        // VENDAS_DETALHE and VENDAS_FPG declare as references to this table, and the two sides
        // have to stay in step.
        T vm = ref(t("VENDAS_MASTER", dlSobe, 1, csNumerador), ",FK_NFE=NFE_MASTER,");
        vm.Filhos = QStringLiteral(",VENDAS_DETALHE.FKVENDA,VENDAS_FPG.VENDAS_MASTER,");
        v.push_back(vm);
        v.push_back(ref(t("VENDAS_DETALHE", dlSobe, 2, csGerador, "GEN_VENDAS_DETALHE_ID"), ",FKVENDA=VENDAS_MASTER,"));
        v.push_back(ref(t("VENDAS_FPG", dlSobe, 3, csNumerador), ",VENDAS_MASTER=VENDAS_MASTER,"));
        v.push_back(ref(t("VENDAS_COMPOSICAO", dlSobe, 4, csNumerador), ",FK_VENDA_DETALHE=VENDAS_DETALHE,"));
        v.push_back(ref(t("CONTAS_MOVIMENTO", dlSobe, 5, csGerador, "GEN_CONTAS_MOVIMENTO_ID"), ",FKVENDA=VENDAS_MASTER,"));
        // FK_PAI refers to CAIXA itself, so one row of this table can depend on another row of the
        // same table.
        v.push_back(tex(ref(t("CAIXA", dlSobe, 6, csNumerador),
                            ",FKVENDA=VENDAS_MASTER,FKRECEBER=CRECEBER,FK_PAI=CAIXA,RESUMO_CAIXA=RESUMO_CAIXA,"),
                        ",DOC,HISTORICO,"));
        v.push_back(tex(ref(t("CRECEBER", dlSobe, 7, csNumerador), ",FK_VENDA=VENDAS_MASTER,"), ",DOC,HISTORICO,"));
        v.push_back(tex(ref(t("PESSOA_CONTA", dlSobe, 8, csNumerador), ",FKVENDA=VENDAS_MASTER,FK_FPG=VENDAS_FPG,"),
                        ",DOCUMENTO,HISTORICO,"));
        v.push_back(tex(ref(t("CLIENTE_CREDITO", dlSobe, 9, csNumerador), ",FK_VENDA=VENDAS_MASTER,"), ",HISTORICO,"));
        v.push_back(ref(t("PIX", dlSobe, 10, csNumerador), ",FK_VENDA=VENDAS_MASTER,FK_VENDA_FPG=VENDAS_FPG,"));
        v.push_back(ref(t("AUDITORIA_KALVO", dlSobe, 11, csGerador, "GEN_AUDITORIA_KALVO"), ",FK_VENDA=VENDAS_MASTER,"));
        v.push_back(ref(t("AUDITORIA_KALVO_ITEM", dlSobe, 12, csGerador, "GEN_AUDITORIA_KALVO_ITEM"),
                        ",FK_AUDITORIA=AUDITORIA_KALVO,FK_VENDA=VENDAS_MASTER,"));
        v.push_back(ref(t("NFCE_MASTER", dlSobe, 13, csGerador, "GEN_NFCE_MASTER"), ",FK_VENDA=VENDAS_MASTER,"));
        // Despite its name, FKVENDA here holds the key of NFCE_MASTER, not of a sale; mapping it
        // to VENDAS_MASTER would tie the items to the wrong row.
        v.push_back(ref(t("NFCE_DETALHE", dlSobe, 14, csGerador, "GEN_NFCE_DETALHE"), ",FKVENDA=NFCE_MASTER,"));
        v.push_back(ref(t("LOG_NFCE", dlSobe, 15, csGerador, "GEN_LOG_NFCE"),
                        ",FK_NFCE_MASTER=NFCE_MASTER,FK_VENDA=VENDAS_MASTER,"));
        v.push_back(ref(t("NFCE_NUMERO_PENDENTE", dlSobe, 16, csGerador, "GEN_NFCE_NUMERO_PENDENTE"),
                        ",FK_VENDA=VENDAS_MASTER,FK_NFCE_MASTER=NFCE_MASTER,"));
        // Stays local yet has a block, unlike the other dlSoLocal tables at the end of this list,
        // and CAIXA.RESUMO_CAIXA refers to it.
        v.push_back(t("RESUMO_CAIXA", dlSoLocal, 17, csNumerador));
        v.push_back(t("MENSAGEM_ZAP", dlSobe, 18, csNumerador));
        v.push_back(t("SYNC_FECHAMENTO_LOCAL", dlSobe, 19, csGerador, "GEN_SYNC_FECHAMENTO_LOCAL"));
        v.push_back(ref(t("NFE_MASTER", dlSobe, 20, csGerador, "GEN_NFE_MASTER"), ",FKVENDA=VENDAS_MASTER,"));
        v.push_back(ref(t("NFE_DETALHE", dlSobe, 21, csGerador, "GEN_NFE_DETALHE"), ",FKNFE=NFE_MASTER,"));
        v.push_back(ref(t("NFE_FATURA", dlSobe, 22, csGerador, "GEN_NFE_FATURA"), ",FKNFE=NFE_MASTER,"));
        v.push_back(ref(t("NFE_REFERENCIA", dlSobe, 23, csGerador, "GEN_NFE_REFERENCIA"), ",FK_NFE=NFE_MASTER,"));
        v.push_back(ref(t("NFE_CARTA", dlSobe, 24, csGerador, "GEN_NFE_CARTA"), ",FK_NFE=NFE_MASTER,"));
        v.push_back(ref(t("NFE_NUMERO_PENDENTE", dlSobe, 25, csGerador, "GEN_NFE_NUMERO_PENDENTE"),
                        ",FK_NFE_MASTER=NFE_MASTER,"));
        // From here on the entries carry no key block. Those for dlSoma, dlMaximo and dlToma name
        // the affected columns in Colunas, so a column added to such a table is not covered until
        // it is listed.
        v.push_back(col(t("PRODUTO", dlSoma), ",QTD_ATUAL,QTD_FISCAL,"));
        v.push_back(col(t("PRODUTO_GRADE", dlSoma), ",QTD,"));
        v.push_back(col(t("ESTOQUE_LOTE", dlSoma), ",QTD,"));
        v.push_back(col(t("CONTADOR_FISCAL", dlMaximo), ",ULTIMO_NUMERO,"));
        // For the dlToma tables Confere repeats some or all of the columns in Colunas. MESAS, for
        // example, lists six columns but checks only SITUACAO, FK_VENDA and NOME.
        v.push_back(conf(col(t("PRE_VENDA_MASTER", dlToma), ",SITUACAO,"), ",SITUACAO,"));
        v.push_back(conf(col(t("ORCAMENTO", dlToma), ",SITUACAO,"), ",SITUACAO,"));
        v.push_back(conf(ref(col(t("MESAS", dlToma), ",SITUACAO,NOME,FK_VENDA,TOTAL,INICIO,TEMPO,"), ",FK_VENDA=VENDAS_MASTER,"),
                         ",SITUACAO,FK_VENDA,NOME,"));
        v.push_back(conf(col(t("CONTAS", dlToma), ",SITUACAO,LOTE,ID_USUARIO,DATA_ABERTURA,VALOR_FECHAMENTO,NOME_COMPUTER,"),
                         ",SITUACAO,LOTE,ID_USUARIO,"));
        v.push_back(t("PRODUTO_SERIAL", dlDerivada));
        for (const char* n : {"VENDAS_TERMINAIS", "VENDAS_PARAMETROS", "TELAS", "PEMISSOES", "USUARIOS", "EMPRESA", "CONFIG",
                              "SCHEMA_MIGRACAO_LOCK", "SYNC_TERMINAL", "SYNC_NO"})
            v.push_back(t(n, dlSoLocal));
        return v;
    }();
    return p;
}

// The consultation copy treats several tables differently from the cash register: ORCAMENTO is
// dlToma there and dlUltimo here, and CAIXA has block 6 there and none here. A rule changed in one
// policy does not carry over to the other.
const std::vector<TTabelaLocal>& politicaTarvela()
{
    static const std::vector<TTabelaLocal> p = [] {
        std::vector<TTabelaLocal> v;
        v.push_back(t("ORCAMENTO", dlUltimo));
        v.push_back(t("ORCAMENTO_ITEM", dlUltimo));
        T produto = t("PRODUTO", dlUltimo);
        // These quantity and cost columns are set apart from the dlUltimo rule of the rest of the
        // row. PRODUTO_GRADE and ESTOQUE_LOTE do the same for QTD.
        produto.Soma = QStringLiteral(",QTD_ATUAL,QTD_FISCAL,ESTOQUE_AVARIADO,E_MEDIO,");
        // Two groups, one of eleven cost and sale price columns and one of five promotion columns.
        // The literals are joined by the compiler, so each piece that breaks inside a group must
        // end with its comma, or two column names would run together.
        produto.Grupos = QStringLiteral(
            "|PR_CUSTO,PERC_CUSTO,PR_CUSTO2,MARGEM,PR_VENDA,PR_CUSTO_ANTERIOR,PR_VENDA_ANTERIOR,ULT_COMPRA,"
            "ULT_COMPRA_ANTERIOR,DT_ULT_COMP,DATA_PRECO|PRECO_PROMO_VAREJO,PRECO_PROMO_ATACADO,INICIO_PROMOCAO,"
            "FIM_PROMOCAO,QTD_ATACADO|");
        produto.ProibeApagar = true;
        v.push_back(produto);
        T grade = t("PRODUTO_GRADE", dlUltimo);
        grade.Soma = QStringLiteral(",QTD,");
        v.push_back(grade);
        T lote = t("ESTOQUE_LOTE", dlUltimo);
        lote.Soma = QStringLiteral(",QTD,");
        v.push_back(lote);
        for (const char* n : {"PRODUTO_COMPOSICAO", "TABELA_PRECO_PROD_DETALHE", "TABELA_PRECO", "PROMOCOES",
                              "PROMOCAO_PRODUTOS", "ACERTA_ESTOQUE", "MARCA", "UNIDADE"})
            v.push_back(t(n, dlUltimo));
        T pessoa = t("PESSOA", dlUltimo);
        pessoa.ProibeApagar = true;
        v.push_back(pessoa);
        for (const char* n : {"COMPRA", "COMPRA_ITENS", "CPAGAR", "CAIXA", "XMLPRODUTO"})
            v.push_back(t(n, dlUltimo));
        v.push_back(t("PROD_ULTIMOS_PRECOS", dlSoLocal));
        // The one table of this policy with a fixed block. It has the same number, 18, as on the
        // cash register, which gives keys 2,085,000,000 to 2,089,999,999.
        v.push_back(t("MENSAGEM_ZAP", dlSobe, 18, csNumerador));
        for (const char* n : {"VENDAS_TERMINAIS", "VENDAS_PARAMETROS", "TELAS", "PEMISSOES", "USUARIOS", "EMPRESA", "CONFIG",
                              "SCHEMA_MIGRACAO_LOCK", "SYNC_TERMINAL", "SYNC_NO", "GRID_COLUNA_CONFIG", "MENU_FAVORITO",
                              "NOTIFICACAO_CONFIG", "CURVA_ABC", "XML_MASTER", "XML_DETAIL", "XML_DUPLICATA"})
            v.push_back(t(n, dlSoLocal));
        return v;
    }();
    return p;
}

// Atomic because the profile may be read from another thread while it is being set. Zero, the cash
// register, applies until AplicarPerfilLocal is called.
std::atomic<int> gPerfil{0};


// The start of the copies' band is written again as a literal in SqlMaiorComReserva, and both must
// change together. Changing either constant also moves the range of every block, away from keys
// already stored on copies.
constexpr qint64 kInicioDasFaixas = 2000000000;
constexpr qint64 kTamanhoDoBloco = 5000000;

} // namespace

// Any value other than 1 falls back to the cash register, so gPerfil holds only 0 or 1.
void AplicarPerfilLocal(int perfil) { gPerfil = perfil == 1 ? 1 : 0; }
int PerfilLocal() { return gPerfil; }
QString NomeDoPerfil(int perfil) { return perfil == 1 ? QStringLiteral("TARVELA") : QStringLiteral("CAIXA"); }
// Ignores case and surrounding spaces, so " q " counts as the consultation role.
bool EhPapelConsulta(const QString& papel) { return papel.trimmed().compare(QStringLiteral("Q"), Qt::CaseInsensitive) == 0; }

const std::vector<TTabelaLocal>& PoliticaDoPerfil(int perfil) { return perfil == 1 ? politicaTarvela() : politicaCaixa(); }
const std::vector<TTabelaLocal>& PoliticaLocal() { return PoliticaDoPerfil(gPerfil); }

// Table names must be in upper case, because ProximaChaveReservada compares them exactly with an
// upper-cased name. That lookup also goes by table alone, so a second entry for the same table
// would never supply its Palavra. Only the two ORCAMENTO tables name a generator; the others leave
// it empty.
const std::vector<TReservaDeChave>& ListaDeReservas()
{
    static const std::vector<TReservaDeChave> l{
        {QStringLiteral("ORCAMENTO"), QStringLiteral("CODIGO"), QStringLiteral("GEN_ORCAMENTO_ID"), 20, 5, QStringLiteral("orçamento")},
        {QStringLiteral("ORCAMENTO_ITEM"), QStringLiteral("CODIGO"), QStringLiteral("GEN_ORCAMENTO_ITEM_ID"), 200, 50,
         QStringLiteral("item de orçamento")},
        {QStringLiteral("PRODUTO"), QStringLiteral("CODIGO"), {}, 50, 10, QStringLiteral("produto")},
        {QStringLiteral("PRODUTO_GRADE"), QStringLiteral("CODIGO"), {}, 100, 20, QStringLiteral("grade de produto")},
        {QStringLiteral("ESTOQUE_LOTE"), QStringLiteral("CODIGO"), {}, 50, 10, QStringLiteral("lote de produto")},
        {QStringLiteral("TABELA_PRECO_PROD_DETALHE"), QStringLiteral("CODIGO"), {}, 200, 50, QStringLiteral("preço de tabela")},
        {QStringLiteral("ACERTA_ESTOQUE"), QStringLiteral("CODIGO"), {}, 200, 50, QStringLiteral("movimento de estoque")},
        {QStringLiteral("PESSOA"), QStringLiteral("CODIGO"), {}, 50, 10, QStringLiteral("cadastro de pessoa")},
        {QStringLiteral("MARCA"), QStringLiteral("CODIGO"), {}, 20, 5, QStringLiteral("marca")},
        {QStringLiteral("COMPRA"), QStringLiteral("ID"), {}, 20, 5, QStringLiteral("compra")},
        {QStringLiteral("COMPRA_ITENS"), QStringLiteral("ID"), {}, 500, 100, QStringLiteral("item de compra")},
        {QStringLiteral("CPAGAR"), QStringLiteral("CODIGO"), {}, 100, 20, QStringLiteral("conta a pagar")},
        {QStringLiteral("CAIXA"), QStringLiteral("CODIGO"), {}, 50, 10, QStringLiteral("lançamento de caixa")},
        {QStringLiteral("TABELA_PRECO"), QStringLiteral("CODIGO"), {}, 10, 3, QStringLiteral("tabela de preço")},
        {QStringLiteral("PROMOCOES"), QStringLiteral("CODIGO"), {}, 10, 3, QStringLiteral("promoção")},
    };
    return l;
}

// The index belongs to the active profile and must not be kept across a change of profile:
// ORCAMENTO is 30 in the cash-register policy and 0 in the consultation one. An unknown table
// gives -1.
int IndiceDaTabelaLocal(const QString& tabela)
{
    const auto& p = PoliticaLocal();
    for (size_t i = 0; i < p.size(); ++i)
        if (p[i].Nome.compare(tabela.trimmed(), Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Both names must match, so asking for PRODUTO with a column other than CODIGO gives -1 even
// though the table is in the list.
int IndiceDaReserva(const QString& tabela, const QString& coluna)
{
    const auto& l = ListaDeReservas();
    for (size_t i = 0; i < l.size(); ++i)
        if (l[i].Tabela.compare(tabela.trimmed(), Qt::CaseInsensitive) == 0
            && l[i].Coluna.compare(coluna.trimmed(), Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Block 3 runs from 2,010,000,000 to 2,014,999,999. Blocks from k = 30 on end above 2,147,483,647,
// the largest signed 32-bit value, which matters for any key column of that width. k is not
// checked, and 0 would land below the band.
qint64 InicioDoBloco(int k) { return kInicioDasFaixas + qint64(k - 1) * kTamanhoDoBloco; }
qint64 FimDoBloco(int k) { return InicioDoBloco(k) + kTamanhoDoBloco - 1; }

// Keys in the copies' band are left out, otherwise one uploaded row would push the server's
// numbering up to two thousand million. With a highest ordinary key of 1200 and a reserved block
// ending at 1500 the result is 1500, so new server keys start above the block. The caller must
// bind TABELA.
QString SqlMaiorComReserva(const QString& tabela, const QString& coluna)
{
    const QString t = NomeSqlConferido(tabela, QStringLiteral("tabela"));
    const QString c = NomeSqlConferido(coluna, QStringLiteral("coluna"));
    // The reserved table's name is a bound parameter (:TABELA), not text.
    return QStringLiteral("select max(M) as MAIOR from (select max(%1) as M from %2 where %1 < 2000000000 "
                          "union all select max(FIM) from SYNC_RESERVA where TABELA = :TABELA)")
        .arg(NomeCitado(c), NomeCitado(t));
}

// Runs inside the caller's transaction when one is given and otherwise opens a read transaction
// just for this query. Pass the transaction that will use the number, so that both see the same
// data.
qint64 MaiorComReserva(db::Conexao& conexao, db::Transacao* transacao, const QString& tabela, const QString& coluna)
{
    // Declared before the query so that it is destroyed after it; the query must not outlive its
    // transaction.
    std::unique_ptr<db::Transacao> propria;
    if (!transacao) {
        propria = std::make_unique<db::Transacao>(conexao, db::OpcoesTransacao::Leitura());
        transacao = propria.get();
    }
    db::Transacao& tr = *transacao;
    const QString t = NomeSqlConferido(tabela, QStringLiteral("tabela"));
    const QString c = NomeSqlConferido(coluna, QStringLiteral("coluna"));
    ColunaCitada(tr, t, c); // the catalogue, before the names go into the text
    // The reservation query needs the SYNC_RESERVA table, which a database may not have, and
    // applies only to listed columns. In the other case the plain maximum is taken, with no upper
    // limit, so keys from 2,000,000,000 up count as well.
    const bool comReserva = TabelaExiste(tr, QStringLiteral("SYNC_RESERVA")) && IndiceDaReserva(t, c) >= 0;
    std::unique_ptr<db::Consulta> q;
    if (comReserva) {
        q = std::make_unique<db::Consulta>(tr, SqlMaiorComReserva(t, c));
        q->param(QStringLiteral("TABELA"), t);
    } else {
        q = std::make_unique<db::Consulta>(tr, QStringLiteral("select max(%1) from %2").arg(NomeCitado(c), NomeCitado(t)));
    }
    q->executar();
    return q->eof() ? 0 : q->campo(0).comoInteiro();
}

namespace {

struct TServicoRegistrado {
    std::mutex trava;
    TServicoDeChaves servico;
};

// A local static is built on first use, so registration works even during the start-up of other
// static objects.
TServicoRegistrado& ServicoRegistrado()
{
    static TServicoRegistrado s;
    return s;
}

} // namespace

// Replaces the previous service; registering an empty function removes it.
void RegistrarServicoDeChaves(TServicoDeChaves servico)
{
    auto& r = ServicoRegistrado();
    std::lock_guard<std::mutex> g(r.trava);
    r.servico = std::move(servico);
}

// The answer holds only for the moment of the call, as another thread may change the service right
// after. ProximaChaveDoServico therefore tests again for itself.
bool ServicoDeChavesRegistrado()
{
    auto& r = ServicoRegistrado();
    std::lock_guard<std::mutex> g(r.trava);
    return bool(r.servico);
}

qint64 ProximaChaveDoServico(const QString& tabela)
{
    TServicoDeChaves s;
    {
        auto& r = ServicoRegistrado();
        std::lock_guard<std::mutex> g(r.trava);
        // The function is copied under the lock and called after it is released. A slow service
        // then does not hold up other threads, and one that registers a service itself does not
        // deadlock. A call in progress can still run the old service after a replacement, so
        // whatever that service captures must outlive such calls.
        s = r.servico;
    }
    if (!s)
        throw Exception(QStringLiteral("A cópia deste computador ainda não está pronta para criar cadastro. Feche e abra "
                                       "o sistema."));
    return s(tabela);
}

} // namespace kalvo
