// The number of an NFC-e sent without an answer kept as pending while the note takes a new one:
// the refused arguments, the note that is gone, and the caller's transaction left to the caller.

#include "LojaDaNFCe.h"
#include "checkout/nfce/uNumeroPendenteNFCe.h"
#include "platform/db/Consulta.h"

using namespace kalvo;
using teste::T;

namespace {

// A 44-digit access key whose digits carry model 65, series 001 and number 42, matching the note
// the fixture inserts.
const QString kChave = T("35261211222333000181650010000000421000000421");

class NumeroPendenteNFCe : public teste::LojaDaNFCe {
protected:
    void SetUp() override
    {
        LojaDaNFCe::SetUp();
        // The attempt count starts at 1 and the key and XML are filled, so a test can tell a
        // renumbered note, where all three are reset, from an untouched one.
        exec(T("insert into NFCE_MASTER (CODIGO, FK_VENDA, FKEMPRESA, NUMERO, SERIE, MODELO, CNF, SITUACAO, CHAVE, XML, "
               "TENTATIVAS_TRANSMISSAO) values (5, 10, 1, 42, '1', '65', 1234, 'O', '%1', '<NFe>assinada</NFe>', 1)")
                 .arg(kChave));
    }
    // Fixes company 1 and the new CNF 98765432. The series goes in padded as " 1 " and is expected
    // back as "1", so a successful call also covers trimming.
    bool Registrar(db::Transacao& tr, qint64 nota, const QString& chave, int antigo, int novo)
    {
        return TNumeroPendenteNFCe::RegistrarERenumerar(tr, nota, kVenda, 1, T(" 1 "), antigo, chave,
                                                        T("<NFe>assinada</NFe>"), novo, 98765432);
    }
    qint64 Pendentes() { return ler(T("select count(*) from NFCE_NUMERO_PENDENTE")).comoInteiro(); }
    // Number, CNF and key in one text. The coalesce is needed because a null key would turn the
    // whole concatenation null; a renumbered note reads "43/98765432/-".
    QString Nota() { return ler(T("select NUMERO || '/' || CNF || '/' || coalesce(CHAVE, '-') from NFCE_MASTER")).comoTexto(); }
};

TEST_F(NumeroPendenteNFCe, ArgumentosRuinsNaoEscrevemNada)
{
    struct Caso {
        const char* nome;
        qint64 nota;
        QString chave;
        int antigo, novo;
    };
    // Each case departs from the valid call (note 5, full key, 42 to 43) in one argument. Note 99
    // is a plausible code that has no row.
    const Caso casos[] = {
        {"nota zero", 0, kChave, 42, 43},
        {"chave de 43", 5, kChave.left(43), 42, 43},
        {"novo igual ao antigo", 5, kChave, 42, 42},
        {"antigo zero", 5, kChave, 0, 43},
        {"nota apagada", 99, kChave, 42, 43},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        db::Transacao tr(direto);
        EXPECT_FALSE(Registrar(tr, c.nota, c.chave, c.antigo, c.novo));
        // The transaction was handed over not started, so a refusal must not leave it open.
        EXPECT_FALSE(tr.ativa());
        EXPECT_EQ(Pendentes(), 0);
        EXPECT_EQ(Nota(), T("42/1234/") + kChave);
        EXPECT_EQ(ler(T("select count(*) from LOG_NFCE")).comoInteiro(), 0);
    }
}

TEST_F(NumeroPendenteNFCe, GuardaONumeroAntigoERenumera)
{
    db::Transacao tr(direto);
    ASSERT_TRUE(Registrar(tr, 5, T(" ") + kChave + T(" "), 42, 43));
    EXPECT_FALSE(tr.ativa());
    // "165" is company 1 followed by model 65; "P0" is status P with zero attempts; "10/5" is the
    // sale and the note.
    EXPECT_EQ(ler(T("select FKEMPRESA || MODELO || '/' || SERIE || '/' || NUMERO || '/' || CHAVE || '/' || SITUACAO || "
                    "TENTATIVAS || '/' || FK_VENDA || '/' || FK_NFCE_MASTER from NFCE_NUMERO_PENDENTE"))
                  .comoTexto(),
              T("165/1/42/") + kChave + T("/P0/10/5"));
    EXPECT_EQ(ler(T("select XML from NFCE_NUMERO_PENDENTE")).comoTexto(), T("<NFe>assinada</NFe>"));
    EXPECT_EQ(Nota(), T("43/98765432/-"));
    // Status stays O, attempts drop from 1 to 0 and the XML becomes null.
    EXPECT_EQ(ler(T("select SITUACAO || TENTATIVAS_TRANSMISSAO || coalesce(XML, '-') from NFCE_MASTER")).comoTexto(),
              T("O0-"));
    EXPECT_EQ(ler(T("select EVENTO || '/' || ID_TERMINAL || '/' || CHAVE from LOG_NFCE")).comoTexto(),
              T("NUMERO_PENDENTE/NUMERO_PENDENTE/") + kChave);
    EXPECT_TRUE(TNumeroPendenteNFCe::HaPendentes(tr));
    // A newly registered number is pending, yet does not count here.
    EXPECT_EQ(TNumeroPendenteNFCe::PrecisandoDeGente(tr), 0);
}

// Inside the caller's transaction the registration neither commits nor undoes the caller's work.
TEST_F(NumeroPendenteNFCe, TransacaoDoChamadorFicaComOChamador)
{
    {
        db::Transacao tr(direto);
        tr.iniciar();
        db::Consulta(tr, T("update VENDAS_MASTER set OBSERVACOES = 'antes' where CODIGO = 10")).executar();
        ASSERT_TRUE(Registrar(tr, 5, kChave, 42, 43));
        EXPECT_TRUE(tr.ativa());
        // Undoing the caller's transaction must take the registration with it; had it committed by
        // itself, the checks below would find a pending row and number 43.
        tr.rollback();
    }
    EXPECT_EQ(Pendentes(), 0);
    EXPECT_EQ(Nota(), T("42/1234/") + kChave);

    db::Transacao tr(direto);
    tr.iniciar();
    db::Consulta(tr, T("update VENDAS_MASTER set OBSERVACOES = 'mantida' where CODIGO = 10")).executar();
    // A refusal inside an open transaction returns false without rolling back, so the caller can
    // still commit its own update.
    EXPECT_FALSE(Registrar(tr, 99, kChave, 42, 43));
    ASSERT_TRUE(tr.ativa());
    tr.commit();
    EXPECT_EQ(ler(T("select OBSERVACOES from VENDAS_MASTER where CODIGO = 10")).comoTexto(), T("mantida"));
    EXPECT_EQ(Pendentes(), 0);
}

} // namespace
