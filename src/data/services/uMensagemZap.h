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
// identifier come from the installation settings; without a key the seal is empty.
QString AssinarMensagemFalabox(const QString& endereco, const QString& mensagem, const QString& data,
                               const QString& hora);

// Largest attachment stored in the queue row (10 MiB).
inline constexpr qint64 kMaiorAnexoMensagem = 10485760;

} // namespace kalvo
