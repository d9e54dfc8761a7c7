// The MF-e test payment with the shell's own dialogs, offscreen: the serial prompt answered, the
// request at the fake Integrador, the answer shown in the warning dialog.

#include "ApoioDialogo.h"
#include "IntegradorFalso.h"
#include "base/Currency.h"
#include "sat/integrator/KvIntegrador.h"
#include "sat/integrator/KvVFPe.h"
#include "sat/modulo/uDMSat.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>

namespace kalvo::teste {
namespace {

using PagamentoDeTeste = DialogoTeste;

// Every text the dialog shows.
QString TextosDe(TFormDialogo* f)
{
    // The search goes through nested children too. Texts come grouped by widget kind, labels first
    // and then the plain-text edits, so a caller should look for a fragment and not rely on screen
    // order.
    QStringList r;
    for (const QLabel* l : f->findChildren<QLabel*>())
        r << l->text();
    for (const QPlainTextEdit* e : f->findChildren<QPlainTextEdit*>())
        r << e->toPlainText();
    return r.join(u'\n');
}

// Both Responders are in place before EnviaPagamentoTeste runs, because the dialogs open inside
// that call; the checks come after it, on what the handlers copied out of the dialogs.
TEST_F(PagamentoDeTeste, SerialPedidoERespostaMostrada)
{
    IntegradorFalso integrador;
    ASSERT_TRUE(integrador.Iniciar({QStringLiteral("retorno <IDPagamento>93</IDPagamento>")}));
    // As the start-up binds them.
    LigacoesSat().PedirTexto = [](const QString& titulo, const QString& pergunta, QString& valor) {
        return PedirTexto(titulo, pergunta, valor);
    };
    // These hooks live outside the test, so they are reset at its end and do not reach the next
    // one.
    LigacoesSat().MostrarAviso = [](const QString& titulo, const QString& texto) { MostrarAviso(titulo, texto); };
    CriarDMSat();
    DMSat->KvIntegrador1().SetPastaInput(integrador.Entrada());
    DMSat->KvIntegrador1().SetPastaOutput(integrador.Saida());

    QString proposto, aviso;
    // The second function picks the dialog: one with an entry field is the serial prompt, one
    // without is the notice.
    Responder serial(
        [&](TFormDialogo* f) {
            proposto = f->Campo()->text();
            // The proposed serial is kept for the later check and then cleared, so POS-77 replaces
            // it and is not added to it.
            f->Campo()->clear();
            Digitar(f, QStringLiteral("POS-77"));
            Tecla(f, Qt::Key_Return);
        },
        [](TFormDialogo* f) { return f->Campo() != nullptr; });
    Responder resposta(
        [&](TFormDialogo* f) {
            EXPECT_EQ(f->Tipo(), tdAviso);
            aviso = TextosDe(f);
            Tecla(f, Qt::Key_Return);
        },
        [](TFormDialogo* f) { return f->Campo() == nullptr; });
    DMSat->EnviaPagamentoTeste(QStringLiteral("11222333000181"), Currency::FromDouble(2), Currency::FromDouble(10.5));
    LiberarDMSat();
    LigacoesSat() = {};

    // The proposal must be Kv- and eight letters from A to Y, as in Kv-ABCDEFGH; a Z, a digit or a
    // ninth letter fails.
    static const QRegularExpression forma(QStringLiteral("^Kv-[A-Y]{8}$"));
    EXPECT_TRUE(forma.match(proposto).hasMatch()) << proposto.toStdString();
    const QStringList p = integrador.Diario(QStringLiteral("parametro"));
    EXPECT_TRUE(p.contains(QStringLiteral("SerialPos=POS-77"))) << p.join(u'\n').toStdString();
    EXPECT_TRUE(p.contains(QStringLiteral("ValorTotalVenda=10,5")));
    EXPECT_TRUE(p.contains(QStringLiteral("chaveAcessoValidador=") + QLatin1String(ChaveValidadorTestePadrao)));
    EXPECT_TRUE(resposta.Viu());
    EXPECT_TRUE(aviso.contains(QStringLiteral("Atenção"))) << aviso.toStdString();
    EXPECT_TRUE(aviso.contains(QStringLiteral("IDPagamento>93"))) << aviso.toStdString();
}

} // namespace
} // namespace kalvo::teste
