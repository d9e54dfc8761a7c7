#include "app/ligacoes/Ligacoes.h"

#include "admin/update/uAtualizador.h"
#include "admin/update/uAtualizadorConfig.h"
#include "admin/update/uAtualizadorIdentidade.h"
#include "admin/update/uAtualizadorNaVenda.h"
#include "admin/update/uCapturaLog.h"
#include "admin/update/uInstalacao.h"
#include "app/uPartida.h"
#include "data/localmode/uModoLocal.h"
#include "data/module/uDados.h"
#include "data/services/uGanchosServicos.h"
#include "platform/db/Conexao.h"
#include "register/audit/ui/uSupervisor.h"
#include "sale/ui/uEsperaDaCopia.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"

#include <QWidget>
#include <optional>

namespace kalvo::ligacoes {

void LigarModoLocal()
{
    // Local mode: opening on this computer's copy, and its numbering hooks in the data module.
    TLigacoesPartida& p = LigacoesPartida();
    p.HabilitarModoLocal = &TModoLocal::Habilitar;
    p.GarantirSaida = &TModoLocal::GarantirSaida;
    p.DefinirContadorDaCopia = [](TContadorDeMigracoes contador) {
        TModoLocal::DefinirContadorDeMigracoes(std::move(contador));
    };
    p.NaCopia = &TModoLocal::NaCopia;
    p.TratarCopiaDesatualizada = &TModoLocal::TratarCopiaDesatualizada;
    p.ModoLocal = std::make_shared<TModoLocalDados>();
    // The updater: the connection it applies identities through (none on the copy), and a
    // pending identity beside the program applied on the server before anything else.
    p.DefinirConexaoIdentidade = [](db::Conexao* conexao) { ObterAtualizador().DefinirConexaoIdentidade(conexao); };
    p.AplicarIdentidadePendente = &AplicarIdentidadePendente;
    p.RecuperarInstalacao = &RecuperarInstalacaoAoIniciar;
    // The sale screen's opening looks for a newer package; its closing installs a waiting one
    // when the executable may be replaced now.
    p.AtualizarAoAbrirAVenda = [] { AtualizarAoAbrirAVenda(ObterAtualizador(), Dados && Dados->IsGlobalOffline); };
    p.AtualizarAoFecharAVenda = [] {
        AtualizarAoFecharAVenda(ObterAtualizador(), [](QString& motivo) {
            return TModoLocal::PodeTrocarExecutavel(Dados ? &Dados->Conexao() : nullptr, 5000, motivo);
        });
    };
    TAmbienteModoLocal amb;
    amb.MostrarAviso = [](const QString& titulo, const QString& texto) { MostrarAviso(titulo, texto); };
    amb.Confirmar = [](const QString& titulo, const QString& texto, const QString& sim, const QString& nao) {
        TOpcoesConfirmar o;
        o.sim = sim;
        o.nao = nao;
        return Confirmar(titulo, texto, o);
    };
    amb.EsconderJanela = [] {
        if (QWidget* janela = JanelaPrincipal())
            janela->hide();
    };
    TModoLocal::DefinirAmbiente(std::move(amb));
    // Starting and arming the copy can take a while: the shared wait pop-up tells the operator.
    TModoLocal::DefinirProgresso(&MostrarEsperaDaCopia);
    LigacoesServicos().PastaNaRede = &TModoLocal::PastaNaRede;
    // A copy that has not received the server for a day sells only with a supervisor's password.
    TModoLocal::DefinirAutorizacaoSupervisor(&TFrmSupervisor::Autorizar);
}

void LigarAtualizador()
{
    // The updater's address from CONFIG and the terminal's version, through the data side.
    TAmbienteAtualizadorConfig atu;
    atu.Central = []() -> db::Conexao* { return Dados ? &Dados->Conexao() : nullptr; };
    atu.Acertar = [](db::ParametrosConexao& parametros) { AcertarParametrosDaConexao(&parametros); };
    atu.CopiaPermanente = &TModoLocal::CopiaPermanente;
    atu.ServidorResponde = [] {
        const TEstadoServidor e = TSentinelaConexao::Ler().Estado;
        return e == esConectado || e == esLento;
    };
    atu.ConexaoPublicada = []() -> std::optional<db::ParametrosConexao> {
        TConfigConexao vigente;
        if (!LerConfigConexaoVigente(vigente))
            return std::nullopt;
        QStringList parametros;
        PreencherParametrosDaConexao(vigente, parametros);
        return ParametrosDoBanco(parametros);
    };
    atu.Computador = &TDados::Getcomputer;
    InstalarAtualizadorConfig(std::move(atu));
    // The support service's request for the logs of a period; whatever receives it calls this.
    LigacoesSuporte().CapturarLog = [](const QString& endereco, const QString& cnpj, const QString& de,
                                       const QString& ate,
                                       int terminal) { CapturarLog(endereco, cnpj, de, ate, terminal); };
}

} // namespace kalvo::ligacoes
