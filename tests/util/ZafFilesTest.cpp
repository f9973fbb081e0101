/*
 * Checks the helpers of TZAF_files. FormatVolumeSerial must pad to eight upper-case hex digits,
 * and DiskSerial must have that form on the running machine. IsLocalDiskFileSystem sorts
 * file-system type numbers into local and not local. GetFileInfo fills a list with the version of
 * a file.
 */
#include "util/ZafFiles.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

TEST(TZAF_files, VolumeSerialHasEightUpperCaseHexDigits)
{
    // Worked values: 0x1A2B is padded to "00001A2B", zero gives eight zeros, and 0xDEADBEEF
    // already fills all eight digits in upper case.
    EXPECT_EQ(FormatVolumeSerial(0x1A2B), QStringLiteral("00001A2B"));
    EXPECT_EQ(FormatVolumeSerial(0), QStringLiteral("00000000"));
    EXPECT_EQ(FormatVolumeSerial(0xDEADBEEF), QStringLiteral("DEADBEEF"));

    const TZAF_files files;
    // The real serial depends on the machine, so only its form is checked.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}$").match(files.DiskSerial()).hasMatch())
        << files.DiskSerial().toStdString();
}

TEST(TZAF_files, OnlyLocalDisksCountAsLocalDrives)
{
    struct Case {
        qint64 type;
        bool local;
        const char* name;
    };
    // The name column labels each type number. Only the first four rows expect true.
    const Case cases[] = {
        {0xEF53, true, "ext4"},       {0x58465342, true, "xfs"},    {0x794C7630, true, "overlay"},
        {0x4D44, true, "vfat stick"}, {0x6969, false, "nfs"},       {0xFF534D42, false, "cifs"},
        {0xFE534D42, false, "smb2"},  {0x9660, false, "iso9660"},   {0x15013346, false, "udf"},
        {0x01021994, false, "tmpfs"}, {0x858458F6, false, "ramfs"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsLocalDiskFileSystem(c.type), c.local) << c.name;
    }
}

TEST(TZAF_files, FileInfoListsTheRunningExecutablesVersionOnly)
{
    const TZAF_files files;
    // The "stale" entry shows that GetFileInfo replaces the list instead of appending to it. On
    // Linux, /proc/self/exe is the running test binary. A missing file leaves the list empty.
    QStringList list{"stale"};
    files.GetFileInfo("/proc/self/exe", list);
    ASSERT_EQ(list.size(), 1);
    EXPECT_TRUE(list[0].startsWith("FileVersion=")) << list[0].toStdString();
    files.GetFileInfo("/no/such/file", list);
    EXPECT_EQ(list, QStringList());
}
