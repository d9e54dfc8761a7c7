/*
 * Looks up an NCM from a product description and acts on how sure the answer is: fills it in,
 * offers a choice or only notes it. SairDaDescricao asks quietly and Lupa asks with the choice
 * dialog, both through ObterNCMProduto. A medium answer in quiet mode leaves its text in
 * FNCMAConfirmar and schedules ConfirmarNCMPendente, which repeats the lookup with the dialog. The
 * callbacks in ligacoes are each tested before the call, so an unbound one is skipped, except the
 * resolver, which gives way to the shared service.
 */
#include "catalogue/cadastro/uPerguntaNCM.h"

#include "base/Excecoes.h"
#include "log/uLogOperacao.h"

#include <cmath>

namespace kalvo {

namespace {

QString S(const char* t)
{
    return QString::fromUtf8(t);
}

// 0.125 gives 12.5 and so 12, while 0.375 gives 37.5 and so 38; adding a half and truncating would
// give 13 for the first.
int PercentualPar(double confianca)
{
    return int(std::nearbyint(confianca * 100)); // the default rounding mode: halves to even
}

} // namespace

bool TPerguntaNCM::SemNCM(const QString& ncm)
{
    const QString n = ncm.trimmed();
    return n.isEmpty() || n == QLatin1String("00000000");
}

QString TPerguntaNCM::TextoDaSugestao(const TNCMSugestao& s)
{
    return s.NCM + QStringLiteral("   (") + QString::number(PercentualPar(s.Confianca)) + QStringLiteral("%)");
}

// The length is taken after trimming, so "ARROZ" is looked up and a text of four letters is not.
void TPerguntaNCM::SairDaDescricao(const QString& descricao, const QString& ncm, qint64 codigo)
{
    if (SemNCM(ncm) && descricao.trimmed().size() > 4)
        ObterNCMProduto(descricao, false, false, codigo);
}

void TPerguntaNCM::Lupa(const QString& descricao, const QString& ncm, qint64 codigo)
{
    if (!SemNCM(ncm)) {
        if (ligacoes.anotar)
            ligacoes.anotar(S("O NCM já está preenchido (") + ncm.trimmed()
                            + S("). Apague o NCM para buscar de novo."));
        return;
    }
    ObterNCMProduto(descricao, true, false, codigo);
}

// `perguntar` lets an unsure answer open the choice dialog; without it the answer is noted and at
// most scheduled. `semEspera` leaves out the wait pop-up. An empty description returns before the
// earlier notes are cleared.
void TPerguntaNCM::ObterNCMProduto(const QString& refere, bool perguntar, bool semEspera, qint64 codigo)
{
    const QString texto = refere.trimmed();
    if (texto.isEmpty())
        return;
    const auto anotar = [this](const QString& l) {
        if (ligacoes.anotar)
            ligacoes.anotar(l);
    };
    if (!semEspera && ligacoes.espera)
        ligacoes.espera(true);
    if (ligacoes.limparNotas)
        ligacoes.limparNotas();
    TNCMResultado r;
    try {
        r = ligacoes.resolver ? ligacoes.resolver(refere) : ObterResolverNCM().ResolverDetalhado(refere);
    } catch (const std::exception& e) {
        anotar(S("Erro inesperado ao obter NCM: ") + MensagemDe(e));
        r = TNCMResultado();
    }
    // Reached after a caught exception too, so the pop-up does not stay open, and placed before
    // the choice dialog so that the two never overlap.
    if (!semEspera && ligacoes.espera)
        ligacoes.espera(false);
    if (!r.Sucesso) {
        anotar(S("Não foi possível obter o NCM: ") + r.Erro);
        return;
    }
    anotar(S("Sugestão: ") + r.Resumo());
    if (!r.DescricaoNCM.trimmed().isEmpty())
        anotar(r.DescricaoNCM.left(200));
    for (const TNCMSugestao& s : r.Sugestoes)
        anotar(QStringLiteral("   %1   %2%").arg(s.NCM).arg(PercentualPar(s.Confianca)));

    const TNCMDecisao decisao = r.Decisao();
    // Tested before `perguntar`, so a confident answer fills the field without a dialog even from
    // the magnifier.
    if (decisao == ndAceitar) {
        if (ligacoes.definirNCM)
            ligacoes.definirNCM(r.NCM);
        anotar(S("NCM preenchido automaticamente."));
        return;
    }
    if (perguntar) {
        if (r.Sugestoes.isEmpty()) {
            anotar(
                S("A busca não trouxe nenhuma sugestão de NCM para esta descrição. Tente descrever o produto com mais "
                  "detalhe."));
            return;
        }
        TEscolhaNCM e;
        e.titulo = S("Confirme o NCM");
        e.texto =
            S("A busca automática não teve certeza deste produto. Escolha o NCM ou deixe em branco para preencher "
              "depois.");
        // At most four suggestions become buttons and the blank choice follows them at index n,
        // which is also the default. With six suggestions n is 4; with two it is 2. Only an index
        // below n sets the NCM, so the blank button and a closed dialog (-1) end alike.
        const int n = int(std::min<qsizetype>(4, r.Sugestoes.size()));
        for (int i = 0; i < n; ++i)
            e.botoes << TextoDaSugestao(r.Sugestoes[i]);
        e.botoes << S("Deixar em branco");
        e.padrao = n;
        if (!r.DescricaoNCM.trimmed().isEmpty())
            e.detalhes << r.NCM + QStringLiteral(" - ") + r.DescricaoNCM.left(180);
        if (r.VigenciaConferida && !r.Vigente)
            e.detalhes << S("Atenção: ") + r.NCM + S(" não consta da nomenclatura vigente.");
        if (decisao == ndDescartar)
            e.detalhes << S("A busca teve pouca certeza aqui. Confira o código antes de aceitar -- NCM errado não é "
                            "recusado pela Sefaz, aparece depois na apuração.");
        e.nota = S("Confiança da primeira opção: ") + QString::number(r.ConfiancaPerc()) + QStringLiteral("%");
        const int i = ligacoes.escolher ? ligacoes.escolher(e) : -1;
        if (i >= 0 && i < n) {
            if (ligacoes.definirNCM)
                ligacoes.definirNCM(r.Sugestoes[i].NCM);
            anotar(S("NCM escolhido pelo operador: ") + TextoDaSugestao(r.Sugestoes[i]));
        } else {
            anotar(S("O operador preferiu deixar o NCM em branco."));
        }
        return;
    }
    const QString pct = QString::number(r.ConfiancaPerc());
    if (decisao == ndSugerir) {
        anotar(S("Sugestão com confiança média (") + pct
               + S("%): o campo NCM não foi alterado. Use a lupa ao lado do NCM para escolher."));
        // The key joins product and description, as in "12|ARROZ TIPO 1", and must be built
        // exactly as in ConfirmarNCMPendente. When it matches the last one asked, ignoring case,
        // only the note above is left.
        const QString chave = QString::number(codigo) + QLatin1Char('|') + texto;
        if (chave.compare(FNCMJaPerguntado, Qt::CaseInsensitive) != 0) {
            FNCMAConfirmar = texto;
            if (ligacoes.agendarConfirmacao)
                ligacoes.agendarConfirmacao();
        }
        return;
    }
    anotar(S("Confiança baixa (") + pct
           + S("%): o campo NCM não foi alterado. Use a lupa ao lado do NCM para ver as opções."));
}

void TPerguntaNCM::ConfirmarNCMPendente(bool podePerguntar, const QString& descricao, qint64 codigo)
{
    // The pending text is taken and cleared before any test, so one scheduling leads to at most
    // one question. If the description was changed in the meantime, the proposal is dropped.
    const QString texto = FNCMAConfirmar;
    FNCMAConfirmar.clear();
    if (texto.isEmpty() || !podePerguntar || descricao.trimmed().compare(texto, Qt::CaseInsensitive) != 0)
        return;
    const QString area = QStringLiteral("Produtos");
    const QString msg = QStringLiteral("confirmacao do NCM sugerido pela descricao");
    // Stored before the question, so a closed dialog or a failed lookup also counts as asked. The
    // call below passes `perguntar` as true, which returns before the scheduling branch and so
    // cannot schedule itself again.
    FNCMJaPerguntado = QString::number(codigo) + QLatin1Char('|') + texto;
    LogPasso(area, msg, texto);
    try {
        ObterNCMProduto(texto, true, true, codigo);
    } catch (const std::exception& e) {
        LogErro(area, msg, texto + QStringLiteral(" | ") + NomeDaClasse(e) + QStringLiteral(": ") + MensagemDe(e));
    }
}

} // namespace kalvo
