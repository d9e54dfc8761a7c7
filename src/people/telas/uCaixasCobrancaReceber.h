#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace kalvo {

// The boxes of the browser's billing actions (boletos, the overdue notice), replaceable by
// tests; the shell's by default.
struct TCaixasCobrancaReceber {
    enum TTipo { tcAviso, tcErro, tcSucesso };
    std::function<void(TTipo tipo, const QString& titulo, const QString& texto, const QStringList& detalhes)> mensagem;
    std::function<bool(const QString& titulo, const QString& texto)> confirmar;
    std::function<bool(const QString& titulo, const QString& pergunta, QString& valor)> pedirTexto;
    TCaixasCobrancaReceber();
};
TCaixasCobrancaReceber& CaixasCobrancaReceber();

// The action's button stays disabled while the action runs, so a second key press cannot start
// it again; it gets its state back after.
class TAcaoEmCurso {
public:
    explicit TAcaoEmCurso(QWidget* botao);
    ~TAcaoEmCurso();
    TAcaoEmCurso(const TAcaoEmCurso&) = delete;
    TAcaoEmCurso& operator=(const TAcaoEmCurso&) = delete;

private:
    QPointer<QWidget> FBotao;
    bool FAntes;
};

} // namespace kalvo
