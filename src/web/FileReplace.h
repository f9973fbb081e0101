#pragma once

#include <QByteArrayView>
#include <QString>

class QIODevice;

// Writes an uploaded or resized picture through replaceFile, so readers see the old file or
// the new one, never a part. False with error set when anything fails; the old file then stays
// as it was.
bool WriteFileReplacing(const QString& path, QByteArrayView bytes, QString& error);
// The same with `count` bytes read from `source` at its position, a piece at a time, so a
// large file never needs its size in memory.
bool WriteFileReplacing(const QString& path, QIODevice& source, qint64 count, QString& error);
