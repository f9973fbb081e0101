/*
 * Tests of TZAF_progressbar: its initial state, how the setters keep Min, Position and Max in
 * order, and how the fill fraction snaps to whole segments. They also check what its drawing
 * shows, pixel by pixel, against a gradient computed here. renderControl supplies the painted
 * image. The helpers below compute expected gradient colours, set up a segmented bar and swap the
 * default locale for the text tests.
 */
#include "controls/ZafProgressBar.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <functional>

#include "ControlTestSupport.h"
#include "controls/DrawGradient.h"

namespace {

// The colour of column x of the bar's horizontal gradient.
QColor gradientAt(const TZAF_progressbar& bar, int x)
{
    // Each channel runs linearly from ColorStart at column 0 towards ColorEnd across the bar's
    // width, rounding halves to even; for the default green-to-red bar 150 wide, column 75 gives
    // 127.5 in red and green, both rounding to 128.
    const QColor from = bar.ColorStart();
    const QColor to = bar.ColorEnd();
    const int n = bar.width();
    auto channel = [n, x](int a, int b) { return RoundHalfEven(a + double(b - a) / n * x); };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()), channel(from.blue(), to.blue()));
}

// The update dialog's bar: 20 segments divided by black lines of 2 pixels on black.
void makeSegmented(TZAF_progressbar& bar)
{
    bar.SetSteps(20);
    bar.SetBorderWidth(2);
    bar.SetColorBorder(Qt::black);
    bar.SetColorBack(Qt::black);
}

class LocaleGuard {
public:
    // previous_ is default-constructed before this body runs, so it captures the default locale
    // that was in force; the destructor puts that one back even when an expectation fails inside
    // the scope.
    explicit LocaleGuard(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleGuard() { QLocale::setDefault(previous_); }

private:
    QLocale previous_;
};

}  // namespace

TEST(ZafProgressBar, NewBarHasItsInitialSizeAndValues)
{
    TZAF_progressbar bar;
    // Pins the defaults the other tests rely on, such as the 150 by 22 size and the green-to-red
    // gradient; WA_OpaquePaintEvent means Qt erases no background before the control paints.
    EXPECT_EQ(bar.size(), QSize(150, 22));
    EXPECT_EQ(bar.FontColor(), QColor(Qt::white));
    EXPECT_EQ(bar.Max(), 100);
    EXPECT_EQ(bar.AddToText(), QStringLiteral("%"));
    EXPECT_EQ(bar.ColorBorder(), QColor(128, 128, 128));
    EXPECT_EQ(bar.ColorStart(), QColor(0, 255, 0));
    EXPECT_EQ(bar.ColorEnd(), QColor(255, 0, 0));
    EXPECT_EQ(bar.Alignment(), taCenter);
    EXPECT_TRUE(bar.testAttribute(Qt::WA_OpaquePaintEvent));
}

TEST(ZafProgressBar, SettersKeepMinBelowPositionBelowMax)
{
    struct Case {
        const char* name;
        std::function<void(TZAF_progressbar&)> change;
        double min;
        double position;
        double max;
    };
    // Each row starts from Min 0, Position 50, Max 100.
    const Case cases[] = {
        {"max below position pulls position down", [](auto& b) { b.SetMax(30); }, 0, 30, 30},
        {"max below min pulls both down", [](auto& b) { b.SetMax(-10); }, -10, -10, -10},
        {"position above max stores max", [](auto& b) { b.SetPosition(150); }, 0, 100, 100},
        {"position below min stores min", [](auto& b) { b.SetPosition(-1); }, 0, 0, 100},
        {"min above position pushes position up", [](auto& b) { b.SetMin(70); }, 70, 70, 100},
        {"min above max pushes both up", [](auto& b) { b.SetMin(120); }, 120, 120, 120},
        {"position between keeps it", [](auto& b) { b.SetPosition(12.5); }, 0, 12.5, 100},
        {"equal min and max hold only that",
         [](auto& b) {
             b.SetMin(100);
             b.SetPosition(3);
         },
         100, 100, 100},
        {"not a number changes nothing",
         [](auto& b) {
             b.SetPosition(qQNaN());
             b.SetMax(qQNaN());
             b.SetMin(qQNaN());
         },
         0, 50, 100},
    };
    // A new Max or Min that crosses the other values drags them along, a Position outside the
    // range is clamped to it, and NaN passed to any setter leaves all three as they were.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TZAF_progressbar bar;
        bar.SetPosition(50);
        c.change(bar);
        EXPECT_EQ(bar.Min(), c.min);
        EXPECT_EQ(bar.Position(), c.position);
        EXPECT_EQ(bar.Max(), c.max);
    }

    TZAF_progressbar bar;
    // Negative segment counts and border widths are stored as 0.
    bar.SetSteps(-4);
    EXPECT_EQ(bar.Steps(), 0);
    bar.SetBorderWidth(-2);
    EXPECT_EQ(bar.BorderWidth(), 0);
}

TEST(ZafProgressBar, FillGrowsInWholeSegments)
{
    struct Case {
        double min, position, max;
        int steps;
        double fraction;
    };
    const Case cases[] = {
        {0, 52, 100, 20, 0.5},                          // Round(20 * 0.52) = 10 segments
        {0, 52, 100, 0, 0.52},  {0, 7.5, 100, 4, 0.0},  // Round(0.3) = 0
        {0, 62.5, 100, 4, 0.5},                         // Round(2.5) = 2, halves round to even
        {0, 87.5, 100, 4, 1.0},                         // Round(3.5) = 4
        {10, 10, 10, 5, 0.0},                           // no range
        {-50, 0, 50, 0, 0.5},
    };
    // Steps 0 gives the plain fraction of the range; otherwise the fraction is rounded to whole
    // segments, and a range of zero width fills nothing rather than dividing by zero.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        TZAF_progressbar bar;
        bar.SetMax(c.max);
        bar.SetMin(c.min);
        bar.SetPosition(c.position);
        bar.SetSteps(c.steps);
        EXPECT_DOUBLE_EQ(bar.FilledFraction(), c.fraction);
    }
}

TEST(ZafProgressBar, HalfFilledBarEndsAtTheTenthSegmentBoundary)
{
    TZAF_progressbar bar;
    // No border and 20 segments: position 52 fills 10 segments, half of 150 pixels, so columns 0
    // to 74 show the gradient and 75 onwards the background on every checked row.
    bar.SetBorderWidth(0);
    bar.SetSteps(20);
    bar.SetPosition(52);
    bar.SetColorBack(Qt::blue);
    const QImage image = renderControl(bar, bar.size());
    for (int y : {0, 11, 21}) {
        EXPECT_EQ(image.pixelColor(0, y), gradientAt(bar, 0));
        EXPECT_EQ(image.pixelColor(74, y), gradientAt(bar, 74));
        EXPECT_EQ(image.pixelColor(75, y), QColor(Qt::blue));
        EXPECT_EQ(image.pixelColor(149, y), QColor(Qt::blue));
    }
}

TEST(ZafProgressBar, SegmentedBarShowsItsDividingLinesFilledOrNot)
{
    for (double position : {100.0, 52.0, 0.0}) {
        SCOPED_TRACE(position);
        TZAF_progressbar bar;
        makeSegmented(bar);
        bar.SetPosition(position);
        bar.SetColorBack(QColor(0, 0, 90));  // unlike the lines, so they show over it too
        const QImage image = renderControl(bar, bar.size());
        // Pixel where the fill stops, e.g. 150 × 0.5 = 75 for position 52, whose 10.4 segments
        // round to 10.
        const int filled = RoundHalfEven(150 * bar.FilledFraction());
        // Columns 2 to 147 lie inside the 2-pixel frame on both sides.
        for (int x = 2; x < 148; ++x) {
            bool onLine = false;
            for (int i = 1; i < 20; ++i) {
                // Each of the 19 dividers is 2 pixels wide and ends at the rounded segment
                // boundary: for i = 1, 7.5 rounds to 8, so columns 7 and 8 are black.
                const int lineX = RoundHalfEven(150.0 / 20 * i);
                onLine = onLine || x == lineX || x == lineX - 1;
            }
            const QColor expected = onLine ? QColor(Qt::black) : x < filled ? gradientAt(bar, x) : QColor(0, 0, 90);
            for (int y : {2, 11, 19}) {
                ASSERT_EQ(image.pixelColor(x, y), expected) << x << "," << y;
            }
        }
        // The frame is 2 pixels on every side.
        for (const QPoint p : {QPoint(0, 5), QPoint(1, 5), QPoint(148, 5), QPoint(149, 5), QPoint(60, 0), QPoint(60, 1),
                               QPoint(60, 20), QPoint(60, 21)}) {
            EXPECT_EQ(image.pixelColor(p), QColor(Qt::black)) << p.x() << "," << p.y();
        }
    }
}

TEST(ZafProgressBar, WithoutABorderThereIsNeitherFrameNorSegments)
{
    TZAF_progressbar bar;
    makeSegmented(bar);
    bar.SetBorderWidth(0);
    bar.SetPosition(100);
    const QImage image = renderControl(bar, bar.size());
    // Border width 0 removes the frame and also the dividers even though 20 steps are set, so
    // every column of the full bar is pure gradient.
    for (int x = 0; x < 150; ++x) {
        for (int y : {0, 11, 21}) {
            ASSERT_EQ(image.pixelColor(x, y), gradientAt(bar, x)) << x << "," << y;
        }
    }
}

TEST(ZafProgressBar, VerticalBarFillsFromTheBottomWithTheStartColour)
{
    TZAF_progressbar bar;
    bar.resize(20, 100);
    bar.SetBorderWidth(0);
    bar.SetVertical(true);
    bar.SetPosition(30);
    bar.SetColorBack(Qt::blue);
    const QImage image = renderControl(bar, bar.size());
    // Height 100 at position 30 fills the bottom 30 rows, 70 to 99, and leaves row 69 as
    // background.
    EXPECT_EQ(image.pixelColor(10, 69), QColor(Qt::blue));
    // Rows run from ColorEnd at the top to ColorStart at the bottom.
    EXPECT_EQ(image.pixelColor(10, 70), QColor(RoundHalfEven(255 - 2.55 * 70), RoundHalfEven(2.55 * 70), 0));
    // The gradient runs over the whole height, so row y sits y/100 of the way from ColorEnd to
    // ColorStart whether or not it is filled.
    EXPECT_EQ(image.pixelColor(10, 99), QColor(RoundHalfEven(255 - 2.55 * 99), RoundHalfEven(2.55 * 99), 0));
}

TEST(ZafProgressBar, TextIsTheCaptionOrThePositionWithTheLocaleSeparator)
{
    TZAF_progressbar bar;
    bar.SetCaption(QStringLiteral("Connecting"));
    bar.SetPosition(7);
    // Without SetValueAsText the caption is shown and the position is ignored.
    EXPECT_EQ(bar.DisplayText(), QStringLiteral("Connecting"));

    bar.SetValueAsText(true);
    {
        const LocaleGuard english{QLocale(QLocale::English, QLocale::UnitedStates)};
        // The position is shown with two decimals and the default locale's decimal separator,
        // followed by AddToText.
        EXPECT_EQ(bar.DisplayText(), QStringLiteral("7.00%"));
    }
    {
        const LocaleGuard german{QLocale(QLocale::German, QLocale::Germany)};
        bar.SetAddToText(QStringLiteral(" kB"));
        EXPECT_EQ(bar.DisplayText(), QStringLiteral("7,00 kB"));
        // Max is raised first so 1234.567 is not clamped to 100; it is shown rounded to two
        // decimals with no group separator.
        bar.SetMax(5000);
        bar.SetPosition(1234.567);
        EXPECT_EQ(bar.DisplayText(), QStringLiteral("1234,57 kB"));
    }
}

TEST(ZafProgressBar, TextIsPlacedByAlignmentAndCentredVertically)
{
    struct Case {
        TAlignment alignment;
        int inkFrom;  // the text's ink lies within [inkFrom, inkTo]
        int inkTo;
    };
    // Border 1 and the margin of 2: left text from 3, right text up to 150 - 3.
    const Case cases[] = {
        {taLeftJustify, 3, 60},
        {taRightJustify, 90, 147},
        {taCenter, 45, 105},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        TZAF_progressbar bar;
        bar.SetCaption(QStringLiteral("Done"));
        bar.SetAlignment(c.alignment);
        // The image is cropped inside the 1-pixel border, and every pixel that is not black counts
        // as ink; adding 1 maps the box back to bar coordinates.
        const QImage inside = renderControl(bar, bar.size()).copy(1, 1, 148, 20);
        QRect ink;
        for (int y = 0; y < inside.height(); ++y) {
            for (int x = 0; x < inside.width(); ++x) {
                if (inside.pixelColor(x, y) != QColor(Qt::black)) {
                    ink |= QRect(x + 1, y + 1, 1, 1);
                }
            }
        }
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_GE(ink.left(), c.inkFrom);
        EXPECT_LE(ink.right(), c.inkTo);
        // The ink's centre must be within 3 pixels of row 11, the middle of the 22-pixel-high bar.
        EXPECT_NEAR(ink.center().y(), 11, 3);
    }
}

TEST(ZafProgressBar, WidgetShowsWhatItsDrawingGives)
{
    TZAF_progressbar bar;
    makeSegmented(bar);
    bar.SetPosition(40);
    bar.SetValueAsText(true);
    // grab paints through the widget's own paint event; converted to RGB32 it must match
    // renderControl's image exactly, so the widget and the drawing routine cannot drift apart.
    EXPECT_EQ(bar.grab().toImage().convertToFormat(QImage::Format_RGB32), renderControl(bar, bar.size()));
}
