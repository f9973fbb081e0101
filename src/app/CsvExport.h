#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "app/CsvImport.h"

class TZAF_workbook;

// The directory written as the import reads it: one "Name;Phone;Gsm;" line per entry, so an
// export imported again gives the same names, phones and mobile numbers.

struct CsvExportResult {
    bool written = false;  // the whole file was written
    int entries = 0;       // how many entries it holds
    QString error;         // why nothing was written
};

// The file's bytes: Windows-1252 when every character fits, otherwise UTF-8 with a byte-order
// mark; CR LF after each line. Empty with the reason in error when an entry would not read back
// the same (a ";" or a line break in a field, or a letter the import repairs).
QByteArray CsvBytesOf(const QList<CsvEntry>& entries, QString& error);

// The entries of the workbook's current page, read under the workbook's callers' lock and
// written to the file in one step: the file is complete or unchanged.
CsvExportResult ExportDirectoryToCsv(TZAF_workbook& workbook, const QString& csvPath);
