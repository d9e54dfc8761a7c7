#pragma once

// A store folder as an installation leaves it, made from the demo store's template (built once
// per run by kalvo-db create --demo): the database, Banco.ini and the enciphered connection, the
// schemas and report layouts, the NCM list, the company certificate, and the fake SEFAZ's endpoint
// table and root in Instalacao.ini [Fiscal] ArquivoCA. The receipt printer is a file of the folder.

#include "SefazFalsa.h"

#include "platform/db/Conexao.h"
#include "platform/db/Valor.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace kalvo::teste {

class CupsPrivado;

class LojaE2E {
public:
    LojaE2E();
    ~LojaE2E();
    LojaE2E(const LojaE2E&) = delete;
    LojaE2E& operator=(const LojaE2E&) = delete;

    // Empty when the folder is ready; else what went wrong.
    const QString& Falha() const { return FFalha; }
    QString Pasta() const { return FPasta.path(); }
    QString Banco() const;
    QString Cupom() const;
    SefazFalsa& Sefaz() { return *FSefaz; }

    // What an NF-e of a sale needs beyond the demo: the DANFE PDF folder ("PDF_NFe"), and with
    // a port the e-mail of the note switched on through the SMTP fake there.
    void PrepararNFe(int portaSmtp = 0);

    // The store's default printer: a queue of a private CUPS that writes each job as a PDF
    // file of the folder "impressos". Empty when it is there; else why not (it needs root).
    QString PrepararImpressora();
    // The PDF files printed so far, once `esperados` are there or the wait is over.
    QStringList Impressos(int esperados, int ms = 20000) const;

    // The store's database beside the program, for the checks.
    void Executar(const QString& sql);
    db::Valor Ler(const QString& sql);
    // Lines of today's log of an area, in the store folder, that carry that text.
    int LinhasDoLog(const QString& area, const QString& texto) const;
    // The log files of the store folder (every day and area) that are not valid UTF-8;
    // `vistos` gets how many there are.
    QStringList LogsForaDeUtf8(int* vistos = nullptr) const;
    // Runs a checker (xmllint, xmlsec1, zbarimg); its exit code, its answer in `saida` (with its
    // diagnostics when it failed).
    static int Rodar(const QString& programa, const QStringList& argumentos, QString* saida = nullptr);

private:
    bool Montar();
    db::Conexao& Direto();

    QTemporaryDir FPasta;
    std::unique_ptr<SefazFalsa> FSefaz;
    std::unique_ptr<db::Conexao> FDireto;
    std::unique_ptr<CupsPrivado> FCups;
    QString FFalha;
};

} // namespace kalvo::teste
