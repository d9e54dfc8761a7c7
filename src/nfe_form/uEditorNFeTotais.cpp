// The note's totals, recomputed from the sums of its items after every item change.

#include "nfe_form/uEditorNFeInterno.h"

#include "data/module/uDados.h"

namespace kalvo {

// Runs the sum query for this note, copies the sums to the header, derives TOTAL from the header
// fields and posts it.
void TEditorNFe::TotalizarNota()
{
    auto& v = d->qryVenda;
    auto& s = d->qrySoma;
    // Closed before the parameters change, so that opening it runs the query again over the items
    // as they are now.
    s.fechar();
    s.param(QStringLiteral("ID"), Int(v, "CODIGO"));
    s.param(QStringLiteral("CRT"), d->crt());
    s.abrir();
    {
        if (!v.editando())
            v.editar();
        // Pairs of header field and sum column. A new sum that is copied unchanged needs just a
        // line here.
        const struct {
            const char* cabecalho;
            const char* soma;
        } copias[] = {
            {"SUBTOTAL", "SUBTOTAL"},         {"BASE_IPI", "BIPI"},
            {"BASEICMS", "BICMS"},            {"BASE_ICMS_ST", "BASE_ICMS_ST"},
            {"BASEICMSPIS", "BPIS"},          {"BASEICMSCOF", "BCOFINS"},
            {"TOTAL_IPI", "VLIPI"},           {"TOTALICMS", "VLICMS"},
            {"VALOR_ICMS_ST", "VALOR_ICMS_ST"}, {"VALOR_ICMS_MONO_RETEN", "VALOR_ICMS_MONO_RETEN"},
            {"VALOR_FCP", "VALOR_FCP"},       {"VALOR_FCP_ST", "VALOR_FCP_ST"},
            {"VALOR_FCP_ST_RET", "VALOR_FCP_ST_RET"}, {"TOTALICMSPIS", "VLPIS"},
            {"TOTALICMSCOFINS", "VLCOF"},     {"TOTAL_DESONERACAO", "DESON_DEDUZ"},
            {"VFCPUFDEST", "VFCPUFDEST"},     {"VICMSUFDEST", "VICMSUFDEST"},
            {"VICMSUFREMET", "VICMSUFREMET"}, {"TRIB_MUN", "TMUN"},
            {"TRIB_IMP", "TIMP"},             {"TRIB_EST", "TEST"},
            {"TRIB_FED", "TFED"},
        };
        for (const auto& c : copias)
            DefM(v, c.cabecalho, Cur(s, c.soma).Arredondado(2));
        // Returned IPI counts only on a return; on other notes it is zeroed, as it enters the
        // total below.
        DefM(v, "VIPIDEVOL", EhDevolucao() ? Cur(s, "VIPIDEVOL").Arredondado(2) : Currency());
        // With no items the subtotal is zero, and a discount of 10.00 left behind would make the
        // total negative by that much.
        if (Int(s, "ITENS") == 0)
            DefM(v, "DESCONTO", Currency());
        // only the desoneration marked to be deducted lowers the total
        const Currency total = Cur(v, "SUBTOTAL") + Cur(v, "TOTAL_IPI") + Cur(v, "FRETE") + Cur(v, "OUTROS") + Cur(v, "SEGURO")
            + Cur(v, "VALOR_ICMS_ST") + Cur(v, "VALOR_ICMS_MONO_RETEN") + Cur(v, "VALOR_FCP_ST") + Cur(v, "VIPIDEVOL")
            - Cur(v, "DESCONTO") - Cur(v, "TOTAL_DESONERACAO");
        // Built from the rounded header fields: 100.00 of products, 10.00 of IPI and 5.00 of
        // freight less 8.00 of discount give 107.00.
        DefM(v, "TOTAL", total);
        v.gravar();
    }
}

} // namespace kalvo
