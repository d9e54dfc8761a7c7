// The FEBRABAN barcode and line, each bank's free field written out digit by digit, and the
// enumerations' name tables.

#include "TextoDaFalha.h"

#include "base/Excecoes.h"
#include "people/boleto/KvBoleto.h"
#include "people/boleto/KvBoletoFebraban.h"
#include "people/boleto/uRegrasBoleto.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

// Checks the arithmetic of the barcode from the inside out: first the due-date factor, then the
// 44-digit code and its typed line on a known example, then one full boleto for each row of a bank
// table. The later tests reuse that table through Preparar and alter a single field, to see which
// input is refused and which positions of the code move. The last ones cover banks with no local
// code and the names under which enumeration values are stored. Expected values are literals, so a
// fault in the code cannot hide in the expectation.
TEST(Febraban, FatorDeVencimento)
{
    // The factor counts days from 07/10/1997, so 03/07/2000 gives 1000. After 9999 on 21/02/2025
    // the count restarts at 1000 the next day, and 10/03/2026, 381 days after that restart, gives
    // 1381. No date gives 0, the same as the base date itself.
    const struct {
        QDate data;
        int fator;
    } casos[] = {
        {QDate(2000, 7, 3), 1000},
        {QDate(2007, 12, 31), 3737},
        {QDate(2025, 2, 21), 9999},
        {QDate(2025, 2, 22), 1000},
        {QDate(2026, 3, 10), 1381},
        {QDate(1997, 10, 7), 0},
        {QDate(), 0}, // no due date
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.data.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(FatorVencimento(c.data), c.fator);
    }
    // One day before the base date the count would be negative, and that is refused instead of
    // written into the code.
    EXPECT_THROW(FatorVencimento(QDate(1997, 10, 6)), Exception);
}

// The public example: Banco do Brasil, agreement of six digits, 31/12/2007, R$ 1,00.
TEST(Febraban, ExemploPublicoNosDoisSentidos)
{
    // Reads as bank 001, currency 9, check digit 3, factor 3737, value 0000000100 and the 25
    // digits of the free field.
    const QString codigo = QStringLiteral("00193373700000001000500940144816060680935031");
    // The line reorders the code: bank, currency and the first five free digits, then ten, then
    // ten more, each group closed by its own check digit. The general check digit, the factor and
    // the value come last. Here 0019 and 05009 get the digit 5, so the line opens 00190.50095.
    const QString linha = QStringLiteral("00190.50095 40144.816069 06809.350314 3 37370000000100");
    EXPECT_EQ(LinhaDigitavelDoCodigo(codigo), linha);
    EXPECT_EQ(LinhaParaCodigoDeBarras(linha), codigo);
    EXPECT_EQ(CodigoDeBarrasFebraban(1, QDate(2007, 12, 31), Currency::FromInt(1),
                                     QStringLiteral("0500940144816060680935031")),
              codigo);

    // The same code must also come out of the configured objects. The free field is agreement
    // 050094, number 1448 filled to 01448, branch 1606, account filled to 06809350 and carteira
    // 31.
    TKvBoleto b;
    b.Banco.SetTipoCobranca(cobBancoDoBrasil);
    b.Cedente.Convenio = QStringLiteral("050094");
    b.Cedente.Agencia = QStringLiteral("1606");
    b.Cedente.Conta = QStringLiteral("6809350");
    TKvTitulo& t = b.CriarTituloNaLista();
    t.Vencimento = QDate(2007, 12, 31);
    t.ValorDocumento = Currency::FromInt(1);
    t.Carteira = QStringLiteral("31");
    t.NossoNumero = QStringLiteral("1448");
    EXPECT_EQ(b.MontarCodigoBarras(t), codigo);
    EXPECT_EQ(b.MontarLinhaDigitavel(codigo), linha);
}

// One row of the bank table: what is configured and the three strings expected from it. Fields a
// bank's row does not need are empty strings, and Preparar copies them as such.
struct CasoBanco {
    const char* nome;
    TKvTipoCobranca tipo;
    const char* agencia;
    const char* agenciaDigito;
    const char* conta;
    const char* codigoCedente;
    const char* convenio;
    const char* modalidade;
    const char* carteira;
    const char* nossoNumero;
    // Written as adjacent literals, one for each part of the layout, which the language joins into
    // one string of 25 digits. Inter, for example, is branch 0001, carteira 112, cedente 1234567
    // and the number 12345678 filled with zeros to eleven digits.
    const char* campoLivre;
    // All 44 digits. Inter's begins 077, 9, check digit 1, factor 1381 and value 0000123456, and
    // the free field follows.
    const char* codigo;
    // The same 44 digits as typed by hand, with dots, spaces and three more check digits, 47
    // digits in all.
    const char* linha;
};

// Due 10/03/2026 (factor 1381), R$ 1.234,56; each free field in its layout's parts.
// clang-format off
const CasoBanco kBancos[] = {
    {"Banco do Brasil, convênio de 7", cobBancoDoBrasil, "1234", "", "56789", "", "1234567", "", "17", "123",
     "000000" "1234567" "0000000123" "17",
     "00191138100001234560000001234567000000012317", "00190.00009 01234.567004 00000.123174 1 13810000123456"},
    {"Banco do Brasil pela API, convênio de 6", cobBancoDoBrasilAPI, "1606", "", "6809350", "", "123456", "", "17", "42",
     "123456" "00042" "1606" "06809350" "17",
     "00195138100001234561234560004216060680935017", "00191.23454 60004.216069 06809.350173 5 13810000123456"},
    {"C6, o cliente emite", cobBancoC6, "0001", "", "", "123456789012", "", "", "10", "1234567890",
     "123456789012" "1234567890" "10" "4",
     "33693138100001234561234567890121234567890104", "33691.23454 67890.121238 45678.901047 3 13810000123456"},
    {"Inter", cobBancoInter, "0001", "", "", "1234567", "", "", "112", "12345678",
     "0001" "112" "1234567" "00012345678",
     "07791138100001234560001112123456700012345678", "07790.00116 12123.456704 00123.456782 1 13810000123456"},
    {"BTG Pactual", cobBTGPactual, "50", "", "1234567", "", "", "", "9", "12345678901",
     "0050" "09" "12345678901" "1234567" "0",
     "20896138100001234560050091234567890112345670", "20890.05009 91234.567898 01123.456707 6 13810000123456"},
    {"Sicoob", cobBancoSicoob, "4321", "", "", "7654321", "", "01", "1", "1234567",
     "1" "4321" "01" "7654321" "1234567" "0" "001",
     "75699138100001234561432101765432112345670001", "75691.43212 01765.432115 23456.700014 9 13810000123456"},
    {"Bancoob", cobBancoob, "4321", "", "", "7654321", "", "01", "1", "1234567",
     "1" "4321" "01" "7654321" "1234567" "0" "001",
     "75699138100001234561432101765432112345670001", "75691.43212 01765.432115 23456.700014 9 13810000123456"},
    {"Itaú", cobItau, "0057", "", "12345", "", "", "", "109", "12345678",
     "109" "12345678" "0" "0057" "12345" "7" "000",
     "34195138100001234561091234567800057123457000", "34191.09123 34567.800056 71234.570001 5 13810000123456"},
    {"Santander", cobSantander, "1234", "", "", "1234567", "", "", "101", "12345",
     "9" "1234567" "000000012345" "5" "0" "101",
     "03391138100001234569123456700000001234550101", "03399.12347 56700.000005 12345.501014 1 13810000123456"},
    {"Sicredi", cobSicred, "0710", "03", "", "12345", "", "", "1", "26200001",
     "1" "1" "26200001" "0" "0710" "03" "12345" "1" "0" "8",
     "74898138100001234561126200001007100312345108", "74891.12628 00001.007103 03123.451084 8 13810000123456"},
};
// clang-format on

void Preparar(TKvBoleto& b, const CasoBanco& c)
{
    // The bank is chosen first and the remaining fields are then copied from the row. The boleto
    // must come in empty, because callers take the title added here to be ListadeBoletos[0].
    b.Banco.SetTipoCobranca(c.tipo);
    b.Cedente.Agencia = QString::fromUtf8(c.agencia);
    b.Cedente.AgenciaDigito = QString::fromUtf8(c.agenciaDigito);
    b.Cedente.Conta = QString::fromUtf8(c.conta);
    b.Cedente.CodigoCedente = QString::fromUtf8(c.codigoCedente);
    b.Cedente.Convenio = QString::fromUtf8(c.convenio);
    b.Cedente.Modalidade = QString::fromUtf8(c.modalidade);
    TKvTitulo& t = b.CriarTituloNaLista();
    t.Vencimento = QDate(2026, 3, 10);
    // Goes into the code as cents over ten digits, 0000123456.
    t.ValorDocumento = Currency::FromString(QStringLiteral("1.234,56"));
    t.Carteira = QString::fromUtf8(c.carteira);
    t.NossoNumero = QString::fromUtf8(c.nossoNumero);
}

// Runs each row of kBancos in both directions, from fields to code and line, and from the line
// back to the code. The trace carries the bank's name, so a failure tells which row broke.
TEST(Febraban, UmBoletoPorBancoDaTabela)
{
    for (const CasoBanco& c : kBancos) {
        SCOPED_TRACE(c.nome);
        // Guards the table itself: a part typed with a digit too many or too few stops the test
        // here, before it looks like an error in the code under test.
        ASSERT_EQ(strlen(c.campoLivre), 25u);
        TKvBoleto b;
        Preparar(b, c);
        const QString codigo = b.MontarCodigoBarras(b.ListadeBoletos[0]);
        // The free field starts at index 19, after 3 digits of bank, 1 of currency, 1 check digit,
        // 4 of factor and 10 of value. Comparing it alone first shows whether a failure lies in
        // the bank's layout or in the common part.
        EXPECT_EQ(codigo.mid(19), QString::fromLatin1(c.campoLivre));
        EXPECT_EQ(codigo, QString::fromLatin1(c.codigo));
        EXPECT_EQ(b.MontarLinhaDigitavel(codigo), QString::fromLatin1(c.linha));
        EXPECT_EQ(LinhaParaCodigoDeBarras(QString::fromLatin1(c.linha)), codigo);
    }
}

// A value over ten digits, a letter where digits go, a field beyond its place: refused in words.
TEST(Febraban, RecusasComTextoClaro)
{
    // Each case starts from the valid Itaú row and spoils one field, so the message can only come
    // from that field. R$ 100.000.000,00 is 10000000000 cents, eleven digits, one more than the
    // value has room for.
    const struct {
        const char* caso;
        std::function<void(TKvBoleto&)> mudar;
        const char* texto;
    } casos[] = {
        {"valor de 11 dígitos", [](TKvBoleto& b) { b.ListadeBoletos[0].ValorDocumento = Currency::FromInt(100000000); },
         "Valor acima do que o código de barras comporta (dez dígitos): 100.000.000,00."},
        {"letra na conta", [](TKvBoleto& b) { b.Cedente.Conta = QStringLiteral("12A45"); },
         "A conta do cedente só pode ter dígitos no boleto: \"12A45\"."},
        {"nosso número longo", [](TKvBoleto& b) { b.ListadeBoletos[0].NossoNumero = QStringLiteral("123456789"); },
         "O nosso número tem mais de 8 dígitos: \"123456789\"."},
        {"sem banco", [](TKvBoleto& b) { b.Banco.SetTipoCobranca(cobNenhum); },
         "Nenhum banco escolhido para o boleto."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        TKvBoleto b;
        // Index into kBancos, so moving rows in the table changes which bank is used here; the
        // limit of 8 digits in the expected text belongs to this row.
        Preparar(b, kBancos[7]); // Itaú
        c.mudar(b);
        try {
            b.MontarCodigoBarras(b.ListadeBoletos[0]);
            // Reached when no exception came, which would otherwise let the case pass in silence.
            ADD_FAILURE() << "montou";
        } catch (const Exception& e) {
            EXPECT_EQ(MensagemDaExcecao(e), QString::fromUtf8(c.texto));
        }
    }
    // The table has Banco do Brasil with agreements of six and seven digits; one of five has to be
    // refused, not filled with zeros.
    TKvBoleto bb;
    Preparar(bb, kBancos[0]);
    bb.Cedente.Convenio = QStringLiteral("12345");
    EXPECT_THROW(bb.MontarCodigoBarras(bb.ListadeBoletos[0]), Exception);
}

// C6 and Inter: a change of the configuration shows in exactly the positions the bank rules
// compare, and the comparison names them.
TEST(Febraban, C6EInterMudamSoNasPosicoesComparadas)
{
    // The range de to ate counts positions from 1, as the layout does. The free field begins at
    // 20, so Inter has the branch at 20 to 23, the carteira at 24 to 26 and the cedente at 27 to
    // 33; C6 has the cedente at 20 to 31 and the carteira at 42 and 43.
    const struct {
        const char* caso;
        int banco; // index in kBancos
        std::function<void(TKvBoleto&)> mudar;
        int de, ate;
        const char* texto;
    } casos[] = {
        {"Inter: agência", 3, [](TKvBoleto& b) { b.Cedente.Agencia = QStringLiteral("0002"); }, 20, 23,
         "a agência (no banco 0001, na configuração 0002)"},
        {"Inter: carteira", 3, [](TKvBoleto& b) { b.ListadeBoletos[0].Carteira = QStringLiteral("113"); }, 24, 26,
         "a carteira (no banco 112, na configuração 113)"},
        {"Inter: código do cedente", 3, [](TKvBoleto& b) { b.Cedente.CodigoCedente = QStringLiteral("7654321"); }, 27,
         33, "o código do cedente (no banco 1234567, na configuração 7654321)"},
        {"C6: código do cedente", 2, [](TKvBoleto& b) { b.Cedente.CodigoCedente = QStringLiteral("123456789013"); }, 20,
         31, "o código do cedente (no banco 123456789012, na configuração 123456789013)"},
        {"C6: carteira", 2, [](TKvBoleto& b) { b.ListadeBoletos[0].Carteira = QStringLiteral("20"); }, 42, 43,
         "a carteira (no banco 10, na configuração 20)"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        TKvBoleto b;
        Preparar(b, kBancos[c.banco]);
        // Both codes come from the same title, before and after the one change, so any difference
        // between them is due to it.
        const QString antes = b.MontarCodigoBarras(b.ListadeBoletos[0]);
        c.mudar(b);
        const QString depois = b.MontarCodigoBarras(b.ListadeBoletos[0]);
        // outside the part only the general check digit (position 5) may change
        for (int p = 1; p <= 44; ++p)
            if (p != 5 && (p < c.de || p > c.ate))
                EXPECT_EQ(antes[p - 1], depois[p - 1]) << "posição " << p;
        // Turns the 1-based range into index and length: 27 to 33 becomes mid(26, 7). Without this
        // check a change that had no effect would pass the loop above.
        EXPECT_NE(antes.mid(c.de - 1, c.ate - c.de + 1), depois.mid(c.de - 1, c.ate - c.de + 1));
        // The first code stands for the bank's and the second for the configuration's, so swapping
        // the arguments would swap the values in the text.
        EXPECT_EQ(PartesDivergentesDoCodigoDeBarras(b.Banco.TipoCobranca(), antes, depois), QString::fromUtf8(c.texto));
    }
}

// Cora and Asaas build their own boletos: no local barcode or line, and no error.
TEST(Febraban, CoraEAsaasSemCodigoLocal)
{
    // The title is filled in like any other, so the empty result comes from the type of bank and
    // not from a field left out.
    for (TKvTipoCobranca tipo : {cobBancoCora, cobBancoAsaas}) {
        TKvBoleto b;
        b.Banco.SetTipoCobranca(tipo);
        TKvTitulo& t = b.CriarTituloNaLista();
        t.Vencimento = QDate(2026, 3, 10);
        t.ValorDocumento = Currency::FromInt(10);
        t.NossoNumero = QStringLiteral("0");
        EXPECT_TRUE(b.MontarCodigoBarras(t).isEmpty());
        // An empty code must give an empty line, which lets callers chain the two calls without
        // asking first.
        EXPECT_TRUE(b.MontarLinhaDigitavel(b.MontarCodigoBarras(t)).isEmpty());
    }
}

// Fixes the link between stored names and enumeration values, in both directions, since a renamed
// or moved value would change what saved settings mean.
TEST(Febraban, NomesGuardados)
{
    const struct {
        const char* nome;
        TKvTipoCobranca tipo;
        int numero;
    } bancos[] = {
        {"cobNenhum", cobNenhum, 0},
        {"cobBancoC6", cobBancoC6, 336},
        {"cobBancoInter", cobBancoInter, 77},
        {"cobBTGPactual", cobBTGPactual, 208},
        {"cobBancoCora", cobBancoCora, 403},
        {"cobBancoAsaas", cobBancoAsaas, 461},
        {"cobBancoDoBrasil", cobBancoDoBrasil, 1},
        {"cobBancoDoBrasilAPI", cobBancoDoBrasilAPI, 1},
        {"cobBancoDoBrasilWS", cobBancoDoBrasilWS, 1},
        {"cobBancoob", cobBancoob, 756},
        {"cobBancoSicoob", cobBancoSicoob, 756},
        {"cobItau", cobItau, 341},
        {"cobSantander", cobSantander, 33},
        {"cobSicred", cobSicred, 748},
    };
    // The sizes must agree, so a value added to the enumeration fails here until it gets a row.
    EXPECT_EQ(NomesDaEnumeracao<TKvTipoCobranca>().size(), qsizetype(std::size(bancos)));
    for (const auto& c : bancos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(ValorDoNome<TKvTipoCobranca>(QString::fromLatin1(c.nome)), c.tipo);
        // Spaces around a stored name are ignored, while the lower-case cobbancointer further down
        // is not accepted.
        EXPECT_EQ(ValorDoNome<TKvTipoCobranca>(u' ' + QString::fromLatin1(c.nome) + u' '), c.tipo);
        EXPECT_EQ(NomeDoValor(c.tipo), QString::fromLatin1(c.nome));
        // The number does not identify the type: the three Banco do Brasil entries share 1, and
        // cobBancoob and cobBancoSicoob share 756.
        EXPECT_EQ(NumeroDoBanco(c.tipo), c.numero);
    }
    const QStringList layouts = NomesDaEnumeracao<TKvBolLayOut>();
    ASSERT_EQ(layouts.size(), 11);
    // The place of each name in the list must equal its numeric value, so inserting a layout in
    // the middle breaks this.
    for (int i = 0; i < layouts.size(); ++i)
        EXPECT_EQ(int(*ValorDoNome<TKvBolLayOut>(layouts[i])), i);
    EXPECT_EQ(layouts[8], QStringLiteral("lPadraoPIX"));
    // A name is looked up in its own enumeration only: lCarne is a layout and must not be found
    // among the banks. Unknown and empty names give no value instead of a default.
    for (const char* desconhecido : {"cobBradesco", "cobbancointer", "", "lCarne"})
        EXPECT_FALSE(ValorDoNome<TKvTipoCobranca>(QString::fromLatin1(desconhecido)).has_value()) << desconhecido;
    EXPECT_FALSE(ValorDoNome<TKvBolLayOut>(QStringLiteral("lCarneA4")).has_value());
    EXPECT_EQ(ValorDoNome<TKvTipoAmbienteWS>(QStringLiteral("tawsSandBox")), tawsSandBox);
    EXPECT_EQ(NomeDoValor(toRemessaBaixar), QStringLiteral("toRemessaBaixar"));
    EXPECT_EQ(int(toRemessaBaixar), 1);
}

} // namespace
