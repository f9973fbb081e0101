/*
 * Tests the line log TZAF_LogFile: stamping, the OnLog and AfterLog callbacks, the last message
 * and time kept in memory, appending in the file's own encoding, the line limit, replacing the
 * last line, rotation when full, exclusive ownership of the file and concurrent adds. The fixture
 * replaces the clock and the message sink, so stamps are known and the log's own messages are
 * captured. Most tests call SetFilename, SetMaxLines and Add in some order, then compare the
 * file's bytes with stamped(). Without a limit lines reach the file at once; with one they arrive
 * through Save or a full log.
 */
#include "util/LogFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <thread>

#include "util/DayDate.h"
#include "util/LocaleFormats.h"

#include "TestFiles.h"

namespace {

// A log in a temporary folder with pinned formats and a clock that advances one second per
// line, so every time stamp is known: "2026-12-11 10:00:01> ..." for the first line.
class LogFileTest : public ::testing::Test {
protected:
    QTemporaryDir fFolder;
    // Declared after fFolder, so the folder already exists when its path is read here.
    QString fPath = fFolder.path() + "/server.log";
    ScopedLocaleFormats fFormats{LocaleFormats{"yyyy-MM-dd", "HH:mm:ss", QLatin1Char('.')}};
    QDateTime fNow{QDate(2026, 12, 11), QTime(10, 0, 0)};
    QStringList fMessages;
    // Declared last, so it is destroyed first and closes its file before the formats are restored
    // and the temporary folder is removed.
    TZAF_LogFile fLog;

    void SetUp() override
    {
        ASSERT_TRUE(fFolder.isValid());
        // Each stamped line takes one clock call, so in a fixture log the Nth such line carries
        // second N.
        fLog.SetClock([this] {
            fNow = fNow.addSecs(1);
            return fNow;
        });
        // Collects the texts the log reports about itself, such as "Replacing last!".
        fLog.SetMessageSink([this](const QString& message) { fMessages << message; });
    }

    // Expected bytes of one line: stamped(3, "x") is the fixture date, "10:00:03> x" and CR LF,
    // second padded to two digits.
    static QByteArray stamped(int second, const char* text)
    {
        return QStringLiteral("2026-12-11 10:00:%1> %2\r\n").arg(second, 2, 10, QLatin1Char('0')).arg(text).toLatin1();
    }
};

}  // namespace

TEST_F(LogFileTest, WithoutAFileOnlyTheLastMessageIsKept)
{
    QStringList afterLog;
    fLog.AfterLog = [&](TZAF_LogFile&, const QString& Txt) { afterLog << Txt; };
    fLog.Add("first");
    fLog.Add("second");

    // Without a file name nothing is counted or listed and Lines empties its output, yet
    // LastMessage keeps the unstamped text, LastTime the second clock value, and AfterLog gets
    // each stamped line without a line end.
    EXPECT_EQ(fLog.LineCount(), 0);
    QStringList lines{"stale"};
    fLog.Lines(lines);
    EXPECT_EQ(lines, QStringList());
    EXPECT_FALSE(fLog.LogFileOpen());
    EXPECT_EQ(fLog.LastMessage(), QStringLiteral("second"));
    EXPECT_EQ(dateTimeFromDayNumber(fLog.LastTime()), fNow);
    EXPECT_EQ(afterLog, (QStringList{"2026-12-11 10:00:01> first", "2026-12-11 10:00:02> second"}));
}

TEST_F(LogFileTest, TheSystemClockStampsLinesAndTheLastTime)
{
    TZAF_LogFile log;
    QStringList afterLog;
    log.AfterLog = [&](TZAF_LogFile&, const QString& Txt) { afterLog << Txt; };
    EXPECT_EQ(log.LastTime(), 0.0);
    const QDateTime before = QDateTime::currentDateTime();
    log.Add("line");
    const QDateTime after = QDateTime::currentDateTime();

    const QDateTime last = dateTimeFromDayNumber(log.LastTime());
    EXPECT_LE(before.addMSecs(-1), last);
    EXPECT_LE(last, after.addMSecs(1));
    ASSERT_EQ(afterLog.size(), 1);
    const auto stamp = [](const QDateTime& at) { return at.toString("yyyy-MM-dd HH:mm:ss") + "> line"; };
    // The real clock may tick into the next second during Add, so either stamp is accepted.
    EXPECT_TRUE(afterLog[0] == stamp(before) || afterLog[0] == stamp(after)) << afterLog[0].toStdString();
    // Clear(false) resets the last time to 0, as before any line.
    log.Clear(false);
    EXPECT_EQ(log.LastTime(), 0.0);
}

TEST_F(LogFileTest, EmptyTextsAndSuppressedLinesChangeNothing)
{
    int onLogCalls = 0;
    int afterLogCalls = 0;
    // OnLog may rewrite the text; clearing it suppresses the line.
    fLog.OnLog = [&](TZAF_LogFile&, QString& Txt) {
        ++onLogCalls;
        if (Txt.startsWith("secret")) {
            Txt.clear();
        } else {
            Txt = "[" + Txt + "]";
        }
    };
    fLog.AfterLog = [&](TZAF_LogFile&, const QString&) { ++afterLogCalls; };
    fLog.Add("kept");
    const double keptTime = fLog.LastTime();

    // An empty text is dropped before OnLog runs, which the unchanged call count shows.
    fLog.Add("");
    EXPECT_EQ(onLogCalls, 1);
    fLog.Add("secret password");

    // The suppressed line reaches neither AfterLog nor the last message and time, and LastMessage
    // holds the rewritten "[kept]".
    EXPECT_EQ(onLogCalls, 2);
    EXPECT_EQ(afterLogCalls, 1);
    EXPECT_EQ(fLog.LastMessage(), QStringLiteral("[kept]"));
    EXPECT_EQ(fLog.LastTime(), keptTime);
}

TEST_F(LogFileTest, PropertiesIgnoreANegativeLimitAndStampMidnightWithTheDateOnly)
{
    // A negative limit is ignored, leaving the previous 3 in place.
    fLog.SetMaxLines(3);
    fLog.SetMaxLines(-1);
    EXPECT_EQ(fLog.MaxLines(), 3);

    QString seen;
    fLog.AfterLog = [&](TZAF_LogFile&, const QString& Txt) { seen = Txt; };
    // A time of exactly 00:00 is stamped with the date alone.
    fLog.SetClock([] { return QDateTime(QDate(2026, 12, 12), QTime(0, 0)); });
    fLog.Add("midnight");
    EXPECT_EQ(seen, QStringLiteral("2026-12-12> midnight"));

    // With stamps off, the text is passed on exactly as given.
    fLog.SetTimeStamp(false);
    fLog.Add("plain");
    EXPECT_EQ(seen, QStringLiteral("plain"));
}

// Without a limit each line goes to the file at once, after what it held, in its encoding.
TEST_F(LogFileTest, LinesAreAppendedAtOnceInTheFilesEncoding)
{
    // Rows cover the default Windows-1252 encoding, a file not ending in a line end, which gets CR
    // LF before the next line, and a UTF-8 mark that keeps lines in UTF-8; LineCount includes the
    // lines the file already held.
    const struct {
        const char* name;
        QByteArray before;
        QStringList texts;
        QByteArray after;
        int lineCount;
    } cases[] = {
        {"Windows-1252 after earlier lines",
         "earlier line\r\n",
         {"K\u00e4py \u20ac", "second"},
         "earlier line\r\n" + QByteArray("2026-12-11 10:00:01> K\xe4py \x80\r\n") + stamped(2, "second"),
         3},
        {"a file ending inside a line gets its line end first",
         "unfinished",
         {"next"},
         "unfinished\r\n" + stamped(1, "next"),
         2},
        {"a byte-order mark keeps UTF-8",
         "\xEF\xBB\xBF"
         "caf\xC3\xA9\r\n",
         {"\u00e9t\u00e9"},
         "\xEF\xBB\xBF"
         "caf\xC3\xA9\r\n"
             + QByteArray("2026-12-11 10:00:01> \xC3\xA9t\xC3\xA9\r\n"),
         2},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        writeFile(fPath, row.before);
        QDateTime now = fNow;
        // A fresh log and clock per row restart the stamps at second 1, and the log closes the
        // file at the end of each iteration before the next row rewrites it.
        TZAF_LogFile log;
        log.SetClock([&now] { return now = now.addSecs(1); });
        log.SetFilename(fPath);
        for (const QString& text : row.texts) {
            log.Add(text);
        }
        EXPECT_EQ(readFile(fPath), row.after);
        EXPECT_EQ(log.LineCount(), row.lineCount);
    }
}

// Once a limit is set, the file is rewritten from the kept lines, still with its mark.
TEST_F(LogFileTest, ARewrittenFileKeepsItsByteOrderMark)
{
    writeFile(fPath,
              "\xEF\xBB\xBF"
              "caf\xC3\xA9\r\n");
    fLog.SetFilename(fPath);
    fLog.Add("\u00e9t\u00e9");
    // The limit is set after one line was appended; at Save only the newest line, second 2,
    // remains, written after the kept UTF-8 mark.
    fLog.SetMaxLines(1);
    fLog.Add("\u00e0 bient\u00f4t");
    fLog.Save();
    EXPECT_EQ(readFile(fPath), "\xEF\xBB\xBF" + QByteArray("2026-12-11 10:00:02> \xC3\xA0 bient\xC3\xB4t\r\n"));
}

TEST_F(LogFileTest, RollingWindowKeepsTheNewestLinesAtSave)
{
    fLog.SetMaxLines(3);
    fLog.SetFilename(fPath);
    for (const char* text : {"one", "two", "three", "four", "five"}) {
        fLog.Add(text);
    }
    EXPECT_EQ(readFile(fPath), QByteArray());  // written by the flush, not line by line
    // Save keeps only the newest three of the five lines.
    fLog.Save();
    EXPECT_EQ(readFile(fPath), stamped(3, "three") + stamped(4, "four") + stamped(5, "five"));
    EXPECT_EQ(fLog.LineCount(), 3);

    fLog.CloseLogFile();
    EXPECT_FALSE(fLog.LogFileOpen());
    fLog.Add("six");  // reopens and loads the file
    // The reloaded lines continue the window, so "three" drops out when "six" arrives.
    fLog.Save();
    EXPECT_EQ(readFile(fPath), stamped(4, "four") + stamped(5, "five") + stamped(6, "six"));
}

TEST_F(LogFileTest, UpdatingTheSameTextReplacesTheLastLine)
{
    fLog.SetFilename(fPath);
    fLog.Add("waiting");
    // Updating with the same text as the last line rewrites that line with a new stamp, second 2,
    // and reports "Replacing last!" through the sink.
    fLog.Add("waiting", true);

    EXPECT_EQ(fMessages, QStringList{"Replacing last!"});
    EXPECT_EQ(readFile(fPath), stamped(2, "waiting"));
    EXPECT_EQ(fLog.LineCount(), 1);

    fLog.Add("Waiting", true);  // case matters: a new line
    // Without the update flag, equal text always gets its own line.
    fLog.Add("waiting", false);
    EXPECT_EQ(readFile(fPath), stamped(2, "waiting") + stamped(3, "Waiting") + stamped(4, "waiting"));
    EXPECT_EQ(fMessages.size(), 1);
}

TEST_F(LogFileTest, UpdatingNeverReplacesALineOfAnotherFile)
{
    const QString other = fFolder.path() + "/other.log";
    writeFile(other, "someone else's line\r\n");
    fLog.SetFilename(fPath);
    fLog.Add("status");
    // The remembered last line belongs to the file open when it was added; after switching names,
    // the same text is appended to the other file and no replacement is reported.
    fLog.SetFilename(other);
    fLog.Add("status", true);
    EXPECT_EQ(readFile(other), "someone else's line\r\n" + stamped(2, "status"));
    EXPECT_EQ(fMessages, QStringList());
}

TEST_F(LogFileTest, ChangingTheNameDropsUnwrittenLinesAndClearDeletesTheFile)
{
    fLog.SetMaxLines(5);
    fLog.SetFilename(fPath);
    fLog.Add("never written");
    // With a limit, the unsaved line is dropped together with the old name, whose file stays
    // empty.
    fLog.SetFilename(fFolder.path() + "/next.log");
    EXPECT_EQ(readFile(fPath), QByteArray());

    fLog.Add("written");
    fLog.Save();
    EXPECT_TRUE(QFile::exists(fFolder.path() + "/next.log"));
    // Clear(false) deletes the file and resets the last message and time.
    fLog.Clear(false);
    EXPECT_FALSE(QFile::exists(fFolder.path() + "/next.log"));
    EXPECT_EQ(fLog.LastMessage(), QString());
    EXPECT_EQ(fLog.LastTime(), 0.0);
}

TEST_F(LogFileTest, AFullLogRotatesToTheNameTheHandlerGives)
{
    const QString rotated = fFolder.path() + "/server.2.log";
    writeFile(rotated, "stale contents\r\n");
    fLog.SetMaxLines(2);
    fLog.SetFilename(fPath);
    // With limit 2 the third line fills the log. The full file ends up with all three lines, and
    // the stale file under the new name is deleted. The log then closes, takes the handler's name
    // and clears its last message, and the next line starts the new file.
    fLog.OnLogFull = [&](TZAF_LogFile&, QString& ALogFilename) { ALogFilename = rotated; };
    for (const char* text : {"one", "two", "three"}) {
        fLog.Add(text);
    }

    EXPECT_EQ(readFile(fPath), stamped(1, "one") + stamped(2, "two") + stamped(3, "three"));
    EXPECT_FALSE(QFile::exists(rotated));
    EXPECT_FALSE(fLog.LogFileOpen());
    EXPECT_EQ(fLog.Filename(), rotated);
    EXPECT_EQ(fLog.LastMessage(), QString());

    fLog.Add("four");
    fLog.Save();
    EXPECT_EQ(readFile(rotated), stamped(4, "four"));
}

TEST_F(LogFileTest, AFullLogWithAnUnchangedNameDropsItsOldestLines)
{
    int fullCalls = 0;
    fLog.SetMaxLines(1);
    fLog.SetFilename(fPath);
    // Leaving the name unchanged makes the full log drop its oldest line: with limit 1, "two"
    // fills it once and replaces "one".
    fLog.OnLogFull = [&](TZAF_LogFile&, QString&) { ++fullCalls; };
    fLog.Add("one");
    fLog.Add("two");
    fLog.Save();
    EXPECT_EQ(fullCalls, 1);
    EXPECT_EQ(readFile(fPath), stamped(2, "two"));
}

TEST_F(LogFileTest, TheFileIsNotSharedWithASecondLog)
{
    fLog.SetFilename(fPath);
    fLog.Add("first owner");
    TZAF_LogFile second;
    // The first log holds the file, so the second cannot open it yet still records its message,
    // and the file gets only the first owner's line.
    second.SetFilename(fPath);
    second.Add("intruder");
    EXPECT_FALSE(second.LogFileOpen());
    EXPECT_EQ(second.LastMessage(), QStringLiteral("intruder"));
    EXPECT_EQ(readFile(fPath), stamped(1, "first owner"));
}

TEST_F(LogFileTest, ANameThatCannotBeOpenedLeavesTheLogWorking)
{
    // A folder, a device and a path in missing folders all fail to open without stopping Add from
    // recording the message.
    for (const QString& name :
         {fFolder.path(), QStringLiteral("/dev/zero"), fFolder.path() + "/no/such/folder/x.log"}) {
        fLog.SetFilename(name);
        fLog.Add("still logged " + name);
        EXPECT_FALSE(fLog.LogFileOpen()) << name.toStdString();
        EXPECT_EQ(fLog.LastMessage(), "still logged " + name);
    }
}

TEST_F(LogFileTest, TwoThreadsAddingAtOnceGiveWholeLines)
{
    constexpr int kLinesPerThread = 500;
    // A fixed clock, because the fixture's clock writes fNow and would be raced by two threads;
    // equal stamps also let every line match one pattern.
    fLog.SetClock([] { return QDateTime(QDate(2026, 12, 11), QTime(10, 0, 0)); });
    fLog.SetFilename(fPath);
    const QString padding(200, QLatin1Char('x'));
    auto writer = [&](char name) {
        for (int n = 0; n < kLinesPerThread; ++n) {
            fLog.Add(QStringLiteral("%1 %2 %3").arg(QLatin1Char(name)).arg(n).arg(padding));
        }
    };
    std::thread first(writer, 'a');
    std::thread second(writer, 'b');
    first.join();
    second.join();

    // 1000 lines plus the empty piece after the final CR LF; every line whole and all 1000
    // distinct shows none was split, merged, lost or doubled.
    const QStringList lines = QString::fromLatin1(readFile(fPath)).split("\r\n");
    ASSERT_EQ(lines.size(), 2 * kLinesPerThread + 1);
    EXPECT_EQ(lines.last(), QString());
    const QRegularExpression whole("^2026-12-11 10:00:00> [ab] \\d+ " + padding + "$");
    QSet<QString> distinct;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        ASSERT_TRUE(whole.match(lines[i]).hasMatch()) << lines[i].toStdString();
        distinct.insert(lines[i]);
    }
    EXPECT_EQ(distinct.size(), 2 * kLinesPerThread);
}
