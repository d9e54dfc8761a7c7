/*
 * Builds the scale code and the internal barcodes of the product being edited and caps its scale
 * validity. The scale settings are gathered first, from the configuration and company sets the
 * data module holds, and then handed to Gera_prefixo together with the product's CODIGO. Results
 * go into the product's dataset, which has to be in edit for anything to be stored; saving the row
 * is left to the caller.
 */
#include "catalogue/cadastro/uBalancaDoCadastro.h"

#include "catalogue/cadastro/uCadastroProduto.h"
#include "catalogue/rules/uCodigosProduto.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/ConsultaDados.h"

namespace kalvo {

namespace {

QString S(const char* t)
{
    return QString::fromUtf8(t);
}

// A missing column reads as an empty string, so the blank tests below treat it like a blank field.
QString Texto(const db::ConjuntoDados& p, const char* nome)
{
    const db::Campo* c = p.acharCampo(QLatin1String(nome));
    return c ? c->comoTexto() : QString();
}

// Does nothing when the column is missing or the set is not in edit, so callers need not test
// either.
void Definir(db::ConjuntoDados& p, const char* nome, const QString& valor)
{
    if (db::Campo* c = p.acharCampo(QLatin1String(nome)); c && p.editando())
        c->definir(valor);
}

} // namespace

TConfigBalanca ConfigBalancaDaEmpresa(TDados& dados)
{
    TConfigBalanca config;
    const auto& cfg = dados.qryConfig();
    if (cfg.ativo() && !cfg.vazio()) {
        const auto col = [&cfg](const char* n) {
            const db::Campo* c = cfg.acharCampo(QLatin1String(n));
            return c ? c->valor() : db::Valor();
        };
        config.Modelo = int(col("MODELO_BALANCA").comoInteiro());
        config.Prefixo = col("PREFIXO_BALANCA").comoTexto();
        config.Zeros = col("ZERO_BALANCA").comoTexto();
    }
    const auto& e = dados.qryEmpresa();
    // With the company set closed or empty, the position is looked up by dados.idEmpresa instead.
    const db::Campo* codigo = e.ativo() && !e.vazio() ? e.acharCampo(QStringLiteral("CODIGO")) : nullptr;
    config.PosicaoValor = PosicaoValorBalanca(dados.Transacao(), codigo ? int(codigo->comoInteiro()) : dados.idEmpresa);
    return config;
}

bool GerarCodigoBalancaAutomatico(TCadastroProduto& cadastro)
{
    db::ConsultaDados& p = cadastro.qryProdutos();
    if (!p.ativo())
        return false;
    const TConfigBalanca config = ConfigBalancaDaEmpresa(cadastro.Dados());
    const TCodigoBalanca r = Gera_prefixo(Texto(p, "CODIGO"), config);
    if (!r.Erro.isEmpty()) {
        if (cadastro.caixas.aviso)
            cadastro.caixas.aviso(S("Atenção"), r.Erro);
        return false;
    }
    if (r.Gerado && p.editando()) {
        Definir(p, "PREFIXO_BALANCA", r.Codigo);
        return true;
    }
    // Reached when no code was made and no error was given. The warning needs all of these: the
    // product in edit, its code still blank and model 0.
    if (p.editando() && Texto(p, "PREFIXO_BALANCA").trimmed().isEmpty() && config.Modelo == 0 && cadastro.caixas.aviso)
        cadastro.caixas.aviso(
            S("Atenção"),
            S("O Cód. Balança não foi gerado: nenhum modelo de balança configurado.\r\nConfigure em Configurações > "
              "Central de Configurações > Estoque e produtos > Etiqueta da balança e marque o produto "
              "novamente.\r\nSem esse código o produto NÃO entra na carga da balança (Cadastros > Balança)."));
    return false;
}

bool TeclaDaValidadeBalanca(QChar c)
{
    // Compares with the ASCII digits; QChar::isDigit would also let through the digits of other
    // scripts.
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QChar(8);
}

bool LimitarValidadeBalanca(db::ConjuntoDados& produto)
{
    db::Campo* v = produto.acharCampo(QStringLiteral("VALIDADE_BAL"));
    // A null validity is left null, and exactly 365 passes; 366 is the first value cut.
    if (!v || !produto.editando() || v->nulo() || v->comoInteiro() <= kValidadeBalancaMaxima)
        return false;
    v->definir(kValidadeBalancaMaxima);
    LogAviso(QStringLiteral("Produtos"), QStringLiteral("Dias de validade da balanca acima de 365"),
             QStringLiteral("limitado a 365 no produto ") + Texto(produto, "CODIGO"));
    return true;
}

void SairDoCodigoDeBarras(db::ConjuntoDados& produto, QString& texto)
{
    // Outside an edit nothing is stored, so no code is shown either.
    if (!produto.editando() || Texto(produto, "PRODUTO_PESADO") != QLatin1String("S"))
        return;
    if (texto.trimmed().isEmpty())
        texto = GerarCodBarrasInterno(Texto(produto, "CODIGO").toLongLong());
    Definir(produto, "CODBARRA", texto);
}

void SairDoCodigoDeBarrasDaCaixa(db::ConjuntoDados& produto, QString& texto)
{
    if (!produto.editando())
        return;
    if (texto.trimmed().isEmpty())
        texto = GerarCodBarrasInterno(Texto(produto, "CODIGO").toLongLong());
    Definir(produto, "COD_BARRA_ATACADO", texto);
    // Tested after the box code is stored, so a product without a barcode of its own ends with the
    // same code in both columns.
    if (Texto(produto, "CODBARRA").trimmed().isEmpty())
        Definir(produto, "CODBARRA", texto);
}

} // namespace kalvo
