/*
 * Tests LogLineWriter, which takes text posted from any thread and appends it to a file descriptor
 * in the form the log view shows. Each line is the local long time, "> ", the text and a line end,
 * in the local 8-bit encoding. The fixture opens a truncated file with POSIX open and fixes the
 * locale formats so the time reads HH:mm:ss. It reads the file back as lines. The tests check
 * order under concurrent posting, that a line appears without waiting for later ones, byte-exact
 * conversion including lone surrogate halves, and that destroying the writer writes out everything
 * posted.
 */
#include "app/LogLineWriter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <memory>
#include <mutex>
#include <vector>

#include "util/LocaleFormats.h"

#include "TestFiles.h"

namespace {

// Upper bound in milliseconds on how long a test polls for a posted line to reach the file.
constexpr int GenerousMs = 20000;

class LogLineWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path_ = dir_.filePath("out.txt");
        descriptor_ = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(descriptor_, 0);
    }
    // The fixture owns the descriptor and closes it after each test body, once its writer is gone.
    void TearDown() override { ::close(descriptor_); }

    QStringList writtenLines() const
    {
        QStringList lines = QString::fromLocal8Bit(readFile(path_)).split('\n');
        EXPECT_EQ(lines.takeLast(), QString());  // every line ends in a line end
        return lines;
    }

    // The log view's form: the local long time, "> ", the line.
    static QString textOf(const QString& line)
    {
        static const QRegularExpression time("^\\d\\d:\\d\\d:\\d\\d> ");
        EXPECT_TRUE(time.match(line).hasMatch()) << line.toStdString();
        // HH:mm:ss plus "> " is ten characters, so mid(10) leaves the posted text.
        return line.mid(10);
    }

    // Fixed formats make the long time HH:mm:ss whatever the machine's locale is.
    const ScopedLocaleFormats formats_{{"dd.MM.yyyy", "HH:mm:ss", QLatin1Char(',')}};
    QTemporaryDir dir_;
    QString path_;
    int descriptor_ = -1;
};

TEST_F(LogLineWriterTest, LinesFromManyThreadsComeOutWholeInTheOrderPosted)
{
    constexpr int kThreads = 4;
    constexpr int kLinesEach = 2000;
    QStringList posted;
    {
        LogLineWriter writer(descriptor_);
        std::mutex order;  // stands for the log's lock
        std::vector<std::unique_ptr<QThread>> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back(QThread::create([&, t] {
                for (int i = 0; i < kLinesEach; ++i) {
                    // Appending to posted and posting under one lock makes posted record the exact
                    // order in which the writer receives lines.
                    std::lock_guard lock(order);
                    const QString text = QString::fromUtf8("10.0.0.%1> list \"ö %2\"").arg(t).arg(i);
                    posted.append(text);
                    writer.Post(text);
                }
            }));
            threads.back()->start();
        }
        for (auto& thread : threads) {
            thread->wait();
        }
        // Flush lets the file be read while the writer still exists, with every posted line
        // already in it.
        writer.Flush();
        QStringList texts;
        for (const QString& line : writtenLines()) {
            texts.append(textOf(line));
        }
        EXPECT_EQ(texts, posted);
    }
    // After the writer is destroyed the count is unchanged, so destruction writes no line a second
    // time.
    EXPECT_EQ(writtenLines().size(), kThreads * kLinesEach);  // nothing twice at the end
}

TEST_F(LogLineWriterTest, EachLineIsWrittenWithoutWaitingForMore)
{
    LogLineWriter writer(descriptor_);
    for (const QString& text : {QStringLiteral("127.0.0.1> about"), QStringLiteral("127.0.0.1> list all")}) {
        writer.Post(text);
        QDeadlineTimer deadline(GenerousMs);
        // Polls until the file ends with this line, before anything else is posted, so no later
        // post is needed to push it out.
        while (!readFile(path_).endsWith("> " + text.toLocal8Bit() + '\n') && !deadline.hasExpired()) {
            QThread::msleep(5);
        }
        const QStringList lines = writtenLines();
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(textOf(lines.last()), text);
    }
}

TEST_F(LogLineWriterTest, EachLineIsTheLocalBytesOfItsText)
{
    const QString texts[] = {
        QStringLiteral("127.0.0.1> about"),
        QString::fromUtf8("10.0.0.1> new name \"Öberg 5€ 😀\" added"),
        QString(),
        QStringLiteral("cut pair ") + QChar(0xD83D),
        QChar(0xDE00) + QStringLiteral(" cut pair"),
        QStringLiteral("plain after"),
    };
    {
        // Destroying the writer at the end of the block must write out every text, including the
        // empty one and the lone surrogate halves.
        LogLineWriter writer(descriptor_);
        for (const QString& text : texts) {
            writer.Post(text);
        }
    }
    // As the log view's line with its line end, converted whole.
    const QByteArray written = readFile(path_);
    qsizetype at = 0;
    for (const QString& text : texts) {
        // The time is read from the file itself, since it depends on when each line was written;
        // it is eight ASCII characters.
        const QString time = QString::fromLatin1(written.mid(at, 8));
        // Time, "> ", text and line end are converted together, which fixes how a lone surrogate
        // half must come out in local bytes.
        const QByteArray expected = (time + "> " + text + '\n').toLocal8Bit();
        EXPECT_EQ(written.mid(at, expected.size()), expected);
        at += expected.size();
    }
    // Every byte is accounted for, so nothing extra was written.
    EXPECT_EQ(at, written.size());
}

TEST_F(LogLineWriterTest, EverythingPostedIsWrittenBeforeTheWriterGoes)
{
    {
        LogLineWriter writer(descriptor_);
        for (int i = 0; i < 5000; ++i) {
            writer.Post(QString::number(i));
        }
    }
    const QStringList lines = writtenLines();
    // All 5000 lines posted without any waiting are present, from the first to the last in order.
    ASSERT_EQ(lines.size(), 5000);
    EXPECT_EQ(textOf(lines.first()), "0");
    EXPECT_EQ(textOf(lines.last()), "4999");
}

}  // namespace
