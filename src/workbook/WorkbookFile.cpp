// Opening and saving TZAF_workbook files.
#include "workbook/Workbook.h"

#include <new>

#include <QMutexLocker>

#include "util/FileUtils.h"
#include "util/TextUtils.h"
#include "workbook/DataFileIo.h"
#include "workbook/FileLines.h"
#include "workbook/WorkbookError.h"
#include "workbook/WorkbookFormat.h"
#include "workbook/WorkbookMessages.h"

namespace {

using DataLocker = QMutexLocker<QRecursiveMutex>;

// The keyed scrambling of a whole file: start value and multiplier; the key is the addend.
constexpr int kScrambleStart = 12;
constexpr int kScrambleMultiplier = 45;

}  // namespace

bool TZAF_workbook::saveVersion(const QString& filename, int cryptkey, WorkbookFormat format)
{
    // The lock is held for the whole save, so the record cannot change between being serialized
    // and having its filename and modified flag updated.
    DataLocker locker(&fwb.lock);
    // An empty argument saves to the remembered filename; the record's filename is used only when
    // none is passed.
    const QString target = filename.isEmpty() ? fwb.filename : filename;
    if (target.isEmpty()) {
        // Only the current format reports the missing name through fail; the older format returns
        // false without reporting anything.
        return format == WorkbookFormat::Current1007 ? fail(WorkbookMessages::kNoFilenameDefined) : false;
    }
    QByteArray content = buildWorkbookFile(fwb, format);
    // A key of 0 writes the bytes unscrambled; a scrambled file opens only when the same key is
    // passed to the open call.
    if (cryptkey != 0) {
        content = ScrambleBytes(content, kScrambleStart, kScrambleMultiplier, cryptkey);
    }
    if (!replaceDataFile(target, content, fsaveseam)) {
        return false;  // never raised: the caller learns it from the result
    }
    // The filename and modified flag change only after the data file was replaced, so a failed
    // save leaves both as they were.
    fwb.filename = target;
    fwb.modified = 0;
    return true;
}

bool TZAF_workbook::SaveWorkbook(const QString& filename, int cryptkey)
{
    return saveVersion(filename, cryptkey, WorkbookFormat::Current1007);
}

bool TZAF_workbook::SaveWorkbook_O(const QString& filename, int cryptkey)
{
    return saveVersion(filename, cryptkey, WorkbookFormat::Previous1006);
}

bool TZAF_workbook::openVersion(const QString& filename, int cryptkey, WorkbookFormat format)
{
    const bool current = format == WorkbookFormat::Current1007;
    // Only the current format raises, and then always the one general message.
    const bool allowExceptions = fallowriseexceptions;
    // Exceptions leave this method only when reading the current format with fallowriseexceptions
    // set; every other failure returns false.
    const bool raises = current && allowExceptions;
    DataLocker locker(&fwb.lock);
    // Because fchanges moves even when the read fails, SortByColumn's remembered order, which
    // compares its atChange with fchanges, is not reused afterwards.
    ++fchanges;  // a failed read may have left part of the file behind
    try {
        std::optional<QByteArray> content = readDataFile(filename);
        if (!content) {
            // A file that cannot be read takes the same path as a damaged one, so the caller sees
            // one kind of failure.
            throw WorkbookError(QString::fromLatin1(WorkbookMessages::kFailedToOpenFile));
        }
        if (cryptkey != 0) {
            *content = UnscrambleBytes(*content, kScrambleStart, kScrambleMultiplier, cryptkey);
        }
        const FileLines lines(*content);
        // With exceptions turned off, a cut-off current-format file reads its missing lines as
        // empty texts instead of failing.
        readWorkbookFile(lines, fwb, format, !allowExceptions);
    } catch (const WorkbookError&) {
        if (raises) {
            throw WorkbookError(QString::fromLatin1(WorkbookMessages::kExceptionOccured));
        }
        return false;
    } catch (const std::bad_alloc&) {
        if (raises) {
            throw WorkbookError(QString::fromLatin1(WorkbookMessages::kExceptionOccured));
        }
        return false;
    }
    // Only a successful read records the filename; the modified flag is left as it was.
    fwb.filename = filename;
    return true;
}

bool TZAF_workbook::OpenWorkbook(const QString& filename, int cryptkey)
{
    return openVersion(filename, cryptkey, WorkbookFormat::Current1007);
}

bool TZAF_workbook::OpenWorkbook_O(const QString& filename, int cryptkey)
{
    return openVersion(filename, cryptkey, WorkbookFormat::Previous1006);
}

bool TZAF_workbook::OpenWorkbook_O2(const QString& filename, int cryptkey)
{
    return openVersion(filename, cryptkey, WorkbookFormat::Oldest1005);
}

double TZAF_workbook::FileModified(const QString& Afilename) const
{
    // Reports whatever FileTimeOf gives for the path; the workbook and its lock are not touched.
    return FileTimeOf(Afilename);
}
