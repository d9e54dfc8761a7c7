// Rules of the people and registry datasets: people, sellers, carriers and their drivers and
// vehicles, languages, screens and permissions, the fiscal-file settings and imported purchases.

#include "base/Currency.h"
#include "data/module/uDados.h"
#include "data/services/uConjuntosDados.h"
#include "data/services/uDadosRegrasAreas.h"
#include "data/services/uGanchosServicos.h"

#include <QDate>
#include <cmath>

namespace kalvo::regras {

namespace {

using db::ConjuntoDados;
using db::ConsultaDados;

// A decimal of the field's scale from a floating value (rounded half away from zero).
db::Valor DecimalDoCampo(const db::Campo& c, long double v)
{
    // Scales are powers of ten, so -2 means two decimals. A field whose scale is zero or positive
    // is treated as having four decimals. For 3.33333 at scale -4, f becomes 10000 and the stored
    // integer is 33333, which reads back as 3.3333.
    const int escala = c.escala() < 0 ? c.escala() : -4;
    long double f = 1;
    for (int i = 0; i < -escala; ++i)
        f *= 10;
    return db::Valor::decimal(static_cast<qint64>(std::llround(v * f)), escala);
}

void Pessoas(TDados& d, TConjuntosDados& c)
{
    c.qryPessoas.aoNovoRegistro = [&d](ConjuntoDados& q) {
        // This code lets the new row show a number at once. The one stored is drawn again in
        // antesDeGravar below.
        Definir(q, "CODIGO", d.Numerador(QStringLiteral("PESSOA"), QStringLiteral("CODIGO")));
        Definir(q, "ATIVO", T("S"));
        Definir(q, "CLI", T("S"));
        for (const char* f : {"FORN", "FAB", "FUN", "ADM", "CCF", "SPC", "TRAN", "FATURA", "CHEQUE"})
            Definir(q, f, T("N"));
        Definir(q, "IE", QString());
        Definir(q, "LIMITE", 0);
        Definir(q, "ISENTO", T("2"));
        Definir(q, "SALARIO", 0);
        Definir(q, "DT_CADASTRO", QDate::currentDate());
        // Place and company defaults come from the company row. With that dataset closed or empty
        // the four fields stay unset, and the row is still created. The names differ on the two
        // sides: ID_CIDADE fills CODMUN and CIDADE fills MUNICIPIO.
        const auto& e = d.qryEmpresa();
        if (e.ativo() && !e.vazio()) {
            q.campo(QStringLiteral("EMPRESA")).definir(e.campo(QStringLiteral("CODIGO")).valor());
            q.campo(QStringLiteral("UF")).definir(e.campo(QStringLiteral("UF")).valor());
            q.campo(QStringLiteral("CODMUN")).definir(e.campo(QStringLiteral("ID_CIDADE")).valor());
            q.campo(QStringLiteral("MUNICIPIO")).definir(e.campo(QStringLiteral("CIDADE")).valor());
        }
    };
    c.qryPessoas.antesDeGravar = [&d](ConjuntoDados& q) {
        NormalizarFotoDoCampo(q.campo(QStringLiteral("FOTO")));
        // Computed again: another terminal may have taken the code shown since the row was new.
        if (q.estado() == db::EstadoDados::Inserindo)
            Definir(q, "CODIGO", d.Numerador(QStringLiteral("PESSOA"), QStringLiteral("CODIGO")));
        // Must stay after the renumbering above, or REFERENCIA would copy a code that the row no
        // longer has. It sits outside the insertion test, so editing an old person with a null
        // REFERENCIA fills it too.
        if (q.campo(QStringLiteral("REFERENCIA")).nulo())
            q.campo(QStringLiteral("REFERENCIA")).definir(q.campo(QStringLiteral("CODIGO")).valor());
    };
    c.qryPessoas.depoisDeGravar = Comitar(d);
    c.qryVendedor.depoisDeGravar = Comitar(d);
}

// Carriers, their drivers (a driver belongs to the carrier on screen, saved first) and vehicles.
void Transportadoras(TDados& d, TConjuntosDados& c)
{
    const auto commit = Comitar(d);
    c.qryTransp.antesDeGravar = NumerarAoIncluir(d, "TRANSPORTADORA");
    c.qryTransp.depoisDeGravar = commit;

    // Saving a carrier still being edited runs its own antesDeGravar, which gives a new carrier
    // its CODIGO. The driver's FK_TRANSPORTADORA below is read from that field, so the save has to
    // come first.
    c.qryMotorista.antesDeInserir = [&c](ConjuntoDados&) {
        if (c.qryTransp.editando())
            c.qryTransp.gravar();
    };
    c.qryMotorista.aoNovoRegistro = [&c](ConjuntoDados& q) {
        // With no carrier open the driver starts without a link.
        if (c.qryTransp.ativo() && !c.qryTransp.vazio())
            q.campo(QStringLiteral("FK_TRANSPORTADORA")).definir(c.qryTransp.campo(QStringLiteral("CODIGO")).valor());
    };
    c.qryMotorista.antesDeGravar = NumerarAoIncluir(d, "TRANSPORTADORA_MOTORISTA");
    c.qryMotorista.depoisDeGravar = commit;
    c.qryMotorista.depoisDeExcluir = commit;

    // A new trailer takes its code at creation and the plate of the current row of
    // qryVeiculos_cavalo. When that dataset is closed or empty, PLACA_CAVALO is left unset.
    c.qryVeiculos_Reboque.aoNovoRegistro = [&d, &c](ConjuntoDados& q) {
        Definir(q, "CODIGO", d.Numerador(QStringLiteral("VEICULOS_REBOQUE"), QStringLiteral("CODIGO")));
        if (c.qryVeiculos_cavalo.ativo() && !c.qryVeiculos_cavalo.vazio())
            q.campo(QStringLiteral("PLACA_CAVALO")).definir(c.qryVeiculos_cavalo.campo(QStringLiteral("PLACA")).valor());
    };
}

// Imported purchase lines and the local product they are linked to.
void LinhasImportadas(TDados& d, TConjuntosDados& c)
{
    auto& x = c.QryXmlDetail;
    // A line without a group is offered the group of the last line saved, which depoisDeGravar
    // keeps in vCodGrupo. After saving a line in group 7, the next ungrouped line edited starts
    // with 7, while a line that has a group keeps it.
    x.depoisDeEditar = [&d](ConjuntoDados& q) {
        if (q.campo(QStringLiteral("FK_GRUPO")).nulo())
            Definir(q, "FK_GRUPO", d.vCodGrupo);
    };
    x.antesDeGravar = [&d](ConjuntoDados& q) {
        if (q.estado() == db::EstadoDados::Inserindo)
            Definir(q, "CODIGO", d.Numerador(QStringLiteral("XML_DETAIL"), QStringLiteral("CODIGO")));
        // Starts as "to be checked" and is lowered to N only by a match at the end, so both early
        // returns below leave S.
        Definir(q, "CHECAR", T("S"));
        const qint64 local = q.campo(QStringLiteral("ID_PRODUTO_LOC")).comoInteiro();
        // Zero or a negative number means no local product is linked, so there is nothing to
        // compare.
        if (local <= 0)
            return;
        auto p = d.ConsultaDeCadastro();
        p->definirSql(QStringLiteral("select DESCRICAO, CODBARRA from PRODUTO where CODIGO = :P"));
        p->param(QStringLiteral("P"), local);
        p->abrir();
        if (p->vazio())
            return;
        const QString descricao = q.campo(QStringLiteral("DESCRICAO_LOCAL")).comoTexto().trimmed();
        const QString barra = q.campo(QStringLiteral("CODBARRA")).comoTexto().trimmed();
        // Either match is enough: the same description, ignoring case and outer spaces, or the
        // same barcode. "Arroz 5kg " matches "ARROZ 5KG". An empty barcode is refused, otherwise
        // two products without one would count as equal.
        if (descricao.compare(p->campo(QStringLiteral("DESCRICAO")).comoTexto().trimmed(), Qt::CaseInsensitive) == 0
            || (!barra.isEmpty() && barra == p->campo(QStringLiteral("CODBARRA")).comoTexto().trimmed()))
            Definir(q, "CHECAR", T("N"));
    };
    x.depoisDeGravar = [&d](ConjuntoDados& q) {
        d.vCodGrupo = int(q.campo(QStringLiteral("FK_GRUPO")).comoInteiro());
        d.ComitarConexao();
    };
    x.depoisDeExcluir = Comitar(d);
    // The field handlers are set again on each opening. They work as a chain: package size or
    // quantity gives QTD_TOTAL, and QTD_TOTAL gives PRECO_S. With EMBALAGEM 12, QUANT_S 5 and
    // VL_ITEM 90.00, the total is 60 and the price 1.50.
    x.depoisDeAbrir = [](ConjuntoDados& q) {
        auto total = [](db::Campo& f) {
            auto& q = f.conjunto();
            // Values that change while the row is not being edited must not write to other fields.
            if (!q.editando())
                return;
            const Currency t = Currency::Produto(q.campo(QStringLiteral("EMBALAGEM")).comoMoeda(),
                                                 q.campo(QStringLiteral("QUANT_S")).comoMoeda(), 4);
            q.campo(QStringLiteral("QTD_TOTAL")).definirMoeda(t);
        };
        q.campo(QStringLiteral("QUANT_S")).aoMudar = total;
        q.campo(QStringLiteral("EMBALAGEM")).aoMudar = total;
        q.campo(QStringLiteral("QTD_TOTAL")).aoMudar = [](db::Campo& f) {
            auto& q = f.conjunto();
            if (!q.editando())
                return;
            const db::Valor& qt = f.valor();
            // A null, zero or negative total keeps the present PRECO_S, which also prevents a
            // division by zero. Testing the unscaled integer is enough, since the scale never
            // changes the sign.
            if (qt.nulo() || qt.escalado() <= 0)
                return;
            const db::Valor& vl = q.campo(QStringLiteral("VL_ITEM")).valor();
            // Rebuilds the number from its integer and scale: 9000 at scale -2 is 90.00.
            const long double vItem = static_cast<long double>(vl.escalado()) * std::pow(10.0L, vl.escala());
            const long double qTot = static_cast<long double>(qt.escalado()) * std::pow(10.0L, qt.escala());
            auto& preco = q.campo(QStringLiteral("PRECO_S"));
            // Rounding happens only here, to the scale of PRECO_S itself: 10 / 3 is stored as
            // 3.3333 in a field with four decimals.
            preco.definir(DecimalDoCampo(preco, vItem / qTot));
        };
    };
}

} // namespace

void PessoasECadastros(TDados& d, TConjuntosDados& c)
{
    const auto commit = Comitar(d);
    Pessoas(d, c);
    Transportadoras(d, c);

    c.qryIdiomas.aoNovoRegistro = [&d](ConjuntoDados& q) {
        Definir(q, "CODIGO", d.Numerador(QStringLiteral("IDIOMAS"), QStringLiteral("CODIGO")));
    };
    c.qryIdiomas.depoisDeGravar = commit;

    // FK_EMPRESA is null when there is no current company.
    c.qrySped_Config.aoNovoRegistro = [&d](ConjuntoDados& q) {
        Definir(q, "FK_EMPRESA", EmpresaAtual(d));
        Definir(q, "FK_USUARIO", d.idUsuario);
    };
    // These four need nothing but a commit after each save or deletion. QryXmlDetail is set up
    // apart because its save also has to remember the group.
    for (ConsultaDados* q : {&c.qryTelas, &c.qryPermissoes, &c.qryXmlMaster, &c.qryXMLProduto}) {
        q->depoisDeGravar = commit;
        q->depoisDeExcluir = commit;
    }

    LinhasImportadas(d, c);
}

} // namespace kalvo::regras
