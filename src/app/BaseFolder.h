#pragma once

#include <QString>

// Where the served files lie. A copy of the program in a folder of its own serves its own
// folder; an installed copy (in "bin/" with "../share/corvale/" beside it) serves a folder in
// the user's data folder, never the system's program folder.

// The base folder, absolute, with a trailing "/": the given folder (relative to the working
// folder) when there is one, otherwise userDataFolder + "site/" for an installed copy,
// otherwise the executable's folder.
QString ResolveBaseFolder(const QString& givenFolder, const QString& executableFolder, const QString& userDataFolder);

// True when the executable's folder is the "bin" of an installation prefix.
bool IsInstalledCopy(const QString& executableFolder);

// The folder the default pictures are copied from: the installed "share/corvale/pictures",
// else "pictures" beside the executable.
QString DefaultPicturesFolder(const QString& executableFolder);

// True when the data folder is the base folder or lies inside it, symbolic links resolved:
// everything in the base folder is served, and the data file holds the passwords.
bool DataFolderIsServed(const QString& baseFolder, const QString& dataFolder);

// False with the reason when the folders cannot serve together (the data folder would be
// served). Creates nothing.
bool CheckBaseFolder(const QString& baseFolder, const QString& dataFolder, QString& error);

// Checks the folders and readies the base folder before start-up: creates it, and gives it
// the default pictures when it has no "pictures" folder. False with the reason otherwise.
bool PrepareBaseFolder(const QString& baseFolder, const QString& dataFolder, const QString& executableFolder,
                       QString& error);
