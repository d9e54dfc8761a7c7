/*
 * Holds the NF-e side of the configuration: copying between configurations, normalising the model
 * and CSC values, and working out the folders for notes, voidings and events. TConfiguracoesNFe
 * overrides the two factory methods so that the general and file sections are of the NF-e types.
 * The folder methods choose the literal and model name and leave the composition to the inherited
 * GetPath.
 */
#include "nfe/services/KvNFeConfiguracoes.h"

#include "dfe/codes/KvDFeConversao.h"

#include <QDir>

namespace kalvo::nfe {

void TGeralConfNFe::Assign(const TGeralConf& de)
{
    TGeralConf::Assign(de);
    // A source of another type has no NF-e settings, so only the common part is copied and the
    // rest keeps its values.
    const auto* g = dynamic_cast<const TGeralConfNFe*>(&de);
    if (!g)
        return;
    // Goes through the setter so that FModeloDFCodigo changes together with the model.
    SetModeloDF(g->ModeloDF());
    SetVersaoDF(g->VersaoDF());
    SetIdCSC(g->IdCSC());
    SetCSC(g->CSC());
    AtualizarXMLCancelado = g->AtualizarXMLCancelado;
    VersaoQRCode = g->VersaoQRCode;
    CamposFatObrigatorios = g->CamposFatObrigatorios;
    ForcarGerarTagRejeicao938 = g->ForcarGerarTagRejeicao938;
    ForcarGerarTagRejeicao906 = g->ForcarGerarTagRejeicao906;
}

void TGeralConfNFe::SetModeloDF(TModeloDF valor)
{
    FModeloDF = valor;
    FModeloDFCodigo = valor == TModeloDF::moNFCe ? 65 : 55;
}

void TGeralConfNFe::SetIdCSC(const QString& valor)
{
    if (valor == FIdCSC)
        return;
    const int numero = valor.trimmed().toInt(); // 0 when it is not a number
    // Six is a minimum width: "1" becomes "000001", and 1234567 keeps its seven digits.
    FIdCSC = QStringLiteral("%1").arg(numero, 6, 10, QLatin1Char('0'));
}

void TGeralConfNFe::SetCSC(const QString& valor)
{
    if (valor == FCSC)
        return;
    FCSC = valor.trimmed();
}

void TArquivosConfNFe::Assign(const TArquivosConf& de)
{
    TArquivosConf::Assign(de);
    const auto* a = dynamic_cast<const TArquivosConfNFe*>(&de);
    if (!a)
        return;
    EmissaoPathNFe = a->EmissaoPathNFe;
    SalvarEvento = a->SalvarEvento;
    SalvarApenasNFeProcessadas = a->SalvarApenasNFeProcessadas;
    NormatizarMunicipios = a->NormatizarMunicipios;
    PathNFe = a->PathNFe;
    PathInu = a->PathInu;
    PathEvento = a->PathEvento;
    PathArquivoMunicipios = a->PathArquivoMunicipios;
}

QString TArquivosConfNFe::GetPathNFe(const QDateTime& Data, const QString& CNPJ, const QString& IE, int Modelo)
{
    QString modelo;
    // Model 0 means not given and takes the owner's configured model. Any other number, or 0
    // without an owner, leaves the name empty.
    if (Modelo == 55)
        modelo = QStringLiteral("NFe");
    else if (Modelo == 65)
        modelo = QStringLiteral("NFCe");
    else if (Modelo == 0 && FPConfiguracoes.Owner())
        modelo = FPConfiguracoes.Owner()->GetNomeModeloDFe();
    return GetPath(PathNFe, modelo, CNPJ, IE, Data, modelo);
}

QString TArquivosConfNFe::GetPathInu(const QString& CNPJ, const QString& IE, const QString& AModelo)
{
    return GetPath(PathInu, QStringLiteral("Inu"), CNPJ, IE, {}, AModelo);
}

QString TArquivosConfNFe::GetPathEvento(TKvTipoEvento tipoEvento, const QString& CNPJ, const QString& IE,
                                        const QDateTime& Data)
{
    QString pasta = GetPath(PathEvento, QStringLiteral("Evento"), CNPJ, IE, Data);
    if (AdicionarLiteral) {
        pasta += QLatin1Char('/') + TipoEventoParaNome(tipoEvento);
        // The event's folder is added after GetPath has returned, so it has to be created here;
        // mkpath also creates missing parents and accepts a folder that already exists.
        QDir().mkpath(pasta);
    }
    return pasta;
}

TConfiguracoesNFe::TConfiguracoesNFe(TDonoConfiguracoes* AOwner) : TConfiguracoes(AOwner, QStringLiteral("NFe"))
{
    // Before anything reads Arquivos.IniServicos, whose first read names its file after it.
    WebServices().ResourceName = QStringLiteral("REViVEzUdoveviz");
}

std::unique_ptr<TGeralConf> TConfiguracoesNFe::CriarGeral()
{
    // Creating the NF-e type here is what lets the dynamic_cast in Assign succeed between two NF-e
    // configurations.
    return std::make_unique<TGeralConfNFe>(*this);
}

std::unique_ptr<TArquivosConf> TConfiguracoesNFe::CriarArquivos()
{
    return std::make_unique<TArquivosConfNFe>(*this);
}

} // namespace kalvo::nfe
