// A sale return that abates instalments with boletos registered online, through the real billing
// module on the fake bank: the module's hooks bound as at start-up, the write-offs before the
// return's write, the new boleto of the balance afterwards, and the reversal's write-off.

#include "CobrancaDeTeste.h"

#include "base/Excecoes.h"
#include "data/services/uGanchosServicos.h"
#include "register/credit/uDevolucaoController.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace kalvo;
using kalvo::teste::BancoFalso;
using kalvo::teste::PspFalso;

namespace {

QString T(const char* t)
{
    return QString::fromUtf8(t);
}

// Customer 7's sale 50 of ten units of product 100 at 10.00, paid in two instalments with
// boletos registered at the C6 fake: D1 60.00 in January and D2 40.00 in February. Return 9 of
// seven units (70.00) to abate, open. The returns reach the module only through the hooks.
class DevolucaoComCobranca : public teste::Cobranca {
protected:
    void SetUp() override
    {
        Cobranca::SetUp();
        if (HasFatalFailure())
            return;
        f = std::make_unique<BancoFalso>(T("C6"));
        online(*f, T("cobBancoC6"));
        dados->idUsuario = 5;
        exec(T("insert into PESSOA (CODIGO, RAZAO, UF) values (1, 'CONSUMIDOR', 'SP')"));
        exec(T("insert into VENDAS_PARAMETROS (EMPRESA, CLIENTE_PADRAO) values (1, 1)"));
        exec(T("insert into PRODUTO (CODIGO, DESCRICAO, UNIDADE, QTD_ATUAL) values (100, 'ARROZ', 'UN', 0)"));
        exec(T("insert into VENDAS_MASTER (CODIGO, SITUACAO, ID_CLIENTE) values (50, 'X', 7)"));
        exec(T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, TOTAL, SITUACAO) values (1, 50, 1, "
               "100, 10, 100, 'X')"));
        exec(T("update VENDAS_MASTER set SITUACAO = 'F'"));
        titulo(1, "60", T("DTVENCIMENTO = '2027-01-10'"));
        titulo(2, "40", T("DTVENCIMENTO = '2027-02-10'"));
        exec(T("insert into DEVOLUCAO_MASTER (CODIGO, FK_VENDA, FK_CLIENTE, FKEMPRESA, SITUACAO, TIPO_DEVOLUCAO) "
               "values (9, 50, 7, 1, 'A', '%1')")
                 .arg(TextoTipoDevolucao(dfEstornaParcela)));
        exec(T("insert into DEVOLUCAO_DETALHE (CODIGO, FK_DEVOLUCAO, FK_PRODUTO, QTD, PRECO, TOTAL, FK_DEVOLUCAO_ITEM) "
               "values (1, 9, 100, 7, 10, 70, 1)"));

        // The instalments' boletos, issued earlier: ids c6-id-1 (D1) and c6-id-2 (D2) at the bank.
        f->Roteirizar(f->Respostas(2));
        montar({1, 2});
        QString msg;
        ASSERT_TRUE(modulo->RegistrarBoletosOnline(modulo->KvBoleto1(), {1, 2}, msg)) << msg.toStdString();
        ASSERT_EQ(estado(1) + estado(2), T("RR"));

        // As the program's start-up binds them.
        TLigacoesServicos& l = LigacoesServicos();
        l.RegistroOnlineAtivo = &AoConsultarRegistroOnline;
        l.BaixarBoletoDoTitulo = &AoBaixarBoletoDoTitulo;
        l.RegistrarBoletosNovos = &AoRegistrarBoletosNovos;
        CriarDtmCBR();
        ASSERT_NE(dtmCBR, nullptr);
    }
    void TearDown() override
    {
        controlador.reset();
        LiberarDtmCBR();
        LigacoesServicos() = {};
        f.reset();
        Cobranca::TearDown();
    }
    // The write-offs that reached the bank, by the charge's id in order.
    QStringList baixas() const
    {
        QStringList r;
        for (const auto& p : f->PedidosEm("PUT", "/v1/bank_slips/"))
            r << QString::fromLatin1(PspFalso::CaminhoSemConsulta(p));
        return r;
    }
    QString restos()
    {
        return texto(T("select list(DOC || ' ' || VL_RESTANTE || ' ' || coalesce(REGISTRO_STATUS, '-'), ', ') from "
                       "(select * from CRECEBER order by CODIGO)"));
    }
    qint64 efeitos()
    {
        return linhas(T("ACERTA_ESTOQUE")) + linhas(T("CLIENTE_CREDITO")) + linhas(T("DEVOLUCAO_ABATIMENTO"));
    }
    // Finalised to abatement, and the new boleto of D1's balance registered as c6-id-3.
    void finalizarEReemitir()
    {
        c.FinalizarDevolucaoVenda(9, dfEstornaParcela, false);
        f->Roteirizar({f->Respostas(3).last()});
        QString msg;
        ASSERT_EQ(c.ReemitirBoletosDaDevolucao(9, msg), 1) << msg.toStdString();
    }

    std::unique_ptr<BancoFalso> f;
    // Its queries live on the module's connection: it goes before the database.
    std::unique_ptr<TDevolucaoController> controlador = std::make_unique<TDevolucaoController>();
    TDevolucaoController& c = *controlador;
};

TEST_F(DevolucaoComCobranca, BaixaNoBancoEBoletoNovoDoSaldo)
{
    const TResultadoDevolucao r = c.FinalizarDevolucaoVenda(9, dfEstornaParcela, false);
    // D2 whole, then D1 partly: both written off at the bank before the return's write.
    EXPECT_EQ(baixas(), (QStringList{T("/v1/bank_slips/c6-id-2/cancel"), T("/v1/bank_slips/c6-id-1/cancel")}));
    EXPECT_EQ(r.BoletosBaixados, 2);
    EXPECT_EQ(r.BoletosReemitir, 1);
    EXPECT_EQ(r.Resumo, T("\r\nValor devolvido: R$70,00\r\nAbatido nas parcelas em aberto: R$70,00\r\nBoleto(s) "
                          "da(s) parcela(s) baixado(s) no banco: 2"));
    EXPECT_EQ(restos(), T("D1 30.00 B, D2 0.00 B"));
    EXPECT_TRUE(
        texto(T("select REGISTRO_HISTORICO from CRECEBER where CODIGO = 1")).startsWith(T("Baixa confirmada.")));
    EXPECT_EQ(texto(T("select SITUACAO || ' ' || TOTAL from DEVOLUCAO_MASTER where CODIGO = 9")), T("F 70.00"));
    EXPECT_EQ(log(T("baixa do boleto da parcela abatida"), T("Devolucao")), 2);

    // The new boleto: D1 only (D2 owes nothing), a new number, charging the balance.
    const QString antigo = texto(T("select NBOLETO from CRECEBER where CODIGO = 1"));
    f->Roteirizar({f->Respostas(3).last()});
    QString msg;
    EXPECT_EQ(c.ReemitirBoletosDaDevolucao(9, msg), 1) << msg.toStdString();
    const auto registros = f->PedidosEm(f->MetodoDoRegistro(), f->CaminhoDoRegistro());
    ASSERT_EQ(registros.size(), 3);
    const QJsonObject pedido = QJsonDocument::fromJson(registros.last().corpo).object();
    EXPECT_EQ(pedido.value(T("amount")).toDouble(), 30.0);
    const QString novo = texto(T("select NBOLETO from CRECEBER where CODIGO = 1"));
    EXPECT_NE(novo, antigo);
    EXPECT_EQ(restos(), T("D1 30.00 R, D2 0.00 B"));
    EXPECT_EQ(texto(T("select list(NUMERO_DOCUMENTO || ' ' || VALOR_DOCUMENTO || ' ' || STATUS, ', ') from "
                      "BOLETO_GERENCIADOR where FK_CRECEBER = 1 and CODIGO = (select max(CODIGO) from "
                      "BOLETO_GERENCIADOR)")),
              novo + T(" 30.00 REGISTRADO"));
    EXPECT_TRUE(texto(T("select RETORNO_WEB_SERVICE from BOLETO_GERENCIADOR where CODIGO = (select max(CODIGO) from "
                        "BOLETO_GERENCIADOR)"))
                    .contains(T("c6-id-3")));
    EXPECT_EQ(log(T("boleto novo registrado"), T("Devolucao")), 1);

    // Nothing left to register.
    EXPECT_EQ(c.ReemitirBoletosDaDevolucao(9, msg), 0);
    EXPECT_EQ(f->PedidosEm(f->MetodoDoRegistro(), f->CaminhoDoRegistro()).size(), 3);
}

// The bank refuses D1's write-off: D2 stays written off, D1 waits as asked ("P"), nothing of
// the return is written; the next attempt takes D1 up again.
TEST_F(DevolucaoComCobranca, BancoRecusaASegundaBaixa)
{
    f->Psp().Uma("PUT", "/v1/bank_slips/c6-id-1/cancel", f->Recusa(422, "Boleto ja pago", "id", "pago"));
    const QString t = falha([&] { c.FinalizarDevolucaoVenda(9, dfEstornaParcela, false); });
    EXPECT_TRUE(t.startsWith(T("O boleto da parcela D1 está registrado no banco, e a baixa dele não foi confirmada:\r\n"
                               "O banco não confirmou a baixa da cobrança:")))
        << t.toStdString();
    EXPECT_TRUE(t.endsWith(T("\r\n\r\nO boleto da(s) parcela(s) D2 já foi baixado no banco: se mudar o destino, emita "
                             "outro pelo F7 do Contas a Receber.\r\n\r\nA devolução NÃO foi finalizada (nada foi "
                             "gravado). Resolva no banco e finalize de novo, ou escolha outro destino (Gera Crédito ou "
                             "Devolve Dinheiro).")))
        << t.toStdString();
    EXPECT_EQ(restos(), T("D1 60.00 P, D2 40.00 B"));
    EXPECT_EQ(efeitos(), 0);
    EXPECT_EQ(texto(T("select SITUACAO from DEVOLUCAO_MASTER where CODIGO = 9")), T("A"));

    const TResultadoDevolucao r = c.FinalizarDevolucaoVenda(9, dfEstornaParcela, false);
    EXPECT_EQ(r.BoletosBaixados, 1); // D2 is no longer alive at the bank
    EXPECT_EQ(restos(), T("D1 30.00 B, D2 0.00 B"));
}

// The reversal writes off the new boleto (it charges the abated balance) before the instalments
// owe their whole value again.
TEST_F(DevolucaoComCobranca, EstornoBaixaOBoletoNovo)
{
    finalizarEReemitir();
    ASSERT_EQ(restos(), T("D1 30.00 R, D2 0.00 B"));
    const QString resumo = c.CancelarDevolucaoVenda(9);
    EXPECT_EQ(baixas().last(), T("/v1/bank_slips/c6-id-3/cancel"));
    EXPECT_EQ(baixas().size(), 3);
    EXPECT_EQ(resumo, T("\r\nEstoque revertido.\r\nAbatimento revertido nas parcelas: R$70,00"
                        "\r\nATENÇÃO: a parcela D1 voltou a dever R$60,00 e está sem boleto vivo no banco: emita outro "
                        "pelo F7 do Contas a Receber."
                        "\r\nATENÇÃO: a parcela D2 voltou a dever R$40,00 e está sem boleto vivo no banco: emita outro "
                        "pelo F7 do Contas a Receber."));
    EXPECT_EQ(restos(), T("D1 60.00 B, D2 40.00 B"));
    EXPECT_EQ(texto(T("select SITUACAO from DEVOLUCAO_MASTER where CODIGO = 9")), T("C"));
    EXPECT_EQ(linhas(T("DEVOLUCAO_ABATIMENTO")), 0);
}

} // namespace
