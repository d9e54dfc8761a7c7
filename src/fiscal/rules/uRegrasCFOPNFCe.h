#pragma once

#include <QDate>
#include <QString>
#include <vector>

namespace kalvo::nfe {
class TNFe;
}

// The operation codes an NFC-e may carry, and the few that some states admit for special
// cases, checked before sending so the operator reads a precise message.
namespace kalvo {

struct TExcecaoCFOPNFCe {
    const char* UF;
    const char* CFOP;
    const char* CST;
    const char* CSOSN;
    const char* Motivo;
    int InicioHomologacao; // yyyymmdd, 0: no start date
    int InicioProducao;
};

// The row of that state and CFOP in force on the date, or null.
const TExcecaoCFOPNFCe* ExcecaoCFOPDaUF(const QString& uf, const QString& cfop, bool homologacao,
                                        const QDate& data);
// The state admits CFOP 5949 today in production.
bool ExcecaoCFOP5949DaUF(const QString& uf, QString& cfop, QString& cst, QString& csosn);

// The message for one item, empty when it is admitted.
QString ValidarCFOPItemNFCe(const QString& uf, const QString& cfop, const QString& cst,
                            const QString& csosn, int item, const QString& descricao,
                            bool homologacao, const QDate& data);

// The notes are those loaded in the engine (only model 65 is checked).
bool ValidarCFOPsNFCe(const std::vector<const nfe::TNFe*>& notas, QString& mensagens);
// Drops the rule-725 lines of items a state exception admits; true (and the messages
// emptied) when nothing else was left.
bool FiltrarRejeicao725Tolerada(const std::vector<const nfe::TNFe*>& notas, QString& mensagens);

} // namespace kalvo
