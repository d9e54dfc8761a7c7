/*
 * Collects a PIX total through one or more charges, writing what to show into FTela and asking the
 * window to redraw through FJanela. FormShow works out what is owed, GerarCobranca creates a
 * charge and starts the timer, and tmrPollTimer counts down and queries the provider until the
 * charge is paid, removed or expired. A non-empty FTxId marks a charge as open, and LimparCobranca
 * is what ends it. FCodigoPixTab ties the open charge to its row in table PIX. FormShow must run
 * first, because it sets the FValorRestante that typed values are checked against.
 */
#include "payments/pix/dinamico/uCobrancaPixDinamica.h"

#include "base/Excecoes.h"
#include "base/Programa.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "payments/pix/dinamico/uQrCodePix.h"
#include "payments/pix/dinamico/uRegrasPixDinamico.h"
#include "payments/pix/dinamico/uRelQrCodePix.h"
#include "payments/pix/uDmPix.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ErroBanco.h"
#include "platform/report/CatalogoImpressoras.h"
#include "printing/service/udmImpressao.h"

#include <QFile>

namespace kalvo {

using pix::MoedaPix;
using pix::ValorDoCampoPix;

namespace {

const QString kFechamento = QStringLiteral("Fechamento");
// Written to the row when the provider accepts a removal asked for by FormCloseQuery.
const QString kRemovidaPeloRecebedor = QStringLiteral("REMOVIDA_PELO_USUARIO_RECEBEDOR");
// A code drawn while another terminal took the same one: drawn again, a few times at most.
constexpr int kSorteiosDoCodigo = 3;

// Reads go through the write transaction while one is active, so they see its uncommitted rows;
// otherwise the read transaction is made sure of first.
db::Transacao& Leitura()
{
    if (Dados->Transacao().ativa())
        return Dados->Transacao();
    Dados->GarantirTransacaoLeitura();
    return Dados->TransacaoLeitura();
}

// Matched by prefix, so every status beginning with REMOVIDA ends a charge the same way, whoever
// removed it.
bool Removida(const QString& status)
{
    return status.startsWith(QLatin1String("REMOVIDA"));
}

} // namespace

// Both arguments are kept as references and must outlive this object. The picture path is fixed,
// so each new charge overwrites the previous picture.
TCobrancaPixDinamica::TCobrancaPixDinamica(TDmPix& pix, IJanelaPixDinamico& janela)
    : FPix(pix), FJanela(janela), FDirQrCodePNG(PastaDoPrograma() + QStringLiteral("img/QrCode.png"))
{
    FTela.lblStatus = QStringLiteral("Informe o valor e gere o QR Code (F2).");
}

TCobrancaPixDinamica::~TCobrancaPixDinamica() = default;

void TCobrancaPixDinamica::FormShow()
{
    FTela.lblPSP = FPix.NomePSP(iBanco);
    // A window opened again after a partial payment asks only for what is still owed.
    FValorRestante = rValorTotalPix - (bModoOS ? Currency() : PagoNaVenda());
    if (FValorRestante <= Currency()) {
        bAprovado = true;
        // The newest concluded row supplies the reference: its E2EID, or its TXID when nullif has
        // turned a blank E2EID into null.
        db::Consulta q(Leitura(), QStringLiteral("select first 1 coalesce(nullif(trim(E2EID), ''), TXID) from PIX "
                                                 "where FK_VENDA = :V and STATUS = 'CONCLUIDA' order by CODIGO desc"));
        q.param(QStringLiteral("V"), iCodVenda);
        q.executar();
        // Stays empty when the sale has no concluded row, as when the total was zero from the
        // start.
        sRefPagamento = q.vazia() ? QString() : q.campo(0).comoTexto().trimmed();
        FJanela.Fechar();
        return;
    }
    try {
        FPix.ConfigurarPSP(iBanco);
    } catch (const std::exception& e) {
        FJanela.Erro(QStringLiteral("PIX"), QStringLiteral("Falha na configuracao do PIX: \n") + MensagemDaExcecao(e));
        // Closing with bAprovado false tells the caller that nothing was approved in this window.
        bAprovado = false;
        FJanela.Fechar();
        return;
    }
    AtualizarTotais();
    FTela.edtValor = ValorDoCampoPix(FValorRestante);
    FocarValor();
    FJanela.Atualizar();
}

void TCobrancaPixDinamica::AtualizarTotais()
{
    FTela.lblTotal = MoedaPix(rValorTotalPix);
    FTela.lblRestante = MoedaPix(FValorRestante);
}

void TCobrancaPixDinamica::FocarValor()
{
    // A counter rather than a flag: two requests in a row still change the value, and nobody has
    // to reset it.
    ++FTela.focosNoValor;
}

void TCobrancaPixDinamica::GerarCobranca(const QString& texto)
{
    // One charge at a time: FTxId, FValorAtual and FCodigoPixTab hold a single charge, and a
    // second one would orphan the first.
    if (TemCobranca()) {
        FJanela.Aviso(QStringLiteral("Atenção"), QStringLiteral("Ja existe um QR Code aguardando pagamento."));
        return;
    }
    Currency valor;
    // `valor` is filled only when there is no refusal, so it must not be used before this test.
    if (const auto recusa = pix::RecusaDoValor(texto, FValorRestante, valor)) {
        FJanela.Aviso(recusa->titulo, recusa->texto);
        FocarValor();
        FJanela.Atualizar();
        return;
    }
    FTela.btnGerar = false;
    FTela.lblStatus = QStringLiteral("Gerando cobranca PIX...");
    FJanela.Atualizar();
    // "Gerar" comes back on every way out, an exception included.
    struct Reabilitar {
        TCobrancaPixDinamica& c;
        ~Reabilitar()
        {
            c.FTela.btnGerar = true;
            c.FJanela.Atualizar();
        }
    } reabilitar{*this};

    QString txid, brcode, erro;
    // On failure FTxId is still empty and the timer still off, so the operator can simply try
    // again.
    if (!FPix.CriarCobranca(valor, sDescricao, sNome, sDoc, txid, brcode, erro)) {
        FTela.lblStatus = QStringLiteral("Falha ao gerar a cobranca.");
        FPix.GravarLogPix(QStringLiteral("CriarCobranca: ") + erro);
        FJanela.Atualizar();
        FJanela.Erro(QStringLiteral("Falha ao gerar PIX"), erro);
        return;
    }
    // Set before RegistrarCobrancaGerada, which takes the row's TXID and value from these fields.
    FTxId = txid;
    FBRCode = brcode;
    FValorAtual = valor;
    // Puts the accepted value back in its normal form: a typed "1.3" becomes "1,30".
    FTela.edtValor = ValorDoCampoPix(valor);
    // A picture failure is only logged: the charge already exists at the provider and can still be
    // paid with the copy-and-paste text set below.
    try {
        FTela.imgQR = ImagemQrCodePix(brcode);
        SalvarQrCodePng(FTela.imgQR, FDirQrCodePNG);
    } catch (const std::exception& e) {
        FPix.GravarLogPix(QStringLiteral("Salvar QrCode.png: ") + MensagemDaExcecao(e));
    }
    FTela.memCopiaCola = brcode;
    RegistrarCobrancaGerada();
    // The countdown starts at the provider's expiry in seconds and loses one per tick; the bar's
    // maximum is set to the same number so that it starts full.
    FSegRestantes = FPix.ExpiracaoSeg();
    FTela.pbMaximo = FSegRestantes;
    FTela.pbPosicao = FSegRestantes;
    FTickConsulta = 0;
    FTela.lblStatus = QStringLiteral("Aguardando pagamento... (ATIVA)");
    FTela.btnImprimirQR = true;
    // No Atualizar is needed here: the destructor of `reabilitar` runs on return and shows these
    // fields along with the button.
    FTela.tmrPoll = true;
}

// Each tick takes one second off, and every third one queries the provider. The tick that reaches
// zero makes a last query and then always ends the charge, as paid, removed or expired.
void TCobrancaPixDinamica::tmrPollTimer()
{
    if (!TemCobranca()) {
        FTela.tmrPoll = false;
        FJanela.Atualizar();
        return;
    }
    // A tick that arrives during a query leaves before the countdown, so queries do not nest and
    // that tick is not counted.
    if (FConsultando)
        return;
    // Holds FConsultando true for one scope and lowers it even when the query throws; a flag left
    // up would block every later tick.
    struct Consulta {
        bool& c;
        explicit Consulta(bool& x) : c(x) { c = true; }
        ~Consulta() { c = false; }
    };
    QString status, e2eid, erro;
    --FSegRestantes;
    if (FSegRestantes <= 0) {
        // Asked once more before giving up: a payment in the last seconds is not lost.
        bool respondeu = false;
        {
            Consulta c(FConsultando);
            respondeu = FPix.ConsultarCobranca(FTxId, status, e2eid, erro);
        }
        if (!respondeu)
            FPix.GravarLogPix(QStringLiteral("ConsultarCobranca: ") + erro);
        if (respondeu && status == u"CONCLUIDA") {
            PagamentoConfirmado(e2eid, false);
        } else if (respondeu && Removida(status)) {
            // The row is updated before LimparCobranca, which zeroes FCodigoPixTab and would turn
            // the update into a no-op.
            AtualizarStatusPixTab(status);
            LimparCobranca(QStringLiteral("Cobranca removida pelo PSP/recebedor. Gere um novo QR Code (F2)."));
        } else {
            AtualizarStatusPixTab(QStringLiteral("EXPIRADA"));
            LimparCobranca(QStringLiteral("TEMPO EXPIRADO. Gere um novo QR Code (F2)."));
        }
        FJanela.Atualizar();
        return;
    }
    FTela.pbPosicao = FSegRestantes;
    // From 300 seconds, the ticks at 299 and 298 only move the bar and the one at 297 queries; the
    // next query comes at 294.
    if (++FTickConsulta < 3) {
        FJanela.Atualizar();
        return;
    }
    FTickConsulta = 0;
    bool respondeu = false;
    {
        Consulta c(FConsultando);
        respondeu = FPix.ConsultarCobranca(FTxId, status, e2eid, erro);
    }
    // A failed query does not end the charge: the timer keeps running and the next try comes three
    // ticks later.
    if (!respondeu) {
        FTela.lblStatus = QStringLiteral("Aguardando pagamento... (consulta falhou)");
        FPix.GravarLogPix(QStringLiteral("ConsultarCobranca: ") + erro);
    } else if (status == u"CONCLUIDA") {
        PagamentoConfirmado(e2eid, false);
    } else if (Removida(status)) {
        AtualizarStatusPixTab(status);
        LimparCobranca(QStringLiteral("Cobranca removida pelo PSP/recebedor. Gere um novo QR Code (F2)."));
    } else {
        // Any other status is shown as received, and polling goes on.
        FTela.lblStatus = QStringLiteral("Aguardando pagamento... (%1)").arg(status);
    }
    FJanela.Atualizar();
}

// Recording, the receipt and the notice all read FTxId or FValorAtual, so they must come before
// LimparCobranca empties them.
void TCobrancaPixDinamica::PagamentoConfirmado(const QString& AE2EId, bool fechando)
{
    // Stopped first: a tick arriving during printing or the notice would still find FTxId set and
    // could confirm the same charge twice.
    FTela.tmrPoll = false;
    FJanela.Atualizar();
    RegistrarPagamento(AE2EId);
    // Paying 40,00 of 100,00 leaves 60,00, which is then proposed in the value field; paying all
    // of it leaves zero and approves the total.
    FValorRestante -= FValorAtual;
    AtualizarTotais();
    ImprimirComprovante(AE2EId);
    FJanela.Aviso(QStringLiteral("Atenção"),
                  QStringLiteral("PAGAMENTO PIX DE %1 CONFIRMADO!").arg(MoedaPix(FValorAtual)));
    if (FValorRestante <= Currency()) {
        bAprovado = true;
        LimparCobranca(QString());
        // When FormCloseQuery is the caller the window is already closing, so it is not asked to
        // close again.
        if (!fechando)
            FJanela.Fechar();
        return;
    }
    LimparCobranca(QStringLiteral("Pagamento parcial confirmado. Gere o restante (F2)."));
    FTela.edtValor = ValorDoCampoPix(FValorRestante);
    FocarValor();
}

// Returns to the state without a charge. It touches neither the provider nor table PIX, so callers
// settle both beforehand.
void TCobrancaPixDinamica::LimparCobranca(const QString& AMensagem)
{
    FTela.tmrPoll = false;
    FTxId.clear();
    FBRCode.clear();
    FValorAtual = Currency();
    FCodigoPixTab = 0;
    FTela.memCopiaCola.clear();
    FTela.imgQR = QImage();
    FTela.pbPosicao = 0;
    FTela.btnImprimirQR = false;
    RemoverArquivoPng();
    // An empty message brings back the opening prompt.
    FTela.lblStatus = AMensagem.isEmpty() ? QStringLiteral("Informe o valor e gere o QR Code (F2).") : AMensagem;
    FJanela.Atualizar();
}

void TCobrancaPixDinamica::RemoverArquivoPng()
{
    if (QFile::exists(FDirQrCodePNG))
        QFile::remove(FDirQrCodePNG);
}

qint64 TCobrancaPixDinamica::PagamentoPixDaVenda() const
{
    if (bModoOS)
        return 0;
    // The lowest CODIGO wins. A line whose payment form is not found still counts, because
    // coalesce reads the missing card flags as 'N'.
    return db::LerValor(
               Leitura(),
               QStringLiteral("select first 1 vfpg.CODIGO from VENDAS_FPG vfpg left join FORMA_PAGAMENTO fpg "
                              "on fpg.CODIGO = vfpg.ID_FORMA where vfpg.VENDAS_MASTER = :V and vfpg.TIPO = 'I' "
                              "and vfpg.VALOR > 0 and coalesce(fpg.USA_TEF, 'N') <> 'S' "
                              "and coalesce(fpg.USA_SUPERTEF, 'N') <> 'S' order by vfpg.CODIGO"),
               [this](db::Consulta& q) { q.param(QStringLiteral("V"), iCodVenda); })
        .comoInteiro();
}

Currency TCobrancaPixDinamica::PagoNaVenda() const
{
    // The sum over no rows is null in SQL, so coalesce turns a sale without concluded charges into
    // zero.
    return db::LerValor(
               Leitura(),
               QStringLiteral("select coalesce(sum(VALOR), 0) from PIX where FK_VENDA = :V and STATUS = 'CONCLUIDA'"),
               [this](db::Consulta& q) { q.param(QStringLiteral("V"), iCodVenda); })
        .comoMoeda();
}

// Writes the current charge, from FTxId and FValorAtual, as a new row and returns its CODIGO; a
// failed insert is logged and gives 0. A row inserted as CONCLUIDA also gets its E2EID and payment
// time.
qint64 TCobrancaPixDinamica::InserirLinhaPix(const QString& rotina, const QString& status, const QString& e2eid)
{
    const bool pago = status == u"CONCLUIDA";
    const qint64 fpg = PagamentoPixDaVenda();
    // Left only by a return. A duplicate code on the first or second draw tries again; on the
    // third it is treated like any other error.
    for (int sorteio = 1;; ++sorteio) {
        qint64 codigo = 0;
        try {
            // The number is drawn inside the same atomic write as the insert. `codigo` lives
            // outside the lambda so that the catch can log the number that clashed.
            Dados->GravarAtomico(QStringLiteral("PIX txid %1").arg(FTxId), [&] {
                codigo = Dados->Numerador(QStringLiteral("PIX"), QStringLiteral("CODIGO"));
                db::Consulta q(
                    Dados->Transacao(),
                    QStringLiteral("insert into PIX (CODIGO, FK_VENDA, FK_VENDA_FPG, ID_PIX, TXID, E2EID, STATUS, "
                                   "PSP, VALOR, DATAHORA, DATAHORA_PAGO) values (:CODIGO, :VENDA, :FPG, :ID, "
                                   ":TXID, :E2E, :STATUS, :PSP, :VALOR, :DATAHORA, :PAGO)"));
                q.param(QStringLiteral("CODIGO"), codigo);
                // A service order is stored under sale 0, so its number cannot be taken for a
                // sale's by the queries on FK_VENDA.
                q.param(QStringLiteral("VENDA"), bModoOS ? qint64(0) : iCodVenda);
                q.param(QStringLiteral("FPG"), fpg);
                q.param(QStringLiteral("ID"), FTxId.left(80));
                q.param(QStringLiteral("TXID"), FTxId.left(40));
                // An invalid QVariant binds null, so an unpaid row carries no E2EID, and likewise
                // no payment time below.
                if (pago)
                    q.param(QStringLiteral("E2E"), e2eid.left(40));
                else
                    q.param(QStringLiteral("E2E"), QVariant());
                q.param(QStringLiteral("STATUS"), status);
                q.param(QStringLiteral("PSP"), FPix.NomePSP(iBanco).left(30));
                q.paramMoeda(QStringLiteral("VALOR"), FValorAtual);
                q.param(QStringLiteral("DATAHORA"), QDateTime::currentDateTime());
                if (pago)
                    q.param(QStringLiteral("PAGO"), QDateTime::currentDateTime());
                else
                    q.param(QStringLiteral("PAGO"), QVariant());
                q.executar();
            });
            return codigo;
        } catch (const std::exception& e) {
            if (sorteio < kSorteiosDoCodigo && db::EhErroDoTipo(e, db::TipoErroBanco::ViolacaoUnica)) {
                FPix.GravarLogPix(QStringLiteral("%1: codigo %2 ja usado, novo numero").arg(rotina).arg(codigo));
                continue;
            }
            FPix.GravarLogPix(rotina + QStringLiteral(": ") + MensagemDaExcecao(e));
            // Logged a second time in the operation log with the txid, since the charge exists at
            // the provider without a row here.
            LogErro(kFechamento, QStringLiteral("cobranca PIX nao registrada na tabela PIX"),
                    QStringLiteral("txid %1 | %2: %3").arg(FTxId, NomeDaClasse(e), MensagemDaExcecao(e)));
            return 0;
        }
    }
}

void TCobrancaPixDinamica::RegistrarCobrancaGerada()
{
    // 0 on failure: no later status change may touch a row of another charge.
    FCodigoPixTab = InserirLinhaPix(QStringLiteral("RegistrarCobrancaGerada"), QStringLiteral("ATIVA"), QString());
}

void TCobrancaPixDinamica::AtualizarStatusPixTab(const QString& AStatus)
{
    // Without a row of its own the charge has nothing to update.
    if (FCodigoPixTab <= 0)
        return;
    try {
        Dados->GravarAtomico(QStringLiteral("PIX %1 %2").arg(FCodigoPixTab).arg(AStatus), [&] {
            db::Consulta q(Dados->Transacao(), QStringLiteral("update PIX set STATUS = :S where CODIGO = :C"));
            q.param(QStringLiteral("S"), AStatus.left(40));
            q.param(QStringLiteral("C"), FCodigoPixTab);
            q.executar();
        });
    } catch (const std::exception& e) {
        // A failed status write is logged and not passed on, so the caller still goes on to clear
        // the charge.
        FPix.GravarLogPix(QStringLiteral("AtualizarStatusPixTab: ") + MensagemDaExcecao(e));
    }
}

// Makes two independent writes, the PIX row and the sale's payment lines, each with its own catch,
// so a failure in the first does not prevent the second.
void TCobrancaPixDinamica::RegistrarPagamento(const QString& AE2EId)
{
    // Set before any write, so the caller has the reference even if the database fails. The TXID
    // stands in when no E2E id came.
    sRefPagamento = AE2EId.isEmpty() ? FTxId : AE2EId;
    try {
        if (FCodigoPixTab > 0) {
            Dados->GravarAtomico(QStringLiteral("PIX %1 pago").arg(FCodigoPixTab), [&] {
                db::Consulta q(Dados->Transacao(), QStringLiteral("update PIX set STATUS = 'CONCLUIDA', E2EID = :E, "
                                                                  "DATAHORA_PAGO = :D where CODIGO = :C"));
                q.param(QStringLiteral("E"), AE2EId.left(40));
                q.param(QStringLiteral("D"), QDateTime::currentDateTime());
                q.param(QStringLiteral("C"), FCodigoPixTab);
                q.executar();
            });
        } else {
            // The charge's row could not be written when it was made: the paid one is, so the
            // refund offer and the fiscal note find it.
            FCodigoPixTab = InserirLinhaPix(QStringLiteral("RegistrarPagamento"), QStringLiteral("CONCLUIDA"), AE2EId);
        }
    } catch (const std::exception& e) {
        FPix.GravarLogPix(QStringLiteral("RegistrarPagamento: ") + MensagemDaExcecao(e));
    }
    // In this mode iCodVenda is the service order's number and must not be matched against a
    // sale's payment lines.
    if (bModoOS)
        return;
    try {
        Dados->GravarAtomico(QStringLiteral("PIX da venda %1").arg(iCodVenda), [&] {
            // Only lines still without a reference are filled, so with charges of 40,00 and 60,00
            // the first one's reference stays. Card-solution lines are left out, as in
            // PagamentoPixDaVenda.
            db::Consulta q(
                Dados->Transacao(),
                QStringLiteral("update VENDAS_FPG vfpg set vfpg.CODIGOPAGAMENTOPIX = :R "
                               "where vfpg.VENDAS_MASTER = :V and vfpg.TIPO = 'I' "
                               "and coalesce(vfpg.CODIGOPAGAMENTOPIX, '') = '' and not exists (select 1 from "
                               "FORMA_PAGAMENTO fpg where fpg.CODIGO = vfpg.ID_FORMA and "
                               "(coalesce(fpg.USA_TEF, 'N') = 'S' or coalesce(fpg.USA_SUPERTEF, 'N') = 'S'))"));
            q.param(QStringLiteral("R"), sRefPagamento);
            q.param(QStringLiteral("V"), iCodVenda);
            q.executar();
        });
    } catch (const std::exception& e) {
        FPix.GravarLogPix(QStringLiteral("RegistrarPagamento: ") + MensagemDaExcecao(e));
    }
}

// Runs after the payment is recorded, so every failure, a missing print service included, ends in
// the log and the confirmation continues.
void TCobrancaPixDinamica::ImprimirComprovante(const QString& AE2EId)
{
    try {
        if (!DMImpressao)
            throw Exception(QStringLiteral("servico de impressao ausente"));
        pix::TComprovantePix c;
        c.Fantasia = FPix.LerCampoEmpresa(QStringLiteral("FANTASIA"));
        c.Razao = FPix.LerCampoEmpresa(QStringLiteral("RAZAO"));
        c.Cnpj = FPix.LerCampoEmpresa(QStringLiteral("CNPJ"));
        c.Psp = FPix.NomePSP(iBanco);
        c.TxId = FTxId;
        c.E2EId = AE2EId;
        c.Codigo = iCodVenda;
        c.ModoOS = bModoOS;
        c.Valor = FValorAtual;
        c.Quando = QDateTime::currentDateTime();
        DMImpressao->ImprimeTexto(pix::LinhasDoComprovantePix(c));
    } catch (const std::exception& e) {
        FPix.GravarLogPix(QStringLiteral("ImprimirComprovante: ") + MensagemDaExcecao(e));
    }
}

void TCobrancaPixDinamica::btnCopiarClick()
{
    if (FTela.memCopiaCola.trimmed().isEmpty())
        return;
    FJanela.Copiar(FTela.memCopiaCola);
    FJanela.Aviso(QStringLiteral("Atenção"), QStringLiteral("Chave copiada para a area de transferencia."));
}

void TCobrancaPixDinamica::btnImprimirQRClick()
{
    if (!TemCobranca())
        return;
    // Off while the report is prepared, so a second click does not print it twice.
    FTela.btnImprimirQR = false;
    FJanela.Atualizar();
    try {
        TDadosQrCodePix dados;
        dados.Empresa = FPix.LerCampoEmpresa(QStringLiteral("FANTASIA"));
        dados.Razao = FPix.LerCampoEmpresa(QStringLiteral("RAZAO"));
        dados.Cnpj = FPix.LerCampoEmpresa(QStringLiteral("CNPJ"));
        dados.TxId = FTxId;
        dados.BRCode = FBRCode;
        dados.Valor = FValorAtual;
        dados.ArquivoPng = FDirQrCodePNG;
        // The local shared_ptr keeps the catalogue alive for the whole print call, whichever
        // source it came from.
        const std::shared_ptr<ICatalogoImpressoras> catalogo = Impressoras ? Impressoras : CatalogoDoSistema();
        const TImpressaoQrCodePix r = ImprimirRelQrCodePix(dados, *catalogo);
        // With a preview nothing has been printed yet; the window receives the prepared report and
        // the printer's name.
        if (r.Previa)
            FJanela.Previa(r.Relatorio, r.Impressora);
    } catch (const std::exception& e) {
        FPix.GravarLogPix(QStringLiteral("ImprimirQR: ") + MensagemDaExcecao(e));
        FJanela.Aviso(QStringLiteral("Atenção"), MensagemDaExcecao(e));
    }
    // Read again instead of set to true, since the charge may have ended while the preview was
    // open.
    FTela.btnImprimirQR = TemCobranca();
    FJanela.Atualizar();
}

bool TCobrancaPixDinamica::FormCloseQuery()
{
    // Nothing to ask without an open charge, or once the total is approved.
    if (!TemCobranca() || bAprovado)
        return true;
    if (!FJanela.Confirmar(QStringLiteral("Confirmação"),
                           QStringLiteral("Existe um QR Code aguardando pagamento.\nCancelar mesmo assim?")))
        return false;
    // Stopped before the last query, so no tick works on the charge while it is being settled.
    FTela.tmrPoll = false;
    FJanela.Atualizar();
    // Asked once more: paid is recorded as usual; otherwise the charge stops being payable.
    QString status, e2eid, erro;
    bool respondeu = false;
    {
        FConsultando = true;
        respondeu = FPix.ConsultarCobranca(FTxId, status, e2eid, erro);
        FConsultando = false;
    }
    if (!respondeu)
        FPix.GravarLogPix(QStringLiteral("ConsultarCobranca: ") + erro);
    if (respondeu && status == u"CONCLUIDA") {
        // `true` keeps PagamentoConfirmado from calling Fechar; returning true below is what lets
        // the window close.
        PagamentoConfirmado(e2eid, true);
        return true;
    }
    if (respondeu && Removida(status)) {
        AtualizarStatusPixTab(status);
    } else if (FPix.RemoverCobranca(FTxId, erro)) {
        // Marked as removed only after the provider accepted it. If it refuses, the row keeps its
        // status and both logs receive the error.
        AtualizarStatusPixTab(kRemovidaPeloRecebedor);
    } else {
        FPix.GravarLogPix(QStringLiteral("RemoverCobranca: ") + erro);
        LogErro(kFechamento, QStringLiteral("cobranca PIX nao removida no PSP"),
                QStringLiteral("txid %1 | %2").arg(FTxId, erro));
    }
    // Reached whether or not the removal worked: the operator has already said yes, so the window
    // closes.
    LimparCobranca(QString());
    return true;
}

void TCobrancaPixDinamica::FormClose()
{
    FTela.tmrPoll = false;
    RemoverArquivoPng();
    FJanela.Atualizar();
}

} // namespace kalvo
