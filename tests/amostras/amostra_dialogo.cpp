// Renders the dialogs to PNG files in the folder given (default: the current one) for a look
// by eye; not a test.

#include "people/boleto/uRegrasBoleto.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"
#include "shell/uGanchoErro.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <functional>

using namespace kalvo;

namespace {

// Shows the program's dialogs one after another and saves two pictures of each, the dialog and the
// window behind it. A dialog call holds main until the dialog closes, so Fotografar is called just
// before it and leaves a timer running. The timer fires while the dialog is up, takes the pictures
// and rejects the dialog, and main goes on to the next pair of calls. pasta is shared by all the
// pictures as the prefix of their names and is set before the first timer starts.
QString pasta;

// Grabs the next dialog (and the window behind it) once it is up, then closes it.
void Fotografar(const QString& nome, QMainWindow& principal)
{
    // On the heap and without a parent, because Fotografar returns before the dialog opens and the
    // timer must outlive it. It deletes itself once the pictures are taken.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, nome, &principal] {
        // A tick that comes before the dialog is up finds no TFormDialogo and returns; the timer
        // keeps running and looks again 20 ms later.
        auto* f = qobject_cast<TFormDialogo*>(QApplication::activeModalWidget());
        if (!f)
            return;
        // Stopped first, so that no later tick can save the next dialog under this name.
        // deleteLater, not delete, because the timer is still emitting the signal that runs this
        // code.
        timer->stop();
        timer->deleteLater();
        f->grab().save(pasta + nome + QStringLiteral(".png"));
        principal.grab().save(pasta + nome + QStringLiteral("_fundo.png"));
        f->reject();
    });
    timer->start(20);
}

} // namespace

int main(int argc, char** argv)
{
    TAplicacao app(argc, argv);
    // The slash is added here because the names are simply appended: "/tmp/x" gives
    // "/tmp/x/erro.png". With no argument the prefix is empty and the files land in the current
    // folder.
    pasta = argc > 1 ? QString::fromLocal8Bit(argv[1]) + QLatin1Char('/') : QString();
    QMainWindow principal;
    principal.setCentralWidget(new QLabel(QStringLiteral("Tela de venda")));
    principal.resize(900, 700);
    principal.show();
    DefinirJanelaPrincipal(&principal);
    DefinirLegendaDosDialogos(QStringLiteral("Kalvo"));

    Fotografar(QStringLiteral("confirmar"), principal);
    Confirmar(QStringLiteral("Cancelar venda"), QStringLiteral("Deseja Cancelar Venda?\nA NFC-e 123 já foi autorizada."),
              {.nota = QStringLiteral("O cancelamento fica registrado na auditoria."), .sim = QStringLiteral("Cancelar venda"),
               .nao = QStringLiteral("Voltar"), .perigo = true});
    Fotografar(QStringLiteral("erro"), principal);
    MostrarErro(QStringLiteral("Falha ao gravar"), QStringLiteral("A conexão com o servidor caiu no meio da gravação."),
                {.detalhes = TextoEmLinhas(QStringLiteral("ErroBanco: lock conflict on no wait transaction\n"
                                                          "deadlock\nupdate conflicts with concurrent update\n"
                                                          "concurrent transaction number is 12345"))});
    Fotografar(QStringLiteral("escolher"), principal);
    Escolher(QStringLiteral("Impressão"), QStringLiteral("Como imprimir o pedido?"),
             {QStringLiteral("Cupom"), QStringLiteral("A4"), QStringLiteral("Não imprimir")}, {.padrao = 0});
    Fotografar(QStringLiteral("boleto_ja_registrado"), principal);
    Escolher(QStringLiteral("Boleto já registrado"), MensagemTitulosJaRegistrados(cobBancoInter, 2, 3),
             {QStringLiteral("Cancelar"), QStringLiteral("Boleto novo"), QStringLiteral("2ª via")},
             {.detalhes = {QStringLiteral("Título D1 (boleto 701): R$ 100,00, vencimento 10/02/2027"),
                           QStringLiteral("Título D2 (boleto 702): R$ 100,00, vencimento 10/03/2027")},
              .nota = ExplicacaoSegundaViaOuBoletoNovo(),
              .padrao = 2});
    Fotografar(QStringLiteral("pedir"), principal);
    QString motivo = QStringLiteral("Cliente desistiu");
    PedirTexto(QStringLiteral("Cancelar NFC-e"), QStringLiteral("Justificativa do cancelamento"), motivo,
               {.destaque = QStringLiteral("NFC-e 123, série 1"), .nota = QStringLiteral("Vai para a Sefaz como está."),
                .validar = ValidarJustificativaSefaz, .botaoOk = QStringLiteral("Cancelar NFC-e")});
    Fotografar(QStringLiteral("sucesso"), principal);
    MostrarSucesso(QStringLiteral("Venda concluída"), QStringLiteral("NFC-e 124 autorizada."));
    return 0;
}
