// Renders both customer lookups to PNG for a look by eye; not a test. KALVO_AMOSTRAS names the
// output folder (default: the working one).
#include "PessoasDaConsulta.h"

#include "people/consulta/tela/uConsCliForNFe.h"
#include "people/consulta/tela/uConsClientes.h"

#include <QLineEdit>
#include <QTest>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

QString Saida(const QString& nome)
{
    return qEnvironmentVariable("KALVO_AMOSTRAS", QStringLiteral(".")) + u'/' + nome;
}

class Amostras : public PessoasDaConsulta {};

TEST_F(Amostras, Consultas)
{
    lote(60);
    {
        TfrmConsCliente f(dados->Transacao(), 1);
        f.show();
        f.EscolherColuna(QStringLiteral("RAZAO"));
        EXPECT_TRUE(f.grab().save(Saida(QStringLiteral("consulta_clientes.png"))));
    }
    {
        TfrmConsCliForNFe f(dados->Transacao());
        f.show();
        QTest::keyClicks(f.edtLoc, QStringLiteral("L"));
        EXPECT_TRUE(f.grab().save(Saida(QStringLiteral("consulta_cli_for.png"))));
    }
}

} // namespace
