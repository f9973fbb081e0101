#include "controls/ZafMemo.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// The caret on a line below this one (0-based) lets the oldest lines go.
constexpr int CaretLinesKeptAtTop = 3;

}  // namespace

TZAF_memo::TZAF_memo(QWidget* parent) : QPlainTextEdit(parent)
{
    // A log view gets a line at a time for as long as the program runs; an undo history of
    // every insertion and trim would grow without bound.
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(this, &QPlainTextEdit::textChanged, this, &TZAF_memo::applyMaxLines);
}

void TZAF_memo::SetMaxLines(int value)
{
    if (value != NoLimit && value < SmallestLimit) {
        return;
    }
    maxLines_ = value;
    applyMaxLines();
}

void TZAF_memo::AppendLines(const QStringList& lines)
{
    if (lines.isEmpty()) {
        return;
    }
    // After the append the caret is on the last line, so the limit drops the first lines:
    // anything before the newest maxLines_ would be removed as soon as it was inserted.
    qsizetype first = 0;
    if (maxLines_ > NoLimit && lines.size() > maxLines_) {
        first = lines.size() - maxLines_;
    }
    const QString text = QStringList(lines.mid(first)).join(QLatin1Char('\n'));

    // The caret moves to the end before the limit looks at it, so the trim is done here
    // rather than by the change signal the insertion raises.
    trimming_ = true;
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    // An empty control has one empty line, which the first appended line takes over.
    if (!document()->isEmpty()) {
        cursor.insertBlock();
    }
    cursor.insertText(text);
    cursor.endEditBlock();
    setTextCursor(cursor);
    trimming_ = false;
    applyMaxLines();
}

QStringList TZAF_memo::Lines() const
{
    if (document()->isEmpty()) {
        return {};
    }
    QStringList lines;
    lines.reserve(document()->blockCount());
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        lines.append(block.text());
    }
    return lines;
}

int TZAF_memo::LineCount() const
{
    return document()->isEmpty() ? 0 : document()->blockCount();
}

void TZAF_memo::ScrollToBottom()
{
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->maximum());
}

void TZAF_memo::applyMaxLines()
{
    if (trimming_ || maxLines_ == NoLimit || LineCount() <= maxLines_) {
        return;
    }
    trimming_ = true;
    QTextDocument* doc = document();
    const int surplus = doc->blockCount() - maxLines_;
    QTextCursor cursor(doc);
    if (textCursor().blockNumber() >= CaretLinesKeptAtTop) {
        // Select from the start up to the start of the first line that stays.
        cursor.setPosition(doc->findBlockByNumber(surplus).position(), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.movePosition(QTextCursor::End);
    } else {
        // Select from the end of the last line that stays to the end of the text.
        const QTextBlock lastKept = doc->findBlockByNumber(maxLines_ - 1);
        cursor.setPosition(lastKept.position() + lastKept.length() - 1);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.movePosition(QTextCursor::Start);
    }
    setTextCursor(cursor);
    trimming_ = false;
}
