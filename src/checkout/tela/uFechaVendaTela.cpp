#include "checkout/tela/uFechaVendaTela.h"

#include "base/Excecoes.h"
#include "base/TextoBR.h"
#include "checkout/tela/uRegrasDaTelaDePagamento.h"
#include "checkout/telas/uContaDeposito.h"
#include "checkout/telas/uVendaPagar.h"
#include "checkout/telas/uVinculaPagamento.h"
#include "checkout/uFechaVenda.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/grid/uBotaoKalvo.h"
#include "shell/theme/grid/uCampoValorKalvo.h"
#include "shell/theme/grid/uCartaoFormaPgto.h"
#include "shell/theme/grid/uRodapeKalvo.h"
#include "shell/theme/grid/uTemaKalvo.h"
#include "shell/uDialogo.h"
#include "shell/uRelatorioExcecao.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Fechamento");
const QString kTitulo = QStringLiteral("Forma de Pagamento");

QLabel* Rotulo(QWidget* pai, const QString& texto, int px, bool negrito, const QColor& cor, const QString& nome = {})
{
    auto* r = new QLabel(texto, pai);
    QFont f(QStringLiteral("Segoe UI"));
    f.setPixelSize(px);
    f.setBold(negrito);
    r->setFont(f);
    r->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cor.name()));
    if (!nome.isEmpty())
        r->setObjectName(nome);
    return r;
}

// The strip of the fiscal issue: text, percentage and a track, painted at once.
class TFaixaProgresso : public QWidget {
public:
    TFaixaProgresso(QWidget* pai, const QString* texto, const int* pct) : QWidget(pai), FTexto(texto), FPct(pct)
    {
        setObjectName(QStringLiteral("faixaProgressoFPG"));
        setFixedHeight(46);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRect r = rect();
        p.fillRect(r, Qt::white);
        const QColor cor = CorDoProgresso(*FPct);
        QFont f(QStringLiteral("Segoe UI"));
        f.setPixelSize(13);
        f.setBold(true);
        p.setFont(f);
        p.setPen(AjustarLuz(cor, -30));
        const QRect rt(r.left() + 14, r.top() + 7, r.width() - 76, 20);
        p.drawText(rt, Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(*FTexto, Qt::ElideRight, rt.width()));
        f.setBold(false);
        p.setFont(f);
        p.setPen(QColor(0x6C757D));
        p.drawText(QRect(r.right() - 58, r.top() + 7, 44, 20), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("%1%").arg(*FPct));
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF trilho(r.left() + 14, r.top() + 31, r.width() - 28, 6);
        p.setPen(Qt::NoPen);
        p.setBrush(AjustarLuz(cor, 88));
        p.drawRoundedRect(trilho, 3, 3);
        const double cheio = trilho.width() * *FPct / 100.0;
        if (cheio > 2) {
            p.setBrush(cor);
            p.drawRoundedRect(QRectF(trilho.left(), trilho.top(), cheio, 6), 3, 3);
        }
        p.setPen(QColor(0xDEE5E6));
        p.drawLine(r.bottomLeft(), r.bottomRight());
    }

private:
    const QString* FTexto;
    const int* FPct;
};

} // namespace

std::unique_ptr<TfrmFechaVenda> TfrmFechaVenda::Criar(QWidget* pai)
{
    try {
        TMontandoTela montando(kTitulo);
        return std::unique_ptr<TfrmFechaVenda>(new TfrmFechaVenda(pai));
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("montagem da tela de pagamento"),
                QStringLiteral("%1: %2").arg(NomeDaClasse(e), MensagemDaExcecao(e)));
        throw;
    }
}

TfrmFechaVenda::TfrmFechaVenda(QWidget* pai) : QDialog(pai)
{
    setWindowTitle(kTitulo);
    VestirTela();
    AplicarModo();
}

TfrmFechaVenda::~TfrmFechaVenda() = default;

void TfrmFechaVenda::VestirTela()
{
    LogPasso(kArea, QStringLiteral("vestindo a tela de pagamento no padrao visual"));
    if (AoVestir)
        AoVestir();
    setStyleSheet(QStringLiteral("QDialog { background: #F4F6F9; }"));
    resize(1000, 640);
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);

    auto* cab = new QWidget(this);
    cab->setObjectName(QStringLiteral("pnlCabecalhoFPG"));
    cab->setFixedHeight(56);
    cab->setAutoFillBackground(true);
    cab->setStyleSheet(QStringLiteral("#pnlCabecalhoFPG { background: #2C5AA0; }"));
    auto* lc = new QVBoxLayout(cab);
    lc->setContentsMargins(54, 4, 14, 4);
    lc->addWidget(Rotulo(cab, kTitulo, 17, true, Qt::white, QStringLiteral("rotTituloFPG")));
    FCabSub = Rotulo(cab, QString(), 12, false, AjustarLuz(QColor(0x2C5AA0), -72), QStringLiteral("rotSubtituloFPG"));
    lc->addWidget(FCabSub);
    raiz->addWidget(cab);

    FPaginas = new QStackedWidget(this);
    raiz->addWidget(FPaginas, 1);

    // Payment page.
    auto* pag = new QWidget(FPaginas);
    auto* lp = new QVBoxLayout(pag);
    lp->setContentsMargins(0, 0, 0, 0);
    auto* corpo = new QHBoxLayout;
    corpo->setContentsMargins(14, 14, 14, 14);
    corpo->setSpacing(14);
    auto* central = new QVBoxLayout;
    central->setSpacing(12);
    FCampoValor = new TCampoValorKalvo(pag);
    FCampoValor->setObjectName(QStringLiteral("pnlValorPgto"));
    FCampoValor->Campo()->setObjectName(QStringLiteral("edtValorPgto"));
    FCampoValor->setFixedHeight(58);
    FCampoValor->Campo()->installEventFilter(this);
    central->addWidget(FCampoValor);
    FBarraCedulas = new QWidget(pag);
    FBarraCedulas->setObjectName(QStringLiteral("pnlCedulasFPG"));
    FBarraCedulas->setFixedHeight(60);
    auto* lb = new QHBoxLayout(FBarraCedulas);
    lb->setContentsMargins(0, 0, 0, 0);
    lb->addWidget(Rotulo(FBarraCedulas, QStringLiteral("Recebeu"), 11, false, QColor(0x6C757D)));
    for (int i = 0; i < 5; ++i) {
        auto* b = new TBotaoKalvo(FBarraCedulas);
        b->setObjectName(QStringLiteral("btnCedula%1").arg(i));
        b->SetLarguraMinima(58);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &TBotaoKalvo::OnClick, this, [this, i] { CedulaClick(i); });
        lb->addWidget(b);
        FCedulas.push_back(b);
    }
    lb->addStretch();
    FBarraCedulas->hide();
    central->addWidget(FBarraCedulas);
    central->addWidget(Rotulo(pag, QStringLiteral("FORMA DE PAGAMENTO  ·  aperte a letra"), 11, false, QColor(0x6C757D),
                              QStringLiteral("rotGradeFPG")));
    FPainelGrade = new QWidget(pag);
    FPainelGrade->setObjectName(QStringLiteral("pnlGradeFPG"));
    FPainelGrade->installEventFilter(this);
    central->addWidget(FPainelGrade, 1);
    corpo->addLayout(central, 1);

    auto* lateral = new QWidget(pag);
    lateral->setObjectName(QStringLiteral("pnlLateralFPG"));
    lateral->setFixedWidth(282);
    auto* ll = new QVBoxLayout(lateral);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->addStretch();
    auto* total = new QWidget(lateral);
    total->setObjectName(QStringLiteral("pnlTotalFPG"));
    total->setFixedHeight(122);
    total->setStyleSheet(QStringLiteral("#pnlTotalFPG { background: #198754; border-radius: 8px; }"));
    auto* lt = new QVBoxLayout(total);
    lt->addWidget(Rotulo(total, QStringLiteral("TOTAL A PAGAR"), 11, true, AjustarLuz(QColor(0x198754), -78)));
    FVlTotal = Rotulo(total, QStringLiteral("0,00"), 34, true, Qt::white, QStringLiteral("vlTotalGrandeFPG"));
    FVlTotal->setAlignment(Qt::AlignRight);
    lt->addWidget(FVlTotal);
    FLbRecebido = Rotulo(total, QStringLiteral("0,00"), 13, true, Qt::white, QStringLiteral("rotRecebidoPgto"));
    lt->addWidget(FLbRecebido);
    ll->addWidget(total);
    corpo->addWidget(lateral);
    lp->addLayout(corpo, 1);

    auto* rodape = CriarRodapeKalvo(pag);
    lp->addWidget(rodape);
    CriarBotaoKalvo(rodape, QStringLiteral("F2"), QStringLiteral("Cliente"), QStringLiteral("Escolher o cliente desta venda"),
                    fnNovo, 1, [] {})->setObjectName(QStringLiteral("btnFpgCliente"));
    CriarBotaoKalvo(rodape, QStringLiteral("F4"), QStringLiteral("Desconto"), QStringLiteral("Desconto no total da venda"),
                    fnNeutro, 2, [] {})->setObjectName(QStringLiteral("btnFpgDesconto"));
    CriarBotaoKalvo(rodape, QStringLiteral("F5"), QStringLiteral("Acréscimo"), QStringLiteral("Acréscimo no total da venda"),
                    fnNeutro, 2, [] {})->setObjectName(QStringLiteral("btnFpgAcrescimo"));
    CriarBotaoKalvo(rodape, QStringLiteral("F6"), QStringLiteral("CPF na nota"),
                    QStringLiteral("Informar o CPF ou CNPJ do consumidor"), fnNeutro, 3, [] {})
        ->setObjectName(QStringLiteral("btnFpgCPF"));
    FBtConcluir = CriarBotaoKalvo(rodape, QStringLiteral("F10"), QStringLiteral("Concluir"),
                                  QStringLiteral("Fechar a venda com as formas lançadas"), fnGravar, 100, [this] { Concluir(); });
    FBtConcluir->setObjectName(QStringLiteral("btnConcluir"));
    CriarBotaoKalvo(rodape, QStringLiteral("ESC"), QStringLiteral("Cancelar"), QStringLiteral("Sair sem fechar a venda"),
                    fnSair, 100, [this] { close(); })->setObjectName(QStringLiteral("btnCancelar"));
    FPaginas->addWidget(pag);

    // Outcome page.
    auto* fim = new QWidget(FPaginas);
    auto* lf = new QVBoxLayout(fim);
    lf->setContentsMargins(14, 14, 14, 0);
    auto* desfecho = new QWidget(fim);
    desfecho->setObjectName(QStringLiteral("pnlDesfechoFPG"));
    desfecho->setStyleSheet(QStringLiteral("#pnlDesfechoFPG { background: #D1E7DD; border-radius: 8px; }"));
    auto* ld = new QVBoxLayout(desfecho);
    ld->setContentsMargins(28, 24, 28, 14);
    const QColor verde(0x198754);
    ld->addWidget(Rotulo(desfecho, QStringLiteral("Fechar a venda"), 28, true, AjustarLuz(verde, 60)));
    FLbTrocoTit = Rotulo(desfecho, QStringLiteral("TROCO A DEVOLVER"), 12, true, AjustarLuz(verde, 40),
                         QStringLiteral("rotTrocoTitFPG"));
    ld->addWidget(FLbTrocoTit);
    FLbTrocoValor = Rotulo(desfecho, QStringLiteral("0,00"), 44, true, AjustarLuz(verde, 20), QStringLiteral("rotTrocoValorFPG"));
    ld->addWidget(FLbTrocoValor);
    FLbGavetaTit = Rotulo(desfecho, QStringLiteral("Pegue na gaveta"), 11, true, AjustarLuz(verde, 40),
                          QStringLiteral("rotGavetaTitFPG"));
    ld->addWidget(FLbGavetaTit);
    for (int i = 0; i < 6; ++i) {
        auto* g = Rotulo(desfecho, QString(), 15, true, AjustarLuz(verde, 20), QStringLiteral("rotGaveta%1FPG").arg(i));
        ld->addWidget(g);
        FGaveta.push_back(g);
    }
    ld->addStretch();
    lf->addWidget(desfecho, 1);
    FFaixaProg = new TFaixaProgresso(fim, &FProgTexto, &FProgPct);
    FFaixaProg->hide();
    lf->addWidget(FFaixaProg);
    auto* rodFim = CriarRodapeKalvo(fim);
    lf->addWidget(rodFim);
    CriarBotaoKalvo(rodFim, QStringLiteral("F4"), QStringLiteral("NFC-e Online"), QStringLiteral("Transmitir a NFC-e desta venda"),
                    fnNovo, 1, [] {})->setObjectName(QStringLiteral("cxTransmitir"));
    CriarBotaoKalvo(rodFim, QStringLiteral("F5"), QStringLiteral("Pedido"), QStringLiteral("Imprimir o pedido"), fnNeutro, 1,
                    [] {})->setObjectName(QStringLiteral("cxPedido"));
    // Hidden until the NF-e from the sale is built.
    FBtNFeOnline = CriarBotaoKalvo(rodFim, QStringLiteral("F7"), QStringLiteral("NF-e Online"),
                                   QStringLiteral("Emitir NF-e 55 para esta venda"), fnNeutro, 1, [] {});
    FBtNFeOnline->setObjectName(QStringLiteral("cxNFe"));
    FBtNFeOnline->hide();
    CriarBotaoKalvo(rodFim, QStringLiteral("F6"), QStringLiteral("Finalizar"), QStringLiteral("Encerrar e voltar ao caixa"),
                    fnGravar, 100, [] {})->setObjectName(QStringLiteral("cxFinalizar"));
    CriarBotaoKalvo(rodFim, QStringLiteral("ESC"), QStringLiteral("Voltar"),
                    QStringLiteral("Voltar às formas de pagamento desta venda"), fnSair, 2, [this] { VoltarAsFormas(); })
        ->setObjectName(QStringLiteral("btnVoltarPagamento"));
    FPaginas->addWidget(fim);
}

void TfrmFechaVenda::AbrirVenda(qint64 venda)
{
    FLogica = std::make_unique<TFechaVenda>(*this, venda);
    FLogica->FComPagamento = FComPagamento;
    FLogica->FPodeEditar = FPodeEditar;
    const auto& v = FLogica->Venda();
    FCabSub->setText(SubtituloDaVenda(v.Codigo, QString(), QString()));
    FVlTotal->setText(FormatarNumero(v.Total));
    FLogica->CadastraFPG();
    FLogica->RefazerPagamentos();
    MontarCartoes();
}

void TfrmFechaVenda::PrepararTela(bool aComPagamento, bool aPodeEditar)
{
    FComPagamento = aComPagamento;
    FPodeEditar = aPodeEditar;
    if (FLogica) {
        FLogica->FComPagamento = aComPagamento;
        FLogica->FPodeEditar = aPodeEditar;
    }
    AplicarModo();
}

void TfrmFechaVenda::AplicarModo()
{
    FPainelGrade->setVisible(FComPagamento);
    FCampoValor->setVisible(FComPagamento);
    if (!FComPagamento)
        FBarraCedulas->hide();
    FCampoValor->setEnabled(FPodeEditar);
    FPainelGrade->setEnabled(FPodeEditar);
    AtualizarCedulas();
}

void TfrmFechaVenda::Executar()
{
    FFinalizou = false;
    FocarValor();
    exec();
}

bool TfrmFechaVenda::NoDesfecho() const
{
    return FPaginas->currentIndex() == 1;
}

void TfrmFechaVenda::MontarCartoes()
{
    for (auto* c : FCartoes)
        delete c;
    FCartoes.clear();
    if (!FLogica)
        return;
    const auto linhas = FLogica->Linhas();
    QStringList atalhos;
    for (const auto& l : linhas)
        atalhos << l.Atalho;
    const QStringList teclas = TeclasDosAtalhos(atalhos);
    for (size_t i = 0; i < linhas.size(); ++i) {
        const auto& l = linhas[i];
        auto* c = new TCartaoFormaPgto(FPainelGrade);
        c->setObjectName(QStringLiteral("cartaoFpg%1").arg(l.IdForma));
        c->IdForma = l.IdForma;
        c->Tipo = l.Tipo.trimmed();
        const QString caption = l.Forma.trimmed().isEmpty() ? QStringLiteral("FORMA %1").arg(l.IdForma) : l.Forma.trimmed();
        c->SetCaption(caption);
        c->setToolTip(caption);
        c->SetTecla(teclas.value(int(i)));
        c->SetGlifo(GlifoDoTipo(c->Tipo));
        const int indice = int(i);
        connect(c, &TCartaoFormaPgto::OnClick, this, [this, indice] { EscolherCartao(indice); });
        connect(c, &TCartaoFormaPgto::OnDesfazer, this, [this, indice] { DesfazerLancamento(indice); });
        c->show();
        FCartoes.push_back(c);
    }
    LogInfo(kArea, QStringLiteral("grade de formas montada"),
            QStringLiteral("%1 formas | teclas %2").arg(FCartoes.size()).arg(teclas.join(QString())));
    FCorrente = FCartoes.empty() ? -1 : 0;
    for (size_t i = 0; i < FCartoes.size(); ++i)
        if (FCartoes[i]->Tipo == QLatin1String("D")) {
            FCorrente = int(i);
            break;
        }
    ArrumarCartoes();
    AtualizarRecebido();
}

void TfrmFechaVenda::ArrumarCartoes()
{
    const auto r = kalvo::ArrumarCartoes(int(FCartoes.size()), FPainelGrade->width(), FPainelGrade->height(), 16);
    for (size_t i = 0; i < FCartoes.size(); ++i) {
        FCartoes[i]->setGeometry(r[i]);
        FCartoes[i]->SetCorrente(int(i) == FCorrente);
    }
    AtualizarCedulas();
}

void TfrmFechaVenda::SelecionarCartao(int indice)
{
    const int i = IndiceSelecionado(indice, int(FCartoes.size()));
    if (i < 0)
        return;
    FCorrente = i;
    for (size_t k = 0; k < FCartoes.size(); ++k)
        FCartoes[k]->SetCorrente(int(k) == i);
    AtualizarCedulas();
}

int TfrmFechaVenda::CartaoDaTecla(QChar letra) const
{
    for (size_t i = 0; i < FCartoes.size(); ++i)
        if (FCartoes[i]->isVisible() && FCartoes[i]->Tecla() == QString(letra.toUpper()))
            return int(i);
    return -1;
}

void TfrmFechaVenda::EscolherCartao(int indice)
{
    if (!FPainelGrade->isEnabled() || indice < 0)
        return;
    SelecionarCartao(indice);
    LancarValorDigitado();
}

Currency TfrmFechaVenda::Falta() const
{
    if (!FLogica)
        return {};
    const Currency f = FLogica->Venda().Total - FLogica->FRecebido;
    return f > Currency() ? f : Currency();
}

void TfrmFechaVenda::LancarValorDigitado()
{
    if (FCorrente < 0 || !FPainelGrade->isEnabled() || !FLogica)
        return;
    auto* c = FCartoes[FCorrente];
    const Currency v = FCampoValor->ValorDigitado();
    const qint64 venda = FLogica->Venda().Codigo;
    if (v <= Currency())
        return;
    if (MesmoValor(v, FValorVestido) && ((Falta() == Currency() && FLogica->FRecebido > Currency()) || c->Valor() > Currency())) {
        LogInfo(kArea, QStringLiteral("nada a lancar: o campo mostra o que a tela pos"),
                QStringLiteral("venda %1 | forma %2 %3").arg(venda).arg(c->IdForma).arg(c->Caption()));
        FocarValor();
        return;
    }
    QString nsu;
    if (v != c->Valor() && FLogica->NSUDaForma(c->IdForma, nsu)) {
        LogAviso(kArea, QStringLiteral("valor de cartao aprovado no TEF nao muda"),
                 QStringLiteral("venda %1 | forma %2 %3 | NSU %4").arg(venda).arg(c->IdForma).arg(c->Caption(), nsu));
        MostrarAviso(QStringLiteral("Cartão já aprovado"),
                     QStringLiteral("Este cartão já foi aprovado no TEF, e o valor dele não pode mais mudar.\r\n\r\n"
                                    "Para cobrar outro valor, tire este pagamento (X ou Esc) e estorne a transação no TEF."));
        FocarValor();
        return;
    }
    if (const auto cabe = ExcessoRecusado(c->Tipo, v, Falta(), c->Valor())) {
        LogAviso(kArea, QStringLiteral("lancamento acima do saldo barrado"),
                 QStringLiteral("venda %1 | forma %2 %3 | pedido %4 | cabe %5")
                     .arg(venda).arg(c->IdForma).arg(c->Caption(), FormatarNumero(v), FormatarNumero(*cabe)));
        MostrarAviso(QStringLiteral("Valor acima do que falta"),
                     QStringLiteral("Em %1 o valor nao pode passar de R$ %2, que e o que falta receber. Acima disso so em "
                                    "dinheiro, que tem troco.")
                         .arg(c->Caption(), FormatarNumero(*cabe)));
        FCampoValor->PorValor(*cabe, true);
        return;
    }
    LogInfo(kArea, QStringLiteral("forma de pagamento lancada"),
            QStringLiteral("venda %1 | forma %2 %3 | %4").arg(venda).arg(c->IdForma).arg(c->Caption(), FormatarNumero(v)));
    GravarValorDaForma(c->IdForma, v);
    FocarValor();
}

void TfrmFechaVenda::GravarValorDaForma(int idForma, Currency valor)
{
    for (const auto& l : FLogica->Linhas())
        if (l.IdForma == idForma) {
            FLogica->GravarValorDaLinha(l.Codigo, valor);
            AtualizarRecebido();
            return;
        }
    LogAviso(kArea, QStringLiteral("forma sem linha na venda"),
             QStringLiteral("venda %1 | forma %2").arg(FLogica->Venda().Codigo).arg(idForma));
}

void TfrmFechaVenda::DesfazerLancamento(int indice)
{
    if (!FPainelGrade->isEnabled() || indice < 0 || indice >= int(FCartoes.size()))
        return;
    auto* c = FCartoes[indice];
    if (c->Valor() <= Currency())
        return;
    QString nsu;
    if (FLogica->NSUDaForma(c->IdForma, nsu)) {
        const bool tirar = Perguntar(
            QStringLiteral("Cartão já aprovado"),
            QStringLiteral("O pagamento de R$ %1 em %2 já foi APROVADO no TEF (NSU %3).\r\n\r\nTirar este pagamento da venda "
                           "NÃO devolve o dinheiro ao cliente: o estorno é feito no TEF. Tirar mesmo assim?")
                .arg(FormatarNumero(c->Valor()), c->Caption(), nsu),
            QStringLiteral("Tirar"), QStringLiteral("Manter"), true);
        if (!tirar)
            return;
    }
    LogInfo(kArea, QStringLiteral("lancamento desfeito"),
            QStringLiteral("venda %1 | forma %2 %3 | valor %4")
                .arg(FLogica->Venda().Codigo).arg(c->IdForma).arg(c->Caption(), FormatarNumero(c->Valor())));
    GravarValorDaForma(c->IdForma, Currency());
    SelecionarCartao(indice);
    FocarValor();
}

void TfrmFechaVenda::AtualizarRecebido()
{
    if (!FLogica)
        return;
    for (auto* c : FCartoes)
        c->SetValor(Currency());
    Currency recebido;
    for (const auto& l : FLogica->Linhas()) {
        for (auto* c : FCartoes)
            if (c->IdForma == l.IdForma)
                c->SetValor(l.Valor);
        recebido += l.Valor;
    }
    FLogica->FRecebido = recebido;
    FLbRecebido->setText(FormatarNumero(recebido));
    const Currency total = FLogica->Venda().Total;
    const Currency troco = recebido > total ? recebido - total : Currency();
    const auto vestido = VestidoDoCampo(Falta(), recebido, troco);
    FCampoValor->Vestir(vestido.Rotulo, vestido.Cor, vestido.Cheio, vestido.SoLeitura);
    FCampoValor->PorValor(vestido.Valor, vestido.Selecionar);
    FValorVestido = vestido.Valor;
    AtualizarCedulas();
}

void TfrmFechaVenda::AtualizarCedulas()
{
    Currency base = Falta();
    if (base == Currency() && FLogica && FLogica->FRecebido > Currency())
        base = FLogica->Venda().Total;
    const bool dinheiro = FCorrente >= 0 && FCorrente < int(FCartoes.size()) && FCartoes[FCorrente]->Tipo == QLatin1String("D");
    const bool mostra = FComPagamento && dinheiro && base > Currency() && FPainelGrade->isEnabled() &&
                        !FSemCedulas.contains(QStringLiteral(",%1,").arg(FCartoes[FCorrente]->IdForma));
    FValoresCedulas = mostra ? CedulasSugeridas(base) : std::vector<Currency>{};
    for (size_t i = 0; i < FCedulas.size(); ++i) {
        const bool tem = i < FValoresCedulas.size();
        if (tem)
            FCedulas[i]->SetCaption(TextoDaCedula(FValoresCedulas[i]));
        FCedulas[i]->setVisible(tem);
    }
    FBarraCedulas->setVisible(mostra);
}

void TfrmFechaVenda::CedulaClick(int indice)
{
    if (indice >= int(FValoresCedulas.size()) || !FPainelGrade->isEnabled())
        return;
    int dinheiro = -1;
    for (size_t i = 0; i < FCartoes.size(); ++i)
        if (FCartoes[i]->Tipo == QLatin1String("D")) {
            dinheiro = int(i);
            break;
        }
    if (dinheiro < 0)
        return;
    const Currency v = FValoresCedulas[indice];
    SelecionarCartao(dinheiro);
    FCampoValor->PorValor(v, false);
    GravarValorDaForma(FCartoes[dinheiro]->IdForma, v);
    FocarValor();
}

void TfrmFechaVenda::Concluir()
{
    if (!FLogica || NoDesfecho() || !FLogica->ConcluirHabilitado())
        return;
    FLogica->btnConcluirClick();
    AtualizarRecebido();
}

void TfrmFechaVenda::MostrarDesfecho(const TDesfecho& desfecho)
{
    (void)desfecho;
    setWindowTitle(QStringLiteral("Tipo de Impressão"));
    FLogica->RelerVenda();
    const Currency troco = FLogica->Venda().Troco;
    FLbTrocoValor->setText(FormatarNumero(troco));
    FLbTrocoTit->setText(troco > Currency() ? QStringLiteral("TROCO A DEVOLVER") : QStringLiteral("SEM TROCO"));
    const QStringList linhas = LinhasDaGaveta(troco);
    for (size_t i = 0; i < FGaveta.size(); ++i) {
        FGaveta[i]->setText(linhas.value(int(i)));
        FGaveta[i]->setVisible(int(i) < linhas.size());
    }
    FLbGavetaTit->setVisible(!linhas.isEmpty());
    FPaginas->setCurrentIndex(1);
}

void TfrmFechaVenda::VoltarAsFormas()
{
    if (!NoDesfecho())
        return;
    LogPasso(kArea, QStringLiteral("voltou do desfecho para as formas"),
             QStringLiteral("venda %1").arg(FLogica ? FLogica->Venda().Codigo : 0));
    FPaginas->setCurrentIndex(0);
    EsconderProgresso();
    FocarValor();
}

void TfrmFechaVenda::MostrarProgresso(const QString& texto, int percentual)
{
    FProgTexto = texto;
    FProgPct = PercentualLimitado(percentual);
    FFaixaProg->show();
    FFaixaProg->repaint();
}

void TfrmFechaVenda::EsconderProgresso()
{
    FFaixaProg->hide();
    FProgTexto.clear();
    FProgPct = 0;
}

void TfrmFechaVenda::FocarValor()
{
    if (FCampoValor->isVisible() && FCampoValor->isEnabled())
        FCampoValor->Focar();
}

bool TfrmFechaVenda::Perguntar(const QString& titulo, const QString& texto, const QString& sim, const QString& nao,
                               bool perigo)
{
    TOpcoesConfirmar opcoes;
    opcoes.sim = sim;
    opcoes.nao = nao;
    opcoes.perigo = perigo;
    return kalvo::Confirmar(titulo, texto, opcoes);
}

void TfrmFechaVenda::Avisar(const QString& titulo, const QString& texto, bool erro)
{
    if (erro)
        kalvo::MostrarErro(titulo, texto);
    else
        kalvo::MostrarAviso(titulo, texto);
}

void TfrmFechaVenda::MostrarAviso(const QString& titulo, const QString& texto)
{
    Avisar(titulo, texto, false);
}

void TfrmFechaVenda::MostrarFalha(const QString& texto)
{
    Avisar(QStringLiteral("Falha"), texto, true);
}

bool TfrmFechaVenda::Confirmar(const QString& titulo, const QString& texto)
{
    return Perguntar(titulo, texto, QStringLiteral("Sim"), QStringLiteral("Não"), false);
}

bool TfrmFechaVenda::CapturarVinculoDoCartao(const QString& texto, TVinculoCartao& v)
{
    return TfrmVinculaPagamento::Capturar(texto, v.CnpjAdquirente, v.CodigoAutorizacao, v.Bandeira, v.IdTerminal);
}

bool TfrmFechaVenda::AbrirParcelas(const TParcelamentoCR& linha)
{
    return AbrirParcelasDaLinha(*Dados, linha, this);
}

bool TfrmFechaVenda::AbrirDeposito(const TDepositoDaLinha& linha)
{
    return AbrirDepositoDaLinha(*Dados, linha, this);
}

bool TfrmFechaVenda::eventFilter(QObject* alvo, QEvent* e)
{
    if (alvo == FPainelGrade && e->type() == QEvent::Resize)
        ArrumarCartoes();
    if (alvo == FCampoValor->Campo() && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))
            return QDialog::eventFilter(alvo, e);
        switch (k->key()) {
        case Qt::Key_Left: SelecionarCartao(FCorrente - 1); return true;
        case Qt::Key_Right: SelecionarCartao(FCorrente + 1); return true;
        case Qt::Key_Up: SelecionarCartao(FCorrente - 2); return true;
        case Qt::Key_Down: SelecionarCartao(FCorrente + 2); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (Falta() == Currency() && FLogica && FLogica->FRecebido > Currency() && FBtConcluir->isEnabled() &&
                !NoDesfecho() && MesmoValor(FCampoValor->ValorDigitado(), FValorVestido)) {
                Concluir();
                return true;
            }
            LancarValorDigitado();
            return true;
        default:
            if (k->key() >= Qt::Key_A && k->key() <= Qt::Key_Z) {
                EscolherCartao(CartaoDaTecla(QChar('A' + (k->key() - Qt::Key_A))));
                return true;
            }
        }
    }
    return QDialog::eventFilter(alvo, e);
}

void TfrmFechaVenda::keyPressEvent(QKeyEvent* e)
{
    const bool pagamento = !NoDesfecho();
    if (pagamento && e->key() == Qt::Key_Alt) {
        DefinirTeclasVisiveis(true);
        RepintarCartoes(this);
        return;
    }
    switch (e->key()) {
    case Qt::Key_Escape:
        if (pagamento) {
            std::vector<Currency> valores;
            for (auto* c : FCartoes)
                valores.push_back(c->Valor());
            if (const auto i = FPainelGrade->isEnabled() ? kalvo::CartaoADesfazer(valores, FCorrente) : std::nullopt)
                DesfazerLancamento(*i);
            else
                close();
        } else {
            VoltarAsFormas();
        }
        return;
    case Qt::Key_F10:
        if (pagamento)
            Concluir();
        return;
    case Qt::Key_F8:
        if (pagamento)
            FocarValor();
        return;
    case Qt::Key_F3:
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

void TfrmFechaVenda::keyReleaseEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Alt && TeclasVisiveis()) {
        DefinirTeclasVisiveis(false);
        RepintarCartoes(this);
    }
    QDialog::keyReleaseEvent(e);
}

bool TfrmFechaVenda::PodeFechar()
{
    if (FFinalizou)
        return true;
    if (FLogica)
        FLogica->EstornarAoSair();
    if (windowTitle() != kTitulo) {
        FPaginas->setCurrentIndex(0);
        EsconderProgresso();
        setWindowTitle(kTitulo);
        return false;
    }
    if (NoDesfecho())
        FPaginas->setCurrentIndex(0);
    return Perguntar(QStringLiteral("Confirmação"), QStringLiteral("Tem certeza de que deseja sair da tela de forma de pagamento?"),
                     QStringLiteral("Sim"), QStringLiteral("Não"), false);
}

void TfrmFechaVenda::closeEvent(QCloseEvent* e)
{
    if (PodeFechar())
        e->accept();
    else
        e->ignore();
}

void TfrmFechaVenda::reject()
{
    if (PodeFechar())
        QDialog::reject();
}

} // namespace kalvo
