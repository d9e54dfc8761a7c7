#pragma once

#include <QString>
#include <exception>
#include <string>

namespace kalvo {

// Base of every failure of the program: the message is the operator's text.
class Exception : public std::exception {
public:
    explicit Exception(QString mensagem) : mensagem_(std::move(mensagem)), utf8_(mensagem_.toStdString()) {}
    const QString& mensagem() const noexcept { return mensagem_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

protected:
    // For failures whose operator text is replaced on the way up (engine texts).
    void definirMensagem(QString mensagem)
    {
        mensagem_ = std::move(mensagem);
        utf8_ = mensagem_.toStdString();
    }

private:
    QString mensagem_;
    std::string utf8_;
};

// A silent stop: handlers ignore it and show nothing.
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operação cancelada")) {}
};

// The operator text of a failure: the message of ours, what() of others.
QString MensagemDaExcecao(const std::exception& erro);
inline QString MensagemDe(const std::exception& erro) { return MensagemDaExcecao(erro); }
// The failure's class name without its namespace ("ErroBanco", "bad_alloc"), for log details.
QString NomeDaClasse(const std::exception& erro);
// The log detail of a failure: "class: message".
QString DetalheDaExcecao(const std::exception& erro);

} // namespace kalvo
