#pragma once

#include <QList>
#include <QString>
#include <memory>

// The search of the customer lookups, without widgets: the columns each lookup searches, the
// search column and its order, the statement over PESSOA (typed text only in parameters) and
// the counter below the grid.
namespace kalvo {

namespace db {
class ConsultaDados;
class Transacao;
} // namespace db

struct TColunaDeBusca {
    QString campo;
    QString rotulo;
};

struct TDefinicaoBusca {
    QList<TColunaDeBusca> colunas; // search and grid columns, in tab order
    QString inicial;
    bool listaTudoSemTexto = false;
    bool daEmpresa = false;  // only the current company's customers
    bool soClientes = false; // CLI only, else CLI or FORN
    // Rows fetched at most (0: all); one more is asked to know that there are more.
    int blocoDeLinhas = 0;
    QString larguras; // the grid's free width, "CAMPO=peso;..."
    QString areaDoLog;
    QString mensagemDoLog;
};
// TfrmConsCliente and TfrmConsCliForNFe.
const TDefinicaoBusca& DefinicaoConsCliente();
const TDefinicaoBusca& DefinicaoConsCliForNFe();

inline constexpr const char* kCodigo = "CODIGO";

class TBuscaDePessoas {
public:
    // No search column until the first EscolherColuna (the windows choose the initial one).
    TBuscaDePessoas(const TDefinicaoBusca& definicao, db::Transacao& transacao, int empresa);
    ~TBuscaDePessoas();
    TBuscaDePessoas(const TBuscaDePessoas&) = delete;
    TBuscaDePessoas& operator=(const TBuscaDePessoas&) = delete;

    const TDefinicaoBusca& Definicao() const;
    db::ConsultaDados& Consulta() const;
    const QString& Campo() const { return FCampo; }
    const QString& Ordem() const { return FOrdem; } // " ASC" or " DESC"
    QString Rotulo(const QString& campo) const;
    int IndiceDaColuna(const QString& campo) const; // -1 when not searched

    // A column not in the list is ignored (false). A new column searches ascending; the same
    // again toggles the order. `esvaziar`: the typed text must go (not digits for CODIGO).
    bool EscolherColuna(const QString& campo, const QString& digitado, bool& esvaziar);
    // The column after the current one, cyclically.
    QString ProximaColuna() const;

    // Opens the rows for the typed text, or closes the list (an empty text where nothing is
    // listed then, or a failure, which is logged).
    void Pesquisar(const QString& digitado);
    // More rows than the block were there (only the block is shown).
    bool HaMais() const;
    // The counter below the grid; empty while the list is closed.
    QString Contador() const;

    // A key the search box accepts for the current column (digits only for CODIGO).
    bool AceitaTecla(QChar c) const;

private:
    QString FCampo;
    QString FOrdem = QStringLiteral(" ASC");
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The text with "%", "_" and the escape itself escaped for LIKE ... ESCAPE '\'.
QString EscaparParaLike(const QString& texto);
// The trimmed text with "," as "."; only when it holds a digit, nothing but digits and dots, and
// at most one dot; otherwise empty ("12,50" -> "12.50", "1.200,00" -> "").
QString TextoNumericoParaFiltro(const QString& texto);
// The trimmed text when it is digits only, else "-1".
QString DigitosOuMenosUm(const QString& texto);

} // namespace kalvo
