/*
 * Decides whether a sale may get another fiscal document. Rows of four tables are read into one
 * flat list, and rule functions that touch no database scan it and return a refusal text, empty
 * when the document may go on. The plain wrappers read and judge without a lock; the "SobTrava"
 * ones lock the sale's row first, in the caller's transaction, so they belong right before the
 * document becomes binding. Settling the sale's unanswered NF-e comes before that last check,
 * because the check refuses a note while another one is still unanswered.
 */
#include "fiscal/uDocumentoFiscalDaVenda.h"

#include "fiscal/uNumeroPendenteNFe.h"
#include "log/uLogOperacao.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ErroBanco.h"

namespace kalvo {

namespace {

const QString kFiscal = QStringLiteral("Fiscal");

// Decodes the literal as UTF-8, which the accented operator texts depend on: this source has to
// stay UTF-8.
QString T(const char* s)
{
    return QString::fromUtf8(s);
}

const QString kUmSo = T("\r\n\r\nUma venda tem um só documento fiscal: ");

// Appends to `saida`, so successive calls build one list. The select must deliver code, number,
// situation and key in that order, then two columns whose meaning depends on `tipo`.
void Ler(db::Transacao& tr, const QString& sql, qint64 venda, TDocumentoDaVenda::TTipo tipo,
         std::vector<TDocumentoDaVenda>& saida)
{
    db::Consulta q(tr, sql);
    q.param(T("V"), venda);
    q.executar();
    for (; !q.eof(); q.proximo()) {
        TDocumentoDaVenda d;
        d.Tipo = tipo;
        d.Nota = q.campo(0).comoInteiro();
        d.Numero = int(q.campo(1).comoInteiro());
        d.Situacao = q.campo(2).comoTexto().trimmed();
        d.Chave = q.campo(3).comoTexto().trimmed();
        // Column 4 is the unanswered-send mark for an NF-e, where being filled is enough, and the
        // contingency flag for an NFC-e, where the value must be "S". Testing the type first keeps
        // one from being read as the other.
        d.SemResposta = tipo == TDocumentoDaVenda::tdNFe && !q.campo(4).nulo();
        d.Contingencia = tipo == TDocumentoDaVenda::tdNFCe && q.campo(4).comoTexto().trimmed() == QLatin1String("S");
        d.SessaoSAT = tipo == TDocumentoDaVenda::tdNFCe && !q.campo(5).nulo();
        saida.push_back(d);
    }
}

// The queries for pending numbers already filter on these two situations; the test keeps the rules
// right for a list built in another way.
bool Pendente(const TDocumentoDaVenda& d)
{
    return d.Situacao == QLatin1String("P") || d.Situacao == QLatin1String("X");
}

// Both codes count as open when refusing, but NFeAbertaSemEnvio accepts "1" alone as a note that
// can be emptied.
bool NFeAberta(const TDocumentoDaVenda& d)
{
    return d.Situacao == QLatin1String("1") || d.Situacao == QLatin1String("4");
}

// An NFC-e that is or will be authorised: authorised, or signed (issued offline or sent).
QString NFCeQueVale(const TDocumentoDaVenda& d)
{
    if (d.Situacao == QLatin1String("T"))
        return T("A NFC-e %1 desta venda já foi autorizada.").arg(d.Numero);
    // "O" by itself does not block. With no contingency flag and an empty key the sale stays free;
    // with the flag, or with a full 44-character access key, the document may reach SEFAZ and has
    // to count.
    if (d.Situacao == QLatin1String("O") && (d.Contingencia || d.Chave.size() == 44))
        return T("A NFC-e %1 desta venda foi emitida em contingência e vai à Sefaz para ser autorizada.")
            .arg(d.Numero);
    return {};
}

// A CF-e handed to the SAT whose answer never came: the device may have issued it and sent it on.
bool CFeSemResposta(const TDocumentoDaVenda& d)
{
    // All three conditions are needed: a session without a key means the answer is unknown. Once
    // the 44-character key is stored, an "O" row is caught by NFCeQueVale instead.
    return d.SessaoSAT && d.Chave.isEmpty() && d.Situacao != QLatin1String("T");
}

// NF-e codes differ from those of the NFC-e: authorised is "2" here and "T" there, so the two
// functions cannot be swapped.
QString NFeQueVale(const TDocumentoDaVenda& d)
{
    if (d.Situacao == QLatin1String("2"))
        return T("A NF-e %1 desta venda já foi autorizada.").arg(d.Numero);
    if (d.Situacao == QLatin1String("7"))
        return T("A NF-e %1 desta venda foi emitida em contingência e vai à Sefaz para ser autorizada.")
            .arg(d.Numero);
    return {};
}

QString NumeroPendente(const TDocumentoDaVenda& d, const char* modelo)
{
    return T("O número %1 de uma %2 desta venda foi enviado à Sefaz sem resposta e ainda não foi regularizado: ele "
             "pode ter sido autorizado.")
        .arg(d.Numero)
        .arg(QLatin1String(modelo));
}

} // namespace

std::vector<TDocumentoDaVenda> DocumentosFiscaisDaVenda(db::Transacao& tr, qint64 venda)
{
    std::vector<TDocumentoDaVenda> docs;
    // Without a sale the list is empty, which both rules read as no refusal.
    if (venda <= 0)
        return docs;
    // The order of the four reads matters for the message: the rules stop at the first document
    // that refuses, so issued documents are reported before pending numbers.
    Ler(tr, T("select CODIGO, NUMERO, SITUACAO, CHAVE, FLAG_CONTINGENCIA, SAT_SESSAO from NFCE_MASTER "
              "where FK_VENDA = :V"),
        venda,
        TDocumentoDaVenda::tdNFCe, docs);
    Ler(tr, T("select CODIGO, NUMERO, SITUACAO, CHAVE, ENVIO_SEM_RESPOSTA, null from NFE_MASTER where FKVENDA = :V"),
        venda,
        TDocumentoDaVenda::tdNFe, docs);
    Ler(tr, T("select FK_NFCE_MASTER, NUMERO, SITUACAO, CHAVE, null, null from NFCE_NUMERO_PENDENTE where FK_VENDA = :V "
              "and SITUACAO in ('P', 'X')"),
        venda, TDocumentoDaVenda::tdNumeroNFCe, docs);
    // The sale is found by joining the note. Column 0 is the note's code, which lets RecusaDaNFe
    // tell a number of the note being sent from one of another note.
    Ler(tr, T("select p.FK_NFE_MASTER, p.NUMERO, p.SITUACAO, p.CHAVE, null, null from NFE_NUMERO_PENDENTE p join NFE_MASTER n "
              "on n.CODIGO = p.FK_NFE_MASTER where n.FKVENDA = :V and p.SITUACAO in ('P', 'X')"),
        venda, TDocumentoDaVenda::tdNumeroNFe, docs);
    return docs;
}

// Returns at the first NF-e or pending NF-e number that blocks; NFC-e rows in the list are passed
// over. A cancelled ("3") or voided ("5") NF-e matches no test, so it leaves the sale free.
QString RecusaDaNFCe(const std::vector<TDocumentoDaVenda>& documentos)
{
    const QString saida = kUmSo + T("emita a NF-e desta venda pelo F7.");
    for (const TDocumentoDaVenda& d : documentos) {
        if (d.Tipo == TDocumentoDaVenda::tdNFe) {
            if (const QString vale = NFeQueVale(d); !vale.isEmpty())
                return vale + kUmSo + T("a NFC-e não é emitida.");
            // Must come before the plain open test, which is also true for an unanswered note. In
            // the other order the operator would be told to delete a note that SEFAZ may have
            // authorised.
            if (NFeAberta(d) && d.SemResposta)
                return T("A NF-e %1 desta venda foi enviada à Sefaz e ficou sem resposta: ela pode ter sido "
                         "autorizada.")
                           .arg(d.Numero)
                       + saida + T(" O número %1 é conferido na Sefaz antes de a nota nova sair.").arg(d.Numero);
            if (NFeAberta(d))
                return T("A NF-e %1 desta venda está aberta e não foi transmitida.").arg(d.Numero) + kUmSo
                       + T("para emitir a NFC-e, abra a NF-e, exclua os itens dela e feche a tela: a nota vazia é "
                           "excluída e a venda fica livre. Ou emita a NF-e desta venda pelo F7.");
        } else if (d.Tipo == TDocumentoDaVenda::tdNumeroNFe && Pendente(d)) {
            // "P" tells the operator to try again later, since SEFAZ is still being asked; "X"
            // needs a person, so waiting would not help.
            return NumeroPendente(d, "NF-e") + kUmSo + T("a NFC-e não é emitida enquanto isso.")
                   + (d.Situacao == QLatin1String("X") ? T(" O motivo está no NFe.log de hoje, procure o contador.")
                                                       : T(" A Sefaz é consultada sozinha; tente de novo em alguns "
                                                           "minutos."));
        }
    }
    return {};
}

qint64 NFeAbertaSemEnvio(const std::vector<TDocumentoDaVenda>& documentos)
{
    qint64 aberta = 0;
    for (const TDocumentoDaVenda& d : documentos) {
        // The `!aberta` test makes a second open note fall into the branch below. With notes 10
        // and 11 both at "1", the first sets `aberta` to 10 and the second returns 0: a code comes
        // back when exactly one such note exists.
        if (d.Tipo == TDocumentoDaVenda::tdNFe && d.Situacao == QLatin1String("1") && !d.SemResposta && !aberta)
            aberta = d.Nota;
        // Anything that may stand at SEFAZ keeps the note: it is settled there first.
        else if (!NFeQueVale(d).isEmpty() || (d.Tipo == TDocumentoDaVenda::tdNFe && NFeAberta(d))
                 || (d.Tipo == TDocumentoDaVenda::tdNumeroNFe && Pendente(d)))
            return 0;
    }
    return aberta;
}

// With note 10 open and unanswered, `nota` 0 gives no refusal, so a new note can be made, while
// `nota` 12 is refused until 10 is settled. NFC-e documents block in both cases.
QString RecusaDaNFe(const std::vector<TDocumentoDaVenda>& documentos, qint64 nota)
{
    const QString naoSai = kUmSo + T("a NF-e não é emitida.");
    for (const TDocumentoDaVenda& d : documentos) {
        switch (d.Tipo) {
        case TDocumentoDaVenda::tdNFCe:
            if (const QString vale = NFCeQueVale(d); !vale.isEmpty())
                return vale + naoSai;
            if (CFeSemResposta(d))
                return T("O CF-e %1 desta venda foi enviado ao SAT e a resposta não chegou: ele pode ter sido "
                         "autorizado.")
                           .arg(d.Numero)
                       + naoSai
                       + T(" Conclua a venda pelo F4: o sistema pergunta primeiro ao SAT se emitiu o cupom.");
            break;
        case TDocumentoDaVenda::tdNumeroNFCe:
            if (Pendente(d))
                return NumeroPendente(d, "NFC-e") + naoSai;
            break;
        case TDocumentoDaVenda::tdNFe:
            // The note being sent must not be refused because of its own state, for example when
            // it is itself in contingency ("7").
            if (d.Nota == nota)
                break;
            if (const QString vale = NFeQueVale(d); !vale.isEmpty())
                return vale + naoSai;
            // A new note may be made; it is sent once the number of this one is settled.
            if (nota > 0 && NFeAberta(d) && d.SemResposta)
                return T("A NF-e %1 desta venda foi enviada à Sefaz sem resposta, e a Sefaz ainda não disse se a "
                         "autorizou.")
                           .arg(d.Numero)
                       + kUmSo + T("esta NF-e só sai quando a %1 estiver regularizada. Tente de novo em alguns minutos.")
                                     .arg(d.Numero);
            break;
        case TDocumentoDaVenda::tdNumeroNFe:
            // A pending number of the very note being sent does not stop it; one of another note
            // does, with wording for "P" or "X".
            if (nota > 0 && d.Nota != nota && Pendente(d))
                return NumeroPendente(d, "NF-e") + kUmSo
                       + (d.Situacao == QLatin1String("X")
                              ? T("esta NF-e não sai; o motivo está no NFe.log de hoje, procure o contador.")
                              : T("esta NF-e só sai quando ele estiver regularizado. Tente de novo em alguns minutos."));
            break;
        }
    }
    return {};
}

// An early answer for the operator. No lock is taken, so another terminal may still change the
// sale afterwards; the locked check repeats the rule.
QString RecusaDaNFCeDaVenda(db::Transacao& tr, qint64 venda)
{
    const QString recusa = RecusaDaNFCe(DocumentosFiscaisDaVenda(tr, venda));
    if (!recusa.isEmpty())
        LogAviso(kFiscal, T("NFC-e recusada: a venda tem NF-e"), T("venda %1 | %2").arg(venda).arg(recusa));
    return recusa;
}

QString RecusaDaNFeDaVenda(db::Transacao& tr, qint64 venda)
{
    // Zero stands for a note that does not exist yet, so other unanswered notes do not refuse at
    // this point.
    const QString recusa = RecusaDaNFe(DocumentosFiscaisDaVenda(tr, venda), 0);
    if (!recusa.isEmpty())
        LogAviso(kFiscal, T("NF-e recusada: a venda tem outro documento fiscal"),
                 T("venda %1 | %2").arg(venda).arg(recusa));
    return recusa;
}

namespace {

std::vector<TDocumentoDaVenda> DocumentosSobTrava(db::Transacao& tr, qint64 venda)
{
    // Waiting for the other unit may end in an update conflict once it commits: the row is
    // free then, and the second try takes it and reads what that unit wrote.
    for (int vez = 1;; ++vez) {
        try {
            // The lock lasts until the caller's transaction ends, so committing between this check
            // and writing the key would reopen the race.
            db::Consulta q(tr, T("select CODIGO from VENDAS_MASTER where CODIGO = :V with lock"));
            q.param(T("V"), venda);
            q.executar();
            break;
        } catch (const db::ErroBanco& e) {
            // One retry, and for a locked row alone: the first such error loops again, the second
            // one or a different error reaches the caller unchanged.
            if (vez >= 2 || !e.eh(db::TipoErroBanco::RegistroTravado))
                throw;
        }
    }
    // Read after the lock is held. Reading earlier could miss a document committed while this
    // terminal was waiting.
    return DocumentosFiscaisDaVenda(tr, venda);
}

} // namespace

QString RecusaDaNFCeSobTrava(db::Transacao& tr, qint64 venda)
{
    if (venda <= 0)
        return {};
    const QString recusa = RecusaDaNFCe(DocumentosSobTrava(tr, venda));
    if (!recusa.isEmpty())
        LogAviso(kFiscal, T("NFC-e barrada na hora de sair: a venda tem outro documento fiscal"),
                 T("venda %1 | %2").arg(venda).arg(recusa));
    return recusa;
}

QString RecusaDaNFeSobTrava(db::Transacao& tr, qint64 venda, qint64 nota)
{
    if (venda <= 0)
        return {};
    const QString recusa = RecusaDaNFe(DocumentosSobTrava(tr, venda), nota);
    if (!recusa.isEmpty())
        LogAviso(kFiscal, T("NF-e barrada na hora de sair: a venda tem outro documento fiscal"),
                 T("venda %1 | nota %2 | %3").arg(venda).arg(nota).arg(recusa));
    return recusa;
}

// Works in three steps: list the sale's other unanswered notes, register the numbers that have no
// pending record yet, then have them resolved.
QString ResolverNFeSemRespostaDaVenda(db::Transacao& tr, nfe::TKvNFe& kv, const QString& cnpjEmitente, qint64 venda,
                                      qint64 nota, const std::function<QDateTime()>& agora)
{
    if (venda <= 0)
        return {};
    // Inside a caller's transaction everything is a level of it; otherwise each step commits.
    const bool propria = !tr.ativa();
    // Ends a transaction left open by a read, but never one that belongs to the caller: committing
    // that would split its unit of work.
    const auto encerrarLeitura = [&] {
        if (propria && tr.ativa())
            tr.commit();
    };
    const int numeroDaNota = int(db::LerValor(tr, T("select NUMERO from NFE_MASTER where CODIGO = :C"),
                                              [&](db::Consulta& q) { q.param(T("C"), nota); })
                                     .comoInteiro());
    // Rows are filled by position, so the order of these fields must match the initialiser below,
    // which takes query column 3 (number) before column 2 (series).
    struct TAnterior {
        qint64 Codigo = 0;
        int Empresa = 0, Numero = 0;
        QString Serie, Chave, Xml;
    };
    std::vector<TAnterior> anteriores;
    {
        // REGISTRADA counts pending records with the same key, so calling this again for the same
        // sale does not register a number twice.
        db::Consulta q(tr, T("select n.CODIGO, n.FKEMPRESA, n.SERIE, n.NUMERO, n.CHAVE, n.XML, (select count(*) from "
                             "NFE_NUMERO_PENDENTE p where p.CHAVE = n.CHAVE) as REGISTRADA from NFE_MASTER n where "
                             "n.FKVENDA = :V and n.CODIGO <> :N and n.SITUACAO in ('1', '4') and n.ENVIO_SEM_RESPOSTA "
                             "is not null"));
        q.param(T("V"), venda).param(T("N"), nota);
        q.executar();
        std::vector<bool> registradas;
        for (; !q.eof(); q.proximo()) {
            anteriores.push_back({q.campo(0).comoInteiro(), int(q.campo(1).comoInteiro()), int(q.campo(3).comoInteiro()),
                                  q.campo(2).comoTexto().trimmed(), q.campo(4).comoTexto().trimmed(),
                                  q.campo(5).comoTexto()});
            registradas.push_back(q.campo(6).comoInteiro() > 0);
        }
        encerrarLeitura();
        // Registration waits until all rows are in memory and the read is closed. `registradas`
        // runs parallel to `anteriores`, index by index.
        for (size_t i = 0; i < anteriores.size(); ++i)
            if (const TAnterior& a = anteriores[i]; !registradas[i])
                TNumeroPendenteNFe::RegistrarSubstituida(tr, a.Codigo, a.Empresa, a.Serie, a.Numero, a.Chave, a.Xml,
                                                         numeroDaNota);
    }
    if (anteriores.empty())
        return {};
    // Includes notes registered on an earlier call, since those may still be waiting for an
    // answer.
    std::vector<qint64> notas;
    for (const TAnterior& a : anteriores)
        notas.push_back(a.Codigo);
    QString resumo;
    TNumeroPendenteNFe::Resolver(tr, &kv, cnpjEmitente, resumo, agora, notas);
    encerrarLeitura();
    return resumo;
}

} // namespace kalvo
