/*
 * Works out what the product form shows about taxation and copies the tax columns from one product
 * to another. The status texts start from a message listing the pending fields, which is counted
 * line by line to give the navigation title, the status text and the colours. The NCM description
 * is searched in a dataset the caller has open, and the NAT_REC help text is laid out from a
 * constant table. The functions share only the constants at the top and keep nothing between
 * calls.
 */
#include "catalogue/cadastro/uTributacaoCadastro.h"

#include "catalogue/cadastro/uRegrasCadastroProduto.h"
#include "platform/db/ConjuntoDados.h"

namespace kalvo {

namespace {

// The literals hold accented letters in UTF-8; read as Latin-1, each of them would turn into two
// wrong characters. Plain ASCII texts such as the colours can go through QLatin1String.
QString S(const char* t)
{
    return QString::fromUtf8(t);
}

struct TCoresStatus {
    const char* cor;
    const char* fundo;
};
const TCoresStatus kSemProduto{"#6C757D", "#F8F9F9"};
const TCoresStatus kValido{"#198754", "#D1E7DD"};
const TCoresStatus kNovo{"#B98900", "#FFF3CD"};
const TCoresStatus kPendente{"#DC3545", "#F8D7DA"};

// Serves both ColunasDaTributacao and ReplicarColunasDeTributacao, so a column added here is also
// copied between products. Code, description, prices and stock are absent, which keeps a
// replication from touching them.
const char* const kColunas[] = {
    "NCM",
    "NCM_NBS",
    "CEST",
    "COD_ENQ_IPI",
    "EFISCAL",
    "CFOP",
    "CFOP_EXTERNO",
    "CFOP_DEVOLUCAO",
    "CSTICMS",
    "CSOSN",
    "CST_EXTERNO",
    "CSOSN_EXTERNO",
    "SITUACAO_TRIBUTARIA",
    "TIPO_TRIBUTACAO",
    "CSTE",
    "CSTS",
    "NAT_REC_PIS",
    "NAT_REC_COFINS",
    "CSTIPI",
    "ALIQ_ICM",
    "ALIQ_PIS",
    "ALIQ_COF",
    "ALIQ_IPI",
    "ALIQ_ICMS_EXTERNO",
    "REDUCAO_BASE",
    "MVA",
    "MVA_NORMAL",
    "FCP",
    "PST_RET",
    "ORIGEM",
    "COD_BENEFICIO",
    "MOTIVO_DESONERACAO",
    "DEDUZ_DESONERACAO",
    "ALIQ_DESON",
    "ICMS_DIFERIDO",
    "TRIBUTACAO_MONOFASICA",
    "ISSQN",
    "FK_LCP",
    "COMBUSTIVEL",
    "ANP",
    "PBIO",
    "GLP",
    "GNN",
    "GNI",
    "CST_IBS_CBS",
    "CST_IS",
    "CST_IBS_DEVOL",
    "CST_IBS_EXTERIOR",
    "CST_IBSCBS_MONO",
    "CCLASSTRIB",
    "REGRA_RTC",
    "SUJEITO_IS",
    "ALIQ_CBS",
    "ALIQ_IBS_UF",
    "ALIQ_IBS_MUN",
    "ALIQ_IS",
    "RED_IBS_PERC",
    "DIF_IBS_PERC",
    "CRED_PRES_CBS_PERC",
    "CRED_PRES_IBS_PERC",
    "PERC_RED_ALIQ_IBS",
    "PERC_RED_ALIQ_CBS",
    "IND_MONOFASICO_IBSCBS",
    "ALIQ_MONOFASICA_IBS_UF",
    "ALIQ_MONOFASICA_IBS_MUN",
    "ALIQ_MONOFASICA_CBS",
    "AD_REM_IBS_UF",
    "AD_REM_IBS_MUN",
    "AD_REM_CBS",
    "IND_BEM_CAPITAL",
    "IND_FUNDO_ESTABILIZACAO",
    "UNIDADE_TRIBUTAVEL",
    "FATOR_CONV_TRIBUTAVEL",
    "VIGENCIA_INI",
    "VIGENCIA_FIM",
    "OBS_TRIBUT_REFORMA",
};
// Stops the build when a column is added or dropped without the count being changed along with it.
static_assert(std::size(kColunas) == 76);

// The NAT_REC examples by CST, as the window lists them.
struct TGrupoNatRec {
    const char* cst;
    const char* tabela;
    const char* titulo;
    // Only refers to its texts. The braces in kNatRec give it an array that lives as long as the
    // table; a group filled by assignment from a temporary list would be left pointing at nothing.
    std::initializer_list<const char*> codigos;
};
const TGrupoNatRec kNatRec[] = {
    {"04",
     "4.3.10",
     "Receita Monofasica",
     {"101 Gasolinas", "102 Oleo diesel", "103 GLP", "201 Produtos farmaceuticos", "301 Cervejas frias",
      "302 Demais bebidas frias", "401 Autopecas", "501 Pneus novos"}},
    {"06",
     "4.3.13",
     "Receita com Aliquota Zero",
     {"101 Adubos e fertilizantes", "102 Defensivos agropecuarios", "103 Sementes e mudas",
      "201 Livros, jornais e periodicos", "301 Aeronaves e suas partes", "401 Produtos da cesta basica"}},
    {"07",
     "4.3.14",
     "Receita Isenta",
     {"101 Vendas para Zona Franca de Manaus", "102 Vendas para Areas de Livre Comercio", "999 Demais isencoes"}},
    {"08",
     "4.3.15",
     "Receita Sem Incidencia",
     {"101 Exportacao direta de mercadorias", "102 Vendas a Empresa Comercial Exportadora",
      "999 Demais sem incidencia"}},
    {"09",
     "4.3.16",
     "Receita com Suspensao",
     {"101 Insumos agropecuarios (Lei 10.925/04)", "102 Materia-prima/embalagem para industria",
      "999 Demais com suspensao"}},
};

} // namespace

int ContarPendenciasFiscais(const QString& mensagem)
{
    const QStringList linhas = mensagem.split(QLatin1Char('\n'));
    int n = 0;
    // Starts at 1 because the first line is the heading. A heading followed by "NCM", a blank line
    // and "CFOP" counts 2; an empty message splits into one empty line and counts 0.
    for (int i = 1; i < linhas.size(); ++i)
        if (!linhas[i].trimmed().isEmpty())
            ++n;
    return n;
}

// SemProduto and Valido return from the switch with the plain title and no hint. Only Pendente
// goes on to count the message, and there `inserindo` chooses between the wording and colours of a
// new record and those of an existing one.
TStatusFiscal StatusFiscalDoProduto(TEstadoFiscal estado, bool inserindo, const QString& mensagem)
{
    TStatusFiscal s;
    s.TituloNav = S("Tributação");
    const auto cores = [&s](const TCoresStatus& c) {
        s.Cor = QLatin1String(c.cor);
        s.Fundo = QLatin1String(c.fundo);
    };
    switch (estado) {
    case TEstadoFiscal::SemProduto:
        s.Texto = S("   Nenhum produto em edição.");
        cores(kSemProduto);
        return s;
    case TEstadoFiscal::Valido:
        s.Texto = S("   Tributação OK — sem pendências fiscais.");
        cores(kValido);
        return s;
    case TEstadoFiscal::Pendente:
        break;
    }
    const int n = ContarPendenciasFiscais(mensagem);
    s.Pendencias = n;
    // The title gets its number from 1 upwards: three pending fields give "Tributação · 3", none
    // leaves it plain.
    if (n >= 1)
        s.TituloNav = S("Tributação · ") + QString::number(n);
    // The hint takes the whole message, heading included, since the status text shows just the
    // count.
    s.Dica = mensagem;
    if (inserindo) {
        s.Texto = S("   Cadastro novo — ") + QString::number(n)
                  + S(" campo(s) fiscal(is) a preencher. Clique para ir à Tributação; passe o mouse para ver a lista.");
        cores(kNovo);
    } else {
        s.Texto = S("   ") + QString::number(n)
                  + S(" pendência(s) fiscal(is). Clique para ir à Tributação; passe o mouse para ver a lista.");
        cores(kPendente);
    }
    return s;
}

TAbaServico TextosDaAbaServico(const QString& tipo)
{
    TAbaServico a;
    // The same test as TipoEhServico, written out again: a change to what counts as a service has
    // to be made in both places.
    a.Habilitada = tipo.trimmed().startsWith(QLatin1String("09"));
    if (a.Habilitada) {
        a.Linha1 = S("Este item É um SERVIÇO.");
        a.Linha2 = S("Preencha os campos abaixo: eles alimentam a NFS-e emitida pela Ordem de Serviço.");
        a.Cor1 = QStringLiteral("#226428");
    } else {
        a.Linha1 = S("Este item NÃO é serviço.");
        a.Linha2 = S("Para transformar em serviço: marque a opção \"Serviço\" em Configuração > Parâmetros.");
        a.Cor1 = QStringLiteral("#2B86D7");
    }
    return a;
}

// Returns empty text for a blank code, a closed dataset, a missing column or no match, so the
// caller has one case to handle.
QString DescricaoOficialDoNCM(const db::ConjuntoDados& ibpt, const QString& ncm)
{
    const QString codigo = ncm.trimmed();
    if (codigo.isEmpty() || !ibpt.ativo())
        return {};
    const db::Campo* c = ibpt.acharCampo(QStringLiteral("CODIGO"));
    const db::Campo* d = ibpt.acharCampo(QStringLiteral("DESCRICAO"));
    if (!c || !d)
        return {};
    // Reads the rows by index, so the dataset's current row does not move. Both codes are trimmed
    // but otherwise compared as they stand: "1234.56.78" does not find "12345678". The first match
    // wins.
    for (int i = 0; i < ibpt.quantidade(); ++i)
        if (ibpt.valorEm(i, c->indice()).comoTexto().trimmed() == codigo)
            return ibpt.valorEm(i, d->indice()).comoTexto().trimmed();
    return {};
}

QString TextoDaTabelaNatRec()
{
    // Widths between the bars. A cell is one blank plus text padded to the width less one, so
    // borders and rows both come to 71 characters.
    const int l1 = 5, l2 = 10, l3 = 52;
    const auto borda = [&] {
        return QLatin1Char('+') + QString(l1, u'-') + QLatin1Char('+') + QString(l2, u'-') + QLatin1Char('+')
               + QString(l3, u'-') + QStringLiteral("+\r\n");
    };
    const auto linha = [&](const QString& a, const QString& b, const QString& c) {
        // leftJustified pads but does not cut, so a longer text would push the right bar out of
        // line. With its two-blank indent, an example has room for 49 characters.
        return QStringLiteral("| ") + a.leftJustified(l1 - 1) + QStringLiteral("| ") + b.leftJustified(l2 - 1)
               + QStringLiteral("| ") + c.leftJustified(l3 - 1) + QStringLiteral("|\r\n");
    };
    QString t = QStringLiteral("Tabela de Codigos NAT_REC (Natureza da Receita)\r\n"
                               "Guia Pratico EFD-Contribuicoes - Tabelas 4.3.10 a 4.3.16\r\n\r\n");
    t += borda();
    t += linha(QStringLiteral("CST"), QStringLiteral("Tab. Of."), QStringLiteral("Exemplos de NAT_REC"));
    t += borda();
    for (const TGrupoNatRec& g : kNatRec) {
        t += linha(QLatin1String(g.cst), QLatin1String(g.tabela), QLatin1String(g.titulo));
        // The first two cells stay empty, so the examples line up below their group's title.
        for (const char* c : g.codigos)
            t += linha({}, {}, QStringLiteral("  ") + QLatin1String(c));
        t += borda();
    }
    t += QStringLiteral(
        "\r\nOBSERVACOES:\r\n"
        "- Esta tabela e parcial; a lista oficial completa esta no Guia Pratico da EFD-Contribuicoes (SPED).\r\n"
        "- O codigo 999 e o generico, aceito quando nenhum codigo especifico se aplica.\r\n"
        "- Para CST 01, 02 e 05 (tributacao normal) o NAT_REC nao se aplica.\r\n"
        "- Produto deixado em branco recebe o padrao do seu CST pela tabela SPED_NAT_REC_PADRAO quando o arquivo do "
        "SPED e gerado.\r\n"
        "- Preencha so nos produtos de categoria especifica (ex.: cerveja 301, autopecas 401).\r\n");
    return t;
}

std::span<const char* const> ColunasDaTributacao()
{
    return kColunas;
}

// Sets the fields and leaves posting to the caller. The result counts the columns found on both
// sides, at most 76, even where the values were already equal.
int ReplicarColunasDeTributacao(db::ConjuntoDados& destino, const db::ConjuntoDados& origem)
{
    int n = 0;
    for (const char* c : kColunas) {
        db::Campo* para = destino.acharCampo(QLatin1String(c));
        const db::Campo* de = origem.acharCampo(QLatin1String(c));
        if (!para || !de)
            continue;
        // Nulls are copied as well, so a column blank in the source is cleared in the destination.
        // Passing the db::Valor itself avoids a conversion through text.
        para->definir(de->valor());
        ++n;
    }
    return n;
}

} // namespace kalvo
