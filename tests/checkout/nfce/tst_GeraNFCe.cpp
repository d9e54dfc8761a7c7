// The NFC-e document built from a prepared record, read back with the reader: the recipient,
// the payments and the change, the card groups, the total guard, the environment, a relieved
// item, and the signed note against the official schema and an outside verifier.

#include "ComponenteDeTeste.h"
#include "LojaDaNFCe.h"
#include "base/Excecoes.h"
#include "checkout/nfce/uGeraNFCe.h"
#include "checkout/nfce/uPreparaNFCe.h"
#include "checkout/uFechaVenda.h"
#include "fiscal/uDeducoesDoCartao.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeNotasFiscais.h"
#include "printing/danfe/KvDFeDANFeReport.h"

#include <cstdlib>
#include <ctime>

using namespace kalvo;
using teste::M;
using teste::T;
using B = nfe::TBandeiraCartao;

namespace {

enum : int { kDinheiro = 1, kVale = 2, kCredito = 3, kDebitoTef = 4 };

class GeraNFCe : public teste::LojaDaNFCe {
protected:
    void SetUp() override
    {
        LojaDaNFCe::SetUp();
        exec(T("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO) values (1, 'DINHEIRO', 'D', 'S')"));
        exec(T("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO) values (2, 'DINHEIRO 2', 'D', 'S')"));
        exec(T("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO, BANDEIRA_PADRAO) values (3, 'CREDITO', "
               "'C', 'S', '06')"));
        exec(T("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO) values (4, 'DEBITO TEF', 'E', 'S')"));
        nfe::teste::Configurar(kv);
    }
    void Linha(int codigo, int forma, const char* tipo, const char* valor, const char* extra = "",
               const char* valores = "")
    {
        exec(T("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR, FEZ_TEF%1) values (%2, 10, %3, "
               "'%4', %5, "
               "'N'%6)")
                 .arg(T(extra))
                 .arg(codigo)
                 .arg(forma)
                 .arg(T(tipo), T(valor), T(valores)));
    }
    // Prepares the record and builds its document; the total the payment screen charged is the
    // sale's unless given.
    nfe::TNFe& Gerar(std::optional<Currency> totalDaVenda = {})
    {
        PrepararNFCe(kVenda);
        const Currency total =
            totalDaVenda ? *totalDaVenda : ler(T("select TOTAL from VENDAS_MASTER where CODIGO = 10")).comoMoeda();
        GerarNFCe(kv, {kVenda, ler(T("select NUMERO from NFCE_MASTER")).comoTexto(), T("ON"), total});
        return kv.NotasFiscais().Items(0).NFe();
    }
    // The generated XML read back by the component's reader.
    nfe::TNFe& Lida()
    {
        lida.NotasFiscais().Clear();
        EXPECT_TRUE(lida.NotasFiscais().LoadFromString(kv.NotasFiscais().Items(0).XMLOriginal()));
        return lida.NotasFiscais().Items(0).NFe();
    }
    QString Falha(Currency total)
    {
        try {
            Gerar(total);
        } catch (const Exception& e) {
            return e.mensagem();
        }
        return {};
    }

    nfe::TKvNFe kv, lida;
};

} // namespace

TEST_F(GeraNFCe, ConsumidorSemDocumentoEmDinheiroAssinadaEValida)
{
    Item(1, kRefri, "2", "21.25", "42.50");
    Totais("42.50", "0", "0", "50", "7.50");
    Linha(1, kDinheiro, "D", "50");
    exec(T("update EMPRESA set RESPONSAVEL_TECNICO = 'S', OBSNFCE = 'VOLTE SEMPRE'"));
    exec(T("insert into RESPONSAVEL_TECNICO (CODIGO, CNPJ, NOME, EMAIL, TELEFONE) values (1, '04.252.011/0001-10', "
           "'SUPORTE', 'suporte@exemplo.com.br', '(11) 3333-4444')"));
    TKvDFeDANFeReport danfe;
    danfe.SetKvNFe(&kv);
    // The model names the consumer; the writer leaves such a recipient out of the document.
    const nfe::TNFe& modelo = Gerar();
    EXPECT_EQ(modelo.Dest.xNome, T("CONSUMIDOR FINAL"));
    EXPECT_TRUE(modelo.Dest.CNPJCPF.isEmpty());
    EXPECT_EQ(modelo.Dest.EnderDest.cMun, 3550308);
    EXPECT_FALSE(kv.NotasFiscais().Items(0).XMLOriginal().contains(T("<dest>")));
    const nfe::TNFe& n = Lida();
    EXPECT_EQ(n.Emit.EnderEmit.CEP, 1001000);
    EXPECT_EQ(n.infRespTec.CNPJ, T("04252011000110"));
    EXPECT_EQ(n.infRespTec.fone, T("1133334444"));
    EXPECT_EQ(n.InfAdic.infCpl, T("VOLTE SEMPRE"));
    EXPECT_EQ(n.Ide.nNF, 42);
    EXPECT_EQ(n.Ide.tpAmb, TKvTipoAmbiente::taHomologacao);
    ASSERT_EQ(n.pag.Count(), 1);
    EXPECT_EQ(n.pag.Items(0).vPag, M("50,00"));
    EXPECT_EQ(n.pag.vTroco, M("7,50"));
    EXPECT_EQ(n.Total.ICMSTot.vNF, M("42,50"));
    EXPECT_EQ(n.Total.ICMSTot.vICMS, M("7,65"));
    // The burden of the row (10,5 % federal, 18 % state, 1 % town) in the totals and the printout.
    EXPECT_EQ(n.Total.ICMSTot.vTotTrib, M("12,54"));
    EXPECT_EQ(danfe.vTribFed, M("4,46"));
    EXPECT_EQ(danfe.vTribEst, M("7,65"));
    EXPECT_EQ(danfe.vTribMun, M("0,43"));

    auto& nota = kv.NotasFiscais().Items(0);
    kv.NotasFiscais().Assinar();
    EXPECT_NO_THROW(kv.NotasFiscais().Validar()) << nota.ErroValidacaoCompleto.toStdString();
    QString saida;
    EXPECT_TRUE(nfe::teste::VerificarComXmlSec(nota.XMLAssinadoAtual(), saida)) << saida.toStdString();
}

TEST_F(GeraNFCe, DuasFormasDeDinheiroContadasUmaVezCada)
{
    struct Caso {
        const char* linhas[2];
        const char* total;
        int pagamentos;
        const char* troco;
    };
    const Caso casos[] = {
        {{"20", "30"}, "50", 2, "0,00"}, // each line its own value, never the sale's cash twice
        {{"60", nullptr}, "42.50", 1, "17,50"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.linhas[0]);
        exec(T("delete from VENDAS_FPG"));
        exec(T("delete from VENDAS_DETALHE"));
        Item(1, kRefri, "1", c.total, c.total);
        Totais(c.total, "0", "0", "50");
        Linha(1, kDinheiro, "D", c.linhas[0]);
        if (c.linhas[1])
            Linha(2, kVale, "D", c.linhas[1]);
        Gerar();
        const nfe::TNFe& n = Lida();
        ASSERT_EQ(n.pag.Count(), c.pagamentos);
        Currency soma;
        for (int i = 0; i < n.pag.Count(); ++i)
            soma += n.pag.Items(i).vPag;
        const auto D = [](const char* v) { return Currency::FromString(T(v).replace(u'.', u',')); };
        EXPECT_EQ(soma, RoundABNT(D(c.linhas[0]) + (c.linhas[1] ? D(c.linhas[1]) : Currency()), 2));
        EXPECT_EQ(n.pag.vTroco, M(c.troco));
    }
}

TEST_F(GeraNFCe, CartoesVinculadosSoltosEDoTEF)
{
    Item(1, kRefri, "1", "30", "30");
    Totais("30");
    Linha(1, kCredito, "C", "10", ", BANDEIRA, CODIGOAUTORIZACAO, CNPJ_ADQUIRENTE, CNPJ_PAG",
          ", 'VISA', ' 778899 ', '01.027.058/0001-91', '07.526.557/0001-00'");
    Linha(2, kDebitoTef, "E", "20", ", BANDEIRA, PGWEB_RECNUM", ", 'VISA ELECTRON', '555'");
    exec(T("update VENDAS_FPG set FEZ_TEF = 'S' where CODIGO = 2"));

    // Without the binding rule, a manual card is "outros" with the sale as authorisation.
    Gerar();
    const nfe::TNFe& n = Lida();
    ASSERT_EQ(n.pag.Count(), 2);
    EXPECT_EQ(n.pag.Items(0).tpIntegra, TtpIntegra::tiPagNaoIntegrado);
    EXPECT_EQ(n.pag.Items(0).tBand, B::bcOutros);
    EXPECT_EQ(n.pag.Items(0).cAut, T("10"));
    // The TEF line: integrated, its network and acquirer by the deduction tables.
    EXPECT_EQ(n.pag.Items(1).tpIntegra, TtpIntegra::tiPagIntegrado);
    EXPECT_EQ(n.pag.Items(1).tBand, B::bcVisa);
    EXPECT_EQ(n.pag.Items(1).CNPJ, T("01027058000191"));
    EXPECT_EQ(n.pag.Items(1).cAut, T("555"));

    // A company of Ceará that must bind: the form's own network, the slip's data, UFPag CE.
    exec(T("update EMPRESA set UF = 'CE', OBRIG_VINC_PAG = 'S'"));
    Gerar();
    const nfe::TNFe& ce = Lida();
    EXPECT_EQ(ce.pag.Items(0).tBand, B::bcElo); // BANDEIRA_PADRAO 06 wins over the name
    EXPECT_EQ(ce.pag.Items(0).CNPJ, T("01027058000191"));
    EXPECT_EQ(ce.pag.Items(0).cAut, T("778899"));
    EXPECT_EQ(ce.pag.Items(0).CNPJPag, T("07526557000100"));
    EXPECT_EQ(ce.pag.Items(0).UFPag, T("CE"));
}

TEST_F(GeraNFCe, TotalDivergenteAmbienteEItemAliviado)
{
    Item(1, kPeca, "1", "30", "30");
    Totais("30");
    Linha(1, kDinheiro, "D", "30");
    const QString falha = Falha(M("30,01"));
    EXPECT_TRUE(falha.startsWith(T("Erro:"))) << falha.toStdString();
    EXPECT_TRUE(falha.contains(TextoDoTotalDivergente(M("30,00"), M("30,01")))) << falha.toStdString();

    // 2 is production: the document follows the engine's reading.
    exec(T("update VENDAS_PARAMETROS set AMBIENTE = 2"));
    Gerar();
    const nfe::TNFe& n = Lida();
    EXPECT_EQ(n.Ide.tpAmb, TKvTipoAmbiente::taProducao);
    // CST 20 from the row's own reduction: 30,00 relieved by 33,33 % (the NFC-e group carries
    // the relieved base; its pRedBC stays 0).
    const auto& icms = n.Det.Items(0).Imposto.ICMS;
    EXPECT_EQ(icms.CST, TCSTIcms::cst20);
    EXPECT_EQ(icms.vBC, M("20,00"));
    EXPECT_EQ(icms.vICMS, M("3,60"));
    EXPECT_EQ(n.Total.ICMSTot.vBC, M("20,00"));
    EXPECT_FALSE(n.InfAdic.infAdFisco.isEmpty());
}

TEST_F(GeraNFCe, BandeiraPadraoDaFormaOuPeloNome)
{
    exec(T("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO, BANDEIRA_PADRAO) values (5, 'OUTRA', 'C', "
           "'S', '77')"));
    struct Caso {
        int forma;
        const char* nome;
        B bandeira;
    };
    const Caso casos[] = {
        {kCredito, "VISA", B::bcElo},              // the form's own code wins
        {5, "VISA", B::bcVisa},                    // not a network code of the document: by the name
        {kDebitoTef, "HIPERCARD", B::bcHipercard}, // no code on the form
        {0, "DINERS CLUB", B::bcDinersClub},
        {99, "QUALQUER", B::bcOutros},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(BandeiraNFCeResolvida(Dados->Transacao(), c.forma, T(c.nome)), c.bandeira);
    }
}

// A weighed item sold by its scale label: the note keeps the shelf's price as the unit price
// while quantity x price rounds to the label's total. The issue time carries the store's state
// offset (Amazonas, -04:00), not this computer's zone (Tokyo here, +09:00).
TEST_F(GeraNFCe, EtiquetaDaBalancaEHoraNoFusoDoEstado)
{
    const QByteArray zona = qgetenv("TZ");
    qputenv("TZ", "Asia/Tokyo");
    tzset();
    exec(T("update EMPRESA set ID_UF = 13"));
    Item(1, kRefri, "0.9", "5.99", "5.39");
    Item(2, kRefri, "0.75", "5.99", "4.48"); // a total a cent and more off: the total over the quantity
    Totais("9.87", "0", "0", "9.87", "0");
    Linha(1, kDinheiro, "D", "9.87");
    Gerar();
    const QString xml = kv.NotasFiscais().Items(0).XMLOriginal();
    if (zona.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zona);
    tzset();

    EXPECT_TRUE(xml.contains(T("<vUnCom>5.9900000000</vUnCom>"))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(T("<vUnCom>5.9733000000</vUnCom>")));
    const nfe::TNFe& n = Lida();
    ASSERT_EQ(n.Det.Count(), 2);
    EXPECT_DOUBLE_EQ(n.Det.Items(0).Prod.vUnCom, 5.99);
    EXPECT_EQ(n.Det.Items(0).Prod.vProd, M("5,39"));

    const qsizetype i = xml.indexOf(T("<dhEmi>"));
    ASSERT_GE(i, 0);
    const QString dhEmi = xml.mid(i + 7, 25);
    EXPECT_TRUE(dhEmi.endsWith(T("-04:00"))) << dhEmi.toStdString();
    const QDateTime emitida = QDateTime::fromString(dhEmi, Qt::ISODate);
    ASSERT_TRUE(emitida.isValid()) << dhEmi.toStdString();
    EXPECT_LE(std::abs(emitida.secsTo(QDateTime::currentDateTimeUtc())), 120) << dhEmi.toStdString();
}
