/*
 * Writes one log line for an exception: its class and message, the place that asked for the
 * report, the active window and field, and the program's own stack frames. RegistrarExcecao
 * gathers these parts from EnderecoNoModulo, ContextoDaTela and PilhaDoModulo. Addresses are
 * reduced to offsets from the load address of their image, and frames of the system's or Qt's
 * shared libraries are left out.
 */
#include "shell/uRelatorioExcecao.h"

#include "base/Excecoes.h"
#include "log/uLogOperacao.h"

#include <QApplication>
#include <QWidget>

#include <cxxabi.h>
#include <dlfcn.h>
#include <link.h>
#include <execinfo.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <typeinfo>

namespace kalvo {

// Appears in the report as "montando=" while it is not empty.
QString TelaEmMontagem;

namespace {

QString SemNamespace(const QString& nome)
{
    // For "kalvo::TFormMensagem" the last "::" is at 5, so the name starts at 7. A name without a
    // namespace comes back whole.
    const int fim = nome.lastIndexOf(QLatin1String("::"));
    return fim < 0 ? nome : nome.mid(fim + 2);
}

// Load address of the main program's image.
const void* BaseDoExecutavel()
{
    static const void* base = [] {
        const void* primeira = nullptr;
        // The first object listed is the main program.
        dl_iterate_phdr([](dl_phdr_info* info, size_t, void* dado) {
            // The first segment's address lies inside the image; dladdr turns it into the same
            // kind of base that BaseDoModulo gets, so the two can be compared.
            Dl_info d{};
            if (info->dlpi_phnum > 0
                && dladdr(reinterpret_cast<void*>(info->dlpi_addr + info->dlpi_phdr[0].p_vaddr), &d))
                *static_cast<const void**>(dado) = d.dli_fbase;
            // A non-zero result ends the walk after the first object.
            return 1;
        }, &primeira);
        return primeira;
    }();
    return base;
}

// Load address of the program's image that holds the address, or null outside the program:
// the executable, or one of our own libraries when the development build makes them shared.
const char* BaseDoModulo(const void* endereco)
{
    Dl_info info{};
    if (!endereco || !dladdr(endereco, &info) || !info.dli_fbase)
        return nullptr;
    if (info.dli_fbase == BaseDoExecutavel())
        return static_cast<const char*>(info.dli_fbase);
    const char* nome = info.dli_fname ? std::strrchr(info.dli_fname, '/') : nullptr;
    nome = nome ? nome + 1 : info.dli_fname;
    // The 9 is the length of the prefix; change both together.
    if (nome && std::strncmp(nome, "libkalvo_", 9) == 0)
        return static_cast<const char*>(info.dli_fbase);
    return nullptr;
}

bool NoModulo(const void* endereco)
{
    const char* base = BaseDoModulo(endereco);
    return base && static_cast<const char*>(endereco) > base;
}

QString NomeDaClasseDoWidget(const QObject* o)
{
    return SemNamespace(QString::fromLatin1(o->metaObject()->className()));
}

} // namespace

QString EnderecoNoModulo(const void* endereco)
{
    const char* base = BaseDoModulo(endereco);
    // An address 0x401234 in an image loaded at 0x400000 is written with offset 1234. Outside the
    // program only the raw address is given.
    if (base && static_cast<const char*>(endereco) > base)
        return QString::asprintf("%p (offset %llx)", endereco,
                                 static_cast<unsigned long long>(static_cast<const char*>(endereco) - base));
    return QString::asprintf("%p", endereco);
}

QString PilhaDoModulo(int maximo)
{
    // Up to 128 raw frames are read, while maximo limits only those kept, so library frames in
    // between do not use up the quota.
    void* quadros[128];
    const int n = backtrace(quadros, 128);
    QStringList lista;
    // Frame 0 is this function itself.
    for (int i = 1; i < n && lista.size() < maximo; ++i)
        if (NoModulo(quadros[i]))
            lista.append(QString::number(
                static_cast<qulonglong>(static_cast<const char*>(quadros[i]) - BaseDoModulo(quadros[i])), 16));
    return lista.join(QLatin1Char(','));
}

QString ContextoDaTela()
{
    QString texto = QStringLiteral("tela=");
    // The active window exists only with a QApplication; under a plain QCoreApplication, or none,
    // both window and field are written as "-".
    const QWidget* tela = qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::activeWindow() : nullptr;
    texto += tela ? NomeDaClasseDoWidget(tela) : QStringLiteral("-");
    texto += QStringLiteral(" campo=");
    const QWidget* campo = tela ? QApplication::focusWidget() : nullptr;
    if (campo)
        texto += campo->objectName() + QStringLiteral(" (") + NomeDaClasseDoWidget(campo) + QLatin1Char(')');
    else
        texto += QLatin1Char('-');
    if (!TelaEmMontagem.isEmpty())
        texto += QStringLiteral(" montando=") + TelaEmMontagem;
    return texto;
}

void RegistrarExcecao(const QString& contexto, const std::exception& erro) noexcept
{
    try {
        // Where the report was asked: the return address of this call.
        const void* endereco = __builtin_extract_return_addr(__builtin_return_address(0));
        const QString detalhe = NomeDaClasse(erro) + QStringLiteral(": ")
                                + MensagemDaExcecao(erro).trimmed() + QStringLiteral(" | em ")
                                + EnderecoNoModulo(endereco) + QStringLiteral(" | ") + ContextoDaTela()
                                + QStringLiteral(" | pilha: ") + PilhaDoModulo(24);
        LogErro(QStringLiteral("Excecoes"), contexto, detalhe);
    } catch (...) {
        // The report must never add a failure of its own.
    }
}

} // namespace kalvo
