#pragma once

#include <QIcon>

// The tray's status images, in the order the status timer numbers them.
enum class StatusImage { Starting = 0, Listening = 1, Stopped = 2, Idle = 3 };
constexpr int kStatusImageCount = 4;

// One of the status images; an index outside 0..3 gives an empty icon.
QIcon StatusImageIcon(int index);
inline QIcon StatusImageIcon(StatusImage image)
{
    return StatusImageIcon(static_cast<int>(image));
}

// The program's own icon: windows, the tray icon before the first status, the desktop entry.
QIcon CorvaleIcon();
