#include "BancoDoBench.h"

#include "CriadorBanco.h"
#include "base/Programa.h"

#include <QDir>

#include <exception>

namespace kalvo::bench {

BancoDoBench::BancoDoBench()
{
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
    preencher([&] { GravarNoBanco(p, aGravar); });
}

void GravarNoBanco(const db::ParametrosConexao& p, const std::function<void(db::Transacao&)>& aGravar)
{
    db::Conexao c;
    c.conectar(p);
    db::Transacao tr(c, db::OpcoesTransacao::Gravacao());
    tr.iniciar();
    aGravar(tr);
    tr.commit();
}

void PovoarProdutos(db::Transacao& tr, int n)
{
    tr.executarImediato(QStringLiteral(
        "execute block as declare i integer = 1; begin "
        "while (i <= %1) do begin "
        "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, CODBARRA, PR_VENDA, QTD_ATUAL, ATIVO, UNIDADE) values "
        "(:i, 1, 'PRODUTO ' || lpad(:i, 6, '0'), '789' || lpad(:i, 10, '0'), 10, 1000000, 'S', 'UN'); "
        "i = i + 1; end end").arg(n));
}

} // namespace kalvo::bench
