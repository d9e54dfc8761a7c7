/*
 * Holds the differences between four lookup tables as rows of constant data and derives the list's
 * behaviour from them. A window takes its row from MembroDaTabela and hands it to the other
 * functions, which read the row's flags instead of asking which table it is. ClicarTitulo yields
 * the order that MontarPesquisa puts into the statement together with the filter. Nothing here
 * keeps state: the current order belongs to the caller, and the SQL is returned with its
 * parameters, not run.
 */
#include "catalogue/telas/uTabelasProduto.h"

#include <array>

namespace kalvo {

namespace {

// The colours stay above kMembros because its rows copy them, and namespace objects of one file
// are initialised in the order written.
const QColor kCinza(128, 128, 128);
const QColor kPrata(192, 192, 192);

// clang-format off
const std::array<TMembroTabela, 4> kMembros = {{
    {TTabelaProduto::Grupo, "TfrmGrupo", "Grupos", "Os grupos dos produtos: localize, cadastre e altere.",
     "GRUPO", "qryGrupo", "MnGrupo", "Relatorio\\RelGrupo.fr3", "frxDBGrupo", "Código",
     true, false, false, true, true, false, false, false, true, false, false, kCinza, Qt::white, false},
    {TTabelaProduto::Marca, "TfrmMarca", "Marcas", "As marcas dos produtos: localize, cadastre e altere.",
     "MARCA", "qryMarca", "MnMarca", "RelMarca.fr3", "frxDBMarca", "Código",
     true, false, false, true, false, false, false, false, true, true, false, kCinza, Qt::white, false},
    {TTabelaProduto::Principio, "TfrmPrincipio", "Princípio Ativo",
     "Os princípios ativos dos medicamentos: localize, cadastre e altere.",
     "PRINCIPIO_ATIVO", "qryPrincipio", nullptr, "RelPrincipio.fr3", "frxDBPrincipio", "Código",
     true, false, true, false, false, true, true, true, true, false, false, kCinza, Qt::white, false},
    // The menu name of units is ours: the rights lookup needs one beside the form's name.
    {TTabelaProduto::Unidade, "TfrmUnidade", "Unidades", "As unidades de medida dos produtos: localize, cadastre e altere.",
     "UNIDADE", "qryUnidade", "MnUnidade", "Relatorio\\RelUnidade.fr3", "frxDBUnidade", "Sigla",
     false, true, true, false, false, true, false, false, false, false, true, kPrata, Qt::black, true},
}};
// clang-format on

} // namespace

const TMembroTabela& MembroDaTabela(TTabelaProduto t)
{
    // Rows are found by their tabela value, not by position. The first row is also the fallback
    // for a value without a row, so moving it changes that answer.
    for (const TMembroTabela& m : kMembros)
        if (m.tabela == t)
            return m;
    return kMembros[0];
}

TOrdemTabela ClicarTitulo(const TOrdemTabela& atual, int coluna)
{
    TOrdemTabela o;
    o.idx = coluna;
    // The starting "asc" differs from kAsc (" ASC"), so a first click on the code column gives
    // ASC, the second DESC and the third ASC again. Another column starts at ASC.
    o.vOrdem = (coluna == atual.idx && atual.vOrdem == kAsc) ? kDesc : kAsc;
    return o;
}

TPesquisaTabela MontarPesquisa(const TMembroTabela& m, const TOrdemTabela& o, const QString& texto, bool porParte)
{
    TPesquisaTabela p;
    QString filtro;
    const QString t = texto.trimmed();
    if (!t.isEmpty()) {
        // Typed codes such as units match by their beginning: "K" becomes "K%" and finds KG.
        if (o.idx == 0 && m.codigoPorInicio) {
            filtro = QStringLiteral(" where CODIGO like :TEXTO");
            p.parametros.emplace_back(QStringLiteral("TEXTO"), t + u'%');
        } else if (o.idx == 0) {
            bool inteiro = false;
            const qint64 n = t.toLongLong(&inteiro);
            // toLongLong also reads numbers beyond 32 bits; 3000000000 parses but falls outside
            // the range and takes the no-match branch, as "12a" does.
            if (inteiro && n >= INT32_MIN && n <= INT32_MAX) {
                filtro = QStringLiteral(" where CODIGO = :CODIGO");
                p.parametros.emplace_back(QStringLiteral("CODIGO"), n);
            } else {
                filtro = QStringLiteral(" where 1 = 0"); // not a whole number: no code matches
            }
        } else {
            // With porParte "dip" searches "%dip%"; a table marked descricaoSoInicio still
            // searches "dip%".
            const bool contem = porParte && !m.descricaoSoInicio;
            filtro = QStringLiteral(" where DESCRICAO like :TEXTO");
            p.parametros.emplace_back(QStringLiteral("TEXTO"), (contem ? QStringLiteral("%") : QString()) + t + u'%');
        }
    }
    // The clause ends in a blank because the initial "asc" brings none of its own; without it the
    // text would read "codigoasc".
    const QString ordem = o.idx == 0 ? QStringLiteral(" order by codigo ") : QStringLiteral(" order by descricao ");
    p.sql = QStringLiteral("select * from %1%2%3%4").arg(QLatin1String(m.tabelaSql), filtro, ordem, o.vOrdem);
    return p;
}

bool TeclaAceitaNaBusca(const TMembroTabela& m, int idx, QChar c)
{
    if (!m.filtroDeDigitos || idx != 0)
        return true;
    // Backspace, Tab, Enter and Esc (27) arrive as characters too; refusing them would block
    // correcting the text or leaving the field.
    return c.isDigit() || c == u'\b' || c == u'\t' || c == u'\r' || c == QChar(27);
}

TFalhaCadastro ConferirCadastro(const TMembroTabela& m, const QString& sigla, const QString& nome)
{
    const QString falta = QStringLiteral("Falta preencher");
    // Numbered tables get their code elsewhere, so sigla is ignored for them. For units it is
    // checked before the name, which makes it the first field reported when both are empty.
    if (!m.numerado) {
        const QString s = sigla.trimmed();
        if (s.isEmpty())
            return {falta, QStringLiteral("Digite a Sigla !"), QStringLiteral("sigla")};
        // The length is that of the trimmed text: "KG " counts 2 and passes, "CXA1" counts 4 and
        // fails.
        if (s.size() >= 4)
            return {QStringLiteral("Sigla longa demais"),
                    QStringLiteral("A sigla da unidade tem no máximo 3 letras, que é o que o cadastro de produtos e as "
                                   "notas fiscais guardam."),
                    QStringLiteral("sigla")};
    }
    if (nome.trimmed().isEmpty())
        return {falta, QStringLiteral("Digite o Descrição!"), QStringLiteral("nome")};
    return {};
}

// Record 1 gets the darker shade, record 2 the lighter, and so on by odd and even.
QColor FundoDaLinha(int recno) { return recno % 2 ? QColor(231, 236, 241) : QColor(245, 248, 250); }

} // namespace kalvo
