#include "app/ligacoes/Ligacoes.h"

#include "checkout/telas/uVendaPagar.h"
#include "data/module/uDados.h"
#include "data/services/uGanchosServicos.h"
#include "people/telas/uCarneReceber.h"
#include "people/udtmCBR.h"
#include "platform/db/ConsultaDados.h"
#include "shell/uDialogo.h"

#include <QDesktopServices>
#include <QUrl>

namespace kalvo::ligacoes {

void LigarBoletos()
{
    // The billing module's hooks, before any form exists: each finds the module at the call, and
    // answers for a missing module when it is not there (yet, or any more).
    TLigacoesServicos& boletos = LigacoesServicos();
    boletos.BaixarBoletosDaVenda = &AoBaixarBoletosDaVenda;
    boletos.BaixarBoletosDaOS = &AoBaixarBoletosDaOS;
    boletos.RegistroOnlineAtivo = &AoConsultarRegistroOnline;
    boletos.BaixarBoletoDoTitulo = &AoBaixarBoletoDoTitulo;
    boletos.RegistrarBoletosNovos = &AoRegistrarBoletosNovos;
    boletos.BaixarBoletosDaNFe = &AoBaixarBoletosDaFaturaNFe;
    boletos.BaixarBoletoDaParcelaNFe = &AoBaixarBoletoDaParcelaNFe;
    boletos.BaixarBoletosOnlineDaNFe = &AoBaixarBoletosOnlineDaNFe;
    boletos.ParcelasDaNFeEmRemessa = &AoListarParcelasDaNFeEmRemessa;
    boletos.EmitirBoletoDaParcelaNFe = &AoEmitirBoletoDaParcelaNFe;
    boletos.ImprimirBoletoDaParcelaNFe = &AoImprimirBoletoDaParcelaNFe;
    // The billing module's questions and warnings are the shell's; the files and links it opens
    // (checked by the module) go to the system's viewer or browser.
    TLigacoesCobranca& dialogosCobranca = LigacoesCobranca();
    dialogosCobranca.Escolher = [](const QString& titulo, const QString& texto, const QStringList& botoes,
                                   const QStringList& detalhes, const QString& nota, int padrao) {
        return Escolher(titulo, texto, botoes, {.detalhes = detalhes, .nota = nota, .padrao = padrao});
    };
    dialogosCobranca.Confirmar = [](const QString& titulo, const QString& texto, const QStringList& detalhes,
                                    const QString& nota, const QString& sim, const QString& nao, bool perigo) {
        return Confirmar(titulo, texto, {.detalhes = detalhes, .nota = nota, .sim = sim, .nao = nao, .perigo = perigo});
    };
    dialogosCobranca.MostrarAviso = [](const QString& titulo, const QString& texto, const QStringList& detalhes) {
        MostrarAviso(titulo, texto, {.detalhes = detalhes});
    };
    dialogosCobranca.MostrarErro = [](const QString& titulo, const QString& texto) { MostrarErro(titulo, texto); };
    dialogosCobranca.MostrarInfo = [](const QString& titulo, const QString& texto) { MostrarInfo(titulo, texto); };
    dialogosCobranca.Abrir = [](const QUrl& endereco) { return QDesktopServices::openUrl(endereco); };
    // F5 of the instalments screen, on the module found at the call.
    TLigacoesBoletoParcelas& parcelasBoleto = LigacoesBoletoParcelas();
    parcelasBoleto.PrepararEmissao = [](const QList<qint64>& titulos, const QString& modulo, QString& msg) {
        msg.clear();
        if (!dtmCBR) {
            msg = QString::fromUtf8(kBoletoNaoCarregado);
            return false;
        }
        return dtmCBR->PrepararEmissaoDosTitulos(titulos, modulo, msg);
    };
    parcelasBoleto.Imprimir = [] {
        if (dtmCBR)
            dtmCBR->ImprimirBoletos(dtmCBR->KvBoleto1());
    };
    parcelasBoleto.EnviarEmail = [](const QString& email, const QString& cliente) {
        if (dtmCBR)
            dtmCBR->EnviarEmal(email, cliente);
    };
    parcelasBoleto.Carne = [](qint64 venda, const QString& cartao, int forma, bool bobina) {
        db::ConsultaDados parcelas(Dados->Transacao());
        AbrirParcelasDoCarne(parcelas, venda, cartao, forma);
        VisualizarCarne(bobina ? TModeloCarne::Bobina : TModeloCarne::A4, parcelas, QString());
    };
}

} // namespace kalvo::ligacoes
