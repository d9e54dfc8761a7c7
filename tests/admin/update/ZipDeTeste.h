#pragma once

// Zip packages built with libzip for the updater's tests: plain files, Unix modes, no modes at
// all, symbolic links and any entry name, unsafe ones included.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryFile>

#include <sys/stat.h>
#include <vector>
#include <zip.h>

namespace kalvo::teste {

struct EntradaZip {
    QByteArray nome;
    QByteArray conteudo;
    int modo = 0644;      // Unix mode; -1: stored without Unix modes
    bool link = false;    // a symbolic link to `conteudo`
};

inline QByteArray MontarZip(const std::vector<EntradaZip>& entradas)
{
    QTemporaryFile tmp;
    tmp.open();
    const QByteArray caminho = QFile::encodeName(tmp.fileName());
    tmp.close();
    int erro = 0;
    zip_t* z = zip_open(caminho.constData(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
    if (!z)
        return {};
    for (const EntradaZip& e : entradas) {
        zip_source_t* s = zip_source_buffer(z, e.conteudo.constData(), zip_uint64_t(e.conteudo.size()), 0);
        const zip_int64_t i = e.nome.endsWith('/') ? zip_dir_add(z, e.nome.constData(), ZIP_FL_ENC_UTF_8)
                                                    : zip_file_add(z, e.nome.constData(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (e.nome.endsWith('/'))
            zip_source_free(s);
        if (i < 0)
            continue;
        if (e.link)
            zip_file_set_external_attributes(z, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, zip_uint32_t(S_IFLNK | 0777) << 16);
        else if (e.modo < 0)
            zip_file_set_external_attributes(z, zip_uint64_t(i), 0, ZIP_OPSYS_DOS, 0);
        else
            zip_file_set_external_attributes(z, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t((e.nome.endsWith('/') ? S_IFDIR : S_IFREG) | e.modo) << 16);
    }
    // The buffers must live until the archive is written.
    zip_close(z);
    QFile f(tmp.fileName());
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The same archive with every entry declaring aTamanho bytes uncompressed, in its local header
// and in the central directory alike (so that the two still agree).
inline QByteArray DeclararTamanho(QByteArray zip, quint32 aTamanho)
{
    auto gravar = [&zip, aTamanho](qsizetype em) {
        for (int i = 0; i < 4; ++i)
            zip[em + i] = char((aTamanho >> (8 * i)) & 0xFF);
    };
    for (qsizetype i = 0; i + 30 <= zip.size(); ++i) {
        if (zip.mid(i, 4) == QByteArray("PK\x03\x04", 4))
            gravar(i + 22);
        else if (zip.mid(i, 4) == QByteArray("PK\x01\x02", 4))
            gravar(i + 24);
    }
    return zip;
}

} // namespace kalvo::teste
