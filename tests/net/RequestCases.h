#pragma once
// Requests the server refuses and the ones beside them that it takes, each with what the reader
// makes of it and what the server answers on the wire. The reader's tests and the server's
// tests read the same rows, so a case is written once and checked at both levels.

#include <QByteArray>
#include <QList>

#include "net/HttpLimits.h"
#include "net/HttpRequestReader.h"

struct RequestCase {
    const char* name;
    QByteArray request;
    HttpReadStatus status;  // the reader's verdict
    int answer;             // the server's status code; 0: closed without an answer
    // Bytes after the head count only when they arrive with it, so the verdict depends on
    // where the pieces break and the row is read whole only.
    bool wholeOnly = false;
};

// Small enough that each limit is reached by a short request.
inline THttpServerLimits requestCaseLimits()
{
    THttpServerLimits limits;
    limits.MaxBodyBytes = 10;
    limits.MaxLineBytes = 64;
    limits.MaxHeadBytes = 200;
    limits.MaxHeaderLines = 4;
    return limits;
}

// A head with `count` header lines, "Host" first.
inline QByteArray requestWithHeaderLines(int count)
{
    QByteArray request = "GET / HTTP/1.1\r\nHost: x\r\n";
    for (int i = 1; i < count; ++i) {
        request += "X-Line-" + QByteArray::number(i) + ": v\r\n";
    }
    return request + "\r\n";
}

inline QList<RequestCase> requestCases()
{
    using S = HttpReadStatus;
    const QByteArray chunked = "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
    const QByteArray line62 = QByteArray(59, 'h') + "\r\n";
    return {
        // Malformed.
        {"request line without a blank", "GARBAGE\r\nHost: x\r\n\r\n", S::Drop, 0},
        {"header lines over the count", requestWithHeaderLines(5), S::Drop, 0},
        {"trailer lines over the count", chunked + "0\r\nA: 1\r\nB: 2\r\nC: 3\r\nD: 4\r\nE: 5\r\n", S::Drop, 0},
        {"HTTP/1.1 without Host", "GET / HTTP/1.1\r\n\r\n", S::BadRequest, 400},
        {"unknown transfer coding", "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip\r\n\r\nabc", S::BadRequest,
         400},
        {"bad chunk size", chunked + "zz\r\n", S::BadRequest, 400},
        {"chunk data without its line end", chunked + "1\r\nab\r\n", S::BadRequest, 400},
        {"bad Content-Length", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 1x\r\n\r\n", S::BadRequest, 400},
        {"two different lengths", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n",
         S::BadRequest, 400},
        {"body without length", "POST / HTTP/1.1\r\nHost: x\r\n\r\nnewname=A", S::LengthRequired, 411, true},
        {"Expect other than 100-continue", "POST / HTTP/1.1\r\nHost: x\r\nExpect: 200-ok\r\nContent-Length: 1\r\n\r\n",
         S::ExpectationFailed, 417},
        {"Authorization other than Basic", "GET / HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer abc\r\n\r\n", S::Drop,
         0},
        // Over a limit, answered before the rest arrives.
        {"length over the limit, body not sent", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 11\r\n\r\nbbbb",
         S::PayloadTooLarge, 413},
        {"chunks over the limit", chunked + "8\r\n12345678\r\n8\r\n12345678\r\n0\r\n\r\n", S::PayloadTooLarge, 413},
        {"request line over the limit", "GET /" + QByteArray(80, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", S::BadRequest,
         400},
        {"line without end over the limit", "GET /" + QByteArray(80, 'a'), S::BadRequest, 400},
        {"header line over the limit", "GET / HTTP/1.1\r\nHost: x\r\nX-Long: " + QByteArray(70, 'h') + "\r\n\r\n",
         S::BadRequest, 400},
        {"head over its limit, each line within",
         "GET / HTTP/1.1\r\nHost: x\r\nA: " + line62 + "B: " + line62 + "C: " + line62 + "\r\n", S::BadRequest, 400},
        {"head over its limit in an unfinished line",
         "GET / HTTP/1.1\r\nHost: x\r\nA: " + line62 + "B: " + line62 + "C: " + QByteArray(59, 'h'), S::BadRequest,
         400},
        // Beside the failures, and taken.
        {"header lines at the count", requestWithHeaderLines(4), S::Complete, 200},
        {"HTTP/1.0 without Host", "GET / HTTP/1.0\r\n\r\n", S::Complete, 200},
        {"identity coding with length",
         "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: identity\r\nContent-Length: 2\r\n\r\nab", S::Complete, 200},
        {"Basic authorization", "GET / HTTP/1.1\r\nHost: x\r\nAuthorization: Basic dTpw\r\n\r\n", S::Complete, 200},
        {"Content-Length 0", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n", S::Complete, 200},
        {"body at the limit", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\n" + QByteArray(10, 'b'),
         S::Complete, 200},
        {"header line at the limit", "GET / HTTP/1.1\r\nHost: x\r\nX-Long: " + QByteArray(56, 'h') + "\r\n\r\n",
         S::Complete, 200},
    };
}
