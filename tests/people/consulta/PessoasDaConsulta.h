/*
 * Fills PESSOA with nine people picked for the awkward cases of a search, and gives the tests a
 * way to add many more. SetUp lets the base prepare the database, opens it, inserts the rows and
 * only then points the global Dados at the data module, with company 1 as the current one.
 * TearDown undoes this in the reverse order. Tests count on the exact codes, so a changed or added
 * row can alter their expected lists.
 */
#pragma once

// A store with customers and suppliers of two companies for the lookups, the data module open on it.
#include "GravacaoDeTeste.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"

namespace kalvo::teste {

class PessoasDaConsulta : public GravacaoNoBanco {
protected:
    void SetUp() override
    {
        GravacaoNoBanco::SetUp();
        abrir();
        EscurecerDialogos = false;
        EscurecimentoAtivo = false;
        struct P {
            int codigo, empresa;
            const char *razao, *fantasia, *cnpj, *cli, *forn, *ativo;
        };
        // Row 3 has an apostrophe; 4 and 5 differ in "10%" against "100", so an unescaped percent
        // would find both. 6 and 7 are inactive, 7 and 8 are suppliers only, and 9 belongs to
        // company 2.
        const P pessoas[] = {
            {1, 1, "CONSUMIDOR FINAL", "CONSUMIDOR", "000.000.000-00", "S", "N", "S"},
            {2, 1, "JOSE DA SILVA", "ZE", "111.444.777-35", "S", "N", "S"},
            {3, 1, "MERCEARIA D'AVILA LTDA", "D'AVILA", "11.222.333/0001-81", "S", "N", "S"},
            {4, 1, "PROMO 10% OFF", "DEZ POR CENTO", "", "S", "N", "S"},
            {5, 1, "PROMO 100 OFF", "CEM", "", "S", "N", "S"},
            {6, 1, "ANTIGO CLIENTE", "ANTIGO", "", "S", "N", "N"},
            {7, 1, "FORNECEDOR PARADO", "PARADO", "", "N", "S", "N"},
            {8, 1, "DISTRIBUIDORA SILVA", "SILVA DIST", "", "N", "S", "S"},
            {9, 2, "CLIENTE DA FILIAL", "SILVA FILIAL", "", "S", "N", "S"},
        };
        // Names go inside quoted SQL text, so each apostrophe is doubled: D'AVILA is sent as
        // D''AVILA.
        for (const P& p : pessoas)
            exec(QStringLiteral("insert into PESSOA (CODIGO, EMPRESA, RAZAO, FANTASIA, CNPJ, CLI, FORN, ATIVO) values "
                                "(%1, %2, '%3', '%4', '%5', '%6', '%7', '%8')")
                     .arg(p.codigo)
                     .arg(p.empresa)
                     .arg(QString::fromUtf8(p.razao).replace(u'\'', QStringLiteral("''")),
                          QString::fromUtf8(p.fantasia).replace(u'\'', QStringLiteral("''")), QString::fromUtf8(p.cnpj),
                          QString::fromUtf8(p.cli), QString::fromUtf8(p.forn), QString::fromUtf8(p.ativo)));
        Dados = dados.get();
        dados->idEmpresa = 1;
    }
    void TearDown() override
    {
        // Cleared before the base tears down, so the global never points at a data module that is
        // gone.
        Dados = nullptr;
        GravacaoNoBanco::TearDown();
    }
    // `n` active customers of company 1 whose trade name holds "LOTE".
    void lote(int n)
    {
        // Codes start at 1000 to stay clear of the fixed rows: lote(60) makes 1000 to 1059. A
        // second call starts at 1000 again, so delete the earlier batch first.
        for (int i = 0; i < n; ++i)
            exec(QStringLiteral("insert into PESSOA (CODIGO, EMPRESA, RAZAO, FANTASIA, CLI, FORN, ATIVO) values "
                                "(%1, 1, 'CLIENTE %1', 'LOTE %1', 'S', 'N', 'S')")
                     .arg(1000 + i));
    }
};

} // namespace kalvo::teste
