/*
 * Text rules for the delivery page's phone field and customer panel: which keys are accepted, how
 * a number becomes a LIKE pattern, when it is complete enough to register, and what the panel says
 * for each search outcome. All of it works on the arguments alone, without database or screen.
 */
#include "sale/uFoneDoDelivery.h"

namespace kalvo {

QString SemSeparadoresDeFone(const QString& texto)
{
    static const QString separadores = QStringLiteral("(),-./_");
    QString r;
    r.reserve(texto.size());
    // Only spaces and the listed separators go; letters stay, so "(11) 3-4a" gives "1134a".
    for (const QChar c : texto)
        if (!c.isSpace() && !separadores.contains(c))
            r += c;
    return r;
}

QString DigitosDoCelular(const QString& texto)
{
    const QString d = ApenasDigitos(texto);
    // From 10 digits on, the first two are taken as the area code and dropped, so "1133334444"
    // searches "33334444" and also finds numbers stored without it.
    return d.size() >= 10 ? d.mid(2) : d;
}

bool CaractereDoFoneAceito(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == u'\b' || c == u'\t' || c == QChar(0x1B);
}

QString PadraoDaBuscaPorFone(const QString& texto)
{
    const QString d = DigitosDoCelular(texto);
    // Without digits the pattern would be "%%", which matches any stored text, so an empty one is
    // returned.
    return d.isEmpty() ? QString() : QStringLiteral("%") + d + QStringLiteral("%");
}

QString EnderecoDoCliente(const QString& endereco, const QString& numero, const QString& bairro,
                          const QString& complemento)
{
    static const QString ponto = QString::fromUtf8("  ·  ");
    const std::pair<QString, QString> partes[] = {
        {endereco.trimmed(), QString()},
        {numero.trimmed(), QStringLiteral(", ")},
        {bairro.trimmed(), ponto},
        {complemento.trimmed(), ponto},
    };
    QString r;
    for (const auto& [parte, separador] : partes) {
        if (parte.isEmpty())
            continue;
        // The separator belongs to the part after it and is skipped for the first part present:
        // with no street, "12" and "Centro" are joined without a leading comma.
        if (!r.isEmpty())
            r += separador;
        r += parte;
    }
    return r.isEmpty() ? QString::fromUtf8("Sem endereço cadastrado — a entrega vai precisar dele") : r;
}

QString FalhaDoCelular(const QString& texto)
{
    const int n = int(ApenasDigitos(texto).size());
    if (n == 10 || n == 11)
        return {};
    return QString::fromUtf8("Informe o celular com DDD: 11 dígitos (ou 10, se for telefone fixo). Foram digitados %1.")
        .arg(n);
}

TPainelDoCliente PainelNaoIdentificado()
{
    return {QString::fromUtf8("Cliente não identificado"),
            QStringLiteral("Digite o celular ao lado para buscar o cadastro")};
}

TPainelDoCliente PainelAmbiguo()
{
    return {QString::fromUtf8("Mais de um cliente com este número"),
            QStringLiteral("Escolha na lista (duplo clique) antes de lançar")};
}

TPainelDoCliente PainelNaoEncontrado(const QString& fone, bool naCopia)
{
    const QString nao = QString::fromUtf8("Cliente não encontrado");
    // The length is tested first, so an incomplete number asks for more digits even when naCopia
    // is true. With 10 or more digits and naCopia false, the panel returned is empty.
    if (ApenasDigitos(fone).size() < 10)
        return {nao, QStringLiteral("Complete o celular com DDD para cadastrar")};
    if (naCopia)
        return {nao, QString::fromUtf8("Sem o servidor não dá para cadastrar: siga sem cliente ou com o CPF na nota")};
    return {};
}

QString TextoCadastroNaCopia(int codigo)
{
    return QString::fromUtf8("Sem o servidor não dá para ")
           + (codigo != 0 ? QStringLiteral("alterar o cadastro do cliente") : QStringLiteral("cadastrar cliente novo"))
           + QString::fromUtf8(
               ": o cadastro fica para quando o servidor voltar. Siga sem cliente ou com o CPF na nota.");
}

} // namespace kalvo
