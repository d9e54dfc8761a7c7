/*
 * Prepares a database, a program folder and a billing module for tests that issue, register or
 * settle boletos. SetUp writes the certificate and the ini section first, then the rows, and
 * creates the module last, over the data module already set to company 1. A test then adds
 * receivables with titulo, may call online to switch the billing row to registration through the
 * fake bank, and uses montar to load titles into the boleto component. The helpers share that one
 * billing row, so a later config or online call overrides an earlier one.
 */
#pragma once

// The billing module's fixture: company 1 with its billing row, customer 7 and receivables of
// sale 50 and note 60 on a store database, the fake bank's roots trusted.
#include "BancoFalso.h"
#include "CertificadosDeTeste.h"
#include "GravacaoDeTeste.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "people/boleto/KvBoleto.h"
#include "people/udtmCBR.h"
#include "platform/db/ConsultaDados.h"

#include <QDir>
#include <QFile>

#include <functional>
#include <memory>

namespace kalvo::teste {

// Used both for the fake bank's credentials and for the billing row in online, so the two sides
// agree.
constexpr const char* ClientId = "cliente-loja-77";
constexpr const char* Segredo = "segredo-Qx81-nao-vaza";

// Company 1 with its billing row, customer 7 and receivables 1.. of sale 50 and note 60.
class Cobranca : public GravacaoNoBanco {
protected:
    void SetUp() override
    {
        GravacaoNoBanco::SetUp();
        abrir();
        const QString ca = pasta->arquivo(QStringLiteral("ca.pem"));
        QFile f(ca);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(CertificadosDeTeste::Instancia().caPem);
        f.close();
        QFile ini(pasta->arquivo(QStringLiteral("Instalacao.ini")));
        // Append keeps what the ini already holds, and the leading line break puts the new section
        // on a line of its own.
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write(("\r\n[Boleto]\r\nArquivoCA=" + ca + "\r\n").toUtf8());
        ini.close();
        QDir().mkpath(pasta->arquivo(QStringLiteral("retorno")));
        QDir().mkpath(pasta->arquivo(QStringLiteral("remessa")));

        exec(
            QStringLiteral("insert into EMPRESA (CODIGO, RAZAO, CNPJ, ENDERECO, NUMERO, BAIRRO, CIDADE, UF, CEP, FONE) "
                           "values (1, 'MERCEARIA SAO JOAO LTDA', '11.222.333/0001-81', 'RUA A', '10', 'CENTRO', "
                           "'SAO PAULO', 'SP', '01001-000', '1133334444')"));
        exec(QStringLiteral(
            "insert into CONFIG (VERSAO, TITULO_SISTEMA, EMPRESA) values (500, ' KALVO PDV ', 'REVENDA X')"));
        exec(QStringLiteral("insert into PESSOA (CODIGO, RAZAO, CNPJ, ENDERECO, NUMERO, BAIRRO, MUNICIPIO, UF, CEP, "
                            "FONE1, CELULAR1, EMAIL1) values (7, 'MARIA DA SILVA', '111.444.777-35', 'RUA B', '5', "
                            "'VILA', 'SAO PAULO', 'SP', '01310-100', '(11) 3333-4444', '+55 (11) 98888-7777', "
                            "'maria@example.com')"));
        exec(QStringLiteral("insert into CBR_CONFIG (ID_EMPRESA, TIPOCOBRANCA, CARTEIRA, DIRRECEBE, DIRENVIA, "
                            "NUMERO_BOLETO) values (1, 'cobBancoC6', '21', '%1', '%2', 500)")
                 .arg(pasta->arquivo(QStringLiteral("retorno")), pasta->arquivo(QStringLiteral("remessa"))));
        Dados = dados.get();
        dados->idEmpresa = 1;
        // The queries are closed and opened again so that they read the rows inserted above, for
        // the company just set.
        dados->qryEmpresa().fechar();
        dados->qryEmpresa().abrir();
        dados->qryParametro().fechar();
        dados->qryParametro().abrir();
        modulo = std::make_unique<TdtmCBR>(*dados);
    }
    void TearDown() override
    {
        // The billing module was built on a reference to the data module, so it has to go before
        // the base class tears its own things down.
        modulo.reset();
        Dados = nullptr;
        GravacaoNoBanco::TearDown();
    }
    // Takes raw SQL assignments, and has no where clause because the fixture holds a single
    // billing row.
    void config(const QString& atribuicoes) { exec(QStringLiteral("update CBR_CONFIG set ") + atribuicoes); }
    // Online registration through the fake bank's API.
    void online(BancoFalso& f, const QString& tipo)
    {
        // The fake bank must know the credentials before a test makes its first request with those
        // stored below.
        f.Credenciais(ClientId, Segredo);
        f.ApontarTabela(pasta->caminho());
        config(QStringLiteral(
                   "FORMA_REGISTRO = 'A', TIPOCOBRANCA = '%1', WS_AMBIENTE = 1, WS_VERSAO_DF = 'V2', "
                   "WS_CLIENT_ID = '%2', WS_CLIENT_SECRET = '%3', PIX_INDICADOR = 'S', PIX_CHAVE = 'loja@example.com', "
                   "AGENCIA = 1, CONTA = '1234567', CONTADIG = '8', CODCEDENTE = '%4'")
                   .arg(tipo, QLatin1String(ClientId), QLatin1String(Segredo),
                        // the barcode of some banks holds fewer of the code's digits
                        tipo == QLatin1String("cobBancoInter") ? QStringLiteral("1234567")
                                                               : QStringLiteral("123456789012")));
    }
    // Everything derives from the code: titulo(3) makes document D3 with boleto number 703. The
    // amount goes in unquoted, so it needs a dot for decimals, and it fills both the value and the
    // remaining balance, which means nothing is paid yet.
    void titulo(qint64 codigo, const char* valor = "100", const QString& extra = {})
    {
        exec(QStringLiteral("insert into CRECEBER (CODIGO, FKEMPRESA, FKCLIENTE, DOC, DATA, DTVENCIMENTO, VALOR, "
                            "VL_RESTANTE, SITUACAO, TIPO, NBOLETO, FK_VENDA, FK_NFE) values (%1, 1, 7, 'D%1', "
                            "'2027-01-05', '2027-02-10', %2, %2, 'A', 'B', %3, 50, 60)")
                 .arg(codigo)
                 .arg(QLatin1String(valor))
                 .arg(700 + codigo));
        // Runs after the insert, so extra can override any column set above, such as the due date.
        if (!extra.isEmpty())
            exec(QStringLiteral("update CRECEBER set %1 where CODIGO = %2").arg(extra).arg(codigo));
    }
    QString texto(const QString& sql) { return ler(sql).comoTexto(); }
    QString estado(qint64 codigo)
    {
        // A null status reads as "-", which keeps it apart from a status stored as an empty text.
        return texto(
            QStringLiteral("select coalesce(REGISTRO_STATUS, '-') from CRECEBER where CODIGO = %1").arg(codigo));
    }
    // The boleto component with the titles of these receivables, as issuing builds them.
    void montar(const QList<qint64>& codigos)
    {
        modulo->ConfigurarBoleta();
        // Emptied first so that a second call in the same test does not add to the titles of the
        // first.
        modulo->KvBoleto1().ListadeBoletos.Clear();
        for (const qint64 c : codigos) {
            TLinhaCBR linha;
            // ASSERT_TRUE leaves only montar when a title is not found; the calling test goes on,
            // with the titles built so far.
            ASSERT_TRUE(modulo->LerTituloCREceber(c, linha));
            modulo->MontarTituloCREceber(modulo->KvBoleto1(), linha);
        }
    }
    // Runs f and returns the message of what it threw. An empty result means nothing was thrown,
    // so a test can compare either outcome as text.
    QString falha(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const std::exception& e) {
            return MensagemDaExcecao(e);
        }
        return {};
    }
    std::unique_ptr<TdtmCBR> modulo;
};

} // namespace kalvo::teste
