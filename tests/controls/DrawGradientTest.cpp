/*
 * Checks DrawGradient by painting into an image filled beforehand with a sentinel colour and
 * reading single pixels back. Each expected colour comes from stepColor, which restates the
 * per-line formula. A case therefore only names how many steps the style takes across the
 * rectangle and which step the sampled pixel falls on. Further tests check that the ellipse
 * reaches the end colour at its centre, that the rectangle bounds every style, and how rectangles
 * too small for steps are drawn.
 */
#include "controls/DrawGradient.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include "ControlTestSupport.h"

namespace {

const QColor kFrom(10, 200, 40);
const QColor kTo(250, 20, 130);
// Its red of 1 lies below both ends' reds, 10 and 250, so no step between them can produce it, and
// any pixel still in this colour was left unpainted.
const QColor kUntouched(1, 2, 3);

// Channel by channel from + (to - from) / n * k, rounded.
QColor stepColor(int n, int k)
{
    // With n 40 and k 17: red is 10 + 240 / 40 * 17 = 112, green is 200 - 180 / 40 * 17 = 123.5,
    // which rounds half to even to 124, and blue is 40 + 90 / 40 * 17 = 78.25, giving 78.
    auto channel = [n, k](int from, int to) { return RoundHalfEven(from + double(to - from) / n * k); };
    return QColor(channel(kFrom.red(), kTo.red()), channel(kFrom.green(), kTo.green()),
                  channel(kFrom.blue(), kTo.blue()));
}

QImage render(const QSize& canvas, const QRect& rect, TGradientStyle style)
{
    QImage image(canvas, QImage::Format_RGB32);
    image.fill(kUntouched);
    QPainter painter(&image);
    DrawGradient(painter, rect, kFrom, style, kTo);
    return image;
}

}  // namespace

TEST(DrawGradient, EachStyleColoursItsLinesByTheStepFormula)
{
    struct Case {
        const char* name;
        TGradientStyle style;
        QRect rect;
        QPoint pixel;
        int n;
        int k;
    };
    // 40 by 20 at the origin unless a row says otherwise.
    const QRect r(0, 0, 40, 20);
    // Horizontal and vertical take one step per column or row, counted from the rectangle's own
    // left or top. The centre styles take half the width or height, rounded up, as n, and count k
    // in from each edge; the two middle lines of an even size both get k = n, the to colour.
    const Case cases[] = {
        {"horizontal first line", gsHorizontal, r, {0, 7}, 40, 0},
        {"horizontal middle line", gsHorizontal, r, {17, 19}, 40, 17},
        {"horizontal last line", gsHorizontal, r, {39, 0}, 40, 39},
        {"horizontal steps from the rectangle's left", gsHorizontal, QRect(5, 3, 30, 10), {5, 3}, 30, 0},
        {"horizontal offset last line", gsHorizontal, QRect(5, 3, 30, 10), {34, 12}, 30, 29},
        {"vertical first line", gsVertical, r, {20, 0}, 20, 0},
        {"vertical middle line", gsVertical, r, {0, 9}, 20, 9},
        {"vertical last line", gsVertical, r, {39, 19}, 20, 19},
        {"vertical steps from the rectangle's top", gsVertical, QRect(5, 3, 30, 10), {6, 12}, 10, 9},
        {"ellipse rim at the left", gsEllipse, r, {0, 10}, 20, 0},
        {"ellipse corner outside every ellipse", gsEllipse, r, {1, 1}, 20, 0},
        {"horcenter left edge", gsHorCenter, r, {0, 5}, 20, 0},
        {"horcenter right edge", gsHorCenter, r, {39, 5}, 20, 0},
        {"horcenter second from the right", gsHorCenter, r, {38, 5}, 20, 1},
        {"horcenter middle", gsHorCenter, r, {20, 5}, 20, 20},
        {"horcenter left of middle", gsHorCenter, r, {19, 5}, 20, 20},
        {"horcenter quarter", gsHorCenter, r, {10, 19}, 20, 10},
        {"horcenter odd width middle", gsHorCenter, QRect(0, 0, 41, 4), {20, 0}, 21, 20},
        {"vercenter top edge", gsVerCenter, r, {3, 0}, 10, 0},
        {"vercenter bottom edge", gsVerCenter, r, {3, 19}, 10, 0},
        {"vercenter middle", gsVerCenter, r, {3, 10}, 10, 10},
        {"vercenter above middle", gsVerCenter, r, {3, 9}, 10, 10},
        {"vercenter near bottom", gsVerCenter, r, {39, 17}, 10, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = render(QSize(50, 30), c.rect, c.style);
        EXPECT_EQ(image.pixelColor(c.pixel), stepColor(c.n, c.k));
    }
}

TEST(DrawGradient, EllipseEndsInTheTargetColourAtTheCentre)
{
    // A square whose last ellipse still covers the centre pixel.
    const QImage image = render(QSize(41, 41), QRect(0, 0, 41, 41), gsEllipse);
    // 41 is odd, so pixel 20 is the exact centre, which the innermost ellipse covers.
    EXPECT_EQ(image.pixelColor(20, 20), kTo);
    // Along the middle row the colour climbs step by step towards the centre.
    for (int x = 1; x <= 20; ++x) {
        SCOPED_TRACE(x);
        // Red climbs from 10 to 250, so a red that never falls along the row shows the steps
        // advancing towards the centre.
        EXPECT_GE(image.pixelColor(x, 20).red(), image.pixelColor(x - 1, 20).red());
    }
}

TEST(DrawGradient, TouchesNothingOutsideItsRectangle)
{
    for (TGradientStyle style : {gsHorizontal, gsVertical, gsEllipse, gsHorCenter, gsVerCenter}) {
        SCOPED_TRACE(int(style));
        const QRect rect(2, 3, 20, 10);
        const QImage image = render(QSize(30, 20), rect, style);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (!rect.contains(x, y)) {
                    // ASSERT ends the test at the first stray pixel instead of reporting hundreds
                    // of them.
                    ASSERT_EQ(image.pixelColor(x, y), kUntouched) << x << "," << y;
                }
            }
        }
    }
}

TEST(DrawGradient, OnePixelAndEmptyRectanglesNeedNoSteps)
{
    for (TGradientStyle style : {gsHorizontal, gsVertical, gsEllipse, gsHorCenter, gsVerCenter}) {
        SCOPED_TRACE(int(style));
        // A zero-width rectangle paints nothing, so even the pixel at its origin keeps the
        // sentinel.
        EXPECT_EQ(render(QSize(3, 3), QRect(0, 0, 0, 3), style).pixelColor(0, 0), kUntouched);
        const QColor single = render(QSize(3, 3), QRect(0, 0, 1, 1), style).pixelColor(0, 0);
        // A one-pixel rectangle is a single line, and either end colour is accepted for it.
        EXPECT_TRUE(single == kFrom || single == kTo) << single.name().toStdString();
    }
}
