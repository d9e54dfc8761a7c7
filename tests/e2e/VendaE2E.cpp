/*
 * Drives the real program through a sale by sending keys to its own windows, then offers checks on
 * what the run left behind. A test builds its steps with Acao, PassosDaVenda and
 * ContarEFecharOResumo and hands them to an OperadorE2E, which has to exist before RodarKalvo
 * because it hooks the creation of the application object. RodarKalvo prepares the environment and
 * blocks until the program ends, while the steps run from a timer inside it. VendaE2E carries the
 * payment window and the observed values from one step to the next.
 */
#include "VendaE2E.h"

#include "LojaE2E.h"

#include "app/uAcesso.h"
#include "app/uLigarModulos.h"
#include "app/uPartida.h"
#include "checkout/tela/uFechaVendaTela.h"
#include "register/cash/ui/uAbreCaixa.h"
#include "register/cash/ui/uResumoCaixa.h"
#include "sale/tela/uFrmKalvo.h"
#include "shell/theme/fields/uCampoLista.h"
#include "shell/theme/grid/uCampoValorKalvo.h"
#include "shell/theme/grid/uCartaoFormaPgto.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"
#include "shell/uPreviaRelatorio.h"

#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace kalvo::teste {

namespace {

QString T(const char* s)
{
    return QString::fromUtf8(s);
}

void Bipar(TFrmKalvo* tela, const QString& codigo)
{
    tela->EdtProdutoP->setFocus();
    QTest::keyClicks(tela->EdtProdutoP, codigo);
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_Return);
}

} // namespace

TFrmKalvo* TelaDeVenda()
{
    return qobject_cast<TFrmKalvo*>(JanelaPrincipal());
}

bool NaVenda()
{
    return TelaDeVenda() && TelaDeVenda()->isVisible() && !QApplication::activeModalWidget();
}

// Matches part of the title or of a visible label. Callers look the dialog up again at each use,
// so no pointer to a closed one is kept.
TFormDialogo* Pergunta(const QString& texto)
{
    auto* d = Modal<TFormDialogo>();
    return d && d->isVisible() && OperadorE2E::TextosDe(d).contains(texto) ? d : nullptr;
}

OperadorE2E::Passo Acao(const char* nome, std::function<bool()> pronto, std::function<void()> acao,
                        std::function<bool()> depois)
{
    // The closure's own copies are const and std::function may copy it, so the flag lives behind a
    // shared pointer that every copy sees.
    auto agiu = std::make_shared<bool>(false);
    return {T(nome), [=] {
                if (!*agiu) {
                    if (!pronto())
                        return false;
                    *agiu = true;
                    // The flag is already set here: if the action opens a modal window, the ticks
                    // inside that window's loop go on to test `depois` instead of posting the
                    // action again.
                    OperadorE2E::Postar(acao);
                    return false;
                }
                return depois();
            }};
}

// The steps keep a reference to `v`, so it must outlive the run.
std::vector<OperadorE2E::Passo> PassosDaVenda(VendaE2E& v, std::function<bool()> depoisDoF4)
{
    return {
        Acao(
            "entrar", [] { return Modal<TfrmAcesso>() && Modal<TfrmAcesso>()->isVisible(); },
            [] {
                auto* acesso = Modal<TfrmAcesso>();
                // Evaluated again for each key, since Return can move the focus; the window itself
                // takes the key when no child has the focus.
                const auto alvo = [acesso] { return acesso->focusWidget() ? acesso->focusWidget() : acesso; };
                acesso->CbUsuario()->setFocus();
                QTest::keyClick(alvo(), Qt::Key_Return);
                QTest::keyClicks(alvo(), T("1234"));
                QTest::keyClick(alvo(), Qt::Key_Return);
                QTest::keyClick(alvo(), Qt::Key_Return);
            },
            NaVenda),
        Acao(
            "abrir o caixa (F2)", [] { return NaVenda() && !TelaDeVenda()->CaixaAberto(); },
            [] { QTest::keyClick(TelaDeVenda(), Qt::Key_F2); }, [] { return Modal<TfrmAbreCaixa>() != nullptr; }),
        Acao(
            "fundo de troco", [] { return Modal<TfrmAbreCaixa>() != nullptr; },
            [] {
                auto* f = Modal<TfrmAbreCaixa>();
                f->edtValor->setText(T("100,00"));
                f->AbrirCaixa();
            },
            [] { return NaVenda() && TelaDeVenda()->CaixaAberto(); }),
        Acao(
            "tres bipes", NaVenda,
            [&v] {
                Bipar(TelaDeVenda(), T("7891234567895"));
                Bipar(TelaDeVenda(), T("2000004015008")); // 1,5 kg of bananas
                Bipar(TelaDeVenda(), T("2*7890000000017"));
                // Set only after all three scans return, so a scan held up by a modal window also
                // holds back F7. It counts the typing, not the items the sale accepted.
                v.itens = 3;
            },
            [&v] { return v.itens == 3; }),
        Acao(
            "F7", NaVenda, [] { QTest::keyClick(TelaDeVenda(), Qt::Key_F7); },
            [&v] { return (v.pagamento = Modal<TfrmFechaVenda>()) != nullptr; }),
        Acao(
            "dinheiro com troco e F10", [&v] { return v.pagamento && v.pagamento->isVisible(); },
            [&v] {
                // The card is found by its payment form id, so its position among the cards does
                // not matter.
                for (size_t i = 0; i < v.pagamento->Cartoes().size(); ++i)
                    if (v.pagamento->Cartoes()[i]->IdForma == 1)
                        v.pagamento->SelecionarCartao(int(i));
                v.pagamento->CampoValor()->Campo()->setText(T("60,00"));
                QTest::keyClick(v.pagamento->CampoValor()->Campo(), Qt::Key_Return);
                QTest::keyClick(v.pagamento, Qt::Key_F10);
            },
            [&v] {
                if (!v.pagamento->NoDesfecho())
                    return false;
                // The change is read before the F4 step can leave this page; without the label,
                // `troco` keeps its earlier value.
                if (auto* l = v.pagamento->findChild<QLabel*>(T("rotTrocoValorFPG")))
                    v.troco = l->text();
                return true;
            }),
        Acao(
            "F4", [] { return true; }, [&v] { QTest::keyClick(v.pagamento, Qt::Key_F4); }, std::move(depoisDoF4)),
    };
}

// Meant for OperadorE2E::Esperada: a modal window it refuses is closed 25 ticks of 20 ms after it
// is first noticed, about half a second.
bool JanelaDaVenda(QWidget* w)
{
    return qobject_cast<TfrmAcesso*>(w) || qobject_cast<TfrmAbreCaixa*>(w) || qobject_cast<TfrmFechaVenda*>(w);
}

std::vector<OperadorE2E::Passo> ContarEFecharOResumo(const QString& contado, std::function<bool()> depois)
{
    // Both lookups are captured by value, because the steps run after this function has returned.
    const auto resumo = [] {
        auto* r = Modal<TfrmResumoCaixa>();
        return r && r->isVisible() ? r : nullptr;
    };
    const auto previa = [] {
        auto* p = Modal<TfrmPreviaRelatorio>();
        return p && p->isVisible() ? p : nullptr;
    };
    return {
        Acao(
            "contado e F10", [resumo] { return resumo() != nullptr; },
            [resumo, contado] {
                resumo()->edtContado->setText(contado);
                QTest::keyClick(resumo(), Qt::Key_F10);
            },
            [previa] { return previa() != nullptr; }),
        Acao(
            "fechar o relatorio", [previa] { return previa() != nullptr; }, [previa] { previa()->close(); },
            std::move(depois)),
    };
}

int RodarKalvo(const LojaE2E& loja, const QStringList& argumentos, const std::function<void()>& aoLigar)
{
    qputenv("KALVO_HOME", loja.Pasta().toUtf8());
    qputenv("XDG_RUNTIME_DIR", loja.Pasta().toUtf8()); // the single-instance lock of this run only
    qputenv("KALVO_CAIXAS_NA_SAIDA", "1");
    LigarModulos();
    // Calling an empty std::function would throw, and the default argument is empty.
    if (aoLigar)
        aoLigar();
    return ExecutarKalvo(argumentos);
}

// The size is returned by reference and persists: a test that changes it before a run also changes
// later runs in the same process.
QSize& TelaDoE2E()
{
    static QSize tela(1920, 1080);
    return tela;
}

int ExecutarKalvo(const QStringList& argumentos)
{
    // The offscreen screen of this run, larger than the sale screen unless a test says otherwise.
    if (const QByteArray plataforma = qgetenv("QT_QPA_PLATFORM"); plataforma.startsWith("offscreen")) {
        // Static, so the folder is still there when the application reads the file, after this
        // block has ended.
        static QTemporaryDir pasta;
        const QString arquivo = pasta.filePath(T("tela.json"));
        QFile f(arquivo);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            f.write(T("{\"screens\": [{\"name\": \"tela\", \"x\": 0, \"y\": 0, \"width\": %1, \"height\": %2, "
                      "\"logicalDpi\": 96}]}")
                        .arg(TelaDoE2E().width())
                        .arg(TelaDoE2E().height())
                        .toUtf8());
            f.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + arquivo.toLocal8Bit());
        }
    }
    QList<QByteArray> linha{QByteArray("kalvo")};
    for (const QString& a : argumentos)
        linha << a.toLocal8Bit();
    // The pointers lead into the arrays of `linha`, which must stay alive and unchanged during the
    // run. One argument gives argc 2 and three entries in argv, the last one null.
    std::vector<char*> argv;
    for (QByteArray& a : linha)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = int(linha.size());
    return ExecutarPrograma(argc, argv.data());
}

// Picks the lowest code above `antes`: with 41 before and sales 42 and 43 after, it yields 42. The
// parentheses let it stand as a value in another query, where no sale gives null and matches no
// row.
QString VendaDepoisDe(qint64 antes)
{
    return T("(select min(CODIGO) from VENDAS_MASTER where CODIGO > %1)").arg(antes);
}

ConferenciaXml ConferirXml(const LojaE2E& loja, const QString& xml, const QString& nome)
{
    ConferenciaXml c;
    QFile f(loja.Pasta() + u'/' + nome);
    if (!f.open(QIODevice::WriteOnly) || f.write(xml.toUtf8()) < 0) {
        c.esquema = c.assinatura = T("sem arquivo");
        return c;
    }
    // Closing flushes the text to disk before the external checkers open the file.
    f.close();
    const QString esquema =
        loja.Pasta() + (xml.contains(T("<nfeProc")) ? T("/Schemas/procNFe_v4.00.xsd") : T("/Schemas/nfe_v4.00.xsd"));
    QString saida;
    // A checker that fails without output still leaves a word here, since an empty field means the
    // check passed.
    if (LojaE2E::Rodar(T("xmllint"), {T("--noout"), T("--schema"), esquema, f.fileName()}, &saida) != 0)
        c.esquema = saida.isEmpty() ? T("recusado") : saida;
    // xmlsec1 needs to be told that Id on infNFe is an identifier, or the signature's reference to
    // that element cannot be resolved.
    if (LojaE2E::Rodar(T("xmlsec1"),
                       {T("--verify"), T("--trusted-pem"), loja.Pasta() + T("/ca.pem"), T("--id-attr:Id"), T("infNFe"),
                        f.fileName()},
                       &saida)
        != 0)
        c.assinatura = saida.isEmpty() ? T("recusada") : saida;
    return c;
}

// A file that cannot be opened reads the same as an empty one.
QByteArray Cupom(const LojaE2E& loja)
{
    QFile f(loja.Cupom());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace kalvo::teste
