// The import window's lists: the status table, the footer texts and the filter by number
// prefix and period, over a store database.

#include "FechamentoDeTeste.h"
#include "checkout/uListaImportacao.h"

#include <QLocale>

using namespace kalvo;
using namespace kalvo::teste;

TEST(StatusDaVenda, CadaLinhaDaTabela)
{
    struct Caso { const char* situacao; const char* obs; int nfce; const char* texto; const char* cor; };
    const Caso casos[] = {
        {"C", "", 0, "CANCELADA", "#DC3545"},
        {"G", "venda em Espera Kalvo", 0, "EM ESPERA", "#0D6EFD"},
        {"G", "", 0, "GRAVADA", "#0D6EFD"},
        {"X", "ESPERA KALVO mesa 3", 0, "EM USO", "#B98900"},
        {"X", "", 0, "RESERVADA", "#6C757D"},
        {"F", "", 15, "NFCe EMITIDA", "#9553DB"},
        {"F", "ESPERA KALVO", 0, "FINALIZADA", "#198754"},
        {"Z", "", 15, "", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        const auto s = StatusDaVenda(T(c.situacao), T(c.obs), c.nfce);
        EXPECT_EQ(s.texto, T(c.texto));
        EXPECT_EQ(s.cor, T(c.cor));
    }
}

TEST(ListaImportacao, TextosDoRodape)
{
    EXPECT_EQ(TextoDaContagem(1, DadosDaFonte(TFonteImportacao::Pedido)), T("1 pedido na lista"));
    EXPECT_EQ(TextoDaContagem(2345, DadosDaFonte(TFonteImportacao::Pedido)), T("2.345 pedidos na lista"));
    EXPECT_EQ(TextoDaContagem(0, DadosDaFonte(TFonteImportacao::Orcamento)), T("0 orçamentos na lista"));
    EXPECT_EQ(TextoDaContagem(2, DadosDaFonte(TFonteImportacao::PreVenda)), T("2 pré-vendas na lista"));
    EXPECT_EQ(TextoDoTotalDaLista(Currency::FromScaled(123456, -2)), T("R$ 1.234,56"));
    // The log and the window name the pages 0, 1 and 4.
    EXPECT_EQ(DadosDaFonte(TFonteImportacao::PreVenda).indice, 4);
}

namespace {

class Lista : public Fechamento {
protected:
    QString Codigos(TFonteImportacao f, const char* numero, QDate de, QDate ate)
    {
        db::ConsultaDados q(Dados->Transacao());
        AtualizarLista(q, DadosDaFonte(f), {T(numero), de, ate});
        QStringList r;
        for (q.primeiro(); !q.eof(); q.proximo())
            r << q.campo(T("CODIGO")).comoTexto();
        return r.join(T(" "));
    }
};

} // namespace

TEST_F(Lista, NumeroComoPrefixoEPeriodoInclusivo)
{
    const QDate d13(2026, 12, 13);
    for (int c : {12, 120, 1234, 312, 21}) {
        teste::Executar(direto, T("insert into VENDAS_MASTER (CODIGO, SITUACAO, TOTAL, DATA_EMISSAO) values (%1, 'F', 10, '%2')")
                                    .arg(c).arg(c == 21 ? T("2026-12-14") : T("2026-12-13")));
        teste::Executar(direto, T("insert into ORCAMENTO (CODIGO, SITUACAO, TOTAL, DATA) values (%1, '%2', 10, '2026-12-13')")
                                    .arg(c).arg(c == 120 ? T("I") : T("F")));
    }
    Dados->ComitarConexao();
    for (const char* lc : {"C", "pt_BR"}) {
        SCOPED_TRACE(lc);
        QLocale::setDefault(QLocale(T(lc)));
        EXPECT_EQ(Codigos(TFonteImportacao::Pedido, " 12 ", d13.addDays(-1), d13), T("1234 120 12"));
        EXPECT_EQ(Codigos(TFonteImportacao::Orcamento, "12", d13, d13), T("12 1234"));
        EXPECT_EQ(Codigos(TFonteImportacao::Pedido, "", d13, d13.addDays(1)), T("1234 312 120 21 12"));
        const auto r = AtualizarContagem(Dados->Transacao(), DadosDaFonte(TFonteImportacao::Pedido), {T("12"), d13, d13});
        EXPECT_EQ(r.contagem + T(" | ") + r.total, T("3 pedidos na lista | R$ 30,00"));
    }
    QLocale::setDefault(QLocale::c());
    // A count that fails empties both labels.
    TDadosDaFonte quebrada = DadosDaFonte(TFonteImportacao::Orcamento);
    quebrada.sqlContagem = "select count(*) from TABELA_QUE_NAO_EXISTE";
    const auto r = AtualizarContagem(Dados->Transacao(), quebrada, {T("1"), d13, d13});
    EXPECT_TRUE(r.contagem.isEmpty() && r.total.isEmpty());
    EXPECT_EQ(teste::LinhasDoLog(T("Kalvo"), T("[ERRO ] u=")) , 1);
    EXPECT_EQ(teste::LinhasDoLog(T("Kalvo"), T("| contagem da lista de importacao | ")), 1);
    // Each list names its page: 0 sale orders, 1 quotes.
    EXPECT_EQ(teste::LinhasDoLog(T("Kalvo"), T("| consultando a lista de importacao | pagina 0")), 4);
    EXPECT_EQ(teste::LinhasDoLog(T("Kalvo"), T("| consultando a lista de importacao | pagina 1")), 2);
}
