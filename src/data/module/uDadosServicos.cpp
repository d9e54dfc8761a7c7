/*
 * Provides the shared database services of the data module: the read transaction, the prepared
 * statements, the terminal and configuration queries, the system title and the screen pictures.
 * Statements and queries are kept behind d and reused between calls, so a returned reference
 * points to an object that other callers use too. PreparadaParaLer chooses the write transaction
 * while it is active and the read one otherwise.
 */
#include "data/module/uDados.h"

#include "base/Excecoes.h"
#include "base/Programa.h"
#include "data/module/uDadosEstado.h"
#include "platform/db/Consulta.h"
#include "log/uLogOperacao.h"

#include <QFileInfo>

namespace kalvo {

using namespace dados;

namespace {

// Columns of CONFIG that name screen pictures: the only ones LogoDaTela puts into its SQL.
const QStringList& ColunasDeLogo()
{
    // A column name cannot be a bound parameter, so LogoDaTela places it in the SQL text after
    // finding it here. Entries must be in upper case, because the name is converted before the
    // search.
    static const QStringList c{QStringLiteral("TELA_FUNDO_LOGIN"), QStringLiteral("TELA_FUNDO"),
                               QStringLiteral("TELA_FUNDO_PREVENDA"), QStringLiteral("TELA_ABERTURA"),
                               QStringLiteral("CAMINHO_LOGO_FPG")};
    return c;
}

} // namespace

// Does nothing when the transaction is already active or the connection is down. A failed start is
// only logged, so the caller is not told that there is no transaction.
void TDados::GarantirTransacaoLeitura()
{
    if (d->leitura.ativa() || !d->conexao.conectado())
        return;
    try {
        d->leitura.iniciar();
    } catch (const std::exception& e) {
        LogAviso(kBanco, QStringLiteral("transacao de leitura nao abriu"), DetalheDaExcecao(e));
    }
}

// The caller owns the new dataset, but the read transaction it is built on stays shared.
std::unique_ptr<db::ConsultaDados> TDados::ConsultaDeCadastro()
{
    GarantirTransacaoLeitura();
    return std::make_unique<db::ConsultaDados>(d->leitura);
}

// Keeps one statement per exact SQL text. Asking twice for the same text gives the same object, so
// the parameters set by the second user replace those of the first; finish with a statement before
// it is asked for again.
db::Consulta& TDados::Preparada(const QString& sql)
{
    auto& q = d->preparadas[sql];
    // A new text has just received an empty pointer from the lookup. If the construction throws,
    // the pointer stays empty and the next call tries again.
    if (!q)
        q = std::make_unique<db::Consulta>(d->transacao, sql);
    return *q;
}

db::Consulta& TDados::PreparadaParaLer(const QString& sql)
{
    // Reading inside the active write transaction lets the statement see rows written there and
    // not yet committed. The same text may thus have two objects, one per transaction, so ask
    // again instead of keeping a reference across the start or end of a write.
    if (d->transacao.ativa())
        return Preparada(sql);
    GarantirTransacaoLeitura();
    auto& q = d->preparadasNaLeitura[sql];
    if (!q)
        q = std::make_unique<db::Consulta>(d->leitura, sql);
    return *q;
}

void TDados::AbreTerminal()
{
    auto& t = d->terminal;
    const QString nome = Getcomputer();
    // A query already open keeps its rows and is only repositioned; to see fresh data the caller
    // closes it first, as ChecaKalvo does.
    if (!t.ativo()) {
        t.param(QStringLiteral("nome"), nome);
        t.abrir();
    }
    t.localizar(QStringLiteral("NOME"), nome);
}

void TDados::AbrirConfiguracaoDaEmpresa()
{
    auto& empresa = qryEmpresa();
    auto& c = d->config;
    c.fechar();
    // The loaded company decides; idEmpresa serves when that query is closed or has no row.
    c.param(QStringLiteral("ID"), empresa.ativo() && !empresa.vazio()
                                      ? empresa.campo(QStringLiteral("CODIGO")).valor().comoVariant()
                                      : QVariant(idEmpresa));
    c.abrir();
}

void TDados::ReabrirConfiguracaoDoCaixa() noexcept
{
    const QString kalvo = QStringLiteral("Kalvo");
    // The method is noexcept, so an exception that got past both handlers would end the program
    // through std::terminate.
    try {
        auto& c = d->config;
        // Without a company from the login there is nothing to compare with, and closing the query
        // now would cut off an edit in progress.
        if (idEmpresa <= 0 || c.editando())
            return;
        // With idEmpresa 1 and a row of company 2, the state becomes "na empresa 2" and the query
        // is reopened for 1. A row of the right company returns without touching it.
        QString estado;
        if (!c.ativo())
            estado = QStringLiteral("fechada");
        else if (c.vazio())
            estado = QStringLiteral("vazia");
        else if (const auto empresa = c.campo(QStringLiteral("EMPRESA")).comoInteiro(); empresa != idEmpresa)
            estado = QStringLiteral("na empresa %1").arg(empresa);
        else
            return;
        LogAviso(kalvo, QStringLiteral("configuracao do caixa reaberta"),
                 QStringLiteral("estava %1 | empresa do login=%2").arg(estado).arg(idEmpresa));
        c.fechar();
        c.param(QStringLiteral("ID"), idEmpresa);
        c.abrir();
    } catch (const std::exception& e) {
        LogErro(kalvo, QStringLiteral("configuracao do caixa nao reabriu"), DetalheDaExcecao(e));
    } catch (...) {
        LogErro(kalvo, QStringLiteral("configuracao do caixa nao reabriu"), QStringLiteral("falha desconhecida"));
    }
}

void TDados::AplicaNomeDoSistema()
{
    try {
        auto& p = d->parametro;
        // A closed or empty query, or a title made only of spaces, leaves the current
        // TituloDoSistema as it is.
        if (!p.ativo() || p.vazio())
            return;
        const QString titulo = p.campo(QStringLiteral("TITULO_SISTEMA")).comoTexto().trimmed();
        if (titulo.isEmpty())
            return;
        TituloDoSistema = titulo;
        if (g_.AplicarTitulo)
            g_.AplicarTitulo(titulo);
    } catch (...) {
    }
}

// Returns the path stored in CONFIG if that file exists, else the first picture found in the Img
// folder, else an empty string. Database exceptions go on to the caller.
QString TDados::LogoDaTela(const QString& aColuna, const QString& aTela)
{
    const QString coluna = aColuna.trimmed().toUpper();
    if (!ColunasDeLogo().contains(coluna)) {
        LogAviso(QStringLiteral("Marca"), QStringLiteral("logo ") + aTela, QStringLiteral("coluna desconhecida: ") + aColuna);
        return {};
    }
    const QString gravado = db::LerValor(d->conexao, QStringLiteral("select %1 from CONFIG").arg(coluna)).comoTexto().trimmed();
    if (!gravado.isEmpty() && QFileInfo(gravado).isFile())
        return gravado;
    QString achado;
    const QString base = PastaDoPrograma() + QStringLiteral("Img/logo-") + aTela;
    // The order decides: with both a .png and a .bmp present, the .png is used.
    for (const char* ext : {".png", ".jpg", ".jpeg", ".bmp"}) {
        if (QFileInfo(base + QLatin1String(ext)).isFile()) {
            achado = base + QLatin1String(ext);
            break;
        }
    }
    // A stored path whose file is missing is reported but not replaced, so it is used again once
    // the file is back. Only an empty column receives the picture that was found.
    if (!gravado.isEmpty()) {
        LogAviso(QStringLiteral("Marca"), QStringLiteral("logo ") + aTela,
                 QStringLiteral("o arquivo gravado nao existe: ") + gravado
                     + (achado.isEmpty() ? QString() : QStringLiteral(" -- usando ") + achado));
    } else if (!achado.isEmpty()) {
        // A transaction of its own confirms this write at once and leaves the shared one alone.
        db::Transacao tr(d->conexao, db::OpcoesTransacao::Gravacao());
        tr.iniciar();
        db::Consulta q(tr, QStringLiteral("update CONFIG set %1 = :P").arg(coluna));
        q.param(QStringLiteral("P"), achado);
        q.executar();
        tr.commit();
        LogInfo(QStringLiteral("Marca"), QStringLiteral("logo ") + aTela,
                QStringLiteral("CONFIG.%1 estava vazio; gravado %2").arg(coluna, achado));
    }
    return achado;
}

} // namespace kalvo
