/*
 * Fills the database in SetUp and lets a test add people, products and notes before abrirNota
 * opens one of them in the editor. The dialog callbacks log what was shown in vistos and answer
 * questions from resposta. From then on v() and i() reach the editor's note and item data, lancar
 * enters an item through them, and the reading helpers query the tables, so they see what was
 * written and not what is still being edited. All of these go through editor and need abrirNota to
 * have run first.
 */
#pragma once

// The NF-e editor on a real database with company 1, its CFOP and ICMS tables, three clients and
// the burden table, opened as the caller opens it; dialogs are answered by the test.

#include "EstoqueDeTeste.h"
#include "base/Excecoes.h"
#include "nfe_form/uEditorNFe.h"
#include "platform/db/ConsultaDados.h"

#include <QVariant>

namespace kalvo::teste {

// One dialog call. A request to focus the entry field is logged the same way, under the title
// foco, so its order among the messages can be checked.
struct Visto {
    QString titulo, texto;
};

class EditorNFe : public teste::EstoqueNoBanco {
protected:
    void SetUp() override
    {
        // The base prepares the database first, since every statement below needs it.
        EstoqueNoBanco::SetUp();
        abrirEstoque();
        // An update, so company 1 must already exist; without it no row would change.
        exec(QStringLiteral("update EMPRESA set FANTASIA = 'LOJA', CRT = 3, NFE_SERIE = '1', N_INICIAL_NFE = 1, "
                            "USAR_NUMERO_INICIAL = 'N', PUXA_CFOP_PRODUTO = 'N' where CODIGO = 1"));
        // One row per origin and one column per destination: from SP the rate is 18 within the
        // state and 12 to RJ.
        exec(QStringLiteral("insert into TABELA_ICMS (ORIGEM, SP, RJ) values ('SP', 18, 12)"));
        exec(QStringLiteral("insert into TABELA_ICMS (ORIGEM, SP, RJ) values ('RJ', 12, 20)"));
        for (const auto& [codigo, descricao] : {std::pair{5102, "VENDA"}, {5405, "VENDA ST"}, {6102, "VENDA FORA"}, {1202, "DEVOLUCAO"}})
            exec(QStringLiteral("insert into CFOP (CODIGO, DESCRICAO, ATIVO) values (%1, '%2', 'S')").arg(codigo).arg(descricao));
        // The only inactive code, for tests that need one to be refused or left out.
        exec(QStringLiteral("insert into CFOP (CODIGO, DESCRICAO, ATIVO) values (5949, 'OUTRA SAIDA', 'N')"));
        // Clients 1 and 2 have a CNPJ and differ by state, inside and outside SP; client 3 has a
        // CPF.
        pessoa(1, "SP", "12.345.678/0001-95");
        pessoa(2, "RJ", "12.345.678/0001-95");
        pessoa(3, "SP", "123.456.789-09");
        exec(QStringLiteral("insert into IBPT (CODIGO, NACIONALFEDERAL, IMPORTADOSFEDERAL, ESTADUAL, MUNICIPAL) "
                            "values ('22021000', '13,45', '15,45', '18', '0')"));
        // Comes after the writes, so the configuration reflects the company values just set.
        releConfiguracao();
    }
    void TearDown() override
    {
        // The editor was built on *dados and must go before the base takes the database down.
        editor.reset();
        EstoqueNoBanco::TearDown();
    }

    void pessoa(int codigo, const char* uf, const char* documento, const char* isento = "0")
    {
        // The first arg fills both places marked %1, so person 2 is named CLIENTE 2; the second
        // call fills the other three.
        exec(QStringLiteral("insert into PESSOA (CODIGO, EMPRESA, RAZAO, CNPJ, UF, CLI, ISENTO) values (%1, 1, 'CLIENTE %1', "
                            "'%2', '%3', 'S', '%4')")
                 .arg(codigo)
                 .arg(QLatin1String(documento), QLatin1String(uf), QLatin1String(isento)));
    }
    // A note of company 1, series 1; the editor is not opened on it.
    void nota(int codigo, int numero, const QString& colunas = {}, const QString& valores = {})
    {
        // Extra columns and values are two lists in the same order and of the same length; when
        // empty, no comma is added and the statement stays valid.
        exec(QStringLiteral("insert into NFE_MASTER (CODIGO, FKEMPRESA, SERIE, NUMERO, SITUACAO, FINALIDADE, MOVIMENTO, "
                            "CFOP, ID_CLIENTE%1) values (%2, 1, '1', %3, '1', '0', 'S', 5102, 1%4)")
                 .arg(colunas.isEmpty() ? QString() : u',' + colunas)
                 .arg(codigo)
                 .arg(numero)
                 .arg(valores.isEmpty() ? QString() : u',' + valores));
    }
    // A product of the company with an NCM of the burden table.
    void produtoNFe(int codigo, const QString& colunas = {}, const QString& valores = {})
    {
        // The NCM equals the code seeded in IBPT, so the product finds its burden rates. Extra
        // columns and values must again match one to one.
        produto(codigo, QStringLiteral("EMPRESA, NCM, PR_VENDA, CSTICMS, ALIQ_ICM, UNIDADE, CODBARRA")
                            + (colunas.isEmpty() ? QString() : u',' + colunas),
                QStringLiteral("1, '22021000', 10, '000', 18, 'UN', '7891234567895'")
                    + (valores.isEmpty() ? QString() : u',' + valores));
    }

    TEditorNFe& abrirNota(qint64 codigo)
    {
        // Read again, so settings a test changed after SetUp count for this opening.
        releConfiguracao();
        TDialogosEditorNFe g;
        g.MostrarAviso = [this](const QString& t, const QString& x) { vistos.push_back({t, x}); };
        g.Confirmar = [this](const QString& t, const QString& x, const QString&, const QString&) {
            vistos.push_back({t, x});
            // Read when the question is asked, so a test can change the answer after the note is
            // open.
            return resposta;
        };
        // Copies the warning callback, which must therefore be set already. Errors, information
        // and warnings end up alike in vistos and differ only by title and text.
        g.MostrarErro = g.MostrarInfo = g.MostrarAviso;
        g.FocarLancamento = [this] { vistos.push_back({QStringLiteral("foco"), QStringLiteral("lancamento")}); };
        // Replaces the editor of an earlier call, so references obtained from that one are no
        // longer valid.
        editor = std::make_unique<TEditorNFe>(*dados, g);
        editor->Abrir(codigo);
        editor->FormCreate();
        editor->FormActivate();
        editor->FormShow();
        return *editor;
    }
    db::ConsultaDados& v() { return editor->qryVenda(); }
    db::ConsultaDados& i() { return editor->qryItem(); }
    // Sets the product before the quantity and then posts the row, as a user would enter it.
    void lancar(int produto, double qtd)
    {
        i().acrescentar();
        i().campo(QStringLiteral("ID_PRODUTO")).definir(produto);
        i().campo(QStringLiteral("QTD")).definir(qtd);
        i().gravar();
    }
    QString campoItem(int item, const char* coluna)
    {
        return ler(QStringLiteral("select %1 from NFE_DETALHE where FKNFE = %2 and ITEM = %3")
                       .arg(QLatin1String(coluna))
                       .arg(v().campo(QStringLiteral("CODIGO")).comoInteiro())
                       .arg(item))
            .comoTexto();
    }
    // Goes through the money type and its text form, so amounts are compared as exact decimals.
    QString moedaNota(const char* coluna)
    {
        return ler(QStringLiteral("select %1 from NFE_MASTER where CODIGO = %2")
                       .arg(QLatin1String(coluna))
                       .arg(v().campo(QStringLiteral("CODIGO")).comoInteiro()))
            .comoMoeda()
            .ToString();
    }
    QString campoNota(const char* coluna)
    {
        return ler(QStringLiteral("select %1 from NFE_MASTER where CODIGO = %2")
                       .arg(QLatin1String(coluna))
                       .arg(v().campo(QStringLiteral("CODIGO")).comoInteiro()))
            .comoTexto();
    }
    // Keeps the order in which the dialogs appeared and returns copies, leaving vistos as it was.
    std::vector<Visto> comTitulo(const QString& titulo) const
    {
        std::vector<Visto> r;
        for (const auto& x : vistos)
            if (x.titulo == titulo)
                r.push_back(x);
        return r;
    }

    std::unique_ptr<TEditorNFe> editor;
    // Grows over the whole test and is not emptied by abrirNota; clear it to look at a single
    // step.
    std::vector<Visto> vistos;
    bool resposta = true; // the answer to every question
};

} // namespace kalvo::teste
