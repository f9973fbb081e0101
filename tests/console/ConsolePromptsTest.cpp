/*
 * Checks that WidgetPrompts' save dialog opens on the proposed file and drops the history earlier
 * file dialogs left behind, both when accepted and when cancelled. While the prompt blocks in its
 * modal loop, a polling timer finds the visible QFileDialog, records its history and selection,
 * then accepts or rejects it.
 */
#include "console/ConsolePrompts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Answers the next file dialog that appears: records what it shows, then accepts or cancels.
struct FileDialogAnswer {
    bool accept = true;
    bool seen = false;
    QStringList history;
    QStringList selected;

    void ArmFor(QObject* context)
    {
        // Parented to the context so it is deleted with it; it keeps firing inside the modal
        // dialog's own event loop.
        auto* poll = new QTimer(context);
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, [this, poll] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) {
                return;
            }
            // Stopping first keeps a later tick from answering the same or a following dialog.
            poll->stop();
            seen = true;
            history = dialog->history();
            selected = dialog->selectedFiles();
            QDialog* asDialog = dialog;
            accept ? asDialog->accept() : asDialog->reject();
        });
        poll->start();
    }
};

TEST(ConsolePromptsTest, SaveDialogWithoutHistoryProposesTheFile)
{
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString proposed = dir.path() + "/CorvaleInstall.exe";
    // An earlier dialog leaves its history behind.
    {
        QFileDialog earlier;
        earlier.setHistory({elsewhere.path()});
    }
    {
        // A fresh dialog that sees the earlier folder shows that history is shared between
        // dialogs; otherwise the test would prove nothing.
        QFileDialog probe;
        ASSERT_TRUE(probe.history().contains(elsewhere.path())) << "file dialogs here keep no history to clear";
    }

    QObject context;
    WidgetPrompts prompts;
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "accepted" : "cancelled");
        FileDialogAnswer answer;
        answer.accept = accept;
        answer.ArmFor(&context);
        const std::optional<QString> chosen = prompts.AskSaveFileNameWithoutHistory(nullptr, proposed, QString());
        ASSERT_TRUE(answer.seen);
        // Only the folder it opened in, none of the earlier ones.
        EXPECT_EQ(answer.history, QStringList{dir.path()});
        EXPECT_EQ(answer.selected, QStringList{proposed});
        // A cancelled dialog gives nullopt, not an empty string.
        EXPECT_EQ(chosen, accept ? std::optional<QString>(proposed) : std::nullopt);
    }
}

}  // namespace
