/*
 * Runs the dynamic PIX controller against real database rows and HTTP requests, with neither a
 * bank nor a screen. SetUp builds a temporary folder, the fake provider, the database, the module
 * and the printer in that order, because later pieces read files and rows written by earlier ones.
 * A test then calls the controller the way the window would and moves its timer by hand. The
 * results are read back from four places: the recorded window, the PIX rows, the requests the fake
 * received and the printer's output file. NovaCobranca replaces only the window and the
 * controller, so rows and requests carry over within a test.
 */
#pragma once

// One sale of 100,00 in PIX (lines of 60 and 40, and one on a TEF form), the company's
// provider Itaú at the loopback fake, an Epson printer writing to a file, and the dynamic
// window's controller over a window that records what it is asked.

#include "BancoDeTeste.h"
#include "CertificadosDeTeste.h"
#include "DadosDeTeste.h"
#include "ModuloDeTeste.h"
#include "PspFalso.h"

#include "base/Cp1252.h"
#include "data/module/uDados.h"
#include "payments/pix/dinamico/uCobrancaPixDinamica.h"
#include "payments/pix/providers/KvPIXPSPEnderecos.h"
#include "payments/pix/uDmPix.h"
#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"
#include "platform/report/RelatorioPreparado.h"
#include "printing/service/udmImpressao.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <deque>

namespace kalvo::teste {

// Goes through UTF-8 so that accented literals such as "Atenção" compare equal to what the
// controller shows.
inline QString U(const char* t)
{
    return QString::fromUtf8(t);
}
inline Currency R(const char* t)
{
    return Currency::FromString(QString::fromLatin1(t));
}

// Path prefix of the charge requests at the fake. The token path does not start with it, so
// filters on kItau leave token requests out.
inline const QByteArray kItau = "/itau-gateway-producao/pix_recebimentos/v2";
inline const QByteArray kTokenItau = "/itau-token-producao/as/token.oauth2";

// Notices, errors and questions are kept as "title | text", so one string comparison checks both
// parts.
struct JanelaDeTeste : IJanelaPixDinamico {
    QStringList avisos, erros, perguntas;
    std::deque<bool> respostas; // used up: "Não"
    QString copiado;
    int previas = 0, fechamentos = 0, atualizacoes = 0;
    TRelatorioPreparado previa;
    QString impressoraDaPrevia;

    void Aviso(const QString& t, const QString& x) override { avisos << t + U(" | ") + x; }
    void Erro(const QString& t, const QString& x) override { erros << t + U(" | ") + x; }
    bool Confirmar(const QString& t, const QString& x) override
    {
        // Recorded before the answer is chosen, so a question counts as asked even when respostas
        // is empty.
        perguntas << t + U(" | ") + x;
        // Calling front() on an empty deque is undefined, so running out of answers has to be
        // handled first.
        if (respostas.empty())
            return false;
        const bool r = respostas.front();
        respostas.pop_front();
        return r;
    }
    void Copiar(const QString& x) override { copiado = x; }
    void Previa(const TRelatorioPreparado& r, const QString& impressora) override
    {
        ++previas;
        previa = r;
        impressoraDaPrevia = impressora;
    }
    void Atualizar() override { ++atualizacoes; }
    void Fechar() override { ++fechamentos; }
};

// Each test gets its own folder, database and fake, so PIX codes start again from 1 and request
// counts from zero.
class CobrancaNoPsp : public ::testing::Test {
protected:
    void SetUp() override
    {
        pasta = std::make_unique<PastaDoSistema>();
        psp = std::make_unique<PspFalso>();
        Gravar(U("ca.pem"), CertificadosDeTeste::Instancia().caPem);
        {
            // Append keeps what the ini already holds. The inner block closes the file, which
            // flushes the section before the module opens.
            QFile ini(pasta->arquivo(U("Instalacao.ini")));
            ASSERT_TRUE(ini.open(QIODevice::Append));
            ini.write(QStringLiteral("\n[Fiscal]\nArquivoCA=%1\n").arg(pasta->arquivo(U("ca.pem"))).toUtf8());
        }
        // Needs the fake already running, since the addresses written are its own URLs.
        EscreverTabelaDeEnderecos();
        // KALVO_RELATORIOS has to name the folder with RelQrCodePix.json; without it the whole
        // fixture fails here.
        const QString origem = qEnvironmentVariable("KALVO_RELATORIOS");
        ASSERT_FALSE(origem.isEmpty());
        ASSERT_TRUE(QDir().mkpath(pasta->arquivo(U("Relatorio"))));
        QFile::copy(origem + U("/RelQrCodePix.json"), pasta->arquivo(U("Relatorio/RelQrCodePix.json")));

        banco = std::make_unique<BancoDeTeste>();
        direto.conectar(banco->parametros());
        exec(U("insert into CONFIG (VERSAO, TITULO_SISTEMA) values (500, 'Kalvo')"));
        InserirEmpresa(direto, 1, U("Mercadinho"));
        // Bank 7 here, row 7 of PIX_PSP_CONFIG below and iBanco in NovaCobranca have to agree.
        exec(
            U("update EMPRESA set RAZAO = 'MERCADINHO LTDA', CNPJ = '12345678000195', CIDADE = 'SAO PAULO', UF = 'SP', "
              "CEP = '01001000', API_PIX_AMBIENTE = 0, API_PIX_BANCO = '7' where CODIGO = 1"));
        exec(U("update PIX_PSP_CONFIG set CLIENT_ID = 'id-1', CLIENT_SECRET = 'segredo-1', "
               "CHAVE_PIX = 'loja@example.com' where CODIGO = 7"));
        exec(U("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, USA_TEF) values (4, 'PIX', 'I', 'N')"));
        exec(U("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, USA_TEF) values (5, 'PIX TEF', 'I', 'S')"));
        // The total of 120 is 20 on the TEF form plus 60 and 40 on plain PIX; only the last two
        // make up the 100 charged.
        exec(U("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, SITUACAO, TOTAL) values (10, 1, 'X', 120)"));
        exec(U("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR) values (31, 10, 5, 'I', 20)"));
        exec(U("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR) values (32, 10, 4, 'I', 60)"));
        exec(U("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR) values (33, 10, 4, 'I', 40)"));
        dados = AbrirModuloNoBanco(*pasta, banco->caminho(), dialogos.ganchos());
        ASSERT_FALSE(dados->vFechaPrograma);
        dados->idEmpresa = 1;
        if (dados->nometerminal.isEmpty())
            dados->nometerminal = TDados::Getcomputer();
        saida = pasta->arquivo(U("pix.prn"));
        // The row is keyed by the module's terminal name, hence the fallback above when that name
        // is empty. The FILE: port sends the print to saida.
        exec(QStringLiteral("insert into VENDAS_TERMINAIS (NOME, EMPRESA, TIPOIMPRESSORA, MODELO, PORTA, COLUNAS, "
                            "IMPRIME_PREVIEW) values ('%1', 1, '2', 'EPSON', '%2', 48, 'N')")
                 .arg(dados->nometerminal, U("FILE:") + saida));
        CriarDMImpressao();

        // The same credentials as in PIX_PSP_CONFIG above; change both together.
        RotaDeToken itau;
        itau.clientId = "id-1";
        itau.clientSecret = "segredo-1";
        psp->Token(kTokenItau, itau);
        LojaPix loja;
        loja.prefixo = kItau;
        psp->AbrirLoja(loja);

        pix = std::make_unique<TDmPix>(pasta->caminho());
        NovaCobranca();
    }
    // Users go before what they use: the controller before TDmPix, the module before its database,
    // and the direct connection is closed before the database is dropped.
    void TearDown() override
    {
        c.reset();
        pix.reset();
        LiberarDMImpressao();
        Dados = nullptr;
        dados.reset();
        direto.desconectar();
        banco.reset();
        psp.reset();
        pasta.reset();
    }

    // A new window for sale 10 (after a close, as the payment screen opens another).
    void NovaCobranca()
    {
        // Assigned in place, so janela keeps its address and the reference held by the previous
        // controller stays valid until the next line replaces it.
        janela = JanelaDeTeste{};
        c = std::make_unique<TCobrancaPixDinamica>(*pix, janela);
        c->rValorTotalPix = R("100");
        c->iCodVenda = 10;
        c->iBanco = 7;
        c->sDescricao = U("Referente a Venda Num: 10");
    }
    // An entry A/b/c.d becomes section [A], key b/c.d and a fake URL ending in /a-b-c-d.
    void EscreverTabelaDeEnderecos()
    {
        QString texto, secao;
        for (const QString& e : pix::EnderecosDaTabelaPSP()) {
            const QString s = e.section(u'/', 0, 0);
            // A header is written only when the section changes, so entries of one section have to
            // be adjacent to share it.
            if (s != secao)
                texto += QStringLiteral("\n[%1]\n").arg(secao = s);
            QString p = e.toLower();
            p.replace(u'/', u'-').replace(u'.', u'-');
            texto += e.section(u'/', 1) + u'=' + psp->url(u'/' + p) + u'\n';
        }
        Gravar(pix::NomeDaTabelaDeEnderecosPSP(), texto.toUtf8());
    }
    // Replaces any earlier content. A failed open marks the test as failed but returns from this
    // helper only.
    void Gravar(const QString& nome, const QByteArray& bytes)
    {
        QFile f(pasta->arquivo(nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Writes through the fixture's own connection, apart from the module's. The check on Dados
    // lets SetUp call this before the module exists.
    void exec(const QString& sql)
    {
        Executar(direto, sql);
        // The module's read transaction sees the change at once.
        if (Dados && Dados->TransacaoLeitura().ativa())
            Dados->TransacaoLeitura().commit();
    }
    db::Valor ler(const QString& sql) { return Ler(direto, sql); }
    // Calls the timer handler directly, so no real time passes. Three ticks from a fresh charge
    // reach its first query.
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            c->tmrPollTimer();
    }
    // The PIX rows of the store, "CODIGO FK_VENDA STATUS VALOR E2EID" each.
    QStringList Linhas()
    {
        // The sixth field is FK_VENDA_FPG, the payment line; a row inserted without one shows 0.
        QStringList r;
        db::Transacao tr(direto, db::OpcoesTransacao::Leitura());
        tr.iniciar();
        db::Consulta q(tr, U("select CODIGO, FK_VENDA, STATUS, VALOR, coalesce(E2EID, '-'), FK_VENDA_FPG, TXID "
                             "from PIX order by CODIGO"));
        for (q.executar(); !q.eof(); q.proximo())
            r << QStringLiteral("%1 %2 %3 %4 %5 %6")
                     .arg(q.campo(0).comoTexto(), q.campo(1).comoTexto(), q.campo(2).comoTexto(),
                          q.campo(3).comoMoeda().ToStringPonto(), q.campo(4).comoTexto(), q.campo(5).comoTexto());
        tr.commit();
        return r;
    }
    // A line without a reference reads as an empty string, not as null.
    QString RefDaLinha(int codigo)
    {
        return ler(QStringLiteral("select coalesce(CODIGOPAGAMENTOPIX, '') from VENDAS_FPG where CODIGO = %1")
                       .arg(codigo))
            .comoTexto();
    }
    // Counts from the start of the test, across NovaCobranca, so tests compare it with an earlier
    // reading.
    int Consultas() const
    {
        int n = 0;
        for (const auto& p : psp->Pedidos())
            if (p.metodo == "GET" && PspFalso::CaminhoSemConsulta(p).startsWith(kItau + "/cob/"))
                ++n;
        return n;
    }
    QList<PedidoRecebido> Pedidos(const QByteArray& metodo) const
    {
        QList<PedidoRecebido> r;
        for (const auto& p : psp->Pedidos())
            if (p.metodo == metodo && PspFalso::CaminhoSemConsulta(p).startsWith(kItau))
                r << p;
        return r;
    }
    QString LogPix() const
    {
        // The log is in code page 1252. A missing file gives empty text, so a contains check
        // simply fails.
        QFile f(pix->ArquivoLogPix());
        return f.open(QIODevice::ReadOnly) ? DeCp1252(f.readAll()) : QString();
    }
    QByteArray Impresso() const
    {
        QFile f(saida);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A charge of that value paid at the fake; its end-to-end id.
    QString CobrarEPagar(const char* valor)
    {
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        c->GerarCobranca(U(valor));
        EXPECT_TRUE(c->TemCobranca()) << janela.erros.join(u'\n').toStdString();
        const QString txid = c->TxId();
        psp->PagarCobranca(txid);
        Ticks(3);
        return psp->E2eDaCobranca(txid);
    }

    std::unique_ptr<PastaDoSistema> pasta;
    std::unique_ptr<PspFalso> psp;
    std::unique_ptr<BancoDeTeste> banco;
    db::Conexao direto;
    Dialogos dialogos;
    std::unique_ptr<TDados> dados;
    std::unique_ptr<TDmPix> pix;
    JanelaDeTeste janela;
    // Declared after pix and janela, so even plain member destruction releases the controller
    // before the objects it refers to.
    std::unique_ptr<TCobrancaPixDinamica> c;
    QString saida;
};

} // namespace kalvo::teste
