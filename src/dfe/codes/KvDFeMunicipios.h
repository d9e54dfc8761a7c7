#pragma once

// The IBGE municipality table: code, state and name of every municipality, read from a text
// file of lines "code;UF;name" (UTF-8; blank lines and lines starting with "#" skipped).
// The program ships no table: a file put in place by the installation feeds it.

#include <QList>
#include <QString>
#include <memory>

namespace kalvo {

struct TMunicipioIBGE {
    int Codigo = 0;
    QString UF;
    QString Nome;
};

class TConsultaIBGE {
public:
    explicit TConsultaIBGE(const QString& AArquivoCache = {});
    ~TConsultaIBGE();
    TConsultaIBGE(const TConsultaIBGE&) = delete;
    TConsultaIBGE& operator=(const TConsultaIBGE&) = delete;

    QString ArquivoCache() const;
    // A new file is read on the next search.
    void SetArquivoCache(const QString& AArquivo);

    // Searches raise EKvDFeException when the table cannot be read. Names compare without
    // regard to case, accents and surrounding blanks; an empty UF matches every state.
    QList<TMunicipioIBGE> BuscarPorCodigo(int ACodigo);
    QList<TMunicipioIBGE> BuscarPorNome(const QString& ANome, const QString& AUF);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The process-wide table, made on first use; its file becomes `APastaCache` (or the program
// folder) with the file name it had, "KvIBGE.txt" at first.
TConsultaIBGE& ObterConsultaIBGE(const QString& APastaCache = {});

// The state and name of the municipality of that code (both empty when not found, or when the
// code does not start with a state code). A failure of the table raises only with `AGerarErro`.
void BuscarMunicipioPorCodigo(int ACodigo, QString& AUF, const QString& APastaCache, QString& AMunicipio,
                              bool AGerarErro = true);
// The code of the first municipality of that name in that state, or 0; a failure of the table
// raises EKvDFeException.
int BuscarCodigoMunicipio(const QString& ANome, const QString& AUF, const QString& APastaCache);

} // namespace kalvo
