/*
 * Gives an installation a lasting identity: a GUID kept in an ini file beside a fingerprint of the
 * machine it was made on. CarregarIdentidadeEm compares that fingerprint with the current one and,
 * when they belong to different machines, makes a new GUID and keeps the old one as Origem.
 * CarregarIdentidadeDoComputador does this for the running program and stores the result in the
 * one Processo object. The three getters only read that object under its lock, so they return
 * empty texts until the load has run.
 */
#include "data/connection/uNoComputador.h"

#include "base/Excecoes.h"
#include "base/IniFile.h"
#include "base/Programa.h"
#include "log/uLogOperacao.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <mutex>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Conexao");
const QString kMensagem = QStringLiteral("identidade do computador");
const QString kSecao = QStringLiteral("Computador");

// A file that is missing or may not be read gives an empty text, which Componente later writes as
// "-".
QString LerPrimeiraLinha(const QString& arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readLine(512)).trimmed();
}

// The separators of the fingerprint cannot be part of a value.
QString Componente(QString valor)
{
    // "AB:1;2" becomes "AB_1_2", so Separar can split the fingerprint again without cutting a
    // value in two.
    valor = valor.trimmed();
    valor.replace(u';', u'_').replace(u':', u'_');
    return valor.isEmpty() ? QStringLiteral("-") : valor;
}

// Serial of the disk that holds "/", through sysfs (the partition's parent when "/" sits on one).
QString SerialDoDiscoRaiz()
{
    struct stat st {};
    if (::stat("/", &st) != 0)
        return {};
    const QString dev = QStringLiteral("/sys/dev/block/%1:%2").arg(major(st.st_dev)).arg(minor(st.st_dev));
    // The path is empty when the device has no entry there, as with a root file system that sits
    // on no single block device.
    QString bloco = QFileInfo(dev).canonicalFilePath();
    if (bloco.isEmpty())
        return {};
    // With "/" on sda2 the link leads to a folder sda2 inside sda: the first turn tries the
    // partition, the second its parent, the disk.
    for (int nivel = 0; nivel < 2 && !bloco.isEmpty(); ++nivel) {
        for (const char* nome : {"device/serial", "serial", "device/wwid", "wwid"}) {
            const QString s = LerPrimeiraLinha(bloco + u'/' + QLatin1String(nome));
            if (!s.isEmpty())
                return s;
        }
        bloco = QFileInfo(bloco).absolutePath();
    }
    return {};
}

struct Partes {
    QString m, b, d;
};

Partes Separar(const QString& impressao)
{
    Partes p;
    for (const QString& parte : impressao.split(u';')) {
        const QString t = parte.trimmed();
        if (t.size() < 2 || t[1] != u':')
            continue;
        QString v = t.mid(2).trimmed();
        // The dash stands for a part that could not be read; as an empty text it is left out of
        // the comparisons in MesmaMaquina.
        if (v == QLatin1String("-"))
            v.clear();
        switch (t[0].toUpper().unicode()) {
        case 'M': p.m = v; break;
        case 'B': p.b = v; break;
        case 'D': p.d = v; break;
        default: break;
        }
    }
    return p;
}

// trava guards both other fields; hold it for each access.
struct Processo {
    std::mutex trava;
    bool carregada = false;
    TIdentidadeComputador identidade;
};

Processo& processo()
{
    static Processo p;
    return p;
}

} // namespace

QString ImpressaoDaMaquina()
{
    // The order and letters are a stored format that Separar and ImpressaoDesconhecida depend on.
    // The board serial is commonly readable by root only, so a normal user often gets B:- here.
    return QStringLiteral("M:%1;B:%2;D:%3")
        .arg(Componente(LerPrimeiraLinha(QStringLiteral("/etc/machine-id"))),
             Componente(LerPrimeiraLinha(QStringLiteral("/sys/class/dmi/id/board_serial"))),
             Componente(SerialDoDiscoRaiz()));
}

// The literal is exactly what ImpressaoDaMaquina gives when none of the three parts could be read.
bool ImpressaoDesconhecida(const QString& impressao)
{
    const QString t = impressao.trimmed();
    return t.isEmpty() || t.compare(QLatin1String("M:-;B:-;D:-"), Qt::CaseInsensitive) == 0;
}

bool MesmaMaquina(const QString& a, const QString& b)
{
    // Without a fingerprint on one side nothing can be compared, and the answer is yes so that a
    // failed read does not renew the identity.
    if (ImpressaoDesconhecida(a) || ImpressaoDesconhecida(b))
        return true;
    if (a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0)
        return true;
    const Partes pa = Separar(a);
    const Partes pb = Separar(b);
    auto igual = [](const QString& x, const QString& y) { return x.compare(y, Qt::CaseInsensitive) == 0; };
    // When both sides have the machine id it decides alone: M:a;B:1;D:x and M:a;B:2;D:y are the
    // same machine despite the new board and disk.
    if (!pa.m.isEmpty() && !pb.m.isEmpty())
        return igual(pa.m, pb.m);
    // Without the machine id on both sides, a part both sides read and that differs means
    // another machine; a board or disk that one side cannot read proves nothing.
    if (!pa.b.isEmpty() && !pb.b.isEmpty() && !igual(pa.b, pb.b))
        return false;
    if (!pa.d.isEmpty() && !pb.d.isEmpty() && !igual(pa.d, pb.d))
        return false;
    // Also reached when the two sides have no part in common to compare.
    return true;
}

QString NovoGuid()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

TIdentidadeComputador CarregarIdentidadeEm(const QString& arquivo, const QString& impressaoAtual)
{
    const TInicioPasso inicio = LogInicio(kArea, kMensagem);
    TIdentidadeComputador r;
    r.Impressao = impressaoAtual;
    try {
        TIniFile ini(arquivo);
        const QString id = ini.ReadString(kSecao, QStringLiteral("Id")).trimmed();
        const QString guardada = ini.ReadString(kSecao, QStringLiteral("Impressao")).trimmed();
        QString origem;
        bool nova = id.isEmpty();
        // A stored GUID without a stored fingerprint is kept, because MesmaMaquina accepts an
        // empty one.
        if (!nova && !MesmaMaquina(guardada, impressaoAtual)) {
            nova = true;
            origem = id;
        }
        if (nova) {
            const QString novoId = NovoGuid();
            ini.WriteString(kSecao, QStringLiteral("Id"), novoId);
            ini.WriteString(kSecao, QStringLiteral("Impressao"), impressaoAtual);
            ini.WriteString(kSecao, QStringLiteral("Criado"),
                            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            // Set only after the first three writes. If one of them throws, Id is still empty and
            // the handler below makes a GUID that it does not store.
            r.Id = novoId;
            if (!origem.isEmpty()) {
                ini.WriteString(kSecao, QStringLiteral("Origem"), origem);
                r.Origem = origem;
                LogAviso(kArea, kMensagem,
                         QStringLiteral("a instalacao veio de outra maquina (%1, %2): identidade nova %3, %4")
                             .arg(origem, guardada, novoId, impressaoAtual));
            } else {
                // A leftover origin would be read at the next start as belonging to this new
                // identity.
                ini.DeleteKey(kSecao, QStringLiteral("Origem"));
                LogInfo(kArea, kMensagem, QStringLiteral("identidade nova %1, %2").arg(novoId, impressaoAtual));
            }
        } else {
            r.Id = id;
            r.Origem = ini.ReadString(kSecao, QStringLiteral("Origem")).trimmed();
            // The same machine with a changed part: record it without renewing the identity.
            if (!ImpressaoDesconhecida(impressaoAtual) && guardada.compare(impressaoAtual, Qt::CaseInsensitive) != 0)
                ini.WriteString(kSecao, QStringLiteral("Impressao"), impressaoAtual);
        }
    } catch (const std::exception& e) {
        // The caller gets an Id even when the file fails; one already read or written is kept.
        if (r.Id.isEmpty())
            r.Id = NovoGuid();
        LogErro(kArea, kMensagem, QStringLiteral("%1: %2").arg(arquivo, MensagemDaExcecao(e)));
    }
    LogFim(kArea, kMensagem, r.Id, inicio);
    return r;
}

void CarregarIdentidadeDoComputador()
{
    auto& p = processo();
    std::lock_guard trava(p.trava);
    if (p.carregada)
        return;
    // Runs with the lock held, so a second caller waits and then finds carregada set. Nothing
    // called from here may use the getters below: the mutex is not recursive and the thread would
    // block itself.
    p.identidade = CarregarIdentidadeEm(PastaDoPrograma() + QLatin1String(kArquivoIdComputador), ImpressaoDaMaquina());
    p.carregada = true;
}

QString IdDoComputador()
{
    auto& p = processo();
    std::lock_guard trava(p.trava);
    // The copy is made while the lock is still held, so the caller owns its text.
    return p.identidade.Id;
}

QString ImpressaoDoComputador()
{
    auto& p = processo();
    std::lock_guard trava(p.trava);
    return p.identidade.Impressao;
}

QString OrigemDoComputador()
{
    auto& p = processo();
    std::lock_guard trava(p.trava);
    return p.identidade.Origem;
}

} // namespace kalvo
