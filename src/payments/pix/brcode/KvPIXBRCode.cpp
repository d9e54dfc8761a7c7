/*
 * Builds, reads and checks BR Code payloads. Setters write to the root list or to one of the four
 * template lists, and the two sides meet only at the ends: AsString writes the templates into the
 * root list and closes the text with ComputeCRC, while SetAsString parses the root first and then
 * each template from it. FTexto keeps the last text read or built; ValidateCRC judges that text,
 * so setter calls made since do not affect its verdict. The static and dynamic classes add their
 * required field, txid range and defaults through virtual functions.
 */
#include "payments/pix/brcode/KvPIXBRCode.h"

#include "base/Cp1252.h"
#include "payments/pix/api/EKvPixException.h"
#include "payments/pix/api/KvPIXDataHora.h"
#include "payments/pix/api/KvPIXUtil.h"

namespace kalvo::pix {

namespace {

enum : int {
    tagFormato = 0,
    tagMetodo = 1,
    tagCartoes = 14,
    tagPix = 26,
    tagOutras = 27,
    tagMCC = 52,
    tagMoeda = 53,
    tagValor = 54,
    tagPais = 58,
    tagNome = 59,
    tagCidade = 60,
    tagCEP = 61,
    tagAdicionais = 62,
    tagCRC = 63,
    tagReservados = 80,
};
// Sub-fields of the PIX template and of the additional data.
enum : int { subIdentificador = 0, subChave = 1, subInfo = 2, subPss = 3, subURL = 25, subTxId = 5, subLivre = 1 };

const QString SemTxId = QStringLiteral("***");

// The Latin-1 accent table from 192 on; 0 keeps the byte.
constexpr char kSemAcento[64] = {
    'A', 'A', 'A', 'A', 'A', 'A', 'A', 'C', 'E', 'E', 'E', 'E', 'I', 'I', 'I', 'I', // 192
    'D', 'N', 'O', 'O', 'O', 'O', 'O', 'x', '0', 'U', 'U', 'U', 'U', 'Y', 'b', 'B', // 208
    'a', 'a', 'a', 'a', 'a', 'a', 'a', 'c', 'e', 'e', 'e', 'e', 'i', 'i', 'i', 'i', // 224
    'o', 'n', 'o', 'o', 'o', 'o', 'o', '/', '0', 'u', 'u', 'u', 'u', 'y', 'b', 'y', // 240
};

} // namespace

QString SemAcentosBRCode(const QString& texto)
{
    // The accent table is indexed by byte value, so the text has to become single bytes first.
    QByteArray bytes = ParaCp1252(texto);
    for (char& ch : bytes) {
        const unsigned char b = static_cast<unsigned char>(ch);
        // Bytes 192 to 255 map to the table's 64 entries: "ç" is 231, entry 39, which holds 'c'.
        if (b >= 192)
            ch = kSemAcento[b - 192];
        // Read again after the mapping, so a replaced letter passes. Bytes 128 to 191, such as
        // curly quotes, become blanks. The result is pure ASCII, where characters and UTF-8 bytes
        // count the same.
        const unsigned char m = static_cast<unsigned char>(ch);
        if (!(m == 8 || m == 10 || m == 13 || (m >= 32 && m <= 126)))
            ch = ' ';
    }
    return QString::fromLatin1(bytes);
}

TKvCRCDoBRCode CRCDoBRCode(const QString& codigo)
{
    const qsizetype n = codigo.size();
    // The last eight characters must be "6304" and the four CRC digits; the size test keeps the
    // position from going negative.
    if (n < 8 || QStringView(codigo).mid(n - 8, 4) != QLatin1String("6304"))
        return TKvCRCDoBRCode::crcNenhum;
    // The body keeps its closing "6304", because the CRC covers the tag and length of its own
    // element.
    const QString corpo = codigo.left(n - 4), crc = codigo.right(4);
    if (CRC16DoBRCode(corpo) == crc)
        return TKvCRCDoBRCode::crcUTF8;
    // An ASCII body has the same bytes in both encodings, so a second calculation could not give
    // another result.
    bool ascii = true;
    for (const QChar c : corpo)
        ascii = ascii && c.unicode() < 128;
    if (ascii)
        return TKvCRCDoBRCode::crcNenhum;
    // Only a text CP1252 holds whole: a "?" put in for a missing letter proves nothing.
    const QByteArray cp1252 = ParaCp1252(corpo);
    if (DeCp1252(cp1252) == corpo && CRC16DosBytes(cp1252) == crc)
        return TKvCRCDoBRCode::crcCP1252;
    return TKvCRCDoBRCode::crcNenhum;
}

TKvBRCode::TKvBRCode()
{
    // During construction the virtual calls inside Clear reach only this class's AddDefaultValues.
    // That is why the derived constructors call Clear again.
    Clear();
}

TKvBRCode::~TKvBRCode() = default;

void TKvBRCode::ErroSuave(const QString& mensagem) const
{
    // With IgnoreErrors set this returns normally, so callers must be ready to go on with the
    // value they have just complained about.
    if (!IgnoreErrors)
        throw EKvPixException(mensagem);
}

void TKvBRCode::ConferirObrigatorio(bool falta, const char* campo) const
{
    if (falta)
        ErroSuave(QStringLiteral("Campo obrigatório, não informado: %1").arg(QLatin1String(campo)));
}

void TKvBRCode::Clear()
{
    // The defaults go in last, since the clearing above would erase them. IgnoreErrors is a
    // setting of the caller and survives.
    TKvEMVList::Clear();
    FTexto.clear();
    FLido = false;
    FCRCLido = TKvCRCDoBRCode::crcNenhum;
    MerchantAccountInformation.Clear();
    MerchantAccountOtherInformation.Clear();
    AdditionalDataField.Clear();
    UnreservedTemplates.Clear();
    AddDefaultValues();
}

void TKvBRCode::AddDefaultValues()
{
    SetValueID(tagFormato, QStringLiteral("01"));
    SetValueID(tagMCC, QStringLiteral("0000"));
    SetValueID(tagMoeda, QStringLiteral("986"));
    SetValueID(tagPais, QStringLiteral("BR"));
    // The placeholder makes the additional data non-empty, so a new code writes element 62 even
    // when no txid was set.
    AdditionalDataField.SetValueID(subTxId, SemTxId);
}

// The base class accepts any txid; the static and dynamic codes set their own limits.
void TKvBRCode::ValidateTxID(const QString&) {}

void TKvBRCode::Assign(const TKvBRCode& Source)
{
    if (&Source == this)
        return;
    // The base operator copies only the root elements. The templates and the state of the text
    // must follow, or ValidateCRC would judge the text this object held before.
    TKvEMVList::operator=(Source);
    IgnoreErrors = Source.IgnoreErrors;
    MerchantAccountInformation = Source.MerchantAccountInformation;
    MerchantAccountOtherInformation = Source.MerchantAccountOtherInformation;
    AdditionalDataField = Source.AdditionalDataField;
    UnreservedTemplates = Source.UnreservedTemplates;
    FTexto = Source.FTexto;
    FLido = Source.FLido;
    FCRCLido = Source.FCRCLido;
}

void TKvBRCode::EscreverTemplate(int tag, TKvEMVList& lista, const char* identificador)
{
    if (lista.IsEmpty()) {
        // An emptied template must also take its element out of the root list, where an earlier
        // read or AsString may have left the old text.
        SetValueID(tag, {});
        return;
    }
    // The identifier a read code carries is its issuer's (another arrangement, a recurrence):
    // ours fills only an empty one.
    if (identificador && lista.GetValueID(subIdentificador).isEmpty())
        lista.SetValueID(subIdentificador, QString::fromLatin1(identificador));
    // A template over 99 characters raises here even with IgnoreErrors. In template 26 our
    // identifier takes 18 characters with its tag and length, and a 36-character key takes 40,
    // which leaves 37 for the additional information after its own four.
    SetValueID(tag, lista.AsString());
}

QString TKvBRCode::AsString()
{
    ConferirObrigatorio(PayloadFormatIndicator() == 0, "PayloadFormatIndicator");
    // The text is tested and not the number, because the default "0000" is valid and reads as 0.
    ConferirObrigatorio(GetValueID(tagMCC).isEmpty(), "MerchantCategoryCode");
    ConferirObrigatorio(TransactionCurrency() == 0, "TransactionCurrency");
    // Blanks count as missing: the payload would carry no such element.
    ConferirObrigatorio(AparadoPIX(CountryCode()).isEmpty(), "CountryCode");
    ConferirObrigatorio(AparadoPIX(MerchantName()).isEmpty(), "MerchantName");
    ConferirObrigatorio(AparadoPIX(MerchantCity()).isEmpty(), "MerchantCity");
    EscreverTemplate(tagPix, MerchantAccountInformation, IdentificadorArranjoPIX);
    EscreverTemplate(tagOutras, MerchantAccountOtherInformation, IdentificadorReservadoBRCode);
    // The additional data has no identifier sub-field to fill.
    EscreverTemplate(tagAdicionais, AdditionalDataField, nullptr);
    EscreverTemplate(tagReservados, UnreservedTemplates, IdentificadorReservadoBRCode);
    return ComputeCRC();
}

void TKvBRCode::SetAsString(const QString& texto)
{
    // Clear also restores the defaults, so a root element the text lacks, such as the country,
    // reads as its default afterwards.
    Clear();
    // Kept as given, for ValidateCRC: even a read that fails below judges this text.
    FTexto = texto;
    FLido = true;
    LerElementos(texto);
    // The root list must be read first, as each template is the value of one of its elements. A
    // missing element gives an empty text, which empties the list; a code without element 62 thus
    // has an empty txid, not "***".
    MerchantAccountInformation.SetAsString(GetValueID(tagPix));
    MerchantAccountOtherInformation.SetAsString(GetValueID(tagOutras));
    AdditionalDataField.SetAsString(GetValueID(tagAdicionais));
    UnreservedTemplates.SetAsString(GetValueID(tagReservados));
}

QString TKvBRCode::ComputeCRC()
{
    // The old CRC must go first, or it would become part of the text being summed.
    SetValueID(tagCRC, {});
    // The CRC is appended by hand because it must close the code, while the list's tag order would
    // put 63 before 80.
    const QString texto = TextoDosElementos() + QStringLiteral("6304");
    const QString crc = CRC16DoBRCode(texto);
    SetValueID(tagCRC, crc);
    FTexto = texto + crc;
    FLido = false;
    return FTexto;
}

bool TKvBRCode::ValidateCRC()
{
    // Only an object that has neither read nor built a text gets one here. FLido tells it from one
    // that read an empty text, which has to fail.
    if (FTexto.isEmpty() && !FLido)
        ComputeCRC();
    // The CRC covers the text as it came, up to and with "6304", which must close it; the CRC
    // compared is the text's own, so a second check still judges that text.
    FCRCLido = CRCDoBRCode(FTexto);
    const bool igual = FCRCLido != TKvCRCDoBRCode::crcNenhum;
    // A match keeps the text's own digits, which may be the CP1252 ones; otherwise the UTF-8 CRC
    // of all but the last four characters is stored. The qMax matters for shorter texts, since
    // left with a negative count returns the whole text. This is done before the error, so the
    // element is set even when that raises.
    SetValueID(tagCRC, igual ? FTexto.right(4) : CRC16DoBRCode(FTexto.left(qMax<qsizetype>(0, FTexto.size() - 4))));
    if (!igual)
        ErroSuave(QStringLiteral("CRC inválido"));
    return igual;
}

int TKvBRCode::Numero(int tag) const
{
    bool ok = false;
    const int n = GetValueID(tag).toInt(&ok);
    // A missing element and one that is not a number both read as 0.
    return ok ? n : 0;
}

// Zero-padded to the width; more digits keep the leading ones.
void TKvBRCode::EscreverNumero(int tag, int valor, int largura)
{
    SetValueID(tag, QString::number(valor).rightJustified(largura, QLatin1Char('0'), true));
}

int TKvBRCode::PayloadFormatIndicator() const
{
    return Numero(tagFormato);
}
void TKvBRCode::SetPayloadFormatIndicator(int valor)
{
    EscreverNumero(tagFormato, valor, 2);
}
int TKvBRCode::PointOfInformationMethod() const
{
    return Numero(tagMetodo);
}
void TKvBRCode::SetPointOfInformationMethod(int valor)
{
    EscreverNumero(tagMetodo, valor, 2);
}
QString TKvBRCode::MerchantAccountInformationCards() const
{
    return GetValueID(tagCartoes);
}
void TKvBRCode::SetMerchantAccountInformationCards(const QString& valor)
{
    SetValueID(tagCartoes, valor.left(14));
}
int TKvBRCode::MerchantCategoryCode() const
{
    return Numero(tagMCC);
}

void TKvBRCode::SetMerchantCategoryCode(int valor)
{
    // 0 is let through because it stands for the default "0000". Others are padded to four digits:
    // 742 is stored as "0742".
    if (valor != 0 && (valor < 100 || valor > 9999))
        throw EKvPixException(QStringLiteral("MCC fora da Faixa, 0100-9999"));
    EscreverNumero(tagMCC, valor, 4);
}

int TKvBRCode::TransactionCurrency() const
{
    return Numero(tagMoeda);
}
void TKvBRCode::SetTransactionCurrency(int valor)
{
    EscreverNumero(tagMoeda, valor, 3);
}
Currency TKvBRCode::TransactionAmount() const
{
    return TextoParaValorPIX(GetValueID(tagValor));
}

void TKvBRCode::SetTransactionAmount(Currency valor)
{
    SetValueID(tagValor, valor > Currency() ? ValorPixComoTexto(valor) : QString());
}

QString TKvBRCode::CountryCode() const
{
    return GetValueID(tagPais);
}

void TKvBRCode::SetCountryCode(const QString& valor)
{
    // An empty text is stored as two blanks, which AsString trims and reports as missing.
    SetValueID(tagPais, valor.leftJustified(2, QLatin1Char(' '), true).toUpper());
}

QString TKvBRCode::MerchantName() const
{
    return GetValueID(tagNome);
}

void TKvBRCode::SetMerchantName(const QString& valor)
{
    // The cut counts the characters of the trimmed name. A blank that the conversion leaves at
    // either end is dropped when the payload is written.
    SetValueID(tagNome, SemAcentosBRCode(AparadoPIX(valor).left(25)));
}

QString TKvBRCode::MerchantCity() const
{
    return GetValueID(tagCidade);
}

void TKvBRCode::SetMerchantCity(const QString& valor)
{
    SetValueID(tagCidade, SemAcentosBRCode(AparadoPIX(valor).left(15)));
}

QString TKvBRCode::PostalCode() const
{
    return GetValueID(tagCEP);
}

void TKvBRCode::SetPostalCode(const QString& valor)
{
    QString digitos;
    for (QChar c : valor)
        if (EhDigito(c))
            digitos += c;
    // "12345-678" is stored as "12345678"; a text without digits removes the element.
    SetValueID(tagCEP, digitos);
}

QString TKvBRCode::TxId() const
{
    return AdditionalDataField.GetValueID(subTxId);
}

void TKvBRCode::SetTxId(const QString& valor)
{
    const QString txid = AparadoPIX(valor);
    // The placeholder has to skip ValidateTxID, whose overrides accept only letters and digits.
    if (txid.isEmpty() || txid == SemTxId) {
        AdditionalDataField.SetValueID(subTxId, SemTxId);
        return;
    }
    ValidateTxID(txid);
    AdditionalDataField.SetValueID(subTxId, txid);
}

QString TKvBRCode::ArbitraryInformation() const
{
    return UnreservedTemplates.GetValueID(subLivre);
}

void TKvBRCode::SetArbitraryInformation(const QString& valor)
{
    UnreservedTemplates.SetValueID(subLivre, AparadoPIX(valor));
}

QString TKvBRCode::CRC16() const
{
    return GetValueID(tagCRC);
}

void TKvBRCode::SetCRC16(const QString& valor)
{
    // Changes the element alone, not FTexto: ValidateCRC does not look at this value and replaces
    // it, as AsString does.
    SetValueID(tagCRC, valor.rightJustified(4, QLatin1Char('0'), true));
}

QString TKvBRCode::PixKey() const
{
    return MerchantAccountInformation.GetValueID(subChave);
}

void TKvBRCode::SetPixKey(const QString& valor)
{
    if (TipoDaChavePix(valor) == tchNenhuma)
        ErroSuave(QStringLiteral("Chave Inválida: %1").arg(valor));
    // Reached with a bad key only under IgnoreErrors. The check trims its own copy, so the
    // trimming is repeated for the stored value.
    MerchantAccountInformation.SetValueID(subChave, AparadoPIX(valor));
}

TKvPIXTipoChave TKvBRCode::PixKeyType() const
{
    // Worked out from the stored key at each call, so it also holds for a code that was read.
    return TipoDaChavePix(PixKey());
}
QString TKvBRCode::AdditionalInfo() const
{
    return MerchantAccountInformation.GetValueID(subInfo);
}

void TKvBRCode::SetAdditionalInfo(const QString& valor)
{
    MerchantAccountInformation.SetValueID(subInfo, AparadoPIX(valor));
}

int TKvBRCode::pss() const
{
    bool ok = false;
    const int n = MerchantAccountInformation.GetValueID(subPss).toInt(&ok);
    return ok ? n : 0;
}

void TKvBRCode::Setpss(int valor)
{
    if (valor <= 0) {
        MerchantAccountInformation.SetValueID(subPss, {});
        return;
    }
    const QString msg = ConferirISPB(valor);
    if (!msg.isEmpty())
        ErroSuave(msg);
    // The code is kept at eight digits: 1234 becomes "00001234".
    MerchantAccountInformation.SetValueID(subPss, QString::number(valor).rightJustified(8, QLatin1Char('0'), true));
}

QString TKvBRCode::URL() const
{
    return MerchantAccountInformation.GetValueID(subURL);
}

void TKvBRCode::SetURL(const QString& valor)
{
    QString url = AparadoPIX(valor);
    if (url.startsWith(QLatin1String("https://")))
        url.remove(0, 8);
    MerchantAccountInformation.SetValueID(subURL, url);
}

TKvPIXQRCodeEstatico::TKvPIXQRCodeEstatico()
{
    Clear();
}

QString TKvPIXQRCodeEstatico::AsString()
{
    // The key is checked before the common fields, so it is the first one reported when several
    // are missing.
    ConferirObrigatorio(PixKey().isEmpty(), "PixKey");
    return TKvBRCode::AsString();
}

void TKvPIXQRCodeEstatico::ValidateTxID(const QString& aTxID)
{
    // A minimum of 0 makes the txid optional here.
    const QString msg = ConferirTxId(aTxID, 25, 0);
    if (!msg.isEmpty())
        ErroSuave(msg);
}

TKvPIXQRCodeDinamico::TKvPIXQRCodeDinamico()
{
    // By now the object is a dynamic code, so this second Clear reaches the AddDefaultValues below
    // and stores element 01.
    Clear();
}

QString TKvPIXQRCodeDinamico::AsString()
{
    ConferirObrigatorio(URL().isEmpty(), "URL");
    return TKvBRCode::AsString();
}

void TKvPIXQRCodeDinamico::AddDefaultValues()
{
    TKvBRCode::AddDefaultValues();
    // SetAsString starts from these defaults too, so a text without element 01 reads as 12 in this
    // class.
    SetValueID(tagMetodo, QStringLiteral("12"));
}

void TKvPIXQRCodeDinamico::ValidateTxID(const QString& aTxID)
{
    // The maximum comes before the minimum in this call: 26 to 35 characters.
    const QString msg = ConferirTxId(aTxID, 35, 26);
    if (!msg.isEmpty())
        ErroSuave(msg);
}

} // namespace kalvo::pix
