#pragma once

// The component's list of notes: each one the document model with its XML texts, signature,
// schema and rule checks, file name and printing.

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QIODevice;

namespace kalvo::nfe {

class TKvNFe;
class TNFe;
class TNFeXmlReader;
class TNFeXmlWriter;
class TNotasFiscais;

class NotaFiscal {
public:
    // Pre-filled from the component's configuration (model, version, environment, emission
    // type, the printer's print type) and the fixed defaults of an issue.
    explicit NotaFiscal(TNotasFiscais& ALista);
    ~NotaFiscal();
    NotaFiscal(const NotaFiscal&) = delete;
    NotaFiscal& operator=(const NotaFiscal&) = delete;

    // Whoever may change the model takes the signature's currency away (AssinaturaEmDia).
    TNFe& NFe()
    {
        FAssinaturaEmDia = false;
        return *FNFe;
    }
    const TNFe& NFe() const { return *FNFe; }
    TNotasFiscais& Lista() const { return FLista; }

    // Writes the model with the configuration's writer settings; XMLOriginal takes the text.
    QString GerarXML();
    // Refuses a QR code of layout 1 or 2 without a CSC before anything is signed; signs, adds
    // the QR code and the key-lookup address of an NFC-e, saves when the files ask for it.
    void Assinar();
    // Signed by Assinar, and neither the model nor the XML changed since: the send goes with
    // that very text rather than writing and signing it again.
    bool AssinaturaEmDia() const { return FAssinaturaEmDia; }
    // Against the national schema; raises EKvNFeException on failure.
    void Validar();
    bool VerificarAssinatura();
    bool ValidarRegrasdeNegocios();
    bool LerXML(const QString& AXML);
    bool GravarXML(const QString& NomeArquivo = {}, const QString& PathArquivo = {});
    bool GravarStream(QIODevice& AStream);
    // An empty name is the key + "-nfe.xml"; a name with a folder stands as it is; an empty
    // path is the document's folder by the file settings.
    QString CalcularNomeArquivoCompleto(QString NomeArquivo = {}, QString PathArquivo = {});
    void Imprimir();
    void ImprimirPDF();
    bool ImprimirPDF(QIODevice& AStream);
    // The XML as "<key>-nfe.xml" and, asked for and with a printer, the PDF (deleted after
    // unless kept); without a mail component "Componente KvMail não associado".
    void EnviarEmail(const QString& sPara, const QString& sAssunto, const QStringList& sMensagem, bool EnviaPDF = true,
                     const QStringList& sCC = {}, const QStringList& Anexos = {}, const QStringList& sReplyTo = {},
                     bool ManterPDFSalvo = true, const QStringList& sBCC = {});

    // The signed XML; a note without one is signed first.
    QString XMLAssinado();
    // The signed XML as it stands (empty until signed or loaded signed).
    const QString& XMLAssinadoAtual() const { return FXMLAssinado; }
    const QString& XMLOriginal() const { return FXMLOriginal; }
    // UTF-8 declaration in front; XMLAssinado the same text when it holds a signature.
    void SetXMLOriginal(const QString& AXML);
    void SetXML(const QString& AXML) { LerXML(AXML); }
    QString Alertas;
    QString ErroValidacao;
    QString ErroValidacaoCompleto;
    QString ErroRegrasdeNegocios;
    QString NomeArq;

    bool Confirmada() const;
    bool Processada() const;
    bool Cancelada() const;
    int cStat() const;
    QString Msg() const;
    // The 44-digit key of infNFe.ID.
    QString NumID() const;
    int Indice() const;

private:
    // GerarXML, or with `soFechamento` only what follows infNFe written again.
    QString Escrever(bool soFechamento);
    // The NFe group with the national namespace, or empty.
    QString GrupoNFe(const QString& xml) const;
    bool TemQRCode() const;

    TNotasFiscais& FLista;
    std::unique_ptr<TNFe> FNFe;
    std::unique_ptr<TNFeXmlWriter> FNFeW;
    std::unique_ptr<TNFeXmlReader> FNFeR;
    QString FXMLAssinado;
    QString FXMLOriginal;
    bool FAssinaturaEmDia = false;
};

class TNotasFiscais {
public:
    explicit TNotasFiscais(TKvNFe& AOwner);
    ~TNotasFiscais();
    TNotasFiscais(const TNotasFiscais&) = delete;
    TNotasFiscais& operator=(const TNotasFiscais&) = delete;

    TKvNFe& KvNFe() const { return FKvNFe; }

    NotaFiscal& Add();
    NotaFiscal& Insert(int Index);
    NotaFiscal& Items(int Index) { return *FItens.at(std::size_t(Index)); }
    const NotaFiscal& Items(int Index) const { return *FItens.at(std::size_t(Index)); }
    int Count() const { return int(FItens.size()); }
    void Clear() { FItens.clear(); }
    int IndiceDe(const NotaFiscal& nota) const;

    // Each on every note in order; the first failure stops with its exception.
    void GerarNFe();
    // Signs the notes whose signature is not current (AssinaturaEmDia).
    void AssinarAsQueMudaram();
    void Assinar();
    void Validar();
    bool VerificarAssinatura(QString& Erros);
    // A text shared by several notes is listed once.
    bool ValidarRegrasdeNegocios(QString& Erros);

    // Without a printer "Componente DANFE não associado."; with one, the printer's operation
    // with no note given (it prints the first loaded one).
    void Imprimir();
    void ImprimirCancelado();
    void ImprimirResumido();
    void ImprimirPDF();
    void ImprimirPDF(QIODevice& AStream);

    // Adds every NFe, nfeProc or procNFe found; true when the list holds a note afterwards.
    bool LoadFromString(const QString& AXMLString, bool AGerarNFe = false);
    bool LoadFromFile(const QString& CaminhoArquivo, bool AGerarNFe = false);
    bool LoadFromStream(QIODevice& AStream, bool AGerarNFe = false);
    // Every note under the name and folder of the argument (empty: each its own default).
    bool GravarXML(const QString& APathNomeArquivo = {});

private:
    void ExigirDANFE() const;

    TKvNFe& FKvNFe;
    std::vector<std::unique_ptr<NotaFiscal>> FItens;
};

} // namespace kalvo::nfe
