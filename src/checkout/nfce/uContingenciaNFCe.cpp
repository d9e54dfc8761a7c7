/*
 * Issues the NFC-e of a sale offline when SEFAZ cannot be reached. After a network failure the
 * note is moved to a new number while the data of the one already sent is registered; then the
 * note is built, validated, signed and stored, the sale is closed and the receipt delivered. The
 * order matters: the signed XML is committed before the sale closes and before anything prints, so
 * no receipt goes out for a note that was not kept. Messages, progress, drawer and printing go
 * through callbacks supplied by the caller.
 */
#include "checkout/nfce/uContingenciaNFCe.h"

#include "base/Excecoes.h"
#include "checkout/nfce/uGeraNFCe.h"
#include "checkout/nfce/uNumeroPendenteNFCe.h"
#include "checkout/nfce/uPreparaNFCe.h"
#include "checkout/uFechaVenda.h"
#include "data/module/uDados.h"
#include "dfe/codes/KvDFeChaveAcesso.h"
#include "fiscal/rules/uRegrasCFOPNFCe.h"
#include "fiscal/uDocumentoFiscalDaVenda.h"
#include "log/uLogOperacao.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeNotasFiscais.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTime>
#include <vector>

namespace kalvo {

namespace {

const QString kFiscal = QStringLiteral("Fiscal");
// Reads the literal as UTF-8, so accents in progress texts such as "Entrando em contingência" come
// out right.
QString T(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace

TContingenciaNFCe::TContingenciaNFCe(TFechaVenda& fechamento, qint64 venda, nfe::TKvNFe& kv,
                                     TChamadasDaContingencia chamadas)
    : fv_(fechamento), venda_(venda), kv_(kv), ch_(std::move(chamadas))
{
}

// A callback that was not supplied drops the message without an error.
void TContingenciaNFCe::Mostrar(const std::function<void(const QString&, const QString&)>& f,
                                const QString& titulo, const QString& texto) const
{
    if (f)
        f(titulo, texto);
}

// A sale can have more than one note row; the highest CODIGO, the newest, is the one used.
qint64 TContingenciaNFCe::Registro() const
{
    return db::LerValor(Dados->Transacao(),
                        T("select first 1 CODIGO from NFCE_MASTER where FK_VENDA = :V order by CODIGO desc"),
                        [&](db::Consulta& q) { q.param(T("V"), venda_); })
        .comoInteiro();
}

// The CFOP check comes first and the business rules run only when it passes, so `mensagens` holds
// the text of the check that failed. A failure of the rules is not final: it still passes when the
// 725 filter accepts what is left.
bool TContingenciaNFCe::ValidarNFCe()
{
    QElapsedTimer relogio;
    relogio.start();
    // The pointers refer to notes held by `kv_`, so its list must not change while they are in
    // use.
    std::vector<const nfe::TNFe*> notas;
    for (int i = 0; i < kv_.NotasFiscais().Count(); ++i)
        notas.push_back(&kv_.NotasFiscais().Items(i).NFe());
    QString mensagens;
    bool ok = ValidarCFOPsNFCe(notas, mensagens);
    if (ok) {
        ok = kv_.NotasFiscais().ValidarRegrasdeNegocios(mensagens);
        if (!ok) {
            // The engine heads its rule lines with the note's number; the filter reads rule
            // lines only, so a note failing on admitted 725 items alone would never pass.
            QStringList linhas = mensagens.split(QLatin1Char('\n'));
            linhas.removeIf([](const QString& l) {
                return l.trimmed().startsWith(QStringLiteral("Erro(s) nas Regras de negócios da NF-e:"));
            });
            // The filter works on this copy. `mensagens` keeps the engine's full text, headings
            // included, for the dialog in case the note is still refused.
            QString regras = linhas.join(QLatin1Char('\n'));
            ok = FiltrarRejeicao725Tolerada(notas, regras);
            if (ok)
                mensagens.clear();
        }
    }
    if (ok)
        return true;
    // The time spent is shown down to the millisecond: 1500 ms gives "00:00:01:500".
    Mostrar(ch_.MostrarErro, QStringLiteral("Falha"),
            QStringLiteral("Erros encontrados\r") + mensagens + QStringLiteral("\r") + QStringLiteral("\r\n")
                + QStringLiteral("\r") + QStringLiteral("Tempo: ")
                + QTime(0, 0).addMSecs(int(relogio.elapsed())).toString(QStringLiteral("hh:mm:ss:zzz")));
    return false;
}

// Signs the note, then stores it and its log row in one transaction. A failure rolls both back, is
// logged and gives false, which makes EmitirEmContingencia stop before closing the sale.
bool TContingenciaNFCe::GravarContingencia()
{
    const qint64 registro = Registro();
    db::Transacao& tr = Dados->Transacao();
    try {
        kv_.NotasFiscais().Assinar();
        nfe::NotaFiscal& nota = kv_.NotasFiscais().Items(0);
        const QString xml = nota.XMLAssinado();
        const QString chave = nota.NumID().left(44);
        // Without a signature or the full 44-character access key the XML could not be sent later,
        // so the note is refused before its row is touched.
        if (!xml.contains(QLatin1String("<Signature")) || chave.size() != 44)
            throw Exception(QStringLiteral("a nota em contingência não foi assinada (chave ") + QLatin1Char('"') + chave
                            + QLatin1Char('"') + QLatin1Char(')'));
        // Asked in the same transaction as the update and right before it; a non-empty answer is
        // the reason for the refusal and becomes the error.
        if (const QString recusa = RecusaDaNFCeSobTrava(tr, venda_); !recusa.isEmpty())
            throw Exception(recusa);
        db::Consulta u(tr, T("UPDATE NFCE_MASTER SET CHAVE = :CH, XML = :X, FLAG_CONTINGENCIA = 'S', DH_CONTINGENCIA = "
                             ":DH, X_JUST = :J WHERE CODIGO = :C"));
        u.param(T("CH"), chave)
            .param(T("X"), xml)
            .param(T("DH"), nota.NFe().Ide.dhCont)
            .param(T("J"), nota.NFe().Ide.xJust.left(256))
            .param(T("C"), registro);
        u.executar();
        // An update that matches no row raises no error by itself. Without this test the log row
        // would be committed for a note that was never stored.
        if (u.linhasAfetadas() != 1)
            throw Exception(QStringLiteral("a NFC-e %1 não foi encontrada para gravar a contingência").arg(registro));
        db::Consulta l(tr, T("insert into LOG_NFCE (CODIGO, DATAHORA, FK_NFCE_MASTER, FK_VENDA, CHAVE, EVENTO, "
                             "TIPO_EMISSAO, MENSAGEM, ID_TERMINAL) values (GEN_ID(GEN_LOG_NFCE, 1), CURRENT_TIMESTAMP, "
                             ":M, :V, :CH, 'CONTINGENCIA', 'CT', :MSG, :TER)"));
        l.param(T("M"), registro)
            .param(T("V"), venda_)
            .param(T("CH"), chave)
            .param(T("MSG"), QStringLiteral("NFCe emitida em contingencia off-line (tpEmis=9, Sefaz indisponivel no "
                                            "F4). XML assinado gravado, aguardando retransmissao."))
            .param(T("TER"), TDados::Getcomputer().left(60));
        l.executar();
        // Makes the note and its log row permanent together; the caller closes the sale only after
        // this.
        Dados->ComitarConexao();
        LogInfo(kFiscal, QStringLiteral("NFC-e em contingencia gravada"),
                QStringLiteral("venda %1 | nota %2 | chave %3").arg(venda_).arg(registro).arg(chave));
        return true;
    } catch (const std::exception& e) {
        tr.rollback();
        LogErro(kFiscal, QStringLiteral("nao gravou a NFC-e em contingencia"), MensagemDaExcecao(e));
        return false;
    }
}

void TContingenciaNFCe::EmitirEmContingencia(const QString& modo)
{
    // Leaves before `saida` exists, so a terminal that is not the cashier's neither commits nor
    // touches the button.
    if (!Dados->TerminalCaixa)
        return;
    LogAviso(kFiscal, QStringLiteral("NFC-e entrando em contingencia"),
             QStringLiteral("venda %1 | tela %2").arg(venda_).arg(modo));
    // Every way out leaves the transaction committed and the button usable again.
    struct Saida {
        const TChamadasDaContingencia& ch;
        // Runs on each return below and also when an exception passes through. An exception
        // leaving a destructor would end the program, so a failed commit is only logged and the
        // button is still enabled afterwards.
        ~Saida()
        {
            try {
                Dados->ComitarConexao();
            } catch (const std::exception& e) {
                LogErro(kFiscal, QStringLiteral("commit ao fim da contingencia falhou"), MensagemDaExcecao(e));
            }
            if (ch.HabilitarTransmitir)
                ch.HabilitarTransmitir(true);
        }
    } saida{ch_};
    const auto progresso = [&](const char* texto, int porcento) {
        if (ch_.MostrarProgresso)
            ch_.MostrarProgresso(T(texto), porcento);
    };
    // Thrown with `saida` already in place, so an unknown mode also gives the button back.
    if (modo != QLatin1String("C"))
        throw Exception(QStringLiteral("Modo de contingência \"%1\" não disponível neste caixa.").arg(modo));

    progresso("Entrando em contingência", 10);
    // Without this callback the stock counts as sufficient; only an explicit false stops the
    // emission.
    if (ch_.EstoqueFiscalConfere && !ch_.EstoqueFiscalConfere()) {
        Mostrar(ch_.MostrarAviso, QStringLiteral("Atenção"), QStringLiteral("Existem produtos sem estoque fiscal!"));
        return;
    }
    // The note's row is read back after its preparation, so the tests below look at what was
    // stored: its item count, its total and its number.
    const qint64 registro = PrepararNFCe(venda_);
    db::Consulta r(Dados->Transacao(),
                   T("select (select count(*) from NFCE_DETALHE where FKVENDA = m.CODIGO), m.TOTAL, m.NUMERO "
                     "from NFCE_MASTER m where m.CODIGO = :C"));
    r.param(T("C"), registro);
    r.executar();
    if (r.vazia() || r.campo(0).comoInteiro() == 0) {
        Mostrar(ch_.MostrarInfo, QStringLiteral("Nada encontrado"),
                QStringLiteral("Não Existe Produto Cadastrado Para Venda!\rVá na tela cadastro de produtos\r e marque "
                               "a opção Permitir Venda"));
        return;
    }
    QString divergencia;
    // The note must agree with the sale's total; when it does not, `divergencia` brings the text
    // to show and the sale stays open.
    if (fv_.TotalDaNotaDiverge(r.campo(1).comoMoeda(), divergencia)) {
        LogAviso(kFiscal, QStringLiteral("contingencia barrada"), QStringLiteral("total da nota x total da venda"));
        Mostrar(ch_.MostrarAviso, QStringLiteral("Atenção"), divergencia);
        return;
    }
    progresso("Montando a NFC-e off-line", 50);
    // The card payments are linked before GerarNFCe, so the links are in place when the note is
    // built.
    fv_.VincularCartoesCE();
    GerarNFCe(kv_, {venda_, r.campo(2).comoTexto(), QStringLiteral("OFF"), fv_.Venda().Total});
    progresso("Gerando o documento", 75);

    // ValidarNFCe has already shown the reasons, so nothing more is said here. The sale is still
    // open and can be tried again.
    if (!ValidarNFCe())
        return;
    if (!GravarContingencia()) {
        Mostrar(ch_.MostrarErro, QStringLiteral("Falha"),
                QStringLiteral("A NFC-e em contingência não foi gravada, e o cupom não foi impresso. A venda continua "
                               "aberta: tente concluir de novo. Se o erro continuar, procure o suporte com a pasta de "
                               "logs do dia."));
        return;
    }
    // Reached only with the note committed. Closing the sale any earlier could leave it closed
    // without a stored note.
    fv_.FecharVenda(QStringLiteral("S"));
    fv_.ApagarLinhasZeradas();
    progresso("Venda finalizada", 100);
    // Only an upper-case "S" opens the drawer; the row is found by the computer's name.
    const bool gaveta = db::LerValor(Dados->Transacao(), T("select USAGAVETA from VENDAS_TERMINAIS where NOME = :N"),
                                     [](db::Consulta& q) { q.param(T("N"), TDados::Getcomputer()); })
                            .comoTexto()
                            .trimmed()
                        == QLatin1String("S");
    // The drawer comes first and shares this try with the receipt, so an error from it also skips
    // the delivery. Neither can undo the sale or the note, both settled above.
    try {
        if (gaveta && ch_.AbrirGaveta)
            ch_.AbrirGaveta();
        EntregarCupom(FDestinoCupom, QStringLiteral("cupom em contingencia"), kv_, ch_.ImprimirCupom, ch_.ImprimirPedido,
                      ch_.EnviarPorWhatsApp);
    } catch (const std::exception& e) {
        // The note is stored: a drawer or printer failure only ends the screen, said so.
        LogErro(kFiscal, QStringLiteral("NFC-e em contingencia: o cupom nao saiu"), MensagemDaExcecao(e));
        Mostrar(ch_.MostrarAviso, QStringLiteral("Atenção"),
                QStringLiteral("A NFC-e em contingência está gravada e sai para a Sefaz quando a conexão voltar. Não "
                               "emita outra nota para esta venda.\r\n\r\nO que falhou foi o cupom:\r\n")
                    + MensagemDaExcecao(e));
    }
    // The screen closes even when the receipt failed, because the sale is finished; the earlier
    // returns leave it open for another try.
    if (ch_.FecharTela)
        ch_.FecharTela();
}

// False means the note was not moved to a new number and no contingency was tried. True means
// EmitirEmContingencia ran to its end, not that a note was issued: it may have stopped at one of
// its own checks, with its own message.
bool TContingenciaNFCe::RenumerarParaContingencia()
{
    int novo = 0;
    QString serie;
    try {
        // The left join still returns the note when this computer has no terminal row;
        // NUMERACAO_INICIAL is then null.
        db::Consulta r(Dados->Transacao(),
                       T("select first 1 m.CODIGO, m.MODELO, m.NUMERO, m.SERIE, m.CHAVE, m.FKEMPRESA, t.NUMERACAO_INICIAL "
                         "from NFCE_MASTER m left join VENDAS_TERMINAIS t on t.NOME = :N where m.FK_VENDA = :V "
                         "order by m.CODIGO desc"));
        r.param(T("N"), TDados::Getcomputer()).param(T("V"), venda_);
        r.executar();
        // Model 65 is the NFC-e; a note of another model is never renumbered here.
        if (r.vazia() || r.campo(1).comoTexto().trimmed() != QLatin1String("65"))
            return false;
        const qint64 registro = r.campo(0).comoInteiro();
        const int antigo = int(r.campo(2).comoInteiro());
        serie = r.campo(3).comoTexto().trimmed();
        QString chave = r.campo(4).comoTexto().trimmed();
        const int empresa = int(r.campo(5).comoInteiro());
        bool numeroOk = false;
        // A failed conversion leaves 0 in `inicial`, so the flag is what brings in 1 for a blank
        // or non-numeric setting. A typed "0" converts and stays 0.
        int inicial = r.campo(6).comoTexto().trimmed().toInt(&numeroOk);
        if (!numeroOk)
            inicial = 1;
        QString xml;
        // The note still in memory supplies the XML to register with the old number, signed when
        // there is one, else the original. It also supplies the access key when the row does not
        // hold a full one. With no note loaded the XML stays empty.
        if (kv_.NotasFiscais().Count() > 0) {
            nfe::NotaFiscal& nota = kv_.NotasFiscais().Items(0);
            xml = nota.XMLAssinadoAtual().isEmpty() ? nota.XMLOriginal() : nota.XMLAssinadoAtual();
            if (chave.size() != 44)
                chave = nota.NumID().left(44);
        }
        // Tested before a number is requested, so a refusal here uses none up.
        if (registro < 1 || antigo < 1 || chave.size() != 44) {
            LogErro(kFiscal, QStringLiteral("contingencia com numero novo: sem dados da nota"),
                    QStringLiteral("nota %1 | numero %2 | chave \"%3\"").arg(registro).arg(antigo).arg(chave));
            return false;
        }
        // From here on a number is taken. If the next step fails it stays unused and leaves a gap
        // in the series, which is why the log names it.
        novo = Dados->ProximoNumeroFiscal(QStringLiteral("65"), empresa, serie, inicial, false);
        // The 8-digit numeric code and the note's number are both part of the access key, so the
        // note issued offline gets a key different from the one already sent.
        const int cnf = GerarCodigoNumericoDFe(novo, 8);
        if (!TNumeroPendenteNFCe::RegistrarERenumerar(Dados->Transacao(), registro, venda_, empresa, serie, antigo,
                                                      chave, xml, novo, cnf)) {
            LogErro(kFiscal,
                    QStringLiteral("contingencia com numero novo: o numero %1 foi reservado e NAO foi usado").arg(novo),
                    QStringLiteral("serie ") + serie + QStringLiteral(" -- confira a sequencia (inutilize se sobrar)"));
            return false;
        }
    } catch (const std::exception& e) {
        LogErro(kFiscal, QStringLiteral("contingencia com numero novo falhou"), MensagemDaExcecao(e));
        return false;
    }
    // Stands outside the try, so an error of the emission reaches the caller. Caught above, it
    // would return false and be told to the user as a failed renumbering, although the number had
    // already changed.
    EmitirEmContingencia(QStringLiteral("C"));
    return true;
}

// To be called while `kv_` still holds the note that was sent, since the renumbering may take its
// key and XML from there. When that returns true nothing is shown here, as the emission gives its
// own messages.
void TContingenciaNFCe::AposFalhaDeRede()
{
    if (RenumerarParaContingencia())
        return;
    // The note was sent under its number and may be authorised: printing it as if offline
    // would hand out a document SEFAZ may not hold.
    Mostrar(ch_.MostrarAviso, QStringLiteral("Atenção"),
            QStringLiteral("A SEFAZ não respondeu e a NFC-e não pôde ser refeita em contingência com número novo.\r\n\r\n"
                           "A venda continua aberta e nada foi impresso: tente concluir de novo. Se o erro continuar, "
                           "procure o suporte com a pasta de logs do dia."));
}

} // namespace kalvo
