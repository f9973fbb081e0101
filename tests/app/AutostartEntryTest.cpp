/*
 * Exercises the functions that keep a desktop entry for a named program in the XDG autostart
 * folder. The fixture points XDG_CONFIG_HOME into a temporary folder and writes a small shell
 * script as the program file. Each test drives RunOnWinStartupSet, RunOnWinStartupExists and
 * RunOnWinStartupDelete and then inspects the entry file directly. The failure cases check that
 * refused or failed calls leave the file system exactly as it was. Two table tests pin how
 * AutostartFolder chooses its path and how DesktopEntryExecValue quotes a program path.
 */
#include "app/AutostartEntry.h"

#include <gtest/gtest.h>

#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "ScopedEnvironment.h"
#include "TestFiles.h"

namespace {

// A temporary configuration home with a program file to start.
class AutostartEntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        configHome_ = home_.path() + "/config";
        // config_ is optional so the environment override can be constructed here, once
        // configHome_ is known.
        config_.emplace("XDG_CONFIG_HOME", configHome_.toLocal8Bit());
        program_ = home_.path() + "/bin/corvale";
        ASSERT_TRUE(QDir().mkpath(home_.path() + "/bin"));
        // The program must exist as a regular file, because Set refuses a missing path or a
        // folder.
        writeFile(program_, "#!/bin/sh\n");
    }

    // The entry file name is the title plus ".desktop", inside the autostart folder.
    QString EntryFile() const { return configHome_ + "/autostart/Corvale.desktop"; }

    QTemporaryDir home_;
    QString configHome_;
    std::optional<ScopedEnvironment> config_;
    QString program_;
};

TEST_F(AutostartEntryTest, SetWritesADesktopEntryThatExistsUntilDeleted)
{
    EXPECT_FALSE(RunOnWinStartupExists("Corvale"));
    ASSERT_TRUE(RunOnWinStartupSet("Corvale", program_));
    EXPECT_TRUE(RunOnWinStartupExists("Corvale"));
    // The whole file is compared, so the key order and the final line end are part of the expected
    // format.
    EXPECT_EQ(readFile(EntryFile()), "[Desktop Entry]\n"
                                     "Type=Application\n"
                                     "Version=1.0\n"
                                     "Name=Corvale\n"
                                     "Exec=" + program_.toUtf8() + "\n"
                                     "Terminal=false\n");

    EXPECT_TRUE(RunOnWinStartupDelete("Corvale"));
    EXPECT_FALSE(RunOnWinStartupExists("Corvale"));
    EXPECT_FALSE(QFileInfo::exists(EntryFile()));
    // Delete reports false when there is no entry left to remove.
    EXPECT_FALSE(RunOnWinStartupDelete("Corvale")) << "nothing left to delete";
}

TEST_F(AutostartEntryTest, SetRewritesAnEntryThatStartsAnOlderPath)
{
    ASSERT_TRUE(QDir().mkpath(configHome_ + "/autostart"));
    // An existing entry with another Exec path must be replaced, not kept or merged.
    writeFile(EntryFile(), "[Desktop Entry]\nType=Application\nName=Corvale\nExec=/opt/old/corvale\n");

    ASSERT_TRUE(RunOnWinStartupSet("Corvale", program_));
    const QByteArray entry = readFile(EntryFile());
    EXPECT_TRUE(entry.contains("\nExec=" + program_.toUtf8() + "\n")) << entry.toStdString();
    EXPECT_FALSE(entry.contains("/opt/old")) << entry.toStdString();
}

TEST_F(AutostartEntryTest, NoProgramFileOrNoNameWritesNothing)
{
    EXPECT_FALSE(RunOnWinStartupSet("Corvale", home_.path() + "/bin/missing"));
    EXPECT_FALSE(RunOnWinStartupSet("Corvale", home_.path() + "/bin")) << "a folder is no program";
    // An empty title and a title containing "../" are both refused, just like a bad program path.
    EXPECT_FALSE(RunOnWinStartupSet("", program_));
    EXPECT_FALSE(RunOnWinStartupSet("../Corvale", program_));
    // Each refusal happens before any folder is made, so configHome_ itself never appears.
    EXPECT_FALSE(QFileInfo::exists(configHome_)) << "not even the folder is created";
}

TEST_F(AutostartEntryTest, ExistsAndDeleteCreateNothing)
{
    EXPECT_FALSE(RunOnWinStartupExists("Corvale"));
    EXPECT_FALSE(RunOnWinStartupDelete("Corvale"));
    EXPECT_FALSE(QFileInfo::exists(configHome_));
}

TEST_F(AutostartEntryTest, AFolderThatCannotBeWrittenKeepsWhatItHad)
{
    // A file where the folder should be defeats even a privileged user.
    ASSERT_TRUE(QDir().mkpath(configHome_));
    // A regular file named autostart makes creating the folder impossible even for root, which a
    // permission bit would not.
    writeFile(configHome_ + "/autostart", "not a folder");
    EXPECT_FALSE(RunOnWinStartupSet("Corvale", program_));
    EXPECT_FALSE(RunOnWinStartupExists("Corvale"));
    EXPECT_FALSE(RunOnWinStartupDelete("Corvale"));
    EXPECT_EQ(readFile(configHome_ + "/autostart"), "not a folder");
}

TEST_F(AutostartEntryTest, AReadOnlyFolderKeepsItsOlderEntry)
{
    const QString folder = configHome_ + "/autostart";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray older = "[Desktop Entry]\nType=Application\nName=Corvale\nExec=/opt/old/corvale\n";
    writeFile(EntryFile(), older);
    // Removing write permission from the folder should make both writing a new entry and deleting
    // the old one fail.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile probe(folder + "/probe");
    // If a probe file can still be created, this user ignores permissions, so write access is
    // restored and the test is skipped.
    if (probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        GTEST_SKIP() << "this user writes into read-only folders";
    }

    EXPECT_FALSE(RunOnWinStartupSet("Corvale", program_));
    EXPECT_FALSE(RunOnWinStartupDelete("Corvale"));
    // Write access is restored before reading and before the temporary folder is removed at
    // teardown.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(readFile(EntryFile()), older);
    // Hidden files are listed too, so a leftover temporary file from the failed write would also
    // show up here.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"Corvale.desktop"});
}

TEST(AutostartFolder, FollowsXdgConfigHomeAndFallsBackToHome)
{
    // A trailing slash is dropped, and a relative XDG_CONFIG_HOME is ignored just like an unset
    // one, giving ~/.config/autostart.
    const struct {
        const char* name;
        QByteArray configHome;
        QString expected;
    } cases[] = {
        {"absolute", "/srv/cfg", "/srv/cfg/autostart"},
        {"trailing slash", "/srv/cfg/", "/srv/cfg/autostart"},
        {"unset", QByteArray(), QDir::homePath() + "/.config/autostart"},
        {"relative is ignored", "cfg", QDir::homePath() + "/.config/autostart"},
    };
    for (const auto& c : cases) {
        const ScopedEnvironment config("XDG_CONFIG_HOME", c.configHome);
        EXPECT_EQ(AutostartFolder(), c.expected) << c.name;
    }
}

TEST(DesktopEntryExecValue, QuotesAndEscapesAsTheEntryFormatWants)
{
    // These are C++ literals, so each doubled backslash is a single one in the value. A space,
    // apostrophe, quote, dollar, backslash or tab puts the path in double quotes. A quote or
    // dollar then gets two backslashes before it, a backslash becomes four, and a tab becomes
    // backslash-t. Every % is doubled, whether quoted or not.
    const struct {
        QString program;
        QString expected;
    } cases[] = {
        {"/usr/bin/corvale", "/usr/bin/corvale"},
        {"/home/a b/corvale", "\"/home/a b/corvale\""},
        {"/opt/it's/corvale", "\"/opt/it's/corvale\""},
        {"/opt/a\"b/corvale", "\"/opt/a\\\\\"b/corvale\""},
        {"/opt/$HOME/corvale", "\"/opt/\\\\$HOME/corvale\""},
        {"/opt/a\\b/corvale", "\"/opt/a\\\\\\\\b/corvale\""},
        {"/opt/100%/corvale", "/opt/100%%/corvale"},
        {"/opt/100% x/corvale", "\"/opt/100%% x/corvale\""},
        {"/opt/tab\there", "\"/opt/tab\\there\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DesktopEntryExecValue(c.program), c.expected) << c.program.toStdString();
    }
}

}  // namespace
