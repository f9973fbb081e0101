/*
 * Keeps the directory's rows as HTML bytes per entry, so a list page only splices and joins them.
 * SortedRows sorts the workbook and copies its texts under the workbook's lock. Outside that lock
 * it rebuilds the row list, reusing each old entry whose five cells are unchanged and rendering
 * only the rest. Three things are shared under mutex_: the latest rows tagged with the workbook's
 * change count, the photo marks for those rows and photo folder, and the last page with its key.
 * Each is replaced whole behind a shared pointer, so readers keep what they took.
 */
#include "web/DirectoryListCache.h"

#include <QHash>
#include <QMutexLocker>

#include "util/TextUtils.h"
#include "web/EntryColumns.h"
#include "web/HtmlEscape.h"
#include "web/PhotoFolder.h"
#include "workbook/Workbook.h"

namespace {

constexpr char kCellStart[] = "<td bgcolor=#ffffff><font face=\"verdana\" size=2 color=#000000>";
constexpr char kCellEnd[] = "</td>";
constexpr char kRowStart[] = "<tr valign=top>";
constexpr char kMailtoStart[] = "<a href=\"mailto:";
constexpr char kMailtoEnd[] = "\">";
constexpr char kLinkEnd[] = "</a></td>";
constexpr char kPhotoStart[] = "<td bgcolor=#ffffff><img src=\"/photos/";
constexpr char kPhotoEnd[] = ".jpg\"></td>";
constexpr char kEditFormStart[] =
    "<form action=\"/mod\" method=post><td width=50><input type=hidden name=\"name\" value=\"";
constexpr char kHiddenEnd[] = "\">";
constexpr char kDelFormStart[] =
    "</td></form><form method=post><td width=50><input type=hidden name=\"delname\" value=\"";

using Cells = QStringView[5];

bool sameCells(const DirectoryListCache::Entry& entry, const Cells& cells)
{
    // All five cells must match, because every one of them appears in the stored bytes.
    return entry.name == cells[kNameColumn] && entry.title == cells[kTitleColumn] && entry.email == cells[kEmailColumn]
        && entry.phone == cells[kPhoneColumn] && entry.gsm == cells[kMobileColumn];
}

std::shared_ptr<const DirectoryListCache::Entry> renderEntry(const Cells& cells)
{
    auto entry = std::make_shared<DirectoryListCache::Entry>();
    entry->name = cells[kNameColumn].toString();
    entry->title = cells[kTitleColumn].toString();
    entry->email = cells[kEmailColumn].toString();
    entry->phone = cells[kPhoneColumn].toString();
    entry->gsm = cells[kMobileColumn].toString();
    entry->foldedName = LowerCaseNordic(entry->name);
    entry->foldedTitle = LowerCaseNordic(entry->title);
    entry->foldedEmail = LowerCaseNordic(entry->email);

    // The name is escaped once and used three times: as the cell or link text and in both hidden
    // form fields.
    QByteArray name;
    AppendHtmlEscaped(name, cells[kNameColumn]);
    QByteArray& bytes = entry->bytes;
    bytes += kRowStart;
    bytes += kCellStart;
    // Without an e-mail the name is plain text; with one it becomes a mailto link.
    if (cells[kEmailColumn].isEmpty()) {
        bytes += name;
        bytes += kCellEnd;
    } else {
        bytes += kMailtoStart;
        AppendHtmlEscaped(bytes, cells[kEmailColumn]);
        bytes += kMailtoEnd;
        bytes += name;
        bytes += kLinkEnd;
    }
    // photoAt, photoEnd and delAt mark where DirectoryList splices in the placeholder cell, the
    // Edit button and the Del button; the buttons and the row end are never stored here.
    entry->photoAt = bytes.size();
    bytes += kPhotoStart;
    bytes += HtmlEscapedPathPart(cells[kNameColumn]).toLatin1();  // escaped: nothing above Latin-1
    bytes += kPhotoEnd;
    entry->photoEnd = bytes.size();
    for (int column : {kPhoneColumn, kMobileColumn}) {
        bytes += kCellStart;
        AppendHtmlEscaped(bytes, cells[column]);
        bytes += kCellEnd;
    }
    bytes += kEditFormStart;
    bytes += name;
    bytes += kHiddenEnd;
    entry->delAt = bytes.size();
    bytes += kDelFormStart;
    bytes += name;
    bytes += kHiddenEnd;
    // Entries live across requests, so any spare capacity is released.
    bytes.squeeze();
    return entry;
}

}  // namespace

DirectoryListCache::DirectoryListCache(const QString& baseFolder) : photos_(baseFolder)
{
}

DirectoryListCache::~DirectoryListCache() = default;

std::shared_ptr<const DirectoryListCache::Rows> DirectoryListCache::SortedRows(TZAF_workbook& workbook, int column)
{
    TWBRowTexts texts;
    {
        // The workbook lock covers sorting, reading the change count and copying the texts; the
        // cache mutex is taken inside it only briefly.
        TZAF_workbook::CallerLock lock(workbook);
        workbook.SortByColumn(column, true, false);
        const quint64 changes = workbook.ChangeCount();
        {
            QMutexLocker cacheLock(&mutex_);
            // An unchanged count means the kept rows still hold, and no copy is made.
            if (rows_ && rows_->changes == changes) {
                return rows_;
            }
        }
        workbook.CopyRowTexts({kNameColumn, kTitleColumn, kEmailColumn, kPhoneColumn, kMobileColumn}, texts);
    }
    // Runs after the workbook lock has been released and before any rendering.
    if (afterCopy_) {
        afterCopy_();
    }
    // Rendering happens outside the workbook lock.
    std::shared_ptr<const Rows> rows = rowsFrom(texts);
    QMutexLocker cacheLock(&mutex_);
    // Another request may have kept a newer copy meanwhile; counts only grow.
    if (!rows_ || rows_->changes < rows->changes) {
        rows_ = rows;
    }
    return rows;
}

std::shared_ptr<const DirectoryListCache::Rows> DirectoryListCache::rowsFrom(const TWBRowTexts& texts)
{
    std::shared_ptr<const Rows> previous;
    {
        QMutexLocker cacheLock(&mutex_);
        previous = rows_;
    }
    static const std::vector<std::shared_ptr<const Entry>> none;
    const auto& known = previous ? previous->entries : none;
    // Most rows follow the same rows as before, so the next known entry is tried first; an entry
    // that moved is found by its name, in an index made at the first miss.
    QMultiHash<QStringView, qsizetype> byName;
    qsizetype next = 0;

    auto rows = std::make_shared<Rows>();
    rows->changes = texts.Changes();
    rows->entries.reserve(texts.Rows());
    for (int r = 0; r < texts.Rows(); ++r) {
        const Cells cells = {texts.At(r, kNameColumn), texts.At(r, kTitleColumn), texts.At(r, kEmailColumn),
                             texts.At(r, kPhoneColumn), texts.At(r, kMobileColumn)};
        qsizetype found = -1;
        // Example: with old rows A, B, C, D and new rows A, C, D, A matches at 0; B differs from
        // C, so the index is built and C is found at 2; D then matches at 3 directly.
        if (next < qsizetype(known.size()) && sameCells(*known[next], cells)) {
            found = next;
        } else if (!known.empty()) {
            if (byName.isEmpty()) {
                byName.reserve(qsizetype(known.size()));
                for (qsizetype k = 0; k < qsizetype(known.size()); ++k) {
                    byName.insert(known[k]->name, k);
                }
            }
            // Equal names sit together in the hash, so the walk stops at the first other key; rows
            // with duplicate names are tried until all cells match.
            for (auto it = byName.constFind(cells[kNameColumn]);
                 it != byName.constEnd() && it.key() == cells[kNameColumn]; ++it) {
                if (sameCells(*known[it.value()], cells)) {
                    found = it.value();
                    break;
                }
            }
        }
        if (found >= 0) {
            rows->entries.push_back(known[found]);
            // The next new row is expected to follow the entry just reused.
            next = found + 1;
        } else {
            rows->entries.push_back(renderEntry(cells));
        }
    }
    return rows;
}

std::shared_ptr<const DirectoryListCache::PhotoMarks> DirectoryListCache::PhotosOf(
    const std::shared_ptr<const Rows>& rows)
{
    // The folder snapshot is part of the marks' key, so a changed photo folder gives new marks.
    std::shared_ptr<const PhotoFolder> folder = photos_.Current();
    {
        QMutexLocker cacheLock(&mutex_);
        if (marks_ && marks_->rows == rows && marks_->folder == folder) {
            return marks_;
        }
    }
    auto marks = std::make_shared<PhotoMarks>();
    marks->rows = rows;
    marks->folder = folder;
    marks->hasPhoto.reserve(rows->entries.size());
    for (const auto& entry : rows->entries) {
        // Looked up outside the mutex, once per entry, in row order.
        marks->hasPhoto.push_back(folder->HasPhoto(entry->name));
    }
    QMutexLocker cacheLock(&mutex_);
    // The marks of the rows kept now are the ones the next request asks for.
    if (rows == rows_) {
        marks_ = marks;
    }
    return marks;
}

QByteArray DirectoryListCache::KeptPage(const PageKey& key)
{
    QMutexLocker cacheLock(&mutex_);
    // A miss gives a null array; PageKey compares the header bytes, both snapshot pointers, the
    // settings and the search words.
    return pageKey_ == key ? page_ : QByteArray();
}

void DirectoryListCache::KeepPage(const PageKey& key, const QByteArray& page)
{
    QMutexLocker cacheLock(&mutex_);
    pageKey_ = key;
    page_ = page;
}
