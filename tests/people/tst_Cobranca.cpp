// The billing module on a store database: its configuration from CBR_CONFIG, the titles of
// receivables, the online registration with the boleto manager and the write-off at the bank,
// against the fake bank on 127.0.0.1.
#include "BancoFalso.h"
#include "CobrancaDeTeste.h"
#include "CertificadosDeTeste.h"
#include "GravacaoDeTeste.h"
#include "LivroDeTeste.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "data/services/uContatoPagador.h"
#include "log/uLogOperacao.h"
#include "people/boleto/KvBoleto.h"
#include "people/boleto/KvBoletoFC.h"
#include "people/boleto/uRegrasBoleto.h"
#include "people/udtmCBR.h"
#include "platform/db/ConsultaDados.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <atomic>
#include <thread>

using namespace kalvo;
using kalvo::teste::BancoFalso;
using kalvo::teste::Cobranca;
using kalvo::teste::PspFalso;
using kalvo::teste::RespostaRoteirizada;

namespace {

// ------------------------------------------------------------------ configuration

TEST_F(Cobranca, ConfiguracaoDoComponente)
{
    // The first member is the piece of SQL laid over a common starting row, and the rest is what
    // the component must hold after it.
    struct Caso {
        const char* atribuicoes;
        TKvLayoutRemessa remessa;
        TKvTipoCobranca banco;
        TKvTipoAmbienteWS ambiente;
        const char* versao;
        const char* escopo;
        pix::TKvPIXTipoChave chave;
        TKvBolLayOut layout;
    };
    // The rows pin down small differences. "CNAB 400" with the space selects c400, and "CNAB400"
    // falls back to c240. Spaces around the bank name and the version are dropped. Environment 0
    // means production for an online bank, yet with FORMA_REGISTRO 'C' the web service keeps its
    // initial test environment and version. A blank scope takes the bank's own default.
    const Caso casos[] = {
        {"CNAB = 'CNAB 400'", c400, cobBancoC6, tawsHomologacao, "1.2", "", pix::tchNenhuma, lPadrao},
        {"CNAB = 'CNAB400'", c240, cobBancoC6, tawsHomologacao, "1.2", "", pix::tchNenhuma, lPadrao},
        {"TIPOCOBRANCA = '  cobBancoInter ', FORMA_REGISTRO = 'A', WS_AMBIENTE = 0", c240, cobBancoInter, tawsProducao,
         "1.2", "boleto-cobranca.read boleto-cobranca.write", pix::tchNenhuma, lPadrao},
        {"TIPOCOBRANCA = 'cobBancoInter', FORMA_REGISTRO = 'A', WS_AMBIENTE = 1", c240, cobBancoInter, tawsHomologacao,
         "1.2", "boleto-cobranca.read boleto-cobranca.write", pix::tchNenhuma, lPadrao},
        {"TIPOCOBRANCA = 'cobBancoInter', FORMA_REGISTRO = 'A', WS_AMBIENTE = 2", c240, cobBancoInter, tawsProducao,
         "1.2", "boleto-cobranca.read boleto-cobranca.write", pix::tchNenhuma, lPadrao},
        {"TIPOCOBRANCA = 'cobBancoAsaas', FORMA_REGISTRO = 'A', WS_AMBIENTE = 1", c240, cobBancoAsaas, tawsSandBox,
         "1.2", "", pix::tchNenhuma, lPadrao},
        {"TIPOCOBRANCA = 'cobItau', FORMA_REGISTRO = 'A'", c240, cobItau, tawsProducao, "V2", "", pix::tchNenhuma,
         lPadrao},
        {"TIPOCOBRANCA = 'cobBancoSicoob', FORMA_REGISTRO = 'A', WS_VERSAO_DF = ' v9 ', WS_SCOPE = ''", c240,
         cobBancoSicoob, tawsProducao, "v9", "cobranca_boletos_incluir cobranca_boletos_consultar", pix::tchNenhuma,
         lPadrao},
        {"PIX_TIPO_CHAVE = 3, LAYOUT_IMPRESSAO = 8", c240, cobBancoC6, tawsHomologacao, "1.2", "", pix::tchCNPJ,
         lPadraoPIX},
        // Out of range: the component keeps what it had.
        {"PIX_TIPO_CHAVE = 6, LAYOUT_IMPRESSAO = 11", c240, cobBancoC6, tawsHomologacao, "1.2", "", pix::tchEmail,
         lCarne},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.atribuicoes);
        // Restores every column that any row changes, so a case never depends on the one before
        // it.
        exec(QStringLiteral("update CBR_CONFIG set CNAB = null, TIPOCOBRANCA = 'cobBancoC6', FORMA_REGISTRO = 'C', "
                            "WS_AMBIENTE = 0, WS_VERSAO_DF = null, WS_SCOPE = null, PIX_TIPO_CHAVE = 0, "
                            "LAYOUT_IMPRESSAO = 0"));
        config(QLatin1String(c.atribuicoes));
        TKvBoleto& b = modulo->KvBoleto1();
        // The key type and the layout start from values that differ from the expected defaults.
        // That separates a value that was written from one that was left alone: column value 0
        // must turn tchEmail into tchNenhuma, while 6 must leave tchEmail in place.
        b.Cedente.PIX.TipoChave = pix::tchEmail;
        modulo->KvBoletoFCFortes1().LayOut = lCarne;
        // The same component serves all the cases, so the scope, version and environment of the
        // previous bank are wiped before configuring again.
        b.Configuracoes.WebService = {};
        b.Cedente.CedenteWS = {};
        modulo->ConfigurarBoleta();
        EXPECT_EQ(b.LayoutRemessa, c.remessa);
        EXPECT_EQ(b.Banco.TipoCobranca(), c.banco);
        EXPECT_EQ(b.Configuracoes.WebService.Ambiente, c.ambiente);
        EXPECT_EQ(b.Configuracoes.WebService.VersaoDF, QLatin1String(c.versao));
        EXPECT_EQ(b.Cedente.CedenteWS.Scope, QLatin1String(c.escopo));
        // Cases that do not name the column run with the starting value 0 and therefore expect the
        // default. Only the cases that name it use their own expected value: 3 gives tchCNPJ, and
        // 6 gives the tchEmail set above.
        const bool pixNoCaso = QByteArray(c.atribuicoes).contains("PIX_TIPO_CHAVE");
        EXPECT_EQ(b.Cedente.PIX.TipoChave, pixNoCaso ? c.chave : pix::tchNenhuma);
        EXPECT_EQ(b.BoletoFC(), &modulo->KvBoletoFCFortes1());
        const bool layoutNoCaso = QByteArray(c.atribuicoes).contains("LAYOUT");
        EXPECT_EQ(modulo->KvBoletoFCFortes1().LayOut, layoutNoCaso ? c.layout : lPadrao);
    }
    // Read after the last case. The company data does not depend on the columns the cases change,
    // so one check is enough.
    TKvBoleto& b = modulo->KvBoleto1();
    EXPECT_EQ(b.Cedente.Nome, QStringLiteral("MERCEARIA SAO JOAO LTDA"));
    EXPECT_EQ(b.Cedente.CNPJCPF, QStringLiteral("11222333000181"));
    EXPECT_EQ(b.Cedente.TipoInscricao, pJuridica);
    EXPECT_EQ(b.Cedente.Logradouro, QStringLiteral("RUA A, 10"));
    EXPECT_EQ(b.Configuracoes.WebService.NomeArquivoLog, QStringLiteral("BoletoKv.log"));
    EXPECT_TRUE(QDir(pasta->arquivo(QStringLiteral("Boleto/Logs"))).exists());
}

TEST_F(Cobranca, ConfiguracaoRecusada)
{
    struct Caso {
        const char* atribuicoes;
        const char* texto;
    };
    // An empty expected text means that the configuration must go through without an error. The
    // folder messages end with the path itself, which is why the blank folder leaves just the two
    // line breaks.
    const Caso casos[] = {
        {"TIPOCOBRANCA = 'cobBancoInetr'", "Instituição de cobrança \"cobBancoInetr\" inválida ou não suportada pela "
                                           "versão atual do Kv.\nAcesse Boleto > "
                                           "Configuração e selecione novamente o banco."},
        {"DIRRECEBE = ''", "Diretório de Retorno não existe, favor verificar!\n\n"},
        {"DIRENVIA = '/nao/existe'", "Diretório de Remessa não existe, favor verificar!\n\n/nao/existe"},
        // Online mode never looks at the folders.
        {"DIRRECEBE = '', DIRENVIA = '/nao/existe', FORMA_REGISTRO = 'A'", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.atribuicoes);
        // Starts from a valid bank, remittance mode and two valid folders, so the column named by
        // the case is the only possible cause of the refusal.
        exec(
            QStringLiteral("update CBR_CONFIG set TIPOCOBRANCA = 'cobBancoC6', FORMA_REGISTRO = 'C', DIRRECEBE = '%1', "
                           "DIRENVIA = '%2'")
                .arg(pasta->arquivo(QStringLiteral("retorno")), pasta->arquivo(QStringLiteral("remessa"))));
        config(QLatin1String(c.atribuicoes));
        EXPECT_EQ(falha([&] { modulo->ConfigurarBoleta(); }), QString::fromUtf8(c.texto));
    }
    // With no row there is nothing to fall back on, and the same module that was configured a
    // moment ago must now refuse.
    exec(QStringLiteral("delete from CBR_CONFIG"));
    EXPECT_EQ(falha([&] { modulo->ConfigurarBoleta(); }),
              QStringLiteral("Configuração da cobrança não foi efetuada, favor corrigir."));
    // A fresh module with no row: not online, and never raised.
    TdtmCBR outro(*dados);
    EXPECT_FALSE(outro.RegistroOnlineAtivo());
}

TEST_F(Cobranca, MarcaDaSoftwareHouseNoRodape)
{
    modulo->ConfigurarBoleta();
    EXPECT_EQ(modulo->KvBoletoFCFortes1().SoftwareHouse, QStringLiteral("KALVO PDV"));
    exec(QStringLiteral("update CONFIG set TITULO_SISTEMA = ''"));
    // The parameter dataset still holds the row it read before the update, so it is closed and
    // opened again to bring in the blank title. The footer then falls back to the reseller's name.
    dados->qryParametro().fechar();
    dados->qryParametro().abrir();
    modulo->ConfigurarBoleta();
    EXPECT_EQ(modulo->KvBoletoFCFortes1().SoftwareHouse, QStringLiteral("REVENDA X"));
    // A dataset that cannot give the columns: logged, and the footer stays blank.
    auto& p = dados->qryParametro();
    p.fechar();
    // RDB$DATABASE has a single row in Firebird, so the dataset opens normally with one record but
    // without the columns the footer needs. This tests the failed read of a column, not a failed
    // query.
    p.definirSql(QStringLiteral("select 1 as X from RDB$DATABASE"));
    p.abrir();
    modulo->ConfigurarBoleta();
    EXPECT_TRUE(modulo->KvBoletoFCFortes1().SoftwareHouse.isEmpty());
    // Exactly one line: the two earlier configurations read the brand and must not have logged
    // this.
    EXPECT_EQ(teste::LinhasDoLog(QStringLiteral("Boleto"), QStringLiteral("marca do boleto nao lida - sai em branco")),
              1);
}

// ------------------------------------------------------------------ titles of receivables

TEST_F(Cobranca, TituloDoRecebivel)
{
    exec(QStringLiteral("insert into DEVOLUCAO_MASTER (CODIGO, SITUACAO) values (1, 'F')"));
    titulo(1);
    titulo(2);
    exec(QStringLiteral("insert into DEVOLUCAO_ABATIMENTO (CODIGO, ORIGEM, FK_DEVOLUCAO, FK_TITULO, VALOR) values "
                        "(1, 'V', 1, 1, 30)"));
    exec(QStringLiteral("insert into DEVOLUCAO_ABATIMENTO (CODIGO, ORIGEM, FK_DEVOLUCAO, FK_TITULO, VALOR) values "
                        "(2, 'V', 1, 2, 100)"));
    // A return credit of 30 on a title of 100 leaves 70 to charge. A credit of 100 would leave a
    // boleto of zero, so in that case the full amount is kept.
    EXPECT_EQ(modulo->ValorDoBoleto(1, Currency::FromInt(100)), Currency::FromInt(70));
    EXPECT_EQ(modulo->ValorDoBoleto(2, Currency::FromInt(100)), Currency::FromInt(100));

    struct Caso {
        const char* atribuicoes;
        const char* especie;
        TKvAceite aceite;
        bool encargos;
    };
    // Each row sets all five columns, so no reset is needed between them. Acceptance is recognised
    // in lower case, and both a blank and a null document type become "DM".
    const Caso casos[] = {
        {"COBACEITE = 'sim', ESPECIEDOC = '  ', PERC_MULTA = 2, PERC_JUROS_MES = 1.5, DIAS_PROTESTO = 5", "DM", atSim,
         true},
        {"COBACEITE = 'N', ESPECIEDOC = 'DS', PERC_MULTA = 0, PERC_JUROS_MES = 0, DIAS_PROTESTO = 0", "DS", atNao,
         false},
        {"COBACEITE = null, ESPECIEDOC = null, PERC_MULTA = 0, PERC_JUROS_MES = 0, DIAS_PROTESTO = 0", "DM", atNao,
         false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.atribuicoes);
        config(QLatin1String(c.atribuicoes));
        // The list is built again for each case so that the title picks up the configuration just
        // written. The credit of 30 entered earlier still applies, hence the 70 below.
        montar({1});
        const TKvTitulo& t = modulo->KvBoleto1().ListadeBoletos[0];
        EXPECT_EQ(t.ValorDocumento, Currency::FromInt(70));
        EXPECT_EQ(t.EspecieDoc, QLatin1String(c.especie));
        EXPECT_EQ(t.Aceite, c.aceite);
        const QDate vencimento(2027, 2, 10);
        EXPECT_EQ(t.Vencimento, vencimento);
        // Fine and interest start the day after the due date, 11/02/2027, and the protest falls
        // five days after it, 15/02/2027. With zero rates and zero days the dates must stay null,
        // which a default QDate compares equal to.
        EXPECT_EQ(t.DataMulta, c.encargos ? vencimento.addDays(1) : QDate());
        EXPECT_EQ(t.DataMoraJuros, c.encargos ? vencimento.addDays(1) : QDate());
        EXPECT_EQ(t.DataProtesto, c.encargos ? vencimento.addDays(5) : QDate());
        if (c.encargos) {
            EXPECT_DOUBLE_EQ(t.PercentualMulta, 2);
            EXPECT_EQ(t.CodigoMora, cjTaxaMensal);
            // The database literal uses a point and this parser a comma: both stand for one and a
            // half, kept here as a monthly rate and not as an amount.
            EXPECT_EQ(t.ValorMoraJuros, Currency::FromString(QStringLiteral("1,5")));
        } else {
            EXPECT_EQ(t.CodigoMora, cjIsento);
        }
        EXPECT_EQ(t.Sacado.CNPJCPF, QStringLiteral("11144477735"));
        EXPECT_EQ(t.Sacado.Pessoa, pFisica);
        EXPECT_EQ(t.Sacado.CEP, QStringLiteral("01310100"));
        EXPECT_EQ(t.Sacado.Fone, QStringLiteral("11988887777"));
        EXPECT_EQ(t.Sacado.Email, QStringLiteral("maria@example.com"));
    }

    // Inter: the seu número is the boleto number (its first 15 characters) and the limit is the due date.
    exec(QStringLiteral("update CRECEBER set NBOLETO = 2147483647 where CODIGO = 1"));
    // The number stored just before is the largest 32-bit signed integer. It has ten digits, so it
    // must come through whole, within the limit of 15.
    config(QStringLiteral("TIPOCOBRANCA = 'cobBancoInter'"));
    montar({1});
    EXPECT_EQ(modulo->KvBoleto1().ListadeBoletos[0].SeuNumero, QStringLiteral("2147483647"));
    EXPECT_EQ(modulo->KvBoleto1().ListadeBoletos[0].DataLimitePagto, QDate(2027, 2, 10));
    // Banco do Brasil by remittance: the wallet before the document; online the document alone.
    config(QStringLiteral("TIPOCOBRANCA = 'cobBancoDoBrasil', CARTEIRA = '17'"));
    // Title 2 has boleto number 702, so wallet 17 in front of it gives 17702. The wallet stays
    // configured for the online case that follows, which shows that the mode alone removes the
    // prefix.
    montar({2});
    EXPECT_EQ(modulo->KvBoleto1().ListadeBoletos[0].NossoNumero, QStringLiteral("17702"));
    config(QStringLiteral("FORMA_REGISTRO = 'A'"));
    montar({2});
    EXPECT_EQ(modulo->KvBoleto1().ListadeBoletos[0].NossoNumero, QStringLiteral("702"));
}

TEST_F(Cobranca, DescricaoDoTituloRegistrado)
{
    // The amount goes into the SQL with a decimal point and has to come out in Brazilian format,
    // with a point for thousands and two decimals.
    titulo(1, "1234.5");
    EXPECT_EQ(modulo->DescreverTituloRegistrado(1),
              QStringLiteral("Título D1 (boleto 701): R$ 1.234,50, vencimento 10/02/2027"));
    exec(QStringLiteral("insert into BOLETO_GERENCIADOR (CODIGO, FK_CRECEBER, NUMERO_DOCUMENTO, NOSSO_NUMERO, STATUS) "
                        "values (1, 1, '701', ' 000123 ', 'REGISTRADO')"));
    // The manager row adds the bank's number to the same sentence. The spaces around it are
    // removed, but its leading zeros belong to the number and stay.
    EXPECT_EQ(modulo->DescreverTituloRegistrado(1),
              QStringLiteral("Título D1 (boleto 701): R$ 1.234,50, vencimento 10/02/2027, Nosso Número 000123"));
    // No title 99 exists. The descriptions fall back to the code so that a message always has
    // something to name, while the registration status is simply empty.
    EXPECT_EQ(modulo->DescreverTituloRegistrado(99), QStringLiteral("Título 99"));
    EXPECT_EQ(modulo->DocumentoDoTitulo(99), QStringLiteral("99"));
    EXPECT_EQ(modulo->SituacaoDoRegistro(99), QString());
}

TEST(ContatoDoPagador, FoneEEmail)
{
    struct Fone {
        const char* texto;
        const char* fone;
    };
    // The number is reduced to its digits before its length is judged. Four digits are too few,
    // and the 16-digit entry is refused as a whole even though it begins with 55, instead of being
    // cut to a plausible number.
    const Fone fones[] = {
        {"+55 (48) 99999-8888", "48999998888"}, // 13 digits with the country code
        {"048 99999-8888", "48999998888"},      // 12 digits with a leading 0
        {"(48) 3333-4444", "4833334444"},       {"4444", ""}, {"5548999998888123", ""}, {"", ""},
    };
    for (const Fone& f : fones) {
        SCOPED_TRACE(f.texto);
        EXPECT_EQ(FoneDoPagador(QString::fromUtf8(f.texto)), QLatin1String(f.fone));
    }
    struct Email {
        const char* texto;
        const char* email;
    };
    // Outer spaces are removed, but a space inside the address refuses it. The dot has to be in
    // the domain: the one in "maria.silva" does not make "loja" acceptable.
    const Email emails[] = {
        {" maria@example.com ", "maria@example.com"},
        {"maria@examplecom", ""},
        {"ma ria@example.com", ""},
        {"@example.com", ""},
        {"maria.silva@loja", ""},
    };
    for (const Email& e : emails) {
        SCOPED_TRACE(e.texto);
        EXPECT_EQ(EmailDoPagador(QString::fromUtf8(e.texto)), QLatin1String(e.email));
    }
    TKvTitulo t;
    // The landline comes before the mobile in the arguments. The mobile "999" is too short to be
    // usable, so it counts as absent.
    PreencherContatoPagador(&t, QStringLiteral("(11) 3333-4444"), QStringLiteral("999"), QString());
    EXPECT_EQ(t.Sacado.Fone, QStringLiteral("1133334444")); // no mobile: the phone
    // A null title must be ignored without a crash, and running to the end is the whole check. The
    // type is spelled out because it cannot be deduced from nullptr.
    PreencherContatoPagador<TKvTitulo>(nullptr, QString(), QString(), QString());
}

TEST_F(Cobranca, BoletoSubstituidoSemABaixa)
{
    // The title carries every mark of a boleto that is already registered and sent: status, bank
    // identifier, remittance flag and remittance key. Replacing it must undo all of them.
    titulo(1, "100",
           QStringLiteral("REGISTRO_STATUS = 'R', REGISTRO_ID_EXTERNO = 'c6-id-1', REMESSA = 'S', "
                          "REMESSA_REENVIAR = 'N', ID_CBR_REMESSA_UUID = 'R-1'"));
    exec(QStringLiteral("insert into BOLETO_GERENCIADOR (CODIGO, FK_CRECEBER, NUMERO_DOCUMENTO, STATUS) "
                        "values (4, 1, '701', 'REGISTRADO')"));
    modulo->SubstituirBoletoSemBaixa(1, QStringLiteral("HTTP 500"), QStringLiteral("Financeiro"));
    // Null columns are turned into '-', because in Firebird one null operand makes the whole
    // concatenation null. The expected text reads as a new number 702, no status, the remittance
    // flags swapped from S and N to N and S, and both identifiers cleared.
    EXPECT_EQ(texto(QStringLiteral("select TIPO || '|' || NBOLETO || '|' || coalesce(REGISTRO_STATUS, '-') || '|' || "
                                   "REMESSA || REMESSA_REENVIAR || '|' || coalesce(ID_CBR_REMESSA_UUID, '-') || '|' || "
                                   "coalesce(REGISTRO_ID_EXTERNO, '-') from CRECEBER where CODIGO = 1")),
              QStringLiteral("B|702|-|NS|-|-"));
    EXPECT_EQ(texto(QStringLiteral("select REGISTRO_HISTORICO from CRECEBER where CODIGO = 1")),
              QStringLiteral("Boleto 701 substituido sem a baixa confirmada. HTTP 500"));
    // The old manager row is kept and marked, not deleted, so boleto 701 can still be traced.
    EXPECT_EQ(texto(QStringLiteral("select STATUS from BOLETO_GERENCIADOR where CODIGO = 4")),
              QStringLiteral("SUBSTITUIDO"));
    EXPECT_EQ(
        teste::LinhasDoLog(QStringLiteral("Financeiro"), QStringLiteral("titulo 1: boleto 701 -> 702 | HTTP 500")), 1);
    // The replacement must close its own transaction, or later work on this shared connection
    // would run inside it.
    EXPECT_FALSE(dados->Transacao().ativa());
}

// ------------------------------------------------------------------ online registration

TEST_F(Cobranca, TituloVivoNoBancoRecusaALista)
{
    BancoFalso f(QStringLiteral("C6"));
    online(f, QStringLiteral("cobBancoC6"));
    titulo(1);
    // Status 'P' counts as alive at the bank even though it is not 'R'.
    titulo(2, "100", QStringLiteral("REGISTRO_STATUS = 'P'"));
    montar({1, 2});
    QString msg;
    EXPECT_FALSE(modulo->RegistrarBoletosOnline(modulo->KvBoleto1(), {1, 2}, msg));
    EXPECT_EQ(msg,
              QStringLiteral("O título D2 já tem boleto registrado no banco: o registro não foi enviado de novo."));
    // The whole list is checked before the first request goes out. One live title therefore holds
    // back title 1 as well, which could have been registered by itself.
    EXPECT_TRUE(f.Psp().Pedidos().isEmpty());
    EXPECT_EQ(estado(1), QStringLiteral("-"));
    // Both the component's list and the list of codes are empty here, as the two are meant to
    // describe the same titles.
    modulo->KvBoleto1().ListadeBoletos.Clear();
    EXPECT_FALSE(modulo->RegistrarBoletosOnline(modulo->KvBoleto1(), {}, msg));
    EXPECT_EQ(msg, QStringLiteral("Nenhum título na lista para registrar."));
}

TEST_F(Cobranca, BancoSemRespostaDeixaOsEstados)
{
    BancoFalso f(QStringLiteral("C6"));
    online(f, QStringLiteral("cobBancoC6"));
    titulo(1);
    // The earlier status 'E' does not block a new attempt. It is there to show that a lost
    // connection leaves the previous status as it was, instead of clearing it.
    titulo(2, "100", QStringLiteral("REGISTRO_STATUS = 'E'"));
    // One dropped connection for each of the two titles, so neither gets an answer.
    f.Roteirizar({PspFalso::Modo(RespostaRoteirizada::Resetar), PspFalso::Modo(RespostaRoteirizada::Resetar)});
    montar({1, 2});
    QString msg;
    EXPECT_FALSE(modulo->RegistrarBoletosOnline(modulo->KvBoleto1(), {1, 2}, msg));
    EXPECT_EQ(msg, QStringLiteral("O banco não devolveu retorno do registro online. Verifique o arquivo de log em "
                                  "Boleto/Logs."));
    EXPECT_EQ(estado(1), QStringLiteral("-"));
    EXPECT_EQ(estado(2), QStringLiteral("E"));
    EXPECT_EQ(linhas(QStringLiteral("BOLETO_GERENCIADOR")), 0);
    // The trace of the request stays for the operator.
    EXPECT_TRUE(texto(QStringLiteral("select REGISTRO_HISTORICO from CRECEBER where CODIGO = 1"))
                    .startsWith(QLatin1String("Registro enviado ao banco em ")));
}

TEST_F(Cobranca, RecusaNoMeioDaTroca)
{
    BancoFalso f(QStringLiteral("C6"));
    online(f, QStringLiteral("cobBancoC6"));
    for (int t = 1; t <= 3; ++t)
        titulo(t);
    QList<RespostaRoteirizada> r = f.Respostas(3);
    // The answers count from zero, so index 1 is the reply to title 2. It sits in the middle to
    // show that a refusal does not stop the titles after it.
    r[1] = f.Recusa(400, "Dados invalidos", "payer.tax_id", "CPF do pagador invalido");
    f.Roteirizar(r);
    montar({1, 2, 3});
    QString msg;
    EXPECT_FALSE(modulo->RegistrarBoletosOnline(modulo->KvBoleto1(), {1, 2, 3}, msg));
    // The three statuses are joined in title order: registered, refused, registered.
    EXPECT_EQ(estado(1) + estado(2) + estado(3), QStringLiteral("RER"));
    EXPECT_EQ(linhas(QStringLiteral("BOLETO_GERENCIADOR")), 2);
    EXPECT_TRUE(msg.startsWith(QLatin1String("Falha no registro online de 1 boleto(s):\nDocumento 702: ")))
        << msg.toStdString();
    EXPECT_FALSE(msg.contains(QLatin1String("701")));
    EXPECT_FALSE(msg.contains(QLatin1String("703")));
    // The refused title takes no manager row, so the second row belongs to title 3. Its digitable
    // line must be that of the third answer, which proves that replies are matched to their own
    // titles and do not shift after the refusal.
    EXPECT_EQ(texto(QStringLiteral("select FK_CRECEBER || '|' || NUMERO_DOCUMENTO || '|' || STATUS || '|' || "
                                   "LINHA_DIGITAVEL from BOLETO_GERENCIADOR where CODIGO = 2")),
              QStringLiteral("3|703|REGISTRADO|") + f.Linha(3));
    EXPECT_EQ(texto(QStringLiteral("select REGISTRO_ID_EXTERNO from CRECEBER where CODIGO = 3")), f.Id(3));
}

TEST_F(Cobranca, CoraComOLinkDoPdfForaDoAr)
{
    BancoFalso f(QStringLiteral("Cora"));
    online(f, QStringLiteral("cobBancoCora"));
    titulo(1);
    // Four characters plus 76 make an identifier of 80, longer than the 60 that are kept on the
    // receivable.
    const QString id80 = QStringLiteral("inv_") + QString(76, u'x');
    QJsonObject j{{"id", id80},
                  {"payment_options",
                   QJsonObject{{"bank_slip", QJsonObject{{"digitable", f.Linha(1)}, {"url", f.UrlOutros("404")}}}}}};
    f.Roteirizar({PspFalso::Json(200, QJsonDocument(j).toJson(QJsonDocument::Compact))});
    montar({1});
    QString msg;
    EXPECT_TRUE(modulo->RegistrarBoletosOnline(modulo->KvBoleto1(), {1}, msg)) << msg.toStdString();
    EXPECT_EQ(estado(1), QStringLiteral("R"));
    // The registration is complete once the bank has accepted it. A failed PDF download goes to
    // the log and does not change the success recorded here.
    EXPECT_EQ(texto(QStringLiteral("select REGISTRO_HISTORICO from CRECEBER where CODIGO = 1")),
              QStringLiteral("Registrado online com sucesso"));
    EXPECT_EQ(texto(QStringLiteral("select REGISTRO_ID_EXTERNO from CRECEBER where CODIGO = 1")), id80.left(60));
    EXPECT_TRUE(ler(QStringLiteral("select PATH_PDF_BOLETO from BOLETO_GERENCIADOR")).nulo());
    // With no file to offer, the module's list keeps the bank's link itself, while the path in the
    // manager row stays null.
    EXPECT_EQ(modulo->PdfsDoBanco(), QStringList{f.UrlOutros("404")});
    EXPECT_EQ(teste::LinhasDoLog(QStringLiteral("Boleto"), QStringLiteral("PDF do banco nao baixado")), 1);

    // A good link: the PDF beside the program, in the manager row and the module's list.
    titulo(2);
    f.Roteirizar(f.Respostas(1));
    montar({2});
    // The list accumulates over calls, so it is emptied to leave only the result of the second
    // registration.
    modulo->PdfsDoBanco().clear();
    EXPECT_TRUE(modulo->RegistrarBoletosOnline(modulo->KvBoleto1(), {2}, msg)) << msg.toStdString();
    const QString pdf = texto(QStringLiteral("select PATH_PDF_BOLETO from BOLETO_GERENCIADOR where FK_CRECEBER = 2"));
    // The folder is named by year and month, and the file by boleto number, full date and a final
    // sequence number.
    EXPECT_EQ(pdf, pasta->arquivo(QStringLiteral("Boleto/PDF/%1/Boleto_702_%2_1.pdf")
                                      .arg(QDate::currentDate().toString(QStringLiteral("yyyyMM")),
                                           QDate::currentDate().toString(QStringLiteral("ddMMyyyy")))));
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(modulo->PdfsDoBanco(), QStringList{pdf});
}

TEST_F(Cobranca, GerenciadorQueRecusaNaoParaORegistro)
{
    BancoFalso f(QStringLiteral("C6"));
    online(f, QStringLiteral("cobBancoC6"));
    titulo(1);
    exec(QStringLiteral("create exception EX_TESTE 'gerenciador fora'"));
    // Makes every insert into the manager fail inside the database, after the bank has already
    // accepted the boleto.
    exec(QStringLiteral(
        "create trigger TR_FALHA for BOLETO_GERENCIADOR before insert as begin exception EX_TESTE; end"));
    f.Roteirizar(f.Respostas(1));
    montar({1});
    QString msg;
    // Failing here would invite a second registration of a boleto that already exists at the bank.
    // The status is therefore still written, and the lost manager row is only logged.
    EXPECT_TRUE(modulo->RegistrarBoletosOnline(modulo->KvBoleto1(), {1}, msg)) << msg.toStdString();
    EXPECT_EQ(estado(1), QStringLiteral("R"));
    EXPECT_EQ(linhas(QStringLiteral("BOLETO_GERENCIADOR")), 0);
    EXPECT_EQ(
        teste::LinhasDoLog(QStringLiteral("Boleto"), QStringLiteral("boleto registrado e nao gravado no gerenciador")),
        1);
}

TEST_F(Cobranca, MarcaDoEnvioAntesDaResposta)
{
    BancoFalso f(QStringLiteral("C6"));
    online(f, QStringLiteral("cobBancoC6"));
    titulo(1);
    QList<RespostaRoteirizada> r = f.Respostas(1);
    // Holds the answer long enough for the second connection to look at the database while the
    // registration is still waiting.
    r[0].atrasoMs = 4000;
    f.Roteirizar(r);
    montar({1});
    // While the bank holds the answer, another connection already reads the trace.
    std::atomic<bool> viu{false};
    QString visto;
    std::thread leitor([&] {
        // Waits for the request to reach the bank for at most 300 steps of 10 ms, about 3 seconds,
        // which stays below the 4 seconds the answer is held. The trace is thus read before any
        // reply can overwrite it.
        for (int i = 0; i < 300 && f.PedidosEm("POST", f.CaminhoDoRegistro()).isEmpty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // A connection of its own sees only committed data. Reading the trace here proves that it
        // was committed before the request was sent, so it would survive if the program died while
        // waiting.
        db::Conexao outra;
        outra.conectar(banco->parametros());
        visto = teste::Ler(outra, QStringLiteral("select REGISTRO_HISTORICO || '|' || coalesce(REGISTRO_STATUS, '-') "
                                                 "from CRECEBER where CODIGO = 1"))
                    .comoTexto();
        viu = true;
    });
    QString msg;
    EXPECT_TRUE(modulo->RegistrarBoletosOnline(modulo->KvBoleto1(), {1}, msg)) << msg.toStdString();
    // The join comes before the checks because the reader writes a plain string without a lock:
    // only after the thread has ended may this one read it.
    leitor.join();
    ASSERT_TRUE(viu);
    EXPECT_TRUE(visto.startsWith(QLatin1String("Registro enviado ao banco em "))) << visto.toStdString();
    // The '-' after the bar stands for a null status: before the answer only the trace is written,
    // and the title does not yet count as registered.
    EXPECT_TRUE(visto.endsWith(QLatin1String(", sem resposta ainda.|-"))) << visto.toStdString();
    EXPECT_EQ(estado(1), QStringLiteral("R"));
}

TEST_F(Cobranca, BoletosNovosDoRetorno)
{
    BancoFalso f(QStringLiteral("C6"));
    online(f, QStringLiteral("cobBancoC6"));
    // Title 1 has never had a boleto, title 2 had one that was written off at the bank, and code
    // 99 matches no title. The last must not keep the other two from being registered.
    titulo(1, "100", QStringLiteral("NBOLETO = null, TIPO = 'T'"));
    titulo(2, "100", QStringLiteral("REGISTRO_STATUS = 'B'"));
    f.Roteirizar(f.Respostas(2));
    QString msg;
    EXPECT_EQ(modulo->RegistrarBoletosNovos({1, 2, 99}, msg), 3) << msg.toStdString();
    // Both got new numbers after the highest one and are registered.
    EXPECT_EQ(texto(QStringLiteral("select list(NBOLETO || REGISTRO_STATUS, ',') from (select NBOLETO, "
                                   "REGISTRO_STATUS from CRECEBER order by CODIGO)")),
              QStringLiteral("703R,704R"));
}

// ------------------------------------------------------------------ write-off at the bank

class BaixaCobranca : public Cobranca {
protected:
    void SetUp() override
    {
        // The base goes first because pointing the module at the fake bank writes to the billing
        // row that the base set-up provides.
        Cobranca::SetUp();
        f = std::make_unique<BancoFalso>(QStringLiteral("C6"));
        online(*f, QStringLiteral("cobBancoC6"));
    }
    // A receivable registered online with its manager row holding the bank's JSON.
    void registrado(qint64 codigo, const char* estado = "R")
    {
        // Inside this method the parameter hides the fixture's estado function, which the tests
        // use to read a title's status.
        titulo(codigo, "100", QStringLiteral("REGISTRO_STATUS = '%1'").arg(QLatin1String(estado)));
        const QString json = QStringLiteral(R"({"id":"c6-id-%1","external_reference_id":"c6-id-%1"})").arg(codigo);
        // The first arg fills both places marked %1, so the manager row and the receivable share
        // one code. The stored JSON carries the identifier that later appears in the cancel path,
        // for example c6-id-1 for title 1.
        exec(QStringLiteral("insert into BOLETO_GERENCIADOR (CODIGO, FK_CRECEBER, NUMERO_DOCUMENTO, STATUS, "
                            "RETORNO_WEB_SERVICE) values (%1, %1, '%2', 'REGISTRADO', '%3')")
                 .arg(codigo)
                 .arg(700 + codigo)
                 .arg(json));
    }
    int baixas() const { return int(f->PedidosEm("PUT", "/v1/bank_slips/").size()); }
    std::unique_ptr<BancoFalso> f;
};

TEST_F(BaixaCobranca, SoOVivoVaiAoBanco)
{
    registrado(1);
    registrado(2, "B");
    QString msg;
    // Starts at a value no count can have, so a call that never writes the result is noticed.
    int baixados = -1;
    EXPECT_TRUE(modulo->BaixarBoletosOnlineDaNFe(60, QStringLiteral("NF-e 12"), msg, baixados)) << msg.toStdString();
    // Title 2 is already written off, so it is neither sent nor counted, and having it in the
    // group does not turn the result into a failure.
    EXPECT_EQ(baixados, 1);
    EXPECT_EQ(baixas(), 1);
    EXPECT_EQ(f->PedidosEm("PUT", "/v1/bank_slips/c6-id-1/cancel").size(), 1);
    EXPECT_EQ(estado(1) + estado(2), QStringLiteral("BB"));
    EXPECT_TRUE(texto(QStringLiteral("select REGISTRO_HISTORICO from CRECEBER where CODIGO = 1"))
                    .startsWith(QLatin1String("Baixa confirmada.")));
}

TEST_F(BaixaCobranca, RemessaNaoVaiAoBanco)
{
    registrado(1);
    config(QStringLiteral("FORMA_REGISTRO = 'C'"));
    QString msg;
    // In remittance mode there is nothing to cancel online. The call succeeds with no message, so
    // the operation that depends on it can go on, and the title keeps its status.
    EXPECT_TRUE(modulo->BaixarBoletosOnlineDaVenda(50, msg));
    EXPECT_TRUE(msg.isEmpty());
    EXPECT_EQ(baixas(), 0);
    EXPECT_EQ(estado(1), QStringLiteral("R"));
}

TEST_F(BaixaCobranca, C6SemIdNaoPedeABaixa)
{
    // Created without a manager row and without an external identifier, so nothing tells the bank
    // which charge to cancel.
    titulo(1, "100", QStringLiteral("REGISTRO_STATUS = 'R'"));
    QString msg;
    EXPECT_FALSE(modulo->BaixarBoletoOnlineDoTitulo(1, QStringLiteral("Financeiro"), QStringLiteral("titulo 1"), msg));
    EXPECT_EQ(msg, MensagemSemIdDaCobranca(cobBancoC6, QStringLiteral("do título D1")));
    EXPECT_TRUE(msg.contains(QLatin1String("C6 Bank")));
    // The refusal comes before any request, and the title stays registered because the boleto is
    // still open at the bank.
    EXPECT_EQ(baixas(), 0);
    EXPECT_EQ(estado(1), QStringLiteral("R"));
    // The charge id kept on the receivable serves when the manager has no row.
    exec(QStringLiteral("update CRECEBER set REGISTRO_ID_EXTERNO = 'c6-id-77' where CODIGO = 1"));
    EXPECT_TRUE(modulo->BaixarBoletoOnlineDoTitulo(1, QStringLiteral("Financeiro"), QStringLiteral("titulo 1"), msg));
    EXPECT_EQ(f->PedidosEm("PUT", "/v1/bank_slips/c6-id-77/cancel").size(), 1);
}

TEST_F(BaixaCobranca, ConfirmadoEUmSemResposta)
{
    registrado(1);
    registrado(2);
    // Drops the connection for title 2 only, and only once, so the second attempt below gets a
    // normal answer.
    f->Psp().Uma("PUT", "/v1/bank_slips/c6-id-2/cancel", PspFalso::Modo(RespostaRoteirizada::Resetar));
    QString msg;
    EXPECT_FALSE(modulo->BaixarBoletosOnlineDaVenda(50, msg));
    // Each title keeps its own outcome. The confirmed one is final, and the unanswered one becomes
    // 'P', because the bank may or may not have carried out the write-off.
    EXPECT_EQ(estado(1) + estado(2), QStringLiteral("BP"));
    EXPECT_TRUE(msg.startsWith(QStringLiteral("O banco não confirmou a baixa da cobrança:\ntítulo 2: O banco nao "
                                              "respondeu a este titulo.")))
        << msg.toStdString();
    // The one left "P" (as after a process that died there) is taken up by the next attempt.
    EXPECT_TRUE(modulo->BaixarBoletosOnlineDaVenda(50, msg)) << msg.toStdString();
    EXPECT_EQ(estado(2), QStringLiteral("B"));
    // Still a single request for title 1 after two attempts: a write-off that was confirmed is not
    // asked for again.
    EXPECT_EQ(f->PedidosEm("PUT", "/v1/bank_slips/c6-id-1/cancel").size(), 1);
}

TEST_F(BaixaCobranca, TitulosEmRemessa)
{
    // The later due date puts title 1 after title 3 in the expected "D3, D1", which shows that the
    // list goes by due date and not by code. Title 2 is left out because it was written off, and
    // title 4 because it was never in a remittance.
    titulo(1, "100", QStringLiteral("REMESSA = 'S', DTVENCIMENTO = '2027-03-01'"));
    titulo(2, "100", QStringLiteral("REMESSA = 'S', REGISTRO_STATUS = 'B'"));
    titulo(3, "100", QStringLiteral("REMESSA = 'S'"));
    titulo(4);
    EXPECT_EQ(modulo->ParcelasDaNFeEmRemessa(60), QStringLiteral("D3, D1"));
    EXPECT_EQ(modulo->TituloEmRemessa(2), QString());
    EXPECT_EQ(modulo->TituloEmRemessa(1), QStringLiteral("D1"));
    // Code 0 means no service order, so it must return nothing instead of collecting titles that
    // have none.
    EXPECT_EQ(modulo->ParcelasDaOSEmRemessa(0), QString());
}

// ------------------------------------------------------------------ the migration

// A store whose billing row is still keyed by CODIGO, with the columns it had, and no manager.
TEST(MigracaoCobranca, UmaLinhaPorEmpresaEOGerenciador)
{
    teste::BancoDeTeste banco;
    db::Conexao c;
    c.conectar(banco.parametros());
    // Takes the fresh database back to the old shape and adds the awkward rows: one for company 5,
    // one with no company, and a second one for company 5. Only the first can move to a key by
    // company unchanged.
    for (const char* sql :
         {"drop table CBR_CONFIG", "drop table BOLETO_GERENCIADOR",
          "create table CBR_CONFIG (CODIGO integer not null, FKEMPRESA integer, ESPECIEDOC varchar(10), "
          "COBACEITE varchar(5), CARTEIRA varchar(10), LOCALPAGTO varchar(200), LAYOUT_IMPRESSAO smallint, "
          "NUMERO_BOLETO integer, DIRENVIA varchar(300), DIRRECEBE varchar(300), "
          "constraint PK_CBR_CONFIG primary key (CODIGO))",
          "insert into EMPRESA (CODIGO, RAZAO) values (3, 'A')", "insert into EMPRESA (CODIGO, RAZAO) values (5, 'B')",
          "insert into CBR_CONFIG (CODIGO, FKEMPRESA, CARTEIRA, NUMERO_BOLETO) values (1, 5, '21', 700)",
          "insert into CBR_CONFIG (CODIGO, FKEMPRESA, CARTEIRA) values (2, null, '09')",
          "insert into CBR_CONFIG (CODIGO, FKEMPRESA, CARTEIRA) values (3, 5, '11')"})
        teste::Executar(c, QString::fromLatin1(sql));
    const QStringList blocos = teste::BlocosDoLivro(QStringLiteral("20261219_108_"));
    // Fatal because an empty list of blocks would make the loop below do nothing.
    ASSERT_EQ(blocos.size(), 4);
    // Twice: the second run finds everything in place and changes nothing.
    for (int vez = 0; vez < 2; ++vez)
        for (const QString& bloco : blocos) {
            // One transaction per block, committed before the next: in Firebird a structure change
            // takes effect at commit, and a later block may need the columns an earlier one
            // created.
            db::Transacao tr(c);
            tr.iniciar();
            c.executarImediato(bloco, &tr);
            tr.commit();
        }
    // No row is lost. The first keeps company 5 and its number 700, the one without a company gets
    // company 3, which had no row, and the duplicate moves out of the way to -3, the negative of
    // its CODIGO. A null number is shown as 0.
    EXPECT_EQ(teste::Ler(c, QStringLiteral("select list(ID_EMPRESA || ':' || CARTEIRA || ':' || "
                                           "coalesce(NUMERO_BOLETO, 0), ' ') from (select * from CBR_CONFIG "
                                           "order by CODIGO)"))
                  .comoTexto(),
              QStringLiteral("5:21:700 3:09:0 -3:11:0"));
    // Asks the system tables which column the primary key stands on. Names there are padded with
    // spaces, so the result is trimmed before it is compared.
    EXPECT_EQ(teste::Ler(c, QStringLiteral("select s.RDB$FIELD_NAME from RDB$RELATION_CONSTRAINTS rc join "
                                           "RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = rc.RDB$INDEX_NAME where "
                                           "rc.RDB$RELATION_NAME = 'CBR_CONFIG' and rc.RDB$CONSTRAINT_TYPE = "
                                           "'PRIMARY KEY'"))
                  .comoTexto()
                  .trimmed(),
              QStringLiteral("ID_EMPRESA"));
    // The back office writes a row by company alone, with the module's columns.
    teste::Executar(c, QStringLiteral("insert into CBR_CONFIG (ID_EMPRESA, TIPOCOBRANCA, FORMA_REGISTRO, "
                                      "WS_CLIENT_SECRET, COBACEITE, CARTEIRA) values (9, 'cobBancoInter', 'A', 's', "
                                      "'SIM NAO', '123456789012345')"));
    // The table was dropped at the start, so this insert works only if the migration created it
    // again with these columns.
    teste::Executar(c,
                    QStringLiteral("insert into BOLETO_GERENCIADOR (CODIGO, FK_CRECEBER, STATUS, RETORNO_WEB_SERVICE) "
                                   "values (1, 1, 'REGISTRADO', '{}')"));
    EXPECT_EQ(teste::Ler(c, QStringLiteral("select count(*) from BOLETO_GERENCIADOR")).comoInteiro(), 1);
}

} // namespace
