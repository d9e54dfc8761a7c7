#pragma once

// The remote collection of logs: when the support service asks a terminal for the operation log
// of a period, the day folders of that period are zipped and posted to it. The request reaches
// the terminal from outside; whatever receives it calls the hook. Every outcome is one line of
// the log area "Suporte"; nothing is shown to the operator.

#include <QDate>
#include <QString>
#include <functional>

namespace kalvo {

// Bound by the start-up.
struct TLigacoesSuporte {
    std::function<void(const QString& aEndereco, const QString& aCnpj, const QString& aDe, const QString& aAte,
                       int aTerminal)>
        CapturarLog;
};
TLigacoesSuporte& LigacoesSuporte();

struct TOpcoesCapturaLog {
    qint64 teto = 20971520; // the largest archive sent, in bytes
    QDate hoje;             // null: the system's date
    QString arquivoCA;      // empty: the system roots
    int conexaoMs = 8000;
    int respostaMs = 60000; // silence of the service that ends the post
};

struct TPeriodoLog {
    QDate de;
    QDate ate;
};

// "log.php" beside the service's address; empty when the address has no "/".
QString EnderecoDoEnvioDeLog(const QString& aEndereco);
// A "yyyy-mm-dd" text (at least 10 characters, a year above 2000); null when it cannot be read.
QDate LerDiaDoLog(const QString& aTexto);
// Unreadable days become yesterday and today; at most 15 days, ending on the last.
TPeriodoLog PeriodoDoLog(const QString& aDe, const QString& aAte, const QDate& aHoje);

// Collects and posts the logs of the period. A failure of the network reaches the caller; the
// archive, a private temporary file, is gone when it returns.
void CapturarLog(const QString& aEndereco, const QString& aCnpj, const QString& aDe, const QString& aAte, int aTerminal,
                 const TOpcoesCapturaLog& aOpcoes = {});

} // namespace kalvo
