#pragma once

#include <QFont>
#include <QSize>
#include <QString>

class QWidget;

// The dialogs' face: Tahoma (the nearest installed font stands in) on a white background.
inline constexpr int kDialogFontPixels = 11;

QFont DialogFont(int pixels = kDialogFontPixels);

// Gives a dialog its caption, fixed size, font and white background.
void SetUpDialogLook(QWidget& dialog, const QString& caption, QSize size);
