#pragma once

#include <QColor>
#include <QDialog>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

class QLabel;
class QLineEdit;
class QKeyEvent;

// The program's own message, question and one-line input dialogs: one painted borderless
// form built for each call, shown modally over the dimmed window behind it, and logged with
// its answer in the area "Tela". Main thread only.
//
// Every routine takes the title and the text, then what it needs of its own, then an options
// struct whose fields are named at the call:
//     Confirmar("Confirmação", "Excluir o item?", {.sim = "Excluir", .perigo = true});
//     Escolher("Impressão", "Imprimir como?", {"Cupom", "A4"}, {.padrao = 0});
//     PedirTexto("Cancelamento", "Motivo", motivo, {.validar = ValidarJustificativaSefaz});
namespace kalvo {

class TBotaoBS;

enum TTipoDialogo { tdInfo, tdAviso, tdPergunta, tdErro, tdSucesso };

// What a validator says of the text typed: the line under the field, its colour (tdInfo is
// the secondary grey, any other kind its strong colour) and whether OK may be pressed.
struct TEstadoCampo {
    QString Texto;
    TTipoDialogo Nivel = tdInfo;
    bool Libera = true;
};

using TValidarCampo = std::function<void(const QString& texto, TEstadoCampo& estado)>;

// The detail lines go in a scrolling monospaced box; the footnote is a small grey line.
struct TOpcoesMensagem {
    QStringList detalhes;
    QString nota;
};

struct TOpcoesConfirmar {
    QStringList detalhes;
    QString nota;
    QString sim = QStringLiteral("Sim");
    QString nao = QStringLiteral("Não");
    bool perigo = false; // the yes button red
};

struct TOpcoesEscolher {
    QStringList detalhes;
    QString nota;
    int padrao = -1; // the button Enter chooses; -1: none, the operator picks
};

struct TOpcoesPedirTexto {
    QString destaque;       // a bold line above the prompt
    QString nota;
    int tamanhoMaximo = 0;  // 0: no limit
    bool soDigitos = false;
    TValidarCampo validar;  // runs on every change and once before showing
    QString botaoOk;        // "Confirmar" when blank
};

// Each returns the index of the button chosen, -1 when the dialog was closed.
int MostrarInfo(const QString& titulo, const QString& texto, const TOpcoesMensagem& opcoes = {});
int MostrarAviso(const QString& titulo, const QString& texto, const TOpcoesMensagem& opcoes = {});
int MostrarErro(const QString& titulo, const QString& texto, const TOpcoesMensagem& opcoes = {});
int MostrarSucesso(const QString& titulo, const QString& texto, const TOpcoesMensagem& opcoes = {});
// True only when the yes button (at the right, focused) was chosen.
bool Confirmar(const QString& titulo, const QString& texto, const TOpcoesConfirmar& opcoes = {});
// The buttons in the order given, the first at the left.
int Escolher(const QString& titulo, const QString& texto, const QStringList& botoes,
             const TOpcoesEscolher& opcoes = {});
// True when confirmed; then valor holds the trimmed text. The answer is logged (80
// characters of it): never ask for a secret with it.
bool PedirTexto(const QString& titulo, const QString& pergunta, QString& valor,
                const TOpcoesPedirTexto& opcoes = {});

// The builder of the message dialogs.
int MostrarDialogo(TTipoDialogo tipo, const QString& titulo, const QString& texto,
                   const QStringList& botoes, const QStringList& detalhes, const QString& nota,
                   int padrao, bool perigo);

// The text split into lines (CR LF, LF or CR), for the details.
QStringList TextoEmLinhas(const QString& texto);
// For justifications sent to SEFAZ: at least 15 characters once trimmed.
void ValidarJustificativaSefaz(const QString& texto, TEstadoCampo& estado);

// Whether the window behind a dialog is dimmed (True); copied into EscurecimentoAtivo at
// every dialog.
extern bool EscurecerDialogos;
// The caption of every dialog. The system-title step sets it; while empty, the application
// name is used, reduced to the file name when it reads like a path or ends in ".exe".
void DefinirLegendaDosDialogos(const QString& legenda);
QString LegendaDosDialogos();

// Colours and glyph of a kind.
struct TAparenciaDialogo {
    QColor forte;
    QColor clara;
    QChar glifo;
    QChar glifoAlt;
};
const TAparenciaDialogo& AparenciaDoTipo(TTipoDialogo tipo);

// The dialog form itself; the routines above build one per call.
class TFormDialogo : public QDialog {
    Q_OBJECT
public:
    explicit TFormDialogo(TTipoDialogo tipo);

    int Resultado() const { return FResultado; }
    TTipoDialogo Tipo() const { return FTipo; }
    int TopoDetalhe() const { return FTopoDetalhe; }
    int AltDetalhe() const { return FAltDetalhe; }
    QRect CaixaCampo() const { return FCaixaCampo; }
    int TagPadrao() const { return FTagPadrao; }
    QLineEdit* Campo() const;
    QLabel* Estado() const;
    TBotaoBS* BotaoOk() const;
    // Buttons in index order.
    const QList<TBotaoBS*>& Botoes() const { return FBotoes; }

    // Builds the header (title and close icon) for the given width.
    void MontarCabecalho(const QString& titulo, int largura);
    // The width the buttons take side by side, with their gaps.
    static int LarguraDosBotoes(const QStringList& legendas);
    // Builds the buttons from the right edge leftwards; the default one takes the focus.
    void MontarBotoes(const QStringList& legendas, int direita, int alturaCliente, int padrao,
                      bool perigo);
    void DefinirDetalhe(int topo, int altura);
    void DefinirCaixaCampo(const QRect& caixa, QLineEdit* campo);
    void DefinirValidador(TValidarCampo validar, QLabel* estado, TBotaoBS* ok);
    void DefinirTagPadrao(int tag) { FTagPadrao = tag; }
    // Runs the validator over the field's text.
    void Validar();
    void Escolher(int indice);
    void Cancelar();

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool TeclaPressionada(QKeyEvent* e);

    int FResultado = -1;
    TTipoDialogo FTipo;
    int FTopoDetalhe = 0;
    int FAltDetalhe = 0;
    QRect FCaixaCampo;
    QChar FGlifo;
    int FTagPadrao = -1;
    TValidarCampo FValidar;
    QPointer<QLineEdit> FCampo;
    QPointer<QLabel> FEstado;
    QPointer<TBotaoBS> FBotaoOk;
    QList<TBotaoBS*> FBotoes;
    QPoint FArrasto;
    bool FArrastando = false;
};

} // namespace kalvo
