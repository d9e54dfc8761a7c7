#pragma once

// The rules by which the company's stored fiscal settings become the NF-e engine's: pure
// functions over the stored texts, so each is a table without a database.

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace kalvo {

enum class TKvTipoAmbiente : std::uint8_t;
enum class TSSLType : std::uint8_t;
class TWebServicesConf;

// AMBIENTE: 1 is homologation, anything else (blank too) production.
TKvTipoAmbiente AmbienteDoParametro(const QString& aValor);

// AGUARDAR and INTERVALO: above 999 milliseconds, up to 999 seconds. Blank or not a number
// gives nothing (the engine keeps its value).
std::optional<std::uint32_t> MilissegundosDoParametro(const QString& aValor);

// The web services' settings the stored parameters give: UF, AMBIENTE, VISUALIZAR, SALVARSOAP,
// AJUSTARAUTO, AGUARDAR, TENTATIVAS (only a number) and INTERVALO, each read through `texto`.
void AplicarWebServicesDoParametro(TWebServicesConf& ws, const std::function<QString(const char* coluna)>& texto);

// SSL_TIPO: the transport never goes below TLS 1.2, so 0 to 4, 7 and any unknown ordinal
// become TLS 1.2 with aRebaixado set; 5 and 6 keep their meaning.
TSSLType TipoSSLDoParametro(int aOrdinal, bool& aRebaixado);

// The VENDAS_PARAMETROS columns of the engine's folders for a document kind ("NFe" or
// "NFCe", exact) and an event kind (without regard to case). Empty names for another kind.
struct TColunasPastas {
    QString Salvar, NFe, Inu, Evento, Schemas;
};
TColunasPastas ColunasDasPastas(const QString& aTipo, const QString& aEvento);
// The sub-folders under the program folder that replace network folders on the copy.
TColunasPastas SubpastasSemServidor(const QString& aTipo);

// The code page named as the printer's enumeration names it ("pc860"...), else -1.
int PaginaCodigoPeloNome(const QString& aValor);

} // namespace kalvo
