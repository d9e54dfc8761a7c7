/*
 * Keeps the product's photo in step between the picture on screen, the bytes in FBytes and the
 * FOTO field, which is written only while the product is being edited. A stack shows either the
 * picture or the empty panel, and a click on either ends in DBImage1Click. A chosen or downloaded
 * photo goes through DefinirFoto for the bytes and Mostrar for the picture; MostrarDoProduto goes
 * the other way, from the field to the box. The stack's current page is itself the record of
 * whether the box is empty.
 */
#include "catalogue/telas/cadastro/uFotoDoCadProduto.h"

#include "catalogue/cadastro/uCadastroProduto.h"
#include "catalogue/cadastro/uConsultaCodigoBarras.h"
#include "catalogue/cadastro/uFotoProduto.h"
#include "catalogue/telas/cadastro/uCadProduto.h"
#include "data/module/uDados.h"
#include "platform/db/ConsultaDados.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/fields/uTemaDB.h"
#include "shell/uDialogo.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace kalvo {

namespace {

QString S(const char* t) { return QString::fromUtf8(t); }

const QColor kCinza(0x6C, 0x75, 0x7D);
const QColor kEscuro(0x21, 0x25, 0x29);
constexpr int kLarguraDoQuadro = 130;
constexpr int kAlturaDoQuadro = 108;

} // namespace

TPainelFotoVazia::TPainelFotoVazia(QWidget* pai) : QWidget(pai)
{
    setObjectName(QStringLiteral("pnlFotoVazia"));
    setToolTip(S("Clique para escolher a foto deste produto"));
    setCursor(Qt::PointingHandCursor);
}

QString TPainelFotoVazia::TextoDoGlifo()
{
    // The code lies in Unicode's private use area and has a picture only in the glyph font, hence
    // the word as a substitute.
    return TemFonteGlifos() ? QString(QChar(0xE722)) : QStringLiteral("FOTO");
}

void TPainelFotoVazia::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Qt::white);
    QPen traco(kCinza, 1, Qt::DotLine);
    p.setPen(traco);
    p.setBrush(Qt::NoBrush);
    // The extra half pixel puts the 1 px pen on pixel centres, so the antialiased line stays
    // sharp.
    p.drawRoundedRect(QRectF(rect().adjusted(6, 6, -6, -6)).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);

    // In the 130 by 108 frame this area runs from y 8 to 100: the glyph takes 16 pixels from 8,
    // the title 15 from 24, and the text gets the 61 left from 39. A taller glyph or title takes
    // its room from the text.
    const QRect dentro = rect().adjusted(9, 8, -9, -7);
    const bool glifo = TemFonteGlifos();
    p.setFont(glifo ? FonteDeGlifos(18) : FonteDoTema(12, true));
    p.setPen(kCinza);
    const int alturaGlifo = 16;
    p.drawText(QRect(dentro.left(), dentro.top(), dentro.width(), alturaGlifo), Qt::AlignCenter, TextoDoGlifo());

    p.setFont(FonteDoTema(11, true));
    p.setPen(kEscuro);
    const int topoTitulo = dentro.top() + alturaGlifo;
    p.drawText(QRect(dentro.left(), topoTitulo, dentro.width(), 15), Qt::AlignCenter, S("Sem foto"));

    p.setFont(FonteDoTema(8));
    p.setPen(kCinza);
    const int topoTexto = topoTitulo + 15;
    p.drawText(QRect(dentro.left(), topoTexto, dentro.width(), dentro.bottom() - topoTexto),
               Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
               S("Clique aqui para escolher uma imagem do computador, ou use Buscar foto para procurar pelo código "
                 "de barras."));
}

void TPainelFotoVazia::mouseReleaseEvent(QMouseEvent* e)
{
    // Only a release inside the panel counts, so dragging off it before letting go cancels the
    // click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit clicado();
}

TFotoDoCadProduto::TFotoDoCadProduto(TFrmCadProduto& form, QWidget* pai) : QObject(pai), FForm(form)
{
    // The defaults capture the parent widget or nothing at all, so replacing one of these
    // functions leaves the others working.
    escolherArquivo = [pai](const QString& filtro) {
        return QFileDialog::getOpenFileName(pai, S("Foto do produto"), QString(), filtro);
    };
    abrirNavegador = [](const QUrl& u) { return QDesktopServices::openUrl(u); };
    aviso = [](const QString& t, const QString& x) { MostrarAviso(t, x); };
    confirmar = [](const QString& t, const QString& x) { return Confirmar(t, x); };

    FPainel = new QWidget(pai);
    FPainel->setObjectName(QStringLiteral("pnlFoto"));
    auto* v = new QVBoxLayout(FPainel);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(3);
    FPilha = new QStackedWidget(FPainel);
    FPilha->setFixedSize(kLarguraDoQuadro, kAlturaDoQuadro);
    DBImage1 = new QLabel(FPilha);
    DBImage1->setObjectName(QStringLiteral("DBImage1"));
    DBImage1->setAlignment(Qt::AlignCenter);
    DBImage1->setStyleSheet(QStringLiteral("background:white;border:1px solid #DEE2E6;border-radius:6px"));
    DBImage1->setCursor(Qt::PointingHandCursor);
    // QLabel has no click signal, so eventFilter watches for the mouse release.
    DBImage1->installEventFilter(this);
    pnlFotoVazia = new TPainelFotoVazia(FPilha);
    FPilha->addWidget(DBImage1);
    FPilha->addWidget(pnlFotoVazia);
    connect(pnlFotoVazia, &TPainelFotoVazia::clicado, this, [this] { DBImage1Click(); });
    v->addWidget(FPilha);

    auto* botoes = new QHBoxLayout;
    botoes->setSpacing(2);
    // The captions and hints are UTF-8 literals converted by S; the object name must be plain
    // Latin-1. The method pointer ties each button to its action.
    const auto botao = [&](const char* nome, const char* texto, const char* dica, void (TFotoDoCadProduto::*acao)()) {
        auto* b = new TBotaoBS(FPainel);
        b->setObjectName(QLatin1String(nome));
        b->SetCaption(S(texto));
        b->setToolTip(S(dica));
        b->setFixedHeight(22);
        QFont fonte = b->font();
        fonte.setPixelSize(9); // two buttons under a 130 px frame
        b->setFont(fonte);
        connect(b, &TBotaoBS::OnClick, this, acao);
        botoes->addWidget(b);
        return b;
    };
    BitBtn2 = botao("BitBtn2", "Limpar", "Tira a foto deste produto", &TFotoDoCadProduto::BitBtn2Click);
    BitBtn4 = botao("BitBtn4", "Buscar foto",
                    "Procura uma foto deste produto no Google Imagens, pelo código de barras",
                    &TFotoDoCadProduto::BitBtn4Click);
    v->addLayout(botoes);
    // The first page added became the current one, which is the picture; with no record shown yet
    // the box has to start on the empty panel.
    MostrarFotoVazia(true);
}

bool TFotoDoCadProduto::eventFilter(QObject* o, QEvent* e)
{
    if (o == DBImage1 && e->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
        DBImage1Click();
    return QObject::eventFilter(o, e);
}

void TFotoDoCadProduto::MostrarFotoVazia(bool vazia)
{
    // The cast gives both branches a common type; the two pointer classes do not convert to each
    // other.
    FPilha->setCurrentWidget(vazia ? static_cast<QWidget*>(pnlFotoVazia) : DBImage1);
}

bool TFotoDoCadProduto::FotoVazia() const { return FPilha->currentWidget() == pnlFotoVazia; }

void TFotoDoCadProduto::Mostrar(const QImage& imagem)
{
    // The 4 pixels taken off leave room for the label's border. The stack's 130 by 108 gives 126
    // by 104, so a 1000 by 500 photo is drawn at 126 by 63. Only the picture on screen is scaled,
    // not the stored bytes.
    DBImage1->setPixmap(QPixmap::fromImage(imagem.scaled(FPilha->size() - QSize(4, 4), Qt::KeepAspectRatio,
                                                         Qt::SmoothTransformation)));
    MostrarFotoVazia(false);
}

void TFotoDoCadProduto::DefinirFoto(const QByteArray& bytes)
{
    // The bytes are kept even when the field cannot be written, so FBytes matches the box. Empty
    // bytes make the field null instead of storing a value of length zero.
    FBytes = bytes;
    if (!FForm.Cadastro().Editando())
        return;
    db::Campo& foto = FForm.qryProdutos().campo(QStringLiteral("FOTO"));
    if (bytes.isEmpty())
        foto.limpar();
    else
        foto.definir(QVariant(bytes));
}

void TFotoDoCadProduto::MostrarDoProduto()
{
    // Emptied before reading, or a product without a photo would keep the previous product's bytes
    // and cxfotoClick could store them in it.
    FBytes.clear();
    DBImage1->clear();
    const db::ConsultaDados& q = FForm.qryProdutos();
    const db::Campo* c = q.ativo() && !q.vazio() ? q.acharCampo(QStringLiteral("FOTO")) : nullptr;
    const QByteArray bytes = c && !c->nulo() ? c->comoBytes() : QByteArray();
    QImage imagem;
    // Bytes that cannot be decoded are treated like no photo: the empty panel shows, and the field
    // is left alone.
    if (!bytes.isEmpty() && imagem.loadFromData(bytes)) {
        FBytes = bytes;
        Mostrar(imagem);
        return;
    }
    MostrarFotoVazia(true);
}

void TFotoDoCadProduto::DBImage1Click()
{
    if (!FForm.Cadastro().Editando())
        return;
    // A chooser that is not set counts as a cancelled one.
    const QString arquivo = escolherArquivo ? escolherArquivo(FiltroDeImagens()) : QString();
    if (arquivo.isEmpty())
        return;
    const QImage quadro = FotoDoArquivo(arquivo);
    if (quadro.isNull()) {
        aviso(S("Foto do produto"), S("Não foi possível abrir esta imagem: ") + arquivo);
        return;
    }
    // The stored bytes are made from the same image that is shown, so the box already displays
    // what the record will hold.
    DefinirFoto(BytesDoBitmap(quadro));
    Mostrar(quadro);
}

void TFotoDoCadProduto::BitBtn2Click()
{
    // While editing too: a photo that only left the box would be saved again.
    if (FForm.Cadastro().Editando())
        FForm.qryProdutos().campo(QStringLiteral("FOTO")).limpar();
    // Outside editing only the box is emptied; the field keeps its photo, and MostrarDoProduto
    // brings it back.
    FBytes.clear();
    DBImage1->clear();
    DBImage1->update();
    MostrarFotoVazia(true);
}

void TFotoDoCadProduto::cxfotoClick()
{
    TCadastroProduto& cad = FForm.Cadastro();
    if (!cad.Editando())
        return;
    // The product on screen gets the photo first, whatever the answer to the question below.
    DefinirFoto(FBytes);
    TDados& dados = cad.Dados();
    if (confirmar(S("Confirmação"), S("Salvar esta imagem para todos produtos da Referência ?"))) {
        cad.ReabrirReferencias();
        db::ConsultaDados& r = cad.Qryreferencia();
        // The codes are collected before anything is written, so the walk over the query is
        // finished by the time the products change.
        QList<qint64> codigos;
        for (r.primeiro(); !r.eof(); r.proximo())
            codigos << r.campo(QStringLiteral("CODIGO")).comoInteiro();
        GravarFotoNosProdutos(dados, codigos, FBytes);
    }
    // Runs on either answer, not only after copying to the other products.
    dados.ComitarConexao();
}

void TFotoDoCadProduto::BitBtn4Click()
{
    // The description is the text searched for, so without one the search stops here and the
    // cursor goes to that field.
    const QString descricao = FForm.edtDescricao->text().trimmed();
    if (descricao.isEmpty()) {
        aviso(S("Atenção"), S("Digite a descrição do produto primeiro!\r\nCampo: Descrição"));
        FForm.edtDescricao->setFocus();
        FForm.edtDescricao->selectAll();
        return;
    }
    const QString busca = LerEnderecosCosmos().BuscaImagens;
    if (busca.isEmpty()) {
        aviso(S("Buscar foto"), S("Busca de imagens não configurada."));
        return;
    }
    abrirNavegador(EnderecoDaBuscaDeImagens(busca, descricao));
}

bool TFotoDoCadProduto::BaixarFotoDoProduto(const QString& url, const QString& gtin, QString& arquivo)
{
    // Cleared first, so a failed download leaves no old path with the caller.
    arquivo.clear();
    TFotoBaixada foto;
    if (!BaixarFotoParaArquivo(url, gtin, LerEnderecosCosmos(), foto))
        return false;
    DefinirFoto(foto.jpeg);
    Mostrar(foto.imagem);
    arquivo = foto.arquivo;
    // True needs a file as well: a photo that was shown and stored but has no file path still
    // gives false.
    return !arquivo.isEmpty();
}

} // namespace kalvo
