/*
 * Tests the helpers that decide where the program's site files live. ResolveBaseFolder takes a
 * given folder first. Otherwise it uses a site folder inside the user data folder when the
 * executable sits in an installed prefix's bin, and the executable's own folder in every other
 * case, always ending in a slash. DataFolderIsServed tells whether the data folder lies inside or
 * equals the base folder once links and dot segments are resolved. PrepareBaseFolder creates the
 * base folder and copies default pictures into it. It leaves existing pictures untouched and
 * refuses unusable folders with an error text.
 */
#include "app/BaseFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "TestFiles.h"

namespace {

class BaseFolderTest : public ::testing::Test {
protected:
    // Every path is built under the temporary root, so each test works in its own tree.
    QString path(const QString& relative) const { return root.filePath(relative); }

    void makeFolder(const QString& relative) const { ASSERT_TRUE(QDir().mkpath(path(relative))); }

    // A prefix as the install target lays it out, with the default logo.
    void makeInstallation(const QString& prefix) const
    {
        // A prefix counts as installed when its bin has share/corvale beside it.
        makeFolder(prefix + "/bin");
        makeFolder(prefix + "/share/corvale/pictures");
        writeFile(path(prefix + "/share/corvale/pictures/tidewell.gif"), "GIF89a-installed");
    }

    QTemporaryDir root;
};

TEST_F(BaseFolderTest, ChoosesTheGivenThenTheInstalledThenTheExecutablesFolder)
{
    makeInstallation("usr");
    makeFolder("portable");
    makeFolder("bin");  // a "bin" without a share folder beside it is a folder of its own
    const QString userData = path("home/.local/share/Corvale/");

    // A given folder wins and is cleaned, so "given/.." reduces to the root itself.
    EXPECT_EQ(ResolveBaseFolder(path("given/.."), path("usr/bin"), userData), root.path() + "/");
    // With no given folder, usr/bin next to usr/share/corvale counts as installed, so the base
    // becomes the site folder under the user data folder.
    EXPECT_EQ(ResolveBaseFolder({}, path("usr/bin"), userData), userData + "site/");
    EXPECT_EQ(ResolveBaseFolder({}, path("portable"), userData), path("portable") + "/");
    EXPECT_EQ(ResolveBaseFolder({}, path("bin"), userData), path("bin") + "/");

    const QString working = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root.path()));
    // A relative given folder is resolved against the working directory, which is switched to the
    // root here and restored afterwards.
    EXPECT_EQ(ResolveBaseFolder("site", path("usr/bin"), userData), QDir::currentPath() + "/site/");
    QDir::setCurrent(working);
}

TEST_F(BaseFolderTest, ADataFolderInsideTheBaseFolderIsServed)
{
    makeFolder("real/site");
    // The link to real lets one case check that paths are compared after links are resolved.
    ASSERT_TRUE(QFile::link(path("real"), path("link")));
    // Paths are compared by whole segments, so real/site2 is not inside real/site.
    const struct {
        const char* what;
        QString base;
        QString data;
        bool served;
    } cases[] = {
        {"site inside the data folder", path("data/Corvale/site/"), path("data/Corvale/"), false},
        {"data folder inside the site", path("real/"), path("real/site/Corvale/"), true},
        {"the same folder", path("real/site"), path("real/site/"), true},
        {"through a link", path("link/"), path("real/site/Corvale/"), true},
        {"a name that only starts alike", path("real/site"), path("real/site2/Corvale/"), false},
        {"with dot segments", path("real/x/.."), path("real/Corvale"), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DataFolderIsServed(c.base, c.data), c.served) << c.what;
    }
}

TEST_F(BaseFolderTest, ANewBaseFolderGetsTheInstalledDefaultPictures)
{
    makeInstallation("usr");
    QString error;
    // The first call copies the installed logo from usr/share/corvale/pictures into the new site's
    // pictures folder.
    ASSERT_TRUE(PrepareBaseFolder(path("site/"), path("data/"), path("usr/bin"), error)) << error.toStdString();
    EXPECT_EQ(readFile(path("site/pictures/tidewell.gif")), "GIF89a-installed");

    // A pictures folder the administrator keeps stays as it is.
    writeFile(path("site/pictures/tidewell.gif"), "GIF89a-own");
    // The second call finds the picture already there and does not overwrite it.
    ASSERT_TRUE(PrepareBaseFolder(path("site/"), path("data/"), path("usr/bin"), error));
    EXPECT_EQ(readFile(path("site/pictures/tidewell.gif")), "GIF89a-own");
}

TEST_F(BaseFolderTest, PicturesBesideTheExecutableServeWithoutAnInstallation)
{
    makeFolder("build/pictures");
    writeFile(path("build/pictures/tidewell.gif"), "GIF89a-build");
    QString error;
    // Without an installation beside build, the pictures folder next to the executable becomes the
    // source, and the base folder is accepted without a trailing slash.
    ASSERT_TRUE(PrepareBaseFolder(path("site"), path("data/"), path("build"), error)) << error.toStdString();
    EXPECT_EQ(readFile(path("site/pictures/tidewell.gif")), "GIF89a-build");
}

TEST_F(BaseFolderTest, RefusesFoldersItCannotUse)
{
    QString error;
    // The data folder would lie inside the base folder, so the call refuses before creating
    // anything.
    EXPECT_FALSE(PrepareBaseFolder(path("share/"), path("share/Corvale/"), path("build"), error));
    EXPECT_NE(error.indexOf("must not lie inside the base folder"), -1) << error.toStdString();
    EXPECT_FALSE(QDir(path("share")).exists());

    writeFile(path("file"), "x");
    // A file in the path makes creation fail, and the error repeats the path exactly as given.
    EXPECT_FALSE(PrepareBaseFolder(path("file/site/"), path("data/"), path("build"), error));
    EXPECT_EQ(error, "cannot create the base folder " + path("file/site/"));
}

}  // namespace
