#pragma once

#include "base/Currency.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// A product's packagings: the checks and the write of the registry form, the unique auxiliary
// code, the activation, and the label layouts of their own folder. No widgets.
namespace kalvo {

class TDados;
struct TRelatorioPreparado;
namespace db {
class Transacao;
}

// The trimmed text with "," read as the decimal point, invariant; nullopt when unreadable
// ("1.234,56" among them: no thousands separator is taken).
std::optional<double> LerNumeroEmbalagem(const QString& texto);

// Ten random decimal digits (a leading 0 possible).
using TSorteioAuxiliar = std::function<QString()>;
QString SortearAuxiliar();
// A code no packaging has (trimmed and in upper case, as the till compares), at most 5000
// draws; then "Não foi possível gerar um código auxiliar único.".
QString GerarAuxiliarUnico(db::Transacao& tr, const TSorteioAuxiliar& sortear);

// What the form holds when F2 is pressed.
struct TEmbalagemDigitada {
    QString codigo;
    QString embalagem;
    QString uniMedida;
    QString auxiliar;
    QString quantidade;
    QString preco;
    int produto = 0; // 0: none chosen
    int empresa = 0;
    bool eanTributavel = false;
    bool editando = false;
};

// A refusal: the warning's title and text, and the field it points at.
struct TRecusaEmbalagem {
    QString titulo;
    QString texto;
    QString campo; // "codigo", "embalagem", "produto", "empresa", "quantidade", "preco", "auxiliar"
};

struct TGravacaoEmbalagem {
    std::optional<TRecusaEmbalagem> recusa;
    qint64 codigo = 0; // the code written
    QString auxiliar;  // the auxiliary code written (generated when it was empty)
    QString sucesso;   // "Embalagem salva com sucesso." or "... atualizada ..."
};

// The checks in the form's order, then the insert (ATIVO "S") or the update (ATIVO kept),
// committed. An unreadable number or no unique code throws, and nothing is written; a database
// failure rolls back and throws.
TGravacaoEmbalagem GravarEmbalagem(TDados& dados, TEmbalagemDigitada e, const TSorteioAuxiliar& sortear);

// "S" or "N", committed; a failure rolls back and throws.
void MudarSituacaoEmbalagem(TDados& dados, qint64 codigo, bool ativo);

// The packaging list's select: every company's packagings of the product, or one company's.
QString SqlListaEmbalagens(bool porEmpresa);

// The label layouts: the folder "Etiquetas_emb" of the program folder.
QString PastaEtiquetasEmbalagem();
// Creates the folder and "Etiqueta_Padrao.json" when missing; gives the default's path.
QString GarantirLayoutPadraoEmbalagem(const QString& pasta);
// The layouts' file names in the sorted order of their paths.
QStringList LayoutsDeEmbalagem(const QString& pasta);
// The file of a new layout: a copy of the default when it does not exist, an existing one as it
// is. A name holding "/", "\" or ".." raises "Nome de layout inválido.".
QString NovoLayoutDeEmbalagem(const QString& pasta, const QString& nome);

// One packaging's label data, as the layouts name them.
struct TEtiquetaEmbalagem {
    qint64 codigo = 0;
    QString embalagem, uniMedida, auxiliar, produto, empresa;
    double quantidade = 0;
    Currency preco;
};
// Nothing when the packaging is not found.
std::optional<TEtiquetaEmbalagem> LerEtiquetaEmbalagem(db::Transacao& tr, qint64 codigo);
// The layout filled with the packaging: its fields named bare ([AUXILIAR], [PRODUTO] ...).
TRelatorioPreparado PrepararEtiquetaEmbalagem(const QString& layout, const TEtiquetaEmbalagem& e);

} // namespace kalvo
