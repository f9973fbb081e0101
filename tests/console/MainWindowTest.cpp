/*
 * Tests the console window's controls end to end: the configuration shown at start-up, each switch
 * reaching the web server on the next request, and the logo chooser. It also covers the status
 * timer and tray icon, the port field, the About and update buttons and the start-at-login box.
 * Requests go over HTTP to the server the window hosts on a port the system chose, and prompts are
 * answered by ScriptedPrompts.
 */
#include "MainWindowFixture.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include "WebTestClient.h"
#include "app/AutostartEntry.h"
#include "console/ZafTrayIcon.h"
#include "net/HttpServer.h"
#include "workbook/Workbook.h"

namespace windowtest {
namespace {

// The entry the switch test adds; the uploaded photo's copy is named after it.
const QString EntryName = QStringLiteral("Anna Berg");

void clickBox(QCheckBox* box)
{
    // Clicks 8 pixels from the left edge at half height instead of QTest's default centre point.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

QByteArray smallJpeg()
{
    // A solid 40 by 30 picture encoded as JPEG in memory; an empty result means encoding failed,
    // which the switch test asserts against.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(30, 90, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG");
    return bytes;
}

// A dialog that notes how it was shown and closes itself.
class RecordingDialog : public QDialog {
public:
    int shown = 0;
    bool wasModal = false;

protected:
    void showEvent(QShowEvent* event) override
    {
        // Counts the show and notes modality at that moment, then closes itself on the next pass
        // of the event loop so the button's call returns.
        ++shown;
        wasModal = isModal();
        QDialog::showEvent(event);
        QTimer::singleShot(0, this, &QDialog::accept);
    }
};

TEST_F(MainWindowTest, StartUpShowsTheConfigurationInTheControls)
{
    const struct {
        const char* name;
        QByteArray config;
        bool copy, noUpload, noModify, wildcards;
    } rows[] = {
        {"defaults", "", true, false, false, false},
        {"every switch flipped", "Copy=0\r\nNoUpload=1\r\nNoModify=1\r\nSearchWithWildcards=1\r\n", false, true, true,
         true},
        {"NoModify alone", "NoModify=1\r\n", true, false, true, false},
    };
    // Each row writes its switches plus a logo path and checks the boxes, the global
    // disable-modify flag, the logo field and the port field.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        writeConfig(row.config + "logo=" + base.filePath("pictures/staff.gif").toUtf8() + "\r\n");
        start();
        EXPECT_EQ(control<QCheckBox>("CheckBox2")->isChecked(), row.copy);
        EXPECT_EQ(control<QCheckBox>("CheckBox3")->isChecked(), row.noUpload);
        EXPECT_EQ(control<QCheckBox>("CheckBox4")->isChecked(), row.noModify);
        EXPECT_EQ(control<QCheckBox>("CheckBox5")->isChecked(), row.wildcards);
        EXPECT_EQ(GetDisableModify(), row.noModify);
        EXPECT_EQ(control<QLineEdit>("Edit1")->text(), base.filePath("pictures/staff.gif"));
        // The port field shows the configured 0, not the port the server actually got.
        EXPECT_EQ(control<QLineEdit>("ZAF_edit1")->text(), "0");
        // TearDown and SetUp give the next row a fresh window and reset settings; the fixture's
        // own TearDown then runs once more on an empty fixture.
        TearDown();
        SetUp();
    }
}

// Each switch is stored under the settings lock when clicked, and the very next request obeys it.
TEST_F(MainWindowTest, EachSwitchTakesEffectOnTheNextRequest)
{
    writeConfig();
    start();
    ASSERT_NE(port(), 0);
    TZAF_workbook& workbook = window->Host().Workbook();
    ASSERT_TRUE(workbook.SetRows(1));
    ASSERT_TRUE(workbook.SetCellValue(0, 0, EntryName));
    // The copy lands in the photos folder under the base folder, named "_" plus the entry name.
    const QString photoCopy = base.filePath("photos/_" + EntryName + ".jpg");
    const QByteArray boundary = "----corvale7d91";
    const QByteArray photo = smallJpeg();
    ASSERT_FALSE(photo.isEmpty());

    // Each probe returns true while its switch is on: CheckBox4 hides Edit and Del, CheckBox3
    // removes the upload form, CheckBox5 lets "a*g" find the one entry, and CheckBox2 keeps a copy
    // of an uploaded photo.
    const struct {
        const char* box;
        std::function<bool()> effectSeen;
    } rows[] = {
        {"CheckBox4",
         [&] {
             const QString page = Get(port(), "/").text();
             return !page.contains("value=\"Edit\"") && !page.contains("value=\"Del\"");
         }},
        {"CheckBox3", [&] { return !Get(port(), "/mod?name=Anna+Berg").text().contains("multipart/form-data"); }},
        {"CheckBox5", [&] { return Get(port(), "/?searchfor=a*g").text().contains(">1 names found"); }},
        {"CheckBox2",
         [&] {
             // Removed first so that only this upload can create the copy.
             QFile::remove(photoCopy);
             const QByteArray body = "--" + boundary
                 + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"me.jpg\"\r\n"
                   "Content-Type: image/jpeg\r\n\r\n"
                 + photo + "\r\n--" + boundary + "--\r\n";
             // A hand-built multipart POST whose Content-Length is the body's size, so the server
             // reads exactly the one part.
             const QByteArray request = "POST /Anna%20Berg?searchfor=Anna+Berg HTTP/1.1\r\nHost: 127.0.0.1:"
                 + QByteArray::number(port()) + "\r\nContent-Type: multipart/form-data; boundary=" + boundary
                 + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
             EXPECT_EQ(SendRawRequest(port(), request).status, 200);
             return QFileInfo::exists(photoCopy);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.box);
        QCheckBox* box = control<QCheckBox>(row.box);
        // Every row starts unchecked, because Copy is checked by default.
        if (box->isChecked()) {
            clickBox(box);
        }
        ASSERT_FALSE(box->isChecked());
        EXPECT_FALSE(row.effectSeen());
        clickBox(box);
        ASSERT_TRUE(box->isChecked());
        EXPECT_TRUE(row.effectSeen());
        // The third click checks that the effect goes away again when the switch is turned off.
        clickBox(box);
        EXPECT_FALSE(row.effectSeen());
    }
    // Nothing reaches the configuration file before shut-down.
    EXPECT_FALSE(readFile(configPath()).contains("NoModify"));
}

TEST_F(MainWindowTest, LogoChooserSetsThePictureTheNextPageShows)
{
    writeConfig();
    start();
    QDir(base.path()).mkpath("pictures");
    const QString chosen = base.filePath("pictures/staff.jpg");
    writeFile(chosen, smallJpeg());
    QLineEdit* edit = control<QLineEdit>("Edit1");
    const QString before = edit->text();

    // A cancelled chooser leaves both the field and the stored logo as they were.
    prompts.fileAnswers = {std::nullopt};
    QTest::mouseClick(edit, Qt::LeftButton);
    ASSERT_EQ(prompts.asked.size(), 1);
    // The chooser opens in the pictures folder under the base folder.
    EXPECT_EQ(prompts.asked[0].text, baseFolder() + "pictures");
    EXPECT_EQ(prompts.asked[0].filters, "Jpeg Images (*.jpg);;Gif Images (*.gif)");
    EXPECT_EQ(edit->text(), before);
    EXPECT_EQ(GetLogoPicture(), before);

    prompts.fileAnswers = {chosen};
    QTest::mouseClick(edit, Qt::LeftButton);
    EXPECT_EQ(edit->text(), chosen);
    EXPECT_EQ(GetLogoPicture(), chosen);
    // The page refers to the logo by its path relative to the base folder.
    EXPECT_TRUE(Get(port(), "/").text().contains("<img src=\"/pictures/staff.jpg\""));

    // Pointing at the field shows the whole path as its hint.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(edit, &enter);
    EXPECT_EQ(edit->toolTip(), chosen);
}

TEST_F(MainWindowTest, StatusTimerShowsTheServerStateAndTouchesItOnlyOnAChange)
{
    writeConfig();
    start();
    TZAF_trayicon& tray = window->TrayIcon();
    EXPECT_EQ(window->ActiveIconIndex(), TF_Corvale_Main::NoStatusIcon);
    EXPECT_TRUE(tray.Hint().isEmpty());
    // The timer runs by itself from the start.
    ASSERT_TRUE(waitFor([&] { return window->ActiveIconIndex() != TF_Corvale_Main::NoStatusIcon; }));
    EXPECT_EQ(window->ActiveIconIndex(), TF_Corvale_Main::ListeningIcon);
    EXPECT_EQ(tray.Hint(), "Corvale\rServer is listening");
    const QImage listening = tray.Icon().pixmap(16).toImage();

    // Without a change of state the icon and hint are left as they are.
    tray.SetHint("set elsewhere");
    window->Timer1Timer();
    EXPECT_EQ(tray.Hint(), "set elsewhere");

    // Stopping the server is a change, so the next tick updates the index, the hint and the icon.
    window->Host().Server().SetActive(false);
    window->Timer1Timer();
    EXPECT_EQ(window->ActiveIconIndex(), TF_Corvale_Main::StoppedIcon);
    EXPECT_EQ(tray.Hint(), "Corvale\rServer is stopped");
    EXPECT_NE(tray.Icon().pixmap(16).toImage(), listening);
}

TEST_F(MainWindowTest, PortInUseShowsTheServerStopped)
{
    QTcpServer occupier;
    // Holding a system-chosen port keeps the server from listening on it, so one tick shows it
    // stopped.
    ASSERT_TRUE(occupier.listen(QHostAddress::Any));
    writeFile(configPath(), "[Corvale]\r\nport=" + QByteArray::number(occupier.serverPort()) + "\r\n");
    start();
    window->Timer1Timer();
    EXPECT_EQ(window->ActiveIconIndex(), TF_Corvale_Main::StoppedIcon);
    EXPECT_EQ(window->TrayIcon().Hint(), "Corvale\rServer is stopped");
}

TEST_F(MainWindowTest, ClickOnTheTrayIconShowsTheConsole)
{
    writeConfig();
    start();
    TZAF_trayicon& tray = window->TrayIcon();
    // The probe reports a tray, so Loaded hides the window and shows the tray icon.
    tray.SetTrayAvailableProbe([] { return true; });
    tray.Loaded();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(tray.Visible());

    emit tray.OnClick();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(tray.Visible());
}

TEST_F(MainWindowTest, PortFieldStoresThePortForTheNextStart)
{
    writeConfig();
    start();
    const quint16 listening = port();
    QLineEdit* field = control<QLineEdit>("ZAF_edit1");

    field->selectAll();
    // Each keystroke stores the port in Settings, so after typing "8080" the stored port is 8080,
    // while the running server keeps its port.
    QTest::keyClicks(field, "8080");
    {
        QMutexLocker locker(&Settings.Lock);
        EXPECT_EQ(Settings.Port, 8080);
    }
    EXPECT_EQ(port(), listening);

    // A field left empty shows the stored port again and stores nothing.
    field->clear();
    // Finishing with an empty field puts the stored port back into the text and stores nothing.
    emit field->editingFinished();
    EXPECT_EQ(field->text(), "8080");

    QString error;
    // FormDestroy writes the configuration, which must now carry the typed port.
    ASSERT_TRUE(window->FormDestroy(error)) << error.toStdString();
    window.reset();
    EXPECT_TRUE(readFile(configPath()).contains("port=8080\r\n"));
}

TEST_F(MainWindowTest, AboutAndUpdateButtonsShowTheirDialogsModally)
{
    writeConfig();
    start();
    RecordingDialog about;
    RecordingDialog update;
    // The recording dialogs replace the real ones, so each click can be counted and checked for
    // modality.
    window->SetAboutDialog(&about);
    window->SetUpdateDialog(&update);

    // ZAF_grbutton1 opens only the About dialog and ZAF_grbutton3 only the update dialog.
    QTest::mouseClick(control<QWidget>("ZAF_grbutton1"), Qt::LeftButton);
    EXPECT_EQ(about.shown, 1);
    EXPECT_TRUE(about.wasModal);
    EXPECT_EQ(update.shown, 0);

    QTest::mouseClick(control<QWidget>("ZAF_grbutton3"), Qt::LeftButton);
    EXPECT_EQ(update.shown, 1);
    EXPECT_TRUE(update.wasModal);
    EXPECT_EQ(about.shown, 1);
}

TEST_F(MainWindowTest, StartAtLoginFollowsTheBoxAndRewritesAnOlderPathAtStart)
{
    const QString older = configHome.filePath("old-corvale");
    writeFile(older, "#!/bin/sh\n");
    // An entry pointing at an older executable exists before start; start must check the box and
    // point Exec at the current executable.
    ASSERT_TRUE(RunOnWinStartupSet("Corvale", older));
    writeConfig();
    start();

    QCheckBox* box = control<QCheckBox>("CheckBox1");
    EXPECT_TRUE(box->isChecked());
    const QByteArray entry = readFile(autostartEntryPath());
    EXPECT_TRUE(entry.contains("Exec=" + DesktopEntryExecValue(executable).toUtf8() + "\n")) << entry.constData();

    clickBox(box);
    // Unchecking removes the entry file, checking writes it again, and neither asks anything.
    EXPECT_FALSE(QFileInfo::exists(autostartEntryPath()));
    clickBox(box);
    EXPECT_TRUE(RunOnWinStartupExists("Corvale"));
    EXPECT_TRUE(prompts.asked.isEmpty());
}

TEST_F(MainWindowTest, StartAtLoginWithoutAnEntryOrAWritableFolderChangesNothing)
{
    writeConfig();
    start();
    QCheckBox* box = control<QCheckBox>("CheckBox1");
    EXPECT_FALSE(box->isChecked());
    // No autostart folder exists until an entry is written.
    EXPECT_FALSE(QFileInfo::exists(configHome.filePath("autostart")));

    // A file where the folder should be cannot be written into, even by an administrator.
    writeFile(configHome.filePath("autostart"), "");
    // A plain file where the folder should be makes writing the entry fail; the box still checks,
    // no entry appears and no message is shown.
    clickBox(box);
    EXPECT_TRUE(box->isChecked());
    EXPECT_FALSE(RunOnWinStartupExists("Corvale"));
    EXPECT_TRUE(prompts.asked.isEmpty());
}

}  // namespace
}  // namespace windowtest
