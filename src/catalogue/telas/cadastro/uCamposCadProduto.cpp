/*
 * Describes the product form as data: each constant is a card, made of rows whose cells tie a
 * caption to a database column, with a width and a length limit. Small builder functions make the
 * usual cells, and direct initializers serve those that need a hint, a height or a caption on a
 * place. Nothing is drawn or read here; column names and place names are the only links to the
 * record and to the card's own widgets. The check box options are kept in a shape of their own,
 * and LinhasDasOpcoes turns a group into the same kind of rows.
 */
#include "catalogue/telas/cadastro/uCamposCadProduto.h"

namespace kalvo::campos_produto {

namespace {

using T = TTipoCampoForm;

// The rows of the cards, four columns each; a "+" or a magnifier is a place its card fills.
TCampoForm Edit(const char* rotulo, const char* coluna, int largura = 1, int maximo = 0)
{
    // The values are positional and follow the member order of TCampoForm, so a member inserted
    // there shifts them. Number fields in the cards mostly leave the limit at 0.
    return {T::Texto, rotulo, coluna, largura, maximo};
}
// A name is needed where several lists share one column, as in kClassificacao; elsewhere it stays
// null.
TCampoForm Lista(const char* rotulo, const char* coluna, int largura = 1, const char* nome = nullptr)
{
    return {T::Lista, rotulo, coluna, largura, 0, nome};
}
TCampoForm Lugar(const char* nome, int largura = 1)
{
    // A place has no column and so ties to nothing in the record; the name is all its card has to
    // find it by. Designated initializers skip the unused caption and column.
    return {.tipo = T::Lugar, .largura = largura, .nome = nome};
}
// A "+" on the title row, over the last column of the list before it.
TCampoForm MaisNoTitulo(const char* nome)
{
    // Width 0 keeps the button out of the column count: the brand and group row adds up to 2 + 0 +
    // 2 + 0 = 4.
    return {.tipo = T::Lugar, .largura = 0, .nome = nome, .noTitulo = true};
}
// Blanks push a later cell to the right: three of them put a place in the fourth column. It is
// defined above the vectors that copy it because objects in one source file are initialised in the
// order written.
const TCampoForm kVazio{T::Vazio};

} // namespace

// The extern declaration in the header gives this const external linkage; without it the vector
// would be private to this source file and the form would not link. Widths add up to four in a
// full row, such as 2 + 1 + 1 for type, bar code and search button. btnNovaUnidade stands after
// three blanks, which puts it right under the unit list. The photo in the last row is three high
// and has no title.
const std::vector<TLinhaForm> kGeral = {
    {{T::Texto, "Descrição", "DESCRICAO", 4, 100, nullptr, "Para Cadastrar Vale Presente use: *GIFT-CARD*"}},
    {Lista("Tipo de Produto", "TIPO", 2), Edit("Código de Barras", "CODBARRA", 1, 13), Lugar("btnCons")},
    {Edit("Cód. Barras (Caixa)", "COD_BARRA_ATACADO", 1, 13), Edit("Referência", "REFERENCIA", 1, 20),
     Edit("Tamanho/Medida", "MEDIDAS", 1, 70), Edit("Cor", "COR", 1, 70)},
    // Brand and group names are long: each list takes two columns, its "+" on the title's row.
    {Lista("Marca", "FK_MARCA", 2), MaisNoTitulo("btnNovaMarca"), Lista("Grupo", "GRUPO", 2),
     MaisNoTitulo("btnNovoGrupo")},
    {Lista("Último fornecedor", "ULTFORN"), Lugar("btnNovoFornecedor"), Lista("Ordem Touch", "ORDEM_TOUCH"),
     Lista("Unidade", "UNIDADE")},
    {kVazio, kVazio, kVazio, Lugar("btnNovaUnidade")},
    {Edit("R$ Compra", "PR_CUSTO"), Edit("% Custos", "PERC_CUSTO"), Edit("R$ Custo", "PR_CUSTO2"),
     Edit("% Lucro", "MARGEM")},
    {Edit("R$ Venda", "PR_VENDA"), Edit("Est. inicial", "ESTOQUE_INICIAL"), Edit("Est. mínimo", "QTD_MIN"),
     {T::Texto, "Est. atual", "QTD_ATUAL", 1, 0, nullptr, "Editavel Somente por lançamento", true}},
    {Edit("Comissão %", "COMISSAO"), Edit("Peso líq.", "PESO_L"), Edit("Peso bruto", "PESO_B"),
     {.tipo = T::Lugar, .nome = "foto", .altura = 3, .noTitulo = true}},
};

// The list takes three columns and leaves the fourth for its button.
const std::vector<TLinhaForm> kMedicamento = {
    {Lista("Princípio ativo", "FK_PRINCIPIO_ATIVO", 3), Lugar("btnNovoPrincipio")},
};
const std::vector<TLinhaForm> kEstoqueEAplicacao = {
    {Edit("Localização no estoque", "LOCALIZACAO", 2, 40)},
    {{T::Memo, "Aplicação e detalhes", "APLICACAO", 4}},
};

// The NCM description is a captioned place rather than a field: it has no column, so its text is
// not stored through this form. Designated initializers have to keep the member order of
// TCampoForm.
const std::vector<TLinhaForm> kEnquadramento = {
    {Edit("NCM", "NCM", 1, 8), Lugar("btnncm"), Edit("CEST", "CEST", 1, 7), Edit("Origem", "ORIGEM", 1, 1)},
    {Edit("Cód. benefício fiscal", "COD_BENEFICIO", 1, 10),
     {.tipo = T::Lugar, .rotulo = "Descrição oficial do NCM (só leitura)", .largura = 3, .nome = "edtDescricaoNCM"}},
};
// The three blanks set tabelaIcms under "% Diferido". The same place name returns in kIpi and
// kVigencia, so the name alone does not tell which card a place belongs to.
const std::vector<TLinhaForm> kIcmsDentro = {
    {Edit("CFOP", "CFOP", 1, 4), Edit("CST ICMS", "CSTICMS", 1, 3), Lista("CSOSN", "CSOSN"), Edit("% ICMS", "ALIQ_ICM")},
    {Edit("% Redução base", "REDUCAO_BASE"), Edit("% MVA", "MVA"), Edit("% FCP", "FCP"),
     Edit("% Diferido", "ICMS_DIFERIDO")},
    {kVazio, kVazio, kVazio, Lugar("tabelaIcms")},
};
// Repeats the first row of kIcmsDentro over columns of their own, so values typed in one card do
// not overwrite the other's.
const std::vector<TLinhaForm> kIcmsFora = {
    {Edit("CFOP externo", "CFOP_EXTERNO", 1, 4), Edit("CST externo", "CST_EXTERNO", 1, 3),
     Lista("CSOSN externo", "CSOSN_EXTERNO"), Edit("% ICMS externo", "ALIQ_ICMS_EXTERNO")},
};
const std::vector<TLinhaForm> kDesoneracao = {
    {Lista("Motivo", "MOTIVO_DESONERACAO", 2), Edit("% Desoneração", "ALIQ_DESON"),
     {T::Marca, "Deduz do total", "DEDUZ_DESONERACAO"}},
};
// The help place is two columns wide and fills the second row: 1 + 1 + 2 = 4.
const std::vector<TLinhaForm> kPisCofins = {
    {Lista("CST de entrada", "CSTE"), Lista("CST de saída", "CSTS"), Edit("% PIS", "ALIQ_PIS"),
     Edit("% COFINS", "ALIQ_COF")},
    {Edit("Nat. receita PIS", "NAT_REC_PIS", 1, 3), Edit("Nat. receita COFINS", "NAT_REC_COFINS", 1, 3),
     Lugar("btnAjudaNatRec", 2)},
};
const std::vector<TLinhaForm> kIpi = {
    {Lista("CST IPI", "CSTIPI"), Edit("% IPI", "ALIQ_IPI"), Edit("Enquadramento IPI", "COD_ENQ_IPI", 1, 3),
     Lugar("tabelaIcms")},
};
// The NBS limit of 12 leaves room for three characters beyond the nine digits in its caption. In
// the note the text sits in the caption member, and the column is null because nothing is stored.
const std::vector<TLinhaForm> kServico = {
    {Edit("Código LC 116", "COD_SERVICO_LC116", 1, 10), Edit("CNAE do serviço", "CNAE_SERVICO", 1, 10),
     Edit("ISS %", "ALIQ_ISS"), Edit("Garantia O.S (dias)", "GARANTIA_DIAS")},
    {Edit("Unid. do serviço (IPM)", "NFSE_UNIDADE_CODIGO", 1, 1), Edit("NBS (9 dígitos)", "NCM_NBS", 1, 12),
     Edit("Compl. munic.", "COD_TRIB_MUN", 2, 20)},
    {{T::Nota,
      "LC 116 = código do serviço na lista da Lei Complementar 116/2003 (ex.: 14.01 = manutenção de máquinas). "
      "CNAE com 7 dígitos. Alíquota de ISS do seu município.",
      nullptr, 4}},
};
// Three lists show the same column, CCLASSTRIB, as code, name and CST, so they stand for a single
// stored value; their names are what tells them apart. The CST IBS/CBS edit in the second row has
// a column of its own and is separate from that value.
const std::vector<TLinhaForm> kClassificacao = {
    {Lista("cClassTrib", "CCLASSTRIB", 1, "cbClassTrib"), Lista("Nome da classificação", "CCLASSTRIB", 2, "cbNomeClassTrib"),
     Lista("CST IBS/CBS", "CCLASSTRIB", 1, "cbCstClassTrib")},
    {Edit("CST IBS/CBS", "CST_IBS_CBS", 1, 3), Edit("CST IS", "CST_IS", 1, 3), Edit("% IS", "ALIQ_IS")},
};
const std::vector<TLinhaForm> kAliquotasReforma = {
    {Edit("% IBS UF", "ALIQ_IBS_UF"), Edit("% IBS Mun.", "ALIQ_IBS_MUN"), Edit("% CBS", "ALIQ_CBS"),
     Edit("% Redução IBS", "RED_IBS_PERC")},
    {Edit("% Diferimento IBS", "DIF_IBS_PERC"), Edit("% Créd. pres. IBS", "CRED_PRES_IBS_PERC"),
     Edit("% Créd. pres. CBS", "CRED_PRES_CBS_PERC")},
};
const std::vector<TLinhaForm> kVigencia = {
    {Edit("Início", "VIGENCIA_INI"), Edit("Fim", "VIGENCIA_FIM"), Edit("Observação", "OBS_TRIBUT_REFORMA", 2, 500)},
    {kVazio, kVazio, kVazio, Lugar("tabelaIcms")},
};
// The S/N flag is a one-letter text field here, not a check box. The last two rows keep the same
// order, IBS UF, IBS Mun. and CBS, so each percentage stands under its ad rem amount.
const std::vector<TLinhaForm> kMonofasico = {
    {Edit("Monofásico (S/N)", "IND_MONOFASICO_IBSCBS", 1, 1), Edit("CST monofásico", "CST_IBSCBS_MONO", 1, 3),
     Edit("Qtd. base mono", "QTD_BC_MONO")},
    {Edit("Ad rem IBS UF", "AD_REM_IBS_UF"), Edit("Ad rem IBS Mun.", "AD_REM_IBS_MUN"), Edit("Ad rem CBS", "AD_REM_CBS")},
    {Edit("% Mono IBS UF", "ALIQ_MONOFASICA_IBS_UF"), Edit("% Mono IBS Mun.", "ALIQ_MONOFASICA_IBS_MUN"),
     Edit("% Mono CBS", "ALIQ_MONOFASICA_CBS")},
};
// UNIDADE_TRIBUTAVEL is not the UNIDADE of kGeral: it is typed text of up to six characters, while
// the other is picked from a list.
const std::vector<TLinhaForm> kBemDeCapital = {
    {Edit("Bem de capital (S/N)", "IND_BEM_CAPITAL", 1, 1), Edit("% Red. alíq. IBS", "PERC_RED_ALIQ_IBS"),
     Edit("% Red. alíq. CBS", "PERC_RED_ALIQ_CBS")},
    {Edit("CST IBS devolução", "CST_IBS_DEVOL", 1, 3), Edit("CFOP devolução", "CFOP_DEVOLUCAO", 1, 4),
     Edit("CST IBS exterior", "CST_IBS_EXTERIOR", 1, 3)},
    {Edit("Unid. tributável", "UNIDADE_TRIBUTAVEL", 1, 6), Edit("Fator conversão", "FATOR_CONV_TRIBUTAVEL"),
     Edit("Fundo estabilização", "IND_FUNDO_ESTABILIZACAO", 1, 1)},
};
const std::vector<TLinhaForm> kAtacado = {
    {{T::Nota, "Vendendo esta quantidade ou mais, cada unidade sai por este preço.", nullptr, 4}},
    {Edit("A partir de (qtd)", "QTD_ATACADO"), Edit("Preço unitário", "PRECO_ATACADO")},
};
// An empty end date is a valid state, as the note tells the user. These prices have their own
// columns, apart from PR_VENDA and PRECO_ATACADO.
const std::vector<TLinhaForm> kPromocaoPorPeriodo = {
    {{T::Nota, "Entre as duas datas o produto sai pelo preço de promoção; sem data de fim, vale até ser limpa.",
      nullptr, 4}},
    {Edit("Data de início", "INICIO_PROMOCAO"), Edit("Data do fim", "FIM_PROMOCAO"),
     Edit("Preço varejo", "PRECO_PROMO_VAREJO"), Edit("Preço atacado", "PRECO_PROMO_ATACADO")},
    {Lugar("btnValidadeIndefinida", 2), Lugar("btnLimparPromocao", 2)},
};
// All ten fields, the household measure included, are limited to seven characters.
const std::vector<TLinhaForm> kNutricional = {
    {Edit("Calorias", "CALORIAS", 1, 7), Edit("Proteínas", "PROTEINAS", 1, 7),
     Edit("Carboidratos", "CARBOIDRATOS", 1, 7), Edit("Sódio", "SODIO", 1, 7)},
    {Edit("Gorduras", "GORDURAS", 1, 7), Edit("Gord. saturada", "GORDURA_SAT", 1, 7),
     Edit("Gord. trans", "GORDURA_TRANS", 1, 7), Edit("Fibras", "FIBRAS", 1, 7)},
    {Edit("Porção (g ou ml)", "PORCAO", 1, 7), Edit("Medida caseira", "MEDIDA_CASEIRA", 1, 7)},
};
// PESO_LIQ is a different column from the PESO_L of kGeral, despite the similar name.
const std::vector<TLinhaForm> kCombustivel = {
    {Edit("Código ANP", "ANP", 1, 9), Edit("GLP %", "GLP"), Edit("GNn %", "GNN"), Edit("GNi %", "GNI")},
    {Edit("Valor p/ kg sem ICMS", "PESO_LIQ"), Edit("PBIO (% biodiesel)", "PBIO"),
     Edit("Ad Rem retido antes", "ADREMICMSRET"), Lugar("ajudaAdRem")},
};

// Each entry holds column, title and help, in that order. The first is the stored name and may
// differ from what the user reads, as with EFISCAL shown as "Permite Venda", so renaming a title
// must leave it alone. SERIAL has no help line, which is what asks for the link to serial numbers.
const std::vector<TGrupoOpcoes> kOpcoes = {
    {"Venda e preço",
     {{"ATIVO", "Ativo", "Desmarcado, some das buscas e não vende"},
      {"PRECO_VARIAVEL", "Preço Variavel", "O caixa digita o preço na hora da venda"},
      {"USA_TAB_PRECO", "Usar Tab. Preço", "Libera a aba Preços > Tab. Preço"},
      {"PAGA_COMISSAO", "Paga Comissão", "Conta na comissão de quem vendeu"}}},
    {"O que o produto é",
     {{"SERVICO", "Serviço", "Sem estoque; sai em NFS-e e entra na O.S"},
      {"COMPOSICAO", "Composição", "Kit: a venda baixa os componentes"},
      {"EXPLODIR_NF", "Explodir kit na NF", "A nota sai com os componentes, não o kit"},
      {"GRADE", "Usa grade", "Tamanhos e cores, cada um com seu estoque"},
      {"PRODUTO_PESADO", "Produto pesado (balança)", "Vendido por peso, com etiqueta da balança"}}},
    {"Regras e setores",
     {{"COMBUSTIVEL", "Combustível", "Libera a aba Combustível (ANP e mistura)"},
      {"REMEDIO", "Medicamento", "Princípio ativo e ANVISA em Adicionais"},
      {"FABRICADO", "Fabricado", "Produzido pela loja, pelo Fabricar Produto"},
      {"CONTROLA_LOTE", "Controla lote/validade", "Lotes com validade: sai primeiro o que vence"},
      {"SERIAL", "Controla número de série", nullptr}}},
    {"Canais de venda",
     {{"EFISCAL", "Permite Venda", "Entra em vendas, no caixa e nas notas fiscais"},
      {"RESTAUTANTE", "Mostrar no App", "Aparece no aplicativo de pedidos"},
      {"IMPCOZ", "Pedir na Cozinha", "Ao vender, imprime o pedido na cozinha"},
      {"IMPBAR", "Pedir no Bar", "Ao vender, imprime o pedido no bar"},
      {"INTERNET", "Integrar e-commerce", "Vai para a loja virtual integrada"}}},
};

// Each option gives two rows, so the five of "Regras e setores" become ten. Only pointers to the
// texts are copied, so the texts must outlive the rows, which string literals do.
std::vector<TLinhaForm> LinhasDasOpcoes(const TGrupoOpcoes& g)
{
    std::vector<TLinhaForm> linhas;
    for (const TOpcaoProduto& o : g.opcoes) {
        // The order turns round here: an option starts with its column, a form cell with its
        // caption.
        linhas.push_back({{T::Marca, o.titulo, o.campo}});
        // Only a null pointer brings the link; an empty string would still make a note.
        linhas.push_back({o.linha ? TCampoForm{T::Nota, o.linha} : Lugar("lblSeriesDoProduto")});
    }
    return linhas;
}


} // namespace kalvo::campos_produto
