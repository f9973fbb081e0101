#include "app/DataFolderLock.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include "TestFiles.h"

namespace {

// flock belongs to the open file, so two locks in one process contend as two processes would.
TEST(DataFolderLockTest, OneHolderPerFolderUntilItIsReleased)
{
    QTemporaryDir root;
    const QString folder = root.filePath("not/yet/there");
    const QString other = root.filePath("other");
    {
        DataFolderLock first;
        ASSERT_TRUE(first.Acquire(folder));
        EXPECT_TRUE(QFileInfo(folder).isDir());
        EXPECT_TRUE(first.Acquire(folder));  // holding it already

        DataFolderLock second;
        EXPECT_FALSE(second.Acquire(folder));
        EXPECT_EQ(second.FailureText(), AlreadyRunningText);
        EXPECT_EQ(AlreadyRunningText, "Corvale is already running for this data folder.");
        EXPECT_FALSE(second.Acquire(folder + "/"));  // the same folder spelled otherwise

        DataFolderLock elsewhere;
        EXPECT_TRUE(elsewhere.Acquire(other));
    }
    DataFolderLock afterRelease;
    EXPECT_TRUE(afterRelease.Acquire(folder));
}

TEST(DataFolderLockTest, AFolderThatCannotBeCreatedIsNotReportedAsRunning)
{
    QTemporaryDir root;
    writeFile(root.filePath("file"), "x");  // a file where the folder should be; holds for root too
    DataFolderLock lock;
    EXPECT_FALSE(lock.Acquire(root.filePath("file")));
    EXPECT_FALSE(lock.FailureText().isEmpty());
    EXPECT_NE(lock.FailureText(), AlreadyRunningText);
    EXPECT_FALSE(lock.Acquire(root.filePath("file/sub")));
    EXPECT_NE(lock.FailureText(), AlreadyRunningText);
}

}  // namespace
