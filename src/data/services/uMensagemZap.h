#pragma once

#include <QString>

namespace kalvo {

// The WhatsApp address of a phone for the messaging program: "55", the phone without blanks and
// the punctuation ( ) , - . / cut to twelve characters, and the user-chat suffix.
inline constexpr const char* kSufixoWhatsApp = "@c.us";
QString EnderecoWhatsApp(const QString& fone);

// The seal the messaging program checks before it delivers a queued row: HMAC-SHA256, in
// lower-case hex, over the messaging program's build identifier and the row's address,
// message, date ("yyyy-MM-dd") and time ("hh:mm:ss"), one per line. The key and the build
// identifier come from the installation settings; without a valid key the seal is empty.
QString AssinarMensagemFalabox(const QString& endereco, const QString& mensagem, const QString& data,
                               const QString& hora);

// The build identifier from its raw bytes: 1 to 4096 bytes of UTF-8, trimmed; anything else is empty.
QString BuildFalaboxDosBytes(const QByteArray& bruto);
// The build identifier of this installation ([Falabox] Build of Instalacao.ini).
QString LerBuildFalabox();

// Drops the characters up to U+0020 at both ends, as the messaging program does (a no-break
// space stays, a control character goes).
QString AparaSelo(const QString& texto);
// The four fields, each trimmed, joined by line feeds.
QString MontarTextoSelo(const QString& a, const QString& b, const QString& c, const QString& d);

// The key is 64 hexadecimal characters whose own bytes are the HMAC key (not decoded).
bool ChaveSeloValida(const QByteArray& chave);
// HMAC-SHA256 in lower-case hex.
QString HmacSha256Hex(const QByteArray& chave, const QByteArray& dados);
// The seal of the build line and the four fields; empty when the key is not valid.
QString CalcularSeloFalabox(const QByteArray& chave, const QString& build, const QString& a, const QString& b,
                            const QString& c, const QString& d);

// Largest attachment stored in the queue row (10 MiB).
inline constexpr qint64 kMaiorAnexoMensagem = 10485760;

} // namespace kalvo
