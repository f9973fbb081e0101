#pragma once
// The folders an update run works in, made fresh in a temporary folder for each test: the
// program's own folder, the temporary folder and a folder the user may choose.

#include <QDir>
#include <QString>
#include <QTemporaryDir>

struct UpdateFolders {
    UpdateFolders()
    {
        for (const QString& folder : {mainPath, tempFolder, chosenFolder}) {
            QDir().mkpath(folder);
        }
    }

    // The installer saved in the chosen folder.
    QString ChosenInstallerPath() const { return chosenFolder + "/CorvaleInstall.exe"; }

    QTemporaryDir dir;
    const QString mainPath = dir.path() + "/main/";
    const QString tempFolder = dir.path() + "/temp/";
    const QString chosenFolder = dir.path() + "/chosen place";
};
