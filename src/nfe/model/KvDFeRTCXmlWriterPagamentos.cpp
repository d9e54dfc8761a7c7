// The payments linked to the operation.

#include "nfe/model/KvDFeRTCXmlWriterInterno.h"

#include "dfe/codes/KvDFeUtil.h"

namespace kalvo::nfe {

// Returns null when there are no payments. The caller names both the group and its items, so one
// routine can serve different parent elements.
TKvXmlNode* TDFeRTCXmlWriter::Gerar_pgtoVinc(const TpgtoVinc& grupo, const QString& nomeGrupo, const QString& nomeItem)
{
    const int n = grupo.pgto.Count();
    if (n == 0)
        return nullptr;
    const auto tabela = campos::pgto();
    TKvXmlNode* no = CriarElemento(nomeGrupo);
    for (int i = 0; i < n; ++i) {
        const TpgtoCollectionItem& p = grupo.pgto.Items(i);
        TKvXmlNode* item = CriarElemento(nomeItem);
        item->SetAttribute(QStringLiteral("nPag"), QString::number(p.nPag));
        item->SetAttribute(QStringLiteral("idTransacao"), p.idTransacao);
        Linhas(*this, item, tabela, p, {"tpMeioPgto"});
        // The two CNPJs are written one by one because each passes through ApenasDigitos first,
        // which the table-driven Linhas call leaves no room for.
        Anexar(item, Linha(*this, campos::Campo(tabela, "CNPJReceb"), ApenasDigitos(p.CNPJReceb)));
        Anexar(item, Linha(*this, campos::Campo(tabela, "CNPJBasePSP"), ApenasDigitos(p.CNPJBasePSP)));
        Anexar(no, item);
    }
    // Exceeding the limit just records an alert; by now every payment is already in the element.
    if (n > cMaxOcorrencias)
        RegistrarAlerta("#42", "pgto", "", cMaximoOcorrencias + QString::number(cMaxOcorrencias));
    return no;
}

} // namespace kalvo::nfe
