// The checks of the configuration changes, as one table: what the operator edited, how a
// question is answered, and what the check says.

#include "CentralDeTeste.h"
#include "dfe/codes/KvValidador.h"

#include <gtest/gtest.h>

using namespace kalvo;
using teste::S;

namespace {

// Each test starts from the same stored configuration, changes fields with editar() and calls
// Conferir(), which compares the edits with the stored data and either accepts, asks the operator
// or refuses with a text and a field to focus. The rows added here supply the codes that the rules
// look up and the computers that share an invoice series.
class Conferencia : public teste::CentralDeTeste {
protected:
    void SetUp() override
    {
        CentralDeTeste::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the inserts would go on with a setup that is half done.
        if (HasFatalFailure())
            return;
        exec("insert into PESSOA (CODIGO, RAZAO) values (2, 'CONSUMIDOR FINAL')");
        // A person who exists but whose name is blank: the code is accepted as known, and the
        // question has to show "(sem nome)" in place of the name.
        exec("insert into PESSOA (CODIGO, RAZAO) values (8, '  ')");
        exec("insert into VENDEDORES (CODIGO, NOME) values (1, 'BALCAO')");
        exec("insert into PRODUTO (CODIGO, DESCRICAO) values (50, 'TAXA DE SERVICO')");
        exec("insert into CONTAS (CODIGO, DESCRICAO) values (1, 'CAIXA GERAL')");
        exec("insert into PLANO (CODIGO, DESCRICAO) values (10, 'VENDAS')");
        exec("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO) values (1, 'DINHEIRO')");
        // Who else is in NFC-e series 2 of company 1: BALCAO (configured and seen), caixa3 (seen);
        // Arara is of another company. OUTRO shares this computer's series 1.
        exec("insert into VENDAS_TERMINAIS (NOME, EMPRESA, SERIE) values ('Arara', 2, '2')");
        // The series are written in different ways on purpose: '0002' has to match 2 and '001' has
        // to match 1, so the comparison must be by number. caixa3 has two sessions and must still
        // be named once.
        for (const char* s : {"('BALCAO', 'kalvo', 1, 1, '2')", "('caixa3', 'kalvo', 1, 1, '0002')",
                              "('caixa3', 'kalvo', 2, 1, '2')", "('OUTRO', 'kalvo', 1, 1, '001')"})
            exec(("insert into SYNC_TERMINAL (COMPUTADOR, PROGRAMA, SESSAO, NFCE_EMPRESA, NFCE_SERIE) values "
                  + std::string(s)).c_str());
        // The edited computer itself, as the watchdog wrote it (other case, blanks): left out.
        teste::Executar(direto, QStringLiteral("insert into SYNC_TERMINAL (COMPUTADOR, PROGRAMA, SESSAO, NFCE_EMPRESA, "
                                               "NFCE_SERIE) values (' %1 ', 'kalvo', 1, 1, '2')")
                                    .arg(TDados::Getcomputer().toLower()));
        // Opened last, so that the rows above are already stored when the configuration is loaded.
        AbrirCentral();
    }
};

// One field changed by the operator. The value is text as it would be typed, with a decimal comma
// ("100,01"), and an empty text is a different edit from null.
struct Edicao {
    const char* tabela;
    const char* campo;
    const char* valor; // nullptr: null
};

// One row of the table: the edits are applied in order and checked together in a single call. The
// position of an edit must not matter to a rule that joins two fields, as when the company and the
// computer both move to NF-e series 7.
struct Caso {
    const char* nome;
    std::vector<Edicao> edicoes;
    // With false, a row shows one of two things: that a "no" stops the saving ("serie de outros"),
    // or that nothing was asked at all, since it is accepted anyway ("serie so deste").
    bool resposta;       // to any question
    bool aceito;
    // Also empty when the operator's own "no" refused the change: there is nothing more to tell,
    // and only the focus is set.
    QString texto;       // the problem shown
    // Written as TABLE.FIELD. In rules that join two fields it may name a field that was not
    // edited, such as EMPRESA.PRODUTO_TAXA_SERVICO when only the surcharge is turned on.
    const char* foco;    // "" when accepted
    // An empty text is a check as well: it proves that the rule refused or accepted without
    // asking.
    const char* pergunta; // titles asked, joined by "|"
};

const char* VP = "VENDAS_PARAMETROS";
const char* VT = "VENDAS_TERMINAIS";
const char* EM = "EMPRESA";

const QString kTextoA = S("O \"ID do CSC\" leva só o número do CSC (1, 2, ...), como aparece no portal da Sefaz.\n\nA chave "
                          "de 32 ou 36 caracteres vai no campo \"CSC\". Gravando deste jeito, a NFC-e volta com a "
                          "rejeição 462 - identificador do CSC não cadastrado na Sefaz.");
const QString kFaixa = S("A série da NF-e deste caixa sem o servidor é um número de 1 a 889 (a série da NF-e comum).");
// The %1 takes the value as typed, so "0900" is shown with its four digits and not cut or turned
// into a number.
const QString kIcms = S("O CST do ICMS leva a origem (0 a 8) na frente de um CST que a NF-e aceita: 000, 041, 060... O "
                        "%1 não existe.");
// 36 characters, a length that passes without a question; the 10 characters of "ABCDEFGHIJ" bring
// one up.
const char* const kCsc36 = "0123456789ABCDEF0123456789ABCDEF0123";
// 50 characters, one more than the limit of 49.
const char* const kSenha50 = "01234567890123456789012345678901234567890123456789";

// The end of the message comes from the validator itself, so the rows follow its wording. It is
// called with bare digits, while one row types "11.222.333/0001-82": the two texts only match if
// the check removes the punctuation first. The check digits of 112223330001 work out to 81, which
// is why 82 is refused and 11222333000181 is accepted in another row.
QString CnpjRecusado(const char* quem, const char* cnpj)
{
    return S("O %1 não confere: %2\n\nEle vai no XML de toda nota emitida. Corrija e grave de novo.")
        .arg(S(quem), TKvValidador::ValidarCNPJ(S(cnpj)));
}

// Built at run time because several expected texts come from arg() and from the CNPJ validator.
// Many rows stand on the edge of a rule. For the scale label the last digit is start + size - 1
// and may not pass 13: 9 + 6 - 1 = 14 is refused, and so is 10 + 5 - 1 = 14 when only the start is
// edited and the size stays at 5. The focus follows the edit: the size in the first case, the
// start in the second. Start 0 with size 0 is accepted.
std::vector<Caso> Casos()
{
    // The rows count on the stored values. Company 1 has NF-e series 1 and BALCAO holds series 5
    // for working without the server, so "001" is refused until the company moves to 3, and 5 is
    // refused from both sides. The limits differ by field: a maximum discount of 100,01 is too
    // high, while the cash price discount accepts 99,99 but not -100. A new row should edit only
    // what its rule needs, since an extra edit may trigger another rule first and change the text
    // and the focus.
    return {
        {"id do csc de 6 digitos", {{VP, "IDTOKEN", "000001"}}, true, true, {}, "", ""},
        {"id do csc de 7 digitos", {{VP, "IDTOKEN", "0000001"}}, true, false, S("O \"ID do CSC\" tem no máximo 6 dígitos."),
         "VENDAS_PARAMETROS.IDTOKEN", ""},
        {"id do csc com letra", {{VP, "IDTOKEN", "1A"}}, true, false, kTextoA, "VENDAS_PARAMETROS.IDTOKEN", ""},
        {"csc de 36", {{VP, "TOKEN", kCsc36}}, true, true, {}, "", ""},
        {"csc curto recusado", {{VP, "TOKEN", "ABCDEFGHIJ"}}, false, false, {}, "VENDAS_PARAMETROS.TOKEN",
         "Confira o CSC"},
        // Accepted: the checks go on and the next one refuses.
        {"csc curto aceito", {{VP, "TOKEN", "ABCDEFGHIJ"}, {VP, "CODIGO_ATIVACAO", "1234567"}}, true, false,
         S("O código de ativação do SAT tem pelo menos 8 caracteres."), "VENDAS_PARAMETROS.CODIGO_ATIVACAO",
         "Confira o CSC"},
        {"etiqueta 0 e 0", {{VP, "BAL_POS_VALOR", "0"}, {VP, "BAL_TAM_VALOR", "0"}}, true, true, {}, "", ""},
        {"etiqueta 9 e 6", {{VP, "BAL_POS_VALOR", "9"}, {VP, "BAL_TAM_VALOR", "6"}}, true, false,
         S("O valor da etiqueta da balança não cabe nos 13 dígitos do código: começa no 9 e tem 6 dígitos (iria até o "
           "14)."),
         "VENDAS_PARAMETROS.BAL_TAM_VALOR", ""},
        {"etiqueta so o inicio", {{VP, "BAL_POS_VALOR", "10"}}, true, false,
         S("O valor da etiqueta da balança não cabe nos 13 dígitos do código: começa no 10 e tem 5 dígitos (iria até o "
           "14)."),
         "VENDAS_PARAMETROS.BAL_POS_VALOR", ""},
        {"sem fechamento", {{VT, "TIPOFECHAMENTO", ""}}, true, false,
         S("Escolha o relatório do fechamento de caixa deste computador (Modo do caixa): sem ele, o caixa não fecha."),
         "VENDAS_TERMINAIS.TIPOFECHAMENTO", ""},
        {"sem velocidade", {{VT, "VELOCIDADE", nullptr}}, true, false,
         S("Escolha a velocidade da impressora de cupom (Impressoras): sem ela, a impressora serial não imprime."),
         "VENDAS_TERMINAIS.VELOCIDADE", ""},
        {"serie de outros", {{VT, "SERIE", "02"}}, false, false, {}, "VENDAS_TERMINAIS.SERIE", "Série da NFC-e"},
        {"serie so deste", {{VT, "SERIE", "7"}}, false, true, {}, "", ""},
        {"sem servidor sem ser caixa", {{VT, "EH_CAIXA", "N"}, {VT, "PAPEL_SEM_SERVIDOR", "c"}}, true, false,
         S("Para vender sem o servidor, este computador tem de ser um caixa: marque \"Este computador é um caixa\" "
           "(Modo do caixa)."),
         "VENDAS_TERMINAIS.PAPEL_SEM_SERVIDOR", ""},
        {"sem servidor com a serie de outro", {{VT, "PAPEL_SEM_SERVIDOR", "C"}}, false, false, {},
         "VENDAS_TERMINAIS.SERIE", "Série da NFC-e"},
        {"nfe sem servidor 0890", {{VT, "SERIE_NFE_SEM_SERVIDOR", "0890"}}, true, false, kFaixa,
         "VENDAS_TERMINAIS.SERIE_NFE_SEM_SERVIDOR", ""},
        {"nfe sem servidor 890", {{VT, "SERIE_NFE_SEM_SERVIDOR", "890"}}, true, false, kFaixa,
         "VENDAS_TERMINAIS.SERIE_NFE_SEM_SERVIDOR", ""},
        {"nfe sem servidor da empresa", {{VT, "SERIE_NFE_SEM_SERVIDOR", "001"}}, true, false,
         S("A série 1 é a série de NF-e da empresa, que todos os computadores usam com o servidor no ar. Sem o "
           "servidor o caixa precisa de uma série só dele: escolha outra."),
         "VENDAS_TERMINAIS.SERIE_NFE_SEM_SERVIDOR", ""},
        {"nfe sem servidor de outro", {{VT, "SERIE_NFE_SEM_SERVIDOR", "5"}}, true, false,
         S("A série 5 da NF-e sem o servidor já é a do computador BALCAO: cada caixa precisa de uma série só dele."),
         "VENDAS_TERMINAIS.SERIE_NFE_SEM_SERVIDOR", ""},
        {"nfe sem servidor 001 livre", {{EM, "NFE_SERIE", "3"}, {VT, "SERIE_NFE_SEM_SERVIDOR", "001"}}, true, true, {},
         "", ""},
        {"nfe da empresa de um caixa", {{EM, "NFE_SERIE", "5"}}, true, false,
         S("A série 5 de NF-e é a que o computador BALCAO usa sem o servidor. Escolha outra série para a empresa, ou "
           "troque a do caixa na Central, em Este computador."),
         "EMPRESA.NFE_SERIE", ""},
        {"nfe sem servidor igual a nova da empresa", {{VT, "SERIE_NFE_SEM_SERVIDOR", "7"}, {EM, "NFE_SERIE", "7"}}, true,
         false,
         S("A série 7 é a série de NF-e da empresa, que todos os computadores usam com o servidor no ar. Sem o "
           "servidor o caixa precisa de uma série só dele: escolha outra."),
         "VENDAS_TERMINAIS.SERIE_NFE_SEM_SERVIDOR", ""},
        {"cst 060", {{EM, "CST_ICMS", "060"}, {EM, "CST_EXTERNO", "015"}}, true, true, {}, "", ""},
        {"cst 900", {{EM, "CST_ICMS", "900"}}, true, false, kIcms.arg(S("900")), "EMPRESA.CST_ICMS", ""},
        {"cst 0900", {{EM, "CST_EXTERNO", "0900"}}, true, false, kIcms.arg(S("0900")), "EMPRESA.CST_EXTERNO", ""},
        {"csosn", {{EM, "CSOSN", "104"}}, true, false,
         S("O CSOSN 104 não existe na NF-e. Os que existem: 101, 102, 103, 201, 202, 203, 300, 400, 500 e 900."),
         "EMPRESA.CSOSN", ""},
        {"cfop", {{EM, "CFOP", "6102"}}, true, false, S("O CFOP dentro do estado tem 4 dígitos e começa com 5."),
         "EMPRESA.CFOP", ""},
        {"pis e cofins", {{EM, "CST_SAIDA", "57"}}, true, false, S("O CST 57 de PIS e COFINS não existe na NF-e."),
         "EMPRESA.CST_SAIDA", ""},
        {"ipi", {{EM, "CST_IPI", "06"}}, true, false, S("O CST 06 do IPI não existe na NF-e."), "EMPRESA.CST_IPI", ""},
        {"conta vazia", {{EM, "ID_CAIXA_GERAL", nullptr}}, true, false,
         S("Preencha \"Rótulo de ID_CAIXA_GERAL\": sem ele, o lançamento sairia sem conta ou sem plano."),
         "EMPRESA.ID_CAIXA_GERAL", ""},
        {"plano desconhecido", {{EM, "ID_PLANO_ABERTURA", "77"}}, true, false,
         S("\"Rótulo de ID_PLANO_ABERTURA\": o código 77 não existe."), "EMPRESA.ID_PLANO_ABERTURA", ""},
        {"contas conhecidas", {{EM, "ID_CAIXA_GERAL", "1"}, {EM, "COD_FPG_DINHEIRO", "1"}, {EM, "ID_PLANO_VENDA", "10"}},
         true, true, {}, "", ""},
        {"cliente padrao", {{VP, "CLIENTE_PADRAO", "8"}}, false, false, {}, "VENDAS_PARAMETROS.CLIENTE_PADRAO",
         "Cliente padrão"},
        {"cliente padrao vazio", {{VP, "CLIENTE_PADRAO", nullptr}}, true, false,
         S("O cliente padrão não pode ficar vazio: toda venda sem cliente identificado sai em nome dele."),
         "VENDAS_PARAMETROS.CLIENTE_PADRAO", ""},
        {"cliente padrao desconhecido", {{VP, "CLIENTE_PADRAO", "99"}}, true, false,
         S("O cliente padrão (código 99) não existe no cadastro de pessoas."), "VENDAS_PARAMETROS.CLIENTE_PADRAO", ""},
        {"vendedor padrao vazio", {{VP, "VENDEDOR_PADRAO", nullptr}}, true, false,
         S("O vendedor padrão não pode ficar vazio: sem ele, a venda de balcão para no fechamento pedindo um vendedor."),
         "VENDAS_PARAMETROS.VENDEDOR_PADRAO", ""},
        {"vendedor padrao desconhecido", {{VP, "VENDEDOR_PADRAO", "99"}}, true, false,
         S("O vendedor padrão (código 99) não existe no cadastro de vendedores."), "VENDAS_PARAMETROS.VENDEDOR_PADRAO",
         ""},
        {"taxa de servico sem produto", {{EM, "ACRESCIMO_TAXA_SERVICO", "S"}}, true, false,
         S("Escolha o produto da taxa de serviço (Delivery e mesas): sem ele, o acréscimo continua rateado nos itens da "
           "NFC-e."),
         "EMPRESA.PRODUTO_TAXA_SERVICO", ""},
        {"taxa de servico desconhecida", {{EM, "PRODUTO_TAXA_SERVICO", "99"}}, true, false,
         S("O produto da taxa de serviço (código 99) não existe no cadastro de produtos."),
         "EMPRESA.PRODUTO_TAXA_SERVICO", ""},
        {"taxa de servico com produto", {{EM, "ACRESCIMO_TAXA_SERVICO", "S"}, {EM, "PRODUTO_TAXA_SERVICO", "50"}}, true,
         true, {}, "", ""},
        {"senha do email de 50", {{VP, "EMAILSENHA", kSenha50}}, true, false,
         S("A senha do e-mail tem no máximo 49 caracteres."), "VENDAS_PARAMETROS.EMAILSENHA", ""},
        {"marca sem telefone", {{"CONFIG", "FONE1", ""}}, true, false,
         S("Preencha \"Rótulo de FONE1\": a marca do sistema não fica sem ele."), "CONFIG.FONE1", ""},
        {"cnpj do responsavel", {{"RESPONSAVEL_TECNICO", "CNPJ", "11.222.333/0001-82"}}, true, false,
         CnpjRecusado("CNPJ do responsável técnico", "11222333000182"), "RESPONSAVEL_TECNICO.CNPJ", ""},
        {"cnpj da software house", {{"CONFIG", "CNPJ", "12345678000100"}}, true, false,
         CnpjRecusado("CNPJ da software house", "12345678000100"), "CONFIG.CNPJ", ""},
        {"cnpj alfanumerico", {{"RESPONSAVEL_TECNICO", "CNPJ", "12.abc.345/01de-35"}, {"CONFIG", "CNPJ", "11222333000181"}},
         true, true, {}, "", ""},
        {"bloqueio sem minutos", {{EM, "BLOQUEIO_INATIVIDADE", "S"}, {EM, "MINUTOS_INATIVIDADE_KALVO", "0"}}, true, false,
         S("Com o bloqueio do caixa parado ligado, diga depois de quantos minutos sem uso ele bloqueia (1 ou mais). Com "
           "zero, o caixa bloquearia assim que abrisse."),
         "EMPRESA.MINUTOS_INATIVIDADE_KALVO", ""},
        {"desconto maximo", {{EM, "DESCONTO_MAXIMO", "100,01"}}, true, false,
         S("O desconto máximo é um percentual, de 0 a 100 (zero: sem limite)."), "EMPRESA.DESCONTO_MAXIMO", ""},
        {"estoque fiscal", {{EM, "EXIBE_ESTOQUE_FISCAL", "S"}}, true, false,
         S("\"Rótulo de EXIBE_ESTOQUE_FISCAL\" aqui só se desliga: ligar o controle do estoque fiscal não é oferecido. "
           "Desmarque a caixa para gravar o resto."),
         "EMPRESA.EXIBE_ESTOQUE_FISCAL", ""},
        {"nsu", {{EM, "ULTIMONSU", "12 3"}}, true, false,
         S("\"Rótulo de ULTIMONSU\" leva só o número do NSU, sem letra nem espaço."), "EMPRESA.ULTIMONSU", ""},
        {"juros", {{EM, "JUROS_DIA", "-0,5"}}, true, false,
         S("Os juros por dia de atraso são um percentual, de 0 a 100."), "EMPRESA.JUROS_DIA", ""},
        {"carencia negativa", {{EM, "CARENCIA_JUROS", "-1"}}, true, false,
         S("Os dias de carência e de fiado não podem ser negativos."), "EMPRESA.PRAZO_MAXIMO", ""},
        {"prazo negativo", {{EM, "PRAZO_MAXIMO", "-1"}}, true, false,
         S("Os dias de carência e de fiado não podem ser negativos."), "EMPRESA.PRAZO_MAXIMO", ""},
        {"aliquota", {{EM, "ALIQ_ICMS", "18"}, {EM, "ALIQ_PIS", "101"}}, true, false,
         S("\"Rótulo de ALIQ_PIS\" é um percentual, de 0 a 100."), "EMPRESA.ALIQ_PIS", ""},
        {"ibs e cbs", {{EM, "ALIQ_IBS", "0,1"}, {EM, "ALIQ_CBS", "0,9"}}, false, false, {}, "EMPRESA.ALIQ_IBS",
         "Alíquotas da Reforma"},
        {"cbs fora", {{EM, "ALIQ_CBS", "101"}}, true, false, S("A alíquota do IBS e a da CBS são percentuais, de 0 a 100."),
         "EMPRESA.ALIQ_IBS", ""},
        {"desligar a reforma no crt 3", {{EM, "CRT", "3"}, {EM, "ATIVAR_REFORMA", "false"}}, false, false, {},
         "EMPRESA.ATIVAR_REFORMA", "Reforma tributária"},
        {"desligar a reforma no crt 1", {{EM, "ATIVAR_REFORMA", "false"}}, false, true, {}, "", ""},
        {"margem", {{EM, "LUCRO_PADRAO", "-1"}}, true, false,
         S("A margem do produto novo não pode ser negativa (zero: a entrada pede a margem da nota)."),
         "EMPRESA.LUCRO_PADRAO", ""},
        {"desconto a vista -100", {{EM, "DESC_AVISTA_ETIQUETAS", "-100"}}, true, false,
         S("O desconto do preço à vista da etiqueta fica entre -100 e 100 (%). Negativo é acréscimo."),
         "EMPRESA.DESC_AVISTA_ETIQUETAS", ""},
        {"desconto a vista 99,99", {{EM, "DESC_AVISTA_ETIQUETAS", "99,99"}}, true, true, {}, "", ""},
    };
}

} // namespace

// Runs every row against the same open configuration. The checks are EXPECT and not ASSERT, so one
// wrong row does not hide the ones after it, and the trace gives the row's name in the failure.
TEST_F(Conferencia, TabelaDasRegras)
{
    for (const auto& k : Casos()) {
        SCOPED_TRACE(k.nome);
        // Drops the edits of the previous row; without it they would pile up and a later row could
        // be refused by an earlier row's value.
        ctl->Descartar();
        for (const auto& e : k.edicoes)
            editar(e.tabela, e.campo, e.valor);
        QStringList perguntas;
        // Starts with leftover text, so the rows that expect an empty problem prove that
        // Conferir() clears it, even when it accepts.
        QString problema = S("sobra de antes");
        const bool ok = ctl->Conferir(
            [&](const QString& titulo, const QString&) {
                // Each title is kept in the order asked, before the answer is given, so a refused
                // question is recorded too.
                perguntas << titulo;
                return k.resposta;
            },
            problema);
        EXPECT_EQ(ok, k.aceito);
        EXPECT_EQ(problema, k.texto);
        EXPECT_EQ(ctl->FocoProblema(), S(k.foco));
        // With no question the joined list is empty and equals the "" of the row; a second,
        // unexpected question would show up after a "|".
        EXPECT_EQ(perguntas.join(u'|'), S(k.pergunta));
    }
}

// The table above compares only the titles; here the body of each question is compared, since it
// carries names and numbers worked out from the data. Every answer is yes, so each edit must end
// up accepted.
TEST_F(Conferencia, TextosDasPerguntas)
{
    struct Caso {
        Edicao edicao;
        const char* texto;
    };
    // The new series is quoted as typed ("02"), although it is matched by number. When only the
    // role changes, the series quoted is the stored 1, and OUTRO is found through its '001'. That
    // wording is also stronger, because this computer is then the one that will number by itself.
    const Caso casos[] = {
        {{VP, "CLIENTE_PADRAO", "2"},
         "Toda venda sem cliente identificado passa a sair em nome de CONSUMIDOR FINAL (código 2): a NFC-e, o crédito, "
         "o limite, a devolução, a O.S. e a pré-venda.\n\nGravar assim?"},
        {{VP, "CLIENTE_PADRAO", "8"}, // a blank name
         "Toda venda sem cliente identificado passa a sair em nome de (sem nome) (código 8): a NFC-e, o crédito, o "
         "limite, a devolução, a O.S. e a pré-venda.\n\nGravar assim?"},
        // Names once each, sorted without regard to case; the edited computer and company 2 left out.
        {{VT, "SERIE", "02"},
         "A série 02 da NFC-e também está em BALCAO, caixa3.\n\nHoje isso não duplica nota: o servidor dá um número "
         "de cada vez. Mas o caixa que vender sem servidor vai precisar de uma série só dele.\n\nGravar assim mesmo?"},
        {{VT, "PAPEL_SEM_SERVIDOR", "C"},
         "A série 1 da NFC-e deste computador também está em OUTRO.\n\nO caixa que vende sem o servidor numera "
         "sozinho e precisa de uma série só dele.\n\nGravar assim mesmo?"},
        {{VP, "TOKEN", "ABCDEFGHIJ"},
         "O \"CSC\" tem apenas 10 caracteres. A chave gerada pela Sefaz costuma ter 32 ou 36.\n\nConfira se ela não "
         "foi cortada na hora de colar. Gravar assim mesmo?"},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.texto);
        ctl->Descartar();
        editar(k.edicao.tabela, k.edicao.campo, k.edicao.valor);
        QString texto;
        QString problema;
        // The text is replaced at each question, so what remains is the last one. If nothing is
        // asked it stays empty and the next comparison fails.
        EXPECT_TRUE(ctl->Conferir([&](const QString&, const QString& t) { texto = t; return true; }, problema));
        EXPECT_EQ(texto, S(k.texto));
    }
}

// A code that is not a whole number and a code with no row both give an empty name, so a caller
// can't tell the two apart by the result.
TEST_F(Conferencia, NomePorCodigo)
{
    const QString sql = S("select DESCRICAO from PLANO where CODIGO = :C");
    // Blanks around the number are ignored, so " 10 " finds plan 10. "12a" and "1.5" must not be
    // cut down to 12 or 1, and 77 is a valid number that has no row.
    const std::pair<const char*, const char*> casos[] = {
        {" 10 ", "VENDAS"}, {"12a", ""}, {"", ""}, {"77", ""}, {"1.5", ""},
    };
    for (const auto& [codigo, nome] : casos) {
        SCOPED_TRACE(codigo);
        EXPECT_EQ(ctl->NomePorCodigo(sql, S(codigo)), S(nome));
    }
    // The lookups leave the write transaction alone: a write may start right after.
    EXPECT_FALSE(dados->Conexao().emTransacao());
}

// The other computer using the series may be the very one being configured. The company's series
// is then refused all the same, and the message names this computer.
TEST_F(Conferencia, SerieDaEmpresaEhADesteCaixa)
{
    ctl->Descartar();
    // Leaves out the two other terminals, so the row changed is this computer's. It is stored as
    // '007' to show that it still clashes with the "7" typed below.
    exec("update VENDAS_TERMINAIS set SERIE_NFE_SEM_SERVIDOR = '007' where NOME <> 'BALCAO' and NOME <> 'Arara'");
    dm->Reabrir();
    // Taken again after the reopening, so that '007' belongs to the starting state and the
    // company's series is the only edit.
    ctl->TirarRetrato();
    editar(EM, "NFE_SERIE", "7");
    QString problema;
    // No question is expected on this path, hence the empty callback: the clash is a plain
    // refusal.
    EXPECT_FALSE(ctl->Conferir({}, problema));
    EXPECT_EQ(problema, S("A série 7 de NF-e é a que o computador %1 usa sem o servidor. Escolha outra série para a "
                          "empresa, ou troque a do caixa na Central, em Este computador.")
                            .arg(TDados::Getcomputer()));
    EXPECT_EQ(ctl->FocoProblema(), S("EMPRESA.NFE_SERIE"));
}

// This lets an operator save an unrelated field in a database that already holds an invalid value.
TEST_F(Conferencia, SoCamposAlteradosDisparamRegras)
{
    // A bad value that was already stored is not checked again while another field changes.
    ctl->Descartar();
    // 999 is not among the accepted CSOSN codes, so the same value typed as an edit would be
    // refused. It is written straight to the table to get around the check.
    exec("update EMPRESA set CSOSN = '999' where CODIGO = 1");
    dm->Reabrir();
    // Without a new snapshot after the reopening, the 999 could be taken for a change made by the
    // operator.
    ctl->TirarRetrato();
    editar(EM, "RAZAO", "LOJA NOVA");
    QString problema;
    EXPECT_TRUE(ctl->Conferir({}, problema));
    EXPECT_TRUE(problema.isEmpty());
}

// The computers of a series come from two sources, the configured terminals and those seen
// issuing. When the second can't be read, the answer is shorter but still given, and the log says
// why.
TEST_F(Conferencia, BuscaDeQuemEmitiuFalhaEAOutraSegue)
{
    // The table of who issued lost its series column: a warning, and the configured ones still count.
    exec("alter table SYNC_TERMINAL drop NFCE_SERIE");
    // caixa3 is known only from the table that lost its column, so it drops out. BALCAO is also
    // configured with the series, and '0002' still finds it by number.
    EXPECT_EQ(ctl->OutrosNaSerie(S("0002")), S("BALCAO"));
    // Counted right after the one failed search; another search placed before this line could add
    // a second warning.
    EXPECT_EQ(log(S("serie da NFC-e")), 1);
    EXPECT_EQ(log(S("quem emitiu: ")), 1);
    // A blank series belongs to nobody, so no computer is named.
    EXPECT_EQ(ctl->OutrosNaSerie(S("  ")), QString());
    // The owner of an NF-e series without the server is still found, as this answer does not
    // depend on the dropped column.
    EXPECT_EQ(ctl->ComputadorDaSerieSemServidor(5), S("BALCAO"));
}
