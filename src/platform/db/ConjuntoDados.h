#pragma once

#include "platform/db/Valor.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace kalvo::db {

class ConjuntoDados;

enum class EstadoDados { Inativo, Navegando, Editando, Inserindo };

// What a dataset is made of: one entry per column.
struct DefinicaoCampo {
    QString nome;
    TipoCampo tipo = TipoCampo::Texto;
    int tamanho = 0;
    int escala = 0;
    bool calculado = false;
    QString tabela; // table and column a value is written back to (empty: not written)
    QString origem;
};

// One column of a dataset, read and written on the current row (the edit buffer while
// editing). Owned by its dataset.
class Campo {
public:
    Campo(const Campo&) = delete;
    Campo& operator=(const Campo&) = delete;

    const QString& nome() const noexcept { return def_.nome; }
    TipoCampo tipo() const noexcept { return def_.tipo; }
    int tamanho() const noexcept { return def_.tamanho; }
    int escala() const noexcept { return def_.escala; }
    bool calculado() const noexcept { return def_.calculado; }
    const QString& tabela() const noexcept { return def_.tabela; }
    const QString& origem() const noexcept { return def_.origem; }
    int indice() const noexcept { return indice_; }
    ConjuntoDados& conjunto() const noexcept { return conjunto_; }

    bool somenteLeitura() const noexcept { return somenteLeitura_; }
    void definirSomenteLeitura(bool s) noexcept { somenteLeitura_ = s; }
    bool visivel() const noexcept { return visivel_; }
    void definirVisivel(bool v) noexcept { visivel_ = v; }
    QString titulo() const { return titulo_.isEmpty() ? def_.nome : titulo_; }
    void definirTitulo(const QString& t) { titulo_ = t; }

    const Valor& valor() const;
    bool nulo() const { return valor().nulo(); }
    QString comoTexto() const { return valor().comoTexto(); }
    qint64 comoInteiro() const { return valor().comoInteiro(); }
    double comoReal() const { return valor().comoReal(); }
    Currency comoMoeda() const { return valor().comoMoeda(); }
    QDate comoData() const { return valor().comoData(); }
    QDateTime comoDataHora() const { return valor().comoDataHora(); }
    bool comoLogico() const { return valor().comoLogico(); }
    QByteArray comoBytes() const { return valor().comoBytes(); }

    // The value as it was read from the database (null on a new row).
    const Valor& valorLido() const;
    bool alterado() const { return !(valor() == valorLido()); }

    // Only while the dataset is being edited or inserted (calculated fields: while they are
    // being calculated). Converts to the field's kind; a null QVariant clears it.
    void definir(const QVariant& v);
    void definir(const Valor& v);
    void definirMoeda(Currency v);
    void limpar();

    // Text of grids and lists: the handler's when there is one.
    QString textoExibido() const;
    std::function<QString(const Campo&)> aoObterTexto;
    // After the value changed.
    std::function<void(Campo&)> aoMudar;

private:
    friend class ConjuntoDados;
    Campo(ConjuntoDados& c, int indice, DefinicaoCampo def) : conjunto_(c), indice_(indice), def_(std::move(def)) {}

    ConjuntoDados& conjunto_;
    int indice_;
    DefinicaoCampo def_;
    bool somenteLeitura_ = false;
    bool visivel_ = true;
    QString titulo_;
};

// A notice from a dataset to the controls and datasets that follow it.
struct AvisoDados {
    enum class Tipo {
        Aberto,          // opened: structure and rows are new
        Fechado,
        Recarregado,     // rows read again, or controls switched back on
        Estado,          // browse / edit / insert changed
        Rolou,           // the current row changed
        LinhaIncluida,   // `linha` is new
        LinhaExcluida,   // `linha` is gone
        LinhaAlterada,   // the values of `linha` changed
        CampoAlterado,   // `campo` of the current row changed
        AtualizarDados,  // before a post: controls hand over what the operator typed
        Destruido,
    };
    Tipo tipo;
    int linha = -1;
    const Campo* campo = nullptr;
};

class ObservadorDados {
public:
    virtual void avisar(ConjuntoDados& conjunto, const AvisoDados& aviso) = 0;

protected:
    ~ObservadorDados() = default;
};

// Rows in memory with a current row, editing with events, calculated fields and
// master-detail. What is read or written elsewhere is up to the derived class.
class ConjuntoDados {
public:
    virtual ~ConjuntoDados();
    ConjuntoDados(const ConjuntoDados&) = delete;
    ConjuntoDados& operator=(const ConjuntoDados&) = delete;

    // A name for messages ("qryConfig").
    const QString& nome() const noexcept;
    void definirNome(const QString& n);

    // Fields: database fields come with the open; calculated ones are added before it.
    int quantidadeDeCampos() const noexcept;
    Campo& campo(int indice) const;
    Campo& campo(const QString& nome) const; // throws naming the field
    Campo* acharCampo(const QString& nome) const noexcept;
    Campo& adicionarCalculado(const QString& nome, TipoCampo tipo, int tamanho = 0, int escala = 0);

    void abrir();
    void fechar();
    bool ativo() const noexcept;
    EstadoDados estado() const noexcept;
    bool editando() const noexcept; // editing or inserting
    // Reads the rows again, keeping the current position when it still exists.
    void atualizar();
    // The current row takes these values of its data fields as they stand where the rows come
    // from (a refresh of those fields alone, by one who just wrote them): no edit, and the
    // row's followers are told it changed. Not while editing.
    void tomarLidos(const std::vector<std::pair<QString, Valor>>& valores);
    // A row as it stands where the rows come from (its data fields, in order), read by one who
    // just wrote it: it takes the place of row `linha`, or comes in before it when `nova`
    // (`linha` == quantidade() appends). The current row stays where it is. Not while editing.
    void tomarLinhaLida(int linha, std::vector<Valor> valores, bool nova);

    int quantidade() const noexcept;
    bool vazio() const noexcept { return quantidade() == 0; }
    int linhaAtual() const noexcept; // -1 when there is no row
    bool eof() const noexcept;
    bool bof() const noexcept;
    void primeiro();
    void ultimo();
    void proximo();
    void anterior();
    void irPara(int linha);
    bool localizar(const QString& campo, const QVariant& valor, bool ignorarCaixa = false);

    void editar();     // on an empty dataset, inserts
    void incluir();    // a new row before the current one
    void acrescentar(); // a new row at the end
    void gravar();
    void cancelar();
    void excluir();
    bool modificado() const noexcept;
    bool podeModificar() const noexcept;
    void definirSomenteLeitura(bool s) noexcept;

    // While off, observers are not told of each change; switching back on tells them once.
    void desligarControles() noexcept;
    void religarControles();
    bool controlesDesligados() const noexcept;
    void observar(ObservadorDados* o);
    void deixarDeObservar(ObservadorDados* o) noexcept;

    // A row other than the current one, without moving (grids).
    const Valor& valorEm(int linha, int coluna) const;
    QString textoExibidoEm(int linha, int coluna) const;

    // The detail follows the master: whenever the master's current row changes it is read
    // again with the master's fields of these names; it closes with the master.
    void definirMestre(ConjuntoDados* mestre, const QStringList& campos);
    ConjuntoDados* mestre() const noexcept;
    const QStringList& camposDoMestre() const noexcept;

    using Evento = std::function<void(ConjuntoDados&)>;
    Evento antesDeAbrir, depoisDeAbrir, antesDeFechar, depoisDeFechar;
    Evento antesDeInserir, depoisDeInserir, aoNovoRegistro;
    Evento antesDeEditar, depoisDeEditar;
    Evento antesDeGravar, depoisDeGravar;
    Evento antesDeCancelar, depoisDeCancelar;
    Evento antesDeExcluir, depoisDeExcluir;
    Evento aoCalcularCampos, depoisDeRolar;

protected:
    ConjuntoDados();

    enum class Gravacao { Inclusao, Alteracao, Exclusao };
    // The structure and the rows of an open (data fields only, in order).
    virtual void lerDados(std::vector<DefinicaoCampo>& campos, std::vector<std::vector<Valor>>& linhas) = 0;
    // Writes one change where the rows come from; the dataset's fields hold the new values
    // and valorLido() the old ones. Nothing by default (rows only in memory).
    virtual void gravarFora(Gravacao) {}
    virtual void aoFechar() {}
    // The master moved: by default the rows are read again.
    virtual void seguirMestre();

    // Replaces the rows without events (derived classes that read again).
    void substituirLinhas(std::vector<std::vector<Valor>> linhas, bool manterPosicao);
    void avisarTodos(const AvisoDados& aviso);

private:
    friend class Campo;
    class Observacao;
    struct Impl;
    std::unique_ptr<Impl> d;

    const Valor& valorDoCampo(int indice) const;
    const Valor& lidoDoCampo(int indice) const;
    void escreverCampo(Campo& c, Valor v);
    void calcular(int linha);
    void garantirNavegacao();
    void exigirAtivo() const;
    void exigirModificavel() const;
    void mover(int linha);
    void inserir(bool noFim);
    void novaLinha(int posicao);
    void mestreAvisou(const AvisoDados& aviso);
};

} // namespace kalvo::db
