/*
 * Checks the problem report, the paging block, the query parameters and the lists returned by
 * queries. The main subject is what each schema writes when it is empty or partly filled, because
 * the rules differ from one class to the next. The last test reads and copies a complete response
 * in which these blocks appear together.
 */
#include "payments/pix/api/KvPIXSchemasPaginacao.h"
#include "payments/pix/api/KvPIXSchemasProblema.h"

#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::pix;

namespace {

QString U(const char* t)
{
    return QString::fromUtf8(t);
}

} // namespace

TEST(PixProblema, ViolacoesEmOrdemSemDetail)
{
    TKvPIXProblema p;
    p.SetAsJSON(U(R"({"type":"t","title":"Cobrança inválida.","status":400,"detail":"",)"
                  R"("violacoes":[{"razao":"r1","propriedade":"p1"},{"razao":"r2","valor":"v2"}]})"));
    EXPECT_EQ(p.status, 400);
    ASSERT_EQ(p.violacoes().Count(), 2);
    EXPECT_EQ(p.violacoes().Items(1)->valor, U("v2"));
    // The empty detail is dropped, as are the missing keys of each violation, and the violations
    // keep their order.
    EXPECT_EQ(p.AsJSON(), U(R"({"type":"t","title":"Cobrança inválida.","status":400,)"
                            R"("violacoes":[{"razao":"r1","propriedade":"p1"},{"razao":"r2","valor":"v2"}]})"));
}

TEST(PixPaginacao, QuatroChavesComZeros)
{
    TKvPIXPaginacao p;
    EXPECT_EQ(p.AsJSON(), U("{}"));
    p.paginaAtual = 2;
    // Paging is all or nothing: one value other than zero brings out all four keys, zeros
    // included.
    EXPECT_EQ(p.AsJSON(), U(R"({"paginacao":{"itensPorPagina":0,"paginaAtual":2,"quantidadeDePaginas":0,)"
                            R"("quantidadeTotalDeItens":0}})"));
}

TEST(PixParametros, OQueCadaUmEscreve)
{
    TKvPIXParametrosConsultaPix pix(QString{});
    // These parameters are written in full even when nothing is set, with unset dates as empty
    // text.
    EXPECT_EQ(pix.AsJSON(), U(R"({"inicio":"","fim":"","txIdPresente":false,"devolucaoPresente":false})"));
    pix.SetAsJSON(U(R"({"inicio":"2024-05-01T10:00:00-03:00","txIdPresente":true})"));
    EXPECT_EQ(pix.AsJSON(),
              U(R"({"inicio":"2024-05-01T10:00:00.000Z","fim":"","txIdPresente":true,"devolucaoPresente":false})"));

    TKvPIXLocRecConsultaParametros rec(QString{});
    EXPECT_EQ(rec.AsJSON(), U("{}"));
    rec.idRecPresente = true;
    // One flag is enough to bring out both dates. Unset, they appear here as the zero date
    // 1899-12-30, not as the empty text used by the other two parameter classes.
    EXPECT_EQ(rec.AsJSON(), U(R"({"inicio":"1899-12-30T00:00:00.000Z","fim":"1899-12-30T00:00:00.000Z",)"
                              R"("idRecPresente":true})"));
    EXPECT_FALSE(rec.TemRecebedor());

    TKvPIXParametrosConsultaCob cob(QString{});
    EXPECT_EQ(cob.AsJSON(), U("{}"));
    cob.locationPresente = true;
    EXPECT_EQ(cob.AsJSON(), U(R"({"inicio":"","fim":"","locationPresente":true,"status":""})"));
    // The check digits for this CNPJ are 81, so 80 is refused and the field stays empty.
    EXPECT_THROW(cob.Setcnpj(U("11.222.333/0001-80")), EKvPixException);
    EXPECT_TRUE(cob.cnpj().isEmpty());
}

TEST(PixListas, RespostasDeConsulta)
{
    TKvPIXCobsConsultadas cobs;
    cobs.SetAsJSON(U(R"({"cobs":[]})"));
    EXPECT_TRUE(cobs.IsEmpty());
    // An empty array reads as an empty result and is not written back.
    EXPECT_EQ(cobs.AsJSON(), U("{}"));

    TKvPIXConsultados pix;
    // Even without results the parametros block is written, since its own schema writes its keys
    // unconditionally.
    EXPECT_EQ(pix.AsJSON(), U(R"({"parametros":{"inicio":"","fim":"","txIdPresente":false,"devolucaoPresente":false}})"));

    // The nested "outro" inside recebedor is there to show that content beyond the CNPJ survives
    // reading, writing and Assign.
    const QString texto = U(R"({"parametros":{"inicio":"2024-05-01T00:00:00.000Z","fim":"2024-05-02T00:00:00.000Z",)"
                            R"("idRecPresente":false,"recebedor":{"cnpj":"11222333000181","outro":{"a":[1]}},)"
                            R"("paginacao":{"itensPorPagina":100,"paginaAtual":0,"quantidadeDePaginas":1,)"
                            R"("quantidadeTotalDeItens":2}},"loc":[{"id":1,"tipoCob":"cobr","idRec":"R1"},)"
                            R"({"id":2,"location":"l2"}]})");
    TKvPIXRecLocConsultadas rec;
    EXPECT_TRUE(rec.IsEmpty());
    rec.SetAsJSON(texto);
    EXPECT_EQ(rec.AsJSON(), texto);
    TKvPIXRecLocConsultadas copia;
    copia.Assign(rec);
    EXPECT_EQ(copia.AsJSON(), texto);
    TKvPIXRecLocationArray locs;
    locs.Assign(rec.loc());
    ASSERT_EQ(locs.Count(), 2);
    EXPECT_EQ(locs.Items(0)->idRec(), U("R1"));
    EXPECT_EQ(locs.Items(1)->location(), U("l2"));
}
