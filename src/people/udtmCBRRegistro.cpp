// Online registration of boletos at the bank and the boleto manager (BOLETO_GERENCIADOR), which
// keeps what the bank returned for later copies and write-offs.

#include "people/udtmCBRInterno.h"

#include "base/Excecoes.h"
#include "base/Programa.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "people/boleto/uPdfDoBoleto.h"
#include "people/boleto/uRegrasBoleto.h"
#include "people/uTituloReceber.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

#include <QDate>

namespace kalvo {

namespace {

// An empty text becomes a typed null, so the column holds null and not an empty string.
QVariant TextoOuNulo(const QString& texto)
{
    return texto.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(texto);
}

// Joins the bank's code and message on the first line, then adds a line per rejection. Code 400
// with message "Invalido" and a rejection 07 "CEP ausente" gives "400 Invalido", then "07 - CEP
// ausente". The fixed success text is used only for an accepted return that said nothing; a silent
// refusal stays empty.
QString HistoricoDaResposta(const TKvRetornoWeb& w, bool aceito)
{
    QString h = (w.CodRetorno + u' ' + w.MsgRetorno).trimmed();
    for (const TKvRejeicao& r : w.ListaRejeicao)
        h += u'\n' + r.Codigo + QStringLiteral(" - ") + r.Mensagem + u' ' + r.Ocorrencia;
    // The second trim removes the line break left in front when code and message are both empty,
    // and the space left behind when the last rejection has no Ocorrencia.
    h = h.trimmed();
    if (h.isEmpty() && aceito)
        h = QStringLiteral("Registrado online com sucesso");
    return h;
}

// "Boleto/PDF/yyyymm/Boleto_<digits>_<ddmmyyyy>_<position>.pdf" beside the program.
QString ArquivoDoPdfDoRegistro(const QString& numero, int posicao)
{
    // The position keeps apart two titles of one batch whose numbers have the same digits: "12/A"
    // and "12/B" both reduce to 12, but end in _1 and _2.
    return ArquivoDoPdfDoBanco(numero, QDate::currentDate().toString(QStringLiteral("ddMMyyyy")) + u'_'
                                           + QString::number(posicao));
}

} // namespace

// Only the digits of the number go into the name, so a slash or other sign in it cannot change the
// folder. The month folder is that of the day of the call, so a path has to be stored and not
// worked out again later.
QString ArquivoDoPdfDoBanco(const QString& numero, const QString& fim)
{
    return PastaDoPrograma() + QStringLiteral("Boleto/PDF/") + QDate::currentDate().toString(QStringLiteral("yyyyMM"))
           + QStringLiteral("/Boleto_") + SoDigitos(numero) + u'_' + fim + QStringLiteral(".pdf");
}

// Codes, titles and bank returns are paired by position, so ACodigosCREceber must follow the order
// of the list; it may be shorter, for titles with no receivable. False does not mean that nothing
// was registered: after a mixed answer the accepted titles are recorded and AMsg names the refused
// ones.
bool TdtmCBR::RegistrarBoletosOnline(TKvBoleto& ABoleto, const QList<qint64>& ACodigosCREceber, QString& AMsg)
{
    AMsg.clear();
    if (ABoleto.ListadeBoletos.Count() == 0) {
        AMsg = QStringLiteral("Nenhum título na lista para registrar.");
        return false;
    }
    // Checked for the whole batch before anything is written or sent: one title with a live boleto
    // stops the others too, and no request goes out.
    for (const qint64 codigo : ACodigosCREceber)
        if (BoletoVivoNoBanco(SituacaoDoRegistro(codigo))) {
            AMsg = QStringLiteral("O título ") + DocumentoDoTitulo(codigo)
                   + QStringLiteral(" já tem boleto registrado no banco: o registro não foi enviado de novo.");
            LogAviso(kAreaBoleto, QStringLiteral("registro recusado: titulo com boleto vivo"),
                     QStringLiteral("titulo %1").arg(codigo));
            return false;
        }

    auto& tr = d->dados.Transacao();
    // A trace committed before the request: after a crash between the bank's acceptance and the
    // record of its answer, the operator and the log still see that the bank may hold a charge.
    const QString marca = QStringLiteral("Registro enviado ao banco em %1, sem resposta ainda.")
                              .arg(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm")));
    QStringList enviados;
    db::EmUmNivel(tr, [&] {
        for (const qint64 codigo : ACodigosCREceber) {
            db::Consulta u(tr, QStringLiteral("update CRECEBER set REGISTRO_HISTORICO = :H where CODIGO = :C"));
            u.param(QStringLiteral("H"), marca).param(QStringLiteral("C"), codigo);
            u.executar();
            enviados << QString::number(codigo);
        }
    });
    // The trace must be committed before Enviar, or a crash during the request would take it away
    // with the open transaction.
    d->dados.ComitarConexao();
    LogPasso(kAreaBoleto, QStringLiteral("registro online enviado ao banco"),
             QStringLiteral("%1 titulo(s)%2")
                 .arg(ABoleto.ListadeBoletos.Count())
                 .arg(enviados.isEmpty() ? QString() : QStringLiteral(": ") + enviados.join(QStringLiteral(", "))));

    ABoleto.Configuracoes.WebService.Operacao = tpInclui;
    ABoleto.Enviar();

    bool respondeu = false;
    // One return with an HTTP code above zero is enough to go on. With an empty list, or zero in
    // every return, the method stops without touching REGISTRO_STATUS, and the history keeps the
    // "sem resposta ainda" trace committed above.
    for (const TKvRetornoWeb& w : ABoleto.ListaRetornoWeb)
        respondeu = respondeu || w.HTTPResultCode > 0;
    if (!respondeu) {
        AMsg = QStringLiteral(
            "O banco não devolveu retorno do registro online. Verifique o arquivo de log em Boleto/Logs.");
        return false;
    }

    const TKvTipoCobranca banco = ABoleto.Banco.TipoCobranca();
    const TKvTemposPdf tempos{.arquivoCA = ABoleto.Configuracoes.WebService.ArquivoCA};
    QStringList falhas;
    for (int i = 0; i < int(ABoleto.ListaRetornoWeb.size()); ++i) {
        const TKvRetornoWeb& w = ABoleto.ListaRetornoWeb[size_t(i)];
        // Acceptance is decided from the number of rejections and the HTTP code together, and it
        // steers the rest of the loop: status, external id, PDF, manager row and failure list.
        const bool aceito = RetornoConfirmado(int(w.ListaRejeicao.size()), w.HTTPResultCode);
        const QString historico = HistoricoDaResposta(w, aceito);
        const QString nossoNumero = NossoNumeroDoRetorno(ABoleto, i);
        const QString linha = LinhaDigitavelDoRetorno(ABoleto, i);
        const QString link = w.IDBoleto.Link();
        const QString id = IdDaCobrancaDoRetorno(ABoleto, i);
        // The bank may answer with more returns than there are titles. Such a return has no title
        // to read, so its position stands in as the document (the second one shows as 2) and no
        // manager row is written for it.
        const bool temTitulo = i < ABoleto.ListadeBoletos.Count();
        const QString documento = temTitulo ? ABoleto.ListadeBoletos[i].NumeroDocumento : QString::number(i + 1);
        // Zero means there is no receivable behind this return: the CRECEBER updates are skipped
        // and the manager row gets a null FK_CRECEBER.
        const qint64 codigo = i < ACodigosCREceber.size() ? ACodigosCREceber[i] : 0;

        if (codigo > 0) {
            db::Consulta u(
                tr, QStringLiteral("update CRECEBER set REGISTRO_STATUS = :S, REGISTRO_DATA = current_timestamp, "
                                   "REGISTRO_HISTORICO = :H where CODIGO = :C"));
            // R for accepted and E for refused. The history written here replaces the trace stored
            // before the request.
            u.param(QStringLiteral("S"), aceito ? QStringLiteral("R") : QStringLiteral("E"))
                .param(QStringLiteral("H"), HistoricoDoRegistro(historico))
                .param(QStringLiteral("C"), codigo);
            u.executar();
        }
        // Written apart from the status and with its own catch, so a failure to store the id is
        // logged and the title still gets its PDF and manager row.
        if (aceito && codigo > 0 && !id.isEmpty()) {
            try {
                db::EmUmNivel(tr, [&] {
                    db::Consulta u(tr,
                                   QStringLiteral("update CRECEBER set REGISTRO_ID_EXTERNO = :ID where CODIGO = :C"));
                    u.param(QStringLiteral("ID"), id.left(60)).param(QStringLiteral("C"), codigo);
                    u.executar();
                });
            } catch (const std::exception& e) {
                LogErro(kAreaBoleto, QStringLiteral("id da cobranca nao gravado"),
                        QStringLiteral("titulo %1, id %2: %3").arg(codigo).arg(id, DetalheDaExcecao(e)));
            }
        }
        QString pdf;
        // A failed download does not undo the registration. pdf stays empty, so the manager row
        // gets a null path, while pdfsDoBanco receives the bank's link in place of the file, so an
        // entry there may be either.
        if (aceito && BancoEntregaPdfDoBoleto(banco)) {
            if (!link.isEmpty()) {
                LogPasso(kAreaBoleto, QStringLiteral("baixando o PDF do banco"), documento);
                const QString arquivo = ArquivoDoPdfDoRegistro(documento, i + 1);
                try {
                    BaixarPdfDoBoleto(link, arquivo, tempos);
                    pdf = arquivo;
                    d->pdfsDoBanco << arquivo;
                } catch (const std::exception& e) {
                    LogErro(kAreaBoleto, QStringLiteral("PDF do banco nao baixado"),
                            QStringLiteral("documento %1: %2").arg(documento, DetalheDaExcecao(e)));
                    d->pdfsDoBanco << link;
                }
            } else
                LogAviso(kAreaBoleto, QStringLiteral("o banco nao devolveu o link do PDF"), documento);
        }
        // Runs after the download because the row stores the PDF path. The amount and due date
        // come from the title as sent, not from a fresh read of the receivable.
        if (aceito && temTitulo) {
            const TKvTitulo& t = ABoleto.ListadeBoletos[i];
            GravarRegistroNoGerenciador(codigo, nossoNumero, t.ValorDocumento, t.Vencimento, w.JSON, pdf,
                                        t.Sacado.CNPJCPF, t.Sacado.NomeSacado, documento, linha);
        }
        if (!aceito)
            falhas << QStringLiteral("Documento ") + documento + QStringLiteral(": ") + historico;
    }
    // Committed once for the batch and before the failures are looked at, so that a refused title
    // does not cost the accepted ones their records.
    d->dados.ComitarConexao();
    if (falhas.isEmpty())
        return true;
    // With three titles and one refused, the message counts 1 and lists that document with its
    // history; the other two are already stored.
    AMsg = QStringLiteral("Falha no registro online de %1 boleto(s):\n").arg(falhas.size()) + falhas.join(u'\n');
    return false;
}

void TdtmCBR::GravarRegistroNoGerenciador(qint64 ACodigo, const QString& ANossoNumero, Currency AValor,
                                          const QDate& AVencimento, const QString& AJson, const QString& APdf,
                                          const QString& ADocumentoSacado, const QString& ANomeSacado,
                                          const QString& ANumero, const QString& ALinha)
{
    // The manager is the only store of the bank's line and JSON: a row that cannot be written is
    // an error in the log, and the registration goes on. Its key is the highest plus one, drawn
    // again when another terminal took it first.
    try {
        // The query is built inside the lambda so that a repeated attempt reads the highest code
        // afresh. With 41 as the highest, it tries 42; if another terminal has stored 42 by then,
        // the next attempt takes 43.
        InserirComCodigoNovo(d->dados, QStringLiteral("gerenciador do boleto %1").arg(ANumero), [&] {
            db::Consulta i(
                d->dados.Transacao(),
                QStringLiteral(
                    "insert into BOLETO_GERENCIADOR (CODIGO, NOSSO_NUMERO, LINHA_DIGITAVEL, VENCIMENTO, "
                    "DATA_DOCUMENTO, "
                    "DATA_PROCESSAMENTO, NUMERO_DOCUMENTO, VALOR_DOCUMENTO, SACADO_NOME_SACADO, SACADO_CNPJCPF, "
                    "FK_CRECEBER, STATUS, RETORNO_WEB_SERVICE, PATH_PDF_BOLETO) values ("
                    "(select coalesce(max(CODIGO), 0) + 1 from BOLETO_GERENCIADOR), :NN, :LINHA, :VENC, current_date, "
                    "current_date, :NUM, :VALOR, :NOME, :DOC, :TITULO, 'REGISTRADO', :JSON, :PDF)"));
            // Texts are cut to a fixed length before the insert, while the bank's JSON goes in
            // whole. A code of zero or less is stored as a null FK_CRECEBER, and an empty PDF path
            // as null.
            i.param(QStringLiteral("NN"), ANossoNumero.left(50))
                .param(QStringLiteral("LINHA"), ALinha.left(80))
                .param(QStringLiteral("VENC"), AVencimento)
                .param(QStringLiteral("NUM"), ANumero.left(30))
                .paramMoeda(QStringLiteral("VALOR"), AValor)
                .param(QStringLiteral("NOME"), ANomeSacado.left(100))
                .param(QStringLiteral("DOC"), ADocumentoSacado.left(20))
                .param(QStringLiteral("TITULO"),
                       ACodigo > 0 ? QVariant(ACodigo) : QVariant(QMetaType::fromType<qint64>()))
                .param(QStringLiteral("JSON"), AJson)
                .param(QStringLiteral("PDF"), TextoOuNulo(APdf.left(500)));
            i.executar();
        });
    } catch (const std::exception& e) {
        LogErro(kAreaBoleto, QStringLiteral("boleto registrado e nao gravado no gerenciador"),
                QStringLiteral("titulo %1, documento %2: %3").arg(ACodigo).arg(ANumero, DetalheDaExcecao(e)));
    }
}

// Reads the query's current row and does not move it; the query must select the seven columns
// named below. With no row, ARegistro is left blank and Existe false, which is what callers test.
void TdtmCBR::LerRegistroGuardado(const db::Consulta& AQry, TRegistroGuardado& ARegistro)
{
    ARegistro = {};
    if (AQry.eof())
        return;
    ARegistro.Existe = true;
    // This is the key of the manager's row, not of the receivable; GravarPdfNoGerenciador and the
    // replacement of a boleto update by it.
    ARegistro.Codigo = AQry.campo(QStringLiteral("CODIGO")).comoInteiro();
    ARegistro.NossoNumero = AQry.campo(QStringLiteral("NOSSO_NUMERO")).comoTexto().trimmed();
    ARegistro.Linha = AQry.campo(QStringLiteral("LINHA_DIGITAVEL")).comoTexto().trimmed();
    ARegistro.Pdf = AQry.campo(QStringLiteral("PATH_PDF_BOLETO")).comoTexto().trimmed();
    ARegistro.Json = AQry.campo(QStringLiteral("RETORNO_WEB_SERVICE")).comoTexto();
    ARegistro.Vencimento = QDateTime(AQry.campo(QStringLiteral("VENCIMENTO")).comoData(), QTime(0, 0));
    ARegistro.Valor = AQry.campo(QStringLiteral("VALOR_DOCUMENTO")).comoMoeda();
}

// Matches on the title and its boleto number together, so a title that has since received a new
// number does not bring up the row of the old one. The highest CODIGO wins when several rows
// match. STATUS is not filtered here, so a row marked SUBSTITUIDO can be returned for its old
// number.
void TdtmCBR::RegistroGuardadoDoTitulo(qint64 ATitulo, const QString& ANumero, TRegistroGuardado& ARegistro)
{
    ARegistro = {};
    try {
        db::Consulta q(
            d->dados.Transacao(),
            QStringLiteral("select first 1 CODIGO, NOSSO_NUMERO, LINHA_DIGITAVEL, PATH_PDF_BOLETO, "
                           "RETORNO_WEB_SERVICE, VENCIMENTO, "
                           "VALOR_DOCUMENTO from BOLETO_GERENCIADOR where FK_CRECEBER = :T and NUMERO_DOCUMENTO = :N "
                           "order by CODIGO desc"));
        q.param(QStringLiteral("T"), ATitulo).param(QStringLiteral("N"), ANumero.trimmed());
        q.executar();
        LerRegistroGuardado(q, ARegistro);
    } catch (const std::exception& e) {
        // A failed read is logged and looks to the caller like a title with no stored row.
        LogErro(kAreaBoleto, QStringLiteral("registro guardado nao lido no gerenciador"),
                QStringLiteral("titulo %1: %2").arg(ATitulo).arg(DetalheDaExcecao(e)));
        // Cleared again because the reading may have stopped halfway, with Existe already true and
        // some fields unfilled.
        ARegistro = {};
    }
}

// Unlike the search by title, this one filters on STATUS: registered rows and those whose
// write-off has been asked for count, and rows with another status or none are passed over. The
// newest matching row is taken.
void TdtmCBR::RegistroGuardadoDaFatura(qint64 AFatura, TRegistroGuardado& ARegistro)
{
    ARegistro = {};
    try {
        db::Consulta q(d->dados.Transacao(),
                       QStringLiteral("select first 1 CODIGO, NOSSO_NUMERO, LINHA_DIGITAVEL, PATH_PDF_BOLETO, "
                                      "RETORNO_WEB_SERVICE, VENCIMENTO, "
                                      "VALOR_DOCUMENTO from BOLETO_GERENCIADOR where FK_NFE_FATURA = :F "
                                      "and STATUS in ('REGISTRADO', 'BAIXA PEDIDA') order by CODIGO desc"));
        q.param(QStringLiteral("F"), AFatura);
        q.executar();
        LerRegistroGuardado(q, ARegistro);
    } catch (const std::exception& e) {
        LogErro(kAreaBoleto, QStringLiteral("boleto da fatura nao lido no gerenciador"),
                QStringLiteral("fatura %1: %2").arg(AFatura).arg(DetalheDaExcecao(e)));
        ARegistro = {};
    }
}

// ALinha is the manager row's CODIGO, and zero or less means no row, so nothing is written. The
// method does not commit; the caller has to. A failure is logged and not passed on, since the PDF
// itself already exists.
void TdtmCBR::GravarPdfNoGerenciador(qint64 ALinha, const QString& APdf)
{
    if (ALinha <= 0)
        return;
    try {
        db::EmUmNivel(d->dados.Transacao(), [&] {
            db::Consulta u(d->dados.Transacao(),
                           QStringLiteral("update BOLETO_GERENCIADOR set PATH_PDF_BOLETO = :P where CODIGO = :L"));
            u.param(QStringLiteral("P"), APdf.left(500)).param(QStringLiteral("L"), ALinha);
            u.executar();
        });
    } catch (const std::exception& e) {
        LogErro(kAreaBoleto, QStringLiteral("PDF do boleto nao gravado no gerenciador"),
                QStringLiteral("linha %1: %2").arg(ALinha).arg(DetalheDaExcecao(e)));
    }
}

} // namespace kalvo
