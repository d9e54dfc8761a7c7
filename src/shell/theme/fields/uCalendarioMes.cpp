/*
 * Draws a month card and turns mouse positions into days or month steps. Painting and hit testing
 * rely on one geometry, seven columns of 36 from x = 8 and six rows of 30 from y = 70, so both
 * must change together. FMes and FAno tell which month is on show and FData which day is selected.
 * Preparar sets all three, while the arrows move only the month and leave the selection alone.
 */
#include "shell/theme/fields/uCalendarioMes.h"

#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uFonteTema.h"
#include "shell/theme/base/uRelogioTema.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

namespace kalvo {

namespace {

constexpr QColor kDiaDeOutroMes = CorHex(0xC8C8C8);
const char* const kIniciais[7] = {"D", "S", "T", "Q", "Q", "S", "S"};

// Cell 10 is column 3 of row 1: x from 116 to 152, y from 100 to 130.
QRect Celula(int j) { return Retangulo(8 + 36 * (j % 7), 70 + 30 * (j / 7), 44 + 36 * (j % 7), 100 + 30 * (j / 7)); }

} // namespace

TCalendarioMes::TCalendarioMes(QWidget* pai) : QWidget(pai)
{
    setCursor(Qt::PointingHandCursor);
    // Without tracking, Qt sends move events only while a button is held, and the hover highlight
    // would not follow the mouse.
    setMouseTracking(true);
    setFont(FonteDoTema(12));
    resize(268, 258);
    Preparar(HojeTema());
}

void TCalendarioMes::Preparar(const QDate& aData)
{
    // An invalid date is kept as it is: today's month is shown and no cell equals FData, so no day
    // looks selected.
    FData = aData;
    const QDate d = aData.isValid() ? aData : HojeTema();
    FMes = d.month();
    FAno = d.year();
    update();
}

QDate TCalendarioMes::DataDaCelula(int j) const
{
    // For January 2026 the 1st is a Thursday, 4, so cell 0 is 28 December 2025 and cell 4 is the
    // 1st.
    const QDate primeiro(FAno, FMes, 1);
    // Sunday is the first column; Qt numbers Monday 1 .. Sunday 7.
    return primeiro.addDays(-(primeiro.dayOfWeek() % 7) + j);
}

int TCalendarioMes::ItemEm(const QPoint& p) const
{
    const int x = p.x();
    const int y = p.y();
    const int w = width();
    if (y < 6 || y > 40) {
        const int coluna = (x - 8) / 36;
        const int linha = (y - 70) / 30;
        // Integer division truncates toward zero, so y from 41 to 69 also gives row 0; the y >= 70
        // test keeps the weekday initials from counting as the first week.
        if (coluna >= 0 && coluna <= 6 && y >= 70 && linha >= 0 && linha <= 5)
            return linha * 7 + coluna;
        return kNenhum;
    }
    if (x >= 8 && x <= 39)
        return kAnterior;
    if (x >= w - 39 && x <= w - 8)
        return kProximo;
    return kNenhum;
}

QString TCalendarioMes::Titulo() const
{
    QString mes = QLocale(QLocale::Portuguese, QLocale::Brazil).standaloneMonthName(FMes, QLocale::LongFormat);
    if (!mes.isEmpty())
        mes[0] = mes.at(0).toUpper();
    return mes + QLatin1Char(' ') + QString::number(FAno);
}

void TCalendarioMes::MudarMes(int passo)
{
    // Stepping from the 1st avoids the clamping addMonths applies to a 31st, and the year rolls
    // over by itself: December 2025 plus 1 is January 2026.
    const QDate d = QDate(FAno, FMes, 1).addMonths(passo);
    FMes = d.month();
    FAno = d.year();
    update();
}

void TCalendarioMes::mouseMoveEvent(QMouseEvent* e)
{
    const int item = ItemEm(e->position().toPoint());
    if (item != FSobre) {
        FSobre = item;
        update();
    }
    QWidget::mouseMoveEvent(e);
}

void TCalendarioMes::leaveEvent(QEvent* e)
{
    FSobre = kNenhum;
    update();
    QWidget::leaveEvent(e);
}

void TCalendarioMes::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const int item = ItemEm(e->position().toPoint());
    if (item >= 0) {
        // The date is selected before the signal, so that a listener reads the new one through
        // Data().
        Preparar(DataDaCelula(item));
        emit AoEscolher();
    } else if (item == kAnterior) {
        MudarMes(-1);
    } else if (item == kProximo) {
        MudarMes(1);
    }
}

void TCalendarioMes::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width();
    p.fillRect(rect(), CorBranca);
    PintarRetanguloArredondado(p, rect(), 5, CorBranca, CorLinha);

    const bool glifos = TemFonteGlifos();
    const struct {
        int item;
        QRect r;
        char16_t glifo;
        const char* alternativo;
    } setas[] = {{kAnterior, Retangulo(8, 6, 40, 38), 0xE76B, "<"}, {kProximo, Retangulo(w - 40, 6, w - 8, 38), 0xE76C, ">"}};
    for (const auto& s : setas) {
        if (FSobre == s.item)
            PintarRetanguloArredondado(p, s.r, 6, CorRodape, CorLinha);
        p.setFont(glifos ? FonteDeGlifos(13) : font());
        p.setPen(CorTextoSecundario);
        EscreverCentrado(p, glifos ? QString(QChar(s.glifo)) : QString::fromLatin1(s.alternativo), s.r);
    }

    p.setFont(FonteNoTamanho(font(), 13, true));
    p.setPen(CorTexto);
    EscreverCentrado(p, Titulo(), Retangulo(40, 6, w - 40, 38));

    p.setFont(FonteNoTamanho(font(), 11));
    p.setPen(CorTextoSecundario);
    for (int c = 0; c < 7; ++c)
        EscreverCentrado(p, QString::fromLatin1(kIniciais[c]), Retangulo(8 + 36 * c, 48, 44 + 36 * c, 70));

    const QDate hoje = HojeTema();
    const QFont normal = font();
    const QFont negrito = FonteNegrito(font());
    for (int j = 0; j < 42; ++j) {
        const QDate dia = DataDaCelula(j);
        const QRect r = Celula(j).adjusted(2, 2, -2, -2);
        const bool selecionado = dia == FData;
        QColor corNumero = dia.month() == FMes ? CorTexto : kDiaDeOutroMes;
        // The selected look wins over hover, and hover over today's outline, so a cell gets one
        // frame at most.
        if (selecionado) {
            PintarRetanguloArredondado(p, r, 6, CorFaixaTitulo, CorFaixaTitulo);
            corNumero = CorBranca;
        } else if (FSobre == j) {
            PintarRetanguloArredondado(p, r, 6, CorRodape, CorLinha);
        } else if (dia == hoje) {
            PintarRetanguloArredondado(p, r, 6, clNone, CorFaixaTitulo);
        }
        p.setFont(selecionado ? negrito : normal);
        p.setPen(corNumero);
        EscreverCentrado(p, QString::number(dia.day()), r);
    }
}

} // namespace kalvo
