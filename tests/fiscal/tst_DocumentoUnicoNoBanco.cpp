// One fiscal document per sale, held by the database itself: the unique keys that refuse a
// second write of a fiscal number or of an item row (and their migration on a store
// that already holds repeats), and the sale's lock under which a document becomes binding, raced
// by two connections.

#include "BancoDeTeste.h"
#include "DadosDeTeste.h"
#include "LivroDeTeste.h"
#include "fiscal/uDocumentoFiscalDaVenda.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ErroBanco.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

using namespace kalvo;
using namespace std::chrono_literals;

namespace {

QString T(const char* s)
{
    return QString::fromUtf8(s);
}

class DocumentoUnicoNoBanco : public ::testing::Test {
protected:
    void SetUp() override { c.conectar(banco.parametros()); }
    void exec(const QString& sql) { teste::Executar(c, sql); }
    db::Valor ler(const QString& sql) { return teste::Ler(c, sql); }
    // The statement refused by a unique key; false when it went in.
    bool recusada(const QString& sql)
    {
        try {
            exec(sql);
            return false;
        } catch (const db::ErroBanco& e) {
            EXPECT_TRUE(e.eh(db::TipoErroBanco::ViolacaoUnica)) << e.what();
            return true;
        }
    }

    teste::PastaDoSistema pasta;
    teste::BancoDeTeste banco;
    db::Conexao c;
};

TEST_F(DocumentoUnicoNoBanco, SegundaGravacaoDoMesmoDocumentoRecusada)
{
    exec(T("insert into NFCE_MASTER (CODIGO, FK_VENDA, FKEMPRESA, MODELO, SERIE, NUMERO, SITUACAO) "
           "values (1, 10, 1, '65', '1', 42, 'O')"));
    exec(T("insert into NFCE_DETALHE (CODIGO, FKVENDA, ITEM) values (1, 1, 1)"));
    struct Caso {
        const char* nome;
        const char* sql;
        bool recusa;
    };
    const Caso casos[] = {
        {"mesmo numero de NFC-e", "insert into NFCE_MASTER (CODIGO, FK_VENDA, FKEMPRESA, MODELO, SERIE, NUMERO) "
                                  "values (2, 11, 1, '65', '1', 42)", true},
        {"o numero noutra serie", "insert into NFCE_MASTER (CODIGO, FK_VENDA, FKEMPRESA, MODELO, SERIE, NUMERO) "
                                  "values (3, 11, 1, '65', '2', 42)", false},
        {"o numero noutro modelo", "insert into NFCE_MASTER (CODIGO, FK_VENDA, FKEMPRESA, MODELO, SERIE, NUMERO) "
                                   "values (4, 11, 1, '59', '1', 42)", false},
        {"o numero noutra empresa", "insert into NFCE_MASTER (CODIGO, FK_VENDA, FKEMPRESA, MODELO, SERIE, NUMERO) "
                                    "values (5, 11, 2, '65', '1', 42)", false},
        {"duas sem numero", "insert into NFCE_MASTER (CODIGO, FK_VENDA, FKEMPRESA, MODELO, SERIE, NUMERO) "
                            "values (6, 12, 1, '65', '1', 0)", false},
        {"e mais uma sem numero", "insert into NFCE_MASTER (CODIGO, FK_VENDA, FKEMPRESA, MODELO, SERIE, NUMERO) "
                                  "values (7, 13, 1, '65', '1', 0)", false},
        {"o mesmo item da nota", "insert into NFCE_DETALHE (CODIGO, FKVENDA, ITEM) values (2, 1, 1)", true},
        {"o item seguinte", "insert into NFCE_DETALHE (CODIGO, FKVENDA, ITEM) values (3, 1, 2)", false},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        EXPECT_EQ(recusada(T(k.sql)), k.recusa);
    }
    // moved onto a number already used
    EXPECT_TRUE(recusada(T("update NFCE_MASTER set SERIE = '1' where CODIGO = 3")));
    EXPECT_EQ(ler(T("select count(*) from NFCE_MASTER where NUMERO = 42")).comoInteiro(), 4);
}

TEST_F(DocumentoUnicoNoBanco, MigracaoListaOsRepetidosEDeixaComoEstao)
{
    for (const char* i : {"UNQ_NFCE_MASTER_NUMERO", "UNQ_NFCE_DETALHE_ITEM"})
        exec(T("drop index %1").arg(T(i)));
    exec(T("drop table MIGRACAO_REPETIDOS"));
    // Two records under one number, and unnumbered ones that are no repeat.
    for (const char* sql : {"insert into NFCE_MASTER (CODIGO, FK_VENDA, FKEMPRESA, MODELO, SERIE, NUMERO) values "
                            "(1, 10, 1, '65', '1', 42)",
                            "insert into NFCE_MASTER (CODIGO, FK_VENDA, FKEMPRESA, MODELO, SERIE, NUMERO) values "
                            "(2, 11, 1, '65', '1', 42)",
                            "insert into NFCE_MASTER (CODIGO, FK_VENDA, FKEMPRESA, MODELO, SERIE, NUMERO) values "
                            "(3, 12, 1, '65', '1', 0)",
                            "insert into NFCE_MASTER (CODIGO, FK_VENDA, FKEMPRESA, MODELO, SERIE, NUMERO) values "
                            "(4, 13, 1, '65', '1', 0)",
                            "insert into NFCE_DETALHE (CODIGO, FKVENDA, ITEM) values (1, 3, null)",
                            "insert into NFCE_DETALHE (CODIGO, FKVENDA, ITEM) values (2, 3, null)"})
        exec(T(sql));
    const QStringList blocos = teste::BlocosDoLivro(T("20261226_147_"));
    ASSERT_EQ(blocos.size(), 2);
    // Twice: the second run lists nothing again.
    for (int vez = 0; vez < 2; ++vez)
        for (const QString& b : blocos) {
            db::Transacao tr(c);
            tr.iniciar();
            c.executarImediato(b, &tr);
            tr.commit();
        }
    EXPECT_EQ(ler(T("select CHAVE || ' ' || TABELA || ' ' || VALORES || ' ' || QUANTIDADE || ' ' || "
                    "cast(CODIGOS as varchar(40)) from MIGRACAO_REPETIDOS"))
                  .comoTexto(),
              T("UNQ_NFCE_MASTER_NUMERO NFCE_MASTER 1|65|1|42 2 1,2"));
    EXPECT_EQ(ler(T("select count(*) from MIGRACAO_REPETIDOS")).comoInteiro(), 1);
    EXPECT_EQ(ler(T("select count(*) from NFCE_MASTER")).comoInteiro(), 4);
    const auto indice = [&](const char* nome) {
        return ler(T("select count(*) from RDB$INDICES where RDB$INDEX_NAME = '%1'").arg(T(nome))).comoInteiro();
    };
    EXPECT_EQ(indice("UNQ_NFCE_MASTER_NUMERO"), 0);
    EXPECT_EQ(indice("UNQ_NFCE_DETALHE_ITEM"), 1);
}

// The NFC-e (or the CF-e) becomes the sale's document on one connection while the back office
// makes and sends an NF-e of the same sale on another: a plain read of the rule lets the NF-e
// through while the first unit is still open; under the sale's lock it waits and refuses.
TEST_F(DocumentoUnicoNoBanco, DuasConexoesNaMesmaVendaUmSoDocumento)
{
    const char* kChave = "35261211222333000181650010000000421123456780";
    db::Conexao caixa, escritorio;
    caixa.conectar(banco.parametros());
    escritorio.conectar(banco.parametros());
    struct Caso {
        const char* nome;
        QString vinculo; // what makes the till's document binding
    };
    const Caso casos[] = {
        {"NFC-e assinada", T("update NFCE_MASTER set CHAVE = '%1' where CODIGO = 1").arg(T(kChave))},
        {"CF-e entregue ao SAT", T("update NFCE_MASTER set MODELO = '59', SAT_SESSAO = 123456 where CODIGO = 1")},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        exec(T("delete from NFE_MASTER"));
        exec(T("delete from NFCE_MASTER"));
        exec(T("delete from VENDAS_MASTER"));
        exec(T("insert into VENDAS_MASTER (CODIGO, SITUACAO) values (10, 'X')"));
        exec(T("insert into NFCE_MASTER (CODIGO, FK_VENDA, FKEMPRESA, MODELO, SERIE, NUMERO, SITUACAO) "
               "values (1, 10, 1, '65', '1', 42, 'O')"));

        db::Transacao f4(caixa, db::OpcoesTransacao::Gravacao());
        f4.iniciar();
        ASSERT_TRUE(RecusaDaNFCeSobTrava(f4, 10).isEmpty());
        db::Consulta u(f4, k.vinculo);
        u.executar();
        // Meanwhile F7 made the NF-e (the till's write is not committed yet).
        exec(T("insert into NFE_MASTER (CODIGO, FKVENDA, FKEMPRESA, NUMERO, SERIE, SITUACAO) "
               "values (7, 10, 1, 500, '1', '1')"));
        {
            db::Transacao semTrava(escritorio, db::OpcoesTransacao::Gravacao());
            EXPECT_TRUE(RecusaDaNFe(DocumentosFiscaisDaVenda(semTrava, 10), 7).isEmpty());
        }
        auto envio = std::async(std::launch::async, [&] {
            db::Transacao tr(escritorio, db::OpcoesTransacao::Gravacao());
            tr.iniciar();
            const QString recusa = RecusaDaNFeSobTrava(tr, 10, 7);
            tr.rollback();
            return recusa;
        });
        EXPECT_EQ(envio.wait_for(300ms), std::future_status::timeout); // held by the till's unit
        f4.commit();
        const QString recusa = envio.get();
        EXPECT_FALSE(recusa.isEmpty());
        EXPECT_TRUE(recusa.contains(T("a NF-e não é emitida"))) << recusa.toStdString();
        // And a till that comes second is refused at once by the open NF-e.
        db::Transacao outra(caixa, db::OpcoesTransacao::Gravacao());
        outra.iniciar();
        EXPECT_FALSE(RecusaDaNFCeSobTrava(outra, 10).isEmpty());
        outra.rollback();
    }
}

} // namespace
