#pragma once

// Private to the units of the central data module: its connection, transactions and queries,
// and what those units share.

#include "data/module/uDados.h"
#include "data/module/uDadosConexaoPerdida.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"

#include <QString>
#include <map>
#include <memory>

namespace kalvo {

struct TDados::Impl {
    db::Conexao conexao;
    db::Transacao transacao{conexao, db::OpcoesTransacao::Gravacao()};
    db::Transacao leitura{conexao, db::OpcoesTransacao::Leitura()};
    db::ConsultaDados empresa{transacao};
    db::ConsultaDados config{transacao};
    db::ConsultaDados parametro{transacao};
    db::ConsultaDados terminal{transacao};
    db::ConsultaDados respTecnico{transacao};
    db::ConsultaDados usuarios{transacao};
    db::ConsultaDados permissoesBotao{transacao};
    db::ConsultaDados consulta{transacao};
    db::ConsultaDados execute{transacao};
    std::unique_ptr<TQuedaDoDados> queda; // lost connection, recovery and the screen guard's release
    std::map<QString, std::unique_ptr<db::Consulta>> preparadas; // Preparada, by text
    std::map<QString, std::unique_ptr<db::Consulta>> preparadasNaLeitura; // PreparadaParaLer, by text
};

namespace dados {

inline const QString kBanco = QStringLiteral("Banco");

// The module whose filter is the application's failure event.
inline const void* gDonoDoTratador = nullptr;

inline QString CRLF() { return QStringLiteral("\r\n"); }

} // namespace dados
} // namespace kalvo
