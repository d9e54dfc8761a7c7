// Layouts filled from queries of a real database, as the screens offer them.

#include "BancoDeTeste.h"
#include "PastaDeTeste.h"

#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"
#include "platform/report/LayoutRelatorio.h"
#include "platform/report/MotorRelatorio.h"

namespace kalvo::teste {
namespace {

// Member order matters as much as the two hooks: conexao is declared after banco and leitura after
// conexao, so destruction runs from the transaction back to the database even if a test ends
// early.
class RelatorioBanco : public PastaDeTeste {
protected:
    void SetUp() override
    {
        PastaDeTeste::SetUp();
        conexao.conectar(banco.parametros());
        // The row goes in before leitura is created. A read transaction that had begun earlier
        // might not see it, depending on its isolation.
        Executar(conexao, QStringLiteral("insert into EMPRESA (CODIGO, RAZAO, FANTASIA, CNPJ) values "
                                         "(1, 'Boa Vista Comércio Ltda', 'Mercadinho Boa Vista', '12.345.678/0001-95')"));
        leitura = std::make_unique<db::Transacao>(conexao, db::OpcoesTransacao::Leitura());
    }
    void TearDown() override
    {
        // The transaction was built on conexao, so it is released while the connection is still
        // open.
        leitura.reset();
        conexao.desconectar();
        PastaDeTeste::TearDown();
    }

    BancoDeTeste banco;
    db::Conexao conexao;
    std::unique_ptr<db::Transacao> leitura;
};

TEST_F(RelatorioBanco, ConsultasComoConjuntosDoRelatorio)
{
    db::ConsultaDados empresa(*leitura, QStringLiteral("select * from EMPRESA where CODIGO = :CODIGO"));
    // The parameter gets its value before abrir, which runs the query with it.
    empresa.param(QStringLiteral("CODIGO"), 1);
    empresa.abrir();
    // NUMERIC(15,2) values summed exactly, and a column read by its alias.
    db::ConsultaDados valores(*leitura, QStringLiteral("select cast(0.10 as numeric(15,2)) as VALOR from rdb$database "
                                                       "union all select cast(0.20 as numeric(15,2)) from rdb$database "
                                                       "union all select cast(1234.05 as numeric(15,2)) from rdb$database"));
    valores.abrir();

    TMotorRelatorio motor;
    motor.OferecerDados(QStringLiteral("frxDBEmpresa"), empresa);
    motor.OferecerDados(QStringLiteral("frxDBValores"), valores);
    TLayoutRelatorio l;
    l.CarregarDoTexto(R"({"bandas": [
        {"tipo": "titulo", "altura": 5, "objetos": [
          {"largura": 100, "altura": 5, "texto": "[frxDBEmpresa.\"FANTASIA\"] - [frxDBEmpresa.\"RAZAO\"]"}]},
        {"tipo": "dados", "nome": "Lista", "dados": "frxDBValores", "altura": 5, "objetos": [
          {"largura": 30, "altura": 5, "texto": "[frxDBValores.\"VALOR\"]", "formato": "#,##0.00"}]},
        {"tipo": "resumo", "altura": 5, "objetos": [
          {"largura": 30, "altura": 5, "texto": "[SUM(<frxDBValores.\"VALOR\">, Lista)]", "formato": "#,##0.00"}]}]})",
                      QStringLiteral("banco.json"));
    // Textos(0) lists the page from top to bottom: one title, one text for each row of
    // frxDBValores, then the summary. The sum is 0,10 + 0,20 + 1234,05 = 1234,35, shown as
    // 1.234,35 because the format's separators follow Brazilian use.
    const TRelatorioPreparado r = motor.Preparar(l);
    EXPECT_EQ(r.Textos(0), (QStringList{QStringLiteral("Mercadinho Boa Vista - Boa Vista Comércio Ltda"),
                                        QStringLiteral("0,10"), QStringLiteral("0,20"), QStringLiteral("1.234,05"),
                                        QStringLiteral("1.234,35")}));
    // The title reads its fields from the row empresa already stood on, and preparing the report
    // must leave it there.
    EXPECT_EQ(empresa.linhaAtual(), 0);
}

} // namespace
} // namespace kalvo::teste
