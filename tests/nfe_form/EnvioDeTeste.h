/*
 * Drives the real transmission code of the NF-e editor from a test and records what it did. SetUp
 * seeds the database, points the fake server at Responder and opens note 50. A test then sets the
 * scripted answers, calls reabrir() if it changed the note's row itself, and calls Transmitir(),
 * which wires the editor, the printing and the dialogs together for one click. Requests come back
 * through Responder, which reads the script at the moment each one arrives, while dialogs and
 * previews are stored in members that the test checks afterwards.
 */
#pragma once

// "F3 · Transmitir" of the editor on a store database against the fake SEFAZ: note 50 (number
// 15, one item) of a company in São Paulo, every answer scripted by the test (the status of
// each authoriser, the authorisation, the protocol query, the EPEC), the dialogs answered by
// the test and every printout caught before it reaches a printer.

#include "AmbienteSefaz.h"
#include "EditorDeTeste.h"
#include "EventosDeTeste.h"
#include "RespostasSefaz.h"

#include "nfe/services/KvNFeNotasFiscais.h"
#include "nfe_form/uContingenciaEnvioNFe.h"
#include "nfe_form/uEnvioNFe.h"
#include "nfe_form/uImpressaoNFe.h"
#include "platform/report/RelatorioPreparado.h"
#include "platform/report/SaidaRelatorio.h"
#include "printing/danfe/KvNFeDANFeRL.h"

#include <QRegularExpression>
#include <map>

namespace kalvo::teste {

// Nothing recorded here is reset between two calls of Transmitir(): dialogs, previews, waits and
// counters add up, and chave and digest keep the last authorised request's values. A test that
// sends twice must allow for that or clear them itself.
class EnvioNFe : public EditorNFe {
protected:
    static QString T(const char* s) { return QString::fromUtf8(s); }

    void SetUp() override
    {
        // The base goes first because the statements below need its database. They are updates by
        // key, and an update that matches no row changes nothing without failing.
        EditorNFe::SetUp();
        exec(T("update EMPRESA set CNPJ = '11.222.333/0001-81', IE = '110042490114', RAZAO = 'LOJA EXEMPLO LTDA', "
               "UF = 'SP', ID_UF = 35, ID_CIDADE = 3550308, CIDADE = 'SAO PAULO', ENDERECO = 'RUA A', NUMERO = '1', "
               "BAIRRO = 'CENTRO', CEP = '01001000', CRT = 1 where CODIGO = 1"));
        exec(T("update PESSOA set IE = '', ISENTO = '9', ENDERECO = 'RUA B', NUMERO = '2', BAIRRO = 'CENTRO', "
               "MUNICIPIO = 'SAO PAULO', CODMUN = 3550308 where CODIGO = 1"));
        exec(T("update VENDAS_PARAMETROS set AMBIENTE = 1 where EMPRESA = 1"));
        // The two lists pair by position: eight columns, eight values. SUBTOTAL and TOTAL are 10
        // to agree with the single item below, 1 x 10.
        nota(50, 15, T("CNF, DATA_EMISSAO, DATA_SAIDA, INDPAG, TPPAG, SUBTOTAL, TOTAL, TIPO_FRETE"),
             T("'12345678', current_date, current_date, 0, 0, 10, 10, '9'"));
        exec(T("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO) values (900, 1, 'ARROZ')"));
        exec(T("insert into NFE_DETALHE (CODIGO, FKNFE, ITEM, ID_PRODUTO, NCM, CFOP, UNIDADE, QTD, PRECO, TOTAL, CST, "
               "CSOSN, CST_PIS, CST_COFINS) values (500, 50, 1, 900, '10063021', '5102', 'UN', 1, 10, 10, '0', '102', "
               "'49', '49')"));
        amb.kv.Configuracoes().Geral().SetModeloDF(nfe::TModeloDF::moNFe);
        amb.sefaz.Servidor().Responder([this](const PedidoRecebido& p) { return Responder(p); });
        danfe.MostraStatus = false;
        // Catches the preview in place of showing it. A report with no pages is recorded with an
        // empty text list, since there is no page 0 to read.
        LigacoesSaidaRelatorio().Previa = [this](const TRelatorioPreparado& r, const QString&, const QString&,
                                                 int copias) {
            previas.push_back({r.paginas.empty() ? QStringList() : r.Textos(0), copias});
        };
        // Comes last so that the editor reads the rows complete, with the item and the company's
        // data already in place.
        abrirNota(50);
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it has to go before the fixture does.
        LigacoesSaidaRelatorio().Previa = nullptr;
        // danfe is declared after amb and is therefore destroyed first. Without this, amb.kv could
        // be left pointing at a DANFE that is gone.
        amb.kv.SetDANFE(nullptr);
        EditorNFe::TearDown();
    }

    // The note's row read again after a change made behind the editor.
    void reabrir()
    {
        v().fechar();
        v().abrir();
    }

    // The authority and the service of a request ("SP", "NfeAutorizacao").
    static std::pair<QString, QString> Destino(const PedidoRecebido& p)
    {
        // Empty pieces are skipped, so a leading slash does not shift the positions:
        // "/SP/NfeAutorizacao" gives SP and NfeAutorizacao. A path with fewer than two pieces
        // gives two empty strings, which match no service in Responder.
        const QStringList partes = QString::fromLatin1(p.caminho).split(u'/', Qt::SkipEmptyParts);
        return partes.size() >= 2 ? std::pair{partes.at(0), partes.at(1)} : std::pair{QString(), QString()};
    }
    // The status of each authoriser (0: the connection drops; -1: silent; unlisted: in operation); the
    // authorisation answers `autorizacao` for the note the batch carries; the protocol query
    // answers `consulta`; the EPEC answers `epec` with `protocoloEpec` (0: the connection drops).
    RespostaRoteirizada Responder(const PedidoRecebido& p)
    {
        RespostaRoteirizada r;
        QByteArray corpo = SefazFalsa::ConteudoDe(p.corpo, "nfeDadosMsg");
        // Falls back to the whole body when no nfeDadosMsg content is found, so the searches below
        // still have text to work on.
        const QString xml = QString::fromUtf8(corpo.isEmpty() ? p.corpo : corpo);
        const auto [autoridade, servico] = Destino(p);
        const auto cair = [&] {
            r.modo = RespostaRoteirizada::Resetar;
            return r;
        };
        if (servico == u"NfeStatusServico") {
            const int c = status.count(autoridade) ? status.at(autoridade) : 107;
            if (c == 0)
                return cair();
            if (c < 0) { // silent: the request times out
                r.modo = RespostaRoteirizada::Silenciar;
                return r;
            }
            r.corpo = SefazFalsa::RespostaSoap(T("nfeResultMsg"), nfe::teste::Documento(c));
            return r;
        }
        if (servico == u"NfeAutorizacao") {
            if (autorizacao == 0)
                return cair();
            nfe::teste::Protocolo pr;
            // Key and digest are copied from the request so that the protocol matches the very
            // note sent. They are also kept in members for a later protocol query. A dropped
            // connection returns above, before this, and leaves both as they were.
            pr.chave = QRegularExpression(T("Id=\"NFe(\\d{44})\"")).match(xml).captured(1);
            chave = pr.chave;
            pr.digVal = QRegularExpression(T("<DigestValue>([^<]+)</DigestValue>")).match(xml).captured(1);
            digest = pr.digVal;
            pr.cStat = autorizacao;
            if (autorizacao != 100 && autorizacao != 150)
                pr.xMotivo = motivo.isEmpty() ? T("Rejeicao: motivo %1").arg(autorizacao) : motivo;
            // Placed after the general rule so that it wins: with autorizacao 110 this text
            // replaces even a motivo set by the test.
            if (autorizacao == 110)
                pr.xMotivo = T("Uso Denegado: Irregularidade fiscal do emitente");
            // The batch itself is answered 104 whatever the script says. The scripted status
            // travels in the protocol inside it.
            r.corpo = SefazFalsa::RespostaSoap(T("nfeResultMsg"), nfe::teste::RetEnviNFe(104, pr.Xml()));
            return r;
        }
        if (servico == u"NfeConsultaProtocolo") {
            if (consulta == 0)
                return cair();
            const QString consultada = QRegularExpression(T("<chNFe>(\\d{44})</chNFe>")).match(xml).captured(1);
            nfe::teste::Protocolo pr;
            // The key asked about takes precedence; the key of the last authorisation serves only
            // when the request carries none that can be read.
            pr.chave = consultada.isEmpty() ? chave : consultada;
            pr.digVal = digest;
            pr.cStat = consulta;
            // The protocol goes along only with status 100. With the default 217 the answer is
            // "Nao consta" and an empty protocol.
            r.corpo = SefazFalsa::RespostaSoap(
                T("nfeResultMsg"),
                nfe::teste::RetConsSitNFe(consulta, consulta == 100 ? T("Autorizado o uso da NF-e") : T("Nao consta"),
                                          pr.chave, consulta == 100 ? pr.Xml() : QString()));
            return r;
        }
        if (servico == u"NfeInutilizacao") {
            // A fixed answer that does not look at the request: it names the company, series and
            // number seeded in SetUp, so it suits note 15 alone.
            r.corpo = SefazFalsa::RespostaSoap(
                T("nfeResultMsg"),
                T("<retInutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infInut><tpAmb>2</tpAmb>"
                  "<verAplic>SP_NFE_PL</verAplic><cStat>102</cStat><xMotivo>Inutilizacao de numero homologado"
                  "</xMotivo><cUF>35</cUF><ano>26</ano><CNPJ>11222333000181</CNPJ><mod>55</mod><serie>1</serie>"
                  "<nNFIni>15</nNFIni><nNFFin>15</nNFFin><dhRecbto>2026-12-16T09:00:00-03:00</dhRecbto>"
                  "<nProt>135260000000555</nProt></infInut></retInutNFe>"));
            return r;
        }
        if (servico.contains(u"Evento") && xml.contains(u"110140")) {
            // Stored before the possible drop, so a test can see which key was sent even when no
            // answer went back.
            chaveEpec = QRegularExpression(T("<chNFe>(\\d{44})</chNFe>")).match(xml).captured(1);
            if (epec == 0)
                return cair();
            nfe::teste::ResultadoEvento ev;
            ev.chave = chaveEpec;
            ev.tpEvento = T("110140");
            ev.cStat = epec;
            ev.nProt = protocoloEpec;
            ev.xMotivo = epec == 136 || epec == 135 ? T("Evento registrado") : T("Rejeicao: EPEC recusado");
            r.corpo = nfe::teste::SoapDoEvento(nfe::teste::RetEnvEvento(128, {ev}));
            return r;
        }
        // Whatever matched no branch, including events other than 110140, gets the
        // default-constructed answer.
        return r;
    }

    // How many requests went to that authority and service.
    int Pedidos(const QString& autoridade, const QString& servico)
    {
        int n = 0;
        for (const auto& p : amb.sefaz.Servidor().Pedidos())
            if (Destino(p) == std::pair{autoridade, servico})
                ++n;
        return n;
    }

    // The callbacks capture this fixture and read its members when called, so answers can be
    // changed up to the moment the dialog appears. The dialogs that show text, ask or offer
    // choices go into vistos in the order they come.
    TDialogosEnvioNFe Dialogos()
    {
        TDialogosEnvioNFe g;
        const auto ver = [this](const QString& t, const QString& x, const QString& r) {
            vistos.push_back({t, x});
            // Keyed by title: a second dialog with the same title replaces the footer, while
            // vistos keeps both.
            rodapes[t] = r;
        };
        g.MostrarAviso = g.MostrarSucesso = g.MostrarInfo = ver;
        g.MostrarErro = [this](const QString& t, const QString& x, const QStringList& d) {
            vistos.push_back({t, x});
            detalhes[t] = d;
        };
        g.Confirmar = [this](const QString& t, const QString& x, const QString&, const QString&) {
            vistos.push_back({t.isEmpty() ? T("pergunta") : t, x});
            // A question without a title is listed as "pergunta" and answered by resposta. One
            // with a title gets yes unless recusar holds that title.
            return t.isEmpty() ? resposta : !recusar.contains(t);
        };
        g.Escolher = [this](const QString& t, const QString& x, const QStringList& b, const TEscolhaNFe& e) {
            vistos.push_back({t, x});
            botoes = b;
            ultimaEscolha = e;
            return escolha;
        };
        g.PedirTexto = [this](const QString& t, const QString&, QString& valor, const TPedidoTextoNFe& p) {
            // Records the suggested text before it is replaced. With motivoDigitado empty the
            // suggestion stands, as if the operator had just confirmed it.
            vistos.push_back({t, valor});
            pedido = p;
            if (!motivoDigitado.isEmpty())
                valor = motivoDigitado;
            return !cancelarMotivo;
        };
        g.FecharFormulario = [this] { ++fechou; };
        g.EnviarEmail = [this] { ++emails; };
        g.MostrarEspera = [this](const QString& x) { esperas << x; };
        // A dash marks the hiding, so a wait shown and then hidden leaves its text followed by
        // "-".
        g.EsconderEspera = [this] { esperas << T("-"); };
        return g;
    }

    // Makes one click on a fresh set of objects. The result is 0 when the authorisation was
    // recorded and -1 otherwise.
    int Transmitir()
    {
        TEnvioNFe envio(*editor, *dados, amb.kv, Dialogos());
        // agora starts invalid, which leaves the sender's own clock in place; a test that sets it
        // fixes the time.
        if (agora.isValid())
            envio.Agora = [this] { return agora; };
        TImpressaoNFe impressao(*editor, *dados, amb.kv, danfe);
        std::unique_ptr<TContingenciaEnvioNFe> contingencia;
        // Must exist before the click to take part in it. Being declared last, it is destroyed
        // before the two objects it was built on.
        if (comContingencia)
            contingencia = std::make_unique<TContingenciaEnvioNFe>(envio, impressao);
        envio.cxTransmitirClick();
        // Copied out because envio ends with this method.
        numNfe = envio.Num_nfe;
        return envio.FAutorizadaGravada ? 0 : -1;
    }
    QString Vistos() const
    {
        QStringList r;
        for (const auto& v : vistos)
            r << v.titulo + T(" | ") + v.texto;
        return r.join(T("\n"));
    }

    struct Previa {
        QStringList textos; // of the first page
        int copias = 0;
    };

    nfe::teste::Ambiente amb{{}, {}};
    TKvNFeDANFeRL danfe;
    // Untouched, these make the authorisation succeed, the query find nothing and the EPEC be
    // registered.
    int autorizacao = 100, consulta = 217, epec = 136;
    std::map<QString, int> status;
    QString protocoloEpec = QStringLiteral("135260000000777");
    QString motivo, chave, digest, chaveEpec;
    int fechou = 0, emails = 0;
    QDateTime agora;
    QStringList esperas;
    std::vector<Previa> previas;
    // The contingency stages bound to the send.
    bool comContingencia = false;
    int escolha = -1;
    QStringList botoes;
    TEscolhaNFe ultimaEscolha;
    TPedidoTextoNFe pedido;
    QString motivoDigitado;
    bool cancelarMotivo = false;
    QStringList recusar; // titles of the questions answered "no"
    std::map<QString, QString> rodapes;
    std::map<QString, QStringList> detalhes;
    QString numNfe;
};

} // namespace kalvo::teste
