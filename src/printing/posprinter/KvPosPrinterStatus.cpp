// The receipt printer's status, information and capabilities, read from the printer.
#include "printing/posprinter/KvPosPrinter.h"

#include "printing/posprinter/KvPosPrinterInterno.h"

#include <QScopeGuard>

namespace kalvo {

using posprinter::Esperar;

// Status and information

template <class F>
auto TKvPosPrinter::ComPortaAberta(F&& f)
{
    // Noted before Ativar, so that a component found inactive is inactive again afterwards. The
    // guard is set before the activation too, so a failure while opening is also undone.
    const bool eraAtivo = d->ativo;
    const auto restaurar = qScopeGuard([this, eraAtivo] {
        if (!eraAtivo)
            Desativar();
        if (d->controlePorta)
            d->device->Desativar();
    });
    Ativar();
    // An active component can still have a closed port, because with controlePorta on each sending
    // closes it.
    if (!d->device->Ativo())
        d->device->Ativar();
    return f();
}

TKvPosPrinterStatus TKvPosPrinter::LerStatusImpressora(int Tentativas)
{
    Tentativas = qMax(Tentativas, 1);
    GravarLog(QStringLiteral("LerStatusImpressora( %1 )").arg(Tentativas), false, true);
    if (!PodeLerDaPorta())
        return {stApenasEscrita};
    TKvPosPrinterStatus status = ComPortaAberta([&] {
        TKvPosPrinterStatus s;
        // Each attempt starts from an empty set, so flags of a failed one do not linger. The first
        // answer without stErro ends the loop; if none comes, the last answer is returned.
        for (int i = 0; i < Tentativas; ++i) {
            s = {};
            d->dialeto->LerStatus(s);
            if (!s.Contem(stErro))
                break;
        }
        return s;
    });
    // an answer that could not be read says nothing about the drawer
    if (d->configGaveta.SinalInvertido && !status.Contem(stErroLeitura))
        status.Alternar(stGavetaAberta);
    if (!status.Vazio())
        GravarLog(QStringLiteral("   ") + NomesDoStatus(status), false, true);
    return status;
}

QString TKvPosPrinter::LerInfoImpressora()
{
    GravarLog(QStringLiteral("LerInfoImpressora"), false, true);
    // Raises where LerStatusImpressora would answer stApenasEscrita, which is why LerCapacidades
    // checks the port before calling.
    if (!PodeLerDaPorta())
        throw EPosPrinterException(QStringLiteral("Leitura de Informações não disponível na porta: ")
                                   + NomeDoTipo(d->device->DeviceType()));
    const QString info = ComPortaAberta([this] { return d->dialeto->LerInfo(); });
    if (!info.isEmpty())
        GravarLog(QStringLiteral("   ") + info, true, true);
    return info;
}

QByteArray TKvPosPrinter::TxRx(const QByteArray& ACmd, quint8 BytesToRead, int ATimeOut, bool WaitForTerminator)
{
    TKvDevice& dev = *d->device;
    dev.Limpar();
    GravarLog("TX -> " + ACmd, true, true);
    int espera = ATimeOut;
    // Zero means the device's own timeout, raised to at least 1500 ms on TCP: 500 becomes 1500,
    // 3000 stays.
    if (espera == 0) {
        espera = dev.TimeOutMilissegundos();
        if (dev.IsTCPPort())
            espera = qMax(espera, 1500);
    }
    // Both settings belong to the device and are changed for this exchange only; the guard puts
    // them back also when sending or reading raises.
    const int tempoAnterior = dev.TimeOutMilissegundos();
    const int intervaloAnterior = dev.SendBytesInterval();
    const auto restaurar = qScopeGuard([&] {
        dev.SetTimeOutMilissegundos(tempoAnterior);
        dev.SetSendBytesInterval(intervaloAnterior);
    });
    dev.SetTimeOutMilissegundos(espera);
    dev.SetSendBytesInterval(0);
    if (!ACmd.isEmpty()) {
        dev.EnviaString(ACmd);
        Esperar(10);
    }
    // BytesToRead has two meanings: with WaitForTerminator it is the byte that ends the answer,
    // otherwise the number of bytes. So 10 means either "up to a line feed" or "ten bytes".
    const QByteArray resposta = WaitForTerminator ? dev.LeString(espera, 0, QByteArray(1, char(BytesToRead)))
                                                  : dev.LeString(espera, BytesToRead, {});
    GravarLog("RX <- " + resposta, true, true);
    return resposta;
}

void TKvPosPrinter::LerCapacidades()
{
    if (!PodeLerDaPorta()) {
        // Differs from the -2 of "not asked yet", so Capacidade does not try such a port again.
        d->temGuilhotina = d->temCheque = d->temAutenticacao = d->temMICR = -1;
        return;
    }
    const QStringList linhas = LerInfoImpressora().split(u'\n');
    // Takes the first "Nome=Valor" line. The "=" is part of the match, so a longer name with the
    // same beginning does not count. A missing name or a value that is not a number gives 0.
    auto valor = [&](const QString& nome) {
        for (QString linha : linhas) {
            linha.remove(u'\r');
            if (linha.startsWith(nome + u'='))
                return linha.mid(nome.size() + 1).trimmed().toInt();
        }
        return 0;
    };
    d->temGuilhotina = valor(QStringLiteral("Guilhotina"));
    d->temCheque = valor(QStringLiteral("Cheque"));
    d->temAutenticacao = valor(QStringLiteral("Autenticacao"));
    d->temMICR = valor(QStringLiteral(" MICR"));
}

int TKvPosPrinter::Capacidade(int Dados::*campo)
{
    // One reading fills all four fields, so later questions cost no traffic. If it raises, they
    // stay at -2 and the next question tries again.
    if (d.get()->*campo == -2)
        LerCapacidades();
    return d.get()->*campo;
}

int TKvPosPrinter::TemGuilhotina() { return Capacidade(&Dados::temGuilhotina); }
int TKvPosPrinter::TemCheque() { return Capacidade(&Dados::temCheque); }
int TKvPosPrinter::TemAutenticacao() { return Capacidade(&Dados::temAutenticacao); }
int TKvPosPrinter::TemMICR() { return Capacidade(&Dados::temMICR); }

} // namespace kalvo
