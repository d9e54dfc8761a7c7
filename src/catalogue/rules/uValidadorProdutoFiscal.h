#pragma once

#include <QString>
#include <QStringList>

// The fiscal checks of one product record before the registry saves it: every finding is
// gathered, in the order the checks run, into one operator message; any finding refuses the save.
namespace kalvo {

namespace db {
class Conexao;
class ConjuntoDados;
} // namespace db

class TKvNCMs;

// The NCM is in the local IBPT table or, failing that, listed and in force in the official list
// (a list that raises counts as not found). A failing IBPT query raises.
bool NCMExiste(db::Conexao& conexao, TKvNCMs* lista, const QString& ncm);
// What is wrong with an NCM as typed (its size, a letter, "00000000", a code in neither list);
// empty when it serves.
QString ProblemaDoNCM(db::Conexao& conexao, TKvNCMs* lista, const QString& ncm);

class TValidadorProdutoFiscal {
public:
    // Nothing is owned; the list may be null. crt is EMPRESA.CRT.
    TValidadorProdutoFiscal(const db::ConjuntoDados& dataset, db::Conexao& conexao, TKvNCMs* kvNCMs, int crt,
                            bool ativarReforma, bool recolheFCP);

    // True with an empty message when the current record passes; each call starts afresh.
    bool Validar(QString& mensagem);
    const QStringList& Erros() const noexcept { return FErros; }

private:
    void AdicionarErro(const QString& msg);
    QString TextoDoCampo(const QString& nome) const;
    double NumeroDoCampo(const QString& nome) const;
    bool NuloOuAusente(const QString& nome) const;
    bool CampoChaveVazio(const QString& nome) const;
    bool Sim(const QString& nome) const;

    void ValidarObrigatorios();
    void ValidarNCM();
    void ValidarCombustivel(const QString& ncm, const QString& anp, const QString& pbio);
    void ValidarCSTCSOSN();
    void ValidarNaturezaReceita();
    void ValidarPrecoVenda();
    void ValidarCEST();
    void ValidarSTeFCP();
    void ValidarOrigem();
    void ValidarCSTPisCofins();
    void ValidarCFOP();
    void ValidarOperacaoInterestadual();
    void ValidarReforma();

    const db::ConjuntoDados& FDataset;
    db::Conexao& FConexao;
    TKvNCMs* FKvNCMs;
    int FCRT;
    bool FAtivarReforma;
    bool FRecolheFCP;
    QStringList FErros;
};

} // namespace kalvo
