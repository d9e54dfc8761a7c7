#include "printing/service/udmImpressao.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "data/services/uCreditoDocumentos.h"
#include "log/uLogOperacao.h"
#include "platform/db/ConsultaDados.h"
#include "printing/device/KvDevice.h"
#include "printing/posprinter/KvPosBuffer.h"
#include "printing/posprinter/KvPosPrinter.h"
#include "printing/service/uAjustesImpressora.h"

#include <QScopeGuard>

namespace kalvo {

TDMImpressao* DMImpressao = nullptr;

namespace {

const QString kImpressao = QStringLiteral("Impressao");

// What a printer that can be asked may report after the test page without the page counting
// as printed.
const TKvPosPrinterStatus kFalhasDoTeste{stErroLeitura, stErro, stSemPapel, stTampaAberta, stOffLine};

// This computer's row of the terminal dataset, positioned (and opened when nothing opened it).
db::ConsultaDados* TerminalDesteComputador()
{
    if (!Dados)
        return nullptr;
    auto& t = Dados->qryTerminal();
    const QString nome = Dados->nometerminal;
    if (!t.ativo()) {
        t.param(QStringLiteral("nome"), nome);
        t.abrir();
    }
    if (!t.editando())
        t.localizar(QStringLiteral("NOME"), nome);
    return &t;
}

TAjustesImpressora AjustesDesteComputador()
{
    db::ConsultaDados* t = TerminalDesteComputador();
    return AjustesDoTerminal([t](const QString& coluna) {
        if (!t || !t->ativo() || t->vazio())
            return QString();
        const db::Campo* c = t->acharCampo(coluna);
        return c && !c->nulo() ? c->comoTexto() : QString();
    });
}

// CR LF, LF and CR end a line; a final break makes no empty last line.
QStringList LinhasDoTexto(QString texto)
{
    texto.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    texto.replace(u'\r', u'\n');
    if (texto.endsWith(u'\n'))
        texto.chop(1);
    if (texto.isEmpty())
        return {};
    return texto.split(u'\n');
}

} // namespace

QString ReguaDeColunas(int aTamanho)
{
    QString r;
    for (int i = 1; i <= aTamanho; ++i)
        r += i % 10 == 0 ? QChar(u'0' + (i / 10) % 10) : i % 5 == 0 ? QChar(u'+') : QChar(u'.');
    return r;
}

QStringList TextoDaPaginaDeTeste(int aNormal, int aExpandido, int aCondensado)
{
    return {
        QStringLiteral("</zera>"),
        QStringLiteral("</linha_dupla>"),
        QStringLiteral("FONTE NORMAL: %1 Colunas").arg(aNormal),
        ReguaDeColunas(aNormal),
        QStringLiteral("<e>EXPANDIDO: %1 Colunas").arg(aExpandido),
        ReguaDeColunas(aExpandido),
        QStringLiteral("</e><c>CONDENSADO: %1 Colunas").arg(aCondensado),
        ReguaDeColunas(aCondensado),
        QStringLiteral("</c><n>FONTE NEGRITO</N>"),
        QStringLiteral("<in>FONTE INVERTIDA</in>"),
        QStringLiteral("<S>FONTE SUBLINHADA</s>"),
        QStringLiteral("<i>FONTE ITALICO</i>"),
        QStringLiteral("FONTE NORMAL"),
        QString(),
        QStringLiteral("TESTE DE ACENTOS. ÁÉÍÓÚáéíóú"),
        QString(),
        QStringLiteral("</corte_total>"),
    };
}

struct TDMImpressao::Impl {
    TKvPosPrinter impressora;
    // The port a caller chose for the print under way; empty: the terminal's PORTA.
    QString portaDoChamador;
};

TDMImpressao::TDMImpressao() : d(std::make_unique<Impl>())
{
    TKvPosPrinter& p = d->impressora;
    p.setObjectName(QStringLiteral("KvPosPrinter1"));
    p.ConfigBarras() = TKvECFConfigBarras{};
    p.ConfigQRCode().SetTipo(2);
    p.ConfigQRCode().SetLarguraModulo(4);
    p.ConfigQRCode().SetErrorLevel(0);
    p.SetLinhasEntreCupons(0);
    p.SetPaginaDeCodigo(pc850);
}

TDMImpressao::~TDMImpressao()
{
    if (DMImpressao == this)
        DMImpressao = nullptr;
    try {
        d->impressora.Desativar();
    } catch (...) {
    }
}

TKvPosPrinter& TDMImpressao::KvPosPrinter1() const
{
    return d->impressora;
}

void TDMImpressao::AplicarAjustes()
{
    TKvPosPrinter& p = d->impressora;
    p.Desativar();
    const TAjustesImpressora a = AjustesDesteComputador();
    const QString porta = d->portaDoChamador.isEmpty() ? a.Porta : d->portaDoChamador;
    switch (a.Tipo) {
    case tiBobinaEscPos:
        p.SetModelo(a.Modelo);
        p.SetPorta(porta);
        if (a.Velocidade > 0)
            p.Device().SetBaud(a.Velocidade);
        p.SetColunasFonteNormal(a.Colunas);
        p.SetLinhasEntreCupons(a.LinhasEntreCupons);
        p.SetEspacoEntreLinhas(quint8(a.EspacoEntreLinhas));
        p.ConfigLogo().KeyCode1 = quint8(a.KeyCode1);
        p.ConfigLogo().KeyCode2 = quint8(a.KeyCode2);
        p.ConfigLogo().FatorX = quint8(a.FatorX);
        p.ConfigLogo().FatorY = quint8(a.FatorY);
        break;
    case tiBobinaGrafica:
        // the port only: the graphic roll takes the plain text it was given
        p.SetPorta(porta);
        break;
    default:
        break;
    }
}

void TDMImpressao::ConfiguraImpressora(const QString& Tipo)
{
    d->portaDoChamador = Tipo.trimmed();
    try {
        AplicarAjustes();
        d->impressora.Ativar();
    } catch (...) {
        d->portaDoChamador.clear(); // no print follows, so the next one must not go there
        throw;
    }
}

void TDMImpressao::ImprimeTexto(const QString& sl)
{
    // a port the caller chose serves this print and no other
    const auto esquecerPorta = qScopeGuard([this] { d->portaDoChamador.clear(); });
    TKvPosPrinter& p = d->impressora;
    AplicarAjustes();
    p.Ativar();
    p.Buffer().Assign(LinhasDoTexto(sl));
    p.Imprimir();
}

void TDMImpressao::ImprimeTexto(const QStringList& sl)
{
    ImprimeTexto(sl.isEmpty() ? QString() : sl.join(u'\n') + u'\n');
}

void TDMImpressao::ImprimeLogo()
{
    if (AjustesDesteComputador().Tipo != tiBobinaEscPos)
        return;
    if (Dados)
        Dados->ReabrirConfiguracaoDoCaixa();
    const QString logo = LogomarcaDosDocumentos(kImpressao);
    if (logo.isEmpty())
        return;
    TKvPosPrinter& p = d->impressora;
    // a picture the printer cannot take leaves only its log line, not an empty centred line
    if (TKvPosPrinter::ValidaLogoBmp(logo))
        p.ImprimirLinha(QStringLiteral("</ce>"));
    p.ImprimirImagemArquivo(logo);
}

bool TDMImpressao::TestaImpressora() noexcept
{
    TKvPosPrinter& p = d->impressora;
    d->portaDoChamador.clear(); // the test page goes to the terminal's own port
    try {
        // the page shows the columns of the settings it prints with
        AplicarAjustes();
        ImprimeTexto(
            TextoDaPaginaDeTeste(p.ColunasFonteNormal(), p.ColunasFonteExpandida(), p.ColunasFonteCondensada()));
        if (p.PodeLerDaPorta()) {
            const TKvPosPrinterStatus falhas = p.LerStatusImpressora().Intersecao(kFalhasDoTeste);
            if (!falhas.Vazio()) {
                LogErro(kImpressao, QStringLiteral("teste da impressora falhou"),
                        p.Porta() + QStringLiteral(" | ") + NomesDoStatus(falhas));
                return false;
            }
        }
        return true;
    } catch (const std::exception& e) {
        LogErro(kImpressao, QStringLiteral("teste da impressora falhou"),
                p.Porta() + QStringLiteral(" | ") + MensagemDaExcecao(e));
    } catch (...) {
        LogErro(kImpressao, QStringLiteral("teste da impressora falhou"), p.Porta());
    }
    return false;
}

namespace {
std::unique_ptr<TDMImpressao>& Instancia()
{
    static std::unique_ptr<TDMImpressao> m;
    return m;
}
} // namespace

void CriarDMImpressao()
{
    auto& m = Instancia();
    if (!m)
        m = std::make_unique<TDMImpressao>();
    DMImpressao = m.get();
}

void LiberarDMImpressao() noexcept
{
    DMImpressao = nullptr;
    Instancia().reset();
}

} // namespace kalvo
