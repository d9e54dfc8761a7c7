#pragma once

// The command file of the MF-e Integrador: one line of XML naming a component, a method and its
// parameters, written through the string generator.

#include "dfe/codes/KvDFeTipos.h"
#include "dfe/xml/KvValorCampo.h"

#include <QString>
#include <QStringList>

namespace kalvo {

class TGerador;

// Opens Integrador, the session's Identificador, Componente and Metodo (and Parametros while
// AdicionarParametros is set); FinalizarMetodo closes them in reverse order.
class TMetodo {
public:
    explicit TMetodo(TGerador& gerador) : gerador_(gerador) {}
    bool AdicionarParametros = true;
    void GerarMetodo(int Valor, const QString& Componente, const QString& Metodo);
    void FinalizarMetodo();

private:
    TGerador& gerador_;
};

// One Parametro with its Nome and Valor; a value holding a CDATA section goes out as it is.
class TParametro {
public:
    explicit TParametro(TGerador& gerador) : gerador_(gerador) {}
    void GerarParametro(const QString& Nome, const TKvValor& Valor, TKvTipoCampo Tipo = TKvTipoCampo::tcStr,
                        bool ParseTextoXML = true);

private:
    TGerador& gerador_;
};

// The whole command text from "name=value" lines, in their order. The generator is emptied
// first; its alerts say which values passed its limits (they are written whole all the same).
QString MontarComandoIntegrador(TGerador& gerador, int numeroSessao, const QString& componente, const QString& metodo,
                                const QStringList& parametros);

// What every secret value becomes in a log line or a backup copy, whatever its length.
inline constexpr char MascaraIntegrador[] = "********";

// The values of the activation codes and of the validator's key masked, wherever they stand:
// as a Parametro's Valor after its Nome, or as the text of an element of that name.
QString MascararSegredosIntegrador(const QString& texto);

} // namespace kalvo
