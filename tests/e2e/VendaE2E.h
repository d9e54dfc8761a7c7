#pragma once

// The operator's road of the whole-program runs: log in, open the register with a float, three
// scans (a barcode, a scale label, a quantity), cash with change, F10 and F4; and the run of
// the real program over a store folder.

#include "OperadorE2E.h"

#include <QApplication>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QWidget;

namespace kalvo {
class TFrmKalvo;
class TfrmFechaVenda;
class TFormDialogo;
} // namespace kalvo

namespace kalvo::teste {

class LojaE2E;

TFrmKalvo* TelaDeVenda();
// The sale screen in front, no window over it.
bool NaVenda();

template <class J>
J* Modal()
{
    return qobject_cast<J*>(QApplication::activeModalWidget());
}

// The program's own question box in front whose texts carry `texto`.
TFormDialogo* Pergunta(const QString& texto);

// A step that acts once when its window is there, then waits for the effect.
OperadorE2E::Passo Acao(const char* nome, std::function<bool()> pronto, std::function<void()> acao,
                        std::function<bool()> depois);

// What the road saw on the payment screen.
struct VendaE2E {
    int itens = 0;
    QString troco;
    TfrmFechaVenda* pagamento = nullptr;
};

// From the login to F4 on the outcome page; F4's step ends when `depoisDoF4` holds (by default
// when the sale screen is back in front).
std::vector<OperadorE2E::Passo> PassosDaVenda(VendaE2E& venda, std::function<bool()> depoisDoF4 = NaVenda);

// The windows the road waits for.
bool JanelaDaVenda(QWidget* w);

// The closing summary in front: the cash counted and F10, then the report's preview closed; the
// last step ends when `depois` holds.
std::vector<OperadorE2E::Passo> ContarEFecharOResumo(const QString& contado, std::function<bool()> depois);

// `kalvo` in this process over the store folder, offscreen, with that command line; its exit
// code. `aoLigar` runs once the modules are bound, before the program starts.
int RodarKalvo(const LojaE2E& loja, const QStringList& argumentos = {}, const std::function<void()>& aoLigar = {});
// The program's main with that command line (after the program's name), in this process, on
// an offscreen screen of TelaDoE2E's size (1920 x 1080 unless a test sets it first).
int ExecutarKalvo(const QStringList& argumentos);
QSize& TelaDoE2E();

// The newest sale after `antes` (a subquery over VENDAS_MASTER).
QString VendaDepoisDe(qint64 antes);

// The stored XML written to a file of the store folder; the schema check (the protocol's
// schema when it carries one) and the signature check, each empty when it passed.
struct ConferenciaXml {
    QString esquema;
    QString assinatura;
};
ConferenciaXml ConferirXml(const LojaE2E& loja, const QString& xml, const QString& nome);

// The receipt bytes on the FILE port; empty when nothing was printed.
QByteArray Cupom(const LojaE2E& loja);

} // namespace kalvo::teste
