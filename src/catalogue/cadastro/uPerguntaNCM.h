#pragma once

#include "catalogue/rules/uNCMResolverService.h"

#include <QString>
#include <QStringList>

#include <functional>

// The NCM of the product asked from its description: fills a confident answer, proposes a
// medium one once per product and description (after the description's exit has finished), or
// only notes it. Every failure is a note; the NCM changes only by the answer or the operator.
namespace kalvo {

// The choice dialog as the registry asks it: the index of the button chosen, -1 when closed.
struct TEscolhaNCM {
    QString titulo, texto;
    QStringList botoes;
    int padrao = -1;
    QStringList detalhes;
    QString nota;
};

struct TLigacoesPerguntaNCM {
    std::function<TNCMResultado(const QString&)> resolver; // the suggestion service
    std::function<void()> limparNotas;
    std::function<void(const QString&)> anotar; // a line of "Histórico de alterações"
    std::function<void(bool)> espera;           // the wait pop-up shown / closed
    std::function<int(const TEscolhaNCM&)> escolher;
    std::function<void(const QString&)> definirNCM; // puts the product into edit first
    std::function<void()> agendarConfirmacao;       // runs ConfirmarNCMPendente after the exit
};

class TPerguntaNCM {
public:
    TLigacoesPerguntaNCM ligacoes;

    // Leaving the description: only without an NCM ("" or "00000000") and more than 4 characters.
    void SairDaDescricao(const QString& descricao, const QString& ncm, qint64 codigo);
    // The magnifier.
    void Lupa(const QString& descricao, const QString& ncm, qint64 codigo);
    void ObterNCMProduto(const QString& refere, bool perguntar, bool semEspera, qint64 codigo);
    // The deferred confirmation: `podePerguntar` holds while the form is active, the product
    // being edited and its NCM empty; `descricao` is the field's text now.
    void ConfirmarNCMPendente(bool podePerguntar, const QString& descricao, qint64 codigo);

    QString FNCMAConfirmar;
    QString FNCMJaPerguntado;

    static bool SemNCM(const QString& ncm);
    // "NCM   (85%)": the confidence x 100, halves to even.
    static QString TextoDaSugestao(const TNCMSugestao& s);
};

} // namespace kalvo
