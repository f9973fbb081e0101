#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include "controls/TextAlignment.h"

class QPainter;

// A painted progress bar: a gradient over the whole control that the position uncovers,
// optionally cut into equal segments, framed, with a caption or the position as text on top.
// The setters keep Min <= Position <= Max.
class TZAF_progressbar : public QWidget {
    Q_OBJECT

public:
    explicit TZAF_progressbar(QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(TZAF_progressbar)

    // The size a new control has, for layouts.
    QSize sizeHint() const override;

    // Paints the whole bar into rect (its top-left is the bar's).
    void Draw(QPainter& painter, const QRect& rect) const;
    // The part of the bar shown filled, from 0 to 1, in whole segments when Steps is set.
    double FilledFraction() const;
    // The text drawn over the bar.
    QString DisplayText() const;

    QString Caption() const { return fcaption; }
    void SetCaption(const QString& value);
    double Position() const { return fprogress; }
    void SetPosition(double value);
    TAlignment Alignment() const { return falignment; }
    void SetAlignment(TAlignment value);
    double Min() const { return fmin; }
    void SetMin(double value);
    double Max() const { return fmax; }
    void SetMax(double value);
    QString AddToText() const { return faddtext; }
    void SetAddToText(const QString& value);
    QColor ColorBack() const { return fbackground; }
    void SetColorBack(const QColor& value);
    QColor ColorBorder() const { return fbordercolor; }
    void SetColorBorder(const QColor& value);
    int BorderWidth() const { return fborderwidth; }
    void SetBorderWidth(int value);  // negative widths are stored as 0
    QColor ColorStart() const { return fstartcolor; }
    void SetColorStart(const QColor& value);
    bool Vertical() const { return fvertical; }
    void SetVertical(bool value);
    QColor ColorEnd() const { return fendcolor; }
    void SetColorEnd(const QColor& value);
    bool ValueAsText() const { return fvalueastext; }
    void SetValueAsText(bool value);
    int Steps() const { return fsteps; }
    void SetSteps(int value);  // negative counts are stored as 0
    // The text's colour; the text's font is the widget's font.
    QColor FontColor() const { return ffontcolor; }
    void SetFontColor(const QColor& value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString fcaption;
    double fprogress = 0;
    TAlignment falignment = taCenter;
    double fmin = 0;
    double fmax = 100;
    QString faddtext = QStringLiteral("%");
    QColor fbackground{0, 0, 0};
    QColor fbordercolor{128, 128, 128};
    int fborderwidth = 1;
    QColor fstartcolor{0, 255, 0};
    bool fvertical = false;
    QColor fendcolor{255, 0, 0};
    bool fvalueastext = false;
    int fsteps = 0;
    QColor ffontcolor{255, 255, 255};
    QImage fbmp;  // drawn off-screen, then copied to the widget in one step
};
