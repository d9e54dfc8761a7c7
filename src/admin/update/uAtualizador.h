#pragma once

// The updater: asks the update service for its manifest in the background, downloads a newer
// package, checks its size, digest and archive, and unpacks it into "atualizacao/pronta" of the
// program folder, where it waits to be installed. A package can also arrive in
// "atualizacao/entrada" without the network.

#include "admin/update/uAtualizadorManifesto.h"
#include "admin/update/uAtualizadorVersao.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace kalvo {

namespace db {
class Conexao;
}
class IArquivosDaAtualizacao;

enum TEstadoAtualizacao {
    eaOciosa,
    eaVerificando,
    eaSemNovidade,
    eaDisponivel,
    eaBaixando,
    eaConferindo,
    eaPronta,
    eaErro
};

// Bound by the unit that reads the installation settings.
struct TLigacoesAtualizador {
    // The address source, in two calls: the preparation runs on the thread that starts a job
    // (the main thread) and returns the reading, which runs on the job's task and so must not
    // touch objects of the main thread. Unbound: the updater is not configured.
    std::function<std::function<QString()>()> PrepararEndereco;
    // The version sink: the terminal's executable and version, as the back office shows them.
    std::function<void(const QString& aVersao)> GravarVersao;
};
TLigacoesAtualizador& LigacoesAtualizador();

// The percentage of a download: nearest whole number, at most 100; 0 without a total.
int PercentualDe(qint64 aBaixados, qint64 aTotal);
// The state as operator text: aVersao is the manifest's for "disponível" and "baixando", the
// waiting package's for "pronta".
QString DescricaoDoEstado(TEstadoAtualizacao aEstado, const TVersao& aVersao, int aPercentual, const QString& aErro);

class TAtualizador {
public:
    TAtualizador();
    ~TAtualizador(); // cancels a running job and waits for it
    TAtualizador(const TAtualizador&) = delete;
    TAtualizador& operator=(const TAtualizador&) = delete;

    // Background jobs, one at a time: each returns at once, and does nothing while another runs.
    void Verificar();
    void VerificarEBaixar();
    void Baixar();
    // Stops the running download or manifest request.
    void Cancelar();
    // Waits for the running job (aMs < 0: for ever); False when it still runs.
    bool Esperar(int aMs = -1);
    // At exit: cancel and wait.
    void Encerrar();

    bool Configurado() const;
    QString UrlManifesto() const;
    bool TemPacotePronto() const;
    TVersao VersaoPronta() const;
    int Percentual() const;
    QString DescricaoEstado() const;

    TEstadoAtualizacao Estado() const;
    TManifesto Manifesto() const;
    QString Erro() const;
    qint64 BytesBaixados() const;
    qint64 BytesTotal() const;
    TVersao VersaoLocal() const;
    bool Ocupado() const;
    db::Conexao* ConexaoIdentidade() const;
    void DefinirConexaoIdentidade(db::Conexao* aConexao);
    // Told of every change, on the main thread (queued); what it throws is swallowed.
    void DefinirAoMudar(std::function<void()> aAoMudar);

    // The running executable's version; by default read from the executable itself.
    void DefinirLeitorDaVersao(std::function<TVersao()> aLeitor);
    // CA file for the service's certificate (empty: the system roots).
    void DefinirArquivoCA(const QString& aArquivo);

    // The jobs' bodies, run where they are called. The check answers True when a download is due.
    bool VerificarAgora();
    bool BaixarAgora();
    // The incoming folder: True when it handled a package (or another instance holds the lock).
    bool ConsumirEntradaLocal();
    bool ConferirPacote(const QString& aArquivo);
    bool PrepararPacote(const QString& aArquivo);

    // Installs the waiting package over the program folder, a running job cancelled and waited
    // for first (a download would empty "pronta" under the moves). False with the operator's
    // text, everything put back.
    bool Aplicar(QString& aErro);
    // Removes the leftovers of earlier updates.
    void LimparRestos();
    // Hands "<executable> <four-part version>", at most 40 characters, to the version sink.
    void RegistrarVersaoDoTerminal();
    // Starts the program again about four seconds from now, with these arguments; the caller
    // then closes it. False when it could not be started.
    bool Reiniciar(const QStringList& aArgumentos = {});
    // The installation's file operations (the real file system when null).
    void DefinirArquivos(IArquivosDaAtualizacao* aArquivos);
    // What Reiniciar starts and after how long (the running executable, 4000 ms by default).
    void DefinirReinicio(const QString& aExecutavel, int aEsperaMs);

    // The updater's folders under the program folder, with their trailing "/".
    static QString PastaAtualizacao();
    static QString PastaPronta();
    static QString PastaEntrada();

private:
    enum class TJob { Verificar, VerificarEBaixar, Baixar };
    void Iniciar(TJob aJob);

    struct Impl;
    std::unique_ptr<Impl> d;
};

// The one instance of the process, created on first use.
TAtualizador& ObterAtualizador();

} // namespace kalvo
