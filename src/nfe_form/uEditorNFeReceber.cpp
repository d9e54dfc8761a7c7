// The note's receivables: one title per invoice parcel, with its value and due date, so the
// titles add up to the note. The old titles go, the new ones enter and are checked as one unit
// of work: a title that fails the check leaves the old ones in place.

#include "nfe_form/uEditorNFeInterno.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "people/uTituloReceber.h"
#include "platform/db/Consulta.h"

namespace kalvo {

// True as soon as one title has a SITUACAO other than A, with the operator told. The dataset is
// closed in that case and left open when the answer is false.
bool TEditorNFe::ParcelasComSituacaoAlterada()
{
    AbreCR();
    auto& q = d->qryCR;
    const int col = q.campo(QStringLiteral("SITUACAO")).indice();
    for (int l = 0; l < q.quantidade(); ++l) {
        if (q.valorEm(l, col).comoTexto().trimmed() != QLatin1String("A")) {
            d->aviso(QStringLiteral("Atenção"), QStringLiteral("Existem parcelas com situação alterada!"));
            q.fechar();
            return true;
        }
    }
    return false;
}

// Reads the parcels, then replaces the note's titles inside one GravarAtomico call. A refused
// check raises EAbort to the caller after the errors are shown.
void TEditorNFe::GerarContasAReceber()
{
    auto& v = d->qryVenda;
    if (!v.ativo() || v.vazio())
        return;
    // On the local copy no title is written: the operator is told to enter them by hand and the
    // method returns without an error.
    if (d->naCopia()) {
        d->aviso(QStringLiteral("Sem o servidor"),
                 QStringLiteral("As parcelas ficaram na nota. Sem o servidor o contas a receber não se gera pela nota: "
                                "lance pelo Contas a Receber quando o servidor voltar."));
        return;
    }
    TDados& dados = d->dados;
    auto& tr = dados.Transacao();
    const qint64 nota = Int(v, "CODIGO");
    const QString numero = d->venda("NUMERO").trimmed();
    const QDate hoje = QDate::currentDate();
    const auto coluna = [&](const char* c) { return v.campo(QLatin1String(c)).valor().comoVariant(); };
    const QVariant cliente = coluna("ID_CLIENTE"), empresa = coluna("FKEMPRESA"), vendedor = coluna("FK_VENDEDOR");

    struct Parcela {
        QDate vencimento;
        Currency valor;
    };
    // Read in full before the unit of work begins, in the CODIGO order that later numbers the
    // documents.
    std::vector<Parcela> parcelas;
    {
        db::Consulta q(
            tr, QStringLiteral("select DATA_VENCIMENTO, VALOR from NFE_FATURA where FKNFE = :N order by CODIGO"));
        q.param(QStringLiteral("N"), nota);
        q.executar();
        for (; !q.eof(); q.proximo())
            parcelas.push_back({q.campo(0).comoData(), q.campo(1).comoMoeda()});
    }

    const QString assunto = QStringLiteral("contas a receber da NF-e ") + numero;
    // Declared outside the unit of work because the handler needs the messages after everything
    // was undone.
    QStringList erros;
    try {
        dados.GravarAtomico(assunto, [&] {
            // Starts each run of this block with an empty list, so messages of a previous run
            // cannot refuse a good one.
            erros.clear();
            // Removes every title of the note. A note without parcels therefore ends with none.
            db::Consulta apagar(tr, QStringLiteral("DELETE FROM CRECEBER WHERE fk_nfe = :id"));
            apagar.param(QStringLiteral("id"), nota);
            apagar.executar();
            for (size_t i = 0; i < parcelas.size(); ++i) {
                const Parcela& p = parcelas[i];
                InserirComCodigoNovo(dados, assunto, [&] {
                    db::Consulta q(
                        tr, QStringLiteral(
                                "insert into CRECEBER (CODIGO, DATA, FKCLIENTE, DOC, VALOR, VL_RESTANTE, DTVENCIMENTO, "
                                "HISTORICO, "
                                "VRECEBIDO, DESCONTO, JUROS, CARTAO, FPG_VENDA, REMESSA, REMESSA_REENVIAR, SITUACAO, "
                                "FKEMPRESA, "
                                "ID_VENDEDOR, FK_USUARIO, FK_NFE) values (:CODIGO, :DATA, :CLIENTE, :DOC, :VALOR, "
                                ":VALOR, :VENC, "
                                ":HISTORICO, 0, 0, 0, 'F', 5, 'N', 'S', 'A', :EMPRESA, :VENDEDOR, :USUARIO, :NFE)"));
                    // The code is drawn inside the block, so a repeated run asks for a new one.
                    // DOC is the note number and the parcel's position: the second parcel of note
                    // 1234 is 1234/02. VALOR also fills VL_RESTANTE, as nothing has been received
                    // yet, and a user id of zero is stored as null.
                    q.param(QStringLiteral("CODIGO"),
                            dados.Numerador(QStringLiteral("CRECEBER"), QStringLiteral("CODIGO")))
                        .param(QStringLiteral("DATA"), hoje)
                        .param(QStringLiteral("CLIENTE"), cliente)
                        .param(QStringLiteral("DOC"), numero + u'/' + QString::number(i + 1).rightJustified(2, u'0'))
                        .paramMoeda(QStringLiteral("VALOR"), p.valor)
                        .param(QStringLiteral("VENC"), p.vencimento)
                        .param(QStringLiteral("HISTORICO"), QStringLiteral("REF. VENDA Nº ") + numero)
                        .param(QStringLiteral("EMPRESA"), empresa)
                        .param(QStringLiteral("VENDEDOR"), vendedor)
                        .param(QStringLiteral("USUARIO"), dados.idUsuario > 0 ? QVariant(dados.idUsuario) : QVariant())
                        .param(QStringLiteral("NFE"), nota);
                    q.executar();
                });
            }
            // the check reads what was written
            db::Consulta c(tr,
                           QStringLiteral("select FKCLIENTE, DOC, DTVENCIMENTO, VALOR from CRECEBER where FK_NFE = :N "
                                          "order by CODIGO"));
            c.param(QStringLiteral("N"), nota);
            c.executar();
            for (; !c.eof(); c.proximo()) {
                TTituloNFe t;
                // A null column leaves the field at the default of TTituloNFe, and ErrosDoTitulo
                // judges it from there.
                if (!c.campo(0).nulo())
                    t.Cliente = c.campo(0).comoInteiro();
                if (!c.campo(1).nulo())
                    t.Documento = c.campo(1).comoTexto();
                t.Vencimento = c.campo(2).comoData();
                if (!c.campo(3).nulo())
                    t.Valor = c.campo(3).comoMoeda();
                // The same message is kept once, so three parcels with the same problem show a
                // single line.
                for (const QString& linha : ErrosDoTitulo(t, hoje))
                    if (!erros.contains(linha))
                        erros << linha;
            }
            // Thrown inside the unit of work, so the deletion and the inserts are undone together
            // and the old titles remain.
            if (!erros.isEmpty())
                throw EAbort();
        });
    } catch (const EAbort&) {
        // A filled list tells a refused check from an EAbort raised elsewhere, which passes
        // without a message.
        if (!erros.isEmpty()) {
            LogAviso(QStringLiteral("NFe"), QStringLiteral("contas a receber da nota recusado na conferencia"),
                     QStringLiteral("nota ") + numero + QStringLiteral(": ") + erros.join(QStringLiteral(" ")));
            d->erro(QStringLiteral("Falha"), QStringLiteral("Por favor, corrija os seguintes erros:\r\n\r\n")
                                                 + erros.join(QStringLiteral("\r\n")));
        }
        // Shows the titles that stayed in the database, then lets the caller know that nothing was
        // generated.
        AbreCR();
        throw;
    }
    AbreCR();
}

} // namespace kalvo
