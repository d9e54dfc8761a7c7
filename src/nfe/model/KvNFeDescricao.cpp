/*
 * Turns enumeration values and numeric or text codes into Portuguese display wording. A lookup
 * goes one of two ways: Procurar compares the value held in each row, while Numerado uses the
 * received number as a position in a list. Both give nullptr on a miss, and TextoOu then builds
 * the QString, either from the UTF-8 literal found or from the caller's fallback. Freight has its
 * own loop, because its rows carry two texts and the layout version chooses between them. The
 * tables are constant and no call leaves state behind, so the functions can be called in any
 * order.
 */
#include "nfe/model/KvNFeDescricao.h"

#include "dfe/codes/TabelaCodigos.h"

namespace kalvo::nfe {

namespace {

// K is an enumeration in most tables, but int for kRestricoes and char16_t for kCondicoesVIN.
// Procurar only needs `valor` to be comparable with the key it is given.
template <typename K>
struct LinhaTexto {
    K valor;
    const char* texto;
};

// The two texts replace the single `texto` member, so Procurar cannot read these rows.
struct LinhaFrete {
    TModalidadeFrete valor;
    const char* ate310;
    const char* em400;
};

KALVO_TABELA(kTiposPagamento, LinhaTexto<TTipoPagamento>, TTipoPagamento,
    {fpDinheiro, "Dinheiro"}, {fpCheque, "Cheque"}, {fpCartaoCredito, "Cartão de Crédito"},
    {fpCartaoDebito, "Cartão de Débito"}, {fpCreditoLoja, "Cartão da Loja (Private Label)"},
    {fpValeAlimentacao, "Vale Alimentação"}, {fpValeRefeicao, "Vale Refeição"},
    {fpValePresente, "Vale Presente"}, {fpValeCombustivel, "Vale Combustível"},
    {fpDuplicataMercantil, "Duplicata Mercantil"}, {fpBoletoBancario, "Boleto Bancário"},
    {fpDepositoBancario, "Deposito Bancário"}, {fpPagamentoInstantaneo, "PIX - Dinâmico"},
    {fpTransfBancario, "Transferência Bancária"}, {fpProgramaFidelidade, "Programa Fidelidade"},
    {fpSemPagamento, "Sem Pagamento"}, {fpRegimeEspecial, "Regime Especial NFF"},
    {fpOutro, "Outro"}, {fpPagamentoInstantaneoEstatico, "PIX - Estático"},
    {fpCreditoEmLojaPorDevolucao, "Crédito em Loja"},
    {fpFalhaHardware, "Falha de hardware do sistema emissor"},
    {fpPagamentoPosterior, "Pagamento Posterior"},
    {fpPagInstantaneoPIXAutomatico, "PIX - Automatico"}, {fpTEFBookTransfer, "TEF - Book Transfer"});

KALVO_TABELA(kBandeiras, LinhaTexto<TBandeiraCartao>, TBandeiraCartao,
    {bcVisa, "Visa"}, {bcMasterCard, "MasterCard"}, {bcAmericanExpress, "AmericanExpress"},
    {bcSorocred, "Sorocred"}, {bcDinersClub, "Diners Club"}, {bcElo, "Elo"},
    {bcHipercard, "Hipercard"}, {bcAura, "Aura"}, {bcCabal, "Cabal"}, {bcAlelo, "Alelo"},
    {bcBanesCard, "BanesCard"}, {bcCalCard, "CalCard"}, {bcCredz, "Credz"},
    {bcDiscover, "Discover"}, {bcGoodCard, "GoodCard"}, {bcGreenCard, "GreenCard"},
    {bcHiper, "Hiper"}, {bcJcB, "JcB"}, {bcMais, "Mais"}, {bcMaxVan, "MaxVan"},
    {bcPolicard, "Policard"}, {bcRedeCompras, "RedeCompras"}, {bcSodexo, "Sodexo"},
    {bcValeCard, "ValeCard"}, {bcVerocheque, "Verocheque"}, {bcVR, "VR"}, {bcTicket, "Ticket"},
    {bcOutros, "Outros"});

KALVO_TABELA(kIndicadoresProcesso, LinhaTexto<TIndicadorProcesso>, TIndicadorProcesso,
    {ipSEFAZ, "SEFAZ"}, {ipJusticaFederal, "JUSTIÇA FEDERAL"},
    {ipJusticaEstadual, "JUSTIÇA ESTADUAL"}, {ipSecexRFB, "SECEX / RFB"}, {ipCONFAZ, "CONFAZ"},
    {ipOutros, "OUTROS"});

// Only the first two rows differ between the columns. The leading digit is part of each literal
// and is not derived from the enumeration, so both texts of a row must be edited together.
KALVO_TABELA(kFretes, LinhaFrete, TModalidadeFrete,
    {mfContaEmitente, "0 - EMITENTE", "0 - REMETENTE"},
    {mfContaDestinatario, "1 - DEST/REM", "1 - DESTINATARIO"},
    {mfContaTerceiros, "2 - TERCEIROS", "2 - TERCEIROS"},
    {mfProprioRemetente, "3 - PROP/REMT", "3 - PROP/REMT"},
    {mfProprioDestinatario, "4 - PROP/DEST", "4 - PROP/DEST"},
    {mfSemFrete, "9 - SEM FRETE", "9 - SEM FRETE"});

KALVO_TABELA(kCondicoesVeiculo, LinhaTexto<TCondicaoVeiculo>, TCondicaoVeiculo,
    {cvAcabado, "1-ACABADO"}, {cvInacabado, "2-INACABADO"}, {cvSemiAcabado, "3-SEMI-ACABADO"});

KALVO_TABELA(kOperacoesVeiculo, LinhaTexto<TTipoOperacao>, TTipoOperacao,
    {toVendaConcessionaria, "1-VENDA CONCESSIONÁRIA"}, {toFaturamentoDireto, "2-FAT. DIRETO CONS. FINAL"},
    {toVendaDireta, "3-VENDA DIRETA"}, {toOutros, "0-OUTROS"});

KALVO_TABELA(kTiposArma, LinhaTexto<TTipoArma>, TTipoArma,
    {taUsoPermitido, "0-USO PERMITIDO"}, {taUsoRestrito, "1-USO RESTRITO"});

// The codes jump from 4 to 9, so this table is searched by value and not by position. Code 5 has
// no row and comes out as "5NÃO DEFINIDO".
constexpr LinhaTexto<int> kRestricoes[] = {
    {0, "0-NÃO HÁ"}, {1, "1-ALIENAÇÃO FIDUCIÁRIA"}, {2, "2-RESERVA DE DOMICÍLIO"},
    {3, "3-RESERVA DE DOMÍNIO"}, {4, "4-PENHOR DE VEÍCULOS"}, {9, "9-OUTRAS"},
};

// The keys are UTF-16 units so that they compare directly with QChar::unicode().
constexpr LinhaTexto<char16_t> kCondicoesVIN[] = {{u'R', "R-REMARCADO"}, {u'N', "N-NORMAL"}};

// The lists below are numbered from 1 in order.
constexpr const char* kCores[] = {
    "01-AMARELO", "02-AZUL", "03-BEGE", "04-BRANCA", "05-CINZA", "06-DOURADA", "07-GRENÁ",
    "08-LARANJA", "09-MARROM", "10-PRATA", "11-PRETA", "12-ROSA", "13-ROXA", "14-VERDE",
    "15-VERMELHA", "16-FANTASIA",
};

// The position decides the match and the number inside the text is not read: inserting or removing
// an entry in the middle shifts all later codes. New entries belong at the end.
constexpr const char* kEspecies[] = {
    "01-PASSAGEIRO", "02-CARGA", "03-MISTO", "04-CORRIDA", "05-TRAÇÃO", "06-ESPECIAL",
    "07-COLEÇÃO",
};

constexpr const char* kTiposVeiculo[] = {
    "01-BICICLETA", "02-CICLOMOTOR", "03-MOTONETA", "04-MOTOCICLETA", "05-TRICICLO",
    "06-AUTOMÓVEL", "07-MICROONIBUS", "08-ONIBUS", "09-BONDE", "10-REBOQUE", "11-SEMI-REBOQUE",
    "12-CHARRETE", "13-CAMIONETA", "14-CAMINHÃO", "15-CARROÇA", "16-CARRO DE MÃO",
    "17-CAMINHÃO TRATOR", "18-TRATOR DE RODAS", "19-TRATOR DE ESTEIRAS", "20-TRATOR MISTO",
    "21-QUADRICICLO", "22-CHASSI/PLATAFORMA", "23-CAMINHONETE", "24-SIDE-CAR", "25-UTILITÁRIO",
    "26-MOTOR-CASA",
};

constexpr const char* kCombustiveis[] = {
    "01-ÁLCOOL", "02-GASOLINA", "03-DIESEL", "04-GASOGÊNIO", "05-GÁS METANO",
    "06-ELETRICO/F INTERNA", "07-ELETRICO/F EXTERNA", "08-GASOLINA/GNC", "09-ÁLCOOL/GNC",
    "10-DIESEL / GNC", "11-VIDE CAMPO OBSERVAÇÃO", "12-ÁLCOOL/GNV", "13-GASOLINA/GNV",
    "14-DIESEL/GNV", "15-GÁS NATURAL VEICULAR", "16-ÁLCOOL/GASOLINA", "17-GASOLINA/ÁLCOOL/GNV",
    "18-GASOLINA/ELÉTRICO", "19-GASOLINA/ÁLCOOL/ELÉTRICO", "20-GÁS/NATURAL/LIQUEFEITO",
    "21-DIESEL/ELÉTRICO", "22-HÍBRIDO", "23-HÍBRIDO PLUG-IN", "24-ELÉTRICO",
    "25-CÉLULA COMBUSTÍVEL", "26-HÍBRIDO/GÁS NATURAL VEICULAR", "27-ETANOL/ELÉTRICO",
};

// The fallbacks exist in two genders to agree with the field described. Callers put the received
// code in front, except DescricaoVINVeiculo, which passes the word alone.
const QString kNaoDefinido = QStringLiteral("NÃO DEFINIDO");
const QString kNaoDefinida = QStringLiteral("NÃO DEFINIDA");

// The text of the row holding `valor`, or nullptr.
template <typename Tabela, typename K>
const char* Procurar(const Tabela& tabela, K valor)
{
    // A linear search where the first equal row wins. The pointer returned refers to a string
    // literal, so it stays valid for the whole run and nobody frees it.
    for (const auto& linha : tabela)
        if (linha.valor == valor)
            return linha.texto;
    return nullptr;
}

// Taking the list as an array reference lets the compiler supply N, so the upper bound follows the
// list when entries are added.
template <std::size_t N>
const char* Numerado(const char* const (&lista)[N], int numero)
{
    // The lower bound keeps 0, which is also what unreadable text becomes, from indexing before
    // the list. With the 16 colours, 1 reads lista[0], 16 reads lista[15], and 0 or 17 gives
    // nullptr.
    return numero >= 1 && static_cast<std::size_t>(numero) <= N ? lista[numero - 1] : nullptr;
}

// `senao` is built by the caller even when the text is found; when it is omitted, a miss gives an
// empty QString.
QString TextoOu(const char* texto, const QString& senao = QString())
{
    return texto ? QString::fromUtf8(texto) : senao;
}

// Codes kept as text are read as whole numbers; anything else counts as 0.
int ComoNumero(const QString& codigo)
{
    // Base 10 is the default, so a leading zero does not mean octal: "08" gives 8. A failed
    // conversion gives 0, which Numerado rejects, so bad text ends in the caller's fallback.
    return codigo.toInt();
}

} // namespace

QString TipoPagamentoParaDescricao(TTipoPagamento tipo, const QString& descricaoPagamento)
{
    // This test must come before the table, because fpOutro has a row too: with an empty
    // description the result is "Outro". A description sent with another payment type is ignored.
    if (tipo == TTipoPagamento::fpOutro && !descricaoPagamento.isEmpty())
        return descricaoPagamento;
    return TextoOu(Procurar(kTiposPagamento, tipo));
}

QString BandeiraCartaoParaDescricao(TBandeiraCartao bandeira)
{
    return TextoOu(Procurar(kBandeiras, bandeira));
}

QString IndicadorProcessoParaDescricao(TIndicadorProcesso indicador)
{
    return TextoOu(Procurar(kIndicadoresProcesso, indicador));
}

QString ModalidadeFreteParaDescricao(TModalidadeFrete modalidade, TVersaoDF versao)
{
    // Every version other than ve400 takes the older wording: mfContaEmitente gives "0 -
    // REMETENTE" for ve400 and "0 - EMITENTE" otherwise.
    for (const LinhaFrete& linha : kFretes)
        if (linha.valor == modalidade)
            return QString::fromUtf8(versao == TVersaoDF::ve400 ? linha.em400 : linha.ate310);
    return QString();
}

QString DescricaoRestricaoVeiculo(int tpRest)
{
    return TextoOu(Procurar(kRestricoes, tpRest), QString::number(tpRest) + kNaoDefinido);
}

QString DescricaoCorVeiculo(const QString& cCorDENATRAN)
{
    // The fallback keeps the text as received, not the number read from it: "017" gives "017NÃO
    // DEFINIDA".
    return TextoOu(Numerado(kCores, ComoNumero(cCorDENATRAN)), cCorDENATRAN + kNaoDefinida);
}

QString DescricaoCondicaoVeiculo(TCondicaoVeiculo condVeic)
{
    return TextoOu(Procurar(kCondicoesVeiculo, condVeic));
}

QString DescricaoVINVeiculo(const QString& vin)
{
    // The size test protects at(0) from an empty text and also refuses longer ones, so "RN" is not
    // taken for "R".
    const char* texto = vin.size() == 1 ? Procurar(kCondicoesVIN, vin.at(0).unicode()) : nullptr;
    return TextoOu(texto, kNaoDefinida);
}

QString DescricaoEspecieVeiculo(int espVeic)
{
    return TextoOu(Numerado(kEspecies, espVeic), QString::number(espVeic) + kNaoDefinida);
}

QString DescricaoTipoVeiculo(int tpVeic)
{
    return TextoOu(Numerado(kTiposVeiculo, tpVeic), QString::number(tpVeic) + kNaoDefinido);
}

QString DescricaoCombustivelVeiculo(const QString& tpComb)
{
    // "16" gives "16-ÁLCOOL/GASOLINA", "28" lies past the 27 entries and gives "28NÃO DEFINIDO",
    // and an empty code gives just "NÃO DEFINIDO".
    return TextoOu(Numerado(kCombustiveis, ComoNumero(tpComb)), tpComb + kNaoDefinido);
}

QString DescricaoTipoOperacaoVeiculo(TTipoOperacao tpOp)
{
    return TextoOu(Procurar(kOperacoesVeiculo, tpOp));
}

QString DescricaoTipoArma(TTipoArma tpArma)
{
    return TextoOu(Procurar(kTiposArma, tpArma));
}

} // namespace kalvo::nfe
