// The quick return's logic over a store database with its real triggers: the entry read as a
// key, a QR text, a CPF or a number; the load with the returnable balance; the item rules; and
// the finalisation with the boxes answered by the test.

#include "DevolucaoRapidaDeTeste.h"
#include "platform/db/ConsultaDados.h"

using namespace kalvo;
using namespace kalvo::teste;

namespace {

// Makes the text a scanner reads from a receipt's QR code: an address whose p parameter starts
// with the key, followed by other fields separated by '|'.
QString Qr(const QString& chave)
{
    return T("https://www.homologacao.nfce.fazenda.sp.gov.br/"
             "qrcode?p=%1|2|2|1|8A45F1C2D3E4B5A697887766554433221100FFEE")
        .arg(chave);
}

// Needs no database, as the classification looks at the text alone.
TEST(EntradaDaDevolucao, Classificacao)
{
    using E = TTipoEntradaDevolucao;
    const QString chave = T(kChaveNFCe);
    // digitos is what the classification must hand on: the bare key for a key, otherwise the
    // digits left once the rest is dropped.
    struct Caso {
        QString entrada;
        E tipo;
        QString digitos;
    };
    // Length decides among plain digits: 44 make a key, 11 a CPF and 9 still a number, while 10
    // fit nothing. It does not decide alone: the address with p=12345|2|1 leaves the seven digits
    // 1234521 and is still not recognised. A text without digits counts as empty.
    const Caso casos[] = {
        {T(""), E::Vazia, T("")},
        {T("  abc "), E::Vazia, T("")},
        {chave, E::Chave, chave},
        {T("3526 0111 2223 3300 0181 6500 1000 0000 1510 0000 0011"), E::Chave, chave},
        // The receipt's QR text: the key among the version, environment and hash.
        {Qr(chave), E::Chave, chave},
        {T("p=") + chave + T("|2|1|1|ABC123"), E::Chave, chave},
        {T("http://nfce.sefaz.ba.gov.br/qrcode?chNFe=") + chave + T("&nVersao=100&tpAmb=2&cDest=&dhEmi=323031"),
         E::Chave, chave},
        {T("https://x/qrcode?p=12345|2|1"), E::NaoReconhecida, T("1234521")},
        {T("123.456.789-09"), E::Cpf, T("12345678909")},
        {T("1234567890"), E::NaoReconhecida, T("1234567890")},
        {T("123456789"), E::Numero, T("123456789")},
        {T(" 50 "), E::Numero, T("50")},
    };
    for (const Caso& c : casos) {
        // Names the entry in a failure, since the loop goes on after a failed EXPECT.
        SCOPED_TRACE(c.entrada.toStdString());
        const TEntradaDevolucao e = ClassificarEntradaDevolucao(c.entrada);
        EXPECT_EQ(e.Tipo, c.tipo);
        EXPECT_EQ(e.Digitos, c.digitos);
    }
}

using DevolucaoRapida = LojaDaDevolucao;

// Each row gives an entry, how a short number is to be read, and the expected result. With porNFCe
// false the number is a sale, with true it is an NFC-e: 000000050 and 000000015 both lead to sale
// 50, leading zeros included.
TEST_F(DevolucaoRapida, BuscaPelaEntrada)
{
    using D = TDesfechoBuscaDevolucao;
    struct Caso {
        QString entrada;
        bool porNFCe;
        D desfecho;
        qint64 venda;
        // Null means that the case must show no box at all.
        const char* caixa; // the box's type and the start of its text
        const char* texto;
    };
    const Caso casos[] = {
        {T(""), false, D::Nada, 0, "aviso", "Bipe a chave da NFC-e do cupom"},
        {T(kChaveNFe), false, D::Nada, 0, "info", "Chave não localizada nas NFC-e deste banco."},
        {Qr(T(kChaveNFCe)), false, D::VendaCarregada, 50, nullptr, nullptr},
        {T("1234567890"), false, D::Nada, 0, "aviso", "Entrada não reconhecida: use a chave (44 dígitos)"},
        {T("000000050"), false, D::VendaCarregada, 50, nullptr, nullptr},
        {T("000000015"), true, D::VendaCarregada, 50, nullptr, nullptr},
        {T("16"), true, D::Nada, 0, "info", "NFC-e Nº 16 não encontrada (autorizada) nesta empresa."},
        {T("0"), true, D::Nada, 0, "aviso", "Número de NFC-e inválido."},
        {T("0"), false, D::Nada, 0, "aviso", "Venda inválida."},
        {T("99"), false, D::Nada, 0, "info", "Venda 99 não encontrada."},
        {T("52"), false, D::Nada, 0, "aviso", "A venda 52 não está FINALIZADA."},
        {T("53"), false, D::Nada, 0, "aviso", "A venda 53 já foi devolvida integralmente."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.entrada.toStdString());
        // A fresh object for each case, so Venda() is 0 unless this very entry loaded a sale.
        rapida.reset();
        // caixas lives through the whole loop, so the boxes of the case before have to be removed.
        caixas.vistas.clear();
        EXPECT_EQ(r().Localizar(c.entrada, c.porNFCe), c.desfecho);
        EXPECT_EQ(r().Venda(), c.venda);
        if (c.caixa) {
            ASSERT_EQ(caixas.vistas.size(), 1u);
            EXPECT_EQ(caixas.vistas[0].tipo, T(c.caixa));
            EXPECT_TRUE(caixas.vistas[0].texto.startsWith(T(c.texto))) << caixas.vistas[0].texto.toStdString();
        } else {
            EXPECT_TRUE(caixas.vistas.empty());
        }
        // A case that loaded a sale also opened a return in the database; discarding it lets the
        // last check expect an empty table.
        r().DescartarDevolucaoAberta();
    }
    EXPECT_EQ(linhas(T("DEVOLUCAO_MASTER")), 0);
}

// Sales are found by the CPF on the note or by the customer's document, whatever the punctuation,
// newest first.
TEST_F(DevolucaoRapida, CpfPelaNotaEPeloClienteNoMaximoTrinta)
{
    ASSERT_EQ(r().Localizar(T("123.456.789-09"), false), TDesfechoBuscaDevolucao::ListaDeVendas);
    auto& v = r().qryVendas();
    QStringList achadas;
    for (v.primeiro(); !v.eof(); v.proximo())
        achadas << v.campo(T("CODIGO")).comoTexto() + T(":") + v.campo(T("RAZAO")).comoTexto();
    // The open sale 52 is not listed; the note's CPF with dots and the customer's document both are.
    EXPECT_EQ(achadas, (QStringList{T("54:CLIENTE"), T("53:CLIENTE"), T("51:CONSUMIDOR"), T("50:CLIENTE")}));

    // Adds sales 200 to 229 to the four already matching, 34 in all, with the CPF punctuated
    // differently again.
    for (int i = 0; i < 30; ++i)
        venda(200 + i, 1, "'123456789-09'", "0", {{300 + i, 100, "1", "1", "0"}});
    ASSERT_TRUE(r().BuscarVendasPorCpf(T("12345678909")));
    // v refers to the same query, which the search has filled again. The limit of 30 leaves the
    // older ones out.
    EXPECT_EQ(v.quantidade(), 30);
    v.primeiro();
    EXPECT_EQ(v.campo(T("CODIGO")).comoInteiro(), 229);

    caixas.vistas.clear();
    EXPECT_FALSE(r().BuscarVendasPorCpf(T("98765432100")));
    EXPECT_EQ(caixas.ultimo(), T("Nenhuma venda finalizada encontrada para este CPF."));
    // Typed text stays out of the statement.
    EXPECT_FALSE(r().BuscarVendasPorCpf(T("1' or '1'='1")));
}

// Loading opens a return for the sale and copies in what can still go back; loading another sale
// throws away the open one.
TEST_F(DevolucaoRapida, CargaComSaldoEDescarteDaAnterior)
{
    ASSERT_TRUE(r().CarregarVenda(54));
    const qint64 primeira = r().Devolucao();
    EXPECT_GT(primeira, 0);
    // One of three units went back already: two at the net unit price, the sale's item number kept.
    EXPECT_EQ(itens(primeira), T("100:2.0000:10.0000:6.00:REVENDA"));
    // The header starts open, with the sale's customer, the current company and user, and a total
    // of 0.00 until it is finalised.
    EXPECT_EQ(texto(T("select FK_VENDA || ' ' || FK_CLIENTE || ' ' || SITUACAO || ' ' || OBS || ' ' || FKEMPRESA || "
                      "' ' || FK_VENDEDOR || ' ' || TOTAL from DEVOLUCAO_MASTER")),
              T("54 10 A DEVOLUCAO KALVO 1 5 0.00"));
    // Starts as true so that the check below proves the call sets it to false.
    bool nao = true;
    // The balance counts two of the three units: 2 x 10.00 = 20,00 against a sale of 30,00.
    EXPECT_EQ(r().TextoDaVenda(nao),
              T("Venda 54 de 01/12/2026  |  Total R$ 30,00  |  Saldo devolvível R$ 20,00  |  Cliente: CLIENTE"));
    EXPECT_FALSE(nao);
    EXPECT_FALSE(r().TemDoc());
    EXPECT_EQ(r().TextoDaNFe(), T("Venda sem documento fiscal autorizado - NF-e de devolução indisponível"));

    ASSERT_TRUE(r().CarregarVenda(50));
    // Just sale 50 is listed, so the return opened for sale 54 is gone.
    EXPECT_EQ(texto(T("select list(FK_VENDA) from DEVOLUCAO_MASTER")), T("50"));
    EXPECT_EQ(linhas(T("DEVOLUCAO_DETALHE")), 2);
    EXPECT_EQ(itens(r().Devolucao()), T("100:2.0000:10.0000:1.00:REVENDA 101:1.0000:5.0000:2.00:REVENDA"));
    EXPECT_TRUE(r().TemDoc());
    EXPECT_EQ(
        r().TextoDaNFe(),
        T("Emitir NF-e de devolução agora (NFC-e 65 autorizada na venda; desmarcado, o escritório emite depois)"));

    ASSERT_TRUE(r().CarregarVenda(51));
    EXPECT_TRUE(r().TextoDaVenda(nao).endsWith(T("  |  Cliente: CONSUMIDOR  [NÃO IDENTIFICADO - F8]")));
    // Sale 51 belongs to customer 1, the company's default consumer, which counts as nobody
    // identified.
    EXPECT_TRUE(nao);
}

TEST_F(DevolucaoRapida, RegrasDoItemEOTotal)
{
    ASSERT_TRUE(r().CarregarVenda(50));
    EXPECT_EQ(r().TextoDoTotal(), T("Total a devolver: R$ 0,00"));
    int mudancas = 0;
    // Set after the load, so the counter sees just the changes made by the items posted below.
    r().AoMudar = [&] { ++mudancas; };

    // Slightly above the balance of 2 and still accepted, while 2,001 is refused further down.
    // 2.0004 x 10.00 is rounded to 20.00, and the blank condition turns into REVENDA.
    digitar(100, "2,0004", "");
    EXPECT_EQ(texto(T("select QTD || ' ' || TOTAL || ' ' || STATUS_RETORNO from DEVOLUCAO_DETALHE where FK_PRODUTO = "
                      "100")),
              T("2.0004 20.00 REVENDA"));
    EXPECT_EQ(mudancas, 1);
    EXPECT_EQ(r().TextoDoTotal(), T("Total a devolver: R$ 20,00"));

    try {
        digitar(100, "2,001");
        // Reached just when the post was wrongly accepted.
        ADD_FAILURE() << "accepted above the balance";
    } catch (const std::exception& e) {
        EXPECT_EQ(MensagemDaExcecao(e), T("Quantidade maior que o saldo devolvível deste item (2)."));
    }
    // The refused row is still being edited; cancelling brings back the accepted 2.0004 and frees
    // the query for the next item.
    r().qryItens().cancelar();

    // A negative quantity is not refused but stored as 0.
    digitar(101, "-1", "AVARIADO");
    EXPECT_EQ(texto(T("select QTD || ' ' || TOTAL || ' ' || STATUS_RETORNO from DEVOLUCAO_DETALHE where FK_PRODUTO = "
                      "101")),
              T("0.0000 0.00 AVARIADO"));
    digitar(101, "1");
    // 20.00 of product 100 plus 5.00 of product 101; the refused quantity left no trace.
    EXPECT_EQ(r().TotalADevolver(), Currency::FromInt(25));
}

// Finalizar's first argument picks the destination: 0 is TROCA MERCADORIA, 1 DEVOLVE DINHEIRO and
// 2 GERA CREDITO. The second asks for the return note.
class FinalizacaoRapida : public LojaDaDevolucao {
protected:
    QString situacao() { return texto(T("select SITUACAO from DEVOLUCAO_MASTER")); }
    // Adds up the rows of the tables a finalisation may write to. The store's own rows include
    // none of them, so 0 means that nothing was recorded.
    qint64 efeitos()
    {
        return linhas(T("CAIXA")) + linhas(T("CLIENTE_CREDITO")) + linhas(T("NFE_MASTER"))
               + linhas(T("ACERTA_ESTOQUE"));
    }
};

// Goes through the refusals in the order they can stop a finalisation: no sale, no quantity, no
// customer for a credit, no supervisor for cash, and "Não" at the question. The box types show how
// far each attempt got.
TEST_F(FinalizacaoRapida, RecusasAntesDeGravar)
{
    EXPECT_FALSE(r().Finalizar(0, false)); // nothing loaded: nothing asked
    EXPECT_TRUE(caixas.vistas.empty());

    ASSERT_TRUE(r().CarregarVenda(51));
    EXPECT_FALSE(r().Finalizar(0, false));
    EXPECT_EQ(caixas.tipos(), QStringList{T("aviso")});
    EXPECT_EQ(caixas.ultimo(), T("Informe a quantidade a devolver em ao menos um item."));

    // Credit for the default consumer asks who it is; a cancel stops without a word.
    digitar(100, "1");
    // Cleared before each attempt so that tipos() lists the boxes of that attempt alone.
    caixas.vistas.clear();
    EXPECT_FALSE(r().Finalizar(2, false));
    EXPECT_EQ(caixas.tipos(), QStringList{T("identificar")});
    EXPECT_EQ(caixas.ultimo(), T("12345678909")); // the note's CPF is suggested

    // Cash by an operator: the supervisor refuses, nothing more happens.
    caixas.vistas.clear();
    // Stays refused for the rest of the test; the exchange below still gets to its question, as it
    // needs no supervisor.
    caixas.autorizar = false;
    EXPECT_FALSE(r().Finalizar(1, false));
    EXPECT_EQ(caixas.tipos(), QStringList{T("supervisor")});
    EXPECT_EQ(caixas.ultimo(), T("Devolver ao cliente em DINHEIRO, pelo caixa."));

    // "Não" at the question writes nothing.
    caixas.vistas.clear();
    caixas.respostas = {false};
    EXPECT_FALSE(r().Finalizar(0, false));
    EXPECT_EQ(caixas.tipos(), QStringList{T("pergunta")});
    EXPECT_EQ(caixas.ultimo(), T("FINALIZAR a devolução de R$ 10,00 (TROCA MERCADORIA)?"));
    // A quantity is already posted, yet the header has neither destination nor total: both are
    // written by the finalisation.
    EXPECT_EQ(texto(T("select SITUACAO || ' ' || coalesce(TIPO_DEVOLUCAO, '-') || ' ' || TOTAL from DEVOLUCAO_MASTER")),
              T("A - 0.00"));
    EXPECT_EQ(efeitos(), 0);
}

TEST_F(FinalizacaoRapida, RecusaDoControladorMantemAbertaEF10DepoisFinaliza)
{
    ASSERT_TRUE(r().CarregarVenda(54)); // no cash received
    digitar(100, "1");
    // Lets the cash destination go ahead without the supervisor's box, so the refusal comes from
    // the later step.
    dados->eSupervisor = true;
    EXPECT_FALSE(r().Finalizar(1, false));
    EXPECT_EQ(caixas.autorizacoes, 0); // a supervisor needs no window
    // The error does not leave Finalizar: it is shown as a box and the call returns false, with
    // the return still open.
    ASSERT_EQ(caixas.vistas.back().tipo, T("falha"));
    EXPECT_EQ(caixas.ultimo(), T("Venda nao foi recebida em dinheiro; use Gera Credito ou Reembolso."));
    EXPECT_EQ(situacao(), T("A"));
    EXPECT_FALSE(r().Finalizada());

    // The same return is finalised with another destination, without loading the sale or typing
    // the item again.
    EXPECT_TRUE(r().Finalizar(0, false));
    EXPECT_EQ(situacao(), T("F"));
    EXPECT_TRUE(r().Finalizada());
    // A finalised return is not discarded.
    r().DescartarDevolucaoAberta();
    EXPECT_EQ(linhas(T("DEVOLUCAO_MASTER")), 1);
}

TEST_F(FinalizacaoRapida, DinheiroPeloSupervisorComprovanteENFe)
{
    // Sale 50 received 30.00 in cash, so the 15.00 below can be given back in cash.
    dados->eSupervisor = true;
    ASSERT_TRUE(r().Localizar(Qr(T(kChaveNFCe)), false) == TDesfechoBuscaDevolucao::VendaCarregada);
    digitar(100, "1", "REVENDA");
    digitar(101, "1", "AVARIADO");
    ASSERT_TRUE(r().Finalizar(1, true));
    EXPECT_EQ(caixas.autorizacoes, 0);
    // The success box comes right after the finalising question, before the voucher and the note
    // are offered.
    EXPECT_EQ(caixas.tipos(), (QStringList{T("pergunta"), T("sucesso"), T("pergunta"), T("pergunta")}));
    EXPECT_EQ(caixas.vistas[0].texto, T("FINALIZAR a devolução de R$ 15,00 (DEVOLVE DINHEIRO)?"));
    EXPECT_TRUE(caixas.vistas[1].texto.startsWith(T("Devolução finalizada com sucesso!\r\nValor devolvido: R$15,00")));
    EXPECT_EQ(caixas.vistas[2].texto, T("Imprimir o comprovante da devolução?"));
    EXPECT_EQ(caixas.vistas[3].texto, T("Abrir a NF-e de devolução Nº 15 agora para conferir e TRANSMITIR?"));
    EXPECT_EQ(texto(T("select TIPO_DEVOLUCAO || ' ' || TOTAL || ' ' || SITUACAO from DEVOLUCAO_MASTER")),
              T("DEVOLVE DINHEIRO 15.00 F"));
    const qint64 nota = ler(T("select FK_NFE from DEVOLUCAO_MASTER")).comoInteiro();
    ASSERT_GT(nota, 0);
    // The note that is opened must be the one linked to the return's header.
    EXPECT_EQ(caixas.notasAbertas, std::vector<qint64>{nota});

    ASSERT_EQ(caixas.impressos.size(), 1u);
    const TComprovanteDevolucao& c = caixas.impressos[0];
    EXPECT_EQ(c.Titulo, T("Comprovante de Devolução de Venda Nº %1").arg(r().Devolucao()));
    EXPECT_EQ(c.Subtitulo, T("Cliente: CLIENTE  |  Venda de origem Nº 50"));
    EXPECT_EQ(c.Informacoes,
              (QStringList{T("Destino financeiro: DEVOLVE DINHEIRO"), T("Devolvido em DINHEIRO no caixa: R$ 15,00"),
                           T("NF-e de devolução Nº 15 série 1 (transmitir pela tela de NF-e).")}));
    EXPECT_EQ(c.Assinatura, T("Assinatura do cliente"));
}

TEST_F(FinalizacaoRapida, CreditoAposIdentificarSemNFeNemComprovante)
{
    ASSERT_TRUE(r().CarregarVenda(51));
    digitar(100, "1");
    caixas.identificar = true;
    // "Sim" to the finalisation, "Não" to the voucher, which is why impressos stays empty.
    caixas.respostas = {true, false};
    ASSERT_TRUE(r().Finalizar(2, false));
    EXPECT_EQ(caixas.identificacoes, 1);
    // The identified customer 10 has replaced consumer 1, and the credit is recorded for that
    // customer too.
    EXPECT_EQ(texto(T("select FK_CLIENTE || ' ' || TIPO_DEVOLUCAO from DEVOLUCAO_MASTER")), T("10 GERA CREDITO"));
    EXPECT_EQ(texto(T("select TIPO || ' ' || VALOR || ' ' || FK_CLIENTE from CLIENTE_CREDITO")), T("G 10.00 10"));
    EXPECT_TRUE(caixas.impressos.empty());
    EXPECT_TRUE(caixas.notasAbertas.empty());
    // No voucher was printed, so one is built directly from a result that has just the credit
    // filled in, to check its wording.
    const TComprovanteDevolucao c = r().Comprovante(
        [] {
            TResultadoDevolucao x;
            x.ValorCredito = Currency::FromInt(10);
            return x;
        }(),
        T("GERA CREDITO"));
    EXPECT_EQ(c.Informacoes.last(),
              T("CRÉDITO gerado para o cliente: R$ 10,00  (use na próxima compra: forma CRÉDITO CLIENTE)"));
}

// The object still believes its return is open, so the discard has to go by the state stored in
// the database.
TEST_F(FinalizacaoRapida, DescarteSoDeDevolucaoAberta)
{
    ASSERT_TRUE(r().CarregarVenda(50));
    // Kept in a variable because Devolucao() is 0 after the discard.
    const qint64 n = r().Devolucao();
    // Finalised meanwhile by another terminal: header and items stay.
    exec(T("update DEVOLUCAO_MASTER set SITUACAO = 'F' where CODIGO = %1").arg(n));
    r().DescartarDevolucaoAberta();
    // The object lets go of the return even though its rows stay.
    EXPECT_EQ(r().Devolucao(), 0);
    EXPECT_EQ(linhas(T("DEVOLUCAO_MASTER")), 1);
    EXPECT_EQ(linhas(T("DEVOLUCAO_DETALHE")), 2);
}

} // namespace
