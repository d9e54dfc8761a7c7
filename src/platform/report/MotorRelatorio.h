#pragma once

#include "platform/report/RelatorioPreparado.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Fills a layout from the datasets it is offered and the variables its caller answers, and
// lays it out on pages. Needs a QGuiApplication (fonts are measured). Main thread only.
namespace kalvo {

namespace db {
class ConjuntoDados;
}

class TMotorRelatorio {
public:
    TMotorRelatorio();
    ~TMotorRelatorio();
    TMotorRelatorio(const TMotorRelatorio&) = delete;
    TMotorRelatorio& operator=(const TMotorRelatorio&) = delete;

    // A dataset by the name the layouts use ("frxDBResumo"); it must outlive Preparar. Its
    // rows are read where they are: the current row outside a master band, every row in one;
    // its position is left alone.
    void OferecerDados(const QString& nome, const db::ConjuntoDados& dados);

    // The value of a report variable, read again at each use; nullopt when the caller does
    // not know it (it prints empty, and the first use of each logs an AVISO).
    std::function<std::optional<QString>(const QString& nome)> AoObterValor;

    // Throws ERelatorio naming the file and the object: an expression it cannot read, a
    // dataset not offered, a field the dataset lacks, a band that is not a master band.
    TRelatorioPreparado Preparar(const TLayoutRelatorio& layout) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kalvo
