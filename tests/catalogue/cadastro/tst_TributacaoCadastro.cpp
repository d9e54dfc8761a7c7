// The registry's taxation without a window: the status line's texts and colours, the service
// sheet, the NAT_REC window's text, the copy of another product's taxation and the NCM asked
// from the description, over a suggestion service that answers what each case needs.
#include "catalogue/cadastro/uPerguntaNCM.h"
#include "catalogue/cadastro/uTributacaoCadastro.h"
#include "platform/db/TabelaMemoria.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

// Decodes the literal as UTF-8, which the accented letters, bullets and dashes in the expected
// texts need. QLatin1String would turn the two bytes of "ã" into two separate characters, so texts
// built through it below stay plain ASCII.
QString S(const char* t)
{
    return QString::fromUtf8(t);
}

// Title, blank line and three bullet lines, parted by CR LF. The expected count of 3 comes from
// the bullets: neither the title nor the blank line is a finding.
const QString kTresAchados =
    S("Não foi possível salvar o produto. Corrija os itens abaixo:\r\n\r\n• NCM inválido (00000000).\r\n"
      "• Informe o CFOP.\r\n• Informe a origem.\r\n");

TEST(StatusFiscal, TextosCoresEContagem)
{
    // One state of the status line: the inputs (estado, inserindo, mensagem) followed by what
    // StatusFiscalDoProduto must give back for them.
    struct Caso {
        TEstadoFiscal estado;
        bool inserindo;
        QString mensagem;
        const char* texto;
        const char* cor;
        const char* fundo;
        int pendencias;
        const char* nav;
    };
    // The two cases with kTresAchados differ only in inserindo: the same three findings are red
    // errors on a saved product and yellow fields still to fill on a new one. The count stays 3 in
    // both, and so does the navigation title.
    const Caso casos[] = {
        {TEstadoFiscal::SemProduto, false, {}, "   Nenhum produto em edição.", "#6c757d", "#f8f9f9", 0, "Tributação"},
        {TEstadoFiscal::Valido,
         false,
         {},
         "   Tributação OK — sem pendências fiscais.",
         "#198754",
         "#d1e7dd",
         0,
         "Tributação"},
        {TEstadoFiscal::Pendente, false, kTresAchados,
         "   3 pendência(s) fiscal(is). Clique para ir à Tributação; passe o mouse para ver a lista.", "#dc3545",
         "#f8d7da", 3, "Tributação · 3"},
        {TEstadoFiscal::Pendente, true, kTresAchados,
         "   Cadastro novo — 3 campo(s) fiscal(is) a preencher. Clique para ir à Tributação; passe o mouse para ver a "
         "lista.",
         "#b98900", "#fff3cd", 3, "Tributação · 3"},
        // A message without findings: nothing to click.
        {TEstadoFiscal::Pendente, false, S("Só o título\r\n"),
         "   0 pendência(s) fiscal(is). Clique para ir à Tributação; passe o mouse para ver a lista.", "#dc3545",
         "#f8d7da", 0, "Tributação"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        const TStatusFiscal s = StatusFiscalDoProduto(c.estado, c.inserindo, c.mensagem);
        EXPECT_EQ(s.Texto, S(c.texto));
        // Lower-cased on both checks of colour, so the case of the hex digits is not part of the
        // contract, while the digits themselves are.
        EXPECT_EQ(s.Cor.toLower(), QLatin1String(c.cor));
        EXPECT_EQ(s.Fundo.toLower(), QLatin1String(c.fundo));
        EXPECT_EQ(s.Pendencias, c.pendencias);
        // The count goes into the navigation title only when it is above zero: three findings give
        // "Tributação · 3", whereas the pending case without findings keeps the bare "Tributação".
        EXPECT_EQ(s.TituloNav, S(c.nav));
        // The tooltip is the whole validation message, unchanged, and is there just for the
        // pending state. The other states must return it empty, or the mouse would bring up a
        // stale list.
        EXPECT_EQ(s.Dica, c.estado == TEstadoFiscal::Pendente ? c.mensagem : QString());
    }
}

TEST(AbaServico, PeloTipo)
{
    struct Caso {
        const char* tipo;
        bool servico;
    };
    // The second case shows that blanks around the type are ignored. An empty type counts as not a
    // service, and "90-OUTROS" guards against a test on the leading 9 alone.
    const Caso casos[] = {{"09-SERVIÇOS", true},
                          {"  09-SERVIÇOS ", true},
                          {"00-MERCADORIA PARA REVENDA", false},
                          {"", false},
                          {"90-OUTROS", false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tipo);
        const TAbaServico a = TextosDaAbaServico(S(c.tipo));
        EXPECT_EQ(a.Habilitada, c.servico);
        EXPECT_EQ(a.Linha1, c.servico ? S("Este item É um SERVIÇO.") : S("Este item NÃO é serviço."));
        EXPECT_EQ(a.Cor1.toLower(), c.servico ? QStringLiteral("#226428") : QStringLiteral("#2b86d7"));
    }
    // An empty type also has to yield the second line, which tells the operator how to turn the
    // item into a service.
    EXPECT_EQ(TextosDaAbaServico({}).Linha2,
              S("Para transformar em serviço: marque a opção \"Serviço\" em Configuração > Parâmetros."));
}

TEST(TabelaNatRec, Texto)
{
    // The whole text is compared character by character, column padding and CR LF included,
    // because the boxes only line up when each row keeps its width. A change in the wording or in
    // one blank must be made here as well.
    const QString esperado = QStringLiteral(
        "Tabela de Codigos NAT_REC (Natureza da Receita)\r\n"
        "Guia Pratico EFD-Contribuicoes - Tabelas 4.3.10 a 4.3.16\r\n"
        "\r\n"
        "+-----+----------+----------------------------------------------------+\r\n"
        "| CST | Tab. Of. | Exemplos de NAT_REC                                |\r\n"
        "+-----+----------+----------------------------------------------------+\r\n"
        "| 04  | 4.3.10   | Receita Monofasica                                 |\r\n"
        "|     |          |   101 Gasolinas                                    |\r\n"
        "|     |          |   102 Oleo diesel                                  |\r\n"
        "|     |          |   103 GLP                                          |\r\n"
        "|     |          |   201 Produtos farmaceuticos                       |\r\n"
        "|     |          |   301 Cervejas frias                               |\r\n"
        "|     |          |   302 Demais bebidas frias                         |\r\n"
        "|     |          |   401 Autopecas                                    |\r\n"
        "|     |          |   501 Pneus novos                                  |\r\n"
        "+-----+----------+----------------------------------------------------+\r\n"
        "| 06  | 4.3.13   | Receita com Aliquota Zero                          |\r\n"
        "|     |          |   101 Adubos e fertilizantes                       |\r\n"
        "|     |          |   102 Defensivos agropecuarios                     |\r\n"
        "|     |          |   103 Sementes e mudas                             |\r\n"
        "|     |          |   201 Livros, jornais e periodicos                 |\r\n"
        "|     |          |   301 Aeronaves e suas partes                      |\r\n"
        "|     |          |   401 Produtos da cesta basica                     |\r\n"
        "+-----+----------+----------------------------------------------------+\r\n"
        "| 07  | 4.3.14   | Receita Isenta                                     |\r\n"
        "|     |          |   101 Vendas para Zona Franca de Manaus            |\r\n"
        "|     |          |   102 Vendas para Areas de Livre Comercio          |\r\n"
        "|     |          |   999 Demais isencoes                              |\r\n"
        "+-----+----------+----------------------------------------------------+\r\n"
        "| 08  | 4.3.15   | Receita Sem Incidencia                             |\r\n"
        "|     |          |   101 Exportacao direta de mercadorias             |\r\n"
        "|     |          |   102 Vendas a Empresa Comercial Exportadora       |\r\n"
        "|     |          |   999 Demais sem incidencia                        |\r\n"
        "+-----+----------+----------------------------------------------------+\r\n"
        "| 09  | 4.3.16   | Receita com Suspensao                              |\r\n"
        "|     |          |   101 Insumos agropecuarios (Lei 10.925/04)        |\r\n"
        "|     |          |   102 Materia-prima/embalagem para industria       |\r\n"
        "|     |          |   999 Demais com suspensao                         |\r\n"
        "+-----+----------+----------------------------------------------------+\r\n"
        "\r\n"
        "OBSERVACOES:\r\n"
        "- Esta tabela e parcial; a lista oficial completa esta no Guia Pratico da EFD-Contribuicoes (SPED).\r\n"
        "- O codigo 999 e o generico, aceito quando nenhum codigo especifico se aplica.\r\n"
        "- Para CST 01, 02 e 05 (tributacao normal) o NAT_REC nao se aplica.\r\n"
        "- Produto deixado em branco recebe o padrao do seu CST pela tabela SPED_NAT_REC_PADRAO quando o arquivo do "
        "SPED e gerado.\r\n"
        "- Preencha so nos produtos de categoria especifica (ex.: cerveja 301, autopecas 401).\r\n");
    // Compared as std::string so that a failure prints readable text, with the differing lines,
    // instead of a dump of the QString.
    EXPECT_EQ(TextoDaTabelaNatRec().toStdString(), esperado.toStdString());
}

TEST(ReplicarTributacao, SoAsColunasQueOsDoisTem)
{
    // Pins the size of the list of copied columns. Adding a column to the list or taking one out
    // fails here first, and the 76 in the product registry's test of the same copy has to follow.
    EXPECT_EQ(ColunasDaTributacao().size(), 76u);
    using db::TipoCampo;
    // Two tables with different columns: ALIQ_ICM exists just in the source and CSOSN and PR_VENDA
    // just in the destination. CODIGO and DESCRICAO are in both, so they stay out of the copy
    // because they are not in the list, not for lack of a match.
    db::TabelaMemoria origem, destino;
    for (const char* c : {"CODIGO", "DESCRICAO", "NCM", "CEST", "CFOP", "ALIQ_ICM"})
        origem.adicionarCampo(QLatin1String(c), TipoCampo::Texto, 20);
    for (const char* c : {"CODIGO", "DESCRICAO", "NCM", "CEST", "CFOP", "CSOSN", "PR_VENDA"})
        destino.adicionarCampo(QLatin1String(c), TipoCampo::Texto, 20);
    origem.abrir();
    origem.acrescentar();
    // CFOP is left out on purpose: it stays null in the source, and the copy has to carry that
    // null over.
    const std::pair<const char*, const char*> valores[] = {
        {"CODIGO", "5"}, {"DESCRICAO", "ORIGEM"}, {"NCM", "96081000"}, {"CEST", "1900100"}, {"ALIQ_ICM", "18"}};
    for (const auto& [c, v] : valores)
        origem.campo(QLatin1String(c)).definir(QLatin1String(v));
    origem.gravar();
    destino.abrir();
    // The destination row is left in insertion, not posted, so the copy writes into a row that is
    // still open for editing.
    destino.acrescentar();
    // Marks the fields with "x" beforehand, so that both results show: an "x" that survives was
    // not touched, and the "x" in CFOP has to give way to the source's null.
    for (const char* c : {"CODIGO", "DESCRICAO", "CFOP", "CSOSN", "PR_VENDA"})
        destino.campo(QLatin1String(c)).definir(QStringLiteral("x"));

    // NCM, CEST and CFOP are in both; CFOP's null comes too. Identity, price and CSOSN stay.
    EXPECT_EQ(ReplicarColunasDeTributacao(destino, origem), 3);
    // The copied values have to arrive whole, all eight digits of the NCM and seven of the CEST,
    // because a count of 3 alone would not show what was written.
    EXPECT_EQ(destino.campo(QStringLiteral("NCM")).comoTexto(), QStringLiteral("96081000"));
    EXPECT_EQ(destino.campo(QStringLiteral("CEST")).comoTexto(), QStringLiteral("1900100"));
    EXPECT_TRUE(destino.campo(QStringLiteral("CFOP")).nulo());
    for (const char* c : {"CODIGO", "DESCRICAO", "CSOSN", "PR_VENDA"})
        EXPECT_EQ(destino.campo(QLatin1String(c)).comoTexto(), QStringLiteral("x")) << c;
}

// The NCM asked from the description, with what each box saw.
class PerguntaNCM : public ::testing::Test {
protected:
    // Replaces each link that TPerguntaNCM has to the screen and the service with a recorder in
    // the fixture. The tests then steer the answer through resposta, falhar and escolhido, and
    // read back what the operator would have seen.
    void SetUp() override
    {
        TLigacoesPerguntaNCM& l = p.ligacoes;
        l.resolver = [this](const QString& t) {
            // Counted before the throw, so a request that fails is still a request made.
            ++pedidos;
            if (falhar)
                throw std::runtime_error("rede fora");
            TNCMResultado r = resposta;
            (void)t;
            return r;
        };
        // Really empties the list, as the screen's box would. For that reason the later
        // comparisons of notas see the notes since the last clearing, not those of the whole test.
        l.limparNotas = [this] { notas.clear(); };
        l.anotar = [this](const QString& n) { notas << n; };
        // Keeps the sequence instead of the last state, so a test can demand that the wait is
        // shown and then taken down: {true, false} for one search.
        l.espera = [this](bool m) { esperas << m; };
        // Answers with the index of the button pressed, taken from escolhido. The default of -1
        // stands for no button at all.
        l.escolher = [this](const TEscolhaNCM& e) {
            escolhas << e;
            return escolhido;
        };
        l.definirNCM = [this](const QString& n) { ncm = n; };
        // Only counts the request. Nothing runs later by itself, so a test has to call
        // ConfirmarNCMPendente to play the part of the queued call.
        l.agendarConfirmacao = [this] { ++agendadas; };
    }
    // Builds a successful answer. Confidence is a fraction from 0 to 1, so 0.91 shows as 91%, and
    // the fields on whether the code is in force keep their defaults unless a test sets them.
    static TNCMResultado Resultado(const char* ncm, double confianca,
                                   std::initializer_list<TNCMSugestao> sugestoes = {})
    {
        TNCMResultado r;
        r.Sucesso = true;
        r.NCM = QLatin1String(ncm);
        r.Confianca = confianca;
        r.DescricaoNCM = QStringLiteral("Canetas esferograficas");
        r.Sugestoes = sugestoes;
        return r;
    }

    // Googletest builds a new fixture for each test, so what p remembers about questions already
    // asked does not pass from one test to the next.
    TPerguntaNCM p;
    TNCMResultado resposta;
    bool falhar = false;
    int pedidos = 0, agendadas = 0, escolhido = -1;
    QStringList notas;
    QList<bool> esperas;
    QList<TEscolhaNCM> escolhas;
    QString ncm;
};

TEST_F(PerguntaNCM, QuandoASaidaDaDescricaoPergunta)
{
    resposta = Resultado("96081000", 0.9);
    // A description and the NCM already in the field, with the number of searches that leaving the
    // description must start.
    struct Caso {
        const char* descricao;
        const char* ncm;
        int pedidos;
    };
    // The search needs five characters after trimming: " CANE " has six with its blanks but four
    // without, so it asks nothing, and "CANET" is enough. A filled NCM stops the search, but eight
    // zeros or blanks count as not filled.
    const Caso casos[] = {
        {"CANE", "", 0},
        {" CANE ", "", 0},
        {"CANET", "", 1},
        {"CANETA AZUL", "12345678", 0},
        {"CANETA AZUL", "00000000", 1},
        {"CANETA AZUL", "  ", 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.descricao) + "|" + c.ncm);
        // Reset for each case, as the counter would otherwise add up. The last two cases repeat
        // product and description, and the service is still asked again.
        pedidos = 0;
        p.SairDaDescricao(QLatin1String(c.descricao), QLatin1String(c.ncm), 7);
        EXPECT_EQ(pedidos, c.pedidos);
    }
}

TEST_F(PerguntaNCM, ConfiancaAltaPreencheSemPerguntar)
{
    // At 0.91 the code is written straight into the field. No choice is offered on leaving the
    // description, nor from the magnifier.
    resposta = Resultado("96081000", 0.91, {{QStringLiteral("96081000"), 0.91}});
    p.SairDaDescricao(QStringLiteral("CANETA AZUL"), {}, 7);
    EXPECT_EQ(ncm, QStringLiteral("96081000"));
    EXPECT_EQ(esperas, (QList<bool>{true, false}));
    // The order of the notes matters: the suggestion with its percentage, the description of the
    // code, a line for the suggestion in the list and, last, what was done with it.
    EXPECT_EQ(notas, (QStringList{S("Sugestão: 96081000 (91%)"), QStringLiteral("Canetas esferograficas"),
                                  QStringLiteral("   96081000   91%"), S("NCM preenchido automaticamente.")}));
    // Emptied so that the next check proves the magnifier filled the field again, and does not
    // just find the earlier value.
    ncm.clear();
    p.Lupa(QStringLiteral("CANETA AZUL"), {}, 7);
    EXPECT_EQ(ncm, QStringLiteral("96081000"));
    EXPECT_TRUE(escolhas.isEmpty());
    // The magnifier with an NCM filled only notes it.
    pedidos = 0;
    // The blanks around the NCM are trimmed before the test for a filled field, and the note shows
    // the trimmed code.
    p.Lupa(QStringLiteral("CANETA AZUL"), QStringLiteral(" 96081000 "), 7);
    EXPECT_EQ(pedidos, 0);
    EXPECT_EQ(notas.last(), S("O NCM já está preenchido (96081000). Apague o NCM para buscar de novo."));
}

TEST_F(PerguntaNCM, ConfiancaMediaNaSaidaPerguntaUmaVezDepois)
{
    // At 0.55 the answer is too weak to fill the field unasked. The two suggestions differ in code
    // and confidence, so picking the second one can be told from accepting the first.
    resposta = Resultado("96081000", 0.55, {{QStringLiteral("96081000"), 0.55}, {QStringLiteral("96082000"), 0.3}});
    p.SairDaDescricao(QStringLiteral("Caneta azul"), {}, 7);
    EXPECT_TRUE(ncm.isEmpty());
    EXPECT_EQ(notas.last(), S("Sugestão com confiança média (55%): o campo NCM não foi alterado. Use a lupa ao lado do "
                              "NCM para escolher."));
    // Leaving the field must not open a choice at once: it is asked for later, through the
    // scheduled call, and by then nothing has been shown.
    EXPECT_EQ(agendadas, 1);
    EXPECT_TRUE(escolhas.isEmpty());

    // The queued call: the choice once, without the wait pop-up.
    esperas.clear();
    // Index 1 is the second button, which makes 96082000 with 30% the expected result.
    escolhido = 1;
    // The description was "Caneta azul" when the search ran and is "CANETA AZUL " now. The two
    // count as the same text, so neither letter case nor blanks at the ends cancel the pending
    // question.
    p.ConfirmarNCMPendente(true, QStringLiteral("CANETA AZUL "), 7);
    ASSERT_EQ(escolhas.size(), 1);
    EXPECT_TRUE(esperas.isEmpty());
    EXPECT_EQ(ncm, QStringLiteral("96082000"));
    EXPECT_EQ(notas.last(), S("NCM escolhido pelo operador: 96082000   (30%)"));
    // Once answered, nothing may stay pending, or a second queued call would put the same question
    // again.
    EXPECT_TRUE(p.FNCMAConfirmar.isEmpty());

    // The same product and description again: noted, never asked again.
    p.SairDaDescricao(QStringLiteral("CANETA AZUL"), {}, 7);
    EXPECT_EQ(agendadas, 1);
    // Another product with it is asked.
    p.SairDaDescricao(QStringLiteral("CANETA AZUL"), {}, 8);
    EXPECT_EQ(agendadas, 2);
    // The form no longer editing, or the description changed meanwhile: nothing.
    p.ConfirmarNCMPendente(false, QStringLiteral("CANETA AZUL"), 8);
    // Set by hand so that the check that follows has something pending whatever the previous call
    // left there. The refusal then comes from the changed description alone.
    p.FNCMAConfirmar = QStringLiteral("CANETA AZUL");
    p.ConfirmarNCMPendente(true, QStringLiteral("LAPIS"), 8);
    EXPECT_EQ(escolhas.size(), 1);
}

TEST_F(PerguntaNCM, AEscolhaEAsSuasLinhas)
{
    // One answer of the service and one button pressed, with the detail lines and the closing note
    // that must follow. Detail lines are compared as a whole list, so an extra warning fails too.
    struct Caso {
        const char* nome;
        double confianca;
        bool conferida, vigente;
        int sugestoes;
        int escolhido;
        QStringList detalhes;
        const char* nota;
    };
    const QString descricao = QStringLiteral("96081000 - Canetas esferograficas");
    const QString fora = S("Atenção: 96081000 não consta da nomenclatura vigente.");
    const QString pouca = S("A busca teve pouca certeza aqui. Confira o código antes de aceitar -- NCM errado não é "
                            "recusado pela Sefaz, aparece depois na apuração.");
    // The middle case asks despite 0.95, because the code was checked and is not in force. The
    // other two also have vigente false but were not checked, so they must not show that warning.
    // The doubt about the result itself appears at 0.2 and not at 0.5.
    const Caso casos[] = {
        {"media", 0.5, false, false, 6, 2, {descricao}, "NCM escolhido pelo operador: 96081002   (48%)"},
        {"fora da nomenclatura",
         0.95,
         true,
         false,
         1,
         -1,
         {descricao, fora},
         "O operador preferiu deixar o NCM em branco."},
        {"baixa", 0.2, false, false, 2, 2, {descricao, pouca}, "O operador preferiu deixar o NCM em branco."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        escolhas.clear();
        ncm.clear();
        resposta = Resultado("96081000", c.confianca);
        resposta.VigenciaConferida = c.conferida;
        resposta.Vigente = c.vigente;
        // Codes run from 96081000 upwards and lose one point each: in the first case index 2 is
        // 96081002 with 0.50 - 0.02, the 48% of the expected note.
        for (int i = 0; i < c.sugestoes; ++i)
            resposta.Sugestoes << TNCMSugestao{QStringLiteral("9608100%1").arg(i), c.confianca - i * 0.01};
        escolhido = c.escolhido;
        p.Lupa(QStringLiteral("CANETA AZUL"), {}, 7);
        ASSERT_EQ(escolhas.size(), 1);
        const TEscolhaNCM& e = escolhas[0];
        EXPECT_EQ(e.titulo, S("Confirme o NCM"));
        // At most four suggestions become buttons, followed by the one that leaves the field
        // blank. Six suggestions give five buttons and one gives two, so the blank button has
        // index n and is also the default.
        const int n = std::min(4, c.sugestoes);
        ASSERT_EQ(e.botoes.size(), n + 1);
        EXPECT_EQ(e.botoes[0], TPerguntaNCM::TextoDaSugestao(resposta.Sugestoes[0]));
        EXPECT_EQ(e.botoes.last(), S("Deixar em branco"));
        EXPECT_EQ(e.padrao, n);
        EXPECT_EQ(e.detalhes, c.detalhes);
        EXPECT_EQ(e.nota, S("Confiança da primeira opção: ") + QString::number(resposta.ConfiancaPerc()) + u'%');
        EXPECT_EQ(notas.last(), S(c.nota));
        // The field stays empty both for -1 and for index n. The "baixa" case presses 2 with two
        // suggestions, which is the blank button and not a third code.
        EXPECT_EQ(ncm.isEmpty(), c.escolhido < 0 || c.escolhido >= n);
    }
    // Asked with no suggestion at all.
    escolhas.clear();
    // A successful answer with an NCM but an empty list: there is nothing to put on buttons, so
    // the operator gets a note instead of a choice.
    resposta = Resultado("96081000", 0.5);
    p.Lupa(QStringLiteral("CANETA AZUL"), {}, 7);
    EXPECT_TRUE(escolhas.isEmpty());
    EXPECT_EQ(notas.last(), S("A busca não trouxe nenhuma sugestão de NCM para esta descrição. Tente descrever o "
                              "produto com mais detalhe."));
}

TEST_F(PerguntaNCM, FalhasViramNotas)
{
    // A default result is not a success, and its Erro text has to reach the operator inside the
    // note.
    resposta = TNCMResultado();
    resposta.Erro = QStringLiteral("tempo esgotado");
    p.Lupa(QStringLiteral("CANETA AZUL"), {}, 7);
    EXPECT_EQ(notas, QStringList{S("Não foi possível obter o NCM: tempo esgotado")});
    falhar = true;
    p.SairDaDescricao(QStringLiteral("CANETA AZUL"), {}, 7);
    // The throw does not leave the class. It becomes a note with the exception's text, and the
    // answer that never came then counts as a failed one with an empty error, hence the second
    // note ending in a colon. The note of the first search is gone, as each search clears the
    // list.
    EXPECT_EQ(notas, (QStringList{S("Erro inesperado ao obter NCM: rede fora"), S("Não foi possível obter o NCM: ")}));
    // The second pair belongs to the search that threw: the wait must come down on that path too,
    // or the pop-up would stay on the screen.
    EXPECT_EQ(esperas, (QList<bool>{true, false, true, false}));
    EXPECT_TRUE(ncm.isEmpty());
    EXPECT_TRUE(escolhas.isEmpty());
}

} // namespace
