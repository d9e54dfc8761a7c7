#pragma once

// The base of the endpoint objects a PSP owns, one per resource of the PIX API: the PSP, its
// problem record, the resource path, and the pieces every operation shares (argument and
// record checks, the listing query, the call in the PSP's calling order).

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>

namespace kalvo::pix {

class TKvPSP;
class TKvPixHttp;
class TKvPIXProblema;
class TKvPIXSchema;

using TKvParesConsulta = QList<QPair<QString, QString>>;

// The query of a listing operation; only the keys an operation names are sent.
struct TKvListagemPIX {
    QDateTime Inicio;
    QDateTime Fim;
    TKvParesConsulta Proprias; // the operation's own optional keys, after "fim"
    QString CpfCnpj;
    bool ComCpfCnpj = false;
    QString Convenio;
    bool ComConvenio = false;
    QString NomePresenca; // "locationPresente", "idRecPresente" or empty: none
    bool Presenca = false;
    QString Status;       // the status text; empty sends none
    int PagAtual = 0;
    int ItensPorPagina = 0;
    bool PaginacaoNaoZero = false; // webhooks: paging sent when not 0 (negative too)
};

// The pairs in the order the PIX API lists them. A CPF or CNPJ that fails its check digits
// raises EKvPixException with the check's message.
TKvParesConsulta ParametrosDeListagem(const TKvListagemPIX& l);
// 2024-05-10T08:00:00.000Z: no zone conversion.
QString DataHoraDeConsulta(const QDateTime& d);
// The log's date-time, DD/MM/YYYY hh:nn:ss.
QString DataHoraDeLog(const QDateTime& d);

class TKvPixEndPoint {
public:
    // Without an owner raises "Componente KvPSP não atribuido" unless aceitaSemDono.
    TKvPixEndPoint(TKvPSP* AOwner, const QString& EndPoint, bool aceitaSemDono = false);
    virtual ~TKvPixEndPoint();
    TKvPixEndPoint(const TKvPixEndPoint&) = delete;
    TKvPixEndPoint& operator=(const TKvPixEndPoint&) = delete;

    TKvPSP* PSP() const { return psp_; }
    TKvPixHttp& Http() const;
    TKvPIXProblema& Problema() const { return *problema_; }
    const QString& EndPoint() const { return endPoint_; }

    // Clears the problem record; the subclasses clear their records.
    virtual void Clear();

protected:
    TKvPSP& Dono() const;
    void RegistrarLog(const QString& linha) const; // the operations' level
    // Through the PSP, so the failure is logged first.
    [[noreturn]] void Falhar(const QString& mensagem) const;
    // "Parâmetros %s inválido ou não informado" when falta.
    void ExigirParametro(bool falta, const char* nome) const;
    // The record's JSON; a record absent, empty or of blank JSON raises "Objeto %s não preenchido".
    QString CorpoDe(const TKvPIXSchema* registro, const char* nome) const;

    // A record made on first read.
    template <class T>
    static T& Feito(std::unique_ptr<T>& registro)
    {
        if (!registro)
            registro = std::make_unique<T>();
        return *registro;
    }

    // ParametrosDeListagem, its failure raised through the PSP.
    TKvParesConsulta Listagem(const TKvListagemPIX& l) const;

    // Steps 2 to 7 of the PSP's calling order; the records are cleared (Clear) after the body
    // was taken. True with the answer's text on the success code; else Problema is filled.
    bool Executar(const QString& Method, const QStringList& Caminho, const TKvParesConsulta& Consulta,
                  const QString* Corpo, int CodigoSucesso, QString& Resposta);

private:
    TKvPSP* psp_;
    QString endPoint_;
    std::unique_ptr<TKvPIXProblema> problema_;
};

} // namespace kalvo::pix
