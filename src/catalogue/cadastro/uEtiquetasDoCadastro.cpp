/*
 * Turns products into label rows: either the product open in the registry, or the rows of its size
 * grid. For the open product, the two answers typed by the operator are validated, the cash and
 * instalment prices are computed once, and one row per label goes to the central queue. A zero
 * balance opens a side path that can raise the stock by one in its own transaction and then
 * refresh the screen row. All the checks that can refuse come before the first row is appended, so
 * a refusal leaves the queue as it was. The grid path asks nothing and writes into the list given
 * by the caller.
 */
#include "catalogue/cadastro/uEtiquetasDoCadastro.h"

#include "base/Excecoes.h"
#include "base/TextoBR.h"
#include "catalogue/cadastro/uCadastroProduto.h"
#include "catalogue/uDMEstoque.h"
#include "data/module/uDados.h"
#include "data/services/uConjuntosDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/TabelaMemoria.h"

#include <QDate>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Produtos");

QString S(const char* t)
{
    return QString::fromUtf8(t);
}

std::optional<double> Inteiro(const QString& texto)
{
    const std::optional<double> v = TentarLerNumeroBR(texto.trimmed());
    if (!v || !std::isfinite(*v) || std::floor(*v) != *v)
        return std::nullopt;
    return v;
}

// A column the query does not have reads as a null value, so one list of names can serve queries
// with different columns.
db::Valor De(const db::ConjuntoDados& c, const char* nome)
{
    const db::Campo* f = c.acharCampo(QLatin1String(nome));
    return f ? f->valor() : db::Valor();
}

// Money to the field's places, texts cut to its size.
void Por(db::ConjuntoDados& c, const char* nome, const db::Valor& v)
{
    // A label table without this column is skipped silently, which lets the same copy serve the
    // queue and the grid's list.
    db::Campo* f = c.acharCampo(QLatin1String(nome));
    if (!f)
        return;
    // A null clears the field. The scale is held as a negative number, so -2 becomes 2 places,
    // never more than Currency::Casas. Texts are cut only when the field declares a size.
    if (v.nulo())
        f->limpar();
    else if (f->tipo() == db::TipoCampo::Decimal)
        f->definirMoeda(v.comoMoeda().Arredondado(std::min(-f->escala(), Currency::Casas)));
    else if (f->tipo() == db::TipoCampo::Texto && f->tamanho() > 0)
        f->definir(db::Valor::texto(v.comoTexto().left(f->tamanho())));
    else
        f->definir(v);
}

// The product's columns every label carries.
void CopiarDoProduto(const db::ConjuntoDados& p, db::ConjuntoDados& l)
{
    for (const char* c : {"DESCRICAO", "PR_VENDA", "PRECO_ATACADO", "REFERENCIA", "APLICACAO", "UNIDADE", "DESC_MARCA"})
        Por(l, c, De(p, c));
    Por(l, "DESC_GRUPO", De(p, "GRUPO_SL"));
    Por(l, "COLECAO", db::Valor::texto(QString()));
}

} // namespace

std::optional<int> ParcelasDaEtiqueta(const QString& texto)
{
    const std::optional<double> v = Inteiro(texto);
    // The lower bound also protects ValorDaParcelaDaEtiqueta, which divides by this number.
    if (!v || *v < 1 || *v > kMaiorParcelaEtiqueta)
        return std::nullopt;
    return int(*v);
}

std::optional<int> QuantidadeDaEtiqueta(const QString& texto)
{
    const std::optional<double> v = Inteiro(texto);
    // Only the upper side refuses: 10000 gives nullopt, while -3 becomes 0. With 0 the queue loop
    // does not run and incluir_etiquetas still returns true.
    if (!v || *v > kMaiorQuantidadeEtiqueta)
        return std::nullopt;
    return *v < 0 ? 0 : int(*v);
}

Currency PrecoAVistaDaEtiqueta(Currency venda, double desconto)
{
    if (desconto == 0)
        return venda;
    // The sign of the discount is ignored: 10 and -10 both take 5.00 from a price of 50.00,
    // leaving 45.00.
    return venda - Currency::Produto(venda, Currency::FromDouble(std::fabs(desconto) / 100.0), 4);
}

Currency ValorDaParcelaDaEtiqueta(Currency venda, int parcelas)
{
    // The parts need not add up to the price: 100.00 in 3 gives 33.333, and three of those make
    // 99.999. The count must not be zero.
    return Currency::Quociente(venda, std::int64_t(parcelas), 3);
}

QString TextoDaQuantidade(double qtd)
{
    return FormatFloatBR(QStringLiteral("0.###"), qtd);
}

TEtiquetasDoCadastro::TEtiquetasDoCadastro(TCadastroProduto& cadastro) : FCadastro(cadastro) {}

bool TEtiquetasDoCadastro::incluir_etiquetas()
{
    TCaixasCadastroProduto& cx = FCadastro.caixas;
    db::ConsultaDados& p = FCadastro.qryProdutos();
    // A product still being inserted is accepted even if the query reports itself empty, since its
    // values are already in the edited row.
    if (!p.ativo() || (p.vazio() && !p.editando())) {
        cx.aviso(S("Falta preencher"), S("Selecione um Item para Gerar Etiqueta."));
        return false;
    }
    TDados& dados = FCadastro.Dados();
    db::TabelaMemoria& fila = dados.cdsProduto();
    // Opened only when closed, so labels queued earlier stay in the queue.
    if (!fila.ativo())
        fila.abrir();

    // The instalments proposed from the payment form 6, else the first one.
    db::ConsultaDados& fpg = FCadastro.qryFPG();
    fpg.fechar();
    fpg.abrir();
    fpg.primeiro();
    QString parcelas;
    if (!fpg.vazio()) {
        // When code 6 is not found the cursor is put back on the first row explicitly before
        // PARCELAS is read. With no payment form at all the proposal stays blank.
        if (!fpg.localizar(QStringLiteral("CODIGO"), 6))
            fpg.primeiro();
        parcelas = De(fpg, "PARCELAS").comoTexto();
    }
    if (processarEventos)
        processarEventos();
    // The box works on a copy, so cancelling it keeps the proposal. Cancelling does not abandon
    // the labels: the proposed value goes on to the same check as a typed one.
    if (pedirValor) {
        QString v = parcelas;
        if (pedirValor(S("Parcelas Etiqueta"), S("Parcelas Max:"), v))
            parcelas = v;
    }
    const std::optional<int> nParcelas = ParcelasDaEtiqueta(parcelas);
    if (!nParcelas) {
        cx.aviso(S("Atenção"), S("Parcela Inválida!"));
        return false;
    }

    const qint64 codigo = De(p, "CODIGO").comoInteiro();
    const double saldo = De(p, "QTD_ATUAL").comoReal();
    QString quantidade = TextoDaQuantidade(saldo);
    // Answering no to the question still proceeds with one label proposed. Only a failed balance
    // update stops here, before anything is queued.
    if (saldo == 0) {
        quantidade = QStringLiteral("1");
        if (cx.confirmar(S("Confirmação"), S("Atualizar o Saldo do Produto ?"), S("Não"), S("Sim"))
            && !ImplantarSaldo(codigo))
            return false;
    }
    if (processarEventos)
        processarEventos();
    if (pedirValor) {
        QString v = quantidade;
        if (pedirValor(De(p, "DESCRICAO").comoTexto(), S("Quantidade:"), v))
            quantidade = v;
    }
    const std::optional<int> n = QuantidadeDaEtiqueta(quantidade);
    if (!n) {
        cx.aviso(S("Atenção"), S("Quantidade Inválida !"));
        return false;
    }

    // Read after the balance step, because MostrarSaldoGravado may have reread the row and put the
    // pending changes back on it.
    const Currency venda = De(p, "PR_VENDA").comoMoeda();
    const auto& empresa = dados.qryEmpresa();
    // Without a company row or without this column the discount is 0, and the cash price equals
    // the sale price.
    const db::Campo* desconto =
        empresa.ativo() && !empresa.vazio() ? empresa.acharCampo(QStringLiteral("DESC_AVISTA_ETIQUETAS")) : nullptr;
    const Currency vista = PrecoAVistaDaEtiqueta(venda, desconto ? desconto->comoReal() : 0.0);
    const Currency parcela = ValorDaParcelaDaEtiqueta(venda, *nParcelas);
    for (int i = 0; i < *n; ++i) {
        fila.acrescentar();
        Por(fila, "CODIGO", db::Valor::inteiro(codigo));
        Por(fila, "fk_produto", db::Valor::inteiro(codigo));
        Por(fila, "CODBARRA", De(p, "CODBARRA"));
        CopiarDoProduto(p, fila);
        // The wholesale quantity loses its fraction and is not rounded: 2.9 is written as 2.
        Por(fila, "qtd_atacado", db::Valor::inteiro(qint64(std::trunc(De(p, "QTD_ATACADO").comoReal()))));
        Por(fila, "tamanho", db::Valor::texto(De(p, "MEDIDAS").comoTexto().left(6)));
        Por(fila, "prazo_etiq", db::Valor::inteiro(*nParcelas));
        fila.campo(QStringLiteral("preco_vista")).definirMoeda(vista);
        fila.campo(QStringLiteral("valor_parcela")).definirMoeda(parcela);
        fila.gravar();
    }
    LogInfo(kArea, QStringLiteral("etiquetas do cadastro na fila"),
            QStringLiteral("produto %1 etiquetas=%2 parcelas=%3").arg(codigo).arg(*n).arg(*nParcelas));
    return true;
}

bool TEtiquetasDoCadastro::ImplantarSaldo(qint64 produto)
{
    db::ConsultaDados& p = FCadastro.qryProdutos();
    // No transaction is opened for an unsaved product; both columns change only in the edited row.
    if (FCadastro.Inserindo()) {
        // Not in the database yet: the save writes the opening balance with its journal line.
        Por(p, "ESTOQUE_INICIAL", db::Valor::inteiro(1));
        Por(p, "QTD_ATUAL", db::Valor::inteiro(1));
        return true;
    }
    TDados& dados = FCadastro.Dados();
    db::Transacao& tr = dados.Transacao();
    if (tr.ativa()) {
        // Committing here would take another screen's pending writes with it.
        LogAviso(kArea, QStringLiteral("transacao ja ativa na conexao"), QStringLiteral("saldo da etiqueta nao implantado"));
        FCadastro.caixas.aviso(S("Atenção"), S("Há outra gravação em andamento neste terminal. Termine ou feche a "
                                               "operação pendente e tente de novo."));
        return false;
    }
    try {
        // The balance and its journal line enter together, relative to what is stored now.
        tr.iniciar();
        // The level is opened inside the transaction and confirmed before the commit, so the
        // balance and the journal line are both written between the two.
        tr.iniciarNivel();
        // The third argument is the balance before the movement. It is 0 because this method is
        // called only when QTD_ATUAL was read as zero.
        DMEstoque->AtualizaEstoque(produto, 1, 0, QStringLiteral("E"), QStringLiteral("R"), true);
        NovaEntradaNoDiario(dados, produto, 1, S("IMPLANTAÇÃO DE SALDO")).gravar();
        tr.confirmarNivel();
        tr.commit();
    } catch (const std::exception& x) {
        // The failure may come from iniciar itself, when there is nothing to roll back.
        if (tr.ativa())
            tr.rollback();
        // A journal row left unposted by the failure is dropped, so a later save cannot carry it
        // along.
        db::ConsultaDados& a = dados.Conjuntos().qryAcerta;
        if (a.ativo())
            a.cancelar();
        LogErro(kArea, QStringLiteral("saldo da etiqueta NAO implantado"), MensagemDaExcecao(x));
        FCadastro.caixas.erro(S("Atenção"), S("O saldo do produto não foi atualizado: ") + MensagemDaExcecao(x));
        return false;
    }
    LogInfo(kArea, QStringLiteral("saldo implantado pela etiqueta"), QStringLiteral("produto %1 +1").arg(produto));
    MostrarSaldoGravado();
    return true;
}

void TEtiquetasDoCadastro::MostrarSaldoGravado()
{
    db::ConsultaDados& p = FCadastro.qryProdutos();
    if (!p.ativo())
        return;
    if (!p.editando()) {
        p.atualizar();
        return;
    }
    // The row read again with the operator's pending changes put back on it: the balance comes
    // as read, so the save never writes it.
    std::vector<std::pair<QString, db::Valor>> pendentes;
    // Collected before cancelar, which discards them. If the price was changed from 10 to 12 and
    // the balance went from 0 to 1, the row ends with 12 pending and 1 as read.
    for (int i = 0; i < p.quantidadeDeCampos(); ++i) {
        const db::Campo& c = p.campo(i);
        if (!c.calculado() && !c.somenteLeitura() && c.alterado())
            pendentes.emplace_back(c.nome(), c.valor());
    }
    p.cancelar();
    p.atualizar();
    p.editar();
    for (const auto& [nome, valor] : pendentes)
        if (nome.compare(QLatin1String("QTD_ATUAL"), Qt::CaseInsensitive) != 0)
            p.campo(nome).definir(valor);
}

int EtiquetasDaGrade(const db::ConjuntoDados& produto, db::ConjuntoDados& grade, db::ConjuntoDados& lista,
                     bool gondola)
{
    if (!grade.ativo() || grade.vazio())
        return 0;
    if (!lista.ativo())
        lista.abrir();
    int n = 0;
    const auto uma = [&](const db::Valor& barras) {
        lista.acrescentar();
        Por(lista, "CODIGO", De(grade, "FK_PRODUTO"));
        Por(lista, "CODBARRA", barras);
        CopiarDoProduto(produto, lista);
        Por(lista, "Tamanho", De(produto, "MEDIDAS"));
        Por(lista, "Cor", De(produto, "COR"));
        lista.gravar();
        ++n;
    };
    // The walk moves the grid's own cursor and leaves it on the last row. Rows above the current
    // one get no label, and a negative current row gives none at all.
    for (int r = grade.linhaAtual(); r >= 0 && r < grade.quantidade(); ++r) {
        grade.irPara(r);
        if (gondola) {
            uma(De(grade, "CODBARRAS"));
            continue;
        }
        // The fraction is dropped: 2.9 gives two labels, while 0.5 or a negative quantity gives
        // none.
        const double qtd = De(grade, "QTD").comoReal();
        for (int k = 0; k < int(std::trunc(qtd)); ++k)
            uma(De(produto, "CODBARRA"));
    }
    return n;
}

} // namespace kalvo
