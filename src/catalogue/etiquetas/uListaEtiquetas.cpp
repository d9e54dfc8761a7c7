/*
 * Builds and fills the in-memory label list and prepares the product search that feeds it. Two
 * field tables drive both the creation of the list and the copying into it, so the two stay in
 * step. Rows come from a searched product or from a selection made elsewhere, and both ways go
 * through Copiar, which fits each value to its field. Later the list can be stamped with a
 * validity date or turned into records for the label printer stream.
 */
#include "catalogue/etiquetas/uListaEtiquetas.h"

#include "base/Currency.h"
#include "base/TextoBR.h"
#include "catalogue/etiquetas/uEtiquetaZebra.h"
#include "platform/db/TabelaMemoria.h"

namespace kalvo {

namespace {

using db::TipoCampo;

// One entry both creates a field and fills it, so a new column needs only a new entry here.
// tamanho is also the length at which texts are cut.
struct CampoDaLista {
    const char* nome;
    TipoCampo tipo;
    int tamanho;
    const char* doProduto; // the search's column; nullptr: typed at printing
};

// The fields every label list has, which the central selection hands over too.
constexpr CampoDaLista kCampos[] = {
    {"CODIGO", TipoCampo::Inteiro, 0, "CODIGO"},
    {"CODBARRA", TipoCampo::Texto, 20, "CODBARRA"},
    {"PR_VENDA", TipoCampo::Decimal, 0, "PR_VENDA"},
    {"DESCRICAO", TipoCampo::Texto, 100, "DESCRICAO"},
    {"PRECO_ATACADO", TipoCampo::Decimal, 0, "PRECO_ATACADO"},
    {"REFERENCIA", TipoCampo::Texto, 20, "REFERENCIA"},
    {"APLICACAO", TipoCampo::Texto, 50, "APLICACAO"},
    {"DESC_GRUPO", TipoCampo::Texto, 35, "DESC_GRUPO"},
    {"DESC_MARCA", TipoCampo::Texto, 35, "DESC_MARCA"},
    {"UNIDADE", TipoCampo::Texto, 3, "UNIDADE"},
    {"COLECAO", TipoCampo::Texto, 20, nullptr},
};
// The second form's own fields.
constexpr CampoDaLista kDetalhes[] = {
    {"Tamanho", TipoCampo::Texto, 20, "MEDIDAS"}, {"Cor", TipoCampo::Texto, 20, "COR"},
    {"Validade", TipoCampo::Texto, 15, nullptr},  {"dt_ult_com", TipoCampo::Data, 0, "DT_ULT_COMP"},
    {"antatu", TipoCampo::Texto, 10, "ANTATU"},   {"EXCLUIR", TipoCampo::Texto, 1, nullptr},
};

void Adicionar(db::TabelaMemoria& t, const CampoDaLista& c)
{
    t.adicionarCampo(QLatin1String(c.nome), c.tipo, c.tamanho, c.tipo == TipoCampo::Decimal ? -2 : 0);
}

// A value into a list field: texts cut to the field, money to cents.
void Copiar(db::Campo& destino, const db::Valor& valor, const CampoDaLista& c)
{
    // A null stays null, so a missing price is not turned into 0,00.
    if (valor.nulo()) {
        destino.definir(db::Valor());
        return;
    }
    switch (c.tipo) {
    case TipoCampo::Texto:
        // Cutting here keeps a long text within the field: a unit "CAIXA" becomes "CAI" in the 3
        // characters of UNIDADE.
        destino.definir(db::Valor::texto(valor.comoTexto().left(c.tamanho)));
        break;
    case TipoCampo::Decimal:
        destino.definirMoeda(valor.comoMoeda().Arredondado(2));
        break;
    default:
        destino.definir(valor);
    }
}

} // namespace

std::unique_ptr<db::TabelaMemoria> CriarListaDeEtiquetas(bool comDetalhes)
{
    auto t = std::make_unique<db::TabelaMemoria>();
    t->definirNome(QStringLiteral("cdsProduto"));
    for (const CampoDaLista& c : kCampos)
        Adicionar(*t, c);
    if (comDetalhes)
        for (const CampoDaLista& c : kDetalhes)
            Adicionar(*t, c);
    t->abrir();
    return t;
}

void AcrescentarEtiquetas(db::TabelaMemoria& lista, const db::ConjuntoDados& produto, int quantidade,
                          const QString& colecao)
{
    // Without a current row there is nothing to copy, so the caller must place the product dataset
    // first.
    const int linha = produto.linhaAtual();
    if (linha < 0)
        return;
    auto copiar = [&](const CampoDaLista& c) {
        db::Campo* destino = lista.acharCampo(QLatin1String(c.nome));
        // A list created without details lacks the kDetalhes fields. Skipping them lets the same
        // two loops below serve both kinds of list.
        if (!destino)
            return;
        // Of the fields with no product column, only COLECAO is filled here; Validade and EXCLUIR
        // stay empty, and Validade is written later by CarimbarValidade.
        if (!c.doProduto) {
            if (QLatin1String(c.nome) == QLatin1String("COLECAO"))
                destino->definir(db::Valor::texto(colecao.left(c.tamanho)));
            return;
        }
        if (const db::Campo* origem = produto.acharCampo(QLatin1String(c.doProduto)))
            Copiar(*destino, produto.valorEm(linha, origem->indice()), c);
    };
    // A quantity of 3 appends three equal rows, each with its own gravar(). Zero or less appends
    // none.
    for (int i = 0; i < quantidade; ++i) {
        lista.acrescentar();
        for (const CampoDaLista& c : kCampos)
            copiar(c);
        for (const CampoDaLista& c : kDetalhes)
            copiar(c);
        lista.gravar();
    }
}

int TrazerDaSelecao(db::ConjuntoDados& selecao, db::TabelaMemoria& lista)
{
    if (!selecao.ativo())
        return 0;
    // Counted before the selection is emptied below, since this is also the value returned.
    const int n = selecao.quantidade();
    for (int r = 0; r < n; ++r) {
        lista.acrescentar();
        // The selection uses the list's own field names, so the lookup is by nome and not by
        // doProduto. Fields it lacks stay empty, and the kDetalhes fields are not brought over.
        for (const CampoDaLista& c : kCampos)
            if (const db::Campo* origem = selecao.acharCampo(QLatin1String(c.nome)))
                Copiar(lista.campo(QLatin1String(c.nome)), selecao.valorEm(r, origem->indice()), c);
        lista.gravar();
    }
    // The selection is consumed: an in-memory one loses its rows before it is closed, so the same
    // labels are not brought twice. Any other dataset is only closed.
    if (auto* t = dynamic_cast<db::TabelaMemoria*>(&selecao))
        t->esvaziar();
    selecao.fechar();
    return n;
}

std::optional<int> LerQuantidadeDeEtiquetas(const QString& texto)
{
    bool ok = false;
    // " 12 " gives 12. An empty text, "2,5", letters or a number too large for an int all fail and
    // give no value.
    const int n = texto.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

TBuscaEtiquetas BuscaDeEtiquetas(int tipo, const QString& texto)
{
    // The marker is an SQL comment that each search replaces with its own condition. The left
    // joins keep products that have no group or brand.
    static const QString base = QStringLiteral(
        "select p.*, g.descricao desc_grupo, m.descricao desc_marca from produto p  left join grupo g on "
        "p.grupo=g.codigo  left join marca m on p.fk_marca=m.codigo  /*where*/ ");
    TBuscaEtiquetas b;
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return b;
    // vazia is cleared only once there is text, so blanks alone count as no search and leave the
    // SQL unset.
    b.vazia = false;
    switch (tipo) {
    case 1: {
        b.parametro = QStringLiteral("cod");
        bool ok = false;
        b.codigo = t.toLongLong(&ok);
        // Reached by pasted letters or a number beyond 64 bits; the search then runs for code 0.
        if (!ok)
            b.codigo = 0;
        b.sql = QString(base).replace(QLatin1String("/*where*/"), QLatin1String("where (p.codigo = :cod)"));
        break;
    }
    case 2:
        b.parametro = QStringLiteral("desc");
        // The text may stand anywhere in the description: "azul" is bound as "%azul%". It travels
        // as a parameter and is never joined to the SQL.
        b.texto = u'%' + t + u'%';
        b.sql = QString(base).replace(QLatin1String("/*where*/"), QLatin1String("where (p.descricao like :desc)"));
        break;
    default:
        b.parametro = QStringLiteral("barras");
        b.texto = u'%' + t + u'%';
        b.sql = QString(base).replace(QLatin1String("/*where*/"), QLatin1String("where (p.codbarra like :barras)"));
        break;
    }
    return b;
}

bool AceitaNaBusca(int tipo, QChar c)
{
    if (tipo == 2)
        return true;
    // Barcode and code searches take digits only. The control characters are let through so that
    // editing and leaving the box by keyboard still work.
    return (c >= u'0' && c <= u'9') || c == u'\b' || c == u'\t' || c == u'\r' || c == u'\n';
}

std::vector<TEtiquetaZebra> EtiquetasParaZebra(const db::ConjuntoDados& lista)
{
    // Rows are read by number, so the list's cursor does not move. A field missing from a list
    // without details gives an empty text.
    auto texto = [&](int r, const char* nome) {
        const db::Campo* c = lista.acharCampo(QLatin1String(nome));
        return c ? lista.valorEm(r, c->indice()).comoTexto() : QString();
    };
    std::vector<TEtiquetaZebra> v;
    for (int r = 0; r < lista.quantidade(); ++r) {
        TEtiquetaZebra e;
        e.codigo = lista.valorEm(r, lista.campo(QStringLiteral("CODIGO")).indice()).comoInteiro();
        e.descricao = texto(r, "DESCRICAO");
        e.referencia = texto(r, "REFERENCIA");
        e.cor = texto(r, "Cor");
        e.tamanho = texto(r, "Tamanho");
        e.antatu = texto(r, "antatu");
        e.preco = lista.valorEm(r, lista.campo(QStringLiteral("PR_VENDA")).indice()).comoMoeda();
        // Without this field the date keeps its default, a null QDate.
        if (const db::Campo* d = lista.acharCampo(QStringLiteral("dt_ult_com")))
            e.ultimaCompra = lista.valorEm(r, d->indice()).comoData();
        v.push_back(std::move(e));
    }
    return v;
}

// Needs a list created with details, the only kind that has Validade. The date is stored as
// formatted text and replaces the one from an earlier printing.
void CarimbarValidade(db::TabelaMemoria& lista, const QDate& validade)
{
    const QString texto = FormatarData(validade);
    for (int r = 0; r < lista.quantidade(); ++r) {
        lista.irPara(r);
        lista.editar();
        lista.campo(QStringLiteral("Validade")).definir(db::Valor::texto(texto));
        lista.gravar();
    }
    // The loop leaves the cursor on the last row; it goes back to the first, and an empty list has
    // none to go to.
    if (lista.quantidade() > 0)
        lista.primeiro();
}

} // namespace kalvo
