#pragma once

#include "base/Excecoes.h"

#include <QString>

#include <exception>

// The exception report: one ERRO line in the area "Excecoes" with the failure, where it was
// caught, the screen in front and the program's part of the stack. Main thread only.
namespace kalvo {

// The name of a heavy screen while it is being built ("Forma de Pagamento"), written into
// every report; empty otherwise.
extern QString TelaEmMontagem;

// Sets TelaEmMontagem for its lifetime and clears it on the way out, also when building fails.
class TMontandoTela {
public:
    explicit TMontandoTela(const QString& tela) { TelaEmMontagem = tela; }
    ~TMontandoTela() { TelaEmMontagem.clear(); }
    TMontandoTela(const TMontandoTela&) = delete;
    TMontandoTela& operator=(const TMontandoTela&) = delete;
};

// Writes the report line; never throws.
void RegistrarExcecao(const QString& contexto, const std::exception& erro) noexcept;

// "%p (offset %x)" for an address inside the program's image (the executable, or one of our
// shared libraries in a development build: the offset is from the image holding it), else "%p".
QString EnderecoNoModulo(const void* endereco);
// Up to maximo return addresses of the current stack that lie inside the program's images,
// as hexadecimal offsets from the load address of each one's image, comma-separated.
QString PilhaDoModulo(int maximo);
// "tela=<active window's class> campo=<focused control's name> (<its class>)", "-" for
// either when there is none, and " montando=<TelaEmMontagem>" when set.
QString ContextoDaTela();

} // namespace kalvo
