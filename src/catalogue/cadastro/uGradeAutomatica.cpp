/*
 * Generates a product's sizes, either as rows in the open product's grid or as separate products
 * copied from it. The preview and the generation build their size list with the same function, so
 * what the operator sees is what gets created. Gerar validates, asks its question and then runs
 * one of the two modes inside a single transaction, with a stock journal line for each size. After
 * a failure everything is rolled back first and only then are the screen's queries brought back in
 * line with the database.
 */
#include "catalogue/cadastro/uGradeAutomatica.h"

#include "base/Excecoes.h"
#include "catalogue/cadastro/uCadastroProduto.h"
#include "catalogue/rules/uCodigosProduto.h"
#include "catalogue/uDMEstoque.h"
#include "data/module/uDados.h"
#include "data/services/uConjuntosDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"

#include <QDate>
#include <QSet>

namespace kalvo {

namespace {

QString S(const char* t)
{
    return QString::fromUtf8(t);
}

const QString kArea = QStringLiteral("Produtos");
const char* const kTitulo = "Gerar Grade Automática";
const char* const kTransacaoGrade = "IMPLANTAÇÃO DE SALDO GRADE";
const char* const kTransacaoPai = "IMPLANTAÇÃO DE SALDO";
const char* const kDicaGerar = "Cria os tamanhos com o que está na tela";

// Columns of a generated product that are its own, never the open product's.
const char* const kNaoCopiar[] = {"CODIGO",      "MEDIDAS", "CODBARRA",  "COD_BARRA_ATACADO",
                                  "CODIGO_AUX",  "GRADE",   "QTD_ATUAL", "QTD_FISCAL",
                                  "DT_CADASTRO", "FOTO",    "EXCLUIR"};

// Compared without regard to case, so the list holds however the query spells its columns.
bool NaoCopiar(const QString& coluna)
{
    for (const char* n : kNaoCopiar)
        if (coluna.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Blank text, "2,5" and numbers too large for an int all give 0, which the range check below
// treats as not filled in. A negative number comes through as typed.
int InteiroOuZero(const QString& t)
{
    bool ok = false;
    const int v = t.trimmed().toInt(&ok);
    return ok ? v : 0;
}

} // namespace

// Either the sizes or the reason is filled, never both, and the callers rely on that: when the
// list cannot be used there is a reason to show.
TTamanhosGrade MontarTamanhos(const TEntradaGrade& e)
{
    TTamanhosGrade r;
    if (e.Tipo == ttLista) {
        // Blank parts are dropped, so "P, ,M," gives P and M. Repeated sizes are kept: "P,P"
        // generates two.
        for (const QString& parte : e.Lista.split(QLatin1Char(','))) {
            const QString t = parte.trimmed();
            if (!t.isEmpty())
                r.Tamanhos << t;
        }
        if (r.Tamanhos.isEmpty())
            r.Motivo = S("Escreva os tamanhos separados por vírgula. Exemplo: PP,P,M,G");
        return r;
    }
    // From 34 to 36 the sizes are 34, 35 and 36; with Dupla they are 34/35, 35/36 and 36/37, the
    // last pair going one past the final number. The loop counts in 64 bits so that neither the
    // increment nor n + 1 overflows at the largest int.
    const int ini = InteiroOuZero(e.Inicial);
    const int fim = InteiroOuZero(e.Final);
    if (ini <= 0 || fim <= 0)
        r.Motivo = S("Informe o tamanho inicial e o final.");
    else if (fim < ini)
        r.Motivo = S("O tamanho final é menor que o inicial.");
    else
        for (qint64 n = ini; n <= fim; ++n)
            r.Tamanhos << (e.Dupla ? QStringLiteral("%1/%2").arg(n).arg(n + 1) : QString::number(n));
    return r;
}

int SaldoDaGrade(const TEntradaGrade& e)
{
    return InteiroOuZero(e.Saldo);
}

QString NomeDoModoGrade(TModoGrade m)
{
    return m == mgIndividual ? QStringLiteral("Individual") : QStringLiteral("Agrupado");
}

TPreviaGrade AtualizarPrevia(const TEntradaGrade& e)
{
    // Only the screen fields are read here and nothing touches the database, so this can be called
    // as often as the fields change.
    const TTamanhosGrade t = MontarTamanhos(e);
    TPreviaGrade p;
    p.GerarHabilitado = t.Usavel();
    if (!p.GerarHabilitado) {
        p.DicaGerar = t.Motivo;
        p.Titulo = S("Ainda não dá para gerar");
        p.Principal = t.Motivo;
        p.CorTitulo = p.CorPrincipal = 0xDC3545;
        return p;
    }
    p.DicaGerar = S(kDicaGerar);
    p.Titulo = S("O que vai ser gerado");
    p.CorTitulo = 0x6C757D;
    p.CorPrincipal = 0x212529;
    const int n = int(t.Tamanhos.size());
    p.Principal = e.Modo == mgIndividual ? QString::number(n) + S(" produtos, um para cada tamanho")
                                         : QString::number(n) + S(" tamanhos na grade deste produto");
    // The length is tested before each further size, so the text passes 80 characters before it is
    // cut. The count in Principal still covers the whole list, and the balance is added after the
    // cut.
    for (int i = 0; i < n; ++i) {
        if (i > 0) {
            // A long list is cut where it stops fitting on the card's line.
            if (p.Detalhe.size() > 80) {
                p.Detalhe += QStringLiteral(", ...");
                break;
            }
            p.Detalhe += QStringLiteral(", ");
        }
        p.Detalhe += t.Tamanhos[i];
    }
    const int saldo = SaldoDaGrade(e);
    if (saldo > 0)
        p.Detalhe += S("   ·   saldo ") + QString::number(saldo) + S(" em cada");
    return p;
}

// Holds the query that creates new products apart from the one on screen, so generating them does
// not move or change the record the operator has open. Both modes expect to run inside the
// transaction started by Gerar and report failure by throwing.
struct TGradeAutomatica::Impl {
    explicit Impl(TCadastroProduto& c) : cad(c), dados(c.Dados()), qryNovo(dados.Transacao())
    {
        qryNovo.definirNome(QStringLiteral("qryProdutoGrade"));
        qryNovo.definirSql(QStringLiteral("select p.*, g.DESCRICAO as GRUPO_SL from PRODUTO p "
                                          "left join GRUPO g on g.CODIGO = p.GRUPO where p.CODIGO = :id"));
        // The select also reads the group's name, but only PRODUTO is written, with CODIGO as the
        // key.
        qryNovo.definirAtualizacao(QStringLiteral("PRODUTO"), {QStringLiteral("CODIGO")});
    }

    TCadastroProduto& cad;
    TDados& dados;
    db::ConsultaDados qryNovo;
    bool estavaEditando = false; // the product record before the generation

    db::ConsultaDados& produto() const { return cad.qryProdutos(); }

    void diario(qint64 produto, double qtd, const char* transacao)
    {
        NovaEntradaNoDiario(dados, produto, qtd, S(transacao)).gravar();
    }

    // Adds one grid row and one journal line per size to the open product, marks the product as
    // having a grid and, if asked, brings its balance up to date. All of this is undone together
    // if any step throws.
    void agrupado(const QStringList& tamanhos, const QString& cor, int saldo, bool atualizarPai)
    {
        db::ConsultaDados& p = produto();
        const qint64 pai = p.campo(QStringLiteral("CODIGO")).comoInteiro();
        db::ConsultaDados& g = cad.qryGrade();
        // Reopened for the product's current code, so the new rows are appended to this product's
        // grid whatever was loaded before.
        g.fechar();
        g.param(QStringLiteral("id"), pai);
        g.abrir();
        QSet<QString> emUso = CodigosInternosEmUso(dados.Transacao());
        for (const QString& tam : tamanhos) {
            g.acrescentar();
            // Drawn here from one reading of the codes in use: the post handler would read them
            // all again for every size.
            const QString barras = CodigoInternoLivre(g.campo(QStringLiteral("CODIGO")).comoInteiro(), emUso);
            g.campo(QStringLiteral("CODBARRAS")).definir(barras);
            // The set was read before these rows existed, so each drawn code is added by hand;
            // otherwise the next size could draw the same one.
            emUso.insert(barras);
            g.campo(QStringLiteral("PRECO")).definir(p.campo(QStringLiteral("PR_VENDA")).valor());
            g.campo(QStringLiteral("PRECO_ATACADO")).definir(p.campo(QStringLiteral("PRECO_ATACADO")).valor());
            g.campo(QStringLiteral("DESCRICAO")).definir(p.campo(QStringLiteral("DESCRICAO")).valor());
            g.campo(QStringLiteral("COR")).definir(cor);
            g.campo(QStringLiteral("TAMANHO")).definir(tam);
            g.campo(QStringLiteral("QTD")).definir(saldo);
            g.gravar();
            diario(pai, saldo, kTransacaoGrade);
        }
        // Saving the mark posts the whole record, including changes the operator had pending on
        // it. A product already marked is left alone here.
        if (p.campo(QStringLiteral("GRADE")).comoTexto() != QLatin1String("S")) {
            if (!p.editando())
                p.editar();
            p.campo(QStringLiteral("GRADE")).definir(QStringLiteral("S"));
            p.gravar();
        }
        if (!atualizarPai)
            return;
        // Read in the same transaction, so it counts the rows just posted together with those the
        // product already had: 4 from before plus three new sizes of 5 give 19.
        const double total = db::LerValor(dados.Transacao(),
                                          QStringLiteral("select coalesce(sum(qtd),0) as total from produto_grade "
                                                         "where fk_produto=:p"),
                                          [&](db::Consulta& q) { q.param(QStringLiteral("p"), pai); })
                                 .comoReal();
        diario(pai, total, kTransacaoPai);
        // Moved relative to the balance stored now: a sale made since the form opened keeps its
        // movement, and the form's record never writes the column.
        const double atual =
            db::LerValor(dados.Transacao(),
                         QStringLiteral("select coalesce(QTD_ATUAL, 0) from PRODUTO where CODIGO = :p"),
                         [&](db::Consulta& q) { q.param(QStringLiteral("p"), pai); })
                .comoReal();
        DMEstoque->AtualizaEstoque(pai, total, atual, QStringLiteral("E"), QStringLiteral("R"), true);
        // When GRADE was already "S" the block above posted nothing, so an edit still open is
        // saved here, within the same transaction.
        if (p.editando())
            p.gravar();
    }

    // Creates one product per size. Copied values come from the open record as it stands on
    // screen, and what identifies or counts the new product is set afterwards.
    void individual(const QStringList& tamanhos, int saldo)
    {
        const db::ConsultaDados& p = produto();
        db::ConsultaDados& q = qryNovo;
        q.fechar();
        // Opened with 0 to have the columns ready for appending, not to find a product.
        q.param(QStringLiteral("id"), 0);
        q.abrir();
        QSet<QString> emUso = CodigosInternosEmUso(dados.Transacao());
        for (const QString& tam : tamanhos) {
            q.acrescentar();
            for (int i = 0; i < q.quantidadeDeCampos(); ++i) {
                db::Campo& c = q.campo(i);
                // The table test keeps out columns that come from the join, such as GRUPO_SL.
                // Columns skipped here keep what acrescentar gave them unless they are set below.
                if (c.calculado() || c.somenteLeitura() || c.origem().isEmpty()
                    || c.tabela().compare(QLatin1String("PRODUTO"), Qt::CaseInsensitive) != 0 || NaoCopiar(c.nome()))
                    continue;
                // The open product's query may lack a column of PRODUTO; that column keeps its
                // default.
                const db::Campo* de = p.acharCampo(c.nome());
                if (!de)
                    continue;
                try {
                    c.definir(de->valor());
                } catch (const std::exception&) {
                    // A column that cannot take the value keeps the table's default.
                }
            }
            const qint64 codigo = dados.Numerador(QStringLiteral("PRODUTO"), QStringLiteral("CODIGO"));
            q.campo(QStringLiteral("CODIGO")).definir(codigo);
            q.campo(QStringLiteral("MEDIDAS")).definir(tam);
            // Each size is a product of its own, so it does not inherit the mark of a product with
            // a grid.
            q.campo(QStringLiteral("GRADE")).definir(QStringLiteral("N"));
            q.campo(QStringLiteral("QTD_ATUAL")).definir(saldo);
            q.campo(QStringLiteral("DT_CADASTRO")).definir(QDate::currentDate());
            db::Campo& barras = q.campo(QStringLiteral("CODBARRA"));
            // CODBARRA is never copied, so a code is drawn unless the new row already came with
            // one.
            if (barras.comoTexto().trimmed().isEmpty()) {
                // The same draw as GeraEANGD, over the codes read once for the whole generation.
                barras.definir(CodigoInternoLivre(codigo, emUso));
                emUso.insert(barras.comoTexto());
            }
            // The product is posted before its journal line, so the line refers to a code that
            // already exists in the transaction.
            q.gravar();
            diario(codigo, saldo, kTransacaoGrade);
        }
    }
};

TGradeAutomatica::TGradeAutomatica(TCadastroProduto& cadastro) : d(std::make_unique<Impl>(cadastro)) {}
TGradeAutomatica::~TGradeAutomatica() = default;

bool TGradeAutomatica::Gerar(const TEntradaGrade& e)
{
    const int saldo = SaldoDaGrade(e);
    const TTamanhosGrade t = MontarTamanhos(e);
    if (!t.Usavel()) {
        caixas.aviso(S("Falta preencher"), t.Motivo);
        return false;
    }
    bool atualizarPai = false;
    // Asked before the transaction starts, so no transaction stays open while the operator
    // decides. Declining does not cancel the generation; it only leaves the product's own balance
    // untouched.
    if (e.Modo == mgAgrupado)
        atualizarPai =
            caixas.confirmar(S("Confirmação"), S("Deseja atualizar Saldo do Produto Pai ?"), S("Não"), S("Sim"));
    const QString modo = NomeDoModoGrade(e.Modo);
    LogPasso(kArea, QStringLiteral("gerando grade automatica"),
             QStringLiteral("modo=%1 tamanhos=%2 saldo=%3").arg(modo).arg(t.Tamanhos.size()).arg(saldo));

    db::Transacao& tr = d->dados.Transacao();
    if (tr.ativa()) {
        // Committing or undoing here would take another screen's pending writes with it.
        LogAviso(kArea, QStringLiteral("transacao ja ativa na conexao"), QStringLiteral("a grade nao foi gerada"));
        caixas.aviso(S(kTitulo), S("Há outra gravação em andamento neste terminal. Termine ou feche a operação "
                                   "pendente e tente de novo."));
        return false;
    }
    // Recorded now because agrupado may post the record and so end the edit. Both the success path
    // and DesfazerTela use it to give the operator the edit mode back.
    d->estavaEditando = d->produto().editando();
    try {
        // A level above the transaction: the commits of the form's own handlers wait for this one.
        tr.iniciar();
        tr.iniciarNivel();
        if (e.Modo == mgAgrupado)
            d->agrupado(t.Tamanhos, e.Cor, saldo, atualizarPai);
        else
            d->individual(t.Tamanhos, saldo);
        tr.confirmarNivel();
        tr.commit();
    } catch (const std::exception& x) {
        // The rollback has to come before DesfazerTela, which reads the rows again and must find
        // them as they were. If iniciar itself failed there is nothing to roll back.
        if (tr.ativa())
            tr.rollback();
        DesfazerTela();
        const QString msg = MensagemDaExcecao(x);
        LogErro(kArea, QStringLiteral("grade automatica NAO gerada"), msg);
        caixas.erro(S(kTitulo), S("Nada foi gerado: o produto, a grade e o estoque continuam como estavam. Tente de "
                                  "novo; persistindo, mande a pasta de logs de hoje. ")
                                    + msg);
        return false;
    }

    db::ConsultaDados& p = d->produto();
    if (e.Modo == mgAgrupado) {
        // Closed and opened again so that the grid shows the rows as committed.
        if (d->cad.qryGrade().ativo()) {
            d->cad.qryGrade().fechar();
            d->cad.qryGrade().abrir();
        }
        // The new balance shown as read, so a later save never writes it back.
        if (atualizarPai && p.ativo() && !p.editando())
            p.atualizar();
        // Comes after the reread above, which is skipped for a record in edit.
        if (d->estavaEditando && p.ativo() && !p.editando())
            p.editar();
        caixas.aviso(S("Atenção"),
                     QString::number(t.Tamanhos.size()) + S(" tamanho(s) gerado(s) na grade do produto."));
    } else {
        // The new products are not shown on the open form, so only their query is closed and the
        // record on screen stays as it was.
        d->qryNovo.fechar();
        caixas.pronto(S("Pronto"),
                      QString::number(t.Tamanhos.size()) + S(" produto(s) gerado(s) com sucesso (um por tamanho)."));
    }
    LogInfo(kArea, QStringLiteral("grade automatica gerada"),
            QStringLiteral("modo=%1 tamanhos=%2").arg(modo).arg(t.Tamanhos.size()));
    return true;
}

// Brings the screen's queries back to what the database holds after a rollback. A failure in here
// is only logged, so the operator still gets the message about the original error.
void TGradeAutomatica::DesfazerTela() noexcept
{
    try {
        // The unposted product row is discarded before closing, so it cannot be saved by accident.
        d->qryNovo.cancelar();
        d->qryNovo.fechar();
        // The journal query is shared through the data module, so a row left half filled there
        // would otherwise outlive this screen.
        db::ConsultaDados& a = d->dados.Conjuntos().qryAcerta;
        if (a.ativo())
            a.cancelar();
        db::ConsultaDados& g = d->cad.qryGrade();
        if (g.ativo()) {
            g.cancelar();
            g.fechar();
            g.abrir();
        }
        db::ConsultaDados& p = d->produto();
        // A record still in edit is not read again, since that would throw away what the operator
        // typed. Its screen row may therefore hold values the rollback removed, and this is only
        // logged.
        if (p.ativo() && p.editando())
            LogAviso(kArea, QStringLiteral("o cadastro ficou com edicao pendente"),
                     QStringLiteral("a linha do produto na tela pode estar adiante do banco"));
        else if (p.ativo()) {
            // Reached when the record was posted before the failure, or was never in edit. The
            // reread drops the values that were rolled back, and the edit is reopened only if
            // there was one before.
            p.atualizar();
            if (d->estavaEditando)
                p.editar();
        }
    } catch (const std::exception& x) {
        LogErro(kArea, QStringLiteral("falha ao desfazer na tela depois do rollback"), MensagemDaExcecao(x));
    }
}

} // namespace kalvo
