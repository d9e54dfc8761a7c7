#pragma once

// The table of items of the A4 DANFE layouts: its columns, each item as a row of wrapped
// cells, the header of the columns and the grid between them.

#include <QString>
#include <QStringList>

#include <vector>

namespace kalvo {
class TKvNFeDANFEClass;
namespace nfe {
class TNFe;
}
} // namespace kalvo

namespace kalvo::danfe {

class TFolha;

enum class TModeloTabela { Completo, Simplificado };

struct TLinhaItem {
    std::vector<QStringList> celulas; // one per column
    double altura = 0;                // mm
};

class TTabelaItens {
public:
    TTabelaItens(const TKvNFeDANFEClass& danfe, const nfe::TNFe& nota, double largura,
                 TModeloTabela modelo = TModeloTabela::Completo);

    std::vector<TLinhaItem> Linhas() const;
    // The header of the columns at (x, y); its height.
    double Cabecalho(TFolha& f, double x, double y) const;
    void Desenhar(TFolha& f, double x, double y, const TLinhaItem& linha) const;
    // The frame from the header's top down to `fundo`, and the lines between the columns.
    void Grade(TFolha& f, double x, double topo, double fundo) const;
    // Keeps in `linha` what fits in `altura` and gives back the rest.
    TLinhaItem Dividir(TLinhaItem& linha, double altura) const;
    // Draws rows from `proxima` down to `fim`, moving `y`; a row taller than a whole page goes
    // in pieces. Gives back the first row not drawn whole.
    size_t Preencher(TFolha& f, double x, double& y, double fim, std::vector<TLinhaItem>& linhas,
                     size_t proxima) const;

private:
    struct TColuna {
        QString objeto;
        QString rotulo;
        double largura;
        int alinhamento; // TAlinhamentoTexto
    };
    QStringList Celula(int item, const QString& objeto) const;
    double Altura(size_t linhas) const;

    const TKvNFeDANFEClass& r;
    const nfe::TNFe& n;
    std::vector<TColuna> colunas;
};

} // namespace kalvo::danfe
