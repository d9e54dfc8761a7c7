// The book's block for the person registry, run on a store whose PESSOA has its old shape and
// no contact history or special sizes: what it adds takes the registry's rows, and the people
// the store held stay.
#include "GravacaoDeTeste.h"
#include "LivroDeTeste.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

class MigracaoCadPessoa : public teste::GravacaoNoBanco {};

TEST_F(MigracaoCadPessoa, ColunasETabelasNovas)
{
    // The test works through its own connection, and the statements below go to it directly.
    db::Conexao c;
    c.conectar(banco->parametros());
    // Row 7 goes in after the columns are dropped, so it is a row of the old shape by the time the
    // blocks run. Moving the insert ahead of the alter would no longer show what happens to people
    // already stored.
    for (const char* sql :
         {"drop table PESSOA_CONTATO", "drop table TAM_ESPECIAL",
          "alter table PESSOA drop PARC, drop RETEM_ISS, drop TIPO_RECEBIMENTO, drop COMISSAO_PADRAO, drop PAI, "
          "drop MAE, drop DT_NASC, drop ECIVIL, drop SEXO, drop DT_ADMISSAO, drop DT_DEMISSAO, drop OBS, "
          "drop AUTORIZ1, drop AUTORIZ2, drop AUTORIZ3",
          "insert into PESSOA (CODIGO, RAZAO) values (7, 'MARIA')"})
        teste::Executar(c, QString::fromLatin1(sql));
    const QStringList blocos = teste::BlocosDoLivro(QStringLiteral("20261222_113_cadastro_pessoa"));
    // Fatal on purpose: with an empty list the loop below would run nothing and the failures would
    // surface much later.
    ASSERT_EQ(blocos.size(), 2);
    // Twice: the second run finds everything in place.
    for (int vez = 0; vez < 2; ++vez)
        for (const QString& bloco : blocos) {
            // Each block gets a transaction of its own and commits, so the structure it adds is in
            // force before the next block or the second pass looks for it.
            db::Transacao tr(c);
            tr.iniciar();
            c.executarImediato(bloco, &tr);
            tr.commit();
        }
    // These writes name every column and both tables dropped above, so one that did not come back
    // makes its statement fail.
    for (const char* sql :
         {"update PESSOA set PARC = 'S', RETEM_ISS = 'S', TIPO_RECEBIMENTO = 'MENSALIDADE', COMISSAO_PADRAO = 12.5, "
          "PAI = 'JOSE', MAE = 'ANA', DT_NASC = '1980-01-02', ECIVIL = 'CASADO', SEXO = 'FEMININO', "
          "DT_ADMISSAO = '2020-01-01', DT_DEMISSAO = '2021-01-01', OBS = 'NOTA', AUTORIZ1 = 'FILHO', "
          "AUTORIZ2 = 'FILHA', AUTORIZ3 = 'NETO' where CODIGO = 7",
          "insert into PESSOA_CONTATO (CODIGO, FK_PESSOA, DATA_HORA, TITULO, MOTIVO) values (1, 7, current_timestamp, "
          "'LIGAR', 'SOBRE O PEDIDO')",
          "insert into TAM_ESPECIAL (FKCLIENTE, TAMANHO, MODELO_PREF, COR_PREF) values (7, '44', 'BOTA', 'AZUL')"})
        teste::Executar(c, QString::fromLatin1(sql));
    // Same client, size and model as the row just stored, but without COR_PREF. The database must
    // refuse it with an error.
    EXPECT_ANY_THROW(teste::Executar(
        c, QStringLiteral("insert into TAM_ESPECIAL (FKCLIENTE, TAMANHO, MODELO_PREF) values (7, '44', 'BOTA')")));
    // In SQL a null operand makes the whole concatenation null, so this one comparison covers the
    // three columns. RAZAO comes from before the blocks, the others from the update, and 12.5
    // reads back as 12.50, with two decimals.
    EXPECT_EQ(teste::Ler(c, QStringLiteral("select RAZAO || '|' || AUTORIZ3 || '|' || COMISSAO_PADRAO from PESSOA "
                                           "where CODIGO = 7"))
                  .comoTexto(),
              QStringLiteral("MARIA|NETO|12.50"));
    EXPECT_EQ(teste::Ler(c, QStringLiteral("select count(*) from RDB$INDICES where RDB$INDEX_NAME = "
                                           "'IDX_PESSOA_CONTATO_PESSOA'"))
                  .comoInteiro(),
              1);
}

} // namespace
