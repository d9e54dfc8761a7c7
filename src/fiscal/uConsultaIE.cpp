// The taxpayer-registration query of the person registry: the state's registry fills the
// state registration and the tax regime of the person being edited. It never raises; what went
// wrong comes back as the text for the form.

#include "fiscal/uDmNFe.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "data/services/uConjuntosDados.h"
#include "dfe/codes/KvDFeUtil.h"
#include "log/uLogOperacao.h"
#include "nfe/services/KvConsCad.h"
#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeConsultaCadastro.h"
#include "nfe/services/KvNFeWebServices.h"
#include "platform/db/ConsultaDados.h"

namespace kalvo {

namespace {

// Log category shared by the log entries of this query.
const QString kCadastro = QStringLiteral("Cadastro");

// Removes spaces, parentheses, commas, hyphens, dots and slashes, and keeps everything else,
// letters included: "110.042.490-114" becomes "110042490114".
QString SemPontuacao(QString texto)
{
    for (const QChar c : {u' ', u'(', u')', u',', u'-', u'.', u'/'})
        texto.remove(c);
    return texto;
}

// Writes the value only when the dataset has that column; an absent column is skipped without an
// error, so one missing field does not stop the others.
void Definir(db::ConjuntoDados& q, const char* coluna, const QString& valor)
{
    if (db::Campo* c = q.acharCampo(QString::fromLatin1(coluna)))
        c->definir(valor);
}

} // namespace

// An empty result does not prove that fields were filled: it is also returned for a blank document
// or state, for a person who is not a taxpayer there, and when the person dataset is not being
// edited.
QString TdmNFe::ConsultaIE(const QString& aDocumento, const QString& aUF)
{
    // A CPF typed with its dots and hyphen is still a CPF.
    const QString documento = ApenasLetrasEDigitos(aDocumento.trimmed());
    const QString uf = aUF.trimmed();
    if (documento.isEmpty() || uf.isEmpty())
        return {};
    LogPasso(kCadastro, QStringLiteral("consulta de IE na Sefaz"), QStringLiteral("UF ") + uf);
    // Declared outside the try so that the handler can still read cStat; it stays null if the
    // configuration raises.
    nfe::TNFeConsultaCadastro* servico = nullptr;
    auto naoContribuinte = [&](int cStat) {
        LogInfo(kCadastro, QStringLiteral("consulta de IE: nao e contribuinte na UF"),
                QStringLiteral("UF %1 | cStat %2").arg(uf).arg(cStat));
    };
    try {
        ConfiguraNFe(QStringLiteral("NFe"), QString());
        servico = &KvNFe().WebServices().ConsultaCadastro();
        servico->Clear();
        servico->UF = uf;
        // Length alone decides the kind of document: 11 characters go as a CPF, 14 as a CNPJ.
        // Check digits are not tested here.
        if (documento.size() < 12)
            servico->SetCPF(documento);
        else
            servico->SetCNPJ(documento);
        servico->Executar();

        const int cStat = servico->cStat;
        const nfe::TInfCadCollection& cadastros = servico->RetConsCad().InfCad;
        if (cadastros.Count() > 0) {
            // The first registration with situation 1 wins; without one the index stays 0.
            // Situations 0, 1, 1 choose the second item, and 0, 0 the first.
            int escolhido = 0;
            for (int i = 0; i < cadastros.Count(); ++i)
                if (cadastros.Items(i).cSit == 1) {
                    escolhido = i;
                    break;
                }
            const nfe::TInfCadCollectionItem& cad = cadastros.Items(escolhido);
            db::ConjuntoDados& pessoa = Dados->Conjuntos().qryPessoas;
            if (pessoa.editando()) {
                // Registries write the regime with its description ("NORMAL - REGIME PERIODICO ...").
                const bool normal = cad.xRegApur.trimmed().startsWith(QLatin1String("NORMAL"), Qt::CaseInsensitive);
                // Whatever does not begin with "NORMAL", a blank regime included, is stored as
                // SIMPLES.
                Definir(pessoa, "REGIME_TRIBUTARIO", normal ? QStringLiteral("NORMAL") : QStringLiteral("SIMPLES"));
                const QString ie = SemPontuacao(cad.IE);
                Definir(pessoa, "IE", ie);
                // The exemption flag is only ever cleared here, and only for a non-empty
                // registration in situation 1; otherwise it keeps its value.
                if (!ie.isEmpty() && cad.cSit == 1)
                    Definir(pessoa, "ISENTO", QStringLiteral("0"));
            }
            LogInfo(kCadastro, QStringLiteral("consulta de IE respondida"),
                    QStringLiteral("UF %1 | cStat %2 | %3 inscricao(oes) | situacao %4")
                        .arg(uf)
                        .arg(cStat)
                        .arg(cadastros.Count())
                        .arg(cad.cSit));
            return {};
        }
        // Status 259 without records is a valid answer, not a failure, so the form gets no text.
        if (cStat == 259) {
            naoContribuinte(cStat);
            return {};
        }
        QString resultado = servico->xMotivo.trimmed();
        if (resultado.isEmpty())
            resultado = QStringLiteral("a Sefaz respondeu sem os dados do cadastro");
        LogAviso(kCadastro, QStringLiteral("consulta de IE sem dados"),
                 QStringLiteral("UF %1 | cStat %2 | %3").arg(uf).arg(cStat).arg(resultado));
        return resultado;
    } catch (const std::exception& e) {
        // A rejection may surface as an exception after the status was set, so 259 and 264 are
        // recognised here too. A null service counts as 0 and goes on to the error text.
        const int cStat = servico ? servico->cStat : 0;
        if (cStat == 259 || cStat == 264) {
            naoContribuinte(cStat);
            return {};
        }
        // An exception without a message gives its class name, because an empty text would read as
        // success.
        QString resultado = MensagemDaExcecao(e).trimmed();
        if (resultado.isEmpty())
            resultado = NomeDaClasse(e);
        LogErro(kCadastro, QStringLiteral("consulta de IE falhou"),
                QStringLiteral("UF ") + uf + QStringLiteral(" | ") + resultado);
        return resultado;
    }
}

} // namespace kalvo
