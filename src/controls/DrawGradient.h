#pragma once

class QColor;
class QPainter;
class QRect;

// Rounds exact halves to the even neighbour; all of the controls' geometry rounds this way.
int RoundHalfEven(double value);

enum TGradientStyle { gsHorizontal, gsVertical, gsEllipse, gsHorCenter, gsVerCenter };

// Fills rect with a stepped gradient from colorFrom to colorTo, one solid line (or ellipse)
// per step, without anti-aliasing, so every pixel has the colour its step's formula gives.
// gsHorizontal and gsVertical step across rect; gsEllipse, gsHorCenter and gsVerCenter
// measure their steps from the painter's origin, so callers pass rectangles that start
// there. Nothing outside rect is touched.
void DrawGradient(QPainter& canvas, const QRect& rect, const QColor& colorFrom, TGradientStyle style,
                  const QColor& colorTo);
