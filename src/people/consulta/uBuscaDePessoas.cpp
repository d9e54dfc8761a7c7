/*
 * Turns a lookup definition and a typed text into a query over PESSOA and keeps the resulting
 * rows. EscolherColuna sets the column and order, Pesquisar builds and opens the statement from
 * them, and Contador and HaMais describe what it left open. A column must be chosen before
 * Pesquisar, which otherwise only closes the list. The dataset is shared with the caller through
 * Consulta(), so each search replaces the rows the caller is showing. The free functions at the
 * end prepare typed text for filters.
 */
#include "people/consulta/uBuscaDePessoas.h"

#include "base/Excecoes.h"
#include "base/TextoBR.h"
#include "log/uLogOperacao.h"
#include "platform/db/ConsultaDados.h"

namespace kalvo {

namespace {

// A dataset that keeps at most `limite` of the rows read and remembers there were more.
class TConsultaEmBloco : public db::ConsultaDados {
public:
    using db::ConsultaDados::ConsultaDados;
    int limite = 0;
    bool haMais = false;

protected:
    void lerDados(std::vector<db::DefinicaoCampo>& campos, std::vector<std::vector<db::Valor>>& linhas) override
    {
        // The statement asks for one row more than the block. With a limit of 50, 51 rows read set
        // haMais and are cut to 50, while exactly 50 leave it false. A limit of 0 cuts nothing.
        db::ConsultaDados::lerDados(campos, linhas);
        haMais = limite > 0 && int(linhas.size()) > limite;
        if (haMais)
            linhas.resize(size_t(limite));
    }
};

} // namespace

const TDefinicaoBusca& DefinicaoConsCliente()
{
    // Values go by position: after the columns come inicial, then listaTudoSemTexto, daEmpresa and
    // soClientes, then blocoDeLinhas. Inserting or moving a member in TDefinicaoBusca shifts them,
    // and swapped flags would still compile.
    static const TDefinicaoBusca d{{{QStringLiteral("CODIGO"), QStringLiteral("Código")},
                                    {QStringLiteral("RAZAO"), QStringLiteral("Razão/Nome")},
                                    {QStringLiteral("FANTASIA"), QStringLiteral("Fantasia/Apelido")},
                                    {QStringLiteral("CNPJ"), QStringLiteral("CPF/CNPJ")},
                                    {QStringLiteral("IE"), QStringLiteral("IE")},
                                    {QStringLiteral("ENDERECO"), QStringLiteral("Endereço")},
                                    {QStringLiteral("MUNICIPIO"), QStringLiteral("Município")},
                                    {QStringLiteral("UF"), QStringLiteral("UF")}},
                                   QStringLiteral("CODIGO"),
                                   true,
                                   true,
                                   true,
                                   0,
                                   QStringLiteral("RAZAO=3;FANTASIA=2;ENDERECO=2"),
                                   QStringLiteral("Clientes"),
                                   QStringLiteral("consulta de clientes")};
    return d;
}

const TDefinicaoBusca& DefinicaoConsCliForNFe()
{
    // All three flags are off: nothing is listed without text, every company counts, and suppliers
    // are included. The wider range is why the rows come in blocks of 50.
    static const TDefinicaoBusca d{{{QStringLiteral("CODIGO"), QStringLiteral("Código")},
                                    {QStringLiteral("RAZAO"), QStringLiteral("Razão")},
                                    {QStringLiteral("FANTASIA"), QStringLiteral("Fantasia")},
                                    {QStringLiteral("CNPJ"), QStringLiteral("CPF/CNPJ")}},
                                   QStringLiteral("FANTASIA"),
                                   false,
                                   false,
                                   false,
                                   50,
                                   QStringLiteral("RAZAO=1;FANTASIA=1"),
                                   QStringLiteral("NFe"),
                                   QStringLiteral("consulta de cliente/fornecedor")};
    return d;
}

struct TBuscaDePessoas::Impl {
    // A reference, not a copy: the definition must outlive the search, as the two function statics
    // do.
    const TDefinicaoBusca& def;
    int empresa;
    TConsultaEmBloco consulta;
    Impl(const TDefinicaoBusca& d, db::Transacao& t, int e) : def(d), empresa(e), consulta(t) {}
};

TBuscaDePessoas::TBuscaDePessoas(const TDefinicaoBusca& definicao, db::Transacao& transacao, int empresa)
    : d(std::make_unique<Impl>(definicao, transacao, empresa))
{
    d->consulta.definirSomenteLeitura(true);
    // Must be the same number from which Pesquisar builds its "first" clause, or the dataset could
    // not tell that there were more rows.
    d->consulta.limite = definicao.blocoDeLinhas;
}

TBuscaDePessoas::~TBuscaDePessoas() = default;

const TDefinicaoBusca& TBuscaDePessoas::Definicao() const
{
    return d->def;
}

db::ConsultaDados& TBuscaDePessoas::Consulta() const
{
    return d->consulta;
}

int TBuscaDePessoas::IndiceDaColuna(const QString& campo) const
{
    for (int i = 0; i < d->def.colunas.size(); ++i)
        if (d->def.colunas[i].campo == campo)
            return i;
    return -1;
}

QString TBuscaDePessoas::Rotulo(const QString& campo) const
{
    const int i = IndiceDaColuna(campo);
    return i < 0 ? QString() : d->def.colunas[i].rotulo;
}

bool TBuscaDePessoas::EscolherColuna(const QString& campo, const QString& digitado, bool& esvaziar)
{
    esvaziar = false;
    if (IndiceDaColuna(campo) < 0)
        return false;
    // The order keeps its leading blank because Pesquisar appends it directly to the column name.
    // Choosing RAZAO twice gives " ASC" and then " DESC"; moving on to CNPJ starts at " ASC"
    // again.
    if (campo == FCampo)
        FOrdem = FOrdem == QLatin1String(" ASC") ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    else {
        FCampo = campo;
        FOrdem = QStringLiteral(" ASC");
    }
    // Tested after FCampo has changed, so it is the new column that counts. Moving to CODIGO, "12"
    // stays and is searched as a code, while "12a" has to go.
    esvaziar = FCampo == QLatin1String(kCodigo) && !digitado.isEmpty() && !TemSoDigitos(digitado);
    return true;
}

QString TBuscaDePessoas::ProximaColuna() const
{
    // With four columns, index 3 leads to (3 + 1) % 4 = 0. Before the first choice the index is
    // -1, which also leads to column 0.
    const int i = IndiceDaColuna(FCampo);
    return d->def.colunas[(i + 1) % d->def.colunas.size()].campo;
}

void TBuscaDePessoas::Pesquisar(const QString& digitado)
{
    const QString texto = digitado.trimmed();
    auto& q = d->consulta;
    // The old rows and the old haMais go first, so the early return below leaves a closed list
    // with nothing from the previous search.
    q.fechar();
    q.haMais = false;
    if (FCampo.isEmpty() || (texto.isEmpty() && !d->def.listaTudoSemTexto))
        return;
    QStringList campos;
    for (const TColunaDeBusca& c : d->def.colunas)
        campos << c.campo;
    // Column names come from the fixed list above; what was typed goes only in parameters.
    QString sql = QStringLiteral("select ");
    if (d->def.blocoDeLinhas > 0)
        sql += QStringLiteral("first %1 ").arg(d->def.blocoDeLinhas + 1);
    // For the NFe lookup with "ana" typed under FANTASIA this becomes: select first 51 CODIGO,
    // RAZAO, FANTASIA, CNPJ from PESSOA where ATIVO = 'S' and (CLI = 'S' or FORN = 'S') and
    // FANTASIA like :TEXTO escape '\' order by FANTASIA ASC.
    sql += campos.join(QStringLiteral(", ")) + QStringLiteral(" from PESSOA where ATIVO = 'S'");
    // The parentheses matter: "and" binds tighter than "or", so without them inactive suppliers
    // would be listed as well.
    sql += d->def.soClientes ? QStringLiteral(" and CLI = 'S'") : QStringLiteral(" and (CLI = 'S' or FORN = 'S')");
    if (d->def.daEmpresa)
        sql += QStringLiteral(" and EMPRESA = :EMPRESA");
    // A code is compared for equality, while the other columns match the text anywhere within
    // them.
    const bool porCodigo = FCampo == QLatin1String(kCodigo);
    if (!texto.isEmpty())
        sql += porCodigo ? QStringLiteral(" and CODIGO = :CODIGO")
                         : QStringLiteral(" and %1 like :TEXTO escape '\\'").arg(FCampo);
    sql += QStringLiteral(" order by ") + FCampo + FOrdem;
    try {
        q.definirSql(sql);
        // Each parameter is bound under the same condition that put it in the statement; the two
        // sets of tests have to change together.
        if (d->def.daEmpresa)
            q.param(QStringLiteral("EMPRESA"), d->empresa);
        if (!texto.isEmpty()) {
            if (porCodigo) {
                bool ok = false;
                // ok is also false on overflow, so twenty nines search for -1 instead of a wrapped
                // number.
                const qint64 codigo = texto.toLongLong(&ok);
                // Not a whole number: no code matches.
                q.param(QStringLiteral("CODIGO"), ok && TemSoDigitos(texto) ? codigo : qint64(-1));
            } else
                q.param(QStringLiteral("TEXTO"), QStringLiteral("%") + EscaparParaLike(texto) + QStringLiteral("%"));
        }
        q.abrir();
    } catch (const std::exception& e) {
        // The exception ends here. The caller finds a closed dataset, as after an empty text, and
        // the counter stays blank; only the log tells the two apart.
        LogErro(d->def.areaDoLog, d->def.mensagemDoLog,
                FCampo + QStringLiteral(" = ") + texto + QStringLiteral(" | ") + MensagemDaExcecao(e));
        q.fechar();
    }
}

bool TBuscaDePessoas::HaMais() const
{
    return d->consulta.ativo() && d->consulta.haMais;
}

QString TBuscaDePessoas::Contador() const
{
    const auto& q = d->consulta;
    if (!q.ativo())
        return {};
    // Counts the rows kept, not the rows read: when 51 arrive for a block of 50, n is 50 and the
    // text says there may be more.
    const int n = q.quantidade();
    if (d->def.soClientes) {
        if (n == 0)
            return QStringLiteral("Nenhum cliente encontrado");
        return n == 1 ? QStringLiteral("1 cliente") : QStringLiteral("%1 clientes").arg(n);
    }
    if (n == 0)
        return QStringLiteral("Nenhum cliente ou fornecedor encontrado");
    if (HaMais())
        return QStringLiteral("%1 ou mais encontrados · continue digitando para estreitar a busca").arg(n);
    return QStringLiteral("%1 encontrado(s)").arg(n);
}

bool TBuscaDePessoas::AceitaTecla(QChar c) const
{
    if (FCampo != QLatin1String(kCodigo))
        return true;
    // 8, 9 and 27 are the control characters Backspace, Tab and Esc, accepted so that the code
    // column does not block editing or leaving the box.
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QChar(8) || c == QChar(9) || c == QChar(27);
}

QString EscaparParaLike(const QString& texto)
{
    QString r;
    r.reserve(texto.size());
    for (QChar c : texto) {
        // The backslash is escaped along with the wildcards, since it is the escape character in
        // the statement: "50%_a" becomes "50\%\_a" and matches literally.
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            r += QLatin1Char('\\');
        r += c;
    }
    return r;
}

QString TextoNumericoParaFiltro(const QString& texto)
{
    QString t = texto.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    int pontos = 0, digitos = 0;
    for (QChar c : t) {
        if (c == QLatin1Char('.'))
            ++pontos;
        else if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            ++digitos;
        else
            return {};
    }
    // A lone "." has no digit and gives an empty text, and a sign ends the loop above, so "-3" is
    // empty too; ",5" gives ".5".
    return digitos > 0 && pontos <= 1 ? t : QString();
}

QString DigitosOuMenosUm(const QString& texto)
{
    const QString t = texto.trimmed();
    // The result can be read as a number in both cases: " 12 " gives "12" and "12a" gives "-1".
    return TemSoDigitos(t) ? t : QStringLiteral("-1");
}

} // namespace kalvo
