// The NF-e header: its lookups and events, the pick lists built at run time, the client and
// carrier rules and the natureza that follows the items.

#include "nfe_form/uEditorNFeInterno.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "dfe/codes/KvDFeChaveAcesso.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"

namespace kalvo {

namespace {
// Wires the header dataset's events, fills the client and natureza lists, and applies the rules
// that run when the client or carrier is left or the items change. Opening the header reloads the
// items and references for its CODIGO; saving it numbers a new note, completes its derived fields
// and commits. The natureza list is loaded by query and then extended on demand, so that a CFOP
// set by the client rule or by the items also has an entry to show.
const QString kNFe = QStringLiteral("NFe");
} // namespace

void TEditorNFe::Impl::instalarCabecalho()
{
    for (const char* nome : {"VIRTUAL_CLIENTE", "VIRTUAL_UF_CLIENTE", "VIRTUAL_CNPF_CLIENTE", "VIRTUAL_EMAIL", "VIRTUAL_ISENTO",
                             "VIRTUAL_TRANSP", "VIRTUAL_PLACA", "VIRTUAL_RNTC", "VIRTUAL_UFPLACA", "VIRTUAL_CFOP",
                             "VIRTUAL_EMPRESA", "VIRTUAL_SITUACAO"})
        qryVenda.adicionarCalculado(QLatin1String(nome), db::TipoCampo::Texto, 200);
    qryVenda.aoCalcularCampos = [this](db::ConjuntoDados& c) { calcularCabecalho(c); };
    qryVenda.depoisDeEditar = qryVenda.depoisDeInserir = [this](db::ConjuntoDados&) { e.MarcarPrecisaGravar(); };
    // opening the header reopens its items and references
    qryVenda.depoisDeAbrir = [this](db::ConjuntoDados& c) {
        // An empty header passes -1, so the detail queries do not keep showing the rows of the
        // note opened before.
        const QVariant nota = c.vazio() ? QVariant(-1) : QVariant(Int(c, "CODIGO"));
        // The cast gives both entries one pointer type, which the braced list needs to be deduced.
        for (db::ConsultaDados* q : {static_cast<db::ConsultaDados*>(&qryItem), &qryReferencia}) {
            q->fechar();
            q->param(QStringLiteral("CODIGO"), nota);
            q->abrir();
        }
    };
    qryVenda.aoNovoRegistro = [this](db::ConjuntoDados&) { numerarNovaNota(); };
    qryVenda.antesDeGravar = [this](db::ConjuntoDados& c) {
        // Only a row being inserted gets its number here; saving an edited note keeps the one it
        // has.
        if (c.estado() == db::EstadoDados::Inserindo)
            numerarAntesDeGravar();
        // Must come after the numbering, because the code is generated from NUMERO. It is created
        // once and kept on later saves, and padded to eight digits: 1234567 is stored as
        // "01234567".
        if (Nulo(c, "CNF"))
            Def(c, "CNF", QString::number(GerarCodigoNumericoDFe(int(Int(c, "NUMERO")), 8)).rightJustified(8, u'0'));
        Def(c, "FK_USUARIO", dados.idUsuario);
        // A null company is copied as null instead of being turned into a number by Int.
        Def(c, "ID_EMITENTE", c.campo(QStringLiteral("FKEMPRESA")).valor().nulo() ? QVariant() : QVariant(Int(c, "FKEMPRESA")));
    };
    qryVenda.depoisDeGravar = [this](db::ConjuntoDados&) {
        dados.ComitarConexao();
        // Cleared after the commit call, so if the commit throws, the editor still holds the
        // allocated number.
        e.FNumeroAlocado = 0;
    };
    qryVenda.depoisDeExcluir = [this](db::ConjuntoDados&) { dados.ComitarConexao(); };
}

const std::vector<TOpcaoListaNFeTexto>& TEditorNFe::ListaClientes() const { return d->clientes; }
const std::vector<TNaturezaNFe>& TEditorNFe::ListaNaturezas() const { return d->naturezas; }

void TEditorNFe::CarregarListaClientes()
{
    auto& q = d->qryClientes;
    // An open query is reused without refreshing, so the list shows the rows as they were when it
    // was opened. Reading by row index leaves the cursor where it is.
    if (!q.ativo())
        q.abrir();
    d->clientes.clear();
    const int cod = q.campo(QStringLiteral("CODIGO")).indice(), razao = q.campo(QStringLiteral("RAZAO")).indice();
    for (int l = 0; l < q.quantidade(); ++l)
        d->clientes.push_back({q.valorEm(l, cod).comoTexto(), q.valorEm(l, razao).comoTexto().trimmed()});
}

void TEditorNFe::CarregarListaNaturezas()
{
    auto& q = d->qryCFOP;
    if (!q.ativo())
        q.abrir();
    // This also drops the entries GarantirCFOPNaLista added, so a note whose CFOP the query does
    // not return needs that call again after a reload.
    d->naturezas.clear();
    const int cod = q.campo(QStringLiteral("CODIGO")).indice(), desc = q.campo(QStringLiteral("DESCRICAO")).indice();
    for (int l = 0; l < q.quantidade(); ++l) {
        const int codigo = int(q.valorEm(l, cod).comoInteiro());
        d->naturezas.push_back({codigo, QString::number(codigo) + QStringLiteral(" - ") + q.valorEm(l, desc).comoTexto().trimmed()});
    }
}

bool TEditorNFe::DescricaoDoCFOP(int codigo, QString& descricao)
{
    // Cleared first, so a false result leaves no old text behind. A CFOP found with a blank
    // description still returns true.
    descricao.clear();
    if (codigo <= 0)
        return false;
    db::Consulta q(d->dados.Transacao(), QStringLiteral("select DESCRICAO from CFOP where CODIGO = :CODIGO"));
    q.param(QStringLiteral("CODIGO"), codigo);
    q.executar();
    if (q.vazia())
        return false;
    descricao = q.campo(0).comoTexto().trimmed();
    return true;
}

bool TEditorNFe::GarantirCFOPNaLista(int codigo)
{
    if (codigo < 1)
        return false;
    // The list is searched first, so the table is read only for a missing code. True means the
    // code is in the list on return; false means it is below 1 or not in the table.
    if (ListaTemNatureza(d->naturezas, codigo))
        return true;
    QString descricao;
    if (!DescricaoDoCFOP(codigo, descricao))
        return false;
    // an inactive natureza still names the notes that used it
    InserirNaturezaEmOrdem(d->naturezas, codigo, descricao);
    LogInfo(kNFe, QStringLiteral("natureza com CFOP inativo entrou na lista da nota"),
            QStringLiteral("nota %1 CFOP %2").arg(d->venda("NUMERO")).arg(codigo));
    return true;
}

void TEditorNFe::cbEmpresaExit()
{
    auto& v = d->qryVenda;
    if (!v.ativo() || EhDevolucao())
        return;
    // Entering edit comes before the rule is applied, so leaving the field marks the note as
    // needing a save even when no value changes.
    if (!v.editando())
        v.editar();
    const TClienteNFe cli = d->cliente();
    // Kept as the state before the rule; each field is written only where the result differs from
    // it.
    TRegraClienteNFe nota{Txt(v, "MOVIMENTO"), int(Int(v, "CFOP")), Txt(v, "CONSUMIDOR_FINAL")};
    const TRegraClienteNFe r = RegraDoCliente(nota, cli.UF, d->empresa("UF"), cli.Documento);
    if (r.CFOP != nota.CFOP)
        Def(v, "CFOP", r.CFOP);
    if (r.Movimento != nota.Movimento)
        Def(v, "MOVIMENTO", r.Movimento);
    if (r.ConsumidorFinal != nota.ConsumidorFinal)
        Def(v, "CONSUMIDOR_FINAL", r.ConsumidorFinal);
    GarantirCFOPNaLista(int(Int(v, "CFOP")));
}

void TEditorNFe::SairDoTransportador()
{
    auto& v = d->qryVenda;
    if (!v.editando())
        return;
    // With no carrier the row is -1 and the three fields are still written, so the previous
    // carrier's plate data is not kept. With a carrier, its registered data replaces whatever was
    // typed.
    const int t = Nulo(v, "ID_TRANSPORTADOR") ? -1 : LinhaCom(d->qryTransp, QStringLiteral("CODIGO"), Int(v, "ID_TRANSPORTADOR"));
    Def(v, "UFPLACA", TextoEm(d->qryTransp, t, "UFPLACA"));
    Def(v, "PLACA", TextoEm(d->qryTransp, t, "PLACA"));
    Def(v, "RNTC", TextoEm(d->qryTransp, t, "RNTC"));
}

void TEditorNFe::NaturezaPelosItens()
{
    if (d->empresa("PUXA_CFOP_PRODUTO").trimmed() == QLatin1String("N") || EhDevolucao())
        return;
    auto& v = d->qryVenda;
    // The CFOP on the most items wins, by count and not by value: three items at 5102 and one at
    // 5405 give 5102. It reads the table, not the item dataset, so an item still being edited
    // counts as it was last stored.
    db::Consulta q(d->dados.Transacao(),
                   QStringLiteral("select first 1 nfd.cfop, cfop.descricao, count(nfd.codigo) qtd from nfe_detalhe nfd "
                                  "left join cfop on cfop.codigo = nfd.cfop where nfd.fknfe = :id group by 1, 2 order by 3 desc"));
    q.param(QStringLiteral("id"), Int(v, "CODIGO"));
    q.executar();
    if (q.vazia())
        return;
    const QString texto = q.campo(0).comoTexto().trimmed();
    // Blank or non-numeric text becomes 0, which GarantirCFOPNaLista refuses, so the header keeps
    // its CFOP and the log tells why.
    const int codigo = texto.toInt();
    if (!GarantirCFOPNaLista(codigo)) {
        LogAviso(kNFe, QStringLiteral("natureza nao acompanhou os itens"),
                 QStringLiteral("nota %1: o CFOP \"%2\" dos itens nao existe na tabela CFOP; o cabecalho ficou no %3")
                     .arg(d->venda("NUMERO"), texto, d->venda("CFOP")));
        return;
    }
    // An equal CFOP ends here only when no edit is pending; a header already in edit goes on and
    // is saved.
    if (Int(v, "CFOP") == codigo && !v.editando())
        return;
    if (!v.editando())
        v.editar();
    Def(v, "CFOP", codigo);
    // Saving runs the header's own events, so this also commits the connection.
    v.gravar();
}

} // namespace kalvo
