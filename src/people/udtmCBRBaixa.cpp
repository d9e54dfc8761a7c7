// Write-off ("baixa") at the bank of the boletos registered online behind receivables: the
// request is recorded ("P") before it goes, the bank's confirmation ("B") after; boletos sent
// by remittance file are only named.

#include "people/udtmCBRInterno.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "people/boleto/uRegrasBoleto.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

namespace kalvo {

namespace {

// The receivable column each write-off selects by; the statement takes only these names.
QString ColunaDaBaixa(int coluna)
{
    static const char* const colunas[] = {"FK_VENDA", "FK_NFE", "FK_OS", "CODIGO"};
    return QString::fromLatin1(colunas[coluna]);
}

} // namespace

bool TdtmCBR::BaixarBoletosOnlineDaVenda(qint64 AVenda, QString& AMsg)
{
    int baixados = 0;
    return BaixarBoletosOnline(TColunaBaixa::Venda, AVenda, baixados, AMsg, QStringLiteral("venda %1").arg(AVenda),
                               QStringLiteral("Fechamento"));
}

bool TdtmCBR::BaixarBoletosOnlineDaNFe(qint64 ANFe, const QString& ADoc, QString& AMsg, int& ABaixados)
{
    return BaixarBoletosOnline(TColunaBaixa::NFe, ANFe, ABaixados, AMsg, ADoc, QStringLiteral("NFe"));
}

bool TdtmCBR::BaixarBoletosOnlineDaOS(qint64 AOS, QString& AMsg, int& ABaixados)
{
    return BaixarBoletosOnline(TColunaBaixa::OS, AOS, ABaixados, AMsg, QStringLiteral("O.S. %1").arg(AOS),
                               QStringLiteral("OS"));
}

bool TdtmCBR::BaixarBoletoOnlineDoTitulo(qint64 ATitulo, const QString& AModulo, const QString& ADoc, QString& AMsg)
{
    int baixados = 0;
    return BaixarBoletosOnline(TColunaBaixa::Titulo, ATitulo, baixados, AMsg, ADoc, AModulo);
}

QString TdtmCBR::IdDaCobrancaDoTitulo(const TKvBoleto& ABoleto, const TLinhaCBR& ARow)
{
    const TKvTipoCobranca banco = ABoleto.Banco.TipoCobranca();
    if (!BaixaPeloIdDaCobranca(banco, ABoleto.Cedente.CedenteWS.IndicadorPix))
        return {};
    const qint64 codigo = ARow.Inteiro(QStringLiteral("CODIGO"));
    QString id;
    try {
        db::Consulta q(
            d->dados.Transacao(),
            QStringLiteral("select first 1 RETORNO_WEB_SERVICE from BOLETO_GERENCIADOR where FK_CRECEBER = :T "
                           "and NUMERO_DOCUMENTO = :N order by CODIGO desc"));
        q.param(QStringLiteral("T"), codigo)
            .param(QStringLiteral("N"), ARow.Texto(QStringLiteral("NBOLETO")).trimmed());
        q.executar();
        if (!q.vazia())
            id = IdDaCobrancaNoJson(banco, ABoleto.Configuracoes.WebService.VersaoDF, q.campo(0).comoTexto());
    } catch (const std::exception& e) {
        LogErro(kAreaBoleto, QStringLiteral("retorno do registro nao lido no gerenciador"),
                QStringLiteral("titulo %1: %2").arg(codigo).arg(DetalheDaExcecao(e)));
    }
    if (id.isEmpty() && ARow.Tem(QStringLiteral("REGISTRO_ID_EXTERNO")))
        id = ARow.Texto(QStringLiteral("REGISTRO_ID_EXTERNO")).trimmed();
    return id;
}

bool TdtmCBR::BaixarBoletosOnline(TColunaBaixa AColuna, qint64 AValor, int& ABaixados, QString& AMsg,
                                  const QString& ADoc, const QString& AModulo)
{
    AMsg.clear();
    ABaixados = 0;
    if (AValor <= 0 || !RegistroOnlineAtivo())
        return true;

    auto& tr = d->dados.Transacao();
    std::vector<TLinhaCBR> titulos;
    {
        db::Consulta q(tr, kSelecaoDoTitulo
                               + QStringLiteral("where r.%1 = :V and r.REGISTRO_STATUS in ('R', 'P') order by r.CODIGO")
                                     .arg(ColunaDaBaixa(int(AColuna))));
        q.param(QStringLiteral("V"), AValor);
        q.executar();
        for (; !q.eof(); q.proximo())
            titulos.emplace_back(q);
    }
    if (titulos.empty())
        return true;

    LogPasso(AModulo, QStringLiteral("Baixando boleto registrado no banco"), ADoc);
    TKvBoleto& b = d->boleto;
    try {
        ConfigurarBoleta();
    } catch (const std::exception& e) {
        // Nothing was asked of the bank: the caller keeps what depends on the boleto.
        AMsg = MensagemDaExcecao(e);
        LogErro(AModulo, QStringLiteral("A baixa do boleto falhou"), ADoc + QStringLiteral(": ") + AMsg);
        return false;
    }
    b.ListadeBoletos.Clear();
    const TKvTipoCobranca banco = b.Banco.TipoCobranca();
    for (const TLinhaCBR& row : titulos) {
        const qint64 codigo = row.Inteiro(QStringLiteral("CODIGO"));
        TKvTitulo& t = MontarTituloCREceber(b, row);
        if (!AplicarIdDaCobranca(b, t, IdDaCobrancaDoTitulo(b, row))) {
            const QString doc = row.Texto(QStringLiteral("DOC")).trimmed();
            AMsg = MensagemSemIdDaCobranca(banco, QStringLiteral("do título ")
                                                      + (doc.isEmpty() ? QString::number(codigo) : doc));
            LogAviso(AModulo, QStringLiteral("Baixa nao pedida: boleto sem o id da cobranca"),
                     ADoc + QStringLiteral(": titulo %1").arg(codigo));
            b.ListadeBoletos.Clear();
            return false;
        }
        if (!t.NossoNumeroCorrespondente.trimmed().isEmpty())
            LogInfo(AModulo, QStringLiteral("Baixa pelo id da cobranca"),
                    ADoc + QStringLiteral(": titulo %1 -> ").arg(codigo) + t.NossoNumeroCorrespondente);
    }

    // The request is on record before it goes: after a failure the next attempt selects them again.
    db::EmUmNivel(tr, [&] {
        for (const TLinhaCBR& row : titulos) {
            db::Consulta u(
                tr,
                QStringLiteral(
                    "update CRECEBER set REGISTRO_STATUS = 'P', REGISTRO_DATA = current_timestamp where CODIGO = :C"));
            u.param(QStringLiteral("C"), row.Inteiro(QStringLiteral("CODIGO")));
            u.executar();
        }
    });
    d->dados.ComitarConexao();

    b.Configuracoes.WebService.Operacao = tpBaixa;
    try {
        b.Enviar();
    } catch (const std::exception& e) {
        b.Configuracoes.WebService.Operacao = tpInclui;
        const QString texto = MensagemDaExcecao(e);
        LogErro(AModulo, QStringLiteral("A baixa do boleto falhou"), ADoc + QStringLiteral(": ") + texto);
        AMsg = QStringLiteral("Não foi possível baixar a cobrança no banco: ") + texto;
        return false;
    }
    b.Configuracoes.WebService.Operacao = tpInclui;

    bool respondeu = false;
    for (const TKvRetornoWeb& w : b.ListaRetornoWeb)
        respondeu = respondeu || w.HTTPResultCode > 0;
    if (!respondeu) {
        AMsg = QStringLiteral("O banco não respondeu ao pedido de baixa da cobrança.");
        return false;
    }

    QStringList pendentes;
    for (size_t i = 0; i < b.ListaRetornoWeb.size() && i < titulos.size(); ++i) {
        const TKvRetornoWeb& w = b.ListaRetornoWeb[i];
        const qint64 codigo = titulos[i].Inteiro(QStringLiteral("CODIGO"));
        QString texto = (w.CodRetorno + u' ' + w.MsgRetorno).trimmed();
        if (w.HTTPResultCode == 0)
            texto = (QStringLiteral("O banco nao respondeu a este titulo. ") + texto).trimmed();
        if (RetornoConfirmado(int(w.ListaRejeicao.size()), w.HTTPResultCode)) {
            db::Consulta u(
                tr, QStringLiteral("update CRECEBER set REGISTRO_STATUS = 'B', REGISTRO_DATA = current_timestamp, "
                                   "REGISTRO_HISTORICO = :H where CODIGO = :C"));
            u.param(QStringLiteral("H"), HistoricoDoRegistro(QStringLiteral("Baixa confirmada. ") + texto))
                .param(QStringLiteral("C"), codigo);
            u.executar();
            ++ABaixados;
        } else
            pendentes << QStringLiteral("título %1: ").arg(codigo) + texto;
    }
    d->dados.ComitarConexao();
    if (!pendentes.isEmpty()) {
        AMsg = QStringLiteral("O banco não confirmou a baixa da cobrança:\n") + pendentes.join(u'\n');
        return false;
    }
    LogInfo(AModulo, QStringLiteral("Cobrança baixada no banco"),
            ADoc + QStringLiteral(": %1 título(s)").arg(titulos.size()));
    return true;
}

QString TdtmCBR::DocumentosEmRemessa(TColunaBaixa AColuna, qint64 AValor)
{
    db::Consulta q(d->dados.Transacao(),
                   QStringLiteral("select DOC from CRECEBER where %1 = :V and REMESSA = 'S' "
                                  "and coalesce(REGISTRO_STATUS, '') <> 'B' order by DTVENCIMENTO, CODIGO")
                       .arg(ColunaDaBaixa(int(AColuna))));
    q.param(QStringLiteral("V"), AValor);
    q.executar();
    QStringList docs;
    for (; !q.eof(); q.proximo())
        if (const QString doc = q.campo(0).comoTexto().trimmed(); !doc.isEmpty())
            docs << doc;
    return docs.join(QStringLiteral(", "));
}

QString TdtmCBR::TituloEmRemessa(qint64 ATitulo)
{
    return DocumentosEmRemessa(TColunaBaixa::Titulo, ATitulo);
}
QString TdtmCBR::ParcelasDaNFeEmRemessa(qint64 ANFe)
{
    return DocumentosEmRemessa(TColunaBaixa::NFe, ANFe);
}
QString TdtmCBR::ParcelasDaOSEmRemessa(qint64 AOS)
{
    return DocumentosEmRemessa(TColunaBaixa::OS, AOS);
}

} // namespace kalvo
