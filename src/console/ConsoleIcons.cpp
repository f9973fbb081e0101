/*
 * Maps tray status numbers to images embedded as resources, and builds the program's icon from two
 * sizes of one picture.
 */
#include "console/ConsoleIcons.h"

#include <QString>

namespace {

// Embedded from assets/icons by the build.
const char* const kStatusImageFiles[kStatusImageCount] = {
    ":/icons/status-starting.png",
    ":/icons/status-listening.png",
    ":/icons/status-stopped.png",
    ":/icons/status-idle.png",
};

}  // namespace

QIcon StatusImageIcon(int index)
{
    // Keeps the array read in bounds: for example, -1 or 4 returns an empty QIcon.
    if (index < 0 || index >= kStatusImageCount) {
        return QIcon();
    }
    return QIcon(QString::fromLatin1(kStatusImageFiles[index]));
}

QIcon CorvaleIcon()
{
    QIcon icon;
    // With both sizes added, Qt can pick the nearer one for each place the icon is drawn.
    icon.addFile(QStringLiteral(":/icons/corvale-48.png"), QSize(48, 48));
    icon.addFile(QStringLiteral(":/icons/corvale.png"), QSize(256, 256));
    return icon;
}
