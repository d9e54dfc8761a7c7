/*
 * Records cash put into or taken out of the open shift and prints its receipt. GravarLancamento
 * checks the fields and, for a withdrawal, the shift's cash and the authorisation, then writes the
 * shift movement and its ledger row in one atomic write; the log and the audit trail follow.
 * ImprimirComprovante is a separate step fed with the entry and its recorded result. Operator,
 * shift and register come from the shared Dados, not from the entry.
 */
#include "register/cash/uSuprimentoSangria.h"

#include "base/Excecoes.h"
#include "base/Programa.h"
#include "base/TextoBR.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"
#include "printing/posprinter/KvTagProcessor.h"
#include "printing/service/udmImpressao.h"
#include "register/audit/uAuditoriaKalvo.h"
#include "register/cash/uDinheiroDoTurno.h"
#include "register/cash/uLivroCaixa.h"

#include <QFile>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Kalvo");
const QString kFalta = QStringLiteral("Falta preencher");

// The "0.00" mask has no thousands separator, so the replace touches only the decimal comma:
// 1234,50 is logged as 1234.50.
QString Valor2(Currency v) { return FormatFloatBR(QStringLiteral("0.00"), v).replace(u',', u'.'); }

} // namespace

// Withdrawals list the accounts marked "D" and supplies those marked "C", in capitals or not.
std::vector<TPlanoDeContas> PlanosDeContas(bool sangria)
{
    // An account not marked either way may serve both.
    db::Consulta q(Dados->Transacao(), QStringLiteral("select CODIGO, DESCRICAO from PLANO where upper(DC) = :DC or DC is null "
                                                      "or DC = '' order by DESCRICAO"));
    q.param(QStringLiteral("DC"), sangria ? QStringLiteral("D") : QStringLiteral("C"));
    q.executar();
    std::vector<TPlanoDeContas> r;
    for (int i = 0; i < q.quantidadeDeLinhas(); ++i)
        r.push_back({int(q.linha(i)[0].comoInteiro()), q.linha(i)[1].comoTexto()});
    return r;
}

// Reports only the first problem, in the order history, account, amount. A history of blanks
// counts as missing, and a zero or negative amount is refused. Whether the account exists is
// checked later, inside the write.
std::optional<TRecusaDeLancamento> ConferirLancamento(const TLancamentoDeCaixa& l)
{
    if (l.Historico.trimmed().isEmpty())
        return TRecusaDeLancamento{kFalta, QStringLiteral("Informe o HISTÓRICO!")};
    if (l.Plano <= 0)
        return TRecusaDeLancamento{kFalta, QStringLiteral("Selecione Tipo de Conta!")};
    if (l.Valor <= Currency())
        return TRecusaDeLancamento{kFalta, QStringLiteral("Informe o VALOR!")};
    return std::nullopt;
}

// The whole balance may be taken: 50.00 out of 50.00 passes, while 50.01 is refused with the
// balance shown.
std::optional<TRecusaDeLancamento> ConferirSaldo(Currency valor, Currency saldo)
{
    if (saldo >= valor)
        return std::nullopt;
    return TRecusaDeLancamento{QStringLiteral("Atenção"), QStringLiteral("Saldo do caixa insuficiente!\rSaldo:") +
                                                              FormatFloatBR(QStringLiteral("0.00"), saldo)};
}

// The ledger sees the entry from the other side: a supply is an exit, a withdrawal to CaixaGeral
// an entry, and a withdrawal to another destination an exit. Movement 57 gives "SUP.57" or
// "RET.57", which ties the ledger row to the shift movement.
TLadoDoLivro LadoDoLivro(const TLancamentoDeCaixa& l, qint64 movimento)
{
    if (!l.Sangria)
        return {QStringLiteral("SUP.%1").arg(movimento), Currency(), l.Valor};
    if (l.Destino == TDestinoSangria::CaixaGeral)
        return {QStringLiteral("RET.%1").arg(movimento), l.Valor, Currency()};
    return {QStringLiteral("RET.%1").arg(movimento), Currency(), l.Valor};
}

// A failed check comes back in Recusa. A withdrawal that is not authorised returns with neither
// Recusa nor Gravado set, so a caller must not read a missing refusal as success.
TResultadoLancamento GravarLancamento(const TLancamentoDeCaixa& l,
                                      const std::function<bool(const QString& motivo)>& autorizar)
{
    TResultadoLancamento r;
    if ((r.Recusa = ConferirLancamento(l)))
        return r;
    const QString historico = l.Historico.trimmed();
    if (l.Sangria) {
        if ((r.Recusa = ConferirSaldo(l.Valor, DinheiroDoTurno(Dados->Transacao(), Dados->idUsuario, Dados->Lote))))
            return r;
        // Overwritten at each withdrawal, even with 0, so that the supervisor of an earlier one is
        // not carried into the log and audit below. For an operator who is no supervisor, a
        // missing callback counts as a refusal unless AutorizadoPor is given.
        Dados->idSupervisorAutorizou = l.AutorizadoPor;
        if (!Dados->eSupervisor && l.AutorizadoPor <= 0) {
            Dados->vAutorizar = false;
            if (!autorizar || !autorizar(QStringLiteral("Confirmar a sangria do caixa.")))
                return r;
        }
    }
    Dados->ComitarConexao();
    TLancamentoGravado g;
    g.Data = QDate::currentDate();
    Dados->GravarAtomico(QStringLiteral("%1 do caixa %2 lote %3")
                             .arg(l.Sangria ? QStringLiteral("sangria") : QStringLiteral("suprimento"))
                             .arg(Dados->idCaixa)
                             .arg(Dados->Lote),
                         [&] {
                             // The movement goes first because its code names the ledger document.
                             // In the shift a supply is an entry and a withdrawal an exit.
                             g.Movimento = GravarMovimentoDoCaixa({Dados->idCaixa, Dados->Lote, l.Historico,
                                                                   l.Sangria ? Currency() : l.Valor,
                                                                   l.Sangria ? l.Valor : Currency()});
                             // Raising inside the atomic write keeps the movement above from
                             // standing without its ledger row.
                             if (db::LerValor(Dados->Transacao(),
                                              QStringLiteral("select count(*) from PLANO where CODIGO = :P"),
                                              [&](db::Consulta& q) { q.param(QStringLiteral("P"), l.Plano); })
                                     .comoInteiro() == 0)
                                 throw Exception(QStringLiteral("Plano de contas não foi encontrado!"));
                             const TLadoDoLivro lado = LadoDoLivro(l, g.Movimento);
                             // Conta, Fpg and Turno keep their defaults: the general cash account,
                             // the cash form and no shift on the row.
                             GravarNoLivroCaixa({lado.Doc, l.Historico, lado.Entrada, lado.Saida, l.Plano});
                         });
    r.Gravado = g;
    if (!l.Sangria) {
        LogInfo(kArea, QStringLiteral("suprimento confirmado"),
                QStringLiteral("%1 | historico: %2").arg(Valor2(l.Valor), historico));
        return r;
    }
    LogAviso(kArea, QStringLiteral("sangria confirmada"),
             QStringLiteral("%1 | historico: %2 | supervisor %3")
                 .arg(Valor2(l.Valor), historico)
                 .arg(Dados->idSupervisorAutorizou));
    // After the commit, in the audit's own short transaction: the trail never undoes the money.
    ObterAuditoria().RegistrarSangria(Dados->idUsuario,
                                      Dados->eSupervisor ? Dados->idUsuario : Dados->idSupervisorAutorizou,
                                      Dados->Lote, l.Valor, historico);
    return r;
}

// "SANGRIA" in 42 columns leaves 35, so 17 asterisks go before it and 18 after, the odd one on the
// right. A width of zero or less means 42, and a longer word is cut so that the repeat counts
// never go negative.
QString TituloCentrado(const QString& palavra, int colunas)
{
    const int largura = colunas > 0 ? colunas : 42;
    const QString p = palavra.left(largura);
    const int livre = largura - int(p.size());
    const int esquerda = livre / 2;
    return QString(esquerda, u'*') + p + QString(livre - esquerda, u'*');
}

// Stored and typed texts pass through EscaparTags so that their characters are not read as printer
// tags. The history is cut to 36 characters before escaping, which keeps the cut from falling
// inside an escape sequence.
QStringList TextoDoComprovante(const TDadosComprovante& c)
{
    const QString linha = QStringLiteral("</linha_simples>");
    QStringList t;
    t << QStringLiteral("<n>") + EscaparTags(c.Fantasia) + QStringLiteral("</n>")
      << EscaparTags(c.Endereco) + u',' + EscaparTags(c.Numero)
      << EscaparTags(c.Bairro.trimmed()) + QStringLiteral(" - ") + EscaparTags(c.Cidade.trimmed()) + u'-' +
             EscaparTags(c.Uf.trimmed())
      << QStringLiteral("Fone: ") + EscaparTags(c.Fone.trimmed()) << linha
      << QStringLiteral("<n>") + TituloCentrado(c.Sangria ? QStringLiteral("SANGRIA") : QStringLiteral("SUPRIMENTO"),
                                                c.Colunas) +
             QStringLiteral("</n>")
      << linha << QStringLiteral("Data....:") + c.Data.toString(QStringLiteral("dd/MM/yyyy")).left(33)
      << QStringLiteral("Hora....:") + c.Agora.time().toString(QStringLiteral("HH:mm:ss"))
      << QStringLiteral("Usuario.:") + EscaparTags(c.Usuario) << QStringLiteral("Caixa...:") + EscaparTags(c.Conta)
      << linha;
    // Both print the history as it was typed.
    t << QStringLiteral("<n>Ref.....:") + EscaparTags(c.Historico.left(36)) + QStringLiteral("</n>")
      << QStringLiteral("Valor R$:") + FormatFloatBR(QStringLiteral(",0.00"), c.Valor) << linha
      << QStringLiteral("Declaro ter recebido o valor acima, ") << QStringLiteral("<ce> Assinatura </CE>")
      << QStringLiteral("</linha_dupla>")
      << QStringLiteral("Relatório emitido em ") + c.Agora.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
      << QStringLiteral("</corte>");
    return t;
}

void ImprimirComprovante(const TLancamentoDeCaixa& l, const TLancamentoGravado& g)
{
    try {
        TDadosComprovante c;
        c.Sangria = l.Sangria;
        c.Data = g.Data;
        c.Agora = QDateTime::currentDateTime();
        c.Usuario = Dados->vUsuario;
        c.Conta = Dados->vConta;
        c.Historico = l.Historico;
        c.Valor = l.Valor;
        db::Consulta e(Dados->Transacao(), QStringLiteral("select FANTASIA, ENDERECO, NUMERO, BAIRRO, CIDADE, UF, FONE "
                                                          "from EMPRESA where CODIGO = :E"));
        e.param(QStringLiteral("E"), Dados->idEmpresa);
        e.executar();
        if (!e.vazia()) {
            // Same order as the columns of the select above; a change to one list needs the same
            // change in the other.
            QString* campos[] = {&c.Fantasia, &c.Endereco, &c.Numero, &c.Bairro, &c.Cidade, &c.Uf, &c.Fone};
            for (int i = 0; i < 7; ++i)
                *campos[i] = e.campo(i).comoTexto();
        }
        const QString nome = Dados->nometerminal.isEmpty() ? TDados::Getcomputer() : Dados->nometerminal;
        // With 0 columns the title still prints, as TituloCentrado falls back to 42.
        c.Colunas = int(db::LerValor(Dados->Transacao(),
                                     QStringLiteral("select COLUNAS from VENDAS_TERMINAIS where NOME = :N"),
                                     [&](db::Consulta& q) { q.param(QStringLiteral("N"), nome); })
                            .comoInteiro());
        const QStringList texto = TextoDoComprovante(c);
        // Written before the printer is tried, so the text remains in the program folder when
        // printing fails. Supplies and withdrawals share this name, each replacing the last, and a
        // file that can't be opened is passed over.
        QFile f(PastaDoPrograma() + QStringLiteral("Suprimento.txt"));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(texto.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
        if (!DMImpressao)
            throw Exception(QStringLiteral("o servico de impressao nao foi criado"));
        DMImpressao->ConfiguraImpressora();
        DMImpressao->ImprimeLogo();
        DMImpressao->ImprimeTexto(texto);
    } catch (const std::exception& e) {
        // The caller is not told that the receipt failed; the entry was recorded earlier and stays
        // as it is.
        LogErro(kArea, QStringLiteral("comprovante de sangria/suprimento nao imprimiu"), MensagemDaExcecao(e));
    }
}

} // namespace kalvo
