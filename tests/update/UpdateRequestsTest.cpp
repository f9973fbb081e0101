/*
 * Drives UpdateRequests against a ScriptedUpdateServer on loopback and checks, for each scripted
 * reply, the return value, the status lines reported, the file left on disk and that the client
 * ends disconnected. The fixture points one TIdTCPClient at the server's port and clock, then
 * builds an UpdateRequests around it whose status callback collects into statusLines. Table tests
 * rescript the same command and argument before each row, so all rows share one server and one
 * client, and any state one row leaves behind would show up as a failure in the next.
 */
#include "update/UpdateRequests.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include "RefusingLoopbackPort.h"
#include "ScriptedUpdateServer.h"
#include "TrashContents.h"
#include "net/TcpLineClient.h"
#include "update/UpdateRun.h"
#include "util/TextUtils.h"
#include "util/UserTrash.h"

namespace {

const QString Header = UpdateSettings().headerName;
const QString RemoteName = QStringLiteral("\\Corvale\\data.bin");
// Kept short; the server's clock, not wall time, decides when this time-out actually runs out.
constexpr int TestReadTimeoutMs = 1000;

class UpdateRequestsTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so client and statusLines already exist when
    // requests is built around them; the progress callback records only the position.
    UpdateRequestsTest()
        : server(Header),
          requests(
              client, Header, [this](const QString& text) { statusLines << text; },
              [this](const QString&, qint64 pos, qint64, const QString&) { progress << pos; })
    {
        client.SetHost("127.0.0.1");
        client.SetPort(server.Port());
        client.SetReadTimeout(TestReadTimeoutMs);
        // With the server's clock, a server that stays silent on an open connection times the
        // client out at once, so the silent rows cost no real waiting.
        client.SetClock(server.Clock());
        folder = dir.path() + "/downloads";
        QDir().mkpath(folder);
    }

    QString Target() const { return folder + "/data.bin"; }

    // Returns "<missing>" when the file cannot be opened, so an absent file and an empty one ("")
    // compare differently.
    static QByteArray Contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    static void WriteFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    ScriptedUpdateServer server;
    TIdTCPClient client;
    QStringList statusLines;
    QList<qint64> progress;
    UpdateRequests requests;
    QTemporaryDir dir;
    QString folder;
};

TEST_F(UpdateRequestsTest, DownloadReportsEachOutcome)
{
    const QString failed = "Failed to download data.bin";
    const QString sizeUnreadable = "Failed to read data.bin filesize";
    const QString downloading = "Downloading data.bin..";
    struct Row {
        const char* name;
        ScriptedReply reply;
        bool silent;
        bool result;
        QStringList lines;
        QByteArray contents;
    };
    // Silent mode drops the download lines and "Failed to download", but a not-found reply is
    // still reported. A non-silent unreadable size reports only that line, without the failure
    // line. A size must be a plain non-negative number below 2^31: 2147483648 is one past the
    // largest signed 32-bit value and is refused like "-5" or "12kB". Bare line feeds are accepted
    // as line ends.
    const std::vector<Row> rows = {
        {"file",
         ScriptedReply::File("hello"),
         false,
         true,
         {downloading, "data.bin completed (" + SizeToText(5) + ")"},
         "hello"},
        {"file, silent", ScriptedReply::File("hello"), true, true, {}, "hello"},
        {"empty file",
         ScriptedReply::File(""),
         false,
         true,
         {downloading, "data.bin completed (" + SizeToText(0) + ")"},
         ""},
        {"bare line feeds",
         ScriptedReply::Raw("YES\n3\nabc"),
         false,
         true,
         {downloading, "data.bin completed (" + SizeToText(3) + ")"},
         "abc"},
        {"not found", ScriptedReply::Word("FNF"), false, false, {"File was not found on server", failed}, "<missing>"},
        {"not found, silent", ScriptedReply::Word("FNF"), true, false, {"File was not found on server"}, "<missing>"},
        {"header refused", ScriptedReply::Word("HDR"), false, false, {"Header check failed", failed}, "<missing>"},
        {"server error",
         ScriptedReply::Word("ERR"),
         false,
         false,
         {"Error occured while checking update", failed},
         "<missing>"},
        {"unknown command",
         ScriptedReply::Word("UCM"),
         false,
         false,
         {"Unknown command reply from server", failed},
         "<missing>"},
        {"lower-case yes",
         ScriptedReply::Word("yes"),
         false,
         false,
         {"Unknown response from server", failed},
         "<missing>"},
        {"yes with a blank",
         ScriptedReply::Word("YES "),
         false,
         false,
         {"Unknown response from server", failed},
         "<missing>"},
        {"empty reply word",
         ScriptedReply::Word(""),
         false,
         false,
         {"Unknown response from server", failed},
         "<missing>"},
        {"size ERR", ScriptedReply::NumberLine("ERR"), false, false, {sizeUnreadable}, "<missing>"},
        {"size empty", ScriptedReply::NumberLine(""), false, false, {sizeUnreadable}, "<missing>"},
        {"size negative", ScriptedReply::NumberLine("-5"), false, false, {sizeUnreadable}, "<missing>"},
        {"size not a number", ScriptedReply::NumberLine("12kB"), false, false, {sizeUnreadable}, "<missing>"},
        {"size of 2 GiB", ScriptedReply::NumberLine("2147483648"), false, false, {sizeUnreadable}, "<missing>"},
        {"size far too large",
         ScriptedReply::NumberLine("99999999999999999999"),
         false,
         false,
         {sizeUnreadable},
         "<missing>"},
        {"size unreadable, silent", ScriptedReply::NumberLine("ERR"), true, false, {}, "<missing>"},
    };
    // Each row removes the target first, so a file left by an earlier row cannot pass for this
    // one; SetReply replaces the previous row's reply under the same command and argument.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(Target());
        statusLines.clear();
        server.SetReply("GETFILE", RemoteName, row.reply);
        EXPECT_EQ(requests.DownloadFile(RemoteName, folder, row.silent), row.result);
        EXPECT_EQ(statusLines, row.lines);
        EXPECT_EQ(Contents(Target()), row.contents);
        // Every outcome, success or refusal, ends with the connection closed.
        EXPECT_FALSE(client.Connected());
    }
    // The last row's request shows the three lines sent: the header from UpdateSettings, the
    // command, and the remote name with its backslashes unchanged.
    const ReceivedRequest last = server.Requests().last();
    EXPECT_EQ(QStringList({last.header, last.command, last.argument}),
              QStringList({"UpdateAtQuenby", "GETFILE", "\\Corvale\\data.bin"}));
}

TEST_F(UpdateRequestsTest, FolderWithoutTrailingSlashIsWrittenInto)
{
    server.SetReply("GETFILE", RemoteName, ScriptedReply::File("inside"));
    ASSERT_FALSE(folder.endsWith('/'));
    // The file name is joined to the folder with a separator, so the file lands inside downloads
    // rather than beside it as downloadsdata.bin.
    EXPECT_TRUE(requests.DownloadFile(RemoteName, folder, true));
    EXPECT_EQ(Contents(Target()), QByteArray("inside"));
    EXPECT_EQ(Contents(dir.path() + "/downloadsdata.bin"), QByteArray("<missing>"));
}

TEST_F(UpdateRequestsTest, MissingRequestDataNeverConnects)
{
    struct Row {
        const char* name;
        QString remote;
        QString folder;
        QString header;
    };
    // The last row ends in a separator, so no file name is left to save under; it counts as
    // missing data just like the empty fields.
    for (const Row& row : {Row{"no folder", RemoteName, "", Header}, Row{"no remote name", "", folder, Header},
                           Row{"no header", RemoteName, folder, ""},
                           Row{"remote name without a file name", "\\Corvale\\", folder, Header}}) {
        SCOPED_TRACE(row.name);
        statusLines.clear();
        // No progress callback is given, since these calls stop before any transfer.
        UpdateRequests bare(
            client, row.header, [this](const QString& text) { statusLines << text; }, nullptr);
        EXPECT_FALSE(bare.DownloadFile(row.remote, row.folder, false));
        EXPECT_EQ(statusLines, QStringList{"Insufficient request data"});
        // Silent mode suppresses this message as well, so the list still holds only the line from
        // the non-silent call.
        EXPECT_FALSE(bare.DownloadFile(row.remote, row.folder, true));
        EXPECT_EQ(statusLines.size(), 1);
    }
    // None of the rows reached the server.
    EXPECT_TRUE(server.Requests().isEmpty());
}

TEST_F(UpdateRequestsTest, RefusedConnectionFailsTheDownload)
{
    const RefusingLoopbackPort refusing;
    // Makes sure a refusing port was obtained before the client is pointed at it.
    ASSERT_NE(refusing.Port(), 0);
    client.SetPort(refusing.Port());
    EXPECT_FALSE(requests.DownloadFile(RemoteName, folder, false));
    EXPECT_FALSE(requests.DownloadFile(RemoteName, folder, true));
    // Only the non-silent attempt reports, so one line is expected for the two calls.
    EXPECT_EQ(statusLines, QStringList{"Failed to connect"});
}

TEST_F(UpdateRequestsTest, ExistingFileGoesToTheTrashFirstUnlessNothingCanBeFetched)
{
    // An unreadable size keeps the existing file where it is.
    WriteFile(Target(), "old kept");
    server.SetReply("GETFILE", RemoteName, ScriptedReply::NumberLine("ERR"));
    // An unreadable size stops before the existing file is touched.
    EXPECT_FALSE(requests.DownloadFile(RemoteName, folder, true));
    EXPECT_EQ(Contents(Target()), QByteArray("old kept"));

    // A download that then breaks off has already moved the old file to the Trash.
    // Unique bytes, so a copy left in the Trash by an earlier run cannot count.
    const QByteArray oldContents = "old " + QUuid::createUuid().toByteArray();
    WriteFile(Target(), oldContents);
    // Announces 10 bytes, sends 3 and closes, so reading the body fails partway through.
    server.SetReply("GETFILE", RemoteName, ScriptedReply::ShortFile(10, "new"));
    try {
        // The connection error escapes DownloadFile instead of becoming a false result.
        requests.DownloadFile(RemoteName, folder, false);
        ADD_FAILURE() << "no error raised";
    } catch (const TcpClientError& e) {
        EXPECT_EQ(std::string(e.what()), "Connection Closed Gracefully.");
    }
    // The bytes that did arrive stay in the target, and no completion line is reported.
    EXPECT_EQ(Contents(Target()), QByteArray("new"));
    EXPECT_TRUE(TrashHolds(oldContents));
    EXPECT_EQ(statusLines, QStringList{"Downloading data.bin.."});
    // The broken connection is not left for the next request.
    EXPECT_FALSE(client.Connected());
}

TEST_F(UpdateRequestsTest, BuildRequestReadsTheNumberOrRaises)
{
    struct Row {
        const char* name;
        ScriptedReply reply;
        bool accepted;
        qint32 number;
        QStringList lines;
    };
    const std::vector<Row> rows = {
        {"number", ScriptedReply::NumberLine("58"), true, 58, {"Build info request sent"}},
        {"negative number", ScriptedReply::NumberLine("-3"), true, -3, {"Build info request sent"}},
        {"refused",
         ScriptedReply::Word("UCM"),
         false,
         0,
         {"Build info request sent", "Unknown command reply from server"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        statusLines.clear();
        server.SetReply("GETBUILD", RemoteName, row.reply);
        // A refusal leaves number at 0 and adds the reply's message after the request line; a
        // negative number is accepted as it is.
        const BuildReply reply = requests.RequestBuild(RemoteName);
        EXPECT_EQ(reply.accepted, row.accepted);
        EXPECT_EQ(reply.number, row.number);
        EXPECT_EQ(statusLines, row.lines);
        EXPECT_FALSE(client.Connected());
    }
    server.SetReply("GETBUILD", RemoteName, ScriptedReply::NumberLine("5x"));
    // An accepted reply whose number line is not an integer raises UpdateReplyError instead of
    // returning, and the client is disconnected even so.
    EXPECT_THROW(requests.RequestBuild(RemoteName), UpdateReplyError);
    EXPECT_FALSE(client.Connected());
}

}  // namespace
