/*
 * Decides whether this till may number fiscal documents without the server, and keeps the last
 * NFC-e number for it. While the copy is available, GuardarNumeroSemServidor records each number
 * in numeracao.ini; on the copy, ConferirSerieSemServidor requires that this computer own the
 * series and that its counter exist there. Two tills numbering one series apart would repeat
 * numbers, which is why ownership is tested before the counter. SerieNFeSemServidor reads the
 * separate NF-e series set for a terminal.
 */
#include "data/localmode/uModoLocal.h"

#include "base/Excecoes.h"
#include "base/IniFile.h"
#include "data/connection/uNoComputador.h"
#include "data/localmode/uModoLocalEstado.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "log/uLogOperacao.h"

namespace kalvo {

using namespace modolocal;

void TModoLocal::GuardarNumeroSemServidor(const QString& modelo, int empresa, const QString& serie, int numero)
{
    try {
        // Only model 65 is recorded. Other models, numbers of 0 or less and computers without a
        // till copy are ignored silently.
        if (modelo.trimmed() != QLatin1String("65") || numero <= 0 || !CopiaDeCaixaDisponivel())
            return;
        TIniFile ini(arquivoNaCopia("numeracao.ini"));
        const QString chave = QStringLiteral("%1|%2|%3").arg(modelo.trimmed()).arg(empresa).arg(serie.trimmed());
        const QString secao = QStringLiteral("Numeracao");
        // The stored number can only grow: with 120 saved, a late 118 changes nothing and 121
        // replaces it.
        if (numero > ini.ReadInt64(secao, chave, 0))
            ini.WriteInteger(secao, chave, numero);
    } catch (const std::exception& e) {
        LogAviso(kFiscal, QStringLiteral("numero da NFC-e nao guardado para o caixa sem servidor"), MensagemDe(e));
    }
}

// Brings a series to one spelling for comparison: "001" becomes "1", and "000" or blank text
// becomes "0". The loop stops at one character, so a lone zero survives.
QString TModoLocal::SerieSemZeros(const QString& serie)
{
    QString s = serie.trimmed();
    while (s.size() >= 2 && s.startsWith(u'0'))
        s.remove(0, 1);
    return s.isEmpty() ? QStringLiteral("0") : s;
}

// Any model other than 55 is called NFC-e, so callers must first rule out the models that are
// neither.
QString TModoLocal::NomeDoModelo(const QString& modelo)
{
    return modelo.trimmed() == QLatin1String("55") ? QStringLiteral("NF-e") : QStringLiteral("NFC-e");
}

// An empty result means the document may be issued; otherwise the text is the reason to show the
// user. Off the copy it does not restrict anything. If the database cannot be read it refuses,
// because ownership would be unknown.
QString TModoLocal::ConferirSerieSemServidor(db::Conexao& conexao, const QString& modelo, int empresa, const QString& serie)
{
    if (!NaCopia())
        return {};
    const QString m = modelo.trimmed();
    if (m != QLatin1String("65") && m != QLatin1String("55"))
        return QStringLiteral("Sem o servidor, o caixa emite só a NFC-e e a NF-e: o documento do modelo %1 fica para quando o "
                              "servidor voltar.")
            .arg(m);
    // The owner is looked up by the series without leading zeros, the counter by the text as
    // received: for "001" the two queries use "1" and "001".
    const QString semZeros = SerieSemZeros(serie);
    QString dono;
    qint64 contadores = 0;
    try {
        db::Transacao tr(conexao, db::OpcoesTransacao::Leitura());
        tr.iniciar();
        {
            db::Consulta q(tr, QStringLiteral("select NO_ID from SYNC_SERIE_DONO where FKEMPRESA = :E and MODELO = :M and SERIE = :S"));
            q.param(QStringLiteral("E"), empresa).param(QStringLiteral("M"), m).param(QStringLiteral("S"), semZeros);
            q.executar();
            if (!q.vazia())
                dono = q.campo(0).comoTexto().trimmed();
        }
        {
            db::Consulta q(tr, QStringLiteral("select count(*) from CONTADOR_FISCAL where FKEMPRESA = :E and MODELO = :M and SERIE = :S"));
            q.param(QStringLiteral("E"), empresa).param(QStringLiteral("M"), m).param(QStringLiteral("S"), serie);
            q.executar();
            // A count returns a row even when nothing matches, so no test for an empty result is
            // needed here.
            contadores = q.campo(0).comoInteiro();
        }
        tr.commit();
    } catch (const std::exception& e) {
        LogErro(kFiscal, QStringLiteral("conferir o dono da serie sem o servidor"), MensagemDe(e));
        return QStringLiteral("Sem o servidor, não deu para conferir a série da ") + NomeDoModelo(m)
            + QStringLiteral(" deste caixa. Finalize a venda como pedido, ou espere o servidor voltar para emitir a nota.") + kDuasLinhas
            + MensagemDe(e);
    }
    const QString eu = IdDoComputador().trimmed();
    // A computer without an id is refused as well, since it cannot prove that it owns the series.
    // Ids are compared without regard to case.
    if (dono.isEmpty() || eu.isEmpty() || dono.compare(eu, Qt::CaseInsensitive) != 0)
        return QStringLiteral("Sem o servidor, só o caixa dono da série numera a %1, e a série %2 %3. Finalize a venda como pedido, "
                              "ou espere o servidor voltar para emitir a nota.")
            .arg(NomeDoModelo(m), semZeros,
                 dono.isEmpty() ? QStringLiteral("não tem dono (o Marvesto a dá ao caixa que é o único a usá-la)")
                                : QStringLiteral("é de outro computador"));
    if (contadores <= 0)
        return QStringLiteral("Sem o servidor, a série %1 da %2 ainda não tem a numeração na cópia deste caixa. Finalize a venda "
                              "como pedido, ou espere o servidor voltar para emitir a nota.")
            .arg(semZeros, NomeDoModelo(m));
    return {};
}

// Empty covers every case with no usable series: no value for this terminal, a value made only of
// zeros, or a failed read, which is also logged.
QString TModoLocal::SerieNFeSemServidor(db::Conexao& conexao, const QString& computador)
{
    try {
        const QString v =
            db::LerValor(conexao, QStringLiteral("select trim(SERIE_NFE_SEM_SERVIDOR) from VENDAS_TERMINAIS where NOME = :N"),
                         [&](db::Consulta& q) { q.param(QStringLiteral("N"), computador); })
                .comoTexto()
                .trimmed();
        if (v.isEmpty())
            return {};
        const QString s = SerieSemZeros(v);
        return s == QLatin1String("0") ? QString() : s;
    } catch (const std::exception& e) {
        LogErro(kFiscal, QStringLiteral("serie da NF-e sem o servidor nao lida"), MensagemDe(e));
        return {};
    }
}

} // namespace kalvo
