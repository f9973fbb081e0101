/*
 * Paints stepped colour gradients for the controls with QPainter. DrawGradient first fills the
 * rectangle with the start colour. Then, depending on the style, it lays down solid one-pixel
 * columns, one-pixel rows or nested ellipses, taking each colour from GradientSteps by step index.
 * Painter state is saved before drawing and restored afterwards.
 */
#include "controls/DrawGradient.h"

#include <QColor>
#include <QPainter>
#include <QRect>

#include <algorithm>
#include <cmath>

// Depends on std::nearbyint under the default round-to-nearest mode, which sends ties to the even
// integer: 2.5 gives 2, 3.5 gives 4.
int RoundHalfEven(double value)
{
    return static_cast<int>(std::nearbyint(value));
}

namespace {

// The colour of step k of n: each channel from + (to - from) / n * k, rounded.
class GradientSteps {
public:
    // Both ends are converted to RGB once so channel() can read red, green and blue whatever spec
    // the colours came in; n must be positive, which every caller ensures with std::max(..., 1).
    GradientSteps(const QColor& from, const QColor& to, int n) : from_(from.toRgb()), to_(to.toRgb()), n_(n) {}

    QColor at(int k) const
    {
        return QColor(channel(from_.red(), to_.red(), k), channel(from_.green(), to_.green(), k),
                      channel(from_.blue(), to_.blue(), k));
    }

private:
    // Example with from 0, to 255 and n 4: k 1 gives 63.75, rounded to 64; k 2 gives 127.5,
    // rounded to the even 128; k 4 gives 255 exactly.
    int channel(int from, int to, int k) const
    {
        return std::clamp(RoundHalfEven(from + double(to - from) / n_ * k), 0, 255);
    }

    QColor from_;
    QColor to_;
    int n_;
};

void drawColumn(QPainter& canvas, int x, const QRect& rect, const QColor& color)
{
    canvas.fillRect(QRect(x, rect.top(), 1, rect.height()), color);
}

void drawRow(QPainter& canvas, int y, const QRect& rect, const QColor& color)
{
    canvas.fillRect(QRect(rect.left(), y, rect.width(), 1), color);
}

}  // namespace

void DrawGradient(QPainter& canvas, const QRect& rect, const QColor& colorFrom, TGradientStyle style,
                  const QColor& colorTo)
{
    if (rect.isEmpty()) {
        return;
    }
    const int width = rect.width();
    const int height = rect.height();

    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setClipRect(rect, Qt::IntersectClip);
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(colorFrom.toRgb());
    // What no step reaches (the corners around the ellipses) keeps the start colour.
    canvas.fillRect(rect, colorFrom.toRgb());

    switch (style) {
    case gsHorizontal: {
        const GradientSteps steps(colorFrom, colorTo, std::max(width, 1));
        // k stops at width - 1, so the last column lands one step short of colorTo: width 4 from 0
        // to 255 gives 0, 64, 128, 191.
        for (int k = 0; k < width; ++k) {
            drawColumn(canvas, rect.left() + k, rect, steps.at(k));
        }
        break;
    }
    case gsVertical: {
        const GradientSteps steps(colorFrom, colorTo, std::max(height, 1));
        for (int k = 0; k < height; ++k) {
            drawRow(canvas, rect.top() + k, rect, steps.at(k));
        }
        break;
    }
    case gsEllipse: {
        // The step count follows the shorter side, and step k insets by k/n of half each side.
        // Example 10×6: n is 6, and step 3 insets by round(2.5)=2 and round(1.5)=2, giving bounds
        // (2,2)-(7,3); that is two rows high, so it is filled as a rectangle. Step 6 gives empty
        // bounds and is skipped.
        const int n = std::max(std::min(width, height), 1);
        const GradientSteps steps(colorFrom, colorTo, n);
        for (int k = 0; k <= n; ++k) {
            const int dx = RoundHalfEven(double(k) * width / n / 2);
            const int dy = RoundHalfEven(double(k) * height / n / 2);
            const QRect bounds(QPoint(dx, dy), QPoint(width - dx - 1, height - dy - 1));
            if (bounds.isEmpty()) {
                continue;
            }
            const QColor color = steps.at(k);
            if (bounds.width() <= 2 || bounds.height() <= 2) {
                canvas.fillRect(bounds, color);  // too small to be rounded
                continue;
            }
            // Outlined in its own colour, so the ellipse covers exactly its bounds' pixels.
            canvas.setPen(QPen(color, 0));
            canvas.setBrush(color);
            // A one-pixel outline around a rectangle reaches one pixel past its right and bottom
            // edges, hence the rectangle shrunk by one.
            canvas.drawEllipse(bounds.adjusted(0, 0, -1, -1));
        }
        break;
    }
    case gsHorCenter: {
        const int n = std::max((width + 1) / 2, 1);
        const GradientSteps steps(colorFrom, colorTo, n);
        for (int k = 0; k <= n; ++k) {
            drawColumn(canvas, k, rect, steps.at(k));
            drawColumn(canvas, rect.right() - k, rect, steps.at(k));
        }
        break;
    }
    case gsVerCenter: {
        const int n = std::max((height + 1) / 2, 1);
        const GradientSteps steps(colorFrom, colorTo, n);
        for (int k = 0; k <= n; ++k) {
            drawRow(canvas, k, rect, steps.at(k));
            drawRow(canvas, rect.bottom() - k, rect, steps.at(k));
        }
        break;
    }
    }
    canvas.restore();
}
