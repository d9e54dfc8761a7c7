#pragma once

// The event batch of the NF-e event service: envEvento with one evento per item, each with its
// Id, identification and the detail of its kind. Content problems only become alerts.

#include "dfe/config/KvDFeFusoHorario.h"
#include "dfe/xml/KvXmlWriter.h"
#include "nfe/model/KvNFeEventoClasses.h"

#include <QString>
#include <utility>

namespace kalvo {
class TKvXmlNode;
}

namespace kalvo::nfe {

class TEventoNFe : public TKvXmlWriter {
public:
    TEventoNFe();
    ~TEventoNFe() override;

    qint64 idLote = 0;
    TInfEventoCollection Evento;
    QString Versao;
    QString XmlEnvio;
    // How the offset after local moments is found; the component copies its own setting.
    TTimeZoneConf TimeZoneConf;

    // The base owns its options object: the given values are copied into it.
    void SetOpcoes(const TKvXmlWriterOptions& opcoes) { Opcoes() = opcoes; }
    // The batch's own events are destroyed; it takes the given ones and leaves that list empty.
    void SetEvento(TInfEventoCollection&& eventos)
    {
        if (&eventos == &Evento)
            return;
        Evento = std::move(eventos);
        eventos.Clear();
    }

    bool GerarXml() override;
    // Appends one event read from a stored document, also when the read fails; the reader's result.
    bool LerXMLFromString(const QString& AXML);
    // The whole file as text; a file that cannot be opened raises.
    bool LerXML(const QString& CaminhoArquivo);
    // Raises EventoException for a type without a file name.
    QString ObterNomeArquivo(TKvTipoEvento tpEvento) const;

protected:
    std::unique_ptr<TKvXmlWriterOptions> CriarOpcoes() override;

private:
    TKvXmlNode* GerarInfEvento(TInfEventoCollectionItem& item);
    void GerarAutor(TKvXmlNode* inf, const TInfEvento& evento);
    TKvXmlNode* GerarDetEvento(const TInfEvento& evento);
    void GerarDetalheComum(TKvXmlNode* det, const TInfEvento& evento);
    void GerarDetalheReforma(TKvXmlNode* det, const TInfEvento& evento);
    void GerarBlocoAutor(TKvXmlNode* det, const TDetEvento& d, const char* idOrgao, const char* idTipo,
                         const char* idVersao, const QString& tpAutor);
    void GerarEPEC(TKvXmlNode* det, const TInfEvento& evento);
    void GerarComprovanteEntrega(TKvXmlNode* det, const TDetEvento& d);
    void GerarAtorInteressado(TKvXmlNode* det, const TDetEvento& d);
    void GerarInsucessoEntrega(TKvXmlNode* det, const TDetEvento& d);
    void GerarVinculoPagamento(TKvXmlNode* det, const TDetEvento& d);
    TKvXmlNode* GerarIdentificacaoDest(const TDestinatario& dest);
    TKvXmlNode* GerarDetPag(const TdetPagCollectionItem& pag);
    void AlertaOcorrencias(const QString& tag, int quantidade, int maximo);
    QString Carimbo(const QDateTime& quando, const QString& ufOuCodigo) const;
};

// The component's second batch, kept for the correction letter.
struct TCartaCorrecao {
    TEventoNFe CCe;
};

} // namespace kalvo::nfe
