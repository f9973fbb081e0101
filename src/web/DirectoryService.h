#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

class DirectoryListCache;
class TIdContext;
class TIdHTTPRequestInfo;
class TIdHTTPResponseInfo;
class TZAF_LogFile;
class TZAF_workbook;

// The directory's web service: turns each HTTP request into a served file or a page
// (list and search, add, modify, delete, about) and carries out the change it asks for.
//
// One instance serves every connection thread at once. It keeps no per-request state; the
// workbook, the log and the settings guard themselves, and each request's sequence of
// workbook operations runs under the workbook's callers' lock.
//
// Wiring, done once by the host before the server is activated:
//   TDirectoryService service(workbook, log, baseFolder, dataFilePath);
//   server.OnCommandGet = [&service](TIdContext& c, TIdHTTPRequestInfo& q, TIdHTTPResponseInfo& r) {
//       service.IdHTTPServer1CommandGet(&c, &q, &r);
//   };
class TDirectoryService {
public:
    // baseFolder: the folder whose files are served and which holds "photos" and "pictures";
    // dataFilePath: the data file the workbook was opened from or created as, named in the
    // log when a change cannot be saved.
    TDirectoryService(TZAF_workbook& workbook, TZAF_LogFile& log, const QString& baseFolder,
                      const QString& dataFilePath);
    ~TDirectoryService();
    TDirectoryService(const TDirectoryService&) = delete;
    TDirectoryService& operator=(const TDirectoryService&) = delete;

    // Replaces the clock of the page header's date line; tests pin it.
    void SetClock(std::function<QDateTime()> now);

    // The request handler, called on the connection's thread once per request. Every branch
    // either serves a file or assigns the page to the response's content text. A
    // std::exception from a branch becomes a 500 page with its message; any other exception
    // is left to the server, which answers 500 as well.
    void IdHTTPServer1CommandGet(TIdContext* AContext, TIdHTTPRequestInfo* ARequestInfo,
                                 TIdHTTPResponseInfo* AResponseInfo);

    const QString& BaseFolder() const { return baseFolder_; }

    // What the list page keeps between requests; tests reach it to pause a page mid-way.
    DirectoryListCache& ListCache() { return *listCache_; }

private:
    void dispatch(TIdContext& context, TIdHTTPRequestInfo& request, TIdHTTPResponseInfo& response);
    QDateTime now() const;
    // Valid until this thread asks again.
    QByteArrayView pageDateLine();

    TZAF_workbook& workbook_;
    TZAF_LogFile& log_;
    QString baseFolder_;
    QString dataFilePath_;
    std::function<QDateTime()> now_;  // empty for the system's clock
    // Names this service and its clock among the date lines the threads keep.
    quint64 dateLineOwner_;
    std::unique_ptr<DirectoryListCache> listCache_;
};
