// The note's invoice: its parcels, "Gerar parcelas" and the boletos of the parcels. A parcel
// that may have a live boleto goes only after the bank wrote it off; the count is read before
// anything at the bank or in the database changes, and the parcels are replaced as one unit.

#include "nfe_form/uEditorNFeInterno.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "data/services/uGanchosServicos.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"

namespace kalvo {

namespace {

// Keeps a note's parcels and their boletos in step with the bank. Deleting one parcel or
// regenerating them all first asks for the old boletos to be written off, and a refusal leaves the
// parcels as they are. Regenerating then saves and totals the note, divides the total, replaces
// the rows by direct SQL and reopens the parcel query. The boleto actions share one check and work
// on the parcel under the cursor; a stored PDF path is what marks a parcel as having its boleto.
const QString kNFe = QStringLiteral("NFe");
const QString kDuasLinhas = QStringLiteral("\r\n\r\n");

} // namespace

void TEditorNFe::Impl::instalarFatura()
{
    auto& f = QryFatura;
    f.adicionarCalculado(QStringLiteral("BOLETO_GERADO"), db::TipoCampo::Texto, 3);
    f.aoCalcularCampos = [](db::ConjuntoDados& c) {
        // Derived from the PDF path alone: a boleto issued without a path still shows as not
        // generated.
        Def(c, "BOLETO_GERADO",
            Txt(c, "PATH_PDF_BOLETO").trimmed().isEmpty() ? QStringLiteral("NÃO") : QStringLiteral("SIM"));
    };
    // Covers parcels added through the dataset. The inserts in GerarParcelas bypass this event and
    // supply the same three values themselves.
    f.aoNovoRegistro = [this](db::ConjuntoDados& c) {
        Def(c, "CODIGO", dados.CodigoNFe(QStringLiteral("NFE_FATURA")));
        Def(c, "FKEMPRESA", Int(qryVenda, "FKEMPRESA"));
        Def(c, "FKNFE", Int(qryVenda, "CODIGO"));
    };
    f.depoisDeInserir = f.antesDeEditar = [this](db::ConjuntoDados&) { e.MarcarPrecisaGravar(); };
    // Each parcel saved or deleted through the dataset is committed at once, without waiting for
    // the note to be saved.
    f.depoisDeGravar = f.depoisDeExcluir = [this](db::ConjuntoDados&) { dados.ComitarConexao(); };
    // Runs before the row is removed, while its code can still be used to find the boleto at the
    // bank.
    f.antesDeExcluir = [this](db::ConjuntoDados& c) {
        const QString nota = venda("NUMERO"), parcela = Txt(c, "NUMERO").trimmed();
        QString motivo;
        int baixados = 0;
        bool baixou = false;
        try {
            baixou = BaixarBoletoDaParcelaNFe(Int(qryVenda, "CODIGO"), QStringLiteral("NF-e ") + nota, Int(c, "CODIGO"),
                                              motivo, baixados);
        } catch (const std::exception& x) {
            // An exception leaves baixou false, so a failed call and a refusal by the bank take
            // the same path and the parcel stays.
            motivo = QStringLiteral("Não foi possível baixar no banco o boleto da parcela: ") + MensagemDaExcecao(x);
        }
        if (!baixou) {
            LogErro(kNFe, QStringLiteral("parcela da fatura mantida: boleto nao baixado"),
                    QStringLiteral("nota %1 parcela %2: %3").arg(nota, parcela, motivo));
            erro(QStringLiteral("Parcela não excluída"),
                 motivo + kDuasLinhas
                     + QStringLiteral("A parcela NÃO foi excluída. Resolva a cobrança no banco (ou tente de novo)."));
            // The exception is what stops the deletion; returning normally would let the row go
            // with its boleto still live. The user has already been told why, hence the silent
            // kind.
            throw EAbort();
        }
        // Zero means no boleto was written off for this parcel, so there is nothing to tell.
        if (baixados > 0)
            info(QStringLiteral("Boleto baixado"),
                 QStringLiteral("O boleto da parcela ") + parcela + QStringLiteral(" foi baixado no banco."));
    };
}

Currency TEditorNFe::TotalDasParcelas() const
{
    const auto& f = d->QryFatura;
    Currency total;
    // A closed query gives an empty total, not an error.
    if (!f.ativo())
        return total;
    const int col = f.campo(QStringLiteral("VALOR")).indice();
    for (int l = 0; l < f.quantidade(); ++l)
        total += f.valorEm(l, col).comoMoeda();
    return total;
}

// The order matters: validate, write off at the bank, save and total the note, replace the
// parcels, then create the receivables. The bank step cannot be rolled back with the database, so
// each way out after it reports or logs what happened.
void TEditorNFe::GerarParcelas()
{
    auto& v = d->qryVenda;
    if (!v.ativo() || v.vazio() || ParcelasComSituacaoAlterada())
        return;
    // Only an INDPAG filled with 0 stops here; a null one goes on and gets parcels.
    if (!Nulo(v, "INDPAG") && Int(v, "INDPAG") == 0)
        return;
    const std::optional<int> n = ContagemDeParcelas(edtParcela);
    if (!n) {
        d->aviso(QStringLiteral("Gerar parcelas"), TextoDaContagemInvalida());
        return;
    }
    const qint64 nota = Int(v, "CODIGO");
    const QString numero = d->venda("NUMERO");
    const QString documento = QStringLiteral("NF-e ") + numero;
    int baixadosFatura = 0, baixadosReceber = 0;
    QString emRemessa;
    try {
        QString motivo;
        // The invoice's own boletos go first, and the receivables' online ones only when
        // cbxGRECEBER is on. If the second call fails, the first group may already be written off,
        // so the message below has to mention it.
        bool baixou = BaixarBoletosDaNFe(nota, documento, motivo, baixadosFatura);
        if (baixou && cbxGRECEBER)
            baixou = BaixarBoletosOnlineDaNFe(nota, documento, motivo, baixadosReceber);
        if (!baixou) {
            QString texto = motivo;
            if (baixadosFatura > 0)
                texto += kDuasLinhas
                         + QStringLiteral("O boleto de %1 parcela(s) da fatura já foi baixado no banco: gere de "
                                          "novo pelo botão Boletos.")
                               .arg(baixadosFatura);
            texto +=
                kDuasLinhas
                + QStringLiteral("As parcelas NÃO foram refeitas. Resolva a cobrança no banco (ou tente de novo).");
            d->erro(QStringLiteral("Parcelas não refeitas"), texto);
            return;
        }
        // Asked while the old parcels still exist; the answer is kept for the warning at the end.
        if (cbxGRECEBER)
            emRemessa = ParcelasDaNFeEmRemessa(nota).trimmed();
    } catch (const std::exception& x) {
        LogErro(kNFe, QStringLiteral("gerar parcelas: baixa do boleto antes de refazer"),
                QStringLiteral("nota ") + numero + QStringLiteral(": ") + MensagemDaExcecao(x));
        d->erro(QStringLiteral("Parcelas não refeitas"), QStringLiteral("Não foi possível baixar a cobrança no banco: ")
                                                             + MensagemDaExcecao(x) + kDuasLinhas
                                                             + QStringLiteral("As parcelas NÃO foram refeitas."));
        return;
    }

    // the items and totals first: the parcels divide the total the note will carry
    if (d->qryItem.editando())
        d->qryItem.gravar();
    // Saving the header also commits it, so these changes stay even if replacing the parcels fails
    // later.
    if (v.editando())
        v.gravar();
    // The header amounts are spread over the items before totalling, and TOTAL is read only after
    // both steps, so the parcels divide the final figure.
    RatearCabecalhoNosItens();
    TotalizarNota();
    const std::vector<TParcelaNFe> parcelas = DividirFatura(Cur(v, "TOTAL"), *n, QDate::currentDate());
    auto& f = d->QryFatura;
    // A parcel edit still pending is dropped, because its row is about to be deleted.
    if (f.ativo() && f.editando())
        f.cancelar();
    // Taken as a raw value so that a null company stays null in the new parcels.
    const QVariant empresa = v.campo(QStringLiteral("FKEMPRESA")).valor().comoVariant();
    // Delete and inserts form one unit, so a failure does not leave the note with half its
    // parcels. Direct SQL also skips the dataset's antesDeExcluir, so the bank is not asked again
    // for each row.
    d->dados.GravarAtomico(QStringLiteral("parcelas da NF-e ") + numero, [&] {
        auto& tr = d->dados.Transacao();
        db::Consulta apagar(tr, QStringLiteral("delete from NFE_FATURA where FKNFE = :N"));
        apagar.param(QStringLiteral("N"), nota);
        apagar.executar();
        db::Consulta inserir(tr,
                             QStringLiteral("insert into NFE_FATURA (CODIGO, FKNFE, NUMERO, DATA_VENCIMENTO, VALOR, "
                                            "FKEMPRESA) values (:C, :N, :NUMERO, :VENC, :VALOR, :E)"));
        for (const TParcelaNFe& p : parcelas) {
            // The statement is reused for all parcels, so each pass must set every parameter
            // again, with a fresh code from the same NFE_FATURA source the dataset uses.
            inserir.param(QStringLiteral("C"), d->dados.CodigoNFe(QStringLiteral("NFE_FATURA")))
                .param(QStringLiteral("N"), nota)
                .param(QStringLiteral("NUMERO"), p.Numero)
                .param(QStringLiteral("VENC"), p.Vencimento)
                .paramMoeda(QStringLiteral("VALOR"), p.Valor)
                .param(QStringLiteral("E"), empresa);
            inserir.executar();
        }
    });
    // The rows were changed behind the dataset's back, so it is reopened to show them.
    AbreFatura();

    if (cbxGRECEBER) {
        try {
            // Only EAbort is absorbed here; another exception leaves the method and skips the
            // messages below.
            GerarContasAReceber();
        } catch (const EAbort&) {
            // the check showed why; what the bank did is still told below
        }
    }
    if (!emRemessa.isEmpty()) {
        LogAviso(kNFe, QStringLiteral("gerar parcelas: parcela com boleto em remessa apagada"),
                 QStringLiteral("nota ") + numero + QStringLiteral(": ") + emRemessa);
        d->aviso(
            QStringLiteral("Boleto em remessa"),
            QStringLiteral("As parcelas ") + emRemessa
                + QStringLiteral(" desta NF-e foram em remessa ao banco, e o sistema não pede baixa por remessa.\r\n"
                                 "Peça ao banco a baixa da cobrança delas."));
    }
    // The two counts are reported apart because the new boletos are issued in different places:
    // the invoice's by the Boletos button, the receivables' in Contas a Receber.
    if (baixadosFatura > 0)
        d->info(
            QStringLiteral("Boleto baixado"),
            QStringLiteral("O boleto de %1 parcela(s) da fatura foi baixado no banco antes de refazer: gere os boletos "
                           "das parcelas novas pelo botão Boletos.")
                .arg(baixadosFatura));
    if (baixadosReceber > 0)
        d->info(
            QStringLiteral("Boleto baixado"),
            QStringLiteral("A cobrança de %1 parcela(s) foi baixada no banco antes de refazer: as parcelas novas estão "
                           "sem boleto. Emita pelo Contas a Receber (F7).")
                .arg(baixadosReceber));
}

namespace {

// The three boleto actions: never on the copy, only with parcels, only with the billing module.
bool PodeEmitirBoleto(const TEditorNFe& e, const TEditorNFe::Impl& d, bool imprimir)
{
    if (e.BoletoSemServidor())
        return false;
    if (!d.QryFatura.ativo() || d.QryFatura.vazio()) {
        d.aviso(QStringLiteral("Boleto"), QStringLiteral("Nenhuma parcela: use o Gerar parcelas"));
        return false;
    }
    const auto& l = LigacoesServicos();
    // Printing and issuing are separate hooks, so only the one about to be used has to be present.
    if (imprimir ? !l.ImprimirBoletoDaParcelaNFe : !l.EmitirBoletoDaParcelaNFe) {
        d.aviso(QStringLiteral("Boleto"), QString::fromUtf8(kBoletoNaoCarregado));
        return false;
    }
    return true;
}

} // namespace

void TEditorNFe::GerarBoletoDaParcela()
{
    auto& f = d->QryFatura;
    if (!f.ativo() || f.vazio())
        return;
    QString pdf, motivo;
    // Works on the current row, so the caller must have placed the cursor on the right parcel.
    const bool emitido =
        EmitirBoletoDaParcelaNFe(Int(d->qryVenda, "CODIGO"), Int(f, "CODIGO"), RegistroOnlineAtivo(), pdf, motivo);
    // Without a PDF path the parcel is left unmarked even if the boleto was issued, and
    // GerarBoletos will pick it up again. A failure without a reason ends quietly.
    if (!emitido || pdf.trimmed().isEmpty()) {
        if (!motivo.isEmpty())
            d->aviso(QStringLiteral("Atenção"), motivo);
        return;
    }
    f.editar();
    Def(f, "PATH_PDF_BOLETO", pdf.trimmed());
    // Saving commits, so in a batch each path is kept even if a later parcel fails.
    f.gravar();
}

void TEditorNFe::GerarBoletos()
{
    if (!PodeEmitirBoleto(*this, *d, false))
        return;
    auto& f = d->QryFatura;
    const int col = f.campo(QStringLiteral("PATH_PDF_BOLETO")).indice();
    for (int l = 0; l < f.quantidade(); ++l) {
        // A parcel with a path already has its boleto and is skipped, so repeating the action
        // issues only what is lacking.
        if (!f.valorEm(l, col).comoTexto().trimmed().isEmpty())
            continue;
        // The loop reads by row index, which does not move the cursor, while GerarBoletoDaParcela
        // uses the current row.
        f.irPara(l);
        GerarBoletoDaParcela();
    }
    f.atualizar();
}

void TEditorNFe::GerarBoleto()
{
    // A parcel that already has a PDF ends here without a message.
    if (!PodeEmitirBoleto(*this, *d, false) || !Txt(d->QryFatura, "PATH_PDF_BOLETO").trimmed().isEmpty())
        return;
    GerarBoletoDaParcela();
}

void TEditorNFe::ImprimirBoleto()
{
    if (!PodeEmitirBoleto(*this, *d, true))
        return;
    auto& f = d->QryFatura;
    const QString pdf = Txt(f, "PATH_PDF_BOLETO").trimmed();
    // Printing never issues a boleto: a parcel without a stored path is ignored.
    if (pdf.isEmpty())
        return;
    QString motivo;
    if (!ImprimirBoletoDaParcelaNFe(Int(d->qryVenda, "CODIGO"), Int(f, "CODIGO"), pdf, motivo) && !motivo.isEmpty())
        d->aviso(QStringLiteral("Boleto"), motivo);
}

} // namespace kalvo
