/*
 * Creates a throwaway Firebird database under a temporary folder, lets a bench fill it, and drops
 * it when the object dies. Errors raised while creating or filling it end up as pronta = false
 * with their text in erro, so a bench tests pronta before it connects with p. Filling passes
 * through preencher, which handles the errors, and then GravarNoBanco, which supplies the
 * connection and the transaction. The Povoar functions write inside a transaction their caller
 * owns and commits.
 */
#include "BancoDoBench.h"

#include "CriadorBanco.h"
#include "base/Programa.h"
#include "platform/db/Consulta.h"

#include <QDir>

#include <exception>

namespace kalvo::bench {

BancoDoBench::BancoDoBench()
{
    // Without a port nothing is created: pronta stays false, erro keeps its default text, and the
    // destructor has nothing to drop.
    if (qEnvironmentVariableIsEmpty("KALVO_FB_PORT"))
        return;
    DefinirPastaDoPrograma(dir.path() + u'/');
    OpcoesCriacao o;
    o.alvo = QStringLiteral("%1/%2:%3")
                 .arg(qEnvironmentVariable("KALVO_FB_HOST", QStringLiteral("127.0.0.1")))
                 .arg(qEnvironmentVariableIntValue("KALVO_FB_PORT"))
                 .arg(QDir(dir.path()).filePath(QStringLiteral("bench.fdb")));
    try {
        CriarBanco(o);
        // Kept apart from pronta because a failed fill clears pronta while the database still
        // exists and still has to be dropped.
        criado_ = true;
        p = ParametrosDoAlvo(o.alvo, {}, {});
        pronta = true;
    } catch (const std::exception& e) {
        erro = e.what();
    }
}

BancoDoBench::~BancoDoBench()
{
    if (!criado_)
        return;
    // An exception leaving a destructor would end the program, so a failed connection or drop is
    // swallowed.
    try {
        db::Conexao c;
        c.conectar(p);
        c.apagarBanco();
    } catch (...) {
        // the server's temporary folder goes anyway
    }
}

void BancoDoBench::preencher(const std::function<void()>& aPreencher)
{
    // When creation already failed, the callback is not run and the first error text survives.
    if (!pronta)
        return;
    try {
        aPreencher();
    } catch (const std::exception& e) {
        pronta = false;
        erro = e.what();
    }
}

void BancoDoBench::gravar(const std::function<void(db::Transacao&)>& aGravar)
{
    // Errors from connecting, filling or committing all reach the handler in preencher.
    preencher([&] { GravarNoBanco(p, aGravar); });
}

void GravarNoBanco(const db::ParametrosConexao& p, const std::function<void(db::Transacao&)>& aGravar)
{
    db::Conexao c;
    c.conectar(p);
    db::Transacao tr(c, db::OpcoesTransacao::Gravacao());
    tr.iniciar();
    aGravar(tr);
    // Reached only if aGravar returned normally; when it throws, the exception goes to the caller
    // without a commit.
    tr.commit();
}

void PovoarProdutos(db::Transacao& tr, int n)
{
    // The loop runs on the server, so n rows cost one statement from here. Code 42 becomes
    // 'PRODUTO 000042' with barcode '7890000000042'; n = 0 inserts nothing.
    tr.executarImediato(QStringLiteral(
        "execute block as declare i integer = 1; begin "
        "while (i <= %1) do begin "
        "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, CODBARRA, PR_VENDA, QTD_ATUAL, ATIVO, UNIDADE) values "
        "(:i, 1, 'PRODUTO ' || lpad(:i, 6, '0'), '789' || lpad(:i, 10, '0'), 10, 1000000, 'S', 'UN'); "
        "i = i + 1; end end").arg(n));
}

void PovoarVendaFiscal(db::Transacao& tr, int itens, const char* ie)
{
    // Has to equal the sum of the detail rows written below, 10 each: 3 items give 30.
    const QString total = QString::number(itens * 10);
    tr.executarImediato(QStringLiteral(
        "insert into EMPRESA (CODIGO, FANTASIA, RAZAO, CNPJ, IE, CRT, UF, ID_UF, ID_CIDADE, CIDADE, ENDERECO, NUMERO, "
        "BAIRRO, CEP) values (1, 'BENCH', 'MERCADO DA ESQUINA LTDA', '11222333000181', '%1', 3, 'SP', 35, 3550308, "
        "'SAO PAULO', 'RUA', '1', 'CENTRO', '01001000')").arg(QString::fromLatin1(ie)));
    tr.executarImediato(QStringLiteral("insert into PESSOA (CODIGO, RAZAO) values (1, '')"));
    tr.executarImediato(
        QStringLiteral("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO) values (1, 'DINHEIRO', 'D', 'S')"));
    // QString::arg replaces every %1, so one call sets subtotal, total and cash to the same
    // amount.
    tr.executarImediato(QStringLiteral(
        "insert into VENDAS_MASTER (CODIGO, FKEMPRESA, SITUACAO, TELA, ID_CLIENTE, SUBTOTAL, DESCONTO, ACRESCIMO, TOTAL, "
        "DINHEIRO, TROCO) values (1, 1, 'X', 'FPG', 1, %1, 0, 0, %1, %1, 0)").arg(total));
    tr.executarImediato(QStringLiteral("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR, FEZ_TEF) "
                                       "values (1, 1, 1, 'D', %1, 'N')").arg(total));
    // Product i and sale line i are written in the same pass and share the number, so line i
    // always has its product.
    tr.executarImediato(QStringLiteral(
        "execute block as declare i integer = 1; begin "
        "while (i <= %1) do begin "
        "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, NCM, CFOP, CSTICMS, UNIDADE, ALIQ_ICM, CSTS, ALIQ_PIS, "
        "ALIQ_COF) values (:i, 1, 'PRODUTO ' || :i, '22021000', '5102', '000', 'UN', 18, '01', 0.65, 3); "
        "insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, VALOR_ITEM, VDESCONTO, ACRESCIMO, "
        "TOTAL) values (:i, 1, :i, :i, 1, 10, 10, 0, 0, 10); "
        "i = i + 1; end end").arg(itens));
}

qint64 ProximaTransacao(db::Conexao& c)
{
    return db::LerValor(c, QStringLiteral("select MON$NEXT_TRANSACTION from MON$DATABASE")).comoInteiro();
}

} // namespace kalvo::bench
