/*
 * Finds, downloads, checks, prepares and installs new versions of the program. A check first looks
 * for a package delivered in the entry folder and otherwise reads the manifest from the configured
 * address; the package is then compared with the manifest and extracted to the ready folder, where
 * a marker written last makes it count as ready. Aplicar installs from there and undoes the
 * installation when a later step fails. Iniciar runs one job at a time on the thread pool, and
 * state, manifest and error text are shared with the callers under one mutex. Each change of state
 * is announced through the application's event queue.
 */
#include "admin/update/uAtualizador.h"

#include "admin/update/uArquivosDaAtualizacao.h"
#include "admin/update/uAtualizadorHttp.h"
#include "admin/update/uAtualizadorIdentidade.h"
#include "admin/update/uAtualizadorPacote.h"
#include "admin/update/uInstalacao.h"
#include "admin/update/uReinicio.h"
#include "admin/update/uTravaAplicacao.h"
#include "base/Excecoes.h"
#include "base/Programa.h"
#include "log/uLogOperacao.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Atualizacao");
// Holds the version of the prepared package. Its presence with a readable version is what
// VersaoPronta takes as "ready".
const QString kMarcador = QStringLiteral("_pacote.ok");
// Left beside the extracted files when the manifest asks for an identity, so that Aplicar can
// still demand the file when the manifest is no longer in memory.
const QString kIdentidadeObrigatoria = QStringLiteral("_identidade.obrigatoria");
const QString kIdentidade = QStringLiteral("identidade-revenda.json");
const QString kParte = QStringLiteral("baixando.part");
// 1 << 20 is 1,048,576 bytes, the 1 MiB of the refusal text.
constexpr qint64 kLimiteManifesto = 1 << 20;

QString TextoMinima(const TVersao& nova, const TVersao& minima, const TVersao& local)
{
    return QStringLiteral("A versão ") + nova.Texto() + QStringLiteral(" exige que o sistema esteja ")
           + QStringLiteral("pelo menos na ") + minima.Texto() + QStringLiteral(" (aqui está na ") + local.Texto()
           + QStringLiteral("). Atualize pelo instalador completo.");
}

// Throws instead of answering, so that a failed write reaches the handlers of PrepararPacote,
// which remove the half-prepared folder.
void GravarArquivo(const QString& caminho, const QByteArray& bytes)
{
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw Exception(QStringLiteral("Não consegui gravar ") + caminho + QStringLiteral(": ") + f.errorString());
}

void ApagarPronta()
{
    QDir(TAtualizador::PastaPronta()).removeRecursively();
}

} // namespace

TLigacoesAtualizador& LigacoesAtualizador()
{
    static TLigacoesAtualizador ligacoes;
    return ligacoes;
}

// Whole percent from 0 to 100. 150 of 200 gives 75; 199 of 200 is 99.5 and rounds to 100, so 100
// can show before the last byte; 210 of 200 gives 105 and is held at 100. An unknown total (0 or
// less) gives 0 and avoids the division.
int PercentualDe(qint64 aBaixados, qint64 aTotal)
{
    if (aTotal <= 0)
        return 0;
    return int(std::min<qint64>(100, std::llround(double(aBaixados) * 100.0 / double(aTotal))));
}

QString DescricaoDoEstado(TEstadoAtualizacao aEstado, const TVersao& aVersao, int aPercentual, const QString& aErro)
{
    switch (aEstado) {
    case eaOciosa:
        return {};
    case eaVerificando:
        return QStringLiteral("Procurando atualização...");
    case eaSemNovidade:
        return QStringLiteral("O sistema está na versão mais recente.");
    case eaDisponivel:
        return QStringLiteral("Versão ") + aVersao.Texto() + QStringLiteral(" disponível.");
    case eaBaixando:
        return QStringLiteral("Baixando a versão %1... %2%").arg(aVersao.Texto()).arg(aPercentual);
    case eaConferindo:
        return QStringLiteral("Conferindo o pacote...");
    case eaPronta:
        return QStringLiteral("Versão ") + aVersao.Texto() + QStringLiteral(" pronta para instalar.");
    case eaErro:
        return aErro;
    }
    return {};
}

// State shared by the job and the threads that ask about it. The mutex guards state, manifest,
// error, the busy flag and the callbacks set from outside; the byte counters and the cancel flag
// are atomic, so that they can be touched for each received block without it. The mutex is not
// recursive: no method that takes it may be called while it is held.
struct TAtualizador::Impl {
    mutable std::mutex trava;
    std::condition_variable fimDoJob;
    TEstadoAtualizacao estado = eaOciosa;
    TManifesto manifesto;
    QString erro;
    std::atomic<qint64> baixado{0};
    std::atomic<qint64> total{0};
    // Last percentage announced; -1 matches no real one, so the first 0% is announced too.
    int ultimoPct = -1;
    bool ocupado = false;
    std::atomic_bool cancelar{false};
    std::function<void()> aoMudar;
    TVersao versaoLocal;
    // Borrowed, not owned: whoever sets it keeps it alive. Null makes Aplicar store the identity
    // as a file for later.
    db::Conexao* conexaoIdentidade = nullptr;
    std::function<TVersao()> leitorDaVersao;
    QString arquivoCA;
    // The address reading prepared for the running job (empty: none).
    std::function<QString()> leitorDoEndereco;
    // Borrowed as well; null means the real file system.
    IArquivosDaAtualizacao* arquivos = nullptr;
    QString executavelDoReinicio;
    int esperaDoReinicio = 4000;

    TVersao LerVersaoLocal()
    {
        // The reader is copied under the lock and called without it: it is outside code and could
        // ask this object something, which would block on the held mutex.
        std::function<TVersao()> leitor;
        {
            std::lock_guard g(trava);
            leitor = leitorDaVersao;
        }
        // With no reader set, the version comes from the program's executable file.
        const TVersao local = leitor ? leitor() : TVersao::DoArquivo(CaminhoDoExecutavel());
        std::lock_guard g(trava);
        versaoLocal = local;
        return local;
    }

    void Avisar()
    {
        std::function<void()> f;
        {
            std::lock_guard g(trava);
            f = aoMudar;
        }
        QCoreApplication* app = QCoreApplication::instance();
        if (!f || !app)
            return;
        // The callback runs on the application object's thread, not on the job's, so it may touch
        // the screen. It travels as a copy: a notice already queued still calls the old function
        // after DefinirAoMudar, and what that function captured must still be alive then.
        QMetaObject::invokeMethod(
            app,
            [f] {
                // An exception must not escape into Qt's event loop, so a failing listener is
                // ignored.
                try {
                    f();
                } catch (...) {
                }
            },
            Qt::QueuedConnection);
    }

    // The one way to change the state. State and text change together under the lock, and a call
    // without text clears the previous error. Avisar takes the same mutex, so the lock has to be
    // let go before it.
    void MudarEstado(TEstadoAtualizacao e, const QString& texto = {})
    {
        {
            std::lock_guard g(trava);
            estado = e;
            erro = texto;
        }
        // A text marks a failure, so each failed step reaches the log from here and callers need
        // not log it again.
        if (!texto.isEmpty())
            LogErro(kArea, QStringLiteral("falhou"), texto);
        Avisar();
    }

    TOpcoesTroca Opcoes(int respostaMs) const
    {
        TOpcoesTroca o;
        o.respostaMs = respostaMs;
        o.arquivoCA = arquivoCA;
        // The transfer gets a pointer to the flag, not its value, so that Cancelar reaches one
        // already running.
        o.cancelar = &cancelar;
        o.agente = QStringLiteral("Kalvo/") + versaoLocal.Completa() + QStringLiteral(" (")
                   + QFileInfo(CaminhoDoExecutavel()).fileName() + u')';
        return o;
    }

    // The configured address: from the prepared reading of a job, or prepared and read here.
    QString Endereco(bool doJob)
    {
        try {
            // A job uses the reading that Iniciar prepared on the caller's thread and does not
            // call the preparation itself; a direct call does both steps here.
            std::function<QString()> ler = doJob ? leitorDoEndereco : std::function<QString()>();
            if (!doJob && LigacoesAtualizador().PrepararEndereco)
                ler = LigacoesAtualizador().PrepararEndereco();
            return ler ? ler().trimmed() : QString();
        } catch (const std::exception& e) {
            LogAviso(kArea, QStringLiteral("url indisponivel"), MensagemDaExcecao(e));
        } catch (...) {
            LogAviso(kArea, QStringLiteral("url indisponivel"), QStringLiteral("falha desconhecida"));
        }
        // A failed reading looks like no address at all: VerificarAgora then goes idle with a
        // warning in the log instead of showing an error.
        return {};
    }

    // Takes an entry out of the folder, whether refused or already consumed, so that the next
    // check does not find it again. The package name is empty when the manifest could not be read
    // and names no file to delete.
    void Descartar(const QString& motivo, const QString& pacote)
    {
        LogAviso(kArea, QStringLiteral("entrada descartada"), motivo);
        QFile::remove(PastaEntrada() + QStringLiteral("versao.json"));
        if (!pacote.isEmpty())
            QFile::remove(PastaEntrada() + pacote);
    }
};

TAtualizador::TAtualizador() : d(std::make_unique<Impl>()) {}

// The running task holds references to this object and its Impl, so it must have ended before they
// go away.
TAtualizador::~TAtualizador()
{
    Encerrar();
}

QString TAtualizador::PastaAtualizacao()
{
    return PastaDoPrograma() + QStringLiteral("atualizacao/");
}
QString TAtualizador::PastaPronta()
{
    return PastaAtualizacao() + QStringLiteral("pronta/");
}
QString TAtualizador::PastaEntrada()
{
    return PastaAtualizacao() + QStringLiteral("entrada/");
}

namespace {

// Set on a job's task: the address reading was prepared when the job started, and the cancel
// request was cleared then.
thread_local bool emTarefa = false;

} // namespace

// Starts a job on the thread pool and returns at once. A request made while another job runs is
// dropped, not queued. The busy flag is set and the old cancel request cleared under one lock, so
// a Cancelar that comes after the start is kept.
void TAtualizador::Iniciar(TJob aJob)
{
    TAtualizador& a = *this;
    Impl& d = *this->d;
    {
        std::lock_guard g(d.trava);
        if (d.ocupado)
            return;
        d.ocupado = true;
        d.cancelar = false;
    }
    // The preparation runs here, on the caller's thread; the task later calls just the reader it
    // returned. If it fails the job still starts, without an address, and can still consume a
    // local entry.
    std::function<QString()> leitor;
    try {
        if (LigacoesAtualizador().PrepararEndereco)
            leitor = LigacoesAtualizador().PrepararEndereco();
    } catch (const std::exception& e) {
        LogAviso(kArea, QStringLiteral("url indisponivel"), MensagemDaExcecao(e));
    }
    d.leitorDoEndereco = std::move(leitor);
    QThreadPool::globalInstance()->start([&a, &d, aJob] {
        emTarefa = true;
        try {
            if (aJob == TJob::Baixar) {
                a.BaixarAgora();
            } else {
                const bool baixar = a.VerificarAgora();
                // A cancel may arrive after the check has ended and before the download begins;
                // testing the flag here keeps the download from starting.
                if (aJob == TJob::VerificarEBaixar && baixar && a.Estado() == eaDisponivel && !d.cancelar)
                    a.BaixarAgora();
            }
        } catch (const std::exception& e) {
            // An exception that left the thread-pool task would end the program, so what the steps
            // let through becomes the error state.
            d.MudarEstado(eaErro, MensagemDaExcecao(e));
        } catch (...) {
            d.MudarEstado(eaErro, QStringLiteral("Falha desconhecida na atualização."));
        }
        {
            // Esperar tests the busy flag under this same mutex, so a waiter can't miss the
            // change. The reader is released together with it, before another job can set its own.
            std::lock_guard g(d.trava);
            d.leitorDoEndereco = {};
            d.ocupado = false;
        }
        // Pool threads are reused: left set, the flag would make a later direct call on this
        // thread look like a job.
        emTarefa = false;
        d.fimDoJob.notify_all();
    });
}

void TAtualizador::Verificar()
{
    Iniciar(TJob::Verificar);
}
void TAtualizador::VerificarEBaixar()
{
    Iniciar(TJob::VerificarEBaixar);
}
void TAtualizador::Baixar()
{
    Iniciar(TJob::Baixar);
}
void TAtualizador::Cancelar()
{
    // Just a request: the transfer notices it and ends with ETrocaCancelada. The digest check and
    // the extraction are not given the flag and run to their end.
    d->cancelar = true;
}

// True when no job is running any more, False when the time ran out first. A negative time waits
// without limit, and 0 just asks.
bool TAtualizador::Esperar(int aMs)
{
    std::unique_lock g(d->trava);
    if (aMs < 0) {
        d->fimDoJob.wait(g, [this] { return !d->ocupado; });
        return true;
    }
    return d->fimDoJob.wait_for(g, std::chrono::milliseconds(aMs), [this] { return !d->ocupado; });
}

// The cancel comes first, as the wait has no limit and would otherwise last for the whole
// download. The object stays usable: the next Iniciar clears the request.
void TAtualizador::Encerrar()
{
    Cancelar();
    Esperar();
}

// Tells that a way to read the address was connected, not that an address is filled in.
bool TAtualizador::Configurado() const
{
    return bool(LigacoesAtualizador().PrepararEndereco);
}

// Prepares and reads the address on the calling thread, each time it is called.
QString TAtualizador::UrlManifesto() const
{
    return kalvo::UrlManifesto(d->Endereco(false));
}

bool TAtualizador::TemPacotePronto() const
{
    return !VersaoPronta().Vazia();
}

// Read from the marker at each call, so it also finds a package prepared by an earlier run of the
// program. No marker gives the empty version, which TemPacotePronto takes as nothing to install.
TVersao TAtualizador::VersaoPronta() const
{
    QFile f(PastaPronta() + kMarcador);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString texto = QString::fromUtf8(f.readAll());
    // PrepararPacote writes the marker with a byte order mark; left in the text, it would stand
    // before the first digit of the version.
    if (texto.startsWith(QChar(0xFEFF)))
        texto.remove(0, 1);
    return TVersao::DoTexto(texto);
}

int TAtualizador::Percentual() const
{
    return PercentualDe(d->baixado, d->total);
}

QString TAtualizador::DescricaoEstado() const
{
    const TEstadoAtualizacao e = Estado();
    // A ready package is described by its own marker, the other states by the manifest last
    // accepted.
    const TVersao v = e == eaPronta ? VersaoPronta() : Manifesto().Versao;
    return DescricaoDoEstado(e, v, Percentual(), Erro());
}

TEstadoAtualizacao TAtualizador::Estado() const
{
    std::lock_guard g(d->trava);
    return d->estado;
}

// A copy, so that a step can go on with one consistent manifest while another is being stored.
TManifesto TAtualizador::Manifesto() const
{
    std::lock_guard g(d->trava);
    return d->manifesto;
}

QString TAtualizador::Erro() const
{
    std::lock_guard g(d->trava);
    return d->erro;
}

qint64 TAtualizador::BytesBaixados() const
{
    return d->baixado;
}
qint64 TAtualizador::BytesTotal() const
{
    return d->total;
}

TVersao TAtualizador::VersaoLocal() const
{
    std::lock_guard g(d->trava);
    return d->versaoLocal;
}

bool TAtualizador::Ocupado() const
{
    std::lock_guard g(d->trava);
    return d->ocupado;
}

db::Conexao* TAtualizador::ConexaoIdentidade() const
{
    std::lock_guard g(d->trava);
    return d->conexaoIdentidade;
}

void TAtualizador::DefinirConexaoIdentidade(db::Conexao* aConexao)
{
    std::lock_guard g(d->trava);
    d->conexaoIdentidade = aConexao;
}

void TAtualizador::DefinirAoMudar(std::function<void()> aAoMudar)
{
    std::lock_guard g(d->trava);
    d->aoMudar = std::move(aAoMudar);
}

void TAtualizador::DefinirLeitorDaVersao(std::function<TVersao()> aLeitor)
{
    std::lock_guard g(d->trava);
    d->leitorDaVersao = std::move(aLeitor);
}

void TAtualizador::DefinirArquivoCA(const QString& aArquivo)
{
    std::lock_guard g(d->trava);
    d->arquivoCA = aArquivo;
}

// Does the whole check on the calling thread. True means one thing: a newer version is there to be
// downloaded. No news, a package already prepared, a handled local entry, a cancel and an error
// all give False, and the state tells them apart.
bool TAtualizador::VerificarAgora()
{
    // Before the local entry, because ConsumirEntradaLocal compares its package with the version
    // stored by this call.
    const TVersao local = d->LerVersaoLocal();
    // A delivered package that was dealt with ends the check, so the online one can't replace its
    // state.
    if (ConsumirEntradaLocal())
        return false;

    const QString url = kalvo::UrlManifesto(d->Endereco(emTarefa));
    if (url.isEmpty()) {
        d->MudarEstado(eaOciosa);
        LogInfo(kArea, QStringLiteral("verificar"), QStringLiteral("sem URL configurada - nada a fazer"));
        return false;
    }
    d->MudarEstado(eaVerificando);
    LogPasso(kArea, QStringLiteral("verificar"), url);
    // The manifest names the package and its digest: over http anyone on the way could hand
    // over a matching package. An address without a scheme would go out as http too.
    if (!EnderecoHttps(url)) {
        LogAviso(kArea, QStringLiteral("endereco sem https"),
                 QStringLiteral("o manifesto vem por http - troque o endereco de atualizacao para https"));
        d->MudarEstado(eaErro,
                       QStringLiteral("O endereço de atualização usa http, e por http o pacote pode ser trocado no "
                                      "caminho. Troque o endereço para https."));
        return false;
    }

    QByteArray texto;
    TDestinoTroca destino;
    // Called when a body begins: bytes of an earlier start must not stay in front of the new ones.
    destino.Comecar = [&texto] { texto.clear(); };
    destino.Receber = [&texto](const char* dados, size_t n, QString& erro) {
        // Tested before the block is added, so the text held in memory does not pass the limit
        // whatever the server sends.
        if (texto.size() + qint64(n) > kLimiteManifesto) {
            erro = QStringLiteral("o manifesto passou de 1 MiB.");
            return false;
        }
        texto.append(dados, qsizetype(n));
        return true;
    };
    QString enderecoFinal;
    try {
        enderecoFinal = TrocarAtualizacao(url, d->Opcoes(20000), destino);
    } catch (const ETrocaCancelada&) {
        // A cancel is the operator's choice and not a failure, so the state goes back to idle
        // without a text.
        d->MudarEstado(eaOciosa);
        LogInfo(kArea, QStringLiteral("verificar"), QStringLiteral("cancelado pelo operador"));
        return false;
    } catch (const std::exception& e) {
        d->MudarEstado(eaErro,
                       QStringLiteral("Não consegui falar com o servidor de atualizações. ") + MensagemDaExcecao(e));
        return false;
    }

    TManifesto m;
    QString recusa;
    // A relative package is beside the manifest where it was finally found.
    if (!LerManifesto(texto, enderecoFinal, m, recusa)) {
        d->MudarEstado(eaErro, recusa);
        return false;
    }
    {
        std::lock_guard g(d->trava);
        // Stored before the versions are compared: BaixarAgora and the state texts take it from
        // here, and the server's version is known even when there is nothing new.
        d->manifesto = m;
    }
    LogInfo(kArea, QStringLiteral("manifesto"),
            QStringLiteral("servidor %1 | local %2 | minima %3 | obrigatoria %4")
                .arg(m.Versao.Texto(), local.Texto(), m.Minima.Texto(),
                     m.Obrigatoria ? QStringLiteral("S") : QStringLiteral("N")));
    if (m.Versao.Compare(local) <= 0) {
        d->MudarEstado(eaSemNovidade);
        return false;
    }
    // A version too old for the direct step is refused although a newer one exists: at 2, with 5
    // on the server and a minimum of 3, the operator is sent to the full installer.
    if (!m.Minima.Vazia() && local.Compare(m.Minima) < 0) {
        d->MudarEstado(eaErro, TextoMinima(m.Versao, m.Minima, local));
        return false;
    }
    // The same version is already extracted and checked, so it is not downloaded again.
    if (VersaoPronta().Completa() == m.Versao.Completa()) {
        d->MudarEstado(eaPronta);
        return false;
    }
    d->MudarEstado(eaDisponivel);
    return true;
}

// Downloads the package of the manifest last accepted into a partial file, checks it and extracts
// it. True means that it is ready to install. The partial file is removed on success, refusal,
// cancel and error alike, so a new attempt starts from the first byte.
bool TAtualizador::BaixarAgora()
{
    const TManifesto m = Manifesto();
    if (!m.Lido) {
        d->MudarEstado(eaErro, QStringLiteral("Falhou ao baixar a atualização: não há manifesto conferido."));
        return false;
    }
    // In a job the request was cleared at its start; clearing it again here would lose a cancel
    // made during the check.
    if (!emTarefa)
        d->cancelar = false;
    d->baixado = 0;
    // The manifest's size serves as total until the server announces one.
    d->total = m.Tamanho;
    {
        std::lock_guard g(d->trava);
        d->ultimoPct = -1;
    }
    const TInicioPasso inicio = LogInicio(kArea, QStringLiteral("baixar ") + m.Versao.Texto());
    const QString parte = PastaAtualizacao() + kParte;
    QFile arquivo(parte);
    try {
        QDir().mkpath(PastaAtualizacao());
        // What was prepared before goes first: during the download, or after a failed one, no
        // older package may still count as ready.
        ApagarPronta();
        QFile::remove(parte);
        d->MudarEstado(eaBaixando);
        if (EnderecoHttp(m.UrlPacote))
            LogAviso(kArea, QStringLiteral("endereco sem https"),
                     QStringLiteral("o pacote vem por http - quem o protege e o sha256 do manifesto"));

        TDestinoTroca destino;
        // Each start of the body empties the file and the counter together; otherwise bytes of a
        // broken attempt would count towards the size limit. The exception reports a folder that
        // can't be written, with the path and the reason.
        destino.Comecar = [&] {
            arquivo.close();
            if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw Exception(QStringLiteral("Não consegui gravar ") + parte + QStringLiteral(": ")
                                + arquivo.errorString());
            d->baixado = 0;
        };
        destino.Receber = [&](const char* dados, size_t n, QString& erro) {
            if (!arquivo.isOpen()) {
                erro = QStringLiteral("Não consegui gravar ") + parte;
                return false;
            }
            // A package past its announced size is not the package: stop at once.
            if (d->baixado + qint64(n) > m.Tamanho) {
                erro = QStringLiteral("O servidor mandou mais que os %1 bytes do pacote.").arg(m.Tamanho);
                return false;
            }
            if (arquivo.write(dados, qint64(n)) != qint64(n)) {
                erro = QStringLiteral("Não consegui gravar ") + parte + QStringLiteral(": ") + arquivo.errorString();
                return false;
            }
            d->baixado += qint64(n);
            return true;
        };
        // Blocks arrive far more often than the percentage changes. Comparing with the last one
        // announced keeps the event queue from filling with notices that would show the same
        // number.
        destino.Progresso = [&](qint64, qint64 total) {
            if (total > 0)
                d->total = total;
            const int pct = Percentual();
            bool mudou = false;
            {
                std::lock_guard g(d->trava);
                mudou = pct != d->ultimoPct;
                d->ultimoPct = pct;
            }
            if (mudou)
                d->Avisar();
        };
        try {
            TrocarAtualizacao(m.UrlPacote, d->Opcoes(600000), destino);
        } catch (const ETrocaCancelada&) {
            arquivo.close();
            QFile::remove(parte);
            // Back to available and not to error: the manifest is still good, and Baixar can be
            // asked again without a new check.
            d->MudarEstado(eaDisponivel);
            LogInfo(kArea, QStringLiteral("baixar"), QStringLiteral("cancelado pelo operador"));
            return false;
        }
        // Closing writes out what QFile still holds in its buffer; before that the size and the
        // digest could come out wrong.
        arquivo.close();
        const bool pronto = ConferirPacote(parte) && PrepararPacote(parte);
        QFile::remove(parte);
        if (pronto)
            LogFim(kArea, QStringLiteral("baixar ") + m.Versao.Texto(), QStringLiteral("pacote conferido e extraido"),
                   inicio);
        return pronto;
    } catch (const std::exception& e) {
        // Any other failure, a full disk or a broken connection alike, leaves neither the partial
        // file nor a prepared folder behind.
        arquivo.close();
        QFile::remove(parte);
        ApagarPronta();
        d->MudarEstado(eaErro, QStringLiteral("Falhou ao baixar a atualização: ") + MensagemDaExcecao(e));
        return false;
    }
}

// Compares the file with the manifest, from the cheapest test to the dearest: presence, size,
// digest, then whether it is a readable zip. Each refusal sets the error state itself, so the
// caller just stops. It serves both the download and the local entry, and the manifest must be
// stored before the call.
bool TAtualizador::ConferirPacote(const QString& aArquivo)
{
    const TManifesto m = Manifesto();
    const QFileInfo info(aArquivo);
    if (!info.exists()) {
        d->MudarEstado(eaErro, QStringLiteral("O pacote baixado sumiu antes de ser conferido."));
        return false;
    }
    if (info.size() != m.Tamanho) {
        d->MudarEstado(eaErro,
                       QStringLiteral("O pacote chegou incompleto (%1 de %2 bytes). Vou tentar de novo na próxima "
                                      "abertura.")
                           .arg(info.size())
                           .arg(m.Tamanho));
        return false;
    }
    d->MudarEstado(eaConferindo);
    const QString obtido = Sha256DoArquivo(aArquivo);
    // A manifest without a digest refuses the package instead of skipping the comparison, which is
    // exact, letter case included.
    if (m.Sha256.isEmpty() || obtido != m.Sha256) {
        LogErro(kArea, QStringLiteral("sha256 divergente"),
                QStringLiteral("esperado ") + m.Sha256 + QStringLiteral(" | obtido ") + obtido);
        d->MudarEstado(eaErro,
                       QStringLiteral("O pacote baixado não confere com a assinatura publicada. Nada foi alterado no "
                                      "sistema."));
        return false;
    }
    if (!ZipValido(aArquivo)) {
        d->MudarEstado(eaErro, EPacoteInvalido().mensagem());
        return false;
    }
    return true;
}

// Extracts the checked package to the ready folder and marks it as ready. On failure the folder is
// removed: an invalid package sets the error state here, while other exceptions go on to the
// caller, which words them for its own case.
bool TAtualizador::PrepararPacote(const QString& aArquivo)
{
    const TManifesto m = Manifesto();
    const QString pronta = PastaPronta();
    try {
        ExtrairPacote(aArquivo, pronta, QFileInfo(CaminhoDoExecutavel()).fileName());
        if (m.Identidade) {
            // Found out now, a missing identity refuses the package before anything is installed.
            if (!QFileInfo::exists(pronta + kIdentidade)) {
                ApagarPronta();
                d->MudarEstado(eaErro, QStringLiteral("O pacote nao trouxe a identidade obrigatoria."));
                return false;
            }
            GravarArquivo(pronta + kIdentidadeObrigatoria, "1");
        }
        // Written last on purpose: if the program ends during the extraction, the folder has no
        // marker and does not count as ready.
        GravarArquivo(pronta + kMarcador, QByteArray("\xEF\xBB\xBF") + m.Versao.Completa().toUtf8());
    } catch (const EPacoteInvalido& e) {
        ApagarPronta();
        d->MudarEstado(eaErro, e.mensagem());
        return false;
    } catch (...) {
        ApagarPronta();
        throw;
    }
    d->MudarEstado(eaPronta);
    return true;
}

// Handles a package delivered by hand in the entry folder. True tells VerificarAgora to stop
// there: another instance is at it, the installed version is too old, or the package was prepared
// or refused. False lets the online check go on: no entry, or one that is unreadable, incomplete
// or not newer.
bool TAtualizador::ConsumirEntradaLocal()
{
    const QString manifesto = PastaEntrada() + QStringLiteral("versao.json");
    if (!QFileInfo::exists(manifesto))
        return false;
    TTravaAplicacao trava;
    try {
        if (!trava.Tomar(PastaDoPrograma()))
            return true; // another instance is at it: no online check this time
        LogPasso(kArea, QStringLiteral("entrada local"), manifesto);
        QFile f(manifesto);
        if (!f.open(QIODevice::ReadOnly)) {
            d->Descartar(QStringLiteral("nao consegui ler o manifesto: ") + f.errorString(), {});
            return false;
        }
        TManifesto m;
        QString recusa;
        if (!LerManifesto(f.readAll(), {}, m, recusa)) {
            d->Descartar(recusa, {});
            return false;
        }
        // Just the file name counts, as the package must be in the entry folder itself:
        // "pasta/pacote.zip" gives "pacote.zip". Without a slash lastIndexOf gives -1, and -1 + 1
        // = 0 takes the whole text.
        const QString pacote = m.UrlPacote.mid(m.UrlPacote.lastIndexOf(u'/') + 1);
        if (pacote.isEmpty() || !QFileInfo::exists(PastaEntrada() + pacote)) {
            // Not discarded: the package may still be on its way into the folder, and a later
            // check finds the pair complete.
            LogAviso(kArea, QStringLiteral("entrada incompleta"), QStringLiteral("falta ") + pacote);
            return false;
        }
        const TVersao local = VersaoLocal();
        const int c = m.Versao.Compare(local);
        // The same version is accepted when the manifest has Reaplicar set, to install it again;
        // an older one is discarded even then.
        if (c < 0 || (c == 0 && !m.Reaplicar)) {
            d->Descartar(
                QStringLiteral("pacote %1 nao e mais novo que o instalado %2").arg(m.Versao.Texto(), local.Texto()),
                pacote);
            return false;
        }
        if (!m.Minima.Vazia() && local.Compare(m.Minima) < 0) {
            // The entry stays in the folder, so it can still be taken once the program has reached
            // the minimum version.
            d->MudarEstado(eaErro, TextoMinima(m.Versao, m.Minima, local));
            return true;
        }
        {
            // ConferirPacote and PrepararPacote take the manifest from the shared state and not as
            // an argument, so it has to be in place before them.
            std::lock_guard g(d->trava);
            d->manifesto = m;
        }
        ApagarPronta();
        if (ConferirPacote(PastaEntrada() + pacote) && PrepararPacote(PastaEntrada() + pacote)) {
            d->Descartar(QStringLiteral("consumida - versao ") + m.Versao.Texto() + QStringLiteral(" foi para a fila"),
                         pacote);
            LogInfo(kArea, QStringLiteral("entrada local"),
                    QStringLiteral("versao ") + m.Versao.Texto() + QStringLiteral(" pronta para instalar"));
        } else {
            // A refused package would be refused again at each check, so it goes away; the reason
            // stays in the state and the log.
            d->Descartar(QStringLiteral("pacote recusado na conferencia"), pacote);
        }
        return true;
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("entrada local"), MensagemDaExcecao(e));
        return false;
    }
}

void TAtualizador::DefinirArquivos(IArquivosDaAtualizacao* aArquivos)
{
    d->arquivos = aArquivos;
}

// An empty executable means the program's own one. The time is handed to IniciarDepois as the
// wait, in milliseconds.
void TAtualizador::DefinirReinicio(const QString& aExecutavel, int aEsperaMs)
{
    d->executavelDoReinicio = aExecutavel;
    d->esperaDoReinicio = aEsperaMs;
}

// Installs the prepared package on the calling thread: ends the running job, brings back an
// interrupted installation, takes the lock, swaps the files, then applies the identity. It closes
// the installation when all of that worked and undoes it otherwise. False comes with the reason in
// aErro. The restart is not done here but asked for through Reiniciar.
bool TAtualizador::Aplicar(QString& aErro)
{
    // A download still running would delete the ready folder while it is being installed.
    Encerrar();
    if (!TemPacotePronto()) {
        aErro = QStringLiteral("Não há pacote conferido para instalar.");
        return false;
    }
    const QString passo = QStringLiteral("aplicar ") + VersaoPronta().Texto();
    const TInicioPasso inicio = LogInicio(kArea, passo);
    const QString pasta = PastaDoPrograma();
    const QString pronta = PastaPronta();
    IArquivosDaAtualizacao& arquivos = d->arquivos ? *d->arquivos : ArquivosDoSistema();
    // A journal still there names originals that a new installation would overwrite: they go
    // back first (under the lock, taken and let go inside).
    if (QFileInfo::exists(ArquivoDoDiario(pasta))
        && (RecuperarInstalacao(pasta, ExecutavelOriginal(), arquivos).pendentes > 0
            || QFileInfo::exists(ArquivoDoDiario(pasta)))) {
        // Refused when originals are still pending, and also when none is reported but the journal
        // remains: going on would write over the only record of the earlier installation.
        aErro = QStringLiteral("A instalação anterior não voltou por inteiro: fale com o suporte antes de instalar de "
                               "novo.");
        LogAviso(kArea, QStringLiteral("aplicar"), aErro);
        return false;
    }
    // The lock file stays afterwards: deleting it while another process waits on it would let
    // two in.
    TTravaAplicacao trava;
    bool tomada = false;
    try {
        tomada = trava.Tomar(pasta);
    } catch (const std::exception& e) {
        // A lock that could not even be tried counts as not taken, so nothing is installed without
        // it.
        LogErro(kArea, QStringLiteral("aplicar"), MensagemDaExcecao(e));
    }
    if (!tomada) {
        aErro = QStringLiteral("Outro terminal deste micro está instalando a atualização agora.");
        LogAviso(kArea, QStringLiteral("aplicar"), aErro);
        return false;
    }
    // Tested before the first file is moved, while a refusal still has nothing to undo.
    if (QFileInfo::exists(pronta + kIdentidadeObrigatoria) && !QFileInfo::exists(pronta + kIdentidade)) {
        aErro = QStringLiteral("Falta a identidade obrigatoria do pacote. Entregue a atualizacao novamente.");
        return false;
    }
    TInstalacao instalacao(pasta, arquivos);
    bool ok = instalacao.Instalar(aErro);
    // The identity comes after the files, and its failure takes them back as well, so that program
    // and identity change together.
    if (ok && QFileInfo::exists(pronta + kIdentidade)) {
        QFile f(pronta + kIdentidade);
        QByteArray texto;
        if (f.open(QIODevice::ReadOnly))
            texto = f.readAll();
        if (db::Conexao* conexao = ConexaoIdentidade(); !conexao) {
            QString erro;
            // Without a connection the identity is kept in the program folder. The read error is
            // tested first, as a failed read would otherwise store an empty identity; the synced
            // write keeps the file whole through a power cut.
            ok = f.error() == QFileDevice::NoError && arquivos.GravarSincronizado(pasta + kIdentidade, texto, erro);
            if (ok)
                LogInfo(kArea, QStringLiteral("identidade pendente"),
                        QStringLiteral("o programa esta na copia do banco: a identidade entra na primeira abertura "
                                       "pelo servidor"));
            else
                aErro = QStringLiteral("Falhou ao guardar a identidade pendente: ")
                        + (erro.isEmpty() ? f.errorString() : erro);
        } else {
            try {
                ok = AplicarIdentidade(conexao, QString::fromUtf8(texto), aErro);
            } catch (const std::exception& e) {
                aErro = MensagemDaExcecao(e);
                ok = false;
            }
        }
    }
    if (!ok) {
        // The common exit for a failed file swap and a failed identity.
        instalacao.Desfazer(aErro);
        return false;
    }
    // After the identity and not before, since the installation must still be open to be undone if
    // the identity fails.
    instalacao.Concluir();
    LogFim(kArea, passo, QStringLiteral("%1 arquivo(s) trocado(s)").arg(instalacao.Instalados()), inicio);
    d->MudarEstado(eaOciosa);
    return true;
}

void TAtualizador::LimparRestos()
{
    LimparRestosDaPasta(PastaDoPrograma());
}

// Stores "file name, space, version" through the connected function, or does nothing when there is
// none. A failure is just logged: it must not keep the program from working.
void TAtualizador::RegistrarVersaoDoTerminal()
{
    try {
        const auto& gravar = LigacoesAtualizador().GravarVersao;
        if (!gravar)
            return;
        const QString texto = QFileInfo(CaminhoDoExecutavel()).fileName() + u' ' + d->LerVersaoLocal().Completa();
        // The text is held to 40 characters and loses its end first: a name of 30 leaves, after
        // the space, 9 for the version.
        gravar(texto.left(40));
    } catch (const std::exception& e) {
        LogAviso(kArea, QStringLiteral("registrar versao"), MensagemDaExcecao(e));
    } catch (...) {
        LogAviso(kArea, QStringLiteral("registrar versao"), QStringLiteral("falha desconhecida"));
    }
}

// Asks for a delayed start of the program and returns; this process goes on running and has to be
// closed by the caller. False means that the start could not be arranged.
bool TAtualizador::Reiniciar(const QStringList& aArgumentos)
{
    const QString executavel = d->executavelDoReinicio.isEmpty() ? ExecutavelOriginal() : d->executavelDoReinicio;
    QString pasta = PastaDoPrograma();
    // The trailing slash goes, except when the folder is the root, whose whole name is that slash.
    if (pasta.size() > 1 && pasta.endsWith(u'/'))
        pasta.chop(1);
    QString erro;
    if (!IniciarDepois(executavel, aArgumentos, pasta, d->esperaDoReinicio, erro)) {
        LogErro(kArea, QStringLiteral("reiniciar"), executavel + QStringLiteral(" | ") + erro);
        return false;
    }
    LogInfo(kArea, QStringLiteral("reiniciar"), executavel);
    return true;
}

TAtualizador& ObterAtualizador()
{
    // The pool first, so that it outlives the updater that waits for its task at exit.
    QThreadPool::globalInstance();
    static TAtualizador atualizador;
    // A static initializer runs once, so the signal is connected a single time however often this
    // is called. With no application object at the first call no connection is made, and the wait
    // for the job is left to the destructor.
    static const bool ligado = [] {
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, [] { ObterAtualizador().Encerrar(); });
        return true;
    }();
    (void)ligado;
    return atualizador;
}

} // namespace kalvo
