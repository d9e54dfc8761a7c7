/*
 * Works out the manifest's address from the configured one and parses the manifest's JSON.
 * LerManifesto first gathers the fields leniently, a missing or mistyped one becoming empty, zero
 * or false, and then refuses the document if the version, file, size or digest is unusable. The
 * caller's aManifesto is cleared at the start and filled only after the last check, so a refusal
 * never leaves it half read. The two scheme tests also serve the HTTP exchange when it judges
 * redirects.
 */
#include "admin/update/uAtualizadorManifesto.h"

#include "base/JsonDeFora.h"

#include <nlohmann/json.hpp>

namespace kalvo {

namespace {

const QString kVersaoJson = QStringLiteral("versao.json");

// A value of another type counts as missing: the number 12 gives an empty text, not "12".
QString Texto(const nlohmann::json& o, const char* chave)
{
    const auto it = o.find(chave);
    if (it == o.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

// Only a JSON true counts; 1 or "true" leaves the flag off.
bool Logico(const nlohmann::json& o, const char* chave)
{
    const auto it = o.find(chave);
    return it != o.end() && it->is_boolean() && it->get<bool>();
}

// A SHA-256 digest has 32 bytes, written as 64 digits.
bool Hexadecimal64(const QString& s)
{
    if (s.size() != 64)
        return false;
    for (const QChar c : s)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    return true;
}

} // namespace

bool EnderecoHttp(const QString& aEndereco)
{
    return aEndereco.startsWith(QLatin1String("http://"), Qt::CaseInsensitive);
}

bool EnderecoHttps(const QString& aEndereco)
{
    return aEndereco.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

QString UrlManifesto(const QString& aEndereco)
{
    const QString e = aEndereco.trimmed();
    if (e.isEmpty())
        return {};
    // An address that names a .json file is taken as it is, whatever that file is called.
    if (e.endsWith(QLatin1String(".json"), Qt::CaseInsensitive))
        return e;
    const qsizetype esquema = e.indexOf(QLatin1String("://"));
    // Without the scheme, so that the slashes of "://" are not taken for the start of a path.
    const QString resto = esquema >= 0 ? e.mid(esquema + 3) : e;
    if (esquema < 0 && !e.contains(u'/'))
        return {};
    // A host alone: handled before the tests below, which would read the dots in its name as a
    // file extension.
    if (!resto.contains(u'/'))
        return e + u'/' + kVersaoJson;
    const QString ultimo = e.mid(e.lastIndexOf(u'/') + 1);
    if (ultimo.isEmpty())
        return e + kVersaoJson;
    // A last part without a dot is a folder, one with a dot a file to be replaced. A folder such
    // as "v1.2" therefore needs its final slash: …/v1.2 gives …/versao.json, but …/v1.2/ gives
    // …/v1.2/versao.json.
    if (!ultimo.contains(u'.'))
        return e + u'/' + kVersaoJson;
    return e.left(e.lastIndexOf(u'/') + 1) + kVersaoJson;
}

bool LerManifesto(const QByteArray& aTexto, const QString& aUrlBase, TManifesto& aManifesto, QString& aErro)
{
    aManifesto = {};
    nlohmann::json o;
    try {
        o = LerJsonDeFora<nlohmann::json>(aTexto, QStringLiteral("do servidor de atualização"));
    } catch (const EJsonDeFora& e) {
        aErro = e.mensagem();
        return false;
    }
    if (o.is_discarded() || !o.is_object()) {
        aErro = QStringLiteral("O servidor respondeu, mas o conteúdo não é um manifesto válido.");
        return false;
    }
    TManifesto m;
    m.Versao = TVersao::DoTexto(Texto(o, "versao"));
    const QString arquivo = Texto(o, "arquivo");
    // A size written as text or with a fraction is not read; it stays 0 and is refused below.
    if (const auto it = o.find("tamanho"); it != o.end() && it->is_number_integer())
        m.Tamanho = InteiroJson(*it).value_or(0);
    const QString sha = Texto(o, "sha256").trimmed();
    m.Obrigatoria = Logico(o, "obrigatoria");
    m.Identidade = Logico(o, "identidade");
    m.Reaplicar = Logico(o, "reaplicar");
    m.Minima = TVersao::DoTexto(Texto(o, "minima"));
    m.Notas = Texto(o, "notas");

    if (m.Versao.Vazia()) {
        aErro = QStringLiteral("O manifesto não traz o número da versão.");
        return false;
    }
    if (arquivo.trimmed().isEmpty()) {
        aErro = QStringLiteral("O manifesto não diz qual arquivo baixar.");
        return false;
    }
    if (m.Tamanho <= 0) {
        aErro =
            QStringLiteral("O manifesto não traz o tamanho do pacote. Gere a atualização de novo pela ferramenta de "
                           "publicação.");
        return false;
    }
    if (!Hexadecimal64(sha)) {
        aErro =
            QStringLiteral("O manifesto não traz o sha256 do pacote (ou ele está torto). Gere a atualização de novo "
                           "pela ferramenta de publicação.");
        return false;
    }
    // Lower case, the form Sha256DoArquivo returns, so the two can be compared as plain text.
    m.Sha256 = sha.toLower();

    if (EnderecoHttp(arquivo) || EnderecoHttps(arquivo)) {
        m.UrlPacote = arquivo;
    } else if (!aUrlBase.isEmpty()) {
        // Everything after the base's last slash is replaced: …/atualiza/versao.json with
        // "setup.zip" gives …/atualiza/setup.zip.
        const qsizetype barra = aUrlBase.lastIndexOf(u'/');
        if (barra < 0) {
            aErro = QStringLiteral("Não consegui montar o endereço do pacote.");
            return false;
        }
        m.UrlPacote = aUrlBase.left(barra + 1) + arquivo;
    } else {
        m.UrlPacote = arquivo;
    }
    m.Lido = true;
    aManifesto = m;
    return true;
}

} // namespace kalvo
