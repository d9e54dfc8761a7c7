#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <vector>

namespace kalvo {

namespace db {
class ConsultaDados;
} // namespace db

class TDmConfiguracoes;

// Rules of the configuration changes that need no database; the controller reads them.

// A column whose value never goes to the log in clear.
bool CampoSecreto(const QString& aCampo);
// The value as a log line shows it: "(vazio)", "***" for a secret column, else the value.
QString ValorParaLog(const QString& aCampo, const QString& aValor);
// An offline series typed by the operator: -1 when empty, over 3 characters or not all digits.
int NumeroDaSerie(const QString& aSerie);
// The refusal text of a new product's fiscal code of EMPRESA (CFOP, CSOSN, CST_...); empty when
// the code is empty, accepted, or the column is not one of them.
QString RecusaDoCodigoFiscal(const QString& aCampo, const QString& aCodigo);

// The refusal of a scale label whose value would not fit the 13 digits of the code (a start or
// length below 1 takes 8 or 5); empty when it fits. Decimals are dropped.
QString RecusaDaEtiquetaDaBalanca(double aPosicao, double aTamanho);

// One pending change of a registered field.
struct TAlteracaoConfig {
    db::ConsultaDados* Consulta = nullptr;
    QString Tabela;
    QString Campo;
    QString Rotulo;
    QString De;   // at the snapshot (empty when it had no entry)
    QString Para; // now
};

// A yes/no question (title, text): True goes on, False stops.
using TPerguntaConfig = std::function<bool(const QString& aTitulo, const QString& aTexto)>;

// Between the configuration centre's screen and its queries: the snapshot, the change list, the
// checks, the write in one transaction, and the restore when a write fails. Only fields whose
// label was registered are ever listed, changed or logged. Main thread only.
class TConfiguracoesController {
public:
    explicit TConfiguracoesController(TDmConfiguracoes& aDados);
    ~TConfiguracoesController();
    TConfiguracoesController(const TConfiguracoesController&) = delete;
    TConfiguracoesController& operator=(const TConfiguracoesController&) = delete;

    void RegistrarRotulo(const QString& aTabela, const QString& aCampo, const QString& aRotulo);
    QString Rotulo(const QString& aTabela, const QString& aCampo) const;

    void TirarRetrato();
    void ConsolidarEdicao();
    std::vector<TAlteracaoConfig> Alteracoes() const;
    bool TemAlteracao() const;

    // False with the text to show (empty when the operator declined a question); the field to
    // show is then in FocoProblema ("TABELA.CAMPO").
    bool Conferir(const TPerguntaConfig& aPerguntar, QString& aProblema);
    // How many changes were written; 0 when there were none. Raises on failure, edits kept.
    int Gravar();
    void Descartar();

    const QString& FocoProblema() const { return FFocoProblema; }
    TDmConfiguracoes& DadosCentral() const { return FDados; }

    // Lookups of the checks, on the queries' connection (read only).
    // The first column of the row with code :C, trimmed, "(sem nome)" when empty; empty when the
    // code is not a whole number or no row is found.
    QString NomePorCodigo(const QString& aSql, const QString& aCodigo) const;
    // Other computers with the NFC-e series, sorted without regard to case, joined by ", ".
    QString OutrosNaSerie(const QString& aSerie) const;
    // Another computer whose offline NF-e series is that number; empty when none.
    QString ComputadorDaSerieSemServidor(int aSerie) const;

private:
    void Ajustar(const std::vector<TAlteracaoConfig>& aAlteracoes);
    void EspalharEtiqueta();
    void Restaurar(const std::vector<TAlteracaoConfig>& aAlteracoes) noexcept;
    void CopiarParaACopia(const std::vector<TAlteracaoConfig>& aAlteracoes) noexcept;
    void ReleituraCompartilhada(const std::vector<TAlteracaoConfig>& aAlteracoes) noexcept;

    TDmConfiguracoes& FDados;
    QHash<QString, QString> FRotulos;
    QHash<QString, QString> FRetrato;
    QString FFocoProblema;
};

} // namespace kalvo
