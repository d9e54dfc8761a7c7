// The NFC-e issue of the outcome page over a store database, its dialogs and the later steps
// recorded: a repeated start, the coupon destination, the refusals before the record, the
// status answering "not in operation", a failure in the document and the SAT branch.

#include "ComponenteDeTeste.h"
#include "LojaDaNFCe.h"
#include "base/Excecoes.h"
#include "checkout/nfce/uEmissaoNFCe.h"
#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeNotasFiscais.h"

using namespace kalvo;
using teste::M;
using teste::T;

namespace {

// Replaces the dialogs and the later steps with lambdas that record what they were asked and
// answer from the fields below. A test sets those fields, calls Transmitir and reads the lists, so
// no screen, printer or SEFAZ takes part.
class EmissaoNFCe : public teste::LojaDaNFCe {
protected:
    void SetUp() override
    {
        LojaDaNFCe::SetUp();
        exec(T("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO) values (1, 'DINHEIRO', 'D', 'S')"));
        // An active form with type 'Z', used by the refusal test as a payment the document cannot
        // take.
        exec(T("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO) values (2, 'ESQUISITA', 'Z', 'S')"));
        Item(1, kRefri, "1", "10", "10");
        Totais("10", "0", "0", "10");
        // Item, totals and payment line all say 10, so the sale passes the checks until a test
        // changes one of them.
        Linha(1, "D", "10");
        nfe::teste::Configurar(kv);
        ch.Escolher = [this](const QString& titulo, const QString&, const QStringList&, const QString&) {
            perguntas << titulo;
            return escolha;
        };
        ch.Confirmar = [this](const QString&, const QString& texto) {
            perguntas << texto;
            return confirma;
        };
        ch.MostrarAviso = [this](const QString& titulo, const QString& texto) { avisos << titulo + T(" | ") + texto; };
        // Copied after MostrarAviso is set, so information texts land in the same list as the
        // warnings.
        ch.MostrarInfo = ch.MostrarAviso;
        ch.MostrarProgresso = [this](const QString& texto, int) { progresso << texto; };
        ch.FecharTela = [this] { ++fechada; };
        ch.PrepararImpressora = [this](TImpressaoNFCe i) { impressoras.push_back(i); };
        ch.ConfigurarNFe = [] {};
        // The flag is read at the call, which lets a test change it after SetUp.
        ch.SefazEmOperacao = [this] { return emOperacao; };
        ch.EmitirEmContingencia = [this](const QString& modo) { contingencias << modo; };
        // The send as the next step will do it: the sale closed only when `fecha` says so.
        ch.EnviarNFCe = [this] {
            // Reading the first note of the engine requires the document to be built by now; its
            // XML is kept for the tests to search.
            enviadas << kv.NotasFiscais().Items(0).XMLOriginal();
            if (fecha)
                exec(T("update VENDAS_MASTER set SITUACAO = 'F' where CODIGO = 10"));
        };
    }
    void Linha(int forma, const char* tipo, const char* valor)
    {
        // The form's number serves as the row's CODIGO too, because %1 appears twice. Type and
        // value go in with one arg call, and the value stays unquoted as a number.
        exec(T("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR, FEZ_TEF) values (%1, 10, %1, "
               "'%2', %3, 'N')")
                 .arg(forma)
                 .arg(T(tipo), T(valor)));
    }
    TEmissaoNFCe& Emissao()
    {
        // Each call replaces the earlier object, so what it remembered of a finished issue is
        // gone.
        emissao = std::make_unique<TEmissaoNFCe>(Fechamento(), kVenda, ch, &kv);
        return *emissao;
    }
    // The issue's own failure text, empty when it did not raise.
    QString Transmitir()
    {
        // An existing object is used again, which is how a test repeats the start within one
        // conclusion. After emissao.reset() the next call builds a new one.
        try {
            (emissao ? *emissao : Emissao()).cxTransmitirClick();
        } catch (const Exception& e) {
            return e.mensagem();
        }
        return {};
    }
    qint64 Registros() { return ler(T("select count(*) from NFCE_MASTER")).comoInteiro(); }

    nfe::TKvNFe kv;
    TChamadasDaEmissao ch;
    // Declared after kv, whose address it receives, so it is destroyed before the engine.
    std::unique_ptr<TEmissaoNFCe> emissao;
    // escolha is the index the coupon question returns: 1 gives WhatsApp in the test below and -1
    // means the operator left without choosing.
    int escolha = 0, fechada = 0;
    bool confirma = false, emOperacao = true, fecha = true;
    QStringList perguntas, avisos, progresso, contingencias, enviadas;
    std::vector<TImpressaoNFCe> impressoras;
};

} // namespace

TEST_F(EmissaoNFCe, EmiteUmaVezPorFechamento)
{
    EXPECT_EQ(Transmitir(), QString());
    ASSERT_EQ(enviadas.size(), 1);
    EXPECT_TRUE(enviadas[0].contains(T("<nNF>42</nNF>")));
    EXPECT_TRUE(emissao->vFinalizou);
    EXPECT_EQ(emissao->TipoEmissao, T("ON"));
    EXPECT_EQ(fechada, 1);
    EXPECT_EQ(impressoras, std::vector<TImpressaoNFCe>{TImpressaoNFCe::Bobina});
    EXPECT_EQ(progresso, (QStringList{T("Conferindo a venda"), T("Montando a NFC-e"), T("Enviando à Sefaz")}));
    EXPECT_TRUE(perguntas.isEmpty()); // the terminal does not ask where the coupon goes

    // A second start in the same conclusion does nothing.
    EXPECT_EQ(Transmitir(), QString());
    EXPECT_EQ(enviadas.size(), 1);
    // The repeat is refused with a log line and no message, so the log is where it can be seen.
    EXPECT_EQ(teste::LinhasDoLog(T("Fechamento"), T("emissao ja feita neste fechamento")), 1);
}

TEST_F(EmissaoNFCe, DestinoDoCupomEEsc)
{
    // This terminal setting is what brings up the question about the coupon.
    exec(T("update VENDAS_TERMINAIS set IMPRIME = 'S'"));
    escolha = 1;
    fecha = false; // the send stored nothing: the sale stays open and is not finished here
    EXPECT_EQ(Transmitir(), QString());
    EXPECT_EQ(perguntas, QStringList{T("NFC-e")});
    EXPECT_EQ(emissao->FDestinoCupom, TDestinoDocumento::ddWhatsApp);
    EXPECT_FALSE(emissao->vFinalizou);

    // The first run left vFinalizou false, so the same object may start again. It gets as far as
    // the question, and leaving it with -1 must stop the issue before the send.
    escolha = -1;
    enviadas.clear();
    EXPECT_EQ(Transmitir(), QString());
    EXPECT_TRUE(enviadas.isEmpty());
    EXPECT_EQ(teste::LinhasDoLog(T("Fechamento"), T("desfecho recusado na pergunta do cupom")), 1);
}

TEST_F(EmissaoNFCe, RecusasAntesDoRegistro)
{
    // preparo is one update that spoils a valid sale. A null aviso means no warning is checked,
    // and pergunta tells whether a confirmation has to appear.
    struct Caso {
        const char* nome;
        const char* preparo;
        const char* aviso;
        bool pergunta;
    };
    // The company customer is stopped by a question, answered no because confirma is false; the
    // other rows are stopped by a warning. In each case no record and no send may result.
    const Caso casos[] = {
        {"cliente empresa", "update VENDAS_MASTER set ID_CLIENTE = 2", nullptr, true},
        {"versao", "update VENDAS_PARAMETROS set VERSAODF = 2", "Falta preencher | Informe a Versão do NFCE ", false},
        {"pagamento", "update VENDAS_FPG set ID_FORMA = 2, TIPO = 'Z'",
         "Falta preencher | ESQUISITA: A forma de pagamento", false},
        {"SAT", "update VENDAS_PARAMETROS set TIPO_APLICATIVO = 'S'",
         "Atenção | CF-e (SAT) ainda não disponível neste caixa.", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        exec(T(c.preparo));
        perguntas.clear();
        avisos.clear();
        EXPECT_EQ(Transmitir(), QString());
        EXPECT_EQ(Registros(), 0);
        EXPECT_TRUE(enviadas.isEmpty());
        if (c.aviso) {
            ASSERT_EQ(avisos.size(), 1);
            // Compared by its beginning, as the table holds the payment warning just up to its
            // first words.
            EXPECT_TRUE(avisos[0].startsWith(T(c.aviso))) << avisos[0].toStdString();
        }
        EXPECT_EQ(!perguntas.isEmpty(), c.pergunta);
        if (c.pergunta) {
            EXPECT_TRUE(perguntas[0].contains(T("Pessoa Jurídica (CNPJ)")));
        }
        // The object is dropped and the three tables put back to valid values, so that each row is
        // refused for its own reason alone.
        emissao.reset();
        exec(T("update VENDAS_MASTER set ID_CLIENTE = 1"));
        exec(T("update VENDAS_PARAMETROS set VERSAODF = 3, TIPO_APLICATIVO = 'N'"));
        exec(T("update VENDAS_FPG set ID_FORMA = 1, TIPO = 'D'"));
    }
    // A company customer who is still wanted on an NFC-e.
    exec(T("update VENDAS_MASTER set ID_CLIENTE = 2"));
    // Same customer, question now answered yes: the issue has to go through to the send.
    confirma = true;
    EXPECT_EQ(Transmitir(), QString());
    EXPECT_EQ(enviadas.size(), 1);
}

TEST_F(EmissaoNFCe, SefazForaDeOperacaoVaiParaContingencia)
{
    emOperacao = false;
    EXPECT_EQ(Transmitir(), QString());
    EXPECT_EQ(contingencias, QStringList{T("C")});
    EXPECT_EQ(Registros(), 0);
    EXPECT_TRUE(enviadas.isEmpty());
}

TEST_F(EmissaoNFCe, FalhaNaGeracaoNaoFinaliza)
{
    // A negative discount passes the sale's total but no document takes it.
    exec(T("update VENDAS_DETALHE set VDESCONTO = -1, TOTAL = 11"));
    // The figures agree with each other: 10 - (-1) = 11, and the payment is raised to 11 as well.
    // The earlier checks therefore pass and the failure comes from generating the document.
    Totais("10", "-1", "0", "11");
    exec(T("update VENDAS_FPG set VALOR = 11"));
    const QString falha = Transmitir();
    // Beginning and end are fixed, while the cause between them is left free. The same text must
    // reach the operator as the last warning.
    EXPECT_TRUE(falha.startsWith(T("Erro ao transmitir venda: [Gerar NFCe] Erro:"))) << falha.toStdString();
    EXPECT_TRUE(
        falha.endsWith(T("Os lancamentos financeiros foram mantidos; reimporte o pedido (F5) para reemitir a NFC-e.")));
    ASSERT_FALSE(avisos.isEmpty());
    EXPECT_EQ(avisos.back(), T("Atenção | ") + falha);
    EXPECT_FALSE(emissao->vFinalizou);
    EXPECT_TRUE(enviadas.isEmpty());
    // The screen stays open and the sale unfinished, so the operator can act on the message.
    EXPECT_EQ(fechada, 0);
    EXPECT_EQ(Registros(), 1); // the prepared record stays for the next attempt
    EXPECT_EQ(teste::LinhasDoLog(T("Fiscal"), T("falha ao transmitir a venda")), 1);
}
