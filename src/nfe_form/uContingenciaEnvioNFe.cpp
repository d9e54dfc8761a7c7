/*
 * Carries an NF-e through contingency, from the choice of another way of issue to the later send
 * once SEFAZ receives again. The constructor hangs its methods on callbacks of the send object,
 * which calls them at the matching points of its own flow. Before issue, EscolherFormaEmissao
 * settles the form, reason, time and, if needed, a new number; EmitirEmContingencia then signs,
 * stores and prints the note. Later TransmitirNotaEmContingencia reads the form back from the
 * stored key and picks the route from it. The note's row (key, XML, SITUACAO, EPEC and contingency
 * columns) links the two moments, so the order of its writes matters.
 */
#include "nfe_form/uContingenciaEnvioNFe.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "dfe/codes/KvDFeChaveAcesso.h"
#include "fiscal/contingencia/uContingenciaNFe.h"
#include "fiscal/uNumeroPendenteNFe.h"
#include "fiscal/uTradutorRetornoSEFAZ.h"
#include "log/uLogOperacao.h"
#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeNotasFiscais.h"
#include "nfe_form/uEditorNFe.h"
#include "nfe_form/uEnvioNFeInterno.h"
#include "nfe_form/uImpressaoNFe.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "platform/report/DesenhoRelatorio.h"

#include <QRegularExpression>

#include <optional>
#include <vector>

namespace kalvo {

namespace {

const QString kNFe = QStringLiteral("NFe");
const QString kFiscal = QStringLiteral("Fiscal");
// Upper limit of numbers drawn from the fiscal counter for one renumbering, so that a counter far
// behind the series ends in a message to the operator instead of a long loop.
constexpr int kNumerosTentados = 20;
// Used for the countdown in AvisarSefazAindaFora. The messages to the operator spell out 168 by
// themselves, so a change here has to be made in those texts too.
constexpr int kHorasDoEPEC = 168;

// The literals hold accented Portuguese text in UTF-8, so they are decoded as such. Joining T(...)
// pieces with + works because each piece is already a QString.
QString T(const char* s)
{
    return QString::fromUtf8(s);
}

QString Texto(const db::ConjuntoDados& q, const char* coluna)
{
    // A closed query, a query with no row, an unknown column and a null value all give an empty
    // string, so callers can't tell these cases apart and need only test for empty.
    const db::Campo* c = q.ativo() && !q.vazio() ? q.acharCampo(QLatin1String(coluna)) : nullptr;
    return c && !c->nulo() ? c->comoTexto() : QString();
}

// An element of the stored XML, read without loading the note.
QString ElementoDoXML(const QString& xml, const char* elemento)
{
    // Takes the first element of that name, with or without a namespace prefix. The pattern wants
    // no attributes in the tag and plain text up to the next tag, so it suits leaf elements such
    // as dhCont or xJust. An element that isn't found gives an empty string.
    const QRegularExpression re(T("<(?:\\w+:)?%1>([^<]*)</").arg(QLatin1String(elemento)));
    return re.match(xml).captured(1).trimmed();
}

// A time of the stored XML as the note's clock wrote it, its offset left aside.
QDateTime HoraDoXML(const QString& xml, const char* elemento)
{
    // The first 19 characters are the date and time without the offset:
    // "2030-03-05T14:20:00-03:00" becomes 2030-03-05 14:20:00. An absent element gives an invalid
    // QDateTime, which callers test with isValid before choosing another source.
    return QDateTime::fromString(ElementoDoXML(xml, elemento).left(19), T("yyyy-MM-ddTHH:mm:ss"));
}

} // namespace

// Holds references only, so the send object and the printing object must outlive it. e is the
// inner state that the send object itself exposes, not a copy: notes loaded into e.kv here are the
// ones that EnviarNFe sends.
struct TContingenciaEnvioNFe::Impl {
    TEnvioNFe& envio;
    TEnvioNFe::Impl& e;
    TImpressaoNFe& impressao;

    // The clock can be replaced through envio.Agora. Times taken in this class come from here, and
    // EnviarEPEC receives the same hook, so the EPEC and the stored hours follow one clock.
    QDateTime agora() const { return envio.Agora ? envio.Agora() : QDateTime::currentDateTime(); }
    QString empresa(const char* c) const { return Texto(e.dados.qryEmpresa(), c); }
    QString uf() const { return empresa("UF").trimmed().toUpper(); }
    QString numero() const { return e.numero(); }
    db::Transacao& tr() const { return e.dados.Transacao(); }
    TStatusAutorizador status(TKvTipoEmissao forma) const { return TContingenciaNFe::ConsultarStatus(&e.kv, forma); }
    void postar() const
    {
        // Ends an edit in progress on the sale's dataset. It runs before SQL that updates the same
        // row directly, so that what the operator typed is already in the row when the update is
        // made.
        auto& v = e.venda();
        if (v.editando())
            v.gravar();
    }
    void carregarGuardado() const
    {
        // The list is emptied first so that the stored document is the one note in it when the
        // send or the EPEC is made.
        e.kv.NotasFiscais().Clear();
        e.kv.NotasFiscais().LoadFromString(e.campo("XML"));
    }
    // A refusal of the contingency note, kept for the next send's offer to re-make its XML.
    void marcarRecusa(int cStat) const { TContingenciaNFe::MarcarRecusa(tr(), e.codigo(), cStat < 2 ? 1 : cStat); }

    bool ocupado(int numero, int empresaNota, const QString& serie) const;
    // A registered EPEC stored with its registration and the DANFE printed; when the
    // registration cannot be stored, the note is marked as one without it and nothing prints.
    bool gravarEPECRegistrado(const TResultadoEPEC& r) const;
    void avisarEPECSemRegistro() const;
};

bool TContingenciaEnvioNFe::Impl::ocupado(int numero, int empresaNota, const QString& serie) const
{
    // A null MODELO counts as '55'. The note itself is left out by CODIGO, so the number it holds
    // now is not reported as taken by another note.
    return db::LerValor(tr(),
                        T("SELECT COUNT(*) FROM NFE_MASTER WHERE FKEMPRESA = :E AND COALESCE(MODELO, '55') = '55' "
                          "AND SERIE = :S AND NUMERO = :N AND CODIGO <> :C"),
                        [&](db::Consulta& q) {
                            q.param(T("E"), empresaNota).param(T("S"), serie).param(T("N"), numero);
                            q.param(T("C"), e.codigo());
                        })
               .comoInteiro()
           > 0;
}

bool TContingenciaEnvioNFe::Impl::gravarEPECRegistrado(const TResultadoEPEC& r) const
{
    if (TContingenciaNFe::GravarEPEC(tr(), e.codigo(), r))
        return true;
    // The registration number goes to the log because the row could not take it. With
    // EpecProtocolo still blank, a later TransmitirNotaEmContingencia can reach ReenviarEPEC and
    // ask again with the same key.
    LogErro(kNFe, T("EPEC registrado sem o registro gravado"),
            T("nota ") + numero() + T(" | protocolo ") + r.Protocolo + T(" - o DANFE nao sai sem ele"));
    TContingenciaNFe::MarcarEnvioSemResposta(tr(), e.codigo());
    return false;
}

void TContingenciaEnvioNFe::Impl::avisarEPECSemRegistro() const
{
    // Shared by the first issue and by the resend of an EPEC. Both stop before printing, since the
    // DANFE has to show the registration number.
    e.aviso(T("EPEC sem o número do registro"),
            T("A NF-e ") + numero() + T(" ficou em CONTINGÊNCIA, mas o ")
                + T("Ambiente Nacional não devolveu o número do registro do EPEC.") + T("\r\n\r\n")
                + T("NÃO imprima o DANFE ainda: sem o número do ") + T("registro ele não vale."),
            T("Clique em Transmitir de novo: o sistema reenvia o EPEC com a mesma chave, ou transmite a nota se a "
              "Sefaz já tiver voltado."));
}

TContingenciaEnvioNFe::TContingenciaEnvioNFe(TEnvioNFe& envio, TImpressaoNFe& impressao)
    : d(std::make_unique<Impl>(Impl{envio, envio.Interno(), impressao}))
{
    // The lambdas capture this, so the object must stay at the same address while they are
    // installed. EmitirEmContingencia takes no form from its caller: FFormaEmissao is read when
    // the callback runs, not when it is installed.
    envio.EscolherFormaEmissao = [this](TKvTipoEmissao& forma) { return EscolherFormaEmissao(forma); };
    envio.TransmitirNotaEmContingencia = [this] { TransmitirNotaEmContingencia(); };
    envio.EmitirEmContingencia = [this] { EmitirEmContingencia(d->envio.FFormaEmissao); };
    envio.ResolverNumerosPendentes = [this] { ResolverNumerosPendentes(); };
}

TContingenciaEnvioNFe::~TContingenciaEnvioNFe()
{
    // The callbacks point at this object, so they are cleared before it goes. The send object must
    // still be alive at this moment, which means this object has to be destroyed first.
    d->envio.EscolherFormaEmissao = nullptr;
    d->envio.TransmitirNotaEmContingencia = nullptr;
    d->envio.EmitirEmContingencia = nullptr;
    d->envio.ResolverNumerosPendentes = nullptr;
}

// True means go on with the way of issue left in Forma; false means send nothing, because the
// operator waits or gave up or because a step failed. A note with no unanswered send, in a state
// whose SEFAZ isn't down, gets through with teNormal and no dialog.
bool TContingenciaEnvioNFe::EscolherFormaEmissao(TKvTipoEmissao& Forma)
{
    auto& e = d->e;
    auto& envio = d->envio;
    // Starts from a plain normal issue, so that the time and reason of an earlier attempt don't
    // stay behind when this one ends without contingency.
    Forma = TKvTipoEmissao::teNormal;
    envio.FDhContingencia = QDateTime();
    envio.FMotivoContingencia.clear();
    const QString uf = d->uf();
    // teNormal here stands for a state without a virtual authoriser, hence the comparisons with it
    // before svc is offered or asked about.
    const TKvTipoEmissao svc = SVCDaUFNFe(uf);
    const QString numero = d->numero();

    const TEstadoContingenciaNFe estado = TContingenciaNFe::LerEstado(d->tr(), e.codigo());
    // The time of the unanswered send doubles as the flag: a valid one means a document with the
    // stored key left here and may have been authorised. The form in that key matters only then;
    // otherwise it stays teNormal.
    const bool pendente = estado.EnvioSemResposta.isValid();
    const TKvTipoEmissao formaDaChave =
        pendente ? TipoEmissaoDaChaveNFe(e.campo("CHAVE").trimmed()) : TKvTipoEmissao::teNormal;

    // An unanswered send to an SVC that is still in operation goes there again with the same key.
    std::optional<TStatusAutorizador> statusDaChave;
    if (pendente && ModoSVCNFe(formaDaChave))
        statusDaChave = d->status(formaDaChave);
    // The same key goes to the same authoriser, so there is no dialog, no new number and no new
    // entry into contingency. The stored time is kept when there is one, and a stored reason that
    // isn't valid gives way to the state's standard text.
    if (statusDaChave && AutorizadorEmOperacao(*statusDaChave)) {
        Forma = formaDaChave;
        envio.FDhContingencia = estado.DhContingencia.isValid() ? estado.DhContingencia : d->agora();
        const QString motivo = e.campo("MOTIVO_CONTIGENCIA");
        envio.FMotivoContingencia = MotivoContingenciaNFeValido(motivo) ? motivo : MotivoPadraoContingenciaNFe(uf);
        LogInfo(kNFe, T("retransmissao na SVC com a mesma chave"),
                T("nota ") + numero + T(" | ") + SiglaTipoEmissaoNFe(Forma));
        return true;
    }

    const TStatusAutorizador normal = d->status(TKvTipoEmissao::teNormal);
    const bool indisponivel = AutorizadorIndisponivel(normal);
    if (!indisponivel && !pendente)
        return true;

    // The SVC already asked about is not asked again (a silent one costs a whole time-out).
    const TStatusAutorizador statusSvc = statusDaChave && formaDaChave == svc ? *statusDaChave
                                         : svc != TKvTipoEmissao::teNormal    ? d->status(svc)
                                                                              : TStatusAutorizador{};
    // Lack of an SVC for the state is tested first, because statusSvc is then just a default value
    // and says nothing.
    const bool svcAtiva = svc != TKvTipoEmissao::teNormal && AutorizadorEmOperacao(statusSvc);
    const bool epec = UFAceitaEPEC(uf);
    const QString siglaSvc = SiglaTipoEmissaoNFe(svc);

    // The two lists run in parallel: the button's position is the index of its form, and nullopt
    // stands for waiting. Add to both together and keep the order, since the default button is
    // picked by position below.
    QStringList botoes{T("Aguardar"), T("Enviar normal"), T("FS-DA")};
    std::vector<std::optional<TKvTipoEmissao>> formas{std::nullopt, TKvTipoEmissao::teNormal, TKvTipoEmissao::teFSDA};
    if (epec) {
        botoes << T("EPEC");
        formas.push_back(TKvTipoEmissao::teDPEC);
    }
    if (svcAtiva) {
        botoes << siglaSvc;
        formas.push_back(svc);
    }

    TEscolhaNFe escolha;
    auto& linhas = escolha.Detalhes;
    if (svcAtiva)
        linhas << siglaSvc + T(": a Sefaz Virtual de Contingência autoriza a nota AGORA. DANFE em")
               << T("   papel comum, e a nota não precisa ser enviada de novo depois.");
    else if (svc != TKvTipoEmissao::teNormal)
        linhas << siglaSvc + T(": fora de uso agora -- a ") + T("Sefaz ") + uf + T(" não a ativou (")
                      + DescreverStatusAutorizador(statusSvc) + T(").");
    if (epec)
        linhas << T("EPEC: registra o resumo da nota na Receita Federal e imprime o DANFE em papel")
               << T("   comum, em 2 vias, com o número do registro. A nota vai à Sefaz quando ela")
               << T("   voltar; EPEC sem a nota por mais de 168 horas bloqueia novos EPEC.");
    else
        linhas << T("EPEC: a Sefaz ") + uf + T(" não aceita EPEC (Ajuste SINIEF 25/2026).");
    linhas << T("FS-DA: imprime o DANFE no FORMULÁRIO DE SEGURANÇA, em 2 vias. A nota vai à Sefaz")
           << T("   quando ela voltar. Em papel comum o DANFE não vale.");
    if (pendente)
        linhas << T("Enviar normal: tenta a Sefaz ") + uf + T(" de novo, com a MESMA ")
                      + T("chave do envio sem resposta.");
    else
        linhas << T("Enviar normal: tenta a Sefaz ") + uf + T(" de novo.");
    linhas << T("Aguardar: não faz nada agora; a nota continua aberta.");

    const QString origem = DescreverStatusAutorizador(normal);
    QString titulo, texto;
    if (indisponivel) {
        titulo = T("Sefaz ") + uf + T(" fora do ar");
        texto = T("A Sefaz ") + uf + T(" não está recebendo NF-e agora (") + origem + T(")");
        // The last button is the default while SEFAZ is down. With five buttons that is index 4,
        // the SVC; without the SVC it is EPEC; with neither, three buttons give index 2, FS-DA.
        escolha.Padrao = int(botoes.size()) - 1;
    } else {
        titulo = T("Sefaz ") + uf + T(" sem resposta");
        texto = T("O último envio desta NF-e ficou sem resposta da Sefaz ") + uf
                + T(", e ela responde agora que está recebendo NF-e. O recomendado é ")
                + T("Enviar normal: vai a MESMA nota, e se o primeiro envio tiver passado o ")
                + T("sistema recupera o protocolo.");
        // Position 1 is "Enviar normal", recommended here because the same note with the same key
        // lets a first send that did get through be recovered instead of issued twice.
        escolha.Padrao = 1;
    }
    texto += T("\r\n\r\n") + T("Como emitir a NF-e número ") + numero + T("?");
    escolha.Nota = pendente ? T("Este número já foi enviado sem resposta: em outra forma de emissão a nota sai com "
                                "NÚMERO NOVO, e o número ")
                                  + numero + T(" é inutilizado ou cancelado quando a ") + T("Sefaz voltar.")
                            : T("Na contingência a nota leva o motivo e a hora da entrada em contingência (MOC, Anexo "
                                "III).");

    // A missing dialog callback gives -1, which is treated like a closed dialog or "Aguardar": the
    // method returns false and the note stays as it was.
    const int i = e.g.Escolher ? e.g.Escolher(titulo, texto, botoes, escolha) : -1;
    if (i < 0 || i >= int(formas.size()) || !formas[std::size_t(i)]) {
        LogInfo(kNFe, T("contingencia: operador vai aguardar"), T("nota ") + numero + T(" | origem ") + origem);
        return false;
    }
    Forma = *formas[std::size_t(i)];
    LogInfo(kNFe, T("forma de emissao escolhida"),
            T("nota ") + numero + T(" | ") + SiglaTipoEmissaoNFe(Forma) + T(" | origem ") + origem + T(" | pendente ")
                + (pendente ? T("True") : T("False")));

    // The reason is asked for before the number is changed, so giving up at this dialog uses no
    // number from the counter.
    if (Forma != TKvTipoEmissao::teNormal && !PedirMotivoDaContingencia(Forma, true))
        return false;
    // The way of issue is part of the key, so another form means another key for a number that may
    // already be authorised. A key signed as normal and sent again as normal keeps its number; the
    // same note moved to EPEC, or an SVC key moved to normal, gets a new one.
    if (pendente && Forma != formaDaChave && !RenumerarNotaSemResposta())
        return false;
    if (Forma == TKvTipoEmissao::teNormal)
        return true;

    const QDateTime agora = d->agora();
    const QDate hoje = agora.date();
    // Pending edits are saved before DATA_EMISSAO is read and before the direct updates below.
    d->postar();
    if (Forma == TKvTipoEmissao::teDPEC) {
        // Only the EPEC moves the issue date to today. The exit date follows when it is null or
        // already past, so it doesn't end up before the issue: with today the 10th, an exit on the
        // 8th becomes the 10th and one on the 12th stays.
        const QDate emissao = e.venda().campo(T("DATA_EMISSAO")).comoData();
        if (emissao != hoje) {
            // The number is read again because RenumerarNotaSemResposta may have changed it; the
            // local numero still holds the one from the start of the method.
            LogAviso(kNFe, T("EPEC: data de emissao passa a ser hoje"),
                     T("nota ") + d->numero() + T(" | era ") + emissao.toString(T("dd/MM/yyyy")));
            const auto& saida = e.venda().campo(T("DATA_SAIDA"));
            const bool moverSaida = saida.nulo() || saida.comoData() < hoje;
            e.gravar(T("DATA_EMISSAO = :D") + (moverSaida ? T(", DATA_SAIDA = :D") : QString()),
                     [&](db::Consulta& q) { q.param(T("D"), hoje); });
        }
    }
    envio.FDhContingencia = agora;
    e.gravar(T("MOTIVO_CONTIGENCIA = :M"), [&](db::Consulta& q) { q.param(T("M"), envio.FMotivoContingencia); });
    // The time and reason must be in the row before anything goes out, since the later send reads
    // them back through LerEstado. When they can't be stored, the issue stops here.
    if (!TContingenciaNFe::GravarInicio(d->tr(), e.codigo(), envio.FMotivoContingencia, envio.FDhContingencia)) {
        e.erro(T("Contingência"), T("Não foi possível gravar a entrada em contingência desta NF-e. Nada foi enviado "
                                    "nem impresso; o motivo está no NFe.log de hoje."));
        return false;
    }
    return true;
}

// Leaves the reason in FMotivoContingencia and returns whether to go on. ConfirmarFSDA is true for
// a new issue, where the security paper is about to be used, and false from RefazerXML, which
// prints nothing at this point.
bool TContingenciaEnvioNFe::PedirMotivoDaContingencia(TKvTipoEmissao Forma, bool ConfirmarFSDA)
{
    auto& e = d->e;
    // The security paper is worth asking about only where a DANFE can print.
    if (Forma == TKvTipoEmissao::teFSDA && ConfirmarFSDA && d->impressao.Impressora().isEmpty()) {
        LogAviso(kNFe, T("contingencia FS-DA sem impressora"), T("nota ") + d->numero());
        e.aviso(T("Sem impressora"),
                TextoSemImpressora()
                    + T("\r\n\r\nNa contingência FS-DA o DANFE tem de sair no formulário de segurança: sem "
                        "impressora, nada foi emitido. Configure a impressora e transmita de novo, ou escolha outra "
                        "forma de emissão."));
        return false;
    }
    // The note's own earlier reason is offered again. One that is shorter than 15 characters after
    // normalising, an empty one included, is replaced by the state's standard text, so the dialog
    // opens with a usable answer.
    QString motivo = NormalizarMotivoContingenciaNFe(e.campo("MOTIVO_CONTIGENCIA"));
    if (motivo.size() < 15)
        motivo = MotivoPadraoContingenciaNFe(d->empresa("UF").trimmed());
    TPedidoTextoNFe pedido;
    pedido.Destaque = T("Motivo da entrada em contingência");
    pedido.BotaoOk = T("Continuar");
    pedido.Nota = T("NF-e número ") + d->numero() + T(" - ") + DescricaoTipoEmissaoNFe(Forma) + T(".");
    pedido.TamanhoMaximo = 100;
    pedido.Validar = AvaliarMotivoContingencia;
    // Without the dialog callback there is no reason from the operator, and the issue stops rather
    // than going ahead with the suggested text.
    if (!e.g.PedirTexto
        || !e.g.PedirTexto(T("Contingência ") + SiglaTipoEmissaoNFe(Forma),
                           T("O motivo vai no XML e sai impresso no DANFE, com a hora da entrada em contingência. A "
                             "Sefaz exige no mínimo 15 caracteres."),
                           motivo, pedido))
        return false;
    // The dialog lets nothing shorter through; an answer that got past it anyway is no motive.
    if (!MotivoContingenciaNFeValido(motivo))
        return false;
    d->envio.FMotivoContingencia = NormalizarMotivoContingenciaNFe(motivo);
    if (Forma != TKvTipoEmissao::teFSDA || !ConfirmarFSDA)
        return true;
    return e.confirmar(
        T("Formulário de segurança"),
        T("Na contingência FS-DA o DANFE TEM de ser impresso no formulário de segurança FS-DA, em pelo menos 2 vias: "
          "uma acompanha a mercadoria e fica com o destinatário, a outra fica com você.\r\n\r\nImpresso em papel "
          "comum, o DANFE não vale para o trânsito da mercadoria nem para o crédito do destinatário (MOC, Anexo III, "
          "2.2.3).\r\n\r\nO formulário FS-DA está na impressora?"),
        T("Voltar"), T("Está na impressora"));
}

// Gives the note a new number and keeps the old one, with its key and XML, on record to be settled
// later by ResolverNumerosPendentes. Returns false when no free number is found or the exchange
// can't be stored, and the caller then sends nothing.
bool TContingenciaEnvioNFe::RenumerarNotaSemResposta()
{
    auto& e = d->e;
    // The old number, key and XML are copied before anything changes, because after the exchange
    // and the reload the note no longer shows them and the pending record needs all three.
    const int antigo = e.numero().toInt();
    const QString chave = e.campo("CHAVE").trimmed();
    const QString xml = e.campo("XML");
    const QString serie = e.campo("SERIE").trimmed();
    const int empresa = e.campo("FKEMPRESA").toInt();
    d->postar();

    const int inicial = d->empresa("N_INICIAL_NFE").toInt();
    int novo = e.dados.ProximoNumeroFiscal(T("55"), empresa, serie, inicial, false);
    // tentados counts the numbers drawn so far. With the counter at 50 and notes up to 52 already
    // in the series, 50, 51 and 52 are skipped and 53 is taken; if the 20th number drawn is also
    // in use, the method gives up.
    for (int tentados = 1; d->ocupado(novo, empresa, serie); ++tentados) {
        LogAviso(kFiscal, T("numero de NF-e ja ocupado na serie"),
                 T("numero ") + QString::number(novo) + T(" serie ") + serie + T(" - contador atras da serie, ")
                     + T("avancando (contingencia)"));
        if (tentados == kNumerosTentados) {
            e.erro(T("Contingência"), T("O contador de NF-e da série ") + serie
                                          + T(" está atrás das notas que já existem, e o sistema não achou um número ")
                                          + T("livre. Nada foi enviado; confira o Número Inicial no cadastro da "
                                              "empresa."));
            return false;
        }
        novo = e.dados.ProximoNumeroFiscal(T("55"), empresa, serie, inicial, false);
    }

    // The new number gets its own eight-digit numeric code for the key, so the new key differs
    // from the old one in that part as well.
    const int cnf = GerarCodigoNumericoDFe(novo, 8);
    // Recording the old number and changing the note go in one call, so the success path below can
    // rely on both.
    if (!TNumeroPendenteNFe::RegistrarERenumerar(d->tr(), e.codigo(), empresa, serie, antigo, chave, xml, novo, cnf)) {
        // The counter already moved past it: a gap SEFAZ must be told about.
        LogAviso(kFiscal, T("numero de NF-e queimado na contingencia"),
                 T("numero ") + QString::number(novo) + T(" serie ") + serie
                     + T(" - a troca de numero da nota nao foi gravada; pendente de inutilizacao na Sefaz"));
        e.erro(T("Contingência"), T("Não foi possível trocar o número desta NF-e. Nada foi enviado; o motivo está no "
                                    "NFe.log de hoje."));
        return false;
    }
    // The note is loaded again so that later calls to numero() return the new number. The message
    // below uses the saved antigo and novo.
    ReabrirNota();
    e.info(T("Número novo"),
           T("A NF-e ") + QString::number(antigo) + T(" tinha sido ")
               + T("enviada à Sefaz e ficou sem resposta: ela pode ter sido autorizada. A ")
               + T("emissão segue com o número ") + QString::number(novo) + T("."),
           T("O número ") + QString::number(antigo) + T(" fica guardado e é inutilizado (ou ")
               + T("cancelado, se tiver sido autorizado) na próxima NF-e autorizada pela Sefaz."));
    return true;
}

void TContingenciaEnvioNFe::ReabrirNota()
{
    d->postar();
    d->e.reabrir();
}

// Issues without SEFAZ's authorisation: sign, validate, register the EPEC if that is the form,
// store, then print. Up to the store, each early return leaves the row as it was and the note
// open, so the order of these steps must be kept.
void TContingenciaEnvioNFe::EmitirEmContingencia(TKvTipoEmissao Forma)
{
    auto& e = d->e;
    auto& notas = e.kv.NotasFiscais();
    const QString sigla = SiglaTipoEmissaoNFe(Forma);
    LogPasso(kNFe, T("contingencia: assinando e validando"), sigla + T(" | nota ") + d->numero());
    // SEFAZ won't check this document before the DANFE travels with the goods, so the schema is
    // checked here. A failure is shown like a SEFAZ reply, with code 0 because no status came
    // back.
    try {
        notas.Assinar();
        notas.Validar();
    } catch (const std::exception& falha) {
        const QString texto = d->envio.MensagemDaFalha(falha);
        LogErro(kNFe, T("contingencia: o XML nao passou na validacao local"), texto);
        d->envio.MostrarRetornoSefaz(0, {}, texto);
        return;
    }
    // Key and XML are taken after signing, since these are the values the DANFE will show and the
    // later send must repeat. An access key has 44 digits.
    const QString chave = e.chaveDaNota().left(44);
    const QString xml = e.xmlDaNota();

    TResultadoEPEC epec;
    bool semRegistro = false;
    const bool ehEPEC = Forma == TKvTipoEmissao::teDPEC;
    if (ehEPEC) {
        // The EPEC goes before the row is written, so a refusal leaves the note open and free to
        // take another form of contingency.
        epec = TContingenciaNFe::EnviarEPEC(&e.kv, d->envio.Agora);
        if (epec.Desfecho == TDesfechoEPEC::deRecusado) {
            // A CStat of zero means that no status code came, so the title and description are
            // worked out from the error text instead.
            const TMensagemSEFAZ m =
                epec.CStat != 0 ? TraduzirCStat(epec.CStat, epec.XMotivo) : TraduzirRetornoSEFAZ(epec.Erro);
            QStringList detalhes{T("cStat ") + QString::number(epec.CStat) + T(" - ") + epec.XMotivo};
            if (!epec.Erro.trimmed().isEmpty())
                detalhes << epec.Erro.trimmed();
            if (!epec.Pendentes.trimmed().isEmpty())
                detalhes << QString() << T("EPEC sem a nota transmitida (transmita estas para liberar o EPEC):")
                         << epec.Pendentes.trimmed().split(u'\n');
            e.erro(T("EPEC não registrado"),
                   m.Titulo.trimmed() + T("\r\n\r\n") + m.Descricao.trimmed() + T("\r\n\r\n") + T("A NF-e ")
                       + d->numero() + T(" continua ABERTA e nenhum documento foi ")
                       + T("emitido: escolha outra forma de contingência ou aguarde a Sefaz voltar."),
                   detalhes);
            return;
        }
        // Both "already registered" and "no answer" count as having no registration number. The
        // note is still stored in contingency with this key, because the key may be known at the
        // national service.
        semRegistro = epec.Desfecho != TDesfechoEPEC::deRegistrado;
    }

    const QDateTime agora = d->agora();
    // SITUACAO '7' is the contingency state, the same value VoltarNotaParaAberta looks for. It is
    // written together with the key and XML in one statement, so the state doesn't get ahead of
    // the document it depends on.
    e.gravar(T("CHAVE = :K, XML = :X, SITUACAO = '7', HORA_EMISSAO = :H, HORA_SAIDA = :H"),
             [&](db::Consulta& q) { q.param(T("K"), chave).param(T("X"), xml).param(T("H"), agora.time()); });
    try {
        // The copy on disk is an extra: the XML is already in the row, which is where the later
        // send reads it, so a failure here is logged and the issue goes on.
        notas.GravarXML();
    } catch (const std::exception& falha) {
        LogAviso(kNFe, T("contingencia: XML nao gravado em disco"), MensagemDaExcecao(falha));
    }
    if (ehEPEC) {
        if (semRegistro) {
            TContingenciaNFe::GravarEPEC(d->tr(), e.codigo(), epec);
            TContingenciaNFe::MarcarEnvioSemResposta(d->tr(), e.codigo());
        } else if (!d->gravarEPECRegistrado(epec)) {
            // The registration came back but couldn't be stored, so from here on the note is
            // handled like one without it: a warning and no DANFE.
            semRegistro = true;
        }
        // The EPEC data went to the row by way of TContingenciaNFe, so the note is loaded again
        // before the steps below use it.
        e.reabrir();
    }

    d->envio.Num_nfe = d->numero();
    LogInfo(kNFe, T("NF-e emitida em contingencia"),
            T("nota ") + d->numero() + T(" | ") + sigla + T(" | chave ") + chave + T(" | EPEC \"") + epec.Protocolo
                + T("\""));
    // Returning here keeps the DANFE from being printed without its EPEC registration number.
    if (semRegistro) {
        d->avisarEPECSemRegistro();
        return;
    }
    ImprimirDANFEContingencia(2);
    e.sucesso(T("NF-e em contingência"),
              T("A NF-e ") + d->numero() + T(" foi emitida em ") + DescricaoTipoEmissaoNFe(Forma) + T(", e o DANFE ")
                  + T("foi para a impressão em ") + T("2") + T(" vias."),
              T("Quando a Sefaz ") + d->uf()
                  + T(" voltar, transmita a nota: Fiscal > NF-e, aba Contingência, Alterar e ") + T("Transmitir.")
                  + (ehEPEC ? T(" EPEC sem a nota transmitida por mais de 168 horas ") + T("bloqueia novos EPEC.")
                            : QString()));
}

namespace {

// The send of a note issued in contingency: what its steps share.
struct TNotaEmContingencia {
    // The references point at objects owned by the caller, so a value of this type is meant to
    // live only as long as the call to TransmitirNotaEmContingencia that builds it.
    TContingenciaEnvioNFe& c;
    TContingenciaEnvioNFe::Impl& d;
    TEnvioNFe::Impl& e;
    TEnvioNFe& envio;
    const QString uf;
    const TEstadoContingenciaNFe estado;
    // The way of issue the stored key was signed for.
    const TKvTipoEmissao forma;
    const QString sigla;
    const QString numero;
    // Empty until TemXMLGuardado fills it; RefazerXML depends on it, so that check has to run
    // first.
    QString guardado;
};

// Only the stored XML holds the key of the DANFE that went out; without it nothing goes.
bool TemXMLGuardado(TNotaEmContingencia& t)
{
    t.guardado = t.e.campo("XML");
    if (!t.guardado.trimmed().isEmpty())
        return true;
    t.e.erro(T("Sem XML"), T("Esta NF-e em contingência não tem o XML gravado, e só ele tem a chave do DANFE que "
                             "saiu. Procure o suporte antes de mexer nela."));
    return false;
}

// A key signed for the virtual authoriser goes only there, or back to open when it is down.
void TransmitirPelaSVC(TNotaEmContingencia& t)
{
    const TStatusAutorizador st = t.d.status(t.forma);
    if (!AutorizadorEmOperacao(st)) {
        t.c.VoltarNotaParaAberta(T("A NF-e ") + t.numero + T(" foi ") + T("assinada para a ") + t.sigla
                                 + T(" e nunca chegou ") + T("a ela, e a ") + t.sigla + T(" não está recebendo ")
                                 + T("agora (") + DescreverStatusAutorizador(st)
                                 + T("). Fora da SVC uma nota com esta chave não é ") + T("autorizada."));
        return;
    }
    // The component is pointed at the virtual authoriser before the send, because the stored key
    // is accepted only there. The stored XML is then loaded as it is, with no new signature or
    // key.
    TContingenciaNFe::DefinirFormaEmissao(&t.e.kv, t.forma);
    t.d.carregarGuardado();
    int cStat = 0;
    // A result of 2 is a refusal. marcarRecusa stores at least 1 even when cStat is 0, so that the
    // refusal can be seen later.
    if (t.envio.EnviarNFe(cStat) == 2)
        t.d.marcarRecusa(cStat);
}

// A key of another way of issue was signed by an old build and went nowhere.
void VoltarNotaDeTipoAntigo(TNotaEmContingencia& t)
{
    t.c.VoltarNotaParaAberta(T("A NF-e ") + t.numero + T(" foi ") + T("assinada com o tipo de emissão ")
                             + QString::number(CodigoTipoEmissaoNFe(t.forma)) + T(" (")
                             + DescricaoTipoEmissaoNFe(t.forma) + T(") por uma versão antiga do ")
                             + T("sistema, e não foi enviada a lugar nenhum."));
}

bool QuerRefazerXML(const TNotaEmContingencia& t)
{
    // The question comes up only after a refusal. Since a refusal without a code is stored as 1,
    // testing for 1 or more covers it too; with no refusal on record the stored XML goes without
    // asking.
    return t.estado.UltimaRecusa >= 1
           && t.e.confirmar(T("Refazer o XML?"),
                            T("A última transmissão desta NF-e foi recusada. A norma deixa gerar o XML de novo, com o "
                              "MESMO número e série, para corrigir o que a Sefaz apontou -- desde que não mudem os "
                              "valores e impostos, o remetente e o destinatário, nem as datas (MOC, Anexo III, "
                              "2.3.2).\r\n\r\nSIM = refaz o XML com o cadastro corrigido e confere que nada disso "
                              "mudou.\r\nNÃO = envia de novo o XML guardado."),
                            T("Enviar o guardado"), T("Refazer e enviar"));
}

// The XML made again with the same number, moment and reason; false (nothing sent) when the
// operator gave no reason or the new document differs from the one the DANFE showed.
bool RefazerXML(TNotaEmContingencia& t)
{
    auto& e = t.e;
    auto& envio = t.envio;
    const QString& guardado = t.guardado;
    // The moment of entry comes from the row, else from the stored XML's dhCont, and only as a
    // last resort from the clock, because the rebuilt document must repeat what the DANFE showed.
    QDateTime dhCont = t.estado.DhContingencia;
    if (!dhCont.isValid())
        dhCont = HoraDoXML(guardado, "dhCont");
    if (!dhCont.isValid())
        dhCont = t.d.agora();
    // The stored XML comes first because its text is what went out on the DANFE. The row's reason
    // is next, and the operator is asked only when both are empty.
    QString motivo = ElementoDoXML(guardado, "xJust");
    if (motivo.isEmpty())
        motivo = e.campo("MOTIVO_CONTIGENCIA").trimmed();
    if (motivo.isEmpty()) {
        if (!t.c.PedirMotivoDaContingencia(t.forma, false))
            return false;
        motivo = envio.FMotivoContingencia;
    }
    envio.FFormaEmissao = t.forma;
    envio.FDhContingencia = dhCont;
    envio.FMotivoContingencia = motivo;
    LogPasso(kNFe, T("contingencia: refazendo o XML com o mesmo numero"), T("nota ") + t.numero);
    TOpcoesMontagemNFe opcoes;
    // The document keeps the moment it was issued at: its dates may not change.
    const QDateTime saida = HoraDoXML(guardado, "dhSaiEnt");
    opcoes.Agora = saida.isValid() ? saida : t.d.agora();
    opcoes.FormaEmissao = t.forma;
    opcoes.DhContingencia = dhCont;
    opcoes.MotivoContingencia = motivo;
    // MontarNFe reads the note through the read transaction, so that transaction is made ready
    // first.
    e.dados.GarantirTransacaoLeitura();
    MontarNFe(e.dados.TransacaoLeitura(), e.kv, e.codigo(), t.numero, opcoes, envio.FReferencias);
    // Items(0) is the note just built, as the caller emptied the list before. An empty result
    // means the protected data are unchanged; otherwise each line of it names a difference shown
    // to the operator, and nothing is sent.
    const QString diferencas = TContingenciaNFe::CompararXML(guardado, e.kv.NotasFiscais().Items(0).XMLOriginal());
    if (diferencas.isEmpty())
        return true;
    LogAviso(kNFe, T("contingencia: o XML refeito mudou o documento"), diferencas);
    e.erro(T("O XML refeito mudou"),
           T("Refeito agora, o XML desta NF-e não é mais o mesmo documento do DANFE que saiu, e a norma não "
             "deixa mudar estes dados numa nota emitida em contingência. Nada foi enviado.\r\n\r\nDesfaça a "
             "mudança no cadastro (ou envie o XML guardado), ou procure o contador."),
           diferencas.split(u'\n'));
    return false;
}

void EnviarAposAContingencia(TNotaEmContingencia& t)
{
    int cStat = 0;
    const int r = t.envio.EnviarNFe(cStat);
    // With this note through, SEFAZ is known to be answering, which makes this the moment to
    // settle the numbers left without an answer.
    if (r == 0) {
        t.c.ResolverNumerosPendentes();
    } else if (r == 2) {
        // 468 is not recorded as a refusal: the EPEC just hasn't arrived at the origin yet, so the
        // same XML should go again in some minutes. Recording it would make the next send offer to
        // rebuild a document that has nothing to correct.
        if (cStat == 468)
            LogAviso(kNFe, T("contingencia: o EPEC ainda nao chegou a origem"),
                     T("nota ") + t.numero + T(" | 468 - transmitir de novo em ") + T("alguns minutos"));
        else
            t.d.marcarRecusa(cStat);
    }
}

// SEFAZ receives again: the note goes the normal way, its XML made again when the operator
// asks for it after a refusal.
void TransmitirComASefazDeVolta(TNotaEmContingencia& t)
{
    // The note goes to the state's own SEFAZ although its key carries a contingency form, so the
    // component is set to normal while the stored form stays in t.forma.
    TContingenciaNFe::DefinirFormaEmissao(&t.e.kv, TKvTipoEmissao::teNormal);
    t.e.kv.NotasFiscais().Clear();
    // Both branches fill the emptied list with one note, rebuilt or stored. When the rebuild
    // returns false the method ends here without sending.
    if (QuerRefazerXML(t)) {
        if (!RefazerXML(t))
            return;
    } else {
        t.d.carregarGuardado();
    }
    EnviarAposAContingencia(t);
}

void AvisarSefazAindaFora(const TNotaEmContingencia& t, const TStatusAutorizador& normal, bool ehEPEC)
{
    QString rodape = T("Transmita de novo quando a Sefaz voltar.");
    if (ehEPEC && t.estado.EpecRegistro.isValid()) {
        // Whole hours, rounded down. At 100 h 40 min the division gives 100 and 68 hours are shown
        // as left; from 168 on the remainder is zero or less and the text says that new EPEC are
        // blocked.
        const qint64 horas = t.estado.EpecRegistro.secsTo(t.d.agora()) / 3600;
        if (kHorasDoEPEC - horas > 0)
            rodape += T(" Faltam ") + QString::number(kHorasDoEPEC - horas) + T(" horas para o EPEC ")
                      + T("sem a nota bloquear novos EPEC.");
        else
            rodape += T(" O EPEC já passou de 168 horas sem a nota: novos ")
                      + T("EPEC estão bloqueados até ela ser transmitida.");
    }
    t.e.aviso(T("A Sefaz ainda não voltou"),
              T("A Sefaz ") + t.uf + T(" continua ") + T("sem receber NF-e (") + DescreverStatusAutorizador(normal)
                  + T("). A NF-e ") + t.numero + T(" continua em contingência."),
              rodape);
}

// An EPEC never registered goes again with the same key.
void ReenviarEPEC(TNotaEmContingencia& t)
{
    auto& e = t.e;
    const QString& numero = t.numero;
    const QString& uf = t.uf;
    // The stored XML is loaded, not built again, so the EPEC carries the key already given to this
    // note.
    t.d.carregarGuardado();
    const TResultadoEPEC epec = TContingenciaNFe::EnviarEPEC(&e.kv, t.envio.Agora);
    switch (epec.Desfecho) {
    case TDesfechoEPEC::deRegistrado:
        // The EPEC is registered but the row didn't take it, so nothing prints and the note is
        // left where another Transmitir can try again.
        if (!t.d.gravarEPECRegistrado(epec)) {
            e.reabrir();
            t.d.avisarEPECSemRegistro();
            return;
        }
        // The mark of an unanswered send is cleared only after the registration is stored. The
        // reload comes next, so that the DANFE is printed from the updated note.
        TContingenciaNFe::LimparPendencias(t.d.tr(), e.codigo());
        e.reabrir();
        t.c.ImprimirDANFEContingencia(2);
        e.sucesso(T("EPEC registrado"),
                  T("O EPEC da NF-e ") + numero + T(" foi registrado (") + epec.Protocolo
                      + T(") e o DANFE foi para a impressão em ") + T("2") + T(" vias."),
                  T("Transmita a nota quando a Sefaz ") + uf + T(" voltar."));
        break;
    case TDesfechoEPEC::deJaRegistrado:
        // No number came back, so there is nothing to store or print. The note stays in
        // contingency and gets its DANFE once it is authorised.
        e.aviso(T("EPEC já registrado"),
                T("O EPEC desta chave já está no Ambiente Nacional, mas o número do registro não voltou."),
                T("Transmita a nota quando a Sefaz ") + uf + T(" voltar: autorizada, o ")
                    + T("DANFE sai com o protocolo de uso."));
        break;
    case TDesfechoEPEC::deSemResposta:
        // Nothing is written, so the operator can repeat the same step with the same key.
        e.aviso(T("Sem resposta"), T("O Ambiente Nacional não respondeu ao EPEC da NF-e ") + numero + T("."),
                T("Tente de novo em alguns minutos."));
        break;
    case TDesfechoEPEC::deRecusado:
        // With nothing registered under this key, the note can go back to open and be issued again
        // with the same number and a new key.
        t.c.VoltarNotaParaAberta(T("O EPEC da NF-e ") + numero + T(" foi recusado (cStat ")
                                 + QString::number(epec.CStat) + T(" - ") + epec.XMotivo
                                 + T("): nada foi registrado, e sem o registro o DANFE desta chave não vale."));
        break;
    }
}

} // namespace

// Decides the route in a fixed order: no stored XML stops everything; an SVC key goes to its SVC;
// a key that is neither SVC nor offline goes back to open; an offline key waits for the normal
// SEFAZ, and an EPEC without a registration is tried again meanwhile.
void TContingenciaEnvioNFe::TransmitirNotaEmContingencia()
{
    auto& e = d->e;
    const QString uf = d->uf();
    const TEstadoContingenciaNFe estado = TContingenciaNFe::LerEstado(d->tr(), e.codigo());
    // The form comes from the stored key and not from FFormaEmissao, which belongs to the current
    // session and may describe another send.
    const TKvTipoEmissao forma = TipoEmissaoDaChaveNFe(e.campo("CHAVE").trimmed());
    // The values are given by position, so they must follow the order of the struct's fields. The
    // final {} is guardado, filled by TemXMLGuardado.
    TNotaEmContingencia t{*this, *d, e, d->envio, uf, estado, forma, SiglaTipoEmissaoNFe(forma), d->numero(), {}};
    LogPasso(kNFe, T("contingencia: transmitir a nota emitida"),
             T("nota %1 | %2 | EPEC \"%3\" | ultima recusa %4")
                 .arg(t.numero, t.sigla, estado.EpecProtocolo)
                 .arg(estado.UltimaRecusa));

    if (!TemXMLGuardado(t))
        return;
    if (ModoSVCNFe(forma)) {
        TransmitirPelaSVC(t);
        return;
    }
    if (!ContingenciaOfflineNFe(forma)) {
        VoltarNotaDeTipoAntigo(t);
        return;
    }
    // Asked only now, because the earlier routes don't depend on the normal SEFAZ and a status
    // query can cost a whole time-out.
    const TStatusAutorizador normal = d->status(TKvTipoEmissao::teNormal);
    const bool ehEPEC = forma == TKvTipoEmissao::teDPEC;
    if (AutorizadorEmOperacao(normal)) {
        TransmitirComASefazDeVolta(t);
        return;
    }
    // Offline issue, SEFAZ still out: only an EPEC never registered has something to do.
    if (!ehEPEC || !estado.EpecProtocolo.trimmed().isEmpty()) {
        AvisarSefazAindaFora(t, normal, ehEPEC);
        return;
    }
    ReenviarEPEC(t);
}

// Asks the operator first, then takes the note out of contingency with its number kept and its
// key, XML and contingency data erased. True only when the row really changed; a refusal by the
// operator, a database error or a note no longer in contingency gives false.
bool TContingenciaEnvioNFe::VoltarNotaParaAberta(const QString& Texto)
{
    auto& e = d->e;
    LogAviso(kNFe, T("contingencia: nota que nao se transmite como esta"), Texto);
    if (!e.confirmar(T("Esta nota não se transmite como está"),
                     Texto + T("\r\n\r\n") + T("A saída é emitir de novo, com o MESMO ")
                         + T("número: a nota volta a ABERTA e o próximo Transmitir a envia pela Sefaz (ou ")
                         + T("pela contingência que estiver valendo), com uma chave nova.") + T("\r\n\r\n")
                         + T("Se algum DANFE desta nota já saiu, ele deixa de valer: entregue ")
                         + T("ao cliente o DANFE novo, depois da autorização."),
                     T("Deixar como está"), T("Voltar a nota para aberta")))
        return false;

    db::Transacao& tr = d->tr();
    // Noted before the first write, since posting the edit may itself start the transaction. Only
    // a transaction that wasn't active on entry is committed or rolled back here; otherwise that
    // is left to whoever opened it.
    const bool propria = !tr.ativa();
    int mudou = 0;
    try {
        d->postar();
        db::EmUmNivel(tr, [&] {
            // The condition on SITUACAO '7' guards against a note whose state changed in the
            // meantime, for example at another workstation: no row is then updated and mudou stays
            // 0. NUMERO isn't in the list, so the next issue keeps the number and makes a new key.
            db::Consulta q(tr, T("UPDATE NFE_MASTER SET SITUACAO = '1', CHAVE = NULL, XML = NULL, PROTOCOLO = NULL, "
                                 "DH_CONTINGENCIA = NULL, ENVIO_SEM_RESPOSTA = NULL, CONT_RECUSA = NULL, "
                                 "EPEC_PROTOCOLO = NULL, EPEC_DH_REGISTRO = NULL, EPEC_XML = NULL "
                                 "WHERE CODIGO = :C AND SITUACAO = '7'"));
            q.param(T("C"), e.codigo());
            q.executar();
            mudou = q.linhasAfetadas();
        });
        if (propria)
            tr.commit();
    } catch (const std::exception& falha) {
        // A rollback that fails is only logged, so that the operator still sees the first error,
        // the one that explains what happened.
        if (propria && tr.ativa())
            try {
                tr.rollback();
            } catch (const std::exception& r) {
                LogErro(kNFe, T("contingencia: rollback"), MensagemDaExcecao(r));
            }
        LogErro(kNFe, T("contingencia: voltar para aberta"), MensagemDaExcecao(falha));
        e.erro(T("Contingência"), T("Não foi possível voltar a nota para aberta: ") + MensagemDaExcecao(falha));
        return false;
    }
    const QString numero = d->numero();
    e.reabrir();
    // Tested after the reload, so even when nothing was updated the editor shows the note's
    // current state along with the message.
    if (mudou != 1) {
        LogAviso(kNFe, T("contingencia: voltar para aberta"),
                 T("nota ") + numero + T(" nao esta mais em contingencia"));
        e.erro(T("Contingência"), T("Não foi possível voltar a nota para aberta: ela não está mais em contingência."));
        return false;
    }
    // The editor is told that the note has to be saved again, in line with the message below,
    // which asks for Gravar before Transmitir.
    e.editor.FPrecisaGravar = true;
    if (e.g.AtualizarTela)
        e.g.AtualizarTela();
    LogInfo(kNFe, T("contingencia: nota de volta a aberta"), T("nota ") + numero);
    e.info(T("Nota aberta"), T("A NF-e ") + numero + T(" voltou a ABERTA. Clique em Gravar e depois em Transmitir."));
    return true;
}

void TContingenciaEnvioNFe::ImprimirDANFEContingencia(int Vias)
{
    LogPasso(kNFe, T("contingencia: imprimindo o DANFE"),
             T("nota ") + d->numero() + T(" | vias ") + QString::number(Vias));
    // A printing failure is shown and goes no further: the note is already stored as issued in
    // contingency, and an exception here must not cut short the caller's remaining steps.
    try {
        d->impressao.ImprimirXMLGuardado(Vias);
    } catch (const std::exception& falha) {
        LogErro(kNFe, T("contingencia: DANFE nao impresso"), MensagemDaExcecao(falha));
        d->e.erro(T("DANFE não impresso"),
                  T("A NF-e foi emitida em contingência, mas o DANFE não foi impresso: ") + MensagemDaExcecao(falha));
    }
}

// Runs after an authorised send and settles the numbers that RenumerarNotaSemResposta left on
// record. An exception is logged and kept here, so trouble with an old number doesn't make the
// send that has just succeeded look like a failure.
void TContingenciaEnvioNFe::ResolverNumerosPendentes()
{
    auto& e = d->e;
    try {
        // With no number on record in state P, the method ends before any call that needs the NF-e
        // component.
        if (TNumeroPendenteNFe::Contar(d->tr(), T("P")) <= 0)
            return;
        QString resumo;
        TNumeroPendenteNFe::Resolver(d->tr(), &e.kv, d->empresa("CNPJ"), resumo, d->envio.Agora);
        // An empty summary means there is nothing to report, so the operator isn't interrupted.
        if (!resumo.trimmed().isEmpty())
            e.info(T("Números da contingência"),
                   T("A Sefaz voltou, e o sistema regularizou os números de NF-e que tinham ficado sem resposta antes "
                     "da contingência:\r\n\r\n")
                       + resumo);
    } catch (const std::exception& falha) {
        LogErro(kNFe, T("numero pendente: resolver"), MensagemDaExcecao(falha));
    }
}

} // namespace kalvo
