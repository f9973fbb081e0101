#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "web/PhotoFolderWatch.h"

class PhotoFolder;
class TWBRowTexts;
class TZAF_workbook;

// What the list page keeps between requests, so a page of unchanged entries is put together
// from bytes made earlier instead of being rendered again.
//
// Each entry's row is rendered once, as ISO-8859-1 bytes, and reused for as long as the cells
// it shows are the same: entries are found again by their cells, so a change to one entry
// renders that entry only. The order of the rows is kept with the workbook's change count and
// taken again from the workbook whenever that count moved. The parts of a row that depend on
// the photos folder or the NoModify switch are chosen when the page is put together, from the
// photos folder as it is at that request and the switch as it is read then.
class DirectoryListCache {
public:
    // One entry: its row in pieces, and its cells as the search compares them.
    struct Entry {
        // The cells as stored: the entry is found again by them.
        QString name;
        QString title;
        QString email;
        QString phone;
        QString gsm;
        // As the search compares them.
        QString foldedName;
        QString foldedTitle;
        QString foldedEmail;
        // row start and name cell | photo cell when there is a photo | phone and mobile cells
        // and the Edit form up to its button | the Del form up to its button
        QByteArray bytes;
        qsizetype photoAt = 0;
        qsizetype photoEnd = 0;
        qsizetype delAt = 0;
    };

    // The page's entries in the order of the rows, as copied at one change count.
    struct Rows {
        quint64 changes = 0;
        std::vector<std::shared_ptr<const Entry>> entries;
    };

    // The rows' photo tests against one reading of the photos folder.
    struct PhotoMarks {
        std::shared_ptr<const Rows> rows;
        std::shared_ptr<const PhotoFolder> folder;
        std::vector<char> hasPhoto;
    };

    // Everything a whole list page is made of.
    struct PageKey {
        QByteArray header;
        std::shared_ptr<const Rows> rows;
        std::shared_ptr<const PhotoMarks> photos;
        bool modifyDisabled = false;
        QString searchWords;
        bool withWildcards = false;
        bool operator==(const PageKey& other) const = default;
    };

    explicit DirectoryListCache(const QString& baseFolder);
    ~DirectoryListCache();
    DirectoryListCache(const DirectoryListCache&) = delete;
    DirectoryListCache& operator=(const DirectoryListCache&) = delete;

    // Sorts the directory by the column and returns its rows, atomically against other
    // requests (under the workbook's callers' lock); copies the rows' texts only when the
    // workbook changed since the rows kept here.
    std::shared_ptr<const Rows> SortedRows(TZAF_workbook& workbook, int column);

    // Which of the rows have a photo in the folder as it is now.
    std::shared_ptr<const PhotoMarks> PhotosOf(const std::shared_ptr<const Rows>& rows);

    // The last page kept, when it was made of the same; a null array otherwise.
    QByteArray KeptPage(const PageKey& key);
    void KeepPage(const PageKey& key, const QByteArray& page);

    // The size of the last list body, for a buffer that will not need to grow.
    qsizetype PageBytesHint() const { return lastPageBytes_.load(std::memory_order_relaxed); }
    void NotePageBytes(qsizetype bytes) { lastPageBytes_.store(bytes, std::memory_order_relaxed); }

    // Tests: runs after the rows' texts were copied and the workbook released, before what was
    // made from them is kept.
    void SetAfterCopyHook(std::function<void()> hook) { afterCopy_ = std::move(hook); }

private:
    std::shared_ptr<const Rows> rowsFrom(const TWBRowTexts& texts);

    PhotoFolderWatch photos_;
    QMutex mutex_;
    std::shared_ptr<const Rows> rows_;
    std::shared_ptr<const PhotoMarks> marks_;
    PageKey pageKey_;
    QByteArray page_;
    std::function<void()> afterCopy_;
    std::atomic<qsizetype> lastPageBytes_{0};
};
