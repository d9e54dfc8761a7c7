// Delivery of prepared boletos: printed or opened from the bank's PDF, e-mailed, and a second
// copy (or an invoice instalment's boleto) rebuilt from what the registration stored, each
// checked against the bank's barcode before it leaves.

#include "people/udtmCBRInterno.h"

#include "admin/email/uEmailSMTP.h"
#include "base/Excecoes.h"
#include "base/Programa.h"
#include "base/TextoBR.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "people/boleto/uPdfDoBoleto.h"
#include "people/boleto/uRegrasBoleto.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace kalvo {

// One set of hooks for the whole program, created on the first call. A hook may be unset, so it is
// tested before use.
TLigacoesCobranca& LigacoesCobranca()
{
    static TLigacoesCobranca l;
    return l;
}

// With no hook connected the notice is dropped, and the log is then the only trace.
void AvisoDaCobranca(const QString& titulo, const QString& texto, const QStringList& detalhes)
{
    if (LigacoesCobranca().MostrarAviso)
        LigacoesCobranca().MostrarAviso(titulo, texto, detalhes);
}

// Accepts two forms: an https address with a host, or an existing file inside the boleto folder. A
// relative path, a missing file or another scheme gives false.
bool PodeAbrirNoSistema(const QString& entrada, const QString& pastaDoBoleto)
{
    const QString e = entrada.trimmed();
    if (e.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        // Strict parsing rejects a malformed address where the tolerant mode would try to repair
        // it.
        const QUrl url(e, QUrl::StrictMode);
        return url.isValid() && !url.host().isEmpty();
    }
    // Only a plain absolute path: any scheme ("file:", "http:") is refused.
    if (e.contains(QLatin1String(":")) || !QDir::isAbsolutePath(e))
        return false;
    const QFileInfo arquivo(e);
    // The canonical path resolves links and "..", so a path cannot leave the folder by those
    // means. It is empty when the folder does not exist; without that test the prefix would be
    // just "/" and match any absolute path. The added slash keeps siblings out: "/x/Boleto2/a.pdf"
    // starts with "/x/Boleto" but not with "/x/Boleto/".
    const QString pasta = QFileInfo(pastaDoBoleto).canonicalFilePath();
    return arquivo.isFile() && !pasta.isEmpty() && arquivo.canonicalFilePath().startsWith(pasta + u'/');
}

void AbrirNoSistema(const QString& entrada)
{
    const QString e = entrada.trimmed();
    if (!PodeAbrirNoSistema(e, PastaDoPrograma() + QStringLiteral("Boleto"))) {
        LogAviso(kAreaBoleto, QStringLiteral("endereco do boleto nao aberto: fora do permitido"), e.left(200));
        return;
    }
    // After the check above, what is not https can only be a local path.
    const QUrl url = e.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ? QUrl(e) : QUrl::fromLocalFile(e);
    if (!LigacoesCobranca().Abrir || !LigacoesCobranca().Abrir(url))
        LogAviso(kAreaBoleto, QStringLiteral("boleto nao aberto no sistema"), e.left(200));
}

TKvMail& TdtmCBR::KvMail1() const
{
    return d->mail;
}

// Goes through the whole list before warning, so the operator gets one notice for barcodes that
// differ and one for boletos without a barcode from the bank. A single failure makes the result
// false and holds back the entire batch, as the callers deliver only on true. AAcao is the
// participle that completes the messages, such as "impresso".
bool TdtmCBR::ConferirBoletosAntesDeEntregar(TKvBoleto& ABoleto, const QString& AAcao)
{
    QStringList divergentes, semCodigo;
    QString divergencia;
    for (int i = 0; i < ABoleto.ListadeBoletos.Count(); ++i) {
        QString motivo;
        if (ConferirCodigoDeBarrasDoRegistro(ABoleto, i, motivo))
            continue;
        const QString numero = ABoleto.ListadeBoletos[i].NumeroDocumento;
        LogAviso(kAreaBoleto,
                 QStringLiteral("boleto registrado e nao ") + AAcao
                     + QStringLiteral(": o codigo de barras nao confere"),
                 numero + QStringLiteral(": ") + motivo);
        if (!CodigoDeBarrasDoRetorno(ABoleto, i).isEmpty()) {
            // Only the first mismatch is explained: if 12 and 15 differ, both numbers are named
            // but the detail shown is that of 12.
            if (divergentes.isEmpty())
                divergencia = DivergenciaDoCodigoDeBarras(ABoleto, i);
            divergentes << numero;
        } else
            semCodigo << numero;
    }
    const TKvTipoCobranca banco = ABoleto.Banco.TipoCobranca();
    if (!divergentes.isEmpty())
        AvisoDaCobranca(
            QStringLiteral("Boleto"),
            MensagemCodigoDeBarrasDivergente(banco, divergentes.join(QStringLiteral(", ")), AAcao, divergencia));
    if (!semCodigo.isEmpty())
        AvisoDaCobranca(QStringLiteral("Boleto"),
                        MensagemBancoSemCodigoDeBarras(banco, semCodigo.join(QStringLiteral(", ")), AAcao));
    return divergentes.isEmpty() && semCodigo.isEmpty();
}

// For a bank that supplies the PDF, its files or links are opened and the component's own printing
// is not used as a substitute, even when none came. For the others the barcode check decides
// whether anything is printed.
void TdtmCBR::ImprimirBoletos(TKvBoleto& ABoleto)
{
    if (BancoEntregaPdfDoBoleto(ABoleto.Banco.TipoCobranca())) {
        if (d->pdfsDoBanco.isEmpty()) {
            LogAviso(kAreaBoleto, QStringLiteral("sem PDF do banco para imprimir"),
                     QStringLiteral("%1 titulo(s)").arg(ABoleto.ListadeBoletos.Count()));
            AvisoDaCobranca(QStringLiteral("Boleto"),
                            QStringLiteral("O banco não devolveu o PDF do boleto. Abra a cobrança pelo painel do "
                                           "banco para imprimir ou enviar."));
            return;
        }
        for (const QString& pdf : d->pdfsDoBanco)
            AbrirNoSistema(pdf);
        return;
    }
    if (ConferirBoletosAntesDeEntregar(ABoleto, QStringLiteral("impresso")))
        ABoleto.Imprimir();
}

// The company's e-mail must be filled in even when the customer's address is given. Bank PDFs are
// assembled into the message here; for other banks the component sends it, after the barcode
// check.
void TdtmCBR::EnviarEmal(const QString& email, const QString& Cliente)
{
    const db::ConsultaDados& e = d->dados.qryEmpresa();
    const QString daEmpresa =
        e.ativo() && !e.vazio() ? e.campo(QStringLiteral("EMAIL")).comoTexto().trimmed() : QString();
    if (daEmpresa.isEmpty()) {
        // The operator asked to send: saying nothing would look like a sent e-mail.
        LogAviso(kAreaBoleto, QStringLiteral("boleto nao enviado por e-mail: empresa sem e-mail"), Cliente);
        AvisoDaCobranca(QStringLiteral("Boleto"),
                        QStringLiteral("O e-mail da empresa não está cadastrado: o boleto não foi enviado."));
        return;
    }
    const QStringList corpo{QStringLiteral("SEGUE EM ANEXO BOLETO DE COBRANÇA")};
    TKvMail& m = d->mail;
    m.Clear();
    m.ClearAttachments();
    ConfigurarKvMail(m);
    m.AddAddress((m.From.isEmpty() ? m.Username : m.From).toLower());
    m.FromName = Cliente;
    m.IsHTML = false;
    m.ReadingConfirmation = false;
    // With no customer address the boleto goes to the company itself.
    const QString para = (email.trimmed().isEmpty() ? daEmpresa : email.trimmed()).toLower();
    const QString assunto = QStringLiteral("Boleto -") + Cliente;

    if (BancoEntregaPdfDoBoleto(d->boleto.Banco.TipoCobranca())) {
        m.Clear();
        m.ClearAttachments();
        m.AddAddress(para);
        m.SetSubject(assunto);
        QStringList linhas = corpo;
        for (const QString& pdf : d->pdfsDoBanco) {
            // An entry may be a link instead of a file, because SegundaViaDoTitulo keeps the link
            // when the download fails. Such an entry goes into the body as a line of text.
            if (QFileInfo(pdf).isFile())
                m.AddAttachmentFile(pdf);
            else
                linhas << pdf;
        }
        m.SetBody(linhas.join(QStringLiteral("\r\n")), {});
        LogPasso(kAreaBoleto, QStringLiteral("enviando o PDF do banco por e-mail"),
                 QStringLiteral("%1 boleto(s)").arg(d->pdfsDoBanco.size()));
        m.Send();
        return;
    }
    if (ConferirBoletosAntesDeEntregar(d->boleto, QStringLiteral("enviado por e-mail")))
        d->boleto.EnviarPorEmail(m, para, assunto, corpo);
}

namespace {

QString Reais(Currency valor)
{
    return FormatarNumero(valor, 2);
}

} // namespace

// Needs the component already configured, since the bank decides the path. Either the title is
// rebuilt in d->boleto and compared with the stored registration, or a PDF or link is added to
// d->pdfsDoBanco; the issuing code tests both at its end. On false, AMotivo holds the reason the
// caller shows beside the title's document.
bool TdtmCBR::SegundaViaDoTitulo(qint64 ATitulo, const QString& AModulo, QString& AMotivo)
{
    AMotivo.clear();
    TLinhaCBR t;
    if (!LerTituloCREceber(ATitulo, t)) {
        AMotivo = QStringLiteral("o título não foi encontrado");
        return false;
    }
    const QString numero = t.Texto(QStringLiteral("NBOLETO"));
    const QString detalhe = QStringLiteral("titulo %1, boleto %2").arg(ATitulo).arg(numero);
    TRegistroGuardado r;
    RegistroGuardadoDoTitulo(ATitulo, numero, r);
    // A copy repeats what the bank registered, so a title whose amount or due date has changed
    // since then needs a new boleto. The title has a date without a time, so midnight is added to
    // compare it with the stored date and time.
    if (r.Existe
        && TituloMudouDepoisDoRegistro(r.Valor, ValorDoBoleto(ATitulo, t.Moeda(QStringLiteral("VALOR"))), r.Vencimento,
                                       QDateTime(t.Data(QStringLiteral("DTVENCIMENTO")), QTime(0, 0)))) {
        AMotivo = QStringLiteral("o título mudou depois do registro (o boleto registrado é de R$ %1, com vencimento "
                                 "em %2): use Boleto novo")
                      .arg(Reais(r.Valor), r.Vencimento.date().toString(QStringLiteral("dd/MM/yyyy")));
        LogAviso(AModulo, QStringLiteral("2a via recusada: o titulo mudou depois do registro"), detalhe);
        return false;
    }
    TKvBoleto& b = d->boleto;
    const TKvTipoCobranca banco = b.Banco.TipoCobranca();
    const QString versao = b.Configuracoes.WebService.VersaoDF;
    if (!BancoEntregaPdfDoBoleto(banco)) {
        MontarTituloCREceber(b, t);
        const int i = b.ListadeBoletos.Count() - 1;
        QString motivo;
        bool ok;
        if (r.Existe)
            ok = ConferirRegistroGuardado(b, i, r.NossoNumero, motivo, PixCopiaEColaNoJson(banco, versao, r.Json),
                                          r.Linha);
        else {
            // With no stored row there is nothing to compare, so BoletoComDadosDoBanco alone
            // decides, and a true from it refuses the copy.
            ok = !BoletoComDadosDoBanco(banco, true, versao, b.ListadeBoletos[i].Carteira);
            motivo = QStringLiteral("sem linha no gerenciador");
        }
        if (ok) {
            LogInfo(AModulo, QStringLiteral("2a via do boleto: impressao conferida"), detalhe);
            return true;
        }
        // The message is built before the title is deleted because it reads the title at index i.
        AMotivo = MensagemSegundaViaNaoConfere(r.Existe, !LinhaParaCodigoDeBarras(r.Linha).isEmpty(),
                                               DivergenciaDoCodigoDeBarras(b, i));
        // The refused title must not be delivered with those that passed. Its answer goes too, so
        // that later titles still share an index with their own answers; the size test covers a
        // shorter answer list.
        b.ListadeBoletos.Delete(i);
        if (i < int(b.ListaRetornoWeb.size()))
            b.ListaRetornoWeb.erase(b.ListaRetornoWeb.begin() + i);
        LogAviso(AModulo, QStringLiteral("2a via recusada: o boleto nao confere com o registrado"),
                 detalhe + QStringLiteral(": ") + motivo);
        return false;
    }
    // The path may outlive the file, so the file itself is checked; if it is gone, the stored link
    // is tried.
    if (r.Existe && !r.Pdf.isEmpty() && QFileInfo(r.Pdf).isFile()) {
        d->pdfsDoBanco << r.Pdf;
        LogInfo(AModulo, QStringLiteral("2a via do boleto: o PDF guardado"), detalhe);
        return true;
    }
    const QString link = r.Existe ? UrlDoPdfNoJson(banco, r.Json) : QString();
    if (link.isEmpty()) {
        AMotivo =
            QStringLiteral("o registro não guardou o PDF nem o link do boleto: abra a cobrança pelo painel do banco");
        LogAviso(AModulo, QStringLiteral("2a via recusada: sem PDF e sem link guardados"), detalhe);
        return false;
    }
    LogPasso(AModulo, QStringLiteral("2a via do boleto: baixando o PDF do banco de novo"), detalhe);
    const QString arquivo = ArquivoDoPdfDoBanco(
        numero, QStringLiteral("2via_") + QDate::currentDate().toString(QStringLiteral("ddMMyyyy")));
    try {
        BaixarPdfDoBoleto(link, arquivo, TKvTemposPdf{.arquivoCA = b.Configuracoes.WebService.ArquivoCA});
        d->pdfsDoBanco << arquivo;
        // With the path recorded, the next second copy finds the file and needs no download.
        GravarPdfNoGerenciador(r.Codigo, arquivo);
        d->dados.ComitarConexao();
    } catch (const std::exception& e) {
        // If the download fails the link takes the file's place and the result is still true:
        // printing opens it and the e-mail carries it as text.
        LogErro(AModulo, QStringLiteral("2a via: PDF do banco nao baixado"),
                detalhe + QStringLiteral(": ") + DetalheDaExcecao(e));
        d->pdfsDoBanco << link;
    }
    return true;
}

// The result tells whether a registration is already stored, not whether it could be resumed.
// False leaves the instalment free to be registered; true means it must not be registered again,
// and then a filled AMsg says why the boleto cannot be delivered. The instalment's title is
// expected at index 0.
bool TdtmCBR::RetomarBoletoDaFatura(TKvBoleto& ABoleto, qint64 AFatura, QString& AMsg)
{
    AMsg.clear();
    TRegistroGuardado r;
    RegistroGuardadoDaFatura(AFatura, r);
    if (!r.Existe)
        return false;
    if (ABoleto.ListadeBoletos.Count() == 0) {
        // Still true although no boleto can be shown: returning false would lead to a second
        // registration at the bank.
        AMsg = QStringLiteral(
            "Não foi possível montar o boleto da parcela para retomar o registro que já existe no banco.");
        return true;
    }
    TKvTitulo& t = ABoleto.ListadeBoletos[0];
    LogPasso(QStringLiteral("NFe"), QStringLiteral("boleto da fatura ja registrado: retomando sem registrar de novo"),
             QStringLiteral("fatura %1, documento %2").arg(AFatura).arg(t.NumeroDocumento));
    if (TituloMudouDepoisDoRegistro(r.Valor, t.ValorDocumento, r.Vencimento, QDateTime(t.Vencimento, QTime(0, 0)))) {
        AMsg = QStringLiteral("A parcela mudou depois de o boleto ser registrado no banco (o boleto registrado é de "
                              "R$ %1, com vencimento em %2).\n\nPara emitir outro, apague a parcela ou gere as "
                              "parcelas de novo: o sistema baixa o boleto anterior no banco.")
                   .arg(Reais(r.Valor), r.Vencimento.date().toString(QStringLiteral("dd/MM/yyyy")));
        LogAviso(QStringLiteral("NFe"),
                 QStringLiteral("boleto da fatura nao retomado: a parcela mudou depois do registro"),
                 QStringLiteral("fatura %1").arg(AFatura));
        return true;
    }
    const TKvTipoCobranca banco = ABoleto.Banco.TipoCobranca();
    if (BancoEntregaPdfDoBoleto(banco)) {
        if (ABoleto.ListaRetornoWeb.empty())
            ABoleto.ListaRetornoWeb.resize(1);
        TKvRetornoWeb& w = ABoleto.ListaRetornoWeb[0];
        // The stored registration is laid out like a fresh successful answer, so code that reads
        // the first answer finds the link in its usual place.
        w.HTTPResultCode = 200;
        w.IDBoleto.URLPDF = UrlDoPdfNoJson(banco, r.Json);
        if (w.IDBoleto.URLPDF.isEmpty()) {
            AMsg = QStringLiteral(
                "O registro do boleto desta parcela não guardou o link do PDF. Abra a cobrança pelo painel do banco.");
            LogAviso(QStringLiteral("NFe"), QStringLiteral("boleto da fatura nao retomado: sem o link do PDF"),
                     QStringLiteral("fatura %1").arg(AFatura));
        }
        return true;
    }
    QString motivo;
    if (!ConferirRegistroGuardado(ABoleto, 0, r.NossoNumero, motivo,
                                  PixCopiaEColaNoJson(banco, ABoleto.Configuracoes.WebService.VersaoDF, r.Json),
                                  r.Linha)) {
        // A stored line that yields a barcode means the two differ; without one the bank supplied
        // nothing to compare with, and the message says that instead.
        AMsg = !LinhaParaCodigoDeBarras(r.Linha).isEmpty()
                   ? MensagemCodigoDeBarrasDivergente(banco, t.NumeroDocumento, QStringLiteral("gerado"),
                                                      DivergenciaDoCodigoDeBarras(ABoleto, 0))
                   : MensagemBancoSemCodigoDeBarras(banco, t.NumeroDocumento, QStringLiteral("gerado"));
        LogAviso(QStringLiteral("NFe"), QStringLiteral("boleto da fatura nao retomado: nao confere com o registrado"),
                 QStringLiteral("fatura %1: %2").arg(AFatura).arg(motivo));
    }
    return true;
}

// Without a stored registration there is no row to hold the path, and nothing is written. This
// method makes no commit of its own.
void TdtmCBR::GravarPdfDoBoletoDaFatura(qint64 AFatura, const QString& APdf)
{
    TRegistroGuardado r;
    RegistroGuardadoDaFatura(AFatura, r);
    if (r.Existe)
        GravarPdfNoGerenciador(r.Codigo, APdf);
}

} // namespace kalvo
