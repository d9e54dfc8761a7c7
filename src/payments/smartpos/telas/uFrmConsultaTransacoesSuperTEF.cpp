/*
 * Lists the card payments of a period in a grid, with the details of the current row beside it. A
 * refresh hands the filter fields to FConsulta; if that succeeds, its rows are copied into the
 * in-memory table FTabela, which the grid displays. When the table scrolls, AposRolar rewrites the
 * memo. The row position in FTabela doubles as the index into FConsulta's rows, so the two must be
 * refilled together and keep the same order.
 */
#include "payments/smartpos/telas/uFrmConsultaTransacoesSuperTEF.h"

#include "base/Excecoes.h"
#include "platform/db/TabelaMemoria.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/fields/uCampoData.h"
#include "shell/theme/fields/uCampoLista.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/grid/uGradeBS.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"
#include "shell/uMolduraDeFormulario.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>

namespace kalvo::smartpos {

namespace {

// Decodes the literal as UTF-8, which accented captions such as "Transações" need.
QString T(const char* s)
{
    return QString::fromUtf8(s);
}

// One column of FTabela; nome is the key by which Preencher finds the field again, so a rename has
// to be made in both places.
struct TColuna {
    const char* nome;
    const char* titulo;
    db::TipoCampo tipo;
    int tamanho;
};
// Date, time and amount are text as well, because Preencher stores them already formatted.
// Comparing the stored values would therefore go by characters: "02/01/2025" comes before
// "31/12/2024".
const TColuna kColunas[] = {
    {"DATA_TRANSACAO", "Data", db::TipoCampo::Texto, 10},
    {"HORA_TRANSACAO", "Hora", db::TipoCampo::Texto, 8},
    {"NSU", "NSU", db::TipoCampo::Texto, 60},
    {"VALORPAGAMENTO", "Valor", db::TipoCampo::Texto, 20},
    {"BANDEIRA", "Bandeira", db::TipoCampo::Texto, 60},
    {"TIPO_PAGAMENTO", "Tipo", db::TipoCampo::Texto, 20},
    {"TEF_STATUS", "Status", db::TipoCampo::Texto, 20},
    {"CODIGOPAGAMENTO", "ID SuperTEF", db::TipoCampo::Texto, 128},
};

} // namespace

// Builds the widgets, then the table, then the callbacks. No payments are loaded here; that waits
// for the first showEvent.
TfrmConsultaTransacoesSuperTEF::TfrmConsultaTransacoesSuperTEF(TDMSuperTEF& modulo, QWidget* pai)
    : QDialog(pai),
      FConsulta(std::make_unique<TConsultaTransacoesSuperTEF>(modulo)),
      FTabela(std::make_unique<db::TabelaMemoria>())
{
    setObjectName(QStringLiteral("frmConsultaTransacoesSuperTEF"));
    setWindowTitle(T("Consulta de Transações SuperTEF"));
    const TMolduraDeFormulario m = MontarMolduraDeFormulario(
        this, T("Consulta de Transações SuperTEF"),
        T("Pagamentos com cartão feitos pelo SuperTEF; o Sincronizar busca o período na API."), 1000, 640, true);

    RotuloDeFormulario(m.Corpo, T("Período"), 16, 84, 200, 10, 20);
    FIni = new TCampoData(m.Corpo);
    FIni->setObjectName(QStringLiteral("edtDataInicial"));
    FIni->setGeometry(16, 106, 150, 36);
    FFim = new TCampoData(m.Corpo);
    FFim->setObjectName(QStringLiteral("edtDataFinal"));
    FFim->setGeometry(176, 106, 150, 36);
    RotuloDeFormulario(m.Corpo, T("Bandeira"), 340, 84, 160, 10, 20);
    FBandeira = new TCampoLista(m.Corpo);
    FBandeira->setObjectName(QStringLiteral("cbBandeira"));
    FBandeira->setGeometry(340, 106, 160, 36);
    RotuloDeFormulario(m.Corpo, T("Status"), 512, 84, 160, 10, 20);
    FStatus = new TCampoLista(m.Corpo);
    FStatus->setObjectName(QStringLiteral("cbStatus"));
    FStatus->setGeometry(512, 106, 160, 36);
    auto* filtrar = new TBotaoBS(m.Corpo);
    filtrar->setObjectName(QStringLiteral("btnFiltrar"));
    filtrar->SetCaption(T("Filtrar"));
    filtrar->SetEstilo(ebPrimario);
    filtrar->setGeometry(684, 106, 100, 36);
    connect(filtrar, &TBotaoBS::OnClick, this, [this] { btnFiltrarClick(); });
    auto* sincronizar = new TBotaoBS(m.Corpo);
    sincronizar->setObjectName(QStringLiteral("btnAtualizar"));
    sincronizar->SetCaption(T("Sincronizar SuperTEF"));
    sincronizar->setGeometry(792, 106, 192, 36);
    connect(sincronizar, &TBotaoBS::OnClick, this, [this] { btnAtualizarClick(); });

    // The details panel has no layout, so dragging the divider shows more or less of it without
    // resizing the memo.
    auto* divisor = new QSplitter(Qt::Horizontal, m.Corpo);
    divisor->setGeometry(16, 154, 968, 410);
    FGrade = new TGradeBS(divisor);
    FGrade->setObjectName(QStringLiteral("grdTransacoes"));
    FGrade->SetReadOnly(true);
    FGrade->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto* detalhes = new QWidget(divisor);
    auto* titulo = new QLabel(T("Detalhes da transação"), detalhes);
    titulo->setFont(FonteDoTema(14, true));
    titulo->setGeometry(8, 0, 300, 24);
    FMemo = new QPlainTextEdit(detalhes);
    FMemo->setObjectName(QStringLiteral("mmDetalhes"));
    FMemo->setReadOnly(true);
    FMemo->setGeometry(8, 28, 330, 380);
    divisor->setSizes({620, 348});

    auto* fechar = CriarBotaoFuncao(m.Rodape, QStringLiteral("Fechar"), QStringLiteral("Fecha a consulta"), fnSair,
                                    [this] { reject(); });
    fechar->setObjectName(QStringLiteral("btnFechar"));
    m.Rodape->Arrumar();

    for (const TColuna& c : kColunas)
        FTabela->adicionarCampo(QLatin1String(c.nome), c.tipo, c.tamanho);
    FTabela->abrir();
    for (const TColuna& c : kColunas)
        FTabela->campo(QLatin1String(c.nome)).definirTitulo(T(c.titulo));
    // AposRolar uses FMemo and FConsulta, so both must exist before the table gets its first row.
    FTabela->depoisDeRolar = [this](db::ConjuntoDados&) { AposRolar(); };
    // The grid receives a bare pointer while FTabela stays the owner, which is why the destructor
    // has to detach it.
    FGrade->DefinirConjunto(FTabela.get());

    FConsulta->Avisar = [](const QString& t, const QString& x) { MostrarAviso(t, x); };
    Falhou = [](const QString& texto) { MostrarAviso(T("Atenção"), texto); };
    AplicarTema(this);
}

// FTabela is destroyed as a member right after this body, but the grid is a child widget that the
// QWidget base deletes later. Detaching keeps the grid from pointing at a destroyed table in
// between.
TfrmConsultaTransacoesSuperTEF::~TfrmConsultaTransacoesSuperTEF()
{
    FGrade->DefinirConjunto(nullptr);
}

void TfrmConsultaTransacoesSuperTEF::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!FMostrada) {
        // Set before FormShow, so a further show event, even one arriving while the load is still
        // running, does not load again.
        FMostrada = true;
        FormShow();
    }
}

// A repeated call resets the period and the brand but keeps the chosen status, since that list is
// filled just when empty. On 17 March the period becomes 1 to 17 March.
void TfrmConsultaTransacoesSuperTEF::FormShow()
{
    if (FStatus->Itens().isEmpty()) {
        FStatus->SetItens(StatusDoFiltro());
        FStatus->SetItemIndex(0);
    }
    const QDate hoje = QDate::currentDate();
    FIni->SetData(QDate(hoje.year(), hoje.month(), 1));
    FFim->SetData(hoje);
    FBandeira->SetItens(FConsulta->CarregarBandeiras());
    FBandeira->SetItemIndex(0);
    // Must come last, because Atualizar reads the fields set above. The brand list is not refilled
    // after this synchronisation.
    Atualizar(true);
}

void TfrmConsultaTransacoesSuperTEF::btnFiltrarClick()
{
    Atualizar(false);
}

void TfrmConsultaTransacoesSuperTEF::btnAtualizarClick()
{
    Atualizar(true);
}

// The dates go as typed text, so their conversion is left to FConsulta, whose exceptions end in
// Falhou.
void TfrmConsultaTransacoesSuperTEF::Atualizar(bool sincronizar)
{
    try {
        FConsulta->Atualizar(FIni->Edit()->text(), FFim->Edit()->text(), FBandeira->Texto(), FStatus->Texto(),
                             sincronizar);
    } catch (const std::exception& e) {
        if (Falhou)
            Falhou(MensagemDaExcecao(e));
        // Skips Preencher, so the rows listed before the failure stay on screen.
        return;
    }
    Preencher();
}

// Rebuilds the table from FConsulta's rows in their own order, which AposRolar relies on.
void TfrmConsultaTransacoesSuperTEF::Preencher()
{
    FTabela->esvaziar();
    for (const TTransacaoSuperTEF& t : FConsulta->Linhas()) {
        FTabela->acrescentar();
        // One timestamp feeds two columns: 5 March 2025 at 14:07:09 gives "05/03/2025" and
        // "14:07:09". An invalid timestamp gives empty text in both.
        FTabela->campo(QStringLiteral("DATA_TRANSACAO")).definir(t.DtTef.date().toString(QStringLiteral("dd/MM/yyyy")));
        FTabela->campo(QStringLiteral("HORA_TRANSACAO")).definir(t.DtTef.time().toString(QStringLiteral("HH:mm:ss")));
        FTabela->campo(QStringLiteral("NSU")).definir(t.NSU);
        FTabela->campo(QStringLiteral("VALORPAGAMENTO")).definir(t.ValorPagamento.ToString(2, true));
        FTabela->campo(QStringLiteral("BANDEIRA")).definir(t.Bandeira);
        FTabela->campo(QStringLiteral("TIPO_PAGAMENTO")).definir(t.TipoPagamento);
        FTabela->campo(QStringLiteral("TEF_STATUS")).definir(t.TefStatus);
        FTabela->campo(QStringLiteral("CODIGOPAGAMENTO")).definir(t.CodigoPagamento);
        FTabela->gravar();
    }
    if (!FTabela->vazio())
        FTabela->primeiro();
    // Called directly because an empty table skips primeiro, and the memo would otherwise keep the
    // details of an earlier listing.
    AposRolar();
}

void TfrmConsultaTransacoesSuperTEF::AposRolar()
{
    // An index of -1 tells Detalhes that there is no current row.
    FMemo->setPlainText(FConsulta->Detalhes(FTabela->vazio() ? -1 : FTabela->linhaAtual()));
}

QString TfrmConsultaTransacoesSuperTEF::Memo() const
{
    return FMemo->toPlainText();
}

} // namespace kalvo::smartpos
