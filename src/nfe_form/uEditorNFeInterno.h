#pragma once

// The editor's datasets and helpers shared by its units.

#include "nfe_form/uEditorNFe.h"
#include "nfe_form/uImpostosItemNFe.h"
#include "platform/db/ConsultaDados.h"

#include <QVariant>
#include <functional>
#include <unordered_map>

namespace kalvo {

// A dataset whose writes (insert, update and delete) run inside what the editor wraps them in,
// so that an item and the stock it moves enter in one unit of work.
class TConsultaNFe : public db::ConsultaDados {
public:
    using db::ConsultaDados::ConsultaDados;
    enum TTipoGravacao { tgInclusao, tgAlteracao, tgExclusao };
    std::function<void(const std::function<void()>& gravar, TTipoGravacao tipo)> envolver;

protected:
    void gravarFora(Gravacao g) override
    {
        if (!envolver) {
            db::ConsultaDados::gravarFora(g);
            return;
        }
        const TTipoGravacao t = g == Gravacao::Inclusao ? tgInclusao : g == Gravacao::Alteracao ? tgAlteracao : tgExclusao;
        envolver([this, g] { db::ConsultaDados::gravarFora(g); }, t);
    }
};

// The client of the note as the lookups of the header give it.
struct TClienteNFe {
    bool Achado = false;
    QString Nome, UF, Documento, Email, Isento;
};

struct TEditorNFe::Impl {
    Impl(TEditorNFe& e, TDados& d, TDialogosEditorNFe g);

    TEditorNFe& e;
    TDados& dados;
    TDialogosEditorNFe dialogos;

    TConsultaNFe qryVenda, qryItem;
    db::ConsultaDados qrySoma, QryFatura, qryReferencia, qryCR, qryClientes, qryTransp, qryCFOP, qryProd, qryProduto;

    std::vector<TOpcaoListaNFeTexto> clientes;
    std::vector<TNaturezaNFe> naturezas;
    std::unordered_map<qint64, int> linhaDoProduto;
    int empresaDoProd = -1;
    // TABELA_ICMS rates of this opening by "origin|destination" (read again on activation)
    mutable std::unordered_map<QString, double> aliquotas;
    bool produtoTrocado = false; // the current item's product was chosen in this edit
    bool rateando = false;       // the save spreads the header: it totals once at the end
    mutable std::unordered_map<qint64, TProdutoImpostosNFe> produtosDoRateio;

    // dialogs
    void aviso(const QString& titulo, const QString& texto) const;
    void erro(const QString& titulo, const QString& texto) const;
    void info(const QString& titulo, const QString& texto) const;
    bool confirmar(const QString& titulo, const QString& texto, const QString& nao, const QString& sim) const;
    bool naCopia() const;

    // the company, its fiscal settings and the note
    QString empresa(const char* coluna) const;
    QString config(const char* coluna) const;
    QString venda(const char* coluna) const;
    QString item(const char* coluna) const;
    int crt() const;
    TClienteNFe cliente() const;
    double icms(const QString& origem, const QString& destino) const;

    void instalarCabecalho();
    void instalarItens();
    void instalarFatura();
    void calcularCabecalho(db::ConjuntoDados& c);
    void calcularItem(db::ConjuntoDados& c);

    // numbering of a header inserted through the editor
    void numerarNovaNota();
    void numerarAntesDeGravar();

    // items
    void produtoEscolhido();
    void aoNovoItem();
    void antesDeInserirItem();
    void antesDeEditarItem();
    void antesDeGravarItem();
    void depoisDeGravarItem();
    void antesDeExcluirItem();
    void depoisDeExcluirItem();
    void estoqueDoItem(const std::function<void()>& gravar, TConsultaNFe::TTipoGravacao tipo);

    // taxes: the item to and from its fields
    TItemImpostosNFe lerItem() const;
    void gravarItem(const TItemImpostosNFe& i);
    TContextoImpostosNFe contexto() const;
    TProdutoImpostosNFe produto(qint64 codigo) const;
    TProdutoImpostosNFe lerProduto(qint64 codigo) const;
    template <typename F>
    void comItem(F&& passo);
};

// Field helpers.
inline QString Txt(const db::ConjuntoDados& c, const char* campo) { return c.campo(QLatin1String(campo)).comoTexto(); }
inline qint64 Int(const db::ConjuntoDados& c, const char* campo) { return c.campo(QLatin1String(campo)).comoInteiro(); }
inline double Dbl(const db::ConjuntoDados& c, const char* campo) { return c.campo(QLatin1String(campo)).comoReal(); }
inline Currency Cur(const db::ConjuntoDados& c, const char* campo) { return c.campo(QLatin1String(campo)).comoMoeda(); }
inline bool Nulo(const db::ConjuntoDados& c, const char* campo) { return c.campo(QLatin1String(campo)).nulo(); }
inline void Def(db::ConjuntoDados& c, const char* campo, const QVariant& v) { c.campo(QLatin1String(campo)).definir(v); }
inline void DefM(db::ConjuntoDados& c, const char* campo, Currency v) { c.campo(QLatin1String(campo)).definirMoeda(v); }

// The first row whose column holds the value, without moving the dataset (the lookups).
inline int LinhaCom(const db::ConjuntoDados& c, const QString& coluna, qint64 valor)
{
    if (!c.ativo())
        return -1;
    const db::Campo* f = c.acharCampo(coluna);
    if (!f)
        return -1;
    for (int l = 0; l < c.quantidade(); ++l)
        if (!c.valorEm(l, f->indice()).nulo() && c.valorEm(l, f->indice()).comoInteiro() == valor)
            return l;
    return -1;
}
inline QString TextoEm(const db::ConjuntoDados& c, int linha, const char* coluna)
{
    const db::Campo* f = c.acharCampo(QLatin1String(coluna));
    return linha < 0 || !f ? QString() : c.valorEm(linha, f->indice()).comoTexto();
}

template <typename F>
void TEditorNFe::Impl::comItem(F&& passo)
{
    TItemImpostosNFe i = lerItem();
    passo(i);
    gravarItem(i);
}

} // namespace kalvo
