// The book's block for the supplier links, run on a store whose XMLPRODUTO still has its old
// columns: the links get the columns the product search reads, and the old ones keep theirs.
#include "GravacaoDeTeste.h"
#include "LivroDeTeste.h"
#include "data/connection/uExecute.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

class MigracaoXmlProduto : public teste::GravacaoNoBanco {};

TEST_F(MigracaoXmlProduto, ColunasNovasComOQueOLojaTinha)
{
    db::Conexao c;
    c.conectar(banco->parametros());
    for (const char* sql : {"drop table XMLPRODUTO",
                            "create table XMLPRODUTO (CODIGO integer not null, EMPRESA integer, FKFORNECEDOR integer, "
                            "COD_PRODUTO varchar(60), ID_PRODUTO_LOC integer, constraint PK_XMLPRODUTO primary key (CODIGO))",
                            "insert into XMLPRODUTO (CODIGO, EMPRESA, FKFORNECEDOR, COD_PRODUTO, ID_PRODUTO_LOC) "
                            "values (1, 2, 9, 'A1', 7)"})
        teste::Executar(c, QString::fromLatin1(sql));
    const QStringList blocos = teste::BlocosDoLivro(QStringLiteral("20261216_81_xmlproduto"));
    ASSERT_EQ(blocos.size(), 2);
    // Twice: the second run finds everything in place and changes nothing.
    for (int vez = 0; vez < 2; ++vez)
        for (const QString& b : blocos) {
            db::Transacao tr(c);
            tr.iniciar();
            c.executarImediato(b, &tr);
            tr.commit();
        }
    EXPECT_EQ(teste::Ler(c, QStringLiteral("select ID_FORNECEDOR || '|' || ID_PRODUTO_FORN || '|' || ID_PRODUTO_LOCAL || "
                                           "'|' || FKEMPRESA || '|' || coalesce(FK_GRUPO, 0) from XMLPRODUTO"))
                  .comoTexto(),
              QStringLiteral("9|A1|7|2|0"));
    EXPECT_EQ(teste::Ler(c, QStringLiteral("select FKFORNECEDOR || '|' || COD_PRODUTO from XMLPRODUTO")).comoTexto(),
              QStringLiteral("9|A1"));
    EXPECT_EQ(teste::Ler(c, QStringLiteral("select count(*) from RDB$INDICES where RDB$INDEX_NAME = 'IDX_XMLPRODUTO_LOCAL'"))
                  .comoInteiro(),
              1);
}

} // namespace
