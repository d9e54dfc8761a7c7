#pragma once

#include <QByteArray>
#include <QString>

namespace kalvo {

// The installation settings file beside the executable ("Instalacao.ini"), readable only by its
// owner: the keys every program of the installation shares, which never live in the source.
//   [Chaves]  Conexao      = 64 hex digits: the 32-byte key of the connection files
//             Embaralhador = the 48-character key of the password scrambler
//   [Banco]   Senha        = the database password used when Banco.ini has no PASS
//   [Falabox] ChaveSelo    = the key of the seal of queued WhatsApp messages
//             Build        = the messaging program's build identifier the seal covers
//   [Cep]     Endereco     = the postal-code service (https)
//   [Cnpj]    Endereco     = the public CNPJ registry (https, up to "/api/cnpj/v1")
inline constexpr const char* kArquivoInstalacao = "Instalacao.ini";

struct TConfigInstalacao {
    QString Arquivo;          // the file read; empty when there was none
    QByteArray ChaveConexao;  // empty unless exactly 32 bytes were given
    QString ChaveEmbaralhador;
    QString SenhaBanco;
    bool TemSenhaBanco = false;
    QString SenhaCopia;       // [Copia] Senha: the copy engine's password without the connection key
    QString ChaveSeloMensagem;
    QString BuildFalabox;
    QString EnderecoCep;      // [Cep] Endereco; empty: no postal-code lookup
    QString EnderecoCnpj;     // [Cnpj] Endereco; empty: no CNPJ lookup
    QString Problema;         // why the file was refused or a key ignored (for the log); empty when fine
};

// Reads the file of that folder (with or without a trailing separator). A missing file gives
// empty settings; a file that others than its owner may read or write is refused whole (its keys
// would not be secret), with the reason in Problema. Never throws.
TConfigInstalacao LerConfigInstalacao(const QString& pasta);

} // namespace kalvo
