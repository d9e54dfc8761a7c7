/*
 * Gives the receivables' forms their common frame, labels, edits and lists, by fixing the sizes
 * passed to the shell's general form helpers. Lists are filled from option rows and then read or
 * set by code rather than by position. Text and numbers are converted by the Brazilian format
 * functions, and the message boxes sit in replaceable functions that default to the shell's.
 */
#include "people/telas/uMolduraReceber.h"

#include "base/Excecoes.h"
#include "base/TextoBR.h"
#include "people/uOpcoesReceber.h"
#include "shell/theme/fields/uCampoLista.h"
#include "shell/uDialogo.h"
#include "shell/uMolduraDeFormulario.h"
#include "data/module/uDados.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>

namespace kalvo {

TMolduraReceber MontarMolduraReceber(QDialog* form, const QString& titulo, const QString& subtitulo, int largura,
                                     int altura)
{
    const TMolduraDeFormulario m = MontarMolduraDeFormulario(form, titulo, subtitulo, largura, altura, true);
    form->setWindowTitle(titulo);
    // Filled by position, so this order has to follow the fields of TMolduraReceber.
    return {m.Corpo, m.Cabecalho, m.Rodape};
}

QLabel* RotuloReceber(QWidget* pai, const QString& texto, int x, int y, int largura)
{
    return RotuloDeFormulario(pai, texto, x, y, largura, 12, 20);
}

QLineEdit* EditReceber(QWidget* pai, const QString& nome, int x, int y, int largura)
{
    return EditDeFormulario(pai, nome, x, y, largura, 14, 30);
}

QLineEdit* EditMoeda(QWidget* pai, const QString& nome, int x, int y, int largura)
{
    QLineEdit* e = EditReceber(pai, nome, x, y, largura);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return e;
}

TCampoLista* ListaReceber(QWidget* pai, const QString& nome, int x, int y, int largura)
{
    auto* l = new TCampoLista(pai);
    l->setObjectName(nome);
    // The list is 4 pixels larger on each side than the place asked for: x 100 and width 200 give
    // x 96 and width 208, and a height of 30 becomes 38.
    l->setGeometry(x - 4, y - 4, largura + 8, 38);
    return l;
}

void EncherLista(TCampoLista* lista, const std::vector<TOpcaoLista>& opcoes, qint64 codigo)
{
    // Old items go first, so a refill does not pile up. A negative codigo skips the choosing,
    // while 0 is searched for like any other code.
    lista->SetItens({});
    for (const TOpcaoLista& o : opcoes)
        lista->AdicionarItem(o.texto, o.codigo);
    if (codigo >= 0)
        EscolherCodigo(lista, codigo);
}

qint64 CodigoDaLista(const TCampoLista* lista)
{
    const QVariant v = lista->DadoDoItem(lista->ItemIndex());
    return v.isValid() ? v.toLongLong() : 0;
}

void EscolherCodigo(TCampoLista* lista, qint64 codigo)
{
    // The first item with the code wins. When none has it the choice is cleared, after which
    // CodigoDaLista answers 0.
    for (int i = 0; i < lista->Itens().size(); ++i)
        if (lista->DadoDoItem(i).toLongLong() == codigo) {
            lista->SetItemIndex(i);
            return;
        }
    lista->SetItemIndex(-1);
}

QString TextoMoeda(Currency v) { return FormatarNumero(v, 2); }
QString TextoPerc(double v) { return FormatarNumero(v, 2); }
// Outer blanks are dropped before parsing, and a failed parse becomes zero, so a caller cannot
// tell an empty field from a typed 0.
Currency LerMoeda(const QLineEdit* e) { return TentarLerValorBR(e->text().trimmed()).value_or(Currency()); }
double LerPerc(const QLineEdit* e) { return TentarLerNumeroBR(e->text().trimmed()).value_or(0.0); }

TCaixasReceber::TCaixasReceber()
{
    aviso = [](const QString& t, const QString& x) { MostrarAviso(t, x); };
    confirmar = [](const QString& t, const QString& x) { return Confirmar(t, x); };
    // An exception goes to the application's handler when one is set; otherwise its message is
    // shown in a plain error box.
    erro = [](std::exception& e) {
        if (auto& tratador = TratadorDeExcecaoDaAplicacao())
            tratador(e);
        else
            MostrarErro(QStringLiteral("Erro"), MensagemDaExcecao(e));
    };
}

} // namespace kalvo
