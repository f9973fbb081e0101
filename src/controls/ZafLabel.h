#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QPainter;

// A caption drawn over a shadow of itself, offset down and to the right, in the widget's
// font; the text in the palette's window-text colour.
class TZAF_label : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TZAF_label)

public:
    explicit TZAF_label(QWidget* parent = nullptr);

    const QString& Caption() const { return fcaption; }
    void SetCaption(const QString& caption);
    const QColor& ShadowColor() const { return fshadowcolor; }
    void SetShadowColor(const QColor& color);
    int ShadowOffset() const { return fshadowoffset; }
    void SetShadowOffset(int pixels);
    Qt::Alignment Alignment() const { return falignment; }
    void SetAlignment(Qt::Alignment alignment);

    // Draws the shadow, then the text, aligned in rect with the painter's font.
    static void PaintShadowText(QPainter& painter, const QRect& rect, const QString& text, const QColor& textColor,
                                const QColor& shadowColor, int shadowOffset, Qt::Alignment alignment);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString fcaption;
    QColor fshadowcolor = QColor(192, 192, 192);
    int fshadowoffset = 2;
    Qt::Alignment falignment = Qt::AlignLeft | Qt::AlignTop;
};
