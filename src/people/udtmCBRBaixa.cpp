// Write-off ("baixa") at the bank of the boletos registered online behind receivables: the
// request is recorded ("P") before it goes, the bank's confirmation ("B") after; boletos sent
// by remittance file are only named.

#include "people/udtmCBRInterno.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "data/services/uGanchosServicos.h"
#include "log/uLogOperacao.h"
#include "people/boleto/uRegrasBoleto.h"
#include "people/udmForte.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

namespace kalvo {

namespace {

// Some request of the batch got an HTTP answer.
bool BancoRespondeu(const TKvBoleto& b)
{
    // One title with an HTTP code is enough. If the code is 0 or below throughout the list, or the
    // list is empty, the callers report that the bank did not respond; a mixed list goes on to be
    // judged title by title.
    for (const TKvRetornoWeb& w : b.ListaRetornoWeb)
        if (w.HTTPResultCode > 0)
            return true;
    return false;
}

// The receivable column each write-off selects by; the statement takes only these names.
QString ColunaDaBaixa(int coluna)
{
    // The index is the numeric value of TColunaBaixa, so this order must follow the enum, and a
    // new enumerator needs its entry here before it is used. The name goes into the SQL as text
    // because a column cannot be a bound parameter.
    static const char* const colunas[] = {"FK_VENDA", "FK_NFE", "FK_OS", "CODIGO"};
    return QString::fromLatin1(colunas[coluna]);
}

} // namespace

// The number of titles written off stays here; the caller learns only the result and the message.
bool TdtmCBR::BaixarBoletosOnlineDaVenda(qint64 AVenda, QString& AMsg)
{
    int baixados = 0;
    return BaixarBoletosOnline(TColunaBaixa::Venda, AVenda, baixados, AMsg, QStringLiteral("venda %1").arg(AVenda),
                               QStringLiteral("Fechamento"));
}

// ABaixados is filled even when the result is false, so a caller can see that the bank confirmed
// some of the invoice's titles and not others.
bool TdtmCBR::BaixarBoletosOnlineDaNFe(qint64 ANFe, const QString& ADoc, QString& AMsg, int& ABaixados)
{
    return BaixarBoletosOnline(TColunaBaixa::NFe, ANFe, ABaixados, AMsg, ADoc, QStringLiteral("NFe"));
}

bool TdtmCBR::BaixarBoletosOnlineDaOS(qint64 AOS, QString& AMsg, int& ABaixados)
{
    return BaixarBoletosOnline(TColunaBaixa::OS, AOS, ABaixados, AMsg, QStringLiteral("O.S. %1").arg(AOS),
                               QStringLiteral("OS"));
}

// Selects by the receivable's own CODIGO. The module name comes from the caller because issuing
// also comes through here, to retire the old boleto before a new one.
bool TdtmCBR::BaixarBoletoOnlineDoTitulo(qint64 ATitulo, const QString& AModulo, const QString& ADoc, QString& AMsg)
{
    int baixados = 0;
    return BaixarBoletosOnline(TColunaBaixa::Titulo, ATitulo, baixados, AMsg, ADoc, AModulo);
}

// Tries the registration answer kept in BOLETO_GERENCIADOR first and the row's own column second.
// An empty result has two meanings, a bank that does not use the id or an id that was not found,
// and the caller leaves that decision to AplicarIdDaCobranca.
QString TdtmCBR::IdDaCobrancaDoTitulo(const TKvBoleto& ABoleto, const TLinhaCBR& ARow)
{
    const TKvTipoCobranca banco = ABoleto.Banco.TipoCobranca();
    if (!BaixaPeloIdDaCobranca(banco, ABoleto.Cedente.CedenteWS.IndicadorPix))
        return {};
    const qint64 codigo = ARow.Inteiro(QStringLiteral("CODIGO"));
    QString id;
    try {
        // The row must match both the title and its present boleto number, so the id of an earlier
        // boleto with another number is not picked up. Among several matches the highest CODIGO
        // wins.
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
        // A failed read is logged and goes no further: the id stays empty and the column below
        // still gets its turn.
        LogErro(kAreaBoleto, QStringLiteral("retorno do registro nao lido no gerenciador"),
                QStringLiteral("titulo %1: %2").arg(codigo).arg(DetalheDaExcecao(e)));
    }
    // Tem comes first because the row may have been read without this column.
    if (id.isEmpty() && ARow.Tem(QStringLiteral("REGISTRO_ID_EXTERNO")))
        id = ARow.Texto(QStringLiteral("REGISTRO_ID_EXTERNO")).trimmed();
    return id;
}

// Common path of the write-offs by sale, invoice, service order and title. The order is fixed:
// select, build the titles, commit 'P', send, read the answers, commit 'B'. Rows, titles and
// answers are paired only by position, so nothing may reorder or skip one of them on the way. It
// takes over d->boleto and replaces its list, so a caller that had titles there must prepare it
// again.
bool TdtmCBR::BaixarBoletosOnline(TColunaBaixa AColuna, qint64 AValor, int& ABaixados, QString& AMsg,
                                  const QString& ADoc, const QString& AModulo)
{
    AMsg.clear();
    ABaixados = 0;
    // No key, or a company that does not register online, counts as success with ABaixados at 0,
    // so callers can go on without a special case.
    if (AValor <= 0 || !RegistroOnlineAtivo())
        return true;

    auto& tr = d->dados.Transacao();
    std::vector<TLinhaCBR> titulos;
    {
        // 'P' is selected beside 'R' to take up requests that were sent but not confirmed; 'B'
        // stays out, so a title already written off is not asked for twice. The block ends the
        // query before the commit further down.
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
        // Configuring comes before any status changes, so a failure here leaves the rows as they
        // were.
        ConfigurarBoleta();
    } catch (const std::exception& e) {
        // Nothing was asked of the bank: the caller keeps what depends on the boleto.
        AMsg = MensagemDaExcecao(e);
        LogErro(AModulo, QStringLiteral("A baixa do boleto falhou"), ADoc + QStringLiteral(": ") + AMsg);
        return false;
    }
    // A title left from earlier work would be sent along and would shift the positions that tie
    // each answer to its row.
    b.ListadeBoletos.Clear();
    const TKvTipoCobranca banco = b.Banco.TipoCobranca();
    for (const TLinhaCBR& row : titulos) {
        const qint64 codigo = row.Inteiro(QStringLiteral("CODIGO"));
        TKvTitulo& t = MontarTituloCREceber(b, row);
        // All or nothing: with three titles and no id for the second, nothing is sent and the
        // first keeps the status it had, because the change to 'P' comes only after this loop. The
        // list is emptied so that the titles already built do not stay in the shared component.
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
            // From here on REGISTRO_DATA holds the time of the write-off request, and later that
            // of its confirmation.
            db::Consulta u(
                tr,
                QStringLiteral(
                    "update CRECEBER set REGISTRO_STATUS = 'P', REGISTRO_DATA = current_timestamp where CODIGO = :C"));
            u.param(QStringLiteral("C"), row.Inteiro(QStringLiteral("CODIGO")));
            u.executar();
        }
    });
    // The commit has to precede Enviar. A rollback cannot recall what the bank has received, and a
    // crash during the call would otherwise leave no trace of the request.
    d->dados.ComitarConexao();

    // The operation is a setting of the shared component and outlives this call. It goes back to
    // tpInclui whether Enviar returns or throws; otherwise the next sending, meant to register,
    // would ask for a write-off.
    b.Configuracoes.WebService.Operacao = tpBaixa;
    try {
        b.Enviar();
    } catch (const std::exception& e) {
        // The rows stay at 'P' on this path: an exception does not tell whether the request
        // reached the bank, and that status lets the next attempt repeat it.
        b.Configuracoes.WebService.Operacao = tpInclui;
        const QString texto = MensagemDaExcecao(e);
        LogErro(AModulo, QStringLiteral("A baixa do boleto falhou"), ADoc + QStringLiteral(": ") + texto);
        AMsg = QStringLiteral("Não foi possível baixar a cobrança no banco: ") + texto;
        return false;
    }
    b.Configuracoes.WebService.Operacao = tpInclui;

    if (!BancoRespondeu(b)) {
        AMsg = QStringLiteral("O banco não respondeu ao pedido de baixa da cobrança.");
        return false;
    }

    QStringList pendentes;
    // Answer i belongs to title i because the titles were added in the order of titulos. Both
    // sizes limit the loop, so neither index can run past its list.
    for (size_t i = 0; i < b.ListaRetornoWeb.size() && i < titulos.size(); ++i) {
        const TKvRetornoWeb& w = b.ListaRetornoWeb[i];
        const qint64 codigo = titulos[i].Inteiro(QStringLiteral("CODIGO"));
        // Either part may be empty: no code and the message "Recusado" give " Recusado", which the
        // trim turns into "Recusado".
        QString texto = (w.CodRetorno + u' ' + w.MsgRetorno).trimmed();
        // Reached when another title of the batch did get an answer. With codes 200 and 0 the
        // batch passes BancoRespondeu, and the second title gets this prefix.
        if (w.HTTPResultCode == 0)
            texto = (QStringLiteral("O banco nao respondeu a este titulo. ") + texto).trimmed();
        // The number of rejections and the HTTP code are judged together. A title that is not
        // confirmed keeps 'P' and is selected again next time.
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
    // Committed before the pending titles are reported, so confirmations already received are
    // kept. With two of three confirmed, ABaixados is 2, two rows are at 'B' and the result is
    // still false.
    d->dados.ComitarConexao();
    if (!pendentes.isEmpty()) {
        AMsg = QStringLiteral("O banco não confirmou a baixa da cobrança:\n") + pendentes.join(u'\n');
        return false;
    }
    LogInfo(AModulo, QStringLiteral("Cobrança baixada no banco"),
            ADoc + QStringLiteral(": %1 título(s)").arg(titulos.size()));
    return true;
}

// The same sequence for boletos tied to invoice instalments, with the state kept in
// BOLETO_GERENCIADOR: 'REGISTRADO', then 'BAIXA PEDIDA', then 'BAIXADO'. It works on the component
// of dmForte. AFatura from 1 up narrows the request to one instalment; a lower value takes the
// whole invoice.
bool TdtmCBR::BaixarBoletosDaFaturaNFe(qint64 ANFe, const QString& ADoc, QString& AMsg, int& ABaixados, qint64 AFatura)
{
    AMsg.clear();
    ABaixados = 0;
    if (ANFe <= 0 || !RegistroOnlineAtivo())
        return true;
    auto& tr = d->dados.Transacao();
    struct TLinhaFatura {
        // Rows are filled by position with braces, so the order of these fields must match the
        // push_back below; swapping two of the same type would still compile.
        qint64 codigo, fatura, cliente;
        QString numero, parcela, json;
        QDate vencimento, emissao;
        Currency valor;
    };
    std::vector<TLinhaFatura> linhas;
    {
        // The reading below goes by column position, for instance 6 for FATURA, 7 for PARCELA and
        // 8 for ID_CLIENTE, so a column added in the middle shifts them. An instalment with two
        // live boletos gives two rows, each written off by itself.
        db::Consulta q(tr, QString::fromUtf8("select g.CODIGO, g.NUMERO_DOCUMENTO, g.VENCIMENTO, g.VALOR_DOCUMENTO, "
                                             "g.DATA_DOCUMENTO, g.RETORNO_WEB_SERVICE, f.CODIGO as FATURA, "
                                             "f.NUMERO as PARCELA, m.ID_CLIENTE from BOLETO_GERENCIADOR g "
                                             "join NFE_FATURA f on f.CODIGO = g.FK_NFE_FATURA "
                                             "join NFE_MASTER m on m.CODIGO = f.FKNFE where f.FKNFE = :NFE "
                                             "and g.STATUS in ('REGISTRADO', 'BAIXA PEDIDA') ")
                               + (AFatura >= 1 ? QStringLiteral("and f.CODIGO = :FATURA ") : QString())
                               + QStringLiteral("order by f.CODIGO, g.CODIGO"));
        q.param(QStringLiteral("NFE"), ANFe);
        // Bound under the same condition that adds the clause, since without it the statement has
        // no such parameter.
        if (AFatura >= 1)
            q.param(QStringLiteral("FATURA"), AFatura);
        q.executar();
        for (; !q.eof(); q.proximo())
            linhas.push_back({q.campo(0).comoInteiro(), q.campo(6).comoInteiro(), q.campo(8).comoInteiro(),
                              q.campo(1).comoTexto(), q.campo(7).comoTexto().trimmed(), q.campo(5).comoTexto(),
                              q.campo(2).comoData(), q.campo(4).comoData(), q.campo(3).comoMoeda()});
    }
    if (linhas.empty())
        return true;
    const QString area = QStringLiteral("NFe");
    LogPasso(area, QStringLiteral("Baixando no banco o boleto da fatura"), ADoc);
    if (!dmForte) {
        AMsg = QString::fromUtf8(kBoletoNaoCarregado);
        return false;
    }
    TdmForte& dm = *dmForte;
    TKvBoleto& b = dm.KvBoleto();
    // However it ends, the component goes back to registering with an empty list.
    struct TVolta {
        TdmForte& dm;
        // Runs on each return after this point, success included, which is why the exits below do
        // not restore the operation themselves as BaixarBoletosOnline does.
        ~TVolta()
        {
            dm.KvBoleto().Configuracoes.WebService.Operacao = tpInclui;
            dm.ZerarListaBoleto();
        }
    } volta{dm};
    try {
        dm.CarregarParametrosBoleto();
        ConfigurarBoletoComponente(b);
    } catch (const std::exception& e) {
        AMsg = MensagemDaExcecao(e);
        LogErro(area, QStringLiteral("A baixa do boleto da fatura falhou"), ADoc + QStringLiteral(": ") + AMsg);
        return false;
    }
    dm.ZerarListaBoleto();
    const TKvTipoCobranca banco = b.Banco.TipoCobranca();
    for (const TLinhaFatura& l : linhas) {
        const int antes = b.ListadeBoletos.Count();
        // IncluiBoleto requires this output; the write-off makes no use of it.
        QString codigoDeBarras;
        TBoletoIncluido t;
        t.iCodCliente = l.cliente;
        t.dtVencimento = l.vencimento;
        t.NumDocumento = l.numero;
        t.rValor = l.valor;
        t.dtEmissao = l.emissao;
        // The count is checked along with the result because the new title is then taken by index.
        // With two titles in the list before, there must be three after, and the new one is at
        // index 2; any other count would pair answers with the wrong instalment.
        if (!dm.IncluiBoleto(t, codigoDeBarras) || b.ListadeBoletos.Count() != antes + 1) {
            AMsg = QStringLiteral("Não foi possível montar o boleto da parcela ") + l.parcela
                   + QStringLiteral(" para pedir a baixa ao banco.");
            return false;
        }
        TKvTitulo& novo = b.ListadeBoletos[antes];
        // Here the id comes from the stored answer alone, with no second column to fall back on.
        // One missing id stops the whole request before any STATUS changes.
        if (!AplicarIdDaCobranca(b, novo, IdDaCobrancaNoJson(banco, b.Configuracoes.WebService.VersaoDF, l.json))) {
            AMsg = MensagemSemIdDaCobranca(banco, QStringLiteral("da parcela ") + l.parcela);
            LogAviso(area, QStringLiteral("Baixa nao pedida: boleto da fatura sem o id da cobranca"),
                     ADoc + QStringLiteral(": parcela ") + l.parcela);
            return false;
        }
        if (!novo.NossoNumeroCorrespondente.trimmed().isEmpty())
            LogInfo(area, QStringLiteral("Baixa pelo id da cobranca"),
                    ADoc + QStringLiteral(": parcela ") + l.parcela + QStringLiteral(" -> ")
                        + novo.NossoNumeroCorrespondente);
    }
    // The request is on record before it goes.
    db::EmUmNivel(tr, [&] {
        for (const TLinhaFatura& l : linhas) {
            db::Consulta u(tr,
                           QStringLiteral("update BOLETO_GERENCIADOR set STATUS = 'BAIXA PEDIDA' where CODIGO = :C"));
            u.param(QStringLiteral("C"), l.codigo);
            u.executar();
        }
    });
    d->dados.ComitarConexao();

    b.Configuracoes.WebService.Operacao = tpBaixa;
    try {
        b.Enviar();
    } catch (const std::exception& e) {
        const QString texto = MensagemDaExcecao(e);
        LogErro(area, QStringLiteral("A baixa do boleto da fatura falhou"), ADoc + QStringLiteral(": ") + texto);
        AMsg = QStringLiteral("Não foi possível baixar no banco o boleto da fatura: ") + texto;
        return false;
    }
    if (!BancoRespondeu(b)) {
        AMsg = QStringLiteral("O banco não respondeu ao pedido de baixa do boleto da fatura.");
        return false;
    }
    QStringList pendentes;
    for (size_t i = 0; i < b.ListaRetornoWeb.size() && i < linhas.size(); ++i) {
        const TKvRetornoWeb& w = b.ListaRetornoWeb[i];
        const TLinhaFatura& l = linhas[i];
        if (RetornoConfirmado(int(w.ListaRejeicao.size()), w.HTTPResultCode)) {
            db::Consulta g(tr, QStringLiteral("update BOLETO_GERENCIADOR set STATUS = 'BAIXADO' where CODIGO = :C"));
            g.param(QStringLiteral("C"), l.codigo);
            g.executar();
            // The instalment lets go of its PDF together with the status, so the file of a
            // written-off boleto is no longer found through it.
            db::Consulta f(tr, QStringLiteral("update NFE_FATURA set PATH_PDF_BOLETO = null where CODIGO = :F"));
            f.param(QStringLiteral("F"), l.fatura);
            f.executar();
            ++ABaixados;
            continue;
        }
        // Rejection messages are joined to the text, and the second trim is for an empty start: no
        // code, no message and the rejection "Ja pago" give " Ja pago", then "Ja pago".
        QString texto = (w.CodRetorno + u' ' + w.MsgRetorno).trimmed();
        for (const TKvRejeicao& r : w.ListaRejeicao)
            texto += u' ' + r.Mensagem;
        texto = texto.trimmed();
        if (w.HTTPResultCode == 0)
            texto = QStringLiteral("O banco não respondeu a este boleto. ") + texto;
        pendentes << QStringLiteral("parcela ") + l.parcela + QStringLiteral(": ") + texto;
    }
    d->dados.ComitarConexao();
    if (!pendentes.isEmpty()) {
        AMsg = QStringLiteral("O banco não confirmou a baixa do boleto da fatura:\n") + pendentes.join(u'\n');
        return false;
    }
    LogInfo(area, QStringLiteral("Boleto da fatura baixado no banco"),
            ADoc + QStringLiteral(": %1 boleto(s)").arg(ABaixados));
    return true;
}

// Names the titles already sent by remittance file whose write-off the bank has not confirmed
// online, in due date order, such as "101, 102". The coalesce matters: in SQL a null status
// compared with 'B' is not true, so titles without an online status would drop out. Blank
// documents are skipped, and an empty string means there is nothing to name.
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
