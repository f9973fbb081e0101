/*
 * Supplies the dialogs' shared font, and gives a dialog its caption, fixed size, that font and a
 * white window background.
 */
#include "console/DialogLook.h"

#include <QPalette>
#include <QWidget>

namespace {

const QString FontFamily = QStringLiteral("Tahoma");

}  // namespace

QFont DialogFont(int pixels)
{
    QFont font(FontFamily);
    font.setPixelSize(pixels);
    return font;
}

void SetUpDialogLook(QWidget& dialog, const QString& caption, QSize size)
{
    dialog.setWindowTitle(caption);
    dialog.setFixedSize(size);
    dialog.setFont(DialogFont());
    QPalette white = dialog.palette();
    white.setColor(QPalette::Window, Qt::white);
    dialog.setPalette(white);
    // Makes the widget paint its palette's Window colour, the white just set, behind its children.
    dialog.setAutoFillBackground(true);
}
