/*
 * Paints the caption twice in the widget's font, shadow then text, with each setter storing its
 * value and scheduling a repaint. PaintShadowText is static, so other painting code can draw the
 * same effect without a label.
 */
#include "controls/ZafLabel.h"

#include <QPainter>

TZAF_label::TZAF_label(QWidget* parent) : QWidget(parent)
{
}

void TZAF_label::SetCaption(const QString& caption)
{
    fcaption = caption;
    update();
}

void TZAF_label::SetShadowColor(const QColor& color)
{
    fshadowcolor = color;
    update();
}

void TZAF_label::SetShadowOffset(int pixels)
{
    fshadowoffset = pixels;
    update();
}

void TZAF_label::SetAlignment(Qt::Alignment alignment)
{
    falignment = alignment;
    update();
}

void TZAF_label::PaintShadowText(QPainter& painter, const QRect& rect, const QString& text, const QColor& textColor,
                                 const QColor& shadowColor, int shadowOffset, Qt::Alignment alignment)
{
    // The shadow goes first so the text covers it where they overlap; a negative offset moves the
    // shadow up and left.
    painter.setPen(shadowColor);
    painter.drawText(rect.translated(shadowOffset, shadowOffset), static_cast<int>(alignment), text);
    painter.setPen(textColor);
    painter.drawText(rect, static_cast<int>(alignment), text);
}

void TZAF_label::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    PaintShadowText(painter, rect(), fcaption, palette().color(QPalette::WindowText), fshadowcolor, fshadowoffset,
                    falignment);
}
