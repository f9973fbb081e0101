#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <functional>

class DirectoryListCache;
class TZAF_workbook;

// The list page's body: the rows that match the search words, sorted by the chosen column.

// The cells of one entry that the list reads.
struct DirectoryRow {
    QString name;
    QString title;
    QString email;
    QString phone;
    QString gsm;
};

// "email", "phone" and "gsm" (exactly, with case) pick their columns; anything else the name.
int SortColumnForKey(const QString& sortKey);

// The log event of a list page; searchWords decoded and folded, sortKey decoded.
QString ListLogEvent(const QString& searchWords, const QString& sortKey);

// searchWords already folded; empty matches every row. Name, title and e-mail are folded and
// searched by substring or, with wildcards, matched whole; phone and mobile by substring.
bool RowMatchesSearch(const DirectoryRow& row, const QString& searchWords, bool withWildcards);
// The same for cells folded already (name, title, e-mail) and as stored (phone, mobile).
bool FoldedRowMatchesSearch(const QString& foldedName, const QString& foldedTitle, const QString& foldedEmail,
                            QStringView phone, QStringView gsm, const QString& searchWords, bool withWildcards);

// searchFor and sortBy: the request's "searchfor" and "sortby" as received.
// logEvent writes one log line for this client. Sorts the directory and appends the body to
// page as ISO-8859-1 bytes, growing it once: list pages are large. The rows come from cache,
// which keeps what it rendered for the next page.
void AppendDirectoryList(QByteArray& page, TZAF_workbook& workbook, DirectoryListCache& cache, const QString& searchFor,
                         const QString& sortBy, const std::function<void(const QString& event)>& logEvent);

// The whole list page: header (as given), body and footer. When the header and everything the
// body shows are what the last page had, these are the same bytes, shared and not copied;
// otherwise a page is made in a buffer from takeBuffer and kept for the next request.
QByteArray DirectoryListPage(const QByteArray& header, TZAF_workbook& workbook, DirectoryListCache& cache,
                             const QString& searchFor, const QString& sortBy,
                             const std::function<void(const QString& event)>& logEvent,
                             const std::function<QByteArray(qsizetype bytes)>& takeBuffer);
