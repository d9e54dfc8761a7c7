/*
 * Prints SAT fiscal receipts through TKvSATExtratoESCPOS into a file and checks the result at
 * three levels: raw bytes against stored goldens, the tagged text before translation, and the
 * drawn paper read by a QR decoder. The fixture fills a sample coupon and a cancellation, and
 * Configurar puts printer and receipt back to a known state. A case then changes only what it is
 * about, so it must run after Configurar. Further tests cover tags inside data, recovery after a
 * failed print, plain text output and refused calls.
 */
#include "CFeDeExemplo.h"
#include "ImpressoraEmArquivo.h"
#include "RenderizadorEscPos.h"
#include "TextoDaFalha.h"

#include "base/Excecoes.h"
#include "dfe/codes/KvDFeChaveAcesso.h"
#include "printing/posprinter/KvPosBuffer.h"
#include "printing/sat/KvSATExtratoESCPOS.h"
#include "sat/base/KvSATClass.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <functional>

using namespace kalvo;
using kalvo::teste::TextoDaFalha;

namespace {

QString U(const char* t)
{
    return QString::fromUtf8(t);
}

// The receipts as the Epson dialect sends them, kept in recibos_cfe/. KALVO_GRAVAR_RECIBOS=1
// writes them again (look at them with the renderer before committing).
::testing::AssertionResult IgualAoGolden(const QString& nome, const QByteArray& bytes)
{
    // The folder comes from the environment; without KALVO_RECIBOS_CFE the path starts at the root
    // and the test ends in the "sem o golden" failure.
    const QString arquivo = qEnvironmentVariable("KALVO_RECIBOS_CFE") + u'/' + nome + QStringLiteral(".prn");
    QFile f(arquivo);
    // The variable's presence decides, not its value, so even 0 records. In this mode nothing is
    // compared: every successful write counts as a pass.
    if (qEnvironmentVariableIsSet("KALVO_GRAVAR_RECIBOS")) {
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return ::testing::AssertionFailure() << "não gravou " << arquivo.toStdString();
        return ::testing::AssertionSuccess();
    }
    if (!f.open(QIODevice::ReadOnly))
        return ::testing::AssertionFailure() << "sem o golden " << arquivo.toStdString();
    const QByteArray esperado = f.readAll();
    if (esperado == bytes)
        return ::testing::AssertionSuccess();
    // Finds the first differing byte, or the end of the shorter array when one is a prefix of the
    // other. Golden "abc" against printed "abcd" gives 3, with an empty golden excerpt and "d" as
    // the printed one.
    qsizetype i = 0;
    while (i < esperado.size() && i < bytes.size() && esperado.at(i) == bytes.at(i))
        ++i;
    return ::testing::AssertionFailure() << nome.toStdString() << ": difere no byte " << i << "\n golden: "
                                         << esperado.mid(i, 60).toStdString() << "\n impresso: "
                                         << bytes.mid(i, 60).toStdString();
}

QString Zbar(const QImage& papel, const QString& png)
{
    // Failures come back as text in parentheses, which can't equal a coupon's content, so the
    // caller's comparison fails and shows the reason.
    if (!papel.save(png))
        return QStringLiteral("(não salvou)");
    QProcess zbar;
    // All symbologies are switched off and only QR on again, because the receipt also carries Code
    // 128 bars whose digits would join the output.
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sdisable"),
                                           QStringLiteral("-Sqrcode.enable"), png});
    // Also false when zbarimg could not be started, for example when it is not installed.
    if (!zbar.waitForFinished(20000))
        return QStringLiteral("(zbarimg não terminou)");
    // zbarimg ends its output with a line break, which is not part of the content.
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

} // namespace

class ExtratoSATNaBobina : public kalvo::teste::ImpressoraEmArquivo {
protected:
    void SetUp() override
    {
        ImpressoraEmArquivo::SetUp();
        kalvo::teste::PreencherCFe(cfe);
        kalvo::teste::PreencherCFeCanc(canc);
        Configurar(42);
    }

public:
    // reached by the case tables' lambdas
    using ImpressoraEmArquivo::impressora;
    using ImpressoraEmArquivo::Preparar;

    // The settings the SAT data module gives the printer and the receipt; the QR and the logo
    // below and above the text unless a case puts them beside it.
    void Configurar(int colunas)
    {
        // Starts from a printer that is off and ends with Preparar, once the settings are in
        // place. Options not set here, such as the paper cut, ImprimeCPFNaoInformado and
        // ImprimeChaveEmUmaLinha, keep the value an earlier case gave them, so a test that changes
        // them in a loop must reset them itself.
        impressora.Desativar();
        impressora.SetPaginaDeCodigo(pc860);
        impressora.SetColunasFonteNormal(colunas);
        impressora.SetLinhasEntreCupons(0);
        impressora.ConfigQRCode().SetLarguraModulo(4);
        extrato.ImprimeDescAcrescItem = false;
        extrato.ImprimeCodigoEan = true;
        extrato.ImprimeQRCodeLateral = false;
        extrato.ImprimeLogoLateral = false;
        extrato.Site = QStringLiteral("www.kalvo.com.br");
        extrato.SetPosPrinter(&impressora);
        Preparar();
    }

    QByteArray Imprimir(const std::function<void()>& imprimir)
    {
        // Clearing first makes the returned bytes those of this one receipt.
        Limpar();
        imprimir();
        return Enviado();
    }
    QByteArray Completo()
    {
        return Imprimir([this] { extrato.ImprimirExtrato(&cfe); });
    }

    // The tagged text the full receipt sends, undecoded and in UTF-8, for the layout's rules.
    QString TextoComTags(const std::function<void()>& imprimir = {})
    {
        // With translation off the tags reach the output as typed, and UTF-8 keeps the accents
        // readable for fromUtf8. Both settings go back afterwards to tags on and the pc860 of
        // Configurar, which the byte comparisons rely on.
        impressora.SetTraduzirTags(false);
        impressora.SetPaginaDeCodigo(pcUTF8);
        // An empty function stands for the full receipt.
        const QByteArray b = Imprimir(imprimir ? imprimir : [this] { extrato.ImprimirExtrato(&cfe); });
        impressora.SetTraduzirTags(true);
        impressora.SetPaginaDeCodigo(pc860);
        return QString::fromUtf8(b);
    }

    QString ConteudoQR() const
    {
        // Uses the class's own calculation over the same cfe that was printed, so the comparison
        // proves that the code on paper carries this content, not that the content's format is
        // right. Call it before cfe changes.
        return TKvSATExtratoClass::CalcularConteudoQRCode(cfe.infCFe.ID, QDateTime(cfe.ide.dEmi(), cfe.ide.hEmi()),
                                                          cfe.Total.vCFe.ToDouble(), cfe.Dest.CNPJCPF,
                                                          cfe.ide.assinaturaQRCODE);
    }

    cfe::TCFe cfe;
    cfe::TCFeCanc canc;
    // Keeps the address of the base class's printer. Derived members are destroyed first, so the
    // printer is still there when this goes.
    TKvSATExtratoESCPOS extrato;
};

// Each receipt byte for byte at both roll widths.
TEST_F(ExtratoSATNaBobina, Goldens)
{
    struct Caso {
        const char* nome;
        // Runs after Configurar and changes the state for this case; the next field chooses which
        // of the three receipts is printed.
        std::function<void(ExtratoSATNaBobina&)> preparar;
        std::function<void(ExtratoSATNaBobina&)> imprimir;
    };
    const auto completo = [](ExtratoSATNaBobina& t) { t.extrato.ImprimirExtrato(&t.cfe); };
    const Caso casos[] = {
        {"producao", [](ExtratoSATNaBobina&) {}, completo},
        {"homologacao", [](ExtratoSATNaBobina& t) { t.cfe.ide.tpAmb = TKvTipoAmbiente::taHomologacao; }, completo},
        {"resumido", [](ExtratoSATNaBobina&) {}, [](ExtratoSATNaBobina& t) { t.extrato.ImprimirExtratoResumido(&t.cfe); }},
        {"cancelamento", [](ExtratoSATNaBobina&) {},
         [](ExtratoSATNaBobina& t) { t.extrato.ImprimirExtratoCancelamento(&t.cfe, &t.canc); }},
        {"lateral",
         [](ExtratoSATNaBobina& t) {
             t.extrato.ImprimeQRCodeLateral = true;
             t.extrato.ImprimeLogoLateral = true;
             t.cfe.Dest.CNPJCPF = QStringLiteral("11144477735");
             t.cfe.Dest.xNome = QStringLiteral("Maria da Silva");
         },
         completo},
        {"lateral_cancelamento", [](ExtratoSATNaBobina& t) { t.extrato.ImprimeQRCodeLateral = true; },
         [](ExtratoSATNaBobina& t) { t.extrato.ImprimirExtratoCancelamento(&t.cfe, &t.canc); }},
        // a dialect without page mode stacks what would go side by side
        {"empilhado",
         [](ExtratoSATNaBobina& t) {
             // Switched off before the model changes; the Configurar of the next round calls
             // Preparar without a model and so leaves this dialect again.
             t.impressora.Desativar();
             t.Preparar(ppEscDaruma);
             t.extrato.ImprimeQRCodeLateral = true;
             t.extrato.ImprimeLogoLateral = true;
         },
         completo},
    };
    // Seven cases at two widths make fourteen goldens, named like producao_42.prn and
    // producao_48.prn.
    for (int colunas : {42, 48})
        for (const Caso& c : casos) {
            const QString nome = QString::fromLatin1(c.nome) + u'_' + QString::number(colunas);
            SCOPED_TRACE(nome.toStdString());
            // The assignment yields the member itself, so the coupon is emptied and refilled in
            // one step. Without it the test environment of "homologacao" or the consumer of
            // "lateral" would stay for later cases. No case changes canc, so it is filled only
            // once in SetUp.
            kalvo::teste::PreencherCFe(cfe = cfe::TCFe());
            Configurar(colunas);
            // After Configurar, which would otherwise set the side-by-side options back to false.
            c.preparar(*this);
            const QByteArray b = Imprimir([&] { c.imprimir(*this); });
            EXPECT_TRUE(IgualAoGolden(nome, b));
            // ESC L enters page mode. Checked apart from the golden, so it also holds while
            // goldens are being recorded.
            if (QString::fromLatin1(c.nome) == QStringLiteral("empilhado"))
                EXPECT_FALSE(b.contains("\x1b\x4c")) << "modo página num dialeto sem <mp>";
        }
}

// The layout's rules, read in the tagged text the receipt sends.
TEST_F(ExtratoSATNaBobina, CasosDoLeiaute)
{
    struct Caso {
        const char* nome;
        int colunas;
        std::function<void(ExtratoSATNaBobina&)> preparar;
        // Every string in this list must occur in the tagged text and none of the next list may.
        // Either list can be empty, and the tags and line breaks in the strings count, since they
        // fix the position as well as the words.
        QStringList tem;
        QStringList naoTem;
    };
    const QString k = kalvo::teste::kChaveCFe;
    // The key has 44 digits, and grouping adds separators. The C in the case names is the
    // condensed width, which decides the form: 64 columns for 48 normal ones hold the groups, 48
    // for 36 hold only the bare digits, and 42 for 32 hold neither, so the key breaks into 22 +
    // 22.
    const QString grupos = FormatarChaveAcessoDFe(k);
    const auto nada = [](ExtratoSATNaBobina&) {};
    // Cases often come in pairs, one with a block and one without, so that a missing block is
    // known to depend on the data. Note in "quantidades" that 1.5 x 8.90 would be 13.35, yet the
    // line ends in 8,90: the item's total is printed as stored, not worked out again. Whole
    // quantities lose their decimals, 2 against 1,50.
    const Caso casos[] = {
        {"consumidor não identificado", 42, nada,
         {U("</ae><c></linha_simples>\nCPF/CNPJ do Consumidor: CONSUMIDOR NÃO IDENTIFICADO\n</linha_simples>")}, {}},
        {"sem consumidor e sem a opção", 42, [](ExtratoSATNaBobina& t) { t.extrato.ImprimeCPFNaoInformado = false; },
         {}, {QStringLiteral("CPF/CNPJ do Consumidor"), QStringLiteral("</ae><c></linha_simples>")}},
        {"consumidor com nome", 42,
         [](ExtratoSATNaBobina& t) {
             t.cfe.Dest.CNPJCPF = QStringLiteral("11144477735");
             t.cfe.Dest.xNome = QStringLiteral("Maria");
         },
         {U("CPF/CNPJ do Consumidor: 111.444.777-35\nRazão Social/Nome: Maria\n</linha_simples>")}, {}},
        {"quantidades", 42, [](ExtratoSATNaBobina& t) { t.cfe.Det[1].Prod.qCom = 1.5; },
         {QStringLiteral(" 2 UN X 12,50 (1,25) 25,00"), QStringLiteral(" 1,50 UN X 8,90 (1,25) 8,90")}, {}},
        {"combustível", 42,
         [](ExtratoSATNaBobina& t) {
             // Fuel keeps the third decimal of the unit price, so 5.899 prints as 5,899; the
             // prices of the other items show two.
             t.cfe.Det[1].Prod.EhCombustivel = true;
             t.cfe.Det[1].Prod.vUnCom = 5.899;
         },
         {QStringLiteral(" X 5,899 ")}, {}},
        {"chave em grupos a C 64", 48, nada, {QStringLiteral("</ce><c>") + grupos + u'\n'}, {}},
        {"chave só dígitos a C 48", 36, nada, {QStringLiteral("</ce><c>") + k + u'\n'}, {grupos}},
        {"chave em duas linhas a C 42", 32, nada, {u'\n' + k.left(22) + u'\n' + k.mid(22) + u'\n'}, {grupos}},
        {"barras numa linha a N 48", 48, nada, {QStringLiteral("<code128c>") + k + QStringLiteral("</code128c>")}, {}},
        {"barras em duas a N 42", 42, nada,
         {QStringLiteral("<code128c>") + k.left(22) + QStringLiteral("</code128c>\n<code128c>") + k.mid(22)
          + QStringLiteral("</code128c>")},
         {QStringLiteral("<code128c>") + k + u'<'}},
        {"barras numa linha por opção", 42,
         [](ExtratoSATNaBobina& t) { t.extrato.ImprimeChaveEmUmaLinha = TAutoSimNao::rSim; },
         {QStringLiteral("<code128c>") + k + QStringLiteral("</code128c>")}, {}},
        {"itens simples sem linha em branco", 42, nada, {}, {QStringLiteral("\n \n")}},
        {"desconto no item separa os itens", 42,
         [](ExtratoSATNaBobina& t) {
             // Configurar has just turned this option off, so the case turns it on. The item's
             // line "-1,00" is then followed by a line holding one space before item 002, whereas
             // simple items follow each other directly.
             t.extrato.ImprimeDescAcrescItem = true;
             t.cfe.Det[0].Prod.vDesc = Currency::FromInt(1);
         },
         {QStringLiteral("desconto sobre item"), QStringLiteral("-1,00\n \n</ae><c>002 ")}, {}},
        {"troco zero", 42, [](ExtratoSATNaBobina& t) { t.cfe.Pagto.vTroco = Currency(); }, {}, {QStringLiteral("Troco")}},
        {"troco", 42, nada, {QStringLiteral("Troco R$")}, {}},
        {"sem Simples", 42, nada, {}, {QStringLiteral("Simples Nacional")}},
        {"Simples", 42, [](ExtratoSATNaBobina& t) { t.cfe.Emit.cRegTrib = TRegTrib::RTSimplesNacional; },
         {QStringLiteral("</ae><c> \nICMS a ser recolhido conforme LC 123/2006 - Simples Nacional")}, {}},
        {"entrega", 42,
         [](ExtratoSATNaBobina& t) {
             // The sample coupon has no delivery address, as the next case shows: the heading
             // appears only when there is one.
             t.cfe.Entrega.xLgr = QStringLiteral("Av. Brasil");
             t.cfe.Entrega.nro = QStringLiteral("5");
             t.cfe.Entrega.xMun = QStringLiteral("Santos");
             t.cfe.Entrega.UF = QStringLiteral("SP");
         },
         {U("<n>ENDEREÇO DE ENTREGA:</n> Av. Brasil , 5 Santos-SP")}, {}},
        {"sem entrega", 42, nada, {}, {U("ENTREGA")}},
        {"tributos", 42, nada,
         {QStringLiteral("*Valor aproximado dos tributos do item"), QStringLiteral("(conforme Lei Fed. 12.741/2012)"),
          QStringLiteral("<n>2,50</n>")},
         {}},
        {"sem tributos nem observação", 42,
         [](ExtratoSATNaBobina& t) {
             // Both go together here: with a zero tax total and no complementary text, neither the
             // law's number nor the observations heading may remain.
             t.cfe.Total.vCFeLei12741 = Currency();
             t.cfe.InfAdic.infCpl.clear();
         },
         {}, {U("OBSERVAÇÕES DO CONTRIBUINTE"), QStringLiteral("12.741")}},
        {"observação em linhas", 42, nada, {QStringLiteral("<c>Volte sempre\nTrocas em 7 dias")}, {}},
        {"homologação", 42, [](ExtratoSATNaBobina& t) { t.cfe.ide.tpAmb = TKvTipoAmbiente::taHomologacao; },
         {QStringLiteral("EXTRATO No. <e>000000</e>"), QStringLiteral(" = T E S T E ="), QString(42, u'>')},
         {QStringLiteral("<e>000123")}},
        {"produção", 42, nada, {QStringLiteral("EXTRATO No. <e>000123</e>"), QStringLiteral("SAT No. <n>900.012.345</n>"),
                                QStringLiteral("16/12/2026 - 10:30:15")},
         {QStringLiteral("T E S T E")}},
        {"IM zero fora, IM mostrada", 42, [](ExtratoSATNaBobina& t) { t.cfe.Emit.IM = QStringLiteral("12345"); },
         {QStringLiteral("CNPJ:12.345.678/0001-95 IE:111111111111 IM:12345")}, {}},
        {"papel cortado", 42, [](ExtratoSATNaBobina& t) { t.impressora.SetCortaPapel(true); },
         {QStringLiteral("</corte>\n</reset>")}, {QStringLiteral("</pular_linhas>")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        kalvo::teste::PreencherCFe(cfe = cfe::TCFe());
        // These three are outside Configurar. Left alone, "sem consumidor", "barras numa linha por
        // opção" and "papel cortado" would change the cases after them.
        extrato.ImprimeCPFNaoInformado = true;
        // rAuto lets the roll's width decide between one barcode and two halves; rSim forces a
        // single one even at 42 columns.
        extrato.ImprimeChaveEmUmaLinha = TAutoSimNao::rAuto;
        impressora.SetCortaPapel(false);
        Configurar(c.colunas);
        c.preparar(*this);
        const QString t = TextoComTags();
        // A missing string prints the whole receipt with the message, since the usual cause is a
        // small shift in tags or spaces around it.
        for (const QString& s : c.tem)
            EXPECT_TRUE(t.contains(s)) << "falta: " << s.toStdString() << "\n" << t.toStdString();
        for (const QString& s : c.naoTem)
            EXPECT_FALSE(t.contains(s)) << "sobra: " << s.toStdString();
    }
}

// The tax-burden line fills the condensed width with its printed text and keeps its bold tags
// whole, whatever the value's size (a line cut to the width once printed a stray "</n").
TEST_F(ExtratoSATNaBobina, LinhaDosTributosInteira)
{
    struct Caso {
        int colunas;
        TKvPosPrinterModelo modelo;
        const char* valor;
        const char* impresso;
    };
    // Values of different lengths at several condensed widths, so the filling between label and
    // value must change. "12345,67" has 8 characters but prints as "12.345,67" with 9, so the room
    // must be measured on the formatted text.
    const Caso casos[] = {
        {42, ppEscPosEpson, "2,50", "2,50"},
        {42, ppEscPosEpson, "12345,67", "12.345,67"},
        {48, ppEscPosEpson, "123,45", "123,45"},
        {42, ppEscDaruma, "2,50", "2,50"},
        {48, ppEscDaruma, "12345,67", "12.345,67"},
    };
    const QString rotulo = QStringLiteral("<c>Valor aproximado dos tributos deste cupom R$");
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.colunas) + " " + c.valor);
        kalvo::teste::PreencherCFe(cfe = cfe::TCFe());
        Configurar(c.colunas);
        // Configurar leaves the printer prepared for the default model, so it is switched off
        // before the case's model is set.
        impressora.Desativar();
        Preparar(c.modelo);
        cfe.Total.vCFeLei12741 = Currency::FromString(QString::fromLatin1(c.valor));
        const QString t = TextoComTags();
        const qsizetype i = t.indexOf(rotulo);
        // Fatal, because the position is used to cut out the line below.
        ASSERT_GE(i, 0) << t.toStdString();
        const QString linha = t.mid(i, t.indexOf(u'\n', i) - i);
        EXPECT_TRUE(linha.endsWith(QStringLiteral("<n>") + QString::fromLatin1(c.impresso) + QStringLiteral("</n>")))
            << linha.toStdString();
        QString semTags = linha;
        // Tags take no room on paper. The line's <c>, <n> and </n> add up to 10 characters, so a
        // line measured with its tags would come out 10 columns short.
        semTags.remove(QRegularExpression(QStringLiteral("</?[a-z]+>")));
        EXPECT_EQ(semTags.size(), impressora.ColunasFonteCondensada()) << semTags.toStdString();
    }
}

// The QR of a printed receipt, drawn as the paper shows it, decodes to the coupon's content.
TEST_F(ExtratoSATNaBobina, QRCodeLidoDoPapel)
{
    // The two placements go through different layouts: below the text, and beside it in page mode.
    for (bool lateral : {false, true}) {
        SCOPED_TRACE(lateral ? "ao lado" : "abaixo");
        Configurar(48);
        // Must follow Configurar, which sets it to false.
        extrato.ImprimeQRCodeLateral = lateral;
        const QImage papel = kalvo::teste::DesenharEscPos(Completo());
        EXPECT_EQ(Zbar(papel, Pasta() + QStringLiteral("papel.png")), ConteudoQR());
    }
}

// Tags typed into data print as text: no drawer pulse, no logo, no file read.
TEST_F(ExtratoSATNaBobina, DadosNaoViramTags)
{
    const QStringList ataques = {QStringLiteral("</abre_gaveta>"), QStringLiteral("<logo_imprimir>0</logo_imprimir>"),
                                 QStringLiteral("<bmp>/etc/passwd</bmp>")};
    for (const QString& a : ataques) {
        SCOPED_TRACE(a.toStdString());
        kalvo::teste::PreencherCFe(cfe = cfe::TCFe());
        // The same tag text goes in through four fields, each printed in its own part of the
        // receipt's code.
        cfe.Det[0].Prod.xProd = QStringLiteral("Arroz ") + a;
        cfe.Dest.xNome = a;
        cfe.InfAdic.infCpl = QStringLiteral("Obs ") + a;
        cfe.obsFisco.New() = {QStringLiteral("Campo"), a};
        const QByteArray b = Completo();
        // ESC p is the command that opens the drawer.
        EXPECT_FALSE(b.contains("\x1b\x70")) << "pulso de gaveta";
        // The first line of that file normally starts with the root account, so this would show
        // its content on the receipt.
        EXPECT_FALSE(b.contains("root:")) << "leu um arquivo";
        // The checks above would also pass if the data had simply been dropped; finding the text
        // in the bytes shows that it was printed as characters.
        EXPECT_GE(b.count(a.toLatin1()), 3) << b.toStdString();
    }
}

// A receipt that failed half-way, or left lines in the buffer, does not leak into the next.
TEST_F(ExtratoSATNaBobina, FalhaNaoContaminaOProximo)
{
    // The reference comes from this same run and not from the stored files, so the test holds even
    // when the layout changes.
    const QByteArray golden = Completo();
    // Simulates a line left by other code. A receipt that kept it would open the drawer and differ
    // from the reference.
    impressora.Buffer().Add(QStringLiteral("</abre_gaveta>resto de outro cupom"));
    EXPECT_EQ(Completo(), golden);

    impressora.Desativar();
    // The folder does not exist, so the output can't be opened and printing throws.
    impressora.SetPorta(QStringLiteral("FILE:") + Pasta() + QStringLiteral("nao/existe/saida.prn"));
    EXPECT_ANY_THROW(extrato.ImprimirExtrato(&cfe));
    // The lines already composed must go even when the print throws, or they would come out ahead
    // of the next receipt.
    EXPECT_EQ(impressora.Buffer().Count(), 0);
    impressora.SetPorta(QStringLiteral("FILE:") + Saida());
    Preparar();
    EXPECT_EQ(Completo(), golden);
}

TEST_F(ExtratoSATNaBobina, TextoSemTags)
{
    // A tag in the data must survive as typed, while the layout's own tags must be gone from the
    // text.
    cfe.Det[0].Prod.xProd = QStringLiteral("Arroz <n>");
    const QString t = extrato.GerarImpressaoFiscalMFe(&cfe);
    // The text comes without the QR, but the caller's option must read true afterwards. The same
    // is checked below for the call that throws.
    EXPECT_TRUE(extrato.ImprimeQRCode);
    EXPECT_EQ(impressora.Buffer().Count(), 0);
    EXPECT_TRUE(t.contains(QStringLiteral("Arroz <n>"))) << t.toStdString();
    EXPECT_TRUE(t.contains(U("EXTRATO No. 000123 do CUPOM FISCAL ELETRÔNICO - SAT")));
    // The start of the signature is enough to betray the QR content in the text.
    EXPECT_FALSE(t.contains(kalvo::teste::kAssinaturaQR.left(20))) << "QR no texto";
    // The typed <n> is taken out first, on a copy, since it would match the pattern; anything
    // tag-like still left comes from the layout.
    EXPECT_FALSE(QString(t).remove(QStringLiteral("<n>")).contains(QRegularExpression(QStringLiteral("<[a-z_/]+>"))));
    EXPECT_TRUE(Enviado().isEmpty()) << "o texto não vai à impressora";

    // A coupon with nothing filled in is refused with a message instead of giving an empty
    // receipt.
    cfe::TCFe vazio;
    EXPECT_EQ(TextoDaFalha([&] { extrato.GerarImpressaoFiscalMFe(&vazio); }), U("Nenhum CFe carregado na memória"));
    EXPECT_TRUE(extrato.ImprimeQRCode);
}

TEST_F(ExtratoSATNaBobina, Recusas)
{
    // Needs no opening, since all three stream overloads refuse before anything is written.
    QBuffer destino;
    EXPECT_EQ(TextoDaFalha([&] { extrato.ImprimirExtrato(&destino, &cfe); }),
              U("Este componente de impressão não da suporte a impressão em Stream"));
    EXPECT_EQ(TextoDaFalha([&] { extrato.ImprimirExtratoResumido(&destino, &cfe); }),
              U("Este componente de impressão não da suporte a impressão em Stream"));
    EXPECT_EQ(TextoDaFalha([&] { extrato.ImprimirExtratoCancelamento(&destino, &cfe, &canc); }),
              U("Este componente de impressão não da suporte a impressão em Stream"));
    // Has no printer set, so both printing and generating text must fail with the message rather
    // than use a null pointer.
    TKvSATExtratoESCPOS sem;
    EXPECT_EQ(TextoDaFalha([&] { sem.ImprimirExtrato(&cfe); }), U("Componente PosPrinter não associado"));
    EXPECT_EQ(TextoDaFalha([&] { sem.GerarImpressaoFiscalMFe(&cfe); }), U("Componente PosPrinter não associado"));
    {
        // The printer dies at the end of this block while the receipt lives on. The receipt must
        // forget it, so that PosPrinter() gives null and not the address of a destroyed object.
        TKvPosPrinter passageira;
        sem.SetPosPrinter(&passageira);
    }
    EXPECT_EQ(sem.PosPrinter(), nullptr);
}

// KALVO_DESENHAR_RECIBOS=<folder> draws every golden there as the paper would show it.
TEST(ExtratoSATDesenhado, GoldensComoPapel)
{
    // A tool for looking at the goldens rather than a check of the layout; it is skipped unless
    // asked for.
    const QString pasta = qEnvironmentVariable("KALVO_DESENHAR_RECIBOS");
    if (pasta.isEmpty())
        GTEST_SKIP() << "KALVO_DESENHAR_RECIBOS não definido";
    const QDir dir(qEnvironmentVariable("KALVO_RECIBOS_CFE"));
    for (const QString& nome : dir.entryList({QStringLiteral("*.prn")})) {
        // These were written in the Daruma dialect, and the renderer reads the Epson one.
        if (nome.startsWith(QStringLiteral("empilhado"))) // another dialect's bytes
            continue;
        QFile f(dir.filePath(nome));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The image format follows from the .png ending. The folder must already exist, as saving
        // does not create it and the expectation would fail.
        EXPECT_TRUE(kalvo::teste::DesenharEscPos(f.readAll()).save(pasta + u'/' + QString(nome).replace(QStringLiteral(".prn"), QStringLiteral(".png"))));
    }
}
