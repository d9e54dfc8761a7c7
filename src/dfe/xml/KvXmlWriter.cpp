/*
 * Turns typed values into unattached XML elements and records problems with the values as alert
 * lines. The CNPJ and CPF methods prepare their number and go through AdicionarCampo, which like
 * the CDATA variant ends in Campo; there the value becomes text, is checked, and gets an element
 * from CriarElemento. The options steer these steps, and the caller attaches what it gets back,
 * which may be null.
 */
#include "dfe/xml/KvXmlWriter.h"

#include "base/TextoBR.h"
#include "dfe/codes/KvValidador.h"
#include "dfe/xml/KvXmlBase.h"
#include "dfe/xml/KvXmlDocument.h"

#include <QVarLengthArray>

#include <type_traits>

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

// "12.abc-9" becomes "12ABC9"; accented letters are dropped, as only ASCII counts.
QString LetrasEDigitos(const QString& texto)
{
    QString r;
    for (QChar c : texto.trimmed())
        if (c.isLetterOrNumber() && c.unicode() < 128)
            r += c.toUpper();
    return r;
}

bool EspacoAscii(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The name without the blanks QString::trimmed drops; `guarda` holds a converted copy when the
// ends are not plain ASCII.
QAnyStringView Aparado(QAnyStringView nome, QString& guarda)
{
    return nome.visit([&guarda](auto v) -> QAnyStringView {
        if constexpr (std::is_same_v<decltype(v), QUtf8StringView>) {
            const char* p = reinterpret_cast<const char*>(v.data());
            qsizetype ini = 0, fim = v.size();
            while (ini < fim && EspacoAscii(p[ini]))
                ++ini;
            while (fim > ini && EspacoAscii(p[fim - 1]))
                --fim;
            // A view into the caller's text is enough when both ends are ASCII. A byte from 0x80
            // up may belong to a non-ASCII blank, so that name is converted and trimmed by Qt. The
            // test for an empty range comes first, because such a range has no end bytes to read.
            if (ini == fim || (static_cast<unsigned char>(p[ini]) < 0x80 && static_cast<unsigned char>(p[fim - 1]) < 0x80))
                return QUtf8StringView(p + ini, fim - ini);
            guarda = QAnyStringView(v).toString().trimmed();
            return guarda;
        } else {
            return v.trimmed();
        }
    });
}

// The UTF-8 bytes of a name, appended.
void AcrescentarUtf8(QVarLengthArray<char, 64>& b, QAnyStringView nome)
{
    nome.visit([&b, nome](auto v) {
        if constexpr (std::is_same_v<decltype(v), QUtf8StringView>) {
            b.append(reinterpret_cast<const char*>(v.data()), v.size());
        } else {
            const qsizetype inicio = b.size();
            for (const auto c : v) {
                const char16_t u = QChar(c).unicode();
                if (u >= 0x80) {
                    const QByteArray u = nome.toString().toUtf8();
                    // Drops only what this call added and keeps the prefix before it: for "nação"
                    // the "na" already copied goes, and the whole name follows as 7 bytes.
                    b.resize(inicio);
                    b.append(u.constData(), u.size());
                    return;
                }
                b.append(char(u));
            }
        }
    });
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
    // CriarOpcoes is pure virtual and cannot be called from this class's constructor, so the
    // options wait for the first use.
    if (!FOpcoes)
        FOpcoes = CriarOpcoes();
    return *FOpcoes;
}

TKvXmlNode* TKvXmlWriter::CriarElemento(QAnyStringView nome, const QString& ns, const QString& prefixo)
{
    // With a namespace the name goes as a QString; without one it is built as UTF-8 in a small
    // local buffer. Either way a PrefixoPadrao of "ds" turns "Signature" into "ds:Signature".
    if (!ns.trimmed().isEmpty()) {
        const QString nomeFinal = PrefixoPadrao.isEmpty() ? nome.toString()
                                                          : PrefixoPadrao + QLatin1Char(':') + nome.toString();
        return FDocument->CreateElement(nomeFinal, ns, prefixo);
    }
    QVarLengthArray<char, 64> nomeFinal;
    if (!PrefixoPadrao.isEmpty()) {
        AcrescentarUtf8(nomeFinal, PrefixoPadrao);
        nomeFinal.append(':');
    }
    AcrescentarUtf8(nomeFinal, nome);
    return FDocument->CreateElementUtf8(nomeFinal.data(), nomeFinal.size());
}

void TKvXmlWriter::RegistrarAlerta(const QString& ID, const QString& TAG, const QString& descricao, const QString& alerta)
{
    if (alerta.trimmed().isEmpty())
        return;
    FListaDeAlertas << MontarAlerta(Opcoes().FormatoAlerta, {{"%TAG%", TAG}, {"%ID%", ID}, {"%MSG%", alerta},
                                                             {"%DESCRICAO%", descricao.trimmed()}});
}

TKvXmlNode* TKvXmlWriter::AdicionarCampo(TKvTipoCampo tipo, QAnyStringView ID, QAnyStringView TAG, int min, int max,
                                         int ocorrencias, const TKvValor& valor, QAnyStringView descricao,
                                         bool processarTexto, const QString& atributo)
{
    return Campo(tipo, ID, TAG, min, max, ocorrencias, valor, descricao, processarTexto, atributo, false);
}

TKvXmlNode* TKvXmlWriter::AdicionarCampoCDATA(QAnyStringView ID, QAnyStringView TAG, int min, int max,
                                              int ocorrencias, const QString& texto, QAnyStringView descricao)
{
    return Campo(TKvTipoCampo::tcStrOrig, ID, TAG, min, max, ocorrencias, texto, descricao, false, {}, true);
}

// The order matters: the sizes are adjusted before the value is turned into text, and the alerts
// are recorded before the return for SomenteValidar, so a run that creates no nodes still reports
// them.
TKvXmlNode* TKvXmlWriter::Campo(TKvTipoCampo tipo, QAnyStringView ID, QAnyStringView TAG, int min, int max,
                                int ocorrencias, const TKvValor& valor, QAnyStringView descricao,
                                bool processarTexto, const QString& atributo, bool cdata)
{
    if (ocorrencias < 0)
        return nullptr;
    TKvXmlWriterOptions& op = Opcoes();
    QString guardaTag;
    const QAnyStringView tag = Aparado(TAG, guardaTag);
    const auto alertar = [&](const QString& alerta) {
        if (!alerta.trimmed().isEmpty())
            RegistrarAlerta(ID.toString().trimmed(), tag.toString(), descricao.toString(), alerta);
    };
    const QString atr = atributo.trimmed();
    // The decimal point counts in the sizes.
    if (CasasDoTipo(tipo) >= 0 && !op.SuprimirDecimais) {
        // A field declared as 3 to 15 is checked as 4 to 16, and TextoDoCampo gets the raised
        // minimum.
        ++min;
        ++max;
    }
    TKvTextoCampo campo;
    if (!SemTextoAqui(tipo))
        campo = TextoDoCampo(tipo, valor, min, ocorrencias, op.DecimalChar, op.SuprimirDecimais);
    const QString& texto = campo.texto;
    if (tipo == TKvTipoCampo::tcEsp && !TemSoDigitos(texto))
        alertar(ConteudoInvalido);

    // At most one of these alerts remains, and too long replaces the others. A single character is
    // not reported as too short, and an empty required field is reported only when min is above 0.
    QString alerta;
    if (ocorrencias == 1 && campo.vazio && min > 0)
        alerta = NenhumValor;
    else if (texto.size() >= 2 && texto.size() < min)
        alerta = QStringLiteral("Tamanho menor que o mínimo permitido");
    if (texto.size() > max)
        alerta = QStringLiteral("Tamanho maior que o máximo permitido");
    // Shows the value at fault: "123456" with a maximum of 5 ends in "[123456]".
    if (!alerta.isEmpty() && alerta != NenhumValor && !campo.vazio)
        alerta += QStringLiteral(" [") + valor.Texto() + QLatin1Char(']');
    alertar(alerta);

    if (op.SomenteValidar || (ocorrencias == 0 && campo.vazio))
        return nullptr;
    TKvXmlNode* no = CriarElemento(tag);
    // An empty required field stays as an empty element and gets no attribute.
    if (campo.vazio)
        return no;
    // The size checks above used the text before this treatment. Nothing is escaped here, because
    // SetContent takes the text literally.
    const QString conteudo = processarTexto
        ? ProcessarConteudoXml(op.RetirarEspacos, texto, op.RetirarAcentos, true, op.QuebraLinha)
        : texto;
    if (cdata)
        no->AppendChild(FDocument->CreateCDATA(conteudo));
    else
        no->SetContent(conteudo);
    // Splits at the first "=", so the value may hold more of them: "versao = 4.00" gives versao
    // and 4.00. Without "=" the attribute is empty, and a blank name is skipped because
    // SetAttribute would throw.
    if (!atr.isEmpty()) {
        const int igual = atr.indexOf(QLatin1Char('='));
        const QString nome = (igual < 0 ? atr : atr.left(igual)).trimmed();
        if (!nome.isEmpty())
            no->SetAttribute(nome, igual < 0 ? QString() : atr.mid(igual + 1).trimmed());
    }
    return no;
}

// PrepararCNPJCPF decides between the two kinds. The minimum is 0, so Campo reports no short or
// missing number; the flags in the prepared result do that afterwards, and an alert does not hold
// the element back.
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
    // Occurrence 1 with both sizes 0 yields an empty element and no alert.
    if (cPais != 1058)
        return AdicionarCampo(TKvTipoCampo::tcStr, ID, QStringLiteral("CNPJ"), 0, 0, 1, QString());
    const QString numero = LetrasEDigitos(CNPJ);
    TKvXmlNode* no = AdicionarCampo(TKvTipoCampo::tcStr, ID, QStringLiteral("CNPJ"), 14, 14, obrigatorio ? 1 : 0,
                                    numero, QStringLiteral("CNPJ(MF)"));
    // ValidarCNPJ returns a message, so an empty result means the number passed.
    if (!numero.isEmpty() && !TKvValidador::ValidarCNPJ(numero).isEmpty())
        RegistrarAlerta(ID, QStringLiteral("CNPJ"), QStringLiteral("CNPJ(MF)"), ConteudoInvalido);
    return no;
}

// Only lays out the element; the digest, signature value and certificate are taken from
// assinatura, which must already hold them. The children follow the order the XML Signature schema
// fixes. The root is created directly on the document, so PrefixoPadrao is not applied to it.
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
    // Transforms apply in order: the signature is first taken out of the signed content, then the
    // rest is canonicalized.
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
