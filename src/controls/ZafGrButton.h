#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "controls/DrawGradient.h"
#include "controls/TextAlignment.h"

class QPainter;

enum TLedStyle { lsSquare, lsEllipse, lsBox, lsCheck, lsCheckBox, lsCross };
enum TLedPosition { lpLeft, lpRight };

// A painted push button: a gradient face whose start colour follows the pointer (normal,
// over, pressed, disabled), an optional stretched picture instead of the gradient, a caption,
// an optional indicator lamp, and a rounded window shape that clicks outside do not reach.
// Its own Enabled flag only changes the look: a "disabled" button still raises OnClick.
class TZAF_grbutton : public QWidget {
    Q_OBJECT

public:
    explicit TZAF_grbutton(QWidget* parent = nullptr);
    ~TZAF_grbutton() override;
    Q_DISABLE_COPY_MOVE(TZAF_grbutton)

    // The size a new control has, for layouts.
    QSize sizeHint() const override;

    // Paints the whole button as it looks now into rect (its top-left is the button's).
    void Draw(QPainter& painter, const QRect& rect) const;

    // Raises OnClick, then toggles the lamp when Enabled and LedChangeOnClick.
    void Click();

    QString Caption() const { return fcaption; }
    void SetCaption(const QString& value);
    bool ShowCaption() const { return fshowcaption; }
    void SetShowCaption(bool value);
    TAlignment Alignment() const { return falignment; }
    void SetAlignment(TAlignment value);
    TVerticalAlignment VerticalAlignment() const { return fverticalalignment; }
    void SetVerticalAlignment(TVerticalAlignment value);
    bool WordWrap() const { return fwordwrap; }
    void SetWordWrap(bool value);

    // The caption's font is the widget's font; colours travel beside the fonts.
    QFont Font() const { return font(); }
    void SetFont(const QFont& value);
    QColor FontColor() const { return ffontcolor; }
    void SetFontColor(const QColor& value);
    QFont FontMouseOver() const { return ffontmouseover; }
    void SetFontMouseOver(const QFont& value);
    QColor FontMouseOverColor() const { return ffontmouseovercolor; }
    void SetFontMouseOverColor(const QColor& value);

    QColor Color() const { return fcolor; }
    void SetColor(const QColor& value);
    QColor ColorOver() const { return fcolorover; }
    void SetColorOver(const QColor& value);
    QColor ColorDown() const { return fcolordown; }
    void SetColorDown(const QColor& value);
    QColor ColorDisabled() const { return fcolordisabled; }
    void SetColorDisabled(const QColor& value);
    QColor GradientEnd() const { return fgradientend; }
    void SetGradientEnd(const QColor& value);
    TGradientStyle GradientStyle() const { return fgradientstyle; }
    void SetGradientStyle(TGradientStyle value);
    bool GradinetFlip() const { return fgradientflip; }
    void SetGradinetFlip(bool value);
    QColor ColorBorder() const { return fcolorborder; }
    void SetColorBorder(const QColor& value);
    int BorderWidth() const { return fborderwidth; }
    void SetBorderWidth(int value);  // negative widths are stored as 0
    bool Elliptic() const { return felliptic; }
    void SetElliptic(bool value);
    int CornerRadius() const { return fcornerradius; }
    void SetCornerRadius(int value);  // negative radii are stored as 0

    // The button's own flag, not QWidget's: it changes the look, never the clicks.
    bool Enabled() const { return fenabled; }
    void SetEnabled(bool value);

    QPixmap Glyph() const { return fglyph; }
    void SetGlyph(const QPixmap& value);

    bool LedExists() const { return fledexists; }
    void SetLedExists(bool value);
    bool LedState() const { return fledstate; }
    void SetLedState(bool value);
    bool LedChangeOnClick() const { return fledchangeonclick; }
    void SetLedChangeOnClick(bool value);
    TLedStyle LedStyle() const { return fledstyle; }
    void SetLedStyle(TLedStyle value);
    TLedPosition LedPosition() const { return fledposition; }
    void SetLedPosition(TLedPosition value);
    QColor LedColorOn() const { return fledcoloron; }
    void SetLedColorOn(const QColor& value);
    QColor LedColorOff() const { return fledcoloroff; }
    void SetLedColorOff(const QColor& value);
    int LedHeight() const { return fledheight; }
    void SetLedHeight(int value);  // negative sizes are stored as 0

    // The tooltip, shown while ShowHint is true.
    QString Hint() const { return fhint; }
    void SetHint(const QString& value);
    bool ShowHint() const { return fshowhint; }
    void SetShowHint(bool value);

    // A widget the button follows at the offset it has when linked, and whose enabled state
    // it copies when that changes. Linking another widget, or nullptr, lets the old one go;
    // so does the linked widget's destruction.
    QWidget* LinkedTo() const { return flinkedto.data(); }
    void SetLinkedTo(QWidget* value);

    // All look settings as "name=value" lines ending in CR LF: booleans -1 and 0, colours as
    // 0x00BBGGRR, enumerations and font style bits as decimal numbers. Assigning applies each
    // value it can read; a name that is missing, or a value that is not a number in range,
    // leaves its property as it was. Names compare case-blind; the first line of a name counts.
    QString Settings() const;
    void SetSettings(const QString& value);

    bool MouseOver() const { return fmouseover; }
    bool Pressed() const { return fpressed; }

signals:
    void OnClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RebuildShape();
    bool InsideShape(const QPoint& pos) const;
    void SetMouseOver(bool value);
    void SetPressed(bool value);
    QPoint LinkedOrigin() const;
    void FollowLinked();
    void DrawLed(QPainter& painter, int width, int height) const;
    void DrawCaption(QPainter& painter, int width, int height, const QFont& font, const QColor& color) const;
    void DrawOutline(QPainter& painter, int width, int height) const;

    QString fcaption;
    bool fshowcaption = true;
    TAlignment falignment = taCenter;
    TVerticalAlignment fverticalalignment = taAlignTop;
    bool fwordwrap = false;
    QColor ffontcolor;
    QFont ffontmouseover;
    QColor ffontmouseovercolor;
    QColor fcolor;
    QColor fcolorover{192, 192, 192};
    QColor fcolordown{128, 128, 128};
    QColor fcolordisabled{128, 128, 128};
    QColor fgradientend{255, 255, 255};
    TGradientStyle fgradientstyle = gsVertical;
    bool fgradientflip = false;
    QColor fcolorborder{255, 255, 255};
    int fborderwidth = 1;
    bool felliptic = true;
    int fcornerradius = 5;
    bool fenabled = true;
    QPixmap fglyph;
    bool fledexists = false;
    bool fledstate = false;
    bool fledchangeonclick = false;
    TLedStyle fledstyle = lsEllipse;
    TLedPosition fledposition = lpRight;
    QColor fledcoloron{0, 128, 0};
    QColor fledcoloroff{255, 0, 0};
    int fledheight = 8;
    QString fhint;
    bool fshowhint = true;
    QPointer<QWidget> flinkedto;
    QPoint flinkoffset;

    bool fmouseover = false;
    bool fpressed = false;
    bool fleftdown = false;  // the left button went down on us; its release may click
};
