#pragma once

// The base of every fiscal XML writer: the typed field writer, which turns a value of a field
// kind into the text the layouts demand and collects alerts instead of failing, the CNPJ/CPF
// fields and the Signature element.

#include "dfe/codes/KvDFeTipos.h"
#include "dfe/xml/KvValorCampo.h"

#include <QAnyStringView>
#include <QString>
#include <QStringList>
#include <concepts>
#include <memory>

namespace kalvo {

class TKvXmlDocument;
class TKvXmlNode;
struct TSignature;

class TKvXmlWriterOptions {
public:
    virtual ~TKvXmlWriterOptions() = default;

    QChar DecimalChar = QLatin1Char('.');
    bool SomenteValidar = false; // check and collect alerts only, create no nodes
    bool RetirarEspacos = true;
    bool RetirarAcentos = true;
    bool IdentarXML = false; // kept for the document writers
    bool SuprimirDecimais = false; // whole decimals without decimal places
    QString FormatoAlerta = QStringLiteral("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
    QString QuebraLinha = QStringLiteral(";");
};

class TKvXmlWriter {
public:
    TKvXmlWriter();
    virtual ~TKvXmlWriter();
    TKvXmlWriter(const TKvXmlWriter&) = delete;
    TKvXmlWriter& operator=(const TKvXmlWriter&) = delete;

    QStringList& ListaDeAlertas() { return FListaDeAlertas; }
    const QStringList& ListaDeAlertas() const { return FListaDeAlertas; }
    TKvXmlDocument& Document() { return *FDocument; }
    // Made by the subclass's CriarOpcoes on first use.
    TKvXmlWriterOptions& Opcoes();
    QString PrefixoPadrao; // put with ":" before every element name the writer creates

    // A new element of the writer's document, not attached.
    virtual TKvXmlNode* CriarElemento(QAnyStringView nome, const QString& ns = {}, const QString& prefixo = {});
    // One field: the new element, not attached, or none (negative occurrence, empty optional
    // value, SomenteValidar). `atributo` is "name=value". Never raises for the value. The id
    // and the description are read only for an alert.
    virtual TKvXmlNode* AdicionarCampo(TKvTipoCampo tipo, QAnyStringView ID, QAnyStringView TAG, int min, int max,
                                       int ocorrencias, const TKvValor& valor, QAnyStringView descricao = {},
                                       bool processarTexto = true, const QString& atributo = {});
    TKvXmlNode* GerarCampo(TKvTipoCampo tipo, QAnyStringView ID, QAnyStringView TAG, int min, int max,
                           int ocorrencias, const TKvValor& valor, QAnyStringView descricao = {},
                           bool processarTexto = true, const QString& atributo = {})
    {
        return AdicionarCampo(tipo, ID, TAG, min, max, ocorrencias, valor, descricao, processarTexto, atributo);
    }
    // A text field whose content goes, untreated, into a CDATA section (the QR code of the
    // NFC-e); sizes and occurrence as a tcStrOrig field.
    TKvXmlNode* AdicionarCampoCDATA(QAnyStringView ID, QAnyStringView TAG, int min, int max, int ocorrencias,
                                    const QString& texto, QAnyStringView descricao = {});

    // CNPJ (none or more than 11 letters and digits) or CPF; a number is never cut.
    TKvXmlNode* GerarCampoCNPJCPF(const QString& IDCNPJ, const QString& IDCPF, const QString& CNPJCPF,
                                  bool obrigatorio = true, bool preencherZeros = true);
    // An empty CNPJ for a party abroad (country other than 1058).
    TKvXmlNode* GerarCampoCNPJ(const QString& ID, const QString& CNPJ, int cPais, bool obrigatorio);
    // The country comes before the flag: an integer in the flag's place is a swapped call.
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    TKvXmlNode* GerarCampoCNPJ(const QString&, const QString&, int, T) = delete;

    // One alert line in FormatoAlerta ("%TAGNIVEL%" stays); nothing for an empty message.
    void RegistrarAlerta(const QString& ID, const QString& TAG, const QString& descricao, const QString& alerta);

    // The Signature element of the layouts (C14N 1.0, RSA-SHA1, SHA-1), not attached.
    TKvXmlNode* GerarAssinatura(const TSignature& assinatura);

    virtual QString ObterNomeArquivo() const { return {}; }
    virtual bool GerarXml() = 0;

protected:
    virtual std::unique_ptr<TKvXmlWriterOptions> CriarOpcoes() = 0;

private:
    TKvXmlNode* Campo(TKvTipoCampo tipo, QAnyStringView ID, QAnyStringView TAG, int min, int max, int ocorrencias,
                      const TKvValor& valor, QAnyStringView descricao, bool processarTexto,
                      const QString& atributo, bool cdata);

    QStringList FListaDeAlertas;
    std::unique_ptr<TKvXmlDocument> FDocument;
    std::unique_ptr<TKvXmlWriterOptions> FOpcoes;
};

} // namespace kalvo
