#pragma once

// The SMTP settings of the logged-in company (its VENDAS_PARAMETROS row), the security mode
// settled from the two check boxes and the port, applied to the mail component; and the
// operator's hint for a failed send. Every e-mail of the system is configured here.

#include <QString>

namespace kalvo {

class TKvMail;

enum TModoSMTP { msNenhum, msSSL, msSTARTTLS };

struct TConfigSMTP {
    QString Host;
    QString Porta;
    QString Usuario; // also the sender address
    QString Senha;   // in clear, in memory only
    TModoSMTP Modo = msNenhum;

    bool Completa() const;
    QString DescricaoModo() const;
    // msSSL on "465", msSTARTTLS on any other port, msNenhum on any.
    bool PortaBate() const;
    // Never holds the password.
    QString Resumo() const;
};

// The record from the columns as stored, the password already unscrambled; both boxes ticked
// settle the mode by the port, with a warning in the log.
TConfigSMTP ConfigDasColunas(const QString& host, const QString& porta, const QString& usuario, const QString& senha,
                             const QString& ssl, const QString& tls);
// The logged-in company's settings, read afresh; empty when it has no row. Database errors
// propagate.
void LerConfigSMTP(TConfigSMTP& config);
void AplicarConfigSMTP(TKvMail& mail, const TConfigSMTP& config);
void ConfigurarKvMail(TKvMail& mail);

// The operator's hint for a failure text; empty when none fits.
QString TraduzirErroSMTP(const QString& erro);
TModoSMTP ModoPelaPorta(const QString& porta);
// Four groups of four letters or digits between single blanks lose their blanks (a provider's
// application password as shown); anything else is only trimmed.
QString NormalizarSenhaAplicativo(const QString& senha);
// The libssl and libcrypto objects loaded in the process, " + " between them.
QString BibliotecasSSLCarregadas();

} // namespace kalvo
