// A register that charges a card line through the TEF window and then loses power (the test
// kills it) before the sale's confirmation.
// Usage: payments_tef_queda_janela <program folder> <payment row code> [finalizada]
// With "finalizada" the sale record is finished before the power goes.
#include "FrmTefDeTeste.h"
#include "base/Programa.h"
#include "platform/db/Consulta.h"

#include <QApplication>

#include <cstdio>
#include <unistd.h>

using namespace kalvo;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    DefinirPastaDoPrograma(QString::fromLocal8Bit(argv[1]));
    TGanchosDados g;
    g.TemInternet = [] { return true; };
    g.Encerrar = [] {};
    g.Dialogos.MostrarErro = [](const QString&, const QString& x) { std::fprintf(stderr, "%s\n", qPrintable(x)); };
    TDados dados(g);
    Dados = &dados;
    dados.DataModuleCreate();
    if (dados.vFechaPrograma)
        return 1;
    dados.idEmpresa = 1;
    CriarDMImpressao();
    teste::LigarTefComoOPrograma();
    if (!dados.InicializaTef())
        return 1;
    const int codigo = QByteArray(argv[2]).toInt();
    if (!FrmTef->AdicionarPagamento("03", 1, 1, Currency::FromInt(25), {}, {}, codigo))
        return 1;
    if (argc > 3 && QByteArray(argv[3]) == "finalizada") {
        db::Transacao tr(dados.Conexao(), db::OpcoesTransacao::Gravacao());
        tr.iniciar();
        db::Consulta q(tr, QStringLiteral("update VENDAS_MASTER set SITUACAO = 'F' where CODIGO = "
                                          "(select VENDAS_MASTER from VENDAS_FPG where CODIGO = :C)"));
        q.param(QStringLiteral("C"), codigo);
        q.executar();
        tr.commit();
    }
    std::printf("aprovada\n");
    std::fflush(stdout);
    for (;;)
        pause();
}
