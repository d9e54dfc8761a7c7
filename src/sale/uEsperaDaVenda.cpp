/*
 * Puts the current sale aside by writing a marker line with an identification into its
 * OBSERVACOES, then starts a new sale on the same screen. The button handler checks the page and
 * the items, asks for the identification and reports the outcome; ColocarEmEspera does the saving
 * and can throw. The text functions keep the marker unique and read it back, so a sale held again
 * offers its earlier identification. The import handler leads to the import screen, offering to
 * open the cash register first when it is closed.
 */
#include "sale/uEsperaDaVenda.h"

#include "base/Currency.h"
#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/ConsultaDados.h"
#include "sale/uPassagemAoPagamento.h"
#include "sale/uTelaDeVenda.h"
#include "sale/uVendaKalvo.h"

#include <QRegularExpression>
#include <QStringList>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Kalvo");
// Must stay in upper case: RemoverMarcaDeEspera looks for it in an upper-cased copy of each line.
const QString kMarca = QStringLiteral("ESPERA KALVO");
const QString kMarcaComDoisPontos = QStringLiteral("ESPERA KALVO:");

QString S(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace

QString RemoverMarcaDeEspera(const QString& texto)
{
    if (texto.trimmed().isEmpty())
        return {};
    QStringList ficam;
    for (QString linha : texto.split(QLatin1Char('\n'))) {
        // Splitting at the line feed leaves the carriage return of a CRLF text on the line; kept,
        // it would be doubled by the CRLF used to join the lines again.
        if (linha.endsWith(QLatin1Char('\r')))
            linha.chop(1);
        const int p = linha.toUpper().indexOf(kMarca);
        if (p < 0) {
            ficam << linha;
            continue;
        }
        const QString antes = linha.left(p);
        if (!antes.trimmed().isEmpty())
            ficam << antes;
    }
    return ficam.join(QStringLiteral("\r\n")).trimmed();
}

QString IdentificacaoDeEspera(const QString& texto)
{
    if (texto.trimmed().isEmpty())
        return {};
    // Searches backwards so that the last marker wins when the text holds several. The colon is
    // part of what is searched, so a marker without one gives no identification.
    const int p = texto.lastIndexOf(kMarcaComDoisPontos, -1, Qt::CaseInsensitive);
    if (p < 0)
        return {};
    QString resto = texto.mid(p + kMarcaComDoisPontos.size());
    const int fim = resto.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (fim >= 0)
        resto.truncate(fim);
    return resto.trimmed();
}

QString ObservacoesEmEspera(const QString& observacoes, const QString& identificacao)
{
    // Old markers go first, so holding a sale again replaces its identification instead of
    // stacking lines: "Sem gelo" followed by a marker for "Ana", held as "Bia", keeps "Sem gelo"
    // and one marker for "Bia".
    QString obs = RemoverMarcaDeEspera(observacoes);
    if (!obs.isEmpty())
        obs += QStringLiteral("\r\n");
    return obs + kMarca + QStringLiteral(": ") + identificacao.trimmed();
}

TEsperaDaVenda::TEsperaDaVenda(ITelaDeVenda& tela, ITelaDaEspera& espera, TVendaKalvo& venda,
                               TPassagemAoPagamento& passagem)
    : FTela(tela), FEspera(espera), FVenda(venda), FPassagem(passagem)
{
}

void TEsperaDaVenda::btnEsperaClick()
{
    if (FTela.AcaoParadaSemServidor() || FTela.PaginaAtiva() != TPaginaVenda::Caixa || !Dados->TerminalCaixa)
        return;
    auto& v = FVenda.qryVenda();
    auto& itens = FVenda.qryItem();
    if (FVenda.VendaCarregada() <= 0 || !itens.ativo() || itens.vazio()) {
        FTela.MostrarAviso(S("Atenção"), S("Não há itens na venda atual para colocar em espera."));
        return;
    }
    // The suggested text is the identification of an earlier hold, else the sale's NOME, else a
    // fixed counter name. The input box receives id by reference and can replace it.
    QString id = IdentificacaoDeEspera(v.campo(QStringLiteral("OBSERVACOES")).comoTexto());
    if (id.isEmpty())
        id = v.campo(QStringLiteral("NOME")).comoTexto().trimmed();
    if (id.isEmpty())
        id = QStringLiteral("CLIENTE BALCAO");
    if (!FEspera.PedirTexto(QStringLiteral("ESPERA"), S("Informe uma identificação para localizar no F5 Importar:"), id))
        return;
    id = id.trimmed();
    if (id.isEmpty()) {
        FTela.MostrarAviso(QStringLiteral("Falta preencher"), S("Informe uma identificação para a venda em espera."));
        return;
    }
    try {
        ColocarEmEspera(id);
        FEspera.MostrarSucesso(QStringLiteral("Pronto"), QStringLiteral("Venda colocada em espera com sucesso!"));
    } catch (const std::exception& e) {
        FTela.MostrarErro(QStringLiteral("Falha"), MensagemDaExcecao(e));
    }
}

void TEsperaDaVenda::ColocarEmEspera(const QString& identificacao)
{
    const QString id = identificacao.trimmed();
    if (id.isEmpty())
        throw Exception(S("Informe uma identificação para colocar a venda em espera."));
    auto& v = FVenda.qryVenda();
    v.editar();
    auto& obs = v.campo(QStringLiteral("OBSERVACOES"));
    obs.definir(ObservacoesEmEspera(obs.comoTexto(), id));
    v.gravar();
    // The marker is committed before the sale is let go. An exception up to this point skips
    // everything below, so the datasets are not closed and inserevenda is not called.
    Dados->ComitarConexao();
    // Read now because the dataset is closed a few lines below.
    const Currency total = v.ativo() && !v.vazio() ? v.campo(QStringLiteral("TOTAL")).comoMoeda() : Currency();
    LogInfo(kArea, QStringLiteral("venda colocada em espera"),
            QStringLiteral("identificacao \"%1\" | total %2").arg(id, total.ToStringPonto(2)));
    FPassagem.FecharPrevenda();
    // Both datasets of the held sale are closed before inserevenda is called for the next one.
    FVenda.qryItem().fechar();
    v.fechar();
    Dados->LimpaReservadasVazias(Dados->idCaixa, 0);
    FVenda.inserevenda();
    FEspera.FecharPesquisaDeProduto();
    FTela.DefinirCampo(TCampoEntrada::Produto, {});
    FEspera.RedefinirFotoDoProduto();
    FTela.Refocar();
}

void TEsperaDaVenda::Importar()
{
    // The interface's default AbrirImportacao returns false, so a screen that does not override it
    // gets this notice.
    if (!FEspera.AbrirImportacao())
        FTela.MostrarAviso(QStringLiteral("Importar para a venda"),
                           S("A importação de pedidos ainda não está disponível neste caixa."));
}

void TEsperaDaVenda::btnImportarClick()
{
    if (FTela.AcaoParadaSemServidor())
        return;
    LogPasso(kArea, QStringLiteral("abrindo a importacao de pedido/orcamento"));
    if (FEspera.CaixaDoUsuarioAberto()) {
        Importar();
        return;
    }
    if (!FEspera.Confirmar(QStringLiteral("Caixa fechado"), QStringLiteral("O caixa precisa estar aberto para importar um pedido."),
                           QStringLiteral("Abrir o caixa"), S("Agora não")))
        return;
    FEspera.AbrirCaixa();
    // The opening may have been cancelled or refused: the import needs the register open.
    if (FEspera.CaixaDoUsuarioAberto())
        Importar();
}

} // namespace kalvo
