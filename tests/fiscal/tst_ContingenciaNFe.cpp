// The contingency state of an NF-e row on an embedded database, and the authoriser's status call
// with a scripted callback.

#include "BancoDeTeste.h"

#include "base/Excecoes.h"
#include "dfe/config/KvDFeConfiguracoes.h"
#include "fiscal/contingencia/uContingenciaNFe.h"
#include "nfe/services/KvNFe.h"
#include "platform/db/Conexao.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

// Gives each test its own database with one note, CODIGO 7, and a write transaction that is
// created but not started. The state functions therefore open and close it themselves, unless a
// test calls iniciar() first.
class EstadoNFe : public ::testing::Test {
protected:
    void SetUp() override
    {
        banco = std::make_unique<teste::BancoDeTeste>();
        conexao.conectar(banco->parametros());
        // The contingency columns are not mentioned, so the tests start with none of them written.
        teste::Executar(conexao,
                        QStringLiteral("insert into NFE_MASTER (CODIGO, NUMERO, SITUACAO) values (7, 15, '1')"));
        tr = std::make_unique<db::Transacao>(conexao, db::OpcoesTransacao::Gravacao());
    }
    void TearDown() override
    {
        // The reverse of SetUp: the transaction goes before the connection it uses, and the
        // connection before its database.
        tr.reset();
        conexao.desconectar();
        banco.reset();
    }
    // Reads through the connection and not through tr, so a write still pending in tr is not seen.
    // The column name goes into the SQL as it is, so it must be a literal from the test.
    db::Valor Ler(const char* coluna)
    {
        return teste::Ler(conexao,
                          QStringLiteral("select %1 from NFE_MASTER where CODIGO = 7").arg(QLatin1String(coluna)));
    }

    std::unique_ptr<teste::BancoDeTeste> banco;
    db::Conexao conexao;
    std::unique_ptr<db::Transacao> tr;
};

TEST_F(EstadoNFe, RowThatDoesNotExistReadsEmpty)
{
    const auto e = TContingenciaNFe::LerEstado(*tr, 999);
    // Lido says that the query ran, not that the row exists. A read that fails gives false, as the
    // test with the missing table shows.
    EXPECT_TRUE(e.Lido);
    EXPECT_FALSE(e.DhContingencia.isValid());
    EXPECT_FALSE(e.EnvioSemResposta.isValid());
    EXPECT_EQ(e.UltimaRecusa, 0);
}

TEST_F(EstadoNFe, LifecycleOfTheRow)
{
    ASSERT_TRUE(TContingenciaNFe::MarcarEnvioSemResposta(*tr, 7));
    EXPECT_FALSE(tr->ativa()); // its own transaction, committed
    EXPECT_TRUE(TContingenciaNFe::LerEstado(*tr, 7).EnvioSemResposta.isValid());

    const QDateTime entrada(QDate(2026, 11, 3), QTime(10, 15, 0));
    // Each run of line breaks, spaces or tabs becomes one space. The sentence then takes 31
    // characters with its final space, so the cut at 100 keeps 69 of the 120 x.
    const QString motivo = QStringLiteral("Sefaz SP\r\nfora   do ar\tdesde cedo ") + QString(120, QLatin1Char('x'));
    ASSERT_TRUE(TContingenciaNFe::GravarInicio(*tr, 7, motivo, entrada));
    const QString gravado = Ler("MOTIVO_CONTIGENCIA").comoTexto();
    EXPECT_FALSE(gravado.contains(QLatin1Char('\n')));
    EXPECT_TRUE(gravado.startsWith(QStringLiteral("Sefaz SP fora do ar desde cedo x")));
    EXPECT_EQ(gravado.size(), 100);

    ASSERT_TRUE(TContingenciaNFe::MarcarRecusa(*tr, 7, 539));
    auto e = TContingenciaNFe::LerEstado(*tr, 7);
    EXPECT_EQ(e.DhContingencia, entrada);
    EXPECT_EQ(e.UltimaRecusa, 539);
    // With the entry recorded and a refusal received, the mark of the unanswered sending set at
    // the start is gone.
    EXPECT_FALSE(e.EnvioSemResposta.isValid());

    // Clears the refusal, whose code then reads as 0.
    ASSERT_TRUE(TContingenciaNFe::LimparPendencias(*tr, 7));
    e = TContingenciaNFe::LerEstado(*tr, 7);
    EXPECT_EQ(e.UltimaRecusa, 0);
    EXPECT_EQ(e.DhContingencia, entrada); // entry and motive stay once written
}

TEST_F(EstadoNFe, WriteInsideTheCallersTransactionLeavesItOpen)
{
    // Started by the caller, so the write below must join it and neither commit nor roll back.
    tr->iniciar();
    ASSERT_TRUE(TContingenciaNFe::MarcarRecusa(*tr, 7, 204));
    EXPECT_TRUE(tr->ativa());
    EXPECT_TRUE(Ler("CONT_RECUSA").nulo()); // not committed for the caller
    // The value disappears with the caller's rollback, which shows that the write belonged to this
    // transaction.
    tr->rollback();
    EXPECT_TRUE(Ler("CONT_RECUSA").nulo());
}

TEST_F(EstadoNFe, EpecRegistrationStoredAndReadBack)
{
    TResultadoEPEC r;
    // 22 digits between spaces. The spaces go first and the cut at 20 comes after; in the other
    // order the leading space would take the place of a digit.
    r.Protocolo = QStringLiteral(" 8912600000001234567890 "); // over 20: cut
    r.Registro = QDateTime(QDate(2026, 12, 15), QTime(10, 40, 0));
    r.XMLEvento = QStringLiteral("<procEventoNFe/>");
    ASSERT_TRUE(TContingenciaNFe::GravarEPEC(*tr, 7, r));
    EXPECT_FALSE(tr->ativa());
    auto e = TContingenciaNFe::LerEstado(*tr, 7);
    EXPECT_TRUE(e.Lido);
    EXPECT_EQ(e.EpecProtocolo, QStringLiteral("89126000000012345678"));
    EXPECT_EQ(e.EpecRegistro, r.Registro);
    EXPECT_EQ(Ler("EPEC_XML").comoTexto(), r.XMLEvento);

    // registered without a protocol coming back: nothing of it is stored
    ASSERT_TRUE(TContingenciaNFe::GravarEPEC(*tr, 7, TResultadoEPEC{}));
    // The protocol stored a moment ago is overwritten with null, not left beside an empty result.
    EXPECT_TRUE(Ler("EPEC_PROTOCOLO").nulo());
    EXPECT_TRUE(Ler("EPEC_DH_REGISTRO").nulo());
    e = TContingenciaNFe::LerEstado(*tr, 7);
    EXPECT_TRUE(e.EpecProtocolo.isEmpty());
    EXPECT_FALSE(e.EpecRegistro.isValid());

    // a store that refuses it (a trigger): false, nothing kept, the caller decides
    teste::Executar(conexao, QStringLiteral("create exception E_EPEC 'EPEC recusado pela loja'"));
    // The condition lets updates with a null protocol through, so it is the value being stored
    // that makes the write fail.
    teste::Executar(conexao, QStringLiteral("create trigger T_EPEC for NFE_MASTER before update as begin if "
                                            "(new.EPEC_PROTOCOLO is not null) then exception E_EPEC; end"));
    // The database's exception is turned into false and the transaction is closed, so the caller
    // can go on using tr.
    EXPECT_FALSE(TContingenciaNFe::GravarEPEC(*tr, 7, r));
    EXPECT_FALSE(tr->ativa());
    EXPECT_TRUE(Ler("EPEC_PROTOCOLO").nulo());
}

TEST_F(EstadoNFe, FailingWriteAnswersFalseAndRollsBackItsOwnTransaction)
{
    // A table description whose name does not exist, so both the write and the read fail in the
    // database itself.
    const TTabelaDFe semTabela{TDocumentoFiscal::dfNFe,  QStringLiteral("NAO_EXISTE"), {}, {}, {},
                               QStringLiteral("MOTIVO"), QStringLiteral("NFe")};
    EXPECT_FALSE(TContingenciaDFe::MarcarEnvioSemResposta(*tr, semTabela, 7));
    EXPECT_FALSE(tr->ativa());
    // A failed read raises nothing; Lido false is what sets it apart from a note without
    // contingency.
    EXPECT_FALSE(TContingenciaDFe::LerEstado(*tr, semTabela, 7).Lido);
}

TEST(StatusDoAutorizador, CallbackAnswersOrRaises)
{
    nfe::TKvNFe kv;
    kv.Configuracoes().Geral().FormaEmissao = TKvTipoEmissao::teNormal;
    // Builds a callback that gives a scripted answer. It keeps the pointer x and not a copy of the
    // text, so it must be given string literals.
    auto responde = [](int c, const char* x) {
        return [c, x](TKvDFe&, int& cStat, QString& xMotivo) {
            cStat = c;
            xMotivo = QString::fromUtf8(x);
        };
    };
    // Starts with a value other than the one expected, so the check below fails if the callback is
    // never called.
    TKvTipoEmissao formaNaChamada = TKvTipoEmissao::teNormal;
    const auto em = TContingenciaDFe::ConsultarStatus(&kv, TDocumentoFiscal::dfNFe, TKvTipoEmissao::teSVCAN,
                                                      [&](TKvDFe& e, int& c, QString& x) {
                                                          formaNaChamada = e.Configuracoes().Geral().FormaEmissao;
                                                          // The spaces around the text must be gone from the
                                                          // description, which joins code and text as "107 -
                                                          // Servico em Operacao".
                                                          responde(107, " Servico em Operacao ")(e, c, x);
                                                      });
    EXPECT_EQ(formaNaChamada, TKvTipoEmissao::teSVCAN); // asked of the mode's authoriser
    EXPECT_TRUE(em.Respondeu);
    EXPECT_TRUE(AutorizadorEmOperacao(em));
    EXPECT_EQ(DescreverStatusAutorizador(em), QStringLiteral("107 - Servico em Operacao"));

    // An authoriser that answers can still be unavailable: here the code 108 decides, not the lack
    // of a reply.
    const auto parado = TContingenciaDFe::ConsultarStatus(&kv, TDocumentoFiscal::dfNFe, TKvTipoEmissao::teNormal,
                                                          responde(108, "Paralisado momentaneamente"));
    EXPECT_TRUE(AutorizadorIndisponivel(parado));

    // Both texts carry HTTP 0 and differ in the internal code, so that code has to decide: 12002
    // counts as unavailable and 12175 does not.
    const QString semRede = QStringLiteral("Erro Interno: 12002\r\nErro HTTP: 0\r\nURL: https://x\r\ntempo esgotado");
    const QString tls = QStringLiteral("Erro Interno: 12175\r\nErro HTTP: 0\r\nURL: https://x\r\ncertificado");
    for (const QString& erro : {semRede, tls}) {
        SCOPED_TRACE(erro.left(20).toStdString());
        // Differs from the mode asked for in the call, so the check after the exception shows that
        // the engine's own mode was put back.
        kv.Configuracoes().Geral().FormaEmissao = TKvTipoEmissao::teSVCRS;
        const auto s = TContingenciaDFe::ConsultarStatus(&kv, TDocumentoFiscal::dfNFe, TKvTipoEmissao::teNormal,
                                                         [&](TKvDFe&, int&, QString&) { throw Exception(erro); });
        EXPECT_FALSE(s.Respondeu);
        EXPECT_EQ(s.Erro, erro);
        EXPECT_EQ(kv.Configuracoes().Geral().FormaEmissao, TKvTipoEmissao::teSVCRS); // restored
        EXPECT_TRUE(DescreverStatusAutorizador(s).startsWith(QStringLiteral("sem resposta: Erro Interno")));
        // A local TLS or certificate failure is not an unavailable authoriser.
        EXPECT_EQ(AutorizadorIndisponivel(s), erro == semRede);
    }
    // With neither an answer nor an error text, the description is the bare phrase, without a
    // colon.
    EXPECT_EQ(DescreverStatusAutorizador(TStatusAutorizador{}), QStringLiteral("sem resposta"));
    // the web service's time-out reaches here as its own text
    const auto esgotado = TContingenciaDFe::ConsultarStatus(
        &kv, TDocumentoFiscal::dfNFe, TKvTipoEmissao::teNormal,
        [](TKvDFe&, int&, QString&) { throw Exception(QStringLiteral("Connection Time Out")); });
    // This text has no internal code to read, so the time-out must be recognised by its wording.
    EXPECT_TRUE(AutorizadorIndisponivel(esgotado));
}

TEST(FormaDeEmissaoNFe, OnlySVCModesAreSet)
{
    nfe::TKvNFe kv;
    // The second value is the mode the engine must end with: the two SVC modes pass as they are,
    // and the others here become teNormal.
    const std::pair<TKvTipoEmissao, TKvTipoEmissao> casos[] = {
        {TKvTipoEmissao::teSVCAN, TKvTipoEmissao::teSVCAN},  {TKvTipoEmissao::teSVCRS, TKvTipoEmissao::teSVCRS},
        {TKvTipoEmissao::teDPEC, TKvTipoEmissao::teNormal},  {TKvTipoEmissao::teFSDA, TKvTipoEmissao::teNormal},
        {TKvTipoEmissao::teSVCSP, TKvTipoEmissao::teNormal},
    };
    for (const auto& [modo, esperado] : casos) {
        // None of the rows expects this value, so a call that left the mode untouched would fail
        // in every one.
        kv.Configuracoes().Geral().FormaEmissao = TKvTipoEmissao::teContingencia;
        TContingenciaNFe::DefinirFormaEmissao(&kv, modo);
        EXPECT_EQ(kv.Configuracoes().Geral().FormaEmissao, esperado) << int(modo);
    }
    TContingenciaNFe::DefinirFormaEmissao(nullptr, TKvTipoEmissao::teSVCAN); // nothing without an engine
}

} // namespace
