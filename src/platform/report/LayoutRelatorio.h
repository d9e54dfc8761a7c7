#pragma once

#include "base/Excecoes.h"
#include "platform/report/CodigoDeBarras.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// Our report layouts: a page, its bands and their objects, read from a JSON file of the
// program folder's "Relatorio". Positions and sizes are in millimetres, a band's objects
// relative to the band. The file:
//   {"nome": ..., "pagina": {"papel": "A4" | "meia" | "bobina80", "largura" (roll only),
//                            "margens": [esquerda, direita, topo, base], "copias"},
//    label stock: "papel": "etiqueta" with "largura", "altura", "colunas" (labels across) and
//    "espacoColunas" (the gap between them); a master data band then fills the labels of a
//    row one after the other,
//    "bandas": [{"tipo": "titulo" | "cabecalho" | "dados" | "resumo" | "rodape", "nome",
//                "dados" (master data: the dataset), "altura", "objetos": [...],
//                "cabecalho" / "rodape" (master data: {"altura", "objetos"})}]}
// An object: {"tipo": "texto" | "linha" | "retangulo" | "imagem" | "barras", "nome", "x", "y", "largura",
//   "altura", "texto", "formato", "alinhamento": "esquerda" | "centro" | "direita",
//   "fonte": {"nome", "tamanho", "negrito", "italico"}, "quebrar", "bordas": "cima,baixo,
//   esquerda,direita" or "todas", "espessura", "campo" ("frxDBEmpresa.LOGOMARCA"), "arquivo",
//   barcode: "texto" gives the data, "simbologia": "ean13" | "code39" | "code128" | "code128c" |
//   "produto", "legenda" (the data printed under the bars, in "fonte")}.
// Unknown keys are refused, so a misspelt one is not silently ignored.
namespace kalvo {

// A layout that cannot be read or prepared: the text names the file and the object.
class ERelatorio : public Exception {
public:
    using Exception::Exception;
};

enum class TPapelLayout { A4, MeiaFolha, Bobina80, Etiqueta };

struct TPaginaLayout {
    TPapelLayout papel = TPapelLayout::A4;
    double largura = 210; // the roll: the paper's width
    double altura = 297;  // 0 on the roll: as tall as the content
    double margemEsquerda = 10, margemDireita = 10, margemTopo = 10, margemBase = 10;
    int copias = 1;
    // Label stock: labels across a row and the gap between them.
    int colunas = 1;
    double espacoColunas = 0;
};

struct TFonteLayout {
    QString familia = QStringLiteral("Noto Sans"); // already mapped to an installed font
    double tamanho = 9;                            // points
    bool negrito = false;
    bool italico = false;
};

enum class TTipoObjeto { Texto, Linha, Retangulo, Imagem, CodigoBarras };
enum class TAlinhamentoTexto { Esquerda, Centro, Direita };
// The Qt text flags of an alignment: the same for measuring and for drawing.
int BandeirasDoTexto(TAlinhamentoTexto aAlinhamento, bool aQuebrar);

struct TObjetoLayout {
    TTipoObjeto tipo = TTipoObjeto::Texto;
    QString nome;
    double x = 0, y = 0, largura = 0, altura = 0;
    // Text: literal text with [expressions] (fields <dataset."FIELD">, variables, SUM, COUNT,
    // Page#, TotalPages#), each value written with `formato`.
    QString texto;
    QString formato;
    TAlinhamentoTexto alinhamento = TAlinhamentoTexto::Esquerda;
    TFonteLayout fonte;
    bool quebrar = false; // word wrap; the band grows to fit
    // Frame lines of a text; a rectangle has all four, a line goes from (x, y) to
    // (x + largura, y + altura).
    bool bordaCima = false, bordaBaixo = false, bordaEsquerda = false, bordaDireita = false;
    double espessura = 0.2;
    // Image: a picture field ("frxDBEmpresa.LOGOMARCA") or a file of the program folder.
    QString campoImagem;
    QString arquivoImagem;
    // Barcode: the symbology, or none for a product's code (SimbologiaDoProduto decides per
    // value); the legend under the bars.
    std::optional<TSimbologia> simbologia;
    bool legenda = false;
};

enum class TTipoBanda { Titulo, Cabecalho, Dados, Resumo, Rodape };

struct TBandaLayout {
    TTipoBanda tipo = TTipoBanda::Titulo;
    QString nome;
    QString dados; // master data: the dataset it runs over
    double altura = 0;
    std::vector<TObjetoLayout> objetos;
    // Master data only: printed before the first row (again on each new page) and after the
    // last; neither when the dataset has no rows.
    std::vector<TBandaLayout> cabecalho;
    std::vector<TBandaLayout> rodape;
};

class TLayoutRelatorio {
public:
    // The file it came from (named in every error) and its name.
    QString arquivo;
    QString nome;
    TPaginaLayout pagina;
    // In printing order; page headers go to the top of every page and page footers to the
    // bottom (on the roll, after everything else).
    std::vector<TBandaLayout> bandas;

    bool Carregado() const { return !bandas.empty(); }
    void Limpar();

    // Throws ERelatorio naming the file (and the object, when one is at fault).
    void CarregarDoArquivo(const QString& caminho);
    void CarregarDoTexto(const QByteArray& json, const QString& arquivo);

    // Objects and bands by name, without case; nullptr when there is none.
    TObjetoLayout* Objeto(const QString& nome);
    const TBandaLayout* Banda(const QString& nome) const;
};

// "Segoe UI", "Consolas" and "Lucida Console" are the designers' fonts; the installed ones stand in for them.
QString FonteInstalada(const QString& familia);

} // namespace kalvo
