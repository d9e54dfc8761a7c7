/*
 * Turns a sale into the CF-e held by the SAT component and sends it. The build has the fiscal
 * record written unless the caller did so, reads it back, and fills consumer, items, totals and
 * payments straight into the component's document. Sending takes whatever that document holds, so
 * it belongs after a build that returned true. The reads share the central transaction and the
 * item dataset of the data module.
 */
#include "checkout/cfe/uCFeDaVenda.h"

#include "base/Excecoes.h"
#include "checkout/cfe/uRegrasCFe.h"
#include "checkout/nfce/uPreparaNFCe.h"
#include "data/module/uDados.h"
#include "data/services/uConjuntosDados.h"
#include "fiscal/item/uMontadorItemFiscal.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "sat/cfe/dfeCFe.h"
#include "sat/comp/KvSAT.h"

namespace kalvo {

namespace {

QString T(const char* s)
{
    return QString::fromUtf8(s);
}

struct TVendaDoCFe {
    qint64 Cliente = 0, ClientePadrao = 0;
    QString CpfNota;
    Currency Total;
};

struct TRegistroDoCFe {
    qint64 Codigo = 0, Cliente = 0;
    QString CpfNota;
    // The record's discount not already on its rows: the rows' own go as each item's vDesc.
    Currency Desconto;
    Currency Total, Tributos;
};

TVendaDoCFe LerVenda(db::Transacao& tr, qint64 venda)
{
    db::Consulta q(tr, T("select v.ID_CLIENTE, v.CPF_NOTA, v.TOTAL, p.CLIENTE_PADRAO from VENDAS_MASTER v "
                         "left join VENDAS_PARAMETROS p on p.EMPRESA = v.FKEMPRESA where v.CODIGO = :V"));
    q.param(T("V"), venda);
    q.executar();
    if (q.vazia())
        throw Exception(QStringLiteral("Venda %1 não encontrada.").arg(venda));
    // The braces follow the struct's field order, not the select's: column 3, the default
    // customer, comes before columns 1 and 2.
    return {q.campo(0).comoInteiro(), q.campo(3).comoInteiro(), q.campo(1).comoTexto(), q.campo(2).comoMoeda()};
}

// The discount is the record's less the sum of its rows': 10.00 with 7.00 on the rows leaves 3.00.
// With several records for the sale the lowest code wins. With none, the result keeps Codigo 0.
TRegistroDoCFe LerRegistro(db::Transacao& tr, qint64 venda)
{
    db::Consulta q(tr, T("select first 1 m.CODIGO, m.ID_CLIENTE, m.CPF_NOTA, "
                         "coalesce(m.DESCONTO, 0) - (select coalesce(sum(d.VDESCONTO), 0) from NFCE_DETALHE d "
                         "where d.FKVENDA = m.CODIGO), m.TOTAL, "
                         "coalesce(m.TRIB_FED, 0) + coalesce(m.TRIB_IMP, 0) + coalesce(m.TRIB_EST, 0) + "
                         "coalesce(m.TRIB_MUN, 0) from NFCE_MASTER m where m.FK_VENDA = :V order by m.CODIGO"));
    q.param(T("V"), venda);
    q.executar();
    if (q.vazia())
        return {};
    return {q.campo(0).comoInteiro(), q.campo(1).comoInteiro(), q.campo(2).comoTexto(),
            q.campo(3).comoMoeda(),   q.campo(4).comoMoeda(),   q.campo(5).comoMoeda()};
}

// A sale to the default customer is anonymous: fixed name, and the document typed on the sale. Any
// other customer takes name and document from the fiscal record.
void MontarConsumidor(cfe::TCFe& c, db::Transacao& tr, const TVendaDoCFe& v, const TRegistroDoCFe& r)
{
    if (v.Cliente == v.ClientePadrao) {
        const QString doc = DocumentoDoConsumidor(v.CpfNota);
        // Fewer than 9 characters is treated as no document and left empty.
        c.Dest.CNPJCPF = doc.size() >= 9 ? doc : QString();
        c.Dest.xNome = QStringLiteral("CONSUMIDOR FINAL");
        return;
    }
    c.Dest.xNome = db::LerValor(tr, T("SELECT RAZAO FROM PESSOA WHERE CODIGO=:ID"), [&](db::Consulta& q) {
                       q.param(T("ID"), r.Cliente);
                   }).comoTexto();
    c.Dest.CNPJCPF = DocumentoDoConsumidor(r.CpfNota);
}

void MontarPagamentos(cfe::TCFe& c, db::Transacao& tr, qint64 venda, const TVendaDoCFe& v, const TRegistroDoCFe& r)
{
    // When the record's total differs from the sale's, the sale's payment lines no longer describe
    // it. A single cash payment replaces them: sale 100.00 and record 90.00 give one payment of
    // 90.00.
    if (r.Total != v.Total) {
        auto& mp = c.Pagto.New();
        mp.cMP = TCodigoMP::mpDinheiro;
        mp.vMP = r.Total;
        return;
    }
    const double versao = c.infCFe.versaoDadosEnt.ToDouble();
    db::Consulta q(tr, T("select coalesce(fp.TIPO, l.TIPO), l.VALOR from VENDAS_FPG l "
                         "left join FORMA_PAGAMENTO fp on fp.CODIGO = l.ID_FORMA "
                         "where l.VENDAS_MASTER = :V order by l.CODIGO"));
    q.param(T("V"), venda);
    for (q.executar(); !q.eof(); q.proximo()) {
        const Currency valor = q.campo(1).comoMoeda();
        // Lines of zero or less are left out of the document.
        if (valor <= Currency())
            continue;
        // Each line its own value: a sale's cash is the sum of its cash lines.
        const TMeioDoCFe meio = MeioDoCFe(q.campo(0).comoTexto(), versao);
        auto& mp = c.Pagto.New();
        mp.cMP = meio.cMP;
        mp.vMP = valor;
        // cAut receives the sale's number, as the query brings no authorisation from the payment
        // line.
        if (meio.Cartao) {
            mp.cAdmC = 999;
            mp.cAut = QString::number(venda);
        }
    }
}

} // namespace

bool MontarCFe(TKvSAT& sat, qint64 venda, const TChamadasDoCFe& ch, bool registroPreparado)
{
    db::Transacao& tr = Dados->Transacao();
    // Must come before LerRegistro, which reads what this writes. It is outside the try, so its
    // errors keep their own text.
    if (!registroPreparado)
        PrepararNFCe(venda);
    const TRegistroDoCFe r = LerRegistro(tr, venda);
    db::ConsultaDados& linhas = Dados->Conjuntos().QRYNFCE_D;
    // The dataset is shared through the data module; closed and opened again, it holds this
    // record's rows and not those of an earlier use.
    linhas.fechar();
    linhas.param(T("FKVENDA"), r.Codigo);
    linhas.abrir();
    if (linhas.vazio()) {
        if (ch.MostrarInfo)
            ch.MostrarInfo(QStringLiteral("Nada encontrado"),
                           QStringLiteral("Não Existe Produto Cadastrado Para Venda!\rVá na tela cadastro de "
                                          "produtos\r e marque a opção Permitir Venda"));
        return false;
    }
    if (ch.MostrarProgresso)
        ch.MostrarProgresso(QStringLiteral("Enviando ao SAT"), 50);
    try {
        const TVendaDoCFe v = LerVenda(tr, venda);
        // A reference into the component, so everything filled below is already where EnviarCFe
        // finds it.
        cfe::TCFe& c = sat.CFe();
        c.RetirarAcentos = true;
        c.IdentarXML = true;
        c.TamanhoIdentacao = 3;
        sat.InicializaCFe();
        c.ide.numeroCaixa = int(Dados->idCaixa);
        MontarConsumidor(c, tr, v, r);
        c.Entrega = {};

        TContextoEmissao ctx;
        ctx.Modelo = TModeloItem::miCFe59;
        ctx.Conexao = &tr;
        ctx.RegTribSAT = sat.Config.emit_cRegTrib;
        int n = 0;
        for (linhas.primeiro(); !linhas.eof(); linhas.proximo()) {
            // A new entry for each row, so no value carries over from the row before; items are
            // numbered from 1 in dataset order.
            TItemFiscalEntrada item;
            CarregarItemFiscalDaNFCe(item, linhas);
            item.Item = ++n;
            MontarItemCFe(c.Det.New(), item, ctx);
        }
        // Only a positive remainder is a subtotal discount; if the rows' discounts exceed the
        // record's, zero is sent and not a negative value.
        c.Total.DescAcrEntr.vDescSubtot = r.Desconto > Currency() ? r.Desconto : Currency();
        c.Total.vCFeLei12741 = r.Tributos;
        MontarPagamentos(c, tr, venda, v, r);
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        throw Exception(QStringLiteral("Erro ao processar pagamentos: ") + MensagemDaExcecao(e));
    }
    return true;
}

// An EAbort passes unwrapped here too, so a caller can still tell it from a failed sending.
void EnviarCFe(TKvSAT& sat)
{
    try {
        sat.EnviarDadosVenda();
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        throw Exception(QStringLiteral("Ocorreu o seguinte erro ao tentar enviar o CF-e:\r\n") + MensagemDaExcecao(e)
                        + QStringLiteral("\r\n\r\n")
                        + QStringLiteral("%1 - %2").arg(sat.Resposta.codigoDeErro).arg(sat.Resposta.mensagemRetorno));
    }
}

} // namespace kalvo
