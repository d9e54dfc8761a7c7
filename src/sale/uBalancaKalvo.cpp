/*
 * Connects the terminal's configured scale to the sale screen. BalancaDoTerminal copies the
 * settings from the dataset, LigarBalanca checks them and opens the device, and
 * LerPesoSeNecessario asks for a reading. The weight comes back through the OnLePeso handler,
 * which fills in the quantity or throws the text for a status code. LigarBalanca has to succeed
 * before a reading is possible; until then a request ends in a warning.
 */
#include "sale/uBalancaKalvo.h"

#include "base/Excecoes.h"
#include "base/TextoBR.h"
#include "log/uLogOperacao.h"
#include "platform/db/ConjuntoDados.h"
#include "printing/device/KvBAL.h"
#include "printing/device/KvDevice.h"

#include <cmath>

namespace kalvo {

namespace {
const QString kArea = QStringLiteral("Kalvo");

// Blank, non-numeric or int-overflowing text yields the fallback, so callers can't tell it from a
// setting that really holds that value.
int InteiroOu(const QString& texto, int padrao)
{
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    return ok ? n : padrao;
}

// An ordinal of the configuration list, refused in words when it is outside it.
int Ordinal(const QString& texto, int maximo, const QString& nome)
{
    // Blank or unreadable text becomes 0, the list's first entry, and passes; with a maximum of 2,
    // "7" is refused.
    const int n = InteiroOu(texto, 0);
    if (n < 0 || n > maximo)
        throw Exception(QStringLiteral("%1 da balança fora da lista: %2.").arg(nome, texto.trimmed()));
    return n;
}

struct TextoDoPeso {
    int codigo;
    const char* texto;
};
// Status codes that the handler looks up in the last weight read; a code outside this table
// produces no message.
const TextoDoPeso textosDoPeso[] = {
    {-10, "Sobrepeso !"},
    {-2, "Peso Negativo !"},
    {-1, "Peso Instavel ! \r\nTente Nova Leitura"},
    {0, "TimeOut !\r\nColoque o produto sobre a Balança!"},
};
} // namespace

TBalancaDoTerminal BalancaDoTerminal(const db::ConjuntoDados& terminal)
{
    TBalancaDoTerminal b;
    b.LerPeso = terminal.campo(QStringLiteral("LER_PESO")).comoTexto().trimmed() == u"S";
    b.Porta = terminal.campo(QStringLiteral("BALANCA_PORTA")).comoTexto();
    // NULL leaves Marca without a value, which LigarBalanca refuses, whereas an empty text counts
    // as set and becomes model 0.
    const auto& marca = terminal.campo(QStringLiteral("BALANCA_MARCA"));
    if (!marca.nulo())
        b.Marca = marca.comoTexto();
    b.HandShake = terminal.campo(QStringLiteral("BALANCA_HANDSHAKING")).comoTexto();
    b.Paridade = terminal.campo(QStringLiteral("BALANCA_PARIDADE")).comoTexto();
    b.StopBits = terminal.campo(QStringLiteral("BALANCA_STOPBITS")).comoTexto();
    b.DataBits = terminal.campo(QStringLiteral("BALANCA_DATABITS")).comoTexto();
    b.Velocidade = terminal.campo(QStringLiteral("BALANCA_VELOCIDADE")).comoTexto();
    return b;
}

TBalancaKalvo::TBalancaKalvo(TTelaBalanca& tela) : tela_(tela), balanca_(std::make_unique<TKvBAL>())
{
    balanca_->Device().SetPorta(QStringLiteral("COM1"));
    // The handler captures this, so the object must stay at the same address while the scale can
    // call it.
    balanca_->OnLePeso = [this](double peso, const QString& resposta) { KvBAL1LePeso(peso, resposta); };
}

TBalancaKalvo::~TBalancaKalvo() = default;

TKvBAL& TBalancaKalvo::KvBAL1() const
{
    return *balanca_;
}

void TBalancaKalvo::LigarBalanca(const TBalancaDoTerminal& terminal)
{
    // With weighing off, the scale is left as it is, even if an earlier call opened it.
    if (!terminal.LerPeso)
        return;
    TKvBAL& bal = *balanca_;
    const QString porta = terminal.Porta.trimmed();
    const QString marca = terminal.Marca.value_or(QString()).trimmed();
    try {
        // An open scale is closed first, so a second call can apply changed settings.
        if (bal.Ativo())
            bal.Desativar();
        if (porta.isEmpty())
            throw Exception(QStringLiteral("A porta da balança não foi configurada."));
        if (!terminal.Marca)
            throw Exception(QStringLiteral("Modelo da balança não configurado."));
        bal.SetModelo(InteiroOu(marca, 0));
        TKvDevice& dev = bal.Device();
        // Ordinal checks the range before the cast, so no value outside the enum's list reaches
        // the device.
        dev.SetHandShake(TKvHandShake(Ordinal(terminal.HandShake, hsDTR_DSR, QStringLiteral("Controle de fluxo"))));
        dev.SetParity(TKvSerialParity(Ordinal(terminal.Paridade, pSpace, QStringLiteral("Paridade"))));
        dev.SetStop(TKvSerialStop(Ordinal(terminal.StopBits, s2, QStringLiteral("Stop bits"))));
        dev.SetData(InteiroOu(terminal.DataBits, 5));
        dev.SetBaud(InteiroOu(terminal.Velocidade, 9600));
        dev.SetPorta(porta);
        // Opening comes last, once every setting has been accepted.
        bal.Ativar();
        LogInfo(kArea, QStringLiteral("balanca ligada"),
                QStringLiteral("porta %1 | modelo %2 | %3 bps").arg(porta, marca).arg(dev.Baud()));
    } catch (const std::exception& e) {
        // Failures end here as a log entry and a message, so the caller carries on without a
        // scale.
        const QString texto = MensagemDaExcecao(e);
        LogErro(kArea, QStringLiteral("balanca nao ligou"),
                QStringLiteral("porta %1 | modelo %2 | %3").arg(porta, marca, texto));
        tela_.MostrarErro(QStringLiteral("Erro"), QStringLiteral("Erro ao configurar a balança:\r\n") + texto);
    }
}

void TBalancaKalvo::LerPesoSeNecessario(bool produtoPesado, bool lerPeso)
{
    if (!produtoPesado || !lerPeso)
        return;
    if (!balanca_->Ativo()) {
        tela_.MostrarAviso(QStringLiteral("Aviso"),
                           QStringLiteral("A balança não está conectada ou está desligada. Verifique a conexão."));
        return;
    }
    try {
        // No weight is taken from the call itself; it reaches the screen through KvBAL1LePeso.
        balanca_->LePeso(TempoLimiteLeitura);
    } catch (const std::exception& e) {
        tela_.MostrarErro(QStringLiteral("Erro"),
                          QStringLiteral("Erro ao ler peso da balança:\r\n") + MensagemDaExcecao(e));
    }
}

void TBalancaKalvo::KvBAL1LePeso(double peso, const QString&)
{
    if (peso > 0) {
        tela_.DefinirQuantidade(FormatFloatBR(QStringLiteral("0.0000"), peso));
        return;
    }
    // The code comes from the device's last weight, not from peso, and is cut towards zero: -2.0
    // gives -2, and -0.5 gives 0, the timeout text. An unlisted code such as -5 ends quietly with
    // the quantity unchanged.
    const int codigo = int(std::trunc(balanca_->UltimoPesoLido()));
    for (const auto& t : textosDoPeso)
        if (t.codigo == codigo)
            throw Exception(QString::fromUtf8(t.texto));
}

} // namespace kalvo
