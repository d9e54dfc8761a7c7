#include "dfe/xml/KvXmlWriter.h"

#include "base/TextoBR.h"
#include "dfe/codes/KvValidador.h"
#include "dfe/xml/KvXmlBase.h"
#include "dfe/xml/KvXmlDocument.h"

namespace kalvo {

namespace {

const QString NenhumValor = QStringLiteral("Nenhum valor informado");
const QString ConteudoInvalido = QStringLiteral("Conteúdo inválido");

// Kinds this writer has no text for: written empty, and never counted as empty.
bool SemTextoAqui(TKvTipoCampo tipo)
{
    switch (tipo) {
    case TKvTipoCampo::tcDe1:
    case TKvTipoCampo::tcDatHorCFe:
    case TKvTipoCampo::tcDatUSA:
    case TKvTipoCampo::tcBoolStr:
    case TKvTipoCampo::tcDatBol: return true;
    default: return false;
    }
}

QString LetrasEDigitos(const QString& texto)
{
    QString r;
    for (QChar c : texto.trimmed())
        if (c.isLetterOrNumber() && c.unicode() < 128)
            r += c.toUpper();
    return r;
}

} // namespace

TKvXmlWriter::TKvXmlWriter()
    : FDocument(std::make_unique<TKvXmlDocument>())
{
    FDocument->SetSaveOptions(xsoNoDecl | xsoNoEmpty);
}

TKvXmlWriter::~TKvXmlWriter() = default;

TKvXmlWriterOptions& TKvXmlWriter::Opcoes()
{
    if (!FOpcoes)
        FOpcoes = CriarOpcoes();
    return *FOpcoes;
}

TKvXmlNode* TKvXmlWriter::CriarElemento(const QString& nome, const QString& ns, const QString& prefixo)
{
    const QString nomeFinal = PrefixoPadrao.isEmpty() ? nome : PrefixoPadrao + QLatin1Char(':') + nome;
    return FDocument->CreateElement(nomeFinal, ns, prefixo);
}

void TKvXmlWriter::RegistrarAlerta(const QString& ID, const QString& TAG, const QString& descricao, const QString& alerta)
{
    if (alerta.trimmed().isEmpty())
        return;
    FListaDeAlertas << MontarAlerta(Opcoes().FormatoAlerta, {{"%TAG%", TAG}, {"%ID%", ID}, {"%MSG%", alerta},
                                                             {"%DESCRICAO%", descricao.trimmed()}});
}

TKvXmlNode* TKvXmlWriter::AdicionarCampo(TKvTipoCampo tipo, const QString& ID, const QString& TAG, int min, int max,
                                         int ocorrencias, const TKvValor& valor, const QString& descricao,
                                         bool processarTexto, const QString& atributo)
{
    return Campo(tipo, ID, TAG, min, max, ocorrencias, valor, descricao, processarTexto, atributo, false);
}

TKvXmlNode* TKvXmlWriter::AdicionarCampoCDATA(const QString& ID, const QString& TAG, int min, int max,
                                              int ocorrencias, const QString& texto, const QString& descricao)
{
    return Campo(TKvTipoCampo::tcStrOrig, ID, TAG, min, max, ocorrencias, texto, descricao, false, {}, true);
}

TKvXmlNode* TKvXmlWriter::Campo(TKvTipoCampo tipo, const QString& ID, const QString& TAG, int min, int max,
                                int ocorrencias, const TKvValor& valor, const QString& descricao,
                                bool processarTexto, const QString& atributo, bool cdata)
{
    if (ocorrencias < 0)
        return nullptr;
    TKvXmlWriterOptions& op = Opcoes();
    const QString id = ID.trimmed();
    const QString tag = TAG.trimmed();
    const QString atr = atributo.trimmed();
    // The decimal point counts in the sizes.
    if (CasasDoTipo(tipo) >= 0 && !op.SuprimirDecimais) {
        ++min;
        ++max;
    }
    TKvTextoCampo campo;
    if (!SemTextoAqui(tipo))
        campo = TextoDoCampo(tipo, valor, min, ocorrencias, op.DecimalChar, op.SuprimirDecimais);
    const QString& texto = campo.texto;
    if (tipo == TKvTipoCampo::tcEsp && !TemSoDigitos(texto))
        RegistrarAlerta(id, tag, descricao, ConteudoInvalido);

    QString alerta;
    if (ocorrencias == 1 && campo.vazio && min > 0)
        alerta = NenhumValor;
    else if (texto.size() >= 2 && texto.size() < min)
        alerta = QStringLiteral("Tamanho menor que o mínimo permitido");
    if (texto.size() > max)
        alerta = QStringLiteral("Tamanho maior que o máximo permitido");
    if (!alerta.isEmpty() && alerta != NenhumValor && !campo.vazio)
        alerta += QStringLiteral(" [") + valor.Texto() + QLatin1Char(']');
    RegistrarAlerta(id, tag, descricao, alerta);

    if (op.SomenteValidar || (ocorrencias == 0 && campo.vazio))
        return nullptr;
    TKvXmlNode* no = CriarElemento(tag);
    if (campo.vazio)
        return no;
    const QString conteudo = processarTexto
        ? ProcessarConteudoXml(op.RetirarEspacos, texto, op.RetirarAcentos, true, op.QuebraLinha)
        : texto;
    if (cdata)
        no->AppendChild(FDocument->CreateCDATA(conteudo));
    else
        no->SetContent(conteudo);
    if (!atr.isEmpty()) {
        const int igual = atr.indexOf(QLatin1Char('='));
        const QString nome = (igual < 0 ? atr : atr.left(igual)).trimmed();
        if (!nome.isEmpty())
            no->SetAttribute(nome, igual < 0 ? QString() : atr.mid(igual + 1).trimmed());
    }
    return no;
}

TKvXmlNode* TKvXmlWriter::GerarCampoCNPJCPF(const QString& IDCNPJ, const QString& IDCPF, const QString& CNPJCPF,
                                            bool obrigatorio, bool preencherZeros)
{
    const TKvCampoCNPJCPF campo = PrepararCNPJCPF(LetrasEDigitos(CNPJCPF), obrigatorio, preencherZeros);
    const QString& id = campo.ehCNPJ ? IDCNPJ : IDCPF;
    const QString tag = campo.ehCNPJ ? QStringLiteral("CNPJ") : QStringLiteral("CPF");
    TKvXmlNode* no = AdicionarCampo(TKvTipoCampo::tcStr, id, tag, 0, campo.ehCNPJ ? 14 : 11, obrigatorio ? 1 : 0,
                                    campo.numero);
    if (campo.digitosInvalidos)
        RegistrarAlerta(id, tag, tag, ConteudoInvalido);
    if (campo.tamanhoInvalido)
        RegistrarAlerta(IDCNPJ + QLatin1Char('-') + IDCPF, QStringLiteral("CNPJ-CPF"), QStringLiteral("CNPJ/CPF"),
                        ConteudoInvalido);
    return no;
}

TKvXmlNode* TKvXmlWriter::GerarCampoCNPJ(const QString& ID, const QString& CNPJ, int cPais, bool obrigatorio)
{
    if (cPais != 1058)
        return AdicionarCampo(TKvTipoCampo::tcStr, ID, QStringLiteral("CNPJ"), 0, 0, 1, QString());
    const QString numero = LetrasEDigitos(CNPJ);
    TKvXmlNode* no = AdicionarCampo(TKvTipoCampo::tcStr, ID, QStringLiteral("CNPJ"), 14, 14, obrigatorio ? 1 : 0,
                                    numero, QStringLiteral("CNPJ(MF)"));
    if (!numero.isEmpty() && !TKvValidador::ValidarCNPJ(numero).isEmpty())
        RegistrarAlerta(ID, QStringLiteral("CNPJ"), QStringLiteral("CNPJ(MF)"), ConteudoInvalido);
    return no;
}

TKvXmlNode* TKvXmlWriter::GerarAssinatura(const TSignature& assinatura)
{
    const auto algoritmo = [](TKvXmlNode* pai, const char* nome, const char* uri) {
        pai->AddChild(QString::fromLatin1(nome))->SetAttribute(QStringLiteral("Algorithm"), QString::fromLatin1(uri));
    };
    TKvXmlNode* signature = FDocument->CreateElement(QStringLiteral("Signature"), QString::fromLatin1(xmldsig::Namespace));
    TKvXmlNode* signedInfo = signature->AddChild(QStringLiteral("SignedInfo"));
    algoritmo(signedInfo, "CanonicalizationMethod", xmldsig::C14N);
    algoritmo(signedInfo, "SignatureMethod", xmldsig::RsaSha1);
    TKvXmlNode* referencia = signedInfo->AddChild(QStringLiteral("Reference"));
    referencia->SetAttribute(QStringLiteral("URI"), assinatura.URI);
    TKvXmlNode* transformacoes = referencia->AddChild(QStringLiteral("Transforms"));
    algoritmo(transformacoes, "Transform", xmldsig::Envelopada);
    algoritmo(transformacoes, "Transform", xmldsig::C14N);
    algoritmo(referencia, "DigestMethod", xmldsig::Sha1);
    referencia->AddChild(QStringLiteral("DigestValue"))->SetContent(assinatura.DigestValue);
    signature->AddChild(QStringLiteral("SignatureValue"))->SetContent(assinatura.SignatureValue);
    signature->AddChild(QStringLiteral("KeyInfo"))
        ->AddChild(QStringLiteral("X509Data"))
        ->AddChild(QStringLiteral("X509Certificate"))
        ->SetContent(assinatura.X509Certificate);
    return signature;
}

} // namespace kalvo
