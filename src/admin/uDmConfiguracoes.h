#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace kalvo {

namespace db {
class Conexao;
class ConjuntoDados;
class ConsultaDados;
} // namespace db

// The editable queries behind the configuration centre: one company's EMPRESA,
// VENDAS_PARAMETROS and SPED_CONFIG rows, the installation's CONFIG and RESPONSAVEL_TECNICO, and
// one computer's VENDAS_TERMINAIS row. No rules about values live here. Main thread only.
class TDmConfiguracoes {
public:
    // On the central data module's connection.
    TDmConfiguracoes();
    // On the given connection (its default transaction, created here when it has none).
    explicit TDmConfiguracoes(db::Conexao& aConexao);
    ~TDmConfiguracoes();
    TDmConfiguracoes(const TDmConfiguracoes&) = delete;
    TDmConfiguracoes& operator=(const TDmConfiguracoes&) = delete;

    // Makes sure the company's rows exist, then opens everything; an unknown company raises.
    void Abrir(int aEmpresa);
    void GarantirParametros();
    void GarantirConfig();
    void GarantirSped();
    void Reabrir();
    void AbrirTerminal(const QString& aNome);
    // Closes every query and moves them to aConexao: the queries given before are gone.
    void UsarConexao(db::Conexao& aConexao);
    QStringList NomesDosTerminais();
    void ExcluirTerminal(const QString& aNome);
    // Each open query in edit or insert takes over what its controls still hold.
    void ConsolidarEdicao();

    // In the order company, parameters, CONFIG, responsible, computer, SPED.
    std::vector<db::ConsultaDados*> Consultas() const;
    db::ConsultaDados* ConsultaDoFonte(const QString& aNomeFonte) const;
    QString TabelaDe(const db::ConjuntoDados* aConsulta) const;
    // The key field the query's row is written back by; empty for any other dataset.
    QString ChaveDe(const db::ConjuntoDados* aConsulta) const;

    db::ConsultaDados& Empresa() const;
    db::ConsultaDados& Parametros() const;
    db::ConsultaDados& Config() const;
    db::ConsultaDados& RespTecnico() const;
    db::ConsultaDados& Terminal() const;
    db::ConsultaDados& Sped() const;

    int IdEmpresa() const { return FIdEmpresa; }
    const QString& NomeTerminal() const { return FNomeTerminal; }
    db::Conexao& Conexao() const { return *FConexao; }

private:
    void CriarConsultas();

    int FIdEmpresa = 0;
    QString FNomeTerminal;
    db::Conexao* FConexao = nullptr;
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kalvo
