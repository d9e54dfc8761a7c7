/*
 * Checks how new numbers are drawn against a test database, in two groups. Record keys come from a
 * table's maximum plus one, a generator, a local copy's key block or a reserved range, depending
 * on the table and on whether the module runs on the copy. Fiscal numbers come from a counter row
 * per company, model and series, seeded from the documents already stored and moved back only
 * under strict conditions. Tests seed rows through the fixture's own connection, call the module,
 * then read back the counter, the log and the text of any refusal. Mode switches such as the copy
 * flag are set before the module opens.
 */
#include "GravacaoDeTeste.h"
#include "base/Computador.h"
#include "data/connection/uNoComputador.h"
#include "data/localmode/uPoliticaLocal.h"
#include "data/localmode/uReservaChaves.h"
#include "platform/db/ErroBanco.h"

#include <set>
#include <thread>

using namespace kalvo;
using teste::GravacaoNoBanco;

namespace {

// Turns a call's outcome into text so that refusals can be compared whole. When nothing is thrown
// it returns a marker that matches no expected message, so a missing refusal fails the comparison.
QString mensagemDe(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return MensagemDe(e);
    }
    return QStringLiteral("(sem erro)");
}

class Numeracao : public GravacaoNoBanco {};

} // namespace

// ---------------------------------------------------------------- record keys

TEST_F(Numeracao, NumeradorPeloMaiorMaisUm)
{
    TDados& d = abrir();
    EXPECT_EQ(d.Numerador(QStringLiteral("NFE_DETALHE"), QStringLiteral("CODIGO")), 1);
    exec(QStringLiteral("insert into NFE_DETALHE (CODIGO, FKNFE, ITEM) values (1, 57, 1)"));
    exec(QStringLiteral("insert into NFE_DETALHE (CODIGO, FKNFE, ITEM) values (2, 57, 4)"));
    exec(QStringLiteral("insert into NFE_DETALHE (CODIGO, FKNFE, ITEM) values (3, 58, 9)"));
    // Lower-case names find the same table and column: the highest CODIGO is 3, so the answer is
    // 4.
    EXPECT_EQ(d.Numerador(QStringLiteral("nfe_detalhe"), QStringLiteral("codigo"), QStringLiteral("N")), 4);
    // With filter S only note 57 counts: its items are 1 and 4, so the next is 5, and item 9 of
    // note 58 is ignored.
    EXPECT_EQ(d.Numerador(QStringLiteral("NFE_DETALHE"), QStringLiteral("ITEM"), QStringLiteral("S"), QStringLiteral("FKNFE"),
                          QStringLiteral("57")),
              5);
    // No row matches note 99, so the null maximum counts as zero and numbering starts at 1.
    EXPECT_EQ(d.Numerador(QStringLiteral("NFE_DETALHE"), QStringLiteral("ITEM"), QStringLiteral("S"), QStringLiteral("FKNFE"),
                          QStringLiteral("99")),
              1);
}

TEST_F(Numeracao, NomesRuinsSaoRecusadosComTextoClaro)
{
    TDados& d = abrir();
    EXPECT_EQ(mensagemDe([&] { d.Numerador(QStringLiteral("TABELA_QUE_NAO_HA"), QStringLiteral("CODIGO")); }),
              QStringLiteral("A tabela TABELA_QUE_NAO_HA não existe no banco."));
    EXPECT_EQ(mensagemDe([&] { d.Numerador(QStringLiteral("NFE_DETALHE"), QStringLiteral("COLUNA_QUE_NAO_HA")); }),
              QStringLiteral("A coluna COLUNA_QUE_NAO_HA não existe na tabela NFE_DETALHE."));
    EXPECT_EQ(mensagemDe([&] { d.Numerador(QStringLiteral("NFE_DETALHE"), QStringLiteral("ITEM"), QStringLiteral("X")); }),
              QStringLiteral("Numerador: filtro \"X\" inválido (use N ou S)."));
    EXPECT_EQ(mensagemDe([&] { d.ProximoCodigoGerador(QStringLiteral("NFE_DETALHE"), QStringLiteral("CODIGO"),
                                                      QStringLiteral("GEN_QUE_NAO_HA")); }),
              QStringLiteral("O gerador GEN_QUE_NAO_HA não existe no banco."));

    // Refused by the pattern before any statement: the connection is closed and no call reaches it.
    d.Conexao().desconectar();
    struct Caso {
        const char* tabela;
        const char* campo;
        const char* filtro;
    };
    // These names end up inside the SQL text, where a parameter cannot stand for an identifier.
    // The cases cover a quote, a parenthesis, a space, a bad filter column, an empty name and a
    // letter outside ASCII.
    const Caso ruins[] = {
        {"NFE_DETALHE\"; DROP TABLE X", "CODIGO", ""},
        {"NFE_DETALHE", "CODIGO) FROM RDB$DATABASE --", ""},
        {"NFE DETALHE", "CODIGO", ""},
        {"NFE_DETALHE", "ITEM", "FKNFE' OR '1'='1"},
        {"", "CODIGO", ""},
        {"NFE_DETALHÉ", "CODIGO", ""},
    };
    for (const auto& c : ruins) {
        SCOPED_TRACE(c.tabela);
        const QString filtro = QString::fromUtf8(c.filtro);
        // A case with a filter must switch to S, or its column name would not be the thing under
        // test.
        const QString m = mensagemDe([&] {
            d.Numerador(QString::fromUtf8(c.tabela), QString::fromUtf8(c.campo),
                        filtro.isEmpty() ? QStringLiteral("N") : QStringLiteral("S"), filtro, QStringLiteral("1"));
        });
        // Only the fixed parts of the text are compared, because the refused name and its role
        // differ between cases. A connection error would not match them, which shows that the name
        // was refused first.
        EXPECT_TRUE(m.startsWith(QStringLiteral("O nome \""))) << m.toStdString();
        EXPECT_TRUE(m.contains(QStringLiteral("não serve como"))) << m.toStdString();
    }
    EXPECT_TRUE(mensagemDe([&] { d.ProximoCodigoGerador(QStringLiteral("NFE_DETALHE"), QStringLiteral("CODIGO"),
                                                        QStringLiteral("GEN_X, 1000) FROM RDB$DATABASE --")); })
                    .startsWith(QStringLiteral("O nome \"")));
}

TEST_F(Numeracao, GeradorAtrasadoSaltaAcimaDoMaiorELogaUmaVez)
{
    TDados& d = abrir();
    exec(QStringLiteral("insert into CONTAS_MOVIMENTO (CODIGO) values (250)"));
    // The lower code is inserted last, so the jump has to follow the highest code and not the
    // latest row.
    exec(QStringLiteral("insert into CONTAS_MOVIMENTO (CODIGO) values (7)"));
    exec(QStringLiteral("alter sequence GEN_CONTAS_MOVIMENTO_ID restart with 100"));
    EXPECT_EQ(d.CodigoContasMovimento(), 251);
    // The generator itself was moved to 251, not just the answer, so the following call carries on
    // at 252 with no second jump.
    EXPECT_EQ(ler(QStringLiteral("select gen_id(GEN_CONTAS_MOVIMENTO_ID, 0) from rdb$database")).comoInteiro(), 251);
    EXPECT_EQ(log(QStringLiteral("gerador ressincronizado")), 1);
    EXPECT_EQ(log(QStringLiteral("GEN_CONTAS_MOVIMENTO_ID estava atras de MAX(CONTAS_MOVIMENTO.CODIGO) = 250; proximo codigo 251")), 1);

    // Ahead of the table: its next value, nothing logged.
    EXPECT_EQ(d.CodigoContasMovimento(), 252);
    EXPECT_EQ(log(QStringLiteral("gerador ressincronizado")), 1);
}

TEST_F(Numeracao, CodigosDasNotasPorGeradorComRecuoAoMaior)
{
    TDados& d = abrir();
    EXPECT_EQ(d.CodigoNFe(QStringLiteral("nfe_master")), 1);
    // Both spellings of the table draw from the same generator, so the second call gives 2,
    // although no note was saved in between.
    EXPECT_EQ(d.CodigoNFe(QStringLiteral("NFE_MASTER")), 2);
    EXPECT_EQ(d.CodigoNFCe(QStringLiteral("NFCE_MASTER")), 1);
    EXPECT_EQ(mensagemDe([&] { d.CodigoNFe(QStringLiteral("VENDAS_MASTER")); }),
              QStringLiteral("CodigoNFe: a tabela VENDAS_MASTER nao e numerada por gerador."));

    exec(QStringLiteral("insert into NFE_CARTA (CODIGO, FK_NFE) values (41, 1)"));
    exec(QStringLiteral("drop sequence GEN_NFE_CARTA"));
    // With its generator dropped, the table falls back to its maximum, 41 + 1 = 42, and logs the
    // change of method once.
    EXPECT_EQ(d.CodigoNFe(QStringLiteral("NFE_CARTA")), 42);
    EXPECT_EQ(log(QStringLiteral("gerador da NF-e indisponivel, numerando por MAX+1")), 1);
}

TEST_F(Numeracao, NaCopiaDoCaixaCadaTabelaNumeraNoSeuBloco)
{
    modo->naCopia = true;
    TDados& d = abrir();
    // VENDAS_FPG has block 3 and no generator.
    EXPECT_EQ(d.Numerador(QStringLiteral("VENDAS_FPG"), QStringLiteral("CODIGO")), 2010000001);
    exec(QStringLiteral("insert into VENDAS_FPG (CODIGO) values (2010000001)"));
    exec(QStringLiteral("insert into VENDAS_FPG (CODIGO) values (35)")); // the server's rows do not count
    // Only keys inside the block count: 2010000001 is the highest there, so 35 has no effect and
    // the next is 2010000002.
    EXPECT_EQ(d.Numerador(QStringLiteral("VENDAS_FPG"), QStringLiteral("CODIGO")), 2010000002);
    // A filtered count or another column is not a key: the plain maximum.
    EXPECT_EQ(d.Numerador(QStringLiteral("VENDAS_FPG"), QStringLiteral("ID_FORMA")), 1);

    // Fills the last key of block 3, 2014999999. One more gives 2015000000, outside the block, and
    // the call must refuse it instead of handing out a key that is not the copy's.
    exec(QStringLiteral("insert into VENDAS_FPG (CODIGO) values (%1)").arg(FimDoBloco(3)));
    EXPECT_EQ(mensagemDe([&] { d.Numerador(QStringLiteral("VENDAS_FPG"), QStringLiteral("CODIGO")); }),
              QStringLiteral("O código novo de VENDAS_FPG (2015000000) saiu da faixa da cópia deste caixa. Chame o suporte."));

    // CONTAS_MOVIMENTO's block (5) comes from its generator, which the copy keeps in the block.
    exec(QStringLiteral("alter sequence GEN_CONTAS_MOVIMENTO_ID restart with %1").arg(InicioDoBloco(5)));
    EXPECT_EQ(d.CodigoContasMovimento(), InicioDoBloco(5) + 1);
    // A generator restarted at 10 gives 11 next, far below the block. On the copy that is an error
    // shown to the user; the generator is not quietly moved.
    exec(QStringLiteral("alter sequence GEN_CONTAS_MOVIMENTO_ID restart with 10"));
    EXPECT_TRUE(mensagemDe([&] { d.CodigoContasMovimento(); }).startsWith(QStringLiteral("O código novo de CONTAS_MOVIMENTO (11)")));
}

TEST_F(Numeracao, ServidorNumeraAcimaDosBlocosReservados)
{
    TDados& d = abrir();
    exec(QStringLiteral("insert into PESSOA (CODIGO) values (40)"));
    exec(QStringLiteral("insert into PESSOA (CODIGO) values (2000000005)")); // uploaded from a copy's band
    // Without SYNC_RESERVA: the plain maximum, even for a listed table.
    EXPECT_EQ(MaiorComReserva(d.Conexao(), nullptr, QStringLiteral("PESSOA"), QStringLiteral("CODIGO")), 2000000005);

    exec(QStringLiteral("create table SYNC_RESERVA (TABELA varchar(31), INICIO bigint, FIM bigint)"));
    // With it but no block: the union's null is ignored, the copies' band is left out.
    EXPECT_EQ(d.Numerador(QStringLiteral("PESSOA"), QStringLiteral("CODIGO")), 41);
    exec(QStringLiteral("insert into SYNC_RESERVA (TABELA, INICIO, FIM) values ('PESSOA', 1000, 1049)"));
    exec(QStringLiteral("insert into SYNC_RESERVA (TABELA, INICIO, FIM) values ('PESSOA', 1050, 1099)"));
    exec(QStringLiteral("insert into SYNC_RESERVA (TABELA, INICIO, FIM) values ('MARCA', 5000, 5009)"));
    // The ends of the reserved blocks count as used keys: the highest for PESSOA is 1099, above
    // row 40, so the next is 1100. MARCA's 5009 belongs to another table and is ignored.
    EXPECT_EQ(d.Numerador(QStringLiteral("PESSOA"), QStringLiteral("CODIGO")), 1100);
    // A table outside the list keeps its plain maximum.
    EXPECT_EQ(d.Numerador(QStringLiteral("NFE_DETALHE"), QStringLiteral("CODIGO")), 1);

    // A registered key service answers for the listed tables (its key, no "+1").
    RegistrarServicoDeChaves([](const QString& tabela) { return tabela == QStringLiteral("PESSOA") ? 7000 : -1; });
    // The service compares with the upper-case name, so the 7000 also shows that the table name is
    // normalised before the service is asked.
    EXPECT_EQ(d.Numerador(QStringLiteral("pessoa"), QStringLiteral("CODIGO")), 7000);
    // EMPRESA is not the key column, so the service is bypassed and the plain maximum answers.
    EXPECT_EQ(d.Numerador(QStringLiteral("PESSOA"), QStringLiteral("EMPRESA"), QStringLiteral("N")), 1);
    // The service is registered through a free function and not on this module, so it is removed
    // here to keep it from answering in later tests.
    RegistrarServicoDeChaves({});
}

TEST_F(Numeracao, ChavesReservadasDaCopiaDeConsulta)
{
    abrir();
    exec(QStringLiteral("create table SYNC_LOCAL_RESERVA (TABELA varchar(31), INICIO bigint, FIM bigint, PROXIMO bigint)"));
    // The higher block is inserted first on purpose: keys must come out in order of block start,
    // not of insertion.
    exec(QStringLiteral("insert into SYNC_LOCAL_RESERVA values ('ORCAMENTO', 1000, 1001, 1000)"));
    exec(QStringLiteral("insert into SYNC_LOCAL_RESERVA values ('ORCAMENTO', 500, 501, 500)"));
    std::vector<qint64> chaves;
    for (int i = 0; i < 4; ++i)
        chaves.push_back(ProximaChaveReservada(&direto, QStringLiteral(" orcamento ")));
    // Two blocks of two keys: 500 and 501 use up the lower one, then 1000 and 1001 the other. The
    // padded lower-case name still finds them, and the fifth request has nothing left.
    EXPECT_EQ(chaves, (std::vector<qint64>{500, 501, 1000, 1001}));
    EXPECT_EQ(mensagemDe([&] { ProximaChaveReservada(&direto, QStringLiteral("ORCAMENTO")); }),
              QStringLiteral("Os números que este computador reservou no servidor para criar orçamento acabaram, e o "
                             "servidor não respondeu para reservar mais.\r\nCom a rede (ou a VPN) de volta, o sistema "
                             "reserva sozinho em alguns segundos; se precisar agora, use Acesso > Abrir pelo servidor."));
    EXPECT_EQ(log(QStringLiteral("ORCAMENTO: nenhum bloco com numero livre"), QStringLiteral("Marvesto")), 1);
    // A null connection stands for a copy that is not ready, and gets its own text instead of the
    // one about exhausted numbers.
    EXPECT_EQ(mensagemDe([&] { ProximaChaveReservada(nullptr, QStringLiteral("ORCAMENTO")); }),
              QStringLiteral("A cópia deste computador ainda não está pronta para criar cadastro. Feche e abra o sistema."));
    // Without a reservation service, the numbering of a listed table says the same.
    EXPECT_EQ(mensagemDe([&] { ProximaChaveDoServico(QStringLiteral("ORCAMENTO")); }),
              QStringLiteral("A cópia deste computador ainda não está pronta para criar cadastro. Feche e abra o sistema."));

    // A row held by another transaction: waits of 50, 100, 150 and 200 ms, then the busy text.
    exec(QStringLiteral("insert into SYNC_LOCAL_RESERVA values ('MARCA', 10, 20, 10)"));
    db::Conexao outra;
    outra.conectar(banco->parametros());
    db::Transacao presa(outra);
    presa.iniciar();
    // Setting PROXIMO to itself locks the row without changing it, so the key is still 10 once the
    // lock is gone.
    db::Consulta q(presa, QStringLiteral("update SYNC_LOCAL_RESERVA set PROXIMO = PROXIMO where TABELA = 'MARCA'"));
    q.executar();
    std::vector<int> esperas;
    // The wait function only records the pauses, so the test does not sleep. Four pauses mean five
    // attempts, and after the fifth the busy text is raised.
    EXPECT_EQ(mensagemDe([&] { ProximaChaveReservada(&direto, QStringLiteral("MARCA"), [&](int ms) { esperas.push_back(ms); }); }),
              QStringLiteral("A reserva de números deste computador está ocupada. Tente de novo."));
    EXPECT_EQ(esperas, (std::vector<int>{50, 100, 150, 200}));
    // Freed after the second wait: the third attempt takes the key.
    esperas.clear();
    EXPECT_EQ(ProximaChaveReservada(&direto, QStringLiteral("MARCA"), [&](int ms) {
                  esperas.push_back(ms);
                  // Releases the lock from inside the second pause, so attempts one and two fail
                  // and the third succeeds.
                  if (esperas.size() == 2)
                      presa.rollback();
              }),
              10);
    EXPECT_EQ(esperas, (std::vector<int>{50, 100}));
}

// ---------------------------------------------------------------- fiscal numbers

class NumeracaoFiscal : public GravacaoNoBanco {
protected:
    // Stores a note of company 1. A null protocol leaves it unauthorised, which decides later
    // whether its number may go back; sale 0 means that no test sale owns it.
    void nfce(int codigo, int numero, const char* serie = "1", qint64 venda = 0, const char* protocolo = nullptr)
    {
        exec(QStringLiteral("insert into NFCE_MASTER (CODIGO, FK_VENDA, FKEMPRESA, NUMERO, SERIE, SITUACAO, PROTOCOLO) "
                            "values (%1, %2, 1, %3, '%4', 'G', %5)")
                 .arg(codigo)
                 .arg(venda)
                 .arg(numero)
                 .arg(QString::fromLatin1(serie))
                 .arg(protocolo ? QStringLiteral("'%1'").arg(QString::fromLatin1(protocolo)) : QStringLiteral("null")));
    }
    // Reads the last number drawn, not the next one, for company 1.
    qint64 contador(const char* modelo = "65", const char* serie = "1")
    {
        return ler(QStringLiteral("select ULTIMO_NUMERO from CONTADOR_FISCAL where FKEMPRESA = 1 and MODELO = '%1' and "
                                  "SERIE = '%2'")
                       .arg(QString::fromLatin1(modelo), QString::fromLatin1(serie)))
            .comoInteiro();
    }
};

TEST_F(NumeracaoFiscal, PrimeiroNumeroSegueOMaiorJaEmitido)
{
    TDados& d = abrir();
    nfce(1, 119);
    nfce(2, 120);
    nfce(3, 500, "2");
    // Series 1 ends at 120, so the counter starts at 121; the 500 belongs to series 2 and must not
    // leak in.
    EXPECT_EQ(d.ProximoNumeroFiscal(QStringLiteral("65"), 1, QStringLiteral("1")), 121);
    EXPECT_EQ(contador(), 121);
    // The initial number stays null when the counter was seeded from existing documents; a forced
    // restart fills it in.
    EXPECT_TRUE(ler(QStringLiteral("select NUMERO_INICIAL from CONTADOR_FISCAL where SERIE = '1'")).nulo());
    // No note was saved with 121, yet the next number is 122: after the first draw the counter
    // leads, not the documents.
    EXPECT_EQ(d.ProximoNumeroFiscal(QStringLiteral("65"), 1, QStringLiteral("1")), 122);
    // NF-e, service receipts and a company without documents start at their own maximum, or 1.
    exec(QStringLiteral("insert into NFE_MASTER (CODIGO, FKEMPRESA, NUMERO, SERIE) values (1, 1, 33, '1')"));
    EXPECT_EQ(d.ProximoNumeroFiscal(QStringLiteral("55"), 1, QStringLiteral("1")), 34);
    exec(QStringLiteral("insert into NFSE_MASTER (CODIGO, FKEMPRESA, NUMERO_RPS, SERIE_RPS) values (1, 1, 8, 'A')"));
    EXPECT_EQ(d.ProximoNumeroFiscal(QStringLiteral("RPS"), 1, QStringLiteral("A")), 9);
    EXPECT_EQ(d.ProximoNumeroFiscal(QStringLiteral("65"), 2, QStringLiteral("1")), 1);
    // The watchdog and local mode hear of every number drawn.
    EXPECT_EQ(sentinela->numeros, (std::vector<int>{121, 122, 34, 9, 1}));
    EXPECT_EQ(modo->guardados, (std::vector<int>{121, 122, 34, 9, 1}));
    // The caller's own transaction is not touched.
    EXPECT_FALSE(d.Transacao().ativa());

    EXPECT_EQ(mensagemDe([&] { d.ProximoNumeroFiscal(QStringLiteral("57"), 1, QStringLiteral("1")); }),
              QStringLiteral("ProximoNumeroFiscal: modelo 57 nao suportado (apenas 55, 65 e RPS)."));
}

TEST_F(NumeracaoFiscal, ReinicioForcadoComZeroPoeOContadorEm1)
{
    TDados& d = abrir();
    nfce(1, 120);
    // The forced restart ignores note 120, and a start of 0 is taken as 1.
    EXPECT_EQ(d.ProximoNumeroFiscal(QStringLiteral("65"), 1, QStringLiteral("1"), 0, true), 1);
    EXPECT_EQ(contador(), 1);
    EXPECT_EQ(ler(QStringLiteral("select NUMERO_INICIAL from CONTADOR_FISCAL where SERIE = '1'")).comoInteiro(), 1);
    // The higher note still in the table does not pull the counter back up to 121; it goes on from
    // the restart.
    EXPECT_EQ(d.ProximoNumeroFiscal(QStringLiteral("65"), 1, QStringLiteral("1")), 2);
    // The start given is the number returned, 900 and not 901.
    EXPECT_EQ(d.ProximoNumeroFiscal(QStringLiteral("65"), 1, QStringLiteral("1"), 900, true), 900);
    EXPECT_EQ(ler(QStringLiteral("select NUMERO_INICIAL from CONTADOR_FISCAL where SERIE = '1'")).comoInteiro(), 900);
}

TEST_F(NumeracaoFiscal, SemOServidorSoNaSerieQueEDesteComputador)
{
    TDados& d = abrir();
    modo->recusa = QStringLiteral("Sem o servidor, este computador só numera na série 7.");
    EXPECT_EQ(mensagemDe([&] { d.ProximoNumeroFiscal(QStringLiteral("65"), 1, QStringLiteral("1")); }), modo->recusa);
    EXPECT_EQ(log(QStringLiteral("modelo 65 | empresa 1 | serie 1"), QStringLiteral("Fiscal")), 1);
    // The refusal comes before the counter row is created, so a refused call leaves no trace in
    // the database.
    EXPECT_TRUE(ler(QStringLiteral("select count(*) from CONTADOR_FISCAL")).comoInteiro() == 0);
}

TEST_F(NumeracaoFiscal, SerieDeOutroComputadorTresTextos)
{
    TDados& d = abrir();
    // The owner has no row in SYNC_NO yet, so the first refusal cannot name the computer and uses
    // the general text.
    exec(QStringLiteral("insert into SYNC_SERIE_DONO (FKEMPRESA, MODELO, SERIE, NO_ID) values (1, '65', '1', '{DONO}')"));
    exec(QStringLiteral("insert into SYNC_SERIE_DONO (FKEMPRESA, MODELO, SERIE, NO_ID) values (1, '55', '3', '{DONO}')"));
    const QString conselho = QStringLiteral("Escolha outra série para este computador na Central de Configurações, em Este computador.");
    // Series 001 is matched with the owner's series 1 and shown as 1; leading zeros must not open
    // a way around the ownership.
    EXPECT_EQ(mensagemDe([&] { d.ProximoNumeroFiscal(QStringLiteral("65"), 1, QStringLiteral("001")); }),
              QStringLiteral("A série 1 da NFC-e é de outro computador, e só ele numera nela. ") + conselho);

    // The stored name has spaces around it, and the message shows it trimmed.
    exec(QStringLiteral("insert into SYNC_NO (NO_ID, COMPUTADOR) values ('{DONO}', ' CAIXA-02 ')"));
    EXPECT_EQ(mensagemDe([&] { d.ProximoNumeroFiscal(QStringLiteral("55"), 1, QStringLiteral("3")); }),
              QStringLiteral("A série 3 da NF-e é do computador CAIXA-02, que emite sozinho quando o servidor cai, e por "
                             "isso só ele numera nela. ") + conselho);

    // The owner now has this machine's name in another letter case but still a different id. The
    // name comparison ignores case, so the third text applies, about another installation on the
    // same computer.
    exec(QStringLiteral("update SYNC_NO set COMPUTADOR = '%1'").arg(NomeDoComputador().toLower()));
    EXPECT_EQ(mensagemDe([&] { d.ProximoNumeroFiscal(QStringLiteral("65"), 1, QStringLiteral("01")); }),
              QStringLiteral("A série 1 da NFC-e é de outra instalação do sistema neste mesmo computador (%1), que emite "
                             "sozinha quando o servidor cai, e por isso só ela numera nela. Emita pela instalação dona da "
                             "série ou escolha outra série para esta, na Central de Configurações, em Este computador.")
                  .arg(NomeDoComputador().toLower()));
    EXPECT_EQ(log(QStringLiteral("numero recusado: a serie e de outro computador"), QStringLiteral("Fiscal")), 3);
    EXPECT_EQ(ler(QStringLiteral("select count(*) from CONTADOR_FISCAL")).comoInteiro(), 0);
    EXPECT_FALSE(d.Conexao().emTransacao());

    // The owner itself numbers.
    exec(QStringLiteral("update SYNC_SERIE_DONO set NO_ID = '%1'").arg(IdDoComputador()));
    EXPECT_EQ(d.ProximoNumeroFiscal(QStringLiteral("65"), 1, QStringLiteral("1")), 1);
}

TEST_F(NumeracaoFiscal, DoisTerminaisNumeramSemBuracoNemRepeticao)
{
    abrir();
    nfce(1, 40);
    // Two separate modules act as two terminals, so the competition for the counter row takes
    // place in the database and not inside one shared object.
    std::vector<std::unique_ptr<TDados>> terminais;
    for (int i = 0; i < 2; ++i) {
        TGanchosDados g = ganchos();
        g.Dormir = {}; // real pauses, one module per thread
        terminais.push_back(std::make_unique<TDados>(g));
        terminais.back()->DataModuleCreate();
        ASSERT_TRUE(terminais.back()->Conexao().conectado());
    }
    // Twice: the new series "1" (both seed it at once) and an existing one.
    for (const char* serie : {"1", "1"}) {
        // One list per thread, so the threads need no lock to store their results.
        std::vector<int> numeros[2];
        std::vector<std::thread> linhas;
        for (int t = 0; t < 2; ++t)
            linhas.emplace_back([&, t] {
                for (int i = 0; i < 40; ++i)
                    numeros[t].push_back(terminais[size_t(t)]->ProximoNumeroFiscal(QStringLiteral("65"), 1,
                                                                                   QString::fromLatin1(serie)));
            });
        for (auto& l : linhas)
            l.join();
        std::set<int> todos(numeros[0].begin(), numeros[0].end());
        todos.insert(numeros[1].begin(), numeros[1].end());
        ASSERT_EQ(numeros[0].size() + numeros[1].size(), 80u);
        EXPECT_EQ(todos.size(), 80u);
        // 80 different numbers whose ends are 79 apart leave no room for a gap. The first round
        // runs from 41 to 120, the second from 121 to 200.
        EXPECT_EQ(*todos.rbegin() - *todos.begin(), 79);
        EXPECT_EQ(contador(), *todos.rbegin());
        // Within one terminal the numbers must also rise in the order drawn; the merged set would
        // hide a swap.
        for (const auto& n : numeros)
            EXPECT_TRUE(std::is_sorted(n.begin(), n.end()));
    }
    // Starting from note 40, two rounds of 80 numbers give 200.
    EXPECT_EQ(contador(), 200);
}

TEST_F(NumeracaoFiscal, NumeroVoltaSoQuandoEOTopoENaoAutorizado)
{
    TDados& d = abrir();
    nfce(1, 120);
    ASSERT_EQ(d.ProximoNumeroFiscal(QStringLiteral("65"), 1, QStringLiteral("1")), 121);
    ASSERT_EQ(d.ProximoNumeroFiscal(QStringLiteral("65"), 1, QStringLiteral("1")), 122);
    nfce(10, 121);
    nfce(11, 122, "1", 0, "135240000012345");
    // This line item belongs to note 12, created below: FKVENDA holds the note's code here, and
    // the row must go when that note is removed.
    exec(QStringLiteral("insert into NFCE_DETALHE (CODIGO, FKVENDA) values (1, 12)"));

    // The counter stands at 122. Giving back 121 would make the next draw 122 again, a number
    // already in use.
    EXPECT_FALSE(d.DevolverNumeroFiscal(QStringLiteral("65"), 1, QStringLiteral("1"), 121, 10)); // not the top
    EXPECT_FALSE(d.DevolverNumeroFiscal(QStringLiteral("65"), 1, QStringLiteral("1"), 122, 11)); // authorised
    nfce(12, 122);
    EXPECT_FALSE(d.DevolverNumeroFiscal(QStringLiteral("65"), 1, QStringLiteral("1"), 122, 12)); // another note has it
    // Without note 11, note 12 is the only one left with 122, which clears the obstacle for the
    // successful return below.
    exec(QStringLiteral("delete from NFCE_MASTER where CODIGO = 11"));
    EXPECT_FALSE(d.DevolverNumeroFiscal(QStringLiteral("65"), 1, QStringLiteral("1"), 122, 99)); // no such note
    // None of the four refusals may move the counter.
    EXPECT_EQ(contador(), 122);

    // Now the number is the top, the note exists without a protocol and no other note shares it.
    // The note, its items and the counter step are undone together.
    EXPECT_TRUE(d.DevolverNumeroFiscal(QStringLiteral("65"), 1, QStringLiteral("1"), 122, 12));
    EXPECT_EQ(contador(), 121);
    EXPECT_EQ(linhas(QStringLiteral("NFCE_MASTER where CODIGO = 12")), 0);
    EXPECT_EQ(linhas(QStringLiteral("NFCE_DETALHE")), 0);
    // A service receipt raises here, while the variant without a note just answers false for the
    // same model.
    EXPECT_THROW(d.DevolverNumeroFiscal(QStringLiteral("RPS"), 1, QStringLiteral("1"), 1, 1), Exception);

    // Without a note: only while no note carries the number.
    EXPECT_FALSE(d.DevolverNumeroFiscalSemNota(QStringLiteral("65"), 1, QStringLiteral("1"), 121));
    // Note 10 carried 121 and blocked its return; once it is gone, 121 is both free and the top of
    // the counter.
    exec(QStringLiteral("delete from NFCE_MASTER where CODIGO = 10"));
    EXPECT_FALSE(d.DevolverNumeroFiscalSemNota(QStringLiteral("65"), 1, QStringLiteral("1"), 120)); // not the top
    EXPECT_FALSE(d.DevolverNumeroFiscalSemNota(QStringLiteral("65"), 1, QStringLiteral("1"), 0));
    EXPECT_FALSE(d.DevolverNumeroFiscalSemNota(QStringLiteral("RPS"), 1, QStringLiteral("1"), 121));
    EXPECT_TRUE(d.DevolverNumeroFiscalSemNota(QStringLiteral("65"), 1, QStringLiteral("1"), 121));
    EXPECT_EQ(contador(), 120);
}

TEST_F(NumeracaoFiscal, VendaCanceladaDevolveSeusNumerosDoMaiorParaOMenor)
{
    TDados& d = abrir();
    for (int i = 0; i < 3; ++i)
        d.ProximoNumeroFiscal(QStringLiteral("65"), 1, QStringLiteral("1"));
    ASSERT_EQ(contador(), 3);
    nfce(1, 1, "1", 70);
    nfce(2, 2, "1", 70);
    nfce(3, 3, "1", 70);
    // Note 1 has an access key, so its number must stay even though it belongs to the cancelled
    // sale.
    exec(QStringLiteral("update NFCE_MASTER set CHAVE = '35261200000000000000650010000000011000000011' where CODIGO = 1"));
    // Highest first: 3 goes back and the counter drops to 2, which makes 2 the top and lets it go
    // back too. In rising order 2 would be refused while 3 was still above it. Note 1 stops the
    // descent, and the result is still true.
    EXPECT_TRUE(d.DevolverNumeroNFCeDaVenda(70));
    EXPECT_EQ(contador(), 1);
    EXPECT_EQ(linhas(QStringLiteral("NFCE_MASTER")), 1);
    EXPECT_EQ(log(QStringLiteral("numero da NFC-e devolvido ao contador"), QStringLiteral("Fiscal")), 2);
    // A sale without notes has nothing to give back, so the answer is false.
    EXPECT_FALSE(d.DevolverNumeroNFCeDaVenda(71));
}

TEST_F(NumeracaoFiscal, NotaDeNFeApagadaDesligaOsVinculos)
{
    TDados& d = abrir();
    ASSERT_EQ(d.ProximoNumeroFiscal(QStringLiteral("55"), 1, QStringLiteral("1")), 1);
    exec(QStringLiteral("insert into NFE_MASTER (CODIGO, FKEMPRESA, NUMERO, SERIE) values (5, 1, 1, '1')"));
    exec(QStringLiteral("insert into NFE_DETALHE (CODIGO, FKNFE, ITEM) values (1, 5, 1)"));
    exec(QStringLiteral("insert into NFE_FATURA (CODIGO, FKNFE) values (1, 5)"));
    exec(QStringLiteral("insert into NFE_REFERENCIA (CODIGO, FK_NFE) values (1, 5)"));
    // Unlike the items, invoices and references, these returns must outlive the note: only their
    // link to it is cleared.
    exec(QStringLiteral("insert into DEVOLUCAO_MASTER (CODIGO, FK_NFE) values (8, 5)"));
    exec(QStringLiteral("insert into DEVOLUCAO_MASTER (CODIGO, FK_NFE) values (9, 5)"));
    EXPECT_TRUE(d.DevolverNumeroFiscal(QStringLiteral("55"), 1, QStringLiteral("1"), 1, 5));
    // The counter goes back to 0, so number 1 can be drawn again.
    EXPECT_EQ(contador("55"), 0);
    EXPECT_EQ(linhas(QStringLiteral("NFE_DETALHE")) + linhas(QStringLiteral("NFE_FATURA")) + linhas(QStringLiteral("NFE_REFERENCIA")), 0);
    EXPECT_EQ(linhas(QStringLiteral("DEVOLUCAO_MASTER where FK_NFE is null")), 2);
    // Both unlinked returns appear in one log line, since the link is gone from the rows
    // afterwards.
    EXPECT_EQ(log(QStringLiteral("nota 5 numero 1 serie 1: devolucao de venda 8,9"), QStringLiteral("NFe")), 1);
}
