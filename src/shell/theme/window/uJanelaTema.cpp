#include "shell/theme/window/uJanelaTema.h"

#include "shell/theme/fields/uAbasBS.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uBotaoIcone.h"
#include "shell/theme/fields/uCaixaCampo.h"
#include "shell/theme/fields/uCampoData.h"
#include "shell/theme/fields/uCampoLista.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uPainelBS.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

namespace kalvo {

bool EscurecimentoAtivo = true;
quint8 AlfaEscurecimento = 150;

namespace {

QPointer<QWidget> janelaPrincipal;

// The overlay is a child covering the target's client area rather than a window of its own:
// a translucent top-level window needs a compositor, and without one the target would turn
// black. It dies with its target, so it never outlives the window it dims.
class TSombraFundo : public QWidget {
public:
    explicit TSombraFundo(QWidget* alvo);
    ~TSombraFundo() override;

    QWidget* Alvo() const { return FAlvo; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, AlfaEscurecimento));
    }
    bool eventFilter(QObject* objeto, QEvent* e) override
    {
        if (objeto == FAlvo && e->type() == QEvent::Resize)
            setGeometry(FAlvo->rect());
        else if (objeto == FAlvo && e->type() == QEvent::ChildAdded)
            raise();
        return false;
    }

private:
    QWidget* FAlvo; // a raw pointer on purpose: the overlay is the target's child
};

// Live overlays in the order they were made; their targets are the dimmed windows.
QList<TSombraFundo*> sombras;

TSombraFundo::TSombraFundo(QWidget* alvo) : QWidget(alvo), FAlvo(alvo)
{
    setObjectName(QStringLiteral("sombraFundo"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(alvo->rect());
    alvo->installEventFilter(this);
    sombras.append(this);
}

TSombraFundo::~TSombraFundo()
{
    sombras.removeOne(this);
}

TSombraFundo* SombraViva(QWidget* w)
{
    for (TSombraFundo* s : sombras)
        if (s == w)
            return s;
    return nullptr;
}

bool JaEscurecida(const QWidget* janela)
{
    for (const TSombraFundo* s : sombras)
        if (s->Alvo() == janela)
            return true;
    return false;
}

} // namespace

void DefinirJanelaPrincipal(QWidget* janela)
{
    janelaPrincipal = janela;
}

QWidget* JanelaPrincipal()
{
    if (janelaPrincipal)
        return janelaPrincipal;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && w->isVisible())
            return w;
    return nullptr;
}

void ArredondarJanela(QWidget* form, int raio)
{
    if (!form)
        return;
    if (raio < 0)
        raio = 10;
    if (raio == 0) {
        form->clearMask();
    } else {
        // Corner ellipses of raio x raio, as the window-region call of the kit takes them.
        QPainterPath caminho;
        caminho.addRoundedRect(QRectF(0, 0, form->width() + 1, form->height() + 1), raio / 2.0, raio / 2.0);
        form->setMask(QRegion(caminho.toFillPolygon().toPolygon()));
    }
    form->update();
}

QWidget* EscurecerFundo(QWidget* alvo)
{
    if (!EscurecimentoAtivo)
        return nullptr;
    try {
        if (!alvo)
            alvo = QApplication::activeWindow();
        if (!alvo)
            alvo = JanelaPrincipal();
        if (!alvo)
            return nullptr;
        alvo = alvo->window();
        if (!alvo || !alvo->isVisible() || JaEscurecida(alvo))
            return nullptr;
        auto* sombra = new TSombraFundo(alvo);
        sombra->show();
        sombra->raise();
        return sombra;
    } catch (...) {
        return nullptr;
    }
}

void ClarearFundo(QWidget*& overlay)
{
    if (!overlay)
        return;
    // An overlay whose window closed meanwhile went with it: only live ones are freed.
    if (TSombraFundo* s = SombraViva(overlay))
        delete s;
    overlay = nullptr;
}

QList<QWidget*> JanelasEscurecidas()
{
    QList<QWidget*> lista;
    for (const TSombraFundo* s : sombras)
        lista.append(s->Alvo());
    return lista;
}

// ---- focus underline ----

TFocoSublinhado::TFocoSublinhado(QWidget* form) : QWidget(form), FForm(form)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setEnabled(false);
    resize(width(), 2);
    hide();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* agora) {
        // Focus moving into another window leaves this form's line where it was.
        if (agora && FForm && agora->window() != FForm)
            return;
        if (!agora && QApplication::activeWindow() != FForm)
            return;
        FocoMudou(agora);
    });
}

bool SublinhaFoco(const QWidget* controle)
{
    if (!controle)
        return false;
    const QWidget* pai = controle->parentWidget();
    if (!pai)
        return false;
    if (qobject_cast<const TCaixaCampo*>(pai) || qobject_cast<const TCampoData*>(pai))
        return false;
    if (qobject_cast<const TCampoLista*>(controle) || qobject_cast<const TCampoData*>(controle))
        return false;
    const QString classePai = QString::fromLatin1(pai->metaObject()->className()).toUpper();
    if (classePai.contains(QLatin1String("LINHAFORMA")) || classePai.contains(QLatin1String("CAMPOVALOR")))
        return false;
    const QString classe = QString::fromLatin1(controle->metaObject()->className());
    for (const char* parte : {"Edit", "Combo", "Memo", "Lookup"})
        if (classe.contains(QLatin1String(parte)))
            return true;
    return false;
}

void TFocoSublinhado::FocoMudou(QWidget* controle)
{
    if (!FForm || !SublinhaFoco(controle)) {
        hide();
        return;
    }
    const QPoint canto = controle->mapTo(FForm, QPoint(0, controle->height()));
    setGeometry(canto.x(), canto.y(), controle->width(), 2);
    show();
    raise();
}

void TFocoSublinhado::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), CorFoco);
}

// ---- naming ----

QString PrefixoDoNome(const QWidget* controle)
{
    if (qobject_cast<const TPainelBS*>(controle))
        return QStringLiteral("painel");
    if (qobject_cast<const TBotaoIcone*>(controle))
        return QStringLiteral("botaoIcone");
    if (qobject_cast<const TBotaoBS*>(controle))
        return QStringLiteral("botao");
    if (qobject_cast<const TAbasBS*>(controle))
        return QStringLiteral("abas");
    if (qobject_cast<const TCaixaCampo*>(controle))
        return QStringLiteral("caixa");
    if (qobject_cast<const TCampoLista*>(controle))
        return QStringLiteral("lista");
    if (qobject_cast<const TCampoData*>(controle))
        return QStringLiteral("data");
    if (qobject_cast<const QLabel*>(controle))
        return QStringLiteral("rotulo");
    const QMetaObject* meta = controle->metaObject();
    if (meta == &QWidget::staticMetaObject || meta == &QFrame::staticMetaObject)
        return QStringLiteral("painel");
    // The class name without namespace and without its type letter (T ours, Q the toolkit's).
    QString nome = QString::fromLatin1(meta->className());
    nome = nome.mid(nome.lastIndexOf(QLatin1Char(':')) + 1);
    if (nome.size() > 1 && (nome[0] == QLatin1Char('T') || nome[0] == QLatin1Char('Q')) && nome[1].isUpper())
        nome.remove(0, 1);
    if (!nome.isEmpty())
        nome[0] = nome[0].toLower();
    return nome;
}

namespace {

bool FormTemNome(QWidget* form, const QString& nome)
{
    return form->objectName() == nome || form->findChild<QObject*>(nome) != nullptr;
}

void NomearFilhos(QWidget* form, QWidget* pai, int& contador)
{
    for (QObject* objeto : pai->children()) {
        auto* controle = qobject_cast<QWidget*>(objeto);
        if (!controle || controle->isWindow())
            continue; // another form's controls are its own business
        if (controle->objectName().isEmpty()) {
            const QString prefixo = PrefixoDoNome(controle);
            QString nome;
            do {
                ++contador;
                nome = prefixo + QString::number(contador);
            } while (FormTemNome(form, nome) && contador <= 9999);
            if (!FormTemNome(form, nome))
                controle->setObjectName(nome);
        }
        NomearFilhos(form, controle, contador);
    }
}

} // namespace

void NomearControles(QWidget* form)
{
    if (!form)
        return;
    int contador = 0;
    NomearFilhos(form, form, contador);
}

TFocoSublinhado* AplicarTema(QWidget* form)
{
    if (!form)
        return nullptr;
    NomearControles(form);
    auto* foco = new TFocoSublinhado(form);
    const QString nome = QStringLiteral("focoSublinhado");
    if (!form->findChild<QObject*>(nome))
        foco->setObjectName(nome);
    return foco;
}

} // namespace kalvo
