// Rules of the sales and fiscal-record datasets: table names on screen, flavours, quotes and
// their items, the consumer invoice's keys and the terminals' versions.

#include "data/module/uDados.h"
#include "data/services/uConjuntosDados.h"
#include "data/services/uDadosRegrasAreas.h"
#include "data/services/uServicosDados.h"

#include <QHash>

namespace kalvo {

namespace {

using db::ConjuntoDados;

// A code written with at least three digits.
QString TresDigitos(qint64 codigo) { return QStringLiteral("%1").arg(codigo, 3, 10, QLatin1Char('0')); }

// The consumer invoice's tables take their keys from its own numbering.
db::ConjuntoDados::Evento CodigoNFCeAoIncluir(TDados& d, const char* tabela)
{
    // The handler keeps the pointer, not a copy of the text, so tabela must outlive it. The string
    // literals passed below do.
    return [&d, tabela](ConjuntoDados& q) {
        // A row being edited keeps the key it already has.
        if (q.estado() == db::EstadoDados::Inserindo)
            regras::Definir(q, "CODIGO", d.CodigoNFCe(QString::fromLatin1(tabela)));
    };
}

} // namespace

QString NomeVirtualDaMesa(qint64 codigo, const QString& descricao)
{
    // Upper case makes the searches below independent of how the description was typed.
    const QString d = descricao.trimmed().toUpper();
    // Tested before MESA, so a description with both words becomes a COMANDA. The number comes
    // from the code, not from the text: "Comanda 5" with code 12 gives COMANDA 012.
    if (d.contains(QLatin1String("COMANDA")))
        return QStringLiteral("COMANDA ") + TresDigitos(codigo);
    // An empty description counts as a table. Code 7 gives MESA 007, and code 1234 keeps its four
    // digits.
    if (d.isEmpty() || d.contains(QLatin1String("MESA")))
        return QStringLiteral("MESA ") + TresDigitos(codigo);
    // Other descriptions appear in upper case, cut to the 30 characters that VIRTUAL_MESA is
    // declared with.
    return d.left(30);
}

namespace regras {

void VendasEFiscal(TDados& d, TConjuntosDados& c)
{
    const auto commit = Comitar(d);

    c.qryMesas.adicionarCalculado(QStringLiteral("VIRTUAL_SITUACAO"), db::TipoCampo::Texto, 30);
    c.qryMesas.adicionarCalculado(QStringLiteral("VIRTUAL_MESA"), db::TipoCampo::Texto, 30);
    c.qryMesas.aoCalcularCampos = [](ConjuntoDados& q) {
        if (!q.ativo())
            return;
        // Only O counts as occupied; a table with another or no SITUACAO shows LIVRE.
        const bool ocupada = q.campo(QStringLiteral("SITUACAO")).comoTexto() == QLatin1String("O");
        q.campo(QStringLiteral("VIRTUAL_SITUACAO")).definir(QVariant(ocupada ? QStringLiteral("OCUPADA") : QStringLiteral("LIVRE")));
        q.campo(QStringLiteral("VIRTUAL_MESA"))
            .definir(QVariant(NomeVirtualDaMesa(q.campo(QStringLiteral("CODIGO")).comoInteiro(),
                                                q.campo(QStringLiteral("DESCRICAO")).comoTexto())));
    };

    c.qryEntregador.depoisDeGravar = commit;
    // The handler looks at the state of qryGrupo, not at the row that qrySabores passes to it.
    c.qrySabores.antesDeGravar = NumerarGrupo(d, c);
    c.qrySabores.depoisDeGravar = commit;

    // The quote's items pick from the current company's products.
    c.qryItensO.antesDeAbrir = [&d, &c](ConjuntoDados&) {
        // Closed before the parameter changes and opened after it, so the product list is read
        // again for the present company each time the items open.
        c.qryProd.fechar();
        c.qryProd.param(QStringLiteral("EMPRESA"), EmpresaAtual(d));
        c.qryProd.abrir();
    };
    c.qryOrcamento.adicionarCalculado(QStringLiteral("VIRTUAL_SITUACAO"), db::TipoCampo::Texto, 20);
    c.qryOrcamento.aoCalcularCampos = [](ConjuntoDados& q) {
        // Built once and shared by later calls. A code that is not in the table gives an empty
        // text.
        static const QHash<QString, QString> textos{{QStringLiteral("A"), QStringLiteral("ABERTO")},
                                                    {QStringLiteral("F"), QStringLiteral("FECHADO")},
                                                    {QStringLiteral("C"), QStringLiteral("CANCELADO")}};
        q.campo(QStringLiteral("VIRTUAL_SITUACAO")).definir(QVariant(textos.value(q.campo(QStringLiteral("SITUACAO")).comoTexto())));
    };

    // The detail gets only its key here. The commits are set on the master, after its save or
    // deletion, and they act on the module's whole transaction, not on the master's row alone.
    c.QRYNFCE_D.antesDeGravar = CodigoNFCeAoIncluir(d, "NFCE_DETALHE");
    c.qryNFCE_M.antesDeGravar = CodigoNFCeAoIncluir(d, "NFCE_MASTER");
    c.qryNFCE_M.depoisDeGravar = commit;
    c.qryNFCE_M.depoisDeExcluir = commit;

    c.qryVersao.depoisDeGravar = commit;
    c.qryVersao.depoisDeExcluir = commit;
}

} // namespace regras

} // namespace kalvo
