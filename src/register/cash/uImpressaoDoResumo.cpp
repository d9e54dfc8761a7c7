/*
 * Chooses the layout of the cash-closing report for a terminal and answers the variables that the
 * layout asks for. ModeloDoResumo turns two terminal settings into a suffix, a number of copies
 * and a detail flag, and NomeDoModeloDoResumo builds the template path from the suffix.
 * VariavelDoResumo draws on the caller's struct, the shared Dados and the given TResumo, whose
 * totals come from rows already stored in RESUMO_CAIXA.
 */
#include "register/cash/uImpressaoDoResumo.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/ConsultaDados.h"
#include "register/cash/uResumoCaixa.h"

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Kalvo");

QString Formatado(Currency v) { return v.ToString(2, true); }

} // namespace

TModeloDoResumo ModeloDoResumo(const QString& tipoFechamento, const QString& meiaFolha)
{
    const QString meia = meiaFolha.trimmed().toUpper();
    if (meia != u"S" && meia != u"N")
        LogAviso(kArea, QStringLiteral("MEIAFOLHA do terminal fora de N/S - assumindo N"),
                 QStringLiteral("terminal %1 MEIAFOLHA=\"%2\"").arg(Dados ? Dados->nometerminal : QString(), meiaFolha));
    const bool meiaFolhaSim = meia == u"S";
    struct Linha { const char* tipo; int meia; const char* sufixo; int copias; bool detalhado; }; // meia: -1 any
    // Kind "0" alone looks at the half sheet: with "S" it gives "_Meia" in two copies, otherwise
    // "Padrao" in one. A new kind must also be added to ConferirTipoFechamento, or that check
    // refuses it.
    static const Linha tabela[] = {
        {"0", 0, "Padrao", 1, false}, {"0", 1, "_Meia", 2, false}, {"1", -1, "A4_D", 1, true},
        {"2", -1, "80_D", 1, true},   {"3", -1, "80mm", 1, false},
    };
    const QString tipo = tipoFechamento.trimmed();
    for (const auto& l : tabela)
        if (tipo == QLatin1String(l.tipo) && (l.meia < 0 || l.meia == int(meiaFolhaSim)))
            return {QString::fromLatin1(l.sufixo), l.copias, l.detalhado};
    throw Exception(QStringLiteral("Tipo de fechamento inválido: %1").arg(tipo));
}

QString NomeDoModeloDoResumo(const TModeloDoResumo& modelo)
{
    return QStringLiteral("Relatorio\\RelResumoCaixa%1.fr3").arg(modelo.Sufixo);
}

// A terminal without a row gives an empty text, which ModeloDoResumo takes as "N" and logs.
QString MeiaFolhaDoTerminal()
{
    auto& t = Dados->qryTerminal();
    if (!t.ativo())
        Dados->AbreTerminal();
    return t.vazio() ? QString() : t.campo(QStringLiteral("MEIAFOLHA")).comoTexto().trimmed();
}

std::optional<QString> VariavelDoResumo(const QString& nome, const TResumo& resumo, const TVariaveisDoResumo& v)
{
    const QString n = nome.toUpper();
    if (n == u"CAIXA")
        return Dados->vConta;
    if (n == u"USUARIO")
        return v.Usuario;
    if (n == u"VALOR")
        return Formatado(v.Contado);
    if (n == u"PARAMETROS")
        return TextoDosParametros(v.Periodo, v.Usuario, Dados->vConta, Dados->idCaixa);
    const std::pair<const char*, Currency TTotaisDoResumo::*> totais[] = {
        {"ENTRADAD", &TTotaisDoResumo::EntradaD}, {"SAIDAD", &TTotaisDoResumo::SaidaD},
        {"TOTALD", &TTotaisDoResumo::TotalD},     {"ENTRADAT", &TTotaisDoResumo::EntradaT},
        {"SAIDAT", &TTotaisDoResumo::SaidaT},     {"TOTALT", &TTotaisDoResumo::TotalT},
    };
    // Keys must be in capitals, since the requested name was upper-cased above.
    for (const auto& [chave, membro] : totais)
        if (n == QLatin1String(chave))
            return Formatado(resumo.CalcularTotais().*membro);
    return std::nullopt;
}

} // namespace kalvo
