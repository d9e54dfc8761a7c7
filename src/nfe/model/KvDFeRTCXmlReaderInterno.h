#pragma once

// What the reform reader's units share: the rows of a group read by its table.

#include "nfe/model/KvDFeRTCXmlReader.h"

#include "dfe/codes/KvDFeConversao.h"
#include "dfe/xml/KvXmlDocument.h"
#include "nfe/model/KvDFeRTCClasses.h"
#include "nfe/model/KvNFeCamposReforma.h"

namespace kalvo::nfe {

using TC = TKvTipoCampo;

template <class T>
bool TDFeRTCXmlReader::LerLinhas(TNo no, std::span<const campos::TCampoRTC<T>> tabela, T& grupo) const
{
    if (!no)
        return false;
    struct Leitor {
        const TDFeRTCXmlReader* r;
        TNo no;
        double Decimal(const char* tag) const { return r->Decimal(no, tag); }
        int Inteiro(const char* tag) const { return r->Inteiro(no, tag); }
        QString Texto(const char* tag) const { return r->Texto(no, tag); }
    };
    campos::Ler(tabela, grupo, Leitor{this, no});
    return true;
}

} // namespace kalvo::nfe
