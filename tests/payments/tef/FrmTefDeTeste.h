#pragma once

#include "BancoDeTeste.h"
#include "ModuloDeTeste.h"
#include "data/services/uInicializaTef.h"
#include "payments/tef/KvTEFAPI.h"
#include "payments/tef/telas/uTef.h"
#include "payments/tef/uDesfazerTef.h"
#include "platform/db/Conexao.h"
#include "printing/posprinter/KvPosPrinter.h"
#include "printing/service/udmImpressao.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace kalvo::teste {

// The TEF start bound as the program binds it.
inline void LigarTefComoOPrograma()
{
    TLigacoesTef& tef = LigacoesTef();
    // The window may not exist yet when this is asked, so the pointer is tested first. Later
    // bindings use FrmTef without a test and need CriarJanela to have run.
    tef.Iniciado = [] { return FrmTef && FrmTef->Iniciado(); };
    tef.CriarJanela = &CriarFrmTef;
    tef.Configurar = [](const TConfiguracaoTef& c) { FrmTef->ConfigurarTEF(c); };
    tef.DesfazerSemTerceiraPerna = [] {
        QStringList avisos;
        DesfazerTefSemTerceiraPerna(FrmTef->DiretorioPGWeb(), &avisos);
        return avisos;
    };
    tef.Ativar = [](int gerenciador) { FrmTef->AtivarTEF(gerenciador); };
    tef.VersaoDaAplicacao = &TFrmTef::VersaoDaAplicacao;
}

// The window's dialogs written down as "kind|title|text"; questions answered from a queue
// (an empty queue answers no).
struct DialogosDaJanela {
    QStringList vistos;
    std::deque<bool> respostas;
    // A TEF dialog shown: its modal result (OK unless the test says otherwise).
    std::function<int(TTelaTEF&)> executar;

    void Ligar()
    {
        // The hooks are global and keep a pointer to this object, so they must be cleared before
        // it is destroyed, as the fixture's TearDown does.
        TDialogosFrmTef& d = DialogosFrmTef();
        d.Mensagem = [this](int tipo, const QString& t, const QString& x) {
            // tipo is used as the index, so it must be 0 to 4; 3 gives "erro".
            static const char* const nomes[] = {"info", "aviso", "pergunta", "erro", "sucesso"};
            vistos << QString::fromLatin1(nomes[tipo]) + u'|' + t + u'|' + x;
        };
        d.Confirmar = [this](const QString& t, const QString& x, const QString& sim, const QString&) {
            // The label of the yes button is added in brackets, so a test can check it too.
            vistos << QStringLiteral("pergunta|") + t + u'|' + x + QStringLiteral(" [") + sim + u']';
            if (respostas.empty())
                return false;
            const bool r = respostas.front();
            respostas.pop_front();
            return r;
        };
        d.Executar = [this](TTelaTEF& f) { return executar ? executar(f) : 1; };
    }
    QStringList DoTipo(const QString& tipo) const
    {
        QStringList r;
        for (const QString& v : vistos)
            if (v.startsWith(tipo + u'|'))
                r << v;
        return r;
    }
};

// A store with this computer's terminal (the stand-in TEF library, a receipt printer writing
// to a file), an open sale 10 with two card lines still to charge, and the data module open.
class FrmTefDeTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        pasta = std::make_unique<PastaDoSistema>();
        banco = std::make_unique<BancoDeTeste>();
        qputenv("PathPGWebLib", qgetenv("KALVO_PGWEB_FALSO"));
        qputenv("KALVO_PGWEB_ROTEIRO", pasta->arquivo("roteiro.txt").toLocal8Bit());
        qputenv("KALVO_PGWEB_DIARIO", pasta->arquivo("diario.txt").toLocal8Bit());
        // The default script; calling Roteiro again replaces it whole.
        Roteiro("fim\taprovada\n");
        // direto is the test's own connection. The rows go in before Abrir, so the data module
        // opens with the store, terminal and sale already there.
        direto.conectar(banco->parametros());
        for (const QString& s : Linhas())
            Executar(direto, s);
        Abrir();
        dialogos.Ligar();
        LigarTefComoOPrograma();
    }
    void TearDown() override
    {
        // The modules close before the bindings and hooks are cleared, and direto disconnects
        // before the database object is destroyed.
        Fechar();
        LigacoesTef() = {};
        DialogosFrmTef() = {};
        direto.desconectar();
        qunsetenv("PathPGWebLib");
        qunsetenv("KALVO_PGWEB_ROTEIRO");
        qunsetenv("KALVO_PGWEB_DIARIO");
        banco.reset();
        pasta.reset();
    }
    QStringList Linhas() const
    {
        // The terminal row carries this computer's own name and prints to a file. Both values go
        // in one arg call, so a percent sign in either is not taken for a placeholder.
        return {
            QStringLiteral("insert into CONFIG (VERSAO, TITULO_SISTEMA, EMPRESA, CNPJ) values (500, 'Kalvo', "
                           "'Casa do Software', '11222333000181')"),
            QStringLiteral("insert into EMPRESA (CODIGO, FANTASIA, RAZAO, CNPJ) values (1, 'Loja', 'Loja LTDA', "
                           "'44555666000199')"),
            QStringLiteral("insert into VENDAS_PARAMETROS (EMPRESA) values (1)"),
            QStringLiteral("insert into VENDAS_TERMINAIS (NOME, EMPRESA, TIPOIMPRESSORA, MODELO, PORTA, USA_TEF, "
                           "TEF_GERENCIADOR) values ('%1', 1, '2', 'TEXTO', 'FILE:%2', 'S', 1)")
                .arg(TDados::Getcomputer(), Impressora()),
            QStringLiteral("insert into VENDAS_MASTER (CODIGO, SITUACAO) values (10, 'X')"),
            QStringLiteral("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, VALOR, FEZ_TEF) values (100, 10, 25, 'N')"),
            QStringLiteral("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, VALOR, FEZ_TEF) values (101, 10, 10, 'N')")};
    }
    void Abrir()
    {
        // Together with Fechar this can run again within a test: the folder and database stay, so
        // the module reopens on the same data.
        dados = AbrirModuloNoBanco(*pasta, banco->caminho(), dialogosDoModulo.ganchos());
        ASSERT_FALSE(dados->vFechaPrograma);
        dados->idEmpresa = 1;
        CriarDMImpressao();
        // Each print starts its file again; the printer's log keeps every text sent.
        DMImpressao->KvPosPrinter1().SetArqLOG(pasta->arquivo("impressora.log"));
    }
    void Fechar()
    {
        // The window and the print module go before the data module, and the global pointer is
        // cleared before its object is destroyed.
        LiberarFrmTef();
        LiberarDMImpressao();
        Dados = nullptr;
        dados.reset();
    }
    void Roteiro(const QByteArray& texto)
    {
        QFile f(pasta->arquivo("roteiro.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto);
    }
    QStringList Diario() const
    {
        // A journal that does not exist reads as an empty list, which is also the state right
        // after LimparDiario.
        QFile f(pasta->arquivo("diario.txt"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                           : QStringList();
    }
    void LimparDiario() const { QFile::remove(pasta->arquivo("diario.txt")); }
    QString Impressora() const { return pasta->arquivo("impressora.prn"); }
    // Every text sent to the printer.
    QString Impresso() const
    {
        QFile f(pasta->arquivo("impressora.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    QString Coluna(int codigo, const char* coluna)
    {
        // The column name is spliced into the SQL because an identifier cannot be a bound
        // parameter. The value is read through direto, not through the data module.
        return Ler(direto,
                   QStringLiteral("select %1 from VENDAS_FPG where CODIGO = %2").arg(QLatin1String(coluna)).arg(codigo))
            .comoTexto();
    }
    // The TEF started through the data module, as the sale screen starts it.
    void Iniciar()
    {
        ASSERT_TRUE(Dados->InicializaTef()) << dialogosDoModulo.vistos.size();
        ASSERT_NE(FrmTef, nullptr);
        ASSERT_TRUE(FrmTef->Iniciado());
    }

    std::unique_ptr<PastaDoSistema> pasta;
    std::unique_ptr<BancoDeTeste> banco;
    db::Conexao direto;
    Dialogos dialogosDoModulo;
    DialogosDaJanela dialogos;
    std::unique_ptr<TDados> dados;
};

} // namespace kalvo::teste
