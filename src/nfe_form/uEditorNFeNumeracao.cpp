// The number of a header row inserted through the editor: provisional on the new row, taken
// from the fiscal counter at the first post, advanced past numbers other notes already hold.
// The counter moves before the row exists, so every failure after it logs the burnt number.

#include "nfe_form/uEditorNFeInterno.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "dfe/codes/KvDFeChaveAcesso.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"

namespace kalvo {

namespace {

const QString kFiscal = QStringLiteral("Fiscal");
// Ten advances after the first number drawn, so up to eleven numbers are tested.
constexpr int kAvancosMaximos = 10;

// Pads the code to eight digits, 1234 becoming 00001234. It is derived from the note number, so
// CNF is set again wherever NUMERO changes.
QString CNF(int numero) { return QString::number(GerarCodigoNumericoDFe(numero, 8)).rightJustified(8, u'0'); }

} // namespace

// Fills the new row with a number that is only a forecast: the counter is not touched here, and
// numerarAntesDeGravar replaces NUMERO and CNF.
void TEditorNFe::Impl::numerarNovaNota()
{
    auto& v = qryVenda;
    const QString serie = empresa("NFE_SERIE").trimmed();
    const int emp = empresa("CODIGO").toInt();
    Def(v, "CODIGO", dados.CodigoNFe(QStringLiteral("NFE_MASTER")));
    Def(v, "FKEMPRESA", emp);
    Def(v, "SERIE", serie);
    Def(v, "MODELO", QStringLiteral("55"));
    Def(v, "SITUACAO", QStringLiteral("1"));
    const qint64 maior = db::LerValor(dados.Transacao(),
                                      QStringLiteral("SELECT COALESCE(MAX(NUMERO),0) qtd FROM NFE_MASTER "
                                                     "WHERE SERIE=:SERIE AND FKEMPRESA=:EMPRESA"),
                                      [&](db::Consulta& q) {
                                          q.param(QStringLiteral("SERIE"), serie).param(QStringLiteral("EMPRESA"), emp);
                                      })
                             .comoInteiro();
    // With 57 as the highest number of the series the forecast is 58; an empty series gives 1.
    int numero = maior > 0 ? int(maior + 1) : 1;
    // The company's switch for restarting the series wins over the highest number found.
    if (empresa("USAR_NUMERO_INICIAL").trimmed() == QLatin1String("S"))
        numero = empresa("N_INICIAL_NFE").toInt();
    Def(v, "NUMERO", numero);
    Def(v, "CNF", CNF(numero));
}

// Draws the final number. FNumeroAlocado holds it from the moment the counter moves; on a normal
// return it stays set, because the post of the row can still fail.
void TEditorNFe::Impl::numerarAntesDeGravar()
{
    auto& v = qryVenda;
    const QString serie = Txt(v, "SERIE").trimmed();
    const int emp = int(Int(v, "FKEMPRESA"));
    const QString onde = QStringLiteral("serie %1 empresa %2").arg(serie).arg(emp);
    // A number still held here comes from an earlier attempt. It is logged and cleared before a
    // new draw overwrites it.
    if (e.FNumeroAlocado > 0) {
        LogAviso(kFiscal, QStringLiteral("numero de NF-e consumido sem virar nota"),
                 QStringLiteral("numero %1 %2 - a gravacao anterior falhou depois de o contador andar; "
                                "pendente de inutilizacao na Sefaz")
                     .arg(e.FNumeroAlocado)
                     .arg(onde));
        e.FNumeroAlocado = 0;
    }
    const int inicial = empresa("N_INICIAL_NFE").toInt();
    try {
        int n = 0;
        if (empresa("USAR_NUMERO_INICIAL").trimmed() != QLatin1String("S")) {
            n = dados.ProximoNumeroFiscal(QStringLiteral("55"), emp, serie, inicial, false);
            // Recorded at once, so that a failure in any later step finds the number to report.
            e.FNumeroAlocado = n;
        } else {
            // On a restart the initial number is checked before the counter is touched, so this
            // refusal burns nothing.
            const qint64 usados = db::LerValor(dados.Transacao(),
                                               QStringLiteral("SELECT COUNT(*) qtd FROM NFE_MASTER "
                                                              "WHERE SERIE=:S AND FKEMPRESA=:E AND NUMERO=:N"),
                                               [&](db::Consulta& q) {
                                                   q.param(QStringLiteral("S"), serie).param(QStringLiteral("E"), emp);
                                                   q.param(QStringLiteral("N"), inicial);
                                               })
                                      .comoInteiro();
            if (usados > 0) {
                aviso(QStringLiteral("Atenção"), QStringLiteral("O Numero Inicial da NFe (%1) ja existe na serie %2. "
                                                                "Ajuste o Numero Inicial antes de reiniciar.")
                                                     .arg(inicial)
                                                     .arg(serie));
                throw EAbort();
            }
            n = dados.ProximoNumeroFiscal(QStringLiteral("55"), emp, serie, inicial, true);
            e.FNumeroAlocado = n;
            // The switch goes off once the restart has been done; left on, the next note would ask
            // for the same initial number again.
            auto& empresaDs = dados.qryEmpresa();
            empresaDs.editar();
            Def(empresaDs, "USAR_NUMERO_INICIAL", QStringLiteral("N"));
            empresaDs.gravar();
        }
        Def(v, "NUMERO", n);
        Def(v, "CNF", CNF(n));

        // One query serves every candidate. It leaves out the row's own CODIGO, so a note never
        // collides with itself.
        db::Consulta choque(dados.Transacao(), QStringLiteral("select codigo from nfe_master where numero=:numero and "
                                                              "codigo<>:codigo and fkempresa=:empresa and serie=:serie"));
        const auto ocupado = [&](int numero) {
            choque.param(QStringLiteral("numero"), numero).param(QStringLiteral("codigo"), Int(v, "CODIGO"));
            choque.param(QStringLiteral("empresa"), emp).param(QStringLiteral("serie"), serie);
            choque.executar();
            return !choque.vazia();
        };
        QStringList ocupados;
        // Say 120 and 121 are taken: the first turn draws 121, the second draws 122, the third
        // test finds 122 free and the loop ends. FNumeroAlocado follows the latest draw; the
        // numbers passed over belong to other notes and are not held as burnt.
        for (int i = 1; i <= kAvancosMaximos && ocupado(n); ++i) {
            ocupados << QString::number(n);
            LogAviso(kFiscal, QStringLiteral("numero de NF-e ja ocupado na serie"),
                     QStringLiteral("numero %1 %2 - contador atras da serie, avancando (%3/%4)")
                         .arg(n)
                         .arg(onde)
                         .arg(i)
                         .arg(kAvancosMaximos));
            // The restart argument is false even when the first draw restarted the series, so the
            // counter moves forward from there.
            n = dados.ProximoNumeroFiscal(QStringLiteral("55"), emp, serie, inicial, false);
            e.FNumeroAlocado = n;
            Def(v, "NUMERO", n);
            Def(v, "CNF", CNF(n));
        }
        // The loop also ends when its turns run out, so the last number drawn has to be tested
        // once more.
        if (ocupado(n)) {
            const QString lista = ocupados.join(QStringLiteral(", ")) + QStringLiteral(", ") + QString::number(n);
            LogErro(kFiscal, QStringLiteral("NF-e sem numero livre na serie"),
                    QStringLiteral("%1 - %2 numeros seguidos ja ocupados (%3); gravacao abortada")
                        .arg(onde)
                        .arg(kAvancosMaximos + 1)
                        .arg(lista));
            // This number belongs to another note and is not a gap to report, so the next attempt
            // must not log it as burnt.
            e.FNumeroAlocado = 0;
            aviso(QStringLiteral("Numeração da série atrasada"),
                  QStringLiteral("A NF-e não foi gravada: os %1 números seguintes da série %2 (%3) já pertencem a outras "
                                 "notas.\r\n\r\nAjuste o Número inicial da NF-e em Configurações > Central de "
                                 "Configurações > Documentos fiscais > NF-e e grave de novo.")
                      .arg(kAvancosMaximos + 1)
                      .arg(serie, lista));
            throw EAbort();
        }
    } catch (const EAbort&) {
        // The operator was already told at the point where EAbort was thrown.
        throw;
    } catch (const std::exception& erro) {
        // Reached by failures other than EAbort. With no number drawn yet the error just goes on;
        // with one drawn, the operator learns which number has to be voided.
        if (e.FNumeroAlocado > 0) {
            const int n = e.FNumeroAlocado;
            LogAviso(kFiscal, QStringLiteral("numero de NF-e queimado na gravacao"),
                     QStringLiteral("numero %1 %2 - %3: %4; pendente de inutilizacao na Sefaz")
                         .arg(n)
                         .arg(onde, NomeDaClasse(erro), MensagemDaExcecao(erro)));
            aviso(QStringLiteral("Número de NF-e pendente"),
                  QStringLiteral("A NF-e não foi gravada, mas o número %1 da série %2 já saiu do contador e não pode ser "
                                 "reaproveitado.\r\n\r\nInutilize esse número na Sefaz para não deixar buraco na faixa.")
                      .arg(n)
                      .arg(serie));
            // Already reported here, so it is cleared to keep the next attempt from logging it
            // twice.
            e.FNumeroAlocado = 0;
        }
        throw;
    }
}

} // namespace kalvo
