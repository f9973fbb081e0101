/*
 * Checks that UserDataFolderFor drops a trailing ".exe" from the title and returns a slash-ended
 * folder below XDG_DATA_HOME, or below ~/.local/share when that variable has no value.
 */
#include "app/AppFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "ScopedEnvironment.h"

namespace {

TEST(AppFolders, TheDataFolderIsTheTitleInsideTheUserDataFolder)
{
    QTemporaryDir dataHome;
    const ScopedEnvironment xdg("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
    EXPECT_EQ(UserDataFolderFor("Corvale"), dataHome.path() + "/Corvale/");
    EXPECT_EQ(UserDataFolderFor("Corvale.exe"), dataHome.path() + "/Corvale/");
    // Only the path is computed; the folder itself is not created.
    EXPECT_FALSE(QFileInfo::exists(dataHome.path() + "/Corvale"));
}

TEST(AppFolders, WithoutXdgDataHomeTheDataFolderIsBelowHome)
{
    const ScopedEnvironment xdg("XDG_DATA_HOME", QByteArray());
    EXPECT_EQ(UserDataFolderFor("Corvale"), QDir::homePath() + "/.local/share/Corvale/");
}

}  // namespace
