/*
 * Runs TIdHTTPServer on loopback sockets and checks what real clients and the handler see. The
 * HttpServerTest fixture starts the server on a free port with a SkippingClock, so time-outs are
 * reached by advancing the clock rather than waiting. Its handler records each request under
 * seenMutex and then runs the test's action, which it reads on every call, so tests set action
 * before start or while the server is stopped. Tests cover decoding, the answers written, handler
 * failures, spooled bodies, file serving, sessions, the thread pool, connection limits, and
 * starting and stopping. The tests that lower the descriptor limit run in child processes.
 */
#include "net/HttpServer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QMutex>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <QWaitCondition>

#include <atomic>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "HttpTestClient.h"
#include "RequestCases.h"
#include "net/HttpClock.h"
#include "net/HttpDate.h"

namespace {

// Upper bound for waits that should end long before it; reaching it is a failure, not a delay.
constexpr int GenerousMs = 10000;

// What the handler saw of one request.
struct SeenRequest {
    QString command;
    QString document;
    QStringList params;
    QString peerIP;
    bool hasPostStream = false;
    // Stays -1 unless the request had a PostStream; the position is read before readAll so tests
    // can require the stream to arrive rewound.
    qint64 postPosition = -1;
    QByteArray post;
};

// The system's time, which the test moves ahead instead of waiting for it. It keeps running,
// so that the stand-in watch sees handler calls that take long.
class SkippingClock : public HttpClock {
public:
    // System time plus everything skipped; skipped_ is atomic because server threads read the
    // clock while the test thread advances it.
    qint64 nowMs() const override { return HttpClock::System().nowMs() + skipped_.load(); }
    void advance(qint64 ms) { skipped_ += ms; }

private:
    std::atomic<qint64> skipped_{0};
};

// A gate that handler threads wait at until the test opens it.
class Gate {
public:
    void open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    bool wait()
    {
        std::unique_lock lock(mutex_);
        // True once open, false after GenerousMs, so a test that never opens the gate fails
        // instead of hanging.
        return changed_.wait_for(lock, std::chrono::milliseconds(GenerousMs), [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

class HttpServerTest : public ::testing::Test {
protected:
    // Stopping here ends the server's threads while the clock, action and recorded requests they
    // use still exist.
    void TearDown() override { server.SetActive(false); }

    // Starts on a free port with a handler that records each request and then runs `action`.
    void start(THttpServerLimits limits = {})
    {
        // Port 0 lets the system pick a free port; ListeningPort then reports the real one.
        server.SetDefaultPort(0);
        server.SetClock(&clock);
        server.SetLimits(limits);
        // Runs on a handler thread; the fields are copied out before action runs, so whatever
        // action changes is not recorded.
        server.OnCommandGet = [this](TIdContext& context, TIdHTTPRequestInfo& request, TIdHTTPResponseInfo& response) {
            SeenRequest seen;
            seen.command = request.Command;
            seen.document = request.Document;
            seen.params = request.Params;
            seen.peerIP = context.Binding.PeerIP;
            if (request.PostStream) {
                seen.hasPostStream = true;
                seen.postPosition = request.PostStream->pos();
                seen.post = request.PostStream->readAll();
            }
            {
                // Handlers for different connections may record at once, so the list is only
                // touched under the lock.
                QMutexLocker lock(&seenMutex);
                seenRequests.append(seen);
            }
            if (action) {
                action(context, request, response);
            }
        };
        server.SetActive(true);
        port = server.ListeningPort();
        ASSERT_NE(port, 0);
    }

    HttpTestResponse get(const QByteArray& target, const QByteArray& extraHeaders = {})
    {
        // Each line in extraHeaders must end in its own CRLF; the final CRLF ends the head.
        return RawExchange(port, "GET " + target + " HTTP/1.1\r\nHost: localhost\r\n" + extraHeaders + "\r\n");
    }

    QList<SeenRequest> seen()
    {
        QMutexLocker lock(&seenMutex);
        return seenRequests;
    }

    SkippingClock clock;
    TIdHTTPServer server;
    TIdHTTPServer::CommandHandler action;
    quint16 port = 0;
    QMutex seenMutex;
    QList<SeenRequest> seenRequests;
};

QByteArray post(const QByteArray& target, const QByteArray& contentType, const QByteArray& body)
{
    // Content-Length is the body's size, so an empty body gives Content-Length: 0.
    return "POST " + target + " HTTP/1.1\r\nHost: localhost\r\nContent-Type: " + contentType
        + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

const QByteArray Multipart =
    "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.jpg\"\r\n"
    "Content-Type: image/jpeg\r\n\r\n\xFF\xD8\x00\x01\r\n--XyZ--\r\n";

struct DecodingCase {
    const char* name;
    QByteArray request;
    QString document;
    QStringList params;
    bool hasPostStream;
    QByteArray post;
};

// Also with bodies past the spool threshold, which reach the handler from a temporary file.
TEST_F(HttpServerTest, DecodesRequestsIntoDocumentParamsAndPostStream)
{
    // Each row gives the request bytes and the Document, Params and post stream the handler must
    // see. Percent bytes count as one character each unless the form names charset UTF-8. Form
    // pairs come before query pairs. Url-encoded forms become Params, while multipart and other
    // bodies arrive as a stream.
    const DecodingCase cases[] = {
        {"plus is blank, %2B is plus",
         "GET /?searchfor=a+b%2Bc HTTP/1.1\r\nHost: x\r\n\r\n",
         "/",
         {"searchfor=a b+c"},
         false,
         {}},
        {"form pairs before query pairs",
         post("/?newname=C", "application/x-www-form-urlencoded", "newname=A&title=B"),
         "/",
         {"newname=A", "title=B", "newname=C"},
         false,
         {}},
        {"multipart body kept whole, document decoded",
         post("/Test%20User?searchfor=Test+User", "multipart/form-data; boundary=XyZ", Multipart),
         "/Test User",
         {"searchfor=Test User"},
         true,
         Multipart},
        {"form post with charset UTF-8 decoded as UTF-8",
         post("/", "Application/X-WWW-Form-Urlencoded; charset=UTF-8", "name=K%C3%A4py"),
         "/",
         {QString::fromUtf8("name=K\xC3\xA4py")},
         false,
         {}},
        {"without charset one byte is one character",
         "GET /?searchfor=K%E4py+puu HTTP/1.0\r\n\r\n",
         "/",
         {QString::fromUtf8("searchfor=K\xC3\xA4py puu")},
         false,
         {}},
        {"UTF-8 parameter without charset gives two characters",
         "GET /?s=K%C3%A4py HTTP/1.0\r\n\r\n",
         "/",
         {QString::fromUtf8("s=K\xC3\x83\xC2\xA4py")},
         false,
         {}},
        {"path decoded as UTF-8",
         "GET /photos/K%C3%A4py.jpg HTTP/1.0\r\n\r\n",
         QString::fromUtf8("/photos/K\xC3\xA4py.jpg"),
         {},
         false,
         {}},
        {"absolute form loses scheme and host",
         "GET http://intranet:81/add?x=1 HTTP/1.1\r\nHost: intranet\r\n\r\n",
         "/add",
         {"x=1"},
         false,
         {}},
        {"last segment cut at #, plus kept, backslash as slash",
         "GET /a+b\\c%20d#frag HTTP/1.0\r\n\r\n",
         "/a+b/c d",
         {},
         false,
         {}},
        {"empty pieces kept, final & adds none",
         "GET /?a=1&&b=2& HTTP/1.0\r\n\r\n",
         "/",
         {"a=1", "", "b=2"},
         false,
         {}},
        {"%u unit above 255 without charset is ?",
         "GET /?q=%u20AC%u00e4 HTTP/1.0\r\n\r\n",
         "/",
         {QString::fromUtf8("q=?\xC3\xA4")},
         false,
         {}},
        {"%u unit in the form's charset",
         post("/", "application/x-www-form-urlencoded; charset=utf-8", "q=%u20AC"),
         "/",
         {QString::fromUtf8("q=\xE2\x82\xAC")},
         false,
         {}},
        {"empty form body: no stream, query pairs after an empty form text",
         post("/?a=1", "application/x-www-form-urlencoded", ""),
         "/",
         {"", "a=1"},
         false,
         {}},
        {"chunked body assembled",
         "POST /up HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\nTransfer-Encoding: Chunked\r\n\r\n"
         "3;ext=1\r\nabc\r\n2\r\nde\r\n0\r\nTrailer: t\r\n\r\n",
         "/up",
         {},
         true,
         "abcde"},
        {"star kept", "OPTIONS * HTTP/1.0\r\nX-HTTP-Method-Override: get\r\n\r\n", "*", {}, false, {}},
    };
    THttpServerLimits spooling;
    spooling.SpoolBodyAfterBytes = 4;
    // Once with the default limits and once with a threshold that spools every body over 4 bytes;
    // the server is stopped and started again for each.
    for (const THttpServerLimits& limits : {THttpServerLimits(), spooling}) {
        SCOPED_TRACE(limits.SpoolBodyAfterBytes);
        server.SetActive(false);
        start(limits);
        for (const DecodingCase& row : cases) {
            SCOPED_TRACE(row.name);
            // Cleared per row so seen() holds only this row's request.
            seenRequests.clear();
            const HttpTestResponse response = RawExchange(port, row.request);
            EXPECT_EQ(response.status, 200);
            ASSERT_EQ(seen().size(), 1);
            const SeenRequest request = seen().front();
            EXPECT_EQ(request.document, row.document);
            EXPECT_EQ(request.params, row.params);
            EXPECT_EQ(request.hasPostStream, row.hasPostStream);
            if (row.hasPostStream) {
                EXPECT_EQ(request.post, row.post);
                // The stream is handed over at position 0, whether spooled or not.
                EXPECT_EQ(request.postPosition, 0);
            }
        }
    }
}

TEST_F(HttpServerTest, ParamLookupIgnoresCaseAndTakesFirstOccurrence)
{
    QString newName;
    QString missing;
    QString encodedEquals;
    // Names match without regard to case and the first match wins. The form's newname=A comes
    // before the query's newname=C, and title= gives an empty value. a%3Db=c decodes to a=b=c,
    // which is split at its first '='.
    action = [&](TIdContext&, TIdHTTPRequestInfo& request, TIdHTTPResponseInfo&) {
        newName = request.Param(u"NewName");
        missing = request.Param(u"title");
        encodedEquals = request.Param(u"a");
    };
    start();
    RawExchange(port, post("/?newname=C&a%3Db=c", "application/x-www-form-urlencoded", "newname=A&title="));
    EXPECT_EQ(newName, "A");
    EXPECT_EQ(missing, "");
    EXPECT_EQ(encodedEquals, "b=c");
}

TEST_F(HttpServerTest, MethodOverrideAndCommand)
{
    start();
    // The override's method replaces the request line's and is upper-cased, as is a lower-case
    // method.
    RawExchange(port, "GET / HTTP/1.1\r\nHost: x\r\nX-HTTP-Method-Override: post\r\n\r\n");
    RawExchange(port, "head / HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_EQ(seen().size(), 2);
    EXPECT_EQ(seen()[0].command, "POST");
    EXPECT_EQ(seen()[1].command, "HEAD");
}

// The server's answer to each shared case; the reader's verdicts are checked in its own tests.
TEST_F(HttpServerTest, AnswersEachRequestCase)
{
    // row.answer is 0 for requests that get no answer at all; any other non-200 answer is
    // bodiless, and only 200 rows reach the handler, which taken counts.
    start(requestCaseLimits());
    qsizetype taken = 0;
    for (const RequestCase& row : requestCases()) {
        SCOPED_TRACE(row.name);
        const HttpTestResponse response = RawExchange(port, row.request);
        EXPECT_EQ(response.answered, row.answer != 0);
        EXPECT_EQ(response.status, row.answer);
        if (row.answer != 200 && response.answered) {
            EXPECT_EQ(response.header("Content-Length"), "0");
            EXPECT_EQ(response.body, "");
        }
        taken += row.answer == 200 ? 1 : 0;
    }
    EXPECT_EQ(seen().size(), taken);
}

TEST_F(HttpServerTest, SendsContinueBeforeReadingTheBody)
{
    start();
    HttpTestConnection connection(port);
    connection.send(
        "POST /x HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n"
        "Expect: 100-Continue\r\n\r\n");
    // The 100 Continue comes before any body byte has been sent.
    EXPECT_EQ(connection.readSome(GenerousMs), "HTTP/1.1 100 Continue\r\n\r\n");
    connection.send("hello");
    EXPECT_EQ(ParseHttpTestResponse(connection.readUntilClosed()).status, 200);
    ASSERT_EQ(seen().size(), 1);
    EXPECT_EQ(seen().front().post, "hello");
}

TEST_F(HttpServerTest, WritesStatusHeadersCookieAndBody)
{
    action = [](TIdContext&, TIdHTTPRequestInfo&, TIdHTTPResponseInfo& response) {
        // The text has 17 characters (6 + 4 + 7), each one Latin-1 byte, hence Content-Length 17.
        response.ContentText = "<html>K\u00E4py</html>";
    };
    start();
    const HttpTestResponse response = get("/");
    EXPECT_EQ(response.statusLine, "HTTP/1.1 200 OK");
    EXPECT_EQ(response.header("Connection"), "close");
    EXPECT_EQ(response.header("Content-Type"), "text/html; charset=ISO-8859-1");
    EXPECT_EQ(response.header("Content-Length"), "17");
    EXPECT_EQ(response.body, "<html>K\xE4py</html>");
    EXPECT_EQ(response.headerCount("Server"), 0);
    const QByteArray cookie = response.header("Set-Cookie");
    ASSERT_TRUE(cookie.startsWith("IDHTTPSESSIONID=")) << cookie.constData();
    // IDHTTPSESSIONID= is 16 characters, so the identifier runs from 16 to the first ';' and must
    // be 15 letters or digits followed by exactly "; Path=/".
    const QByteArray identifier = cookie.mid(16, cookie.indexOf(';') - 16);
    EXPECT_EQ(identifier.size(), 15);
    for (char c : identifier) {
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << c;
    }
    EXPECT_EQ(cookie.mid(cookie.indexOf(';')), "; Path=/");
}

TEST_F(HttpServerTest, ReferencesCharactersLatin1CannotHold)
{
    action = [](TIdContext&, TIdHTTPRequestInfo&, TIdHTTPResponseInfo& response) {
        response.ContentText = QString::fromUtf8("\xE2\x82\xAC \xC3\xA4 \xF0\x9F\x98\x80");
    };
    start();
    const HttpTestResponse response = get("/");
    // Content-Length counts encoded bytes, references included, not characters.
    EXPECT_EQ(response.body, "&#8364; \xE4 &#128512;");
    EXPECT_EQ(response.header("Content-Length").toInt(), response.body.size());
}

TEST_F(HttpServerTest, BodyBytesGoOutAsTheyAreInABufferOfTheServer)
{
    // A handler that fills a server buffer with bytes; the text is ignored then.
    action = [](TIdContext&, TIdHTTPRequestInfo& request, TIdHTTPResponseInfo& response) {
        response.ContentText = "ignored";
        // Once ContentBytes is set, it is sent instead of ContentText; the handler appends to the
        // buffer it got and moves it back.
        QByteArray body = response.ContentBuffer(100 * 1024);
        body += request.Document == u"/big" ? QByteArray(100 * 1024, 'x') : QByteArray("K\xE4py &#8364;");
        response.ContentBytes = std::move(body);
    };
    start();
    // Three rounds alternate a 100 KiB body and a 12-byte one. The small body must hold only its
    // own bytes after the big one, and the reference in it goes out unchanged, not encoded again.
    for (int round = 0; round < 3; ++round) {
        const HttpTestResponse big = get("/big");
        EXPECT_EQ(big.header("Content-Length").toInt(), 100 * 1024);
        EXPECT_EQ(big.body, QByteArray(100 * 1024, 'x'));
        const HttpTestResponse small = get("/");
        EXPECT_EQ(small.header("Content-Length"), "12");
        EXPECT_EQ(small.body, "K\xE4py &#8364;");
    }
}

TEST_F(HttpServerTest, EmptyPageHeadAndOtherMethods)
{
    action = [](TIdContext&, TIdHTTPRequestInfo& request, TIdHTTPResponseInfo& response) {
        if (request.Document == u"/page") {
            response.ContentText = "0123456789";
        }
    };
    start();

    const HttpTestResponse empty = get("/");
    EXPECT_EQ(empty.statusLine, "HTTP/1.1 200 OK");
    // An action that sets nothing still gives 200 with an empty body.
    EXPECT_EQ(empty.header("Content-Length"), "0");
    EXPECT_EQ(empty.body, "");

    const HttpTestResponse head = RawExchange(port, "HEAD /page HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(head.status, 200);
    // HEAD reports the page's 10-byte length but sends no body.
    EXPECT_EQ(head.header("Content-Length"), "10");
    EXPECT_EQ(head.body, "");

    const int handled = int(seen().size());
    // PUT, DELETE and OPTIONS get an empty 200 without calling the handler, as the unchanged seen
    // count shows.
    for (const QByteArray method : {"PUT", "DELETE", "OPTIONS"}) {
        SCOPED_TRACE(method.constData());
        const HttpTestResponse other = RawExchange(port, method + " /page HTTP/1.1\r\nHost: x\r\n\r\n");
        EXPECT_EQ(other.status, 200);
        EXPECT_EQ(other.header("Content-Length"), "0");
        EXPECT_EQ(other.body, "");
    }
    EXPECT_EQ(seen().size(), handled);
}

TEST_F(HttpServerTest, HandlerErrorsBecome500OrDropTheConnection)
{
    action = [](TIdContext&, TIdHTTPRequestInfo& request, TIdHTTPResponseInfo& response) {
        response.ContentText = "partial page";
        response.ContentType = "text/plain";
        if (request.Document == u"/raise") {
            throw std::runtime_error("Broken page");
        }
        if (request.Document == u"/socket") {
            throw EIdSocketError("Connection lost");
        }
    };
    start();
    const HttpTestResponse raised = get("/raise");
    // A std exception gives a 500 with its message as the body and the default Latin-1 HTML type,
    // replacing the partial page and the text/plain type the handler set.
    EXPECT_EQ(raised.statusLine, "HTTP/1.1 500 Internal Server Error");
    EXPECT_EQ(raised.header("Content-Type"), "text/html; charset=ISO-8859-1");
    EXPECT_EQ(raised.body, "Broken page");

    // EIdSocketError ends the connection with no answer; a request that throws nothing is served
    // with whatever the handler set.
    EXPECT_FALSE(get("/socket").answered);
    EXPECT_EQ(get("/fine").body, "partial page");
}

// Failures outside the handler call (memory running out while building the answer, a body
// that cannot be stored) cost the one request a 500; the server goes on serving.
TEST_F(HttpServerTest, FailuresOnAHandlerThreadEndOneRequestOnly)
{
    std::atomic<bool> failTake{false};
    server.OnTakeBuffer = [&](qsizetype) {
        // exchange clears the flag, so only one buffer request fails.
        if (failTake.exchange(false)) {
            throw std::bad_alloc();
        }
    };
    THttpServerLimits limits;
    limits.SpoolBodyAfterBytes = 4;
    start(limits);

    failTake = true;
    // The handler ran (seen becomes 1), but building the answer failed, giving a bodiless 500.
    const HttpTestResponse outOfMemory = get("/");
    EXPECT_EQ(outOfMemory.statusLine, "HTTP/1.1 500 Internal Server Error");
    EXPECT_EQ(outOfMemory.body, "");
    EXPECT_EQ(seen().size(), 1);

    const QByteArray savedTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", "/nonexistent/corvale-test");
    // A 14-byte body past the threshold of 4 cannot be spooled while TMPDIR is gone, so the answer
    // is 500 before the handler is reached and seen stays at 1.
    const HttpTestResponse unstored = RawExchange(port, post("/", "text/plain", "more than four"));
    qputenv("TMPDIR", savedTemp);
    EXPECT_EQ(unstored.status, 500);
    EXPECT_EQ(seen().size(), 1);

    // With the hook quiet and TMPDIR back, the same requests succeed and the spooled body reaches
    // the handler whole.
    EXPECT_EQ(get("/").status, 200);
    EXPECT_EQ(RawExchange(port, post("/", "text/plain", "more than four")).status, 200);
    ASSERT_EQ(seen().size(), 3);
    EXPECT_EQ(seen().back().post, "more than four");
}

// Descriptors of this process open on files in `folder`.
int filesOpenIn(const QString& folder)
{
    int count = 0;
    // Each entry in /proc/self/fd links to what its descriptor has open; the trailing '/' keeps a
    // sibling folder that shares the prefix from counting.
    for (const QFileInfo& link : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files)) {
        count += link.symLinkTarget().startsWith(folder + '/') ? 1 : 0;
    }
    return count;
}

// A body that went to a temporary file leaves nothing behind however its connection ends: the
// client leaving halfway, the idle time-out, the server stopping.
TEST_F(HttpServerTest, UnfinishedBodiesLeaveNoFileBehind)
{
    QTemporaryDir temporary;
    const QByteArray savedTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    THttpServerLimits limits;
    limits.SpoolBodyAfterBytes = 4;
    // Announces 1000 bytes and sends 100. That is past the threshold of 4, so the body is spooled,
    // but it never completes, so the handler is never called.
    const QByteArray halfBody = "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\n" + QByteArray(100, 'b');
    // Polls up to GenerousMs for the wanted count and returns the count seen last.
    const auto waitForFiles = [&](int count) {
        QElapsedTimer timer;
        timer.start();
        while (filesOpenIn(temporary.path()) != count && timer.elapsed() < GenerousMs) {
            QThread::msleep(5);
        }
        return filesOpenIn(temporary.path());
    };
    // Each ending starts the server afresh; leaving the block destroys the connection, which is
    // all the client-leaves case does.
    for (const char* ending : {"client leaves", "idle time-out", "server stops"}) {
        SCOPED_TRACE(ending);
        start(limits);
        {
            HttpTestConnection connection(port);
            connection.send(halfBody);
            EXPECT_EQ(waitForFiles(1), 1);
            if (ending == std::string("idle time-out")) {
                // Past the idle time-out the server closes the connection and its file.
                clock.advance(THttpServerLimits::DefaultIdleTimeoutMs + 1);
                EXPECT_TRUE(connection.closedByServer(GenerousMs));
                EXPECT_EQ(waitForFiles(0), 0);
            } else if (ending == std::string("server stops")) {
                server.SetActive(false);
                // Checked at once: the file must be closed by the time SetActive(false) returns.
                EXPECT_EQ(filesOpenIn(temporary.path()), 0);
            }
        }
        EXPECT_EQ(waitForFiles(0), 0);
        server.SetActive(false);
    }
    // No file remains in the folder either, open or not.
    EXPECT_EQ(QDir(temporary.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    qputenv("TMPDIR", savedTemp);
    EXPECT_EQ(seen().size(), 0);
}

TEST_F(HttpServerTest, PeerAddressIsPlainTextForBothFamilies)
{
    start();
    get("/");
    ASSERT_EQ(seen().size(), 1);
    // The IPv4 peer is the dotted address alone, with no port.
    EXPECT_EQ(seen()[0].peerIP, "127.0.0.1");

    QTcpSocket probe;
    // Connecting to the IPv6 loopback first tells whether this host has one; without it the rest
    // is skipped.
    probe.connectToHost(QHostAddress::LocalHostIPv6, port);
    if (!probe.waitForConnected(GenerousMs)) {
        GTEST_SKIP() << "no IPv6 loopback here";
    }
    probe.abort();
    RawExchange(port, "GET / HTTP/1.0\r\n\r\n", "::1");
    ASSERT_EQ(seen().size(), 2);
    // An IPv6 peer is "::1" as it stands, without brackets or port.
    EXPECT_EQ(seen()[1].peerIP, "::1");
}

// --- files ---

class HttpFileTest : public HttpServerTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        action = [this](TIdContext& context, TIdHTTPRequestInfo& request, TIdHTTPResponseInfo& response) {
            // Document starts with '/' and is already decoded, so /Smith%20John.jpg maps to the
            // file "Smith John.jpg" in folder.
            response.SmartServeFile(context, request, folder.filePath(request.Document.mid(1)));
        };
        start();
    }

    QString writeFile(const QString& name, const QByteArray& content, const QDateTime& modified)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Flushing before setting the time keeps buffered bytes from being written afterwards,
        // which would move the modification time again.
        file.flush();
        EXPECT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
        file.close();
        return path;
    }

    QTemporaryDir folder;
    // A fixed UTC time in whole seconds, so Last-Modified and If-Modified-Since compare exactly.
    const QDateTime fileTime = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), QTimeZone::utc());
};

TEST_F(HttpFileTest, ServesFileWithItsHeaders)
{
    writeFile("Smith John.jpg", "\xFF\xD8jpegbytes", fileTime);
    const HttpTestResponse response = get("/Smith%20John.jpg");
    EXPECT_EQ(response.statusLine, "HTTP/1.1 200 OK");
    // The type comes from the extension; 11 is the 2 leading bytes plus 9 for jpegbytes.
    EXPECT_EQ(response.header("Content-Type"), "image/jpeg");
    EXPECT_EQ(response.header("Content-Length"), "11");
    // The file goes out as an attachment under its name on disk.
    EXPECT_EQ(response.header("Content-Disposition"), "attachment; filename=\"Smith John.jpg\";");
    EXPECT_EQ(response.header("Last-Modified"), "Tue, 05 Mar 2024 14:07:09 GMT");
    EXPECT_EQ(response.header("Connection"), "close");
    EXPECT_EQ(response.body, "\xFF\xD8jpegbytes");

    // HEAD over HTTP/1.0 gets the same length and no body.
    const HttpTestResponse head = RawExchange(port, "HEAD /Smith%20John.jpg HTTP/1.0\r\n\r\n");
    EXPECT_EQ(head.header("Content-Length"), "11");
    EXPECT_EQ(head.body, "");
}

TEST_F(HttpFileTest, MissingFileIs404)
{
    const HttpTestResponse response = get("/none.gif");
    EXPECT_EQ(response.statusLine, "HTTP/1.1 404 Not Found");
    EXPECT_EQ(response.header("Content-Length"), "0");
    EXPECT_EQ(response.body, "");
}

TEST_F(HttpFileTest, IfModifiedSinceWithinTwoSecondsIs304)
{
    writeFile("logo.gif", "GIF89a", fileTime);
    const struct {
        int fileAfterHeaderSeconds;
        int status;
    } cases[] = {{1, 304}, {0, 304}, {-1, 304}, {3, 200}, {-3, 200}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.fileAfterHeaderSeconds);
        // The header is the file time minus fileAfterHeaderSeconds: with 1 the file is a second
        // newer than the header, with -3 three seconds older. Up to 2 seconds either way counts as
        // unchanged and gets a bodiless 304; 3 seconds either way sends the file.
        const QString since = FormatHttpDate(fileTime.addSecs(-row.fileAfterHeaderSeconds));
        const HttpTestResponse response = get("/logo.gif", "If-Modified-Since: " + since.toLatin1() + "\r\n");
        EXPECT_EQ(response.status, row.status);
        EXPECT_EQ(response.body, row.status == 200 ? QByteArray("GIF89a") : QByteArray());
    }
}

TEST_F(HttpFileTest, LargeFileArrivesWhole)
{
    // 3 MiB and 17 bytes filled with i * 7 + i / 1000, so a misplaced or repeated block changes
    // the comparison.
    QByteArray content(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < content.size(); ++i) {
        content[i] = char(i * 7 + i / 1000);
    }
    writeFile("setup.bin", content, fileTime);
    const HttpTestResponse response = get("/setup.bin");
    // An extension with no known type gets application/octet-stream.
    EXPECT_EQ(response.header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(response.header("Content-Length").toLongLong(), content.size());
    // Compared with == so that a failure prints sizes rather than megabytes.
    EXPECT_TRUE(response.body == content) << "body of " << response.body.size() << " bytes differs";
}

// --- sessions ---

QByteArray cookieOf(const HttpTestResponse& response)
{
    const QByteArray cookie = response.header("Set-Cookie");
    // The name=value part of Set-Cookie, without attributes such as Path.
    return cookie.left(cookie.indexOf(';'));
}

HttpTestResponse getFrom(const QString& source, quint16 port, const QByteArray& cookie)
{
    QTcpSocket socket;
    socket.bind(QHostAddress(source));
    socket.connectToHost(QHostAddress::LocalHost, port);
    socket.waitForConnected(GenerousMs);
    // The session cookie follows another one, so the server must pick it out of a list.
    socket.write("GET / HTTP/1.1\r\nHost: x\r\nCookie: other=1; " + cookie + "\r\n\r\n");
    QByteArray received;
    // Reads until the server closes or a read waits GenerousMs in vain.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(GenerousMs)) {
        received += socket.readAll();
    }
    return ParseHttpTestResponse(received + socket.readAll());
}

TEST_F(HttpServerTest, SessionCookieIsKeptPerAddressUntilTimeOut)
{
    start();
    const QByteArray cookie = cookieOf(get("/"));
    ASSERT_FALSE(cookie.isEmpty());

    clock.advance(THttpServerLimits::DefaultSessionTimeoutMs / 2);
    // Halfway through the session time-out the same address keeps its session and gets no cookie;
    // another address sending the same cookie gets a new one.
    EXPECT_EQ(getFrom("127.0.0.1", port, cookie).headerCount("Set-Cookie"), 0);
    EXPECT_EQ(getFrom("127.0.0.2", port, cookie).headerCount("Set-Cookie"), 1);

    // Past the time-out the old identifier is no longer honored and a different one is issued.
    clock.advance(THttpServerLimits::DefaultSessionTimeoutMs + 1);
    const QByteArray renewed = cookieOf(getFrom("127.0.0.1", port, cookie));
    EXPECT_FALSE(renewed.isEmpty());
    EXPECT_NE(renewed, cookie);

    // After PurgeStaleSessions(true) even the freshly renewed session is not recognized, so a new
    // cookie is sent.
    server.PurgeStaleSessions(true);
    EXPECT_EQ(getFrom("127.0.0.1", port, renewed).headerCount("Set-Cookie"), 1);
}

// --- threads and limits ---

TEST_F(HttpServerTest, HandlersRunConcurrentlyOnePerConnection)
{
    // Each handler waits for all four to be inside at once, so four "met" answers show four
    // handler threads ran together; one that times out answers "alone".
    constexpr int Handlers = 4;
    std::mutex mutex;
    std::condition_variable arrived;
    int inside = 0;
    action = [&](TIdContext&, TIdHTTPRequestInfo&, TIdHTTPResponseInfo& response) {
        std::unique_lock lock(mutex);
        ++inside;
        arrived.notify_all();
        // Only returns "met" when all handlers are inside at once.
        const bool met =
            arrived.wait_for(lock, std::chrono::milliseconds(GenerousMs), [&] { return inside >= Handlers; });
        response.ContentText = met ? "met" : "alone";
    };
    THttpServerLimits limits;
    limits.HandlerThreads = Handlers;
    start(limits);

    std::vector<std::unique_ptr<HttpTestConnection>> connections;
    for (int i = 0; i < Handlers; ++i) {
        connections.push_back(std::make_unique<HttpTestConnection>(port));
        connections.back()->send("GET / HTTP/1.0\r\n\r\n");
    }
    for (auto& connection : connections) {
        EXPECT_EQ(ParseHttpTestResponse(connection->readUntilClosed()).body, "met");
    }
}

TEST_F(HttpServerTest, RequestsBeyondThePoolWaitInsteadOfBeingRefused)
{
    Gate gate;
    std::atomic<int> inside{0};
    // The largest number of handlers seen inside at once.
    std::atomic<int> mostInside{0};
    action = [&](TIdContext&, TIdHTTPRequestInfo&, TIdHTTPResponseInfo& response) {
        const int now = ++inside;
        int most = mostInside.load();
        // compare_exchange_weak reloads most when it fails, so the loop ends once this count is
        // stored or a larger one already is.
        while (now > most && !mostInside.compare_exchange_weak(most, now)) {
        }
        gate.wait();
        --inside;
        response.ContentText = "done";
    };
    THttpServerLimits limits;
    limits.HandlerThreads = 2;
    start(limits);

    std::vector<std::unique_ptr<HttpTestConnection>> connections;
    for (int i = 0; i < 5; ++i) {
        connections.push_back(std::make_unique<HttpTestConnection>(port));
        connections.back()->send("GET / HTTP/1.0\r\n\r\n");
    }
    QElapsedTimer timer;
    timer.start();
    // Waits until both pool threads are busy, then 200 ms more, in which a third handler would
    // show up if the pool let one in.
    while (inside.load() < 2 && timer.elapsed() < GenerousMs) {
        QThread::msleep(5);
    }
    QThread::msleep(200);
    EXPECT_EQ(mostInside.load(), 2);
    gate.open();
    // The three waiting connections are served once the gate opens, never more than two at once
    // and none refused.
    for (auto& connection : connections) {
        EXPECT_EQ(ParseHttpTestResponse(connection->readUntilClosed()).body, "done");
    }
    EXPECT_EQ(mostInside.load(), 2);
}

TEST_F(HttpServerTest, IdleConnectionsDoNotBlockOthers)
{
    // A long listen queue only saves time here: this loopback takes connections in bursts.
    THttpServerLimits limits;
    limits.ListenBacklog = 128;
    start(limits);
    std::vector<std::unique_ptr<HttpTestConnection>> idle;
    // Half of the 100 connections send nothing and half send a request that never ends; neither
    // kind may hold up a complete request.
    for (int i = 0; i < 100; ++i) {
        idle.push_back(std::make_unique<HttpTestConnection>(port));
        ASSERT_TRUE(idle.back()->connected());
        if (i % 2) {
            idle.back()->send("GET /half");  // a request that never completes
        }
    }
    EXPECT_EQ(get("/").status, 200);
    for (auto& connection : idle) {
        // No idle connection was closed to make room.
        EXPECT_TRUE(connection->connected());
    }
}

TEST_F(HttpServerTest, IdleConnectionIsClosed)
{
    start();
    HttpTestConnection connection(port);
    // A request line with no end of head leaves the connection waiting.
    connection.send("GET / HTTP/1.1\r\n");
    EXPECT_EQ(get("/").status, 200);
    EXPECT_TRUE(connection.connected());

    // Past the idle time-out the waiting connection is closed without calling the handler; the one
    // seen request is the get.
    clock.advance(THttpServerLimits::DefaultIdleTimeoutMs + 1);
    EXPECT_TRUE(connection.closedByServer(GenerousMs));
    EXPECT_EQ(seen().size(), 1);
}

TEST_F(HttpServerTest, ConnectionsBeyondTheOpenLimitWait)
{
    THttpServerLimits limits;
    limits.MaxOpenConnections = 2;
    start(limits);
    auto first = std::make_unique<HttpTestConnection>(port);
    HttpTestConnection second(port);
    // The pause lets the server accept the first two before the third connects.
    QThread::msleep(100);
    HttpTestConnection third(port);
    third.send("GET / HTTP/1.0\r\n\r\n");
    // Nothing arrives within 300 ms while two connections are open; closing the first lets the
    // third be served.
    EXPECT_EQ(third.readSome(300), "");
    first.reset();
    EXPECT_EQ(ParseHttpTestResponse(third.readUntilClosed()).status, 200);
}

// A blocking loopback client of `port`; -1 when it cannot connect.
int connectedSocket(quint16 port)
{
    // SOCK_CLOEXEC keeps the descriptor from passing to programs started with exec.
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (descriptor >= 0 && ::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        return descriptor;
    }
    return -1;
}

// Whether any answer arrives on `descriptor` within `timeoutMs`.
bool answers(int descriptor, int timeoutMs)
{
    pollfd ready = {descriptor, POLLIN, 0};
    char byte = 0;
    // True only when a byte arrives; a close, which recv reports as 0, or a quiet timeout counts
    // as no answer.
    return ::poll(&ready, 1, timeoutMs) == 1 && ::recv(descriptor, &byte, 1, 0) == 1;
}

TEST_F(HttpServerTest, ManyClientsThroughASmallOpenLimitAreAllServed)
{
    THttpServerLimits limits;
    limits.MaxOpenConnections = 3;
    start(limits);
    constexpr int Clients = 8;
    // 8 clients make 40 connections each, one after another: 320 in all through a limit of 3 open
    // connections.
    constexpr int RequestsEach = 40;
    std::atomic<int> answered{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < Clients; ++i) {
        clients.emplace_back([&] {
            for (int r = 0; r < RequestsEach; ++r) {
                const int descriptor = connectedSocket(port);
                const char request[] = "GET / HTTP/1.0\r\n\r\n";
                ::send(descriptor, request, sizeof request - 1, MSG_NOSIGNAL);
                // MSG_NOSIGNAL on the send keeps a closed server end from raising SIGPIPE; each
                // client waits up to GenerousMs for the first byte of its answer.
                const bool answer = answers(descriptor, GenerousMs);
                ::close(descriptor);
                if (!answer) {
                    return;  // one lost client is enough to fail, and waiting for more takes long
                }
                ++answered;
            }
        });
    }
    for (std::thread& client : clients) {
        client.join();
    }
    EXPECT_EQ(answered.load(), Clients * RequestsEach);
}

// Out of descriptors, a client waits in the listen queue and is served once a connection
// closes, or once descriptors are to be had again. In a child process, which may lower its
// own descriptor limit.
TEST(HttpServerDescriptors, AcceptingWaitsOutALackOfDescriptors)
{
    enum class Relief { ConnectionCloses, LimitRises };
    // Two ways out of the shortage: either the first connection is served and closed, freeing the
    // server's descriptor, or the old limit is set back.
    for (const Relief relief : {Relief::ConnectionCloses, Relief::LimitRises}) {
        SCOPED_TRACE(relief == Relief::ConnectionCloses ? "a connection closes" : "the limit rises");
        // EXPECT_EXIT runs the block in a child process, so lowering the descriptor limit there
        // leaves the test process alone; the child passes by exiting with 0, and std::_Exit with
        // 1, 2 or 3 tells which step failed.
        EXPECT_EXIT(
            {
                TIdHTTPServer server;
                server.SetDefaultPort(0);
                server.SetActive(true);
                const int lowestFree = ::dup(0);
                ::close(lowestFree);
                rlimit limit = {};
                ::getrlimit(RLIMIT_NOFILE, &limit);
                const rlimit wide = limit;
                // Both clients' ends and the server's end of the first: the second waits.
                limit.rlim_cur = rlim_t(lowestFree + 3);
                ::setrlimit(RLIMIT_NOFILE, &limit);
                const int first = connectedSocket(server.ListeningPort());
                const int second = connectedSocket(server.ListeningPort());
                const char request[] = "GET / HTTP/1.0\r\n\r\n";
                ::send(second, request, sizeof request - 1, MSG_NOSIGNAL);
                if (first < 0 || second < 0 || answers(second, 300)) {
                    // RLIMIT_NOFILE bounds the numbers new descriptors may take, and dup(0) found
                    // the lowest free number, so lowestFree + 3 allows up to lowestFree + 2. Exit
                    // 1: setup failed, or the second client was answered within 300 ms with no
                    // descriptor left for it.
                    std::_Exit(1);
                }
                if (relief == Relief::ConnectionCloses) {
                    ::send(first, request, sizeof request - 1, MSG_NOSIGNAL);
                    // Answering and closing the first connection frees a descriptor, after which
                    // the second is accepted from the listen queue.
                    if (!answers(first, GenerousMs)) {
                        std::_Exit(2);
                    }
                } else {
                    ::setrlimit(RLIMIT_NOFILE, &wide);
                }
                std::_Exit(answers(second, GenerousMs) ? 0 : 3);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// --- life cycle ---

TEST_F(HttpServerTest, StartOnAPortInUseFails)
{
    start();
    TIdHTTPServer second;
    second.SetDefaultPort(port);
    // A second server on a port already in use throws EIdCouldNotBindSocket, stays inactive and
    // leaves the first serving.
    EXPECT_THROW(second.SetActive(true), EIdCouldNotBindSocket);
    EXPECT_FALSE(second.Active());
    EXPECT_EQ(get("/").status, 200);
}

// The calls that make the server's event set failing, as when descriptors run out:
// activation fails as on a port in use, names the call, and leaves nothing half started. In a
// child process, which may lower its own descriptor limit.
TEST(HttpServerActivation, SystemCallFailuresFailActivation)
{
    // With no spare descriptor epoll_create1 fails; with one, that call takes it and eventfd
    // fails. Either way activation must throw EIdCouldNotBindSocket naming the call.
    const struct {
        int spareDescriptors;
        const char* error;
    } cases[] = {
        {0, "Could not bind socket on port 0: epoll_create1: Too many open files"},
        {1, "Could not bind socket on port 0: eventfd: Too many open files"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.error);
        EXPECT_EXIT(
            {
                const int lowestFree = ::dup(0);
                ::close(lowestFree);
                rlimit limit = {};
                ::getrlimit(RLIMIT_NOFILE, &limit);
                limit.rlim_cur = rlim_t(lowestFree + row.spareDescriptors);
                ::setrlimit(RLIMIT_NOFILE, &limit);
                TIdHTTPServer server;
                server.SetDefaultPort(0);
                try {
                    server.SetActive(true);
                } catch (const EIdCouldNotBindSocket& error) {
                    // The message goes to stderr, which EXPECT_EXIT matches against row.error.
                    fprintf(stderr, "%s\n", error.what());
                    // Exit 2 if the server claims to be active after failing; exit 1 below if
                    // activation did not throw.
                    std::_Exit(server.Active() ? 2 : 0);
                }
                std::_Exit(1);
            },
            ::testing::ExitedWithCode(0), row.error);
    }
}

TEST_F(HttpServerTest, StopClosesConnectionsAndWaitsForHandlers)
{
    Gate gate;
    std::atomic<bool> handlerReturned{false};
    action = [&](TIdContext&, TIdHTTPRequestInfo&, TIdHTTPResponseInfo&) {
        // The handler blocks at the gate, so the stop below meets a handler still running.
        gate.wait();
        handlerReturned = true;
    };
    start();
    HttpTestConnection idle(port);
    HttpTestConnection busy(port);
    busy.send("GET / HTTP/1.0\r\n\r\n");
    QElapsedTimer timer;
    timer.start();
    // Polls until the handler has recorded the busy request, so the stop begins with it inside.
    while (seen().isEmpty() && timer.elapsed() < GenerousMs) {
        QThread::msleep(5);
    }
    ASSERT_EQ(seen().size(), 1);

    std::atomic<bool> returnedAfterHandler{false};
    // SetActive(false) runs on its own thread because it must not return before the handler does;
    // returnedAfterHandler records whether the handler had returned by then.
    std::thread stopper([&] {
        server.SetActive(false);
        returnedAfterHandler = handlerReturned.load();
    });
    // Both connections must close while the handler still waits, before the gate opens.
    EXPECT_TRUE(idle.closedByServer(GenerousMs));
    EXPECT_TRUE(busy.closedByServer(GenerousMs));
    gate.open();
    stopper.join();
    EXPECT_TRUE(returnedAfterHandler.load());
    EXPECT_FALSE(server.Active());
    // A stopped server reports port 0.
    EXPECT_EQ(server.ListeningPort(), 0);

    // It starts again after a stop.
    action = nullptr;
    // action was cleared while stopped; the port is read again because port 0 may give a different
    // one.
    server.SetActive(true);
    port = server.ListeningPort();
    EXPECT_EQ(get("/").status, 200);
}

}  // namespace
