/*
 * Turns the text columns of one terminal row into printer settings, reading them through the
 * caller's function so that no database type is needed here. Type and model go through their own
 * lookups, the port through PortaDoTerminal, and the numbers through Numero, which swaps unusable
 * input for a default.
 */
#include "printing/service/uAjustesImpressora.h"

namespace kalvo {

namespace {
// A whole number within [minimo, maximo], else the default.
int Numero(const QString& texto, int minimo, int maximo, int padrao)
{
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    return ok && n >= minimo && n <= maximo ? n : padrao;
}
} // namespace

QString PortaDoTerminal(const QString& aPorta)
{
    const QString porta = aPorta.trimmed();
    return porta.contains(u'/') ? porta : porta.toLower();
}

TAjustesImpressora AjustesDoTerminal(const TColunaDoTerminal& aColuna)
{
    const auto coluna = [&](const char* nome) { return aColuna(QString::fromLatin1(nome)); };
    TAjustesImpressora a;
    a.Tipo = TipoImpressoraPeloCodigo(coluna("TIPOIMPRESSORA"));
    a.Modelo = ModeloPeloTexto(coluna("MODELO"));
    a.Porta = PortaDoTerminal(coluna("PORTA"));
    // A value out of range is replaced, not clamped: "30" gives 0 here, not 50.
    a.Velocidade = Numero(coluna("VELOCIDADE"), 50, 4000000, 0);
    a.Colunas = Numero(coluna("COLUNAS"), 1, 255, 42);
    a.LinhasEntreCupons = Numero(coluna("LINHAS_ENTRE_CUPOM"), 0, 255, 5);
    a.EspacoEntreLinhas = Numero(coluna("ESPACO_ENTRE_LINHAS"), 0, 255, 0);
    a.KeyCode1 = Numero(coluna("L1"), 0, 255, 32);
    a.KeyCode2 = Numero(coluna("L2"), 0, 255, 32);
    a.FatorX = Numero(coluna("L3"), 0, 255, 1);
    a.FatorY = Numero(coluna("L4"), 0, 255, 1);
    return a;
}

} // namespace kalvo
