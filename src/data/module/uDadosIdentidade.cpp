/*
 * Identifies this computer and program to the data module and keeps the matching terminal row in
 * the database. CriaTerminal registers or refreshes that row, ChecaKalvo reads the product type
 * from its flags, and Habilitacoes records the group of a menu screen and then loads the button
 * permissions. The terminal, configuration and permission queries are shared through d, so a query
 * is closed, given its parameters and opened again to see new values.
 */
#include "data/module/uDados.h"

#include "base/Computador.h"
#include "base/Excecoes.h"
#include "base/Programa.h"
#include "data/connection/uMaquinaLocal.h"
#include "data/module/uDadosEstado.h"
#include "platform/db/Consulta.h"
#include "log/uLogOperacao.h"

#include <QFileInfo>

namespace kalvo {

using namespace dados;

QString TDados::Getcomputer() { return NomeDoComputador(); }

QString TDados::GetMacAddress() const { return g_.LerMac ? g_.LerMac() : EnderecoMacLocal(); }

QString TDados::GetBuildInfo(const QString& Prog) { return VersaoDoExecutavel(Prog); }

bool TDados::IsConnectedToInternet() const { return g_.TemInternet ? g_.TemInternet() : TemRotaPadrao(); }

QString TDados::GetLocalIP() { return EnderecoIPLocal(); }

// Returns true once the terminal row is stored, and false after a std::exception, which is logged
// instead of passed on. A later call finds the row by name and refreshes it.
bool TDados::CriaTerminal()
{
    auto& tr = d->transacao;
    auto& t = d->terminal;
    auto& cfg = d->config;
    auto& e = d->empresa;
    try {
        // Nothing resets FDataSistema in the catch, so it holds the new time even when the
        // registration fails.
        FDataSistema = QDateTime::currentDateTime();
        // A level of its own: a failure undoes only the registration, not work pending on the
        // shared transaction.
        db::EmUmNivel(tr, [&] {
            // The configuration is looked up by the CODIGO of the loaded company, and a row is
            // added when there is none; with no company loaded, this step is skipped.
            if (e.ativo() && !e.vazio()) {
                cfg.fechar();
                cfg.param(QStringLiteral("ID"), e.campo(QStringLiteral("CODIGO")).valor());
                cfg.abrir();
                if (cfg.vazio()) {
                    cfg.acrescentar();
                    cfg.gravar();
                }
            }
            t.fechar();
            t.param(QStringLiteral("nome"), Getcomputer());
            t.abrir();
            const QDate hoje = FDataSistema.date();
            if (t.localizar(QStringLiteral("NOME"), nometerminal)) {
                t.editar();
                t.campo(QStringLiteral("IP")).definir(QVariant(GetLocalIP()));
                // Filled only while null, so a value already stored stays. The section call keeps
                // the text before the first dot: Loja.exe gives Loja, and Loja.2.exe gives Loja
                // too.
                if (t.campo(QStringLiteral("TARVELA")).nulo())
                    t.campo(QStringLiteral("TARVELA")).definir(QVariant(QFileInfo(CaminhoDoExecutavel()).fileName().section(u'.', 0, 0)));
                // With 10 March stored and the computer's clock at 9 March, the row keeps 10
                // March; a null date takes today's.
                auto& ds = t.campo(QStringLiteral("DATA_SISTEMA"));
                if (ds.nulo() || ds.comoData() < hoje)
                    ds.definir(db::Valor::data(hoje)); // only moves forward
                t.gravar();
            } else {
                t.acrescentar();
                // Pairs of column name and first value for a new terminal. The loop below writes
                // them by name, so the first item of each pair must be a column of the terminal
                // query.
                const QVariant padroes[][2] = {
                    {QStringLiteral("NOME"), nometerminal},       {QStringLiteral("IP"), GetLocalIP()},
                    {QStringLiteral("FLAG"), QStringLiteral("P")}, {QStringLiteral("IMPRIME"), QStringLiteral("S")},
                    {QStringLiteral("USAGAVETA"), QStringLiteral("N")}, {QStringLiteral("SERIE"), QStringLiteral("1")},
                    {QStringLiteral("NVIAS"), 1},                  {QStringLiteral("VERSAO"), 1},
                    {QStringLiteral("COLUNAS"), 42},               {QStringLiteral("L1"), 32},
                    {QStringLiteral("L2"), 32},                    {QStringLiteral("L3"), 1},
                    {QStringLiteral("L4"), 1},                     {QStringLiteral("NUMERACAO_INICIAL"), 1},
                    {QStringLiteral("TIPOIMPRESSORA"), QStringLiteral("1")}, {QStringLiteral("MODELO"), QStringLiteral("ELGIN")},
                    {QStringLiteral("PORTA"), QStringLiteral("COM2")}, {QStringLiteral("VELOCIDADE"), 115200},
                    {QStringLiteral("EH_CAIXA"), QStringLiteral("S")},
                };
                for (const auto& p : padroes)
                    t.campo(p[0].toString()).definir(p[1]);
                // The two dates stay out of the table because they are built as db::Valor, while
                // the table holds QVariant.
                t.campo(QStringLiteral("DATA_VERSAO")).definir(db::Valor::dataHora(QDateTime::currentDateTime()));
                t.campo(QStringLiteral("DATA_SISTEMA")).definir(db::Valor::data(hoje));
                t.gravar();
            }
        });
        // The level above limits what a failure undoes, but this commit is of the shared
        // transaction itself: other work pending in it is confirmed as well.
        if (tr.ativa())
            tr.commit();
        t.atualizar();
        return true;
    } catch (const std::exception& x) {
        // The datasets outlive this call, so one that failed between editar or acrescentar and
        // gravar must leave the editing state here, or the next user would find it half edited.
        if (cfg.editando())
            cfg.cancelar();
        if (t.editando())
            t.cancelar();
        LogErro(kBanco, QStringLiteral("registro do terminal falhou"), nometerminal + QStringLiteral(" | ") + DetalheDaExcecao(x));
        return false;
    }
}

// DELIVERY is tested first, so a terminal with both flags at S becomes DELIVERY. With neither
// flag, or with no terminal row, the type is KALVO.
void TDados::ChecaKalvo()
{
    auto& t = d->terminal;
    t.fechar();
    t.param(QStringLiteral("nome"), Getcomputer());
    t.abrir();
    // The query was opened just above, so this only moves it to the row of this computer.
    AbreTerminal();
    // The empty test comes first so that no field is read without a row. Only a capital S counts
    // as yes.
    auto sim = [&](const char* coluna) {
        return !t.vazio() && t.campo(QString::fromLatin1(coluna)).comoTexto() == QLatin1String("S");
    };
    if (sim("DELIVERY"))
        FTIpoKalvo = QStringLiteral("DELIVERY");
    else if (sim("RESTAURANTE"))
        FTIpoKalvo = QStringLiteral("RESTAURANTE");
    else
        FTIpoKalvo = QStringLiteral("KALVO");
}

void TDados::Habilitacoes(const QString& aMenu_, const QString& aform)
{
    // Must come before UpdateTela, which reads the screen name from aMenu and not from a
    // parameter. A std::exception in that update is only logged there, so the permissions are
    // still loaded.
    aMenu = aMenu_;
    UpdateTela(aform);
    auto& p = d->permissoesBotao;
    p.fechar();
    p.param(QStringLiteral("GRUPO"), aform);
    p.param(QStringLiteral("USUARIO"), idUsuario);
    p.abrir();
}

void TDados::UpdateTela(const QString& aform)
{
    // A transaction of its own: a failure here must not undo other work pending on the shared one.
    db::Transacao tr(d->conexao, db::OpcoesTransacao::Gravacao());
    try {
        tr.iniciar();
        // An update without an insert: a screen that has no row in telas changes nothing and
        // raises no error.
        db::Consulta q(tr, QStringLiteral("update telas set grupo=:grupo where tela=:tela"));
        q.param(QStringLiteral("grupo"), aform);
        q.param(QStringLiteral("tela"), aMenu);
        q.executar();
        tr.commit();
    } catch (const std::exception& e) {
        tr.rollback();
        LogAviso(kBanco, QStringLiteral("tela do menu nao gravada"),
                 aMenu + QStringLiteral(" -> ") + aform + QStringLiteral(" | ") + DetalheDaExcecao(e));
    }
}

} // namespace kalvo
