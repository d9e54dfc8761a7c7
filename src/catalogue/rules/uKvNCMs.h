#pragma once

#include <QString>
#include <memory>

// The official NCM list kept beside the executable as "KvNCM.json" (the shape the federal
// customs service publishes: "Nomenclaturas" with "Codigo" written with points, "Descricao",
// "Data_Inicio" and "Data_Fim" as dd/MM/yyyy). A list older than its validity is fetched again
// from Instalacao.ini [Ncm] Lista when that is set; a failed fetch keeps the list there was.
namespace kalvo {

inline constexpr const char* kArquivoListaNCM = "KvNCM.json";

class TKvNCMs {
public:
    // The file beside the executable, or the one given (Instalacao.ini is read beside it).
    TKvNCMs();
    explicit TKvNCMs(const QString& arquivo);
    ~TKvNCMs();
    TKvNCMs(const TKvNCMs&) = delete;
    TKvNCMs& operator=(const TKvNCMs&) = delete;

    const QString& Arquivo() const noexcept;
    int DiasValidade() const noexcept;
    void SetDiasValidade(int dias) noexcept; // 30 by default
    // Connection and answer limit of the fetch (10000 ms by default).
    void SetTempoLimiteMs(int ms) noexcept;

    // The code (points and blanks ignored) is listed and in force today. Loads the list on
    // first use; a missing or unreadable list raises.
    bool Validar(const QString& ncm);
    // Loads (fetching a stale list first) now; raises as Validar.
    void Carregar();
    int Quantidade() const noexcept; // codes loaded

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kalvo
