/*
 * Builds the directory list page from rows the cache has already rendered as HTML. Each request
 * reads its inputs once: folded search words, sorted rows, photo marks and two settings. It then
 * picks the matching rows, sums their exact sizes so the page grows once, and writes the sort
 * header, each row spliced with or without its photo and buttons, and a count. DirectoryListPage
 * adds the header and footer, and reuses the last whole page when every input it shows is
 * unchanged.
 */
#include "web/DirectoryList.h"

#include <vector>

#include "util/Settings.h"
#include "util/TextUtils.h"
#include "web/DirectoryListCache.h"
#include "web/EntryColumns.h"
#include "web/HtmlEscape.h"
#include "web/PageFragments.h"
#include "web/PageFrame.h"

namespace {

// Room for the column header row and the count after the rows, so the page grows once.
constexpr qsizetype kBytesAroundRows = 4096;

constexpr char kNoPhotoCell[] = "<td bgcolor=#ffffff><font face=\"verdana\" size=2 color=#000000>-</td>";
constexpr char kEditButton[] = "<input type=\"submit\" value=\"Edit\">";
constexpr char kDelButton[] = "<input type=\"submit\" value=\"Del\">";
constexpr char kRowEnd[] = "</td></form></tr>";
constexpr qsizetype kNoPhotoCellSize = sizeof(kNoPhotoCell) - 1;
constexpr qsizetype kButtonsSize = sizeof(kEditButton) - 1 + sizeof(kDelButton) - 1;
constexpr qsizetype kRowEndSize = sizeof(kRowEnd) - 1;

void appendSortButton(QByteArray& body, const char* key, const char* label, const QString& searchWords)
{
    body +=
        "<form method=post><td><font face=\"verdana\" size=2 color=#000000>"
        "<input type=\"hidden\" name=\"sortby\" value=\"";
    body += key;
    body += "\"><input type=\"submit\" value=\"";
    body += label;
    body += "\"><input type=\"hidden\" name=\"searchfor\" value=\"";
    // The escaped search words travel in each sort button, so a new sort keeps the current search.
    AppendHtmlEscaped(body, searchWords);
    body += "\"></td></form>";
}

void appendColumnHeaderRow(QByteArray& body, const QString& searchWords)
{
    body += "<tr>";
    appendSortButton(body, "name", "Name", searchWords);
    appendSortButton(body, "photo", "Photo", searchWords);
    appendSortButton(body, "phone", "Phone", searchWords);
    appendSortButton(body, "gsm", "Gsm", searchWords);
    body += "<td colspan=2><font face=\"Verdana\" size=2 color=#000000>Action</td></tr>";
}

using Entry = DirectoryListCache::Entry;

qsizetype rowSize(const Entry& entry, bool hasPhoto, bool modifyDisabled)
{
    // This must equal what appendEntryRow writes. Example: a 500-byte entry whose photo span is 60
    // bytes, shown without a photo and with buttons, takes 500 − (60 − 68) + 67 + 17 = 592 bytes.
    return entry.bytes.size() - (hasPhoto ? 0 : entry.photoEnd - entry.photoAt - kNoPhotoCellSize)
        + (modifyDisabled ? 0 : kButtonsSize) + kRowEndSize;
}

void appendEntryRow(QByteArray& body, const Entry& entry, bool hasPhoto, bool modifyDisabled)
{
    const char* bytes = entry.bytes.constData();
    // The cached entry is cut at photoAt, photoEnd and delAt into four parts: what comes before
    // the photo cell, the photo cell, the phone and mobile cells with the edit form's hidden name,
    // and the delete form's hidden name.
    body.append(bytes, entry.photoAt);
    if (hasPhoto) {
        body.append(bytes + entry.photoAt, entry.photoEnd - entry.photoAt);
    } else {
        body.append(kNoPhotoCell, kNoPhotoCellSize);
    }
    body.append(bytes + entry.photoEnd, entry.delAt - entry.photoEnd);
    // With modifying disabled, both forms are still written but get no submit buttons.
    if (!modifyDisabled) {
        body += kEditButton;
    }
    body.append(bytes + entry.delAt, entry.bytes.size() - entry.delAt);
    if (!modifyDisabled) {
        body += kDelButton;
    }
    body.append(kRowEnd, kRowEndSize);
}

}  // namespace

// The match is case-sensitive, so the header's "name" and "photo" keys, and any unknown key, sort
// by name.
int SortColumnForKey(const QString& sortKey)
{
    if (sortKey == QLatin1String("email")) {
        return kEmailColumn;
    }
    if (sortKey == QLatin1String("phone")) {
        return kPhoneColumn;
    }
    if (sortKey == QLatin1String("gsm")) {
        return kMobileColumn;
    }
    return kNameColumn;
}

QString ListLogEvent(const QString& searchWords, const QString& sortKey)
{
    if (!searchWords.isEmpty() && !sortKey.isEmpty()) {
        return QLatin1String("> list \"") + searchWords + QLatin1String("\" sorted by ") + sortKey;
    }
    if (!searchWords.isEmpty()) {
        return QLatin1String("> list \"") + searchWords + QLatin1Char('"');
    }
    if (!sortKey.isEmpty()) {
        return QLatin1String("> list sorted by ") + sortKey;
    }
    return QStringLiteral("> list all");
}

bool FoldedRowMatchesSearch(const QString& foldedName, const QString& foldedTitle, const QString& foldedEmail,
                            QStringView phone, QStringView gsm, const QString& searchWords, bool withWildcards)
{
    // Empty words match every row without looking at the cells.
    if (searchWords.isEmpty()) {
        return true;
    }
    for (const QString* folded : {&foldedName, &foldedTitle, &foldedEmail}) {
        const bool matches = withWildcards ? MatchWildcards(searchWords, *folded, true) : folded->contains(searchWords);
        if (matches) {
            return true;
        }
    }
    // Phone and mobile are compared as stored and never with wildcards.
    return phone.contains(searchWords) || gsm.contains(searchWords);
}

bool RowMatchesSearch(const DirectoryRow& row, const QString& searchWords, bool withWildcards)
{
    // Folds the three text cells on each call; the list page uses the folded copies kept in each
    // cache entry instead.
    return FoldedRowMatchesSearch(LowerCaseNordic(row.name), LowerCaseNordic(row.title), LowerCaseNordic(row.email),
                                  row.phone, row.gsm, searchWords, withWildcards);
}

namespace {

// What one request's list body is made of, read once at its start.
struct ListInputs {
    QString searchWords;
    // These shared snapshot pointers keep this request's rows and marks alive and unchanged even
    // if the cache keeps newer ones meanwhile.
    std::shared_ptr<const DirectoryListCache::Rows> rows;
    std::shared_ptr<const DirectoryListCache::PhotoMarks> photos;
    bool modifyDisabled = false;
    bool withWildcards = false;
};

ListInputs readListInputs(TZAF_workbook& workbook, DirectoryListCache& cache, const QString& searchFor,
                          const QString& sortBy, const std::function<void(const QString& event)>& logEvent)
{
    ListInputs inputs;
    // Entities are decoded before folding, so the words compare directly with the folded cells.
    inputs.searchWords = LowerCaseNordic(DecodeHtmlEntities(searchFor));
    const QString sortKey = DecodeHtmlEntities(sortBy);
    // Logged once per request before sorting, also when the page is later served from the cache.
    logEvent(ListLogEvent(inputs.searchWords, sortKey));

    inputs.rows = cache.SortedRows(workbook, SortColumnForKey(sortKey));
    // The marks are taken for exactly these rows, so hasPhoto[r] lines up with entries[r].
    inputs.photos = cache.PhotosOf(inputs.rows);
    // Read once, so every row of one page shows the same buttons.
    inputs.modifyDisabled = GetDisableModify();
    // Wildcards matter only when there is something to search for.
    inputs.withWildcards = !inputs.searchWords.isEmpty() && GetSearchWithWildcards();
    return inputs;
}

void appendListBody(QByteArray& body, DirectoryListCache& cache, const ListInputs& inputs)
{
    // The rows shown, then the page's size, so it is allocated once.
    const auto& entries = inputs.rows->entries;
    const auto& hasPhoto = inputs.photos->hasPhoto;
    std::vector<int> shown;
    shown.reserve(entries.size());
    // This first pass only chooses rows and adds up their sizes; the second pass appends them, so
    // the reserve is exact.
    qsizetype size = body.size() + kBytesAroundRows;
    for (int r = 0; r < int(entries.size()); ++r) {
        const Entry& entry = *entries[r];
        if (!inputs.searchWords.isEmpty()
            && !FoldedRowMatchesSearch(entry.foldedName, entry.foldedTitle, entry.foldedEmail, entry.phone, entry.gsm,
                                       inputs.searchWords, inputs.withWildcards)) {
            continue;
        }
        shown.push_back(r);
        size += rowSize(entry, hasPhoto[r], inputs.modifyDisabled);
    }
    body.reserve(size);
    const qsizetype start = body.size();
    appendColumnHeaderRow(body, inputs.searchWords);
    for (int r : shown) {
        appendEntryRow(body, *entries[r], hasPhoto[r], inputs.modifyDisabled);
    }
    // For example "3 names found".
    body += MessageRow(QString::number(shown.size()) + QLatin1String(" names found")).toLatin1();
    // The body's own size, with the header row and count included, is the hint for the next page's
    // buffer.
    cache.NotePageBytes(body.size() - start);
}

}  // namespace

void AppendDirectoryList(QByteArray& body, TZAF_workbook& workbook, DirectoryListCache& cache, const QString& searchFor,
                         const QString& sortBy, const std::function<void(const QString& event)>& logEvent)
{
    appendListBody(body, cache, readListInputs(workbook, cache, searchFor, sortBy, logEvent));
}

QByteArray DirectoryListPage(const QByteArray& header, TZAF_workbook& workbook, DirectoryListCache& cache,
                             const QString& searchFor, const QString& sortBy,
                             const std::function<void(const QString& event)>& logEvent,
                             const std::function<QByteArray(qsizetype bytes)>& takeBuffer)
{
    const ListInputs inputs = readListInputs(workbook, cache, searchFor, sortBy, logEvent);
    const DirectoryListCache::PageKey key{
        header, inputs.rows, inputs.photos, inputs.modifyDisabled, inputs.searchWords, inputs.withWildcards};
    // A null array means no kept page matches; a hit returns the kept bytes shared rather than
    // copied.
    QByteArray page = cache.KeptPage(key);
    if (!page.isNull()) {
        return page;
    }
    // The buffer is sized from the last body's size plus the header and the room around the rows.
    page = takeBuffer(header.size() + cache.PageBytesHint() + kBytesAroundRows);
    page += header;
    appendListBody(page, cache, inputs);
    AppendPageFooter(page);
    // Only the latest page is kept, so this replaces the one before.
    cache.KeepPage(key, page);
    return page;
}
