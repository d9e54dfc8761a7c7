#pragma once

#include <QApplication>
#include <QString>

#include <exception>

// The last handler of failures that escape an event: EAbort is silent, anything else is
// logged with its report and shown, as a refusal ("Não permitido") or a failure ("Falha").
namespace kalvo {

class TGanchoErro {
public:
    // sender: the object whose event failed (may be nullptr).
    void AoFalhar(QObject* sender, const std::exception& erro);
};

// Creates the hook once; until then TAplicacao lets failures through.
void InstalarGanchoErro();
// The installed hook, nullptr before InstalarGanchoErro.
TGanchoErro* GanchoErro();

// Failures of the machine rather than of the operator: database engine, input/output,
// conversion, memory, system calls and the like.
bool EhFalhaTecnica(const std::exception& erro);
// Whether the text reads like a refusal of the operator's request ("informe", "não pode" ...).
bool PareceRecusa(const QString& texto);

// A failure that escaped the start-up: logged ("Sistema" and the report), written to the
// standard error and, when an application object exists, shown. Returns the exit code, 1.
int FalhaNaPartida(const std::exception& erro) noexcept;

// The application object of the program: a failure escaping an event handler reaches the
// installed hook here instead of ending the program.
class TAplicacao : public QApplication {
    Q_OBJECT
public:
    TAplicacao(int& argc, char** argv);
    bool notify(QObject* receptor, QEvent* evento) override;
    // For a handler that Qt calls itself (a slot): the failure goes where notify would take it,
    // without crossing Qt's frames, which free nothing of theirs for an exception. False when the
    // program's application object is not a TAplicacao (the caller lets the failure go on).
    static bool TratarFalha(QObject* receptor, const std::exception& erro);

protected:
    // Where a failure caught in notify goes; by default the installed hook.
    virtual void AoFalharNoEvento(QObject* receptor, const std::exception& erro);
};

} // namespace kalvo
