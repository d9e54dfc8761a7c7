#pragma once

// What the person registry's units share inside the library: the form's state behind its pointer.

#include "data/module/uDados.h"
#include "data/services/uConjuntosDados.h"
#include "people/telas/uCadPessoa.h"
#include "people/uRegrasCadPessoa.h"
#include "platform/cep/KvCEP.h"
#include "platform/db/ConsultaDados.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace kalvo {

// Runs the form's type adjustments on every change of a dataset it watches.
struct TObservaMudancas : db::ObservadorDados {
    std::function<void()> aoMudar;
    void avisar(db::ConjuntoDados&, const db::AvisoDados& a) override
    {
        if (a.tipo != db::AvisoDados::Tipo::Destruido && a.tipo != db::AvisoDados::Tipo::AtualizarDados && aoMudar)
            aoMudar();
    }
};

struct TfrmCadPessoa::Impl {
    TDados& dados;
    TObservaMudancas observa;
    db::ConsultaDados contatos;
    db::ConsultaDados tamanhos;
    db::ConsultaDados tabPreco;
    TKvCEP cep;
    QString servicoCep = QString::fromLatin1(kServicoCepInicial);
    QStringList cidades; // the descriptions, in the city list's order
    bool tabPrecoCheia = false;
    explicit Impl(TDados& d) : dados(d), contatos(d.Transacao()), tamanhos(d.Transacao()), tabPreco(d.Transacao()) {}
    db::ConsultaDados& pessoas() { return dados.Conjuntos().qryPessoas; }
};

} // namespace kalvo
