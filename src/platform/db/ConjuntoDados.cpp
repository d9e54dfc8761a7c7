/*
 * Holds a table of rows in memory with one current row, and runs browsing, editing, calculated
 * fields and master-detail on it. Rows come in through lerDados and changes go out through
 * gravarFora, both supplied by the derived class, while fields read and write through the index
 * that abrir gives them. An edit happens directly in the row: copia keeps the earlier row for
 * cancelar, and each row carries its last read values beside the present ones. Moves and rereads
 * first settle a pending edit through garantirNavegacao. Changes reach controls and detail
 * datasets through avisarTodos, and a detail answers by reading its own rows again when the
 * master's key differs.
 */
#include "platform/db/ConjuntoDados.h"

#include "platform/db/ErroBanco.h"

#include <algorithm>
#include <optional>

namespace kalvo::db {

namespace {

// Both vectors have one slot per field in use, so a field's index works in either. Changing the
// number of fields while rows exist would break that, which is why adicionarCalculado refuses an
// open dataset.
struct Linha {
    std::vector<Valor> valores; // data fields, then calculated ones
    std::vector<Valor> lidos;   // as read (or last written)
};

// A shared null to return by reference when there is no row or the field is not in use.
const Valor& nulo()
{
    static const Valor v;
    return v;
}

// Points the fields at another row for a moment (grids, calculation).
struct VistaTemporaria {
    // A reference to the dataset's own variable, so the destructor puts back the previous row even
    // when a handler throws, and nested views unwind in the right order.
    int& vista;
    int antes;
    VistaTemporaria(int& v, int linha) : vista(v), antes(v) { vista = linha; }
    ~VistaTemporaria() { vista = antes; }
};

} // namespace

// Stands between the master and the detail, so that following a master does not make ConjuntoDados
// itself a public ObservadorDados. The detail owns it and the master holds a bare pointer to it.
class ConjuntoDados::Observacao : public ObservadorDados {
public:
    explicit Observacao(ConjuntoDados& detalhe) : detalhe_(detalhe) {}
    virtual ~Observacao() = default;
    void avisar(ConjuntoDados&, const AvisoDados& aviso) override { detalhe_.mestreAvisou(aviso); }

private:
    ConjuntoDados& detalhe_;
};

struct ConjuntoDados::Impl {
    QString nome;
    std::vector<std::unique_ptr<Campo>> guardados; // every field ever made: references stay valid
    std::vector<Campo*> campos;                    // in use: data fields, then calculated ones
    std::vector<Campo*> calculados;
    // Splits each row: indices below nDados are data fields, those from nDados on are calculated.
    // With 5 data fields and 2 calculated ones, the calculated ones sit at 5 and 6.
    int nDados = 0;
    std::vector<Linha> linhas;
    int atual = -1;
    int vista = -1; // row the fields read for a moment; -1: the current one
    EstadoDados estado = EstadoDados::Inativo;
    // Decides what garantirNavegacao does with an open edit: true posts it, false drops it.
    bool modificado = false;
    bool somenteLeitura = false;
    // True while aoCalcularCampos runs; it is what lets escreverCampo accept a calculated field.
    bool calculando = false;
    // eof and bof are kept flags, not derived from the position: being on the last row does not
    // make eof true until proximo is called there or ultimo is used.
    bool eof = true;
    bool bof = true;
    std::optional<Linha> copia; // the row before an edit
    // A count, so that blocks which switch the controls off can be nested.
    int desligados = 0;
    // Not owned: an observer has to leave through deixarDeObservar before it dies.
    std::vector<ObservadorDados*> observadores;
    // Not owned; set back to null when the master announces its destruction.
    ConjuntoDados* mestre = nullptr;
    QStringList camposMestre;
    std::unique_ptr<Observacao> observacao;
    std::vector<Valor> chaveSeguida; // master values the rows were read with

    int linhaVista() const { return vista >= 0 ? vista : atual; }
    // How messages name the dataset.
    QString rotulo(bool inicioDaFrase = true) const
    {
        if (!nome.isEmpty())
            return nome;
        return inicioDaFrase ? QStringLiteral("O conjunto de dados") : QStringLiteral("o conjunto de dados");
    }
};

ConjuntoDados::ConjuntoDados() : d(std::make_unique<Impl>()) {}

ConjuntoDados::~ConjuntoDados()
{
    // Leaves the master first, because the Observacao it points to dies with this object.
    if (d->mestre && d->observacao)
        d->mestre->deixarDeObservar(d->observacao.get());
    const auto observadores = d->observadores;
    for (auto* o : observadores)
        o->avisar(*this, {AvisoDados::Tipo::Destruido});
}

const QString& ConjuntoDados::nome() const noexcept { return d->nome; }
void ConjuntoDados::definirNome(const QString& n) { d->nome = n; }

int ConjuntoDados::quantidadeDeCampos() const noexcept { return int(d->campos.size()); }

Campo& ConjuntoDados::campo(int indice) const
{
    if (indice < 0 || size_t(indice) >= d->campos.size())
        throw ErroUsoBanco(QStringLiteral("%1 não tem o campo %2.").arg(d->rotulo()).arg(indice));
    return *d->campos[size_t(indice)];
}

Campo* ConjuntoDados::acharCampo(const QString& nome) const noexcept
{
    for (auto* c : d->campos)
        if (c->nome().compare(nome, Qt::CaseInsensitive) == 0)
            return c;
    // Calculated fields enter campos only in abrir, so until then they are found here. This also
    // lets adicionarCalculado catch a repeated name before the first open.
    for (auto* c : d->calculados) // before the first open
        if (c->nome().compare(nome, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

Campo& ConjuntoDados::campo(const QString& nome) const
{
    if (Campo* c = acharCampo(nome))
        return *c;
    throw ErroUsoBanco(QStringLiteral("O campo %1 não existe em %2.").arg(nome, d->rotulo(false)));
}

Campo& ConjuntoDados::adicionarCalculado(const QString& nome, TipoCampo tipo, int tamanho, int escala)
{
    if (ativo())
        throw ErroUsoBanco(QStringLiteral("%1 está aberto: o campo calculado %2 entra antes de abrir.").arg(d->rotulo(), nome));
    if (acharCampo(nome))
        throw ErroUsoBanco(QStringLiteral("O campo %1 já existe em %2.").arg(nome, d->rotulo(false)));
    // The name is stored in upper case, but lookups ignore case. The index stays -1 until abrir
    // places the field after the data fields.
    DefinicaoCampo def{nome.toUpper(), tipo, tamanho, escala, true, {}, {}};
    auto c = std::unique_ptr<Campo>(new Campo(*this, -1, std::move(def)));
    d->calculados.push_back(c.get());
    d->guardados.push_back(std::move(c));
    return *d->calculados.back();
}

// Reads the row in view, which is the current one unless a VistaTemporaria is active. A field out
// of use (index -1), a closed dataset or an empty one gives null instead of an error.
const Valor& ConjuntoDados::valorDoCampo(int indice) const
{
    const int r = d->linhaVista();
    if (indice < 0 || r < 0 || size_t(r) >= d->linhas.size())
        return nulo();
    return d->linhas[size_t(r)].valores[size_t(indice)];
}

const Valor& ConjuntoDados::lidoDoCampo(int indice) const
{
    const int r = d->linhaVista();
    if (indice < 0 || r < 0 || size_t(r) >= d->linhas.size())
        return nulo();
    return d->linhas[size_t(r)].lidos[size_t(indice)];
}

// Has two paths. During a calculation, a calculated field is stored in the row in view with no
// notice and without marking the edit as modified. Any other write must pass the checks and goes
// to the current row.
void ConjuntoDados::escreverCampo(Campo& c, Valor v)
{
    if (c.calculado() && d->calculando) {
        const int r = d->linhaVista();
        if (c.indice() >= 0 && r >= 0)
            d->linhas[size_t(r)].valores[size_t(c.indice())] = std::move(v);
        return;
    }
    if (c.indice() < 0)
        throw ErroUsoBanco(QStringLiteral("O campo %1 não está em uso em %2.").arg(c.nome(), d->rotulo(false)));
    if (c.calculado())
        throw ErroUsoBanco(QStringLiteral("O campo %1 é calculado: recebe valor só no cálculo.").arg(c.nome()));
    if (!editando())
        throw ErroUsoBanco(QStringLiteral("%1 não está em edição: o campo %2 não pode receber valor.")
                               .arg(d->rotulo(), c.nome()));
    if (c.somenteLeitura())
        throw ErroUsoBanco(QStringLiteral("O campo %1 é somente leitura.").arg(c.nome()));
    Valor& atual = d->linhas[size_t(d->atual)].valores[size_t(c.indice())];
    // Writing the value already there changes nothing: no event, no notice, and an untouched edit
    // stays unmodified, so moving away will cancel it rather than post it.
    if (atual == v)
        return;
    atual = std::move(v);
    d->modificado = true;
    if (c.aoMudar)
        c.aoMudar(c);
    // Recalculates before the notice, so that observers told of this field already find the
    // calculated values that depend on it.
    calcular(d->atual);
    avisarTodos({AvisoDados::Tipo::CampoAlterado, d->atual, &c});
}

// Fills the calculated fields of one row by pointing the view at it and running aoCalcularCampos.
// The handler can work on any row this way without moving the current one.
void ConjuntoDados::calcular(int linha)
{
    if (d->calculados.empty() || linha < 0 || size_t(linha) >= d->linhas.size())
        return;
    Linha& l = d->linhas[size_t(linha)];
    // Cleared first, so a field the handler does not set ends up null instead of keeping the
    // result of an earlier calculation.
    for (size_t i = size_t(d->nDados); i < l.valores.size(); ++i)
        l.valores[i] = Valor();
    if (!aoCalcularCampos)
        return;
    VistaTemporaria vista(d->vista, linha);
    // Resets the flag on leaving, also by exception; left on, it would let calculated fields be
    // written from anywhere.
    struct Calculando {
        bool& f;
        explicit Calculando(bool& x) : f(x) { f = true; }
        ~Calculando() { f = false; }
    } calculando(d->calculando);
    aoCalcularCampos(*this);
}

void ConjuntoDados::avisarTodos(const AvisoDados& aviso)
{
    // These three pass even with controls off: a post still needs what was typed, and followers
    // must not go on using a dataset that closed or is gone.
    const bool sempre = aviso.tipo == AvisoDados::Tipo::AtualizarDados || aviso.tipo == AvisoDados::Tipo::Fechado
        || aviso.tipo == AvisoDados::Tipo::Destruido;
    if (d->desligados > 0 && !sempre)
        return;
    // Loops over a copy because an observer may subscribe or leave while being told. The search in
    // the live list skips one that left during this same round.
    const auto observadores = d->observadores;
    for (auto* o : observadores)
        if (std::find(d->observadores.begin(), d->observadores.end(), o) != d->observadores.end())
            o->avisar(*this, aviso);
}

void ConjuntoDados::observar(ObservadorDados* o)
{
    if (o && std::find(d->observadores.begin(), d->observadores.end(), o) == d->observadores.end())
        d->observadores.push_back(o);
}

void ConjuntoDados::deixarDeObservar(ObservadorDados* o) noexcept
{
    auto& v = d->observadores;
    v.erase(std::remove(v.begin(), v.end(), o), v.end());
}

void ConjuntoDados::desligarControles() noexcept { ++d->desligados; }

// Only the call that brings the count to zero speaks. After two desligarControles, the first call
// here leaves 1 and is silent, the second reaches 0 and sends Recarregado. A call with nothing
// switched off is ignored. Detail datasets missed the row notices too, and Recarregado makes them
// read again.
void ConjuntoDados::religarControles()
{
    if (d->desligados == 0 || --d->desligados > 0)
        return;
    avisarTodos({AvisoDados::Tipo::Recarregado});
}

bool ConjuntoDados::controlesDesligados() const noexcept { return d->desligados > 0; }

bool ConjuntoDados::ativo() const noexcept { return d->estado != EstadoDados::Inativo; }
EstadoDados ConjuntoDados::estado() const noexcept { return d->estado; }
bool ConjuntoDados::editando() const noexcept
{
    return d->estado == EstadoDados::Editando || d->estado == EstadoDados::Inserindo;
}
bool ConjuntoDados::modificado() const noexcept { return d->modificado; }
bool ConjuntoDados::podeModificar() const noexcept { return ativo() && !d->somenteLeitura; }
void ConjuntoDados::definirSomenteLeitura(bool s) noexcept { d->somenteLeitura = s; }

void ConjuntoDados::exigirAtivo() const
{
    if (!ativo())
        throw ErroUsoBanco(QStringLiteral("%1 está fechado.").arg(d->rotulo()));
}

void ConjuntoDados::exigirModificavel() const
{
    exigirAtivo();
    if (d->somenteLeitura)
        throw ErroUsoBanco(QStringLiteral("%1 é somente leitura.").arg(d->rotulo()));
}

// Reads the structure and rows, matches the columns to known fields, then loads the rows and tells
// followers before the events run. Opening an open dataset does nothing. lerDados runs before any
// state changes, so if it throws the dataset stays closed with its earlier fields.
void ConjuntoDados::abrir()
{
    if (ativo())
        return;
    if (antesDeAbrir)
        antesDeAbrir(*this);
    std::vector<DefinicaoCampo> defs;
    std::vector<std::vector<Valor>> linhas;
    lerDados(defs, linhas);

    // Fields keep their identity across opens when the name repeats.
    std::vector<Campo*> novos;
    // Every field starts out of use. One whose column did not come back keeps -1: references to it
    // stay valid, reading it gives null and writing it throws.
    for (auto* c : d->campos)
        c->indice_ = -1;
    for (auto& def : defs) {
        Campo* achado = nullptr;
        for (auto& g : d->guardados)
            if (!g->calculado() && g->nome().compare(def.nome, Qt::CaseInsensitive) == 0)
                achado = g.get();
        if (achado) {
            achado->def_ = std::move(def);
        } else {
            d->guardados.push_back(std::unique_ptr<Campo>(new Campo(*this, -1, std::move(def))));
            achado = d->guardados.back().get();
        }
        novos.push_back(achado);
    }
    d->nDados = int(novos.size());
    for (auto* c : d->calculados)
        novos.push_back(c);
    for (size_t i = 0; i < novos.size(); ++i)
        novos[i]->indice_ = int(i);
    d->campos = std::move(novos);

    // Set before the rows are loaded because loading them runs aoCalcularCampos, whose handler
    // should find the dataset open.
    d->estado = EstadoDados::Navegando;
    d->modificado = false;
    d->copia.reset();
    substituirLinhas(std::move(linhas), false);
    avisarTodos({AvisoDados::Tipo::Aberto});
    if (depoisDeAbrir)
        depoisDeAbrir(*this);
    if (depoisDeRolar)
        depoisDeRolar(*this);
}

// Expects fields and their indices to be settled already, since each row is sized to them. Sends
// Recarregado only when keeping the position; abrir sends its own Aberto instead.
void ConjuntoDados::substituirLinhas(std::vector<std::vector<Valor>> linhas, bool manterPosicao)
{
    const size_t total = d->campos.size();
    d->linhas.clear();
    d->linhas.reserve(linhas.size());
    for (auto& v : linhas) {
        // The rows arrive with data fields only; this adds null slots for the calculated ones.
        v.resize(total);
        Linha l;
        l.lidos = v;
        l.valores = std::move(v);
        d->linhas.push_back(std::move(l));
    }
    const int n = int(d->linhas.size());
    // Keeps the row number, not the record. On row 7 with 5 rows read back, clamp(7, 0, 4) gives
    // 4; with no rows the position is -1.
    d->atual = n == 0 ? -1 : (manterPosicao ? std::clamp(d->atual, 0, n - 1) : 0);
    d->eof = d->bof = n == 0;
    if (!manterPosicao)
        d->bof = true;
    for (int i = 0; i < n; ++i)
        calcular(i);
    if (manterPosicao)
        avisarTodos({AvisoDados::Tipo::Recarregado});
}

// Drops a pending edit without posting it. The fields stay listed with their indices, but with no
// rows they read as null. The state is already Inativo when aoFechar and the observers run, and
// details close on the Fechado notice.
void ConjuntoDados::fechar()
{
    if (!ativo())
        return;
    if (antesDeFechar)
        antesDeFechar(*this);
    d->copia.reset();
    d->modificado = false;
    d->linhas.clear();
    d->atual = -1;
    d->eof = d->bof = true;
    d->estado = EstadoDados::Inativo;
    d->chaveSeguida.clear();
    aoFechar();
    avisarTodos({AvisoDados::Tipo::Fechado});
    if (depoisDeFechar)
        depoisDeFechar(*this);
}

void ConjuntoDados::atualizar()
{
    exigirAtivo();
    // Settles the edit before the rows are replaced, since what was typed lives in them.
    garantirNavegacao();
    std::vector<DefinicaoCampo> defs;
    std::vector<std::vector<Valor>> linhas;
    // defs is not used here: the structure stays as abrir set it, so lerDados must give the same
    // columns in the same order as at the open.
    lerDados(defs, linhas);
    substituirLinhas(std::move(linhas), true);
    if (depoisDeRolar)
        depoisDeRolar(*this);
}

void ConjuntoDados::tomarLinhaLida(int linha, std::vector<Valor> valores, bool nova)
{
    exigirAtivo();
    if (editando())
        throw ErroUsoBanco(QStringLiteral("%1 está em edição: o que foi lido não pode tomar o lugar do que foi digitado.")
                               .arg(d->rotulo()));
    const int n = int(d->linhas.size());
    // linha may equal the row count only for a new row, which is then appended. Calculated fields
    // must not be in valores; their slots are added below.
    if (linha < 0 || linha > n || (!nova && linha == n) || int(valores.size()) != d->nDados)
        throw ErroUsoBanco(QStringLiteral("A linha lida não cabe em %1.").arg(d->rotulo(false)));
    valores.resize(d->campos.size());
    Linha l;
    l.lidos = valores;
    l.valores = std::move(valores);
    if (nova) {
        d->linhas.insert(d->linhas.begin() + linha, std::move(l));
        // Keeps the same record current when a row enters at or before it: with current row 2 and
        // a new row at 1, the current becomes 3. On an empty dataset -1 becomes 0, the new row.
        if (d->atual < 0 || d->atual >= linha)
            ++d->atual;
        d->atual = std::min(d->atual, n);
        d->eof = d->bof = false;
    } else {
        d->linhas[size_t(linha)] = std::move(l);
    }
    calcular(linha);
    avisarTodos({nova ? AvisoDados::Tipo::LinhaIncluida : AvisoDados::Tipo::LinhaAlterada, linha});
}

void ConjuntoDados::tomarLidos(const std::vector<std::pair<QString, Valor>>& valores)
{
    exigirAtivo();
    if (editando())
        throw ErroUsoBanco(QStringLiteral("%1 está em edição: o que foi lido não pode tomar o lugar do que foi digitado.")
                               .arg(d->rotulo()));
    if (d->atual < 0)
        throw ErroUsoBanco(QStringLiteral("Não há registro em %1.").arg(d->rotulo(false)));
    Linha& l = d->linhas[size_t(d->atual)];
    for (const auto& [nome, v] : valores) {
        const Campo& c = campo(nome);
        if (c.calculado() || c.indice() < 0 || c.indice() >= d->nDados)
            throw ErroUsoBanco(QStringLiteral("O campo %1 não é lido de %2.").arg(nome, d->rotulo(false)));
        // Written to both sides, so the field does not count as altered after the refresh.
        l.valores[size_t(c.indice())] = v;
        l.lidos[size_t(c.indice())] = v;
    }
    calcular(d->atual);
    avisarTodos({AvisoDados::Tipo::LinhaAlterada, d->atual});
}

int ConjuntoDados::quantidade() const noexcept { return int(d->linhas.size()); }
int ConjuntoDados::linhaAtual() const noexcept { return d->atual; }
bool ConjuntoDados::eof() const noexcept { return d->eof; }
bool ConjuntoDados::bof() const noexcept { return d->bof; }

// Ends an open edit before the position or the rows change: a modified one is posted, an untouched
// one cancelled. If the post throws, the exception stops the caller's move too.
void ConjuntoDados::garantirNavegacao()
{
    if (!editando())
        return;
    // Asks for typed text first, since a control handing it over is what may turn modificado on.
    avisarTodos({AvisoDados::Tipo::AtualizarDados});
    if (d->modificado)
        gravar();
    else
        cancelar();
}

void ConjuntoDados::mover(int linha)
{
    garantirNavegacao();
    // Counted after the edit is settled, because cancelling an untouched insert removes a row.
    const int n = quantidade();
    if (n == 0)
        return;
    linha = std::clamp(linha, 0, n - 1);
    // Staying on the same row gives no Rolou and no depoisDeRolar.
    if (linha == d->atual)
        return;
    d->atual = linha;
    avisarTodos({AvisoDados::Tipo::Rolou, linha});
    if (depoisDeRolar)
        depoisDeRolar(*this);
}

void ConjuntoDados::primeiro()
{
    exigirAtivo();
    mover(0);
    d->bof = true;
    d->eof = vazio();
}

void ConjuntoDados::ultimo()
{
    exigirAtivo();
    mover(quantidade() - 1);
    d->eof = true;
    d->bof = vazio();
}

// Sets eof only when there is no further row. With 3 rows and the current at 0, two calls reach
// row 2 with eof still false and the third turns it on, so a loop until eof visits the last row as
// well.
void ConjuntoDados::proximo()
{
    exigirAtivo();
    garantirNavegacao();
    if (d->atual + 1 < quantidade()) {
        mover(d->atual + 1);
        d->bof = d->eof = false;
    } else {
        d->eof = true;
    }
}

void ConjuntoDados::anterior()
{
    exigirAtivo();
    garantirNavegacao();
    if (d->atual > 0) {
        mover(d->atual - 1);
        d->bof = d->eof = false;
    } else {
        d->bof = true;
    }
}

void ConjuntoDados::irPara(int linha)
{
    exigirAtivo();
    if (linha < 0 || linha >= quantidade())
        throw ErroUsoBanco(QStringLiteral("A linha %1 não existe em %2.").arg(linha + 1).arg(d->rotulo(false)));
    mover(linha);
    d->bof = d->eof = false;
}

// Scans from the first row and stops at the first match. With no match it returns false and leaves
// the position and any open edit as they were.
bool ConjuntoDados::localizar(const QString& nomeCampo, const QVariant& valor, bool ignorarCaixa)
{
    exigirAtivo();
    const Campo& c = campo(nomeCampo);
    // Converted to the field's type and scale, so the comparison is between values of the same
    // kind.
    const Valor alvo = ConverterPara(valor, c.tipo(), c.escala(), c.nome());
    const bool texto = c.tipo() == TipoCampo::Texto || c.tipo() == TipoCampo::Memo;
    for (int i = 0; i < quantidade(); ++i) {
        const Valor& v = d->linhas[size_t(i)].valores[size_t(c.indice())];
        const bool igual = texto && ignorarCaixa && !v.nulo() && !alvo.nulo()
            ? v.comoTexto().compare(alvo.comoTexto(), Qt::CaseInsensitive) == 0
            : v == alvo;
        if (igual) {
            mover(i);
            d->bof = d->eof = false;
            return true;
        }
    }
    return false;
}

// Puts an empty row in and opens it for typing. The state is Inserindo before aoNovoRegistro runs,
// because defaults written there go through escreverCampo, which demands an edit.
void ConjuntoDados::novaLinha(int posicao)
{
    Linha l;
    l.valores.resize(d->campos.size());
    l.lidos.resize(d->campos.size());
    d->linhas.insert(d->linhas.begin() + posicao, std::move(l));
    d->atual = posicao;
    d->eof = d->bof = false;
    d->estado = EstadoDados::Inserindo;
    avisarTodos({AvisoDados::Tipo::LinhaIncluida, posicao});
    avisarTodos({AvisoDados::Tipo::Estado, posicao});
    if (aoNovoRegistro)
        aoNovoRegistro(*this);
    // Defaults of a new row do not count as a change: a row left untouched is dropped.
    d->modificado = false;
    calcular(posicao);
    if (depoisDeInserir)
        depoisDeInserir(*this);
    if (depoisDeRolar)
        depoisDeRolar(*this);
}

void ConjuntoDados::incluir() { inserir(false); }
void ConjuntoDados::acrescentar() { inserir(true); }

void ConjuntoDados::inserir(bool noFim)
{
    exigirModificavel();
    garantirNavegacao();
    if (antesDeInserir)
        antesDeInserir(*this);
    // Taken after the pending edit is settled, which may have changed both the count and the
    // current row. On an empty dataset atual is -1 and max makes it 0.
    novaLinha(noFim ? quantidade() : std::max(d->atual, 0));
}

void ConjuntoDados::editar()
{
    if (editando())
        return;
    exigirModificavel();
    if (vazio()) {
        incluir();
        return;
    }
    if (antesDeEditar)
        antesDeEditar(*this);
    // A whole copy of the row, calculated values included, for cancelar or excluir to put back.
    d->copia = d->linhas[size_t(d->atual)];
    d->estado = EstadoDados::Editando;
    d->modificado = false;
    avisarTodos({AvisoDados::Tipo::Estado, d->atual});
    if (depoisDeEditar)
        depoisDeEditar(*this);
}

// Posts the current row. Controls hand over their text first, then antesDeGravar can still adjust
// or throw, and only then does gravarFora write. Until that returns, the state, copia and lidos
// are untouched, so a failure leaves the edit open to be corrected or cancelled.
void ConjuntoDados::gravar()
{
    if (!editando())
        return;
    avisarTodos({AvisoDados::Tipo::AtualizarDados});
    if (antesDeGravar)
        antesDeGravar(*this);
    gravarFora(d->estado == EstadoDados::Inserindo ? Gravacao::Inclusao : Gravacao::Alteracao);
    Linha& l = d->linhas[size_t(d->atual)];
    // After gravarFora, which needs the old values in lidos; from here on the written values are
    // the ones later edits compare against.
    l.lidos = l.valores;
    d->estado = EstadoDados::Navegando;
    d->copia.reset();
    d->modificado = false;
    calcular(d->atual);
    avisarTodos({AvisoDados::Tipo::LinhaAlterada, d->atual});
    avisarTodos({AvisoDados::Tipo::Estado, d->atual});
    if (depoisDeGravar)
        depoisDeGravar(*this);
}

// Undoes the edit in memory: an inserted row is removed, an edited one gets its copy back.
// gravarFora is not called.
void ConjuntoDados::cancelar()
{
    if (!editando())
        return;
    if (antesDeCancelar)
        antesDeCancelar(*this);
    const bool inserindo = d->estado == EstadoDados::Inserindo;
    const int linha = d->atual;
    if (inserindo) {
        d->linhas.erase(d->linhas.begin() + linha);
        // Goes to the row that took the removed one's place, or to the last. Cancelling row 3 of 4
        // leaves 3 rows and min(3, 2) gives 2; cancelling the sole row gives -1.
        d->atual = std::min(linha, quantidade() - 1);
        d->eof = d->bof = vazio();
    } else {
        d->linhas[size_t(linha)] = std::move(*d->copia);
    }
    d->copia.reset();
    d->estado = EstadoDados::Navegando;
    d->modificado = false;
    avisarTodos({inserindo ? AvisoDados::Tipo::LinhaExcluida : AvisoDados::Tipo::LinhaAlterada, linha});
    avisarTodos({AvisoDados::Tipo::Estado, d->atual});
    if (depoisDeCancelar)
        depoisDeCancelar(*this);
    if (inserindo && depoisDeRolar)
        depoisDeRolar(*this);
}

void ConjuntoDados::excluir()
{
    exigirModificavel();
    // An inserted row was not written yet, so cancelling is enough and the delete events do not
    // run.
    if (d->estado == EstadoDados::Inserindo) {
        cancelar();
        return;
    }
    if (vazio())
        throw ErroUsoBanco(QStringLiteral("Não há registro para excluir em %1.").arg(d->rotulo(false)));
    if (d->estado == EstadoDados::Editando) { // what was typed goes with the row
        d->linhas[size_t(d->atual)] = std::move(*d->copia);
        d->copia.reset();
        d->estado = EstadoDados::Navegando;
        d->modificado = false;
    }
    if (antesDeExcluir)
        antesDeExcluir(*this);
    // Written before the row leaves memory: gravarFora still reads its values, and if it throws
    // the row remains.
    gravarFora(Gravacao::Exclusao);
    const int linha = d->atual;
    d->linhas.erase(d->linhas.begin() + linha);
    d->atual = std::min(linha, quantidade() - 1);
    d->eof = d->bof = vazio();
    avisarTodos({AvisoDados::Tipo::LinhaExcluida, linha});
    avisarTodos({AvisoDados::Tipo::Rolou, d->atual});
    if (depoisDeExcluir)
        depoisDeExcluir(*this);
    if (depoisDeRolar)
        depoisDeRolar(*this);
}

const Valor& ConjuntoDados::valorEm(int linha, int coluna) const
{
    if (linha < 0 || size_t(linha) >= d->linhas.size() || coluna < 0 || size_t(coluna) >= d->campos.size())
        throw ErroUsoBanco(QStringLiteral("Linha %1, coluna %2 fora de %3.").arg(linha + 1).arg(coluna + 1).arg(d->rotulo(false)));
    return d->linhas[size_t(linha)].valores[size_t(coluna)];
}

// Moves only the view, so an aoObterTexto handler reading other fields gets them from this same
// row, while the current row stays put and no notice goes out.
QString ConjuntoDados::textoExibidoEm(int linha, int coluna) const
{
    valorEm(linha, coluna); // bounds
    VistaTemporaria vista(d->vista, linha);
    return d->campos[size_t(coluna)]->textoExibido();
}

// Switches masters or, given null, stops following. It leaves the old master before joining the
// new one, and the same Observacao serves both. Nothing is read here; the detail reacts at the
// master's next notice.
void ConjuntoDados::definirMestre(ConjuntoDados* mestre, const QStringList& campos)
{
    if (d->mestre && d->observacao)
        d->mestre->deixarDeObservar(d->observacao.get());
    d->mestre = mestre;
    d->camposMestre = campos;
    d->chaveSeguida.clear();
    if (!mestre) {
        d->observacao.reset();
        return;
    }
    if (!d->observacao)
        d->observacao = std::make_unique<Observacao>(*this);
    mestre->observar(d->observacao.get());
}

ConjuntoDados* ConjuntoDados::mestre() const noexcept { return d->mestre; }
const QStringList& ConjuntoDados::camposDoMestre() const noexcept { return d->camposMestre; }

// Goes through atualizar, so an edit open in the detail is posted or cancelled before its rows are
// replaced.
void ConjuntoDados::seguirMestre() { atualizar(); }

// Decides whether a master's notice concerns the detail. Field changes during typing are ignored,
// so a new key counts once the master posts and sends LinhaAlterada. The detail closes with the
// master but is not opened by it: an inactive one ignores Aberto.
void ConjuntoDados::mestreAvisou(const AvisoDados& aviso)
{
    using T = AvisoDados::Tipo;
    switch (aviso.tipo) {
    case T::Destruido:
        d->mestre = nullptr;
        return;
    case T::Fechado:
        fechar();
        return;
    case T::Aberto:
    case T::Recarregado:
    case T::Rolou:
    case T::LinhaIncluida:
    case T::LinhaExcluida:
    case T::LinhaAlterada:
        break;
    default:
        return;
    }
    if (!ativo() || !d->mestre)
        return;
    std::vector<Valor> chave;
    for (const QString& nome : d->camposMestre)
        chave.push_back(d->mestre->campo(nome).valor());
    // New or reread master rows force a read even with an equal key. Otherwise moving between two
    // master rows that both hold 10 in the followed field reads nothing, while going from 10 to 20
    // does.
    const bool forcar = aviso.tipo == T::Aberto || aviso.tipo == T::Recarregado;
    if (!forcar && chave == d->chaveSeguida)
        return;
    // Stored before reading, so a further row notice with the same key does not start a second
    // read.
    d->chaveSeguida = chave;
    seguirMestre();
}

} // namespace kalvo::db
