// Renders the three TEF dialogs and the TEF window (compact and with a QR code) to PNG files in the folder given (default: the current one)
// for a look by eye; not a test.
#include "payments/tef/telas/frExibeMensagem.h"
#include "payments/tef/telas/frMenuTEF.h"
#include "payments/tef/telas/frObtemCampo.h"
#include "payments/tef/telas/uTef.h"
#include "payments/tef/KvTEFAPI.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace kalvo;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString pasta = argc > 1 ? QString::fromLocal8Bit(argv[1]) + u'/' : QString();

    TFormExibeMensagem m;
    m.SetMensagem(QString::fromUtf8("Transação aprovada.\rRetire o cartão."));
    m.show();
    m.grab().save(pasta + "tef_mensagem.png");

    TFormObtemCampo c;
    c.SetTitulo("Digite o valor do saque");
    c.SetTipoCampo(tcoCurrency);
    c.show();
    QTest::keyClicks(c.edtResposta, "123456");
    c.grab().save(pasta + "tef_campo.png");

    TFormMenuTEF menu;
    menu.SetTitulo("Selecione o Tipo de Financiamento");
    menu.SetOpcoes({QString::fromUtf8("1 - À vista"), "2 - Parcelado pelo emissor",
                    "3 - Parcelado pelo estabelecimento"});
    menu.show();
    menu.grab().save(pasta + "tef_menu.png");

    TFrmTef janela;
    janela.show();
    janela.KvTEFAPI1().QuandoExibirMensagem("INSIRA OU APROXIME O CARTAO", telaTodas, -1);
    janela.grab().save(pasta + "tef_janela.png");
    janela.KvTEFAPI1().QuandoExibirMensagem("LEIA O QR CODE NO APLICATIVO DO BANCO", telaOperador, -1);
    janela.KvTEFAPI1().QuandoExibirMensagem("", telaCliente, -1);
    janela.KvTEFAPI1().QuandoExibirQRCode(QString::fromUtf8(
        "00020101021226870014br.gov.bcb.pix2565qr.exemplo.com.br/v2/cobv/9d36b84f5204000053039865802BR"
        "5913Loja LTDA6009SAO PAULO62070503***6304ABCD"));
    janela.grab().save(pasta + "tef_janela_qrcode.png");
    return 0;
}
