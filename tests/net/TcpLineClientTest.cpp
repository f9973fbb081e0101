/*
 * Tests TIdTCPClient's line and stream reads against a scripted peer on the loopback interface.
 * LoopbackPeer runs a QTcpServer on its own thread, hands the one accepted socket to a script and
 * keeps what it read. The fixture points the client at the peer's port. ReleasedClock lets a read
 * time out only once the peer has delivered its bytes and released it. The cases cover 7-bit line
 * encoding, bytes carried from ReadLn into ReadStream, piecewise stream writes, the exact error
 * texts, and Connected and Connect against closed or unreachable peers.
 */
#include "net/TcpLineClient.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <thread>
#include <vector>

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <atomic>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QThread>

#include "util/FileStream.h"
#include "util/TickClock.h"

namespace {

constexpr int PeerWaitMs = 10000;  // generous: the peer only ever waits for the client
// Short, because several tests expect the read to time out.
constexpr int ShortReadTimeoutMs = 400;

// Time stands still until the test releases it; from then on every look finds that a long
// while has passed. Released once the peer's bytes have arrived, it lets a read time out only
// after it has taken everything the peer sent, however slow the machine.
class ReleasedClock : public TickClock {
public:
    // Every look after release adds 1000000 ms, so any timeout the client measures has passed.
    // Before release the value never moves, so no timeout measured with it can expire.
    quint32 TickCount() override { return released_ ? (now_ += 1000000) : now_.load(); }
    // Does not wait, so sleeping on this clock costs no real time.
    void Sleep(quint32) override {}
    void Release() { released_ = true; }

private:
    std::atomic<bool> released_{false};
    std::atomic<quint32> now_{0};
};

// One loopback connection on its own thread, driven by a script that gets the accepted socket.
class LoopbackPeer {
public:
    using Script = std::function<void(QTcpSocket&)>;

    explicit LoopbackPeer(Script script, const QHostAddress& address = QHostAddress::LocalHost)
    {
        std::promise<int> portPromise;
        std::future<int> portFuture = portPromise.get_future();
        // The thread sets the port, or 0 when listen fails, before it waits for a client.
        // portPromise is a constructor local and is touched only before get() below can return.
        thread_ = std::thread([this, script = std::move(script), address, &portPromise] {
            QTcpServer server;
            if (!server.listen(address, 0)) {
                portPromise.set_value(0);
                return;
            }
            portPromise.set_value(server.serverPort());
            // With no client within PeerWaitMs the thread ends and the script never runs.
            if (!server.waitForNewConnection(PeerWaitMs)) {
                return;
            }
            std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            script(*socket);
            // received_ is filled only after the script ends, which is why Received() joins first.
            received_ = receivedSoFar_;
        });
        port_ = static_cast<quint16>(portFuture.get());
    }

    ~LoopbackPeer() { Join(); }

    void Join()
    {
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    quint16 Port() const { return port_; }

    // What the peer read, once it has finished.
    QByteArray Received()
    {
        Join();
        return received_;
    }

    // Script helpers, called on the peer's thread.
    static void Send(QTcpSocket& socket, const QByteArray& bytes)
    {
        socket.write(bytes);
        // Loops until the write buffer is empty or a wait fails, so the bytes have left this
        // process before the script goes on.
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(PeerWaitMs)) {
        }
    }
    // Until the client's end has acknowledged every byte sent, so they wait in its buffer.
    static void WaitUntilDelivered(QTcpSocket& socket)
    {
        QElapsedTimer timer;
        timer.start();
        int unacknowledged = 0;
        // SIOCOUTQ reports the bytes sent but not yet acknowledged. The loop polls each
        // millisecond until that is 0, the ioctl fails or PeerWaitMs passes.
        while (::ioctl(int(socket.socketDescriptor()), SIOCOUTQ, &unacknowledged) == 0 && unacknowledged > 0
               && timer.elapsed() < PeerWaitMs) {
            QThread::msleep(1);
        }
    }
    void ReadUntil(QTcpSocket& socket, const QByteArray& ending)
    {
        // Only the end of the data is checked, so bytes that follow the ending in the same read
        // keep the loop waiting.
        while (!receivedSoFar_.endsWith(ending) && socket.waitForReadyRead(PeerWaitMs)) {
            receivedSoFar_ += socket.readAll();
        }
    }
    static void WaitForClientToLeave(QTcpSocket& socket)
    {
        // Reads and discards until the client disconnects, so the peer's end stays open while the
        // test works.
        while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(PeerWaitMs)) {
            socket.readAll();
        }
    }

private:
    std::thread thread_;
    quint16 port_ = 0;
    QByteArray receivedSoFar_;
    QByteArray received_;
};

class TcpLineClientTest : public ::testing::Test {
protected:
    void ConnectTo(const LoopbackPeer& peer)
    {
        // In a void helper ASSERT_NE only returns from the helper; the test body still runs with
        // an unconnected client.
        ASSERT_NE(peer.Port(), 0);
        client.SetHost("127.0.0.1");
        client.SetPort(peer.Port());
        client.Connect();
    }

    static std::string ErrorOf(const std::function<void()>& operation)
    {
        // Only TcpClientError is caught; any other exception escapes the test.
        try {
            operation();
        } catch (const TcpClientError& e) {
            return e.what();
        }
        return "no error";
    }

    static QByteArray ReadFile(const QString& path)
    {
        QFile file(path);
        // "<missing>" can never equal an expected empty file, so an absent file fails the check.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    TIdTCPClient client;
    QTemporaryDir dir;
};

TEST_F(TcpLineClientTest, LinesAreSevenBitAndEndAtALineFeed)
{
    LoopbackPeer* self = nullptr;
    // The script needs the peer itself, so self is filled in after construction. The script runs
    // only once a client connects, and that happens in ConnectTo after self is set.
    LoopbackPeer peer([&](QTcpSocket& socket) {
        self->ReadUntil(socket, "\r\n");
        // Lines end at '\n' and one '\r' before it is dropped, so "last\r\r\n" keeps a '\r'. Each
        // of the two non-ASCII bytes at the end becomes its own '?'.
        LoopbackPeer::Send(socket, "YES\n57\r\nlast\r\r\n\r\ncaf\xc3\xa9\n");
        LoopbackPeer::WaitForClientToLeave(socket);
    });
    self = &peer;
    ConnectTo(peer);
    // On the way out, each non-ASCII character becomes one '?', the emoji included, as the final
    // check on peer.Received() shows.
    client.WriteLn(QString::fromUtf8("Gr\u00fc\u00dfe \U0001F600!"));
    const QStringList expected = {"YES", "57", "last\r", "", "caf??"};
    QStringList lines;
    for (int i = 0; i < expected.size(); ++i) {
        lines << client.ReadLn();
    }
    EXPECT_EQ(lines, expected);
    client.Disconnect();
    EXPECT_EQ(peer.Received(), QByteArray("Gr??e ?!\r\n"));
}

TEST_F(TcpLineClientTest, BytesThatArriveWithALineAreKeptForTheStream)
{
    LoopbackPeer peer([](QTcpSocket& socket) {
        // "abcd" arrives with the lines, so ReadStream must take it from the client's buffer
        // before reading "efgh" from the socket.
        LoopbackPeer::Send(socket, "YES\r\n8\r\nabcd");
        socket.waitForReadyRead(300);  // a pause, so the rest arrives separately
        LoopbackPeer::Send(socket, "efgh");
        LoopbackPeer::WaitForClientToLeave(socket);
    });
    ConnectTo(peer);
    EXPECT_EQ(client.ReadLn(), "YES");
    EXPECT_EQ(client.ReadLn(), "8");
    const QString path = dir.filePath("block.bin");
    {
        TZAF_filestream stream(path, FileModeCreate | FileModeOpenReadWrite, 0, 8);
        client.ReadStream(stream, 8);
    }
    EXPECT_EQ(ReadFile(path), QByteArray("abcdefgh"));
    client.Disconnect();
}

TEST_F(TcpLineClientTest, StreamIsSizedFirstAndWrittenInPiecesOfAtMost32768Bytes)
{
    QByteArray block(100000, Qt::Uninitialized);
    for (int i = 0; i < block.size(); ++i) {
        // A changing byte pattern, so a misplaced or repeated piece would not match the file.
        block[i] = static_cast<char>(i * 7);
    }
    LoopbackPeer peer([&](QTcpSocket& socket) {
        LoopbackPeer::Send(socket, "1\n" + block);
        LoopbackPeer::WaitForClientToLeave(socket);
    });
    ConnectTo(peer);
    EXPECT_EQ(client.ReadLn(), "1");
    const QString path = dir.filePath("pieces.bin");
    std::vector<qint64> positions;
    qint64 sizeAtFirstPiece = -1;
    {
        TZAF_filestream stream(path, FileModeCreate | FileModeOpenReadWrite, 0, block.size());
        // The first progress call records the stream size, showing the file was sized to the whole
        // block before any piece was written.
        stream.SetOnProgress([&](const QString&, qint64 pos, qint64, const QString&) {
            if (positions.empty()) {
                sizeAtFirstPiece = stream.Size();
            }
            positions.push_back(pos);
        });
        client.ReadStream(stream, block.size());
    }
    EXPECT_EQ(sizeAtFirstPiece, block.size());
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.back(), block.size());
    qint64 previous = 0;
    // Positions must grow, no step may exceed StreamPieceSize, and the last must equal the block
    // size.
    for (const qint64 pos : positions) {
        EXPECT_GT(pos, previous);
        EXPECT_LE(pos - previous, TIdTCPClient::StreamPieceSize);
        previous = pos;
    }
    EXPECT_EQ(ReadFile(path), block);
    client.Disconnect();
}

TEST_F(TcpLineClientTest, ZeroByteStreamReadsNothing)
{
    // The peer stays silent: a read would wait and time out.
    LoopbackPeer peer([](QTcpSocket& socket) { LoopbackPeer::WaitForClientToLeave(socket); });
    ConnectTo(peer);
    client.SetReadTimeout(ShortReadTimeoutMs);
    const QString path = dir.filePath("empty.bin");
    {
        TZAF_filestream stream(path, FileModeCreate | FileModeOpenReadWrite, 0, 0);
        client.ReadStream(stream, 0);
    }
    // The file exists and is empty, as ReadFile would otherwise return "<missing>".
    EXPECT_EQ(ReadFile(path), QByteArray());
    client.Disconnect();
}

TEST_F(TcpLineClientTest, FailuresRaiseAndTheStreamKeepsWhatArrived)
{
    struct Row {
        const char* name;
        QByteArray sent;
        bool closeAfterwards;
        bool readStream;
        std::string error;
        QByteArray fileContents;
    };
    // Closing gives "Connection Closed Gracefully." and silence gives "Read timed out.". Bytes of
    // a block already read stay in the file, while an unfinished line leaves nothing. A line past
    // MaxLineLength fails before any timeout.
    const std::vector<Row> rows = {
        {"short block, then close", "abcd", true, true, "Connection Closed Gracefully.", "abcd"},
        {"nothing, then close", "", true, true, "Connection Closed Gracefully.", ""},
        {"silent during a block", "ab", false, true, "Read timed out.", "ab"},
        {"unfinished line, then close", "YE", true, false, "Connection Closed Gracefully.", ""},
        {"silent during a line", "YE", false, false, "Read timed out.", ""},
        {"line without end", QByteArray(TIdTCPClient::MaxLineLength + 100, 'x'), false, false,
         "Max line length exceeded.", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new clock for each row, since release cannot be undone.
        ReleasedClock clock;
        LoopbackPeer peer([&](QTcpSocket& socket) {
            LoopbackPeer::Send(socket, row.sent);
            if (row.closeAfterwards) {
                socket.disconnectFromHost();
            } else {
                // The clock is released only after the client's end holds every byte, so "ab"
                // reaches the file before the read can time out, however slow the machine.
                LoopbackPeer::WaitUntilDelivered(socket);
                clock.Release();
                LoopbackPeer::WaitForClientToLeave(socket);
            }
        });
        ConnectTo(peer);
        client.SetClock(clock);
        client.SetReadTimeout(ShortReadTimeoutMs);
        const QString path = dir.filePath("partial.bin");
        {
            TZAF_filestream stream(path, FileModeCreate | FileModeOpenReadWrite, 0, 10);
            EXPECT_EQ(ErrorOf([&] {
                          if (row.readStream) {
                              client.ReadStream(stream, 10);
                          } else {
                              client.ReadLn();
                          }
                      }),
                      row.error);
        }
        // Read after the inner block has closed the stream.
        EXPECT_EQ(ReadFile(path), row.fileContents);
        client.Disconnect();
    }
}

TEST_F(TcpLineClientTest, ConnectedNoticesAPeerThatClosedOnceNothingIsLeftUnread)
{
    LoopbackPeer peer([](QTcpSocket& socket) {
        LoopbackPeer::Send(socket, "bye\r\n");
        socket.disconnectFromHost();
    });
    EXPECT_FALSE(client.Connected());
    ConnectTo(peer);
    // Joining guarantees the peer has sent "bye" and closed before Connected is asked.
    peer.Join();
    EXPECT_TRUE(client.Connected());  // "bye" is still unread
    EXPECT_EQ(client.ReadLn(), "bye");
    // With "bye" read and the peer gone, Connected turns false.
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(ErrorOf([&] { client.WriteLn("more"); }), "Not Connected.");
    client.Disconnect();
    client.Disconnect();  // nothing open: does nothing
    EXPECT_FALSE(client.Connected());
}

TEST_F(TcpLineClientTest, ConnectFailuresRaise)
{
    // A port bound but not listening refuses, and nobody else can take it meanwhile.
    const int bound = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(bound, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(bound, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // getsockname reads back the port the kernel chose when binding to port 0.
    ASSERT_EQ(::getsockname(bound, reinterpret_cast<sockaddr*>(&address), &length), 0);
    client.SetHost("127.0.0.1");
    client.SetPort(ntohs(address.sin_port));
    EXPECT_EQ(ErrorOf([&] { client.Connect(); }), "Connection refused.");
    EXPECT_FALSE(client.Connected());
    ::close(bound);

    // An IPv6 listener is never reached: names resolve to IPv4 only.
    LoopbackPeer ipv6Peer([](QTcpSocket&) {}, QHostAddress::LocalHostIPv6);
    // Port 0 means listening on ::1 failed on this machine.
    if (ipv6Peer.Port() == 0) {
        GTEST_SKIP() << "no IPv6 loopback here";
    }
    client.SetHost("::1");
    client.SetPort(ipv6Peer.Port());
    EXPECT_EQ(ErrorOf([&] { client.Connect(); }), "Host not found.");
    EXPECT_FALSE(client.Connected());
    // Let the peer stop waiting for a connection that never comes.
    QTcpSocket releaser;
    releaser.connectToHost(QHostAddress::LocalHostIPv6, ipv6Peer.Port());
    releaser.waitForConnected(PeerWaitMs);
}

}  // namespace
