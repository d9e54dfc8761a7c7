/*
 * Turns the values it is given into codes, operator texts and log lines; nothing is kept between
 * calls, and only AcrescentarLogPix touches the disk. A provider code indexes one table of names,
 * which NomePSP and CodigoPSPPorNome read in opposite directions, and the same code picks the
 * branch in PendenciaDaConfiguracao. Logging takes two steps: LinhaLogPix stamps the text and
 * flattens it to one line, then AcrescentarLogPix encodes that line and adds its end.
 */
#include "payments/pix/uRegrasPix.h"

#include "base/Cp1252.h"
#include "base/TextoBR.h"

#include <QFile>

namespace kalvo::pix {

namespace {

// The position is the provider code, so the order must not change. The names must stay upper case
// and plain ASCII, because CodigoPSPPorNome compares them with upper-cased input. Raising
// kUltimoPSP without adding a name would leave a null entry at the end.
const char* const kNomes[kUltimoPSP + 1] = {
    "BANCO DO BRASIL", "GERENCIANET/EFI", "SANTANDER", "SICOOB", "BRADESCO", "PIX ESTATICO",
    "MERCADO PAGO", "ITAU", "SICREDI", "BANCO INTER", "C6 BANK", "BANRISUL", "AILOS", "PAGSEGURO",
    "CIELO", "SHIPAY"};

bool Cheio(const QString& s) { return !s.isEmpty(); }

// Wider than isSpace alone: a NUL or another control character, such as a DEL, also counts as
// blank.
bool Branco(QChar c) { return c.isSpace() || c.unicode() < 0x20 || c.unicode() == 0x7f; }

} // namespace

QString NomePSP(int banco)
{
    // Keeps the index inside kNomes; 16 gives "PSP 16" and -1 gives "PSP -1".
    if (banco < 0 || banco > kUltimoPSP)
        return QStringLiteral("PSP %1").arg(banco);
    return QString::fromLatin1(kNomes[banco]);
}

int CodigoPSPPorNome(const QString& nome)
{
    // " Sicoob " becomes "SICOOB" and gives 3. Accents are kept, so "Itaú" does not match "ITAU"
    // and gives -1.
    const QString n = nome.trimmed().toUpper();
    for (int i = 0; i <= kUltimoPSP; ++i)
        if (n == QLatin1String(kNomes[i]))
            return i;
    return -1;
}

int CodigoPSPDaEmpresa(const QString& valor)
{
    bool ok = false;
    const int v = valor.trimmed().toInt(&ok);
    // 0 is also the code of Banco do Brasil, so an empty column reads as that provider. The range
    // is not checked here: "20" comes back as 20.
    return ok ? v : 0;
}

QString Aparado(const QString& valor)
{
    // f is one past the last character kept. For a tab, a space, "abc", CR and LF, i stops at 2
    // and f goes from 7 to 5, so mid(2, 3) gives "abc". Blanks inside the text stay.
    qsizetype i = 0, f = valor.size();
    while (i < f && Branco(valor.at(i)))
        ++i;
    // The f > i test ends the loop on a text of blanks only, where i has already reached f and the
    // result is empty.
    while (f > i && Branco(valor.at(f - 1)))
        --f;
    return valor.mid(i, f - i);
}

QString PendenciaDaChaveEstatica()
{
    return QStringLiteral("Informe a Chave PIX estatica em \"Configurar credenciais\".");
}

// The checks run in a fixed order and stop at the first gap, so the operator gets one thing to
// fill in at a time. A code with no branch here, such as 16, also ends in the empty text, so an
// empty answer does not prove that the code exists.
QString PendenciaDaConfiguracao(int banco, const TValoresPSP& v)
{
    const bool idSegredo = Cheio(v.clientID) && Cheio(v.clientSecret);
    // Either form of certificate is enough; the two providers that demand one share this test.
    const bool certificado = Cheio(v.arquivoPFX) || Cheio(v.arquivoCertificado);
    switch (banco) {
    case 0:
        if (!idSegredo)
            return QStringLiteral("Informe Client ID e Client Secret do Banco do Brasil (Configurar credenciais, "
                                  "em Central de Configuracoes > Financeiro > PIX).");
        if (!Cheio(v.developerKey))
            return QStringLiteral("Informe a Application Key (APPKEY) do Banco do Brasil.");
        if (!Cheio(v.chave))
            return QStringLiteral("Informe a Chave PIX do Banco do Brasil.");
        return {};
    case 1:
        if (!idSegredo)
            return QStringLiteral("Preencha CLIENT_ID e CLIENT_SECRET na tabela PIX_PSP_CONFIG (codigo 1 - GerenciaNet/Efi).");
        if (!certificado)
            return QStringLiteral("GerenciaNet/Efi exige certificado: preencha ARQ_PFX (e SENHA_PFX) na tabela "
                                  "PIX_PSP_CONFIG (codigo 1).");
        if (!Cheio(v.chave))
            return QStringLiteral("Preencha CHAVE_PIX na PIX_PSP_CONFIG (codigo 1).");
        return {};
    case 2:
        // Santander's pair arrives in consumerKey and consumerSecret, so idSegredo plays no part
        // here, although the message still names the CLIENT_ID and CLIENT_SECRET columns.
        if (!(Cheio(v.consumerKey) && Cheio(v.consumerSecret)))
            return QStringLiteral("Preencha CLIENT_ID e CLIENT_SECRET na tabela PIX_PSP_CONFIG (codigo 2 - Santander).");
        if (!certificado)
            return QStringLiteral("Santander exige certificado: preencha ARQ_PFX ou ARQ_CERTIFICADO/ARQ_CHAVE_PRIVADA "
                                  "na PIX_PSP_CONFIG (codigo 2).");
        if (!Cheio(v.chave))
            return QStringLiteral("Preencha CHAVE_PIX na PIX_PSP_CONFIG (codigo 2).");
        return {};
    case 3:
        // The client secret is not required for this provider, so idSegredo would be too strict.
        if (!Cheio(v.clientID))
            return QStringLiteral("Preencha CLIENT_ID na tabela PIX_PSP_CONFIG (codigo 3 - Sicoob).");
        if (!Cheio(v.chave))
            return QStringLiteral("Preencha CHAVE_PIX na PIX_PSP_CONFIG (codigo 3).");
        return {};
    case 4:
        if (!idSegredo)
            return QStringLiteral("Preencha CLIENT_ID e CLIENT_SECRET na tabela PIX_PSP_CONFIG (codigo 4 - Bradesco).");
        if (!Cheio(v.chave))
            return QStringLiteral("Preencha CHAVE_PIX na PIX_PSP_CONFIG (codigo 4).");
        return {};
    case kMercadoPago:
        // The access token alone decides; no PIX key is asked for, and the same holds for Shipay
        // below.
        if (!Cheio(v.accessToken))
            return QStringLiteral("Informe o Access Token do Mercado Pago (botao Configurar credenciais).");
        return {};
    case kShipay:
        if (!(Cheio(v.clientID) && Cheio(v.secretKey) && Cheio(v.accessKey)))
            return QStringLiteral("Preencha Client ID, Secret Key e Access Key do Shipay (botao Configurar credenciais).");
        return {};
    default:
        break;
    }
    // These eight providers share the same two checks, and the name comes from the table: code 8
    // without a secret asks for the Client ID and Client Secret of SICREDI.
    if (banco >= 7 && banco <= 14) {
        if (!idSegredo)
            return QStringLiteral("Preencha Client ID e Client Secret de ") + NomePSP(banco) +
                   QStringLiteral(" (botao Configurar credenciais).");
        if (!Cheio(v.chave))
            return QStringLiteral("Preencha a Chave PIX de ") + NomePSP(banco) + QStringLiteral(".");
    }
    return {};
}

QString TextoMercadoPagoSoProducao()
{
    return QStringLiteral("O Mercado Pago so gera PIX em PRODUCAO - nao funciona em homologacao/teste.\n\n"
                          "Em Configuracoes > Central de Configuracoes > Financeiro > PIX, defina o Ambiente da API "
                          "como \"Producao\" e use as credenciais de producao do Mercado Pago.");
}

QString TextoApiNaoSuportada(int banco)
{
    return QStringLiteral("API PIX %1 nao suportada pelo fluxo dinamico Kv.").arg(banco);
}

QString PerguntaDevolucaoVenda(qint64 venda, Currency total)
{
    return QStringLiteral("A venda ") + QString::number(venda) + QStringLiteral(" possui ") +
           FormatFloatBR(QStringLiteral("R$ ,0.00"), total) + QStringLiteral(" recebido(s) via PIX.\n") +
           QStringLiteral("Deseja DEVOLVER o(s) PIX ao pagador agora?\n") +
           QStringLiteral("(Tambem pode ser feito depois em Financeiro > PIX - Conciliacao e Devolucao)");
}

QString ResumoDevolucoes(int solicitadas, int falhas)
{
    QString r = QString::number(solicitadas) + QStringLiteral(" devolucao(oes) solicitada(s)");
    // With 2 requested and 0 failed the text ends after "solicitada(s)"; with 2 and 1 it goes on
    // with ", 1 falha(s)." and where to follow them up.
    if (falhas > 0)
        r += QStringLiteral(", ") + QString::number(falhas) +
             QStringLiteral(" falha(s). Acompanhe em Financeiro > PIX - Conciliacao e Devolucao (detalhes no LogPIX.txt).");
    return r;
}

QString LinhaDevolucaoSolicitada(const QString& e2eid, const QString& id, Currency valor, const QString& status)
{
    // The four values go into one arg call, which fills the places in a single pass, so a "%1"
    // inside a value is not replaced by the next one.
    return QStringLiteral("Devolucao solicitada e2eid=%1 id=%2 valor=%3 status=%4")
        .arg(e2eid.trimmed(), id.trimmed(), FormatFloatBR(QStringLiteral("0.00"), valor), status);
}

QString LinhaLogPix(const QDateTime& quando, const QString& texto)
{
    // One event, one line: an engine error's own line breaks would split it.
    QString t = texto;
    // The CR LF pair must be replaced first: it then becomes one " / ", where replacing each
    // character by itself would give two.
    t.replace(QStringLiteral("\r\n"), QStringLiteral(" / ")).replace(u'\n', QStringLiteral(" / ")).replace(u'\r', QStringLiteral(" / "));
    return quando.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) + QStringLiteral(" - ") + t;
}

bool AcrescentarLogPix(const QString& arquivo, const QString& linha)
{
    // Append only: the file only grows, so rewriting it would cost its whole size per line.
    QFile f(arquivo);
    // Creates the file when it is missing but not its folder, which must already exist. Text mode
    // is left out so that the CR LF below is written as it stands on Windows too.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray bytes = ParaCp1252(linha) + QByteArrayLiteral("\r\n");
    // The comparison is in encoded bytes, not characters; a short write counts as failure.
    return f.write(bytes) == bytes.size();
}

} // namespace kalvo::pix
