/*
 * Draws the bar off-screen into an image sized in device pixels and copies it to the widget in one
 * step. Draw builds each picture in layers: the gradient, the background over the unfilled part,
 * segment dividers, the frame, then the text, with FilledFraction and DisplayText supplying the
 * fill and the words. Most setters store the value and schedule a repaint only when AssignProperty
 * returns true.
 */
#include "controls/ZafProgressBar.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "controls/DrawGradient.h"
#include "controls/PropertyAssign.h"

namespace {

constexpr int kInitialWidth = 150;
constexpr int kInitialHeight = 22;
// Space between the frame and left- or right-aligned text.
constexpr int kTextMargin = 2;

}  // namespace

TZAF_progressbar::TZAF_progressbar(QWidget* parent) : QWidget(parent)
{
    // Every pixel is painted, so nothing behind the bar needs erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(kInitialWidth, kInitialHeight);
}

QSize TZAF_progressbar::sizeHint() const
{
    return QSize(kInitialWidth, kInitialHeight);
}

double TZAF_progressbar::FilledFraction() const
{
    const double range = fmax - fmin;
    // An empty range would divide by zero, and a position at Min fills nothing.
    if (range == 0 || fprogress <= fmin) {
        return 0;
    }
    double f = (fprogress - fmin) / range;
    // With Steps the fraction snaps to whole segments: Min 0, Max 100, Position 37, Steps 4 gives
    // 0.37, then 4 * 0.37 = 1.48 rounds to 1, so 0.25.
    if (fsteps >= 1) {
        f = RoundHalfEven(fsteps * f) / double(fsteps);
    }
    // Infinite Min or Max can make f infinite or NaN; such a bar draws empty.
    return std::isfinite(f) ? std::clamp(f, 0.0, 1.0) : 0;
}

QString TZAF_progressbar::DisplayText() const
{
    if (!fvalueastext || height() <= 0) {
        return fcaption;
    }
    // Two decimals with the locale's decimal point and AddToText after: Position 37.5 reads
    // "37.50%" by default, "37,50%" where the point is a comma.
    QString number = QString::number(fprogress, 'f', 2);
    number.replace(u'.', QLocale().decimalPoint());
    return number + faddtext;
}

void TZAF_progressbar::Draw(QPainter& painter, const QRect& rect) const
{
    const int width = rect.width();
    const int height = rect.height();
    const int bw = fborderwidth;
    const double f = FilledFraction();
    const QRect whole(0, 0, width, height);

    painter.save();
    painter.translate(rect.topLeft());
    painter.setClipRect(whole, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing, false);

    // The gradient spans the whole bar; progress uncovers it rather than stretching it.
    if (fvertical) {
        DrawGradient(painter, whole, fendcolor, gsVertical, fstartcolor);
        // Vertically the fill grows up from the bottom: f = 0.5 on a 22-pixel bar covers the top
        // 11 rows with the background.
        painter.fillRect(QRect(0, 0, width, RoundHalfEven(height * (1 - f))), fbackground);
    } else {
        DrawGradient(painter, whole, fstartcolor, gsHorizontal, fendcolor);
        // Horizontally it grows from the left: width 150 and f = 0.4 leave x 0 to 59 filled and
        // cover the other 90 columns.
        const int filled = RoundHalfEven(width * f);
        painter.fillRect(QRect(filled, 0, width - filled, height), fbackground);
    }

    // Segment lines and frame are bw pixels thick, centred on their positions like a pen.
    if (bw > 0 && fsteps > 0 && width > 0) {
        for (int i = 1; i < fsteps; ++i) {
            if (fvertical) {
                // Dividers sit at whole multiples of height / Steps and stop bw short of the frame
                // at each end; a 3-pixel line at y starts at y - 1.
                const int y = RoundHalfEven(double(height) / fsteps * i);
                painter.fillRect(QRect(bw, y - bw / 2, width - 2 * bw, bw), fbordercolor);
            } else {
                const int x = RoundHalfEven(double(width) / fsteps * i);
                painter.fillRect(QRect(x - bw / 2, bw, bw, height - 2 * bw), fbordercolor);
            }
        }
    }
    if (bw > 0) {
        painter.fillRect(QRect(0, 0, width, bw), fbordercolor);
        painter.fillRect(QRect(0, height - bw, width, bw), fbordercolor);
        painter.fillRect(QRect(0, 0, bw, height), fbordercolor);
        painter.fillRect(QRect(width - bw, 0, bw, height), fbordercolor);
    }

    const QString text = DisplayText();
    if (!text.isEmpty()) {
        painter.setFont(font());
        painter.setPen(ffontcolor);
        const QFontMetrics metrics = painter.fontMetrics();
        const int textWidth = metrics.horizontalAdvance(text);
        // Any other alignment centres the text: width 150 and text 40 wide put it at x 55.
        int x = width / 2 - textWidth / 2;
        if (falignment == taLeftJustify) {
            x = bw + kTextMargin;
        } else if (falignment == taRightJustify) {
            x = width - bw - kTextMargin - textWidth;
        }
        // y is the top of a line box centred vertically; drawText wants the baseline, so the
        // ascent is added.
        const int y = height / 2 - metrics.height() / 2;
        painter.drawText(QPoint(x, y + metrics.ascent()), text);
    }
    painter.restore();
}

void TZAF_progressbar::paintEvent(QPaintEvent*)
{
    // Sized in device pixels, so the text stays sharp on a high-density screen.
    const qreal ratio = devicePixelRatioF();
    // A 150 x 22 widget at ratio 2 gets a 300 x 44 image, reallocated only when the size or ratio
    // changes.
    const QSize pixels = size() * ratio;
    if (fbmp.size() != pixels) {
        fbmp = QImage(pixels, QImage::Format_RGB32);
    }
    if (fbmp.isNull()) {
        return;
    }
    fbmp.setDevicePixelRatio(ratio);
    {
        // The off-screen painter ends with this block, before the image is copied to the widget.
        QPainter offscreen(&fbmp);
        Draw(offscreen, QRect(QPoint(0, 0), size()));
    }
    QPainter painter(this);
    painter.drawImage(0, 0, fbmp);
}

// ---- properties: "repaint at once" for what the owner animates, "later" for the rest

void TZAF_progressbar::SetPosition(double value)
{
    if (std::isnan(value)) {
        return;  // would break Min <= Position <= Max
    }
    fprogress = value;
    // Out-of-range values are clamped, not refused: with Min 0 and Max 100, SetPosition(150)
    // stores 100.
    if (fprogress > fmax) {
        fprogress = fmax;
    }
    if (fprogress < fmin) {
        fprogress = fmin;
    }
    repaint();
}

void TZAF_progressbar::SetMax(double value)
{
    if (std::isnan(value) || !AssignProperty(fmax, value)) {
        return;
    }
    // Lowering Max below Min drags Min and Position with it: Min 10, Position 50, SetMax(5) leaves
    // all three at 5.
    if (fmin > fmax) {
        fmin = fmax;
    }
    if (fprogress > fmax) {
        fprogress = fmax;
    }
    update();
}

void TZAF_progressbar::SetMin(double value)
{
    if (std::isnan(value) || !AssignProperty(fmin, value)) {
        return;
    }
    if (fmax < fmin) {
        fmax = fmin;
    }
    if (fprogress < fmin) {
        fprogress = fmin;
    }
    update();
}

void TZAF_progressbar::SetSteps(int value)
{
    if (AssignProperty(fsteps, std::max(value, 0))) {
        update();
    }
}

void TZAF_progressbar::SetCaption(const QString& value)
{
    fcaption = value;
    update();
}

void TZAF_progressbar::SetAlignment(TAlignment value)
{
    falignment = value;
    update();
}

void TZAF_progressbar::SetColorStart(const QColor& value)
{
    if (AssignProperty(fstartcolor, value)) {
        update();
    }
}

void TZAF_progressbar::SetColorBack(const QColor& value)
{
    if (AssignProperty(fbackground, value)) {
        update();
    }
}

void TZAF_progressbar::SetColorBorder(const QColor& value)
{
    if (AssignProperty(fbordercolor, value)) {
        update();
    }
}

void TZAF_progressbar::SetBorderWidth(int value)
{
    if (AssignProperty(fborderwidth, std::max(value, 0))) {
        update();
    }
}

void TZAF_progressbar::SetValueAsText(bool value)
{
    if (AssignProperty(fvalueastext, value)) {
        update();
    }
}

void TZAF_progressbar::SetAddToText(const QString& value)
{
    if (AssignProperty(faddtext, value)) {
        update();
    }
}

void TZAF_progressbar::SetFontColor(const QColor& value)
{
    if (AssignProperty(ffontcolor, value)) {
        update();
    }
}

void TZAF_progressbar::SetVertical(bool value)
{
    if (AssignProperty(fvertical, value)) {
        repaint();
    }
}

void TZAF_progressbar::SetColorEnd(const QColor& value)
{
    if (AssignProperty(fendcolor, value)) {
        repaint();
    }
}
