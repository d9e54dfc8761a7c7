#include "app/ligacoes/Ligacoes.h"

#include "admin/telas/uCentralComputador.h"
#include "app/uPartida.h"
#include "catalogue/historico/uProdutoCardex.h"
#include "data/module/uDados.h"
#include "data/watchdog/uSentinelaConexao.h"
#include "fiscal/uCertificadoLocal.h"
#include "fiscal/uDmNFe.h"
#include "nfe_form/email/tela/uFrmEmail.h"
#include "nfe_form/tela/uFrmCadNFe.h"
#include "printing/sat/KvSATExtratoESCPOS.h"
#include "printing/sat/KvSATExtratoFortes.h"
#include "register/credit/uDevolucaoController.h"
#include "sat/modulo/uDMSat.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"
#include "shell/ufrmStatus.h"

#include <QApplication>

namespace kalvo::ligacoes {

void LigarNFe()
{
    // The e-mail of an authorised note: the shell's warning and the e-mail form, one per e-mail.
    LigacoesEmailNFe().MostrarAviso = [](const QString& titulo, const QString& texto) { MostrarAviso(titulo, texto); };
    LigacoesEmailNFe().AbrirEmail = [](const TEmailDaNota& email) { TFrmEmail::Executar(email, JanelaPrincipal()); };

    // The start-up's instances of the NF-e editor and of the e-mail form: made in their slots,
    // never shown from there (each opening makes its own).
    static std::unique_ptr<TfrmCadNFe> frmCadNFe;
    DefinirModuloDaPartida(
        QStringLiteral("TfrmCadNFe"),
        [] {
            if (!frmCadNFe && Dados)
                frmCadNFe = std::make_unique<TfrmCadNFe>(*Dados);
        },
        [] { frmCadNFe.reset(); });
    static std::unique_ptr<TFrmEmail> frmEmail;
    DefinirModuloDaPartida(
        QStringLiteral("TFrmEmail"),
        [] {
            if (!frmEmail)
                frmEmail = std::make_unique<TFrmEmail>();
        },
        [] { frmEmail.reset(); });

    // The fiscal data module: the shell's wait pop-up for the engine's status, its DANFCE among
    // the owners of document reports, and its certificate for the watchdog.
    TLigacoesNFe& nfe = LigacoesNFe();
    nfe.MostrarEspera = [](const QString& texto) {
        TfrmStatus* s = TfrmStatus::Compartilhado();
        s->ShowStatus(texto);
        s->raise();
    };
    nfe.EsconderEspera = [] {
        if (TfrmStatus* s = TfrmStatus::Compartilhado(); s->isVisible())
            s->CloseStatus();
    };
    nfe.ProcessarEventos = [] { QApplication::processEvents(); };
    // The dialogs of the NF-e operations (deleting an open note, voiding its number).
    TLigacoesDialogosNFe& dialogosNFe = LigacoesDialogosNFe();
    dialogosNFe.MostrarInfo = [](const QString& titulo, const QString& texto) { MostrarInfo(titulo, texto); };
    dialogosNFe.MostrarAviso = [](const QString& titulo, const QString& texto) { MostrarAviso(titulo, texto); };
    dialogosNFe.MostrarErro = [](const QString& titulo, const QString& texto, const QStringList& detalhes) {
        MostrarErro(titulo, texto, {.detalhes = detalhes});
    };
    dialogosNFe.Confirmar = [](const QString& titulo, const QString& texto) {
        return Confirmar(titulo, texto, {.sim = QStringLiteral("Sim"), .nao = QStringLiteral("Não")});
    };
    dialogosNFe.PedirJustificativa = [](const QString& titulo, const QString& destaque, const QString& pergunta,
                                        const QString& botaoOk, const QString& nota, int tamanhoMaximo,
                                        QString& valor) {
        return PedirTexto(titulo, pergunta, valor,
                          {.destaque = destaque,
                           .nota = nota,
                           .tamanhoMaximo = tamanhoMaximo,
                           .validar = ValidarJustificativaSefaz,
                           .botaoOk = botaoOk});
    };
    LigacoesCreditoDocumentos().Modulos = [] {
        std::vector<IDonoDeRelatorios*> donos;
        if (dmNFe)
            donos.push_back(dmNFe);
        return donos;
    };
    TSentinelaConexao::DefinirLeitorCertificado(&LeitorCertificadoSentinela);
}

void LigarSat()
{
    // The SAT data module after the fiscal one; "Testar o SAT" of this computer's page through it.
    // Its CF-e receipts come from the printing side: ESC/POS on its printer, or the graphic one.
    LigacoesSat().CriarExtratoESCPOS = [](TKvPosPrinter& p) -> std::unique_ptr<TKvSATExtratoClass> {
        auto e = std::make_unique<TKvSATExtratoESCPOS>();
        e->SetPosPrinter(&p);
        return e;
    };
    LigacoesSat().CriarExtratoFortes = [](const TAjustesExtratoGrafico& a) -> std::unique_ptr<TKvSATExtratoClass> {
        auto e = std::make_unique<TKvSATExtratoFortes>();
        e->EspacoFinal = a.EspacoFinal;
        e->LogoWidth = a.LogoWidth;
        e->LogoHeigth = a.LogoHeigth;
        return e;
    };
    DefinirModuloDaPartida(QStringLiteral("TDMSat"), &CriarDMSat, &LiberarDMSat);
    // The MF-e test payment's serial prompt and its answer.
    LigacoesSat().PedirTexto = [](const QString& titulo, const QString& pergunta, QString& valor) {
        return PedirTexto(titulo, pergunta, valor);
    };
    LigacoesSat().MostrarAviso = [](const QString& titulo, const QString& texto) { MostrarAviso(titulo, texto); };
    LigacoesCentralComputador().TesteSat = [] {
        CriarDMSat();
        const TTesteSat t = DMSat->TestarSat();
        return TRespostaTesteSat{t.Pronto, t.Resposta};
    };
}

void LigarNotasDoEstoque()
{
    // The product's movement history: its F6 reprints through the fiscal data module.
    LigacoesCardex().ImprimirNFe = [](const QString& xml, const QString& situacao, const QString& tipo) {
        if (!dmNFe)
            throw Exception(QStringLiteral("O módulo fiscal não está carregado."));
        dmNFe->ImprimirNFe(xml, situacao, tipo, Currency(), Currency(), Currency());
    };

    // The returns: an open note of return left by a reversal goes through the fiscal data module.
    LigacoesDevolucao().ExcluirNotaAberta = [](qint64 nota, int empresa, const QString& serie, int numero,
                                               const QDate& emissao) {
        if (!dmNFe)
            return TExclusaoNotaAberta::enMantidaAberta;
        return dmNFe->ExcluirNotaAberta(nota, empresa, serie, numero, emissao);
    };
}

} // namespace kalvo::ligacoes
