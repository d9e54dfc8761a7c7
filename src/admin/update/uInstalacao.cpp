#include "admin/update/uInstalacao.h"

#include "admin/update/uArquivosDaAtualizacao.h"
#include "admin/update/uReinicio.h"
#include "admin/update/uTravaAplicacao.h"
#include "base/Excecoes.h"
#include "base/Programa.h"
#include "log/uLogOperacao.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <set>
#include <sys/stat.h>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Atualizacao");
const QString kMarcador = QStringLiteral("_pacote.ok");
const QString kAntigo = QStringLiteral(".old");

QString Pronta(const QString& pasta)
{
    return pasta + QStringLiteral("atualizacao/pronta/");
}

QString PastaDe(const QString& arquivo)
{
    return arquivo.left(arquivo.lastIndexOf(u'/'));
}

// A name there, a dangling link included.
bool Existe(const QString& caminho)
{
    struct stat s {};
    return ::lstat(QFile::encodeName(caminho).constData(), &s) == 0;
}

// Two names of one file: after a second name was given and before the first was replaced.
bool MesmoArquivo(const QString& a, const QString& b)
{
    struct stat sa {}, sb {};
    return ::lstat(QFile::encodeName(a).constData(), &sa) == 0 && ::lstat(QFile::encodeName(b).constData(), &sb) == 0
        && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

QByteArray TextoDoDiario(const std::vector<TArquivoPlanejado>& arquivos)
{
    QJsonArray lista;
    for (const auto& a : arquivos)
        lista.append(QJsonObject{{QStringLiteral("caminho"), a.caminho}, {QStringLiteral("existia"), a.existia}});
    return QJsonDocument(QJsonObject{{QStringLiteral("arquivos"), lista}}).toJson(QJsonDocument::Indented);
}

} // namespace

QStringList ArquivosDoPacote(const QString& aPronta)
{
    static const QStringList marcadores = {kMarcador, QStringLiteral("_identidade.obrigatoria"),
                                           QStringLiteral("identidade-revenda.json")};
    QStringList arquivos;
    QDirIterator it(aPronta, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    const QDir raiz(aPronta);
    while (it.hasNext()) {
        const QString rel = raiz.relativeFilePath(it.next());
        if (!rel.contains(u'/') && marcadores.contains(rel, Qt::CaseInsensitive))
            continue;
        arquivos << rel;
    }
    arquivos.sort();
    return arquivos;
}

QString ArquivoDoDiario(const QString& aPastaDoPrograma)
{
    return aPastaDoPrograma + QStringLiteral("atualizacao/instalando.json");
}

bool LerDiario(const QString& aPastaDoPrograma, std::vector<TArquivoPlanejado>& aArquivos)
{
    aArquivos.clear();
    QFile f(ArquivoDoDiario(aPastaDoPrograma));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    if (!doc.isObject() || !doc.object().value(QStringLiteral("arquivos")).isArray())
        return false;
    for (const QJsonValue& v : doc.object().value(QStringLiteral("arquivos")).toArray()) {
        const QString caminho = v.toObject().value(QStringLiteral("caminho")).toString();
        // Only paths inside the program folder, as the installation wrote them.
        if (caminho.isEmpty() || caminho.startsWith(u'/') || caminho.split(u'/').contains(QStringLiteral("..")))
            return false;
        aArquivos.push_back({caminho, v.toObject().value(QStringLiteral("existia")).toBool()});
    }
    return true;
}

struct TInstalacao::Impl {
    QString pasta;
    IArquivosDaAtualizacao& arquivos;
    std::vector<TArquivoPlanejado> plano;
    // In installation order: the files that got a ".old", and the files put in place.
    std::vector<TArquivoPlanejado> trocados, instalados;

    Impl(const QString& p, IArquivosDaAtualizacao& a) : pasta(p), arquivos(a) {}

    void ApagarDiario()
    {
        QString erro;
        arquivos.Sincronizar(pasta, erro);
        if (!arquivos.Apagar(ArquivoDoDiario(pasta), erro))
            LogErro(kArea, QStringLiteral("diario"), erro);
        arquivos.Sincronizar(pasta, erro);
    }
};

TInstalacao::TInstalacao(const QString& aPastaDoPrograma, IArquivosDaAtualizacao& aArquivos)
    : d(std::make_unique<Impl>(aPastaDoPrograma, aArquivos))
{
}

TInstalacao::~TInstalacao() = default;

int TInstalacao::Instalados() const
{
    return int(d->instalados.size());
}

bool TInstalacao::Instalar(QString& aErro)
{
    const QString pronta = Pronta(d->pasta);
    d->plano.clear();
    for (const QString& rel : ArquivosDoPacote(pronta))
        d->plano.push_back({rel, Existe(d->pasta + rel)});
    QString erro;
    // Old leftovers go first: once the journal is there, a ".old" of a planned file is this
    // installation's own.
    for (const auto& a : d->plano) {
        const QString antigo = d->pasta + a.caminho + kAntigo;
        if (a.existia && Existe(antigo) && !d->arquivos.Apagar(antigo, erro)) {
            aErro = QStringLiteral("Não consegui limpar ") + a.caminho + kAntigo
                    + QStringLiteral(". Feche o sistema em todos os terminais e ") + QStringLiteral("tente de novo.");
            return false;
        }
    }
    if (!d->arquivos.GravarSincronizado(ArquivoDoDiario(d->pasta), TextoDoDiario(d->plano), erro)) {
        aErro = QStringLiteral("Não consegui gravar o diário da instalação: ") + erro;
        return false;
    }
    for (const auto& a : d->plano) {
        const QString alvo = d->pasta + a.caminho;
        if (!d->arquivos.CriarPasta(PastaDe(alvo), erro)) {
            aErro = QStringLiteral("Falhou ao instalar ") + a.caminho + QStringLiteral(": ") + erro;
            return false;
        }
        if (a.existia) {
            if (!d->arquivos.Ligar(alvo, alvo + kAntigo, erro)) {
                aErro = QStringLiteral("Não consegui liberar ") + a.caminho
                        + QStringLiteral(". Verifique se ele está aberto em outro programa.");
                return false;
            }
            d->trocados.push_back(a);
        }
        if (!d->arquivos.Mover(pronta + a.caminho, alvo, erro)) {
            aErro = QStringLiteral("Falhou ao instalar ") + a.caminho + QStringLiteral(": ") + erro;
            return false;
        }
        d->instalados.push_back(a);
    }
    return true;
}

bool TInstalacao::Desfazer(QString& aErro)
{
    const QString pronta = Pronta(d->pasta);
    QString erro;
    bool pacoteInteiro = true;
    for (auto a = d->instalados.rbegin(); a != d->instalados.rend(); ++a) {
        const QString alvo = d->pasta + a->caminho;
        const QString novo = pronta + a->caminho;
        if (!Existe(alvo))
            continue;
        // Back into the package under a second name first: the program's name stays filled
        // until its original takes it back below.
        const bool ok = d->arquivos.CriarPasta(PastaDe(novo), erro) && d->arquivos.Ligar(alvo, novo, erro)
                        && (a->existia || d->arquivos.Apagar(alvo, erro));
        if (!ok) {
            pacoteInteiro = false;
            LogErro(kArea, QStringLiteral("desfazer"),
                    QStringLiteral("o novo ") + a->caminho + QStringLiteral(" nao saiu: ") + erro);
        }
    }
    // A package that lost a file would install the rest over a mixed folder: it comes again.
    if (!pacoteInteiro && d->arquivos.Apagar(pronta + kMarcador, erro))
        LogErro(kArea, QStringLiteral("desfazer"), QStringLiteral("o pacote ficou incompleto e sera baixado de novo"));
    int restaurados = 0;
    QStringList notas;
    for (auto a = d->trocados.rbegin(); a != d->trocados.rend(); ++a) {
        const QString alvo = d->pasta + a->caminho;
        const QString antigo = alvo + kAntigo;
        if (Existe(antigo)) {
            // Still the same file when the new one never took the name.
            const bool ok = MesmoArquivo(antigo, alvo) ? d->arquivos.Apagar(antigo, erro)
                                                       : d->arquivos.Mover(antigo, alvo, erro);
            if (ok)
                ++restaurados;
            else
                notas << a->caminho + QStringLiteral(" (") + erro + u')';
        } else if (!Existe(alvo) || MesmoArquivo(alvo, pronta + a->caminho)) {
            notas << a->caminho + QStringLiteral(" (o ") + kAntigo + QStringLiteral(" sumiu)");
        } else {
            ++restaurados;
        }
    }
    if (notas.isEmpty()) {
        LogAviso(kArea, QStringLiteral("aplicar desfeito"),
                 QStringLiteral("%1 arquivo(s) restaurado(s) de %2 trocado(s)").arg(restaurados).arg(d->trocados.size()));
        d->ApagarDiario();
        return true;
    }
    const QString lista = notas.join(QStringLiteral(", "));
    LogErro(kArea, QStringLiteral("aplicar desfeito com pendencias"),
            QStringLiteral("%1 restaurado(s), %2 NAO voltaram: %3").arg(restaurados).arg(notas.size()).arg(lista));
    aErro += QStringLiteral("\n\n")
             + QStringLiteral("Atenção: %1 arquivo(s) não voltaram à versão anterior (%2). Os originais continuam na "
                              "pasta do sistema com a extensão %3 -- não apague esses arquivos e fale com o suporte "
                              "antes de abrir o sistema de novo.")
                   .arg(notas.size())
                   .arg(lista, kAntigo);
    return false;
}

void TInstalacao::Concluir()
{
    QString erro;
    const QString pronta = Pronta(d->pasta);
    // Every move on disk before the marker goes: from then on a start finishes, never undoes.
    d->arquivos.Sincronizar(d->pasta, erro);
    if (!d->arquivos.Apagar(pronta + kMarcador, erro))
        LogErro(kArea, QStringLiteral("aplicar"), QStringLiteral("marcador do pacote: ") + erro);
    d->ApagarDiario();
    QDir(pronta).removeRecursively();
}

TRecuperacao RecuperarInstalacao(const QString& aPastaDoPrograma, const QString& aExecutavel,
                                 IArquivosDaAtualizacao& aArquivos)
{
    TRecuperacao r;
    const QString diario = ArquivoDoDiario(aPastaDoPrograma);
    if (!Existe(diario))
        return r;
    TTravaAplicacao trava;
    try {
        if (!trava.Tomar(aPastaDoPrograma)) {
            LogAviso(kArea, QStringLiteral("recuperar"), QStringLiteral("outra instancia esta instalando agora"));
            return r;
        }
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("recuperar"), MensagemDaExcecao(e));
        return r;
    }
    if (!Existe(diario))
        return r;
    const QString pronta = Pronta(aPastaDoPrograma);
    QString erro;
    if (!Existe(pronta + kMarcador)) {
        // The marker goes only after the last move: the installation had ended.
        aArquivos.Apagar(diario, erro);
        aArquivos.Sincronizar(aPastaDoPrograma, erro);
        QDir(pronta).removeRecursively();
        LogInfo(kArea, QStringLiteral("recuperar"), QStringLiteral("a instalacao tinha terminado: diario removido"));
        return r;
    }
    r.interrompida = true;
    std::vector<TArquivoPlanejado> plano;
    if (!LerDiario(aPastaDoPrograma, plano)) {
        r.pendentes = 1;
        LogErro(kArea, QStringLiteral("instalacao interrompida"), QStringLiteral("diario ilegivel: ") + diario);
        return r;
    }
    const QString executavel = QDir::cleanPath(aExecutavel);
    QStringList notas;
    for (auto a = plano.rbegin(); a != plano.rend(); ++a) {
        const QString alvo = aPastaDoPrograma + a->caminho;
        const QString novo = pronta + a->caminho;
        const QString antigo = alvo + kAntigo;
        bool ok = true;
        if (a->existia) {
            if (Existe(antigo)) {
                if (Existe(alvo) && !Existe(novo))
                    ok = aArquivos.CriarPasta(PastaDe(novo), erro) && aArquivos.Ligar(alvo, novo, erro);
                if (ok && MesmoArquivo(antigo, alvo)) {
                    ok = aArquivos.Apagar(antigo, erro);
                } else if (ok) {
                    ok = aArquivos.Mover(antigo, alvo, erro);
                    r.executavelDeVolta = r.executavelDeVolta || (ok && QDir::cleanPath(alvo) == executavel);
                }
            }
        } else if (Existe(alvo)) {
            if (!Existe(novo))
                ok = aArquivos.CriarPasta(PastaDe(novo), erro) && aArquivos.Mover(alvo, novo, erro);
            else if (MesmoArquivo(alvo, novo))
                ok = aArquivos.Apagar(alvo, erro);
        }
        if (!ok)
            notas << a->caminho + QStringLiteral(" (") + erro + u')';
    }
    r.pendentes = int(notas.size());
    if (!notas.isEmpty()) {
        LogErro(kArea, QStringLiteral("instalacao interrompida"),
                QStringLiteral("%1 arquivo(s) NAO voltaram: %2").arg(notas.size()).arg(notas.join(QStringLiteral(", "))));
        return r;
    }
    aArquivos.Sincronizar(aPastaDoPrograma, erro);
    if (!aArquivos.Apagar(diario, erro))
        LogErro(kArea, QStringLiteral("diario"), erro);
    aArquivos.Sincronizar(aPastaDoPrograma, erro);
    LogAviso(kArea, QStringLiteral("instalacao interrompida desfeita"),
             QStringLiteral("%1 arquivo(s) conferido(s): a versao anterior voltou e o pacote continua pronto")
                 .arg(plano.size()));
    return r;
}

void RecuperarInstalacaoAoIniciar()
{
    // Read before anything moves: the name of the running file is about to get another file.
    const QString executavel = CaminhoDoExecutavel();
    if (!RecuperarInstalacao(PastaDoPrograma(), executavel, ArquivosDoSistema()).executavelDeVolta)
        return;
    LogAviso(kArea, QStringLiteral("reiniciar"),
             QStringLiteral("o executavel anterior voltou: ") + executavel + QStringLiteral(" roda de novo"));
    LogErro(kArea, QStringLiteral("reiniciar"), ExecutarDeNovo(executavel));
}

void LimparRestosDaPasta(const QString& aPastaDoPrograma)
{
    try {
        QDir().mkpath(aPastaDoPrograma + QStringLiteral("atualizacao/entrada"));
        // A journal's ".old" files are originals waiting to be put back.
        std::set<QString> poupar;
        std::vector<TArquivoPlanejado> plano;
        // An unreadable journal may name any of them.
        const bool legivel = !Existe(ArquivoDoDiario(aPastaDoPrograma)) || LerDiario(aPastaDoPrograma, plano);
        for (const auto& a : plano)
            poupar.insert(a.caminho + kAntigo);
        const QDir pasta(aPastaDoPrograma);
        const auto filtro = QDir::Files | QDir::Hidden | QDir::System;
        if (legivel)
            for (const QString& nome : pasta.entryList({QStringLiteral("*.old")}, filtro))
                if (!poupar.count(nome) && QFile::remove(aPastaDoPrograma + nome))
                    LogInfo(kArea, QStringLiteral("faxina"), QStringLiteral("removido ") + nome);
        QFile::remove(aPastaDoPrograma + QStringLiteral("atualizacao/baixando.part"));
        for (const QString& nome : pasta.entryList({QStringLiteral("*.exe(a)")}, filtro))
            if (QFile::remove(aPastaDoPrograma + nome))
                LogInfo(kArea, QStringLiteral("faxina"), QStringLiteral("removido legado ") + nome);
    } catch (const std::exception& e) {
        LogAviso(kArea, QStringLiteral("faxina"), MensagemDaExcecao(e));
    }
}

} // namespace kalvo
