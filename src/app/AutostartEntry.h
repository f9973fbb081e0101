#pragma once

#include <QString>

// Starting at login: a desktop entry <displayname>.desktop in the user's autostart folder
// ($XDG_CONFIG_HOME/autostart, by default ~/.config/autostart) that starts the executable.

// Writes the entry starting filename, only if that file exists; creates the autostart folder
// when it is missing. The entry is replaced in one step, so a folder that cannot be written
// keeps what it had. True when written.
bool RunOnWinStartupSet(const QString& displayname, const QString& filename);

// Deletes the entry; true only if it was there and is gone. Creates nothing.
bool RunOnWinStartupDelete(const QString& displayname);

// True only if the entry exists. Creates nothing.
bool RunOnWinStartupExists(const QString& displayname);

// The user's autostart folder, without a trailing "/".
QString AutostartFolder();

// The Exec value that starts program with no arguments: quoted when it holds a character the
// desktop-entry format reserves, escaped for the key file's string type.
QString DesktopEntryExecValue(const QString& program);
