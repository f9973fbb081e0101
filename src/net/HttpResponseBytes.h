#pragma once

#include <QByteArray>
#include <QFile>

#include <memory>

#include "net/HttpSharedBody.h"

// A finished response: the bytes to send, and a large file read in pieces while sending.
struct HttpResponseBytes {
    bool drop = false;  // close without writing anything
    QByteArray head;
    QByteArray body;
    std::unique_ptr<QFile> file;                   // a large file, read in pieces as the socket drains
    std::shared_ptr<const HttpSharedBody> shared;  // a kept body, sent straight from its file
    qint64 fileRemaining = 0;
};
