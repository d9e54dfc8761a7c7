#include "data/module/uDados.h"

#include "base/Computador.h"
#include "base/Programa.h"
#include "data/connection/uBaterNaPorta.h"
#include "data/connection/uChaveConexao.h"
#include "data/module/uConexaoPerdida.h"
#include "data/module/uDadosConexaoPerdida.h"
#include "data/connection/uConfigInstalacao.h"
#include "data/connection/uDistribuicaoConexao.h"
#include "data/connection/uEmbaralhador.h"
#include "data/module/uExcecoesDados.h"
#include "data/connection/uFalhaConexao.h"
#include "data/connection/uNoComputador.h"
#include "data/connection/uSessaoFirebird.h"
#include "platform/db/BibliotecaCliente.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/ErroBanco.h"
#include "shell/uLogOperacao.h"
#include "shell/uServicosShell.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMetaObject>

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <mutex>
#include <net/if.h>
#include <netinet/in.h>

namespace kalvo {

TDados* Dados = nullptr;

namespace {

const QString kBanco = QStringLiteral("Banco");

const void* gDonoDoTratador = nullptr;

QString CRLF() { return QStringLiteral("\r\n"); }

// Columns of CONFIG that name screen pictures: the only ones LogoDaTela puts into its SQL.
const QStringList& ColunasDeLogo()
{
    static const QStringList c{QStringLiteral("TELA_FUNDO_LOGIN"), QStringLiteral("TELA_FUNDO"),
                               QStringLiteral("TELA_FUNDO_PREVENDA"), QStringLiteral("TELA_ABERTURA"),
                               QStringLiteral("CAMINHO_LOGO_FPG")};
    return c;
}

} // namespace

TTratadorDeExcecao& TratadorDeExcecaoDaAplicacao()
{
    static TTratadorDeExcecao t;
    return t;
}

struct TDados::Impl {
    db::Conexao conexao;
    db::Transacao transacao{conexao, db::OpcoesTransacao::Gravacao()};
    db::Transacao leitura{conexao, db::OpcoesTransacao::Leitura()};
    db::ConsultaDados empresa{transacao};
    db::ConsultaDados config{transacao};
    db::ConsultaDados parametro{transacao};
    db::ConsultaDados terminal{transacao};
    db::ConsultaDados usuarios{transacao};
    db::ConsultaDados permissoesBotao{transacao};
    db::ConsultaDados consulta{transacao};
    db::ConsultaDados execute{transacao};
    std::unique_ptr<TQuedaDoDados> queda; // lost connection, recovery and the screen guard's release
};

TDados::TDados(TGanchosDados ganchos) : g_(std::move(ganchos)), d(std::make_unique<Impl>())
{
    if (!g_.Sentinela)
        g_.Sentinela = std::make_shared<ISentinelaDados>();
    if (!g_.ModoLocal)
        g_.ModoLocal = std::make_shared<IModoLocalDados>();

    auto& c = d->conexao;
    c.definirTransacaoPadrao(&d->transacao);
    c.definirReconexaoAutomatica(true);
    c.antesDeConectar = [this](db::Conexao&) { ConexaoBeforeConnect(); };
    c.depoisDeConectar = [this](db::Conexao&) { ConexaoAfterConnect(); };
    c.aoPerder = [this](db::Conexao&) { ConexaoLost(); };
    c.aoRestaurar = [this](db::Conexao&) { ConexaoRestored(); };
    c.aoErro = [this](db::Conexao&, const QString& iniciador, db::ErroBanco& e) { ConexaoError(iniciador, e); };
    d->queda = std::make_unique<TQuedaDoDados>(*this);

    d->empresa.definirNome(QStringLiteral("qryEmpresa"));
    d->empresa.definirSql(QStringLiteral(
        "select e.*, c.CODUF as VIRTUAL_ID_UF, c.UF as VIRTUAL_UF from EMPRESA e "
        "left join CIDADE c on c.CODIGO = e.ID_CIDADE order by e.CODIGO"));
    d->empresa.definirAtualizacao(QStringLiteral("EMPRESA"), {QStringLiteral("CODIGO")});
    d->config.definirNome(QStringLiteral("qryConfig"));
    d->config.definirSql(QStringLiteral("select * from VENDAS_PARAMETROS where EMPRESA = :ID"));
    d->config.definirAtualizacao(QStringLiteral("VENDAS_PARAMETROS"), {QStringLiteral("EMPRESA")});
    d->parametro.definirNome(QStringLiteral("qryParametro"));
    d->parametro.definirSql(QStringLiteral("select * from CONFIG"));
    d->parametro.definirAtualizacao(QStringLiteral("CONFIG"), {QStringLiteral("VERSAO")});
    d->terminal.definirNome(QStringLiteral("qryTerminal"));
    d->terminal.definirSql(QStringLiteral("select * from VENDAS_TERMINAIS where NOME = :nome order by NOME"));
    d->terminal.definirAtualizacao(QStringLiteral("VENDAS_TERMINAIS"), {QStringLiteral("NOME")});
    d->usuarios.definirNome(QStringLiteral("qryUsuarios"));
    d->usuarios.definirSql(QStringLiteral("select * from USUARIOS order by LOGIN"));
    d->usuarios.definirAtualizacao(QStringLiteral("USUARIOS"), {QStringLiteral("CODIGO")});
    d->permissoesBotao.definirNome(QStringLiteral("qryPermissoesBotao"));
    d->permissoesBotao.definirSql(QStringLiteral(
        "select p.VISUALIZAR, p.EDITAR, p.INCLUIR, p.EXCLUIR from PEMISSOES p "
        "join TELAS t on t.CODIGO = p.FKTELA where t.GRUPO = :GRUPO and p.FKUSUARIO = :USUARIO"));
    d->consulta.definirNome(QStringLiteral("qryConsulta"));
    d->execute.definirNome(QStringLiteral("qryExecute"));

    // New terminal rows: the company in use and the receipt layout of a new printer.
    d->terminal.aoNovoRegistro = [this](db::ConjuntoDados& t) {
        auto& e = d->empresa;
        if (e.ativo() && !e.vazio())
            t.campo(QStringLiteral("EMPRESA")).definir(e.campo(QStringLiteral("CODIGO")).valor());
        for (const char* margem : {"MARGEM_ESQUERDA", "MARGEM_DIREITA", "MARGEM_INFERIOR", "MARGEM_SUPERIOR"})
            t.campo(QString::fromLatin1(margem)).definir(db::Valor::decimal(70, -2));
        t.campo(QStringLiteral("LARGURA_BOBINA")).definir(QVariant(302));
        t.campo(QStringLiteral("TAMANHO_FONTE")).definir(QVariant(8));
        t.campo(QStringLiteral("LINHAS_ENTRE_CUPOM")).definir(QVariant(QStringLiteral("5")));
        t.campo(QStringLiteral("ESPACO_ENTRE_LINHAS")).definir(QVariant(QStringLiteral("0")));
    };
    // New fiscal-settings rows: the company, its state and the document folders under the
    // program folder; the table's defaults fill the rest.
    d->config.aoNovoRegistro = [this](db::ConjuntoDados& c) {
        auto& e = d->empresa;
        if (e.ativo() && !e.vazio()) {
            c.campo(QStringLiteral("EMPRESA")).definir(e.campo(QStringLiteral("CODIGO")).valor());
            c.campo(QStringLiteral("UF")).definir(e.campo(QStringLiteral("UF")).valor());
        }
        static const char* const pastas[][2] = {
            {"PATHSALVAR", "NFCe/xml"},          {"PATHSCHEMAS", "Schemas/NFe"},
            {"PATHNFE", "NFCe/enviadas"},        {"PATHCAN", "NFCe/Cancelamento"},
            {"PATHINUTI", "NFCe/Inutilizacao"},  {"PATHEVENTO", "NFCe/Evento"},
            {"PATHPDF", "NFCe/PDF"},             {"PATHSCHEMAS_NFE", "Schemas/NFe"},
            {"PATHCCE_NFE", "NFE/CCe"},          {"PATHCAN_NFE", "NFE/Cancelamento"},
            {"PATHINUTI_NFE", "NFE/Inutilizacao"}, {"PATHEVENTO_NFE", "NFE/Evento"},
            {"PATHPDF_NFE", "NFE/PDF"},          {"PATHSALVARNFE", "NFE/Xml"},
            {"PATHENVIADA_NFE", "NFE/enviadas"},
        };
        const QString pasta = PastaDoPrograma();
        for (const auto& p : pastas)
            c.campo(QString::fromLatin1(p[0])).definir(QVariant(pasta + QString::fromLatin1(p[1])));
    };
    InstalarRegrasDosConjuntos();
}

TDados::~TDados()
{
    // Give the application's failure event back when it is still this module's filter.
    if (FTratadorInstalado && gDonoDoTratador == this) {
        TratadorDeExcecaoDaAplicacao() = FTratadorDoTema;
        gDonoDoTratador = nullptr;
    }
    if (Dados == this)
        Dados = nullptr;
    try {
        d->transacao.rollback();
        d->leitura.rollback();
        d->conexao.desconectar();
    } catch (...) {
    }
}

db::Conexao& TDados::Conexao() const { return d->conexao; }
db::Transacao& TDados::Transacao() const { return d->transacao; }
db::Transacao& TDados::TransacaoLeitura() const { return d->leitura; }
db::ConsultaDados& TDados::qryEmpresa() const { return d->empresa; }
db::ConsultaDados& TDados::qryConfig() const { return d->config; }
db::ConsultaDados& TDados::qryParametro() const { return d->parametro; }
db::ConsultaDados& TDados::qryTerminal() const { return d->terminal; }
db::ConsultaDados& TDados::qryUsuarios() const { return d->usuarios; }
db::ConsultaDados& TDados::qryPermissoesBotao() const { return d->permissoesBotao; }
db::ConsultaDados& TDados::qryConsulta() const { return d->consulta; }
db::ConsultaDados& TDados::qryExecute() const { return d->execute; }

// ---------------------------------------------------------------- seams

void TDados::MostrarErro(const QString& titulo, const QString& texto) const
{
    if (g_.Dialogos.MostrarErro)
        g_.Dialogos.MostrarErro(titulo, texto);
    else
        LogErro(QStringLiteral("Tela"), titulo, texto);
}

void TDados::MostrarAviso(const QString& titulo, const QString& texto) const
{
    if (g_.Dialogos.MostrarAviso)
        g_.Dialogos.MostrarAviso(titulo, texto);
    else
        LogAviso(QStringLiteral("Tela"), titulo, texto);
}

bool TDados::Confirmar(const QString& titulo, const QString& texto, const QString& sim, const QString& nao) const
{
    if (g_.Dialogos.Confirmar)
        return g_.Dialogos.Confirmar(titulo, texto, sim, nao);
    LogAviso(QStringLiteral("Tela"), titulo, texto + QStringLiteral(" | sem tela para perguntar: ") + nao);
    return false;
}

void TDados::PedirEncerramento()
{
    if (g_.Encerrar) {
        g_.Encerrar();
        return;
    }
    // Queued: the start-up may still be before the message loop.
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

void TDados::PararProcesso()
{
    if (g_.Parar)
        g_.Parar();
    else
        std::exit(0);
}

qint64 TDados::Agora() const
{
    if (g_.Relogio)
        return g_.Relogio();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// ---------------------------------------------------------------- opening

void TDados::AplicarParametros()
{
    db::ParametrosConexao p = ParametrosDoBanco(FParametros);
    p.tempoLimiteConexaoSeg = TempoLimiteConexaoSeg;
    d->conexao.definirParametros(p);
}

bool TDados::SeguirConexaoVigente()
{
    if (!AcertarParametrosDaConexao(&FParametros))
        return false;
    AplicarParametros();
    return true;
}

void TDados::DataModuleCreate()
{
    // The application's failure event goes through the outage filter while the module lives.
    if (!FTratadorInstalado) {
        FTratadorDoTema = TratadorDeExcecaoDaAplicacao();
        TratadorDeExcecaoDaAplicacao() = [this](std::exception& e) { TratarExcecao(e); };
        gDonoDoTratador = this;
        FTratadorInstalado = true;
    }
    fIsDebug = false;
    d->conexao.desconectar();

    const QString pasta = PastaDoPrograma();
    CarregarConfigConexao(pasta, FConfig);
    if (!ConfigCarregada(FConfig) || FConfig.Leitura != laOk) {
        // Neither file, or one that does not read: the failure text names the case, never an
        // empty dialog.
        QString texto;
        TextoDoErroDeConexao(Exception(QString()), FConfig, texto);
        LogErro(kBanco, QStringLiteral("falha ao conectar"),
                QStringLiteral("%1 nao abre | causa: %2")
                    .arg(FConfig.Arquivo.isEmpty() ? NomeDoArquivoDaConexao(FConfig) : FConfig.Arquivo, texto));
        MostrarErro(QStringLiteral("Falha"), texto);
        vFechaPrograma = true;
        PedirEncerramento();
        return;
    }
    PublicarConfigConexao(FConfig);
    LogInfo(kBanco, QStringLiteral("conexao da loja"),
            QStringLiteral("de ") + NomeDoArquivoDaConexao(FConfig)
                + (FConfig.Id.isEmpty() ? QString() : QStringLiteral(" (") + FConfig.Id + u')') + QStringLiteral(" | ")
                + DescricaoDaConexao(FConfig));
    PreencherParametrosDaConexao(FConfig, FParametros);
    db::DefinirBibliotecaCliente(CaminhoDoFbclient());
    AplicarParametros();

    auto& modo = *g_.ModoLocal;
    if (modo.DecidirNaAbertura() && !VoltarNaAbertura(FParametros)) {
        IsGlobalOffline = !(modo.CopiaDeConsulta() || modo.CopiaPermanente());
        modo.ParametrosDaCopia(FParametros);
        AplicarParametros();
        LogAviso(kBanco, QStringLiteral("modo local"),
                 QStringLiteral("ligando na copia deste computador: ") + ValorDoParametro(FParametros, QStringLiteral("Database")));
        GarantirMotorDaCopia();
    }

    VersaoClienteFB.clear();
    QString cliente;
    ConferirFbclient(CaminhoDoFbclient(), VersaoClienteFB, cliente);

    if (!IsConnectedToInternet())
        MostrarAviso(QStringLiteral("Atenção"), QStringLiteral("Verifique sua conexão com a Internet !"));

    CarregarIdentidadeDoComputador();

    try {
        FaseDeConexao();
    } catch (const EAbort&) {
        // the process was stopped on the copy (a hook that returns instead)
        vFechaPrograma = true;
        return;
    } catch (const std::exception& e) {
        FalhaDaConexao(e, cliente);
    }
    PassosFinais();
}

void TDados::FaseDeConexao()
{
    auto& modo = *g_.ModoLocal;
    const QChar papel = modo.PapelDaCopia();
    if (!modo.NaCopia() && (papel == u'C' || papel == u'Q')) {
        // A computer with a copy reaches the offer in 3 seconds instead of a long connect time-out.
        QString host;
        int porta = 0;
        if (EnderecoDe(FParametros, host, porta) && BaterNaPorta(host, porta, 3000) == mqSemResposta)
            throw EServidorSemResposta(
                QStringLiteral("O computador do servidor (%1, porta %2) não respondeu na rede em 3 segundos: pode ser "
                               "a rede, a VPN ou o servidor desligado.")
                    .arg(host)
                    .arg(porta));
    }

    auto& c = d->conexao;
    const bool reconexao = c.reconexaoAutomatica();
    c.definirReconexaoAutomatica(false);
    try {
        ConectarComTroca();
    } catch (...) {
        c.definirReconexaoAutomatica(reconexao);
        throw;
    }
    c.definirReconexaoAutomatica(reconexao);

    if (modo.NaCopia())
        ArmarCopia();
}

void TDados::ConectarComTroca()
{
    auto& c = d->conexao;
    auto& modo = *g_.ModoLocal;
    std::exception_ptr falha;
    bool recusada = false;
    try {
        c.conectar();
        return;
    } catch (const std::exception& e) {
        recusada = LoginRecusado(e);
        falha = std::current_exception();
    }
    if (!recusada)
        std::rethrow_exception(falha);

    if (modo.NaCopia()) {
        LogAviso(kBanco, QStringLiteral("modo local"), QStringLiteral("o motor da copia recusou a senha; tentando a outra"));
        DefinirParametro(FParametros, QStringLiteral("Password"), modo.OutraSenhaDaCopia());
        AplicarParametros();
        c.conectar();
        return;
    }

    const QString pasta = PastaDoPrograma();
    TConfigConexao novo;
    if (!LerConexaoNovo(pasta, novo))
        std::rethrow_exception(falha);
    LogAviso(kBanco, QStringLiteral("conexao da loja"),
             QStringLiteral("a senha da conexao em uso foi recusada; tentando a conexao nova preparada (%1)").arg(novo.Id));
    FConfig = novo;
    PublicarConfigConexao(FConfig);
    PreencherParametrosDaConexao(FConfig, FParametros);
    AplicarParametros();
    c.conectar();
    QString motivo;
    if (PromoverConexaoNovo(pasta, &motivo)) {
        FConfig.Arquivo = QDir(pasta).filePath(QStringLiteral("Conexao.dat"));
        PublicarConfigConexao(FConfig);
    } else
        LogAviso(kBanco, QStringLiteral("conexao da loja"), QStringLiteral("o Conexao.novo nao virou o Conexao.dat: ") + motivo);
    LogInfo(kBanco, QStringLiteral("conexao da loja"),
            QStringLiteral("a conexao nova passou a valer neste computador (%1)").arg(FConfig.Id));
}

void TDados::FalhaDaConexao(const std::exception& E, const QString& cliente)
{
    auto& modo = *g_.ModoLocal;
    QString causa;
    if (!modo.NaCopia())
        TextoDoErroDeConexao(E, FConfig, causa);
    if (dynamic_cast<const EServidorSemResposta*>(&E))
        causa = QStringLiteral("O servidor não respondeu na rede: confira a rede, a VPN e se o computador do servidor "
                               "está ligado.");
    const QString servidor = ValorDoParametro(FParametros, QStringLiteral("Server"));
    const QString porta = ValorDoParametro(FParametros, QStringLiteral("Port"));
    const QString banco = ValorDoParametro(FParametros, QStringLiteral("Database"));
    const QString mensagem = MensagemDe(E);
    LogErro(kBanco, QStringLiteral("falha ao conectar"),
            QStringLiteral("servidor=%1 porta=%2 banco=%3 fbclient=%4 | %5 | cliente: %6 | causa: %7")
                .arg(servidor, porta, banco, VersaoClienteFB, DetalheDaExcecao(E), cliente, causa));

    if (modo.NaCopia()) {
        MostrarErro(QStringLiteral("Sem o servidor"),
                    QStringLiteral("A cópia deste computador não abriu, e sem ela o caixa não vende sem o servidor.\r\n\r\n"
                                   "Confira se o Marvesto está aberto (o ícone ao lado do relógio do Windows) e abra o "
                                   "caixa de novo.\r\n\r\nO motor da cópia respondeu:\r\n")
                        + mensagem);
        vFechaPrograma = true;
        PararProcesso();
        return;
    }

    OferecerModoLocal();

    QString texto;
    if (!cliente.isEmpty())
        texto += cliente + CRLF() + CRLF();
    if (!causa.isEmpty())
        texto += causa + CRLF() + CRLF();
    texto += QStringLiteral("Não foi possível conectar na base de dados!") + CRLF() + CRLF()
        + QStringLiteral("O servidor respondeu:") + CRLF() + mensagem + CRLF() + CRLF()
        + QStringLiteral("Banco    : ") + banco + CRLF() + QStringLiteral("Servidor : ") + servidor + CRLF()
        + QStringLiteral("Porta    : ") + porta;
    if (causa.isEmpty())
        texto += QStringLiteral("\r\n\r\nSe não encontrar esse arquivo, restaure um backup ou contate o suporte do sistema.");
    MostrarErro(QStringLiteral("Falha"), texto);
    vFechaPrograma = true;
    PedirEncerramento();
}

void TDados::PassosFinais()
{
    // Each step on its own: a computer without an active network adapter (no MAC) is exactly the
    // offline cash register that still needs the watchdog.
    try {
        nometerminal = Getcomputer();
    } catch (const std::exception& e) {
        LogAviso(kBanco, QStringLiteral("nome do computador"), DetalheDaExcecao(e));
    }
    try {
        MAC = GetMacAddress();
    } catch (const std::exception& e) {
        MAC.clear();
        LogAviso(kBanco, QStringLiteral("endereco fisico"), DetalheDaExcecao(e));
    }
    try {
        g_.Sentinela->DefinirSoltarConexao(&SoltarConexaoPresa);
    } catch (const std::exception& e) {
        LogAviso(kBanco, QStringLiteral("soltar conexao presa"), DetalheDaExcecao(e));
    }
    if (!vFechaPrograma) {
        try {
            QString ip;
            try {
                ip = GetLocalIP();
            } catch (const std::exception& e) {
                LogAviso(kBanco, QStringLiteral("ip deste computador"), DetalheDaExcecao(e));
            }
            const QString exe = CaminhoDoExecutavel();
            g_.Sentinela->Iniciar(FParametros, nometerminal, QFileInfo(exe).fileName(), GetBuildInfo(exe), ip);
        } catch (const std::exception& e) {
            LogErro(kBanco, QStringLiteral("sentinela nao iniciou"), DetalheDaExcecao(e));
        }
    }
    if (!d->conexao.conectado())
        return;
    try {
        d->empresa.fechar();
        d->empresa.abrir();
        d->parametro.fechar();
        d->parametro.abrir();
        AplicaNomeDoSistema();
    } catch (const std::exception& e) {
        LogAviso(kBanco, QStringLiteral("configuracao da loja nao abriu"), DetalheDaExcecao(e));
    }
}

void TDados::OferecerModoLocal()
{
    try {
        auto& modo = *g_.ModoLocal;
        const QChar papel = modo.PapelDaCopia();
        if (papel != u'C' && papel != u'Q')
            return;
        QString motivo;
        if (!modo.PodeVenderNaCopia(motivo)) {
            LogAviso(kBanco, QStringLiteral("modo local indisponivel"), motivo);
            return;
        }
        bool sim;
        if (papel == u'Q')
            sim = Confirmar(QStringLiteral("Sem o servidor"),
                            QStringLiteral("O servidor não respondeu, mas este computador pode seguir pela cópia do banco "
                                           "que ele guarda: as listas, os relatórios e as consultas.\r\n\r\nPela cópia nada "
                                           "é gravado: cadastro, venda e financeiro esperam o servidor voltar."),
                            QStringLiteral("Seguir pela cópia"), QStringLiteral("Fechar"));
        else
            sim = Confirmar(QStringLiteral("Sem o servidor"),
                            QStringLiteral("O servidor não respondeu, mas este computador pode vender pela cópia do banco "
                                           "que ele guarda.\r\n\r\nO que for vendido sobe para o servidor quando ele voltar."),
                            QStringLiteral("Vender sem o servidor"), QStringLiteral("Fechar"));
        if (sim)
            modo.ReabrirPrograma();
    } catch (const std::exception& e) {
        LogErro(kBanco, QStringLiteral("oferecer o modo local"), DetalheDaExcecao(e));
    }
}

void TDados::ArmarCopia()
{
    auto& modo = *g_.ModoLocal;
    QString motivo;
    if (!modo.Armar(motivo)) {
        MostrarErro(QStringLiteral("Sem o servidor"), motivo);
        vFechaPrograma = true;
        PararProcesso();
        throw EAbort();
    }
    if (modo.CopiaPermanente() && modo.PapelDaCopia() != u'Q')
        modo.ConferirRetaguardaNaCopia();
}

void TDados::GarantirMotorDaCopia() { g_.ModoLocal->SubirMotorDaCopia(); }

bool TDados::VoltarNaAbertura(const QStringList& texto) { return g_.ModoLocal->ConferirServidorNaAbertura(texto); }

// ---------------------------------------------------------------- shared services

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

std::unique_ptr<db::ConsultaDados> TDados::ConsultaDeCadastro()
{
    GarantirTransacaoLeitura();
    return std::make_unique<db::ConsultaDados>(d->leitura);
}

void TDados::AbreTerminal()
{
    auto& t = d->terminal;
    const QString nome = Getcomputer();
    if (!t.ativo()) {
        t.param(QStringLiteral("nome"), nome);
        t.abrir();
    }
    t.localizar(QStringLiteral("NOME"), nome);
}

void TDados::AplicaNomeDoSistema()
{
    try {
        auto& p = d->parametro;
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
    for (const char* ext : {".png", ".jpg", ".jpeg", ".bmp"}) {
        if (QFileInfo(base + QLatin1String(ext)).isFile()) {
            achado = base + QLatin1String(ext);
            break;
        }
    }
    if (!gravado.isEmpty()) {
        LogAviso(QStringLiteral("Marca"), QStringLiteral("logo ") + aTela,
                 QStringLiteral("o arquivo gravado nao existe: ") + gravado
                     + (achado.isEmpty() ? QString() : QStringLiteral(" -- usando ") + achado));
    } else if (!achado.isEmpty()) {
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

// ---------------------------------------------------------------- connection events

QString TDados::TextoServidorSemResposta() const
{
    return QStringLiteral("O sistema perdeu a conexão com o servidor: a rede ou o computador do servidor não está "
                          "respondendo.")
        + CRLF()
        + (g_.ModoLocal->CopiaDeCaixaDisponivel()
               ? QStringLiteral("Este caixa pode vender pela cópia do banco: F1 > Vender sem o servidor.")
               : QStringLiteral("Confira a rede (e a VPN, se houver) e tente de novo."));
}

QString TDados::TextoDaQueda(const std::exception& E) const
{
    bool conta = false;
    if (const auto* s = dynamic_cast<const EServidorSemResposta*>(&E))
        return s->mensagem();
    if (const auto* b = dynamic_cast<const db::ErroBanco*>(&E)) {
        switch (b->falhaDaCamada()) {
        case db::FalhaDaCamada::ConexaoPerdida:
            conta = true; // the connection went away and was not brought back
            break;
        case db::FalhaDaCamada::ConexaoFechada:
            conta = d->conexao.perdida() || g_.Sentinela->SemResposta();
            break;
        case db::FalhaDaCamada::Nenhuma:
            if (b->eh(db::TipoErroBanco::ServidorCaiu))
                conta = true;
            else if (b->eh(db::TipoErroBanco::HandleMorto))
                conta = d->conexao.perdida() || g_.Sentinela->SemResposta();
            break;
        }
    }
    if (!conta)
        return {};
    if (g_.ModoLocal->NaCopia())
        return QStringLiteral("A cópia do banco deste computador parou de responder. Confira se o Marvesto está aberto "
                              "(o ícone ao lado do relógio do Windows).");
    return TextoServidorSemResposta();
}

void TDados::RegistrarTextoDoBanco(const std::exception& E)
{
    const QString chave = NomeDaClasse(E) + QStringLiteral(": ")
        + (dynamic_cast<const db::ErroBanco*>(&E) ? static_cast<const db::ErroBanco&>(E).textoDoMotor() : MensagemDe(E));
    const qint64 agora = Agora();
    if (chave == FTextoDoBanco && FTextoDoBancoEm && agora - *FTextoDoBancoEm < 10000)
        return;
    FTextoDoBanco = chave;
    FTextoDoBancoEm = agora;
    LogAviso(kBanco, QStringLiteral("texto do banco (o operador viu a frase em portugues)"), chave);
}

void TDados::ConexaoError(const QString& AInitiator, db::ErroBanco& AException)
{
    (void)AInitiator;
    try {
        QString texto;
        if (AException.eh(db::TipoErroBanco::ServidorCaiu)) {
            texto = TextoDaQueda(AException);
        } else if (AException.mensagem().toUpper().contains(QStringLiteral("SYNC_SEM_SERVIDOR"))) {
            // The copy refuses a write that only the server may take.
            auto& modo = *g_.ModoLocal;
            if (modo.CopiaDeConsulta())
                texto = QStringLiteral("Este computador trabalha pela cópia do banco, e isto só pode ser gravado pelo "
                                       "servidor.\r\nPara gravar, use Acesso > Abrir pelo servidor.");
            else if (modo.ConsultaNaCopia())
                texto = QStringLiteral("Sem o servidor, este computador só consulta: a alteração não pode ser gravada "
                                       "pela cópia do banco.\r\nFaça de novo quando o servidor voltar.");
            else
                texto = QStringLiteral("Sem o servidor, isto não pode ser gravado pela cópia do banco.\r\nFaça de novo "
                                       "quando o servidor voltar.");
        }
        if (!texto.isEmpty() && texto != AException.mensagem()) {
            RegistrarTextoDoBanco(AException);
            AException.substituirMensagem(texto);
        }
    } catch (const std::exception& e) {
        LogErro(kBanco, QStringLiteral("frase do erro do banco"), DetalheDaExcecao(e));
    } catch (...) {
    }
}

void TDados::ConexaoBeforeConnect()
{
    if (g_.ModoLocal->NaCopia() || !g_.Sentinela->SemResposta())
        return;
    // The watchdog already knows the server is gone: refuse without touching the network.
    const qint64 agora = Agora();
    if (!FRecusaLogadaEm || agora - *FRecusaLogadaEm > 30000) {
        LogAviso(kBanco, QStringLiteral("conexao recusada sem tentar"),
                 QStringLiteral("o servidor nao responde na rede (sentinela): a conexao volta quando ele responder"));
        FRecusaLogadaEm = agora;
    }
    throw EServidorSemResposta(TextoServidorSemResposta());
}

void TDados::ConexaoAfterConnect()
{
    d->queda->AoConectar();
    PrepararSessao(QStringLiteral("conexao"));
    CifrarSenhasDeUsuarios();
}

void TDados::ConexaoLost()
{
    d->queda->AoPerder();
}

void TDados::ConexaoRestored()
{
    d->queda->AoRestaurar();
    PrepararSessao(QStringLiteral("reconexao"));
    ++FReconexoes;
    if (FBlocoAtomico > 0) {
        LogAviso(kBanco, QStringLiteral("conexao refeita no meio de uma gravacao atomica"),
                 QStringLiteral("o servidor desfez a transacao; o bloco volta inteiro ao GravarAtomico"));
        throw EConexaoRefeita();
    }
}

void TDados::TratarExcecao(std::exception& E)
{
    QString texto;
    try {
        texto = TextoDaQueda(E);
        if (!texto.isEmpty() && texto != MensagemDe(E)) {
            RegistrarTextoDoBanco(E);
            if (auto* b = dynamic_cast<db::ErroBanco*>(&E))
                b->substituirMensagem(texto);
        }
    } catch (const std::exception& x) {
        LogErro(kBanco, QStringLiteral("frase da queda"), DetalheDaExcecao(x));
    }
    const qint64 agora = Agora();
    if (!texto.isEmpty() && FQuedaAvisadaEm && agora - *FQuedaAvisadaEm < 5000) {
        LogInfo(QStringLiteral("Sistema"), QStringLiteral("aviso da queda repetido, nao mostrado"), NomeDaClasse(E));
        ChamarAoAvisarQueda();
        return;
    }
    if (FTratadorDoTema)
        FTratadorDoTema(E);
    else if (!dynamic_cast<const EAbort*>(&E))
        MostrarErro(QStringLiteral("Falha"), MensagemDe(E));
    if (!texto.isEmpty()) {
        FQuedaAvisadaEm = agora;
        ChamarAoAvisarQueda();
    }
}

void TDados::ChamarAoAvisarQueda()
{
    if (!AoAvisarQueda)
        return;
    try {
        AoAvisarQueda();
    } catch (const std::exception& e) {
        LogErro(kBanco, QStringLiteral("aviso da queda ao programa"), DetalheDaExcecao(e));
    }
}

namespace {
QString IdDaConexaoVigente()
{
    TConfigConexao c;
    if (LerConfigConexaoVigente(c) && c.Origem == ocArquivo)
        return c.Id;
    return {};
}
} // namespace

void TDados::PrepararSessao(const QString& motivo)
{
    auto& c = d->conexao;
    auto& modo = *g_.ModoLocal;
    QString no = IdDoComputador();
    try {
        DefinirNoDaSessao(c, no);
    } catch (const std::exception& e) {
        LogErro(kBanco, QStringLiteral("identidade do computador fora da sessao (%1)").arg(motivo), DetalheDaExcecao(e));
        no = QStringLiteral("(nao foi a sessao)");
    }
    if (!modo.NaCopia()) {
        try {
            DefinirConexaoDaSessao(c, IdDaConexaoVigente());
        } catch (const std::exception& e) {
            LogErro(kBanco, QStringLiteral("conexao da loja fora da sessao (%1)").arg(motivo), DetalheDaExcecao(e));
        }
    }
    if (modo.NaCopia() && modo.PapelDaCopia() == u'Q' && !modo.CopiaDeConsulta()) {
        try {
            MarcarSessaoDeConsulta();
        } catch (const std::exception& e) {
            LogErro(kBanco, QStringLiteral("marca de consulta na sessao (%1)").arg(motivo), DetalheDaExcecao(e));
        }
    }
    try {
        PrepararSessaoFirebird(c, VersaoServidorFB);
        LogInfo(kBanco, QStringLiteral("sessao preparada (%1)").arg(motivo),
                QStringLiteral("servidor Firebird %1 | fbclient %2 | %3/%4 | %5 | computador %6")
                    .arg(VersaoServidorFB, VersaoClienteFB, ValorDoParametro(FParametros, QStringLiteral("Server")),
                         ValorDoParametro(FParametros, QStringLiteral("Port")),
                         ValorDoParametro(FParametros, QStringLiteral("Database")), no));
    } catch (const std::exception& e) {
        LogErro(kBanco, QStringLiteral("ajuste da sessao do Firebird falhou (%1)").arg(motivo), DetalheDaExcecao(e));
    }
}

void TDados::MarcarSessaoDeConsulta()
{
    db::Transacao tr(d->conexao, db::OpcoesTransacao::Leitura());
    db::Consulta q(tr, QStringLiteral("select rdb$set_context('USER_SESSION', 'SYNC_CONSULTA', '1') from rdb$database"));
    q.executar();
    tr.commit();
}

// ---------------------------------------------------------------- scrambler

const QString& TDados::ChaveDoEmbaralhador()
{
    if (!FChaveEmbaralhador) {
        const TConfigInstalacao inst = LerConfigInstalacao(PastaDoPrograma());
        FChaveEmbaralhador = inst.ChaveEmbaralhador;
        if (!inst.Problema.isEmpty() && inst.ChaveEmbaralhador.isEmpty())
            FProblemaDaChave = inst.Problema;
        else if (inst.Arquivo.isEmpty())
            FProblemaDaChave = QStringLiteral("nao ha %1 na pasta do programa").arg(QLatin1String(kArquivoInstalacao));
        else if (!ChaveDoEmbaralhadorValida(inst.ChaveEmbaralhador))
            FProblemaDaChave = QStringLiteral("a chave Embaralhador de %1 nao tem 48 letras maiusculas e digitos").arg(inst.Arquivo);
    }
    return *FChaveEmbaralhador;
}

bool TDados::TemChaveDoEmbaralhador() { return ChaveDoEmbaralhadorValida(ChaveDoEmbaralhador()); }

QString TDados::Crypt(const QString& Action, const QString& Src)
{
    if (Src.isEmpty() || (Action != QLatin1String("C") && Action != QLatin1String("D")))
        return {};
    if (!TemChaveDoEmbaralhador())
        throw Exception(QStringLiteral("As senhas guardadas no banco não podem ser lidas nem gravadas: falta a chave do "
                                       "embaralhador no Instalacao.ini desta pasta. Chame o técnico."));
    return Embaralhar(Action, Src, ChaveDoEmbaralhador());
}

void TDados::CifrarSenhasDeUsuarios()
{
    if (!TemChaveDoEmbaralhador()) {
        // Scrambling with another key than the sibling programs would lock every user out.
        LogErro(kBanco, QStringLiteral("senhas dos usuarios nao cifradas"), FProblemaDaChave);
        return;
    }
    auto& u = d->usuarios;
    auto& tr = d->transacao;
    try {
        u.fechar();
        u.abrir();
        for (u.primeiro(); !u.eof(); u.proximo()) {
            if (u.campo(QStringLiteral("ECAIXA")).comoTexto() == QLatin1String("C"))
                continue;
            db::EmUmNivel(tr, [&] {
                u.editar();
                u.campo(QStringLiteral("SENHA")).definir(QVariant(Crypt(QStringLiteral("C"), u.campo(QStringLiteral("SENHA")).comoTexto())));
                u.campo(QStringLiteral("ECAIXA")).definir(QVariant(QStringLiteral("C")));
                u.gravar();
            });
            if (tr.ativa())
                tr.commit();
        }
    } catch (const std::exception& e) {
        if (u.editando())
            u.cancelar();
        LogErro(kBanco, QStringLiteral("cifrar as senhas dos usuarios"), DetalheDaExcecao(e));
    }
}

// ---------------------------------------------------------------- identity and terminal

QString TDados::Getcomputer() { return NomeDoComputador(); }

QString TDados::GetMacAddress() const
{
    if (g_.LerMac)
        return g_.LerMac();
    ifaddrs* lista = nullptr;
    if (getifaddrs(&lista) != 0)
        throw Exception(QStringLiteral("Nenhuma conexão ativa encontrada!"));
    QString achado;
    for (ifaddrs* i = lista; i && achado.isEmpty(); i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_PACKET)
            continue;
        if ((i->ifa_flags & IFF_LOOPBACK) || !(i->ifa_flags & IFF_UP) || !(i->ifa_flags & IFF_RUNNING))
            continue;
        const auto* ll = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr);
        if (ll->sll_halen == 0)
            continue;
        QStringList bytes;
        bool zero = true;
        for (int b = 0; b < ll->sll_halen; ++b) {
            zero = zero && ll->sll_addr[b] == 0;
            bytes << QStringLiteral("%1").arg(uint(ll->sll_addr[b]), 2, 16, QLatin1Char('0')).toUpper();
        }
        if (!zero)
            achado = bytes.join(u'-');
    }
    freeifaddrs(lista);
    if (achado.isEmpty())
        throw Exception(QStringLiteral("Nenhuma conexão ativa encontrada!"));
    return achado;
}

QString TDados::GetBuildInfo(const QString& Prog)
{
    // The file does not change under a running program: read once per path.
    static std::mutex trava;
    static QHash<QString, QString> lidas;
    std::lock_guard<std::mutex> g(trava);
    const auto achada = lidas.constFind(Prog);
    if (achada != lidas.cend())
        return *achada;
    const QString versao = VersaoDoArquivo(Prog, true, false);
    lidas.insert(Prog, versao);
    return versao;
}

bool TDados::IsConnectedToInternet() const
{
    if (g_.TemInternet)
        return g_.TemInternet();
    // A default route that is up.
    QFile f(QStringLiteral("/proc/net/route"));
    if (!f.open(QIODevice::ReadOnly))
        return true;
    f.readLine();
    while (!f.atEnd()) {
        const QStringList c = QString::fromLatin1(f.readLine()).split(u'\t', Qt::SkipEmptyParts);
        if (c.size() > 3 && c[1] == QLatin1String("00000000") && (c[3].toUInt(nullptr, 16) & 0x1))
            return true;
    }
    return false;
}

QString TDados::GetLocalIP()
{
    ifaddrs* lista = nullptr;
    if (getifaddrs(&lista) != 0)
        throw Exception(QStringLiteral("Não foi possível ler os endereços de rede deste computador."));
    QString primeiro, laco;
    for (ifaddrs* i = lista; i && primeiro.isEmpty(); i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP))
            continue;
        char texto[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
        if (!inet_ntop(AF_INET, &in->sin_addr, texto, sizeof texto))
            continue;
        if (i->ifa_flags & IFF_LOOPBACK) {
            if (laco.isEmpty())
                laco = QString::fromLatin1(texto);
        } else {
            primeiro = QString::fromLatin1(texto);
        }
    }
    freeifaddrs(lista);
    if (!primeiro.isEmpty())
        return primeiro;
    if (!laco.isEmpty())
        return laco;
    throw Exception(QStringLiteral("Este computador não tem endereço IPv4."));
}

bool TDados::CriaTerminal()
{
    auto& tr = d->transacao;
    auto& t = d->terminal;
    auto& cfg = d->config;
    auto& e = d->empresa;
    try {
        FDataSistema = QDateTime::currentDateTime();
        // A level of its own: a failure undoes only the registration, not work pending on the
        // shared transaction.
        db::EmUmNivel(tr, [&] {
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
                if (t.campo(QStringLiteral("TARVELA")).nulo())
                    t.campo(QStringLiteral("TARVELA")).definir(QVariant(QFileInfo(CaminhoDoExecutavel()).fileName().section(u'.', 0, 0)));
                auto& ds = t.campo(QStringLiteral("DATA_SISTEMA"));
                if (ds.nulo() || ds.comoData() < hoje)
                    ds.definir(db::Valor::data(hoje)); // only moves forward
                t.gravar();
            } else {
                t.acrescentar();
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
                t.campo(QStringLiteral("DATA_VERSAO")).definir(db::Valor::dataHora(QDateTime::currentDateTime()));
                t.campo(QStringLiteral("DATA_SISTEMA")).definir(db::Valor::data(hoje));
                t.gravar();
            }
        });
        if (tr.ativa())
            tr.commit();
        t.atualizar();
        return true;
    } catch (const std::exception& x) {
        if (cfg.editando())
            cfg.cancelar();
        if (t.editando())
            t.cancelar();
        LogErro(kBanco, QStringLiteral("registro do terminal falhou"), nometerminal + QStringLiteral(" | ") + DetalheDaExcecao(x));
        return false;
    }
}

void TDados::ChecaKalvo()
{
    auto& t = d->terminal;
    t.fechar();
    t.param(QStringLiteral("nome"), Getcomputer());
    t.abrir();
    AbreTerminal();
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
