/*
 * Turns an exception that escapes a Qt event into log entries and a dialog, with a separate route
 * for failures of the start-up. TAplicacao::notify catches the exception and passes it to the
 * virtual AoFalharNoEvento, which gives it to the one hook held in this unit or, while none is
 * installed, only logs it. The hook drops EAbort, settles the text, logs it and then picks the
 * dialog by the exception's type and wording. A slot that catches its own failure joins the same
 * route through TratarFalha.
 */
#include "shell/uGanchoErro.h"

#include "base/Excecoes.h"
#include "platform/db/ErroBanco.h"
#include "shell/theme/base/uLogTema.h"
#include "shell/uDialogo.h"
#include "log/uLogOperacao.h"
#include "shell/uRelatorioExcecao.h"

#include <cstdio>
#include <functional>
#include <ios>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <typeinfo>
#include <variant>

namespace kalvo {

namespace {

// Null until InstalarGanchoErro runs, so AoFalharNoEvento tests it before use.
std::unique_ptr<TGanchoErro> gancho;

// Not an exception of ours: a C++ failure that carries no operator text.
class EFalhaDesconhecida : public std::exception {
public:
    const char* what() const noexcept override { return ""; }
};

} // namespace

void InstalarGanchoErro()
{
    if (!gancho)
        gancho = std::make_unique<TGanchoErro>();
}

TGanchoErro* GanchoErro()
{
    return gancho.get();
}

bool EhFalhaTecnica(const std::exception& erro)
{
    // By type: what the engine, the streams, the system and the runtime raise.
    if (dynamic_cast<const db::ErroBanco*>(&erro) || dynamic_cast<const db::ErroUsoBanco*>(&erro)
        || dynamic_cast<const std::bad_alloc*>(&erro) || dynamic_cast<const std::ios_base::failure*>(&erro)
        || dynamic_cast<const std::system_error*>(&erro) || dynamic_cast<const std::bad_cast*>(&erro)
        || dynamic_cast<const std::bad_typeid*>(&erro) || dynamic_cast<const std::bad_variant_access*>(&erro)
        || dynamic_cast<const std::bad_optional_access*>(&erro)
        || dynamic_cast<const std::bad_function_call*>(&erro) || dynamic_cast<const std::out_of_range*>(&erro)
        || dynamic_cast<const std::length_error*>(&erro) || dynamic_cast<const EFalhaDesconhecida*>(&erro))
        return true;
    // By name, for classes of other libraries.
    const QString nome = NomeDaClasse(erro).toLower();
    // These parts must be in lower case because the name was lowered first: a class EConvertError
    // becomes "econverterror" and matches "convert".
    for (const char* parte : {"database", "access", "convert", "stream", "outofmemory", "oserror", "inout",
                              "intf", "externa", "privilege", "variant"})
        if (nome.contains(QLatin1String(parte)))
            return true;
    return nome.startsWith(QLatin1String("efd"));
}

bool PareceRecusa(const QString& texto)
{
    // The match is exact on accents, so phrases are listed with and without them. A stem such as
    // "obrigat" covers both "obrigatório" and "obrigatória". New entries must be in lower case,
    // like the text they are compared with.
    static const char* const partes[] = {
        "não pode", "nao pode", "não é poss", "nao e poss", "não permit", "nao permit", "já foi", "ja foi",
        "já está", "ja esta", "já existe", "ja existe", "somente", "apenas", "informe", "selecione",
        "digite", "preencha", "obrigat", "necessário", "necessario", "existe parcela", "existem "};
    const QString t = texto.toLower();
    for (const char* parte : partes)
        if (t.contains(QString::fromUtf8(parte)))
            return true;
    return false;
}

void TGanchoErro::AoFalhar(QObject*, const std::exception& erro)
{
    // Must stay ahead of the logging, or a deliberate abort would leave a log entry and open a
    // dialog.
    if (dynamic_cast<const EAbort*>(&erro))
        return;
    const QString classe = NomeDaClasse(erro);
    QString texto = MensagemDaExcecao(erro).trimmed();
    if (texto.isEmpty())
        texto = QStringLiteral("Ocorreu uma falha sem descrição (") + classe + QStringLiteral(").");
    try {
        LogTema(2, QStringLiteral("Sistema"), QStringLiteral("excecao nao tratada"), classe + QStringLiteral(": ") + texto);
        ErroTema(QStringLiteral("gancho"), erro);
    } catch (...) {
        // Logging must not hide the dialog.
    }
    // The type outranks the wording: a database error that says "já existe" is still a "Falha". A
    // std::runtime_error with "Informe o cliente" is not technical and contains "informe", so it
    // becomes "Não permitido".
    if (EhFalhaTecnica(erro) || !PareceRecusa(texto))
        MostrarErro(QStringLiteral("Falha"), texto);
    else
        MostrarAviso(QStringLiteral("Não permitido"), texto);
}

int FalhaNaPartida(const std::exception& erro) noexcept
{
    // The function is noexcept, so an exception leaving this block would end the process before
    // the exit code is returned.
    try {
        const QString texto = MensagemDaExcecao(erro).trimmed();
        LogErro(QStringLiteral("Sistema"), QStringLiteral("falha na partida"),
                NomeDaClasse(erro) + QStringLiteral(": ") + texto);
        RegistrarExcecao(QStringLiteral("partida"), erro);
        std::fprintf(stderr, "Kalvo: %s\n", texto.toLocal8Bit().constData());
        // A dialog needs a QApplication. If the failure came before one existed, the log and the
        // standard error are the only output.
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            MostrarErro(QStringLiteral("Falha"), texto.isEmpty() ? QStringLiteral("O sistema não conseguiu iniciar.") : texto);
    } catch (...) {
    }
    return 1;
}

TAplicacao::TAplicacao(int& argc, char** argv) : QApplication(argc, argv) {}

bool TAplicacao::notify(QObject* receptor, QEvent* evento)
{
    try {
        return QApplication::notify(receptor, evento);
    } catch (const std::exception& erro) {
        // The handler is virtual and opens a dialog, so it can throw too; that second failure
        // stops here instead of crossing Qt's frames.
        try {
            AoFalharNoEvento(receptor, erro);
        } catch (...) {
        }
    } catch (...) {
        try {
            AoFalharNoEvento(receptor, EFalhaDesconhecida());
        } catch (...) {
        }
    }
    return false;
}

bool TAplicacao::TratarFalha(QObject* receptor, const std::exception& erro)
{
    auto* aplicacao = qobject_cast<TAplicacao*>(QCoreApplication::instance());
    if (!aplicacao)
        return false;
    try {
        aplicacao->AoFalharNoEvento(receptor, erro);
    } catch (...) {
    }
    // True means the failure was taken over, even if the handler itself threw; NoHandler rethrows
    // only on false.
    return true;
}

void TAplicacao::AoFalharNoEvento(QObject* receptor, const std::exception& erro)
{
    if (gancho)
        gancho->AoFalhar(receptor, erro);
    else
        LogErro(QStringLiteral("Sistema"), QStringLiteral("falha antes do gancho de erros"),
                DetalheDaExcecao(erro));
}

} // namespace kalvo
