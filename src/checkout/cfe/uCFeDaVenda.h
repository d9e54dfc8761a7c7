#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

// The CF-e of a sale, filled in the SAT component from the sale's fiscal record, its item rows
// and its payment lines, and handed to the equipment.
namespace kalvo {

class TKvSAT;

// What the build shows; unset, nothing is shown.
struct TChamadasDoCFe {
    std::function<void(const QString& titulo, const QString& texto)> MostrarInfo;
    std::function<void(const QString& texto, int porcento)> MostrarProgresso;
};

// Writes the sale's fiscal record and rows again (unless the caller has just written them) and
// fills the component's CF-e from them; false, after "Nada encontrado", when the record has no
// item. A failure of the build raises "Erro ao processar pagamentos: " and its text.
bool MontarCFe(TKvSAT& sat, qint64 venda, const TChamadasDoCFe& ch = {}, bool registroPreparado = false);

// Sends the CF-e held in the component; the answer stays in the component. A failed exchange
// raises with the device's error code and message.
void EnviarCFe(TKvSAT& sat);

} // namespace kalvo
