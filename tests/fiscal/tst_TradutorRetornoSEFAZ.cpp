// The operator texts of SEFAZ answers and of failed sends, as tables of texts and codes.

#include "fiscal/uTradutorRetornoSEFAZ.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

// Pins what the operator reads after a SEFAZ answer, a failed send or a local schema error. Free
// texts go through TraduzirRetornoSEFAZ, which has to recognise a code or a kind of failure before
// title, severity and retry flag are settled; bare codes go through TraduzirCStat and validator
// messages through TraduzirErroSchema, whose advice for a bad field must match AcaoPorCampo. The
// tables hold only the start of each title, so its ending may be reworded freely, while code,
// severity and retry flag must match exactly. The tests keep no state between them.
struct CasoTexto {
    const char* texto;
    // Zero where the text leads to no code.
    int cStat;
    const char* titulo; // prefix
    TSeveridadeSEFAZ severidade;
    bool retry;
};

// Only the 539 and 613 rows spell their code out; in the others a non-zero code is found from the
// wording, as "idDest = 1" leads to 732 and "idDest = 2" to 733. Rows holding two clues, such as
// PIN with "validade", fix which test wins, so reordering the translator's checks can break them.
const CasoTexto kTextos[] = {
    // a schema failure SEFAZ reports: the lot's 225, else 215
    {"Rejeicao: Falha no Schema XML do lote de NFe (nfe:infNFe/nfe:det)", 225, "Falha no Schema XML do lote de NFe",
     svErro, false},
    {"Rejeicao: Falha no Schema XML", 215, "Falha no schema XML", svErro, true},
    // "REJEI" without ":" in its first 12 characters is not a rejection: the generic refusal
    {"Rejeitado pela regra de valor", 0, "A SEFAZ recusou a nota", svErro, true},
    {"Rejeicao: Escritorio de contabilidade nao cadastrado", 487, "Escritório de contabilidade", svErro, false},
    {"Rejeicao: NF-e com Tipo Emissao = 4, sem EPEC correspondente", 468, "NF-e com Tipo Emissao = 4", svAlerta, true},
    {"Rejeicao: Dados da NF-e divergentes do EPEC", 467, "Dados da NF-e divergentes do EPEC", svErro, false},
    // a code, a blank, a dash and the reason: through the code
    {"539 - Rejeicao: Duplicidade de NF-e, com diferenca na Chave de Acesso", 539, "Duplicidade com chave divergente",
     svAlerta, false},
    {"613-Chave de Acesso difere da existente", 613, "Chave de acesso difere", svAlerta, true},
    // transport failures are no answer, in any letter case, TLS ones too
    {"Erro Interno: 35\r\nErro HTTP: 0\r\nURL: https://h\r\nSSL connect error", 0, "A Sefaz não respondeu", svAlerta,
     true},
    {"connection time out", 0, "A Sefaz não respondeu", svAlerta, true},
    // a rejection that also names a transport word stays a rejection (generic, no code)
    {"Rejeicao: erro interno: valor", 0, "A SEFAZ recusou a nota", svErro, true},
    // the PIN test comes before the expiry test
    {"PIN errado; validade do certificado", 0, "O PIN do certificado foi recusado", svErro, true},
    {"A validade do certificado expirou", 0, "O certificado digital está vencido", svErro, true},
    {"Certificado Série 1A2B não encontrado", 0, "O certificado digital não foi encontrado", svErro, true},
    {"Falha em CryptSignHash", 0, "O certificado digital não assinou a nota", svErro, true},
    // CFOP and consumer words choose their rows
    {"CFOP de operacao interestadual e idDest = 1", 732, "CFOP nao combina com o destino", svErro, true},
    {"CFOP de operacao interna e idDest = 2", 733, "CFOP nao combina com o destino", svErro, true},
    {"Operacao com nao contribuinte deve indicar consumidor final", 696, "Falta marcar Consumidor Final", svErro, true},
    {"", 0, "A SEFAZ recusou a nota", svErro, true},
};

} // namespace

TEST(TradutorRetornoSEFAZ, TextosLivres)
{
    for (const auto& c : kTextos) {
        SCOPED_TRACE(c.texto);
        // The literals hold accented UTF-8; read as Latin-1, "não" would become other characters
        // and the expected titles would no longer match.
        const TMensagemSEFAZ m = TraduzirRetornoSEFAZ(QString::fromUtf8(c.texto));
        // Some rows share a title, 732 and 733 among them, so only the code shows that the right
        // one was chosen.
        EXPECT_EQ(m.cStat, c.cStat);
        // The actual title is streamed because a failed EXPECT_TRUE would otherwise report just
        // "false".
        EXPECT_TRUE(m.Titulo.startsWith(QString::fromUtf8(c.titulo))) << m.Titulo.toStdString();
        EXPECT_EQ(m.Severidade, c.severidade);
        EXPECT_EQ(m.PermiteRetry, c.retry);
    }
}

TEST(TradutorRetornoSEFAZ, DescricaoDaRejeicao225TrazOTextoInteiro)
{
    const QString texto = QStringLiteral("Rejeicao: Falha no Schema XML do lote de NFe (nfe:det/nfe:prod)");
    const TMensagemSEFAZ m = TraduzirRetornoSEFAZ(texto);
    EXPECT_TRUE(m.Descricao.startsWith(QStringLiteral("A SEFAZ conferiu o XML")));
    // The original text must close the description uncut, parentheses included, since the element
    // path in them tells where the XML failed.
    EXPECT_TRUE(m.Descricao.endsWith(QStringLiteral("Texto da SEFAZ: ") + texto));
    // With no text there is nothing to quote, so the description stays empty even though an empty
    // answer still gets the generic refusal title.
    EXPECT_EQ(TraduzirRetornoSEFAZ(QString()).Descricao, QString());
}

TEST(TradutorRetornoSEFAZ, ErroDeSchemaComCampoEFaceta)
{
    // The namespace in braces must be dropped from the field name, leaving xProd, and the
    // maxLength facet becomes the "too long" wording; the lengths 130 and 120 do not reach the
    // description.
    const QString longo = QStringLiteral(
        "Element '{http://www.portalfiscal.inf.br/nfe}xProd': [facet 'maxLength'] The value has a length of 130; "
        "this is longer than the allowed maximum of 120.");
    TMensagemSEFAZ m = TraduzirErroSchema(longo);
    EXPECT_EQ(m.Titulo, QStringLiteral("Campo xProd invalido"));
    EXPECT_EQ(m.Descricao, QStringLiteral("xProd com tamanho acima do maximo."));
    // The field is passed in capitals to show that the lookup ignores case. The check after it
    // pins the wording, because two equal fall-back texts would also satisfy this one.
    EXPECT_EQ(m.AcaoSugerida, AcaoPorCampo(QStringLiteral("XPROD")));
    EXPECT_TRUE(m.AcaoSugerida.startsWith(QStringLiteral("Descricao do produto")));

    // An unexpected element gets its own message, which points to the schema folder instead of the
    // field's content. The field named is the refused gCred, not the vItem the schema expected.
    m = TraduzirErroSchema(QStringLiteral(
        "Element '{http://www.portalfiscal.inf.br/nfe}gCred': This element is not expected. Expected is ( vItem )."));
    EXPECT_EQ(m.Titulo, QStringLiteral("O schema da pasta não reconhece o campo gCred"));
    EXPECT_TRUE(m.AcaoSugerida.startsWith(QStringLiteral("Quase sempre é a pasta de schemas")));

    // after "ID:", the name runs from the first "/" up to "(" (or a blank, or a quote)
    struct Caso {
        const char* texto;
        const char* campo;
    };
    const Caso ids[] = {
        {"TAG:ide ID:B09/dhEmi(Data de emissao) - Obrigatorio", "dhEmi"},
        {"TAG:prod ID:I05/NCM invalido", "NCM"},
        {"TAG:prod ID:I05/cEAN'x'", "cEAN"}, // no blank: cut at the quote
    };
    for (const auto& c : ids) {
        SCOPED_TRACE(c.texto);
        // The whole title is compared, so a "(", blank or quote left on the field name fails the
        // row.
        EXPECT_EQ(TraduzirErroSchema(QString::fromUtf8(c.texto)).Titulo,
                  QStringLiteral("Campo ") + QString::fromUtf8(c.campo) + QStringLiteral(" invalido"));
    }
    // Without a recognisable field the title must stay general rather than name an empty one.
    EXPECT_EQ(TraduzirErroSchema(QStringLiteral("algo sem campo")).Titulo, QStringLiteral("Falha na validacao local"));
}

TEST(TradutorRetornoSEFAZ, AcoesPorCampo)
{
    // Blanks around the name and its letter case do not matter: " ceantrib " finds the same advice
    // as cEANTrib would.
    EXPECT_TRUE(AcaoPorCampo(QStringLiteral(" ceantrib ")).startsWith(QStringLiteral("Codigo ou GTIN")));
    EXPECT_TRUE(AcaoPorCampo(QStringLiteral("vIBSUF")).startsWith(QStringLiteral("Campo de IBS/CBS")));
    EXPECT_TRUE(AcaoPorCampo(QStringLiteral("qualquer")).startsWith(QStringLiteral("Corrija no cadastro")));
    // compared whole: "CSTX" is not CST
    EXPECT_FALSE(AcaoPorCampo(QStringLiteral("CSTX")).startsWith(QStringLiteral("CST do ICMS")));
}

TEST(TradutorRetornoSEFAZ, TabelaDeCodigos)
{
    struct Caso {
        int cStat;
        const char* titulo;
        TSeveridadeSEFAZ severidade;
        bool retry;
    };
    // Code 0 here means no answer at all, unlike in the free-text table, where it marks a text
    // without a code and the title depends on the wording. Codes with no row of their own, 1009
    // and 5000, get a title built from the number and stay open to retry.
    const Caso casos[] = {
        {0, "Sem retorno da SEFAZ", svErro, true},
        {100, "Autorizado o uso da NFCe", svSucesso, false},
        {105, "Lote em processamento", svInfo, true},
        {110, "Uso denegado", svErro, false},
        {568, "Falta o atributo versao", svErro, true},
        {1019, "Valor divergente", svErro, false}, // a shared-action group
        {1009, "Rejeicao 1009", svErro, true},     // a gap: the fall-back
        {5000, "Rejeicao 5000", svErro, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cStat);
        const TMensagemSEFAZ m = TraduzirCStat(c.cStat, QStringLiteral("motivo"));
        EXPECT_EQ(m.cStat, c.cStat);
        EXPECT_TRUE(m.Titulo.startsWith(QString::fromUtf8(c.titulo))) << m.Titulo.toStdString();
        EXPECT_EQ(m.Severidade, c.severidade);
        EXPECT_EQ(m.PermiteRetry, c.retry);
    }
    // A code without a row has no wording of its own, so the reason given by the caller becomes
    // the description.
    EXPECT_EQ(TraduzirCStat(1009, QStringLiteral("motivo")).Descricao, QStringLiteral("motivo"));
    // a fixed row does not take the given text
    EXPECT_EQ(TraduzirCStat(100, QStringLiteral("motivo")).Descricao, QStringLiteral("A NFCe foi aceita pela SEFAZ."));
    // Code 150 counts as authorised just as a plain 100 does for the operator, and 303 with 304
    // pins an edge of the denied codes: the first is denied, its neighbour is not.
    EXPECT_TRUE(CStatAutorizado(150));
    EXPECT_TRUE(CStatDuplicidade(613));
    EXPECT_FALSE(CStatDenegado(304));
    EXPECT_TRUE(CStatDenegado(303));
}

TEST(TradutorRetornoSEFAZ, FalhaDeComunicacao)
{
    EXPECT_TRUE(EhFalhaDeComunicacao(QStringLiteral("Erro Interno: 28\r\nErro HTTP: 0")));
    EXPECT_TRUE(EhFalhaDeComunicacao(QStringLiteral("Erro ao obter resposta do webservice")));
    // The rejection prefix outweighs "Erro interno"; otherwise the operator would be told that
    // SEFAZ never answered a note it had refused.
    EXPECT_FALSE(EhFalhaDeComunicacao(QStringLiteral("Rejeicao: Erro interno: x")));
    // Empty text is no proof of a broken connection, which agrees with the generic refusal it gets
    // in the text table.
    EXPECT_FALSE(EhFalhaDeComunicacao(QString()));
}
