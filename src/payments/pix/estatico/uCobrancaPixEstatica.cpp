/*
 * Drives one static PIX charge from opening the window to the operator's decision. FormShow loads
 * the company row into the PIX component, has it build the code and fills FTela; the button
 * handlers then act on that state and call the window back. vCHAVECC is the gate they share: it is
 * set only after the code was written to its file and drawn, and confirm, copy and print return at
 * once while it is empty.
 */
#include "payments/pix/estatico/uCobrancaPixEstatica.h"

#include "base/Cp1252.h"
#include "base/Excecoes.h"
#include "base/Programa.h"
#include "data/module/uDados.h"
#include "payments/pix/dinamico/uQrCodePix.h"
#include "payments/pix/dinamico/uRegrasPixDinamico.h"
#include "payments/pix/dinamico/uRelQrCodePix.h"
#include "payments/pix/psp/KvPixCD.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "platform/report/CatalogoImpressoras.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kalvo {

namespace {

const QString kFalha = QStringLiteral("Falha");

// An open transaction is joined, so the reading sees its uncommitted changes; only without one is
// the shared read transaction ensured and used.
db::Transacao& Leitura()
{
    if (Dados->Transacao().ativa())
        return Dados->Transacao();
    Dados->GarantirTransacaoLeitura();
    return Dados->TransacaoLeitura();
}

// The CNPJ of the company the data module has loaded.
QString CnpjDaEmpresaCarregada()
{
    db::ConsultaDados& empresa = Dados->qryEmpresa();
    if (!empresa.ativo())
        empresa.abrir();
    return empresa.vazio() ? QString() : empresa.campo(QStringLiteral("CNPJ")).comoTexto();
}

// The component's refusal is one line per missing thing, each ended by a line break.
QString TextoDaRecusa(const std::exception& e)
{
    return MensagemDaExcecao(e).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed();
}

} // namespace

TCobrancaPixEstatica::TCobrancaPixEstatica(IJanelaPixEstatico& janela)
    : FJanela(janela),
      FPixCD(std::make_unique<pix::TKvPixCD>()),
      FDirQrCodePNG(PastaDoPrograma() + QStringLiteral("img/QrCode.png"))
{
    FPixCD->Nome = QStringLiteral("KvPixCD1");
}

TCobrancaPixEstatica::~TCobrancaPixEstatica() = default;

QString TCobrancaPixEstatica::ArquivoPixGerado() const
{
    return PastaDoPrograma() + QStringLiteral("logs/pixgerado.txt");
}

bool TCobrancaPixEstatica::ConfigurarPix()
{
    // Cleared before the query, so a missing row cannot leave an earlier company's data for the
    // printout.
    vEMPRESA.clear();
    vRAZAO.clear();
    vCNPJ.clear();
    vCOD_PIX.clear();
    db::Consulta q(Leitura(), QStringLiteral("select first 1 CNPJ, RAZAO, CHAVE_PIX, API_PIX_AMBIENTE, CIDADE, UF, "
                                             "CEP from EMPRESA where CNPJ = :CNPJ"));
    q.param(QStringLiteral("CNPJ"), CnpjDaEmpresaCarregada());
    q.executar();
    if (q.vazia()) {
        FJanela.Erro(kFalha, QStringLiteral("Erro na configuração do pix!"));
        return false;
    }
    // Trimmed so that a column of blanks counts as empty, which the environment test below relies
    // on.
    const auto texto = [&q](const char* coluna) { return q.campo(QString::fromLatin1(coluna)).comoTexto().trimmed(); };
    // EMPRESA and RAZAO of the printout both show the RAZAO column here.
    vEMPRESA = vRAZAO = texto("RAZAO");
    vCNPJ = texto("CNPJ");
    vCOD_PIX = texto("CHAVE_PIX");
    // The log first: a refusal of the receiver's data below is written there too.
    const QString logs = PastaDoPrograma() + QStringLiteral("logs");
    QDir().mkpath(logs);
    FPixCD->ArqLOG = logs + QStringLiteral("/logpix.txt");
    FPixCD->TimeOut = 30000;
    FPixCD->Proxy().Clear();
    const QString ambiente = texto("API_PIX_AMBIENTE");
    // Empty or "0" means production; any other text, such as "1", selects the test environment.
    FPixCD->Ambiente = ambiente.isEmpty() || ambiente == u"0" ? pix::ambProducao : pix::ambTeste;
    pix::TKvPixRecebedor& r = FPixCD->Recebedor();
    r.SetNome(vRAZAO);
    r.SetCEP(texto("CEP"));
    r.SetCidade(texto("CIDADE"));
    r.SetUF(texto("UF"));
    return true;
}

void TCobrancaPixEstatica::FormShow()
{
    // A blank screen and an empty vCHAVECC first: the early returns below then leave the buttons
    // off and no code from an earlier show.
    FTela = TTelaPixEstatico{};
    vCHAVECC.clear();
    FTela.lblValor = pix::MoedaPix(rValorTotalPix);
    FTela.lblVenda = nVenda;
    vVALOR = rValorTotalPix;
    QString brcode;
    try {
        // Must come before the code is built, since it fills vCOD_PIX and the receiver's data.
        ConfigurarPix();
        // The key goes to the component as it is: one of no kind is refused with the rest.
        brcode = FPixCD->GerarQRCodeEstatico(vCOD_PIX, rValorTotalPix, nVenda, iCodVenda);
        // Reached only with a code built, so a refusal leaves the previous file alone. A file that
        // cannot be opened or written is shown like a refusal, with no code on screen.
        QFile::remove(ArquivoPixGerado());
        QFile f(ArquivoPixGerado());
        if (!f.open(QIODevice::WriteOnly) || f.write(ParaCp1252(brcode + QStringLiteral("\r\n"))) < 0)
            throw Exception(QStringLiteral("Não foi possível gravar %1.").arg(ArquivoPixGerado()));
    } catch (const std::exception& e) {
        FJanela.Atualizar();
        FJanela.Erro(kFalha, TextoDaRecusa(e));
        return;
    }
    try {
        // Drawn before vCHAVECC is set: a picture that fails leaves nothing to confirm, although
        // the file already holds the code.
        FTela.imgQR = ImagemQrCodePix(brcode);
    } catch (const std::exception& e) {
        FJanela.Atualizar();
        FJanela.Erro(kFalha, QStringLiteral("Falha ao carregar QrCode: \n") + MensagemDaExcecao(e));
        return;
    }
    FTela.edtFluxoCopiaECola = brcode;
    vCHAVECC = brcode;
    FTela.btnSaprovado = FTela.btnImprimeQR = FTela.btnFluxoCopiaECola = true;
    try {
        SalvarQrCodePng(FTela.imgQR, FDirQrCodePNG);
    } catch (const std::exception& e) {
        // The code is on screen; only the printout goes without its picture.
        FPixCD->RegistrarLog(QStringLiteral("Salvar QrCode.png: ") + MensagemDaExcecao(e));
    }
    FJanela.Atualizar();
}

void TCobrancaPixEstatica::btnSaprovadoClick()
{
    // Guards the handler itself, because Enter leads here as well as the button.
    if (vCHAVECC.isEmpty())
        return;
    // Set before Fechar, which takes bAprovado as final.
    bAprovado = true;
    FJanela.Fechar();
}

void TCobrancaPixEstatica::btnNaprovadoClick()
{
    // No test of vCHAVECC: the operator must be able to leave when the code was refused.
    bAprovado = false;
    FJanela.Fechar();
}

void TCobrancaPixEstatica::btnFluxoCopiaEColaClick()
{
    if (vCHAVECC.isEmpty())
        return;
    FJanela.Copiar(FTela.edtFluxoCopiaECola);
    FJanela.Aviso(QStringLiteral("Atenção"), QStringLiteral("Chave copiada para a area de transferencia."));
}

TDadosQrCodePix TCobrancaPixEstatica::DadosDoRelatorio() const
{
    TDadosQrCodePix dados;
    dados.Empresa = vEMPRESA;
    dados.Razao = vRAZAO;
    dados.Cnpj = vCNPJ;
    dados.TxId = vCOD_PIX; // this window's code is the company's key
    dados.BRCode = vCHAVECC;
    // The copy FormShow took, so the printed amount is the one on screen even if rValorTotalPix
    // changes later.
    dados.Valor = vVALOR;
    dados.ArquivoPng = FDirQrCodePNG;
    return dados;
}

std::optional<QString> TCobrancaPixEstatica::frxReportGetValue(const QString& nome) const
{
    return ValorDoRelQrCodePix(DadosDoRelatorio(), nome);
}

void TCobrancaPixEstatica::btnImprimeQRClick()
{
    if (vCHAVECC.isEmpty())
        return;
    // Off and redrawn before the printing starts. The catch does not return, so the button comes
    // back after a failure too.
    FTela.btnImprimeQR = false;
    FJanela.Atualizar();
    try {
        // Held here as a shared_ptr so that the catalogue lives through the whole call, whichever
        // source it came from.
        const std::shared_ptr<ICatalogoImpressoras> catalogo = Impressoras ? Impressoras : CatalogoDoSistema();
        const TImpressaoQrCodePix r = ImprimirRelQrCodePix(DadosDoRelatorio(), *catalogo);
        // With a preview nothing was printed yet and the window takes over; otherwise the call
        // above has already printed.
        if (r.Previa)
            FJanela.Previa(r.Relatorio, r.Impressora);
    } catch (const std::exception& e) {
        FPixCD->RegistrarLog(QStringLiteral("ImprimirQR: ") + MensagemDaExcecao(e));
        FJanela.Aviso(QStringLiteral("Atenção"), MensagemDaExcecao(e));
    }
    FTela.btnImprimeQR = true;
    FJanela.Atualizar();
}

} // namespace kalvo
