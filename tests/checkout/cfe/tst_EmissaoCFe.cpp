// F4 on the outcome page of a SAT terminal over a store database: the device's status, the
// coupon sent to the fake SAT library, recorded on the sale's fiscal record before its extract
// prints on a FILE port, and a lost answer recovered through the session on the record.

#include "IntegradorFalso.h"
#include "LojaDoSAT.h"
#include "base/Programa.h"
#include "checkout/cfe/uEmissaoCFe.h"
#include "checkout/tela/uDesfechoDaVenda.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

using namespace kalvo;
using teste::T;

namespace {

// Prepares sale 10 with one item of 10, paid with 20 in cash and 10 of change, and replaces the
// page's dialogs by callbacks that record what they are asked. D builds the outcome page on first
// use and F4 presses its transmit button, after which the tests read the sale, its fiscal record,
// the fake's journal and the printed file. The callbacks read escolha and confirma when called, so
// a test may change them at any point.
class EmissaoCFe : public teste::LojaDoSAT {
protected:
    void SetUp() override
    {
        LojaDoSAT::SetUp();
        exec(T("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO) values (1, 'DINHEIRO', 'D', 'S')"));
        Item(1, kRefri, "1", "10", "10");
        Totais("10", "0", "0", "20", "10");
        exec(T("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR, TROCO, FEZ_TEF) "
               "values (1, 10, 1, 'D', 20, 10, 'N')"));
        auto& e = ch.Emissao;
        e.Escolher = [this](const QString& titulo, const QString&, const QStringList&, const QString&) {
            perguntas << titulo;
            return escolha;
        };
        e.Confirmar = [this](const QString&, const QString& texto) {
            perguntas << texto;
            return confirma;
        };
        e.MostrarAviso = [this](const QString& titulo, const QString& texto) { avisos << titulo + T(" | ") + texto; };
        // Both callbacks write to avisos, so a test that counts warnings counts information
        // messages too.
        e.MostrarInfo = e.MostrarAviso;
        e.MostrarProgresso = [this](const QString& texto, int) { progresso << texto; };
        e.FecharTela = [this] { ++fechada; };
    }
    TDesfechoDaVenda& D()
    {
        // The page is kept between presses, and a test that needs a fresh one over the current
        // database resets desfecho first.
        if (!desfecho) {
            TFechaVenda& f = Fechamento();
            // The issuing calls are bound on a copy, which leaves ch as SetUp made it for the next
            // page.
            TChamadasDoDesfecho c = ch;
            LigarEmissaoCFe(c.Emissao, f, kVenda, *DMSat);
            desfecho = std::make_unique<TDesfechoDaVenda>(f, kVenda, std::move(c));
        }
        return *desfecho;
    }
    // F4; false when the issue failed (its text is in the warnings).
    bool F4()
    {
        try {
            D().cxTransmitirClick();
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
    QString Venda(const char* coluna)
    {
        return ler(T("select %1 from VENDAS_MASTER where CODIGO = 10").arg(T(coluna))).comoTexto().trimmed();
    }
    db::Valor Registro(const char* coluna)
    {
        // Only the record with the lowest CODIGO is read, so a duplicate would go unseen here; a
        // test that cares counts the rows itself.
        return ler(T("select first 1 %1 from NFCE_MASTER where FK_VENDA = 10 order by CODIGO").arg(T(coluna)));
    }
    // The session the fake received with the sale data.
    int SessaoEnviada() const
    {
        // The first send in the journal is the one found, and -1 means none was made. After a
        // second send the journal has to have been cleared in between, or the earlier session
        // comes back.
        static const QRegularExpression re(QStringLiteral("EnviarDadosVenda\\|(\\d+)\\|"));
        const auto m = re.match(QString::fromUtf8(Diario()));
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    QString Avisos() const { return avisos.join(T("\n")); }

    TChamadasDoDesfecho ch;
    std::unique_ptr<TDesfechoDaVenda> desfecho;
    int fechada = 0, escolha = 0;
    bool confirma = false;
    QStringList perguntas, avisos, progresso;
};

TEST_F(EmissaoCFe, AutorizadoGravadoEImpresso)
{
    struct Caso {
        const char* aplicativo;
        int cliente; // 2: a company, whom no question stops before a CF-e
        int destino; // the terminal asks; 2 "Sem imprimir" still prints the extract
    };
    for (const Caso& caso : {Caso{"S", 1, -1}, Caso{"M", 2, 2}}) {
        const char* aplicativo = caso.aplicativo;
        SCOPED_TRACE(aplicativo);
        exec(T("update VENDAS_PARAMETROS set TIPO_APLICATIVO = '%1'").arg(T(aplicativo)));
        exec(T("update VENDAS_MASTER set ID_CLIENTE = %1 where CODIGO = 10").arg(caso.cliente));
        exec(T("update VENDAS_TERMINAIS set IMPRIME = '%1'").arg(caso.destino < 0 ? T("N") : T("S")));
        Reler();
        escolha = caso.destino;
        perguntas.clear();
        // Returns the sale to its unsettled state and clears record, printed file, journal and
        // page, because the counts of 1 below are per pass.
        exec(T("update VENDAS_MASTER set SITUACAO = 'X', FLAG_NFCE = null where CODIGO = 10"));
        exec(T("delete from NFCE_DETALHE"));
        exec(T("delete from NFCE_MASTER"));
        QFile::remove(impresso);
        ApagarDiario();
        desfecho.reset();
        fechada = 0;
        avisos.clear();
        ASSERT_TRUE(F4()) << Avisos().toStdString();

        EXPECT_EQ(Registro("SITUACAO").comoTexto(), T("T"));
        EXPECT_EQ(Registro("MODELO").comoTexto(), T("59"));
        EXPECT_EQ(Registro("CHAVE").comoTexto(), cfe::teste::ChaveAutorizado);
        EXPECT_TRUE(Registro("XML").comoTexto().contains(T("Id=\"CFe") + cfe::teste::ChaveAutorizado));
        EXPECT_EQ(Registro("SAT_NUMERO_CFE").comoInteiro(), 123);
        EXPECT_EQ(Registro("SAT_NUMERO_SERIE").comoInteiro(), 900004019);
        // The device's stamp 20260315143207 in Venda6000 reads as 15 March 2026, 14:32:07, and
        // both the issue and the exit fields take it rather than the computer's clock.
        for (const char* c : {"DATA_EMISSAO", "DATA_SAIDA"})
            EXPECT_EQ(Registro(c).comoData(), QDate(2026, 3, 15)) << c;
        for (const char* c : {"HORA_EMISSAO", "HORA_SAIDA"})
            EXPECT_EQ(Registro(c).comoHora(), QTime(14, 32, 7)) << c;
        EXPECT_EQ(Registro("FLAG").comoTexto(), T("N"));
        EXPECT_EQ(Registro("ABERTO").comoTexto(), T("N"));
        EXPECT_TRUE(Registro("PROTOCOLO").comoTexto().isEmpty());
        // the session the sale data went with was on the record
        EXPECT_EQ(Registro("SAT_SESSAO").comoInteiro(), SessaoEnviada());

        EXPECT_EQ(Venda("SITUACAO"), T("F"));
        EXPECT_EQ(Venda("FLAG_NFCE"), T("S"));
        EXPECT_EQ(Chamadas("EnviarDadosVenda"), 1);
        EXPECT_EQ(Ler(impresso).count("EXTRATO No."), 1) << Ler(impresso).toStdString();
        EXPECT_TRUE(D().vFinalizou());
        EXPECT_EQ(fechada, 1);
        // no company-customer question before a CF-e; only the destination, where the terminal asks
        EXPECT_EQ(perguntas, caso.destino < 0 ? QStringList() : QStringList{T("NFC-e")});
        EXPECT_TRUE(progresso.contains(T("Gravando o CF-e")));
    }
}

TEST_F(EmissaoCFe, FalhasAntesDoCupom)
{
    struct Caso {
        const char* nome;
        QByteArray roteiro;
        QString porta;
        QStringList trechos;
        int consultas;
    };
    const QByteArray venda = "EnviarDadosVenda=" + Venda6000() + "\n";
    // The script marks answers with #1 and #2 for successive status calls, and the second refusal
    // is the one reported. consultas tells how far each case gets: two status calls and no sale,
    // one call and then a refused sale, and none at all when the port does not open, as the
    // printer is tried before the device.
    const Caso casos[] = {
        // the decoded code decides: a session or a message holding 180004 is not 08000
        {"fora de operacao duas vezes",
         "ConsultarSAT#1={sessao}|08098|SAT bloqueado 180004||\nConsultarSAT#2={sessao}|08099|Segunda resposta||\n"
             + venda,
         {},
         {T("Erro ao transmitir venda: "), T("|08099|Segunda resposta||")},
         2},
        {"venda recusada",
         Status8000() + "EnviarDadosVenda={sessao}|06010|1999|Erro de validacao do conteudo.|||\n",
         {},
         {T("Erro ao transmitir venda: 1999 - Erro de validacao do conteudo.")},
         1},
        {"porta que nao abre",
         Status8000() + venda,
         T("FILE:/nao/existe/extrato.prn"),
         {T("Erro ao transmitir venda: ")},
         0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ApagarDiario();
        Roteiro(c.roteiro);
        Porta(c.porta.isEmpty() ? QStringLiteral("FILE:") + impresso : c.porta);
        desfecho.reset();
        avisos.clear();
        EXPECT_FALSE(F4());
        for (const QString& t : c.trechos)
            EXPECT_TRUE(Avisos().contains(t)) << Avisos().toStdString();
        EXPECT_EQ(Chamadas("ConsultarSAT"), c.consultas);
        // The refused sale did reach the device, so the check for no send is made for the other
        // two cases.
        if (c.consultas != 1)
            EXPECT_EQ(Chamadas("EnviarDadosVenda"), 0);
        EXPECT_NE(Registro("SITUACAO").comoTexto(), T("T"));
        EXPECT_EQ(Venda("SITUACAO"), T("X"));
        EXPECT_FALSE(D().vFinalizou());
    }
}

TEST_F(EmissaoCFe, ImpressoraQueFalhaNaoPerdeOCupom)
{
    // The extract object holds a reference to this flag, so setting it after SetUp still takes
    // effect when the extract prints.
    impressoraFalha = true;
    // Printing comes after the record is written, so a printer failure turns into a warning: the
    // coupon stays, the sale closes and F4 does not throw.
    ASSERT_TRUE(F4()) << Avisos().toStdString();
    EXPECT_EQ(Registro("SITUACAO").comoTexto(), T("T"));
    EXPECT_EQ(Registro("CHAVE").comoTexto(), cfe::teste::ChaveAutorizado);
    EXPECT_EQ(Venda("SITUACAO"), T("F"));
    EXPECT_TRUE(D().vFinalizou());
    EXPECT_TRUE(
        avisos.contains(T("Atenção | CF-e autorizado e gravado, mas o extrato não foi impresso: Impressora sem papel")))
        << Avisos().toStdString();
}

TEST_F(EmissaoCFe, RespostaPerdidaConsultadaPelaSessao)
{
    // The answer stops after the message, without the coupon's XML and key that Venda6000 carries,
    // so the sale data went out but no coupon can be recorded from the reply.
    Roteiro(Status8000() + "EnviarDadosVenda={sessao}|06000|0000|Emitido com sucesso\n");
    EXPECT_FALSE(F4());
    EXPECT_TRUE(Avisos().contains(T("Ocorreu o seguinte erro ao tentar enviar o CF-e:"))) << Avisos().toStdString();
    const int sessao = SessaoEnviada();
    ASSERT_GE(sessao, 0);
    // The session is on the record although the send failed, which is what lets the next press ask
    // the device instead of sending the sale again.
    EXPECT_EQ(Registro("SAT_SESSAO").comoInteiro(), sessao);
    EXPECT_TRUE(Registro("CHAVE").comoTexto().isEmpty());
    EXPECT_EQ(Venda("SITUACAO"), T("X"));

    // The device did authorise it: asked for that session, it answers the coupon.
    Roteiro(Status8000() + "ConsultarNumeroSessao=" + Venda6000() + "\n" + "EnviarDadosVenda=" + Venda6000() + "\n");
    avisos.clear();
    // The script would also accept a second send, so its absence is decided by the code under test
    // and not by the fake.
    ASSERT_TRUE(F4()) << Avisos().toStdString();
    EXPECT_TRUE(Diario().contains(QByteArray("ConsultarNumeroSessao|"))
                && Diario().contains("|Ativa#8812|" + QByteArray::number(sessao) + "\n"))
        << Diario().toStdString();
    // The journal still holds the first press, so 1 means that the second press sent nothing.
    EXPECT_EQ(Chamadas("EnviarDadosVenda"), 1);
    EXPECT_EQ(Registro("SITUACAO").comoTexto(), T("T"));
    EXPECT_EQ(Registro("CHAVE").comoTexto(), cfe::teste::ChaveAutorizado);
    EXPECT_EQ(ler(T("select count(*) from NFCE_MASTER where FK_VENDA = 10")).comoInteiro(), 1);
    EXPECT_EQ(Venda("SITUACAO"), T("F"));
    EXPECT_TRUE(D().vFinalizou());

    // A session the device never finished sends anew.
    exec(T("update VENDAS_MASTER set SITUACAO = 'X' where CODIGO = 10"));
    // Session 4242 is planted by hand on a record without a key, the state of a coupon still
    // awaiting its answer. The 11003 reply has the sale sent again, and the new session takes the
    // place of 4242.
    exec(T("update NFCE_MASTER set SITUACAO = 'O', CHAVE = null, SAT_SESSAO = 4242 where FK_VENDA = 10"));
    Roteiro(Status8000() + "ConsultarNumeroSessao={sessao}|11003|Sessão não existe||\nEnviarDadosVenda=" + Venda6000()
            + "\n");
    ApagarDiario();
    desfecho.reset();
    ASSERT_TRUE(F4()) << Avisos().toStdString();
    EXPECT_EQ(Chamadas("ConsultarNumeroSessao"), 1);
    EXPECT_EQ(Chamadas("EnviarDadosVenda"), 1);
    EXPECT_EQ(Registro("SAT_SESSAO").comoInteiro(), SessaoEnviada());
}

TEST_F(EmissaoCFe, CupomSemRespostaRecusaANFeAteOSATResponder)
{
    // A customer the NF-e could be made for.
    exec(T("insert into PESSOA (CODIGO, RAZAO, CNPJ, ISENTO, ENDERECO, NUMERO, BAIRRO, CEP, MUNICIPIO, UF, CODMUN, "
           "EMAIL1) values (3, 'MARIA DA SILVA', '123.456.789-09', '1', 'RUA A', '5', 'CENTRO', '01001000', "
           "'SAO PAULO', 'SP', 3550308, 'maria@exemplo.com')"));
    exec(T("update VENDAS_MASTER set ID_CLIENTE = 3 where CODIGO = 10"));
    Roteiro(Status8000() + "EnviarDadosVenda={sessao}|06000|0000|Emitido com sucesso\n");
    EXPECT_FALSE(F4());
    ASSERT_GE(SessaoEnviada(), 0);

    // F7: the device may have issued the coupon, so no NF-e is made.
    confirma = true;
    // confirma was set to true so that a declined question cannot be the reason no NF-e is made;
    // the refusal has to come from the pending coupon.
    avisos.clear();
    D().cxNFeClick();
    confirma = false;
    EXPECT_EQ(ler(T("select count(*) from NFE_MASTER")).comoInteiro(), 0);
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_TRUE(avisos[0].contains(T("foi enviado ao SAT e a resposta não chegou")) && avisos[0].contains(T("F4")))
        << Avisos().toStdString();
    EXPECT_EQ(Venda("SITUACAO"), T("X"));

    // The SAT answers for that session: the sale is settled with its coupon, nothing sent again.
    Roteiro(Status8000() + "ConsultarNumeroSessao=" + Venda6000() + "\n");
    // Clearing the journal makes the count of sends below cover this press alone, and the new
    // script holds no answer for a send.
    ApagarDiario();
    desfecho.reset();
    avisos.clear();
    ASSERT_TRUE(F4()) << Avisos().toStdString();
    EXPECT_EQ(Chamadas("EnviarDadosVenda"), 0);
    EXPECT_EQ(Registro("SITUACAO").comoTexto(), T("T"));
    EXPECT_EQ(Registro("CHAVE").comoTexto(), cfe::teste::ChaveAutorizado);
    EXPECT_EQ(Venda("SITUACAO"), T("F"));
}

TEST_F(EmissaoCFe, SessaoQueNaoGravaNadaEnvia)
{
    exec(T("create exception E_SESSAO_RECUSADA 'sessao recusada'"));
    // Comparing with "is distinct from" treats null as a value, so the first write of a session on
    // an empty field is stopped as well, while updates that leave the session alone pass.
    exec(T("create trigger NFCE_MASTER_SEM_SESSAO for NFCE_MASTER before update as begin "
           "if (new.SAT_SESSAO is distinct from old.SAT_SESSAO) then exception E_SESSAO_RECUSADA; end"));
    EXPECT_FALSE(F4());
    // The status is asked before the session is written, hence one call; the failed write then
    // ends the issue ahead of the send.
    EXPECT_EQ(Chamadas("ConsultarSAT"), 1);
    EXPECT_EQ(Chamadas("EnviarDadosVenda"), 0);
    EXPECT_TRUE(Avisos().contains(T("Erro ao transmitir venda: "))) << Avisos().toStdString();
    EXPECT_EQ(Venda("SITUACAO"), T("X"));
}

TEST_F(EmissaoCFe, CupomJaGravadoSoFechaAVenda)
{
    ASSERT_TRUE(F4());
    // The sale reopened by hand: its coupon stays and nothing goes to the device again.
    exec(T("update VENDAS_MASTER set SITUACAO = 'X' where CODIGO = 10"));
    // From here the journal covers the second press only; the zero below shows that the recorded
    // coupon was enough to close the sale.
    ApagarDiario();
    desfecho.reset();
    ASSERT_TRUE(F4()) << Avisos().toStdString();
    EXPECT_EQ(Chamadas("EnviarDadosVenda"), 0);
    EXPECT_EQ(Venda("SITUACAO"), T("F"));
    EXPECT_EQ(Registro("CHAVE").comoTexto(), cfe::teste::ChaveAutorizado);
}

} // namespace

namespace {

TEST_F(EmissaoCFe, SessaoDaVendaFicaNaPerseguicaoDeOutraResposta)
{
    // The device answers another session; the component asks for the one sent, which draws a
    // session of its own: the record keeps the sale data's.
    QByteArray outra = Venda6000();
    // With the placeholder replaced, the reply carries 999999 and not the session that was sent,
    // which is what starts the search by session.
    outra.replace("{sessao}", "999999");
    Roteiro(Status8000() + "EnviarDadosVenda=" + outra + "\nConsultarNumeroSessao=" + Venda6000() + "\n");
    ASSERT_TRUE(F4()) << Avisos().toStdString();
    EXPECT_EQ(Chamadas("ConsultarNumeroSessao"), 1);
    EXPECT_EQ(Registro("SITUACAO").comoTexto(), T("T"));
    EXPECT_EQ(Registro("SAT_SESSAO").comoInteiro(), SessaoEnviada());
}

} // namespace

// An MF-e terminal: the same F4 through the fake Integrador on the folders this computer's
// Integrador.ini names.
TEST_F(EmissaoCFe, VendaNoMFePeloIntegrador)
{
    teste::IntegradorFalso integrador;
    const QString venda = QString::fromLatin1(Venda6000());
    // The answers are queued in order, status first and then the sale, matching the two methods
    // checked in the journal below.
    ASSERT_TRUE(integrador.Iniciar(
        {QStringLiteral("retorno {sessao}|08000|MF-e em operacao||"), QStringLiteral("retorno ") + venda}));
    QFile ini(PastaDoPrograma() + QStringLiteral("Integrador.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[Pastas]\r\nInput=" + integrador.Entrada() + "\r\nOutput=" + integrador.Saida() + "\r\n").toUtf8());
    // Closing flushes the file, so the folders are on disk before F4 needs them.
    ini.close();
    exec(T("update VENDAS_PARAMETROS set TIPO_APLICATIVO = 'M'"));
    exec(T("update VENDAS_TERMINAIS set TIPO_SAT_DLL = 'mfe_Integrador_XML', CAMINHO_SAT_DLL = null"));
    // The open queries still hold the old terminal and parameters; reopening them makes the switch
    // to the Integrador visible.
    Reler();

    ASSERT_TRUE(F4()) << Avisos().toStdString();
    EXPECT_EQ(Registro("SITUACAO").comoTexto(), T("T"));
    EXPECT_EQ(Registro("MODELO").comoTexto(), T("59"));
    EXPECT_EQ(Registro("CHAVE").comoTexto(), cfe::teste::ChaveAutorizado);
    EXPECT_EQ(Venda("SITUACAO"), T("F"));
    EXPECT_EQ(Ler(impresso).count("EXTRATO No."), 1);
    EXPECT_EQ(integrador.Diario(QStringLiteral("metodo")), QStringList({"ConsultarMFe", "EnviarDadosVenda"}));
    // the sale data went with the session on the record, as its document number
    const QString sessao = QString::number(Registro("SAT_SESSAO").comoInteiro());
    const QStringList p = integrador.Diario(QStringLiteral("parametro"));
    EXPECT_TRUE(p.contains(T("nrDocumento=") + sessao)) << p.join(u'\n').toStdString();
    EXPECT_EQ(Chamadas("EnviarDadosVenda"), 0); // the library was never called
}
