#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

// The label forms' rules that need no screen: template files, the built-in layouts, the lot
// validity check and the settings kept in Position.ini.
namespace kalvo {

// The template list of the first form, in its order.
const QStringList& ModelosDeEtiqueta();
// Our layout of a template item: its text without blanks ("Etiqueta 21" is
// "Relatorio/Etiqueta21.json"); the preview variant ends in "P".
QString LayoutDoModelo(const QString& item, bool previa = false);

// The second form's list "Tamanho / tipo".
const QStringList& TamanhosDeEtiqueta();
// The built-in layout of a size and a column count; nullopt prints nothing ("25x40 Gondola"
// in two columns).
std::optional<QString> LayoutEmbutido(const QString& tamanho, int colunas);

// The live check of the lot validity typed.
enum class TNivelValidade { Info, Erro, Aviso, Sucesso };
struct TValidadeLote {
    QString texto;
    TNivelValidade nivel = TNivelValidade::Info;
    bool aceita = false;
    QDate data;
};
// Eight digits are ddmmyyyy; otherwise dd/mm/yyyy.
TValidadeLote ChecarValidadeDoLote(const QString& digitado, const QDate& hoje);

// Position.ini [Etiquetas] of the first form; list indexes already checked against the lists.
struct TPosicaoEtiquetas {
    int modelo = 0;     // -1: the list is empty
    int impressora = 0; // -1: the list is empty
    int tipoBusca = 0;
    bool visualizar = false;
    int quantidade = 1;
};
TPosicaoEtiquetas LerPosicaoEtiquetas(const QString& arquivo, int modelos, int impressoras);
void GravarPosicaoEtiquetas(const QString& arquivo, const TPosicaoEtiquetas& p);
// Beside the executable.
QString ArquivoDePosicao();

} // namespace kalvo
