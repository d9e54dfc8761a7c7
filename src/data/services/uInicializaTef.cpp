// The TEF start of this terminal: its settings read from the rows and handed to the TEF window.

#include "data/services/uInicializaTef.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/ConsultaDados.h"

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("TEF");

// An unset reader, a missing column and a null all come out as an empty string, so callers need no
// checks of their own.
QString Texto(const TLerColuna& ler, const char* coluna)
{
    const QVariant v = ler ? ler(QString::fromLatin1(coluna)) : QVariant();
    return v.isNull() ? QString() : v.toString();
}

// The comparison is exact: a lower-case "s", a padded "S " or a null all mean false.
bool Sim(const TLerColuna& ler, const char* coluna)
{
    return Texto(ler, coluna) == QLatin1String("S");
}

// The reader holds a reference to the dataset, which must outlive it, and reads whichever row is
// current at the time of the call. A closed or empty dataset gives null variants instead of an
// error, and values arrive as text whatever the column type.
TLerColuna Leitor(const db::ConjuntoDados& q)
{
    return [&q](const QString& coluna) -> QVariant {
        const db::Campo* c = q.ativo() && !q.vazio() ? q.acharCampo(coluna) : nullptr;
        return c && !c->nulo() ? QVariant(c->comoTexto()) : QVariant();
    };
}

} // namespace

int AjusteInteiroTef(const QVariant& valor, int padrao)
{
    if (valor.isNull())
        return padrao;
    bool ok = false;
    // Text " 3 " gives 3, while "abc" or blank text gives the default. A stored 0 is a valid
    // number and is returned as 0.
    const int v = valor.toString().trimmed().toInt(&ok);
    return ok ? v : padrao;
}

QString NomeDaAplicacaoTef(const QVariant& tituloSistema, const QVariant& tefAplicacao)
{
    const QString titulo = tituloSistema.isNull() ? QString() : tituloSistema.toString().trimmed();
    // A title made only of spaces counts as missing, so the terminal's own name is used.
    if (!titulo.isEmpty())
        return titulo;
    return tefAplicacao.isNull() ? QString() : tefAplicacao.toString().trimmed();
}

// Works only on the readers it is given and opens no query. Any reader may be unset: texts then
// stay empty, switches are false and indexes take their defaults.
TConfiguracaoTef ConfiguracaoTefDasLinhas(const TLerColuna& t, const TLerColuna& empresa, const TLerColuna& config,
                                          const QString& versaoDaAplicacao)
{
    TConfiguracaoTef c;
    c.Log = Texto(t, "TEF_LOG");
    c.AutoAtendimento = Sim(t, "TEF_TERMINAL_AUTOATENDIMENTO");
    c.ImprimirViaReduzida = Sim(t, "TEF_VIA_REDUZIDA");
    c.ConfirmarAutomaticamente = Sim(t, "TEF_CONFIRMA_TRANS_AUTO");
    c.SuportaDesconto = Sim(t, "TEF_SUPORTA_DESCONTO");
    c.SuportaSaque = Sim(t, "TEF_SUPORTA_SAQUE");
    c.SwhRazaoSocial = Texto(config, "EMPRESA");
    c.SwhCNPJ = Texto(config, "CNPJ");
    c.AplicacaoNome = NomeDaAplicacaoTef(config ? config(QStringLiteral("TITULO_SISTEMA")) : QVariant(),
                                         t ? t(QStringLiteral("TEF_APLICACAO")) : QVariant());
    c.AplicacaoVersao = versaoDaAplicacao;
    c.EstRazaoSocial = Texto(empresa, "RAZAO");
    c.EstCNPJ = Texto(empresa, "CNPJ");
    // Company and branch both get the company row's CODIGO.
    c.TermCodEmpresa = c.TermCodFilial = Texto(empresa, "CODIGO");
    c.TermCodTerminal = Texto(t, "TEF_REGISTRO");
    c.TermPortaPinPad = QStringLiteral("AUTO");
    c.TermServidor = Texto(t, "TEF_SERVIDOR_PROD");
    const auto inteiro = [&](const char* coluna, int padrao) {
        return AjusteInteiroTef(t ? t(QString::fromLatin1(coluna)) : QVariant(), padrao);
    };
    // The defaults here repeat the initial values in TConfiguracaoTef, so a null column gives the
    // same index as an untouched structure. Change both together.
    c.QRCodeItemIndex = inteiro("TEF_QRCODE", 1);
    c.ImprimeViaItemIndex = inteiro("TEF_VIA_CLIENTE", 0);
    c.TratamentoPendenteItemIndex = inteiro("TEF_TRANSACAO_PENDENTE", 0);
    c.TratamentoInicializacaoItemIndex = inteiro("TEF_PENDENCIA_INICIALIZACAO", 1);
    return c;
}

TLigacoesTef& LigacoesTef()
{
    static TLigacoesTef ligacoes;
    return ligacoes;
}

// Returns true at once when the TEF is already running, so repeated calls are harmless to a
// started window. Otherwise it creates the window, configures it, undoes pending sales and
// activates, in that order. Failures are shown to the operator here and come back as false.
bool TDados::InicializaTef()
{
    const TLigacoesTef& l = LigacoesTef();
    if (l.Iniciado && l.Iniciado())
        return true;
    bool espera = false;
    // The flag is set only after the pop-up was shown, so this can run on each way out and hides
    // it at most once.
    const auto fecharEspera = [&] {
        if (espera && l.EsconderEspera)
            l.EsconderEspera();
        espera = false;
    };
    // Declared outside the try so that the warnings survive a failed activation.
    QStringList avisos;
    try {
        // Throwing sends a program without the TEF through the same log and message as any other
        // failure. The remaining callbacks are optional and tested where they are used.
        if (!l.CriarJanela || !l.Configurar || !l.Ativar)
            throw Exception(QStringLiteral("o TEF não faz parte deste programa."));
        l.CriarJanela();
        // The row as saved now (the settings page may have just written it).
        const auto linha = ConsultaDeCadastro();
        linha->definirSql(QStringLiteral("select * from VENDAS_TERMINAIS where NOME = :NOME"));
        linha->param(QStringLiteral("NOME"), Getcomputer());
        linha->abrir();
        auto& empresa = qryEmpresa();
        // Company and parameter datasets are shared and may already be open; only the terminal row
        // is read anew.
        if (!empresa.ativo())
            empresa.abrir();
        auto& config = qryParametro();
        if (!config.ativo())
            config.abrir();
        // The reader points into linha, which stays alive until the end of the try block, past its
        // last use.
        const TLerColuna terminal = Leitor(*linha);
        const int gerenciador = AjusteInteiroTef(terminal(QStringLiteral("TEF_GERENCIADOR")), 0);
        l.Configurar(ConfiguracaoTefDasLinhas(terminal, Leitor(empresa), Leitor(config),
                                              l.VersaoDaAplicacao ? l.VersaoDaAplicacao() : QString()));
        if (l.MostrarEspera) {
            l.MostrarEspera(QStringLiteral("Aguarde, Iniciando o TEF... "));
            espera = true;
        }
        // Runs after Configurar and before Ativar, under the wait pop-up. Its warnings are held
        // back until the pop-up is gone.
        if (l.DesfazerSemTerceiraPerna)
            avisos = l.DesfazerSemTerceiraPerna();
        l.Ativar(gerenciador);
        fecharEspera();
    } catch (const std::exception& e) {
        fecharEspera();
        LogErro(kArea, QStringLiteral("inicializar o TEF"), DetalheDaExcecao(e));
        // The undo may have finished before Ativar failed, so its warnings are shown even though
        // the start did not succeed.
        for (const QString& a : avisos)
            MostrarAviso(QStringLiteral("Atenção"), a);
        MostrarErro(QStringLiteral("Falha"),
                    QStringLiteral("Falha ao inicializar o TEF Digital: ") + MensagemDaExcecao(e));
        return false;
    } catch (...) {
        fecharEspera();
        MostrarErro(QStringLiteral("Falha"), QStringLiteral("Falha ao inicializar o TEF Digital: falha desconhecida"));
        return false;
    }
    for (const QString& a : avisos)
        MostrarAviso(QStringLiteral("Atenção"), a);
    return true;
}

} // namespace kalvo
