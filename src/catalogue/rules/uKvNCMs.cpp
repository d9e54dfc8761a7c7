/*
 * Answers whether an NCM code is in the official list and in force today. The list is a JSON file
 * held in memory as a map from bare digits to a validity period. The first validation loads it; a
 * missing or expired file is first fetched again from the address set in the ini file beside it. A
 * failed fetch is only logged, and the file on disk is then used whatever its age, so loading
 * throws only when that file cannot be opened or read as a list.
 */
#include "catalogue/rules/uKvNCMs.h"

#include "base/Excecoes.h"
#include "base/IniFile.h"
#include "base/Programa.h"
#include "dfe/transport/KvHttpTroca.h"
#include "log/uLogOperacao.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <nlohmann/json.hpp>

#include <unordered_map>

namespace kalvo {

namespace {

using Json = nlohmann::ordered_json;

struct TVigencia {
    QDate inicio; // null: since always
    QDate fim;    // null: open-ended
};

using TMapaNCM = std::unordered_map<QString, TVigencia>;

// Applied both to the list's codes and to the code being looked up, so 0101.21.00 and 01012100
// meet at the same key.
QString SemPontos(const QString& codigo)
{
    QString s;
    for (QChar c : codigo)
        if (c.isDigit())
            s += c;
    return s;
}

// An absent, non-text or unreadable date comes back null, which Validar takes as no limit on that
// side.
QDate Data(const Json& item, const char* chave)
{
    const auto it = item.find(chave);
    if (it == item.end() || !it->is_string())
        return {};
    return QDate::fromString(QString::fromStdString(it->get<std::string>()).trimmed(), QStringLiteral("dd/MM/yyyy"));
}

// The list's codes; nothing when the text is not the official shape.
bool LerLista(const QByteArray& bytes, TMapaNCM& mapa)
{
    QByteArray texto = bytes;
    if (texto.startsWith("\xEF\xBB\xBF"))
        texto.remove(0, 3);
    // The last argument turns parse exceptions off: malformed text gives a discarded value, which
    // fails the object test below.
    const Json raiz = Json::parse(texto.constData(), texto.constData() + texto.size(), nullptr, false);
    if (!raiz.is_object())
        return false;
    const auto lista = raiz.find("Nomenclaturas");
    if (lista == raiz.end() || !lista->is_array())
        return false;
    // Filled aside and swapped in at the end, so a refused text leaves the caller's map as it was.
    TMapaNCM novo;
    novo.reserve(lista->size());
    for (const Json& item : *lista) {
        if (!item.is_object())
            continue;
        const auto codigo = item.find("Codigo");
        if (codigo == item.end() || !codigo->is_string())
            continue;
        const QString chave = SemPontos(QString::fromStdString(codigo->get<std::string>()));
        // When a code repeats, the last entry's dates win.
        if (!chave.isEmpty())
            novo[chave] = TVigencia{Data(item, "Data_Inicio"), Data(item, "Data_Fim")};
    }
    mapa.swap(novo);
    return true;
}

QString ArquivoCA(const QString& ini)
{
    return QFileInfo::exists(ini)
               ? TIniFile(ini).ReadString(QStringLiteral("Fiscal"), QStringLiteral("ArquivoCA")).trimmed()
               : QString();
}

} // namespace

struct TKvNCMs::Impl {
    QString arquivo;
    int diasValidade = 30;
    int tempoLimiteMs = 10000;
    bool carregado = false;
    TMapaNCM mapa;

    QString ini() const { return QFileInfo(arquivo).absolutePath() + QStringLiteral("/Instalacao.ini"); }

    // A fetched list replaces the file only when it reads as a list.
    void Atualizar()
    {
        const QString ini = this->ini();
        const QString url = QFileInfo::exists(ini)
                                ? TIniFile(ini).ReadString(QStringLiteral("Ncm"), QStringLiteral("Lista")).trimmed()
                                : QString();
        // Without an address there is no fetch and no warning; Carregar goes on to the local file.
        if (url.isEmpty())
            return;
        TKvPedidoHttp pedido;
        pedido.url = url;
        pedido.tempoLimiteMs = tempoLimiteMs;
        pedido.arquivoCA = ArquivoCA(ini);
        pedido.caSomaSistema = true; // the list's host has a public root, beside the tax authority's
        pedido.cabecalhos << QStringLiteral("Accept: application/json");
        const TKvRespostaHttp r = TrocarHttp(pedido);
        TMapaNCM novo;
        QString falha;
        if (!r.completou)
            falha = r.erro;
        else if (r.status != 200)
            falha = QStringLiteral("HTTP %1").arg(r.status);
        else if (!LerLista(r.corpo, novo))
            falha = QStringLiteral("resposta fora do formato da lista");
        if (falha.isEmpty()) {
            // QSaveFile replaces the target only at commit, so a failed write keeps the previous
            // list on disk.
            QSaveFile f(arquivo);
            if (f.open(QIODevice::WriteOnly) && f.write(r.corpo) == r.corpo.size() && f.commit()) {
                // Swapped only after the commit, so memory never holds a fetched list that the
                // disk lacks.
                mapa.swap(novo);
                carregado = true;
                LogInfo(QStringLiteral("Produtos"), QStringLiteral("lista de NCM atualizada"),
                        QStringLiteral("%1 codigos").arg(mapa.size()));
                return;
            }
            falha = QStringLiteral("nao gravou ") + arquivo;
        }
        LogAviso(QStringLiteral("Produtos"), QStringLiteral("lista de NCM nao atualizada"), falha);
    }

    void Carregar()
    {
        const QFileInfo info(arquivo);
        // With 30 days, a file dated 30 days ago still serves and one of 31 is fetched again. A
        // failed fetch leaves the file's date alone, so the next load tries again.
        const bool vencido = !info.exists() || info.lastModified().daysTo(QDateTime::currentDateTime()) > diasValidade;
        // Cleared before the fetch because Atualizar reports success only by setting it. If
        // loading throws, it stays false and the next Validar loads again.
        carregado = false;
        if (vencido)
            Atualizar();
        if (carregado)
            return;
        QFile f(arquivo);
        if (!f.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("Lista oficial de NCM não encontrada: %1").arg(arquivo));
        if (!LerLista(f.readAll(), mapa))
            throw Exception(QStringLiteral("Lista oficial de NCM ilegível: %1").arg(arquivo));
        carregado = true;
    }
};

TKvNCMs::TKvNCMs() : TKvNCMs(PastaDoPrograma() + QLatin1String(kArquivoListaNCM)) {}

TKvNCMs::TKvNCMs(const QString& arquivo) : d(std::make_unique<Impl>())
{
    // No file is touched here, so the validity and the time limit can still be set before the
    // first load.
    d->arquivo = arquivo;
}

TKvNCMs::~TKvNCMs() = default;

const QString& TKvNCMs::Arquivo() const noexcept
{
    return d->arquivo;
}
int TKvNCMs::DiasValidade() const noexcept
{
    return d->diasValidade;
}
void TKvNCMs::SetDiasValidade(int dias) noexcept
{
    d->diasValidade = dias;
}
void TKvNCMs::SetTempoLimiteMs(int ms) noexcept
{
    d->tempoLimiteMs = ms;
}
int TKvNCMs::Quantidade() const noexcept
{
    // Zero until a list has been loaded; asking for the count does not load one.
    return int(d->mapa.size());
}

void TKvNCMs::Carregar()
{
    d->Carregar();
}

bool TKvNCMs::Validar(const QString& ncm)
{
    // The file's age is checked only while loading. Once a list is in memory it stays until
    // Carregar is called again.
    if (!d->carregado)
        d->Carregar();
    const auto it = d->mapa.find(SemPontos(ncm));
    if (it == d->mapa.end())
        return false;
    const QDate hoje = QDate::currentDate();
    const TVigencia& v = it->second;
    // Both ends are inclusive: a code whose period ends today is still valid and is refused from
    // tomorrow.
    return (v.inicio.isNull() || v.inicio <= hoje) && (v.fim.isNull() || hoje <= v.fim);
}

} // namespace kalvo
