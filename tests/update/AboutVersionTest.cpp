#include "update/AboutVersion.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "util/BuildVersion.h"

namespace {

// A copy of the executable has the same bytes but is not the running program, so it shows zeros.
TEST(AboutVersionTest, RunningExecutableShowsItsVersionAnyOtherFileZeros)
{
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("copy"));
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), copy));

    EXPECT_EQ(RevisionText(QCoreApplication::applicationFilePath()), "Revision " + BuildVersion::current().text());
    EXPECT_EQ(RevisionText(copy), "Revision 0.0.0.0");
    EXPECT_EQ(RevisionText("no such file"), "Revision 0.0.0.0");
}

}  // namespace
