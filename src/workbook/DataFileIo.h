#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "util/WholeFile.h"

// Whole-file reads and writes of the workbook's files, with retries for files that another
// program holds for a moment.

// The file's bytes; no value when it does not exist or stays unreadable over all attempts.
std::optional<QByteArray> readDataFile(const QString& path);

// Replaces the file atomically and on disk (see replaceFile), retrying while it is held. A link
// at path is replaced itself, and a read-only file is replaced as any other. seam is for tests.
bool replaceDataFile(const QString& path, const QByteArray& bytes, const WriteDeviceSeam& seam = {});
