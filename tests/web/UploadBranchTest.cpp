/*
 * Runs the upload branch of TDirectoryService end to end. A real HTTP server on a port picked by
 * the system passes each request to the service, and the tests send raw multipart POSTs to it.
 * Each case checks the status, the page text, the lines the service logs, and the files left in
 * the photos folder. The switches for turning uploads off and keeping a copy are set under
 * Settings.Lock and reset to off in TearDown. The service's clock is pinned so that the failure
 * page can be rebuilt exactly.
 */
#include "web/UploadBranch.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>

#include <memory>

#include "JpegFixtures.h"
#include "WebTestClient.h"
#include "net/HttpServer.h"
#include "util/LocaleFormats.h"
#include "util/LogFile.h"
#include "util/Settings.h"
#include "util/TextUtils.h"
#include "web/DirectoryService.h"
#include "web/JpegCodec.h"
#include "web/PageFrame.h"
#include "workbook/Workbook.h"

#include "TestFiles.h"

namespace {

// The clock the service reads, so that headers built with BuildPageHeader match the served page.
const QDateTime kNow(QDate(2026, 3, 7), QTime(14, 5, 9));
// Locale formats the fixture pins through ScopedLocaleFormats while each test runs.
const LocaleFormats kFormats{"d.M.yyyy", "H:mm:ss", QChar(',')};
// Every expected log line starts with this peer address followed by "> ".
const QString kPeer = "127.0.0.1";
// In the body each delimiter is "--" plus this boundary, and the closing one adds a trailing "--".
const QByteArray kBoundary = "---------------------------7d91a2b3";

// The body a browser posts from the modify form's upload field.
QByteArray uploadBody(const QByteArray& fileBytes)
{
    // A single part named "file", followed by the closing delimiter and a line end.
    return "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"portrait.jpg\"\r\n"
        + "Content-Type: image/jpeg\r\n\r\n" + fileBytes + "\r\n--" + kBoundary + "--\r\n";
}

class UploadBranchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The workbook file is written before the service is built from its path; the single row
        // is set only after that save.
        ASSERT_TRUE(root_.isValid());
        base_ = root_.filePath("base");
        QDir().mkpath(base_ + "/photos");
        setSwitches(false, false);
        ASSERT_TRUE(workbook_.SaveWorkbook(root_.filePath("Corvale.zwb")));
        workbook_.SetRows(1);
        workbook_.SetCellValue(0, 0, QStringLiteral("Smith John"));

        // The log callback may run on the server's request thread, so lines are appended under
        // logMutex_.
        log_.OnLog = [this](TZAF_LogFile&, QString& text) {
            QMutexLocker lock(&logMutex_);
            logLines_.append(text);
        };
        service_ = std::make_unique<TDirectoryService>(workbook_, log_, base_, root_.filePath("Corvale.zwb"));
        service_->SetClock([] { return kNow; });
        // Port 0 lets the system pick a free port, which ListeningPort then reads back.
        server_.SetDefaultPort(0);
        // The POSTs in these tests are served through this handler as well.
        server_.OnCommandGet = [this](TIdContext& c, TIdHTTPRequestInfo& q, TIdHTTPResponseInfo& r) {
            service_->IdHTTPServer1CommandGet(&c, &q, &r);
        };
        server_.SetActive(true);
        port_ = server_.ListeningPort();
        ASSERT_NE(port_, 0);
    }

    void TearDown() override
    {
        // The server stops first so that no request reaches the service after the test, and the
        // switches go back to off for later tests.
        server_.SetActive(false);
        setSwitches(false, false);
    }

    static void setSwitches(bool noUpload, bool copy)
    {
        QMutexLocker lock(&Settings.Lock);
        Settings.disableupload = noUpload;
        Settings.LeaveCopy = copy;
    }

    WebTestResponse post(const QByteArray& body, const QByteArray& target = "/Smith%20John?searchfor=Smith+John")
    {
        // Content-Length is the body's byte count; the body follows the blank line unchanged.
        const QByteArray request = "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port_)
            + "\r\nContent-Type: multipart/form-data; boundary=" + kBoundary
            + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        return SendRawRequest(port_, request);
    }

    QStringList takeLog()
    {
        QMutexLocker lock(&logMutex_);
        // Returns the collected lines and empties the list, so each case sees only its own.
        return std::exchange(logLines_, {});
    }

    QString photo() const { return base_ + "/photos/Smith John.jpg"; }
    QString copy() const { return base_ + "/photos/_Smith John.jpg"; }

    // Hidden is included so that the ".jpg" file left by an upload to the root is listed too.
    QStringList photoFiles() const { return QDir(base_ + "/photos").entryList(QDir::Files | QDir::Hidden); }

    // The exact page a failed upload must give, built with the same pinned clock.
    QString failurePage() const
    {
        return BuildPageHeader("Smith John", GetLogoPicture(), kNow)
            + "<tr><td colspan=7><font face=\"verdana\" size=2 color=#000000>Failed to upload file.</td></tr>"
              "<tr><form action=\"/\"><td colspan=7><input type=submit value=\"Cancel\"><br><br></td></form></tr>"
            + BuildPageFooter();
    }

    QString receivedLine(qint64 size) const
    {
        // The size goes through SizeToText; 0 bytes reads "0 Byte(s)", as the failure test checks.
        return kPeer + "> file \"" + QDir::toNativeSeparators(photo()) + "\" received (" + SizeToText(size) + ")";
    }

    // Declared first, so the formats are pinned before the other members are built and restored
    // only after they are gone.
    ScopedLocaleFormats formats_{kFormats};
    QTemporaryDir root_;
    QString base_;
    TZAF_workbook workbook_;
    TZAF_LogFile log_;
    QMutex logMutex_;
    QStringList logLines_;
    std::unique_ptr<TDirectoryService> service_;
    // Declared after service_, so the server is destroyed before the service it calls into.
    TIdHTTPServer server_;
    quint16 port_ = 0;
};

const QString kListWithPhoto = "<img src=\"/photos/Smith John.jpg\">";

}  // namespace

// Every accepted upload logs exactly three lines (received, resized, list), and the list page
// shows the photo. The turned 640 x 480 upload is stored as 90 x 120.
TEST_F(UploadBranchTest, StoresTheResizedPhotoAndShowsTheListPage)
{
    struct Case {
        const char* what;
        QByteArray upload;
        bool copySwitch;
        int width, height;
    } const cases[] = {
        {"landscape", MakeJpeg(GradientBitmap(640, 480)), false, 120, 90},
        {"copy kept", MakeJpeg(GradientBitmap(640, 480)), true, 120, 90},
        {"small one re-encoded", MakeJpeg(GradientBitmap(100, 80)), false, 100, 80},
        {"camera turned", MakeJpeg(GradientBitmap(640, 480), {.orientation = 6}), true, 90, 120},
        {"cmyk", MakeJpeg(GradientBitmap(300, 200), {.colour = FixtureColour::AdobeCmyk}), false, 120, 80},
        {"grayscale", MakeJpeg(GradientBitmap(300, 200), {.colour = FixtureColour::Gray}), false, 120, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes any copy left by the previous case, so the copy check reflects this case alone.
        QFile::remove(copy());
        setSwitches(false, c.copySwitch);
        const WebTestResponse response = post(uploadBody(c.upload));
        EXPECT_EQ(response.status, 200);
        EXPECT_TRUE(response.text().contains(kListWithPhoto)) << response.body.left(2000).toStdString();
        const QStringList log = takeLog();
        ASSERT_EQ(log.size(), 3);
        EXPECT_EQ(log[0], receivedLine(c.upload.size()));
        EXPECT_EQ(log[1], kPeer + "> file \"" + QDir::toNativeSeparators(photo()) + "\" resized");
        EXPECT_TRUE(log[2].startsWith(kPeer + "> list \"")) << log[2].toStdString();
        const FrameInfo stored = ReadFrameInfo(readFile(photo()));
        EXPECT_EQ(stored.width, c.width);
        EXPECT_EQ(stored.height, c.height);
        EXPECT_EQ(QFile::exists(copy()), c.copySwitch);
        if (c.copySwitch) {
            EXPECT_EQ(readFile(copy()), c.upload);
        }
    }
}

// A refused upload logs two lines, the received line and the failure with the decoder's reason,
// and leaves no file in the photos folder, not even the copy the switch asks for.
TEST_F(UploadBranchTest, UndecodableUploadGivesTheFailurePageAndLeavesNoPhoto)
{
    const QByteArray good = MakeJpeg(GradientBitmap(320, 240));
    struct Case {
        const char* what;
        QByteArray upload;
    } const cases[] = {
        {"png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10", 20)},
        {"text", "Smith John;040 1;;\r\n"},
        {"empty file part", ""},
        {"truncated jpeg", good.first(good.size() / 2)},
        {"60000 x 60000 header", WithFrameSize(good, 60000, 60000)},
    };
    // The copy switch is on, to show that a refused upload still leaves no copy.
    setSwitches(false, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WebTestResponse response = post(uploadBody(c.upload));
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.text(), failurePage());
        const QStringList log = takeLog();
        ASSERT_EQ(log.size(), 2);
        EXPECT_EQ(log[0], receivedLine(c.upload.size()));
        // The detail is the decoder's own reason, never empty.
        EXPECT_TRUE(log[1].startsWith(kPeer + "> Failed to read file (")) << log[1].toStdString();
        EXPECT_NE(log[1], kPeer + "> Failed to read file ()");
        EXPECT_EQ(photoFiles(), QStringList());
    }
    EXPECT_EQ(receivedLine(0), kPeer + "> file \"" + QDir::toNativeSeparators(photo()) + "\" received (0 Byte(s))");
}

// When nothing can be taken from the body, or uploads are switched off, the service serves the
// ordinary list page for the one name, logs only the list line and writes no photo.
TEST_F(UploadBranchTest, NothingExtractedOrUploadsOffGivesTheOrdinaryPage)
{
    const QByteArray jpeg = MakeJpeg(GradientBitmap(64, 48));
    const QByteArray full = uploadBody(jpeg);
    // The body with no closing delimiter drops kBoundary.size() + 8 bytes, which is exactly the
    // final line end, "--", the boundary, "--" and the last line end.
    struct Case {
        const char* what;
        bool noUpload;
        QByteArray body;
    } const cases[] = {
        {"no disposition", false, QByteArray(full).replace("Content-Disposition:", "Content-Position:")},
        {"no file name", false, QByteArray(full).replace("filename=", "fieldname=")},
        {"no content start", false, QByteArray(full).replace("image/jpeg\r\n\r\n", "image/jpeg\r\n")},
        {"no closing delimiter", false, full.first(full.size() - kBoundary.size() - 8)},
        {"uploads switched off", true, full},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setSwitches(c.noUpload, false);
        const WebTestResponse response = post(c.body);
        EXPECT_EQ(response.status, 200);
        EXPECT_TRUE(response.text().contains("1 names found")) << response.body.left(2000).toStdString();
        EXPECT_FALSE(response.text().contains(kListWithPhoto));
        const QStringList log = takeLog();
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log[0].startsWith(kPeer + "> list \"")) << log[0].toStdString();
        EXPECT_EQ(photoFiles(), QStringList());
    }
}

// At "/" the name is empty, so the photo is stored as ".jpg"; at 64 x 48 it already fits, so its
// width stays 64.
TEST_F(UploadBranchTest, UploadToTheRootNamesThePhotoDotJpg)
{
    post(uploadBody(MakeJpeg(GradientBitmap(64, 48))), "/");
    EXPECT_EQ(photoFiles(), QStringList{".jpg"});
    EXPECT_EQ(ReadFrameInfo(readFile(base_ + "/photos/.jpg")).width, 64);
}
