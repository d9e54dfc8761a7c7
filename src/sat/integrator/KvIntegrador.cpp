/*
 * Builds commands from the current component, method and parameters, sends them through its
 * TComandoIntegrador and splits the answer into fields. Enviar serves the named-parameter
 * commands; the VFP-e methods send a request object's own XML and load the raw answer into a
 * response object. Both ways draw a fresh session number first, because the answer is recognised
 * by it. Log lines, including those of the exchange, pass through DoLog, which masks secrets
 * before handing them on.
 */
#include "sat/integrator/KvIntegrador.h"

#include "base/Cp1252.h"
#include "base/Programa.h"
#include "dfe/codes/KvDFeAleatorio.h"
#include "dfe/xml/dfeGerador.h"
#include "sat/integrator/KvIntegradorComando.h"
#include "sat/integrator/KvVFPe.h"

#include <QFile>

namespace kalvo {

namespace {

constexpr int MaiorSessaoSorteada = 999998;
const QString ParametroSessao = QStringLiteral("numeroSessao");

} // namespace

struct TKvIntegrador::Impl {
    TGerador Gerador;
};

TKvIntegrador::TKvIntegrador() : d(std::make_unique<Impl>())
{
    // The callback holds this, which stays valid because the class cannot be copied and comando_
    // is a member that ends with it.
    comando_.OnLog = [this](const QString& texto) { DoLog(texto); };
}

TKvIntegrador::~TKvIntegrador() = default;

TGerador& TKvIntegrador::Gerador()
{
    return d->Gerador;
}

// The handler comes first and can stop the file by setting tratado. Without a handler, or when it
// leaves tratado false, the line is appended to ArqLOG.
void TKvIntegrador::DoLog(const QString& AString)
{
    const QString linha = MascararSegredosIntegrador(AString);
    bool tratado = false;
    if (OnGravarLog)
        OnGravarLog(linha, tratado);
    if (tratado || ArqLOG.isEmpty())
        return;
    QString arquivo = ArqLOG;
    if (!arquivo.contains(QLatin1Char('/')))
        arquivo = PastaDoPrograma() + arquivo;
    QFile f(arquivo);
    if (!f.open(QIODevice::Append))
        return; // a log that cannot be written is not the command's failure
    f.write(ParaCp1252(comando_.Relogio.AgoraOuReal().toString(QStringLiteral("dd/MM/yy hh:mm:ss:zzz"))
                       + QStringLiteral(" - ") + linha)
            + "\r\n");
}

void TKvIntegrador::Falhar(const QString& mensagem)
{
    DoLog(QStringLiteral("EIntegradorException: ") + mensagem);
    throw EIntegradorException(mensagem);
}

// Empties the request only. The split answer and the exchange's results remain readable until the
// next Enviar clears them.
void TKvIntegrador::Clear()
{
    numeroSessao_ = 0;
    NomeMetodo.clear();
    NomeComponente.clear();
    Parametros.clear();
}

// For homologation the name gets an "H" in front: "Abc" is stored as "HAbc".
void TKvIntegrador::SetNomeMetodo(const QString& ANomeMetodo, bool Homologacao)
{
    NomeMetodo = Homologacao ? QLatin1Char('H') + ANomeMetodo : ANomeMetodo;
}

int TKvIntegrador::GerarNumeroSessao()
{
    const int sorteado = int(SortearInteiro(MaiorSessaoSorteada));
    int numero = sorteado;
    // The handler receives the drawn number and may replace it; zero or a negative value is
    // refused and the drawn number stands.
    if (OnGetNumeroSessao)
        OnGetNumeroSessao(numero);
    numeroSessao_ = numero > 0 ? numero : sorteado;
    return numeroSessao_;
}

QString TKvIntegrador::Enviar(bool AdicionarNumeroSessao)
{
    // Old results go first, so an exchange that raises leaves no fields of an earlier answer
    // behind.
    respostas_.clear();
    comando_.Clear();
    const int sessao = GerarNumeroSessao();
    const QString numero = QString::number(sessao);
    if (AdicionarNumeroSessao) {
        // A second send without Clear must not carry two session numbers.
        Parametros.removeIf([](const QString& l) { return l.startsWith(ParametroSessao + QLatin1Char('=')); });
        // This changes the public Parametros, so the number is still in the list after the call.
        Parametros.prepend(ParametroSessao + QLatin1Char('=') + numero);
    }
    const QString comando = MontarComandoIntegrador(d->Gerador, sessao, NomeComponente, NomeMetodo, Parametros);
    // The text is already built here, but nothing has been written to the input folder, so a
    // missing method name leaves no file behind.
    if (NomeMetodo.trimmed().isEmpty())
        Falhar(QStringLiteral("NomeMetodo não definido"));
    DoLog(QStringLiteral("Sessão: ") + numero + QStringLiteral(", Dados: ") + comando);

    // The exchange adds the session to this name, so the file carries method, time and session, as
    // in "<method>-<time>-42.xml".
    const QString nome =
        NomeMetodo + QLatin1Char('-') + comando_.Relogio.AgoraOuReal().toString(QStringLiteral("yyyyMMddhhmmss"));
    QString resposta = comando_.EnviaComando(sessao, nome, comando, comando_.Timeout);
    DoLog(QStringLiteral("Sessão: ") + numero + QStringLiteral(", Resposta: ") + resposta);
    // An answer holding only an Erro arrives here as an empty result, and its text becomes the
    // exception's message.
    if (resposta.isEmpty())
        Falhar(comando_.Erro.isEmpty() ? QStringLiteral("Sem resposta do Integrador") : comando_.Erro);
    // Removes a leading backslash and quote, two characters, which would otherwise stick to the
    // first field.
    if (resposta.startsWith(QLatin1String("\\\"")))
        resposta.remove(0, 2);
    // Empty fields are kept, so positions stay fixed: "1||ok" gives three fields, the second one
    // empty.
    respostas_ = resposta.split(QLatin1Char('|'));
    return resposta;
}

// Discards the caller's component, method and parameters. The number asked about travels as a
// parameter while Enviar draws another for the exchange itself; passing false keeps Enviar from
// replacing the one asked about.
QString TKvIntegrador::ConsultarNumeroSessaoIntegrador(int ANumeroSessao)
{
    const QString numero = QString::number(ANumeroSessao);
    DoLog(QStringLiteral("ConsultarNumeroSessaoIntegrador( ") + numero + QStringLiteral(" )"));
    Clear();
    NomeComponente = QStringLiteral("ConsultaNumeroSessao");
    NomeMetodo = QStringLiteral("numeroSessao");
    Parametros << ParametroSessao + QLatin1Char('=') + numero;
    return Enviar(false);
}

// Ignores the extracted result and returns the whole answer, which the response objects load. An
// Erro in the answer raises nothing here, while a time-out does; Respostas still shows the last
// Enviar.
QString TKvIntegrador::TrocarVFPe(const QString& nome, int sessao, const QString& xml)
{
    DoLog(nome + QStringLiteral("( ") + xml + QStringLiteral(" )"));
    comando_.EnviaComando(sessao, nome, xml, comando_.Timeout);
    return comando_.Resposta;
}

std::unique_ptr<TRespostaPagamento> TKvIntegrador::EnviarPagamento(TEnviarPagamento& Pagamento)
{
    auto resposta = std::make_unique<TRespostaPagamento>();
    // The number must be set before AsXMLString is called so that the request's text can carry it.
    // The caller's object keeps it afterwards; the other VFP-e methods do the same.
    Pagamento.Identificador = GerarNumeroSessao();
    resposta->SetXML(TrocarVFPe(QStringLiteral("EnviarPagamento"), Pagamento.Identificador, Pagamento.AsXMLString()));
    return resposta;
}

std::unique_ptr<TRespostaStatusPagamento> TKvIntegrador::EnviarStatusPagamento(TStatusPagamento& StatusPagamento)
{
    auto resposta = std::make_unique<TRespostaStatusPagamento>();
    StatusPagamento.Identificador = GerarNumeroSessao();
    resposta->SetXML(TrocarVFPe(QStringLiteral("EnviarStatusPagamento"), StatusPagamento.Identificador,
                                StatusPagamento.AsXMLString()));
    return resposta;
}

std::unique_ptr<TRespostaVerificarStatusValidador>
TKvIntegrador::VerificarStatusValidador(TVerificarStatusValidador& AVerificarStatusValidador)
{
    auto resposta = std::make_unique<TRespostaVerificarStatusValidador>();
    AVerificarStatusValidador.Identificador = GerarNumeroSessao();
    resposta->SetXML(TrocarVFPe(QStringLiteral("VerificarStatusValidador"), AVerificarStatusValidador.Identificador,
                                AVerificarStatusValidador.AsXMLString()));
    return resposta;
}

std::unique_ptr<TRetornoRespostaFiscal> TKvIntegrador::RespostaFiscal(TRespostaFiscal& ARespostaFiscal)
{
    auto resposta = std::make_unique<TRetornoRespostaFiscal>();
    ARespostaFiscal.Identificador = GerarNumeroSessao();
    resposta->SetXML(
        TrocarVFPe(QStringLiteral("RespostaFiscal"), ARespostaFiscal.Identificador, ARespostaFiscal.AsXMLString()));
    return resposta;
}

} // namespace kalvo
