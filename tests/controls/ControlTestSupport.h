#pragma once
// Printing colours in failure messages, and rendering a control's drawing into an image.

#include <QColor>
#include <QImage>
#include <QPainter>

#include <ostream>

inline void PrintTo(const QColor& color, std::ostream* os)
{
    *os << "rgb(" << color.red() << ", " << color.green() << ", " << color.blue() << ")";
}

// Renders draw(painter, rect) for a control of the given size into a fresh image.
template <typename Control>
QImage renderControl(const Control& control, const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    control.Draw(painter, image.rect());
    return image;
}
