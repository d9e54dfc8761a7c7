/*
 * Fills the payment records from text, in two ways. The answers are read through TLeitor, with the
 * whole text as its group. The payment request is searched with regular expressions instead,
 * because its values may stand in elements of their own or in pairs of Nome and Valor. The text
 * must be in Arquivo before LerXml is called, and only the request's LerXml clears its record
 * first.
 */
#include "sat/integrator/KvVFPeR.h"

#include "dfe/codes/EKvException.h"
#include "dfe/xml/KvXmlBase.h"
#include "dfe/xml/dfeLeitor.h"
#include "sat/integrator/KvVFPe.h"

#include <QRegularExpression>
#include <optional>

namespace kalvo {

namespace {

QString Texto(TLeitor& l, const char* tag)
{
    return l.rCampo(TKvTipoCampo::tcStr, QString::fromLatin1(tag)).toString();
}

int Inteiro(TLeitor& l, const char* tag)
{
    return l.rCampo(TKvTipoCampo::tcInt, QString::fromLatin1(tag)).toInt();
}

Currency DuasCasas(TLeitor& l, const char* tag)
{
    return Currency::FromDouble(l.rCampo(TKvTipoCampo::tcDe2, QString::fromLatin1(tag)).toDouble());
}

// Tells an XML answer from a plain message by either word anywhere in the text, in whatever case;
// it doesn't look for tags.
bool TemRetornoOuIntegrador(const QString& texto)
{
    return texto.contains(QLatin1String("retorno"), Qt::CaseInsensitive)
           || texto.contains(QLatin1String("Integrador"), Qt::CaseInsensitive);
}

// A request's field: the element of that name (its Valor child when it has one, as the
// Identificador of a command), else the Valor of the Parametro of that name; none when neither.
std::optional<QString> CampoDoPedido(TLeitor& l, const QString& nome)
{
    const QString texto = l.Arquivo;
    // The name must be followed by the closing bracket or by a space, so a search for CNPJ passes
    // over an element called CNPJBase. The lazy group stops at the first closing tag, even on a
    // later line.
    const QRegularExpression elemento(
        QStringLiteral("<%1(?:\\s[^>]*)?>(.*?)</%1>").arg(QRegularExpression::escape(nome)),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch e = elemento.match(texto);
    if (e.hasMatch()) {
        QString conteudo = e.captured(1);
        static const QRegularExpression valor(QStringLiteral("<Valor>(.*?)</Valor>"),
                                              QRegularExpression::CaseInsensitiveOption
                                                  | QRegularExpression::DotMatchesEverythingOption);
        // An Identificador whose Valor child is 7 narrows to 7; one that holds 7 directly is used
        // as it is.
        const QRegularExpressionMatch v = valor.match(conteudo);
        if (v.hasMatch())
            conteudo = v.captured(1);
        return DecodificarEntidadesXml(conteudo.trimmed());
    }
    // Valor must follow Nome with nothing but white space between. A self-closed Valor captures
    // nothing, so the field comes back present but empty, not as none.
    const QRegularExpression parametro(
        QStringLiteral("<Nome>\\s*%1\\s*</Nome>\\s*(?:<Valor>(.*?)</Valor>|<Valor\\s*/>)")
            .arg(QRegularExpression::escape(nome)),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch p = parametro.match(texto);
    if (p.hasMatch())
        return DecodificarEntidadesXml(p.captured(1).trimmed());
    return std::nullopt;
}

Currency DecimalDoPedido(TLeitor& l, const char* nome)
{
    const auto t = CampoDoPedido(l, QString::fromLatin1(nome));
    return t ? Currency::FromDouble(LerDecimalDFe(*t, 2, false)) : Currency();
}

} // namespace

// Defined here, like the destructor, because the header only declares TLeitor and unique_ptr needs
// the complete type to delete it.
TVFPeR::TVFPeR() : leitor_(std::make_unique<TLeitor>()) {}
TVFPeR::~TVFPeR() = default;

void TEnviarPagamentoR::LerXml()
{
    TLeitor& l = Leitor();
    // The record is emptied before identificador is checked, so after a raise the earlier
    // identifiers and amounts are gone.
    r_.Clear();
    const auto identificador = CampoDoPedido(l, QStringLiteral("identificador"));
    bool inteiro = false;
    // toInt rejects an empty text, 12a and a number too big for int alike; inteiro also stays
    // false when the field is missing.
    const int id = identificador ? identificador->toInt(&inteiro) : 0;
    if (!inteiro)
        throw EKvException(
            QStringLiteral("'%1' não é um número inteiro válido").arg(identificador.value_or(QString())));
    r_.Identificador = id;
    const auto texto = [&](const char* nome) {
        return CampoDoPedido(l, QString::fromLatin1(nome)).value_or(QString());
    };
    // A missing text becomes empty without a raise, and a missing amount becomes zero. The
    // switches, the currency and the origin aren't read, so they keep the values they had.
    r_.ChaveAcessoValidador = texto("chaveAcessoValidador");
    r_.ChaveRequisicao = texto("chaveRequisicao");
    r_.Estabelecimento = texto("Estabelecimento");
    r_.CNPJ = texto("CNPJ");
    r_.SerialPOS = texto("SerialPOS");
    r_.IcmsBase = DecimalDoPedido(l, "IcmsBase");
    r_.ValorTotalVenda = DecimalDoPedido(l, "ValorTotalVenda");
}

void TRespostaPagamentoR::LerXml()
{
    TLeitor& l = Leitor();
    // The whole text is made the group, so the lookups below aren't tied to one block of the
    // answer.
    l.Grupo = l.Arquivo;
    r_.IDPagamento = Inteiro(l, "IDPagamento");
    r_.Mensagem = Texto(l, "Mensagem");
    r_.StatusPagamento = Texto(l, "StatusPagamento");
    r_.Retorno = Texto(l, "retorno");
    r_.IntegradorResposta.LerResposta(l.Arquivo);
}

void TRespostaStatusPagamentoR::LerXml()
{
    TLeitor& l = Leitor();
    l.Grupo = l.Arquivo;
    if (!TemRetornoOuIntegrador(l.Arquivo)) {
        r_.Retorno = l.Arquivo; // a plain message, such as an error text
        // Returning here leaves IntegradorResposta as SetXML cleared it.
        return;
    }
    r_.Retorno = Texto(l, "retorno");
    r_.IntegradorResposta.LerResposta(l.Arquivo);
}

void TRespostaVerificarStatusValidadorR::LerXml()
{
    TLeitor& l = Leitor();
    l.Grupo = l.Arquivo;
    r_.CodigoAutorizacao = Texto(l, "CodigoAutorizacao");
    r_.Bin = Texto(l, "Bin");
    r_.DonoCartao = Texto(l, "DonoCartao");
    r_.DataExpiracao = Texto(l, "DataExpiracao");
    r_.InstituicaoFinanceira = Texto(l, "InstituicaoFinanceira");
    r_.Parcelas = Inteiro(l, "Parcelas");
    r_.UltimosQuatroDigitos = Inteiro(l, "UltimosQuatroDigitos");
    r_.CodigoPagamento = Texto(l, "CodigoPagamento");
    r_.ValorPagamento = DuasCasas(l, "ValorPagamento");
    r_.IDFila = Inteiro(l, "idFila");
    r_.Tipo = Texto(l, "Tipo");
    r_.Retorno = Texto(l, "retorno");
    r_.IntegradorResposta.LerResposta(l.Arquivo);
}

void TRetornoRespostaFiscalR::LerXml()
{
    TLeitor& l = Leitor();
    l.Grupo = l.Arquivo;
    if (!TemRetornoOuIntegrador(l.Arquivo)) {
        // An answer that isn't XML is taken whole as the identifier; in XML the identifier is the
        // content of retorno.
        r_.IdRespostaFiscal = l.Arquivo;
        return;
    }
    r_.IdRespostaFiscal = Texto(l, "retorno");
    r_.IntegradorResposta.LerResposta(l.Arquivo);
}

} // namespace kalvo
