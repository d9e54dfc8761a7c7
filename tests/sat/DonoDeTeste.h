/*
 * Supplies the SAT code under test with an owner made of plain fields: the getters return whatever
 * the test stored, and the signing library handed in is kept for the test to read back. Log text
 * is dropped.
 */
#pragma once

#include "sat/base/KvSATClass.h"

#include <functional>

namespace kalvo::teste {

// The SAT component as its parts see it, with every value set by the test.
struct DonoDeTeste : TKvSATDono {
    QString nomeDLL, prefixo = QStringLiteral("CFe"), cnpjEmit;
    std::function<void(QString&, const QString&, const QDateTime&)> calcPath;
    QString NomeDLL() const override { return nomeDLL; }
    QByteArray codigo = "123456";
    int sessao = 0;
    QByteArray codigoDeAtivacao() override { return codigo; }
    int numeroSessao() const override { return sessao; }
    QString PrefixoCFe() const override { return prefixo; }
    QString emit_CNPJ() const override { return cnpjEmit; }
    void CalcPathDoDono(QString& p, const QString& c, const QDateTime& d) override
    {
        // With no hook set, the path stays as the caller passed it.
        if (calcPath) calcPath(p, c, d);
    }
    void DoLog(const QString&) override {}
    TSSLXmlSignLib xmlSignLib = TSSLXmlSignLib::xsNone;
    void SetXmlSignLibDoDono(TSSLXmlSignLib v) override { xmlSignLib = v; }
};

} // namespace kalvo::teste
