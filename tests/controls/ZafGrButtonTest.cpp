/*
 * Exercises TZAF_grbutton in two ways. One is grab on a button inside a shown window, where real
 * mouse events change its state; the other is renderControl, which calls Draw on an unshown button
 * into an image so pixels can be checked exactly. Small helpers sample the first face row, give
 * each mouse state its own colour, and count or bound the pixels of one colour. The tests cover
 * defaults, state colours and click rules, the hit shape, the face gradient and outline, glyph and
 * caption, the lamp, the Settings text, and following a linked widget.
 */
#include "controls/ZafGrButton.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <memory>

#include "ControlTestSupport.h"

namespace {

const QColor kColor(200, 210, 220);
const QColor kOver(90, 100, 110);
const QColor kDown(30, 40, 50);
const QColor kDisabled(120, 0, 120);

// The colour the face starts with: its first gradient row, in the middle.
QColor faceStart(TZAF_grbutton& button)
{
    // Row BorderWidth is the first row inside the outline and step 0 of the vertical gradient,
    // where the face shows its state colour unmixed; each call grabs the widget afresh and so sees
    // its latest state.
    return button.grab().toImage().pixelColor(button.width() / 2, button.BorderWidth());
}

void setFaceColors(TZAF_grbutton& button)
{
    button.SetColor(kColor);
    button.SetColorOver(kOver);
    button.SetColorDown(kDown);
    button.SetColorDisabled(kDisabled);
    // Four distinct colours let the face's first row name the state on its own, and with the
    // caption hidden no text can land on the sampled pixel.
    button.SetShowCaption(false);
}

// Pixels of the image inside area that differ from the colour at its top-left corner.
int inkPixels(const QImage& image, const QRect& area, const QColor& ink)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // Only exact matches count, so the smoothed edges of text, partway between ink and
            // background, are left out.
            count += image.pixelColor(x, y) == ink;
        }
    }
    return count;
}

// The columns and rows where the image has pixels unlike the uniform background.
QRect inkBounds(const QImage& image, const QColor& background)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) != background) {
                // Uniting 1 by 1 rectangles grows the box until it holds every differing pixel; an
                // image with none gives an empty rectangle.
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds;
}

// A shown window holding a button, so real mouse events reach it.
struct ShownButton {
    QWidget window;
    // Declared after window, so the window already exists when this initializer runs; as the
    // button's parent, the window deletes it along with itself.
    TZAF_grbutton* button = new TZAF_grbutton(&window);

    ShownButton()
    {
        window.resize(200, 100);
        button->move(50, 30);
        window.show();
        // Waiting for exposure makes sure the window is really shown before events are sent; an
        // EXPECT in a constructor records a failure without stopping the test.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

}  // namespace

TEST(ZafGrButton, NewButtonHasItsInitialSizeAndLook)
{
    TZAF_grbutton button;
    // These are the values a new button has before any setter is called; the other tests rely on
    // this 80 by 22 size for their pixel positions.
    EXPECT_EQ(button.size(), QSize(80, 22));
    EXPECT_EQ(button.GradientStyle(), gsVertical);
    EXPECT_EQ(button.ColorOver(), QColor(192, 192, 192));
    EXPECT_EQ(button.LedColorOn(), QColor(0, 128, 0));
    EXPECT_EQ(button.LedStyle(), lsEllipse);
    EXPECT_EQ(button.LedPosition(), lpRight);
    EXPECT_EQ(button.VerticalAlignment(), taAlignTop);
    EXPECT_EQ(button.FontMouseOver(), button.Font());
    EXPECT_TRUE(button.Elliptic());
    EXPECT_TRUE(button.Enabled());
}

TEST(ZafGrButton, HoverThenPressStartsTheFaceWithColorOverThenColorDownUntilRelease)
{
    ShownButton shown;
    TZAF_grbutton& button = *shown.button;
    setFaceColors(button);
    QSignalSpy clicks(&button, &TZAF_grbutton::OnClick);
    const QPoint centre = button.rect().center();

    EXPECT_EQ(faceStart(button), kColor);
    QTest::mouseMove(&button, centre);
    EXPECT_TRUE(button.MouseOver());
    EXPECT_EQ(faceStart(button), kOver);

    QTest::mousePress(&button, Qt::LeftButton, {}, centre);
    EXPECT_EQ(faceStart(button), kDown);
    // Dragged off while held it looks normal again, and back on it looks pressed.
    QTest::mouseMove(&button, QPoint(-20, centre.y()));
    // Off the button while still held, the face falls back to Color rather than ColorOver, since
    // the pointer is no longer over it.
    EXPECT_EQ(faceStart(button), kColor);
    QTest::mouseMove(&button, centre);
    EXPECT_EQ(faceStart(button), kDown);

    QTest::mouseRelease(&button, Qt::LeftButton, {}, centre);
    // After the release the pointer is still over the button, so the face returns to ColorOver,
    // and the press and release on the button make one OnClick.
    EXPECT_EQ(faceStart(button), kOver);
    EXPECT_EQ(clicks.count(), 1);

    // Other buttons neither press nor click.
    QTest::mousePress(&button, Qt::RightButton, {}, centre);
    EXPECT_EQ(faceStart(button), kOver);
    QTest::mouseRelease(&button, Qt::RightButton, {}, centre);
    EXPECT_EQ(clicks.count(), 1);
}

TEST(ZafGrButton, ReleasingAwayFromTheButtonDoesNotClick)
{
    ShownButton shown;
    QSignalSpy clicks(shown.button, &TZAF_grbutton::OnClick);
    QTest::mousePress(shown.button, Qt::LeftButton, {}, QPoint(40, 11));
    // x 120 lies past the 80 pixel width, so the release happens away from the button, and it
    // still ends the pressed state.
    QTest::mouseRelease(shown.button, Qt::LeftButton, {}, QPoint(120, 11));
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_FALSE(shown.button->Pressed());
}

TEST(ZafGrButton, DisabledButtonIsDrawnInColorDisabledAndStillClicks)
{
    ShownButton shown;
    TZAF_grbutton& button = *shown.button;
    setFaceColors(button);
    button.SetLedChangeOnClick(true);
    QSignalSpy clicks(&button, &TZAF_grbutton::OnClick);

    button.SetEnabled(false);
    EXPECT_EQ(faceStart(button), kDisabled);
    QTest::mouseMove(&button, QPoint(40, 11));
    // Hovering a disabled button keeps ColorDisabled instead of switching to ColorOver.
    EXPECT_EQ(faceStart(button), kDisabled);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(40, 11));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_FALSE(button.LedState());  // the lamp only follows clicks of an enabled button

    button.SetEnabled(true);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(40, 11));
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_TRUE(button.LedState());
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(40, 11));
    // Each click of an enabled button flips the lamp: it turns on at the second click overall and
    // off at the third.
    EXPECT_FALSE(button.LedState());
}

TEST(ZafGrButton, ClicksOutsideTheRoundedShapeDoNotReachIt)
{
    ShownButton shown;
    TZAF_grbutton& button = *shown.button;
    button.SetCornerRadius(16);
    QSignalSpy clicks(&button, &TZAF_grbutton::OnClick);

    // Clicks go to the window, which hands them to the widget under the pointer, as the
    // system's would: at the button's corner, which the rounding cuts away, that is not it.
    QWindow* window = shown.window.windowHandle();
    const QPoint corner = button.pos();
    // The QWindow overload takes window coordinates; corner is the button's top-left, (50, 30),
    // which the 16 pixel rounding leaves outside the shape, so the click lands on the window
    // rather than on the button.
    QTest::mouseClick(window, Qt::LeftButton, {}, corner);
    EXPECT_EQ(clicks.count(), 0);
    // A geometry of (50, 30, 80, 22) has its centre at (89, 40), well inside the rounded shape.
    QTest::mouseClick(window, Qt::LeftButton, {}, button.geometry().center());
    EXPECT_EQ(clicks.count(), 1);

    // The shape follows a resize and the square corners of a plain button.
    button.resize(120, 40);
    // pos + (119, 39) is the bottom-right pixel of the 120 by 40 button, and the rounding cuts it
    // away.
    QTest::mouseClick(window, Qt::LeftButton, {}, button.pos() + QPoint(119, 39));
    EXPECT_EQ(clicks.count(), 1);
    button.SetElliptic(false);
    // Once the button is not elliptic its shape is the full rectangle, so the same top-left corner
    // now clicks.
    QTest::mouseClick(window, Qt::LeftButton, {}, corner);
    EXPECT_EQ(clicks.count(), 2);
}

TEST(ZafGrButton, VerticalFaceRunsFromColorAtTheTopToGradientEndAtTheBottom)
{
    TZAF_grbutton button;
    button.SetShowCaption(false);
    const QColor face(240, 236, 232);
    button.SetColor(face);
    button.SetGradientEnd(Qt::white);
    const int bw = button.BorderWidth();
    const int n = button.height() - 2 * bw;  // one row per step
    // The colour of the last face row, step n - 1 of n from a channel towards 255, the white end,
    // which the face itself never quite reaches.
    auto lastRow = [n](int from) { return RoundHalfEven(from + double(255 - from) / n * (n - 1)); };

    QImage image = renderControl(button, button.size());
    EXPECT_EQ(image.pixelColor(40, bw), face);
    EXPECT_EQ(image.pixelColor(40, bw + n - 1), QColor(lastRow(240), lastRow(236), lastRow(232)));
    for (int y = bw + 1; y < bw + n; ++y) {
        // Blue rises from 232 to 255, the widest span of the three channels, and the check is that
        // it never falls from one row to the next.
        EXPECT_GE(image.pixelColor(40, y).blue(), image.pixelColor(40, y - 1).blue()) << y;
    }

    button.SetGradinetFlip(true);
    image = renderControl(button, button.size());
    EXPECT_EQ(image.pixelColor(40, bw), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(40, bw + n - 1),
              QColor(RoundHalfEven(255 - 15.0 / n * (n - 1)), RoundHalfEven(255 - 19.0 / n * (n - 1)),
                     RoundHalfEven(255 - 23.0 / n * (n - 1))));
}

TEST(ZafGrButton, OutlineCoversTheOuterBorderWidthPixels)
{
    for (bool elliptic : {true, false}) {
        for (int bw : {1, 2, 3}) {
            SCOPED_TRACE(QStringLiteral("elliptic %1, border %2").arg(elliptic).arg(bw).toStdString());
            TZAF_grbutton button;
            button.SetShowCaption(false);
            button.SetElliptic(elliptic);
            button.SetBorderWidth(bw);
            button.SetColorBorder(Qt::red);
            const QImage image = renderControl(button, button.size());
            const QColor red(Qt::red);
            for (int d = 0; d < bw; ++d) {
                // On the 80 by 22 button the outline is checked at the middle of each edge, d
                // pixels in from the top, bottom, left and right.
                EXPECT_EQ(image.pixelColor(40, d), red) << "top " << d;
                EXPECT_EQ(image.pixelColor(40, 21 - d), red) << "bottom " << d;
                EXPECT_EQ(image.pixelColor(d, 11), red) << "left " << d;
                EXPECT_EQ(image.pixelColor(79 - d, 11), red) << "right " << d;
            }
            // One pixel further in is past the outline, so the border is exactly BorderWidth
            // pixels thick.
            EXPECT_NE(image.pixelColor(40, bw), red);
            EXPECT_NE(image.pixelColor(40, 21 - bw), red);
            EXPECT_NE(image.pixelColor(bw, 11), red);
            EXPECT_NE(image.pixelColor(79 - bw, 11), red);
            // The top-left pixel is outline only on a square button; an elliptic one rounds that
            // corner off.
            EXPECT_EQ(image.pixelColor(0, 0) == red, !elliptic);
        }
    }
}

TEST(ZafGrButton, GlyphReplacesTheGradientAndTheCaptionStaysOnTop)
{
    TZAF_grbutton button;
    button.resize(100, 40);
    QPixmap glyph(4, 4);
    glyph.fill(Qt::red);
    button.SetGlyph(glyph);
    button.SetBorderWidth(0);
    button.SetFontColor(Qt::blue);
    QFont font = button.Font();
    font.setPixelSize(20);
    button.SetFont(font);
    button.SetCaption(QStringLiteral("WWW"));
    button.SetVerticalAlignment(taVerticalCenter);

    const QImage image = renderControl(button, button.size());
    const QRect face = image.rect();
    const int red = inkPixels(image, face, Qt::red);
    const int blue = inkPixels(image, face, Qt::blue);
    EXPECT_GT(blue, 20);
    // More than half the face being red shows that the glyph covers the face, with the caption
    // still drawn over it.
    EXPECT_GT(red, face.width() * face.height() / 2);
    // Every pixel is glyph, caption, or the caption's smoothed edge between them.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Red, blue and any blend of the two have green 0, so a pixel of any colour with green
            // in it stops the test here.
            ASSERT_EQ(c.green(), 0) << x << "," << y;
        }
    }

    button.SetShowCaption(false);
    // With no caption every pixel of the 100 by 40 face is the glyph's red, so the 4 by 4 glyph
    // fills the whole face.
    EXPECT_EQ(inkPixels(renderControl(button, button.size()), face, Qt::red), face.width() * face.height());
}

TEST(ZafGrButton, CaptionIsPlacedByItsAlignmentsAndKeepsClearOfTheLamp)
{
    struct Case {
        const char* name;
        TAlignment alignment;
        TVerticalAlignment vertical;
        bool lamp;
        TLedPosition lampSide;
        QRect allowed;  // where the ink of the caption must lie
    };
    // A 120 by 60 button with a 2 pixel outline; the caption is 3 narrow characters.
    const Case cases[] = {
        {"top left", taLeftJustify, taAlignTop, false, lpRight, QRect(2, 2, 40, 28)},
        {"top right", taRightJustify, taAlignTop, false, lpRight, QRect(78, 2, 40, 28)},
        {"centre", taCenter, taVerticalCenter, false, lpRight, QRect(35, 15, 50, 30)},
        {"bottom centre", taCenter, taAlignBottom, false, lpRight, QRect(35, 30, 50, 28)},
        // A lamp of 10 takes 2 + 2 + 10 pixels from its side, and the border's 2 more from a
        // caption aligned towards it: left from 16, right up to 120 - 16 = 104.
        {"left beside a left lamp", taLeftJustify, taVerticalCenter, true, lpLeft, QRect(16, 15, 40, 30)},
        {"right beside a right lamp", taRightJustify, taVerticalCenter, true, lpRight, QRect(64, 15, 40, 30)},
        {"centred beside a left lamp", taCenter, taVerticalCenter, true, lpLeft, QRect(45, 15, 40, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TZAF_grbutton button;
        button.resize(120, 60);
        button.SetBorderWidth(2);
        button.SetColor(Qt::white);
        button.SetGradientEnd(Qt::white);
        button.SetColorBorder(Qt::white);
        button.SetFontColor(Qt::black);
        button.SetCaption(QStringLiteral("iii"));
        button.SetAlignment(c.alignment);
        button.SetVerticalAlignment(c.vertical);
        button.SetLedExists(c.lamp);
        button.SetLedPosition(c.lampSide);
        button.SetLedHeight(10);
        button.SetLedColorOff(Qt::white);  // an invisible lamp, so only the caption is ink

        const QImage image = renderControl(button, button.size());
        // Only the 116 by 56 inside of the 2 pixel outline is searched, and the box is shifted
        // back by 2 into button coordinates before it is compared with allowed.
        const QRect ink = inkBounds(image.copy(2, 2, 116, 56), Qt::white).translated(2, 2);
        ASSERT_FALSE(ink.isEmpty());
        // contains needs the whole ink box inside allowed, so the caption may sit anywhere within
        // its margin but may not cross it.
        EXPECT_TRUE(c.allowed.contains(ink)) << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
    }
}

TEST(ZafGrButton, LampSitsOnItsSideInTheColourOfItsState)
{
    struct Case {
        TLedStyle style;
        TLedPosition side;
        bool state;
        QPoint centre;
    };
    // An 80 by 22 button, lamp 8: left box x 5..12, right box x 67..74, rows 7..14.
    const Case cases[] = {
        {lsSquare, lpLeft, true, {8, 10}},   {lsSquare, lpRight, false, {71, 10}}, {lsEllipse, lpRight, true, {71, 11}},
        {lsEllipse, lpLeft, false, {8, 11}}, {lsCross, lpRight, true, {71, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.style).arg(c.side).arg(c.state).toStdString());
        TZAF_grbutton button;
        button.SetShowCaption(false);
        button.SetLedExists(true);
        button.SetLedStyle(c.style);
        button.SetLedPosition(c.side);
        button.SetLedState(c.state);
        const QImage image = renderControl(button, button.size());
        // LedColorOn and LedColorOff are read back from the button, so the check holds whatever
        // the default colours are.
        EXPECT_EQ(image.pixelColor(c.centre), c.state ? button.LedColorOn() : button.LedColorOff());
        // This is the mirror pixel: (8, 10) for a left lamp pairs with (71, 10) on the right, and
        // the two colours must differ, which shows the lamp is drawn on its own side only.
        const QPoint otherSide(button.width() - 1 - c.centre.x(), c.centre.y());
        EXPECT_NE(image.pixelColor(otherSide), image.pixelColor(c.centre));
    }
}

TEST(ZafGrButton, SettingsTextListsEveryValueInOrderAndRebuildsTheButton)
{
    TZAF_grbutton original;
    original.SetLedExists(true);
    original.SetLedChangeOnClick(false);
    original.SetLedColorOn(QColor(1, 2, 3));
    original.SetLedStyle(lsCheckBox);
    original.SetLedPosition(lpLeft);
    original.SetColor(QColor(0x12, 0x34, 0x56));
    original.SetEnabled(false);
    QFont over = original.FontMouseOver();
    over.setPointSize(13);
    over.setBold(true);
    over.setUnderline(true);
    original.SetFontMouseOver(over);
    original.SetWordWrap(true);
    original.SetBorderWidth(3);
    original.SetShowHint(false);
    original.SetAlignment(taRightJustify);
    original.SetVerticalAlignment(taVerticalCenter);

    const QString text = original.Settings();
    QStringList names;
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // Splitting on CR LF, text that ends with one leaves an empty last piece; taking it off leaves
    // one entry per setting.
    EXPECT_EQ(lines.takeLast(), QString());  // every line ends with CR LF
    for (const QString& line : lines) {
        names << line.section(u'=', 0, 0);
    }
    // The full list of names in their fixed order, with each font written as four lines.
    EXPECT_EQ(names,
              QStringList({"ledexists",
                           "ledchangeonclick",
                           "ledcoloron",
                           "ledstyle",
                           "ledposition",
                           "ledcoloroff",
                           "color",
                           "colorborder",
                           "gradientend",
                           "enabled",
                           "fontmouseover_name",
                           "fontmouseover_size",
                           "fontmouseover_color",
                           "fontmouseover_style",
                           "colorover",
                           "colordown",
                           "showcaption",
                           "wordwrap",
                           "borderwidth",
                           "showhint",
                           "font_name",
                           "font_size",
                           "font_color",
                           "font_style",
                           "alignment",
                           "verticalalignment"}));
    // A colour is one integer with red in the low byte: QColor(1, 2, 3) gives 1 + 2 * 256 + 3 *
    // 65536 = 197121, and (0x12, 0x34, 0x56) gives 18 + 52 * 256 + 86 * 65536 = 5649426. True is
    // written as -1 and false as 0, and bold with underline gives style 5.
    for (const char* line : {"ledexists=-1", "ledchangeonclick=0", "ledcoloron=197121", "ledstyle=4", "ledposition=0",
                             "ledcoloroff=255", "color=5649426", "colorborder=16777215", "enabled=0",
                             "fontmouseover_size=13", "fontmouseover_style=5", "colorover=12632256", "wordwrap=-1",
                             "borderwidth=3", "showhint=0", "font_style=0", "alignment=1", "verticalalignment=2"}) {
        EXPECT_TRUE(lines.contains(QLatin1String(line))) << line;
    }

    TZAF_grbutton copy;
    copy.SetSettings(text);
    // Reading the text back into a new button reproduces the same text and the same pixels.
    EXPECT_EQ(copy.Settings(), text);
    EXPECT_EQ(renderControl(copy, copy.size()), renderControl(original, original.size()));
}

TEST(ZafGrButton, SettingsSkipMissingNamesAndValuesThatAreNotNumbers)
{
    TZAF_grbutton button;
    button.SetBorderWidth(4);
    button.SetColor(QColor(9, 9, 9));
    button.SetLedStyle(lsCross);
    const QString before = button.Settings();

    // Lines it cannot use leave their values alone; the others still apply, in any order,
    // with any line ends and case of names.
    button.SetSettings(
        QStringLiteral("WordWrap=-1\n"
                       "borderwidth=wide\r\n"
                       "color=\r\n"
                       "ledstyle=9\r\n"
                       "colorover=-5\n"
                       "font_size=0\n"
                       "alignment= 0 \n"
                       "nonsense\n"
                       "showcaption=0"));
    // WordWrap in mixed case, a bare LF line end, and showcaption on the last line with no line
    // end all still apply.
    EXPECT_TRUE(button.WordWrap());
    EXPECT_FALSE(button.ShowCaption());
    EXPECT_EQ(button.Alignment(), taLeftJustify);
    // A value that is not a number, an empty value, a ledstyle of 9 and a negative colour each
    // leave the earlier value in place: 4, (9, 9, 9), lsCross and the default ColorOver of (192,
    // 192, 192).
    EXPECT_EQ(button.BorderWidth(), 4);
    EXPECT_EQ(button.Color(), QColor(9, 9, 9));
    EXPECT_EQ(button.LedStyle(), lsCross);
    EXPECT_EQ(button.ColorOver(), QColor(192, 192, 192));

    button.SetSettings(QString());
    // Empty text changes nothing, and what the first call applied stays, so the text now differs
    // from before.
    EXPECT_TRUE(button.WordWrap());
    EXPECT_NE(button.Settings(), before);
}

TEST(ZafGrButton, FollowsTheLinkedWidgetUntilItGoesAway)
{
    // Moves of a hidden widget reach nobody until it is shown, as Qt delivers them.
    QWidget window;
    auto* linked = new QWidget(&window);
    linked->setGeometry(10, 10, 100, 30);
    TZAF_grbutton button(&window);
    // The button at (120, 15) and the linked widget at (10, 10) give an offset of (110, 5), which
    // the button keeps.
    button.move(120, 15);
    window.show();
    button.SetLinkedTo(linked);

    linked->move(40, 50);
    EXPECT_EQ(button.pos(), QPoint(150, 55));
    linked->setGeometry(5, 5, 300, 300);
    // Only the linked widget's top-left counts: resizing it to 300 by 300 at (5, 5) puts the
    // button at (5 + 110, 5 + 5).
    EXPECT_EQ(button.pos(), QPoint(115, 10));

    linked->setEnabled(false);
    // The button's Enabled follows the linked widget's enabled state in both directions.
    EXPECT_FALSE(button.Enabled());
    linked->setEnabled(true);
    EXPECT_TRUE(button.Enabled());

    // Another link lets the first one go.
    auto* other = new QWidget(&window);
    other->move(0, 0);
    other->show();
    button.SetLinkedTo(other);
    linked->move(60, 60);
    linked->setEnabled(false);
    // Relinking does not move the button; its new offset from other at (0, 0) is (115, 10), and
    // moving or disabling the first widget no longer reaches it.
    EXPECT_EQ(button.pos(), QPoint(115, 10));
    EXPECT_TRUE(button.Enabled());

    other->move(1, 2);
    // Moving other by (1, 2) carries the button to (116, 12), keeping the new offset.
    EXPECT_EQ(button.pos(), QPoint(116, 12));
    delete other;
    // Deleting the linked widget clears the link by itself, so no pointer to the freed widget is
    // left behind.
    EXPECT_EQ(button.LinkedTo(), nullptr);
    button.SetLinkedTo(linked);
    EXPECT_EQ(button.LinkedTo(), linked);
}

TEST(ZafGrButton, ALinkedButtonFreedFirstLeavesTheWidgetWorking)
{
    QWidget window;
    auto* linked = new QWidget(&window);
    auto button = std::make_unique<TZAF_grbutton>(&window);
    button->SetLinkedTo(linked);
    // The button is freed while the widget it followed lives on; moving and disabling that widget
    // afterwards must still work, with no call into the freed button.
    button.reset();
    linked->move(30, 30);
    linked->setEnabled(false);
    EXPECT_EQ(linked->pos(), QPoint(30, 30));
}
