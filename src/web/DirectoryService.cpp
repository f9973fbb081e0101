#include "web/DirectoryService.h"

#include <atomic>
#include <exception>
#include <optional>

#include <QStringBuilder>

#include "net/HttpContext.h"
#include "net/HttpRequestInfo.h"
#include "net/HttpResponseInfo.h"
#include "util/LogFile.h"
#include "util/Settings.h"
#include "util/TextUtils.h"
#include "web/AboutPage.h"
#include "web/CrossSiteGuard.h"
#include "web/DirectoryList.h"
#include "web/DirectoryListCache.h"
#include "web/DocumentPath.h"
#include "web/EntryMaintenance.h"
#include "web/HtmlEscape.h"
#include "web/PageFrame.h"
#include "web/PhotoFolder.h"
#include "web/UploadBranch.h"

namespace {

const QLatin1String kMultipartType("multipart/form-data");
const QLatin1String kForbiddenText("Forbidden");
const QLatin1String kServerErrorText("Internal Server Error");
constexpr int kServerErrorStatus = 500;
// Room for the page frame and a short body; a list page grows its buffer once more.
constexpr qsizetype kSmallPageBytes = 4096;

bool isMultipartUpload(const TIdHTTPRequestInfo& request)
{
    return request.ContentType.compare(kMultipartType, Qt::CaseInsensitive) == 0;
}

void setStatus(TIdHTTPResponseInfo& response, int status)
{
    if (status == kCrossSiteRefusalStatus) {
        response.ResponseNo = status;
        response.ResponseText = kForbiddenText;
    } else if (status == kServerErrorStatus) {
        response.ResponseNo = status;
        response.ResponseText = kServerErrorText;
    }
}

constexpr qint64 kMsecsPerSecond = 1000;

// Every service, and each clock it is given, is a new owner, so a thread never shows a date line
// kept for another.
std::atomic<quint64> nextDateLineOwner{1};

// The date line changes once a second while requests come by the thousand: each thread keeps the
// escaped bytes of the second it showed last, so a page takes neither a lock nor a copy for it.
struct KeptDateLine {
    quint64 owner = 0;
    qint64 second = 0;
    QByteArray bytes;
};
thread_local KeptDateLine keptDateLine;

// The client's address and the event. A thread serves the same client the same page over and over:
// it keeps its last line and hands out that same text again rather than a new one.
QString logLine(const QString& peer, const QString& event)
{
    struct Kept {
        QString peer;
        QString event;
        QString line;
    };
    thread_local Kept kept;
    if (kept.line.isNull() || kept.peer != peer || kept.event != event) {
        kept = {peer, event, QStringView(peer) % event};
    }
    return kept.line;
}

}  // namespace

TDirectoryService::TDirectoryService(TZAF_workbook& workbook, TZAF_LogFile& log, const QString& baseFolder,
                                     const QString& dataFilePath)
    : workbook_(workbook),
      log_(log),
      baseFolder_(WithoutTrailingSlash(baseFolder)),
      dataFilePath_(dataFilePath),
      dateLineOwner_(nextDateLineOwner++),
      listCache_(std::make_unique<DirectoryListCache>(baseFolder_))
{
}

TDirectoryService::~TDirectoryService() = default;

void TDirectoryService::SetClock(std::function<QDateTime()> now)
{
    now_ = std::move(now);
    dateLineOwner_ = nextDateLineOwner++;
}

QDateTime TDirectoryService::now() const
{
    return now_ ? now_() : QDateTime::currentDateTimeUtc();  // shown in local time
}

QByteArrayView TDirectoryService::pageDateLine()
{
    // The system's clock is read without making a date-time; a set clock is asked as before.
    const QDateTime setNow = now_ ? now_() : QDateTime();
    const qint64 msecs = now_ ? setNow.toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
    const auto line = [&] {
        return PageDateLine((now_ ? setNow : QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC)).toLocalTime());
    };
    KeptDateLine& kept = keptDateLine;
    // Only an instant on a whole second can be midnight, whose line is the date alone.
    if (msecs % kMsecsPerSecond == 0) {
        kept.owner = 0;
        kept.bytes = line();
        return kept.bytes;
    }
    const qint64 second = msecs >= 0 ? msecs / kMsecsPerSecond : (msecs + 1) / kMsecsPerSecond - 1;
    if (kept.owner != dateLineOwner_ || kept.second != second) {
        kept.bytes = line();
        kept.owner = dateLineOwner_;
        kept.second = second;
    }
    return kept.bytes;
}

void TDirectoryService::IdHTTPServer1CommandGet(TIdContext* AContext, TIdHTTPRequestInfo* ARequestInfo,
                                                TIdHTTPResponseInfo* AResponseInfo)
{
    try {
        dispatch(*AContext, *ARequestInfo, *AResponseInfo);
    } catch (const std::exception& error) {
        setStatus(*AResponseInfo, kServerErrorStatus);
        AResponseInfo->ContentBytes = QByteArray();
        AResponseInfo->ContentText = HtmlEscaped(QString::fromLocal8Bit(error.what()));
    }
}

void TDirectoryService::dispatch(TIdContext& context, TIdHTTPRequestInfo& request, TIdHTTPResponseInfo& response)
{
    const QString peer = context.Binding.PeerIP;
    const auto logEvent = [this, &peer](const QString& event) { log_.Add(logLine(peer, event), false); };
    const auto param = [&request](const QString& name) { return request.Param(name); };
    const auto present = [&request](QStringView name) { return !request.ParamView(name).isEmpty(); };
    const auto answer = [&](const QString& body, int status) {
        setStatus(response, status);
        response.ContentText = BuildPageHeader(request.Param(u"searchfor"), GetLogoPicture(), now().toLocalTime())
            + body + BuildPageFooter();
    };
    // Changes must come from our own pages; the answer when they do not.
    const auto refusedAsForeign = [&]() {
        const QString foreign =
            ForeignOrigin(request.Header(u"Host"), request.Header(u"Origin"), request.Header(u"Referer"));
        if (foreign.isEmpty()) {
            return false;
        }
        logEvent(CrossSiteLogEvent(foreign));
        answer(CrossSiteRefusalBody(), kCrossSiteRefusalStatus);
        return true;
    };
    const auto maintain = [&](MaintenancePage (*branch)(const MaintenanceRequest&)) {
        const MaintenancePage page = branch({workbook_, baseFolder_, dataFilePath_, param, logEvent});
        answer(page.body, page.status);
    };

    // Most requests name no file and upload nothing: the mapped path is made only when needed.
    std::optional<QString> mapped;
    const auto mappedPath = [&]() -> const QString& {
        if (!mapped) {
            mapped = MapDocumentPath(baseFolder_, request.Document);
        }
        return *mapped;
    };

    // The request is looked at first: a switch costs a lock, and most requests need none.
    if (isMultipartUpload(request) && !GetDisableUpload()) {
        if (refusedAsForeign()) {
            return;
        }
        const PhotoUploadResult upload =
            RunPhotoUpload({request, PhotoFolder::PhotoPath(baseFolder_, LeafOfMappedPath(mappedPath())), logEvent});
        if (upload.answered) {
            answer(upload.pageBody, 200);
            return;
        }
    }
    if (MapsToExistingFile(baseFolder_, request.Document) && IsServableFile(baseFolder_, mappedPath())) {
        response.SmartServeFile(context, request, mappedPath());
        return;
    }
    if (present(u"newname")) {
        if (!refusedAsForeign()) {
            maintain(AddEntry);
        }
        return;
    }
    if (present(u"delname") && !GetDisableModify()) {
        maintain(AskDelete);
        return;
    }
    if (present(u"delname2")) {
        if (!refusedAsForeign()) {
            maintain(DeleteEntry);
        }
        return;
    }
    if (present(u"modname") && !GetDisableModify()) {
        if (!refusedAsForeign()) {
            maintain(ModifyEntry);
        }
        return;
    }
    if (request.Document == QLatin1String("/add")) {
        maintain(AddForm);
        return;
    }
    if (request.Document == QLatin1String("/mod")) {
        maintain(ModifyForm);
        return;
    }
    // The pages every visitor asks for most are written as bytes straight away.
    const QString searchFor = request.Param(u"searchfor");
    if (request.Document == QLatin1String("/about")) {
        logEvent(QStringLiteral("> about"));
        if (searchFor.isEmpty()) {
            response.ContentBytes = FramedFixedPage(AboutPageBodyBytes(), GetLogoPicture(), pageDateLine());
            return;
        }
        QByteArray page = response.ContentBuffer(kSmallPageBytes);
        AppendPageHeader(page, searchFor, GetLogoPicture(), pageDateLine());
        page += AboutPageBodyBytes();
        AppendPageFooter(page);
        response.ContentBytes = std::move(page);
        return;
    }
    QByteArray header;
    header.reserve(kSmallPageBytes);
    AppendPageHeader(header, searchFor, GetLogoPicture(), pageDateLine());
    response.ContentBytes =
        DirectoryListPage(header, workbook_, *listCache_, searchFor, request.Param(u"sortby"), logEvent,
                          [&response](qsizetype bytes) { return response.ContentBuffer(bytes); });
}
