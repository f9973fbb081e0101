/*
 * Checks the About dialog in two ways. The first test walks a table of executables and expects the
 * revision label to be refilled from the version on every show, with zeros for a file without a
 * version. The second test checks the title, size, colours and centring, then grabs the shadowed
 * title label's pixels.
 */
#include "console/AboutDialog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>

#include "controls/ZafLabel.h"

namespace {

QString BuildRevision()
{
    return QStringLiteral("Revision %1.%2.%3.%4")
        .arg(CORVALE_VERSION_MAJOR)
        .arg(CORVALE_VERSION_MINOR)
        .arg(CORVALE_VERSION_RELEASE)
        .arg(CORVALE_VERSION_BUILD);
}

TEST(AboutDialogTest, ShowsTheRevisionOnEveryShow)
{
    struct Row {
        const char* name;
        QString executable;
        QString revision;
    };
    // An empty path means the running executable, while the application directory is a folder and
    // carries no version.
    const std::vector<Row> rows = {
        {"running executable", QString(), BuildRevision()},
        {"file without version", QCoreApplication::applicationDirPath(), "Revision 0.0.0.0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Tf_about about(nullptr, row.executable);
        // The label stays empty until the first show.
        EXPECT_EQ(about.Label1->text(), "");
        about.show();
        EXPECT_EQ(about.Label1->text(), row.revision);
        about.hide();
        // Overwriting the label proves that the next show writes the revision again rather than
        // keeping the old text.
        about.Label1->setText("changed");
        about.show();
        EXPECT_EQ(about.Label1->text(), row.revision);
    }
    // Without this the two rows could pass for each other if the build version were all zeros.
    EXPECT_NE(BuildRevision(), "Revision 0.0.0.0");
}

TEST(AboutDialogTest, TitleIsBlackOverASilverShadow)
{
    Tf_about about;
    EXPECT_EQ(about.windowTitle(), "About");
    EXPECT_EQ(about.size(), QSize(224, 62));
    EXPECT_EQ(about.palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(about.ZAF_label1->Caption(), "Corvale");
    EXPECT_EQ(about.ZAF_label1->font().pixelSize(), 24);
    EXPECT_EQ(about.ZAF_label1->ShadowColor(), QColor(192, 192, 192));
    about.show();
    // Allows up to two pixels of rounding between the window's centre and the centre of the
    // available screen area.
    const QPoint offCentre = about.geometry().center() - about.screen()->availableGeometry().center();
    EXPECT_LE(offCentre.manhattanLength(), 2) << offCentre.x() << "," << offCentre.y();

    const QImage title = about.ZAF_label1->grab().toImage();
    int darkest = 255;
    int lowestInk = -1;
    int lowestDark = -1;
    // Keeps the darkest grey, the lowest row with any ink (grey under 224) and the lowest row with
    // dark ink (grey under 96); silver at 192 counts as ink but not as dark.
    for (int y = 0; y < title.height(); ++y) {
        for (int x = 0; x < title.width(); ++x) {
            const int grey = qGray(title.pixel(x, y));
            darkest = std::min(darkest, grey);
            if (grey < 224) {
                lowestInk = y;
            }
            if (grey < 96) {
                lowestDark = y;
            }
        }
    }
    EXPECT_LT(darkest, 32) << "no black text";
    // Without a dark row the comparison of rows below would mean nothing.
    ASSERT_GE(lowestDark, 0);
    // The shadow reaches below the black text.
    EXPECT_GT(lowestInk, lowestDark);
}

}  // namespace
