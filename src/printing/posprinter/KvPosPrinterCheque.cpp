// The receipt printer's cheque station: layouts, the wait for the cheque, the fields.
#include "printing/posprinter/KvPosPrinter.h"

#include "base/TextoBR.h"
#include "base/ValorPorExtenso.h"
#include "printing/device/KvDevice.h"
#include "printing/posprinter/KvPosBuffer.h"
#include "printing/posprinter/KvPosCheque.h"
#include "printing/posprinter/KvPosPrinterClass.h"
#include "printing/posprinter/KvTagProcessor.h"

#include <QDate>
#include <chrono>
#include <thread>

namespace kalvo {

namespace {
const char* const meses[] = {"Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
                             "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};

// The name for months 1 to 12, found at mes - 1, so 3 gives meses[2], "Março". Other numbers give
// an empty string, which covers the 0 that QDate::month() returns for an invalid date.
QString NomeDoMes(int mes)
{
    return mes >= 1 && mes <= 12 ? QString::fromUtf8(meses[mes - 1]) : QString();
}

void Dormir(int ms)
{
    // Blocks the calling thread and runs no event loop, so during a cheque wait only the
    // OnAguardarCheque handler gets a turn.
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
} // namespace

TKvPosCheques& TKvPosPrinter::PosCheques() const
{
    return *fPosCheques;
}

const TKvPosPrinter::TEventoAguardarCheque& TKvPosPrinter::OnAguardarCheque() const
{
    return fOnAguardarCheque;
}

// An empty function is allowed: the wait tests the handler before calling it.
void TKvPosPrinter::SetOnAguardarCheque(TEventoAguardarCheque AValue)
{
    fOnAguardarCheque = std::move(AValue);
}

QString TKvPosPrinter::LeituraCheque()
{
    GravarLog(QStringLiteral("GetLeituraCheque"), false, true);
    return PosPrinter().LeituraCheque();
}

// Polls the printer status until stTOF appears or the wait is cancelled. The early returns neither
// call the handler nor eject anything; from the loop on, the handler hears either agcConcluido or
// agcCancelado at the end.
bool TKvPosPrinter::AguardarCheque(TKvPosOperacaoCheque Operacao)
{
    // Only a reported 1 counts as a cheque station; the negative "not known" answers end here too.
    if (!PodeLerDaPorta() || TemCheque() != 1)
        return false;
    TKvPosPrinterStatus status = LerStatusImpressora();
    if (!status.Contem(stAguardandoSlip))
        return false;
    // The handler works on a copy of the flag, and the result is OR-ed back. A handler that calls
    // EjetarCheque sets the member while its copy is still false, and a plain assignment would
    // lose that cancellation.
    const auto avisar = [this](TKvPosPrinterStatus s, TKvPosOperacaoCheque op) {
        bool cancelar = fCancelarEspera;
        if (fOnAguardarCheque)
            fOnAguardarCheque(s, op, cancelar);
        fCancelarEspera = fCancelarEspera || cancelar;
    };
    // EjetarCheque sets the flag outside a wait as well; a leftover true would cancel this one
    // before it began.
    fCancelarEspera = false;
    while (!fCancelarEspera && !status.Contem(stTOF)) {
        // a printer that no longer answers would keep the operator waiting for ever
        if (status.Contem(stErroLeitura)) {
            fCancelarEspera = true;
            break;
        }
        avisar(status, Operacao);
        const auto inicio = std::chrono::steady_clock::now();
        // The status is read about every 500 ms, but the handler is called every 50 ms with
        // agcSleep, so a cancellation takes effect without waiting for the next reading.
        while (!fCancelarEspera && std::chrono::steady_clock::now() - inicio < std::chrono::milliseconds(500)) {
            Dormir(50);
            avisar(status, agcSleep);
        }
        if (!fCancelarEspera)
            status = LerStatusImpressora();
    }
    // Taken before the closing notices, because the handler and EjetarCheque can still change the
    // flag. A cancellation during agcConcluido therefore comes too late to alter the result.
    const bool concluido = !fCancelarEspera;
    if (concluido) {
        avisar(status, agcConcluido);
    } else {
        avisar(status, agcCancelado);
        EjetarCheque();
    }
    fCancelarEspera = false;
    return concluido;
}

void TKvPosPrinter::EjetarCheque()
{
    GravarLog(QStringLiteral("EjetarCheque"), false, true);
    ImprimirCmd(PosPrinter().ComandoEjetarCheque());
    // Ends a loop in AguardarCheque further up the call stack, when this is called from its
    // handler.
    fCancelarEspera = true;
}

// The dialect's region command takes no arguments, so the region has to be in ConfigModoPagina
// before it is built. These values replace the configured ones and stay there afterwards.
QByteArray TKvPosPrinter::ComandoModoPaginaCheque()
{
    TKvConfigModoPagina& mp = ConfigModoPagina();
    QByteArray r = PosPrinter().Cmd.LigaModoPagina;
    mp.Esquerda = 0;
    mp.Topo = 0;
    mp.Largura = 540;
    mp.Altura = 858;
    mp.Direcao = dirBaixoParaTopo;
    mp.EspacoEntreLinhas = 0;
    return r + PosPrinter().ComandoConfiguraModoPagina();
}

QByteArray TKvPosPrinter::ComandoPosicionaTexto(QPoint APoint, const QString& AString)
{
    TKvPosPrinterClass& dialeto = PosPrinter();
    // The text passes through the tag decoder, so callers must escape plain data before it gets
    // here.
    return dialeto.ComandoPosicionaModoPagina(APoint) + CodificarEDecodificar(AString) + dialeto.Cmd.PuloDeLinha;
}

QByteArray TKvPosPrinter::TextoNaPosicaoCheque(const QString& AString, QPoint APos, QPoint ADimensao)
{
    return ComandoPosicionaTexto(PontosNoCheque(APos, ADimensao), AString);
}

void TKvPosPrinter::ImprimirCheque(int CodBanco, Currency AValor, const QDate& ADataEmissao, const QString& AFavorecido,
                                   const QString& ACidade, const QString& AComplemento, bool LerCMC7,
                                   int SegundosEspera)
{
    GravarLog(QStringLiteral("ImprimirCheque( %1 )")
                  .arg(QStringList{QString::number(CodBanco), FormatarNumero(AValor, 2, false),
                                   FormatarData(ADataEmissao), AFavorecido, ACidade, AComplemento,
                                   LerCMC7 ? QStringLiteral("LerCMC7") : QStringLiteral("NaoLerCMC7"),
                                   QString::number(SegundosEspera)}
                           .join(QStringLiteral(", "))),
              false, true);
    // Only a definite 0 refuses. On a port that cannot be read the answer is -1, and the cheque is
    // printed without that knowledge.
    if (TemCheque() == 0)
        throw EPosPrinterException(QStringLiteral("Sem Impressora de Cheques"));
    const bool lerMagnetica = LerCMC7 && PodeLerDaPorta() && TemMICR() == 1;
    // ImprimirCmd prints a filled buffer first, so pending receipt lines are dropped here to keep
    // them off the cheque.
    Buffer().Clear();
    ImprimirCmd(PosPrinter().ComandoCarregaCheque(lerMagnetica, SegundosEspera));

    if (lerMagnetica) {
        // Only the magnetic path waits here, since the line must be read before the layout is
        // chosen. Without it the fields follow the load command directly, and SegundosEspera is
        // left to that command.
        if (!AguardarCheque(agcImpressao))
            return;
        try {
            const int lido = BancoDoCMC7(LeituraCheque());
            if (lido > 0 && lido != CodBanco) {
                GravarLog(QStringLiteral("   Usando CodBanco %1, lido do CMC7").arg(lido), false, true);
                CodBanco = lido;
            }
        } catch (const std::exception&) {
            // a line that cannot be read leaves the bank the caller gave
        }
    }

    TKvPosCheques& cheques = PosCheques();
    // The layout found may belong to another bank, hence the comparison of CodBanco below; null
    // means there is no layout to use at all.
    const TKvPosCheque* pos = cheques.FindPosCheque(CodBanco, true);
    if (!pos)
        throw EPosPrinterException(QStringLiteral("Erro ao ler coordenadas do Banco: %1").arg(CodBanco));
    if (pos->CodBanco != CodBanco)
        GravarLog(QStringLiteral("   Banco %1 nao encontrado, usando Banco: %2").arg(CodBanco).arg(pos->CodBanco),
                  false, true);

    // payee, city and remarks are typed by people: they never form a tag
    const struct {
        // Tagged text by the time it is stored. Day and year are padded with zeros to two and four
        // digits: 5 March 2024 gives "05", "Março" and "2024".
        QString texto;
        QPoint pos;
    } campos[] = {
        {u'#' + FormatarNumero(AValor, 2, true) + u'#', pos->Valor},
        {u'#' + ValorPorExtenso(AValor) + u'#', pos->Extenso},
        {EscaparTags(AFavorecido), pos->Favorecido},
        {EscaparTags(ACidade), pos->Cidade},
        {QStringLiteral("%1").arg(ADataEmissao.day(), 2, 10, QLatin1Char('0')), pos->Dia},
        {NomeDoMes(ADataEmissao.month()), pos->Mes},
        {QStringLiteral("%1").arg(ADataEmissao.year(), 4, 10, QLatin1Char('0')), pos->Ano},
        {EscaparTags(AComplemento), pos->Complemento},
    };
    // Page mode and its region come first, because the field positions that follow are page-mode
    // positions.
    QByteArray cmd = ComandoModoPaginaCheque();
    for (const auto& c : campos)
        cmd += TextoNaPosicaoCheque(c.texto, c.pos, cheques.Dimensao);
    const TKvPosComandos& k = PosPrinter().Cmd;
    // Prints the composed page, leaves page mode so that later receipts print normally, then feeds
    // the form out. It all goes in one ImprimirCmd, as the tags are already decoded.
    ImprimirCmd(cmd + k.ImprimePagina + k.DesligaModoPagina + k.PuloDePagina);
}

void TKvPosPrinter::ImprimirTextoCheque(int X, int Y, const QString& AString, bool AguardaCheque, int SegundosEspera)
{
    GravarLog(QStringLiteral("ImprimirTextoCheque( %1, %2, %3 )").arg(X).arg(Y).arg(AString), false, true);
    if (TemCheque() == 0)
        throw EPosPrinterException(QStringLiteral("Sem Impressora de Cheques"));
    Buffer().Clear();
    ImprimirCmd(PosPrinter().ComandoCarregaCheque(false, SegundosEspera));
    // On a port that cannot be read the wait is skipped and the text is printed anyway, even with
    // AguardaCheque.
    if (AguardaCheque && PodeLerDaPorta() && !AguardarCheque(agcImpressao))
        return;
    TKvPosCheques& cheques = PosCheques();
    // the form's size comes from the layouts
    if (!cheques.Carregado())
        cheques.Load();
    const TKvPosComandos& k = PosPrinter().Cmd;
    ImprimirCmd(ComandoModoPaginaCheque() + TextoNaPosicaoCheque(AString, QPoint(X, Y), cheques.Dimensao)
                + k.ImprimePagina + k.DesligaModoPagina + k.PuloDePagina);
}

void TKvPosPrinter::LerCMC7(bool AguardaCheque, int SegundosEspera)
{
    GravarLog(QStringLiteral("LerCMC7"), false, true);
    if (!PodeLerDaPorta())
        throw EPosPrinterException(QStringLiteral("Leitura de Informações não disponível na porta: ")
                                   + NomeDoTipo(Device().DeviceType()));
    // Only a definite 0 refuses, whereas ImprimirCheque reads the line only on a definite 1.
    if (TemMICR() == 0)
        throw EPosPrinterException(QStringLiteral("Sem leitor MICR"));
    ImprimirCmd(PosPrinter().ComandoLerCMC7(SegundosEspera));
    // The result of the wait is not passed on; callers fetch the line with LeituraCheque.
    if (AguardaCheque)
        AguardarCheque(agcLerCMC7);
}

} // namespace kalvo
