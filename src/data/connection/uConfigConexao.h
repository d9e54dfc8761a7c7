#pragma once

#include "data/connection/uConexaoCifrada.h"

#include <QString>
#include <QStringList>

namespace kalvo {

namespace db { struct ParametrosConexao; }

// Where the store database is and how to log in: Conexao.dat of the program folder when it
// exists, else Banco.ini. The description in force is published process-wide so that every other
// connection of the program follows it.

enum TOrigemConexao { ocNenhuma, ocBancoIni, ocArquivo };

inline constexpr int kPortaPadraoFirebird = 3050;

struct TConfigConexao {
    QString Arquivo; // the file read; empty: not loaded
    TOrigemConexao Origem = ocNenhuma;
    TLeituraArquivo Leitura = laOk;
    QString Id;
    QString ImpressaoArquivo;
    QString Servidor; // empty: the engine of this computer
    int Porta = kPortaPadraoFirebird;
    QString Banco;
    QString Usuario = QStringLiteral("SYSDBA");
    QString Senha;
};

void CarregarConfigConexao(const QString& pasta, TConfigConexao& config);
void LerConfigDoArquivo(const QString& arquivo, TConfigConexao& config);
// Banco.ini [BD]. Without PASS the password is the installation setting [Banco] Senha beside it,
// else empty: no password is built into the program.
void LerBancoIni(const QString& arquivo, TConfigConexao& config);

bool ConfigCarregada(const TConfigConexao& config);
QString NomeDoArquivoDaConexao(const TConfigConexao& config);
QString DescricaoDaConexao(const TConfigConexao& config);
QString MensagemDaLeituraDaConexao(const TConfigConexao& config);

// "host/port" in the server text: the port after the first "/" (when it is a valid port number)
// replaces the port, and the server is cut before it.
void SepararPortaDoServidor(QString& servidor, int& porta);
// Also takes a legacy "host:path" from the database when no server is set.
void NormalizarServidorDaConexao(TConfigConexao& config);

// A database connection's parameters as name=value lines, names compared ignoring case.
QString ValorDoParametro(const QStringList& parametros, const QString& nome);
void DefinirParametro(QStringList& parametros, const QString& nome, const QString& valor);
// DriverID=FB, Server, Port, Database, User_Name, Password, in this order.
void PreencherParametrosDaConexao(const TConfigConexao& config, QStringList& parametros);
// What the database layer attaches with.
db::ParametrosConexao ParametrosDoBanco(const QStringList& parametros);

QString ChaveServidorBanco(const QString& servidor, const QString& banco);
void PublicarConfigConexao(const TConfigConexao& config);
bool LerConfigConexaoVigente(TConfigConexao& config);
// Makes parameters prepared for a known store database follow the description in force. True
// when they were changed.
bool AcertarParametrosDaConexao(QStringList* parametros);
bool AcertarParametrosDaConexao(db::ParametrosConexao* parametros);

bool LerConexaoNovo(const QString& pasta, TConfigConexao& config);
// Moves Conexao.novo onto Conexao.dat in one step and flushes the folder. False on failure, with
// the operator's reason in motivo.
bool PromoverConexaoNovo(const QString& pasta, QString* motivo = nullptr);

} // namespace kalvo
