#include "admin/uConfiguracoesController.h"

#include <QStringList>

#include <array>

namespace kalvo {

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

bool SoDigitos(const QString& s)
{
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Whole numbers "a-b" or "a" of two digits, as the code lists give them.
bool NaFaixa(const QString& codigo, std::initializer_list<std::pair<int, int>> faixas)
{
    if (codigo.size() != 2 || !SoDigitos(codigo))
        return false;
    const int n = codigo.toInt();
    for (const auto& [de, ate] : faixas)
        if (n >= de && n <= ate)
            return true;
    return false;
}

bool CstIcms(const QString& c)
{
    static const QStringList cst{U("00"), U("02"), U("10"), U("15"), U("20"), U("30"), U("40"), U("41"),
                                 U("50"), U("51"), U("53"), U("60"), U("61"), U("70"), U("90")};
    return c.size() == 3 && c[0] >= u'0' && c[0] <= u'8' && cst.contains(c.mid(1));
}

bool Csosn(const QString& c)
{
    static const QStringList v{U("101"), U("102"), U("103"), U("201"), U("202"),
                               U("203"), U("300"), U("400"), U("500"), U("900")};
    return v.contains(c);
}

struct CodigoFiscal {
    const char* campo;
    bool (*aceito)(const QString&);
    const char* recusa; // %1: the code
};

const std::array<CodigoFiscal, 9> kCodigos{{
    {"CFOP", [](const QString& c) { return c.size() == 4 && c.startsWith(u'5'); },
     "O CFOP dentro do estado tem 4 dígitos e começa com 5."},
    {"CFOP_EXTERNO", [](const QString& c) { return c.size() == 4 && c.startsWith(u'6'); },
     "O CFOP para outro estado tem 4 dígitos e começa com 6."},
    {"CSOSN", Csosn, "O CSOSN %1 não existe na NF-e. Os que existem: 101, 102, 103, 201, 202, 203, 300, 400, 500 e 900."},
    {"CSOSN_EXTERNO", Csosn,
     "O CSOSN %1 não existe na NF-e. Os que existem: 101, 102, 103, 201, 202, 203, 300, 400, 500 e 900."},
    {"CST_ICMS", CstIcms,
     "O CST do ICMS leva a origem (0 a 8) na frente de um CST que a NF-e aceita: 000, 041, 060... O %1 não existe."},
    {"CST_EXTERNO", CstIcms,
     "O CST do ICMS leva a origem (0 a 8) na frente de um CST que a NF-e aceita: 000, 041, 060... O %1 não existe."},
    {"CST_ENTRADA", [](const QString& c) { return NaFaixa(c, {{1, 9}, {49, 56}, {60, 67}, {70, 75}, {98, 99}}); },
     "O CST %1 de PIS e COFINS não existe na NF-e."},
    {"CST_SAIDA", [](const QString& c) { return NaFaixa(c, {{1, 9}, {49, 56}, {60, 67}, {70, 75}, {98, 99}}); },
     "O CST %1 de PIS e COFINS não existe na NF-e."},
    {"CST_IPI", [](const QString& c) { return NaFaixa(c, {{0, 5}, {49, 55}, {99, 99}}); },
     "O CST %1 do IPI não existe na NF-e."},
}};

} // namespace

bool CampoSecreto(const QString& aCampo)
{
    const QString c = aCampo.toUpper();
    // TOKEN, SECRET and CHAVE anywhere too: TOKEN_COSMOS and the like would otherwise go in clear.
    for (const char* parte : {"SENHA", "TOKEN", "SECRET", "CHAVE"})
        if (c.contains(QLatin1String(parte)))
            return true;
    for (const char* nome : {"CSRT", "NFSE_WS_FRASE", "CODIGO_ATIVACAO"})
        if (c == QLatin1String(nome))
            return true;
    return c.startsWith(QLatin1String("NFSE_WS_CHAVE"));
}

QString ValorParaLog(const QString& aCampo, const QString& aValor)
{
    if (aValor.isEmpty())
        return QStringLiteral("(vazio)");
    return CampoSecreto(aCampo) ? QStringLiteral("***") : aValor;
}

int NumeroDaSerie(const QString& aSerie)
{
    const QString s = aSerie.trimmed();
    if (s.isEmpty() || s.size() > 3 || !SoDigitos(s))
        return -1;
    return s.toInt();
}

QString RecusaDoCodigoFiscal(const QString& aCampo, const QString& aCodigo)
{
    const QString codigo = aCodigo.trimmed();
    if (codigo.isEmpty())
        return {};
    for (const auto& k : kCodigos)
        if (aCampo.compare(QLatin1String(k.campo), Qt::CaseInsensitive) == 0)
        {
            if (k.aceito(codigo))
                return {};
            const QString texto = U(k.recusa);
            return texto.contains(QLatin1String("%1")) ? texto.arg(codigo) : texto;
        }
    return {};
}

QString RecusaDaEtiquetaDaBalanca(double aPosicao, double aTamanho)
{
    qint64 inicio = qint64(aPosicao);
    qint64 tamanho = qint64(aTamanho);
    if (inicio < 1)
        inicio = 8;
    if (tamanho < 1)
        tamanho = 5;
    const qint64 fim = inicio + tamanho - 1;
    if (inicio <= 13 && tamanho <= 13 && fim <= 13)
        return {};
    return U("O valor da etiqueta da balança não cabe nos 13 dígitos do código: começa no %1 e tem %2 dígitos "
             "(iria até o %3).")
        .arg(inicio)
        .arg(tamanho)
        .arg(fim);
}

} // namespace kalvo
