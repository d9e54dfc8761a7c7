// Renders the person registry's five tabs to PNG for a look by eye; not a test. KALVO_AMOSTRAS
// names the output folder (default: the working one).
#include "PessoasDeTeste.h"

#include "data/services/uConjuntosDados.h"
#include "people/telas/uCadPessoa.h"
#include "platform/db/ConsultaDados.h"
#include "shell/theme/fields/uAbasBS.h"
#include "shell/theme/fields/uTemaDB.h"

#include <QTabWidget>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

// Gives person 41 a full set of data by plain SQL, opens the registry form on that record in edit
// mode and saves one picture for each tab. The rows go in before PessoasAbertas is called, and the
// record is found and put in edit before the form is built, so the form starts on the seeded
// values. One form serves all five pictures.
class Amostras : public PessoasNoBanco {};

TEST_F(Amostras, CadastroDePessoa)
{
    const QString pasta = qEnvironmentVariable("KALVO_AMOSTRAS", QStringLiteral("."));
    exec(QStringLiteral("insert into TABELA_PRECO (CODIGO, DESCRICAO, ATIVO) values (1, 'ATACADO', 'S')"));
    // An update adds no row, so person 41 must already be in the base; TABELA_PRECO_PESSOA points
    // at the price table inserted just above.
    exec(QStringLiteral("update PESSOA set EMPRESA = 1, TIPO = 'FÍSICA', ENDERECO = 'RUA DAS FLORES', NUMERO = '12', "
                        "BAIRRO = 'CENTRO', CEP = '20000000', CODMUN = 3304557, MUNICIPIO = 'RIO DE JANEIRO', "
                        "UF = 'RJ', ISENTO = '2', REGIME_TRIBUTARIO = 'SIMPLES', EMAIL1 = 'maria@exemplo.com.br', "
                        "CELULAR1 = '21987654321', TABELA_PRECO_PESSOA = 1 where CODIGO = 41"));
    exec(QStringLiteral("insert into PESSOA_CONTATO (CODIGO, FK_PESSOA, DATA_HORA, DATA_RETORNO, TITULO) values "
                        "(1, 41, '2026-12-10 10:30:00', '2026-12-20', 'LIGAR SOBRE O PEDIDO')"));
    exec(QStringLiteral("insert into TAM_ESPECIAL (FKCLIENTE, TAMANHO, MODELO_PREF, COR_PREF, OBSERVACAO) values "
                        "(41, '46', 'VESTIDO', 'AZUL', 'PREFERE TECIDO LEVE')"));
    db::ConsultaDados& p = TfrmCadPessoa::PessoasAbertas();
    ASSERT_TRUE(p.localizar(QStringLiteral("CODIGO"), 41));
    p.editar();
    TfrmCadPessoa f;
    f.show();
    const char* const nomes[] = {"basicos", "adicionais", "autorizados", "contatos", "especial"};
    for (int i = 0; i < 5; ++i) {
        // The tab strip and the page stack are moved separately to the same index, and pending
        // events run before the grab so that it shows the new page.
        f.abas->SetIndice(i);
        MostrarPagina(f.paginas, i);
        QApplication::processEvents();
        EXPECT_TRUE(f.grab().save(pasta + QStringLiteral("/cad_pessoa_") + QString::fromLatin1(nomes[i]) + ".png"));
    }
    f.cxSairClick();
}

} // namespace
