// The three boleto layouts written to PDF in the folder given, for a look by eye; not a test.

#include "people/boleto/KvBoleto.h"
#include "people/boleto/KvBoletoFC.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

using namespace kalvo;

// Builds one boleto object with a cedente and four monthly titles, then prints the same titles in
// three layouts, one PDF each, and writes each path to standard output. The titles are filled
// once; between prints only the layout and the file name change on the printing object, which
// GerarPDF reaches through the boleto.
int main(int argc, char** argv)
{
    // The platform plugin is chosen while QGuiApplication is built, so the variable must be set
    // before it; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString pasta = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    TKvBoleto b;
    TKvBoletoFC fc;
    // The boleto gets a pointer to a local object, so fc has to stay alive until the last
    // GerarPDF.
    b.SetBoletoFC(&fc);
    fc.SoftwareHouse = QStringLiteral("Kalvo Sistemas");
    b.Banco.SetTipoCobranca(cobBancoInter);
    b.Cedente.Nome = QStringLiteral("MERCADINHO BOA VISTA LTDA");
    b.Cedente.CNPJCPF = QStringLiteral("11222333000181");
    b.Cedente.Agencia = QStringLiteral("0001");
    b.Cedente.CodigoCedente = QStringLiteral("1234567");
    for (int i = 0; i < 4; ++i) {
        TKvTitulo& t = b.CriarTituloNaLista();
        t.NumeroDocumento = QString::number(801 + i);
        t.NossoNumero = QString::number(12345678 + i);
        t.Carteira = QStringLiteral("112");
        // The four titles fall due on 10/03, 10/04, 10/05 and 10/06/2026, which gives the carnê
        // layout a run of instalments.
        t.Vencimento = QDate(2026, 3, 10).addMonths(i);
        t.DataDocumento = QDate(2026, 2, 10);
        t.ValorDocumento = Currency::FromString(QStringLiteral("1.234,56"));
        t.Sacado.NomeSacado = QStringLiteral("JOSÉ DA SILVA");
        t.Sacado.CNPJCPF = QStringLiteral("12345678909");
        t.Sacado.Logradouro = QStringLiteral("Rua das Flores");
        t.Sacado.Numero = QStringLiteral("10");
        t.Sacado.Bairro = QStringLiteral("Centro");
        t.Sacado.Cidade = QStringLiteral("Campinas");
        t.Sacado.UF = QStringLiteral("SP");
        t.Sacado.CEP = QStringLiteral("13010-000");
        t.Mensagem = {QStringLiteral("Não receber após 30 dias do vencimento.")};
        t.PercentualMulta = 2;
        t.CodigoMora = cjTaxaMensal;
        t.ValorMoraJuros = Currency::FromInt(1);
        t.PixCopiaECola = QStringLiteral("00020101021226870014br.gov.bcb.pix2565qrpix.exemplo.com.br/qr/v2/cobv/"
                                         "9d36b84f-c70b-478f-b95c-12729b90ca255204000053039865802BR5905TESTE6008"
                                         "CAMPINAS62070503***6304ABCD");
    }
    for (TKvBolLayOut l : {lPadrao, lCarne, lPadraoPIX}) {
        fc.LayOut = l;
        // The file is named after the enumeration value, for example lCarne.pdf, so no layout
        // overwrites another.
        fc.NomeArquivo = pasta + u'/' + NomeDoValor(l) + QStringLiteral(".pdf");
        b.GerarPDF();
        std::printf("%s\n", qPrintable(fc.NomeArquivo));
    }
    return 0;
}
