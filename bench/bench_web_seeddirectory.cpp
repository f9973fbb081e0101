// Writes a benchmark directory for the real server: the data file of N entries and, in the
// base folder's "photos", a photo for every tenth (bench/server_vs_nginx.sh uses it).
//
//   bench_web_seeddirectory --entries 1000 --base-folder DIR --data-file FILE
//
// Without arguments it only says how it is used, so running every benchmark stays quick.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

#include "DirectoryFixture.h"
#include "workbook/Workbook.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({
        {"entries", "Number of entries.", "count"},
        {"base-folder", "Folder whose \"photos\" gets the photos.", "folder"},
        {"data-file", "Data file to write.", "file"},
    });
    parser.process(app);
    if (!parser.isSet("entries") || !parser.isSet("base-folder") || !parser.isSet("data-file")) {
        std::printf("bench_web_seeddirectory: writes a directory for bench/server_vs_nginx.sh\n");
        return 0;
    }
    const QString dataFile = parser.value("data-file");
    QDir().mkpath(QFileInfo(dataFile).absolutePath());
    TZAF_workbook workbook;
    FillBenchDirectory(workbook, parser.value("base-folder"), parser.value("entries").toInt());
    if (!workbook.SaveWorkbook(dataFile)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(dataFile));
        return 1;
    }
    return 0;
}
