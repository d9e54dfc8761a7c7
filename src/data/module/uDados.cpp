#include "data/module/uDados.h"

#include "base/Excecoes.h"
#include "base/Programa.h"
#include "data/connection/uConfigInstalacao.h"
#include "data/connection/uEmbaralhador.h"
#include "data/module/uDadosConexaoPerdida.h"
#include "data/module/uDadosEstado.h"
#include "platform/db/Consulta.h"
#include "platform/db/ErroBanco.h"
#include "log/uLogOperacao.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>

#include <chrono>
#include <cstdlib>

namespace kalvo {

TDados* Dados = nullptr;

using namespace dados;

namespace {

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

void TDados::ReabrirConfiguracaoDoCaixa() noexcept
{
    const QString kalvo = QStringLiteral("Kalvo");
    try {
        auto& c = d->config;
        if (idEmpresa <= 0 || c.editando())
            return;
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

} // namespace kalvo
