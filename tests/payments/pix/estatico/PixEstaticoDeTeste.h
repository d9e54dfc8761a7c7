/*
 * Builds a whole store around the static PIX controller: a program folder, a database filled
 * through a direct connection, the data module opened on that same database, and a controller
 * bound to the recording window. Tests change rows with exec, call the controller's handlers, then
 * look at the window's lists and counters or at the files in the folder. SetUp's order matters,
 * because the terminal row needs the name the module holds and NovaJanela needs all the rest in
 * place.
 */
#pragma once

// A company with its own PIX key (provider 5), an Epson printer writing to a file, the QR
// printout's layout, and the static window's controller over a window that records what it is
// asked.

#include "BancoDeTeste.h"
#include "DadosDeTeste.h"
#include "ModuloDeTeste.h"

#include "base/Cp1252.h"
#include "data/module/uDados.h"
#include "payments/pix/estatico/uCobrancaPixEstatica.h"
#include "platform/db/Conexao.h"
#include "platform/report/RelatorioPreparado.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace kalvo::teste {

inline QString U(const char* t)
{
    return QString::fromUtf8(t);
}

inline const QString kChaveDaLoja = QStringLiteral("loja@example.com");

// Messages are kept as "title | text", so one string comparison covers both. Atualizar records
// nothing; tests read the controller's Tela() for the screen state.
struct JanelaEstaticaDeTeste : IJanelaPixEstatico {
    QStringList avisos, erros;
    QString copiado;
    int previas = 0, fechamentos = 0;
    TRelatorioPreparado previa;
    QString impressoraDaPrevia;

    void Aviso(const QString& t, const QString& x) override { avisos << t + U(" | ") + x; }
    void Erro(const QString& t, const QString& x) override { erros << t + U(" | ") + x; }
    void Copiar(const QString& x) override { copiado = x; }
    void Previa(const TRelatorioPreparado& r, const QString& impressora) override
    {
        ++previas;
        previa = r;
        impressoraDaPrevia = impressora;
    }
    void Atualizar() override {}
    void Fechar() override { ++fechamentos; }
};

class PixEstatico : public ::testing::Test {
protected:
    void SetUp() override
    {
        pasta = std::make_unique<PastaDoSistema>();
        const QString origem = qEnvironmentVariable("KALVO_RELATORIOS");
        // A fatal failure in SetUp makes the test framework skip the test body but still run
        // TearDown.
        ASSERT_FALSE(origem.isEmpty());
        ASSERT_TRUE(QDir().mkpath(pasta->arquivo(U("Relatorio"))));
        QFile::copy(origem + U("/RelQrCodePix.json"), pasta->arquivo(U("Relatorio/RelQrCodePix.json")));

        banco = std::make_unique<BancoDeTeste>();
        direto.conectar(banco->parametros());
        exec(U("insert into CONFIG (VERSAO, TITULO_SISTEMA) values (500, 'Kalvo')"));
        InserirEmpresa(direto, 1, U("Mercadinho"));
        exec(U("update EMPRESA set RAZAO = 'MERCADINHO LTDA', CNPJ = '12345678000195', CIDADE = 'SAO PAULO', "
               "UF = 'SP', CEP = '01001000', API_PIX_AMBIENTE = 0, API_PIX_BANCO = 5, CHAVE_PIX = '%1' "
               "where CODIGO = 1")
                 .arg(kChaveDaLoja));
        dados = AbrirModuloNoBanco(*pasta, banco->caminho(), dialogos.ganchos());
        ASSERT_FALSE(dados->vFechaPrograma);
        dados->idEmpresa = 1;
        // The terminal row inserted below is keyed by this name, so it may not stay empty.
        if (dados->nometerminal.isEmpty())
            dados->nometerminal = TDados::Getcomputer();
        exec(QStringLiteral("insert into VENDAS_TERMINAIS (NOME, EMPRESA, TIPOIMPRESSORA, MODELO, PORTA, COLUNAS, "
                            "IMPRIME_PREVIEW) values ('%1', 1, '2', 'EPSON', 'Laser', 48, 'N')")
                 .arg(dados->nometerminal));
        NovaJanela();
    }
    void TearDown() override
    {
        // The controller goes before the module, and the global pointer is cleared before its
        // module dies. The direct connection then closes before the database and its folder are
        // removed.
        c.reset();
        Dados = nullptr;
        dados.reset();
        direto.desconectar();
        banco.reset();
        pasta.reset();
    }

    // Sale 1234 with 25,90 in PIX, as the payment screen opens the window.
    void NovaJanela()
    {
        // The window is reset in place, so its address stays the same and the counters restart at
        // zero; then the controller is replaced.
        janela = JanelaEstaticaDeTeste{};
        c = std::make_unique<TCobrancaPixEstatica>(janela);
        c->rValorTotalPix = Currency::FromString(U("25,90"));
        c->iCodVenda = U("1234");
        c->nVenda = U("PV1234");
    }
    void exec(const QString& sql)
    {
        Executar(direto, sql);
        // The module's read transaction sees the change at once.
        if (Dados && Dados->TransacaoLeitura().ativa())
            Dados->TransacaoLeitura().commit();
    }
    // A file that cannot be opened gives the same empty text as an empty file; use QFile::exists
    // to tell them apart.
    QString Ler(const QString& arquivo) const
    {
        QFile f(arquivo);
        return f.open(QIODevice::ReadOnly) ? DeCp1252(f.readAll()) : QString();
    }

    std::unique_ptr<PastaDoSistema> pasta;
    std::unique_ptr<BancoDeTeste> banco;
    db::Conexao direto;
    Dialogos dialogos;
    std::unique_ptr<TDados> dados;
    JanelaEstaticaDeTeste janela;
    std::unique_ptr<TCobrancaPixEstatica> c;
};

} // namespace kalvo::teste
