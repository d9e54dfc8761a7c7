#pragma once

// The file operations of an installation and of its rollback, behind an interface: a test makes
// one of them fail, or ends the process, at a chosen move.

#include <QByteArray>
#include <QString>

namespace kalvo {

class IArquivosDaAtualizacao {
public:
    virtual ~IArquivosDaAtualizacao() = default;
    // Each answers False with the system's error text in aErro.
    // A move within one file system: the name changes at once and an existing target is
    // replaced in the same step, so the name is never missing; a running executable keeps its
    // inode.
    virtual bool Mover(const QString& aDe, const QString& aPara, QString& aErro) = 0;
    // A second name for the same file (the target must not exist).
    virtual bool Ligar(const QString& aArquivo, const QString& aNovoNome, QString& aErro) = 0;
    virtual bool Apagar(const QString& aArquivo, QString& aErro) = 0;
    // With the folders above it.
    virtual bool CriarPasta(const QString& aPasta, QString& aErro) = 0;
    // The file whole or as it was: written beside, synced, then moved over it.
    virtual bool GravarSincronizado(const QString& aArquivo, const QByteArray& aBytes, QString& aErro) = 0;
    // What was moved or deleted on the folder's file system is on disk.
    virtual bool Sincronizar(const QString& aPasta, QString& aErro) = 0;
};

// The real file system.
IArquivosDaAtualizacao& ArquivosDoSistema();

} // namespace kalvo
