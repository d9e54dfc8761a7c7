// The NF-e of return over a store database: the referenced document, the proportional taxes,
// the CFOP, the totals, the number given back, the issue of a finalised return and the closing
// of an open note; the note assembled by the editor validates and verifies.

#include "ComponenteDeTeste.h"
#include "GravacaoDeTeste.h"
#include "base/Excecoes.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeNotasFiscais.h"
#include "nfe_form/uMontagemNFe.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "register/credit/uDevolucaoController.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

QString T(const char* t) { return QString::fromUtf8(t); }

const char* const kChave65 = "35260111222333000181650010000000151000000011";

// Company in SP (CRT 3), a customer in SP, a sale of 3 units of product 100 with its NFC-e.
class NFeDevolucao : public teste::GravacaoNoBanco {
protected:
    void SetUp() override
    {
        GravacaoNoBanco::SetUp();
        abrir();
        Dados = dados.get();
        dados->idUsuario = 5;
        exec(T("insert into EMPRESA (CODIGO, RAZAO, FANTASIA, CNPJ, IE, UF, ID_UF, ID_CIDADE, CIDADE, ENDERECO, NUMERO, "
               "BAIRRO, CEP, FONE, CRT, NFE_SERIE, N_INICIAL_NFE) values (1, 'Mercadinho LTDA', 'Mercadinho', "
               "'11.222.333/0001-81', '123.456.789.110', 'SP', 35, 3550308, 'SAO PAULO', 'RUA A', '10', 'CENTRO', "
               "'01001-000', '(11) 3333-4444', 3, 1, 1)"));
        exec(T("insert into VENDAS_PARAMETROS (EMPRESA, UF, AMBIENTE) values (1, 'SP', 1)"));
        exec(T("insert into CFOP (CODIGO, DESCRICAO) values (1202, 'DEVOLUCAO DE VENDA DE MERCADORIA')"));
        exec(T("insert into PESSOA (CODIGO, RAZAO, CNPJ, IE, ISENTO, ENDERECO, NUMERO, BAIRRO, MUNICIPIO, CODMUN, UF, "
               "CEP) values (10, 'Cliente SA', '98.765.432/0001-98', '111.222.333.444', '0', 'RUA B', '20', "
               "'CENTRO', 'SAO PAULO', 3550308, 'SP', '01002-000')"));
        exec(T("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, NCM, UNIDADE) values (100, 1, 'ARROZ 5KG', "
               "'10063021', 'UN')"));
        exec(T("insert into VENDAS_MASTER (CODIGO, SITUACAO, ID_CLIENTE) values (50, 'X', 10)"));
        exec(T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, TOTAL, SITUACAO) values (1, 50, 1, "
               "100, 3, 30, 'X')"));
        exec(T("update VENDAS_MASTER set SITUACAO = 'F'"));
        exec(T("insert into NFCE_MASTER (CODIGO, FK_VENDA, SITUACAO, CHAVE) values (7, 50, 'T', '%1')")
                 .arg(T(kChave65)));
        exec(T("insert into NFCE_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, CFOP, CST, CST_PIS, "
               "CST_COFINS, BASE_ICMS, ALIQ_ICMS, VALOR_ICMS, VDESCONTO) values (1, 7, 1, 100, 3, 10, '5102', '000', "
               "'01', '01', 30, 18, 9, 3)"));
        exec(T("insert into DEVOLUCAO_MASTER (CODIGO, FK_VENDA, FK_CLIENTE, FKEMPRESA, FK_VENDEDOR, SITUACAO) values "
               "(9, 50, 10, 1, 2, 'F')"));
        exec(T("insert into DEVOLUCAO_DETALHE (CODIGO, FK_DEVOLUCAO, FK_PRODUTO, QTD, FK_DEVOLUCAO_ITEM) values (1, 9, "
               "100, 1, 1)"));
        exec(T("insert into CONTADOR_FISCAL (FKEMPRESA, MODELO, SERIE, ULTIMO_NUMERO) values (1, '55', '1', 14)"));
    }
    void TearDown() override
    {
        LigacoesDevolucao() = {};
        Dados = nullptr;
        GravacaoNoBanco::TearDown();
    }
    template <typename F>
    QString falha(F&& f)
    {
        try {
            f();
        } catch (const std::exception& e) {
            return MensagemDaExcecao(e);
        }
        return {};
    }
    QString contador() { return ler(T("select ULTIMO_NUMERO from CONTADOR_FISCAL")).comoTexto(); }
    TDevolucaoController c;
};

TEST_F(NFeDevolucao, NotaDaVendaComNFCe)
{
    const TResultadoDevolucao r = c.EmitirNFeDevolucaoVenda(9);
    EXPECT_EQ(r.NumeroNFe, 15);
    EXPECT_EQ(r.SerieNFe, T("1"));
    EXPECT_EQ(r.Resumo, T("\r\nNF-e de devolucao gerada: No.15 serie 1 (ABERTA - transmita pela tela de NFe)."));
    EXPECT_EQ(ler(T("select FK_NFE from DEVOLUCAO_MASTER where CODIGO = 9")).comoInteiro(), r.CodigoNFe);
    EXPECT_EQ(ler(T("select NUMERO || ' ' || SITUACAO || ' ' || FINALIDADE || ' ' || MOVIMENTO || ' ' || CFOP || ' ' "
                    "|| CHAVE_NFE_REFERENCIADA || ' ' || FK_VENDEDOR || ' ' || TOTAL || ' ' || TOTALICMS from "
                    "NFE_MASTER")).comoTexto(),
              T("15 1 3 E 1202 %1 2 9.00 3.00").arg(T(kChave65)));
    EXPECT_EQ(ler(T("select list(REFERENCIA) from NFE_REFERENCIA")).comoTexto(), T(kChave65));
    // 1 of 3 units: a third of each value, the price of the line.
    EXPECT_EQ(ler(T("select CFOP || ' ' || QTD || ' ' || PRECO || ' ' || TOTAL || ' ' || DESCONTO || ' ' || BASE_ICMS "
                    "|| ' ' || VALOR_ICMS || ' ' || ALIQ_ICMS || ' ' || CHAVE_REF || ' ' || ITEM_REF || ' ' || "
                    "INFO_ADICIONAIS || ' ' || NCM from NFE_DETALHE")).comoTexto(),
              T("1202 1.0000 10.000 10.000 1.00 10.00 3.00 18.0000 %1 1 DEV.ITEM 1 DA VENDA 50 10063021")
                  .arg(T(kChave65)));
    // A second time is refused.
    EXPECT_EQ(falha([&] { c.EmitirNFeDevolucaoVenda(9); }),
              T("Esta devolucao ja possui NF-e vinculada. Use a opcao \"Abrir NF-e\"."));
}

TEST_F(NFeDevolucao, QuantidadeAcimaDoDocumentoFiscal)
{
    exec(T("update DEVOLUCAO_DETALHE set QTD = 3.02"));
    EXPECT_EQ(falha([&] { c.EmitirNFeDevolucaoVenda(9); }),
              T("NF-e de devolucao NAO gerada (nenhum dado foi gravado): Produto 100: quantidade devolvida maior que a "
                "do documento fiscal original."));
    EXPECT_EQ(contador(), T("14")); // the number went back
    exec(T("update DEVOLUCAO_DETALHE set QTD = 3.01"));
    c.EmitirNFeDevolucaoVenda(9);
    EXPECT_EQ(ler(T("select VALOR_ICMS || ' ' || DESCONTO || ' ' || TOTAL from NFE_DETALHE")).comoTexto(),
              T("9.00 3.00 30.100"));
}

TEST_F(NFeDevolucao, RecusasECfopSemCadastro)
{
    struct Caso {
        const char* ajuste;
        const char* texto;
    };
    const Caso casos[] = {
        {"update DEVOLUCAO_MASTER set SITUACAO = 'A'", "Somente devolucao FINALIZADA pode gerar a NF-e posteriormente."},
        {"update DEVOLUCAO_MASTER set FK_VENDA = null", "Devolucao sem venda de origem vinculada."},
        {"update NFCE_MASTER set SITUACAO = 'C'",
         "A venda de origem nao possui documento fiscal autorizado para referenciar (NF-e/NFC-e)."},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.ajuste);
        exec(T(k.ajuste));
        EXPECT_EQ(falha([&] { c.EmitirNFeDevolucaoVenda(9); }), T(k.texto));
        exec(T("update DEVOLUCAO_MASTER set SITUACAO = 'F', FK_VENDA = 50"));
        exec(T("update NFCE_MASTER set SITUACAO = 'T'"));
    }
    EXPECT_EQ(falha([&] { c.EmitirNFeDevolucaoVenda(99); }), T("Devolucao 99 nao encontrada."));

    // An unregistered CFOP refuses the note, and the number goes back.
    exec(T("delete from CFOP"));
    EXPECT_EQ(falha([&] { c.EmitirNFeDevolucaoVenda(9); }),
              T("NF-e de devolucao NAO gerada (nenhum dado foi gravado): CFOP 1202 nao cadastrado na tabela de CFOP. "
                "Cadastre-o (menu Fiscal > CFOP) e finalize novamente."));
    EXPECT_EQ(contador(), T("14"));
    EXPECT_EQ(linhas(T("NFE_MASTER")), 0);
}

// A failure after the items leaves nothing; the series moved on meanwhile keeps the number
// consumed, and the operator is told to void it.
TEST_F(NFeDevolucao, FalhaDepoisDosItensESerieQueAndou)
{
    exec(T("create exception EX_TESTE 'falha injetada'"));
    exec(T("create trigger TRG_TESTE for DEVOLUCAO_MASTER before update as begin if (new.FK_NFE is not null) then "
           "exception EX_TESTE; end"));
    const QString texto = falha([&] { c.EmitirNFeDevolucaoVenda(9); });
    EXPECT_TRUE(texto.startsWith(T("NF-e de devolucao NAO gerada (nenhum dado foi gravado): "))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(T("falha injetada"))) << texto.toStdString();
    EXPECT_EQ(linhas(T("NFE_MASTER")) + linhas(T("NFE_DETALHE")) + linhas(T("NFE_REFERENCIA")), 0);
    EXPECT_EQ(contador(), T("14"));

    TNumeroNFeDevolucao n{15, T("1")};
    exec(T("update CONTADOR_FISCAL set ULTIMO_NUMERO = 16"));
    EXPECT_EQ(c.DevolverNumeroNFe(n, 1),
              T("\r\n\r\nATENCAO: o numero 15 da serie 1 ficou consumido e sem nota. Inutilize-o na tela de NF-e "
                "Emitidas, aba Inutilizar."));
    EXPECT_EQ(log(T("numero de NF-e consumido sem nota apos falha"), T("Devolucao")), 1);
}

TEST_F(NFeDevolucao, EncerrarRascunhoPorDesfecho)
{
    struct Caso {
        TExclusaoNotaAberta desfecho;
        const char* texto;
    };
    const Caso casos[] = {
        {TExclusaoNotaAberta::enExcluida, "\r\nRascunho da NF-e excluido e o numero 15 devolvido ao contador."},
        {TExclusaoNotaAberta::enInutilizada, "\r\nNumero 15 inutilizado na Sefaz: a NF-e ficou registrada como INUTILIZADA."},
        {TExclusaoNotaAberta::enMantidaAberta,
         "\r\nA NF-e No.15 continua ABERTA: exclua ou inutilize o numero pela tela de NF-e Emitidas."},
    };
    int empresa = 0;
    for (const Caso& k : casos) {
        LigacoesDevolucao().ExcluirNotaAberta = [&](qint64, int e, const QString&, int, const QDate&) {
            empresa = e;
            return k.desfecho;
        };
        EXPECT_EQ(c.EncerrarRascunhoNFe(3, 1, QDate(2026, 12, 15), T("1"), 15), T(k.texto));
        EXPECT_EQ(empresa, 1);
    }
    LigacoesDevolucao() = {}; // no fiscal module: the note stays open
    EXPECT_EQ(c.EncerrarRascunhoNFe(3, 1, QDate(2026, 12, 15), T("1"), 15), T(casos[2].texto));
}

TEST_F(NFeDevolucao, NotaMontadaValidaEVerifica)
{
    if (qEnvironmentVariableIsEmpty("KALVO_SCHEMAS_NFE"))
        GTEST_SKIP() << "sem KALVO_SCHEMAS_NFE";
    const TResultadoDevolucao r = c.EmitirNFeDevolucaoVenda(9);
    nfe::TKvNFe kv;
    nfe::teste::Configurar(kv, nfe::TModeloDF::moNFe);
    TReferenciasDevolucaoNFe refs;
    TOpcoesMontagemNFe opcoes;
    opcoes.Agora = QDateTime(QDate(2026, 11, 3), QTime(10, 0));
    db::Transacao tr(direto, db::OpcoesTransacao::Leitura());
    MontarNFe(tr, kv, r.CodigoNFe, QString::number(r.NumeroNFe), opcoes, refs);
    EXPECT_FALSE(refs.FDevolSemRefItem);
    EXPECT_FALSE(refs.FDevolFaltaItem);
    EXPECT_FALSE(refs.FDevolFaltaChave);
    EXPECT_FALSE(refs.FDevolDuasChaves);
    auto& nota = kv.NotasFiscais().Items(0);
    nota.Assinar();
    EXPECT_NO_THROW(nota.Validar()) << nota.ErroValidacaoCompleto.toStdString();
    QString saida;
    EXPECT_TRUE(nfe::teste::VerificarComXmlSec(nota.XMLOriginal(), saida)) << saida.toStdString();
}

} // namespace
