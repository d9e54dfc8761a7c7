// Renders a page of the kit's fields and navigation (input boxes, list and date fields with
// their pop-ups, the month calendar, tab strips in each style, the stacked list, option rows,
// an option group and columns) to a PNG, for a look by eye.
//   amostra_campos [arquivo.png]     (default /tmp/kalvo-campos.png)

#include "shell/theme/fields/uAbasBS.h"
#include "shell/theme/base/uBotaoIcone.h"
#include "shell/theme/base/uCabecalhoBS.h"
#include "shell/theme/fields/uCaixaCampo.h"
#include "shell/theme/fields/uCalendarioMes.h"
#include "shell/theme/fields/uCampoData.h"
#include "shell/theme/fields/uCampoLista.h"
#include "shell/theme/base/uColunasBS.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/fields/uGrupoOpcoesBS.h"
#include "shell/theme/fields/uOpcaoBS.h"
#include "shell/theme/base/uPainelBS.h"
#include "shell/theme/fields/uPilhaBS.h"

#include <QApplication>
#include <QCheckBox>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include <cstdio>

using namespace kalvo;

namespace {

// The label has a fixed height of 18 px and no word wrap, so text wider than w is cut off; long
// captions need a larger w, as the 500 passed for the option rows. The parent owns the label.
QLabel* Rotulo(QWidget* pai, const QString& texto, int x, int y, int w = 300)
{
    auto* r = new QLabel(texto, pai);
    r->setGeometry(x, y, w, 18);
    QFont f = r->font();
    f.setPixelSize(12);
    r->setFont(f);
    return r;
}

// The line edit is created and placed first, in the parent's coordinates, and then wrapped by
// EncaixarEmCaixa. What comes back is the box, so callers reach the edit itself through Filho().
TCaixaCampo* Caixa(QWidget* pai, const QString& texto, int x, int y, int w)
{
    auto* edit = new QLineEdit(texto, pai);
    edit->setGeometry(x, y, w, 30);
    return EncaixarEmCaixa(edit);
}

// The check box is tied to the row only by being its child; no further call hands it over. The row
// gets no geometry here, because rows are created inside a group.
TOpcaoBS* Opcao(QWidget* pai, const QString& titulo, const QString& dica, bool marcada)
{
    auto* o = new TOpcaoBS(pai);
    o->SetTitulo(titulo);
    o->SetDica(dica);
    auto* marca = new QCheckBox(o);
    marca->setChecked(marcada);
    return o;
}

// A pop-up window drawn into the page at its place.
void Sobrepor(QImage& img, const QWidget* pagina, QWidget* popup)
{
    // Without a pop-up there is nothing to draw and the page image stays as it is.
    if (!popup)
        return;
    QPainter p(&img);
    // The pop-up is a window of its own, so its geometry is in screen coordinates and has to be
    // mapped into the page. With the page at (100, 50) on screen, a pop-up at (320, 300) is drawn
    // at (220, 250).
    p.drawPixmap(pagina->mapFromGlobal(popup->geometry().topLeft()), popup->grab());
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString destino = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/kalvo-campos.png");

    // Lives on the stack, declared after app, so it is destroyed before the application object and
    // takes its child widgets with it.
    TPainelBS pagina;
    pagina.SetCorFundo(CorPagina);
    pagina.resize(1260, 900);
    CriarCabecalho(&pagina, QStringLiteral("Amostra dos campos"),
                   QStringLiteral("Caixas de texto, listas e datas com os seus pop-ups, o calendário, as abas em "
                                  "cada estilo, a navegação empilhada, as linhas de opção, um grupo e colunas."));

    // Fields.
    auto* campos = new TPainelBS(&pagina);
    campos->ComoCartao(CorPagina);
    campos->setGeometry(16, 90, 600, 330);
    Rotulo(campos, QStringLiteral("caixa · com foco · desabilitada · com acessório"), 16, 12);
    Caixa(campos, QStringLiteral("Consumidor Final"), 20, 40, 170);
    TCaixaCampo* focada = Caixa(campos, QStringLiteral("7891234567895"), 210, 40, 170);
    // Disables the inner edit through Filho(), not the box around it.
    Caixa(campos, QStringLiteral("somente leitura"), 400, 40, 170)->Filho()->setEnabled(false);
    auto* senha = new TCaixaCampo(campos);
    senha->PorCorpoEm(20, 96, 250);
    // Built without a parent, unlike the edits made by Caixa: here the box exists first and
    // receives the edit through Hospedar.
    auto* edtSenha = new QLineEdit(QStringLiteral("segredo"));
    edtSenha->setFrame(false);
    edtSenha->setEchoMode(QLineEdit::Password);
    senha->Hospedar(edtSenha);
    auto* olho = new TBotaoIcone;
    olho->SetGlifoAlt(QStringLiteral("o"));
    senha->PorAcessorio(olho, 28);

    Rotulo(campos, QStringLiteral("lista · escolhida · aberta · desabilitada"), 16, 150);
    (new TCampoLista(campos))->setGeometry(16, 176, 180, 42);
    // This list stays closed and later receives the simulated mouse entry, so the page also shows
    // that state.
    auto* uf = new TCampoLista(campos);
    uf->SetItens({"Minas Gerais", "Paraná", "Rio de Janeiro", "São Paulo", "Santa Catarina", "Bahia", "Goiás",
                  "Pernambuco"});
    uf->SetItemIndex(3);
    uf->setGeometry(16, 226, 180, 42);
    auto* aberta = new TCampoLista(campos);
    // Reuses the items of uf, so both lists offer the same choices. This is the one opened just
    // before the page is captured.
    aberta->SetItens(uf->Itens());
    aberta->SetItemIndex(1);
    aberta->setGeometry(212, 176, 180, 42);
    auto* desligada = new TCampoLista(campos);
    desligada->SetItens({"Dinheiro"});
    desligada->SetItemIndex(0);
    desligada->setGeometry(408, 176, 180, 42);
    desligada->setEnabled(false);

    Rotulo(campos, QStringLiteral("data · vazia · desabilitada"), 212, 226, 300);
    auto* data = new TCampoData(campos);
    data->SetData(QDate(2026, 2, 10));
    data->move(212, 250);
    (new TCampoData(campos))->move(372, 250);
    auto* dataDesligada = new TCampoData(campos);
    // 29 February exists only in leap years: 2024 is valid, while the same day in 2023 would give
    // an invalid QDate.
    dataDesligada->SetData(QDate(2024, 2, 29));
    dataDesligada->move(16, 280);
    dataDesligada->setEnabled(false);

    // Calendar and stacked list.
    auto* cal = new TCalendarioMes(&pagina);
    cal->move(632, 90);
    cal->Preparar(QDate(2026, 2, 10));
    auto* pilha = new TPilhaBS(&pagina);
    pilha->setGeometry(916, 90, 220, 250);
    pilha->SetCabecalho(QStringLiteral("Configurações"));
    pilha->Itens().Add(QStringLiteral("Empresa"), QStringLiteral("Dados da empresa"), cbPrimary, QStringLiteral("3"));
    pilha->Itens().Add(QStringLiteral("Caixa e pagamentos"), {}, cbSuccess);
    // A long title and a fourth argument share one row of a list only 220 px wide, which shows how
    // the row copes with little room.
    pilha->Itens().Add(QStringLiteral("Notas fiscais eletrônicas de consumidor"), {}, cbWarning, QStringLiteral("NFC-e"));
    pilha->Itens().Add(QStringLiteral("Impressoras"), {}, cbTeal);
    pilha->Itens().Add(QStringLiteral("Integrações"), {}, cbViolet);
    pilha->SetIndice(2);

    // Tab strips.
    auto* abas = new TPainelBS(&pagina);
    abas->ComoCartao(CorPagina);
    abas->setGeometry(16, 436, 600, 300);
    // The order must match the values of TEstiloAbas, because the loop uses one index for both the
    // caption and the style. A new style needs a name here and a higher loop limit.
    const char* const estilos[] = {"eaSublinha", "eaPilula", "eaPilulaSuave", "eaCartao", "eaSegmento"};
    for (int e = 0; e < 5; ++e) {
        // Each style takes a 56 px step: for e = 4 the caption is at y = 236 and the strip at 230,
        // ending at 270, inside the 300 px card.
        Rotulo(abas, QString::fromLatin1(estilos[e]), 16, 12 + 56 * e, 120);
        auto* a = new TAbasBS(abas);
        a->setGeometry(130, 6 + 56 * e, 450, 40);
        a->SetEstilo(TEstiloAbas(e));
        a->SetItens({"Vendas", "Mesas", "Delivery"});
        a->SetIndice(1);
        a->SetColor(CorBranca);
    }

    // Option rows in a group, and columns.
    auto* opcoes = new TPainelBS(&pagina);
    opcoes->ComoCartao(CorPagina);
    opcoes->setGeometry(632, 360, 612, 520);
    Rotulo(opcoes, QStringLiteral("linhas de opção (explicações como texto) e colunas"), 16, 12, 500);
    auto* grupo = new TGrupoOpcoesBS(opcoes);
    grupo->setGeometry(16, 40, 580, 100);
    grupo->SetDicasEmBalao(false);
    TOpcaoBS* imprimir = Opcao(grupo, QStringLiteral("Imprimir o comprovante"),
                               QStringLiteral("Imprime ao fechar a venda, na impressora do caixa."), true);
    imprimir->SetSelo(QStringLiteral("novo"));
    Opcao(grupo, QStringLiteral("Pedir o CPF"), QStringLiteral("Pergunta o CPF do consumidor antes de emitir a nota."),
          false);
    auto* destaque = Opcao(grupo, QStringLiteral("Vender sem estoque"),
                           QStringLiteral("Deixa vender produtos com estoque zerado ou negativo."), false);
    destaque->SetDestacada(true);
    destaque->SetOcupa(2);
    auto* serie = new TOpcaoBS(grupo);
    serie->SetTitulo(QStringLiteral("Série da NFC-e"));
    serie->SetDica(QStringLiteral("A série em que as notas deste caixa são numeradas."));
    serie->SetLarguraCampo(160);
    auto* caixaSerie = new TCaixaCampo(serie);
    auto* edtSerie = new QLineEdit(QStringLiteral("1"));
    edtSerie->setFrame(false);
    caixaSerie->Hospedar(edtSerie);
    auto* modo = new TOpcaoBS(grupo);
    modo->SetTitulo(QStringLiteral("Modo do terminal"));
    modo->SetSelo(QStringLiteral("reiniciar"));
    modo->SetSeloCor(cbDanger);
    auto* listaModo = new TCampoLista(modo);
    listaModo->SetItens({"Caixa", "Restaurante", "Delivery"});
    listaModo->SetItemIndex(0);
    // Here the whole row is disabled, and Qt passes that on to the check box inside it.
    auto* desligado = Opcao(grupo, QStringLiteral("Balança no caixa"), QStringLiteral("Sem balança configurada."), false);
    desligado->setEnabled(false);

    auto* colunas = new TColunasBS(opcoes);
    // The position is fixed, so the group above, which starts at y = 40, has 360 px before it
    // would run into the columns.
    colunas->setGeometry(16, 400, 580, 100);
    const char* const titulos[] = {"Coluna 1", "Coluna 2", "Coluna 3"};
    for (const char* t : titulos) {
        auto* c = new TPainelBS(colunas);
        c->ComoCartao(CorBranca);
        c->SetCorBorda(CorLinha);
        // Only the size is set, with no position, since the panel is a child of the columns
        // widget. The caption box reaches x = 162, so it fits whole only in a panel at least that
        // wide.
        c->resize(100, 90);
        Rotulo(c, QString::fromLatin1(t), 12, 10, 150);
    }

    pagina.show();
    pagina.activateWindow();
    // Lets the show and activation events run first, since a widget gets keyboard focus only while
    // its window is active. The second pass, after setFocus, handles the events the focus change
    // leaves pending.
    QApplication::processEvents();
    focada->Filho()->setFocus();
    QApplication::processEvents();
    const QPixmap comFoco = focada->grab();
    {
        // Simulates the mouse entering the list, with no real pointer needed. sendEvent delivers
        // it before returning, so the event can live on the stack.
        QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(uf, &e);
    }
    aberta->Abrir();
    QApplication::processEvents();
    // Grabbing the page renders it and its child widgets, but not separate windows, which is why
    // the open pop-up is added afterwards.
    QImage img = pagina.grab().toImage();
    Sobrepor(img, &pagina, aberta->Popup());
    {
        // The focused look, taken before the list's pop-up took the focus.
        QPainter p(&img);
        // The box sits inside a card, so its position must be mapped to the page: a point at (210,
        // 40) in campos, itself at (16, 90), becomes (226, 130). The enclosing block ends the
        // painter before the image is saved.
        p.drawPixmap(focada->mapTo(&pagina, QPoint(0, 0)), comFoco);
    }
    // Qt picks the format from the file extension, so an unknown extension fails just like a path
    // that can't be written. Failure goes to stderr with exit code 1; on success the path is
    // printed to stdout.
    if (!img.save(destino)) {
        std::fprintf(stderr, "não consegui gravar %s\n", qPrintable(destino));
        return 1;
    }
    std::printf("%s\n", qPrintable(destino));
    return 0;
}
