/*
 * Tests of TZAF_memo as a text control with a line limit. They cover appending single lines and
 * batches, and trimming when the limit is set or exceeded by typing, where the caret's line picks
 * which end of the text goes. They also cover which limit values are accepted and scrolling to the
 * bottom without moving the caret.
 */
#include "controls/ZafMemo.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

namespace {

QStringList numbered(int from, int count)
{
    QStringList lines;
    for (int i = from; i < from + count; ++i) {
        lines << QStringLiteral("line %1").arg(i);
    }
    return lines;
}

// Puts the caret at the start of the zero-based block number line; callers keep line inside the
// text, as findBlockByNumber gives an invalid block past the end.
void putCaretOnLine(TZAF_memo& memo, int line)
{
    QTextCursor cursor(memo.document()->findBlockByNumber(line));
    memo.setTextCursor(cursor);
}

TEST(ZafMemoTest, AppendingOneLineAtATimeKeepsTheNewestLines)
{
    TZAF_memo memo;
    memo.SetMaxLines(100);
    for (const QString& line : numbered(0, 150)) {
        memo.AppendLine(line);
    }
    // 150 lines into a limit of 100 drop the oldest 50, and the caret ends after the last
    // character; characterCount includes the final paragraph separator, hence the minus one.
    EXPECT_EQ(memo.Lines(), numbered(50, 100));
    EXPECT_EQ(memo.textCursor().position(), memo.document()->characterCount() - 1);
}

TEST(ZafMemoTest, AppendedBatchesKeepTheirOrderAndDropWhatTheLimitWouldDrop)
{
    TZAF_memo memo;
    memo.SetMaxLines(100);
    memo.AppendLines(numbered(0, 60));
    EXPECT_EQ(memo.Lines(), numbered(0, 60));  // no empty first line in a fresh control
    memo.AppendLines(numbered(60, 70));
    EXPECT_EQ(memo.Lines(), numbered(30, 100));
    memo.AppendLines(numbered(130, 250));
    EXPECT_EQ(memo.Lines(), numbered(280, 100));
}

// The caret decides which end of the text a new limit cuts off.
TEST(ZafMemoTest, CaretLineDecidesWhichLinesGo)
{
    const struct {
        const char* name;
        int caretLine;
        QStringList kept;
        bool caretAtEnd;
    } rows[] = {
        {"caret on the first line keeps the top", 0, numbered(0, 5), false},
        {"caret on the third line keeps the top", 2, numbered(0, 5), false},
        {"caret on the fourth line keeps the bottom", 3, numbered(5, 5), true},
        {"caret on the last line keeps the bottom", 9, numbered(5, 5), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TZAF_memo memo;
        memo.AppendLines(numbered(0, 10));
        putCaretOnLine(memo, row.caretLine);
        memo.SetMaxLines(5);
        EXPECT_EQ(memo.Lines(), row.kept);
        const int end = memo.document()->characterCount() - 1;
        EXPECT_EQ(memo.textCursor().position(), row.caretAtEnd ? end : 0);
    }
}

TEST(ZafMemoTest, TypingPastTheLimitTrimsByTheSameRule)
{
    TZAF_memo memo;
    memo.SetMaxLines(5);
    memo.AppendLines(numbered(0, 5));

    putCaretOnLine(memo, 1);
    QTest::keyClick(&memo, Qt::Key_Return);
    EXPECT_EQ(memo.Lines(), QStringList({"line 0", "", "line 1", "line 2", "line 3"}));
    EXPECT_EQ(memo.textCursor().position(), 0);

    putCaretOnLine(memo, 4);
    QTest::keyClick(&memo, Qt::Key_Return);
    EXPECT_EQ(memo.Lines(), QStringList({"", "line 1", "line 2", "", "line 3"}));
    EXPECT_EQ(memo.textCursor().position(), memo.document()->characterCount() - 1);
}

TEST(ZafMemoTest, LimitTakesOnlyZeroOrMoreThanTwo)
{
    TZAF_memo memo;
    memo.SetMaxLines(10);
    // -1, 1 and 2 are refused and leave the earlier limit of 10; 3 is taken, and 0 lifts the limit
    // so all 20 appended lines stay.
    for (int refused : {-1, 1, 2}) {
        memo.SetMaxLines(refused);
        EXPECT_EQ(memo.MaxLines(), 10) << refused;
    }
    memo.SetMaxLines(3);
    EXPECT_EQ(memo.MaxLines(), 3);
    memo.SetMaxLines(0);
    memo.AppendLines(numbered(0, 20));
    EXPECT_EQ(memo.LineCount(), 20);
}

TEST(ZafMemoTest, ScrollToBottomShowsTheLastLineAndLeavesTheCaret)
{
    TZAF_memo memo;
    // The widget is shown at a fixed size so the scroll bar gets a range; the assertion below
    // makes sure 100 lines overflow it.
    memo.resize(300, 120);
    memo.show();
    memo.AppendLines(numbered(0, 100));
    putCaretOnLine(memo, 0);
    memo.verticalScrollBar()->setValue(0);
    ASSERT_GT(memo.verticalScrollBar()->maximum(), 0);

    memo.ScrollToBottom();
    EXPECT_EQ(memo.verticalScrollBar()->value(), memo.verticalScrollBar()->maximum());
    EXPECT_EQ(memo.textCursor().position(), 0);
    // Finds the block under a point 5 pixels above the viewport's bottom edge to check that the
    // last line is the one visible there.
    const QTextBlock bottom = memo.cursorForPosition(QPoint(5, memo.viewport()->height() - 5)).block();
    EXPECT_EQ(bottom.text(), "line 99");
}

}  // namespace
