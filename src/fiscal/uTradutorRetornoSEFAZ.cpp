/*
 * Turns the text or status of a failed NF-e operation into a message with title, description,
 * advice, severity and a retry flag. Text enters through TraduzirRetornoSEFAZ or
 * TraduzirErroSchema, which first ask whether it is a rejection; other text is tested for
 * certificate trouble, then for a lost answer, then as a schema failure. Once a status number is
 * known, TraduzirCStat words it, mostly from the status table. The two text routines call each
 * other, and the rejection test keeps them from looping. Nothing is stored between calls.
 */
#include "fiscal/uTradutorRetornoSEFAZ.h"

#include <QStringList>
#include <optional>

namespace kalvo {

namespace {

bool Contem(const QString& u, const char* s) { return u.contains(QLatin1String(s)); }

// One kind of certificate failure: the terms that reveal it, ended by a null pointer, and the
// title and advice shown for it.
struct TesteCertificado {
    const char* const* termos; // any of them; a term "A&B" needs both
    const char* titulo;
    const char* acao;
};

const char* const kPin[] = {"PIN ERRADO", "TENTATIVAS DE ENTRADA DE PIN", nullptr};
const char* const kValidade[] = {"VALIDADE DO CERTIFICADO", nullptr};
const char* const kAchado[] = {"CERTIFICADO S&ENCONTRADO", "CERTIFICADO&CARREGADO", nullptr};
// These terms tell that signing failed rather than why, so they belong to the last row tested.
const char* const kAssinou[] = {"CRYPTSIGNHASH", "CRYPTACQUIRE", "CRYPTCREATEHASH", "CRYPTGETHASHPARAM",
                                "PROVEDOR DE CRIPTOGRAFIA", "RECIPIENTE DA CHAVE", "DEFINIR PIN", ", ERRO: $8010",
                                nullptr};

// A macro, because adjacent literals are joined at compile time and each advice can then stay a
// plain const char*.
#define KV_CERT_INICIO "A nota não chegou à Sefaz: a falha foi neste computador, ao usar o certificado digital. "
// The order is part of the result, as the first matching row wins: a text holding both "PIN
// ERRADO" and "CRYPTSIGNHASH" gets the PIN advice, which tells more than the general signing
// failure.
const TesteCertificado kCertificado[] = {
    {kPin, "O PIN do certificado foi recusado",
     KV_CERT_INICIO "Confira a Senha do certificado (no A3, é o PIN do token) em Central de Configurações > "
                    "Documentos fiscais > Certificado e Sefaz. Com o PIN bloqueado, o desbloqueio é no programa do "
                    "fabricante do token."},
    {kValidade, "O certificado digital está vencido",
     KV_CERT_INICIO "Instale o certificado novo e escolha-o em Central de Configurações > Documentos fiscais > "
                    "Certificado e Sefaz."},
    {kAchado, "O certificado digital não foi encontrado",
     KV_CERT_INICIO "O certificado escolhido não está instalado neste computador, ou o token A3 não está conectado. "
                    "Conecte o token, ou escolha o certificado instalado em Central de Configurações > Documentos "
                    "fiscais > Certificado e Sefaz."},
    {kAssinou, "O certificado digital não assinou a nota",
     KV_CERT_INICIO "Certificado A3 (token ou cartão): confira no programa do fabricante se ele reconhece o token, "
                    "reconecte-o com o sistema fechado e transmita de novo. Reiniciar o computador reinicia também o "
                    "serviço de cartão inteligente do Windows."},
};
#undef KV_CERT_INICIO

// The parts may come in whatever order and with other words between them: "CERTIFICADO&CARREGADO"
// matches "CERTIFICADO NAO FOI CARREGADO". A term without & is a single part.
bool Casa(const QString& u, const char* termo)
{
    const QString t = QString::fromUtf8(termo);
    for (const QString& parte : t.split(u'&'))
        if (!u.contains(parte))
            return false;
    return true;
}

// Only the comparison uses capitals; the message keeps Texto as it came. The status is 0 because
// the failure is local, and an empty result lets the caller go on to its next test.
std::optional<TMensagemSEFAZ> TraduzirErroCertificado(const QString& Texto)
{
    const QString u = Texto.toUpper();
    for (const auto& t : kCertificado)
        for (const char* const* termo = t.termos; *termo; ++termo)
            if (Casa(u, *termo))
                return MontarMensagemSEFAZ(0, QString::fromUtf8(t.titulo), Texto, QString::fromUtf8(t.acao), svErro,
                                           true);
    return std::nullopt;
}

// A warning, unlike the certificate and schema messages: the note was not refused and may be sent
// again.
TMensagemSEFAZ MensagemSemResposta(const QString& Texto)
{
    return MontarMensagemSEFAZ(
        0, QStringLiteral("A Sefaz não respondeu"), Texto,
        QStringLiteral("Não é recusa da nota: o envio ficou sem resposta (internet, lentidão ou instabilidade da "
                       "Sefaz). Confira a internet deste computador e transmita de novo. Se o erro se repetir com a "
                       "internet funcionando, confira o certificado digital."),
        svAlerta, true);
}

struct AcaoCampo {
    const char* nomes; // separated by blanks
    const char* acao;
};
// Each name stands in one row only, in capitals. A new one has to keep to that, since AcaoPorCampo
// stops at the first row that lists the upper-cased name.
const AcaoCampo kAcoesPorCampo[] = {
    {"CEST", "Corrija o CEST no cadastro do produto (Estoque > Produtos > aba Tributario)."},
    {"NCM", "Confira o NCM (8 digitos) no cadastro do produto. A tabela oficial do NCM esta no portal da Receita "
            "Federal (www.gov.br/receitafederal, Classificacao Fiscal de Mercadorias)."},
    {"CFOP", "Verifique o CFOP no cadastro de operacao ou no proprio produto (CFOP de saida interna/interestadual)."},
    {"XPROD", "Descricao do produto invalida ou com caracteres especiais. Edite em Estoque > Produtos."},
    {"CPROD CEAN CEANTRIB",
     "Codigo ou GTIN/EAN do produto invalido. Use \"SEM GTIN\" se nao tem codigo de barras valido."},
    {"UCOM UTRIB", "Unidade de medida invalida. Use UN, KG, PC, M, M2, L, etc. no cadastro."},
    {"QCOM QTRIB", "Quantidade invalida (zero ou negativa). Verifique a digitacao na venda."},
    {"VUNCOM VUNTRIB VPROD", "Valor unitario ou total do produto invalido. Verifique preco no cadastro."},
    {"CST", "CST do ICMS invalido ou vazio. No regime Normal o CST tem 3 digitos, origem + tributacao (ex.: 000 = "
            "origem 0, CST 00); no Simples Nacional use CSOSN no lugar do CST. Em Estoque > Produtos > aba "
            "Tributario."},
    {"CSOSN", "CSOSN invalido. Confira no cadastro tributario do produto (geralmente 101, 102, 500, 900)."},
    {"ORIG", "Origem da mercadoria invalida (0=nacional, 1=estrangeira import. direta, etc.). Verifique no produto."},
    {"VBC PICMS VICMS",
     "Base/aliquota/valor de ICMS divergente. Confira a aliquota no cadastro tributario e recalcule no Painel."},
    {"MODBC MODBCST", "Modalidade da base de calculo ICMS invalida. Verifique em Cadastros > Tributacao."},
    {"PIS COFINS VPIS VCOFINS PPIS PCOFINS",
     "Valor/aliquota de PIS ou COFINS invalido. Confira no cadastro tributario do produto."},
    {"VNF", "Total da NFCe divergente. Verifique pagamentos, descontos e o cadastro do produto."},
    {"VDESC", "Total do desconto divergente. Confira descontos aplicados na venda."},
    {"VFRETE VSEG VOUTRO", "Valor de frete/seguro/outras despesas com formato invalido."},
    {"NNF CNF", "Numero ou codigo numerico da NFCe invalido. Verifique a sequencia em Cadastros > Empresa."},
    {"SERIE", "Serie da NFCe invalida. Verifique em Cadastros > Empresa."},
    {"DHEMI DHSAIENT", "Data/hora de emissao invalida. Verifique data e hora do servidor."},
    {"DHCONT XJUST", "Dados de contingencia (dhCont/xJust) faltando ou invalidos. Use F5 manual para regenerar."},
    {"TPEMIS TPNF TPAMB", "Tipo de emissao/operacao/ambiente invalido. Verifique configuracao da empresa."},
    {"CNPJ", "CNPJ informado invalido. Verifique digitos no cadastro."},
    {"CPF", "CPF informado invalido. Confira digitos no cadastro do cliente."},
    {"IE", "Inscricao Estadual invalida ou nao vinculada ao CNPJ. Verifique em Cadastros > Empresa ou no cliente."},
    {"XNOME XFANT", "Razao social ou nome fantasia invalido. Edite em Cadastros > Empresa ou cliente."},
    {"CEP", "CEP invalido. Use formato 8 digitos sem traco."},
    {"CMUN CMUNFG", "Codigo IBGE do municipio invalido. Verifique cadastro de cidades."},
    {"TPAG VPAG", "Tipo ou valor do pagamento invalido. Verifique o cadastro de formas de pagamento."},
};

// A one-based position as the routines below count, 0 when absent.
int Posicao(const QString& em, const QString& o, int de = 1) { return int(em.indexOf(o, de - 1)) + 1; }

} // namespace

// The braces fill the message by position, so the order here must follow that of the fields of
// TMensagemSEFAZ.
TMensagemSEFAZ MontarMensagemSEFAZ(std::int32_t cStat, const QString& Titulo, const QString& Descricao,
                                   const QString& AcaoSugerida, TSeveridadeSEFAZ Severidade, bool PermiteRetry)
{
    return {cStat, Titulo, Descricao, AcaoSugerida, Severidade, PermiteRetry};
}

// The three tests share no number, so a status answers true to at most one of them.
bool CStatAutorizado(int c) { return c == 100 || c == 120 || c == 150; }
bool CStatDuplicidade(int c) { return c == 204 || c == 539 || c == 613; }
bool CStatDenegado(int c) { return c == 110 || c == 301 || c == 302 || c == 303; }

// True with Codigo 0 is a valid result: a rejection whose number the text does not reveal. Callers
// must test both.
bool EhRejeicaoSEFAZ(const QString& Texto, int& Codigo)
{
    const QString u = Texto.trimmed().toUpper();
    Codigo = 0;
    const bool schema = Contem(u, "FALHA NO SCHEMA XML");
    // Five letters stop before the accented part of the word, and the colon must be among the
    // first twelve characters: in "Rejeição: ..." it is the ninth. A schema failure counts even
    // without that opening.
    if (!((u.left(5) == QLatin1String("REJEI") && u.left(12).contains(u':')) || schema))
        return false;
    // "Falha no Schema XML do lote de NFe" gives 225; with neither NFE nor LOTE in the text it
    // gives 215.
    if (schema)
        Codigo = Contem(u, "NFE") || Contem(u, "LOTE") ? 225 : 215;
    if (Codigo == 0 && Contem(u, "DE CONTABILIDADE") && Contem(u, "CADASTRADO"))
        Codigo = 487;
    if (Codigo == 0 && Contem(u, "SEM EPEC CORRESPONDENTE"))
        Codigo = 468;
    if (Codigo == 0 && Contem(u, "DIVERGENTES DO EPEC"))
        Codigo = 467;
    return true;
}

// A rejection proves that SEFAZ answered, so it is excluded first, even if its text holds one of
// the phrases below.
bool EhFalhaDeComunicacao(const QString& Texto)
{
    int codigo = 0;
    if (EhRejeicaoSEFAZ(Texto, codigo))
        return false;
    const QString u = Texto.toUpper();
    return Contem(u, "ERRO INTERNO:") || Contem(u, "CONNECTION TIME OUT")
        || Contem(u, "ERRO AO OBTER RESPOSTA DO WEBSERVICE");
}

QString AcaoPorCampo(const QString& Campo)
{
    const QString c = Campo.trimmed().toUpper();
    // Whole names are compared, not parts: "MODBCST" contains "CST", whose row comes earlier, and
    // would otherwise get the wrong advice.
    for (const auto& a : kAcoesPorCampo)
        if (QString::fromLatin1(a.nomes).split(u' ').contains(c))
            return QString::fromUtf8(a.acao);
    if (c.contains(QLatin1String("IBS")) || c.contains(QLatin1String("CBS")))
        return QStringLiteral("Campo de IBS/CBS (reforma tributaria) invalido. Verifique cadastro tributario do produto.");
    return QStringLiteral("Corrija no cadastro do produto ou da empresa e retransmita pelo Painel.");
}

// Status 0 and 225 are settled before the table is asked. A number the table lacks still gives a
// message, titled with that number and allowing a retry.
TMensagemSEFAZ TraduzirCStat(int cStat, const QString& xMotivo)
{
    if (cStat == 0)
        return MontarMensagemSEFAZ(0, QStringLiteral("Sem retorno da SEFAZ"), xMotivo,
                                   QStringLiteral("A comunicacao falhou antes de a SEFAZ responder. Verifique a conexao "
                                                  "e tente retransmitir."),
                                   svErro, true);
    // Retry is refused here, since the same XML would fail against the same schema again.
    if (cStat == 225)
        return MontarMensagemSEFAZ(
            225, QStringLiteral("Falha no Schema XML do lote de NFe"),
            QStringLiteral("A SEFAZ conferiu o XML contra o schema oficial e recusou um elemento (rejeicao 225). O "
                           "trecho entre parenteses no texto dela e o caminho do elemento recusado. Texto da SEFAZ: ")
                + xMotivo,
            QStringLiteral("O leiaute que a SEFAZ exige pode ser mais novo que o do sistema (Nota Tecnica recente). "
                           "Guarde o XML, valide-o contra o pacote de schemas mais novo do Portal da NF-e e avise o "
                           "suporte informando o caminho do elemento. Retransmitir sem mudar nada devolve a mesma "
                           "recusa."),
            svErro, false);
    TMensagemSEFAZ m;
    if (LinhaDaTabelaCStat(cStat, m)) {
        // A row without a text of its own shows what SEFAZ said.
        if (m.Descricao.isEmpty())
            m.Descricao = xMotivo;
        return m;
    }
    return MontarMensagemSEFAZ(cStat, QStringLiteral("Rejeicao ") + QString::number(cStat), xMotivo,
                               QStringLiteral("Codigo nao traduzido. Consulte o Manual de Integracao do Contribuinte "
                                              "(Tabela de cStat) ou o portal SEFAZ da UF."),
                               svErro, true);
}

// Goes from the surest evidence to the weakest: a rejection with a known number, the tests for
// text that is no rejection, a leading status number and last some known phrases. Text that fits
// none becomes a general refusal.
TMensagemSEFAZ TraduzirRetornoSEFAZ(const QString& Texto)
{
    int codigo = 0;
    const bool rejeicao = EhRejeicaoSEFAZ(Texto, codigo);
    if (rejeicao && codigo != 0)
        return TraduzirCStat(codigo, Texto);
    const QString u = Texto.toUpper();
    if (!rejeicao) {
        // Tested before the lost answer, because a text may hold phrases of both kinds and the
        // advice to check the internet would then mislead.
        if (auto m = TraduzirErroCertificado(Texto))
            return *m;
        if (EhFalhaDeComunicacao(Texto))
            return MensagemSemResposta(Texto);
        // "TAMANHO M" covers both MENOR and MAIOR. The routine called sends text back here only
        // when it is a rejection, which this branch has excluded.
        if (Contem(u, "ID:") || Contem(u, "ELEMENT") || Contem(u, "TAMANHO M"))
            return TraduzirErroSchema(Texto);
    }
    // "539 - reason" as well as "539- reason": the code, then the first dash.
    if (const auto traco = Texto.indexOf(u'-'); traco == 3 || (traco == 4 && Texto.at(3) == u' ')) {
        // In "539 - Duplicidade" the dash is at index 4 and in "539- Duplicidade" at index 3; both
        // give 539. Three characters that are no number fall through to the phrases.
        bool ok = false;
        const int c = Texto.left(3).toInt(&ok);
        if (ok)
            return TraduzirCStat(c, Texto);
    }
    // The phrase stops before the accented letters, so OPERACAO and OPERAÇÃO both match.
    if (Contem(u, "CFOP DE OPERA") && Contem(u, "IDDEST") && Contem(u, "INTERESTADUAL"))
        return TraduzirCStat(732, Texto);
    if (Contem(u, "CFOP DE OPERA") && Contem(u, "IDDEST") && Contem(u, "INTERNA"))
        return TraduzirCStat(733, Texto);
    if (Contem(u, "CONTRIBUINTE") && Contem(u, "CONSUMIDOR FINAL"))
        return TraduzirCStat(696, Texto);
    return MontarMensagemSEFAZ(0, QStringLiteral("A SEFAZ recusou a nota"), Texto,
                               QStringLiteral("Confira o cadastro do cliente e os dados da nota conforme o texto acima."),
                               svErro, true);
}

// Joins two separate finds: the field, from a path or a quoted name, and what is wrong with it,
// from known phrases in Portuguese or English. Rejections, certificate failures and lost answers
// are handed over first, as they need other advice.
TMensagemSEFAZ TraduzirErroSchema(const QString& Texto)
{
    int codigo = 0;
    if (EhRejeicaoSEFAZ(Texto, codigo))
        return TraduzirRetornoSEFAZ(Texto);
    if (auto m = TraduzirErroCertificado(Texto))
        return *m;
    if (EhFalhaDeComunicacao(Texto))
        return MensagemSemResposta(Texto);

    const QString u = Texto.toUpper();
    QString campo;
    if (const int p = Posicao(u, QStringLiteral("ID:")); p > 0) {
        // Posicao counts from one, so q, the place of the slash, is also the zero-based index of
        // the character after it. In "ID:7/NCM (x)" p is 1, q is 5 and mid(5, 60) gives "NCM (x)".
        if (const int q = Posicao(Texto, QStringLiteral("/"), p); q > 0) {
            QString s = Texto.mid(q, 60);
            for (QChar corte : {QChar(u'('), QChar(u' '), QChar(u'\'')})
                if (const auto i = s.indexOf(corte); i >= 0) {
                    // Only the first mark present, in the order of the list, cuts the text: "NCM
                    // (x)" is cut at the parenthesis, though the blank comes sooner, and trimmed
                    // to "NCM".
                    s = s.left(i);
                    break;
                }
            campo = s.trimmed();
        }
    }
    // The other form has the name after a namespace in braces: "{ns}NCM': ..." leaves "NCM': ...",
    // and the quote at index 3 ends "NCM". Without a quote in those 60 characters the field stays
    // empty.
    if (campo.isEmpty()) {
        if (const auto p = Texto.indexOf(u'}'); p >= 0) {
            const QString s = Texto.mid(p + 1, 60);
            if (const auto i = s.indexOf(u'\''); i >= 0)
                campo = s.left(i).trimmed();
        }
    }
    // The first phrase found decides: a text with both "NOT A VALID" and "PATTERN" is described as
    // an invalid value. With none found faceta stays empty and the message quotes the validator's
    // text.
    QString faceta;
    if (Contem(u, "TAMANHO MENOR"))
        faceta = QStringLiteral("tamanho abaixo do minimo");
    else if (Contem(u, "TAMANHO MAIOR") || Contem(u, "LONGER THAN"))
        faceta = QStringLiteral("tamanho acima do maximo");
    else if (Contem(u, "NOT A VALID") || Contem(u, "NOT VALID"))
        faceta = QStringLiteral("valor invalido para o formato esperado");
    else if (Contem(u, "OBRIGAT") || Contem(u, " MUST APPEAR") || Contem(u, "REQUIRED"))
        faceta = QStringLiteral("campo obrigatorio nao informado");
    else if (Contem(u, "DECIMAL") || Contem(u, "FRACTION DIGITS"))
        faceta = QStringLiteral("valor com casas decimais incompativeis");
    else if (Contem(u, "PATTERN"))
        faceta = QStringLiteral("formato (mascara) invalido");
    else if (Contem(u, "MIN INCLUSIVE") || Contem(u, "MAX INCLUSIVE"))
        faceta = QStringLiteral("valor fora do intervalo permitido");

    const QString aparado = Texto.trimmed();
    // Tested before the general field message, whose advice would send the user to correct a
    // register when the schema does not expect the element at all.
    if (!campo.isEmpty() && Contem(u, "IS NOT EXPECTED"))
        return MontarMensagemSEFAZ(
            0, QStringLiteral("O schema da pasta não reconhece o campo ") + campo,
            QStringLiteral("%1 não passou na validação do XML: %2").arg(campo, aparado.left(400)),
            QStringLiteral("Quase sempre é a pasta de schemas com o leiaute antigo: o XML sai no leiaute atual e é "
                           "conferido contra os arquivos .xsd da pasta configurada. Atualize os schemas pelo Atualizador "
                           "do Kv (ele copia para C:\\Sistema\\Schemas), confira a pasta em Central de Configurações > "
                           "Documentos fiscais > Certificado e Sefaz (Pasta dos schemas e Pasta dos schemas da tela de "
                           "NF-e) e feche e abra a nota de novo. Se o erro continuar com os schemas novos, mande este "
                           "texto ao suporte."),
            svErro, true);
    // A known fault gives a short description, such as "NCM com tamanho abaixo do minimo."
    if (!campo.isEmpty())
        return MontarMensagemSEFAZ(0, QStringLiteral("Campo ") + campo + QStringLiteral(" invalido"),
                                   faceta.isEmpty()
                                       ? QStringLiteral("%1 nao passou na validacao do XML: %2").arg(campo,
                                                                                                   aparado.left(400))
                                       : QStringLiteral("%1 com %2.").arg(campo, faceta),
                                   AcaoPorCampo(campo), svErro, true);
    return MontarMensagemSEFAZ(0, QStringLiteral("Falha na validacao local"), aparado.left(500),
                               QStringLiteral("Corrija o cadastro apontado na mensagem e repita a operacao."), svErro,
                               true);
}

} // namespace kalvo
