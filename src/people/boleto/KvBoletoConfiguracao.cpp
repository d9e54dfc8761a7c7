// The settings file of the boleto component: its properties as INI keys by section.

#include "base/IniFile.h"
#include "people/boleto/KvBoleto.h"
#include "people/boleto/KvBoletoFC.h"

#include <QFileInfo>

namespace kalvo {

namespace {

// Reads keys into existing properties. Each method first asks whether the key exists, so a partial
// file changes just what it names and the defaults or earlier values stay.
class TLeitor {
public:
    explicit TLeitor(const QString& arquivo) : ini_(arquivo) {}

    void Texto(const char* secao, const char* chave, QString& alvo) const
    {
        if (Tem(secao, chave))
            alvo = ini_.ReadString(QLatin1String(secao), QLatin1String(chave));
    }
    void Inteiro(const char* secao, const char* chave, int& alvo) const
    {
        // The current value is also handed over as the reader's default, so no second default has
        // to be kept in step with the property's own.
        if (Tem(secao, chave))
            alvo = ini_.ReadInteger(QLatin1String(secao), QLatin1String(chave), alvo);
    }
    void Logico(const char* secao, const char* chave, bool& alvo) const
    {
        if (Tem(secao, chave))
            alvo = ini_.ReadBool(QLatin1String(secao), QLatin1String(chave), alvo);
    }
    // By the value's name; a name the enumeration does not hold leaves the property.
    template <typename E>
    void Nome(const char* secao, const char* chave, E& alvo) const
    {
        // The enumeration type is deduced from the target, so the same call serves each enumerated
        // property, provided ValorDoNome knows the names of its values.
        if (!Tem(secao, chave))
            return;
        if (const auto v = ValorDoNome<E>(ini_.ReadString(QLatin1String(secao), QLatin1String(chave))))
            alvo = *v;
    }

private:
    bool Tem(const char* secao, const char* chave) const
    {
        return ini_.ValueExists(QLatin1String(secao), QLatin1String(chave));
    }
    TIniFile ini_;
};

} // namespace

// A path that is missing or is not a file returns quietly with the properties untouched. Reading
// adds to the current state rather than resetting it, so reading a second file overlays the first.
void TKvBoleto::LerConfiguracao(const QString& arquivo)
{
    if (!QFileInfo(arquivo).isFile())
        return;
    const TLeitor l(arquivo);

    TKvTipoCobranca tipo = Banco.TipoCobranca();
    l.Nome("Banco", "TipoCobranca", tipo);
    // The setter also changes the size of the nosso número, so it is called only for a real change
    // of bank; a file that names the current bank does not disturb a size already set.
    if (tipo != Banco.TipoCobranca())
        Banco.SetTipoCobranca(tipo);
    // Must come after the bank: an explicit size in the file then wins over the one the change of
    // bank brought.
    l.Inteiro("Banco", "TamanhoMaximoNossoNum", Banco.TamanhoMaximoNossoNum);
    l.Inteiro("Banco", "CasasDecimaisMoraJuros", Banco.CasasDecimaisMoraJuros);

    TKvCedente& c = Cedente;
    l.Texto("Cedente", "Nome", c.Nome);
    l.Texto("Cedente", "CNPJCPF", c.CNPJCPF);
    l.Nome("Cedente", "TipoInscricao", c.TipoInscricao);
    l.Texto("Cedente", "CodigoCedente", c.CodigoCedente);
    l.Texto("Cedente", "Convenio", c.Convenio);
    l.Texto("Cedente", "Modalidade", c.Modalidade);
    l.Texto("Cedente", "Agencia", c.Agencia);
    l.Texto("Cedente", "AgenciaDigito", c.AgenciaDigito);
    l.Texto("Cedente", "Conta", c.Conta);
    l.Texto("Cedente", "ContaDigito", c.ContaDigito);
    l.Texto("Cedente", "Logradouro", c.Logradouro);
    l.Texto("Cedente", "Complemento", c.Complemento);
    l.Texto("Cedente", "Bairro", c.Bairro);
    l.Texto("Cedente", "Cidade", c.Cidade);
    l.Texto("Cedente", "CEP", c.CEP);
    l.Texto("Cedente", "UF", c.UF);
    l.Texto("Cedente", "Telefone", c.Telefone);
    l.Nome("Cedente", "ResponEmissao", c.ResponEmissao);
    // This key holds a number, unlike the other enumerated keys, which hold names. It is read into
    // an int and checked against both ends of the enumeration before the cast, so a number out of
    // range leaves the key type as it was.
    int chave = int(c.PIX.TipoChave);
    l.Inteiro("Cedente", "PIX.TipoChave", chave);
    if (chave >= pix::tchNenhuma && chave <= pix::tchAleatoria)
        c.PIX.TipoChave = pix::TKvPIXTipoChave(chave);
    l.Texto("Cedente", "PIX.Chave", c.PIX.Chave);
    // Only what is not a secret: the client id, the secret, the key user and the PFX password
    // come from the billing configuration each time.
    l.Texto("CedenteWS", "Scope", c.CedenteWS.Scope);
    l.Logico("CedenteWS", "IndicadorPix", c.CedenteWS.IndicadorPix);

    l.Nome("Remessa", "LayoutRemessa", LayoutRemessa);
    l.Texto("Remessa", "DirArqRemessa", DirArqRemessa);
    l.Texto("Remessa", "DirArqRetorno", DirArqRetorno);

    // ArquivoCA has no key in this section, so it keeps the value the program gave it.
    TKvWebService& ws = Configuracoes.WebService;
    l.Nome("WebService", "Ambiente", ws.Ambiente);
    l.Nome("WebService", "Operacao", ws.Operacao);
    l.Texto("WebService", "VersaoDF", ws.VersaoDF);
    l.Texto("WebService", "ArquivoCRT", ws.ArquivoCRT);
    l.Texto("WebService", "ArquivoKEY", ws.ArquivoKEY);
    l.Texto("WebService", "ArquivoPFX", ws.ArquivoPFX);
    l.Nome("WebService", "LogNivel", ws.LogNivel);
    l.Texto("WebService", "PathGravarRegistro", ws.PathGravarRegistro);
    l.Texto("WebService", "NomeArquivoLog", ws.NomeArquivoLog);
    // In milliseconds: 30 in the file means 30 ms, not 30 seconds.
    l.Inteiro("WebService", "TimeOut", ws.TimeOut);

    // The print section needs a layout already attached. SetBoletoFC has to be called before this
    // method, or the section is skipped and the layout keeps its own values.
    if (TKvBoletoFC* fc = BoletoFC()) {
        l.Nome("Impressao", "LayOut", fc->LayOut);
        l.Texto("Impressao", "DirLogo", fc->DirLogo);
        l.Texto("Impressao", "SoftwareHouse", fc->SoftwareHouse);
        l.Texto("Impressao", "NomeArquivo", fc->NomeArquivo);
        l.Texto("Impressao", "Impressora", fc->Impressora);
        l.Logico("Impressao", "MostrarPreview", fc->MostrarPreview);
        l.Inteiro("Impressao", "NumCopias", fc->NumCopias);
    }
}

} // namespace kalvo
