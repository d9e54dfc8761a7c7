/*
 * Builds the message for the note open in the editor and hands it to whoever shows the e-mail
 * form. Company and note fields are read as text and turned into a TEmailDaNota, or into nothing
 * when the company has no e-mail. The result decides between the warning hook and the form hook,
 * both kept in one shared object that must be filled beforehand for a window to appear.
 */
#include "nfe_form/uEmailDaNota.h"

#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "nfe_form/uEditorNFe.h"
#include "platform/db/ConsultaDados.h"

namespace kalvo {

namespace {

// A closed or empty dataset, an unknown column and a null value all give an empty string, so
// callers need no checks of their own.
QString Texto(const db::ConjuntoDados& q, const char* coluna)
{
    const db::Campo* c = q.ativo() && !q.vazio() ? q.acharCampo(QString::fromLatin1(coluna)) : nullptr;
    return c && !c->nulo() ? c->comoTexto() : QString();
}

} // namespace

// One object for the whole program, created at the first call and returned by reference, so
// assigning to its members binds the hooks.
TLigacoesEmailNFe& LigacoesEmailNFe()
{
    static TLigacoesEmailNFe l;
    return l;
}

std::optional<TEmailDaNota> PrepararEmailDaNota(const QString& emailEmpresa, const QString& fantasia,
                                                const QString& chave, const QString& xml, const QString& numero,
                                                const QString& emailCliente, const QString& nomeCliente)
{
    // Blanks alone count as no e-mail.
    if (emailEmpresa.trimmed().isEmpty())
        return std::nullopt;
    TEmailDaNota e;
    e.vNome = fantasia;
    e.Chave = chave;
    e.XML = xml;
    e.Email = emailCliente.toLower();
    // The number follows the sign without a space, as in NFE nº1234.
    e.Assunto = QStringLiteral("NFE nº") + numero;
    e.Mensagem = QStringLiteral("SEGUE EM ANEXO XML CLIENTE ") + nomeCliente;
    return e;
}

void EnviarEmailDaNota(const TEditorNFe& editor)
{
    // Without the data module the company's fields are empty, which ends in the same warning as a
    // blank e-mail.
    const db::ConjuntoDados* empresa = Dados ? &Dados->qryEmpresa() : nullptr;
    const db::ConjuntoDados& v = editor.qryVenda();
    const auto e = PrepararEmailDaNota(
        empresa ? Texto(*empresa, "EMAIL") : QString(), empresa ? Texto(*empresa, "FANTASIA") : QString(),
        Texto(v, "CHAVE"), Texto(v, "XML"), Texto(v, "NUMERO"), Texto(v, "VIRTUAL_EMAIL"), Texto(v, "VIRTUAL_CLIENTE"));
    const TLigacoesEmailNFe& l = LigacoesEmailNFe();
    if (!e) {
        const QString texto = QStringLiteral("Falta o e-mail da empresa, que é o remetente da mensagem. Preencha em "
                                             "Cadastros > Empresa antes de enviar.");
        // With no window bound the warning goes to the log instead of being lost.
        if (l.MostrarAviso)
            l.MostrarAviso(QStringLiteral("E-mail não cadastrado"), texto);
        else
            LogAviso(QStringLiteral("Email"), QStringLiteral("e-mail nao cadastrado"), texto);
        return;
    }
    // Without a bound form the call ends silently.
    if (l.AbrirEmail)
        l.AbrirEmail(*e);
}

} // namespace kalvo
