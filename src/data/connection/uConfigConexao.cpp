/*
 * Loads the database connection settings of a folder and keeps the ones in force for the process.
 * CarregarConfigConexao reads Conexao.dat or, when there is none, Banco.ini; a successful reading
 * of either ends in NormalizarServidorDaConexao, so host, port and database take one shape
 * whatever the source. PublicarConfigConexao stores a configuration under a mutex, and
 * AcertarParametrosDaConexao uses it to bring outdated connection parameters into line.
 * LerConexaoNovo reads a Conexao.novo, which PromoverConexaoNovo renames over Conexao.dat.
 */
#include "data/connection/uConfigConexao.h"

#include "base/Arquivos.h"
#include "base/IniFile.h"
#include "data/connection/uBaterNaPorta.h"
#include "data/connection/uChaveConexao.h"
#include "data/connection/uConfigInstalacao.h"
#include "platform/db/Conexao.h"
#include "log/uLogOperacao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace kalvo {

namespace {

const QString kArquivoDat = QStringLiteral("Conexao.dat");
const QString kArquivoNovo = QStringLiteral("Conexao.novo");
const QString kBancoIni = QStringLiteral("Banco.ini");

// The mutex guards the other three members. The list of pairs only grows, so parameters made from
// an earlier configuration are still recognised after a different server is published.
struct Publicacao {
    std::mutex trava;
    TConfigConexao vigente;
    bool publicada = false;
    QStringList conhecidos; // ChaveServidorBanco of every pair published in this process
};

Publicacao& publicacao()
{
    static Publicacao p;
    return p;
}

QString NaPasta(const QString& pasta, const QString& nome)
{
    return QDir(pasta).filePath(nome);
}

int PortaDoTexto(const QString& texto)
{
    bool ok = false;
    const int porta = texto.trimmed().toInt(&ok);
    return ok && porta > 0 ? porta : kPortaPadraoFirebird;
}

void Limpar(TConfigConexao& c)
{
    // The password is overwritten before the assignment, which would otherwise release its buffer
    // with the characters still in it.
    ZerarTexto(c.Senha);
    c = TConfigConexao{};
}

} // namespace

// srv/3051 gives the server srv and port 3051. With srv/99999 or srv/abc the part after the slash
// is dropped too, but the port stays as it came in.
void SepararPortaDoServidor(QString& servidor, int& porta)
{
    const qsizetype barra = servidor.indexOf(u'/');
    if (barra < 0)
        return;
    bool ok = false;
    const int p = servidor.mid(barra + 1).trimmed().toInt(&ok);
    // A zero, negative or oversized port would only fail later at the attach.
    if (ok && p > 0 && p <= 65535)
        porta = p;
    servidor = servidor.left(barra).trimmed();
}

// Makes the host explicit when it is written in front of the database path: with an empty server,
// the database srv/3051:/dados/loja.fdb becomes server srv, port 3051 and database
// /dados/loja.fdb. A server already given wins, and the database text is then left whole, as is
// one containing "://".
void NormalizarServidorDaConexao(TConfigConexao& c)
{
    SepararPortaDoServidor(c.Servidor, c.Porta);
    if (!c.Servidor.isEmpty() || c.Banco.contains(QStringLiteral("://")))
        return;
    const qsizetype doisPontos = c.Banco.indexOf(u':');
    // Position past the second character, so that a drive letter ("C:") is never a host; a text
    // with a backslash or starting with "/" is a path, not a host.
    if (doisPontos <= 1)
        return;
    const QString antes = c.Banco.left(doisPontos);
    if (antes.contains(u'\\') || antes.startsWith(u'/'))
        return;
    c.Servidor = antes.trimmed();
    c.Banco = c.Banco.mid(doisPontos + 1);
    SepararPortaDoServidor(c.Servidor, c.Porta);
}

void LerConfigDoArquivo(const QString& arquivo, TConfigConexao& c)
{
    Limpar(c);
    // File name and origin are set before the reading, so that after a failure
    // MensagemDaLeituraDaConexao can still say which file it was and why.
    c.Arquivo = arquivo;
    c.Origem = ocArquivo;
    TConteudoConexao conteudo;
    c.Leitura = LerArquivoConexao(ChaveDaConexao(), arquivo, conteudo, c.ImpressaoArquivo);
    if (c.Leitura == laSemArquivo)
        c.Leitura = laFormato; // vanished between the existence test and the reading
    if (c.Leitura != laOk)
        return;
    c.Id = conteudo.Id;
    c.Servidor = conteudo.Servidor.trimmed();
    if (conteudo.Porta > 0)
        c.Porta = conteudo.Porta;
    c.Banco = conteudo.Banco.trimmed();
    c.Usuario = conteudo.Usuario;
    c.Senha = conteudo.Senha;
    ZerarTexto(conteudo.Senha);
    NormalizarServidorDaConexao(c);
}

void LerBancoIni(const QString& arquivo, TConfigConexao& c)
{
    Limpar(c);
    // Nothing but the cleared fields is left in this case; the empty file name is what makes
    // ConfigCarregada answer false.
    if (!QFileInfo::exists(arquivo))
        return;
    c.Arquivo = arquivo;
    c.Origem = ocBancoIni;
    const TIniFile ini(arquivo);
    const QString bd = QStringLiteral("BD");
    c.Servidor = ini.ReadString(bd, QStringLiteral("IP"));
    c.Porta = PortaDoTexto(ini.ReadString(bd, QStringLiteral("PORT")));
    c.Banco = ini.ReadString(bd, QStringLiteral("Path"));
    c.Usuario = ini.ReadStringComoEscrito(bd, QStringLiteral("USER"), QStringLiteral("SYSDBA"));
    // The installation password, looked up in the folder of the ini itself, steps in only when
    // there is no PASS entry; a PASS that is found is used as written.
    if (ini.ValueExists(bd, QStringLiteral("PASS"))) {
        c.Senha = ini.ReadStringComoEscrito(bd, QStringLiteral("PASS"));
    } else {
        const TConfigInstalacao inst = LerConfigInstalacao(QFileInfo(arquivo).absolutePath());
        c.Senha = inst.SenhaBanco;
        // One flag serves the whole process, and exchange lets a single thread through, so
        // repeated readings do not fill the log with the same warning.
        static std::atomic_bool avisou{false};
        if (!inst.TemSenhaBanco && !avisou.exchange(true))
            LogAviso(QStringLiteral("Banco"), QStringLiteral("Banco.ini sem senha"),
                     QStringLiteral("%1 nao tem PASS e a instalacao nao tem [Banco] Senha: entrando sem senha")
                         .arg(arquivo));
    }
    NormalizarServidorDaConexao(c);
}

void CarregarConfigConexao(const QString& pasta, TConfigConexao& c)
{
    const QString dat = NaPasta(pasta, kArquivoDat);
    // Banco.ini is not consulted when Conexao.dat exists, even when it cannot be read.
    if (QFileInfo::exists(dat))
        LerConfigDoArquivo(dat, c);
    else
        LerBancoIni(NaPasta(pasta, kBancoIni), c);
}

bool ConfigCarregada(const TConfigConexao& c)
{
    return !c.Arquivo.isEmpty();
}

QString NomeDoArquivoDaConexao(const TConfigConexao& c)
{
    return c.Origem == ocArquivo ? QFileInfo(c.Arquivo).fileName() : kBancoIni;
}

// Gives srv/3050:/dados/loja.fdb with a server, and the bare database text without one.
QString DescricaoDaConexao(const TConfigConexao& c)
{
    if (c.Servidor.isEmpty())
        return c.Banco;
    return QStringLiteral("%1/%2:%3").arg(c.Servidor).arg(c.Porta).arg(c.Banco);
}

QString MensagemDaLeituraDaConexao(const TConfigConexao& c)
{
    if (c.Origem != ocArquivo || c.Leitura == laOk)
        return {};
    return MensagemDaLeitura(c.Leitura, NomeDoArquivoDaConexao(c), c.ImpressaoArquivo, ImpressaoDaChaveDoPrograma());
}

// The first line with that name wins, whatever its case. A missing name and an empty value both
// come back as an empty text, so callers cannot tell them apart.
QString ValorDoParametro(const QStringList& parametros, const QString& nome)
{
    for (const QString& linha : parametros) {
        const qsizetype igual = linha.indexOf(u'=');
        if (igual > 0 && QStringView(linha).left(igual).compare(nome, Qt::CaseInsensitive) == 0)
            return linha.mid(igual + 1);
    }
    return {};
}

// Replaces the first line of that name, the same one ValorDoParametro reads, so a later duplicate
// stays in the list without effect.
void DefinirParametro(QStringList& parametros, const QString& nome, const QString& valor)
{
    const QString linha = nome + u'=' + valor;
    for (QString& l : parametros) {
        const qsizetype igual = l.indexOf(u'=');
        if (igual > 0 && QStringView(l).left(igual).compare(nome, Qt::CaseInsensitive) == 0) {
            l = linha;
            return;
        }
    }
    parametros << linha;
}

void PreencherParametrosDaConexao(const TConfigConexao& c, QStringList& p)
{
    DefinirParametro(p, QStringLiteral("DriverID"), QStringLiteral("FB"));
    DefinirParametro(p, QStringLiteral("Server"), c.Servidor);
    DefinirParametro(p, QStringLiteral("Port"), QString::number(c.Porta));
    DefinirParametro(p, QStringLiteral("Database"), c.Banco);
    DefinirParametro(p, QStringLiteral("User_Name"), c.Usuario);
    DefinirParametro(p, QStringLiteral("Password"), c.Senha);
}

db::ParametrosConexao ParametrosDoBanco(const QStringList& p)
{
    db::ParametrosConexao r;
    // EnderecoDe fills in a port even when there is no host, so it has to be reset here for a
    // local database.
    if (!EnderecoDe(p, r.servidor, r.porta))
        r.porta = 0; // the engine of this computer
    r.banco = ValorDoParametro(p, QStringLiteral("Database")).trimmed();
    r.usuario = ValorDoParametro(p, QStringLiteral("User_Name"));
    r.senha = ValorDoParametro(p, QStringLiteral("Password"));
    return r;
}

// Server SRV with /dados/loja.fdb and server srv with /DADOS/LOJA.FDB give the same key,
// SRV|/DADOS/LOJA.FDB. The port is not part of it, so a change of port alone still matches a known
// pair.
QString ChaveServidorBanco(const QString& servidor, const QString& banco)
{
    return servidor.trimmed().toUpper() + u'|' + banco.trimmed().toUpper();
}

void PublicarConfigConexao(const TConfigConexao& c)
{
    auto& p = publicacao();
    const QString chave = ChaveServidorBanco(c.Servidor, c.Banco);
    std::lock_guard<std::mutex> g(p.trava);
    p.vigente = c;
    p.publicada = true;
    if (!p.conhecidos.contains(chave))
        p.conhecidos << chave;
}

// The copy is made under the lock. Before the first publication the caller gets the default values
// and false.
bool LerConfigConexaoVigente(TConfigConexao& c)
{
    auto& p = publicacao();
    std::lock_guard<std::mutex> g(p.trava);
    c = p.vigente;
    return p.publicada;
}

// Rewrites parameters that point to a database published in this process but differ from the
// configuration in force, and returns true only when it did. If srv1 was published and later srv2,
// parameters for srv1 and its database come out with the five values of srv2.
bool AcertarParametrosDaConexao(QStringList* parametros)
{
    if (!parametros)
        return false;
    const QStringList& l = *parametros;
    QString host;
    int porta = 0;
    const bool remoto = EnderecoDe(l, host, porta);
    TConfigConexao v;
    {
        auto& p = publicacao();
        const QString chave = ChaveServidorBanco(host, ValorDoParametro(l, QStringLiteral("Database")));
        std::lock_guard<std::mutex> g(p.trava);
        if (!p.publicada || !p.conhecidos.contains(chave))
            return false; // some other database: left alone
        // Copied so that the comparison and the rewriting work on one consistent configuration
        // after the lock is released.
        v = p.vigente;
    }
    // Host and database are compared without case, as in the key, but user and password must match
    // exactly. The port counts only with a host, because EnderecoDe returns one for a local
    // database as well.
    const bool concorda = host.compare(v.Servidor, Qt::CaseInsensitive) == 0 && (!remoto || porta == v.Porta)
        && ValorDoParametro(l, QStringLiteral("Database")).trimmed().compare(v.Banco, Qt::CaseInsensitive) == 0
        && ValorDoParametro(l, QStringLiteral("User_Name")) == v.Usuario
        && ValorDoParametro(l, QStringLiteral("Password")) == v.Senha;
    if (concorda)
        return false;
    DefinirParametro(*parametros, QStringLiteral("Server"), v.Servidor);
    DefinirParametro(*parametros, QStringLiteral("Port"), QString::number(v.Porta));
    DefinirParametro(*parametros, QStringLiteral("Database"), v.Banco);
    DefinirParametro(*parametros, QStringLiteral("User_Name"), v.Usuario);
    DefinirParametro(*parametros, QStringLiteral("Password"), v.Senha);
    return true;
}

bool AcertarParametrosDaConexao(db::ParametrosConexao* parametros)
{
    if (!parametros)
        return false;
    // The fields go through the text form so that the list version takes the decision for both. A
    // port of 0 becomes an empty text, which EnderecoDe reads as the default port.
    QStringList l{QStringLiteral("Server=") + parametros->servidor,
                  QStringLiteral("Port=") + (parametros->porta > 0 ? QString::number(parametros->porta) : QString()),
                  QStringLiteral("Database=") + parametros->banco,
                  QStringLiteral("User_Name=") + parametros->usuario,
                  QStringLiteral("Password=") + parametros->senha};
    if (!AcertarParametrosDaConexao(&l))
        return false;
    // Read back through ParametrosDoBanco, so a configuration without a server ends with port 0
    // again. The structure is touched only when something changed.
    const db::ParametrosConexao novo = ParametrosDoBanco(l);
    parametros->servidor = novo.servidor;
    parametros->porta = novo.porta;
    parametros->banco = novo.banco;
    parametros->usuario = novo.usuario;
    parametros->senha = novo.senha;
    return true;
}

bool LerConexaoNovo(const QString& pasta, TConfigConexao& c)
{
    const QString novo = NaPasta(pasta, kArquivoNovo);
    if (!QFileInfo::exists(novo)) {
        Limpar(c);
        return false;
    }
    // When the file exists but cannot be used, the result is false and the configuration keeps the
    // file name and the reason.
    LerConfigDoArquivo(novo, c);
    return c.Leitura == laOk;
}

bool PromoverConexaoNovo(const QString& pasta, QString* motivo)
{
    const QByteArray de = QFile::encodeName(NaPasta(pasta, kArquivoNovo));
    const QByteArray para = QFile::encodeName(NaPasta(pasta, kArquivoDat));
    // Reach the disk before the rename, so that a crash never leaves a Conexao.dat without content.
    const int fd = ::open(de.constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    // rename replaces an existing Conexao.dat in one step, so another reader finds either the old
    // file or the new one, never a partial one.
    if (::rename(de.constData(), para.constData()) != 0) {
        const int erro = errno;
        if (motivo)
            *motivo = MotivoDoErro(erro);
        // Put back because building the text may have changed it; the caller can still read the
        // error of the rename.
        errno = erro;
        return false;
    }
    // The new name is recorded in the folder, so the folder is flushed as well. The rename is
    // already done here, so a folder that cannot be opened does not change the result.
    const int dfd = ::open(QFile::encodeName(QDir(pasta).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

} // namespace kalvo
