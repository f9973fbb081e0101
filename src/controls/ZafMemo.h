#pragma once

#include <QPlainTextEdit>
#include <QStringList>

// A multi-line text control that keeps at most MaxLines lines. Whenever its text changes and
// holds more lines than that, the caret decides which end goes: on line 3 or later (counted
// from 0) the first lines are dropped and the caret goes to the end, so appended lines push
// the oldest out; on one of the first three lines the last lines are dropped and the caret
// goes to the start, so a reader at the top keeps what they read.
class TZAF_memo : public QPlainTextEdit {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TZAF_memo)

public:
    // 0 means no limit; a limit must leave room for the three lines the caret rule looks at.
    static constexpr int NoLimit = 0;
    static constexpr int SmallestLimit = 3;

    explicit TZAF_memo(QWidget* parent = nullptr);

    int MaxLines() const { return maxLines_; }
    // Takes 0 or a value above 2, and applies it at once; other values are ignored.
    void SetMaxLines(int value);

    // Appends each text as a line of its own and puts the caret at the end, in one edit.
    // With a limit, lines that the limit would drop at once are never inserted.
    void AppendLines(const QStringList& lines);
    void AppendLine(const QString& line) { AppendLines({line}); }

    QStringList Lines() const;
    int LineCount() const;

    // Shows the last line, as dragging the vertical scroll bar to the bottom would; the caret
    // stays where it is.
    void ScrollToBottom();

private:
    void applyMaxLines();

    int maxLines_ = NoLimit;
    bool trimming_ = false;
};
