// Charges one card payment through the TEF component and then waits to be killed, standing for
// a register that loses power between the approval and the confirmation.
// Usage: kalvo_tef_queda <program folder> <payment row code> [confirmar]
// With "confirmar" it also confirms the sale (for a library that dies inside the confirmation).
#include "base/Programa.h"
#include "payments/tef/KvTEFAPI.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    kalvo::DefinirPastaDoPrograma(QString::fromLocal8Bit(argv[1]));
    kalvo::TKvTEFAPI tef;
    tef.TratamentoTransacaoInicializacao = kalvo::tefopiNenhum;
    try {
        tef.DefinirModelo(kalvo::tefApiPayGoWeb);
        tef.Inicializar();
        const bool ok = tef.EfetuarPagamento(QString::fromLocal8Bit(argv[2]), kalvo::Currency::FromInt(25),
                                             kalvo::tefmpCartao, kalvo::teftcCredito, kalvo::tefmfAVista, 1);
        std::printf("%s\n", ok ? "aprovada" : "recusada");
        std::fflush(stdout);
        if (argc > 3 && QByteArray(argv[3]) == "confirmar")
            tef.FinalizarTransacoesPendentes(kalvo::tefstsSucessoAutomatico);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    for (;;)
        pause();
}
