/*
 * Checks that HttpRequestReader gives the same request however its bytes are split across read
 * calls. readInPieces drives one reader the way a connection would. Each slice goes to read, a
 * SendContinue verdict is answered with resume as though the interim 100 had gone out, and feeding
 * stops at the first verdict other than NeedMore. takeRequest then hands over the request and its
 * body, which is held in memory or spooled to a temporary file past SpoolBodyAfterBytes. The tests
 * compare whole and split reads, spooling failures, request-line splitting, the 100-continue
 * moment, the shared request cases and the default header-line limit.
 */
#include "net/HttpRequestReader.h"

#include <gtest/gtest.h>

#include "RequestCases.h"

namespace {

struct ReadResult {
    // Starts at NeedMore, which is also what an empty input reports, since the feeding loop then
    // never runs.
    HttpReadStatus status = HttpReadStatus::NeedMore;
    HttpRawRequest request;
    QByteArray body;       // read back from the request's body
    bool spooled = false;  // the body went to a temporary file
};

// Feeds `bytes` in pieces of `pieceSize`; an interim 100 answer is taken as sent.
ReadResult readInPieces(const QByteArray& bytes, qsizetype pieceSize, const THttpServerLimits& limits = {})
{
    HttpRequestReader reader(limits);
    ReadResult result;
    // Slices of pieceSize with a shorter last one: 11 bytes in pieces of 4 arrive as 4, 4 and 3.
    for (qsizetype at = 0; at < bytes.size(); at += pieceSize) {
        result.status = reader.read(QByteArrayView(bytes).sliced(at, qMin(pieceSize, bytes.size() - at)));
        // A new slice is fed only once resume has moved the reader past its SendContinue stop.
        while (result.status == HttpReadStatus::SendContinue) {
            result.status = reader.resume();
        }
        // Complete or any failure ends the feed; later bytes never reach the reader.
        if (result.status != HttpReadStatus::NeedMore) {
            break;
        }
    }
    result.request = reader.takeRequest();
    result.spooled = result.request.body.isSpooled();
    // Reads the body back from its temporary file when spooled, so comparisons need not care where
    // it lay.
    result.body = result.request.body.toByteArray();
    return result;
}

// A plain GET, a fixed-length body with bare LF line ends, a chunked body with a chunk extension
// and a trailer, and a fixed-length body behind Expect: 100-continue; the bodies are 0, 11, 11 and
// 3 bytes.
const QByteArray Requests[] = {
    "GET /a?b=c HTTP/1.1\r\nHost: x\r\nCookie: k=v\r\n\r\n",
    "POST /up HTTP/1.1\nHost: x\nContent-Length: 11\n\nhello world",
    "POST /up HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
    "5;name=v\r\nhello\r\n6\r\n world\r\n0\r\nX-Trailer: 1\r\n\r\n",
    "POST /up HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 3\r\n\r\nabc",
};

// Also with bodies past the spool threshold, which then arrive in a temporary file.
TEST(HttpRequestReader, SameRequestWhateverThePieces)
{
    THttpServerLimits spooling;
    // Spooling takes only bodies longer than the threshold, so 4 spools the two 11-byte bodies but
    // not the 3-byte one.
    spooling.SpoolBodyAfterBytes = 4;
    for (const QByteArray& bytes : Requests) {
        SCOPED_TRACE(bytes.constData());
        // The reference read: one piece, default limits, under which none of these bodies may
        // spool.
        const ReadResult whole = readInPieces(bytes, bytes.size());
        ASSERT_EQ(whole.status, HttpReadStatus::Complete);
        EXPECT_FALSE(whole.spooled);
        for (const THttpServerLimits& limits : {THttpServerLimits(), spooling}) {
            for (qsizetype pieceSize = 1; pieceSize < bytes.size(); ++pieceSize) {
                const ReadResult pieces = readInPieces(bytes, pieceSize, limits);
                ASSERT_EQ(pieces.status, HttpReadStatus::Complete) << "pieces of " << pieceSize;
                EXPECT_EQ(pieces.request.method, whole.request.method);
                EXPECT_EQ(pieces.request.target, whole.request.target);
                EXPECT_EQ(pieces.request.version, whole.request.version);
                EXPECT_EQ(pieces.request.headerLines, whole.request.headerLines);
                EXPECT_EQ(pieces.body, whole.body);
                // Spooling depends on body length, never on the split: 11 > 4 spools, 3 does not.
                EXPECT_EQ(pieces.spooled, whole.body.size() > limits.SpoolBodyAfterBytes);
            }
        }
    }
}

TEST(HttpRequestReader, BodyThatCannotBeSpooledIsAServerError)
{
    const QByteArray savedTemp = qgetenv("TMPDIR");
    // TMPDIR points at a folder that does not exist, so no temporary file can be made; it is put
    // back before any expectation runs.
    qputenv("TMPDIR", "/nonexistent/corvale-test");
    THttpServerLimits limits;
    limits.SpoolBodyAfterBytes = 4;
    const QByteArray fixed = "POST / HTTP/1.0\r\nContent-Length: 8\r\n\r\n12345678";
    const QByteArray chunked = "POST / HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n8\r\n12345678\r\n0\r\n\r\n";
    // An 8-byte body past the threshold of 4 cannot be stored, whole or chunked in pieces of 3,
    // and gives ServerError; a 4-byte body is not past it and completes in memory.
    const HttpReadStatus fixedStatus = readInPieces(fixed, fixed.size(), limits).status;
    const HttpReadStatus chunkedStatus = readInPieces(chunked, 3, limits).status;
    const HttpReadStatus smallStatus =
        readInPieces("POST / HTTP/1.0\r\nContent-Length: 4\r\n\r\n1234", 100, limits).status;
    qputenv("TMPDIR", savedTemp);
    EXPECT_EQ(fixedStatus, HttpReadStatus::ServerError);
    EXPECT_EQ(chunkedStatus, HttpReadStatus::ServerError);
    EXPECT_EQ(smallStatus, HttpReadStatus::Complete);
}

TEST(HttpRequestReader, SplitsTheRequestLineAtItsBlanks)
{
    // The method is kept as sent, lower case included, the version is the last word, and
    // everything between, blank and all, is the target.
    const ReadResult result = readInPieces("get /a b HTTP/1.0\r\n\r\n", 100);
    ASSERT_EQ(result.status, HttpReadStatus::Complete);
    EXPECT_EQ(result.request.method, "get");
    EXPECT_EQ(result.request.target, "/a b");
    EXPECT_EQ(result.request.version, "HTTP/1.0");
    EXPECT_FALSE(result.request.hasBody);

    // The chunks are joined without their sizes, extension or trailer.
    const ReadResult chunked = readInPieces(Requests[2], 7);
    EXPECT_EQ(chunked.body, "hello world");
    EXPECT_TRUE(chunked.request.hasBody);
}

TEST(HttpRequestReader, AsksForContinueOnlyBeforeTheBodyArrives)
{
    HttpRequestReader reader{THttpServerLimits()};
    // Headers that end with no body bytes behind them ask for the interim 100; resume then waits
    // for the 2 body bytes still owed.
    EXPECT_EQ(reader.read("POST / HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n"),
              HttpReadStatus::SendContinue);
    EXPECT_EQ(reader.resume(), HttpReadStatus::NeedMore);
    EXPECT_EQ(reader.read("ok"), HttpReadStatus::Complete);

    HttpRequestReader eager{THttpServerLimits()};
    // With the body in the same read as the headers there is nothing to wait for, so no
    // SendContinue.
    EXPECT_EQ(eager.read("POST / HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\nok"),
              HttpReadStatus::Complete);
}

// Each shared case whole and in pieces of every size, as the good requests above.
TEST(HttpRequestReader, SameVerdictOnEachRequestCaseWhateverThePieces)
{
    const THttpServerLimits limits = requestCaseLimits();
    for (const RequestCase& row : requestCases()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(readInPieces(row.request, row.request.size(), limits).status, row.status);
        // A wholeOnly row is checked in one piece only.
        if (row.wholeOnly) {
            continue;
        }
        for (qsizetype pieceSize = 1; pieceSize < row.request.size(); ++pieceSize) {
            ASSERT_EQ(readInPieces(row.request, pieceSize, limits).status, row.status) << "pieces of " << pieceSize;
        }
    }
}

// Peers may send up to 1025 header lines; the 1026th closes the connection.
TEST(HttpRequestReader, DefaultLimitsTakeUpTo1025HeaderLines)
{
    const QByteArray most = requestWithHeaderLines(1025);
    const QByteArray tooMany = requestWithHeaderLines(1026);
    EXPECT_EQ(readInPieces(most, most.size()).status, HttpReadStatus::Complete);
    // One header line over the default limit drops the connection instead of answering.
    EXPECT_EQ(readInPieces(tooMany, tooMany.size()).status, HttpReadStatus::Drop);
}

}  // namespace
