#include "people/telas/uMolduraReceber.h"

#include "base/Excecoes.h"
#include "base/TextoBR.h"
#include "people/uOpcoesReceber.h"
#include "shell/theme/base/uCabecalhoBS.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uPainelBS.h"
#include "shell/theme/fields/uCaixaCampo.h"
#include "shell/theme/fields/uCampoLista.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/uDialogo.h"
#include "data/module/uDados.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>

namespace kalvo {

TMolduraReceber MontarMolduraReceber(QDialog* form, const QString& titulo, const QString& subtitulo, int largura,
                                     int altura)
{
    form->setFixedSize(largura, altura);
    form->setWindowTitle(titulo);
    QPalette pal = form->palette();
    pal.setColor(QPalette::Window, CorPagina);
    form->setPalette(pal);
    form->setAutoFillBackground(true);
    form->setFont(FonteDoTema(13));
    TMolduraReceber m;
    // The fields sit on the page colour, so the kit's controls paint it around their boxes.
    auto* corpo = new TPainelBS(form);
    corpo->setObjectName(QStringLiteral("pnCorpo"));
    corpo->SetCorFundo(CorPagina);
    corpo->setGeometry(0, 0, largura, altura);
    m.Corpo = corpo;
    m.Cabecalho = CriarCabecalho(form, titulo, subtitulo);
    m.Rodape = new TRodapeBS(form);
    m.Rodape->setObjectName(QStringLiteral("pnRodape"));
    return m;
}

QLabel* RotuloReceber(QWidget* pai, const QString& texto, int x, int y, int largura)
{
    auto* r = new QLabel(texto, pai);
    r->setTextFormat(Qt::PlainText);
    r->setFont(FonteDoTema(12, true));
    QPalette pal = r->palette();
    pal.setColor(QPalette::WindowText, CorTexto);
    r->setPalette(pal);
    r->setGeometry(x, y, largura, 20);
    return r;
}

QLineEdit* EditReceber(QWidget* pai, const QString& nome, int x, int y, int largura)
{
    auto* e = new QLineEdit(pai);
    e->setObjectName(nome);
    e->setFrame(false);
    e->setFont(FonteDoTema(14));
    e->setGeometry(x, y, largura, 30);
    EncaixarEmCaixa(e);
    return e;
}

QLineEdit* EditMoeda(QWidget* pai, const QString& nome, int x, int y, int largura)
{
    QLineEdit* e = EditReceber(pai, nome, x, y, largura);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return e;
}

TCampoLista* ListaReceber(QWidget* pai, const QString& nome, int x, int y, int largura)
{
    auto* l = new TCampoLista(pai);
    l->setObjectName(nome);
    l->setGeometry(x - 4, y - 4, largura + 8, 38);
    return l;
}

void EncherLista(TCampoLista* lista, const std::vector<TOpcaoLista>& opcoes, qint64 codigo)
{
    lista->SetItens({});
    for (const TOpcaoLista& o : opcoes)
        lista->AdicionarItem(o.texto, o.codigo);
    if (codigo >= 0)
        EscolherCodigo(lista, codigo);
}

qint64 CodigoDaLista(const TCampoLista* lista)
{
    const QVariant v = lista->DadoDoItem(lista->ItemIndex());
    return v.isValid() ? v.toLongLong() : 0;
}

void EscolherCodigo(TCampoLista* lista, qint64 codigo)
{
    for (int i = 0; i < lista->Itens().size(); ++i)
        if (lista->DadoDoItem(i).toLongLong() == codigo) {
            lista->SetItemIndex(i);
            return;
        }
    lista->SetItemIndex(-1);
}

QString TextoMoeda(Currency v) { return FormatarNumero(v, 2); }
QString TextoPerc(double v) { return FormatarNumero(v, 2); }
Currency LerMoeda(const QLineEdit* e) { return TentarLerValorBR(e->text().trimmed()).value_or(Currency()); }
double LerPerc(const QLineEdit* e) { return TentarLerNumeroBR(e->text().trimmed()).value_or(0.0); }

TCaixasReceber::TCaixasReceber()
{
    aviso = [](const QString& t, const QString& x) { MostrarAviso(t, x); };
    confirmar = [](const QString& t, const QString& x) { return Confirmar(t, x); };
    erro = [](std::exception& e) {
        if (auto& tratador = TratadorDeExcecaoDaAplicacao())
            tratador(e);
        else
            MostrarErro(QStringLiteral("Erro"), MensagemDaExcecao(e));
    };
}

} // namespace kalvo
