/*
 * Turns a printer's byte stream into a picture by running it through a small interpreter.
 * DesenharEscPos makes sure a Qt application exists, gives the bytes to a fresh Impressora and
 * returns its paper. Processar reads one command at a time through a shared cursor. Text and
 * pictures gather as pieces in linha_, and Pular draws them on the paper, or in page mode on a
 * separate page that ImprimirPagina later copies to the paper. Settings change fields that later
 * pieces read, so the order of the commands decides the result. Malformed or unknown input throws
 * std::runtime_error.
 */
#include "RenderizadorEscPos.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QList>
#include <QPainter>

#include <iconv.h>
#include <qrencode.h>

#include <memory>
#include <stdexcept>

namespace kalvo::teste {

namespace {
// 576 dots make 48 cells of font A, 64 of font B, or 72 bytes in a raster row.
constexpr int kLargura = 576;

void GarantirAplicacao()
{
    // Qt allows one application object per process, so one the test already made is used as it is.
    if (QGuiApplication::instance())
        return;
    // The platform plugin is chosen when the application is constructed, so the variable has to be
    // set before that; a value from outside is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps a reference to argc and the argv pointer for as long as it lives, so
    // these are static like the application itself.
    static int argc = 1;
    static char nome[] = "renderizador";
    static char* argv[] = {nome, nullptr};
    static QGuiApplication app(argc, argv);
}

// One byte of text in the printer's code page.
QString Caractere(quint8 b, int tabela)
{
    // The lower half is ASCII in each table listed below, so no conversion is needed.
    if (b < 0x80)
        return QString(QChar(b));
    // The keys are the numbers that ESC t selects; a number not listed here is drawn as IBM437.
    static const QHash<int, const char*> nomes{{0, "IBM437"}, {2, "IBM850"}, {3, "IBM860"}, {16, "CP1252"}, {18, "IBM852"}};
    const char* nome = nomes.value(tabela, "IBM437");
    const iconv_t cd = ::iconv_open("UTF-8", nome);
    char in[1] = {char(b)};
    char out[8] = {};
    char* pin = in;
    char* pout = out;
    size_t nin = 1, nout = sizeof out;
    ::iconv(cd, &pin, &nin, &pout, &nout);
    ::iconv_close(cd);
    // The length is what iconv wrote: byte 0x82 in table 0 is "é" and gives two bytes. A byte with
    // no character in the table gives an empty string, but its piece still takes a full cell.
    return QString::fromUtf8(out, pout - out);
}

// Each piece keeps its own copy, so a change in the middle of a line leaves the characters before
// it as they were.
struct Fonte {
    bool fonteB = false;
    bool negrito = false;
    bool sublinhado = false;
    bool larguraDupla = false;
    bool alturaDupla = false;
    bool invertido = false;
    int LarguraCelula() const { return (fonteB ? 9 : 12) * (larguraDupla ? 2 : 1); }
    int AlturaCelula() const { return (fonteB ? 17 : 24) * (alturaDupla ? 2 : 1); }
};

// A piece of a line: a glyph in its font or a picture.
struct Peca {
    QString texto;
    Fonte fonte;
    QImage imagem;
    // A null picture marks the piece as a glyph, whose size comes from the font: double width in
    // font A gives 24 dots.
    int Largura() const { return imagem.isNull() ? fonte.LarguraCelula() : imagem.width(); }
    int Altura() const { return imagem.isNull() ? fonte.AlturaCelula() : imagem.height(); }
};

// Rows are padded to whole bytes and the highest bit is the leftmost dot. With w = 10 a row takes
// 2 bytes, so the dot x = 9, y = 1 is in byte 1 * 2 + 1 = 3 under mask 0x40. Dots past the end of
// dados stay white. Each dot becomes a block of escalaX by escalaY pixels.
QImage RasterParaImagem(const QByteArray& dados, int w, int h, int escalaX = 1, int escalaY = 1)
{
    QImage img(w * escalaX, h * escalaY, QImage::Format_RGB32);
    img.fill(Qt::white);
    const int porLinha = (w + 7) / 8;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const qsizetype i = qsizetype(y) * porLinha + x / 8;
            if (i < dados.size() && (quint8(dados.at(i)) & (0x80 >> (x % 8))))
                for (int sy = 0; sy < escalaY; ++sy)
                    for (int sx = 0; sx < escalaX; ++sx)
                        img.setPixel(x * escalaX + sx, y * escalaY + sy, qRgb(0, 0, 0));
        }
    return img;
}

QImage Marca(const QString& texto, int largura, int altura, bool tracejada)
{
    QImage img(largura, altura, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(QPen(QColor(120, 120, 120), 1, tracejada ? Qt::DashLine : Qt::SolidLine));
    // A one pixel outline reaches one pixel past the given width and height, hence the -1 to keep
    // it inside the picture.
    p.drawRect(0, 0, largura - 1, altura - 1);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(14);
    p.setFont(f);
    p.drawText(img.rect(), Qt::AlignCenter, texto);
    return img;
}

// Holds the whole printer state for one run: input cursor, pending line, paper, page, and the
// settings for text, barcodes, QR codes and graphics.
class Impressora {
public:
    // papel_ usually has spare rows below y_, so the result is cut to the rows used. Without
    // output it is still one white row high, not a null image.
    QImage Papel() const
    {
        QImage r(kLargura, qMax(y_, 1), QImage::Format_RGB32);
        r.fill(Qt::white);
        QPainter p(&r);
        p.drawImage(0, 0, papel_);
        return r;
    }

    void Processar(const QByteArray& b)
    {
        b_ = b;
        i_ = 0;
        while (i_ < b_.size()) {
            const quint8 c = Byte();
            switch (c) {
            case 0x0A:
                Pular();
                break;
            // Ignored, so CR LF moves the paper once.
            case 0x0D:
                break;
            case 0x09:
                while (LarguraDaLinha() % (8 * 12) != 0 || linha_.isEmpty())
                    Texto(QStringLiteral(" "));
                break;
            case 0x0C:
                if (modoPagina_)
                    ImprimirPagina(true);
                break;
            case 0x0F:
                fonte_.fonteB = true;
                break;
            case 0x12:
                fonte_.fonteB = false;
                break;
            case 0x10:
                Dle();
                break;
            case 0x1B:
                Esc();
                break;
            case 0x1D:
                Gs();
                break;
            case 0x1C:
                Fs();
                break;
            default:
                if (c < 0x20)
                    throw std::runtime_error("byte de controle desconhecido " + std::to_string(c));
                Texto(Caractere(c, tabela_));
            }
        }
        // A last line without its line feed is still drawn; in page mode it reaches only the page.
        if (!linha_.isEmpty())
            Pular();
    }

private:
    // Parameters are read through here or Bytes, so i_ never passes the end and a command cut
    // short throws.
    quint8 Byte()
    {
        if (i_ >= b_.size())
            throw std::runtime_error("comando cortado no fim dos bytes");
        return quint8(b_.at(i_++));
    }
    int Le2()
    {
        // The low byte is read in its own statement because the operands of | have no fixed order
        // of evaluation. The bytes 0x40 0x02 give 0x0240 = 576.
        const int lo = Byte();
        return lo | (Byte() << 8);
    }
    // The length often comes from the input itself, so it is checked before the cursor moves.
    QByteArray Bytes(qsizetype n)
    {
        if (n < 0 || i_ + n > b_.size())
            throw std::runtime_error("comando com tamanho além dos bytes");
        const QByteArray r = b_.mid(i_, n);
        i_ += n;
        return r;
    }

    void Texto(const QString& t) { linha_ << Peca{t, fonte_, {}}; }
    void Imagem(const QImage& img) { linha_ << Peca{{}, fonte_, img}; }
    int LarguraDaLinha() const
    {
        int w = 0;
        for (const Peca& p : linha_)
            w += p.Largura();
        return w;
    }

    // The line goes to the paper (or the page) and the paper moves on.
    void Pular()
    {
        int altura = 0;
        for (const Peca& p : linha_)
            altura = qMax(altura, p.Altura());
        // A picture alone in its line advances by its own height, so bands sent one after the
        // other join without a gap. Other lines advance at least espaco_: font A is 24 high but
        // moves 30, double height moves 48, and an empty line moves 30 by default.
        const bool soImagem = !linha_.isEmpty() && !linha_.first().imagem.isNull() && linha_.size() == 1;
        const int avanco = soImagem ? altura : qMax(altura, espaco_);
        QImage& alvo = modoPagina_ ? pagina_ : papel_;
        int& y = modoPagina_ ? yPagina_ : y_;
        const int largura = modoPagina_ ? regiao_.width() : kLargura;
        // This may replace papel_, so it must come before the painter is opened on it.
        if (!modoPagina_)
            Crescer(y + avanco);
        int x = modoPagina_ ? regiao_.x() + xPagina_ : 0;
        if (!modoPagina_) {
            // Ten cells of font A take 120 dots and leave 456: centred they start at 228, to the
            // right at 456. A line wider than the paper starts at 0 and is cut at the right edge;
            // nothing wraps.
            const int sobra = qMax(0, largura - LarguraDaLinha());
            x = alinhamento_ == 1 ? sobra / 2 : alinhamento_ == 2 ? sobra : 0;
        }
        // a page region clips what goes past it, as the printer does
        const int origem = modoPagina_ ? regiao_.y() : 0;
        QPainter p(&alvo);
        if (modoPagina_)
            p.setClipRect(regiao_);
        for (const Peca& peca : linha_) {
            // Pieces stand on a common bottom edge: a 24 dot glyph beside a 48 dot one starts 24
            // rows lower.
            const int topo = origem + y + (altura - peca.Altura());
            if (!peca.imagem.isNull()) {
                p.drawImage(x, topo, peca.imagem);
            } else {
                Desenhar(p, peca, x, topo);
            }
            x += peca.Largura();
        }
        linha_.clear();
        y += avanco;
        // The horizontal position set by ESC $ holds for a single line.
        xPagina_ = 0;
    }

    static void Desenhar(QPainter& p, const Peca& peca, int x, int topo)
    {
        const Fonte& f = peca.fonte;
        const QRect celula(x, topo, f.LarguraCelula(), f.AlturaCelula());
        // The background is filled in paper coordinates, before the scaling, because celula
        // already has the doubled size.
        if (f.invertido)
            p.fillRect(celula, Qt::black);
        QFont fonte(QStringLiteral("DejaVu Sans Mono"));
        fonte.setPixelSize(f.fonteB ? 15 : 20);
        fonte.setBold(f.negrito);
        fonte.setStretch(f.fonteB ? 90 : 100);
        // Double sizes come from scaling the painter over the plain cell, so the underline grows
        // with the glyph. The restore keeps the scale and offset away from the next piece.
        p.save();
        p.translate(x, topo);
        p.scale(f.larguraDupla ? 2 : 1, f.alturaDupla ? 2 : 1);
        p.setFont(fonte);
        p.setPen(f.invertido ? Qt::white : Qt::black);
        p.drawText(QRect(0, 0, f.fonteB ? 9 : 12, f.fonteB ? 17 : 24), Qt::AlignCenter, peca.texto);
        if (f.sublinhado)
            p.drawLine(0, (f.fonteB ? 17 : 24) - 2, f.fonteB ? 9 : 12, (f.fonteB ? 17 : 24) - 2);
        p.restore();
    }

    // Makes papel_ at least altura rows high and keeps what is drawn. The 512 extra rows save a
    // full copy at each line. Callers must do this before drawing below the current height.
    void Crescer(int altura)
    {
        if (altura <= papel_.height())
            return;
        QImage maior(kLargura, altura + 512, QImage::Format_RGB32);
        maior.fill(Qt::white);
        QPainter(&maior).drawImage(0, 0, papel_);
        papel_ = maior;
    }

    // The pending line goes out first so that the mark stands below it. The mark is drawn straight
    // on the paper and moves it by 22 rows.
    void Marcar(const QString& texto, bool tracejada)
    {
        if (!linha_.isEmpty())
            Pular();
        const QImage m = Marca(texto, kLargura, 22, tracejada);
        Crescer(y_ + m.height());
        QPainter(&papel_).drawImage(0, y_, m);
        y_ += m.height();
    }

    // Puts the text settings back to their starting values and leaves page mode; the paper and the
    // stored logos stay.
    void Reiniciar()
    {
        fonte_ = {};
        alinhamento_ = 0;
        espaco_ = 30;
        tabela_ = 0;
        modoPagina_ = false;
    }

    // Every region of the page goes to the paper at its place, the page as high as the lowest.
    void ImprimirPagina(bool sair)
    {
        // Done while page mode is still on, so the pending text lands on the page before the page
        // is copied.
        if (!linha_.isEmpty())
            Pular();
        Crescer(y_ + alturaPagina_);
        QPainter(&papel_).drawImage(0, y_, pagina_.copy(0, 0, kLargura, alturaPagina_));
        y_ += alturaPagina_;
        pagina_.fill(Qt::white);
        // The cleared page starts again with the height of the current region. QRect::bottom() is
        // the last row inside, so y = 100 with a height of 200 gives 299 + 1 = 300.
        alturaPagina_ = regiao_.bottom() + 1;
        paginaNova_ = true;
        yPagina_ = 0;
        if (sair)
            modoPagina_ = false;
    }

    void Dle()
    {
        const quint8 c = Byte();
        if (c == 0x04) { // status request: nothing on paper
            // Request 8 carries one more parameter, which must be consumed or it would be read as
            // the next command.
            if (Byte() == 0x08)
                Byte();
            return;
        }
        if (c == 0x05) {
            Byte();
            return;
        }
        throw std::runtime_error("DLE desconhecido");
    }

    void Esc()
    {
        const quint8 c = Byte();
        switch (c) {
        case '@':
            Reiniciar();
            break;
        case '!': {
            // One byte sets five attributes together, and a zero bit turns its attribute off. 0x30
            // gives double height and double width without bold, underline or font B. Inversion is
            // not touched.
            const quint8 n = Byte();
            fonte_.fonteB = n & 0x01;
            fonte_.negrito = n & 0x08;
            fonte_.alturaDupla = n & 0x10;
            fonte_.larguraDupla = n & 0x20;
            fonte_.sublinhado = n & 0x80;
            break;
        }
        case 'E':
            // Testing the lowest bit accepts both the numbers 0 and 1 and the digits '0' and '1'
            // (0x30 and 0x31).
            fonte_.negrito = Byte() & 1;
            break;
        case '-':
            fonte_.sublinhado = Byte() != 0;
            break;
        case 'M':
            fonte_.fonteB = Byte() & 1;
            break;
        case 'a': {
            // like the printers: only at the start of a line
            const int n = Byte() % 3;
            if (linha_.isEmpty())
                alinhamento_ = n;
            break;
        }
        case '2':
            espaco_ = 30;
            break;
        case '3':
            espaco_ = Byte();
            break;
        case 't':
            tabela_ = Byte();
            break;
        case 'p':
            Bytes(3);
            Marcar(QStringLiteral("pulso da gaveta"), false);
            break;
        case '(': { // ESC ( A beep
            // The function letter is read only to get past it; the block is skipped by its length
            // whatever the letter.
            const QByteArray cab = Bytes(1);
            Bytes(Le2());
            Q_UNUSED(cab);
            break;
        }
        case 'L':
            // Text from before the switch belongs on the paper, so it goes out while page mode is
            // still off.
            if (!linha_.isEmpty())
                Pular();
            modoPagina_ = true;
            if (pagina_.isNull()) {
                pagina_ = QImage(kLargura, 400, QImage::Format_RGB32);
                pagina_.fill(Qt::white);
                alturaPagina_ = regiao_.bottom() + 1;
            }
            paginaNova_ = true;
            break;
        case 'S':
            modoPagina_ = false;
            break;
        case 0x0C:
            ImprimirPagina(false);
            break;
        case 'T':
            Byte(); // direction: drawn left to right here
            break;
        case 'W': {
            // Declarators are initialised from left to right, so the four values are read in the
            // order they are sent.
            const int x = Le2(), y = Le2(), w = Le2(), h = Le2();
            // a second region on the same page keeps what the first one drew
            regiao_ = QRect(x, y, qMax(w, 1), qMax(h, 1));
            // On a new page the first region sets the height; later ones can only raise it. After
            // a region ending at row 300, one with y = 100 and h = 150 ends at 250 and the page
            // stays 300 high.
            const int altura = paginaNova_ ? regiao_.bottom() + 1 : qMax(alturaPagina_, regiao_.bottom() + 1);
            paginaNova_ = false;
            // The buffer only grows, and what earlier regions drew is copied over.
            if (pagina_.isNull() || pagina_.height() < altura) {
                QImage maior(kLargura, altura, QImage::Format_RGB32);
                maior.fill(Qt::white);
                if (!pagina_.isNull())
                    QPainter(&maior).drawImage(0, 0, pagina_);
                pagina_ = maior;
            }
            alturaPagina_ = altura;
            xPagina_ = yPagina_ = 0;
            break;
        }
        case '$':
            // Pular sets xPagina_ back to 0, so the pending line has to go before the new position
            // is stored.
            if (!linha_.isEmpty())
                Pular();
            xPagina_ = Le2();
            break;
        case '*': {
            const quint8 m = Byte();
            if (m != 33)
                throw std::runtime_error("ESC * só com 24 pontos");
            const int w = Le2();
            const QByteArray dados = Bytes(qsizetype(w) * 3);
            QImage img(w, 24, QImage::Format_RGB32);
            img.fill(Qt::white);
            for (int x = 0; x < w; ++x)
                for (int y = 0; y < 24; ++y)
                    if (quint8(dados.at(x * 3 + y / 8)) & (0x80 >> (y % 8)))
                        img.setPixel(x, y, qRgb(0, 0, 0));
            Imagem(img);
            break;
        }
        default:
            throw std::runtime_error("ESC desconhecido " + std::to_string(c));
        }
    }

    void Gs()
    {
        const quint8 c = Byte();
        switch (c) {
        case '!': {
            const quint8 n = Byte();
            // The high half is the width and the low half the height; a nonzero half is drawn as
            // double, whatever its factor.
            fonte_.larguraDupla = n & 0xF0;
            fonte_.alturaDupla = n & 0x0F;
            break;
        }
        case 'B':
            fonte_.invertido = Byte() & 1;
            break;
        case 'V':
            Byte();
            Marcar(QStringLiteral("✂ corte"), true);
            break;
        case 'w':
            larguraBarra_ = Byte();
            break;
        case 'h':
            alturaBarra_ = Byte();
            break;
        case 'H':
            textoBarra_ = Byte();
            break;
        case 'k':
            CodigoDeBarras();
            break;
        case '(':
            Parenteses();
            break;
        // The same graphics block as GS ( L, but with four length bytes. At 576 dots a row takes
        // 72 bytes, so a two byte length ends at 910 rows.
        case '8': {
            const quint8 l = Byte();
            if (l != 'L')
                throw std::runtime_error("GS 8 desconhecido");
            const qint64 n = Le2() | (qint64(Le2()) << 16);
            Grafico(Bytes(n));
            break;
        }
        case '$':
            // Pular moves yPagina_ on, so it must run before the new position is stored. The
            // position counts from the top of the region.
            if (!linha_.isEmpty())
                Pular();
            yPagina_ = Le2();
            break;
        default:
            throw std::runtime_error("GS desconhecido " + std::to_string(c));
        }
    }

    void Fs()
    {
        const quint8 c = Byte();
        if (c == 'p') {
            const quint8 n = Byte();
            Byte();
            // The picture for this command is not in memory, so a dashed frame with its number is
            // drawn in its place.
            Imagem(Marca(QStringLiteral("logo %1").arg(n), 200, 60, true));
            Pular();
            return;
        }
        if (c == 'q') {
            Byte();
            const int w = Le2(), h = Le2();
            // Both sizes are in units of 8 dots: 10 by 5 is 80 x 40 dots, or 400 bytes. The data
            // are only skipped.
            Bytes(qsizetype(w) * h * 8);
            return;
        }
        throw std::runtime_error("FS desconhecido " + std::to_string(c));
    }

    void CodigoDeBarras()
    {
        const quint8 m = Byte();
        const int n = Byte();
        const QByteArray dados = Bytes(n);
        QString hri = QString::fromLatin1(dados);
        // After "{C" each byte holds two digits, so 0x0C 0x22 reads "1234" and a 5 is padded to
        // "05". For other starts of type 73 only the two byte prefix is dropped from the text.
        if (m == 73 && dados.startsWith("{C")) {
            hri.clear();
            for (qsizetype i = 2; i < dados.size(); ++i)
                hri += QStringLiteral("%1").arg(int(quint8(dados.at(i))), 2, 10, QChar(u'0'));
        } else if (m == 73) {
            hri = hri.mid(2);
        }
        // not the real symbology: a pattern of bars from the data bytes, with its text
        const int largura = qMin(kLargura, (dados.size() * 11 + 35) * larguraBarra_);
        QImage img(largura, alturaBarra_ + (textoBarra_ ? 24 : 0), QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        int x = 0;
        // The highest bit is always drawn, so each byte begins with a bar. With a bar width of 2
        // the step is 3: 0x41 puts bars at 0, 3 and 21 from its start. The loop stops at the
        // picture's width.
        for (const char ch : dados)
            for (int bit = 7; bit >= 0 && x < largura; --bit, x += larguraBarra_ + 1)
                if ((quint8(ch) >> bit) & 1 || bit == 7)
                    p.fillRect(x, 0, larguraBarra_, alturaBarra_, Qt::black);
        if (textoBarra_) {
            QFont f(QStringLiteral("DejaVu Sans Mono"));
            f.setPixelSize(16);
            p.setFont(f);
            p.drawText(QRect(0, alturaBarra_, largura, 24), Qt::AlignCenter, hri);
        }
        // Painting has to end before the picture is copied into the line.
        p.end();
        Imagem(img);
    }

    void Parenteses()
    {
        const quint8 c = Byte();
        const int n = Le2();
        // The whole block is taken before it is looked at, so the cursor stands at the next
        // command however much of the block is used.
        const QByteArray bloco = Bytes(n);
        if (c == 'k') {
            QR(bloco);
            return;
        }
        if (c == 'L') {
            Grafico(bloco);
            return;
        }
        throw std::runtime_error("GS ( desconhecido " + std::to_string(c));
    }

    // The functions only store settings and data until 'Q' draws the symbol. The data stay
    // afterwards, so another 'Q' draws the same code again with the settings of that moment.
    void QR(const QByteArray& b)
    {
        if (b.size() < 3 || b.at(0) != '1')
            throw std::runtime_error("GS ( k fora do QR");
        switch (b.at(1)) {
        case 'A':
            break;
        case 'C':
            modulo_ = quint8(b.at(2));
            break;
        case 'E':
            // The digits '0' to '3' become the index into niveis, from L to H; other values are
            // bound to that range below.
            nivel_ = quint8(b.at(2)) - '0';
            break;
        case 'P':
            dadosQR_ = b.mid(3);
            break;
        case 'Q': {
            static const QRecLevel niveis[] = {QR_ECLEVEL_L, QR_ECLEVEL_M, QR_ECLEVEL_Q, QR_ECLEVEL_H};
            // Version 0 lets the library take the smallest symbol that fits. The library allocates
            // the result, so the pointer frees it with QRcode_free, also when something throws.
            std::unique_ptr<QRcode, void (*)(QRcode*)> qr(
                QRcode_encodeData(int(dadosQR_.size()), reinterpret_cast<const unsigned char*>(dadosQR_.constData()), 0,
                                  niveis[qBound(0, nivel_, 3)]),
                QRcode_free);
            if (!qr)
                throw std::runtime_error("QR que não cabe num símbolo");
            // Four light modules on each side form the quiet zone readers need. A 21 module symbol
            // at 4 dots a module is (21 + 8) * 4 = 116 dots wide.
            const int borda = 4;
            const int lado = (qr->width + 2 * borda) * modulo_;
            QImage img(lado, lado, QImage::Format_RGB32);
            img.fill(Qt::white);
            QPainter p(&img);
            for (int y = 0; y < qr->width; ++y)
                for (int x = 0; x < qr->width; ++x)
                    if (qr->data[y * qr->width + x] & 1)
                        p.fillRect((x + borda) * modulo_, (y + borda) * modulo_, modulo_, modulo_, Qt::black);
            p.end();
            Imagem(img);
            break;
        }
        default:
            throw std::runtime_error("função de QR desconhecida");
        }
    }

    // Serves both GS ( L and GS 8 L. Offsets count from the start of the block, after the
    // command's length bytes.
    void Grafico(const QByteArray& b)
    {
        if (b.size() < 2 || b.at(0) != '0')
            throw std::runtime_error("gráfico desconhecido");
        const quint8 fn = quint8(b.at(1));
        auto le2 = [&](int i) { return quint8(b.at(i)) | (quint8(b.at(i + 1)) << 8); };
        if (fn == 0x70) { // raster into the print buffer: 30 70 30 bx by c w h data
            const int w = le2(6), h = le2(8);
            // Only stored: nothing shows until function 0x32 prints it, and a second raster before
            // that replaces the first.
            grafico_ = RasterParaImagem(b.mid(10), w, h, quint8(b.at(3)), quint8(b.at(4)));
        } else if (fn == 0x32) {
            if (!grafico_.isNull()) {
                // Pending text goes out first so that the picture is alone in its line and
                // advances by exactly its height.
                if (!linha_.isEmpty())
                    Pular();
                Imagem(grafico_);
                Pular();
            }
            // Once printed the buffer is empty, so another 0x32 draws nothing.
            grafico_ = {};
        } else if (fn == 0x43) { // NV store: 30 43 30 kc1 kc2 b w h c data
            const int w = le2(6), h = le2(8);
            // The two key bytes stand at offset 3 here but at offset 2 in the print function.
            // Storing again under a key replaces the picture.
            logos_.insert(b.mid(3, 2), RasterParaImagem(b.mid(11), w, h));
        } else if (fn == 0x45) { // NV print: 30 45 kc1 kc2 x y
            // Finds only pictures stored earlier in the same bytes; for other keys a dashed frame
            // with the key is drawn.
            const QImage logo = logos_.value(b.mid(2, 2));
            Imagem(logo.isNull() ? Marca(QStringLiteral("logo %1").arg(QString::fromLatin1(b.mid(2, 2))), 200, 60, true)
                                 : logo.scaled(logo.width() * quint8(b.at(4)), logo.height() * quint8(b.at(5))));
            Pular();
        } else if (fn != 0x42) {
            throw std::runtime_error("função de gráfico desconhecida");
        }
    }

    QByteArray b_;
    qsizetype i_ = 0;
    // Rows from y_ down are spare and white; Crescer adds more when needed.
    QImage papel_{kLargura, 0, QImage::Format_RGB32};
    int y_ = 0;
    QList<Peca> linha_;
    Fonte fonte_;
    int alinhamento_ = 0;
    int espaco_ = 30;
    int tabela_ = 0;
    int larguraBarra_ = 2;
    int alturaBarra_ = 50;
    // 0 draws no text; any other value puts it below the bars.
    int textoBarra_ = 0;
    int modulo_ = 4;
    int nivel_ = 0;
    QByteArray dadosQR_;
    QImage grafico_;
    QHash<QByteArray, QImage> logos_;
    bool modoPagina_ = false;
    QRect regiao_{0, 0, kLargura, 400};
    QImage pagina_; // the whole page, kLargura wide; regiao_ is where drawing goes now
    // Rows of pagina_ that the next print copies; the buffer itself may be higher.
    int alturaPagina_ = 0;
    // True until ESC W sets the first region of a page, so that an earlier page's height is not
    // carried over.
    bool paginaNova_ = true;
    // Both positions are relative to the corner of regiao_, not to the page.
    int xPagina_ = 0;
    int yPagina_ = 0;
};
} // namespace

QImage DesenharEscPos(const QByteArray& bytes)
{
    // Must come first, as fonts and text drawing need the application object.
    GarantirAplicacao();
    // A new printer for each call, so settings and stored logos do not pass from one receipt to
    // the next.
    Impressora impressora;
    impressora.Processar(bytes);
    return impressora.Papel();
}

} // namespace kalvo::teste
