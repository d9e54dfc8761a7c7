#pragma once

#include "base/Excecoes.h"

#include <QByteArray>
#include <QString>

namespace kalvo {

// Connection files (Conexao.dat, Conexao.novo and the copies in CONEXAO_LOJA):
//   "CNX" | version 1 | 4-byte key fingerprint | 12-byte nonce | ciphertext | 16-byte tag,
// AES-256-GCM with bytes 0..7 as additional data. The program only reads them.

enum TLeituraArquivo {
    laOk,
    laSemArquivo, // no such file
    laSemChave,   // this installation has no 32-byte key
    laOutraChave, // made with another key
    laAlterado,   // authentication failed: damaged or changed
    laFormato,    // not a connection file this program knows, or invalid content
};

struct TConteudoConexao {
    QString Id;
    QString Servidor;
    int Porta = 0;
    QString Banco;
    QString Usuario;
    QString Senha;
    QString GravadoEm;
    QString GravadoPor;
};

// Failures of the cipher itself and wrong key or nonce sizes.
class ECifra : public Exception {
public:
    using Exception::Exception;
};

inline constexpr int kTamanhoChaveConexao = 32;
inline constexpr int kTamanhoNonceConexao = 12;
inline constexpr int kTamanhoTagConexao = 16;
inline constexpr int kCabecalhoConexao = 8; // magic, version, fingerprint: the additional data
inline constexpr int kMinimoArquivoConexao = 37;
inline constexpr int kMaximoArquivoConexao = 65536;
inline constexpr char kVersaoArquivoConexao = 1;

// The fixed label of the key fingerprint; the tool that writes connection files uses the same.
extern const char* const kRotuloImpressaoDaChave;

// 8 upper-case hex digits of the first 4 bytes of HMAC-SHA256(key, label); empty unless the key
// has 32 bytes.
QString ImpressaoDaChave(const QByteArray& chave);
// HMAC-SHA256(key, data) through the same routine as the fingerprint.
QByteArray HmacSha256(const QByteArray& chave, const QByteArray& dados);

// Reads one file with that key. laSemArquivo when it does not exist; laFormato when it is empty
// or over 65,536 bytes. A file that exists but cannot be read throws kalvo::Exception.
TLeituraArquivo LerArquivoConexao(const QByteArray& chave, const QString& arquivo, TConteudoConexao& conteudo,
                                  QString& impressaoArquivo);
// The same for bytes already in memory.
TLeituraArquivo LerConteudoConexao(const QByteArray& chave, const QByteArray& bytes, TConteudoConexao& conteudo,
                                   QString& impressaoArquivo);

// False when the tag does not authenticate (the output is then cleared). ECifra for a key that is
// not 32 bytes, a nonce that is not 12, or a failure of the cipher library.
bool DecifrarAesGcm(const QByteArray& chave, const QByteArray& nonce, const QByteArray& cifrado,
                    const QByteArray& adicionais, const QByteArray& tag, QByteArray& claro);

// The operator text of a reading; empty for laOk and laSemArquivo.
QString MensagemDaLeitura(TLeituraArquivo leitura, const QString& nomeArquivo, const QString& impressaoArquivo,
                          const QString& impressaoPrograma);

// Replaces a file in one step (temporary file beside it, flushed, renamed); on failure the old
// file stays whole, no temporary file is left and kalvo::Exception says why.
void GravarArquivoAtomico(const QString& arquivo, const QByteArray& bytes);

// Zeroes a buffer that held secrets, in place.
void ZerarBytes(QByteArray& bytes) noexcept;
void ZerarTexto(QString& texto) noexcept;

} // namespace kalvo
