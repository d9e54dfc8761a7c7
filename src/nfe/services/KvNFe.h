#pragma once

// The one object through which the system issues NF-e and NFC-e: configuration, list of notes,
// web-service holder, the link to the printer, endpoint and schema lookup, and the consumer
// texts of the NFC-e (QR code, key-lookup address, contingency key).

#include "dfe/transport/KvDFe.h"
#include "nfe/model/KvNFeTipos.h"
#include "nfe/services/KvNFeConfiguracoes.h"
#include "printing/danfe/KvDFeDANFeReport.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>

namespace kalvo::nfe {

class TNFe;
class TNotasFiscais;
class TWebServices;
class TEventoNFe;
struct TCartaCorrecao;
class TinutDFe;
enum class TKvObterTipo : unsigned char;

class TKvNFe : public TKvDFe, public IKvNFeLigacao {
public:
    // Registers the NF-e event codes; then the list of notes, the correction-letter batch, the
    // event batch and the holder, in this order.
    TKvNFe();
    ~TKvNFe() override;

    TConfiguracoesNFe& Configuracoes() { return static_cast<TConfiguracoesNFe&>(TKvDFe::Configuracoes()); }
    TNotasFiscais& NotasFiscais() { return *FNotasFiscais; }
    const TNotasFiscais& NotasFiscais() const { return *FNotasFiscais; }
    TWebServices& WebServices() { return *FWebServices; }
    TEventoNFe& EventoNFe() { return *FEventoNFe; }
    const TEventoNFe* EventoNFe() const override { return FEventoNFe.get(); }
    TinutDFe& InutNFe() { return *FInutNFe; }
    const TinutDFe* InutNFe() const override { return FInutNFe.get(); }
    TCartaCorrecao& CartaCorrecao() { return *FCartaCorrecao; }

    // Not owned: the link is kept both ways and cleared when either side goes.
    TKvDFeDANFeReport* DANFE() const override { return FDANFE; }
    void SetDANFE(TKvDFeDANFeReport* valor) override;

    // Through the attached mail component, the status showing it meanwhile (stIdle after,
    // also on failure).
    void EnviarEmail(const QString& sPara, const QString& sAssunto, const QStringList& sMensagem,
                     const QStringList& sCC = {}, const QStringList& Anexos = {}, const QByteArray* StreamNFe = nullptr,
                     const QString& NomeArq = {}, const QStringList& sReplyTo = {},
                     const QStringList& sBCC = {}) override;

    // Signs and validates every loaded note, sends them as one batch and, asked to, prints the
    // confirmed ones. Refuses an empty list and more than 50 notes before signing anything.
    bool Enviar(const QString& ALote, bool Imprimir = true, bool Sincrono = false, bool Zipado = false);
    bool Enviar(std::int64_t ALote, bool Imprimir = true, bool Sincrono = false, bool Zipado = false);
    // The protocol query for the key (the list is cleared first), or for each loaded note. An
    // answer that is neither authorised nor cancelled stays in WebServices().Consulta() without
    // raising; true.
    bool Consultar(const QString& AChave = {}, bool AExtrairEventos = false);

    // Sends the event batch (1 to 20 events), completing each from the loaded note of its key:
    // author, key and, for a cancellation, the protocol (asked of SEFAZ when the note has none).
    // A false result raises the service's message.
    bool EnviarEvento(std::int64_t idLote);
    // Queries each loaded note and cancels it. A failure keeps its own class when SEFAZ gave
    // no answer; otherwise the answer's reason is raised.
    bool Cancelamento(const QString& AJustificativa, std::int64_t ALote = 0);
    // The correction-letter batch sent as the event batch.
    bool EnviarCartaCorrecao(std::int64_t idLote);
    // The batch as sent (written first when it was not), replacing what the buffer held.
    bool GravarStream(QByteArray& AStream);
    // Through the linked printer's event and voiding printouts; without one "Componente DANFE
    // não associado.".
    void ImprimirEvento();
    void ImprimirEventoPDF();
    void ImprimirInutilizacao();
    void ImprimirInutilizacaoPDF();
    // Voids the range in the configured model; a refusal raises the service's message.
    bool Inutilizar(const QString& ACNPJ, const QString& AJustificativa, int AAno, int ASerie, int ANumInicial,
                    int ANumFinal);

    // The services no screen calls: each sets its service's inputs, runs it and raises the
    // service's message on a false result. The distribution's three forms leave empty what
    // they lack; the listing and download fill in the type.
    bool AdministrarCSC(const QString& ARaizCNPJ, TIndOperacao AIndOP, int AIdCSC, const QString& ACodigoCSC);
    bool DistribuicaoDFe(int AcUFAutor, const QString& ACNPJCPF, const QString& AultNSU, const QString& ANSU,
                         const QString& AchNFe);
    bool DistribuicaoDFePorUltNSU(int AcUFAutor, const QString& ACNPJCPF, const QString& AultNSU);
    bool DistribuicaoDFePorNSU(int AcUFAutor, const QString& ACNPJCPF, const QString& ANSU);
    bool DistribuicaoDFePorChaveNFe(int AcUFAutor, const QString& ACNPJCPF, const QString& AchNFe);
    bool ObterDFe(TKvObterTipo AKvObterTipo, const QString& AChNFCe, const QDateTime& ADataHoraInicial,
                  const QDateTime& ADataHoraFinal);
    bool ObterListaChaves(const QDateTime& ADataHoraInicial, const QDateTime& ADataHoraFinal);
    bool ObterDownloadXml(const QString& AChNFCe);

    TStatusKvNFe Status() const { return FStatus; }
    // Fires OnStatusChange when it changes.
    void SetStatus(TStatusKvNFe valor);

    // "NFe" or "NFCe" by Geral.ModeloDF.
    QString GetNomeModeloDFe() const override;
    QString GetNameSpaceURI() const override;

    static bool CstatConfirmada(int AValue);
    static bool CstatProcessado(int AValue);
    static bool CstatCancelada(int AValue);
    // From 3.10 on, except an NFC-e of 3.10 in state 13.
    static bool EhAutorizacao(TVersaoDF AVersao, TModeloDF AModelo, int AUFCodigo);
    static TSchemaNFe IdentificaSchema(const QString& AXML);

    // The endpoint section by emission type: SVC-AN, SVC-RS, else the configured state.
    void LerServicoDeParams(TLayOut LayOutServico, double& Versao, QString& URL, QString& Servico, QString& SoapAction);
    // "4.00" with a point.
    QString LerVersaoDeParams(TLayOut LayOutServico);
    // Empty for a name that names no layout with a schema (also the empty name).
    QString NomeSchemaDoServico(const QString& NomeServico) const override;
    QString GerarNomeArqSchema(TLayOut ALayOut, double VersaoServico);
    QString GerarNomeArqSchemaEvento(TSchemaNFe ASchemaEventoNFe, double VersaoServico);
    // Whether the note layout's schema in the schema folder (of the configured version)
    // declares that element; false without one.
    bool SchemaDaNFeDefine(const QString& elemento);

    // The NFC-e consumer texts. Layouts 1 and 2 refuse a missing CSC with MsgCSCNaoConfigurado.
    QString GetURLConsultaNFCe(int CUF, TKvTipoAmbiente TipoAmbiente, TVersaoDF Versao) override;
    QString GetURLQRCode(const TNFe& FNFe) override;
    QString GetURLQRCode(int CUF, TKvTipoAmbiente TipoAmbiente, const QString& AChaveNFe, const QString& Destinatario,
                         const QDateTime& DataHoraEmissao, Currency ValorTotalNF, Currency ValorTotalICMS,
                         const QString& DigestValue, TVersaoDF Versao);
    // The layout a note's QR code takes: 3 for model 55, else by the configured QR version.
    int LeiauteQRCode(const TNFe& FNFe) const;
    QString GerarChaveContingencia(const TNFe& FNFe) const;

    // What the printer reads of the component.
    QString QuebraDeLinha() const override;
    int QuantidadeNotas() const override;
    const TNFe& NotaFiscal(int indice) const override;
    bool EmissaoPathNFe() const override;
    bool AdicionarLiteral() const override;
    QString GetPath(const QString& APath, const QString& ALiteral, const QString& CNPJ, const QString& IE,
                    const QDateTime& Data, const QString& ModeloDescr) override;

protected:
    std::unique_ptr<TConfiguracoes> CriarConfiguracoes() override;

private:
    QString FSchemaDaNFeLido; // the layout schema read by SchemaDaNFeDefine, and its text
    QByteArray FSchemaDaNFeTexto;
    const TConfiguracoesNFe& ConfiguracoesConst() const;

    std::unique_ptr<TNotasFiscais> FNotasFiscais;
    std::unique_ptr<TCartaCorrecao> FCartaCorrecao;
    std::unique_ptr<TEventoNFe> FEventoNFe;
    std::unique_ptr<TinutDFe> FInutNFe;
    std::unique_ptr<TWebServices> FWebServices;
    TKvDFeDANFeReport* FDANFE = nullptr;
    TStatusKvNFe FStatus = TStatusKvNFe::stIdle;
};

} // namespace kalvo::nfe
