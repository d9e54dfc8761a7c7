#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace kalvo {

// What this computer's settings page shows and stores, and the rules of its buttons, as data
// and small routines that need no display.

enum TTipoOpcaoComputador {
    tocMarca,      // check box: "S" ticked, "N" not
    tocTexto,      // what is typed
    tocLista,      // one of the items of ListaDaColuna
    tocPorta,      // text, with the port pick list
    tocImpressora, // text, with the printer pick list
    tocBiblioteca  // text, with the file chooser of the SAT library
};

// One option row of the page: where it is, what it shows and the column behind it.
struct TOpcaoDoComputador {
    const char* Aba;
    const char* Cartao;
    const char* Titulo;
    const char* Fonte;  // "dsTerminal", "dsEmpresa" or "dsParametros"
    const char* Coluna;
    TTipoOpcaoComputador Tipo;
    const char* Dica;
};

// The tabs in order, and every option row in page order.
const QStringList& AbasDoComputador();
const std::vector<TOpcaoDoComputador>& OpcoesDoComputador();

// The items of a list and the values they store, side by side (a value equal to its item
// when the list has no codes of its own). Empty for a column without a list.
struct TListaDoComputador {
    QStringList Itens;
    QStringList Valores;
};
TListaDoComputador ListaDaColuna(const QString& aColuna);

// The selected computer is this one: both names trimmed, letter case aside.
bool EhEsteComputador(const QString& aEscolhido, const QString& aEste);

struct TBotoesDoComputador {
    bool Testar = false;  // "Testar o TEF", "Testar o SAT"
    bool Instalar = false; // "Instalar neste computador"
    bool Excluir = false;
};
TBotoesDoComputador BotoesDoComputador(const QString& aEscolhido, const QString& aEste, bool aPode);

// Why a TEF or SAT test may not run now; empty when it may.
QString RecusaDoTeste(const QString& aEscolhido, const QString& aEste, bool aTerminalAlterado);

// The port pick list: the serial ports sorted, "LPT1" to "LPT3", then "RAW:" and each queue.
QStringList EntradasDePorta(QStringList aSeriais, const QStringList& aFilas);
// The refusal of a chosen text longer than the column; empty when it fits (0: no limit).
QString RecusaDoTamanho(const QString& aValor, int aTamanho);

// Read-only note of the page without its permission.
QString TextoSomenteLeitura();

// The colour of the certificate line, as RGB.
struct TCorRGB {
    int R = 0;
    int G = 0;
    int B = 0;
    bool operator==(const TCorRGB&) const = default;
};
// 0 fine (green), 1 warning (amber), anything else missing or expired (red).
TCorRGB CorDaGravidade(int aGravidade);
TCorRGB CorDeOutroComputador();
QString CertificadoDeOutroComputador(const QString& aEste);

} // namespace kalvo
