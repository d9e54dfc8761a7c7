#pragma once

// Installing the waiting package of "atualizacao/pronta" over the program folder, undoing it,
// and rolling back at start-up an installation that a crash or a power cut cut short.
//
// Each replaced file keeps its original under a second name, the file's own followed by ".old",
// and the new one takes the name in one step, so a program file is never missing, not even the
// running executable. Before the first change a journal in "atualizacao" names the planned files;
// the installation is done once the package's marker is gone and the journal removed.

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace kalvo {

class IArquivosDaAtualizacao;

// A file of the package, relative to "pronta" and to the program folder, and whether the
// program folder had it before.
struct TArquivoPlanejado {
    QString caminho;
    bool existia = false;
};

// The package's files in installation order (by path, sub-folders included), without the three
// marker files at the root of "pronta" (names in any letter case).
QStringList ArquivosDoPacote(const QString& aPronta);

// "atualizacao/instalando.json" of a program folder (with its trailing "/").
QString ArquivoDoDiario(const QString& aPastaDoPrograma);

// The journal's files; False when there is none or it cannot be read.
bool LerDiario(const QString& aPastaDoPrograma, std::vector<TArquivoPlanejado>& aArquivos);

class TInstalacao {
public:
    TInstalacao(const QString& aPastaDoPrograma, IArquivosDaAtualizacao& aArquivos);
    ~TInstalacao();
    TInstalacao(const TInstalacao&) = delete;
    TInstalacao& operator=(const TInstalacao&) = delete;

    // Clears old leftovers of the planned files, writes the journal, then puts every file in
    // place. False with the operator's text at the first failure; what was done waits for
    // Desfazer.
    bool Instalar(QString& aErro);
    // Puts back what Instalar did, last first; the package stays ready. What cannot come back is
    // logged and appended to aErro; then the journal stays, so that the next start tries again
    // and the housekeeping spares the ".old" files. True when everything came back.
    bool Desfazer(QString& aErro);
    // The package's marker, then the journal: the installation is done; then the rest of "pronta".
    void Concluir();

    int Instalados() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// What the start-up's rollback found and did.
struct TRecuperacao {
    bool interrompida = false;     // a journal of an unfinished installation was there
    bool executavelDeVolta = false; // aExecutavel got its previous file back
    int pendentes = 0;             // files that could not be put back (the journal stays)
};

// The rollback of an installation cut short, under the updater's lock: new files back into
// "pronta", the ".old" files back to their names, the package still ready, a line in the log.
// Run again after its own interruption, it ends the same way. Another instance holding the lock
// is installing right now: nothing is touched.
TRecuperacao RecuperarInstalacao(const QString& aPastaDoPrograma, const QString& aExecutavel,
                                 IArquivosDaAtualizacao& aArquivos);

// The start-up's rollback in the program folder; when it gave the running executable its
// previous file back, this process is replaced by that file with the same arguments.
void RecuperarInstalacaoAoIniciar();

// The leftovers of earlier updates: "*.old" and "*.exe(a)" directly in the program folder and
// the part of a download, sparing the ".old" files a journal names.
void LimparRestosDaPasta(const QString& aPastaDoPrograma);

} // namespace kalvo
