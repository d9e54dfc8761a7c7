/*
 * Builds access keys from their fields and takes them apart again by fixed positions. Building
 * pads each field with zeros, joins 43 characters and appends the modulo-11 digit, which
 * validation computes again and compares. The readers strip the prefix first and then cut by
 * position, so a short or unreadable key gives 0 or a short text instead of an exception. The
 * model, at positions 21-22, decides where some of the later fields lie.
 */
#include "dfe/codes/KvDFeChaveAcesso.h"

#include "dfe/codes/KvDFeAleatorio.h"
#include "dfe/codes/KvDFeException.h"
#include "dfe/codes/KvDFeUtil.h"
#include "dfe/codes/KvDFeValidacoes.h"
#include "dfe/codes/KvValidador.h"

namespace kalvo {

namespace {

// Pads but never cuts: 7 in width 3 gives "007", while 1234 gives "1234" and would shift every
// later field. Callers must pass values that fit.
QString Zeros(qint64 valor, int largura)
{
    return QString::number(valor).rightJustified(largura, QLatin1Char('0'));
}

// The number at 1-based position `pos` with `tamanho` characters; 0 when unreadable.
int NumeroEm(const QString& chave, int pos, int tamanho)
{
    bool ok = false;
    const int v = chave.mid(pos - 1, tamanho).toInt(&ok);
    return ok ? v : 0;
}

bool EmFaixa(int v, int de, int ate) { return v >= de && v <= ate; }

} // namespace

QString MontarChaveAcessoDFe(int AcUF, const QDateTime& ADataEmissao, const QString& ACNPJ, int ASerie,
                             int ANumero, int ATipoEmissao, int ACodigo, int AModelo, int ACodigoSiteAutorizador)
{
    const bool comSite = ACodigoSiteAutorizador != -1;
    // With a site digit the code has one digit less, so a drawn code must fit seven.
    const int digitosCodigo = comSite ? 7 : 8;
    int codigo = ACodigo == -1 ? 0 : ACodigo;
    if (codigo == 0)
        codigo = GerarCodigoNumericoDFe(ANumero, digitosCodigo);
    else if (codigo < -1)
        codigo = 0;

    // The widths add up to 2+4+14+2+3+9+1 = 35 characters; the eight added next make the 43 that
    // the check digit covers. A CPF gets three leading zeros to fill the 14.
    QString chave = Zeros(AcUF, 2) + ADataEmissao.toString(QStringLiteral("yyMM"))
        + ApenasLetrasEDigitos(ACNPJ, true).rightJustified(14, QLatin1Char('0')) + Zeros(AModelo, 2)
        + Zeros(ASerie, 3) + Zeros(ANumero, 9) + Zeros(ATipoEmissao, 1);
    chave += comSite ? Zeros(ACodigoSiteAutorizador, 1) + Zeros(codigo, 7) : Zeros(codigo, 8);
    return chave + QString::number(TKvValidador::Modulo11(chave));
}

bool CodigoNumericoPermitido(int ACodigo, int ANumeroDocumento, int ADigitos)
{
    if (ACodigo == ANumeroDocumento)
        return false;
    if (ADigitos != 7 && ADigitos != 8)
        return true;
    const QString texto = Zeros(ACodigo, ADigitos);
    // Zeros does not cut, so a code with too many digits comes out longer than ADigitos and cannot
    // match a forbidden form.
    if (texto.size() != ADigitos)
        return true;
    bool repetido = true;
    bool sequencia = true;
    for (int i = 1; i < ADigitos; ++i) {
        const int anterior = texto[i - 1].unicode() - '0';
        const int atual = texto[i].unicode() - '0';
        repetido = repetido && atual == anterior;
        // The remainder lets the run wrap from 9 to 0, so 78901234 counts as a sequence and is
        // refused.
        sequencia = sequencia && atual == (anterior + 1) % 10;
    }
    return !repetido && !sequencia;
}

int GerarCodigoNumericoDFe(int ANumeroDocumento, int ADigitos)
{
    // Nine digits is the most that surely fits an int: 999999999 is below 2147483647, while ten
    // nines are not.
    if (ADigitos < 1 || ADigitos > 9)
        throw EKvDFeException(QStringLiteral("Código numérico de %1 dígitos não é possível").arg(ADigitos));
    std::uint64_t noves = 0;
    for (int i = 0; i < ADigitos; ++i)
        noves = noves * 10 + 9;
    for (;;) {
        // For 8 digits the draw goes from 0 to 99999998. Even with one digit at least eight of the
        // nine candidates are allowed, so the loop can end.
        const int codigo = int(SortearInteiro(noves - 1));
        if (CodigoNumericoPermitido(codigo, ANumeroDocumento, ADigitos))
            return codigo;
    }
}

QString RemoverPrefixoChaveAcesso(const QString& AChave)
{
    // Two digits in a row are required, so a lone digit inside the prefix does not start the key.
    // The limit of 128 is needed because isDigit also accepts the digits of other scripts.
    // Applying this to its own result changes nothing, so the nested calls below are harmless.
    for (qsizetype i = 0; i + 1 < AChave.size(); ++i)
        if (AChave[i].isDigit() && AChave[i + 1].isDigit() && AChave[i].unicode() < 128 && AChave[i + 1].unicode() < 128)
            return AChave.mid(i);
    return {};
}

bool CalcularDigitoChaveAcesso(const QString& AChave43, int& ADigito)
{
    if (AChave43.size() != 43)
        return false;
    ADigito = TKvValidador::Modulo11(AChave43);
    return true;
}

bool ValidarChaveAcessoDFe(const QString& AChave)
{
    const QString chave = RemoverPrefixoChaveAcesso(AChave).toUpper();
    int digito = 0;
    if (chave.size() != 44 || !CalcularDigitoChaveAcesso(chave.left(43), digito))
        return false;
    if (chave[43] != QChar(u'0' + digito))
        return false;
    if (!ValidarCodigoUF(NumeroEm(chave, 1, 2)) || !ValidarAnoMes(chave.mid(2, 4)))
        return false;
    // The length tells the two kinds apart, 11 for a CPF and 14 for a CNPJ; the check for 44
    // characters above ensures that neither is cut short.
    const QString emitente = ExtrairCNPJCPFChaveAcesso(chave);
    return emitente.size() == 11 ? CPFValido(emitente) : CNPJValido(emitente);
}

QString FormatarChaveAcessoDFe(const QString& AChave)
{
    const QString chave = RemoverPrefixoChaveAcesso(AChave);
    QString r;
    for (qsizetype i = 0; i < chave.size(); i += 4)
        r += chave.mid(i, 4) + QLatin1Char(' ');
    return r.trimmed();
}

int ExtrairCodigoUFChaveAcesso(const QString& AChave)
{
    return NumeroEm(RemoverPrefixoChaveAcesso(AChave), 1, 2);
}

QString ExtrairModeloChaveAcesso(const QString& AChave)
{
    return RemoverPrefixoChaveAcesso(AChave).mid(20, 2);
}

int ExtrairSerieChaveAcesso(const QString& AChave)
{
    const QString chave = RemoverPrefixoChaveAcesso(AChave);
    return NumeroEm(chave, 23, ExtrairModeloChaveAcesso(chave) == QLatin1String("59") ? 9 : 3);
}

int ExtrairTipoEmissaoChaveAcesso(const QString& AChave)
{
    const QString chave = RemoverPrefixoChaveAcesso(AChave);
    return ExtrairModeloChaveAcesso(chave) == QLatin1String("59") ? 0 : NumeroEm(chave, 35, 1);
}

int ExtrairCodigoNumericoChaveAcesso(const QString& AChave)
{
    const QString chave = RemoverPrefixoChaveAcesso(AChave);
    const QString modelo = ExtrairModeloChaveAcesso(chave);
    if (modelo == QLatin1String("59"))
        return NumeroEm(chave, 38, 6);
    // In these models position 36 holds the authorising site digit, as MontarChaveAcessoDFe writes
    // it, so the code starts one place later.
    if (modelo == QLatin1String("62") || modelo == QLatin1String("66") || modelo == QLatin1String("99"))
        return NumeroEm(chave, 37, 7);
    return NumeroEm(chave, 36, 8);
}

int ExtrairDigitoChaveAcesso(const QString& AChave)
{
    return NumeroEm(RemoverPrefixoChaveAcesso(AChave).right(1), 1, 1);
}

QString ExtrairCNPJCPFChaveAcesso(const QString& AChave)
{
    const QString chave = RemoverPrefixoChaveAcesso(AChave);
    const int modelo = NumeroEm(chave, 21, 2);
    const int tipoEmissao = NumeroEm(chave, 35, 1);
    const int serie = NumeroEm(chave, 23, 3);
    bool cpf = false;
    if (modelo == 55 || modelo == 65)
        cpf = tipoEmissao == 3 ? chave.mid(29, 1) == QLatin1String("2") : EmFaixa(serie, 910, 969);
    else if (modelo == 57)
        cpf = tipoEmissao == 3;
    else if (modelo == 58)
        cpf = EmFaixa(serie, 920, 969);
    // A CPF fills only the last 11 of the 14 issuer positions, so the three padding zeros are
    // skipped.
    return cpf ? chave.mid(9, 11) : chave.mid(6, 14);
}

} // namespace kalvo
