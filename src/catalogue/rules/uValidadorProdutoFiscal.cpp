/*
 * Checks a product row before it is saved and gathers every problem found into one message for the
 * operator. Validar runs the groups of checks in a fixed order; they read the row through a few
 * tolerant field readers and append to FErros, which is cleared at the start of each run. The
 * company's tax regime, FCRT, decides which ICMS code is mandatory, and the EFISCAL flag on the
 * product switches most of the tax checks on. ProblemaDoNCM and NCMExiste stand outside the class
 * and need only a connection and, optionally, the official list.
 */
#include "catalogue/rules/uValidadorProdutoFiscal.h"

#include "base/Currency.h"
#include "base/TextoBR.h"
#include "catalogue/rules/uKvNCMs.h"
#include "catalogue/rules/uPrecosProduto.h"
#include "fiscal/rules/uRegrasFiscais.h"
#include "platform/db/ConjuntoDados.h"
#include "platform/db/Consulta.h"

#include <cmath>

namespace kalvo {

namespace {

// These two lists only feed the messages; the decision belongs to CSOSNValido and CSTICMSValido,
// so a code accepted there must be added here as well.
const QString kCSOSNAceitos = QStringLiteral("101, 102, 103, 201, 202, 203, 300, 400, 500, 900.");
const QString kCSTAceitos =
    QStringLiteral("00, 02, 10, 15, 20, 30, 40, 41, 50, 51, 53, 60, 61, 70, 90 (02/15/53/61=combustivel monofasico).");

QString Aspas(const QString& s)
{
    return QLatin1Char('"') + s + QLatin1Char('"');
}

bool Simples(int crt)
{
    return crt == 1 || crt == 4;
}
// CRT 2 goes with 3 because such a company computes ICMS under the normal regime and needs a CST,
// not a CSOSN. A value outside 1 to 4 is neither Simples nor Normal, and callers handle that case
// apart.
bool Normal(int crt)
{
    return crt == 2 || crt == 3;
}

// A decimal column as its shortest machine text ("27.5"), as a record shows it.
QString TextoDecimal(const db::Valor& v)
{
    QString s = v.comoTexto();
    // "27.50" becomes "27.5" and "10.00" becomes "10". Without the test for a point, "100" would
    // lose its zeros and become "1".
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s;
}

} // namespace

// The local IBPT table is asked first and a row there is enough. The official list, which may have
// to be loaded or fetched, is consulted only when IBPT has no row; with a null list, IBPT alone
// decides.
bool NCMExiste(db::Conexao& conexao, TKvNCMs* lista, const QString& ncm)
{
    const db::Valor achou = db::LerValor(conexao, QStringLiteral("SELECT 1 FROM IBPT WHERE CODIGO = :CODIGO"),
                                         [&](db::Consulta& q) { q.param(QStringLiteral("CODIGO"), ncm); });
    if (!achou.nulo())
        return true;
    if (!lista)
        return false;
    try {
        return lista->Validar(ncm);
    } catch (...) {
        return false; // a list that cannot answer does not vouch for the code
    }
}

TValidadorProdutoFiscal::TValidadorProdutoFiscal(const db::ConjuntoDados& dataset, db::Conexao& conexao,
                                                 TKvNCMs* kvNCMs, int crt, bool ativarReforma, bool recolheFCP)
    : FDataset(dataset),
      FConexao(conexao),
      FKvNCMs(kvNCMs),
      FCRT(crt),
      FAtivarReforma(ativarReforma),
      FRecolheFCP(recolheFCP)
{
}

void TValidadorProdutoFiscal::AdicionarErro(const QString& msg)
{
    // A blank text is dropped, so it can neither block the save nor show up as an empty bullet.
    if (!msg.trimmed().isEmpty())
        FErros << msg;
}

// An inactive or empty dataset, a column that is not there and a null value all read as an empty
// string. A mandatory field missing from the query is therefore reported just like one left blank.
QString TValidadorProdutoFiscal::TextoDoCampo(const QString& nome) const
{
    const db::Campo* c = FDataset.ativo() && !FDataset.vazio() ? FDataset.acharCampo(nome) : nullptr;
    if (!c || c->nulo())
        return {};
    if (c->valor().tipo() == db::Valor::Tipo::Decimal)
        return TextoDecimal(c->valor());
    // Fifteen significant digits keep a binary double readable: 0.1 is shown as "0.1" and not with
    // the noise of its 17th digit.
    if (c->valor().tipo() == db::Valor::Tipo::Real)
        return QString::number(c->comoReal(), 'g', 15);
    return c->comoTexto();
}

// Zero stands for no row, no column, null and unreadable text alike. Where 0 is a meaningful value
// of its own, as in ValidarOrigem, the caller has to ask NuloOuAusente first.
double TValidadorProdutoFiscal::NumeroDoCampo(const QString& nome) const
{
    const db::Campo* c = FDataset.ativo() && !FDataset.vazio() ? FDataset.acharCampo(nome) : nullptr;
    if (!c || c->nulo())
        return 0;
    try {
        if (c->valor().tipo() == db::Valor::Tipo::Texto)
            return TextoParaFloatPonto(c->comoTexto().trimmed());
        return c->comoReal();
    } catch (...) {
        return 0; // a typed text that is no number reads as none
    }
}

bool TValidadorProdutoFiscal::NuloOuAusente(const QString& nome) const
{
    const db::Campo* c = FDataset.ativo() && !FDataset.vazio() ? FDataset.acharCampo(nome) : nullptr;
    return !c || c->nulo();
}

bool TValidadorProdutoFiscal::CampoChaveVazio(const QString& nome) const
{
    // Keys start at 1 here, so a stored 0 or a negative number counts as nothing selected.
    return NuloOuAusente(nome) || NumeroDoCampo(nome) < 1;
}

bool TValidadorProdutoFiscal::Sim(const QString& nome) const
{
    // Exact comparison: only a capital "S" is yes; "s", "S " and null are all no.
    return TextoDoCampo(nome) == QLatin1String("S");
}

// No check stops the others, so the operator gets the whole list at once, in the order of the
// calls. That is why EFISCAL is tested twice: the price message stands between the two groups of
// tax messages. Without EFISCAL, the required fields, the NCM and the price are still checked.
// True leaves mensagem empty.
bool TValidadorProdutoFiscal::Validar(QString& mensagem)
{
    FErros.clear();
    mensagem.clear();
    ValidarObrigatorios();
    ValidarNCM();
    if (Sim(QStringLiteral("EFISCAL"))) {
        ValidarCSTCSOSN();
        if (FCRT == 3)
            ValidarNaturezaReceita();
    }
    ValidarPrecoVenda();
    if (Sim(QStringLiteral("EFISCAL"))) {
        ValidarCEST();
        ValidarSTeFCP();
        ValidarOrigem();
        ValidarCSTPisCofins();
        ValidarCFOP();
        ValidarOperacaoInterestadual();
        if (FAtivarReforma)
            ValidarReforma();
    }
    if (FErros.isEmpty())
        return true;
    mensagem = QStringLiteral("Não foi possível salvar o produto. Corrija os itens abaixo:\r\n\r\n");
    for (const QString& e : FErros)
        mensagem += QStringLiteral("• ") + e + QStringLiteral("\r\n");
    return false;
}

// Returns the first problem found, or an empty text when there is none. The cheap tests come
// first, so the database and the list are asked only about eight digits that are not all zero.
// "8471.30.12" has ten characters and already fails on length.
QString ProblemaDoNCM(db::Conexao& conexao, TKvNCMs* lista, const QString& ncm)
{
    // The NCM is taken as typed: points are not stripped, unlike the ICMS codes.
    if (ncm.size() != 8)
        return QStringLiteral("NCM deve conter exatamente 8 dígitos.");
    if (!TemSoDigitos(ncm))
        return QStringLiteral("NCM deve conter apenas números.");
    if (ncm == QLatin1String("00000000"))
        return QStringLiteral("NCM inválido (00000000).");
    if (!NCMExiste(conexao, lista, ncm))
        return QStringLiteral("NCM ") + Aspas(ncm)
               + QStringLiteral(" não existe ou está inativo (consultado em IBPT local e SISCOMEX).");
    return {};
}

void TValidadorProdutoFiscal::ValidarObrigatorios()
{
    if (TextoDoCampo(QStringLiteral("DESCRICAO")).trimmed().isEmpty())
        AdicionarErro(QStringLiteral("Descrição do produto é obrigatória."));
    if (CampoChaveVazio(QStringLiteral("GRUPO")))
        AdicionarErro(QStringLiteral("Grupo é obrigatório. Selecione (ou cadastre) um grupo para o produto."));
    if (CampoChaveVazio(QStringLiteral("FK_MARCA")))
        AdicionarErro(QStringLiteral("Marca é obrigatória. Selecione (ou cadastre) uma marca para o produto."));
    if (TextoDoCampo(QStringLiteral("UNIDADE")).trimmed().isEmpty())
        AdicionarErro(QStringLiteral("Unidade de medida é obrigatória."));
}

void TValidadorProdutoFiscal::ValidarNCM()
{
    const QString ncm = TextoDoCampo(QStringLiteral("NCM"));
    // A service may go without an NCM, and this return skips the fuel checks with it. A service
    // that has one typed goes through the same checks as goods.
    if (Sim(QStringLiteral("SERVICO")) && ncm.trimmed().isEmpty())
        return;
    if (const QString problema = ProblemaDoNCM(FConexao, FKvNCMs, ncm); !problema.isEmpty())
        AdicionarErro(problema);
    // Called even when the NCM was refused above, so fuel problems appear in the same message.
    ValidarCombustivel(ncm, TextoDoCampo(QStringLiteral("ANP")), TextoDoCampo(QStringLiteral("PBIO")));
    if (ncm.trimmed().isEmpty())
        AdicionarErro(QStringLiteral("NCM não informado."));
}

void TValidadorProdutoFiscal::ValidarCombustivel(const QString& ncm, const QString& anp, const QString& pbio)
{
    const QString cst = DigitosFinais(TextoDoCampo(QStringLiteral("CSTICMS")), 2);
    const QString anpLimpo = anp.trimmed();
    // For a product not marked as fuel, the one question is whether something else says it is: a
    // single-phase CST or a filled ANP code. Either is enough for the error, and the remaining
    // checks are left to marked products.
    if (!Sim(QStringLiteral("COMBUSTIVEL"))) {
        static const QStringList monofasicos{QStringLiteral("02"), QStringLiteral("15"), QStringLiteral("53"),
                                             QStringLiteral("61")};
        if (monofasicos.contains(cst) || !anpLimpo.isEmpty())
            AdicionarErro(QStringLiteral("Produto com CST monofasico (") + Aspas(cst)
                          + QStringLiteral(") ou codigo ANP informado, mas o campo \"Combustivel\" NAO esta marcado. "
                                           "Marque \"Combustivel\" para o sistema gerar o grupo <comb> e o ICMS "
                                           "monofasico (sem isso a Sefaz rejeita 660: CFOP de combustivel e nao "
                                           "informado grupo de combustivel)."));
        return;
    }
    if (anpLimpo.isEmpty())
        AdicionarErro(QStringLiteral("Código ANP obrigatório para combustível."));
    // Outside chapter 27 the checks on unit, PBIO and gas percentages are not run, so fixing the
    // NCM may bring up further messages on the next save.
    if (!ncm.startsWith(QLatin1String("27"))) {
        AdicionarErro(QStringLiteral("NCM incompatível com combustível. Deve iniciar com 27."));
        return;
    }
    bool ok = false;
    const int anpNumero = anpLimpo.toInt(&ok);
    // An ANP that is not a number is looked up as 0. The comparison needs both units filled, so an
    // ANP without an official unit, or a blank unit on the product, passes.
    const QString oficial = UnidadeTributavelANP(ok ? anpNumero : 0);
    const QString utrib = TextoDoCampo(QStringLiteral("UNIDADE_TRIBUTAVEL")).trimmed();
    if (!oficial.isEmpty() && !utrib.isEmpty() && oficial.compare(utrib, Qt::CaseInsensitive) != 0)
        AdicionarErro(QStringLiteral("Unidade tributável deste combustível (ANP %1) deve ser \"%2\", pela tabela "
                                     "oficial de combustíveis monofásicos - ou fique em branco, que o sistema usa a "
                                     "oficial na nota.")
                          .arg(anpLimpo, oficial));

    QString textoBio = pbio;
    textoBio.replace(QLatin1Char(','), QLatin1Char('.'));
    if (textoBio.trimmed().isEmpty())
        textoBio = QStringLiteral("0");
    bool bioOk = false;
    const double bio = textoBio.trimmed().toDouble(&bioOk);
    if (!bioOk) {
        AdicionarErro(QStringLiteral("PBIO deve ser um valor numérico válido."));
        return;
    }
    if (bio < 0 || bio > 100)
        AdicionarErro(QStringLiteral("PBIO deve estar entre 0 e 100."));
    // Decimals are counted in the text because a double does not keep how many were typed:
    // "12.345" has three after the point and is refused.
    const int ponto = textoBio.indexOf(QLatin1Char('.'));
    if (ponto >= 0 && textoBio.size() - ponto - 1 > 2)
        AdicionarErro(QStringLiteral("PBIO deve ter no máximo 2 casas decimais."));

    bool anpInteiro = false;
    const qint64 codigoANP = anp.toLongLong(&anpInteiro);
    // A blank or non-numeric ANP ends the checks here, so the GLP, GNN and GNI percentages are not
    // examined for it.
    if (!anpInteiro) {
        AdicionarErro(QStringLiteral("ANP inválido para validação de gasolina."));
        return;
    }
    // -1 means that no fixed blend applies. The codes in the switch demand 32 or 25; any other ANP
    // code skips the comparison, whatever its PBIO.
    double esperado = -1;
    switch (codigoANP) {
    case 320102001:
    case 320102002:
    case 320103001:
    case 320103002:
    case 320103003:
    case 320301001:
    case 320301002:
        esperado = 32;
        break;
    case 320102003:
    case 320102005:
        esperado = 25;
        break;
    default:
        break;
    }
    // The tolerance absorbs binary rounding and no more: 31.98 against 32 is off by 0.02 and is
    // refused.
    if (esperado >= 0 && std::fabs(bio - esperado) > 0.01)
        AdicionarErro(QStringLiteral("PBIO para este produto deve ser %1% conforme legislação.")
                          .arg(FormatarNumero(esperado, 2, false)));

    // The three shares describe the make-up of one product code. For 210203001 they must add up to
    // 100, as 60 + 30 + 10 does, while 99.98 is refused; for any other code their sum must not be
    // above zero.
    const double soma = NumeroDoCampo(QStringLiteral("GLP")) + NumeroDoCampo(QStringLiteral("GNN"))
                        + NumeroDoCampo(QStringLiteral("GNI"));
    if (anpLimpo == QLatin1String("210203001")) {
        if (std::fabs(soma - 100) > 0.01)
            AdicionarErro(
                QStringLiteral("Soma GLP+GNn+GNi deve ser 100,00 (atual: %1). A Sefaz rejeita (855) se diferente.")
                    .arg(FormatarNumero(soma, 2, false)));
        // The factor turns the commercial unit into kilograms for the tax base: 2 cylinders with a
        // factor of 13 give 26 kg. Zero would make that base zero.
        if (NumeroDoCampo(QStringLiteral("FATOR_CONV_TRIBUTAVEL")) <= 0)
            AdicionarErro(QStringLiteral(
                "GLP exige Fator de conversao da unidade tributavel (KG) maior que zero (ex.: botijao P13=13, P5=5, "
                "P45=45). qBCMono (base do ICMS monofasico) = quantidade x fator."));
    } else if (soma > 0) {
        AdicionarErro(QStringLiteral("Percentuais GLP/GNn/GNi sao exclusivos do GLP (ANP 210203001). Para este "
                                     "produto deixe os tres zerados (a Sefaz rejeita 461 se informados)."));
    }
}

// The code of the company's own regime is mandatory and must be valid; the other regime's code may
// stay blank but is checked once filled. The two branches mirror each other with CST and CSOSN
// swapped, which is why both messages are built beforehand.
void TValidadorProdutoFiscal::ValidarCSTCSOSN()
{
    const QString cst = DigitosFinais(TextoDoCampo(QStringLiteral("CSTICMS")), 2);
    const QString csosn = DigitosFinais(TextoDoCampo(QStringLiteral("CSOSN")), 3);
    const QString crt = QString::number(FCRT);
    const QString csosnInvalido =
        QStringLiteral("CSOSN inválido: ") + Aspas(csosn) + QStringLiteral(". Valores aceitos: ") + kCSOSNAceitos;
    const QString cstInvalido =
        QStringLiteral("CST ICMS inválido: ") + Aspas(cst) + QStringLiteral(". Valores aceitos: ") + kCSTAceitos;
    if (Simples(FCRT)) {
        if (csosn.isEmpty())
            AdicionarErro(QStringLiteral("Empresa no Simples Nacional/MEI (CRT=") + crt
                          + QStringLiteral("). CSOSN é obrigatório para emissão de NFe/NFCe."));
        else if (!CSOSNValido(csosn))
            AdicionarErro(csosnInvalido);
        if (!cst.isEmpty() && !CSTICMSValido(cst))
            AdicionarErro(cstInvalido);
    } else if (Normal(FCRT)) {
        if (cst.isEmpty())
            AdicionarErro(QStringLiteral("Empresa apura ICMS no Regime Normal (CRT=") + crt
                          + QStringLiteral("). CST ICMS é obrigatório para emissão de NFe/NFCe."));
        else if (!CSTICMSValido(cst))
            AdicionarErro(cstInvalido);
        if (!csosn.isEmpty() && !CSOSNValido(csosn))
            AdicionarErro(csosnInvalido);
    } else {
        // With an unknown CRT neither code can be demanded, so the company's registration is
        // reported instead. ValidarCEST and ValidarOperacaoInterestadual stay silent on this case
        // and count on this message.
        AdicionarErro(QStringLiteral("CRT da empresa = ") + crt
                      + QStringLiteral(" não reconhecido. Esperado 1, 2, 3 ou 4. Verifique cadastro da empresa."));
    }
}

void TValidadorProdutoFiscal::ValidarNaturezaReceita()
{
    const QString csts = TextoDoCampo(QStringLiteral("CSTS"));
    // Both revenue-nature codes are required only when the outgoing PIS/COFINS code is one without
    // taxation; one of them blank is enough for the error. Validar calls this for CRT 3 alone.
    if (!CSTPisCofinsSemTributacao(csts))
        return;
    if (TextoDoCampo(QStringLiteral("NAT_REC_PIS")).trimmed().isEmpty()
        || TextoDoCampo(QStringLiteral("NAT_REC_COFINS")).trimmed().isEmpty())
        AdicionarErro(QStringLiteral("CST PIS/COFINS de saída = ") + Aspas(csts.trimmed())
                      + QStringLiteral(" exige NAT_REC_PIS e NAT_REC_COFINS preenchidos para o SPED Contribuições "
                                       "(F550/M410/M810). Consulte o botão \"?\" ao lado dos campos NAT_REC (Tabelas "
                                       "4.3.10 a 4.3.16 do Guia EFD-Contribuições)."));
}

// A blank price passes when the save could compute one. Cost 10,00 with 10% gives 11,00, and a 50%
// margin gives 16,50. PR_CUSTO and PERC_CUSTO are used here, not the typed PR_CUSTO2.
void TValidadorProdutoFiscal::ValidarPrecoVenda()
{
    if (NumeroDoCampo(QStringLiteral("PR_VENDA")) > 0)
        return;
    const double custo = NumeroDoCampo(QStringLiteral("PR_CUSTO"));
    const double margem = NumeroDoCampo(QStringLiteral("MARGEM"));
    if (custo > 0 && margem > 0) {
        const Currency c = CalcularCusto(Currency::FromDouble(custo),
                                         Currency::FromDouble(NumeroDoCampo(QStringLiteral("PERC_CUSTO"))));
        // The result is tested, not just the inputs: a cost of 0,004 is above zero but rounds to
        // 0,00, and so does the price made from it.
        if (CalcularPrecoVenda(c, Currency::FromDouble(margem)) > Currency())
            return;
    }
    AdicionarErro(QStringLiteral("Preço de venda é obrigatório. Informe um valor > 0 ou preencha custo e margem para "
                                 "cálculo automático."));
}

void TValidadorProdutoFiscal::ValidarCEST()
{
    // A filled CEST ends the check; its format and its match with the NCM are not examined here.
    if (!TextoDoCampo(QStringLiteral("CEST")).trimmed().isEmpty())
        return;
    const QString cst = DigitosFinais(TextoDoCampo(QStringLiteral("CSTICMS")), 2);
    const QString csosn = DigitosFinais(TextoDoCampo(QStringLiteral("CSOSN")), 3);
    const bool comPreco = NumeroDoCampo(QStringLiteral("MVA")) > 0 || NumeroDoCampo(QStringLiteral("PAUTA_ST")) > 0;
    QString sujeito;
    bool simples = false;
    if (Normal(FCRT)) {
        // The other regime's code is passed empty, so a leftover CSOSN on a normal-regime product
        // cannot raise the demand for a CEST.
        if (!CSTEnvolveST(cst, {}, comPreco))
            return;
        sujeito = QStringLiteral("o CST ") + cst;
        // Asked a second time without MVA or pauta to learn whether the code alone implies
        // substitution. The answer only picks the message: false means that the MVA or pauta
        // brought the product under ST, and the text names them.
        simples = CSTEnvolveST(cst, {}, false);
    } else if (Simples(FCRT)) {
        if (!CSTEnvolveST({}, csosn, comPreco))
            return;
        sujeito = QStringLiteral("o CSOSN ") + csosn;
        simples = CSTEnvolveST({}, csosn, false);
    } else {
        return;
    }
    if (!simples)
        AdicionarErro(QStringLiteral("Informe o CEST (Tributação > ICMS e enquadramento): com ") + sujeito
                      + QStringLiteral(" e MVA ou pauta de ST, o item sai com ICMS-ST na nota, e a Sefaz recusa a "
                                       "NF-e sem o CEST (rejeição 806)."));
    else
        AdicionarErro(QStringLiteral("Informe o CEST (Tributação > ICMS e enquadramento): ") + sujeito
                      + QStringLiteral(" é de mercadoria com substituição tributária, e a Sefaz recusa a NF-e sem o "
                                       "CEST (rejeição 806)."));
}

// Tests the ST and FCP figures against each other and against the tax codes. The tests are
// independent, so one product may collect several messages. The > 0 tests let negative figures
// through; the range tests at the end catch those of RED_BC_ST, FCP and FCP_ST.
void TValidadorProdutoFiscal::ValidarSTeFCP()
{
    const QString cst = DigitosFinais(TextoDoCampo(QStringLiteral("CSTICMS")), 2);
    const QString csosn = DigitosFinais(TextoDoCampo(QStringLiteral("CSOSN")), 3);
    const double mva = NumeroDoCampo(QStringLiteral("MVA"));
    const double pauta = NumeroDoCampo(QStringLiteral("PAUTA_ST"));
    const double redBC = NumeroDoCampo(QStringLiteral("RED_BC_ST"));
    const double fcp = NumeroDoCampo(QStringLiteral("FCP"));
    const double fcpST = NumeroDoCampo(QStringLiteral("FCP_ST"));
    const double fcpRet = NumeroDoCampo(QStringLiteral("VFCPSTRET"));
    // The fraction is cut off, so 4.0 and 4.7 both read as 4. A blank MODBCST reads as 0, a valid
    // mode that works by unit value and so needs a pauta when ST applies.
    const int modalidade = int(std::trunc(NumeroDoCampo(QStringLiteral("MODBCST"))));
    const bool comST = CSTComST(cst, csosn, mva > 0 || pauta > 0);
    const bool retido = CSTSTRetido(cst, csosn);

    if (modalidade < 0 || modalidade > 6)
        AdicionarErro(QStringLiteral("Modalidade da base do ICMS-ST inválida. Use 0 (preço tabelado), 1, 2 ou 3 "
                                     "(listas), 4 (margem de valor agregado), 5 (pauta) ou 6 (valor da operação)."));
    // The modes split by the figure they need: 0, 1, 2, 3 and 5 take the pauta, 4 takes the MVA,
    // and 6 needs neither.
    const bool porUnidade = modalidade == 0 || modalidade == 1 || modalidade == 2 || modalidade == 3 || modalidade == 5;
    if (comST && porUnidade && pauta <= 0)
        AdicionarErro(QStringLiteral("A modalidade da base do ICMS-ST escolhida usa valor por unidade, e o campo Pauta "
                                     "R$/un está zerado: a base do ST sairia zerada."));
    // With an MVA of 40, an operation of 100,00 has an ST base of 140,00; with 0 the base would
    // stay at 100,00.
    if (comST && modalidade == 4 && mva <= 0)
        AdicionarErro(QStringLiteral("Situação com ICMS-ST (CST/CSOSN) e MVA zerada: a base do ST sairia igual ao "
                                     "valor da operação. Informe a MVA prevista para o NCM/CEST na UF de destino."));
    // Under Simples the message is about the layout, whatever the code; the CST is looked at only
    // for the other companies. The else keeps one FCP percentage from raising both messages.
    if (fcp > 0 && Simples(FCRT))
        AdicionarErro(QStringLiteral("Percentual de FCP informado num produto de empresa do Simples Nacional: o "
                                     "leiaute da NF-e não tem FCP próprio em nenhum grupo do CSOSN (o adicional entra "
                                     "no DAS). Use o FCP-ST se o caso for substituição tributária."));
    else if (fcp > 0 && !CSTComICMSProprio(cst))
        AdicionarErro(
            QStringLiteral("Percentual de FCP informado, mas o CST ") + cst
            + QStringLiteral(" não comporta o Fundo de Combate à Pobreza próprio (só 00, 10, 20, 51, 70 e 90)."));
    if (fcpST > 0 && !comST)
        AdicionarErro(QStringLiteral("Percentual de FCP-ST informado, mas o CST/CSOSN do produto não retém ICMS-ST "
                                     "nesta operação (só 10, 30, 70 e 90; 201, 202, 203 e 900 no Simples)."));
    if (fcpRet > 0 && !retido)
        AdicionarErro(QStringLiteral("FCP-ST retido anteriormente informado, mas o CST/CSOSN não é de mercadoria com "
                                     "ST já retida (CST 60 ou CSOSN 500)."));
    // Stands apart from the tests above: a percentage that fits the CST is still reported when the
    // company does not collect the fund.
    if ((fcp > 0 || fcpST > 0) && !FRecolheFCP)
        AdicionarErro(
            QStringLiteral("Este produto tem FCP cadastrado, mas a empresa está marcada como quem NÃO recolhe "
                           "o Fundo de Combate à Pobreza: a NF-e sairá sem FCP. Ligue \"A empresa recolhe o "
                           "FCP\" na Central de Configurações (Tributação e SPED > FCP) ou zere o percentual "
                           "aqui."));
    if (redBC < 0 || redBC > 100)
        AdicionarErro(QStringLiteral("Percentual de redução da base do ICMS-ST fora da faixa de 0 a 100."));
    if (fcp < 0 || fcp > 100 || fcpST < 0 || fcpST > 100)
        AdicionarErro(QStringLiteral("Percentual de FCP fora da faixa de 0 a 100."));
}

void TValidadorProdutoFiscal::ValidarOrigem()
{
    // Null has to be told apart from 0 here, because NumeroDoCampo gives 0 for both and 0 is
    // itself a valid origin. A blank origin is accepted.
    if (NuloOuAusente(QStringLiteral("ORIGEM")))
        return;
    const double origem = NumeroDoCampo(QStringLiteral("ORIGEM"));
    if (origem < 0 || origem > 8)
        AdicionarErro(QStringLiteral("Origem da mercadoria inválida (")
                      + TextoDoCampo(QStringLiteral("ORIGEM")).trimmed()
                      + QStringLiteral("). Aceitos: 0..8 (0=Nacional, 1=Estrang. Importação Direta, 2=Estrang. "
                                       "Mercado Interno, 3=Nacional com 40%-70% conteúdo estrangeiro, 4=Processo "
                                       "produtivo básico, 5=Nacional com até 40% conteúdo estrangeiro, 6=Estrang. sem "
                                       "similar nacional, 7=Estrang. Mercado Interno sem similar nacional, 8=Nacional "
                                       "com mais de 70% conteúdo estrangeiro)."));
}

void TValidadorProdutoFiscal::ValidarCSTPisCofins()
{
    // Only presence is checked: any digits in CSTS satisfy this test.
    if (DigitosFinais(TextoDoCampo(QStringLiteral("CSTS")), 2).isEmpty())
        AdicionarErro(QStringLiteral("CST de SAÍDA de PIS/COFINS (campo CSTS) é obrigatório para emissão de NFe/NFCe. "
                                     "Use 49 (\"Outras Operações de Saída\") se não houver código mais específico."));
}

// The tests form a chain, so one CFOP raises one message at most. The order also protects at(0),
// which needs a text that is not empty. "5102" passes; "4102" fails on its first digit.
void TValidadorProdutoFiscal::ValidarCFOP()
{
    const QString cfop = TextoDoCampo(QStringLiteral("CFOP")).trimmed();
    if (cfop.isEmpty())
        AdicionarErro(QStringLiteral("CFOP de saída é obrigatório (operação interna)."));
    else if (cfop.size() != 4)
        AdicionarErro(QStringLiteral("CFOP ") + Aspas(cfop) + QStringLiteral(" inválido: deve ter 4 dígitos."));
    else if (!TemSoDigitos(cfop))
        AdicionarErro(QStringLiteral("CFOP ") + Aspas(cfop) + QStringLiteral(" inválido: deve conter apenas números."));
    else if (!QStringLiteral("123567").contains(cfop.at(0)))
        AdicionarErro(QStringLiteral("CFOP ") + Aspas(cfop)
                      + QStringLiteral(" inicia com dígito inválido. Entrada: 1/2/3. Saída interna: 5. Interestadual: "
                                       "6. Exportação: 7."));
}

void TValidadorProdutoFiscal::ValidarOperacaoInterestadual()
{
    const QString cfop = TextoDoCampo(QStringLiteral("CFOP_EXTERNO")).trimmed();
    // CFOP_EXTERNO switches the whole group on. While it is blank, CST_EXTERNO and CSOSN_EXTERNO
    // are not checked, even when filled.
    if (cfop.isEmpty())
        return;
    const QString cst = DigitosFinais(TextoDoCampo(QStringLiteral("CST_EXTERNO")), 2);
    const QString csosn = DigitosFinais(TextoDoCampo(QStringLiteral("CSOSN_EXTERNO")), 3);
    const QString crt = QString::number(FCRT);
    if (cfop.size() != 4)
        AdicionarErro(QStringLiteral("CFOP externo ") + Aspas(cfop) + QStringLiteral(" inválido: deve ter 4 dígitos."));
    else if (!TemSoDigitos(cfop))
        AdicionarErro(QStringLiteral("CFOP externo ") + Aspas(cfop)
                      + QStringLiteral(" inválido: deve conter apenas números."));
    const QString csosnInvalido = QStringLiteral("CSOSN externo inválido: ") + Aspas(csosn)
                                  + QStringLiteral(". Valores aceitos: ") + kCSOSNAceitos;
    const QString cstInvalido = QStringLiteral("CST ICMS externo inválido: ") + Aspas(cst)
                                + QStringLiteral(". Valores aceitos: ") + kCSTAceitos;
    // Same rule as in ValidarCSTCSOSN: the code of the company's own regime is mandatory, the
    // other one is checked only when filled.
    if (Simples(FCRT)) {
        if (csosn.isEmpty())
            AdicionarErro(QStringLiteral("CFOP externo ") + Aspas(cfop)
                          + QStringLiteral(" preenchido, mas CSOSN externo está vazio. Como a empresa é Simples "
                                           "Nacional/MEI (CRT=")
                          + crt + QStringLiteral("), o CSOSN da operação interestadual é obrigatório."));
        else if (!CSOSNValido(csosn))
            AdicionarErro(csosnInvalido);
        if (!cst.isEmpty() && !CSTICMSValido(cst))
            AdicionarErro(cstInvalido);
    } else if (Normal(FCRT)) {
        if (cst.isEmpty())
            AdicionarErro(QStringLiteral("CFOP externo ") + Aspas(cfop)
                          + QStringLiteral(" preenchido, mas CST ICMS externo está vazio. Como a empresa apura ICMS "
                                           "no Regime Normal (CRT=")
                          + crt + QStringLiteral("), o CST da operação interestadual é obrigatório."));
        else if (!CSTICMSValido(cst))
            AdicionarErro(cstInvalido);
        if (!csosn.isEmpty() && !CSOSNValido(csosn))
            AdicionarErro(csosnInvalido);
    }
}

// Reached only when EFISCAL is "S" and FAtivarReforma is set. The blocks below are independent;
// apart from the first two fields, each is started by a value on the product: the single-phase
// mark or class, the return CST, an export CFOP or a selective-tax rate.
void TValidadorProdutoFiscal::ValidarReforma()
{
    const QString cClass = TextoDoCampo(QStringLiteral("CCLASSTRIB")).trimmed();
    if (cClass.isEmpty())
        AdicionarErro(QStringLiteral("Classificação Tributária (cClassTrib) está vazia. Selecione uma classificação da "
                                     "tabela oficial CCLASSTRIB_OFICIAL na aba Reforma."));
    if (TextoDoCampo(QStringLiteral("CST_IBS_CBS")).trimmed().isEmpty())
        AdicionarErro(QStringLiteral("CST IBS/CBS está vazio. A NFe pós-Reforma exige um CST para o grupo gIBSCBS no "
                                     "XML (default \"000\" = Tributação Integral)."));

    const bool mono = TextoDoCampo(QStringLiteral("IND_MONOFASICO_IBSCBS")).trimmed() == QLatin1String("S");
    // The class code begins with its CST, so the prefix 620 marks a single-phase class. Mark and
    // class are compared in both directions, because either one without the other leaves the
    // product inconsistent.
    const bool classe620 = cClass.startsWith(QLatin1String("620"));
    if (classe620 && !mono)
        AdicionarErro(
            QStringLiteral("Classificacao Tributaria ") + Aspas(cClass)
            + QStringLiteral(" e monofasica (CST 620), mas o produto nao esta marcado como Monofasico "
                             "IBS/CBS. Marque o indicador e preencha os dados ad-rem, ou troque o cClassTrib."));
    if (mono) {
        // A blank class was already reported above and is not reported again as being of the wrong
        // group.
        if (!cClass.isEmpty() && !classe620)
            AdicionarErro(QStringLiteral("Produto marcado como Monofasico IBS/CBS, porem a Classificacao Tributaria ")
                          + Aspas(cClass)
                          + QStringLiteral(" nao e do grupo 620 (monofasico). Na emissao o cClassTrib prevalece e o "
                                           "regime monofasico NAO sera aplicado."));
        if (TextoDoCampo(QStringLiteral("CST_IBSCBS_MONO")).trimmed().isEmpty())
            AdicionarErro(QStringLiteral("Produto marcado como Monofásico IBS/CBS exige CST_IBSCBS_MONO preenchido "
                                         "(códigos da Tabela NT 2025.002)."));
        if (NumeroDoCampo(QStringLiteral("QTD_BC_MONO")) <= 0)
            AdicionarErro(QStringLiteral("Produto Monofásico IBS/CBS exige QTD_BC_MONO > 0 (quantidade da base de "
                                         "cálculo monofásica, em unidades tributáveis)."));
        // One rate above zero is enough: a CBS rate alone, with both IBS rates at zero, passes.
        if (NumeroDoCampo(QStringLiteral("AD_REM_IBS_UF")) <= 0 && NumeroDoCampo(QStringLiteral("AD_REM_IBS_MUN")) <= 0
            && NumeroDoCampo(QStringLiteral("AD_REM_CBS")) <= 0)
            AdicionarErro(QStringLiteral("Produto Monofásico IBS/CBS exige ao menos um ad-rem (R$/UN) maior que zero: "
                                         "IBS UF, IBS Municipal ou CBS."));
    }

    const QString cstDevol = TextoDoCampo(QStringLiteral("CST_IBS_DEVOL")).trimmed();
    // A return CST is what makes the return CFOP mandatory; a CFOP_DEVOLUCAO filled on its own is
    // not examined.
    if (!cstDevol.isEmpty()) {
        const QString cfop = TextoDoCampo(QStringLiteral("CFOP_DEVOLUCAO")).trimmed();
        if (cfop.isEmpty())
            AdicionarErro(QStringLiteral("CST IBS Devolução preenchido (") + Aspas(cstDevol)
                          + QStringLiteral("), porém CFOP de Devolução está vazio. Informe um CFOP para que a NFe de "
                                           "devolução possa ser emitida."));
        else if (cfop.size() != 4)
            AdicionarErro(QStringLiteral("CFOP de Devolução ") + Aspas(cfop)
                          + QStringLiteral(" inválido: deve ter 4 dígitos."));
        else if (!TemSoDigitos(cfop))
            AdicionarErro(QStringLiteral("CFOP de Devolução ") + Aspas(cfop)
                          + QStringLiteral(" deve conter apenas números."));
        else if (!QStringLiteral("12356").contains(cfop.at(0)))
            AdicionarErro(QStringLiteral("CFOP de Devolução ") + Aspas(cfop)
                          + QStringLiteral(" tem 1º dígito inválido. CFOPs de devolução começam com 1/2/3 (entrada) ou "
                                           "5/6 (saída)."));
    }

    const QString cfop = TextoDoCampo(QStringLiteral("CFOP")).trimmed();
    // The length test leaves a malformed CFOP to ValidarCFOP, so a text such as "71" does not also
    // bring up the export message.
    if (cfop.size() == 4 && cfop.startsWith(QLatin1Char('7'))
        && TextoDoCampo(QStringLiteral("CST_IBS_EXTERIOR")).trimmed().isEmpty())
        AdicionarErro(QStringLiteral("CFOP de saída ") + Aspas(cfop)
                      + QStringLiteral(" indica exportação, mas CST IBS Exterior está vazio. NFe de exportação "
                                       "pós-Reforma exige o grupo gIBSExt com CST específico."));

    // The conversion factor is checked only when a selective-tax rate is set and a taxable unit is
    // filled, since only two units can disagree.
    if (NumeroDoCampo(QStringLiteral("ALIQ_IS")) > 0) {
        const QString un = TextoDoCampo(QStringLiteral("UNIDADE")).trimmed();
        const QString trib = TextoDoCampo(QStringLiteral("UNIDADE_TRIBUTAVEL")).trimmed();
        const double fator = NumeroDoCampo(QStringLiteral("FATOR_CONV_TRIBUTAVEL"));
        if (!trib.isEmpty()) {
            if (un.compare(trib, Qt::CaseInsensitive) == 0) {
                // A blank factor reads as 0 and is accepted for equal units, as is 1. Comparing
                // doubles with != works here because both numbers are exact in binary; a factor of
                // 12 between "UN" and "un" is refused.
                if (fator != 1 && fator != 0)
                    AdicionarErro(QStringLiteral("Unidade comercial igual à tributável (") + Aspas(un)
                                  + QStringLiteral("), porém fator de conversão é ")
                                  + FormatFloatBR(QStringLiteral("0.####"), fator)
                                  + QStringLiteral(". Deve ser 1 quando as unidades são iguais."));
            } else if (fator <= 0) {
                AdicionarErro(QStringLiteral("Unidade tributável ") + Aspas(trib)
                              + QStringLiteral(" diferente da comercial ") + Aspas(un)
                              + QStringLiteral(", mas fator de conversão é zero ou negativo. Informe um fator > 0."));
            }
        }
    }
}

} // namespace kalvo
