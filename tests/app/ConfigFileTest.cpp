/*
 * Tests ConfigFile, which reads and writes the settings as an INI-style file named Corvale.config
 * in the given folder. The fixture builds one on a temporary folder and keeps a TSettingsData to
 * fill or save. Helpers write and read the raw bytes, so tests can check the exact CRLF layout.
 * Reading matches section and key names regardless of case, accepts a hex port, and strips quotes
 * around the logo path. Writing keeps unknown lines and emits the known keys in a fixed order.
 */
#include "app/ConfigFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "util/Settings.h"

namespace {

class ConfigFileTest : public ::testing::Test {
protected:
    void writeConfig(const QByteArray& bytes) const
    {
        QFile file(config.Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray configBytes() const
    {
        QFile file(config.Path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    // Here the folder has a trailing slash; LiesBesideTheExecutable shows that leaving it off
    // gives the same path.
    ConfigFile config{dir.path() + "/"};
    TSettingsData settings;
};

TEST_F(ConfigFileTest, LiesBesideTheExecutable)
{
    EXPECT_EQ(config.Path(), dir.path() + "/Corvale.config");
    EXPECT_EQ(ConfigFile(dir.path()).Path(), dir.path() + "/Corvale.config");
}

TEST_F(ConfigFileTest, NoFileGivesTheDefaults)
{
    settings.Port = 1;
    settings.LeaveCopy = false;
    // Non-default values are set first, so the test shows ReadInto overwrites these fields even
    // when there is no file.
    settings.disablemodify = true;
    config.ReadInto(settings);
    EXPECT_EQ(settings.Port, 81);
    // The default logo is pictures/tidewell.gif inside the config file's folder.
    EXPECT_EQ(settings.LogoPicture, dir.path() + "/pictures/tidewell.gif");
    EXPECT_EQ(settings.LeaveCopy, true);
    EXPECT_EQ(settings.disableupload, false);
    EXPECT_EQ(settings.disablemodify, false);
    EXPECT_EQ(settings.SearchWithWildcards, false);
}

TEST_F(ConfigFileTest, ReadsEveryKeyByItsRules)
{
    writeConfig(
        "[corvale]\r\nPORT=0x51\r\nlogo=\"/no/such/logo.gif\"\r\nCopy=yes\r\n"
        "NoUpload=2\r\nnomodify=1\r\nSearchWithWildcards=0\r\n");
    config.ReadInto(settings);
    // 0x51 is read as hexadecimal, giving 81.
    EXPECT_EQ(settings.Port, 81);
    EXPECT_EQ(settings.LogoPicture, QStringLiteral("/no/such/logo.gif"));
    EXPECT_EQ(settings.LeaveCopy, true);
    // NoUpload=2 reads as true, not only 1.
    EXPECT_EQ(settings.disableupload, true);
    EXPECT_EQ(settings.disablemodify, true);
    EXPECT_EQ(settings.SearchWithWildcards, false);

    // A second read into the same settings: the unreadable port leaves 81, and Copy=0 clears
    // LeaveCopy.
    writeConfig("[Corvale]\r\nport=eighty\r\nCopy=0\r\n");
    config.ReadInto(settings);
    EXPECT_EQ(settings.Port, 81);
    EXPECT_EQ(settings.LeaveCopy, false);
}

TEST_F(ConfigFileTest, WritesTheSixKeysInOrder)
{
    // 65617 is written back digit for digit.
    settings.Port = 65617;
    settings.LogoPicture = "/srv/dir/pictures/tidewell.gif";
    settings.LeaveCopy = true;
    settings.disablemodify = true;
    QString error;
    ASSERT_TRUE(config.WriteFrom(settings, error));
    // Keys come out with these exact spellings and in this order, whatever case they had when
    // read.
    EXPECT_EQ(configBytes(),
              QByteArray("[Corvale]\r\n"
                         "logo=/srv/dir/pictures/tidewell.gif\r\n"
                         "port=65617\r\n"
                         "Copy=1\r\n"
                         "NoUpload=0\r\n"
                         "NoModify=1\r\n"
                         "SearchWithWildcards=0\r\n"));
    EXPECT_EQ(error, QString());
}

TEST_F(ConfigFileTest, RewritingKeepsOtherLinesAndReplacesValues)
{
    writeConfig("[Corvale]\r\nport=8081\r\nextra=kept\r\n");
    settings.Port = 8082;
    QString error;
    ASSERT_TRUE(config.WriteFrom(settings, error));
    TSettingsData back;
    config.ReadInto(back);
    EXPECT_EQ(back.Port, 8082);
    // The existing port line is updated in place, the unknown line stays, and the missing keys are
    // appended after it.
    EXPECT_TRUE(configBytes().startsWith("[Corvale]\r\nport=8082\r\nextra=kept\r\nlogo="));
}

TEST_F(ConfigFileTest, AFileThatCannotBeWrittenNamesItsPath)
{
    // A folder at the file's path makes the write fail, and the error shows the path with native
    // separators.
    ASSERT_TRUE(QDir().mkpath(config.Path()));
    QString error;
    EXPECT_FALSE(config.WriteFrom(settings, error));
    EXPECT_EQ(error, "Unable to write to " + QDir::toNativeSeparators(config.Path()));
}

}  // namespace
