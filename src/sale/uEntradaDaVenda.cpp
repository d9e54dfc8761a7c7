/*
 * Pure text rules for an entry such as "3*789": the quantity stands before the first "*" and the
 * search text after it. The key filter decides whether a key is typed, swallowed or runs Enter,
 * and the Enter step is then chosen from the same split that the lookup uses. No function here
 * keeps state.
 */
#include "sale/uEntradaDaVenda.h"

#include "base/Excecoes.h"
#include "base/TextoBR.h"
#include "sale/uParserEntradaKalvo.h"

namespace kalvo {

namespace {
bool TeclaDeEdicao(QChar tecla)
{
    return tecla == kTeclaBackspace || tecla == kTeclaTab || tecla == kTeclaEnter || tecla == kTeclaEsc;
}

bool Digito(QChar tecla, char primeiro)
{
    return tecla >= QLatin1Char(primeiro) && tecla <= u'9';
}
} // namespace

TBuscaDaEntrada TextoDeBusca(const QString& textoDoCampo)
{
    const QString t = textoDoCampo.trimmed();
    TBuscaDaEntrada b;
    // indexOf counts from 0, so "3*789" gives 1 + 2 = 3 and the search starts at the third
    // character, "789". Without a "*" it gives -1 + 2 = 1, the whole text.
    b.vPosicao = int(t.indexOf(u'*')) + 2;
    if (b.vPosicao < 2)
        b.vPosicao = 1;
    b.vPesquisa = t.mid(b.vPosicao - 1, 1000).trimmed();
    return b;
}

bool TemQuantidadeNaEntrada(const QString& entrada)
{
    return entrada.indexOf(u'*') >= 1;
}

double QuantidadeDaEntrada(const QString& entrada)
{
    const qsizetype p = entrada.indexOf(u'*');
    if (p < 1)
        return 1;
    return LerNumeroBR(entrada.left(p), 1);
}

QString QuantidadeIlegivelDaEntrada(const QString& entrada)
{
    const QString t = entrada.trimmed();
    const qsizetype p = t.indexOf(u'*');
    if (p < 1)
        return {};
    const QString quantidade = t.left(p).trimmed();
    return TentarLerNumeroBR(quantidade) ? QString() : quantidade;
}

TDestinoTecla FiltrarTeclaProduto(const QString& textoDoCampo, QChar tecla, bool somenteLeitura)
{
    if (somenteLeitura)
        return dtEntra;
    // Tested before Enter gets its own result: behind a leading "*", Enter counts as an editing
    // key and returns dtEntra, so the Enter flow does not run.
    if (textoDoCampo.startsWith(u'*'))
        return (TeclaDeEdicao(tecla) || Digito(tecla, '1')) ? dtEntra : dtEngolida;
    return tecla == kTeclaEnter ? dtEnter : dtEntra;
}

bool TeclaAceitaNaQuantidade(QChar tecla)
{
    return TeclaDeEdicao(tecla) || tecla == u',' || Digito(tecla, '0');
}

bool TeclaAceitaNoPreco(QChar tecla)
{
    return TeclaAceitaNaQuantidade(tecla) || tecla == u'.';
}

TPassoDoEnter PassoDoEnter(const QString& textoDoCampo)
{
    if (!TextoDeBusca(textoDoCampo).vPesquisa.isEmpty())
        return peBuscar;
    return textoDoCampo.trimmed().isEmpty() ? pePagamento : peSemBusca;
}

QString RegistroDaSombra(const QString& textoDoCampo, int modeloBalanca, const QString& prefixoBalanca,
                         const QString& vPesquisa) noexcept
{
    // An exception leaving a noexcept function would terminate the program, so a parser failure
    // becomes the returned text instead.
    try {
        const auto e = AnalisarEntrada(textoDoCampo, MontarLayoutEtiqueta(modeloBalanca, prefixoBalanca));
        return QStringLiteral("PARSER_SOMBRA ") + e.Resumo() + QStringLiteral(" || legado_vPesquisa=\"") + vPesquisa
               + u'"';
    } catch (const std::exception& e) {
        return QStringLiteral("PARSER_SOMBRA erro: ") + MensagemDaExcecao(e);
    }
}

} // namespace kalvo
