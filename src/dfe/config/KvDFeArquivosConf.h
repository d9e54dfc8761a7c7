#pragma once

// Files and folders of a fiscal document component: where documents are saved (with optional
// folder levels by issuer, registration, model, date and a literal) and where the schemas and
// the endpoint table are.

#include "dfe/codes/KvDFeTipos.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace kalvo {

class TConfiguracoes;

enum class TTagOrdenacaoPath : unsigned char { opNenhum, opCNPJ, opModelo, opData, opLiteral, opIE };

struct TOrdenacaoPathItem {
    TTagOrdenacaoPath Item = TTagOrdenacaoPath::opNenhum;
    // "(nenhum)", "CNPJ", "Modelo", "Data", "Literal"; nothing for opIE.
    QString GetDisplayName() const;
    friend bool operator==(const TOrdenacaoPathItem&, const TOrdenacaoPathItem&) = default;
};

struct TDownloadConf {
    QString PathDownload;
    bool SepararPorNome = false;
};

class TArquivosConf {
public:
    explicit TArquivosConf(TConfiguracoes& AConfiguracoes);
    virtual ~TArquivosConf();
    TArquivosConf(const TArquivosConf&) = delete;
    TArquivosConf& operator=(const TArquivosConf&) = delete;

    virtual void Assign(const TArquivosConf& de);

    // Read trimmed with a trailing "/"; empty reads store the default first: the program
    // folder's "Docs" and "Schemas".
    QString PathSalvar() const;
    void SetPathSalvar(const QString& valor) { FPathSalvar = valor; }
    QString PathSchemas() const;
    void SetPathSchemas(const QString& valor) { FPathSchemas = valor; }
    // The endpoint table file; the first read of an empty value stores the program folder,
    // the resource name and ".ini".
    QString IniServicos() const;
    void SetIniServicos(const QString& valor) { FIniServicos = valor; }

    bool Salvar = true;
    bool AdicionarLiteral = false;
    bool SepararPorCNPJ = false;
    bool SepararPorIE = false;
    bool SepararPorModelo = false;
    bool SepararPorAno = false;
    bool SepararPorMes() const { return FSepararPorMes; }
    void SetSepararPorMes(bool valor); // off also turns SepararPorDia off
    bool SepararPorDia() const { return FSepararPorDia; }
    void SetSepararPorDia(bool valor); // on also turns SepararPorMes on

    // Order of the folder levels; filled once from the switches when GetPath finds it empty.
    QList<TOrdenacaoPathItem> OrdenacaoPath;
    TDownloadConf DownloadDFe;

    // The folder of a saved document (created when missing; no trailing "/"): `APath`, or
    // PathSalvar, then one level per OrdenacaoPath item. An empty CNPJ takes the certificate's
    // (loading it); an empty ModeloDescr the component's model name; a null Data now.
    // Raises EKvDFeException when the folder cannot be created.
    virtual QString GetPath(const QString& APath, const QString& ALiteral, const QString& CNPJ = {},
                            const QString& IE = {}, const QDateTime& Data = {}, const QString& ModeloDescr = {});
    QString GetPathDownload(const QString& xNome, const QString& CNPJ = {}, const QString& IE = {},
                            const QDateTime& Data = {});
    QString GetPathDownloadEvento(TKvTipoEvento tipoEvento, const QString& xNome, const QString& CNPJ = {},
                                  const QString& IE = {}, const QDateTime& Data = {});

protected:
    TConfiguracoes& FPConfiguracoes;

private:
    QString BaseDownload(const QString& xNome);

    mutable QString FPathSalvar;
    mutable QString FPathSchemas;
    mutable QString FIniServicos;
    bool FSepararPorMes = false;
    bool FSepararPorDia = false;
};

} // namespace kalvo
