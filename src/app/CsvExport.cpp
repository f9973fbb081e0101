/*
 * Writes the directory's name, phone and mobile columns as a semicolon file that the import reads
 * back unchanged. ExportDirectoryToCsv copies the rows under the workbook's lock and builds the
 * bytes outside it with CsvBytesOf. CsvBytesOf checks each line against ParseCsvLine, the import's
 * own reader, before it chooses an encoding. Only when every line passes is the file replaced.
 */
#include "app/CsvExport.h"

#include "util/WholeFile.h"
#include "util/Windows1252.h"
#include "web/EntryColumns.h"
#include "workbook/Workbook.h"

namespace {

constexpr QLatin1StringView LineEnd("\r\n");
constexpr QLatin1StringView Utf8Mark("\xEF\xBB\xBF");
constexpr QChar FieldEnd = u';';

QString lineOf(const CsvEntry& entry)
{
    // Every field, the last included, is followed by ";", since the import's takeField returns a
    // field only when a ";" follows it.
    return entry.name + FieldEnd + entry.phone + FieldEnd + entry.mobile + FieldEnd;
}

// Whether the import turns the line back into the entry: the one reader decides.
bool readsBack(const QString& line, const CsvEntry& entry)
{
    // Line breaks are rejected here because ParseCsvLine sees a single line, while the import
    // would split such a field into two lines.
    if (line.contains(u'\r') || line.contains(u'\n')) {
        return false;
    }
    const CsvEntry read = ParseCsvLine(line);
    // A ";" inside a field shifts the fields after it, and one of the letters the import repairs
    // comes back changed, so either case fails this comparison.
    return read.name == entry.name && read.phone == entry.phone && read.mobile == entry.mobile;
}

}  // namespace

QByteArray CsvBytesOf(const QList<CsvEntry>& entries, QString& error)
{
    QString text;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString line = lineOf(entries[i]);
        // The first entry that fails stops the export; the message numbers entries from 1.
        if (!readsBack(line, entries[i])) {
            error = QStringLiteral(
                        "entry %1 (\"%2\") holds a \";\", a line break or a letter the import would "
                        "change, so it would not import as it is; change it and export again")
                        .arg(i + 1)
                        .arg(entries[i].name);
            return {};
        }
        text += line + LineEnd;
    }
    const QByteArray singleByte = toWindows1252(text);
    // Windows-1252 is kept only when converting back gives the same text; otherwise UTF-8 with the
    // mark that the import's decodeText recognises.
    if (fromWindows1252(singleByte) == text) {
        return singleByte;
    }
    return QByteArray(Utf8Mark.data(), Utf8Mark.size()) + text.toUtf8();
}

CsvExportResult ExportDirectoryToCsv(TZAF_workbook& workbook, const QString& csvPath)
{
    CsvExportResult result;
    QList<CsvEntry> entries;
    {
        TZAF_workbook::CallerLock lock(workbook);
        // The lock covers only the copying of the rows; the encoding and the file write run after
        // it is released.
        const int rows = workbook.GetRows();
        for (int row = 0; row < rows; ++row) {
            CsvEntry entry;
            workbook.GetCellValue(kNameColumn, row, entry.name);
            workbook.GetCellValue(kPhoneColumn, row, entry.phone);
            workbook.GetCellValue(kMobileColumn, row, entry.mobile);
            entries.append(entry);
        }
    }
    const QByteArray bytes = CsvBytesOf(entries, result.error);
    // Failure is told by the error, not by the bytes, since an empty directory gives empty bytes
    // as well.
    if (!result.error.isEmpty()) {
        return result;
    }
    if (!replaceFile(csvPath, bytes, FileReplaceOptions(), &result.error)) {
        return result;
    }
    result.written = true;
    // entries is set only once the file is written.
    result.entries = entries.size();
    return result;
}
