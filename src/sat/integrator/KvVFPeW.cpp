/*
 * Builds the command text of each payment request. GerarXml empties the generator and calls the
 * writer's GerarCorpo, which opens the method and the key's block with Abrir, writes its table of
 * fields with GerarCampos and ends with Fechar. They all write into the same generator, so the
 * order of the calls is the order of the text.
 */
#include "sat/integrator/KvVFPeW.h"

#include "dfe/xml/dfeGerador.h"
#include "sat/integrator/KvIntegradorComando.h"
#include "sat/integrator/KvVFPe.h"

#include <vector>

namespace kalvo {

namespace {

// One row of a writer's table: the parameter's name as written out, its format and its value. nome
// is a bare pointer, which suits the string literals used here because they last for the whole
// run.
struct Campo {
    const char* nome;
    TKvTipoCampo tipo;
    TKvValor valor;
};

constexpr auto Texto = TKvTipoCampo::tcStr;
constexpr auto Inteiro = TKvTipoCampo::tcInt;
constexpr auto DuasCasas = TKvTipoCampo::tcDe2;
constexpr auto Booleano = TKvTipoCampo::tcBoolStr;

// Writes the rows in table order and puts both Parametros tags around them itself.
void GerarCampos(TGerador& g, const std::vector<Campo>& campos)
{
    TParametro p(g);
    g.wGrupo(QStringLiteral("Parametros"));
    for (const Campo& c : campos)
        p.GerarParametro(QString::fromLatin1(c.nome), c.valor, c.tipo);
    g.wGrupo(QStringLiteral("/Parametros"));
}

// The shortest decimal form with a comma and no grouping: 10.5 is "10,5", 12 is "12".
QString DecimalCurtoComVirgula(Currency v)
{
    QString t = v.ToStringPonto(Currency::Casas);
    // Only a text with a point is trimmed: 10.50 becomes 10.5 and 12.00 becomes 12, while the
    // zeros of a plain 100 belong to the number and must stay.
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
    }
    return t.replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace

void TConstrutor::GerarConstructor(const QString& Nome, const QString& Valor)
{
    gerador_.wGrupo(QStringLiteral("Construtor"));
    gerador_.wGrupo(QStringLiteral("Parametros"));
    TParametro(gerador_).GerarParametro(Nome, Valor);
    gerador_.wGrupo(QStringLiteral("/Parametros"));
    gerador_.wGrupo(QStringLiteral("/Construtor"));
}

TVFPeW::TVFPeW() : gerador_(std::make_unique<TGerador>()) {}
TVFPeW::~TVFPeW() = default;

TGeradorOpcoes& TVFPeW::Opcoes()
{
    return gerador_->Opcoes;
}

QString TVFPeW::Xml() const
{
    return gerador_->ArquivoFormatoXML;
}

bool TVFPeW::GerarXml()
{
    // Text, alerts and nesting level start empty, so a second call builds the command afresh
    // instead of adding to the first, and the result speaks for this run alone.
    gerador_->ArquivoFormatoXML.clear();
    gerador_->ListaDeAlertas.clear();
    gerador_->TagNivel.clear();
    GerarCorpo();
    return gerador_->ListaDeAlertas.isEmpty();
}

void TVFPeW::Abrir(int identificador, const QString& metodo, const QString& chave)
{
    TMetodo m(*gerador_);
    // The Construtor block has to come between the method's opening and the parameters, so
    // Parametros is left for GerarCampos to open.
    m.AdicionarParametros = false;
    m.GerarMetodo(identificador, QStringLiteral("VFP-e"), metodo);
    TConstrutor(*gerador_).GerarConstructor(QStringLiteral("chaveAcessoValidador"), chave);
}

void TVFPeW::Fechar()
{
    TMetodo m(*gerador_);
    // Must match the setting in Abrir: GerarCampos has already closed Parametros by now.
    m.AdicionarParametros = false;
    m.FinalizarMetodo();
}

void TEnviarPagamentoW::GerarCorpo()
{
    Abrir(p_.Identificador, QStringLiteral("EnviarPagamento"), p_.ChaveAcessoValidador);
    // The test environment takes the total in its own form.
    const TKvValor total =
        p_.EhAmbienteDeTeste() ? TKvValor(DecimalCurtoComVirgula(p_.ValorTotalVenda)) : TKvValor(p_.ValorTotalVenda);
    // The total's type follows the same test as its value: the comma form is already text, so it
    // goes out as Texto. A total of 10.5 thus leaves as 10,5 in the test environment.
    // TEnviarPagamentoR still finds SerialPos and Cnpj, since its search ignores case.
    const std::vector<Campo> campos = {
        {"ChaveRequisicao", Texto, p_.ChaveRequisicao},
        {"Estabelecimento", Texto, p_.Estabelecimento},
        {"SerialPos", Texto, p_.SerialPOS},
        {"Cnpj", Texto, p_.CNPJ},
        {"IcmsBase", DuasCasas, p_.IcmsBase},
        {"ValorTotalVenda", p_.EhAmbienteDeTeste() ? Texto : DuasCasas, total},
        {"HabilitarMultiplosPagamentos", Booleano, p_.HabilitarMultiplosPagamentos},
        {"HabilitarControleAntiFraude", Booleano, p_.HabilitarControleAntiFraude},
        {"CodigoMoeda", Texto, p_.CodigoMoeda},
        {"EmitirCupomNFCE", Booleano, p_.EmitirCupomNFCE},
        {"OrigemPagamento", Texto, p_.OrigemPagamento},
    };
    GerarCampos(Gerador(), campos);
    Fechar();
}

void TStatusPagamentoW::GerarCorpo()
{
    Abrir(p_.Identificador, QStringLiteral("EnviarStatusPagamento"), p_.ChaveAcessoValidador);
    const std::vector<Campo> campos = {
        {"CodigoAutorizacao", Texto, p_.CodigoAutorizacao},
        {"Bin", Texto, p_.Bin},
        {"DonoCartao", Texto, p_.DonoCartao},
        {"DataExpiracao", Texto, p_.DataExpiracao},
        {"InstituicaoFinanceira", Texto, p_.InstituicaoFinanceira},
        {"Parcelas", Inteiro, p_.Parcelas},
        {"CodigoPagamento", Texto, p_.CodigoPagamento},
        {"ValorPagamento", DuasCasas, p_.ValorPagamento},
        {"idFila", Inteiro, p_.IDFila},
        {"Tipo", Texto, p_.Tipo},
        {"UltimosQuatroDigitos", Inteiro, p_.UltimosQuatroDigitos},
    };
    GerarCampos(Gerador(), campos);
    Fechar();
}

void TVerificarStatusValidadorW::GerarCorpo()
{
    Abrir(p_.Identificador, QStringLiteral("VerificarStatusValidador"), p_.ChaveAcessoValidador);
    // The same document is cnpj here, Cnpj in EnviarPagamento and CNPJ in RespostaFiscal. Keep
    // each spelling, since the name is handed to the generator as it stands.
    const std::vector<Campo> campos = {
        {"idFila", Inteiro, p_.IDFila},
        {"cnpj", Texto, p_.CNPJ},
    };
    GerarCampos(Gerador(), campos);
    Fechar();
}

void TRespostaFiscalW::GerarCorpo()
{
    Abrir(p_.Identificador, QStringLiteral("RespostaFiscal"), p_.ChaveAcessoValidador);
    // ChaveAcesso is a field apart from the validator's key, which Abrir has already put in the
    // constructor block.
    const std::vector<Campo> campos = {
        {"idFila", Inteiro, p_.IDFila},
        {"ChaveAcesso", Texto, p_.ChaveAcesso},
        {"Nsu", Texto, p_.Nsu},
        {"NumerodeAprovacao", Texto, p_.NumerodeAprovacao},
        {"Bandeira", Texto, p_.Bandeira},
        {"Adquirente", Texto, p_.Adquirente},
        {"CNPJ", Texto, p_.CNPJ},
        {"ImpressaoFiscal", Texto, p_.ImpressaoFiscal},
        {"NumeroDocumento", Texto, p_.NumeroDocumento},
    };
    GerarCampos(Gerador(), campos);
    Fechar();
}

} // namespace kalvo
