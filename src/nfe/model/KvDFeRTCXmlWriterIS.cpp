// The selective tax and the referenced document of an item.

#include "nfe/model/KvDFeRTCXmlWriterInterno.h"

#include "dfe/codes/KvDFeChaveAcesso.h"

namespace kalvo::nfe {

TKvXmlNode* TDFeRTCXmlWriter::Gerar_ISel(const TgIS& g)
{
    const auto tabela = campos::IS();
    TKvXmlNode* no = CriarElemento(QStringLiteral("IS"));
    Linhas(*this, no, tabela, g, {"CSTIS", "cClassTribIS"});
    // With no amounts and a blank unit, the element carries just the two classification rows.
    if (g.vBCIS == 0 && g.pIS == 0 && g.qTrib == 0 && g.vIS == 0 && g.uTrib.trimmed().isEmpty())
        return no;
    Linhas(*this, no, tabela, g, {"vBCIS", "pIS", "adRemIS"});
    // Unit and quantity go together: a quantity of 5 with a blank unit still sends both rows to
    // the writer.
    if (!g.uTrib.trimmed().isEmpty() || g.qTrib > 0)
        Linhas(*this, no, tabela, g, {"uTrib", "qTrib"});
    Linhas(*this, no, tabela, g, {"vIS"});
    return no;
}

TKvXmlNode* TDFeRTCXmlWriter::Gerar_DFeReferenciado(const TDFeReferenciado& g)
{
    const QString chave = g.chaveAcesso.trimmed();
    // Without a key there is no element, even if nItem is filled.
    if (chave.isEmpty())
        return nullptr;
    const auto tabela = campos::DFeReferenciado();
    const TCampoRTC<TDFeReferenciado>& c = campos::Campo(tabela, "chaveAcesso");
    TKvXmlNode* no = CriarElemento(QStringLiteral("DFeReferenciado"));
    Anexar(no, Linha(*this, c, chave));
    // An invalid key is still written; the alert only reports it, using the id, tag and
    // description of the key's table row.
    if (!ValidarChaveAcessoDFe(chave))
        RegistrarAlerta(QString::fromLatin1(c.id), QString::fromLatin1(c.tag), QString::fromUtf8(c.descricao),
                        cConteudoInvalido);
    Linhas(*this, no, tabela, g, {"nItem"});
    return no;
}

} // namespace kalvo::nfe
