// List page build time: header, body and footer for 1,000 and 10,000 entries, a tenth of
// them with photos, for all entries, a search for "mit" and a sort by phone: while nothing
// changes, with one entry changed before each page, and for a fresh cache.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "DirectoryFixture.h"
#include "util/Settings.h"
#include "web/DirectoryList.h"
#include "web/DirectoryListCache.h"
#include "web/PageFrame.h"
#include "workbook/Workbook.h"

namespace {

constexpr unsigned long kPhotoFolderSettleMs = 2100;

struct Scenario {
    const char* name;
    QString searchFor;
    QString sortBy;
};

double medianMs(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

qsizetype buildPage(TZAF_workbook& workbook, DirectoryListCache& cache, const Scenario& scenario)
{
    // As the request handler builds it: ISO-8859-1 bytes, the rows from what the cache kept.
    QByteArray page;
    AppendPageHeader(page, scenario.searchFor, GetLogoPicture(), PageDateLine(QDateTime::currentDateTime()));
    AppendDirectoryList(page, workbook, cache, scenario.searchFor, scenario.sortBy, [](const QString&) {});
    AppendPageFooter(page);
    return page.size();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Scenario scenarios[] = {{"all", "", ""}, {"search \"mit\"", "mit", ""}, {"sort by phone", "", "phone"}};
    // "median ms": pages while nothing changes; "one changed ms": one entry is changed before
    // each page; "cold ms": the first page of a fresh cache, every row rendered.
    std::printf("%-8s %-16s %12s %15s %10s %8s\n", "entries", "page", "median ms", "one changed ms", "cold ms", "KB");
    for (int entries : {1000, 10000}) {
        QTemporaryDir dir;
        TZAF_workbook workbook;
        FillBenchDirectory(workbook, dir.path(), entries);
        // A photos folder changed this very moment is read again at every page until the file
        // system's clock has surely moved on; a server's folder has long settled.
        QThread::msleep(kPhotoFolderSettleMs);
        const int rounds = entries >= 10000 ? 30 : 200;
        for (const Scenario& scenario : scenarios) {
            DirectoryListCache cache(dir.path());
            QElapsedTimer cold;
            cold.start();
            qsizetype size = buildPage(workbook, cache, scenario);
            const double coldMs = cold.nsecsElapsed() / 1e6;
            std::vector<double> steady;
            std::vector<double> oneChanged;
            for (int i = 0; i < rounds; ++i) {
                QElapsedTimer timer;
                timer.start();
                size = buildPage(workbook, cache, scenario);
                steady.push_back(timer.nsecsElapsed() / 1e6);

                // A title is searched but not shown, so the page keeps its order and size.
                workbook.SetCellValue(1, (i * 37) % entries, QStringLiteral("Title %1").arg(i));
                timer.start();
                buildPage(workbook, cache, scenario);
                oneChanged.push_back(timer.nsecsElapsed() / 1e6);
            }
            std::printf("%-8d %-16s %12.3f %15.3f %10.3f %8lld\n", entries, scenario.name, medianMs(steady),
                        medianMs(oneChanged), coldMs, static_cast<long long>(size / 1024));
        }
    }
    return 0;
}
