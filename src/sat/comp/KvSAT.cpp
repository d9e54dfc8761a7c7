/*
 * Drives a SAT fiscal device through one interchangeable back end, running each device command as
 * a logged session whose reply is checked and parsed. A command sets comando_, opens the session
 * with IniciaComando, takes its answer from an event handler or the back end, and closes with
 * FinalizaComando, which fills Resposta for the caller to branch on. Inicializar has to come
 * before any command, and the model can change only while the component is not initialised. The
 * flag aguardando_ admits one command at a time, while sessaoVerificar_ and errosSessao_ let a
 * reply from another session be chased by a nested query. Replies that carry a sale or
 * cancellation are loaded into the in-memory documents and saved if configured.
 */
#include "sat/comp/KvSAT.h"

#include "base/Cp1252.h"
#include "base/Programa.h"
#include "dfe/codes/KvDFeUtil.h"
#include "dfe/crypto/KvDFeSSL.h"
#include "dfe/transport/KvDFeMail.h"
#include "sat/backends/KvSATDinamico.h"
#include "sat/backends/KvSATMFe.h"
#include "sat/cfe/dfeCFe.h"
#include "sat/cfe/dfeCFeCanc.h"
#include "sat/comp/KvSATExtratoClass.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <iconv.h>
#include <random>

namespace kalvo {

// ConfigArquivos and the back end receive the owner while its constructor is still running and d
// is not yet set, so their constructors must not call back into methods that use d. SAT starts as
// the base TKvSATClass, so there is a back end to call even before a model is chosen.
struct TKvSAT::Impl {
    explicit Impl(TKvSAT& sat) : ConfigArquivos(sat), SAT(std::make_unique<TKvSATClass>(sat)) {}
    cfe::TCFe CFe;
    cfe::TCFeCanc CFeCanc;
    TKvSATConfigArquivos ConfigArquivos;
    std::unique_ptr<TKvSATClass> SAT;
    TDFeSSL SSL;
    std::mt19937 sorteio;
};

// Bytes of a code page through iconv. A byte the page leaves undefined (or a sequence cut at the
// end) becomes U+FFFD and its position is kept in `indefinidos`: the rest of the answer is read.
QString DeIconv(const QByteArray& bytes, std::uint16_t pagina, QList<qsizetype>* indefinidos)
{
    // Page 850 asks iconv for "CP850". If iconv does not know the page, the bytes are read as
    // CP1252 and `indefinidos` stays untouched, so the caller sees no replacements.
    const QByteArray nome = "CP" + QByteArray::number(pagina);
    iconv_t cd = iconv_open("UTF-8", nome.constData());
    if (cd == iconv_t(-1)) return DeCp1252(bytes);
    QByteArray saida;
    saida.reserve(bytes.size() * 2 + 4);
    char* in = const_cast<char*>(bytes.constData());
    size_t nin = size_t(bytes.size());
    char bloco[4096];
    while (nin > 0) {
        char* out = bloco;
        size_t nout = sizeof bloco;
        const size_t r = iconv(cd, &in, &nin, &out, &nout);
        saida.append(bloco, qsizetype(sizeof bloco - nout));
        // On success the input is used up and the loop ends. E2BIG only means the 4096-byte block
        // is full: `in` and `nin` already point at the rest, so the next pass goes on with an
        // empty block.
        if (r != size_t(-1) || errno == E2BIG) continue;
        // EILSEQ or EINVAL: one byte left behind, and on from the next.
        if (indefinidos) indefinidos->append(qsizetype(in - bytes.constData()));
        saida.append("\xEF\xBF\xBD");
        ++in;
        --nin;
        // Puts the converter back in its initial state, so that the skipped byte has no effect on
        // how the following ones are decoded.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return QString::fromUtf8(saida);
}

namespace {

// Tested before a file is written under a received ID. The bare digits are required: a 43-digit
// ID, or one still carrying the "CFe" prefix, fails.
bool Chave44(const QString& id)
{
    static const QRegularExpression re(QStringLiteral("^\\d{44}$"));
    return re.match(id).hasMatch();
}

// The bytes as they are, replacing any file of that name.
void GravarArquivo(const QString& arquivo, const QByteArray& dados)
{
    QFile f(arquivo);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(dados);
}

} // namespace

TKvSAT::TKvSAT() : Config(this), d(std::make_unique<Impl>(*this)) {}
TKvSAT::~TKvSAT()
{
    // The extrato is held by plain pointer and not deleted here, so it can outlive this object;
    // its link back is cut first.
    if (extrato_) extrato_->DesligarDoSAT();
}

// Keeps a two-way link between this object and the extrato. The new pointer is stored before
// either side is called, so a SetKvSAT that calls back with the same pointer stops at the first
// test. The old extrato is released only if it still points here, which leaves alone one already
// moved to another owner.
void TKvSAT::SetExtrato(TKvSATExtratoClass* valor)
{
    if (valor == extrato_) return;
    TKvSATExtratoClass* antigo = extrato_;
    extrato_ = valor;
    if (antigo && antigo->KvSAT() == this) antigo->SetKvSAT(nullptr);
    if (valor && valor->KvSAT() != this) valor->SetKvSAT(this);
}

void TKvSAT::EnviarEmail(const QString& sPara, const QString& sAssunto, const QString& NomeArq,
                         const QStringList& sMensagem, const QStringList& sCC, const QStringList& Anexos,
                         const QByteArray& StreamCFe)
{
    if (!MAIL) throw EKvSATErro(QStringLiteral("Componente KvMail não associado"));
    // The mail component belongs to the caller and may be used many times; recipients and
    // attachments of an earlier message must not carry over.
    MAIL->Clear();
    MAIL->AddAddress(sPara);
    MAIL->SetSubject(sAssunto);
    const QString corpo = sMensagem.join(QStringLiteral("\r\n"));
    // The second body is the plain-text one, made by dropping the markup: "<b>Total</b>: 5"
    // becomes "Total: 5".
    static const QRegularExpression marcas(QStringLiteral("<[^>]*>"));
    MAIL->SetBody(corpo, QString(corpo).remove(marcas));
    // The name decides whether the document goes along: with an empty NomeArq the StreamCFe bytes
    // are ignored.
    if (!NomeArq.isEmpty()) MAIL->AddAttachment(StreamCFe, NomeArq);
    for (const QString& a : Anexos) MAIL->AddAttachmentFile(a);
    for (const QString& cc : sCC) MAIL->AddCC(cc);
    MAIL->Send();
}

void TKvSAT::EnviarEmail(const QString& sPara, const QString& sAssunto, const QStringList& sMensagem,
                         const QStringList& sCC, const QStringList& Anexos)
{
    if (!MAIL) throw EKvSATErro(QStringLiteral("Componente KvMail não associado"));
    // The text kept from loading is preferred, because a regenerated document need not match byte
    // for byte what its signature covers. GerarXML serves only when there is no such text.
    QByteArray xml = d->CFe.XMLOriginal();
    if (xml.isEmpty()) xml = d->CFe.GerarXML();
    EnviarEmail(sPara, sAssunto, QStringLiteral("AD") + d->CFe.infCFe.ID + QStringLiteral(".xml"), sMensagem, sCC,
                Anexos, xml);
}

void TKvSAT::ImprimirExtrato()
{
    if (!extrato_) throw EKvSATErro(QStringLiteral("Nenhum componente \"KvSATExtrato\" associado"));
    if (d->CFe.infCFe.ID.isEmpty()) throw EKvSATErro(QStringLiteral("Nenhum CFe carregado na memória"));
    // The typed null picks the overload taking a TCFe pointer. No document is named; the check
    // above concerns the one in memory.
    extrato_->ImprimirExtrato(static_cast<cfe::TCFe*>(nullptr));
}

void TKvSAT::ImprimirExtratoResumido()
{
    if (!extrato_) throw EKvSATErro(QStringLiteral("Nenhum componente \"KvSATExtrato\" associado"));
    if (d->CFe.infCFe.ID.isEmpty()) throw EKvSATErro(QStringLiteral("Nenhum CFe carregado na memória"));
    extrato_->ImprimirExtratoResumido(static_cast<cfe::TCFe*>(nullptr));
}

void TKvSAT::ImprimirExtratoCancelamento()
{
    if (!extrato_) throw EKvSATErro(QStringLiteral("Nenhum componente \"KvSATExtrato\" associado"));
    // One of the two documents is enough, so this throws only when both lack an ID.
    if (d->CFeCanc.infCFe.ID.isEmpty() && d->CFe.infCFe.ID.isEmpty())
        throw EKvSATErro(QStringLiteral("Nenhum CFeCanc ou CFe carregado na memória"));
    extrato_->ImprimirExtratoCancelamento(static_cast<cfe::TCFe*>(nullptr), nullptr);
}

cfe::TCFe& TKvSAT::CFe() { return d->CFe; }
cfe::TCFeCanc& TKvSAT::CFeCanc() { return d->CFeCanc; }
TKvSATConfigArquivos& TKvSAT::ConfigArquivos() { return d->ConfigArquivos; }
// SetModelo destroys this object and creates another, so a reference must not be kept across a
// model change.
TKvSATClass& TKvSAT::SAT() { return *d->SAT; }
TDFeSSL& TKvSAT::SSL() { return d->SSL; }
void TKvSAT::SetXmlSignLibDoDono(TSSLXmlSignLib valor) { d->SSL.SetSSLXmlSignLib(valor); }
QString TKvSAT::ModeloStr() const { return d->SAT->ModeloStr(); }

// Swaps the back end for the one matching the model. The same value is a no-op even while
// initialised; a different one is refused then, because the open device session belongs to the
// current back end. The integrator model also needs integrador_ assigned beforehand.
void TKvSAT::SetModelo(TKvSATModelo valor)
{
    if (valor == modelo_) return;
    if (inicializado_) throw EKvSATErro(QStringLiteral("Não é possível mudar o Modelo com o SAT Inicializado"));
    if (valor == TKvSATModelo::mfe_Integrador_XML && !integrador_)
        throw EKvSATErro(QStringLiteral("Componente KvIntegrador não atribuido a KvSAT"));
    // The old back end is destroyed before the new one is built, so two never exist at once.
    d->SAT.reset();
    switch (valor) {
    case TKvSATModelo::mfe_Integrador_XML:
        d->SAT = std::make_unique<TKvSATMFe_integrador_XML>(*this);
        break;
    case TKvSATModelo::satDinamico_cdecl: d->SAT = std::make_unique<TKvSATDinamico_cdecl>(*this); break;
    case TKvSATModelo::satDinamico_stdcall: d->SAT = std::make_unique<TKvSATDinamico_stdcall>(*this); break;
    // Other values, satNenhum among them, get the base class; Inicializar refuses to start with
    // satNenhum.
    default: d->SAT = std::make_unique<TKvSATClass>(*this); break;
    }
    modelo_ = valor;
}

void TKvSAT::SetNomeDLL(const QString& valor)
{
    if (valor == nomeDLL_) return;
    // After trimming, " /opt/sat/ " gives "/opt/sat/libsat.so" and an empty value gives just
    // "libsat.so". A value that ends in a file name is kept as it is.
    QString nome = valor.trimmed();
    // A folder alone gets the Linux library's usual name.
    if (nome.isEmpty() || nome.endsWith(u'/') || nome.endsWith(u'\\')) {
        if (!nome.isEmpty() && !nome.endsWith(u'/')) nome += u'/';
        nome += QStringLiteral("libsat.so");
    }
    nomeDLL_ = nome;
}

// The code is asked of the handler on every call and not stored here. Without a handler the result
// is empty.
QByteArray TKvSAT::codigoDeAtivacao()
{
    QByteArray chave;
    if (OnGetcodigoDeAtivacao) OnGetcodigoDeAtivacao(chave);
    return chave;
}

QByteArray TKvSAT::signAC()
{
    QByteArray chave;
    if (OnGetsignAC) OnGetsignAC(chave);
    return chave;
}

void TKvSAT::CalcPathDoDono(QString& APath, const QString& ACNPJ, const QDateTime& AData)
{
    if (OnCalcPath) OnCalcPath(APath, ACNPJ, AData);
}

// The handler sees the line first; setting `tratado` keeps it out of the file. An empty ArqLOG
// also means no file, though the handler is still called.
void TKvSAT::DoLog(const QString& AString)
{
    bool tratado = false;
    if (OnGravarLog) OnGravarLog(AString, tratado);
    if (tratado || ArqLOG.isEmpty()) return;
    QString arquivo = ArqLOG;
    // A bare file name goes to the program's folder rather than the current directory, which may
    // differ between runs.
    if (!arquivo.contains(u'/')) arquivo = PastaDoPrograma() + arquivo;
    QFile f(arquivo);
    if (!f.open(QIODevice::Append)) return; // a log that cannot be written is not an error
    // The log is written in CP1252 whatever code page the device uses, since replies are already
    // decoded to QString when they get here.
    f.write(ParaCp1252(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yy hh:mm:ss:zzz")) +
                       QStringLiteral(" - ") + AString) +
            "\r\n");
}

void TKvSAT::Inicializar()
{
    if (inicializado_) return;
    if (modelo_ == TKvSATModelo::satNenhum) throw EKvSATErro(QStringLiteral("Modelo de SAT não definido"));
    d->SAT->Inicializar();
    // Seeding from the clock makes runs started at different moments draw different session
    // numbers.
    d->sorteio.seed(std::uint32_t(QDateTime::currentMSecsSinceEpoch()));
    DoLog(QStringLiteral("KvSAT.Inicializado"));
    // Has to be set before the version is read below: that is a normal command, and IniciaComando
    // refuses commands while this is false.
    inicializado_ = true;
    // Clears the busy flag without firing the event, since no command has ended here.
    SetAguardando(false, false);
    prefixoCFe_ = QStringLiteral("CFe");
    // A configured version is taken as given and the device is not asked.
    if (Config.infCFe_versaoDadosEnt > 0) return;
    // The layout version comes from the device; without it the component is not usable.
    try {
        // Zero means no minimum version is demanded.
        Config.infCFe_versaoDadosEnt = VerificarVersaoSAT(0);
    } catch (...) {
        // Undoes the start, so a failed version query leaves inicializado_ false and the next call
        // begins again from the top.
        DesInicializar();
        throw;
    }
}

// A second call does nothing. Status, Resposta and Rede are emptied because they describe the
// device, while the documents in memory stay. The layout version kept in Config also stays, so a
// later Inicializar does not query it again.
void TKvSAT::DesInicializar()
{
    if (!inicializado_) return;
    d->SAT->DesInicializar();
    DoLog(QStringLiteral("KvSAT.DesInicializado"));
    inicializado_ = false;
    Status.Clear();
    Resposta.Clear();
    Rede.Clear();
}

void TKvSAT::InicializaCFe(cfe::TCFe* ACFe)
{
    // A null argument means the document in memory.
    cfe::TCFe& c = ACFe ? *ACFe : d->CFe;
    // Must come before the assignments, which refill from Config what the clearing removes.
    c.Clear();
    c.ide.CNPJ = Config.ide_CNPJ;
    c.ide.tpAmb = Config.ide_tpAmb;
    c.ide.numeroCaixa = Config.ide_numeroCaixa;
    c.ide.signAC = QString::fromLatin1(signAC());
    c.ide.modelo = 59;
    c.Emit.CNPJ = Config.emit_CNPJ;
    c.Emit.IE = Config.emit_IE;
    c.Emit.IM = Config.emit_IM;
    c.Emit.cRegTrib = Config.emit_cRegTrib;
    c.Emit.cRegTribISSQN = Config.emit_cRegTribISSQN;
    c.Emit.indRatISSQN = Config.emit_indRatISSQN;
    // Inicializar fills this from the device when it was not configured, so a document prepared
    // earlier would carry the unfilled value.
    c.infCFe.versaoDadosEnt = Currency::FromDouble(Config.infCFe_versaoDadosEnt);
}

void TKvSAT::SetAguardando(bool valor, bool comEvento)
{
    // The flag changes before the event fires, so a handler reading it sees the new state.
    aguardando_ = valor;
    if (comEvento && OnAguardandoRespostaChange) OnAguardandoRespostaChange();
}

// Opens a session, refusing one before Inicializar or while another is waiting. Once it returns,
// the command must end in FinalizaComando, on errors too; otherwise aguardando_ stays set and the
// next command is refused as busy.
void TKvSAT::IniciaComando()
{
    if (!inicializado_) throw EKvSATErro(QStringLiteral("KvSAT não foi inicializado corretamente"));
    if (aguardando_)
        throw EKvSATErro(QStringLiteral("SAT ocupado!\r\nAguardando resposta da sessão %1").arg(numeroSessao_));
    // Zero marks an ordinary command. The two session queries set their own value after this call,
    // because it would be wiped here.
    sessaoVerificar_ = 0;
    // Draws from 0 to 999998, at most six digits, which is the width NomeDoEnvio pads to. The
    // handler on the next line may replace the number.
    numeroSessao_ = int(std::uniform_int_distribution<int>(0, 999998)(d->sorteio));
    if (OnGetNumeroSessao) OnGetNumeroSessao(numeroSessao_);
    respostaComando_.clear();
    QString linha = QStringLiteral("NumeroSessao: ") + QString::number(numeroSessao_);
    if (!comando_.isEmpty()) linha += QStringLiteral(" - Comando: ") + comando_;
    DoLog(linha);
    SetAguardando(true);
}

// A handler's answer in the bytes the finish reads back.
QByteArray TKvSAT::Bytes(const QString& texto) const
{
    return Config.PaginaDeCodigo == 65001 ? texto.toUtf8() : ParaCp1252(texto);
}

// Decodes a device answer by the configured page: 65001 is UTF-8, 0 and 1252 are both CP1252, and
// the others go through iconv, where undefined bytes are logged rather than failing the command.
QString TKvSAT::Texto(const QByteArray& bytes)
{
    if (Config.PaginaDeCodigo == 65001) return QString::fromUtf8(bytes);
    if (Config.PaginaDeCodigo == 0 || Config.PaginaDeCodigo == 1252) return DeCp1252(bytes);
    QList<qsizetype> indefinidos;
    const QString r = DeIconv(bytes, Config.PaginaDeCodigo, &indefinidos);
    if (!indefinidos.isEmpty()) {
        QStringList posicoes;
        // The log shows at most 20 positions but the full count: with 35 undefined bytes it
        // reports 35 and lists the first 20.
        for (const qsizetype p : std::as_const(indefinidos).first(qMin<qsizetype>(indefinidos.size(), 20)))
            posicoes << QString::number(p);
        DoLog(QStringLiteral("Resposta do SAT com %1 byte(s) sem caractere na página "
                                    "de código %2, trocados por \uFFFD; posições: %3")
                  .arg(indefinidos.size())
                  .arg(Config.PaginaDeCodigo)
                  .arg(posicoes.join(QStringLiteral(", "))));
    }
    return r;
}

// Closes the session: decodes the answer, releases the busy flag, logs, parses into Resposta and
// checks the session number. The flag has to be released before that check, because
// VerificarSessao may start a nested ConsultarNumeroSessao, which IniciaComando would otherwise
// refuse.
QString TKvSAT::FinalizaComando(const QByteArray& resposta)
{
    respostaComando_ = Texto(resposta);
    SetAguardando(false);
    comando_.clear();
    QString linha = QStringLiteral("NumeroSessao: ") + QString::number(numeroSessao_);
    if (!respostaComando_.isEmpty()) linha += QStringLiteral(" - Resposta:") + respostaComando_;
    DoLog(linha);
    Resposta.SetRetornoStr(respostaComando_);
    // A copy, because an OnMensagemSEFAZ handler may run another command and overwrite
    // respostaComando_.
    const QString texto = respostaComando_;
    // When false, the nested query has already finished and left its own answer in
    // respostaComando_ and Resposta, so the caller gets the recovered reply and branches on its
    // code.
    if (!VerificarSessao()) return respostaComando_;
    // Only an accepted reply ends the count, so mismatches in consecutive nested queries add up.
    errosSessao_ = 0;
    if (OnMensagemSEFAZ && (Resposta.codigoSEFAZ > 0 || !Resposta.mensagemSEFAZ.isEmpty()))
        OnMensagemSEFAZ(Resposta.codigoSEFAZ, Resposta.mensagemSEFAZ);
    return texto;
}

// Decides whether the reply belongs to the command sent. S is the session sent, R the one
// returned, V the one being asked about (0 in ordinary commands, -1 for the last fiscal session).
// If S is 120 and R is 77, a query for 120 goes out under a new number, say 305; a reply bearing
// either 305 or 120 is then accepted. False means a nested query has replaced the answer.
bool TKvSAT::VerificarSessao()
{
    const int S = numeroSessao_, R = Resposta.numeroSessao, V = sessaoVerificar_;
    if (R == S) {
        // Code 11003 ends a chase with an error. The test on errosSessao_ separates a chase from a
        // ConsultarNumeroSessao made by the application, where the same code is just returned.
        if (Resposta.codigoDeRetorno == 11003 && V > 0 && errosSessao_ > 0)
            throw EKvSATErro(QStringLiteral("ERRO: SAT nao respondeu a sessao [%1]").arg(V));
        return true;
    }
    // V of -1 skips the comparison, because the last fiscal session bears a number not known
    // beforehand. A returned 0 in an ordinary command passes too, since V is then also 0.
    if (V >= 0 && R != V) {
        const QString erro = QStringLiteral("ERRO: Sessao retornada pelo SAT [%1], diferente da enviada [%2].").arg(R).arg(S);
        DoLog(QStringLiteral("   ") + erro);
        // With validation off, the mismatch is logged and the reply accepted as it came.
        if (!ValidarNumeroSessaoResposta) return true;
        ++errosSessao_;
        // With a limit of 2, the first and second mismatch each start a query and the third
        // throws. The counter is reset first so the next command starts from zero.
        if (errosSessao_ > NumeroTentativasValidarSessao) {
            errosSessao_ = 0;
            throw EKvSATErro(erro);
        }
        // In a repeated chase V is still the original session, so 120 is asked for again rather
        // than the number of the query that just failed.
        const int chase = V > 0 ? V : S;
        DoLog(QStringLiteral("   Consultando Sessao [%1], tentativa: %2").arg(chase).arg(errosSessao_));
        ConsultarNumeroSessao(chase);
        return false;
    }
    if (R == V && V > 0) DoLog(QStringLiteral("   Sessao [%1] recuperada com sucesso").arg(V));
    return true;
}

// Runs one command from start to finish. A handler's non-empty answer replaces the device; an
// empty one, or no handler, lets the back end run. On an exception the session is closed with an
// empty answer before the error goes on, which frees the component for the next command.
QString TKvSAT::Executar(const std::function<QByteArray()>& backEnd, const std::function<bool(QString&)>& evento)
{
    IniciaComando();
    QByteArray resposta;
    try {
        QString doEvento;
        if (evento && evento(doEvento) && !doEvento.isEmpty())
            resposta = Bytes(doEvento);
        else
            resposta = backEnd();
    } catch (...) {
        FinalizaComando({});
        throw;
    }
    // Stands outside the try, so a session error thrown from here does not close the same command
    // twice.
    return FinalizaComando(resposta);
}

namespace {
// The event of a command without data, when assigned.
std::function<bool(QString&)> Evento(const TKvSATEvento& e)
{
    if (!e) return {};
    // The event is captured by reference, which holds because callers pass member events and the
    // function is used up within the same Executar call.
    return [&e](QString& r) { e(r); return true; };
}
std::function<bool(QString&)> Evento(const TKvSATEventoDados& e, const QString& dados)
{
    if (!e) return {};
    return [&e, dados](QString& r) { e(dados, r); return true; };
}
} // namespace

QString TKvSAT::AtivarSAT(int subComando, const QByteArray& CNPJ, int cUF)
{
    // Punctuation is dropped, so the log line and the device both get the CNPJ as digits only.
    const QByteArray cnpj = ApenasDigitos(QString::fromLatin1(CNPJ)).toLatin1();
    comando_ = QStringLiteral("AtivarSAT( %1, %2, %3 )").arg(subComando).arg(QString::fromLatin1(cnpj)).arg(cUF);
    // The empty event function means no handler can answer this command: it goes to the back end.
    return Executar([&] { return d->SAT->AtivarSAT(subComando, cnpj, cUF); }, {});
}

QString TKvSAT::AssociarAssinatura(const QByteArray& CNPJvalue, const QByteArray& assinaturaCNPJs)
{
    const QByteArray cnpj = ApenasDigitos(QString::fromLatin1(CNPJvalue)).toLatin1();
    comando_ = QStringLiteral("AssociarAssinatura( %1, %2 )").arg(QString::fromLatin1(cnpj), QString::fromLatin1(assinaturaCNPJs));
    return Executar([&] { return d->SAT->AssociarAssinatura(cnpj, assinaturaCNPJs); }, {});
}

QString TKvSAT::AtualizarSoftwareSAT()
{
    comando_ = QStringLiteral("AtualizarSoftwareSAT");
    return Executar([&] { return d->SAT->AtualizarSoftwareSAT(); }, {});
}

QString TKvSAT::BloquearSAT()
{
    comando_ = QStringLiteral("BloquearSAT");
    return Executar([&] { return d->SAT->BloquearSAT(); }, {});
}

QString TKvSAT::DesbloquearSAT()
{
    comando_ = QStringLiteral("DesbloquearSAT");
    return Executar([&] { return d->SAT->DesbloquearSAT(); }, {});
}

QString TKvSAT::ComunicarCertificadoICPBRASIL(const QByteArray& certificado)
{
    comando_ = QStringLiteral("ComunicarCertificadoICPBRASIL( %1 )").arg(QString::fromLatin1(certificado));
    return Executar([&] { return d->SAT->ComunicarCertificadoICPBRASIL(certificado); }, {});
}

QString TKvSAT::TrocarCodigoDeAtivacao(const QByteArray& codigoDeAtivacaoOuEmergencia, int opcao,
                                       const QByteArray& novoCodigo)
{
    comando_ = QStringLiteral("TrocarCodigoDeAtivacao(%1 )").arg(opcao); // neither code is logged
    return Executar([&] { return d->SAT->TrocarCodigoDeAtivacao(codigoDeAtivacaoOuEmergencia, opcao, novoCodigo); }, {});
}

QString TKvSAT::ConsultarSAT()
{
    comando_ = QStringLiteral("ConsultarSAT");
    return Executar([&] { return d->SAT->ConsultarSAT(); }, Evento(OnConsultarSAT));
}

QString TKvSAT::ConsultarNumeroSessao(int cNumeroDeSessao)
{
    comando_ = QStringLiteral("ConsultarNumeroSessao( %1 )").arg(cNumeroDeSessao);
    IniciaComando();
    // Set after IniciaComando, which zeroes it, and before FinalizaComando, which reads it. This
    // step in between is why the method does not go through Executar.
    sessaoVerificar_ = cNumeroDeSessao;
    QByteArray resposta;
    try {
        QString doEvento;
        if (OnConsultarNumeroSessao) OnConsultarNumeroSessao(QString::number(cNumeroDeSessao), doEvento);
        resposta = doEvento.isEmpty() ? d->SAT->ConsultarNumeroSessao(cNumeroDeSessao) : Bytes(doEvento);
    } catch (...) {
        FinalizaComando({});
        throw;
    }
    const QString texto = FinalizaComando(resposta);
    // The session asked about may have been a sale or a cancellation; the return code tells which
    // document the reply carries and so which one in memory is replaced.
    if (Resposta.codigoDeRetorno == 6000) CarregarVenda();
    if (Resposta.codigoDeRetorno == 7000) CarregarCancelamento();
    return texto;
}

QString TKvSAT::ConsultarUltimaSessaoFiscal()
{
    comando_ = QStringLiteral("ConsultarUltimaSessaoFiscal");
    IniciaComando();
    // The reply bears the number of the session it describes, not of this query, so the session
    // comparison is turned off.
    sessaoVerificar_ = -1;
    QByteArray resposta;
    try {
        QString doEvento;
        if (OnConsultarUltimaSessaoFiscal) OnConsultarUltimaSessaoFiscal(doEvento);
        resposta = doEvento.isEmpty() ? d->SAT->ConsultarUltimaSessaoFiscal() : Bytes(doEvento);
    } catch (...) {
        FinalizaComando({});
        throw;
    }
    const QString texto = FinalizaComando(resposta);
    if (Resposta.codigoDeRetorno == 6000) CarregarVenda();
    if (Resposta.codigoDeRetorno == 7000) CarregarCancelamento();
    return texto;
}

// A sent file has no key yet: prefix, the time and the session.
QString TKvSAT::NomeDoEnvio() const
{
    // Needs the current numeroSessao_, so it is called only after IniciaComando. Session 42 ends
    // the name with "-000042".
    return d->ConfigArquivos.PrefixoArqCFe + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss")) +
           u'-' + QStringLiteral("%1").arg(numeroSessao_, 6, 10, QLatin1Char('0'));
}

// Returns data that declares UTF-8 unchanged; otherwise any declaration is dropped and a UTF-8 one
// put in front. The bytes themselves are read as UTF-8 in both cases, so the caller must supply
// them that way.
QByteArray TKvSAT::PrepararUtf8(const QByteArray& dados)
{
    if (cfe::DeclaraUtf8(dados)) return dados;
    const QString texto = cfe::SemDeclaracaoXml(QString::fromUtf8(dados));
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + texto.toUtf8();
}

QString TKvSAT::EnviarDadosVenda() { return EnviarDadosVenda(d->CFe.GerarXML(true)); }

QString TKvSAT::EnviarDadosVenda(const QByteArray& dadosVenda)
{
    const QByteArray dados = PrepararUtf8(dadosVenda.trimmed());
    comando_ = QStringLiteral("EnviarDadosVenda( %1 )").arg(QString::fromUtf8(dadosVenda.trimmed()));
    if (dadosVenda.trimmed().isEmpty()) {
        // No session is opened for an empty sale, so nothing would clear the command text later.
        comando_.clear();
        throw EKvSATErro(QStringLiteral("Parâmetro: \"dadosVenda\" não informado"));
    }
    // Comes before the copy is saved because the file name includes the session number. Saving
    // then happens inside the try, so a failure there still closes the session.
    IniciaComando();
    QByteArray resposta;
    try {
        if (d->ConfigArquivos.SalvarEnvio) {
            const QString arquivo = CalcCFeNomeArq(d->ConfigArquivos.PastaEnvio(), NomeDoEnvio(), QStringLiteral("-env"));
            GravarArquivo(arquivo, dados);
            DoLog(QStringLiteral("  Gravando XML Venda enviado: ") + arquivo);
        }
        DoLog(QStringLiteral("  Inicio do Envio"));
        // The time covers the event handler as well as the device.
        QElapsedTimer relogio;
        relogio.start();
        QString doEvento;
        if (OnEnviarDadosVenda) OnEnviarDadosVenda(QString::fromUtf8(dados), doEvento);
        resposta = doEvento.isEmpty() ? d->SAT->EnviarDadosVenda(dados) : Bytes(doEvento);
        DoLog(QStringLiteral("  Tempo de Processamento: %1 segundos").arg(double(relogio.nsecsElapsed()) / 1e9, 0, 'f', 3));
    } catch (...) {
        FinalizaComando({});
        throw;
    }
    const QString texto = FinalizaComando(resposta);
    // Runs after the session is closed, so an error in reading the document leaves the component
    // free for another command.
    if (Resposta.codigoDeRetorno == 6000) CarregarVenda();
    return texto;
}

void TKvSAT::CarregarVenda()
{
    // The document is the seventh field, index 6. The message says the sale was authorised, so the
    // caller does not take this error for a refused sale and send it again.
    if (Resposta.RetornoLst.size() < 7)
        throw EKvSATErro(QStringLiteral("O SAT autorizou a venda (sessão %1), mas a resposta não trouxe o CF-e.")
                             .arg(Resposta.numeroSessao));
    // Decoding stops at the first bad character and gives nothing, so a damaged field is not read
    // as a shortened document.
    auto decodificado = QByteArray::fromBase64Encoding(Resposta.RetornoLst[6].toLatin1(),
                                                       QByteArray::AbortOnBase64DecodingErrors);
    QByteArray xml = decodificado ? *decodificado : QByteArray();
    if (!xml.trimmed().startsWith("<?xml")) xml.prepend("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    try {
        d->CFe.SetXMLString(xml);
        // The empty error only leads into the handler below, which gives a missing ID and a failed
        // parse the same message with the session number.
        if (d->CFe.infCFe.ID.isEmpty()) throw EKvSATErro(QString());
    } catch (const std::exception&) {
        throw EKvSATErro(QStringLiteral("O SAT autorizou a venda (sessão %1), mas a resposta não trouxe o CF-e.")
                             .arg(Resposta.numeroSessao));
    }
    if (!d->ConfigArquivos.SalvarCFe) return;
    // Names take only the key's digits; anything else in the ID would reach outside the folder.
    if (!Chave44(d->CFe.infCFe.ID)) {
        DoLog(QStringLiteral("  XML Venda recebido não gravado: ID inválido ") + d->CFe.infCFe.ID);
        return;
    }
    // The folder depends on the issuer's CNPJ and the issue date, so the name can be worked out
    // only after the document is loaded.
    const QString arquivo = CalcCFeNomeArq(d->ConfigArquivos.PastaCFeVenda());
    d->CFe.SaveToFile(arquivo);
    DoLog(QStringLiteral("  Gravando XML Venda recebido: ") + arquivo);
}

// Builds a full path and creates its folder. CNPJ and date come from the CF-e in memory even when
// NomeArquivo is given, as it is for sent files.
QString TKvSAT::CalcCFeNomeArq(const QString& Pasta, const QString& NomeArquivo, const QString& Sufixo,
                               const QString& Extensao)
{
    const QString pasta = d->ConfigArquivos.CalcPath(Pasta, d->CFe.Emit.CNPJ, d->CFe.ide.dhEmi());
    QDir().mkpath(pasta);
    const QString nome = NomeArquivo.isEmpty() ? d->ConfigArquivos.PrefixoArqCFe + d->CFe.infCFe.ID : NomeArquivo;
    // No separator is added, so CalcPath has to return the folder with its trailing slash.
    return pasta + nome + Sufixo + Extensao;
}

namespace {
QByteArray DecodificarBase64(const QString& campo)
{
    // One bad character empties the whole result, so callers treat damaged data like a missing
    // field.
    auto r = QByteArray::fromBase64Encoding(campo.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return r ? *r : QByteArray();
}

QDateTime DataSAT(const QString& texto)
{
    // Expects fourteen digits, year first. A blank or shorter field gives an invalid QDateTime,
    // not an error.
    return QDateTime::fromString(texto.trimmed(), QStringLiteral("yyyyMMddHHmmss"));
}
} // namespace

void TKvSAT::CarregarCancelamento()
{
    // Made once because three checks below end in it: too few fields, an undecodable document and
    // a document without a key.
    const QString falta = QStringLiteral("O SAT cancelou a venda (sessão %1), mas a resposta não trouxe o CF-e.")
                              .arg(Resposta.numeroSessao);
    if (Resposta.RetornoLst.size() < 7) throw EKvSATErro(falta);
    const QByteArray xml = DecodificarBase64(Resposta.RetornoLst[6]);
    // The reader takes any text; a cancellation without its key was not read.
    if (xml.trimmed().isEmpty()) throw EKvSATErro(falta);
    d->CFeCanc.SetXMLString(xml);
    if (d->CFeCanc.infCFe.ID.isEmpty()) throw EKvSATErro(falta);
    if (!d->ConfigArquivos.SalvarCFeCanc) return;
    if (!Chave44(d->CFeCanc.infCFe.ID)) {
        DoLog(QStringLiteral("  XML Cancelamento recebido não gravado: ID inválido ") + d->CFeCanc.infCFe.ID);
        return;
    }
    const QString arquivo = CalcCFeCancNomeArq(d->ConfigArquivos.PastaCFeCancelamento());
    QFile f(arquivo);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(d->CFeCanc.AsXMLString());
    DoLog(QStringLiteral("  Gravando XML Cancelamento recebido: ") + arquivo);
}

QString TKvSAT::CalcCFeCancNomeArq(const QString& Pasta, const QString& NomeArquivo, const QString& Sufixo,
                                   const QString& Extensao)
{
    const QString pasta = d->ConfigArquivos.CalcPath(Pasta, d->CFeCanc.Emit.CNPJ, d->CFeCanc.ide.dhEmi());
    QDir().mkpath(pasta);
    QString nome = NomeArquivo;
    if (nome.isEmpty()) {
        // A cancellation that has no key of its own yet is named by the key it cancels, reduced to
        // digits because chCanc carries the "CFe" prefix.
        const QString id = d->CFeCanc.infCFe.ID.isEmpty() ? ApenasDigitos(d->CFeCanc.infCFe.chCanc) : d->CFeCanc.infCFe.ID;
        nome = d->ConfigArquivos.PrefixoArqCFeCanc + id;
    }
    return pasta + nome + Sufixo + Extensao;
}

// Fills the cancellation in memory from the sale in memory, so that sale must be the one to
// cancel. Earlier cancellation data is cleared first.
void TKvSAT::CFe2CFeCanc()
{
    auto& c = d->CFeCanc;
    const auto& v = d->CFe;
    c.Clear();
    c.infCFe.versao = v.infCFe.versao;
    // The ID holds digits alone while the cancelled key needs the prefix: "35..." becomes
    // "CFe35...". Inicializar is what sets prefixoCFe_.
    c.infCFe.chCanc = prefixoCFe_ + v.infCFe.ID;
    c.ide.SetdEmi(v.ide.dEmi());
    c.ide.SethEmi(v.ide.hEmi());
    c.ide.CNPJ = v.ide.CNPJ;
    c.ide.signAC = v.ide.signAC;
    c.ide.numeroCaixa = v.ide.numeroCaixa;
    c.Dest.CNPJCPF = v.Dest.CNPJCPF;
}

QString TKvSAT::CancelarUltimaVenda()
{
    CFe2CFeCanc();
    return CancelarUltimaVenda(d->CFeCanc.infCFe.chCanc.toLatin1(), d->CFeCanc.GerarXML());
}

QString TKvSAT::CancelarUltimaVenda(const QByteArray& chave, const QByteArray& dadosCancelamento)
{
    comando_ = QStringLiteral("CancelarUltimaVenda( %1, %2 )")
                   .arg(QString::fromLatin1(chave), QString::fromUtf8(dadosCancelamento));
    const QByteArray ch = chave.trimmed();
    if (ch.isEmpty()) {
        comando_.clear();
        throw EKvSATErro(QStringLiteral("Parâmetro: \"chave\" não informado"));
    }
    if (dadosCancelamento.trimmed().isEmpty()) {
        comando_.clear();
        throw EKvSATErro(QStringLiteral("Parâmetro: \"dadosCancelamento\" não informado"));
    }
    const QByteArray dados = PrepararUtf8(dadosCancelamento.trimmed());
    // The copy is written before the session opens, which works because its name uses the key and
    // not the session number. It therefore exists even if IniciaComando then refuses the command.
    if (d->ConfigArquivos.SalvarEnvio) {
        // Named by the key being cancelled (the one in memory may be another's); only its digits.
        const QString digitos = ApenasDigitos(QString::fromLatin1(ch));
        // "CFe" followed by 44 digits passes, since only the digits are counted. An invalid key
        // skips the copy but the command still goes to the device.
        if (digitos.size() == 44) {
            const QString arquivo = CalcCFeCancNomeArq(d->ConfigArquivos.PastaEnvio(),
                                                       d->ConfigArquivos.PrefixoArqCFeCanc + digitos, QStringLiteral("-env"));
            GravarArquivo(arquivo, dados);
            DoLog(QStringLiteral("  Gravando XML Cancelamento enviado: ") + arquivo);
        } else {
            DoLog(QStringLiteral("  XML Cancelamento enviado não gravado: chave inválida ") + QString::fromLatin1(ch));
        }
    }
    const QString texto = Executar([&] { return d->SAT->CancelarUltimaVenda(ch, dados); },
                                   Evento(OnCancelarUltimaVenda, QString::fromUtf8(dados)));
    if (Resposta.codigoDeRetorno == 7000) CarregarCancelamento();
    return texto;
}

QString TKvSAT::ConfigurarInterfaceDeRede(const QByteArray& dadosConfiguracao)
{
    QByteArray dados = dadosConfiguracao;
    // Rede and the data sent are kept in step: with no data Rede supplies it, otherwise Rede is
    // read from it.
    if (dados.trimmed().isEmpty())
        dados = Rede.GerarXML();
    else
        Rede.LerXML(dados);
    comando_ = QStringLiteral("ConfigurarInterfaceDeRede( %1 )").arg(QString::fromUtf8(dados));
    return Executar([&] { return d->SAT->ConfigurarInterfaceDeRede(dados); }, {});
}

QString TKvSAT::TesteFimAFim(const QByteArray& dadosVenda)
{
    comando_ = QStringLiteral("TesteFimAFim(%1 )").arg(QString::fromUtf8(dadosVenda));
    IniciaComando();
    QByteArray resposta;
    try {
        if (d->ConfigArquivos.SalvarEnvio) {
            const QString arquivo = CalcCFeNomeArq(d->ConfigArquivos.PastaEnvio(), NomeDoEnvio(), QStringLiteral("-teste-env"));
            GravarArquivo(arquivo, dadosVenda);
            DoLog(QStringLiteral("  Gravando XML TesteFimAFim enviado: ") + arquivo);
        }
        // The data goes exactly as given, without the trimming and declaration that
        // EnviarDadosVenda applies.
        resposta = d->SAT->TesteFimAFim(dadosVenda);
    } catch (...) {
        FinalizaComando({});
        throw;
    }
    const QString texto = FinalizaComando(resposta);
    // The document is the sixth field here, index 5, not the seventh as in a sale reply. Any other
    // code or a shorter reply leaves the CF-e in memory as it was.
    if (Resposta.codigoDeRetorno != 9000 || Resposta.RetornoLst.size() <= 5) return texto;
    d->CFe.SetXMLString(DecodificarBase64(Resposta.RetornoLst[5]));
    if (!d->ConfigArquivos.SalvarCFe) return texto;
    if (!Chave44(d->CFe.infCFe.ID)) {
        DoLog(QStringLiteral("  XML TesteFimAFim recebido não gravado: ID inválido ") + d->CFe.infCFe.ID);
        return texto;
    }
    // The suffix keeps a test document from being mistaken for a sale in the same folder.
    const QString arquivo = CalcCFeNomeArq(d->ConfigArquivos.PastaCFeVenda(), {}, QStringLiteral("-teste"));
    d->CFe.SaveToFile(arquivo);
    DoLog(QStringLiteral("  Gravando XML TesteFimAFim recebido: ") + arquivo);
    return texto;
}

QString TKvSAT::ConsultarStatusOperacional()
{
    comando_ = QStringLiteral("ConsultarStatusOperacional");
    const QString texto = Executar([&] { return d->SAT->ConsultarStatusOperacional(); },
                                   Evento(OnConsultaStatusOperacional));
    if (Resposta.codigoDeRetorno != 10000) return texto;
    const QStringList& f = Resposta.RetornoLst;
    // Checked before anything is assigned, so a short reply leaves Rede and Status as they were.
    if (f.size() < 27)
        throw EKvSATErro(QStringLiteral("Resposta incompleta de ConsultarStatusOperacional (sessão %1).")
                             .arg(Resposta.numeroSessao));
    // campo(7) reads list index 6.
    auto campo = [&f](int n) { return f.value(n - 1).trimmed(); }; // fields counted from 1
    bool ok = false;
    // Rede is not cleared, unlike Status below: settings this reply does not report keep their
    // values.
    Rede.tipoLan = TRede::StrToTipoLan(campo(7), ok);
    Rede.lanIP = campo(8);
    Rede.lanMask = campo(10);
    Rede.lanGW = campo(11);
    Rede.lanDNS1 = campo(12);
    Rede.lanDNS2 = campo(13);
    Status.Clear();
    Status.NSERIE = campo(6);
    Status.LAN_MAC = campo(9);
    Status.STATUS_LAN = TKvSATStatus::StrToStatusLan(campo(14), ok);
    Status.NIVEL_BATERIA = TKvSATStatus::StrToNivelBateria(campo(15), ok);
    Status.MT_TOTAL = campo(16);
    Status.MT_USADA = campo(17);
    Status.DH_ATUAL = DataSAT(campo(18));
    Status.VER_SB = campo(19);
    Status.VER_LAYOUT = campo(20);
    Status.ULTIMO_CFe = campo(21);
    Status.LISTA_INICIAL = campo(22);
    // From here positions depend on the reply's length. With 27 fields there is no LISTA_FINAL,
    // DH_CFe is field 23 and the state is field 27; with 28 or more, LISTA_FINAL takes field 23
    // and the rest move one on, putting the state in field 28.
    int n = 23;
    if (f.size() >= 28) Status.LISTA_FINAL = campo(n++);
    Status.DH_CFe = DataSAT(campo(n++));
    Status.DH_ULTIMA = DataSAT(campo(n++));
    Status.CERT_EMISSAO = DataSAT(campo(n++));
    Status.CERT_VENCIMENTO = DataSAT(campo(n++));
    const QString estado = campo(n);
    bool numero = false;
    // The state may come as a number or as text: "3" is converted directly, while "7" or a word
    // goes to the text lookup.
    const int posicao = estado.toInt(&numero);
    // A number outside the list reads as an unknown text does.
    if (numero && posicao >= 0 && posicao <= 4)
        Status.ESTADO_OPERACAO = TKvSATEstadoOperacao(posicao);
    else
        Status.ESTADO_OPERACAO = TKvSATStatus::StrToEstadoOperacao(estado, ok);
    return texto;
}

bool TKvSAT::ValidarDadosVenda(const QByteArray& dadosVenda, QString& msgErro)
{
    msgErro.clear();
    if (Config.ArqSchema.isEmpty()) throw EKvSATErro(QStringLiteral("Config.ArqSchema não informado"));
    const QByteArray dados = dadosVenda.trimmed();
    if (dados.isEmpty()) throw EKvSATErro(QStringLiteral("Parâmetro: \"dadosVenda\" não informado"));
    // Set on each call, so a change in Config takes effect at the next validation.
    d->SSL.SetSSLXmlSignLib(Config.XmlSignLib());
    return d->SSL.Validar(QString::fromUtf8(dados), Config.ArqSchema, msgErro);
}

// Asks the device for its layout version and returns it. A VersaoLayout above zero is the minimum
// wanted: asking for 0.08 from a device at 0.07 throws.
double TKvSAT::VerificarVersaoSAT(double VersaoLayout)
{
    ConsultarStatusOperacional();
    if (Resposta.codigoDeRetorno != 10000)
        throw EKvSATErro(QStringLiteral("VerificarVersaoSAT: Erro ao ConsultarStatusOperacional"));
    bool ok = false;
    double versao = QString(Status.VER_LAYOUT).replace(u',', u'.').toDouble(&ok);
    // Unreadable text becomes -1 so that the next check refuses it together with zero.
    if (!ok) versao = -1;
    if (versao <= 0) throw EKvSATErro(QStringLiteral("VerificarVersaoSAT: Falha ao ler versão do SAT"));
    if (VersaoLayout > 0 && versao < VersaoLayout)
        throw EKvSATErro(QStringLiteral("VerificarVersaoSAT: SAT não suporta a versão [%1]").arg(VersaoLayout, 0, 'f', 6));
    return versao;
}

void TKvSAT::ExtrairLogs(QByteArray& AStream)
{
    comando_ = QStringLiteral("ExtrairLogs");
    Executar([&] { return d->SAT->ExtrairLogs(); }, Evento(OnExtrairLogs));
    // On any other code or a shorter reply AStream keeps what the caller had in it.
    if (Resposta.RetornoLst.size() > 5 && Resposta.codigoDeRetorno == 15000)
        AStream = DecodificarBase64(Resposta.RetornoLst[5]);
}

void TKvSAT::ExtrairLogs(QStringList& AStringList)
{
    QByteArray bytes;
    ExtrairLogs(bytes);
    AStringList = Texto(bytes).split(QRegularExpression(QStringLiteral("\r?\n")));
    // The line end closing the log yields one empty entry: "a\r\nb\r\n" splits in three and is cut
    // to two. An empty log likewise ends as an empty list.
    if (!AStringList.isEmpty() && AStringList.last().isEmpty()) AStringList.removeLast();
}

void TKvSAT::ExtrairLogs(const QString& NomeArquivo)
{
    if (NomeArquivo.trimmed().isEmpty()) throw EKvSATErro(QStringLiteral("Nome para Arquivo de Log não especificado"));
    QByteArray bytes;
    ExtrairLogs(bytes);
    // An error answer is the device's message, never an empty log file.
    if (Resposta.codigoDeRetorno != 15000) throw EKvSATErro(Resposta.mensagemRetorno);
    // Opened only once the log has arrived, so a failed extraction leaves an existing file of that
    // name untouched.
    QFile f(NomeArquivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EKvSATErro(QStringLiteral("Não foi possível gravar o arquivo de log: ") + NomeArquivo);
    f.write(bytes);
}

bool TKvSAT::LerLoteCFe(const QString& AFileName, bool AGravarXml)
{
    LoteCFe.clear();
    LoteCFeCanc.clear();
    QFile f(AFileName);
    if (!f.open(QIODevice::ReadOnly)) throw EKvSATErro(QStringLiteral("Arquivo não encontrado: ") + AFileName);
    const QByteArray texto = f.readAll();
    // The tags decide the kind for the whole batch: without either sale tag it is read as
    // cancellations.
    const bool venda = texto.contains("<LoteCFe>") || texto.contains("</LoteCFe>");
    const QByteArray abre = venda ? "<LoteCFe>" : "<LoteCFeCanc>";
    const QByteArray fecha = venda ? "</LoteCFe>" : "</LoteCFeCanc>";
    const QByteArray fim = venda ? "</CFe>" : "</CFeCanc>";
    const qsizetype ini = texto.indexOf(abre);
    // Both lists are already empty at this point, so a file that is not a batch also discards the
    // previous one.
    if (ini < 0) return false;
    const qsizetype corpo = ini + abre.size();
    const qsizetype ate = texto.indexOf(fecha, corpo);
    QByteArray resto = ate < 0 ? QByteArray() : texto.mid(corpo, ate - corpo).trimmed();
    QList<QByteArray> pecas;
    // Cuts after each closing tag, so "<CFe>A</CFe><CFe>B</CFe>" gives two pieces with their bytes
    // unchanged. Text after the last closing tag is dropped.
    for (qsizetype p; (p = resto.indexOf(fim)) >= 0;) {
        pecas << resto.left(p + fim.size());
        resto = resto.mid(p + fim.size()).trimmed();
    }
    // Names come from a scratch document: the one in memory is kept, and a batch with any ID
    // that is not a key writes nothing.
    QStringList nomes;
    // When saving, each pass adds exactly one name, so nomes[i] belongs to pecas[i] in the writing
    // loop.
    for (const QByteArray& peca : pecas) {
        QString id;
        if (venda) {
            auto doc = std::make_unique<cfe::TCFe>();
            doc->SetXMLString(peca);
            id = doc->infCFe.ID;
            if (AGravarXml) {
                const QString pasta = d->ConfigArquivos.CalcPath(d->ConfigArquivos.PastaCFeVenda(), doc->Emit.CNPJ, doc->ide.dhEmi());
                nomes << pasta + d->ConfigArquivos.PrefixoArqCFe + id + QStringLiteral(".xml");
            }
            LoteCFe.push_back(std::move(doc));
        } else {
            auto doc = std::make_unique<cfe::TCFeCanc>();
            doc->SetXMLString(peca);
            id = doc->infCFe.ID;
            if (AGravarXml) {
                const QString pasta = d->ConfigArquivos.CalcPath(d->ConfigArquivos.PastaCFeCancelamento(), doc->Emit.CNPJ, doc->ide.dhEmi());
                nomes << pasta + d->ConfigArquivos.PrefixoArqCFeCanc + id + QStringLiteral(".xml");
            }
            LoteCFeCanc.push_back(std::move(doc));
        }
        // Thrown before any writing starts; the documents read so far, this one included, remain
        // in the list.
        if (AGravarXml && !Chave44(id))
            throw EKvSATErro(QStringLiteral("Lote com documento de ID inválido (%1); nenhum arquivo gravado.").arg(id));
    }
    for (qsizetype i = 0; AGravarXml && i < nomes.size(); ++i) {
        QDir().mkpath(QFileInfo(nomes[i]).path());
        QFile saida(nomes[i]);
        // Writes the piece cut from the batch rather than a regenerated document, so the signed
        // text stays as it came.
        if (saida.open(QIODevice::WriteOnly | QIODevice::Truncate)) saida.write(pecas[i]);
    }
    return true;
}

} // namespace kalvo
