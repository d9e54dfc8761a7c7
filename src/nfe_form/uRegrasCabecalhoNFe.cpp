// The NF-e header's pick lists and rules, as tables read by one routine each.

#include "nfe_form/uRegrasCabecalhoNFe.h"

namespace kalvo {

namespace {

// The codes are plain ASCII and stay text, so a reader compares strings, not numbers. The texts
// hold accented letters, so they must be decoded in the source's encoding.
const TOpcaoListaNFe kFinalidades[] = {{"0", "NORMAL"}, {"1", "COMPLEMENTAR"}, {"2", "AJUSTE"}, {"3", "DEVOLUÇÃO"}};
const TOpcaoListaNFe kMovimentos[] = {{"E", "ENTRADA"}, {"S", "SAÍDA"}};
const TOpcaoListaNFe kFormas[] = {{"0", "À VISTA"}, {"1", "À PRAZO"}, {"2", "OUTRAS"}, {"3", "NENHUM"}};
const TOpcaoListaNFe kMeios[] = {
    {"0", "DINHEIRO"},          {"1", "CHEQUE"},           {"2", "CARTÃO CREDITO"},     {"3", "CARTÃO DEBITO"},
    {"4", "CREDITO LOJA"},      {"5", "VALE ALIMENTAÇÃO"}, {"6", "VALE REFEIÇÃO"},      {"7", "VALE PRESENTE"},
    {"8", "VALE COMBUSTÍVEL"},  {"9", "DUPLICATA MERCANTIL"}, {"10", "BOLETO BANCÁRIO"}, {"11", "DEPOSITO BANCÁRIO"},
    {"12", "PIX"},              {"13", "TRANSF. BANCÁRIO"}, {"14", "PROGRAMA FIDELIDADE"}, {"15", "SEM PAGAMENTO"},
    {"16", "REGIME ESPECIAL"},  {"17", "OUTRO"},
};
const TOpcaoListaNFe kFretes[] = {
    {"0", "EMITENTE"}, {"1", "DESTINÁRIO"}, {"2", "TERCEIRO"}, {"3", "REMETENTE"}, {"5", "SEM FRETE"}};
const TOpcaoListaNFe kIntegracoes[] = {
    {"1", "Pagamento integrado com o sistema de automação da empresa"},
    {"2", "Pagamento não integrado com o sistema de automação da empresa"},
};
const TOpcaoListaNFe kBandeiras[] = {{"0", "Visa"},   {"1", "Mastercard"}, {"2", "American Express"}, {"3", "Sorocred"},
                                     {"4", "Diners Club"}, {"5", "Elo"},   {"6", "Hipercard"},        {"7", "Aura"},
                                     {"8", "Cabal"},  {"9", "Outros"}};

// Columns follow TSituacaoNFe: code, pastilha, virtual_ and colour. The two texts match in each
// row except "6", which reads "DENEGADA" in one and "USO DENEGADO" in the other, so neither can
// stand in for the other.
const TSituacaoNFe kSituacoes[] = {
    {"1", "ABERTA", "ABERTA", "#0D6EFD"},           {"2", "TRANSMITIDA", "TRANSMITIDA", "#198754"},
    {"3", "CANCELADA", "CANCELADA", "#DC3545"},     {"4", "DUPLICIDADE", "DUPLICIDADE", "#B98900"},
    {"5", "INUTILIZADA", "INUTILIZADA", "#6C757D"}, {"6", "DENEGADA", "USO DENEGADO", "#DC3545"},
    {"7", "CONTINGÊNCIA", "CONTINGÊNCIA", "#B98900"},
};

} // namespace

// Each of these spans points at a constant table of this file, so it stays valid for the whole run
// and the caller neither copies nor frees anything.
std::span<const TOpcaoListaNFe> ListaFinalidades() { return kFinalidades; }
std::span<const TOpcaoListaNFe> ListaMovimentos() { return kMovimentos; }
std::span<const TOpcaoListaNFe> ListaFormasPagamento() { return kFormas; }
std::span<const TOpcaoListaNFe> ListaMeiosPagamento() { return kMeios; }
std::span<const TOpcaoListaNFe> ListaFretes() { return kFretes; }
std::span<const TOpcaoListaNFe> ListaIntegracoes() { return kIntegracoes; }
std::span<const TOpcaoListaNFe> ListaBandeiras() { return kBandeiras; }

// Finds the row by its trimmed code. The result holds pointers to string literals, so copying it
// is cheap and they do not expire.
TSituacaoNFe SituacaoDaNota(const QString& situacao)
{
    const QString s = situacao.trimmed();
    for (const auto& linha : kSituacoes)
        if (s == QLatin1String(linha.codigo))
            return linha;
    return {"", "--", "--", "#0D6EFD"};
}

// Starts with everything off and returns that while the editor is busy or no note is open. Gravar
// and the ready state exclude each other: an editable note with changes to save offers Gravar, and
// only once saved does it offer Transmitir and Espelho.
TBotoesNFe BotoesDaNota(const QString& situacao, bool precisaGravar, bool ocupado, bool aberta)
{
    TBotoesNFe b;
    if (ocupado || !aberta)
        return b;
    const QString s = situacao.trimmed();
    const bool editavel = s == QLatin1String("1") || s == QLatin1String("4");
    const bool pronta = editavel && !precisaGravar;
    b.Gravar = editavel && precisaGravar;
    // Only "1" may import; "4" is editable but is left out here.
    b.Importar = s == QLatin1String("1");
    // "7" may be sent whatever precisaGravar says, while "1" and "4" must be saved first.
    b.Transmitir = pronta || s == QLatin1String("7");
    b.Espelho = pronta || s == QLatin1String("2") || s == QLatin1String("7");
    b.Imprimir = s == QLatin1String("2") || s == QLatin1String("7");
    return b;
}

// Counts what is left after the punctuation goes, without checking that it is digits:
// "123.456.789-09" leaves 11 characters and gives true, a 14-character CNPJ gives false.
bool DocumentoDeConsumidor(const QString& documento)
{
    QString d = documento;
    for (QChar c : {u' ', u'(', u')', u',', u'-', u'.', u'/'})
        d.remove(c);
    return d.size() == 11;
}

// Works on a copy of the note's values and returns it, so the caller decides when to write them
// back. An entry keeps its CFOP, but the final consumer test still applies to it.
TRegraClienteNFe RegraDoCliente(const TRegraClienteNFe& nota, const QString& ufCliente, const QString& ufEmpresa,
                                const QString& documentoCliente)
{
    TRegraClienteNFe r = nota;
    const bool mesmoEstado = ufCliente.trimmed().compare(ufEmpresa.trimmed(), Qt::CaseInsensitive) == 0;
    const QString cfop = QString::number(r.CFOP);
    const QString mov = r.Movimento.trimmed();
    if (mov == QLatin1String("S")) {
        // An exit is corrected only towards the company's own state: 6102 becomes 5102, while 5405
        // stays because it already starts with 5. For a client of another state the CFOP is left
        // as chosen.
        if (mesmoEstado && !cfop.startsWith(u'5'))
            r.CFOP = 5102;
    } else if (mov.isEmpty()) {
        // the interstate natureza only for a client of another state
        if (mesmoEstado) {
            if (!cfop.startsWith(u'5'))
                r.CFOP = 5102;
        } else if (!cfop.startsWith(u'6')) {
            r.CFOP = 6102;
        }
        r.Movimento = QStringLiteral("S");
    }
    // Only ever sets "S"; a longer document keeps the value the note already had.
    if (DocumentoDeConsumidor(documentoCliente))
        r.ConsumidorFinal = QStringLiteral("S");
    return r;
}

bool AtualizarEstoqueNaAbertura(const QString& baixarEstoqueNFe, const QString& geraFiES, qint64 fkVenda)
{
    return baixarEstoqueNFe.trimmed() == QLatin1String("S") && geraFiES.trimmed() != QLatin1String("S") && fkVenda <= 0;
}

bool ListaTemNatureza(const std::vector<TNaturezaNFe>& lista, int codigo)
{
    for (const auto& n : lista)
        if (n.Codigo == codigo)
            return true;
    return false;
}

// Codes 5102 and 6102 with 5405 inserted give position 1. An equal code goes after the existing
// one, since duplicates are not refused here; ListaTemNatureza is the test to make first.
int InserirNaturezaEmOrdem(std::vector<TNaturezaNFe>& lista, int codigo, const QString& descricao)
{
    size_t i = 0;
    while (i < lista.size() && lista[i].Codigo <= codigo)
        ++i;
    lista.insert(lista.begin() + long(i), {codigo, QString::number(codigo) + QStringLiteral(" - ") + descricao.trimmed()});
    return int(i);
}

} // namespace kalvo
