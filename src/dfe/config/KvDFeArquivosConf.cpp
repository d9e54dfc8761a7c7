/*
 * Resolves the folders of a document component and creates those for saving and downloading.
 * GetPath does the main work: it starts from a base folder, fills OrdenacaoPath from the switches
 * if it is empty, adds the levels its items call for and creates the result. The download methods
 * choose another base and literal and go through it too. The path getters store defaults in
 * mutable fields, so even const reads can change the object.
 */
#include "dfe/config/KvDFeArquivosConf.h"

#include "dfe/config/KvDFeConfiguracoes.h"
#include "dfe/codes/KvDFeException.h"
#include "dfe/crypto/KvDFeSSL.h"
#include "dfe/codes/KvDFeUtil.h"
#include "dfe/codes/dfeConversao.h"
#include "base/Programa.h"

#include <QDir>

namespace kalvo {

namespace {

struct NomeDoNivel {
    TTagOrdenacaoPath item;
    const char* nome;
};

constexpr NomeDoNivel kNomesDosNiveis[] = {
    {TTagOrdenacaoPath::opNenhum, "(nenhum)"}, {TTagOrdenacaoPath::opCNPJ, "CNPJ"},
    {TTagOrdenacaoPath::opModelo, "Modelo"},   {TTagOrdenacaoPath::opData, "Data"},
    {TTagOrdenacaoPath::opLiteral, "Literal"},
};

QString SemBarraFinal(QString pasta)
{
    // The size test keeps the root "/" from becoming empty; "/dados//" becomes "/dados".
    while (pasta.size() > 1 && pasta.endsWith(QLatin1Char('/')))
        pasta.chop(1);
    return pasta;
}

// Trimmed with a trailing "/", an empty value replaced by the default first; kept so.
QString PastaLida(QString& campo, const char* padrao)
{
    if (campo.trimmed().isEmpty())
        campo = PastaDoPrograma() + QLatin1String(padrao);
    campo = ComBarraFinal(campo.trimmed());
    return campo;
}

void CriarPasta(const QString& pasta)
{
    if (!QDir().mkpath(pasta))
        throw EKvDFeException(QStringLiteral("Não foi possível criar a pasta: %1").arg(pasta));
}

} // namespace

QString TOrdenacaoPathItem::GetDisplayName() const
{
    for (const NomeDoNivel& n : kNomesDosNiveis)
        if (n.item == Item)
            return QString::fromLatin1(n.nome);
    return {};
}

TArquivosConf::TArquivosConf(TConfiguracoes& AConfiguracoes) : FPConfiguracoes(AConfiguracoes) {}

TArquivosConf::~TArquivosConf() = default;

void TArquivosConf::Assign(const TArquivosConf& de)
{
    // Reading through the getters makes the source store its own defaults first, so this object
    // receives resolved paths, even where the source's were still empty.
    SetPathSalvar(de.PathSalvar());
    SetPathSchemas(de.PathSchemas());
    SetIniServicos(de.IniServicos());
    Salvar = de.Salvar;
    AdicionarLiteral = de.AdicionarLiteral;
    SepararPorCNPJ = de.SepararPorCNPJ;
    SepararPorIE = de.SepararPorIE;
    SepararPorModelo = de.SepararPorModelo;
    SepararPorAno = de.SepararPorAno;
    SetSepararPorMes(de.SepararPorMes());
    SetSepararPorDia(de.SepararPorDia());
    OrdenacaoPath = de.OrdenacaoPath;
    DownloadDFe = de.DownloadDFe;
}

QString TArquivosConf::PathSalvar() const
{
    return PastaLida(FPathSalvar, "Docs");
}

QString TArquivosConf::PathSchemas() const
{
    return PastaLida(FPathSchemas, "Schemas");
}

QString TArquivosConf::IniServicos() const
{
    // The name built here is kept, so a later change of ResourceName does not reach it.
    if (FIniServicos.isEmpty())
        FIniServicos = PastaDoPrograma() + FPConfiguracoes.WebServices().ResourceName + QStringLiteral(".ini");
    return FIniServicos;
}

void TArquivosConf::SetSepararPorMes(bool valor)
{
    FSepararPorMes = valor;
    // GetPath writes the day level only inside the month level, so day must not stay on alone.
    if (!valor)
        FSepararPorDia = false;
}

void TArquivosConf::SetSepararPorDia(bool valor)
{
    FSepararPorDia = valor;
    if (valor)
        FSepararPorMes = true;
}

QString TArquivosConf::GetPath(const QString& APath, const QString& ALiteral, const QString& CNPJ,
                               const QString& IE, const QDateTime& Data, const QString& ModeloDescr)
{
    // The base loses its trailing "/" so that `pasta` ends in a folder name, as the literal's
    // endsWith test below expects.
    QString pasta = SemBarraFinal(APath.isEmpty() ? PathSalvar() : APath);
    const auto nivel = [&pasta](const QString& nome) { pasta = ComBarraFinal(pasta) + nome; };

    // The filled list is kept: switches changed later neither add nor remove items, though the
    // date switches are still read at opData. With every switch off it stays empty and the next
    // call looks again.
    if (OrdenacaoPath.isEmpty()) {
        const std::pair<bool, TTagOrdenacaoPath> chaves[] = {
            {SepararPorCNPJ, TTagOrdenacaoPath::opCNPJ},
            {SepararPorIE, TTagOrdenacaoPath::opIE},
            {SepararPorModelo, TTagOrdenacaoPath::opModelo},
            {SepararPorAno || FSepararPorMes || FSepararPorDia, TTagOrdenacaoPath::opData},
            {AdicionarLiteral, TTagOrdenacaoPath::opLiteral},
        };
        for (const auto& [ligada, item] : chaves)
            if (ligada)
                OrdenacaoPath.append({item});
    }

    TDonoConfiguracoes* dono = FPConfiguracoes.Owner();
    for (const TOrdenacaoPathItem& o : std::as_const(OrdenacaoPath)) {
        switch (o.Item) {
        case TTagOrdenacaoPath::opCNPJ: {
            QString numero = ApenasLetrasEDigitos(CNPJ, true);
            // The certificate is consulted only when CNPJ holds no letters or digits; without an
            // owner or its SSL the level is left out.
            if (numero.isEmpty() && dono && dono->SSL())
                numero = ApenasLetrasEDigitos(dono->SSL()->CertCNPJ(), true);
            if (!numero.isEmpty())
                nivel(numero);
            break;
        }
        case TTagOrdenacaoPath::opModelo: {
            const QString modelo = !ModeloDescr.isEmpty() ? ModeloDescr : dono ? dono->GetNomeModeloDFe() : QString();
            if (!modelo.isEmpty())
                nivel(modelo);
            break;
        }
        case TTagOrdenacaoPath::opData: {
            // For 5 March 2024, year, month and day give "2024/03/05"; month and day without year
            // give "202403/05", which still keeps years apart. An opData item with all three off
            // adds nothing.
            const QDateTime quando = Data.isValid() ? Data : QDateTime::currentDateTime();
            if (SepararPorAno)
                nivel(quando.toString(QStringLiteral("yyyy")));
            if (FSepararPorMes) {
                nivel(quando.toString(SepararPorAno ? QStringLiteral("MM") : QStringLiteral("yyyyMM")));
                if (FSepararPorDia)
                    nivel(quando.toString(QStringLiteral("dd")));
            }
            break;
        }
        case TTagOrdenacaoPath::opLiteral:
            // A base that already ends in the literal does not get it twice: "/Docs/Down" with
            // "Down" stays as it is.
            if (!ALiteral.isEmpty() && !pasta.endsWith(ALiteral))
                nivel(ALiteral);
            break;
        case TTagOrdenacaoPath::opIE: {
            const QString digitos = ApenasDigitos(IE);
            if (!digitos.isEmpty())
                nivel(digitos);
            break;
        }
        case TTagOrdenacaoPath::opNenhum:
            break;
        }
    }
    CriarPasta(pasta);
    return pasta;
}

QString TArquivosConf::BaseDownload(const QString& xNome)
{
    // The save folder is stored as the download folder on first use, so a later SetPathSalvar does
    // not move downloads.
    if (DownloadDFe.PathDownload.isEmpty())
        DownloadDFe.PathDownload = PathSalvar();
    if (DownloadDFe.SepararPorNome && !xNome.isEmpty())
        return ComBarraFinal(DownloadDFe.PathDownload) + ApenasLetrasEDigitos(xNome);
    return DownloadDFe.PathDownload;
}

QString TArquivosConf::GetPathDownload(const QString& xNome, const QString& CNPJ, const QString& IE,
                                       const QDateTime& Data)
{
    return GetPath(BaseDownload(xNome), QStringLiteral("Down"), CNPJ, IE, Data);
}

QString TArquivosConf::GetPathDownloadEvento(TKvTipoEvento tipoEvento, const QString& xNome, const QString& CNPJ,
                                             const QString& IE, const QDateTime& Data)
{
    QString pasta = GetPath(BaseDownload(xNome), QStringLiteral("Evento"), CNPJ, IE, Data);
    const QString nome = dfeConversao::TipoEventoParaNome(tipoEvento);
    // GetPath has created only its own levels, so the event's level needs another CriarPasta. With
    // base "/Docs", OrdenacaoPath empty and AdicionarLiteral the only switch on, the result is
    // "/Docs/Evento/" followed by the event's name.
    if (AdicionarLiteral && !nome.isEmpty()) {
        pasta = ComBarraFinal(pasta) + nome;
        CriarPasta(pasta);
    }
    return pasta;
}

} // namespace kalvo
