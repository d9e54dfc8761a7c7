/*
 * Builds one overdue notice per customer from the flagged titles and hands it to the messaging
 * queue in parts. The queue is reached through a shared set of callbacks that must be bound before
 * the first run. Rows are first gathered into one message per customer; then each message is
 * split, queued and counted. The counters and the server flag decide the level and the text of the
 * result at the end.
 */
#include "people/uCobrancaDosAtrasados.h"

#include "base/Currency.h"
#include "base/Excecoes.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"

#include <QRegularExpression>

#include <limits>
#include <vector>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Financeiro");
// Counted in QString units, so a character outside the basic plane takes two of them.
constexpr int kTamanhoDaParte = 280;
const QString kQuebra = QStringLiteral("\r\n");

// A line break that ends the text ends its last line; it opens no empty one.
QStringList LinhasDoTexto(const QString& texto)
{
    // The two-character break comes first in the pattern; otherwise "\r\n" would count as two
    // breaks and add an empty line. An empty text gives no lines.
    static const QRegularExpression quebra(QStringLiteral("\r\n|\r|\n"));
    QStringList linhas = texto.split(quebra);
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    return linhas;
}

// A cut between the halves of a surrogate pair would send broken text.
int PontoDeCorte(const QString& s, int n)
{
    // With a pair lying across positions 279 and 280, a cut asked at 280 moves back to 279 and the
    // whole pair goes to the next part.
    if (n > 0 && n < s.size() && s.at(n - 1).isHighSurrogate() && s.at(n).isLowSurrogate())
        return n - 1;
    return n;
}

// The trade name wins unless it is blank; used for the company as well as for the customers.
QString Nome(const QString& fantasia, const QString& razao)
{
    const QString f = fantasia.trimmed();
    return f.isEmpty() ? razao.trimmed() : f;
}

// One customer's notice while the rows are read: mensagem starts as the opening text and grows by
// one line per title.
struct TClienteEmAtraso {
    qint64 codigo = 0;
    QString nome, fone;
    QString mensagem;
};

} // namespace

// Fills parte line by line and closes it when the next line would not fit. Lines of 150, 100 and
// 40 characters give 150 + 2 + 100 = 252; adding 2 + 40 would make 294, so the third line starts a
// second part.
QStringList DividirMensagem(const QString& Texto)
{
    QStringList partes;
    QString parte;
    // Emits the pending part and starts a new one; a part holding only spaces or breaks is dropped
    // here.
    auto fechar = [&] {
        if (!parte.trimmed().isEmpty())
            partes << parte;
        parte.clear();
    };
    for (QString linha : LinhasDoTexto(Texto)) {
        // The first close sends out earlier lines so that the order is kept, the second sends the
        // piece just cut. A line of 600 characters without surrogate pairs gives 280 and 280, and
        // the last 40 go on below, where following lines may still join them.
        while (linha.size() > kTamanhoDaParte) {
            fechar();
            const int n = PontoDeCorte(linha, kTamanhoDaParte);
            parte = linha.left(n);
            fechar();
            linha.remove(0, n);
        }
        // The break counts towards the limit, since it is sent inside the part.
        if (!parte.isEmpty() && parte.size() + kQuebra.size() + linha.size() > kTamanhoDaParte)
            fechar();
        parte = parte.isEmpty() ? linha : parte + kQuebra + linha;
    }
    fechar();
    return partes;
}

// One instance for the whole program, created at the first call; binding means assigning to the
// members through this reference.
TLigacoesCobrancaWhatsApp& LigacoesCobrancaWhatsApp()
{
    static TLigacoesCobrancaWhatsApp l;
    return l;
}

TResultadoCobrancaAtrasados EnviarCobrancaDosAtrasados(db::Transacao& tr, int empresa, qint64 cliente,
                                                       const QDate& hoje)
{
    // All three callbacks are checked before anything is read, because calling an empty
    // std::function would throw halfway through the customers.
    const TLigacoesCobrancaWhatsApp& fila = LigacoesCobrancaWhatsApp();
    if (!fila.FoneValido || !fila.Enviar || !fila.DescreverResultado)
        throw Exception(QStringLiteral("A fila do WhatsApp não está disponível neste programa."));

    TResultadoCobrancaAtrasados r;
    db::Consulta emp(tr, QStringLiteral("select FANTASIA, RAZAO, MENSAGEM_COBRANCA from EMPRESA where CODIGO = :E"));
    emp.param(QStringLiteral("E"), empresa);
    emp.executar();
    const QString nomeDaEmpresa = emp.eof() ? QString() : Nome(emp.campo(0).comoTexto(), emp.campo(1).comoTexto());
    // A missing company row and a blank text both fall back to the standard opening, so the
    // message is never empty.
    QString abertura = emp.eof() ? QString() : emp.campo(2).comoTexto().trimmed();
    if (abertura.isEmpty())
        abertura = QStringLiteral("Olá! Constam parcelas em atraso no seu cadastro:");

    // Only this company's titles: the message goes out in its name.
    db::Consulta q(tr, QStringLiteral("select P.CODIGO, P.FANTASIA, P.RAZAO, P.WHATSAPP, CR.DTVENCIMENTO, "
                                      "CR.VL_RESTANTE from CRECEBER CR join PESSOA P on P.CODIGO = CR.FKCLIENTE "
                                      "where CR.FLAG = 'S' and CR.DTVENCIMENTO < :HOJE "
                                      "and coalesce(CR.SITUACAO, 'A') <> 'T' and CR.VL_RESTANTE > 0 "
                                      "and CR.FKCLIENTE between :DE and :ATE and CR.FKEMPRESA = :EMPRESA "
                                      "order by P.CODIGO, CR.DTVENCIMENTO, CR.CODIGO"));
    q.param(QStringLiteral("HOJE"), hoje);
    // One range serves both cases: customer 7 gives 7 to 7, and 0 gives 1 up to the largest 32-bit
    // integer.
    q.param(QStringLiteral("DE"), cliente > 0 ? cliente : 1);
    q.param(QStringLiteral("ATE"), cliente > 0 ? cliente : qint64(std::numeric_limits<qint32>::max()));
    q.param(QStringLiteral("EMPRESA"), empresa);
    q.executar();
    std::vector<TClienteEmAtraso> clientes;
    // Grouping compares a row only with the last customer added, so it depends on the query being
    // ordered by P.CODIGO; in another order a customer would get several notices.
    for (; !q.eof(); q.proximo()) {
        const qint64 codigo = q.campo(0).comoInteiro();
        if (clientes.empty() || clientes.back().codigo != codigo)
            clientes.push_back({codigo, Nome(q.campo(1).comoTexto(), q.campo(2).comoTexto()),
                                q.campo(3).comoTexto().trimmed(), abertura});
        clientes.back().mensagem += kQuebra + q.campo(4).comoData().toString(QStringLiteral("dd/MM/yyyy"))
                                    + QStringLiteral("  R$ ") + q.campo(5).comoMoeda().ToString(2, true);
    }
    // nivel keeps its initial rcNadaMarcado on this path, and nothing is logged or queued.
    if (clientes.empty()) {
        r.titulo = QStringLiteral("Nada para cobrar");
        r.texto = QStringLiteral("Nenhuma parcela em atraso está marcada. Marque as parcelas vencidas dos clientes "
                                 "que vão receber a cobrança e tente de novo.");
        return r;
    }

    LogPasso(kArea, QStringLiteral("cobranca por WhatsApp"), QStringLiteral("cliente %1").arg(cliente));
    r.clientes = int(clientes.size());
    // Each customer ends in exactly one of semNumero, comErro and naFila, so the three add up to
    // clientes.
    for (const TClienteEmAtraso& c : clientes) {
        if (!fila.FoneValido(c.fone)) {
            ++r.semNumero;
            r.detalhes << c.nome + QStringLiteral(": sem WhatsApp válido no cadastro");
            continue;
        }
        bool falhou = false;
        for (const QString& parte : DividirMensagem(c.mensagem)) {
            const TEnvioCobranca e =
                fila.Enviar(c.fone, parte, QStringLiteral("PARCELAS EM ATRASO"), c.nome, nomeDaEmpresa);
            // The part did enter the queue, so the customer still counts as queued; a single such
            // answer marks the server as closed for the whole run.
            if (e == TEnvioCobranca::ecEnfileiradaSemServidor)
                r.servidor = false;
            else if (e == TEnvioCobranca::ecNumeroInvalido || e == TEnvioCobranca::ecErro) {
                // The rest would reach the customer without its beginning.
                r.detalhes << c.nome + QStringLiteral(": ") + fila.DescreverResultado(e);
                falhou = true;
                break;
            }
        }
        if (falhou)
            ++r.comErro;
        else
            ++r.naFila;
    }
    LogInfo(kArea, QStringLiteral("cobranca por WhatsApp"),
            QStringLiteral("%1 cliente(s) | %2 na fila | %3 sem numero | %4 com erro | servidor %5")
                .arg(r.clientes)
                .arg(r.naFila)
                .arg(r.semNumero)
                .arg(r.comErro)
                .arg(r.servidor ? QStringLiteral("True") : QStringLiteral("False")));
    // Put before the customers' own lines because it concerns all the queued messages.
    if (!r.servidor)
        r.detalhes.prepend(
            QStringLiteral("O Falabox não está aberto: as mensagens ficaram na fila e saem quando ele for aberto."));
    // The empty queue is tested first, since the other counters may be above zero then too. With 5
    // customers, 3 queued, 1 without number and 1 failed, the second branch reports 3 of 5.
    if (r.naFila == 0) {
        r.nivel = TResultadoCobrancaAtrasados::rcNaoEnviada;
        r.titulo = QStringLiteral("Cobrança não enviada");
        r.texto = QStringLiteral("Nenhuma mensagem foi para a fila do WhatsApp.");
    } else if (r.semNumero > 0 || r.comErro > 0 || !r.servidor) {
        r.nivel = TResultadoCobrancaAtrasados::rcComRessalvas;
        r.titulo = QStringLiteral("Cobrança na fila, com ressalvas");
        r.texto =
            QStringLiteral("%1 de %2 cliente(s) com a cobrança na fila do WhatsApp.").arg(r.naFila).arg(r.clientes);
    } else {
        r.nivel = TResultadoCobrancaAtrasados::rcNaFila;
        r.titulo = QStringLiteral("Cobrança na fila");
        r.texto = QStringLiteral("%1 cliente(s) com a cobrança na fila do WhatsApp.").arg(r.naFila);
    }
    return r;
}

} // namespace kalvo
