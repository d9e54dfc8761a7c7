#include "platform/db/ErroBanco.h"

#include <gtest/gtest.h>

using namespace kalvo::db;

namespace {

struct Caso {
    const char* nome;
    std::vector<intptr_t> codigos;
    std::vector<TipoErroBanco> tipos;
};

// Status vectors as the engine reports them; the kind may sit on any code, not only the first.
const Caso casos[] = {
    {"trava sob tempo limite", {335544510, 335544345, 335544878}, {TipoErroBanco::RegistroTravado}},
    {"conflito de atualizacao", {335544336, 335544451, 335544878}, {TipoErroBanco::RegistroTravado}},
    {"chave unica em segundo", {335544665, 335544838}, {TipoErroBanco::ViolacaoUnica}},
    {"indice unico", {335544349}, {TipoErroBanco::ViolacaoUnica}},
    {"login recusado", {335544472}, {TipoErroBanco::LoginRecusado}},
    {"leitura da rede", {335544726}, {TipoErroBanco::ServidorCaiu}},
    {"rede depois de outro codigo", {335544569, 335544721}, {TipoErroBanco::ServidorCaiu}},
    {"anexo derrubado", {335544856}, {TipoErroBanco::ServidorCaiu}},
    {"servidor mudo na conexao", {335544421}, {TipoErroBanco::ServidorCaiu}},
    {"cancelado", {335544794}, {TipoErroBanco::Cancelado}},
    {"handle morto", {335544324}, {TipoErroBanco::HandleMorto}},
    {"arquivo inexistente", {335544344, 335544734}, {}},
    {"vazio", {}, {}},
};

// A kind left out here is asked about in no case, so a new enumerator needs an entry.
const TipoErroBanco todos[] = {TipoErroBanco::RegistroTravado, TipoErroBanco::ViolacaoUnica,
                               TipoErroBanco::LoginRecusado,   TipoErroBanco::ServidorCaiu,
                               TipoErroBanco::Cancelado,       TipoErroBanco::HandleMorto};

} // namespace

TEST(ErroBanco, ClassificaPorQualquerCodigoDoVetor)
{
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const ErroBanco e(QStringLiteral("x"), c.codigos);
        for (TipoErroBanco t : todos) {
            const bool esperado = std::find(c.tipos.begin(), c.tipos.end(), t) != c.tipos.end();
            EXPECT_EQ(e.eh(t), esperado) << int(t);
        }
    }
}

TEST(ErroBanco, FalhaDaCamadaContaComoHandleMortoEMensagemTrocadaGuardaAOriginal)
{
    ErroBanco e(QStringLiteral("Error reading data from the connection."), {335544726});
    EXPECT_TRUE(e.ehQuedaDeConexao());
    EXPECT_FALSE(e.eh(TipoErroBanco::HandleMorto));
    // Code 335544726 alone gives ServidorCaiu but not HandleMorto; the mark adds the second kind.
    e.marcarFalha(FalhaDaCamada::ConexaoPerdida);
    EXPECT_TRUE(e.eh(TipoErroBanco::HandleMorto));

    e.substituirMensagem(QStringLiteral("O sistema perdeu a conexão com o servidor."));
    EXPECT_EQ(e.mensagem(), QStringLiteral("O sistema perdeu a conexão com o servidor."));
    EXPECT_STREQ(e.what(), "O sistema perdeu a conexão com o servidor.");
    // Rewording changes mensagem() and what(), but the engine's own text can still be read.
    EXPECT_EQ(e.textoDoMotor(), QStringLiteral("Error reading data from the connection."));
    EXPECT_TRUE(EhErroDoTipo(e, TipoErroBanco::ServidorCaiu));
    // An exception of another type gives false instead of an error.
    EXPECT_FALSE(EhErroDoTipo(std::runtime_error("x"), TipoErroBanco::ServidorCaiu));
}
