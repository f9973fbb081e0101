#include "web/PhotoFolderWatch.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "web/PhotoFolder.h"

#include "TestFiles.h"

namespace {

// A short clock tick, so a folder settles quickly; the real one is two seconds.
constexpr qint64 kTickNs = 50'000'000;
constexpr unsigned long kSettleMs = 150;

class PhotoFolderWatchTest : public ::testing::Test {
protected:
    QString photo(const QString& name) const { return PhotoFolder::PhotoPath(base_.path(), name); }

    // Waits until the folder's last change is older than a tick; the next reading is trusted.
    static void settle() { QThread::msleep(kSettleMs); }

    QTemporaryDir base_;
    QTemporaryDir elsewhere_;
};

TEST_F(PhotoFolderWatchTest, KeepsItsReadingUntilAPhotoComesGoesOrIsRenamed)
{
    ASSERT_TRUE(QDir().mkpath(PhotoFolder::FolderPath(base_.path())));
    writeFile(photo("Aho Anna"), "jpeg");
    PhotoFolderWatch watch(base_.path(), kTickNs);
    settle();
    const auto first = watch.Current();
    EXPECT_TRUE(first->HasPhoto("Aho Anna"));
    EXPECT_EQ(watch.Current(), first);  // nothing changed: the folder is not read again

    writeFile(photo("Berg Bo"), "jpeg");
    EXPECT_TRUE(watch.Current()->HasPhoto("Berg Bo"));

    settle();
    const auto settled = watch.Current();
    EXPECT_EQ(watch.Current(), settled);
    ASSERT_TRUE(QFile::remove(photo("Berg Bo")));
    EXPECT_FALSE(watch.Current()->HasPhoto("Berg Bo"));

    settle();
    watch.Current();
    ASSERT_TRUE(QFile::rename(photo("Aho Anna"), photo("Aho Anne")));
    const auto renamed = watch.Current();
    EXPECT_FALSE(renamed->HasPhoto("Aho Anna"));
    EXPECT_TRUE(renamed->HasPhoto("Aho Anne"));
}

TEST_F(PhotoFolderWatchTest, FolderMadeLaterAndLinkedPhotosAreSeenAtOnce)
{
    PhotoFolderWatch watch(base_.path(), kTickNs);
    EXPECT_FALSE(watch.Current()->HasPhoto("Aho Anna"));
    ASSERT_TRUE(QDir().mkpath(PhotoFolder::FolderPath(base_.path())));
    writeFile(photo("Aho Anna"), "jpeg");
    EXPECT_TRUE(watch.Current()->HasPhoto("Aho Anna"));

    // A link's target can come and go without the photos folder changing.
    const QString target = elsewhere_.filePath("portrait.jpg");
    writeFile(target, "jpeg");
    ASSERT_TRUE(QFile::link(target, photo("Berg Bo")));
    settle();
    EXPECT_TRUE(watch.Current()->HasPhoto("Berg Bo"));
    ASSERT_TRUE(QFile::remove(target));
    EXPECT_FALSE(watch.Current()->HasPhoto("Berg Bo"));
    writeFile(target, "jpeg");
    EXPECT_TRUE(watch.Current()->HasPhoto("Berg Bo"));
}

TEST_F(PhotoFolderWatchTest, PhotosFolderThatIsALinkIsReadEveryTime)
{
    const QString target = elsewhere_.filePath("photos");
    ASSERT_TRUE(QDir().mkpath(target));
    writeFile(target + "/Aho Anna.jpg", "jpeg");
    ASSERT_TRUE(QFile::link(target, PhotoFolder::FolderPath(base_.path())));
    PhotoFolderWatch watch(base_.path(), kTickNs);
    settle();
    EXPECT_TRUE(watch.Current()->HasPhoto("Aho Anna"));
    // A photo added in the folder the link names leaves the link itself as it was.
    writeFile(target + "/Berg Bo.jpg", "jpeg");
    EXPECT_TRUE(watch.Current()->HasPhoto("Berg Bo"));
}

}  // namespace
