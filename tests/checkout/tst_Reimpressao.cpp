// The reprint windows' period lists and the order receipt printed again, over a store database
// and a file port.

#include "PedidoDeTeste.h"
#include "checkout/cupom/uReimpressao.h"
#include "printing/posprinter/KvTagProcessor.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

// Tests the period lists of NFC-e and sales and the reprint of a sale's receipt. There are two
// ways in: Dav reads a sale into data, which TextoDoDav turns into tagged lines, while
// ReimprimirDAV runs the whole path and writes to the file named by saida. The layout tests
// compare lines; the later ones compare notices and printed bytes. kAgora fixes the clock for the
// first way, so that the reprint line and a sale without a time give known text.
const QDateTime kAgora(QDate(2026, 12, 17), QTime(9, 5, 0));

// Adds to the store database an open terminal query, a reader for one sale and a helper that lists
// the rows of a query.
class Reimpressao : public PedidoNoBanco {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, since dados is used right after it. The query is
        // closed before its parameter changes and then opened for this terminal's name.
        PedidoNoBanco::SetUp();
        auto& t = dados->qryTerminal();
        t.fechar();
        t.param(QStringLiteral("nome"), dados->nometerminal);
        t.abrir();
    }
    // Fetches the terminal row again, needed after a test updates VENDAS_TERMINAIS directly in the
    // database.
    void ReabrirTerminal()
    {
        dados->qryTerminal().fechar();
        dados->qryTerminal().abrir();
    }
    // Reads a sale at the fixed time and marks the test as failed when a notice comes back. With
    // no data to return, value_or supplies an empty receipt, so the failure is reported as that
    // notice and not as an exception.
    TDadosDoDav Dav(qint64 venda, const char* colunas = "48", bool caixa = true)
    {
        const TDavDaReimpressao r = LerDavDaReimpressao(dados->Transacao(), venda, 1, T(colunas), caixa, kAgora);
        EXPECT_TRUE(r.Aviso.Vazio()) << r.Aviso.Texto.toStdString();
        return r.Dados.value_or(TDadosDoDav{});
    }
    // Collects NUMERO from the first row to the last in the query's own order, so the expected
    // strings pin the sorting too. The cursor ends past the last row; a caller that reads fields
    // afterwards must go back with primeiro.
    static QStringList Listados(db::ConsultaDados& q)
    {
        QStringList r;
        for (q.primeiro(); !q.eof(); q.proximo())
            r << q.campo(QStringLiteral("NUMERO")).comoTexto();
        return r;
    }
};

TEST_F(Reimpressao, PeriodoPorDatasAsDuasPontasIncluidas)
{
    // Company 2 owns sale 31 below. Its date and situation would put it in the list, so only its
    // company keeps it out.
    InserirEmpresa(direto, 2, T("OUTRA"));
    exec(T("insert into NFCE_MASTER (CODIGO, NUMERO, SERIE, SITUACAO, DATA_EMISSAO, ID_CLIENTE, TOTAL) values "
           "(1, 101, '1', 'T', '2024-03-05', 15, 10)"));
    exec(T("insert into NFCE_MASTER (CODIGO, NUMERO, SERIE, SITUACAO, DATA_EMISSAO, TOTAL) values "
           "(2, 102, '1', 'O', '2024-03-13', 20)"));
    // Notes 103 and 104 lie inside the period but have situations C and R, which are not listed; T
    // and O are.
    exec(T("insert into NFCE_MASTER (CODIGO, NUMERO, SERIE, SITUACAO, DATA_EMISSAO) values (3, 103, '1', 'C', "
           "'2024-03-06')"));
    exec(T("insert into NFCE_MASTER (CODIGO, NUMERO, SERIE, SITUACAO, DATA_EMISSAO) values (4, 104, '1', 'R', "
           "'2024-03-07')"));
    // One day past the longer period. Its situation T would be listed, so only the upper bound
    // leaves it out.
    exec(T("insert into NFCE_MASTER (CODIGO, NUMERO, SERIE, SITUACAO, DATA_EMISSAO) values (5, 105, '1', 'T', "
           "'2024-03-14')"));
    exec(T("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, DATA_EMISSAO, ID_CLIENTE, TOTAL, SITUACAO) values "
           "(28, 1, '2024-03-05', 15, 10, 'F')"));
    exec(T("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, DATA_EMISSAO, TOTAL, SITUACAO) values (29, 1, '2024-03-13', "
           "20, 'A')"));
    exec(T("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, DATA_EMISSAO, TOTAL, SITUACAO) values (30, 1, '2024-03-10', "
           "5, 'C')"));
    exec(T("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, DATA_EMISSAO, TOTAL, SITUACAO) values (31, 2, '2024-03-10', "
           "5, 'F')"));
    // Inserted without a SITUACAO and still expected in the list. If the column is null here, a
    // plain SQL comparison with 'C' would drop the row, because a comparison with null is never
    // true.
    exec(T("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, DATA_EMISSAO, TOTAL) values (32, 1, '2024-03-11', 5)"));

    struct Caso {
        QDate fim;
        const char* nfce;
        const char* vendas;
    };
    // Ending on the 13th keeps note 102 and sale 29, both dated that day; ending on the 12th drops
    // them. The order is by number downwards and not by date: sale 32 of the 11th stands before
    // sale 29 of the 13th.
    const Caso casos[] = {
        {QDate(2024, 3, 13), "102 101", "32 29 28"},
        {QDate(2024, 3, 12), "101", "32 28"},
    };
    db::ConsultaDados nfce(dados->Transacao());
    db::ConsultaDados vendas(dados->Transacao());
    // Holds the default locale from before the loop, put back afterwards so that later tests
    // format as they did.
    const QLocale antes;
    // Both locales must give the same lists. A date that went into the query as locale text could
    // swap day and month, turning 5 March into 3 May.
    for (const char* idioma : {"C", "pt_BR"}) {
        qputenv("LANG", idioma);
        QLocale::setDefault(QLocale(QString::fromLatin1(idioma)));
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(idioma) + " ate " + c.fim.toString(Qt::ISODate).toStdString());
            FiltrarNFCeDoPeriodo(nfce, QDate(2024, 3, 5), c.fim);
            EXPECT_EQ(Listados(nfce).join(u' '), T(c.nfce));
            FiltrarVendasDoPeriodo(vendas, QDate(2024, 3, 5), c.fim, 1);
            EXPECT_EQ(Listados(vendas).join(u' '), T(c.vendas));
        }
    }
    QLocale::setDefault(antes);
    // A period of a single day still finds that day's note. The client's name holds a printer tag,
    // which the list shows as stored, while the receipt has to escape it.
    FiltrarNFCeDoPeriodo(nfce, QDate(2024, 3, 5), QDate(2024, 3, 5));
    nfce.primeiro();
    EXPECT_EQ(nfce.campo(QStringLiteral("RAZAO")).comoTexto(), T("</abre_gaveta>ANA"));
    EXPECT_EQ(nfce.campo(QStringLiteral("CODIGO")).valor().comoInteiro(), 1);
}

// Sale 27 at 48 columns: no time on the sale, so the reprint's own; a cash line, a zero line
// and five instalments, two per line.
TEST_F(Reimpressao, DavDe48ColunasLinhaPorLinha)
{
    // The title and item lines are left as two markers, checked on their own below and put back
    // before the whole text is compared. The client's name goes through EscaparTags because its
    // tag must reach the paper as text and not act as a command.
    const QString esperado = T("</ce><n>LOJA BOA</n>\n"
                               "RUA A,10\n"
                               "CENTRO - CURITIBA-PR\n"
                               "Fone: 4133334444\n"
                               "</linha_simples>\n"
                               "<n>******************DAV No. 0027******************</n>\n"
                               "* REIMPRESSAO 17/12/2026 09:05 *\n"
                               "</linha_dupla>\n"
                               "</ae>Cliente...: 0015=>")
                             + EscaparTags(T("</abre_gaveta>ANA"))
                             + T("\n"
                                 "Telefone..: 4130303030 \n"
                                 "Emitido em:16/12/2026\n"
                                 "Hora......:09:05:00\n"
                                 "Vendedor..:JOAO\n"
                                 "</linha_simples>\n"
                                 "@CABECALHO@"
                                 "</linha_simples>\n"
                                 "@ITENS@"
                                 "</linha_simples>\n"
                                 "<ae><n>SubtTotal..: 45,00\n"
                                 "Total......: 45,00\n"
                                 "Valor Pago.: 50,00\n"
                                 "Troco......: 5,00\n"
                                 "<mp_espaco>\n"
                                 "<n>***************Forma de pagamento***************</n>\n"
                                 "DINHEIRO............: 50,00\n"
                                 "<n>********************Parcelas********************</n>\n"
                                 "10/01/2027 10,00 10/02/2027 20,00\n"
                                 "10/03/2027 30,00 10/04/2027 40,00\n"
                                 "10/05/2027 50,00\n"
                                 "</linha_simples>\n"
                                 "</linha_simples>\n"
                                 "<ce><n>DOCUMENTO NAO FISCAL</n></ce>\n"
                                 "<ce>!!DAV DEVE SER FINALIZADO!!</ce>\n"
                                 "<ce>**Obrigado Pela Preferência**</ce>\n"
                                 "</linha_dupla>\n"
                                 "</corte>");
    const QStringList texto = TextoDoDav(Dav(27));
    const QString junto = texto.join(u'\n');
    // The item block is the landed column rules' (tested on their own); here its place and tags.
    QString cabecalho, itens;
    // Column titles begin with the c and n tags and item lines with the c tag alone, so the longer
    // prefix is tested first; the other way round, the titles would land among the items.
    for (const QString& l : texto) {
        if (l.startsWith(T("<c><n>")))
            cabecalho += l + u'\n';
        else if (l.startsWith(T("<c>")))
            itens += l + u'\n';
    }
    EXPECT_EQ(cabecalho,
              T("<c><n>COD    DESCRICAO</c></n>\n<c><n>                   QTD UND   VL.UN  DESC   TOTAL</c></n>\n"));
    // One CAFE at 30,00 and three REFRIGERANTE at 5,00 make the 45,00 of the totals; 50,00 paid
    // leaves the change of 5,00.
    EXPECT_EQ(itens, T("<c>12     CAFE</c>\n<c>                     1 UN    30,00  0,00   30,00</c>\n"
                       "<c>13     REFRIGERANTE</c>\n<c>                     3 UN     5,00  0,00   15,00</c>\n"));
    // The markers have no line break after them because each collected line already ends in one.
    // Comparing the joined text also proves where the two blocks stand.
    EXPECT_EQ(junto, QString(esperado).replace(T("@CABECALHO@"), cabecalho).replace(T("@ITENS@"), itens))
        << junto.toStdString();
}

TEST_F(Reimpressao, LarguraPelasColunasDoTerminal)
{
    struct Caso {
        const char* colunas;
        const char* titulo;
        int largura; // of the item block
    };
    // No columns, or 0, fall back to 48. With 20 the title is filled to 20 characters, 4 + 12 + 4,
    // while the item block does not go below 32.
    const Caso casos[] = {
        {"42", "<n>***************DAV No. 0027***************</n>", 42},
        {"", "<n>******************DAV No. 0027******************</n>", 48},
        {"0", "<n>******************DAV No. 0027******************</n>", 48},
        {"20", "<n>****DAV No. 0027****</n>", 32},
        {"10", "<n>DAV No. 0027</n>", 32}, // longer than the width: whole
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.colunas);
        const TDadosDoDav d = Dav(27, c.colunas);
        EXPECT_EQ(d.Largura, c.largura);
        // Index 5 is the title: the shop's name, street, city and phone and a ruled line come
        // before it.
        EXPECT_EQ(TextoDoDav(d).at(5), T(c.titulo));
    }
    // Five digits stay whole; an odd remainder puts the smaller half in front.
    exec(T("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, DATA_EMISSAO, TOTAL, SITUACAO) values "
           "(12345, 1, '2024-03-10', 5, 'F')"));
    exec(T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, UNIDADE, PRECO, VDESCONTO, TOTAL) "
           "values (432, 12345, 1, 77, 1, 'UN', 5, 0, 5)"));
    const TDadosDoDav d = Dav(12345);
    // The title text has 13 characters, which leaves 35 of the 48: 17 asterisks go in front and 18
    // behind.
    EXPECT_EQ(TextoDoDav(d).at(5), T("<n>*****************DAV No. 12345******************</n>"));
    // Stops the test when the item is missing, since the next line reads the first element.
    ASSERT_EQ(d.Itens.size(), size_t(1));
    EXPECT_EQ(d.Itens[0].Descricao, T("PRODUTO 77")); // no product row
}

TEST_F(Reimpressao, DeliveryHoraDaVendaEDescontoDosItens)
{
    exec(T("update PESSOA set CNPJ = '12345678909', ENDERECO = 'RUA B', NUMERO = '5', COMPLEMENTO = 'AP 2', "
           "BAIRRO = 'BATEL', MUNICIPIO = 'CURITIBA', UF = 'PR', CEP = '80000000' where CODIGO = 15"));
    // The blanks and lower case in TELA must not hide a delivery sale, and the note is expected
    // below without its outer blanks.
    exec(T("update VENDAS_MASTER set TELA = ' delivery ', HORA = '14:03:07', OBSERVACOES = '  sem cebola  ' "
           "where CODIGO = 27"));
    // Takes the first item from 30 to 28. With the other item's 15 the subtotal becomes 43,00, so
    // it follows the item lines, while the Total line checked further down still reads 45,00.
    exec(T("update VENDAS_DETALHE set VDESCONTO = 2, TOTAL = 28 where CODIGO = 430"));
    const QStringList texto = TextoDoDav(Dav(27));
    const int i = int(texto.indexOf(T("</ae>Cliente...: 0015=>") + EscaparTags(T("</abre_gaveta>ANA"))));
    ASSERT_GE(i, 0);
    // Compares the seven lines after the client as one block, so their order counts and no other
    // line may slip in between.
    EXPECT_EQ(texto.mid(i + 1, 7),
              QStringList({T("CNPJ/CPF..:12345678909"), T("Endereco..: RUA B,5"), T("Comp......:AP 2"),
                           T("Bairro....: BATEL"), T("Cidade....: CURITIBA-PR"), T("CEP.......: 80000000"),
                           T("Telefone..: 4130303030 ")}));
    EXPECT_TRUE(texto.contains(T("Hora......:14:03:07")));
    EXPECT_TRUE(texto.contains(T("<ae><n>SubtTotal..: 43,00")));
    EXPECT_TRUE(texto.contains(T("Desconto...: 02,00")));
    const int obs = int(texto.indexOf(T("sem cebola")));
    // The note has to exist and not be the first line, as the line before it is read next.
    ASSERT_GT(obs, 0);
    EXPECT_EQ(texto.at(obs - 1), T("</linha_simples>"));

    // Another screen's sale has no address lines; a terminal that takes no payment keeps the
    // total and the instalments only.
    exec(T("update VENDAS_MASTER set TELA = 'MESA' where CODIGO = 27"));
    const QStringList preVenda = TextoDoDav(Dav(27, "48", false));
    EXPECT_FALSE(preVenda.join(u'\n').contains(T("CNPJ/CPF")));
    for (const char* fora : {"SubtTotal", "Desconto", "Valor Pago", "Troco", "Forma de pagamento", "DINHEIRO"})
        EXPECT_FALSE(preVenda.join(u'\n').contains(T(fora))) << fora;
    EXPECT_TRUE(preVenda.contains(T("Total......: 45,00")));
    EXPECT_TRUE(preVenda.contains(T("10/05/2027 50,00")));
}

TEST_F(Reimpressao, RecusasSemImprimir)
{
    InserirEmpresa(direto, 2, T("OUTRA"));
    // Sale 7 exists but belongs to company 2, so it must get the same notice as sale 99, which is
    // not in the database.
    exec(T("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, DATA_EMISSAO, TOTAL, SITUACAO) values (7, 2, '2024-03-10', "
           "5, 'F')"));
    // The blank after C is deliberate: the sale must still be recognised as cancelled.
    exec(T("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, DATA_EMISSAO, TOTAL, SITUACAO) values (8, 1, '2024-03-10', "
           "5, 'C ')"));
    // Gets no VENDAS_DETALHE row, which leads to the notice about missing items.
    exec(T("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, DATA_EMISSAO, TOTAL, SITUACAO) values (9, 1, '2024-03-10', "
           "5, 'F')"));
    struct Caso {
        qint64 venda;
        TAvisoDaReimpressao::TTipo tipo;
        const char* titulo;
        const char* texto;
    };
    const Caso casos[] = {
        {7, TAvisoDaReimpressao::Info, "Nada encontrado", "Venda 7 não encontrada nesta empresa."},
        {99, TAvisoDaReimpressao::Info, "Nada encontrado", "Venda 99 não encontrada nesta empresa."},
        {8, TAvisoDaReimpressao::Aviso, "Atenção", "A venda 8 está CANCELADA. Reimpressão não permitida."},
        {9, TAvisoDaReimpressao::Aviso, "Atenção", "A venda 9 não possui itens."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.venda);
        // Clears what an earlier run may have left, so that a file found afterwards can only come
        // from this call. A refusal has to return before anything reaches the port.
        QFile::remove(saida);
        const TAvisoDaReimpressao a = ReimprimirDAV(c.venda);
        EXPECT_EQ(a.Tipo, c.tipo);
        EXPECT_EQ(a.Titulo, T(c.titulo));
        EXPECT_EQ(a.Texto, T(c.texto));
        EXPECT_FALSE(QFile::exists(saida));
    }
}

TEST_F(Reimpressao, ImpressoSemPulsoDaGavetaOuErroComAImpressoraDesligada)
{
    // Puts the drawer tag in the note as well as in the client's name. Unescaped, it would be
    // carried out by the printer instead of being printed.
    exec(T("update VENDAS_MASTER set OBSERVACOES = '</abre_gaveta>' where CODIGO = 27"));
    EXPECT_TRUE(ReimprimirDAV(27).Vazio());
    const QByteArray impresso = Ler(saida);
    EXPECT_TRUE(impresso.contains("DAV No. 0027")) << impresso.toStdString();
    EXPECT_TRUE(impresso.contains("* REIMPRESSAO "));
    EXPECT_TRUE(impresso.contains("</abre_gaveta>")); // printed as text
    // These two bytes are ESC p, the ESC/POS command that pulses the cash drawer. A reprint must
    // not send it.
    EXPECT_FALSE(impresso.contains(QByteArray::fromHex("1b70")));

    // Points the port at a path meant not to exist, so that the output cannot be opened.
    exec(T("update VENDAS_TERMINAIS set PORTA = 'FILE:/nao/existe/saida.prn'"));
    // The print module is released and created again and the terminal row read anew, so that the
    // changed port is taken up; otherwise the reprint could still go to the earlier file.
    LiberarDMImpressao();
    CriarDMImpressao();
    ReabrirTerminal();
    // A port that fails comes back as an Erro notice and not as an exception, so a caller has to
    // look at the result.
    const TAvisoDaReimpressao a = ReimprimirDAV(27);
    EXPECT_EQ(a.Tipo, TAvisoDaReimpressao::Erro);
    EXPECT_EQ(a.Titulo, T("Falha"));
    EXPECT_EQ(a.Texto, T("Erro ao imprimir!"));
}

} // namespace
