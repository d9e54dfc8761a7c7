#include "shell/uDialogo.h"

#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uBotaoIcone.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/theme/base/uLogTema.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <memory>

namespace kalvo {

bool EscurecerDialogos = true;

namespace {

QString legendaDosDialogos;

const TAparenciaDialogo kAparencias[] = {
    {CorHex(0x0B7CA8), CorHex(0xCFF4FC), QChar(0xE946), QLatin1Char('i')}, // tdInfo
    {CorHex(0xB98900), CorHex(0xFFF3CD), QChar(0xE7BA), QLatin1Char('!')}, // tdAviso
    {CorHex(0x0D6EFD), CorHex(0xCFE2FF), QChar(0xE9CE), QLatin1Char('?')}, // tdPergunta
    {CorHex(0xDC3545), CorHex(0xF8D7DA), QChar(0xEA39), QLatin1Char('X')}, // tdErro
    {CorHex(0x198754), CorHex(0xD1E7DD), QChar(0xE930), QLatin1Char('v')}, // tdSucesso
};

constexpr int kAlturaCabecalho = 72;
constexpr int kAlturaRodape = 72;
constexpr int kLargura = 620;
constexpr int kLarguraMaxima = 940;

// "Consolas" 9 for the details; the monospaced font of the system stands in.
QFont FonteMono()
{
    QFont f;
    f.setFamilies({QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono")});
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(12);
    return f;
}

QFont FonteItalica(int pixels)
{
    QFont f = FonteDoTema(pixels);
    f.setItalic(true);
    return f;
}

int AlturaQuebrada(const QFont& fonte, const QString& texto, int largura)
{
    return QFontMetrics(fonte).boundingRect(QRect(0, 0, largura, 100000), Qt::TextWordWrap, texto).height();
}

QLabel* NovoRotulo(QWidget* pai, const QString& texto, const QFont& fonte, const QColor& cor)
{
    auto* r = new QLabel(texto, pai);
    r->setFont(fonte);
    r->setWordWrap(true);
    r->setTextFormat(Qt::PlainText); // messages carry operator and database text, never markup
    r->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette pal = r->palette();
    pal.setColor(QPalette::WindowText, cor);
    r->setPalette(pal);
    return r;
}

// Tints the plain editors: white or the footer grey behind, the kit's text colour.
void Colorir(QWidget* w, const QColor& fundo)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, fundo);
    pal.setColor(QPalette::Window, fundo);
    pal.setColor(QPalette::Text, CorTexto);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

// A label of the footnote at the running top; returns the new top.
int PorNota(QWidget* form, const QString& nota, int esquerda, int largura, int topo)
{
    if (nota.trimmed().isEmpty())
        return topo;
    const QFont fonte = FonteItalica(12);
    auto* r = NovoRotulo(form, nota, fonte, CorTextoSecundario);
    r->setObjectName(QStringLiteral("rotuloNota"));
    const int altura = AlturaQuebrada(fonte, nota, largura) + 6;
    r->setGeometry(esquerda, topo, largura, altura);
    return topo + altura + 14;
}

int NivelDoTipo(TTipoDialogo tipo)
{
    return tipo == tdAviso ? 1 : tipo == tdErro ? 2 : 0;
}

// Where the dialog goes: centred on the main window, else on its owner, else on the screen.
void Centralizar(QWidget* form)
{
    QWidget* sobre = JanelaPrincipal();
    if (!sobre || !sobre->isVisible())
        sobre = form->parentWidget() ? form->parentWidget()->window() : nullptr;
    QRect area;
    if (sobre && sobre->isVisible())
        area = sobre->frameGeometry();
    else if (QScreen* tela = QGuiApplication::primaryScreen())
        area = tela->availableGeometry();
    if (area.isValid())
        form->move(area.center() - QPoint(form->width() / 2, form->height() / 2));
}

// Dims and undims around one dialog, on every way out.
class TFundoEscuro {
public:
    TFundoEscuro()
    {
        EscurecimentoAtivo = EscurecerDialogos;
        FSombra = EscurecerFundo();
    }
    ~TFundoEscuro() { ClarearFundo(FSombra); }
    TFundoEscuro(const TFundoEscuro&) = delete;
    TFundoEscuro& operator=(const TFundoEscuro&) = delete;

private:
    QWidget* FSombra = nullptr;
};

void RegistrarResposta(TTipoDialogo tipo, const QString& titulo, const QString& texto,
                       const QStringList& botoes, int resultado)
{
    QString detalhe = texto;
    if (botoes.size() > 1) {
        if (resultado >= 0 && resultado < botoes.size())
            detalhe += QStringLiteral(" | respondeu: ") + botoes[resultado];
        else
            detalhe += QStringLiteral(" | saiu sem responder");
    }
    LogTema(NivelDoTipo(tipo), QStringLiteral("Tela"), titulo, detalhe);
}

} // namespace

const TAparenciaDialogo& AparenciaDoTipo(TTipoDialogo tipo)
{
    const int i = int(tipo);
    return kAparencias[(i >= 0 && i <= int(tdSucesso)) ? i : 0];
}

void DefinirLegendaDosDialogos(const QString& legenda)
{
    legendaDosDialogos = legenda;
}

QString LegendaDosDialogos()
{
    if (legendaDosDialogos.isEmpty()) {
        QString nome = QCoreApplication::applicationName();
        // A path (either slash) or a program file name shows as the bare name.
        if (nome.contains(QLatin1Char('\\')) || nome.contains(QLatin1Char('/'))
            || nome.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) {
            nome.replace(QLatin1Char('\\'), QLatin1Char('/'));
            nome = QFileInfo(nome).completeBaseName();
        }
        legendaDosDialogos = nome;
    }
    return legendaDosDialogos;
}

QStringList TextoEmLinhas(const QString& texto)
{
    QString t = texto;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.split(QLatin1Char('\n'));
}

void ValidarJustificativaSefaz(const QString& texto, TEstadoCampo& estado)
{
    const int n = int(texto.trimmed().size());
    estado.Libera = n >= 15;
    estado.Nivel = tdInfo;
    if (n == 0)
        estado.Texto = QStringLiteral("Informe o motivo, com no mínimo 15 caracteres.");
    else if (n == 14)
        estado.Texto = QStringLiteral("Falta 1 caractere para a Sefaz aceitar.");
    else if (n < 14)
        estado.Texto = QStringLiteral("Faltam %1 caracteres para a Sefaz aceitar.").arg(15 - n);
    else {
        estado.Texto = QStringLiteral("Justificativa com %1 caracteres - tamanho aceito pela Sefaz.").arg(n);
        estado.Nivel = tdSucesso;
    }
}

// ---- the form ----

TFormDialogo::TFormDialogo(TTipoDialogo tipo)
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint), FTipo(tipo)
{
    // Owned by the window in front (not itself a dialog being torn down), else the main one.
    QWidget* dono = QApplication::activeWindow();
    if (dono)
        dono = dono->window();
    if (!dono)
        dono = JanelaPrincipal();
    if (dono)
        setParent(dono, windowFlags());
    setAttribute(Qt::WA_DeleteOnClose, false);
    setModal(true);
    setWindowTitle(LegendaDosDialogos());
    FGlifo = TemFonteGlifos() ? AparenciaDoTipo(tipo).glifo : AparenciaDoTipo(tipo).glifoAlt;
    setFont(FonteDoTema(12));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, CorBranca);
    setPalette(pal);
}

QLineEdit* TFormDialogo::Campo() const { return FCampo; }
QLabel* TFormDialogo::Estado() const { return FEstado; }
TBotaoBS* TFormDialogo::BotaoOk() const { return FBotaoOk; }

void TFormDialogo::MontarCabecalho(const QString& titulo, int largura)
{
    const QFont fonte = FonteDoTema(16, true);
    const int larguraTitulo = largura - 144;
    auto* r = NovoRotulo(this, QFontMetrics(fonte).elidedText(titulo, Qt::ElideRight, larguraTitulo), fonte, CorTexto);
    r->setObjectName(QStringLiteral("rotuloTitulo"));
    r->setWordWrap(false);
    r->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    r->setGeometry(86, 4, larguraTitulo, 68);
    auto* fechar = new TBotaoIcone(this);
    fechar->setObjectName(QStringLiteral("botaoFechar"));
    fechar->setGeometry(largura - 54, 23, 30, 30);
    fechar->SetHint(QStringLiteral("Fechar (Esc)"));
    fechar->SetShowHint(true);
    connect(fechar, &TBotaoIcone::OnClick, this, &TFormDialogo::Cancelar);
}

void TFormDialogo::MontarBotoes(const QStringList& legendas, int direita, int alturaCliente, int padrao,
                                bool perigo)
{
    const QFont fonte = FonteDoTema(13);
    const QFontMetrics fm(fonte);
    FBotoes.clear();
    for (int i = 0; i < legendas.size(); ++i)
        FBotoes.append(nullptr);
    for (int i = int(legendas.size()) - 1; i >= 0; --i) {
        auto* b = new TBotaoBS(this);
        b->setObjectName(QStringLiteral("botao%1").arg(i));
        b->setFont(fonte);
        b->SetCaption(legendas[i]);
        b->SetCorFundo(CorRodape);
        const int largura = std::max(fm.horizontalAdvance(legendas[i]) + 40, 118) + 8;
        direita -= largura;
        b->setGeometry(direita, alturaCliente - 59, largura, 46);
        direita -= 10;
        if (i == padrao)
            b->SetEstilo((perigo || FTipo == tdErro) ? ebPerigo : FTipo == tdSucesso ? ebSucesso : ebPrimario);
        else
            b->SetEstilo(ebSecundario);
        connect(b, &TBotaoBS::OnClick, this, [this, i] { Escolher(i); });
        FBotoes[i] = b;
    }
    // Tab walks the buttons left to right.
    for (int i = 0; i + 1 < FBotoes.size(); ++i)
        setTabOrder(FBotoes[i], FBotoes[i + 1]);
    FTagPadrao = padrao;
    if (padrao >= 0 && padrao < FBotoes.size())
        FBotoes[padrao]->setFocus();
    else
        setFocus(); // nothing focused to answer Enter
}

void TFormDialogo::DefinirDetalhe(int topo, int altura)
{
    FTopoDetalhe = topo;
    FAltDetalhe = altura;
}

void TFormDialogo::DefinirCaixaCampo(const QRect& caixa, QLineEdit* campo)
{
    FCaixaCampo = caixa;
    FCampo = campo;
}

void TFormDialogo::DefinirValidador(TValidarCampo validar, QLabel* estado, TBotaoBS* ok)
{
    FValidar = std::move(validar);
    FEstado = estado;
    FBotaoOk = ok;
    if (FCampo && FValidar)
        connect(FCampo, &QLineEdit::textChanged, this, &TFormDialogo::Validar);
}

void TFormDialogo::Validar()
{
    if (!FValidar || !FCampo)
        return;
    TEstadoCampo estado;
    FValidar(FCampo->text(), estado);
    if (FEstado) {
        FEstado->setText(estado.Texto);
        QPalette pal = FEstado->palette();
        pal.setColor(QPalette::WindowText,
                     estado.Nivel == tdInfo ? CorTextoSecundario : AparenciaDoTipo(estado.Nivel).forte);
        FEstado->setPalette(pal);
    }
    if (FBotaoOk)
        FBotaoOk->setEnabled(estado.Libera);
    FTagPadrao = estado.Libera ? 1 : -1;
}

void TFormDialogo::Escolher(int indice)
{
    if (indice >= 0 && indice < FBotoes.size() && FBotoes[indice] && !FBotoes[indice]->isEnabled())
        return;
    FResultado = indice;
    accept();
}

void TFormDialogo::Cancelar()
{
    FResultado = -1;
    reject();
}

bool TFormDialogo::TeclaPressionada(QKeyEvent* e)
{
    auto* botao = qobject_cast<TBotaoBS*>(focusWidget());
    const int indice = botao ? int(FBotoes.indexOf(botao)) : -1;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        const int resposta = indice >= 0 ? indice : FTagPadrao;
        if (resposta >= 0)
            Escolher(resposta);
        return true; // the platform's default-button handling stays out
    }
    case Qt::Key_Escape:
        Cancelar();
        return true;
    case Qt::Key_Space:
        if (indice < 0)
            return false;
        Escolher(indice);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        if (indice < 0)
            return false;
        QList<TBotaoBS*> ordem = FBotoes;
        std::sort(ordem.begin(), ordem.end(), [](TBotaoBS* a, TBotaoBS* b) { return a->x() < b->x(); });
        const int n = int(ordem.size());
        const int aqui = int(ordem.indexOf(botao));
        const int passo = e->key() == Qt::Key_Left ? -1 : 1;
        ordem[(aqui + passo + n) % n]->setFocus(Qt::TabFocusReason);
        return true;
    }
    default:
        return false;
    }
}

void TFormDialogo::keyPressEvent(QKeyEvent* e)
{
    if (!TeclaPressionada(e))
        QDialog::keyPressEvent(e);
}

bool TFormDialogo::eventFilter(QObject* alvo, QEvent* e)
{
    // Key preview: the form sees the keys before its controls.
    if (e->type() == QEvent::KeyPress && alvo->isWidgetType() && static_cast<QWidget*>(alvo)->window() == this)
        return TeclaPressionada(static_cast<QKeyEvent*>(e));
    return QDialog::eventFilter(alvo, e);
}

void TFormDialogo::mousePressEvent(QMouseEvent* e)
{
    // The header drags the window, as a caption would.
    if (e->button() == Qt::LeftButton && e->position().y() < kAlturaCabecalho) {
        if (windowHandle() && windowHandle()->startSystemMove())
            return;
        FArrastando = true;
        FArrasto = e->globalPosition().toPoint() - pos();
        return;
    }
    QDialog::mousePressEvent(e);
}

void TFormDialogo::mouseMoveEvent(QMouseEvent* e)
{
    if (FArrastando)
        move(e->globalPosition().toPoint() - FArrasto);
    else
        QDialog::mouseMoveEvent(e);
}

void TFormDialogo::mouseReleaseEvent(QMouseEvent* e)
{
    FArrastando = false;
    QDialog::mouseReleaseEvent(e);
}

void TFormDialogo::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width();
    const int h = height();
    const TAparenciaDialogo& ap = AparenciaDoTipo(FTipo);
    p.fillRect(rect(), CorBranca);
    p.fillRect(QRect(0, 0, w, 4), ap.forte);

    PintarElipse(p, QRect(24, 15, 46, 46), ap.clara);
    p.setPen(ap.forte);
    if (TemFonteGlifos())
        p.setFont(FonteDeGlifos(20));
    else
        p.setFont(FonteDoTema(21, true));
    EscreverCentrado(p, QString(FGlifo), QRect(24, 15, 46, 46));

    p.fillRect(QRect(0, kAlturaCabecalho, w, 1), CorLinha);
    if (FAltDetalhe > 0)
        PintarRetanguloArredondado(p, Retangulo(23, FTopoDetalhe - 1, w - 23, FTopoDetalhe + FAltDetalhe + 1), 8,
                                   CorRodape, CorLinha);
    if (!FCaixaCampo.isEmpty())
        PintarRetanguloArredondado(p, FCaixaCampo, 8, CorBranca, CorLinha);
    p.fillRect(QRect(0, h - kAlturaRodape, w, kAlturaRodape), CorRodape);
    p.fillRect(QRect(0, h - kAlturaRodape, w, 1), CorLinha);
    PintarRetanguloArredondado(p, rect(), 10, clNone, CorLinha);
}

// ---- the routines ----

namespace {

// Shows the built form and gives its result; the form goes on every way out.
int Exibir(std::unique_ptr<TFormDialogo>& form)
{
    for (QWidget* filho : form->findChildren<QWidget*>())
        filho->installEventFilter(form.get());
    Centralizar(form.get());
    ArredondarJanela(form.get());
    form->exec();
    return form->Resultado();
}

} // namespace

int MostrarDialogo(TTipoDialogo tipo, const QString& titulo, const QString& texto, const QStringList& botoes,
                   const QStringList& detalhes, const QString& nota, int padrao, bool perigo)
{
    int resultado = -1;
    {
        TFundoEscuro fundo;
        auto form = std::make_unique<TFormDialogo>(tipo);

        const QFont mono = FonteMono();
        const QFontMetrics fmMono(mono);
        int maisLarga = 0;
        for (const QString& linha : detalhes)
            maisLarga = std::max(maisLarga, fmMono.horizontalAdvance(linha));
        const int largura = std::clamp(detalhes.isEmpty() ? kLargura : maisLarga + 76, kLargura, kLarguraMaxima);
        const int interna = largura - 48;
        form->MontarCabecalho(titulo, largura);

        int topo = 92;
        const QFont fonteTexto = FonteDoTema(13);
        const int alturaTexto = AlturaQuebrada(fonteTexto, texto, interna) + 6;
        if (alturaTexto > 300) {
            auto* memo = new QPlainTextEdit(form.get());
            memo->setObjectName(QStringLiteral("memoTexto"));
            memo->setReadOnly(true);
            memo->setFrameShape(QFrame::NoFrame);
            memo->setFont(fonteTexto);
            memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
            memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            memo->setPlainText(texto);
            Colorir(memo, CorBranca);
            memo->setGeometry(24, topo, interna, 300);
            topo += 300;
        } else {
            auto* r = NovoRotulo(form.get(), texto, fonteTexto, CorTexto);
            r->setObjectName(QStringLiteral("rotuloTexto"));
            r->setGeometry(24, topo, interna, alturaTexto);
            topo += alturaTexto;
        }
        topo += 14;

        if (!detalhes.isEmpty()) {
            const bool barraHorizontal = maisLarga > interna - 28;
            int caixa = (fmMono.boundingRect(QStringLiteral("Wg")).height() + 2) * int(detalhes.size()) + 10;
            if (barraHorizontal)
                caixa += 18;
            caixa = std::clamp(caixa, 90, 360);
            auto* memo = new QPlainTextEdit(form.get());
            memo->setObjectName(QStringLiteral("memoDetalhes"));
            memo->setReadOnly(true);
            memo->setFrameShape(QFrame::NoFrame);
            memo->setFont(mono);
            memo->setLineWrapMode(QPlainTextEdit::NoWrap);
            memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            memo->setHorizontalScrollBarPolicy(barraHorizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
            memo->setPlainText(detalhes.join(QLatin1Char('\n')));
            Colorir(memo, CorRodape);
            memo->setGeometry(30, topo + 5, interna - 12, caixa - 10);
            form->DefinirDetalhe(topo, caixa);
            topo += caixa + 14;
        }

        topo = PorNota(form.get(), nota, 24, interna, topo);
        const int altura = topo + 64;
        form->setFixedSize(largura, altura);
        form->MontarBotoes(botoes, largura - 24, altura, padrao, perigo);
        resultado = Exibir(form);
    }
    RegistrarResposta(tipo, titulo, texto, botoes, resultado);
    return resultado;
}

int MostrarInfo(const QString& titulo, const QString& texto, const TOpcoesMensagem& opcoes)
{
    return MostrarDialogo(tdInfo, titulo, texto, {QStringLiteral("Entendi")}, opcoes.detalhes, opcoes.nota, 0, false);
}

int MostrarAviso(const QString& titulo, const QString& texto, const TOpcoesMensagem& opcoes)
{
    return MostrarDialogo(tdAviso, titulo, texto, {QStringLiteral("Entendi")}, opcoes.detalhes, opcoes.nota, 0, false);
}

int MostrarErro(const QString& titulo, const QString& texto, const TOpcoesMensagem& opcoes)
{
    return MostrarDialogo(tdErro, titulo, texto, {QStringLiteral("Fechar")}, opcoes.detalhes, opcoes.nota, 0, false);
}

int MostrarSucesso(const QString& titulo, const QString& texto, const TOpcoesMensagem& opcoes)
{
    return MostrarDialogo(tdSucesso, titulo, texto, {QStringLiteral("Entendi")}, opcoes.detalhes, opcoes.nota, 0,
                          false);
}

bool Confirmar(const QString& titulo, const QString& texto, const TOpcoesConfirmar& opcoes)
{
    return MostrarDialogo(tdPergunta, titulo, texto, {opcoes.nao, opcoes.sim}, opcoes.detalhes, opcoes.nota, 1,
                          opcoes.perigo)
           == 1;
}

int Escolher(const QString& titulo, const QString& texto, const QStringList& botoes, const TOpcoesEscolher& opcoes)
{
    return MostrarDialogo(tdPergunta, titulo, texto, botoes, opcoes.detalhes, opcoes.nota, opcoes.padrao, false);
}

bool PedirTexto(const QString& titulo, const QString& pergunta, QString& valor, const TOpcoesPedirTexto& opcoes)
{
    bool confirmado = false;
    QString resposta;
    {
        TFundoEscuro fundo;
        auto form = std::make_unique<TFormDialogo>(tdPergunta);
        form->MontarCabecalho(titulo, kLargura);
        const QFont fonte = FonteDoTema(13);
        int topo = 92;
        if (!opcoes.destaque.trimmed().isEmpty()) {
            const QFont negrito = FonteDoTema(13, true);
            auto* r = NovoRotulo(form.get(), opcoes.destaque, negrito, CorTexto);
            r->setObjectName(QStringLiteral("rotuloDestaque"));
            const int h = AlturaQuebrada(negrito, opcoes.destaque, 572) + 4;
            r->setGeometry(24, topo, 572, h);
            topo += h + 8;
        }
        auto* rotulo = NovoRotulo(form.get(), pergunta, fonte, CorTexto);
        rotulo->setObjectName(QStringLiteral("rotuloPergunta"));
        const int alturaPergunta = AlturaQuebrada(fonte, pergunta, 572) + 4;
        rotulo->setGeometry(24, topo, 572, alturaPergunta);
        topo += alturaPergunta + 14;

        const QRect caixa(24, topo, 572, 44);
        auto* campo = new QLineEdit(form.get());
        campo->setObjectName(QStringLiteral("campoTexto"));
        campo->setFrame(false);
        campo->setFont(FonteDoTema(15));
        Colorir(campo, CorBranca);
        if (opcoes.tamanhoMaximo > 0)
            campo->setMaxLength(opcoes.tamanhoMaximo);
        if (opcoes.soDigitos)
            campo->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), campo));
        campo->setText(opcoes.tamanhoMaximo > 0 ? valor.left(opcoes.tamanhoMaximo) : valor);
        campo->setGeometry(34, topo + 10, 552, 24);
        form->DefinirCaixaCampo(caixa, campo);
        topo += 44;

        QLabel* estado = nullptr;
        if (opcoes.validar) {
            estado = NovoRotulo(form.get(), QString(), FonteDoTema(12), CorTextoSecundario);
            estado->setObjectName(QStringLiteral("rotuloEstado"));
            estado->setGeometry(26, topo + 8, 568, 32);
            topo += 8 + 32;
        }
        topo += 14;
        topo = PorNota(form.get(), opcoes.nota, 24, 572, topo);
        const int altura = topo + 64;
        form->setFixedSize(kLargura, altura);
        const QString ok = opcoes.botaoOk.trimmed().isEmpty() ? QStringLiteral("Confirmar") : opcoes.botaoOk;
        form->MontarBotoes({QStringLiteral("Esc · Cancelar"), QStringLiteral("Enter · ") + ok}, 596, altura, 1, false);
        form->Botoes()[1]->SetEstilo(ebPrimario);
        form->DefinirValidador(opcoes.validar, estado, form->Botoes()[1]);
        campo->setFocus();
        form->DefinirTagPadrao(1);
        // A validator's failure here leaves PedirTexto: the form and the dimming go with it.
        form->Validar();
        const int r = Exibir(form);
        confirmado = form->result() == QDialog::Accepted && r == 1;
        if (confirmado) {
            valor = campo->text().trimmed();
            resposta = valor;
        }
    }
    LogTema(0, QStringLiteral("Tela"),
            confirmado ? titulo + QStringLiteral(" | resposta: ") + resposta.left(80) : titulo + QStringLiteral(" | cancelado"),
            QString());
    return confirmado;
}

} // namespace kalvo
