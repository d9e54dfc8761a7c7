#pragma once

// A bank's boleto API on the loopback PSP fake (PspFalso): per bank its token, registration,
// charge, write-off and PDF routes, the registrations' answers scripted per title in order, a
// client certificate required or not, and the requests recorded by the PSP fake.

#include "PspFalso.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace kalvo::teste {

class BancoFalso {
public:
    // banco: "C6", "Inter", "BTG", "Cora" or "Asaas" (the section of the banks' address table).
    explicit BancoFalso(const QString& banco, bool exigirCertificado = false);

    PspFalso& Psp() { return psp_; }
    const QString& Banco() const { return banco_; }

    // The client the token route accepts (Cora: no secret; Asaas: no token route).
    void Credenciais(const QByteArray& clientId, const QByteArray& clientSecret, int expiresIn = 3600);
    // Writes the banks' address table into pasta with every environment of the bank on the fake.
    void ApontarTabela(const QString& pasta) const;

    // What the standard answer of the n-th registration (from 1) gives.
    QString Id(int n) const;
    QString CodigoDeBarras(int n) const;
    QString Linha(int n) const;
    QString Pix(int n) const;
    QString UrlDoPdf(int n) const;
    // The registrations' answers, one per title in order: standard ones to change and queue.
    QList<RespostaRoteirizada> Respostas(int titulos) const;
    void Roteirizar(const QList<RespostaRoteirizada>& respostas);
    // A refusal in the bank's shape: its text, and one fault of a field.
    RespostaRoteirizada Recusa(int status, const QByteArray& texto, const QByteArray& campo,
                               const QByteArray& falta) const;

    // The registration route (method and path).
    QByteArray MetodoDoRegistro() const { return "POST"; }
    QByteArray CaminhoDoRegistro() const;
    QByteArray CaminhoDoToken() const; // empty for Asaas
    // The requests that reached a path starting with prefixo.
    QList<PedidoRecebido> PedidosEm(const QByteArray& metodo, const QByteArray& prefixo) const;

    static QByteArray Pdf();
    // "/outros/..." routes: pagina.html (HTML with 200), redir (to a PDF over https),
    // redir-http (to the same PDF over http), 404; and every "/pdf/..." path a PDF.
    QString UrlOutros(const QString& nome) const { return psp_.url(QStringLiteral("/outros/") + nome); }

private:
    QString banco_;
    PspFalso psp_;
};

} // namespace kalvo::teste
