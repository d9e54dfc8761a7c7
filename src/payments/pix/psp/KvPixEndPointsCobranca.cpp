/*
 * Runs the PIX operations on /pix, /cob and /cobv, with one class for each path. An operation logs
 * its arguments, checks them, takes the body text from a request record or builds the query, and
 * calls Executar. That call clears the object's records, so the body is read before it and the
 * result record is filled after it, on success only. A false return leaves the details in the
 * problem record, while a bad argument raises through the PSP. Creating a charge adds a step that
 * completes the provider's answer and, if the PSP asks for it, checks it.
 */
#include "payments/pix/psp/KvPixEndPointsCobranca.h"

#include "payments/pix/api/KvPIXSchemasCob.h"
#include "payments/pix/api/KvPIXSchemasCobsVConsultadas.h"
#include "payments/pix/api/KvPIXSchemasDevolucao.h"
#include "payments/pix/api/KvPIXSchemasPaginacao.h"
#include "payments/pix/api/KvPIXSchemasPix.h"
#include "payments/pix/api/KvPIXUtil.h"
#include "payments/pix/psp/KvPSP.h"

namespace kalvo::pix {

namespace {

QString Lista(const QStringList& argumentos)
{
    return argumentos.join(QStringLiteral(", "));
}

// For the log only; the query writes true and false in lower case.
QString Booleano(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

// Gives the trimmed text, not a yes or no: callers test isEmpty on it, so an argument of blanks
// counts as missing.
QString Vazio(const QString& t)
{
    return t.trimmed();
}

} // namespace

TKvPixEndPointPix::TKvPixEndPointPix(TKvPSP* AOwner)
    : TKvPixEndPoint(AOwner, QStringLiteral("/pix")),
      pix_(std::make_unique<TKvPIX>()),
      pixConsultados_(std::make_unique<TKvPIXConsultados>()),
      devolucao_(std::make_unique<TKvPIXDevolucao>()),
      devolucaoSolicitada_(std::make_unique<TKvPIXDevolucaoSolicitada>())
{
    // Called from a constructor, this runs this class's own Clear, not an override in a class
    // derived from it; the records it touches were made in the initialiser list above.
    Clear();
}

// The header only forward-declares the record types, so the unique_ptrs have to be destroyed here,
// where the types are complete.
TKvPixEndPointPix::~TKvPixEndPointPix() = default;

void TKvPixEndPointPix::Clear()
{
    // The base clears the problem record; without this call the details of an earlier failure
    // could stay beside a new result.
    TKvPixEndPoint::Clear();
    pix_->Clear();
    pixConsultados_->Clear();
    devolucao_->Clear();
    devolucaoSolicitada_->Clear();
}

bool TKvPixEndPointPix::ConsultarPix(const QString& e2eid)
{
    RegistrarLog(QStringLiteral("ConsultarPix( ") + e2eid + QStringLiteral(" )"));
    ExigirParametro(Vazio(e2eid).isEmpty(), "e2eid");
    // The id's format is checked only when the PSP reports IsBacen; otherwise any non-blank id
    // goes out.
    if (Dono().IsBacen()) {
        const QString erro = ConferirEndToEndId(e2eid);
        if (!erro.isEmpty())
            Falhar(erro);
    }
    QString resposta;
    if (!Executar(QStringLiteral("GET"), {e2eid.trimmed()}, {}, nullptr, 200, resposta))
        return false;
    pix_->SetAsJSON(resposta);
    return true;
}

bool TKvPixEndPointPix::ConsultarPixRecebidos(const QDateTime& Inicio, const QDateTime& Fim, const QString& TxId,
                                              const QString& CpfCnpj, int PagAtual, int ItensPorPagina)
{
    RegistrarLog(QStringLiteral("ConsultarPixRecebidos( ")
                 + Lista({DataHoraDeLog(Inicio), DataHoraDeLog(Fim), TxId, CpfCnpj, QString::number(PagAtual),
                          QString::number(ItensPorPagina)})
                 + QStringLiteral(" )"));
    TKvListagemPIX l;
    l.Inicio = Inicio;
    l.Fim = Fim;
    // A txid adds two keys, such as txid=ABC and txIdPresente=true, which go after the dates and
    // before the CPF or CNPJ; a blank one adds neither.
    if (!TxId.trimmed().isEmpty())
        l.Proprias = {{QStringLiteral("txid"), TxId.trimmed()}, {QStringLiteral("txIdPresente"), QStringLiteral("true")}};
    // Only switches the key on; an empty CpfCnpj still sends nothing.
    l.ComCpfCnpj = true;
    l.CpfCnpj = CpfCnpj;
    l.PagAtual = PagAtual;
    l.ItensPorPagina = ItensPorPagina;
    // A CPF or CNPJ with wrong check digits raises here, before a request is made.
    const TKvParesConsulta consulta = Listagem(l);
    QString resposta;
    if (!Executar(QStringLiteral("GET"), {}, consulta, nullptr, 200, resposta))
        return false;
    pixConsultados_->SetAsJSON(resposta);
    return true;
}

// Shared by the refund request and the refund query, so both accept the same ids.
void TKvPixEndPointPix::ConferirDevolucao(const QString& e2eid, const QString& idDevolucao) const
{
    ExigirParametro(Vazio(e2eid).isEmpty(), "e2eid");
    // Without IsBacen a blank refund id passes and becomes an empty last part of the path.
    ExigirParametro(Dono().IsBacen() && Vazio(idDevolucao).isEmpty(), "idDevolucao");
}

bool TKvPixEndPointPix::SolicitarDevolucaoPix(const QString& e2eid, const QString& idDevolucao)
{
    RegistrarLog(QStringLiteral("SolicitarDevolucaoPix( ") + e2eid + QStringLiteral(", ") + idDevolucao
                 + QStringLiteral(" )"));
    ConferirDevolucao(e2eid, idDevolucao);
    // Raises when the caller has not filled DevolucaoSolicitada, so no refund is asked for with an
    // empty body.
    const QString corpo = CorpoDe(devolucaoSolicitada_.get(), "DevolucaoSolicitada");
    QString resposta;
    // The caller's own id names the refund: e2eid E1 and id 7 give the parts E1, devolucao, 7. The
    // success code passed is 201, against 200 for the refund query.
    if (!Executar(QStringLiteral("PUT"), {e2eid.trimmed(), QStringLiteral("devolucao"), idDevolucao.trimmed()}, {},
                  &corpo, 201, resposta))
        return false;
    devolucao_->SetAsJSON(resposta);
    return true;
}

bool TKvPixEndPointPix::ConsultarDevolucaoPix(const QString& e2eid, const QString& idDevolucao)
{
    RegistrarLog(QStringLiteral("ConsultarDevolucaoPix( ") + e2eid + QStringLiteral(", ") + idDevolucao
                 + QStringLiteral(" )"));
    ConferirDevolucao(e2eid, idDevolucao);
    QString resposta;
    if (!Executar(QStringLiteral("GET"), {e2eid.trimmed(), QStringLiteral("devolucao"), idDevolucao.trimmed()}, {},
                  nullptr, 200, resposta))
        return false;
    // Lands in the same record as the answer to a refund request.
    devolucao_->SetAsJSON(resposta);
    return true;
}


TKvPixEndPointCob::TKvPixEndPointCob(TKvPSP* AOwner)
    : TKvPixEndPoint(AOwner, QStringLiteral("/cob")),
      cobSolicitada_(std::make_unique<TKvPIXCobSolicitada>()),
      cobGerada_(std::make_unique<TKvPIXCobGerada>()),
      cobRevisada_(std::make_unique<TKvPIXCobRevisada>()),
      cobCompleta_(std::make_unique<TKvPIXCobCompleta>()),
      cobsConsultadas_(std::make_unique<TKvPIXCobsConsultadas>())
{
    // AOwner can be used without a test: the base constructor has already raised on null. The flag
    // is read once, at construction.
    const bool bacen = AOwner->IsBacen();
    // The element type is spelled out because the five pointers have different types, from which a
    // common one could not be deduced.
    for (TKvPIXSchema* r : std::initializer_list<TKvPIXSchema*>{cobSolicitada_.get(), cobGerada_.get(),
                                                                 cobRevisada_.get(), cobCompleta_.get(),
                                                                 cobsConsultadas_.get()})
        r->SetIsBacen(bacen);
    Clear();
}

TKvPixEndPointCob::~TKvPixEndPointCob() = default;

void TKvPixEndPointCob::Clear()
{
    TKvPixEndPoint::Clear();
    cobSolicitada_->Clear();
    cobGerada_->Clear();
    cobRevisada_->Clear();
    cobCompleta_->Clear();
    cobsConsultadas_->Clear();
}

bool TKvPixEndPointCob::CriarCobrancaImediata(const QString& TxId)
{
    RegistrarLog(QStringLiteral("CriarCobrancaImediata( ") + TxId + QStringLiteral(" )"));
    const QString corpo = CorpoDe(cobSolicitada_.get(), "CobSolicitada");
    const QString txid = TxId.trimmed();
    QString resposta;
    // A TxId of blanks is trimmed to empty and goes out as POST with no path part; " ABC " goes
    // out as PUT with the part ABC.
    if (!Executar(txid.isEmpty() ? QStringLiteral("POST") : QStringLiteral("PUT"),
                  txid.isEmpty() ? QStringList() : QStringList{txid}, {}, &corpo, 201, resposta))
        return false;
    cobGerada_->SetAsJSON(resposta);
    TKvPSP& psp = Dono();
    // Comes before the check, so that the check reads pixCopiaECola after the completion step.
    psp.CompletarCopiaECola(cobGerada_->pixCopiaECola, cobGerada_->location);
    // By now the provider has answered with success, so an exception from here on does not mean
    // that no charge was created; CobGerada still holds the answer.
    if (psp.ValidarCobrancas()) {
        // A blank location is refused before the other check runs, but only with ValidarCobrancas
        // on.
        if (cobGerada_->location.trimmed().isEmpty())
            Falhar(QStringLiteral("Falha de seguranca: resposta sem \"location\". Verifique se a resposta foi adulterada"));
        // TxId is empty here when the provider chose the id.
        psp.ValidarRespostaCobranca(cobGerada_->pixCopiaECola, cobGerada_->location, TxId);
    }
    return true;
}

bool TKvPixEndPointCob::RevisarCobrancaImediata(const QString& TxId)
{
    RegistrarLog(QStringLiteral("RevisarCobrancaImediata( ") + TxId + QStringLiteral(" )"));
    ExigirParametro(Vazio(TxId).isEmpty(), "txid");
    const QString corpo = CorpoDe(cobRevisada_.get(), "CobRevisada");
    QString resposta;
    if (!Executar(QStringLiteral("PATCH"), {TxId.trimmed()}, {}, &corpo, 200, resposta))
        return false;
    // The answer to a revision goes into CobGerada, the record creation uses; the completion and
    // check steps of creation are not part of this path.
    cobGerada_->SetAsJSON(resposta);
    return true;
}

bool TKvPixEndPointCob::ConsultarCobrancaImediata(const QString& TxId, int Revisao)
{
    RegistrarLog(QStringLiteral("ConsultarCobrancaImediata( ") + TxId + QStringLiteral(", ") + QString::number(Revisao)
                 + QStringLiteral(" )"));
    ExigirParametro(Vazio(TxId).isEmpty(), "txid");
    TKvParesConsulta consulta;
    // Zero leaves the key out; 2 sends revisao=2, and a negative number is sent as well.
    if (Revisao != 0)
        consulta << qMakePair(QStringLiteral("revisao"), QString::number(Revisao));
    QString resposta;
    if (!Executar(QStringLiteral("GET"), {TxId.trimmed()}, consulta, nullptr, 200, resposta))
        return false;
    cobCompleta_->SetAsJSON(resposta);
    return true;
}

bool TKvPixEndPointCob::ConsultarCobrancas(const QDateTime& Inicio, const QDateTime& Fim, const QString& CpfCnpj,
                                           bool LocationPresente, TKvPIXStatusCobranca AStatus, int PagAtual,
                                           int ItensPorPagina)
{
    RegistrarLog(QStringLiteral("ConsultarCobrancas( ")
                 + Lista({DataHoraDeLog(Inicio), DataHoraDeLog(Fim), CpfCnpj, Booleano(LocationPresente),
                          StatusCobrancaParaTexto(AStatus), QString::number(PagAtual), QString::number(ItensPorPagina)})
                 + QStringLiteral(" )"));
    TKvListagemPIX l;
    l.Inicio = Inicio;
    l.Fim = Fim;
    l.ComCpfCnpj = true;
    l.CpfCnpj = CpfCnpj;
    // Sent on every listing: the default false goes out as locationPresente=false rather than
    // leaving the filter off.
    l.NomePresenca = QStringLiteral("locationPresente");
    l.Presenca = LocationPresente;
    l.Status = StatusCobrancaParaTexto(AStatus);
    l.PagAtual = PagAtual;
    l.ItensPorPagina = ItensPorPagina;
    const TKvParesConsulta consulta = Listagem(l);
    QString resposta;
    if (!Executar(QStringLiteral("GET"), {}, consulta, nullptr, 200, resposta))
        return false;
    cobsConsultadas_->SetAsJSON(resposta);
    return true;
}


TKvPixEndPointCobV::TKvPixEndPointCobV(TKvPSP* AOwner)
    : TKvPixEndPoint(AOwner, QStringLiteral("/cobv")),
      cobVSolicitada_(std::make_unique<TKvPIXCobVSolicitada>()),
      cobVGerada_(std::make_unique<TKvPIXCobVGerada>()),
      cobVRevisada_(std::make_unique<TKvPIXCobVRevisada>()),
      cobVCompleta_(std::make_unique<TKvPIXCobVCompleta>()),
      cobsVConsultadas_(std::make_unique<TKvPIXCobsVConsultadas>())
{
    Clear();
}

TKvPixEndPointCobV::~TKvPixEndPointCobV() = default;

void TKvPixEndPointCobV::Clear()
{
    TKvPixEndPoint::Clear();
    cobVSolicitada_->Clear();
    cobVGerada_->Clear();
    cobVRevisada_->Clear();
    cobVCompleta_->Clear();
    cobsVConsultadas_->Clear();
}

bool TKvPixEndPointCobV::CriarCobranca(const QString& TxId)
{
    // The log names this operation CriarCobrancaVencimento, so a search for the method's name will
    // not find it.
    RegistrarLog(QStringLiteral("CriarCobrancaVencimento( ") + TxId + QStringLiteral(" )"));
    // Due-date charges have no POST form here, so a blank TxId is refused instead of being left to
    // the provider.
    ExigirParametro(Vazio(TxId).isEmpty(), "txid");
    const QString corpo = CorpoDe(cobVSolicitada_.get(), "CobVSolicitada");
    QString resposta;
    if (!Executar(QStringLiteral("PUT"), {TxId.trimmed()}, {}, &corpo, 201, resposta))
        return false;
    cobVGerada_->SetAsJSON(resposta);
    TKvPSP& psp = Dono();
    // Read from the nested loc record, whereas the /cob charge is asked for its own location
    // field.
    const QString location = cobVGerada_->loc().location();
    psp.CompletarCopiaECola(cobVGerada_->pixCopiaECola, location);
    // No missing-location check here: a due-date charge may come without one.
    if (psp.ValidarCobrancas())
        psp.ValidarRespostaCobranca(cobVGerada_->pixCopiaECola, location, TxId);
    return true;
}

bool TKvPixEndPointCobV::RevisarCobranca(const QString& TxId)
{
    RegistrarLog(QStringLiteral("RevisarCobranca(") + TxId + QStringLiteral(")"));
    ExigirParametro(Vazio(TxId).isEmpty(), "txid");
    const QString corpo = CorpoDe(cobVRevisada_.get(), "CobVRevisada");
    QString resposta;
    if (!Executar(QStringLiteral("PATCH"), {TxId.trimmed()}, {}, &corpo, 200, resposta))
        return false;
    // CobVGerada serves creation and revision, so it shows whichever was answered last.
    cobVGerada_->SetAsJSON(resposta);
    return true;
}

bool TKvPixEndPointCobV::ConsultarCobranca(const QString& TxId, int Revisao)
{
    RegistrarLog(QStringLiteral("ConsultarCobrancaVencimento( ") + TxId + QStringLiteral(", ")
                 + QString::number(Revisao) + QStringLiteral(" )"));
    ExigirParametro(Vazio(TxId).isEmpty(), "txid");
    TKvParesConsulta consulta;
    // As for /cob, revision 0 sends no key.
    if (Revisao != 0)
        consulta << qMakePair(QStringLiteral("revisao"), QString::number(Revisao));
    QString resposta;
    if (!Executar(QStringLiteral("GET"), {TxId.trimmed()}, consulta, nullptr, 200, resposta))
        return false;
    cobVCompleta_->SetAsJSON(resposta);
    return true;
}

bool TKvPixEndPointCobV::ConsultarCobrancas(const QDateTime& aInicio, const QDateTime& aFim, const QString& aCpfCnpj,
                                            bool aLocationPresente, TKvPIXStatusCobranca aStatus, int aPagAtual,
                                            int aItensPorPagina)
{
    // One arg call puts all seven texts in at once, so a % sign inside aCpfCnpj is not taken for a
    // marker. The /cob listing logs under the same name.
    RegistrarLog(QStringLiteral("ConsultarCobrancas(%1, %2, %3, %4, %5, %6, %7)")
                     .arg(DataHoraDeLog(aInicio), DataHoraDeLog(aFim), aCpfCnpj, Booleano(aLocationPresente),
                          StatusCobrancaParaTexto(aStatus), QString::number(aPagAtual), QString::number(aItensPorPagina)));
    TKvListagemPIX l;
    l.Inicio = aInicio;
    l.Fim = aFim;
    l.ComCpfCnpj = true;
    l.CpfCnpj = aCpfCnpj;
    l.NomePresenca = QStringLiteral("locationPresente");
    l.Presenca = aLocationPresente;
    l.Status = StatusCobrancaParaTexto(aStatus);
    l.PagAtual = aPagAtual;
    l.ItensPorPagina = aItensPorPagina;
    const TKvParesConsulta consulta = Listagem(l);
    QString resposta;
    if (!Executar(QStringLiteral("GET"), {}, consulta, nullptr, 200, resposta))
        return false;
    // Each page replaces the one before it, so a caller that pages must take the items out between
    // calls.
    cobsVConsultadas_->SetAsJSON(resposta);
    return true;
}

} // namespace kalvo::pix
