/*
 * Builds a window with a period and five report buttons, and produces the chosen report. A click
 * reaches Gerar, which calls MontarRelatorioAuditoria with the two dates and the shift filter;
 * that function checks the period, turns the definition into report columns, runs the query and
 * returns a report or a warning text. Gerar then opens the one or shows the other, and hands
 * exceptions to the application's handler. The shift filter stays as set between clicks, while the
 * dates are filled again at each show.
 */
#include "register/audit/ui/uAuditoriaCancelamentos.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "shell/theme/base/uAlinhamento.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCabecalhoBS.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/fields/uCampoData.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"
#include "shell/uRelatorioHtml.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

namespace kalvo {

namespace {

const QString kAtencao = QStringLiteral("Atenção");

// Any letter other than 'D' and 'C' falls to the left, so an unknown code still gives a usable
// column.
TAlinRel Alinhamento(QChar a)
{
    return a == u'D' ? raDireita : a == u'C' ? raCentro : raEsquerda;
}

// The white card behind the period and the buttons.
class TCartao : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter dc(this);
        PintarRetanguloArredondado(dc, rect(), 10, Qt::white, CorHex(0xDEE5E6));
    }
};

// Plain text keeps QLabel from reading a caption as rich text. The box is 36 high with its text
// centred vertically, so a label at y 18 lines up with the 48-high date field at y 12: both have
// their middle at 36. The button texts use topo + 5 for the same reason, beside buttons 46 high.
QLabel* Rotulo(QWidget* pai, const QString& texto, int x, int y, int w, const QColor& cor = CorTexto)
{
    auto* r = new QLabel(texto, pai);
    r->setTextFormat(Qt::PlainText);
    r->setFont(FonteDoTema(13));
    QPalette pal = r->palette();
    pal.setColor(QPalette::WindowText, cor);
    r->setPalette(pal);
    r->setGeometry(x, y, w, 36);
    r->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return r;
}

} // namespace

std::unique_ptr<TRelatorioHtml> MontarRelatorioAuditoria(TRelatorioAuditoria tipo, const QDate& inicio,
                                                         const QDate& fim, int lote, QString& aviso)
{
    // Cleared first, so a text left by an earlier call cannot pass for this one's. On a null
    // return it holds the reason.
    aviso.clear();
    if (!PeriodoValido(inicio, fim)) {
        aviso = QString::fromLatin1(kPeriodoInvalido);
        return nullptr;
    }
    // The same lote > 0 test decides here whether the query has :LOTE and in ParametrosDoRelatorio
    // whether a value is supplied for it.
    const TDefRelatorioAuditoria def = DefinicaoDoRelatorio(tipo, lote > 0);
    auto rel = std::make_unique<TRelatorioHtml>(def.Titulo, SubtituloDoRelatorio(inicio, fim, lote, def.Sufixo));
    for (const TColunaAuditoria& c : def.Colunas)
        rel->AddColuna(c.Titulo, c.Campo, Alinhamento(c.Alin), c.Formato, c.Totalizar);
    rel->ExecutarSQL(def.Sql, ParametrosDoRelatorio(inicio, fim, lote));
    if (rel->QtdLinhas() == 0) {
        aviso = def.Vazio;
        return nullptr;
    }
    return rel;
}

TfrmAuditoriaCancelamentos::TfrmAuditoriaCancelamentos(QWidget* pai)
    : QDialog(pai, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmAuditoriaCancelamentos"));
    const QString titulo = QStringLiteral("Auditoria de Cancelamentos (KALVO)");
    setWindowTitle(titulo);
    resize(666, 541);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, CorHex(0xF4F5F9));
    setPalette(pal);
    setAutoFillBackground(true);
    setFont(FonteDoTema(13));

    FCabecalho =
        CriarCabecalho(this, titulo,
                       QStringLiteral("Cancelamentos e exclusões de cupom e de item, quem mais cancela, estornos "
                                      "financeiros e sangrias do período."));

    auto* rodape = new TRodapeBS(this);
    btnFechar = new TBotaoBS(rodape);
    btnFechar->setObjectName(QStringLiteral("btnFechar"));
    btnFechar->SetFuncao(fnSair);
    btnFechar->SetCor(cbSecondary);
    btnFechar->resize(btnFechar->width(), 46);
    btnFechar->SetLarguraAutomatica(true);
    btnFechar->SetCaption(QStringLiteral("ESC · Fechar"));
    btnFechar->show();
    connect(btnFechar, &TBotaoBS::OnClick, this, &QDialog::reject);

    auto* cartao = new TCartao(this);
    cartao->setGeometry(16, 110, 634, 340);
    Rotulo(cartao, QStringLiteral("Período:"), 20, 18, 70);
    dtIni = new TCampoData(cartao);
    dtIni->setObjectName(QStringLiteral("dtIni"));
    dtIni->setGeometry(90, 12, 160, 48);
    Rotulo(cartao, QStringLiteral("até"), 258, 18, 30);
    dtFim = new TCampoData(cartao);
    dtFim->setObjectName(QStringLiteral("dtFim"));
    dtFim->setGeometry(290, 12, 160, 48);
    Rotulo(cartao, QStringLiteral("(Cancelamentos, estornos e sangrias)"), 458, 18, 170, CorHex(0x6C757D))
        ->setWordWrap(true);
    for (TCampoData* d : {dtIni, dtFim})
        d->SetHint(QStringLiteral("Digite a data ou F4 para o calendário"));

    // The campo pointer leads to the window's own member, so the loop can fill the five public
    // button pointers from one table. A new report needs a row here, a member and a case in
    // DefinicaoDoRelatorio.
    struct Botao {
        TBotaoBS** campo;
        const char* nome;
        const char* legenda;
        const char* texto;
        TRelatorioAuditoria tipo;
    };
    const Botao botoes[] = {
        {&btnCancelamentos, "btnCancelamentos", "Cancelamentos e Exclusões no Período",
         "Cupom/item, operador, supervisor, motivo.", trCancelamentos},
        {&btnRanking, "btnRanking", "Ranking - Quem Mais Cancela", "Quem mais cancela cupom (qtd e valor).", trRanking},
        {&btnItens, "btnItens", "Itens dos Cupons Cancelados", "Os itens que sumiram dos cupons.", trItens},
        {&btnEstornos, "btnEstornos", "Estornos Financeiros", "Dinheiro apagado do caixa ao cancelar.", trEstornos},
        {&btnSangrias, "btnSangrias", "Sangrias", "Retiradas de dinheiro do caixa.", trSangrias},
    };
    // Rows are 52 apart, 46 for the button and 6 of gap: 76, 128, 180, 232 and 284. The last
    // button ends at 330 inside the card's 340, so a sixth would need a taller card.
    int topo = 76;
    for (const Botao& b : botoes) {
        auto* bt = new TBotaoBS(cartao);
        bt->setObjectName(QString::fromLatin1(b.nome));
        bt->SetCor(cbPrimary);
        bt->SetTom(tmContorno);
        bt->SetGlifo(QString(QChar(0xE749)));
        bt->SetCaption(QString::fromUtf8(b.legenda));
        bt->setGeometry(16, topo, 330, 46);
        Rotulo(cartao, QString::fromUtf8(b.texto), 358, topo + 5, 260, CorHex(0x6C757D));
        // Copied because a click comes after the table, a local of the constructor, is gone;
        // capturing b by reference would leave it dangling.
        const TRelatorioAuditoria tipo = b.tipo;
        connect(bt, &TBotaoBS::OnClick, this, [this, tipo] { Gerar(tipo); });
        *b.campo = bt;
        topo += 52;
    }
    // Called last, when the child widgets exist.
    AplicarTema(this);
}

void TfrmAuditoriaCancelamentos::SetLoteFiltro(int valor)
{
    FLoteFiltro = valor;
    AjustaFiltro();
}

void TfrmAuditoriaCancelamentos::AjustaFiltro()
{
    if (FLoteFiltro > 0)
        setWindowTitle(QStringLiteral("Auditoria de Cancelamentos - Caixa/Lote %1").arg(FLoteFiltro));
}

void TfrmAuditoriaCancelamentos::showEvent(QShowEvent* e)
{
    // Each show sets the period from the first of the current month to today, replacing dates
    // typed before the window was hidden.
    const QDate hoje = QDate::currentDate();
    dtIni->SetData(QDate(hoje.year(), hoje.month(), 1));
    dtFim->SetData(hoje);
    QDialog::showEvent(e);
}

void TfrmAuditoriaCancelamentos::keyPressEvent(QKeyEvent* e)
{
    // Esc closes through reject, as the Fechar button does.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfrmAuditoriaCancelamentos::Gerar(TRelatorioAuditoria tipo)
{
    QString aviso;
    std::unique_ptr<TRelatorioHtml> rel;
    {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // The destructor restores the cursor on every way out of the block, including the return
        // in the exception handler. The block ends before the warning below, so that message shows
        // with the normal cursor.
        struct Restaurar {
            ~Restaurar() { QGuiApplication::restoreOverrideCursor(); }
        } restaurar;
        try {
            // Opening the report sits in the same try as the query, since Qt does not support
            // exceptions that leave a slot.
            rel = MontarRelatorioAuditoria(tipo, dtIni->Data(), dtFim->Data(), FLoteFiltro, aviso);
            if (rel)
                rel->Abrir();
        } catch (std::exception& e) {
            // A failing query goes to the application's handler; the window stays open.
            if (auto& tratador = TratadorDeExcecaoDaAplicacao())
                tratador(e);
            else
                MostrarErro(QStringLiteral("Erro"), MensagemDe(e));
            return;
        }
    }
    // An exception has already returned above, so a null report here means an inverted period or
    // no rows, and aviso says which.
    if (!rel)
        MostrarAviso(kAtencao, aviso);
}

} // namespace kalvo
