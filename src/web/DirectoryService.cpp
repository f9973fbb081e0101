#include "web/DirectoryService.h"

#include <exception>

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

}  // namespace

TDirectoryService::TDirectoryService(TZAF_workbook& workbook, TZAF_LogFile& log, const QString& baseFolder,
                                     const QString& dataFilePath)
    : workbook_(workbook),
      log_(log),
      baseFolder_(WithoutTrailingSlash(baseFolder)),
      dataFilePath_(dataFilePath),
      now_([] { return QDateTime::currentDateTimeUtc(); }),  // shown in local time
      listCache_(std::make_unique<DirectoryListCache>(baseFolder_))
{
}

TDirectoryService::~TDirectoryService() = default;

void TDirectoryService::SetClock(std::function<QDateTime()> now)
{
    now_ = std::move(now);
}

QString TDirectoryService::pageDateText()
{
    constexpr qint64 msecsPerSecond = 1000;
    const QDateTime now = now_();
    const qint64 msecs = now.toMSecsSinceEpoch();
    // Only an instant on a whole second can be midnight, whose line is the date alone.
    if (msecs % msecsPerSecond == 0) {
        return PageDateText(now.toLocalTime());
    }
    const qint64 second = msecs / msecsPerSecond;
    QMutexLocker lock(&dateMutex_);
    if (second != dateSecond_) {
        dateText_ = PageDateText(now.toLocalTime());
        dateSecond_ = second;
    }
    return dateText_;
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
    const auto logEvent = [this, &peer](const QString& event) { log_.Add(peer + event, false); };
    const auto param = [&request](const QString& name) { return request.Param(name); };
    const auto present = [&request](const char* name) { return !request.Param(QString::fromLatin1(name)).isEmpty(); };
    const auto answer = [&](const QString& body, int status) {
        setStatus(response, status);
        response.ContentText = BuildPageHeader(request.Param(u"searchfor"), GetLogoPicture(), now_().toLocalTime())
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

    const QString mappedPath = MapDocumentPath(baseFolder_, request.Document);

    if (!GetDisableUpload() && isMultipartUpload(request)) {
        if (refusedAsForeign()) {
            return;
        }
        const PhotoUploadResult upload =
            RunPhotoUpload({request, PhotoFolder::PhotoPath(baseFolder_, LeafOfMappedPath(mappedPath)), logEvent});
        if (upload.answered) {
            answer(upload.pageBody, 200);
            return;
        }
    }
    if (IsServableFile(baseFolder_, mappedPath)) {
        response.SmartServeFile(context, request, mappedPath);
        return;
    }
    if (present("newname")) {
        if (!refusedAsForeign()) {
            maintain(AddEntry);
        }
        return;
    }
    if (!GetDisableModify() && present("delname")) {
        maintain(AskDelete);
        return;
    }
    if (present("delname2")) {
        if (!refusedAsForeign()) {
            maintain(DeleteEntry);
        }
        return;
    }
    if (!GetDisableModify() && present("modname")) {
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
        QByteArray page = response.ContentBuffer(kSmallPageBytes);
        AppendPageHeader(page, searchFor, GetLogoPicture(), pageDateText());
        page += AboutPageBodyBytes();
        AppendPageFooter(page);
        response.ContentBytes = std::move(page);
        return;
    }
    QByteArray header;
    AppendPageHeader(header, searchFor, GetLogoPicture(), pageDateText());
    response.ContentBytes =
        DirectoryListPage(header, workbook_, *listCache_, searchFor, request.Param(u"sortby"), logEvent,
                          [&response](qsizetype bytes) { return response.ContentBuffer(bytes); });
}
