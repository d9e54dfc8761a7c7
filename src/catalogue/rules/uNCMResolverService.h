#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>

// Suggests a product's NCM from its description through the prediction service at
// Instalacao.ini [Ncm] Endereco: a call that returns an event identifier, then the event stream
// whose completion carries the code, the candidates' confidences and the code's description.
// Successful answers are kept for the run. Main thread, blocking: the registry shows its wait
// pop-up meanwhile.
namespace kalvo {

struct TNCMSugestao {
    QString NCM;
    double Confianca = 0; // 0 to 1
};

enum TNCMDecisao { ndDescartar = 0, ndSugerir = 1, ndAceitar = 2 };

struct TNCMResultado {
    bool Sucesso = false;
    QString NCM;
    double Confianca = 0; // of NCM; 0 when the first candidate is another code
    QString DescricaoNCM;
    QList<TNCMSugestao> Sugestoes;
    bool Vigente = false;
    bool VigenciaConferida = false;
    QString Erro;

    // A code outside the current nomenclature is never accepted by itself.
    TNCMDecisao Decisao() const;
    int ConfiancaPerc() const; // a half goes to the even neighbour
    QString Resumo() const;
};

class TNCMResolverService {
public:
    TNCMResolverService();
    ~TNCMResolverService();
    TNCMResolverService(const TNCMResolverService&) = delete;
    TNCMResolverService& operator=(const TNCMResolverService&) = delete;

    TNCMResultado ResolverDetalhado(const QString& texto);
    bool Resolver(const QString& texto, QString& ncm, QString& erro);
    // 8, 12, 13 or 14 digits once trimmed.
    static bool EhGTIN(const QString& s);
    void LimparCache();
    int TamanhoCache() const;

    // The nomenclature check (the official list's), when the list is present.
    std::function<bool(const QString&)> ValidadorVigencia;
    // Each request: the connection, and the whole answer (the event stream's read ends there).
    int TempoLimiteConexaoMs = 10000;
    int TempoLimiteRespostaMs = 30000;

private:
    void ConsultarServicoNCM(const QString& texto, TNCMResultado& resultado);
    void ConferirVigencia(TNCMResultado& resultado);

    struct Impl;
    std::unique_ptr<Impl> d;
};

// The program's one instance, created on first use.
TNCMResolverService& ObterResolverNCM();

class TKvNCMs;
// Only when the official list's file exists: the service checks its codes against that list,
// which it keeps; a list that cannot be read answers "not in force". True when it was bound.
bool LigarVigenciaNCM(TNCMResolverService& servico, std::shared_ptr<TKvNCMs> lista);

} // namespace kalvo
