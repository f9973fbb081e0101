/*
 * Implements a clickable Qt button that paints a gradient or glyph face, an optional indicator
 * lamp, a caption and a border, and can be clipped to a rounded shape. The mouse handlers keep
 * hover, press and enabled flags up to date, and Draw uses them on each paint to pick the colours
 * and font. A left press followed by a left release inside the shape emits OnClick and may toggle
 * the lamp. Property setters repaint only when a value changes, and a table of named entries turns
 * the properties into a name=value settings text and back. The button can also be tied to another
 * widget, whose moves and enabled state it follows.
 */
#include "controls/ZafGrButton.h"

#include <QApplication>
#include <QBitmap>
#include <QEnterEvent>
#include <QFontInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <climits>
#include <functional>
#include <optional>
#include <vector>

#include "controls/PropertyAssign.h"

namespace {

constexpr int kInitialWidth = 80;
constexpr int kInitialHeight = 22;
// Gap between the lamp's box and the caption, on every side of the caption's rectangle.
constexpr int kLedCaptionGap = 2;

// Colours are stored as the integer 0x00BBGGRR, the layout settings texts have always used.
qint64 colorToInt(const QColor& color)
{
    const QColor rgb = color.toRgb();
    // Example: red 0x11, green 0x22 and blue 0x33 give 0x332211; intToColor undoes this, ignoring
    // any bits above the lowest 24.
    return rgb.red() | (rgb.green() << 8) | (rgb.blue() << 16);
}

QColor intToColor(qint64 value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// Font style bits as settings texts store them.
enum FontStyleBit { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

int fontStyleBits(const QFont& font)
{
    // Each style that is set adds its bit, so bold italic is 3.
    return (font.bold() ? fsBold : 0) | (font.italic() ? fsItalic : 0) | (font.underline() ? fsUnderline : 0)
        | (font.strikeOut() ? fsStrikeOut : 0);
}

void applyFontStyleBits(QFont& font, int bits)
{
    font.setBold(bits & fsBold);
    font.setItalic(bits & fsItalic);
    font.setUnderline(bits & fsUnderline);
    font.setStrikeOut(bits & fsStrikeOut);
}

int fontPointSize(const QFont& font)
{
    // A font sized in pixels reports a point size of -1, so the point size of the resolved font is
    // used instead.
    return font.pointSize() > 0 ? font.pointSize() : QFontInfo(font).pointSize();
}

QString boolText(bool value)
{
    // True is written as -1 and false as 0; on reading, readBool takes any nonzero number as true.
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

std::optional<qint64> readNumber(const QString& text)
{
    bool ok = false;
    // Surrounding whitespace is dropped. Text that is not a whole integer, including empty text,
    // yields nullopt, and every apply then leaves its property unchanged.
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<bool> readBool(const QString& text)
{
    const auto number = readNumber(text);
    return number ? std::optional<bool>(*number != 0) : std::nullopt;
}

std::optional<QColor> readColor(const QString& text)
{
    const auto number = readNumber(text);
    // Only 0 through 0xFFFFFF is accepted, so negative numbers and values with bits above blue are
    // ignored rather than truncated.
    if (!number || *number < 0 || *number > 0xFFFFFF) {
        return std::nullopt;
    }
    return intToColor(*number);
}

std::optional<int> readInRange(const QString& text, int low, int high)
{
    const auto number = readNumber(text);
    if (!number || *number < low || *number > high) {
        return std::nullopt;
    }
    return int(*number);
}

// One line of the settings text: how to write it and how to apply what was read.
struct SettingsEntry {
    const char* name;
    std::function<QString(const TZAF_grbutton&)> write;
    std::function<void(TZAF_grbutton&, const QString&)> apply;
};

SettingsEntry boolEntry(const char* name, bool (TZAF_grbutton::*get)() const, void (TZAF_grbutton::*set)(bool))
{
    // Member-function pointers let one helper build the write and apply closures for any bool
    // property; apply calls the setter only when the text parses.
    return {name, [get](const TZAF_grbutton& b) { return boolText((b.*get)()); },
            [set](TZAF_grbutton& b, const QString& text) {
                if (const auto value = readBool(text)) {
                    (b.*set)(*value);
                }
            }};
}

SettingsEntry colorEntry(const char* name, QColor (TZAF_grbutton::*get)() const,
                         void (TZAF_grbutton::*set)(const QColor&))
{
    return {name, [get](const TZAF_grbutton& b) { return QString::number(colorToInt((b.*get)())); },
            [set](TZAF_grbutton& b, const QString& text) {
                if (const auto value = readColor(text)) {
                    (b.*set)(*value);
                }
            }};
}

template <typename Enum>
SettingsEntry enumEntry(const char* name, Enum (TZAF_grbutton::*get)() const, void (TZAF_grbutton::*set)(Enum),
                        Enum last)
{
    // Enums are stored as their integer. Apply accepts only 0 through last, so last must be the
    // enum's highest value, and the values must run without gaps from 0.
    return {name, [get](const TZAF_grbutton& b) { return QString::number(int((b.*get)())); },
            [set, last](TZAF_grbutton& b, const QString& text) {
                if (const auto value = readInRange(text, 0, int(last))) {
                    (b.*set)(Enum(*value));
                }
            }};
}

// The four lines of one font: name, size in points, colour and style bits.
void addFontEntries(std::vector<SettingsEntry>& entries, const char* nameKey, const char* sizeKey, const char* colorKey,
                    const char* styleKey, QFont (TZAF_grbutton::*get)() const, void (TZAF_grbutton::*set)(const QFont&),
                    QColor (TZAF_grbutton::*getColor)() const, void (TZAF_grbutton::*setColor)(const QColor&))
{
    // Each apply reads the current font, changes one attribute and passes the whole font back, so
    // the font's other attributes survive. An empty name is ignored.
    entries.push_back({nameKey, [get](const TZAF_grbutton& b) { return (b.*get)().family(); },
                       [get, set](TZAF_grbutton& b, const QString& text) {
                           if (!text.isEmpty()) {
                               QFont font = (b.*get)();
                               font.setFamily(text);
                               (b.*set)(font);
                           }
                       }});
    entries.push_back({sizeKey, [get](const TZAF_grbutton& b) { return QString::number(fontPointSize((b.*get)())); },
                       [get, set](TZAF_grbutton& b, const QString& text) {
                           // Sizes outside 1 to 4096 points are ignored.
                           if (const auto size = readInRange(text, 1, 4096)) {
                               QFont font = (b.*get)();
                               font.setPointSize(*size);
                               (b.*set)(font);
                           }
                       }});
    entries.push_back(colorEntry(colorKey, getColor, setColor));
    entries.push_back({styleKey, [get](const TZAF_grbutton& b) { return QString::number(fontStyleBits((b.*get)())); },
                       [get, set](TZAF_grbutton& b, const QString& text) {
                           // Accepts 0 to 15, the sum of all four style bits; any value in that
                           // range sets or clears every style at once.
                           if (const auto bits = readInRange(text, 0, fsBold | fsItalic | fsUnderline | fsStrikeOut)) {
                               QFont font = (b.*get)();
                               applyFontStyleBits(font, *bits);
                               (b.*set)(font);
                           }
                       }});
}

const std::vector<SettingsEntry>& settingsEntries()
{
    // Built once on first use. Its order is both the order of lines in Settings() and the order in
    // which SetSettings applies them.
    static const std::vector<SettingsEntry> entries = [] {
        using B = TZAF_grbutton;
        std::vector<SettingsEntry> e;
        e.push_back(boolEntry("ledexists", &B::LedExists, &B::SetLedExists));
        e.push_back(boolEntry("ledchangeonclick", &B::LedChangeOnClick, &B::SetLedChangeOnClick));
        e.push_back(colorEntry("ledcoloron", &B::LedColorOn, &B::SetLedColorOn));
        e.push_back(enumEntry("ledstyle", &B::LedStyle, &B::SetLedStyle, lsCross));
        e.push_back(enumEntry("ledposition", &B::LedPosition, &B::SetLedPosition, lpRight));
        e.push_back(colorEntry("ledcoloroff", &B::LedColorOff, &B::SetLedColorOff));
        e.push_back(colorEntry("color", &B::Color, &B::SetColor));
        e.push_back(colorEntry("colorborder", &B::ColorBorder, &B::SetColorBorder));
        e.push_back(colorEntry("gradientend", &B::GradientEnd, &B::SetGradientEnd));
        e.push_back(boolEntry("enabled", &B::Enabled, &B::SetEnabled));
        addFontEntries(e, "fontmouseover_name", "fontmouseover_size", "fontmouseover_color", "fontmouseover_style",
                       &B::FontMouseOver, &B::SetFontMouseOver, &B::FontMouseOverColor, &B::SetFontMouseOverColor);
        e.push_back(colorEntry("colorover", &B::ColorOver, &B::SetColorOver));
        e.push_back(colorEntry("colordown", &B::ColorDown, &B::SetColorDown));
        e.push_back(boolEntry("showcaption", &B::ShowCaption, &B::SetShowCaption));
        e.push_back(boolEntry("wordwrap", &B::WordWrap, &B::SetWordWrap));
        // Border width has no bool, colour or enum shape, so its entry is written out by hand;
        // negative numbers are ignored on reading.
        e.push_back({"borderwidth", [](const B& b) { return QString::number(b.BorderWidth()); },
                     [](B& b, const QString& text) {
                         if (const auto value = readInRange(text, 0, INT_MAX)) {
                             b.SetBorderWidth(*value);
                         }
                     }});
        e.push_back(boolEntry("showhint", &B::ShowHint, &B::SetShowHint));
        addFontEntries(e, "font_name", "font_size", "font_color", "font_style", &B::Font, &B::SetFont, &B::FontColor,
                       &B::SetFontColor);
        e.push_back(enumEntry("alignment", &B::Alignment, &B::SetAlignment, taCenter));
        e.push_back(enumEntry("verticalalignment", &B::VerticalAlignment, &B::SetVerticalAlignment, taVerticalCenter));
        return e;
    }();
    return entries;
}

// The value of the first "name=value" line with that name (names compare case-blind).
std::optional<QString> valueOf(const QStringList& lines, const QString& name)
{
    // Lines without '=' never match, and when a name repeats, the first line wins. The value keeps
    // everything after the first '=' untrimmed, so a font name keeps surrounding spaces, while
    // numbers are trimmed by readNumber.
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0) {
            return line.mid(eq + 1);
        }
    }
    return std::nullopt;
}

}  // namespace

// Colours start from the application palette, and the hover font and colour start as copies of the
// normal ones, so hovering changes nothing until they are set.
TZAF_grbutton::TZAF_grbutton(QWidget* parent)
    : QWidget(parent),
      ffontcolor(QApplication::palette().color(QPalette::ButtonText)),
      ffontmouseover(font()),
      ffontmouseovercolor(ffontcolor),
      fcolor(QApplication::palette().color(QPalette::Button))
{
    // RebuildShape runs after the resize so that any mask matches the initial size.
    resize(kInitialWidth, kInitialHeight);
    RebuildShape();
}

QSize TZAF_grbutton::sizeHint() const
{
    return QSize(kInitialWidth, kInitialHeight);
}

TZAF_grbutton::~TZAF_grbutton()
{
    // Removes the event filter and the destroyed connection from the linked widget before the
    // button goes away.
    SetLinkedTo(nullptr);
}

void TZAF_grbutton::Click()
{
    // The lamp toggles after the signal, so OnClick handlers still see the lamp state from before
    // the click.
    const QPointer<TZAF_grbutton> alive(this);
    emit OnClick();
    // A handler may have destroyed the button.
    if (alive && fenabled && fledchangeonclick) {
        SetLedState(!fledstate);
    }
}

// ---- painting

void TZAF_grbutton::Draw(QPainter& painter, const QRect& rect) const
{
    // Translating the painter to rect's top-left lets every helper work in 0-based coordinates
    // over width by height. Layers go background, face, lamp, caption, then outline, so the border
    // covers anything that strays onto it.
    const int width = rect.width();
    const int height = rect.height();
    const int bw = fborderwidth;
    // a is half the border, rounded down. With bw 3 the glyph fills (1,1) to (width-2, height-2),
    // while the gradient face fills (3,3) to (width-4, height-4).
    const int a = bw / 2;

    QFont captionFont = font();
    QColor captionColor = ffontcolor;
    QColor start = fcolor;
    // Disabled overrides hover. A pressed button shows colordown only while the pointer is over
    // it; dragging off while held falls back to fcolor and the normal font.
    if (!fenabled) {
        start = fcolordisabled;
    } else if (fmouseover) {
        captionFont = ffontmouseover;
        captionColor = ffontmouseovercolor;
        start = fpressed ? fcolordown : fcolorover;
    }

    painter.save();
    painter.translate(rect.topLeft());
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // What the rounded outline leaves uncovered shows the parent's background.
    painter.fillRect(QRect(0, 0, width, height), palette().color(QPalette::Window));
    if (!fglyph.isNull()) {
        painter.drawPixmap(QRect(QPoint(a, a), QPoint(width - a - 1, height - a - 1)), fglyph);
    } else {
        const QRect face(QPoint(bw, bw), QPoint(width - bw - 1, height - bw - 1));
        // Flipping swaps the gradient's ends, so it runs from fgradientend back to the state
        // colour.
        if (fgradientflip) {
            DrawGradient(painter, face, fgradientend, fgradientstyle, start);
        } else {
            DrawGradient(painter, face, start, fgradientstyle, fgradientend);
        }
    }
    if (fledexists) {
        DrawLed(painter, width, height);
    }
    if (fshowcaption) {
        DrawCaption(painter, width, height, captionFont, captionColor);
    }
    if (bw > 0) {
        DrawOutline(painter, width, height);
    }
    painter.restore();
}

void TZAF_grbutton::DrawLed(QPainter& painter, int width, int height) const
{
    // The lamp is a size×size box centred vertically and inset from its side by the border plus
    // half its size. Example with width 80, height 22, border 2 and size 8: the inset is 6, so
    // left gives x 6, right gives x 66, and y is 7.
    const int size = fledheight;
    if (size <= 0) {
        return;
    }
    const int inset = fborderwidth + size / 2;
    const int x = fledposition == lpLeft ? inset : width - inset - size;
    const QRect box(x, height / 2 - size / 2, size, size);
    const QColor color = fledstate ? fledcoloron : fledcoloroff;

    painter.save();
    painter.setBrush(Qt::NoBrush);
    // Check and cross strokes are a quarter of the box thick, at least one pixel; size 8 gives 2.
    QPen line(color, std::max(1, size / 4));
    line.setCapStyle(Qt::SquareCap);
    line.setJoinStyle(Qt::MiterJoin);
    const QPen outline(color, 1);
    // The check mark's three points, as fractions of a box.
    auto checkMark = [](const QRectF& r) {
        return QPolygonF{QPointF(r.left() + r.width() * 0.15, r.top() + r.height() * 0.5),
                         QPointF(r.left() + r.width() * 0.4, r.top() + r.height() * 0.8),
                         QPointF(r.left() + r.width() * 0.85, r.top() + r.height() * 0.15)};
    };
    switch (fledstyle) {
    case lsSquare: painter.fillRect(box, color); break;
    case lsEllipse:
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(box);
        break;
    case lsBox:
        painter.setPen(outline);
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        break;
    case lsCheck:
        painter.setPen(line);
        painter.drawPolyline(checkMark(box));
        break;
    case lsCheckBox:
        painter.setPen(outline);
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        if (fledstate) {
            // The inner tick is thinner, a sixth of the box, and is drawn only when the lamp is
            // on, inset 1.5 pixels to stay inside the outline.
            painter.setPen(QPen(color, std::max(1, size / 6)));
            painter.drawPolyline(checkMark(QRectF(box).adjusted(1.5, 1.5, -1.5, -1.5)));
        }
        break;
    case lsCross:
        painter.setPen(line);
        // The 0.5 offsets put the line ends on pixel centres, so each diagonal runs from corner
        // pixel to corner pixel.
        painter.drawLine(QLineF(box.left() + 0.5, box.top() + 0.5, box.right() + 0.5, box.bottom() + 0.5));
        painter.drawLine(QLineF(box.left() + 0.5, box.bottom() + 0.5, box.right() + 0.5, box.top() + 0.5));
        break;
    }
    painter.restore();
}

void TZAF_grbutton::DrawCaption(QPainter& painter, int width, int height, const QFont& font, const QColor& color) const
{
    const int bw = fborderwidth;
    // The text area starts as the face inside the border. With a lamp it shrinks by the gap on
    // every side and by the lamp's size on the lamp's side, plus one more border width when the
    // text is aligned toward the lamp. Example with width 80, border 2 and lamp 8 on the right,
    // right-justified: right is 80-2-2-8-2 = 66.
    int left = bw;
    int top = bw;
    int right = width - bw;
    int bottom = height - bw;
    if (fledexists) {
        left += kLedCaptionGap;
        top += kLedCaptionGap;
        right -= kLedCaptionGap;
        bottom -= kLedCaptionGap;
        if (fledposition == lpLeft) {
            left += fledheight;
            if (falignment == taLeftJustify) {
                left += bw;
            }
        } else {
            right -= fledheight;
            if (falignment == taRightJustify) {
                right -= bw;
            }
        }
    }

    // Single-line mode shows line breaks in the caption as spaces.
    int flags = fwordwrap ? Qt::TextWordWrap : Qt::TextSingleLine;
    switch (falignment) {
    case taLeftJustify: flags |= Qt::AlignLeft; break;
    case taRightJustify: flags |= Qt::AlignRight; break;
    case taCenter: flags |= Qt::AlignHCenter; break;
    }
    switch (fverticalalignment) {
    case taAlignTop: flags |= Qt::AlignTop; break;
    case taAlignBottom: flags |= Qt::AlignBottom; break;
    case taVerticalCenter: flags |= Qt::AlignVCenter; break;
    }
    // Without Qt::TextShowMnemonic an "&" is drawn as itself.
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRect(left, top, right - left, bottom - top), flags, fcaption);
    painter.restore();
}

void TZAF_grbutton::DrawOutline(QPainter& painter, int width, int height) const
{
    const int bw = fborderwidth;
    painter.save();
    if (felliptic) {
        // A pen of bw pixels centred on this path covers exactly the outer bw pixels.
        QPen pen(fcolorborder, bw);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const qreal half = bw / 2.0;
        // The radius is half fcornerradius, the same as the window mask in RebuildShape, so the
        // outline follows the masked edge.
        painter.drawRoundedRect(QRectF(half, half, width - bw, height - bw), fcornerradius / 2.0, fcornerradius / 2.0);
    } else {
        // Four strips of bw pixels run along each edge; where they overlap at the corners, the
        // same colour is painted twice.
        painter.fillRect(QRect(0, 0, width, bw), fcolorborder);
        painter.fillRect(QRect(0, height - bw, width, bw), fcolorborder);
        painter.fillRect(QRect(0, 0, bw, height), fcolorborder);
        painter.fillRect(QRect(width - bw, 0, bw, height), fcolorborder);
    }
    painter.restore();
}

void TZAF_grbutton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Draw(painter, rect());
}

// ---- window shape

void TZAF_grbutton::RebuildShape()
{
    // Without rounding or without area the mask is cleared, so the whole rectangle is shown and
    // clickable.
    if (!felliptic || fcornerradius <= 0 || width() <= 0 || height() <= 0) {
        clearMask();
        return;
    }
    QBitmap shape(size());
    // In a QBitmap mask color0 pixels are cut away and color1 pixels kept; with anti-aliasing off,
    // each pixel is wholly in or out.
    shape.fill(Qt::color0);
    QPainter painter(&shape);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::color1);
    painter.drawRoundedRect(QRectF(0, 0, width(), height()), fcornerradius / 2.0, fcornerradius / 2.0);
    painter.end();
    setMask(shape);
}

bool TZAF_grbutton::InsideShape(const QPoint& pos) const
{
    // An empty mask means none is set, so the whole rectangle counts; otherwise the point must
    // also lie inside the rounded region.
    const QRegion shape = mask();
    return rect().contains(pos) && (shape.isEmpty() || shape.contains(pos));
}

void TZAF_grbutton::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The mask is drawn at the widget's size, so it is rebuilt on every resize.
    RebuildShape();
}

void TZAF_grbutton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        // SetFont relies on this repaint, since it does not call update itself.
        update();
    }
    QWidget::changeEvent(event);
}

// ---- mouse

void TZAF_grbutton::SetMouseOver(bool value)
{
    if (fmouseover != value) {
        fmouseover = value;
        update();
    }
}

void TZAF_grbutton::SetPressed(bool value)
{
    if (fpressed != value) {
        fpressed = value;
        update();
    }
}

void TZAF_grbutton::enterEvent(QEnterEvent* event)
{
    SetMouseOver(true);
    QWidget::enterEvent(event);
}

void TZAF_grbutton::leaveEvent(QEvent* event)
{
    SetMouseOver(false);
    QWidget::leaveEvent(event);
}

void TZAF_grbutton::mousePressEvent(QMouseEvent* event)
{
    // Only the left button starts a press. Every press is accepted, so none propagates to the
    // parent.
    if (event->button() == Qt::LeftButton) {
        fleftdown = true;
        SetMouseOver(true);
        SetPressed(true);
    }
    event->accept();
}

void TZAF_grbutton::mouseMoveEvent(QMouseEvent* event)
{
    // While the button is held the mouse is grabbed and no leave arrives; follow the pointer.
    if (fleftdown) {
        SetMouseOver(InsideShape(event->position().toPoint()));
    }
    event->accept();
}

void TZAF_grbutton::mouseReleaseEvent(QMouseEvent* event)
{
    // A release of any button clears the pressed look; only a left release after a left press,
    // landing inside the shape, counts as a click.
    SetPressed(false);
    if (event->button() == Qt::LeftButton && fleftdown) {
        fleftdown = false;
        const bool inside = InsideShape(event->position().toPoint());
        SetMouseOver(inside);
        if (inside) {
            Click();
            return;
        }
    }
    event->accept();
}

// ---- linked widget

QPoint TZAF_grbutton::LinkedOrigin() const
{
    // Gives the linked widget's top-left in the coordinates of this button's parent, or screen
    // coordinates when it has none. Siblings share a system, as do two top-level windows, so pos()
    // is used directly; otherwise the point is mapped through global coordinates. flinkedto must
    // be set.
    QWidget* linked = flinkedto.data();
    if (linked->parentWidget() == parentWidget() || (!parentWidget() && linked->isWindow())) {
        return linked->pos();
    }
    const QPoint global = linked->mapToGlobal(QPoint(0, 0));
    return parentWidget() ? parentWidget()->mapFromGlobal(global) : global;
}

void TZAF_grbutton::FollowLinked()
{
    // Restores the offset recorded when the link was made.
    move(LinkedOrigin() + flinkoffset);
}

void TZAF_grbutton::SetLinkedTo(QWidget* value)
{
    // Linking to itself or to the widget already linked does nothing.
    if (value == this || value == flinkedto.data()) {
        return;
    }
    if (QWidget* old = flinkedto.data()) {
        old->removeEventFilter(this);
        disconnect(old, &QObject::destroyed, this, nullptr);
    }
    flinkedto = value;
    if (value) {
        // The offset is the button's current distance from the linked widget, so linking does not
        // move the button; FollowLinked restores that distance after each move or resize.
        flinkoffset = pos() - LinkedOrigin();
        value->installEventFilter(this);
        // Clears the link when the linked widget is destroyed.
        connect(value, &QObject::destroyed, this, [this] { flinkedto = nullptr; });
    }
}

bool TZAF_grbutton::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == flinkedto.data()) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize: FollowLinked(); break;
        // Copies the linked widget's enabled state into fenabled. That flag only changes the drawn
        // colours and the lamp toggling in Click, not QWidget's own enabled state.
        case QEvent::EnabledChange: SetEnabled(flinkedto->isEnabled()); break;
        default: break;
        }
    }
    // The linked widget handles every event as if nothing were watching.
    return QWidget::eventFilter(watched, event);
}

// ---- settings text

QString TZAF_grbutton::Settings() const
{
    QString text;
    for (const SettingsEntry& entry : settingsEntries()) {
        // Each entry gives one name=value line ended by CR LF, e.g. ledexists=-1, or color=0 for
        // black.
        text += QLatin1String(entry.name) + u'=' + entry.write(*this) + QLatin1String("\r\n");
    }
    return text;
}

void TZAF_grbutton::SetSettings(const QString& value)
{
    // CR LF comes first in the alternation so it splits as one break rather than leaving an empty
    // line; a lone LF or CR also splits.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    const QStringList lines = value.split(lineBreak);
    // Entries are applied in table order, not text order. Names missing from the text, or whose
    // values fail to parse, leave their properties as they were.
    for (const SettingsEntry& entry : settingsEntries()) {
        if (const auto text = valueOf(lines, QLatin1String(entry.name))) {
            entry.apply(*this, *text);
        }
    }
}

// ---- properties

namespace {

template <typename T>
void assignAndRepaint(QWidget& widget, T& field, const T& value)
{
    // A repaint is scheduled only when the stored value actually changed.
    if (AssignProperty(field, value)) {
        widget.update();
    }
}

}  // namespace

void TZAF_grbutton::SetCaption(const QString& value)
{
    assignAndRepaint(*this, fcaption, value);
}

void TZAF_grbutton::SetShowCaption(bool value)
{
    assignAndRepaint(*this, fshowcaption, value);
}

void TZAF_grbutton::SetAlignment(TAlignment value)
{
    assignAndRepaint(*this, falignment, value);
}

void TZAF_grbutton::SetVerticalAlignment(TVerticalAlignment value)
{
    assignAndRepaint(*this, fverticalalignment, value);
}

void TZAF_grbutton::SetWordWrap(bool value)
{
    assignAndRepaint(*this, fwordwrap, value);
}

void TZAF_grbutton::SetFontColor(const QColor& value)
{
    assignAndRepaint(*this, ffontcolor, value);
}

void TZAF_grbutton::SetFontMouseOver(const QFont& value)
{
    assignAndRepaint(*this, ffontmouseover, value);
}

void TZAF_grbutton::SetFontMouseOverColor(const QColor& value)
{
    assignAndRepaint(*this, ffontmouseovercolor, value);
}

void TZAF_grbutton::SetColor(const QColor& value)
{
    assignAndRepaint(*this, fcolor, value);
}

void TZAF_grbutton::SetColorOver(const QColor& value)
{
    assignAndRepaint(*this, fcolorover, value);
}

void TZAF_grbutton::SetColorDown(const QColor& value)
{
    assignAndRepaint(*this, fcolordown, value);
}

void TZAF_grbutton::SetColorDisabled(const QColor& value)
{
    assignAndRepaint(*this, fcolordisabled, value);
}

void TZAF_grbutton::SetGradientEnd(const QColor& value)
{
    assignAndRepaint(*this, fgradientend, value);
}

void TZAF_grbutton::SetGradientStyle(TGradientStyle value)
{
    assignAndRepaint(*this, fgradientstyle, value);
}

void TZAF_grbutton::SetGradinetFlip(bool value)
{
    assignAndRepaint(*this, fgradientflip, value);
}

void TZAF_grbutton::SetColorBorder(const QColor& value)
{
    assignAndRepaint(*this, fcolorborder, value);
}

void TZAF_grbutton::SetEnabled(bool value)
{
    assignAndRepaint(*this, fenabled, value);
}

void TZAF_grbutton::SetLedExists(bool value)
{
    assignAndRepaint(*this, fledexists, value);
}

void TZAF_grbutton::SetLedState(bool value)
{
    assignAndRepaint(*this, fledstate, value);
}

void TZAF_grbutton::SetLedStyle(TLedStyle value)
{
    assignAndRepaint(*this, fledstyle, value);
}

void TZAF_grbutton::SetLedPosition(TLedPosition value)
{
    assignAndRepaint(*this, fledposition, value);
}

void TZAF_grbutton::SetLedColorOn(const QColor& value)
{
    assignAndRepaint(*this, fledcoloron, value);
}

void TZAF_grbutton::SetLedColorOff(const QColor& value)
{
    assignAndRepaint(*this, fledcoloroff, value);
}

void TZAF_grbutton::SetFont(const QFont& value)
{
    setFont(value);  // the FontChange event repaints
}

void TZAF_grbutton::SetLedChangeOnClick(bool value)
{
    // No repaint, because the flag only matters when Click runs.
    fledchangeonclick = value;
}

void TZAF_grbutton::SetBorderWidth(int value)
{
    // Negative widths become 0, which also switches off the outline in Draw.
    if (AssignProperty(fborderwidth, std::max(value, 0))) {
        update();
    }
}

void TZAF_grbutton::SetLedHeight(int value)
{
    // 0 hides the lamp, since DrawLed returns when the size is 0 or less.
    if (AssignProperty(fledheight, std::max(value, 0))) {
        update();
    }
}

void TZAF_grbutton::SetElliptic(bool value)
{
    if (AssignProperty(felliptic, value)) {
        // The mask depends on elliptic and the corner radius, so both setters rebuild it before
        // repainting.
        RebuildShape();
        update();
    }
}

void TZAF_grbutton::SetCornerRadius(int value)
{
    if (AssignProperty(fcornerradius, std::max(value, 0))) {
        RebuildShape();
        update();
    }
}

void TZAF_grbutton::SetGlyph(const QPixmap& value)
{
    // There is no equality check, so every call repaints; a null pixmap brings back the gradient
    // face.
    fglyph = value;
    update();
}

void TZAF_grbutton::SetHint(const QString& value)
{
    fhint = value;
    // The hint text is kept even while hidden, so turning ShowHint back on restores the tooltip.
    setToolTip(fshowhint ? fhint : QString());
}

void TZAF_grbutton::SetShowHint(bool value)
{
    fshowhint = value;
    setToolTip(fshowhint ? fhint : QString());
}
