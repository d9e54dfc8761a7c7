/*
 * Checks how a report model's name leads to a JSON layout in the Relatorio folder, what is logged
 * or thrown when that fails, and how a receipt's subtotal expression is rewritten. Each test puts
 * layout files in its own program folder, calls the service and compares the layout and the lines
 * added to Relatorios.log. The log is read again at each look, so a count taken before a call
 * separates that call's lines from earlier ones. The subtotal test also prepares the corrected
 * layouts, to prove the new expression gives the right amount.
 */
#include "DadosDeRelatorio.h"
#include "PastaDeTeste.h"

#include "platform/report/LayoutRelatorio.h"
#include "log/uServicosShell.h"
#include "platform/report/ServicosRelatorio.h"

#include <QDir>

namespace kalvo::teste {
namespace {

// Log lines are compared with this exact time, so the tests hold only while the clock behind the
// log stands still at it.
const QString carimbo = QStringLiteral("2024-03-05 14:07:09.042");
// Read during static initialisation, so the variable has to be set before the test program starts.
const QString pastaDosLayouts = qEnvironmentVariable("KALVO_RELATORIOS");

class Servicos : public PastaDeTeste {
protected:
    QString Caminho(const QString& arquivo) const { return Pasta() + QStringLiteral("Relatorio/") + arquivo; }
    void Instalar(const QString& arquivo, const QByteArray& conteudo) { Gravar(Caminho(arquivo), conteudo); }
    // Copies a shipped layout under its own name, so the services find it as they would in an
    // installed program.
    void InstalarDoPrograma(const char* nome)
    {
        const QString arquivo = QLatin1String(nome) + QStringLiteral(".json");
        Instalar(arquivo, Ler(pastaDosLayouts + u'/' + arquivo));
    }
    QStringList LinhasDoLog() const { return Linhas(Dia() + QStringLiteral("Relatorios.log")); }
};

TEST_F(Servicos, LayoutAusenteOuQuebrado)
{
    InstalarDoPrograma("RelResumoCaixaPadrao");
    Instalar(QStringLiteral("SoFr3.fr3"), "<TfrxReport/>");
    Instalar(QStringLiteral("Quebrado.json"), "{\"bandas\": [");
    Instalar(QStringLiteral("SemBandas.json"), "{\"bandas\": []}");
    struct Caso { const char* nome; const char* arquivo; QString detalhe; };
    // The second column is the file the name must resolve to: folder prefix and .fr3 go, .json is
    // added, so Relatorio\Ausente.fr3 gives Ausente.json. In detalhe, %1 stands for the full path,
    // filled in below; an empty detalhe expects nothing particular after the path.
    const Caso casos[] = {
        {"Ausente.fr3", "Ausente.json", {}},
        {"Relatorio\\Ausente.fr3", "Ausente.json", {}},
        {"SoFr3.fr3", "SoFr3.json", QStringLiteral(" (so ha o .fr3, que nao e desenhado: falta o layout)")},
        {"DANFCeFortesBobina.fr3", "DANFCeFortesBobina.json", QStringLiteral(" (layout ainda nao disponivel nesta versao)")},
        {"KvNFeDANFeRL1", "KvNFeDANFeRL1.json", QStringLiteral(" (layout ainda nao disponivel nesta versao)")},
        {"Quebrado.fr3", "Quebrado.json", QStringLiteral(" | Relatório %1: não é um JSON válido")},
        {"SemBandas.fr3", "SemBandas.json", QStringLiteral(" | Relatório %1: o layout não tem bandas.")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TLayoutRelatorio l;
        // A good layout is loaded first in each round, so that the failing load has something to
        // clear.
        ASSERT_TRUE(CarregarFr3(l, QStringLiteral("RelResumoCaixaPadrao.fr3")));
        bool carregou = true;
        EXPECT_NO_THROW(carregou = CarregarFr3(l, QLatin1String(c.nome)));
        EXPECT_FALSE(carregou);
        EXPECT_FALSE(l.Carregado()); // the layout loaded before is gone too
        const QString caminho = Caminho(QLatin1String(c.arquivo));
        const QStringList log = LinhasDoLog();
        // Guards the two indexes below: a failed load must leave the step line followed by the
        // warning as the last two lines.
        ASSERT_GE(log.size(), 2);
        EXPECT_EQ(log[log.size() - 2],
                  carimbo + QStringLiteral(" [PASSO] u=0 e=0 | abrindo ") + QLatin1String(c.nome) + QStringLiteral(" | ") + caminho);
        const QString aviso = carimbo + QStringLiteral(" [AVISO] u=0 e=0 | relatorio nao encontrado | ") + caminho
                              + QString(c.detalhe).replace(QStringLiteral("%1"), caminho);
        // Only the beginning is compared, which leaves room for further detail after the message.
        EXPECT_TRUE(log.last().startsWith(aviso)) << log.last().toStdString();

        try {
            // The same failure must surface here as ERelatorio. ADD_FAILURE records a load that
            // wrongly succeeds and lets the remaining cases run.
            CarregarLayoutOuFalhar(l, QLatin1String(c.nome));
            ADD_FAILURE() << "loaded";
        } catch (const ERelatorio& e) {
            EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("Relatório não encontrado: ") + caminho))
                << e.mensagem().toStdString();
        }
    }
}

TEST_F(Servicos, NomeDoModeloDaOLayoutDeMesmoNome)
{
    InstalarDoPrograma("RelReciboCaixaBobina");
    // With folder and extension, with extension only, or bare, the name must end at the same JSON
    // file, and l.nome must keep neither folder nor extension.
    for (const char* nome : {"RelReciboCaixaBobina.fr3", "Relatorio\\RelReciboCaixaBobina.fr3", "RelReciboCaixaBobina"}) {
        SCOPED_TRACE(nome);
        TLayoutRelatorio l;
        EXPECT_TRUE(CarregarFr3(l, QLatin1String(nome)));
        EXPECT_EQ(l.nome, QStringLiteral("RelReciboCaixaBobina"));
        EXPECT_EQ(l.arquivo, Caminho(QStringLiteral("RelReciboCaixaBobina.json")));
        EXPECT_NO_THROW(CarregarLayoutOuFalhar(l, QLatin1String(nome)));
    }
}

TEST_F(Servicos, SubtotalDoComprovante)
{
    // Our shipped receipts sum the item value already and stay as they are.
    for (const char* nome : {"RelPedidoVenda", "RelPedidoVendaEntrega", "RelPedidoVenda80mm"}) {
        SCOPED_TRACE(nome);
        InstalarDoPrograma(nome);
        TLayoutRelatorio l;
        ASSERT_TRUE(CarregarFr3(l, QLatin1String(nome)));
        // Counted after the load, so lines written by loading are not taken for lines of the
        // correction.
        const qsizetype antes = LinhasDoLog().size();
        CorrigirSubtotalComprovante(l);
        // Objeto gives a pointer, so a missing object has to stop the test before the next line
        // dereferences it.
        ASSERT_TRUE(l.Objeto(QStringLiteral("frxDBPVSUBTOTAL")));
        EXPECT_EQ(l.Objeto(QStringLiteral("frxDBPVSUBTOTAL"))->texto, SubtotalPeloValorDoItem());
        EXPECT_EQ(LinhasDoLog().size(), antes);
    }

    // Declared before motor, so the data outlives the engine it is offered to.
    DadosDeRelatorio dados;
    TMotorRelatorio motor;
    dados.Oferecer(motor);
    struct Caso { const char* nome; const char* tipo; const char* texto; bool corrige; };
    // The quotes are escaped twice, once for C++ and once for the JSON the text is pasted into.
    // The correction must ignore letter case and blanks, but has to leave alone a sum over another
    // band and an object that is not a text.
    const Caso casos[] = {
        {"Preco", "texto", "[SUM(<frxDBItens.\\\"PRECO\\\">,DetailData1)]", true},
        {"PrecoComBrancos", "texto", "  [sum(<frxDBItens.\\\"preco\\\">, DetailData1)] ", true},
        {"OutraBanda", "texto", "[SUM(<frxDBItens.\\\"PRECO\\\">,Outra)]", false},
        {"NaoETexto", "linha", "", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The object's name is in capitals here and is looked up below as frxDBPVSUBTOTAL, so the
        // lookup must ignore case. The data bands hold no objects, which leaves the subtotal as
        // the only text on the page.
        const QString json = QStringLiteral(
            R"({"bandas": [{"tipo": "dados", "nome": "DetailData1", "dados": "frxDBItens", "altura": 4, "objetos": []},
                           {"tipo": "dados", "nome": "Outra", "dados": "frxDBItens", "altura": 4, "objetos": []},
                           {"tipo": "resumo", "nome": "R", "altura": 5, "objetos": [
                             {"tipo": "%1", "nome": "FRXDBPVSUBTOTAL", "largura": 30, "texto": "%2", "formato": "#,##0.00"}]}]})")
                                 .arg(QLatin1String(c.tipo), QLatin1String(c.texto));
        Instalar(QLatin1String(c.nome) + QStringLiteral(".json"), json.toUtf8());
        TLayoutRelatorio l;
        ASSERT_TRUE(CarregarFr3(l, QLatin1String(c.nome) + QStringLiteral(".fr3")));
        const QString antes = l.Objeto(QStringLiteral("frxDBPVSUBTOTAL"))->texto;
        const qsizetype linhas = LinhasDoLog().size();
        CorrigirSubtotalComprovante(l);
        const QStringList novas = LinhasDoLog().mid(linhas);
        if (c.corrige) {
            EXPECT_EQ(l.Objeto(QStringLiteral("frxDBPVSUBTOTAL"))->texto, SubtotalPeloValorDoItem());
            EXPECT_EQ(novas, QStringList{carimbo + QStringLiteral(" [INFO ] u=0 e=0 | subtotal do comprovante pelo bruto do "
                                                                  "item | o layout somava o preco unitario")});
            // 59,80 + 100,20 of item values, where the unit prices made 29,90 + 25,05.
            EXPECT_EQ(motor.Preparar(l).Textos(0), QStringList{QStringLiteral("160,00")});
        } else {
            EXPECT_EQ(l.Objeto(QStringLiteral("frxDBPVSUBTOTAL"))->texto, antes);
            EXPECT_TRUE(novas.isEmpty());
        }
    }
}

} // namespace
} // namespace kalvo::teste
