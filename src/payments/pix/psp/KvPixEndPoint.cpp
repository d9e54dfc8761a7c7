/*
 * Turns the arguments of an endpoint operation into one HTTP call made by the owning PSP. Argument
 * and record checks raise through Falhar, so a bad argument stops the operation before Executar.
 * Executar packs method, path parts, query and body into a TKvChamadaEndPoint and hands it to
 * ExecutarEndPoint, together with the problem record and a callback that clears the records. The
 * body must therefore already be text when Executar starts.
 */
#include "payments/pix/psp/KvPixEndPoint.h"

#include "dfe/codes/KvValidador.h"
#include "payments/pix/api/KvPIXSchemasProblema.h"
#include "payments/pix/psp/KvPSP.h"

namespace kalvo::pix {

QString DataHoraDeConsulta(const QDateTime& d)
{
    // T and Z are quoted literals: a QDateTime showing 08:00 goes out as 08:00Z whatever its time
    // zone.
    return d.toString(QStringLiteral("yyyy-MM-dd'T'hh:mm:ss.zzz'Z'"));
}

QString DataHoraDeLog(const QDateTime& d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

TKvParesConsulta ParametrosDeListagem(const TKvListagemPIX& l)
{
    TKvParesConsulta r;
    // A date-time that is not set has no text to send.
    if (l.Inicio.isValid())
        r << qMakePair(QStringLiteral("inicio"), DataHoraDeConsulta(l.Inicio));
    if (l.Fim.isValid())
        r << qMakePair(QStringLiteral("fim"), DataHoraDeConsulta(l.Fim));
    r << l.Proprias;
    if (l.ComCpfCnpj) {
        // Punctuation is dropped, so 123.456.789-09 becomes 11 digits and takes the CPF path; 12
        // or more digits count as a CNPJ. Text with no digit at all sends no key and raises
        // nothing.
        QString digitos;
        for (QChar c : l.CpfCnpj)
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                digitos += c;
        if (!digitos.isEmpty()) {
            const bool cnpj = digitos.size() > 11;
            const QString erro = cnpj ? TKvValidador::ValidarCNPJ(digitos) : TKvValidador::ValidarCPF(digitos);
            if (!erro.isEmpty())
                throw EKvPixException(erro);
            r << qMakePair(cnpj ? QStringLiteral("cnpj") : QStringLiteral("cpf"), digitos);
        }
    }
    if (l.ComConvenio && !l.Convenio.trimmed().isEmpty())
        r << qMakePair(QStringLiteral("convenio"), l.Convenio.trimmed());
    if (!l.NomePresenca.isEmpty())
        r << qMakePair(l.NomePresenca, l.Presenca ? QStringLiteral("true") : QStringLiteral("false"));
    if (!l.Status.isEmpty())
        r << qMakePair(QStringLiteral("status"), l.Status);
    // Page -1 is sent when PaginacaoNaoZero is set and dropped otherwise; 0 is left out either
    // way.
    if (l.PaginacaoNaoZero ? l.PagAtual != 0 : l.PagAtual > 0)
        r << qMakePair(QStringLiteral("paginacao.paginaAtual"), QString::number(l.PagAtual));
    if (l.PaginacaoNaoZero ? l.ItensPorPagina != 0 : l.ItensPorPagina > 0)
        r << qMakePair(QStringLiteral("paginacao.itensPorPagina"), QString::number(l.ItensPorPagina));
    return r;
}

TKvPixEndPoint::TKvPixEndPoint(TKvPSP* AOwner, const QString& EndPoint, bool aceitaSemDono)
    : psp_(AOwner), endPoint_(EndPoint), problema_(std::make_unique<TKvPIXProblema>())
{
    if (!AOwner && !aceitaSemDono)
        throw EKvPixException(QStringLiteral("Componente KvPSP não atribuido"));
}

// Defined here, where TKvPIXProblema is complete, as its unique_ptr needs that to delete it.
TKvPixEndPoint::~TKvPixEndPoint() = default;

TKvPSP& TKvPixEndPoint::Dono() const
{
    // Reached only in objects built with aceitaSemDono; raised directly, since there is no PSP to
    // log through.
    if (!psp_)
        throw EKvPixException(QStringLiteral("Componente KvPSP não atribuido"));
    return *psp_;
}

TKvPixHttp& TKvPixEndPoint::Http() const
{
    return Dono().Http();
}

void TKvPixEndPoint::Clear()
{
    problema_->Clear();
}

void TKvPixEndPoint::RegistrarLog(const QString& linha) const
{
    if (psp_)
        psp_->RegistrarLog(linha, 2);
}

void TKvPixEndPoint::Falhar(const QString& mensagem) const
{
    // Without an owner, Dono raises its own message and this one is lost.
    Dono().LevantarExcecao(EKvPixException(mensagem));
}

void TKvPixEndPoint::ExigirParametro(bool falta, const char* nome) const
{
    if (falta)
        Falhar(QStringLiteral("Parâmetros %1 inválido ou não informado").arg(QLatin1String(nome)));
}

QString TKvPixEndPoint::CorpoDe(const TKvPIXSchema* registro, const char* nome) const
{
    QString json;
    if (registro && !registro->IsEmpty())
        json = registro->AsJSON().trimmed();
    // An empty record writes "{}": nothing to send either.
    if (json.isEmpty() || json == QLatin1String("{}"))
        Falhar(QStringLiteral("Objeto %1 não preenchido").arg(QLatin1String(nome)));
    return json;
}

TKvParesConsulta TKvPixEndPoint::Listagem(const TKvListagemPIX& l) const
{
    try {
        return ParametrosDeListagem(l);
    } catch (const EKvPixException& e) {
        Falhar(e.mensagem());
    }
}

bool TKvPixEndPoint::Executar(const QString& Method, const QStringList& Caminho, const TKvParesConsulta& Consulta,
                              const QString* Corpo, int CodigoSucesso, QString& Resposta)
{
    TKvChamadaEndPoint c;
    c.Method = Method;
    c.EndPoint = endPoint_;
    c.PathParams = Caminho;
    c.QueryParams = Consulta;
    c.CodigoSucesso = CodigoSucesso;
    if (Corpo) {
        c.ComCorpo = true;
        c.Body = *Corpo;
    }
    // Clear is virtual, so this wipes the subclass's records too, request and result alike; a
    // retry needs the request record filled again.
    c.LimparRegistros = [this] { Clear(); };
    return Dono().ExecutarEndPoint(c, Resposta, *problema_);
}

} // namespace kalvo::pix
