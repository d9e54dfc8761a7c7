// The fake synchroniser's upload: the copy's sale rows reach the server under the server's keys,
// once, with their references and the fiscal counter, or not at all.
#include "BancoDeTeste.h"
#include "marvesto_falso/SubidaFalsa.h"

#include "data/localmode/uPoliticaLocal.h"

#include <gtest/gtest.h>

using namespace kalvo;
using teste::Executar;
using teste::Ler;

namespace {

const qint64 kVenda = InicioDoBloco(1) + 1;
const qint64 kItem = InicioDoBloco(2) + 1;
const qint64 kPagamento = InicioDoBloco(3) + 1;

class SubidaFalsa : public ::testing::Test {
protected:
    void SetUp() override
    {
        copia.conectar(bancoCopia.parametros());
        servidor.conectar(bancoServidor.parametros());
        // A sale the server already had, mirrored on the copy.
        for (db::Conexao* c : {&copia, &servidor})
            Executar(*c, QStringLiteral("insert into VENDAS_MASTER (CODIGO, SITUACAO, TOTAL) values (5, 'F', 3)"));
        // The sale made on the copy, in its key blocks; its second item points at the old sale.
        Executar(copia, QStringLiteral("insert into VENDAS_MASTER (CODIGO, SITUACAO, TOTAL) values (%1, 'F', 12.5)").arg(kVenda));
        Executar(copia, QStringLiteral("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, QTD, PRECO) values (%1, %2, 1, 2, 5)")
                            .arg(kItem).arg(kVenda));
        Executar(copia, QStringLiteral("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, QTD, PRECO) values (%1, 5, 2, 1, 2.5)")
                            .arg(kItem + 1));
        Executar(copia, QStringLiteral("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, VALOR) values (%1, %2, 1, 12.5)")
                            .arg(kPagamento).arg(kVenda));
        // The copy numbered NFC-e series 7, which it owns, past the server's counter.
        Executar(servidor, QStringLiteral("insert into SYNC_SERIE_DONO (FKEMPRESA, MODELO, SERIE, NO_ID) values (1, '65', '7', '{CAIXA}')"));
        Executar(copia, QStringLiteral("insert into CONTADOR_FISCAL (FKEMPRESA, MODELO, SERIE, ULTIMO_NUMERO) values (1, '65', '7', 12)"));
    }

    QString texto(const QString& sql) { return Ler(servidor, sql).comoTexto(); }

    teste::BancoDeTeste bancoCopia, bancoServidor;
    db::Conexao copia, servidor;
};

} // namespace

TEST_F(SubidaFalsa, LevaAVendaDaCopiaUmaVezSo)
{
    const teste::TSubida r = teste::SubirDaCopia(copia, servidor);
    EXPECT_EQ(r.linhas, 4);
    EXPECT_EQ(r.contadores, 1);
    // The server's next sale key, below the copies' band; the references follow the new keys.
    EXPECT_EQ(texto(QStringLiteral("select list(CODIGO || ':' || TOTAL, ' ') from (select CODIGO, TOTAL from VENDAS_MASTER order by CODIGO)")),
              QStringLiteral("5:3.00 6:12.50"));
    EXPECT_EQ(texto(QStringLiteral("select list(FKVENDA || ':' || ITEM, ' ') from (select FKVENDA, ITEM from VENDAS_DETALHE order by ITEM)")),
              QStringLiteral("6:1 5:2"));
    EXPECT_LT(Ler(servidor, QStringLiteral("select max(CODIGO) from VENDAS_DETALHE")).comoInteiro(), InicioDoBloco(1));
    EXPECT_EQ(texto(QStringLiteral("select VENDAS_MASTER || ':' || VALOR from VENDAS_FPG")), QStringLiteral("6:12.50"));
    EXPECT_EQ(texto(QStringLiteral("select CODIGO_SERVIDOR from SYNC_SUBIDA_MAPA where TABELA = 'VENDAS_MASTER' and CODIGO_LOCAL = %1")
                        .arg(kVenda)),
              QStringLiteral("6"));
    EXPECT_EQ(Ler(servidor, QStringLiteral("select ULTIMO_NUMERO from CONTADOR_FISCAL where SERIE = '7'")).comoInteiro(), 12);
    // The session does not keep the upload identity.
    EXPECT_TRUE(Ler(servidor, QStringLiteral("select rdb$get_context('USER_SESSION', 'SYNC_SUBIDA') from rdb$database")).nulo());

    // Again, and after a new sale on the copy: only the new rows go; a counter never goes back.
    // (the owner numbered on the server meanwhile)
    Ler(servidor, QStringLiteral("select rdb$set_context('USER_SESSION', 'SYNC_NO_ID', '{CAIXA}') from rdb$database"));
    Executar(servidor, QStringLiteral("update CONTADOR_FISCAL set ULTIMO_NUMERO = 20 where SERIE = '7'"));
    Ler(servidor, QStringLiteral("select rdb$set_context('USER_SESSION', 'SYNC_NO_ID', null) from rdb$database"));
    Executar(copia, QStringLiteral("insert into VENDAS_MASTER (CODIGO, SITUACAO, TOTAL) values (%1, 'F', 1)").arg(kVenda + 1));
    const teste::TSubida r2 = teste::SubirDaCopia(copia, servidor);
    EXPECT_EQ(r2.linhas, 1);
    EXPECT_EQ(r2.contadores, 0);
    EXPECT_EQ(Ler(servidor, QStringLiteral("select count(*) from VENDAS_MASTER")).comoInteiro(), 3);
    EXPECT_EQ(Ler(servidor, QStringLiteral("select count(*) from VENDAS_DETALHE")).comoInteiro(), 2);
    EXPECT_EQ(Ler(servidor, QStringLiteral("select ULTIMO_NUMERO from CONTADOR_FISCAL where SERIE = '7'")).comoInteiro(), 20);
}

TEST_F(SubidaFalsa, FalhaNoMeioNaoDeixaNadaPelaMetade)
{
    Executar(servidor, QStringLiteral("create exception EX_TESTE 'pagamento preso no teste'"));
    Executar(servidor, QStringLiteral("create trigger TR_TESTE for VENDAS_FPG before insert position 100 as begin exception EX_TESTE; end"));
    EXPECT_THROW(teste::SubirDaCopia(copia, servidor), std::exception);
    EXPECT_EQ(Ler(servidor, QStringLiteral("select count(*) from VENDAS_MASTER")).comoInteiro(), 1);
    EXPECT_EQ(Ler(servidor, QStringLiteral("select count(*) from VENDAS_DETALHE")).comoInteiro(), 0);
    EXPECT_EQ(Ler(servidor, QStringLiteral("select count(*) from SYNC_SUBIDA_MAPA")).comoInteiro(), 0);
    EXPECT_TRUE(Ler(servidor, QStringLiteral("select rdb$get_context('USER_SESSION', 'SYNC_SUBIDA') from rdb$database")).nulo());

    Executar(servidor, QStringLiteral("drop trigger TR_TESTE"));
    EXPECT_EQ(teste::SubirDaCopia(copia, servidor).linhas, 4);
}

TEST_F(SubidaFalsa, ReferenciasSeguemSejaQualForAOrdemDasTabelas)
{
    // The cash entry points at a receivable listed after it, and at its parent entry.
    const qint64 caixa = InicioDoBloco(6) + 1, receber = InicioDoBloco(7) + 1;
    Executar(copia, QStringLiteral("insert into CRECEBER (CODIGO, FK_VENDA, DOC) values (%1, %2, 'R1')").arg(receber).arg(kVenda));
    Executar(copia, QStringLiteral("insert into CAIXA (CODIGO, FKVENDA, FKRECEBER, DOC) values (%1, %2, %3, 'C1')")
                        .arg(caixa)
                        .arg(kVenda)
                        .arg(receber));
    Executar(copia, QStringLiteral("insert into CAIXA (CODIGO, FK_PAI, DOC) values (%1, %2, 'C2')").arg(caixa + 1).arg(caixa));
    EXPECT_EQ(teste::SubirDaCopia(copia, servidor).linhas, 7);
    EXPECT_EQ(texto(QStringLiteral("select c.DOC || ':' || r.DOC || ':' || c.FKVENDA || ':' || r.FK_VENDA from CAIXA c "
                                   "join CRECEBER r on r.CODIGO = c.FKRECEBER")),
              QStringLiteral("C1:R1:6:6"));
    EXPECT_EQ(texto(QStringLiteral("select p.DOC from CAIXA c join CAIXA p on p.CODIGO = c.FK_PAI where c.DOC = 'C2'")),
              QStringLiteral("C1"));
    EXPECT_LT(Ler(servidor, QStringLiteral("select max(CODIGO) from CAIXA")).comoInteiro(), InicioDoBloco(1));
}

TEST_F(SubidaFalsa, VendaVistaPelaMetadeEsperaAProximaRodada)
{
    // An item whose sale the upload did not see (it was written meanwhile) never reaches the
    // server with the copy's key: the round carries nothing and the next one carries both.
    Executar(copia, QStringLiteral("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, QTD, PRECO) values (%1, %2, 1, 1, 1)")
                        .arg(kItem + 2)
                        .arg(kVenda + 1));
    EXPECT_THROW(teste::SubirDaCopia(copia, servidor), std::exception);
    EXPECT_EQ(Ler(servidor, QStringLiteral("select count(*) from VENDAS_DETALHE")).comoInteiro(), 0);
    Executar(copia, QStringLiteral("insert into VENDAS_MASTER (CODIGO, SITUACAO, TOTAL) values (%1, 'F', 1)").arg(kVenda + 1));
    EXPECT_EQ(teste::SubirDaCopia(copia, servidor).linhas, 6);
    EXPECT_EQ(texto(QStringLiteral("select m.TOTAL from VENDAS_DETALHE d join VENDAS_MASTER m on m.CODIGO = d.FKVENDA where d.ITEM = 1 "
                                   "and d.PRECO = 1")),
              QStringLiteral("1.00"));
}
