/*
 * Checks how .fr3 report templates are loaded, repaired and saved. Each test builds a template as
 * XML text, writes it under the test folder and loads it by name with CarregarFr3, then compares
 * the report object and, in most tests, the lines added to the day's Relatorios.log. The log keeps
 * growing during a test, so the cases look at its last lines or remember its size and take what
 * came after.
 */
#include "PastaDeTeste.h"

#include "log/uRelatorioFr3.h"
#include "log/uServicosShell.h"

namespace kalvo::teste {
namespace {

const QString carimbo = QStringLiteral("2024-03-05 14:07:09.042");

QString Escapar(QString s)
{
    // The ampersand must go first, or the ones brought in by the other replacements would be
    // escaped a second time.
    s.replace(u'&', QLatin1String("&amp;"));
    s.replace(u'<', QLatin1String("&lt;"));
    s.replace(u'>', QLatin1String("&gt;"));
    s.replace(u'"', QLatin1String("&quot;"));
    // A parser turns a literal line break inside an attribute into a space, so CR and LF travel as
    // character references and "begin\r\nend." comes back unchanged.
    s.replace(u'\r', QLatin1String("&#13;"));
    s.replace(u'\n', QLatin1String("&#10;"));
    return s;
}

// A template shaped like the designer's: objects nested in a page and its bands.
QByteArray Modelo(const QString& script, const QString& objetos)
{
    // The script is escaped here, but objetos goes in as it is and must already be whole elements,
    // as Objeto makes them. Memo1 is in every template, and its accented text depends on the bytes
    // being the UTF-8 that the header declares.
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                           "<TfrxReport Version=\"6.0\" Name=\"\" ScriptText=\"")
            + Escapar(script)
            + QStringLiteral("\">\n"
                             "  <TfrxReportPage Name=\"Page1\">\n"
                             "    <TfrxMasterData Name=\"DetailData1\" Height=\"18\">\n"
                             "      <TfrxMemoView Name=\"Memo1\" Text=\"Preço unitário\"/>\n")
            + objetos
            + QStringLiteral("    </TfrxMasterData>\n"
                             "  </TfrxReportPage>\n"
                             "</TfrxReport>\n"))
        .toUtf8();
}

QString Objeto(const char* classe, const char* nome, const QString& texto = {})
{
    // One arg() call with three values fills the places in a single pass, so a percent sign in
    // texto is not taken for a place. Only texto is escaped; classe and nome must be plain names.
    return QStringLiteral("      <%1 Name=\"%2\" Text=\"%3\"/>\n")
        .arg(QLatin1String(classe), QLatin1String(nome), Escapar(texto));
}

class Fr3 : public PastaDeTeste {
protected:
    QString Caminho(const char* nome) const { return Pasta() + QStringLiteral("Relatorio/") + QLatin1String(nome); }
    void Instalar(const char* nome, const QByteArray& xml) { Gravar(Caminho(nome), xml); }
    QStringList LinhasDosRelatorios() const { return Linhas(Dia() + QStringLiteral("Relatorios.log")); }
};

TEST_F(Fr3, ModeloAusenteOuQuebrado)
{
    struct Caso { const char* nome; QByteArray conteudo; bool criar; };
    // The truncated case stops at byte 120, right after the opening tag of Page1, so the page and
    // the root stay open. The binary one passes its length because its first byte is zero. In the
    // last one an attribute refers to an external entity, which XML forbids.
    const Caso casos[] = {
        {"Ausente.fr3", {}, false},
        {"Vazio.fr3", "", true},
        {"Truncado.fr3", Modelo({}, {}).left(120), true},
        {"OutraRaiz.fr3", "<Relatorio ScriptText=\"begin end.\"/>", true},
        {"Binario.fr3", QByteArray("\x00\x01\xff\xfe<", 5), true},
        {"Entidade.fr3", "<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><TfrxReport ScriptText=\"&e;\"/>", true},
    };
    const QString ok = QStringLiteral("Bom.fr3");
    Instalar("Bom.fr3", Modelo(QStringLiteral("begin\r\nend."), {}));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.criar)
            Instalar(c.nome, c.conteudo);
        TRelatorioFr3 r;
        ASSERT_TRUE(CarregarFr3(r, ok));
        // Starts true so that a throw, which skips the assignment, also fails the check below.
        bool carregou = true;
        EXPECT_NO_THROW(carregou = CarregarFr3(r, QLatin1String(c.nome)));
        EXPECT_FALSE(carregou);
        EXPECT_FALSE(r.Carregado()); // the template loaded before is gone too
        const QStringList l = LinhasDosRelatorios();
        ASSERT_GE(l.size(), 2);
        EXPECT_EQ(l[l.size() - 2], carimbo + QStringLiteral(" [PASSO] u=0 e=0 | abrindo ")
                                       + QLatin1String(c.nome) + QStringLiteral(" | ") + Caminho(c.nome));
        // A file that exists but cannot be understood gets the same warning as a missing one.
        EXPECT_EQ(l.last(), carimbo + QStringLiteral(" [AVISO] u=0 e=0 | relatorio nao encontrado | ")
                                + Caminho(c.nome));
    }
}

TEST_F(Fr3, ScriptDeComprasSemACaixaDeMarcar)
{
    struct Caso {
        const char* nome;
        QString script;
        QString objetos;
        const char* guarda; // nullptr: the script stays
    };
    const QString vazio = QStringLiteral("begin\r\nend.");
    // The first script names CKGERACP with no such object, and the warning still spells it
    // ckGeraCP. The second has ckAjustaPC but lacks ckGeraES, so the missing one is reported. In
    // the third the object is CKAJUSTAPV and the script says ckAjustaPV: names match whatever
    // their case, and the script stays.
    const Caso casos[] = {
        {"GeraCP.fr3", QStringLiteral("begin\r\n  if CKGERACP.Checked then Gerar;\r\nend."), {}, "ckGeraCP"},
        {"AjustaEGera.fr3", QStringLiteral("begin\r\n  ckAjustaPC.Visible := ckGeraES.Checked;\r\nend."),
         Objeto("TfrxCheckBoxView", "ckAjustaPC"), "ckGeraES"},
        {"ComACaixa.fr3", QStringLiteral("begin\r\n  ckAjustaPV.Checked := True;\r\nend."),
         Objeto("TfrxCheckBoxView", "CKAJUSTAPV"), nullptr},
        {"Comum.fr3", QStringLiteral("begin\r\n  Memo1.Text := 'Total';\r\nend."), {}, nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Instalar(c.nome, Modelo(c.script, c.objetos));
        const qsizetype antes = LinhasDosRelatorios().size();
        TRelatorioFr3 r;
        ASSERT_TRUE(CarregarFr3(r, QLatin1String(c.nome)));
        const QStringList novas = LinhasDosRelatorios().mid(antes);
        if (c.guarda) {
            EXPECT_EQ(r.TextoDoScript(), vazio);
            ASSERT_EQ(novas.size(), 2);
            EXPECT_EQ(novas[1], carimbo + QStringLiteral(" [AVISO] u=0 e=0 | script do relatorio de Compras ignorado | ")
                                    + QLatin1String(c.guarda));
        } else {
            EXPECT_EQ(r.TextoDoScript(), c.script);
            EXPECT_EQ(novas.size(), 1); // only "abrindo"
        }
    }
}

TEST_F(Fr3, SubtotalDoComprovante)
{
    struct Caso { const char* nome; const char* classe; QString texto; bool corrige; };
    const QString corrigido = QStringLiteral("[SUM(<frxDBItens.\"VALOR_ITEM\">, DetailData1)]");
    // A field name in lower case, a blank after the comma and blanks around the text do not
    // prevent the correction. Text already summing VALOR_ITEM, another band or another class does.
    const Caso casos[] = {
        {"Preco.fr3", "TfrxMemoView", QStringLiteral("[SUM(<frxDBItens.\"PRECO\">,DetailData1)]"), true},
        {"PrecoComBrancos.fr3", "TfrxMemoView", QStringLiteral("  [SUM(<frxDBItens.\"preco\">, DetailData1)]\r\n"), true},
        {"JaCorreto.fr3", "TfrxMemoView", corrigido, false},
        {"OutraBanda.fr3", "TfrxMemoView", QStringLiteral("[SUM(<frxDBItens.\"PRECO\">,MasterData1)]"), false},
        {"NaoEMemo.fr3", "TfrxSysMemoView", QStringLiteral("[SUM(<frxDBItens.\"PRECO\">,DetailData1)]"), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Instalar(c.nome, Modelo({}, Objeto(c.classe, "frxDBPVSUBTOTAL", c.texto)));
        TRelatorioFr3 r;
        ASSERT_TRUE(CarregarFr3(r, QLatin1String(c.nome)));
        // The size is taken after the load here, so the new lines are those of the correction
        // alone.
        const qsizetype antes = LinhasDosRelatorios().size();
        CorrigirSubtotalComprovante(r);
        const QStringList novas = LinhasDosRelatorios().mid(antes);
        if (c.corrige) {
            EXPECT_EQ(r.TextoDoMemo(QStringLiteral("frxDBPVSUBTOTAL")), corrigido);
            EXPECT_EQ(novas, QStringList{carimbo + QStringLiteral(" [INFO ] u=0 e=0 | subtotal do comprovante pelo bruto do item"
                                                                  " | o .fr3 somava o preco unitario")});
        } else {
            EXPECT_TRUE(novas.isEmpty());
            if (QLatin1String(c.classe) == QLatin1String("TfrxMemoView")) {
                EXPECT_EQ(r.TextoDoMemo(QStringLiteral("frxDBPVSUBTOTAL")), c.texto);
            }
        }
    }

    // A template without the memo is left alone.
    Instalar("SemSubtotal.fr3", Modelo({}, {}));
    TRelatorioFr3 r;
    ASSERT_TRUE(CarregarFr3(r, QStringLiteral("SemSubtotal.fr3")));
    const qsizetype antes = LinhasDosRelatorios().size();
    CorrigirSubtotalComprovante(r);
    EXPECT_EQ(LinhasDosRelatorios().size(), antes);
}

TEST_F(Fr3, CorrecaoSalvaEReaberta)
{
    Instalar("Comprovante.fr3",
             Modelo(QStringLiteral("begin\r\n  ckGeraCP.Checked := True;\r\nend."),
                    Objeto("TfrxMemoView", "frxDBPVSUBTOTAL",
                           QStringLiteral("[SUM(<frxDBItens.\"PRECO\">,DetailData1)]"))));
    TRelatorioFr3 r;
    ASSERT_TRUE(CarregarFr3(r, QStringLiteral("Comprovante.fr3")));
    CorrigirSubtotalComprovante(r);
    ASSERT_TRUE(r.SalvarNoArquivo(Caminho("Comprovante.fr3")));

    // A second object reads the file without CorrigirSubtotalComprovante being called again, so
    // the corrected sum has to come from what was saved.
    TRelatorioFr3 outro;
    ASSERT_TRUE(outro.CarregarDoArquivo(Caminho("Comprovante.fr3")));
    EXPECT_EQ(outro.TextoDoScript(), QStringLiteral("begin\r\nend."));
    EXPECT_EQ(outro.TextoDoMemo(QStringLiteral("frxDBPVSUBTOTAL")),
              QStringLiteral("[SUM(<frxDBItens.\"VALOR_ITEM\">, DetailData1)]"));
    // Found as memo1 though the template says Memo1, with its accents intact after the save.
    EXPECT_EQ(outro.TextoDoMemo(QStringLiteral("memo1")), QStringLiteral("Preço unitário"));
    EXPECT_EQ(outro.ClasseDoObjeto(QStringLiteral("DetailData1")), QStringLiteral("TfrxMasterData"));
    EXPECT_TRUE(outro.TextoDoMemo(QStringLiteral("DetailData1")).isEmpty()); // a band, not a memo
    EXPECT_FALSE(outro.DefinirTextoDoMemo(QStringLiteral("DetailData1"), QStringLiteral("x")));
}

} // namespace
} // namespace kalvo::teste
