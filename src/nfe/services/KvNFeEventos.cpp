// The component's event and voiding operations: the batch completed from the loaded notes and handed to
// the event service, cancellation, the correction letter, voiding and the printouts of both.

#include "nfe/services/KvNFe.h"

#include "base/Excecoes.h"
#include "dfe/codes/KvDFeChaveAcesso.h"
#include "nfe/model/KvInutDFe.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeEventoXmlReader.h"
#include "nfe/model/KvNFeEventoXmlWriter.h"
#include "nfe/services/KvNFeConsulta.h"
#include "nfe/services/KvNFeEnvEvento.h"
#include "nfe/services/KvNFeNotasFiscais.h"
#include "nfe/services/KvNFeWebServices.h"

#include <exception>

namespace kalvo::nfe {

namespace {

constexpr int kMaximoEventos = 20;

const char* const kSemDANFE = "Componente DANFE não associado.";

// The kinds that need the protocol of the note's authorisation, which EnviarEvento looks up when
// it is blank.
bool EhCancelamento(TKvTipoEvento t)
{
    return t == TKvTipoEvento::teCancelamento || t == TKvTipoEvento::teCancSubst;
}

} // namespace

// Completes the events in place and then sends them, so the values filled in stay in EventoNFe()
// even if the sending fails. A true result means the batch was accepted; each event's own status
// is in its RetInfEvento.
bool TKvNFe::EnviarEvento(std::int64_t idLote)
{
    TInfEventoCollection& eventos = EventoNFe().Evento;
    if (eventos.Count() <= 0)
        GerarException(QStringLiteral("ERRO: Nenhum Evento adicionado ao Lote"));
    // 20 events pass, 21 are refused before anything is changed or sent.
    if (eventos.Count() > kMaximoEventos)
        GerarException(
            QString::fromUtf8("ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: %1")
                .arg(eventos.Count()));

    TNFeEnvEvento& servico = WebServices().EnvEvento();
    servico.idLote = idLote;
    TNotasFiscais& notas = NotasFiscais();
    for (int i = 0; i < eventos.Count(); ++i) {
        TInfEvento& ev = eventos.Items(i).InfEvento;
        if (ev.nSeqEvento == 0)
            ev.nSeqEvento = 1;
        ev.tpAmb = Configuracoes().WebServices().Ambiente;
        // Without loaded notes there is nothing to complete from, so key, CNPJ and protocol go out
        // as the caller gave them.
        if (notas.Count() <= 0)
            continue;
        const QString chave = RemoverPrefixoChaveAcesso(ev.chNFe);
        nfe::NotaFiscal* nota = nullptr;
        // An event without a key belongs to the first loaded note, and the search below is then
        // skipped because nota is already set. A key that matches no loaded note stops the whole
        // batch before sending.
        if (chave.isEmpty())
            nota = &notas.Items(0);
        for (int j = 0; j < notas.Count() && !nota; ++j)
            if (notas.Items(j).NumID() == chave)
                nota = &notas.Items(j);
        if (!nota)
            GerarException(QString::fromUtf8("Não existe NFe com a chave [%1] carregada").arg(chave));
        TNFe& nfe = nota->NFe();
        // Only blank fields are filled; a value given by the caller stands.
        if (ev.CNPJ.trimmed().isEmpty())
            ev.CNPJ = nfe.Emit.CNPJCPF;
        if (ev.chNFe.trimmed().isEmpty())
            ev.chNFe = nota->NumID();
        // The protocol is taken from the event, else from the note, else from a consultation. This
        // must follow the filling of chNFe, which the consultation uses.
        if (EhCancelamento(ev.tpEvento) && ev.detEvento.nProt.trimmed().isEmpty()) {
            ev.detEvento.nProt = nfe.procNFe.nProt;
            if (ev.detEvento.nProt.trimmed().isEmpty()) {
                TNFeConsulta& consulta = WebServices().Consulta();
                consulta.SetNFeChave(ev.chNFe);
                if (!consulta.Executar())
                    GerarException(consulta.Msg);
                ev.detEvento.nProt = consulta.Protocolo;
            }
        }
    }

    // Puts an empty EventoRetorno in place, so that no result of an earlier batch can be read as
    // belonging to this one.
    servico.Clear();
    servico.idLote = idLote;
    const bool resultado = servico.Executar();
    if (!resultado)
        GerarException(servico.Msg);
    return resultado;
}

// Each note is consulted and then sent in a batch of its own, all under the same ALote. A failure
// raises an exception and ends the loop, but the notes before it have already been sent.
bool TKvNFe::Cancelamento(const QString& AJustificativa, std::int64_t ALote)
{
    TNotasFiscais& notas = NotasFiscais();
    if (notas.Count() <= 0)
        GerarException(QString::fromUtf8("ERRO: Nenhuma Nota Fiscal Eletrônica Informada!"));
    for (int i = 0; i < notas.Count(); ++i) {
        nfe::NotaFiscal& nota = notas.Items(i);
        TNFeConsulta& consulta = WebServices().Consulta();
        consulta.SetNFeChave(nota.NumID());
        if (!consulta.Executar())
            GerarException(consulta.Msg);

        // The component's batch is reused, so events the caller had placed in it are lost.
        EventoNFe().Evento.Clear();
        TInfEvento& ev = EventoNFe().Evento.New().InfEvento;
        ev.CNPJ = nota.NFe().Emit.CNPJCPF;
        // The first two digits of the key are the state code: a key that begins with 35 gives 35.
        ev.SetcOrgao(consulta.NFeChave().left(2).toInt());
        ev.dhEvento = QDateTime::currentDateTime();
        ev.tpEvento = TKvTipoEvento::teCancelamento;
        ev.chNFe = consulta.NFeChave();
        // With the protocol filled in here, EnviarEvento does not need a second consultation.
        ev.detEvento.nProt = consulta.Protocolo;
        ev.detEvento.xJust = AJustificativa;
        try {
            EnviarEvento(ALote);
        } catch (const std::exception&) {
            // Without an answer (a time-out, say) the failure says more than an empty reason.
            const TNFeEnvEvento& servico = WebServices().EnvEvento();
            if (servico.RetWS.isEmpty())
                throw;
            // Once an answer exists, the batch's own reason replaces the text of the caught
            // exception.
            GerarException(WebServices().EnvEvento().EventoRetorno().xMotivo);
        }
    }
    return true;
}

// Rebuilds the shared batch from the letters and forces the kind to teCCe. The outcome lands in
// EventoNFe(), not in CartaCorrecao(). The environment copied here does not last, because
// EnviarEvento sets the configured one.
bool TKvNFe::EnviarCartaCorrecao(std::int64_t idLote)
{
    TInfEventoCollection& destino = EventoNFe().Evento;
    destino.Clear();
    const TInfEventoCollection& cartas = CartaCorrecao().CCe.Evento;
    for (int i = 0; i < cartas.Count(); ++i) {
        const TInfEvento& c = cartas.Items(i).InfEvento;
        TInfEvento& ev = destino.New().InfEvento;
        ev.CNPJ = c.CNPJ;
        ev.SetcOrgao(c.cOrgao());
        ev.tpAmb = c.tpAmb;
        ev.chNFe = c.chNFe;
        ev.dhEvento = c.dhEvento;
        ev.tpEvento = TKvTipoEvento::teCCe;
        ev.nSeqEvento = c.nSeqEvento;
        ev.versaoEvento = c.versaoEvento;
        ev.detEvento.versao = c.detEvento.versao;
        ev.detEvento.descEvento = c.detEvento.descEvento;
        ev.detEvento.SetxCondUso(c.detEvento.xCondUso());
        ev.detEvento.xCorrecao = c.detEvento.xCorrecao;
    }
    return EnviarEvento(idLote);
}

bool TKvNFe::Inutilizar(const QString& ACNPJ, const QString& AJustificativa, int AAno, int ASerie, int ANumInicial,
                        int ANumFinal)
{
    // The model is not a parameter: it comes from the configuration, so that must be set to the
    // model whose numbers are to be voided.
    WebServices().Inutiliza(ACNPJ, AJustificativa, AAno, Configuracoes().Geral().ModeloDFCodigo(), ASerie, ANumInicial,
                            ANumFinal);
    return true;
}

namespace {

// The note the printout shows beside the event: the first loaded one, if any.
const TNFe* NotaParaImpressao(TNotasFiscais& notas)
{
    // Points into the loaded notes, so it is valid only while that note stays loaded.
    return notas.Count() > 0 ? &notas.Items(0).NFe() : nullptr;
}

} // namespace

void TKvNFe::ImprimirEvento()
{
    if (!FDANFE)
        GerarException(QString::fromUtf8(kSemDANFE));
    FDANFE->ImprimirEVENTO(NotaParaImpressao(NotasFiscais()));
}

void TKvNFe::ImprimirEventoPDF()
{
    if (!FDANFE)
        GerarException(QString::fromUtf8(kSemDANFE));
    FDANFE->ImprimirEVENTOPDF(NotaParaImpressao(NotasFiscais()));
}

void TKvNFe::ImprimirInutilizacao()
{
    if (!FDANFE)
        GerarException(QString::fromUtf8(kSemDANFE));
    FDANFE->ImprimirINUTILIZACAO(NotaParaImpressao(NotasFiscais()));
}

void TKvNFe::ImprimirInutilizacaoPDF()
{
    if (!FDANFE)
        GerarException(QString::fromUtf8(kSemDANFE));
    FDANFE->ImprimirINUTILIZACAOPDF(NotaParaImpressao(NotasFiscais()));
}

bool TKvNFe::GravarStream(QByteArray& AStream)
{
    // The XML is generated only when there is none yet; text already present is handed out as it
    // stands. The former content of AStream is replaced.
    if (EventoNFe().XmlEnvio.isEmpty())
        EventoNFe().GerarXml();
    AStream = EventoNFe().XmlEnvio.toUtf8();
    return true;
}

} // namespace kalvo::nfe
