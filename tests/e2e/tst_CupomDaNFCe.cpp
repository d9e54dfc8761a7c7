// Where the coupon of an authorised NFC-e goes, on the real program over the demo store: a
// terminal with a drawer pulses it on the receipt printer before the coupon; "WhatsApp" as the
// destination queues the note's PDF for the messaging program, through the number dialog, and
// prints nothing.

#include "LojaE2E.h"
#include "OperadorE2E.h"
#include "AmbienteSefaz.h"
#include "AutorizacaoDoLote.h"
#include "RespostasSefaz.h"
#include "VendaE2E.h"

#include "shell/theme/base/uBotaoBS.h"
#include "shell/uDialogo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

QString T(const char* s)
{
    return QString::fromUtf8(s);
}

const QString kDestino = T("O que fazer com o cupom?");
const QString kSemFalabox = T("não foi encontrado");

// The store with SEFAZ in operation and authorising.
void Autorizando(LojaE2E& loja)
{
    loja.Sefaz().Responder(T("SP"), T("NfeStatusServico"),
                           SefazFalsa::RespostaSoap(T("nfeResultMsg"), nfe::teste::Documento(107)));
    loja.Sefaz().Servidor().Responder(nfe::teste::AutorizarOLote);
}

// The number dialog of the WhatsApp offer in front.
TFormDialogo* Numero()
{
    auto* d = Modal<TFormDialogo>();
    return d && d->isVisible() && d->Campo() ? d : nullptr;
}

// A printer port that keeps every byte: a file port starts over at each opening of the
// printer, so the drawer's pulse would be lost under the coupon; a pipe read all along is not.
class PortaQueGuarda
{
public:
    explicit PortaQueGuarda(const QString& caminho) : FCaminho(QFile::encodeName(caminho))
    {
        if (::mkfifo(FCaminho.constData(), 0600) != 0)
            return;
        // Read and write ends both held, so each closing by the program is no end of stream.
        FFd = ::open(FCaminho.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (FFd >= 0)
            FLeitor = std::thread([this] { Ler(); });
    }
    ~PortaQueGuarda()
    {
        FParar = true;
        if (FLeitor.joinable())
            FLeitor.join();
        if (FFd >= 0)
            ::close(FFd);
    }
    bool Aberta() const { return FFd >= 0; }
    QByteArray Bytes()
    {
        std::lock_guard<std::mutex> l(FTrava);
        return FBytes;
    }

private:
    void Ler()
    {
        char buf[4096];
        while (!FParar) {
            pollfd p{FFd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const ssize_t n = ::read(FFd, buf, sizeof buf);
            if (n > 0) {
                std::lock_guard<std::mutex> l(FTrava);
                FBytes.append(buf, n);
            }
        }
    }
    QByteArray FCaminho;
    int FFd = -1;
    std::atomic<bool> FParar{false};
    std::mutex FTrava;
    QByteArray FBytes;
    std::thread FLeitor;
};

} // namespace

TEST(CupomDaNFCe, GavetaAbreAntesDoCupom)
{
    LojaE2E loja;
    ASSERT_TRUE(loja.Falha().isEmpty()) << loja.Falha().toStdString();
    Autorizando(loja);
    PortaQueGuarda porta(loja.Pasta() + T("/porta"));
    ASSERT_TRUE(porta.Aberta());
    // An Epson roll printer, whose drawer command is ESC p.
    loja.Executar(T("update VENDAS_TERMINAIS set USAGAVETA = 'S', MODELO = 'EPSON', PORTA = 'FILE:%1/porta'")
                      .arg(loja.Pasta()));
    const qint64 vendasAntes = loja.Ler(T("select coalesce(max(CODIGO), 0) from VENDAS_MASTER")).comoInteiro();

    VendaE2E v;
    std::vector<OperadorE2E::Passo> passos = PassosDaVenda(v);
    passos.push_back(Acao("sair", [] { return true; }, [] { qApp->exit(0); }, [] { return false; }));
    OperadorE2E operador(std::move(passos));
    operador.Esperada = JanelaDaVenda;
    EXPECT_EQ(RodarKalvo(loja), 0);
    EXPECT_TRUE(operador.Parado() == T("sair")) << "parou em: " << operador.Parado().toStdString();
    EXPECT_TRUE(operador.Janelas().isEmpty()) << operador.Janelas().join(u'\n').toStdString();

    const QString venda = VendaDepoisDe(vendasAntes);
    const QString protocolo =
        loja.Ler(T("select PROTOCOLO from NFCE_MASTER where FK_VENDA = %1 and SITUACAO = 'T'").arg(venda)).comoTexto();
    ASSERT_FALSE(protocolo.isEmpty());
    const QByteArray bytes = porta.Bytes();
    const qsizetype pulso = bytes.indexOf(QByteArray("\x1Bp", 2));
    ASSERT_GE(pulso, 0) << "sem o pulso da gaveta";
    EXPECT_LT(pulso, bytes.indexOf(protocolo.toLatin1())) << bytes.left(400).toStdString();
    EXPECT_EQ(bytes.count(protocolo.toLatin1()), 1);
}

TEST(CupomDaNFCe, PeloWhatsAppVaiOPdfParaAFila)
{
    LojaE2E loja;
    ASSERT_TRUE(loja.Falha().isEmpty()) << loja.Falha().toStdString();
    Autorizando(loja);
    // The store asks the destination; the A4 printout writes its PDF here; the queue's seal key.
    const QString pdfs = loja.Pasta() + T("/PDF_NFCe/");
    ASSERT_TRUE(QDir().mkpath(pdfs));
    loja.Executar(T("update VENDAS_TERMINAIS set IMPRIME = 'S'"));
    loja.Executar(T("update VENDAS_PARAMETROS set PATHPDF = '%1'").arg(pdfs));
    {
        QFile ini(loja.Pasta() + T("/Instalacao.ini"));
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write("\r\n[Falabox]\r\nChaveSelo=" + QByteArray(64, 'a') + "\r\n");
    }
    const qint64 vendasAntes = loja.Ler(T("select coalesce(max(CODIGO), 0) from VENDAS_MASTER")).comoInteiro();

    VendaE2E v;
    std::vector<OperadorE2E::Passo> passos = PassosDaVenda(v, [] { return Pergunta(kDestino) != nullptr; });
    passos.push_back(Acao(
        "cupom pelo WhatsApp", [] { return Pergunta(kDestino) != nullptr; },
        [] {
            auto* d = Pergunta(kDestino);
            for (int i = 0; i < d->Botoes().size(); ++i)
                if (d->Botoes()[i]->Caption() == T("WhatsApp"))
                    d->Escolher(i);
        },
        [] { return Numero() != nullptr; }));
    QString titulo;
    passos.push_back(Acao(
        "numero do cliente", [] { return Numero() != nullptr; },
        [&titulo] {
            auto* d = Numero();
            titulo = OperadorE2E::TextosDe(d);
            d->Campo()->setText(T("48999998888"));
            QTest::keyClick(d->Campo(), Qt::Key_Return);
        },
        [] { return Pergunta(kSemFalabox) != nullptr; }));
    passos.push_back(Acao(
        "sem o Falabox instalado", [] { return Pergunta(kSemFalabox) != nullptr; },
        [] { Pergunta(kSemFalabox)->Escolher(0); }, NaVenda));
    passos.push_back(Acao("sair", [] { return true; }, [] { qApp->exit(0); }, [] { return false; }));
    OperadorE2E operador(std::move(passos));
    operador.Esperada = [](QWidget* w) {
        return JanelaDaVenda(w) || Pergunta(kDestino) == w || Numero() == w || Pergunta(kSemFalabox) == w;
    };
    EXPECT_EQ(RodarKalvo(loja), 0);
    EXPECT_TRUE(operador.Parado() == T("sair")) << "parou em: " << operador.Parado().toStdString();
    EXPECT_TRUE(operador.Janelas().isEmpty()) << operador.Janelas().join(u'\n').toStdString();
    EXPECT_TRUE(titulo.contains(T("Enviar cupom fiscal por WhatsApp"))) << titulo.toStdString();

    // The note authorised, its PDF in the queue's row, nothing on the receipt printer.
    const QString venda = VendaDepoisDe(vendasAntes);
    const QString chave =
        loja.Ler(T("select CHAVE from NFCE_MASTER where FK_VENDA = %1 and SITUACAO = 'T'").arg(venda)).comoTexto();
    ASSERT_EQ(chave.size(), 44) << chave.toStdString();
    EXPECT_EQ(loja.Ler(T("select count(*) from MENSAGEM_ZAP")).comoInteiro(), 1);
    const QString anexo = loja.Ler(T("select ANEXO from MENSAGEM_ZAP")).comoTexto();
    EXPECT_EQ(QFileInfo(anexo).fileName(), chave + T("-nfe.PDF"));
    QFile pdf(anexo);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << anexo.toStdString();
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
    EXPECT_EQ(loja.Ler(T("select FONE || '|' || ORIGEM from MENSAGEM_ZAP")).comoTexto(), T("5548999998888@c.us|VENDA"));
    EXPECT_TRUE(loja.Ler(T("select MENSAGEM from MENSAGEM_ZAP")).comoTexto().endsWith(T("Segue o cupom fiscal em anexo.")));
    EXPECT_TRUE(Cupom(loja).isEmpty());
}
