#pragma once

#include <optional>

#include <QString>

class QWidget;

// The message boxes and file dialogs the console asks the user with. Handlers take this
// interface, so tests answer them with a script instead of a person.
class ConsolePrompts {
public:
    enum class BoxIcon { Information, Question, Warning, Error };

    virtual ~ConsolePrompts() = default;

    // A box with an "OK" button; returns when it is closed.
    virtual void ShowMessage(QWidget* parent, const QString& caption, const QString& text, BoxIcon icon) = 0;
    // A question with "&Yes" and "&No" buttons; true for yes.
    virtual bool AskYesNo(QWidget* parent, const QString& caption, const QString& text) = 0;
    // The open-file dialog; filters as "Name (*.ext)" lines joined by ";;"; nothing when cancelled.
    virtual std::optional<QString> AskOpenFileName(QWidget* parent, const QString& startFolder,
                                                   const QString& filters) = 0;
    // The save-file dialog proposing proposedFile (a full path); nothing when cancelled.
    virtual std::optional<QString> AskSaveFileName(QWidget* parent, const QString& proposedFile,
                                                   const QString& filters) = 0;
    // The same with the dialog's list of recent folders emptied first.
    virtual std::optional<QString> AskSaveFileNameWithoutHistory(QWidget* parent, const QString& proposedFile,
                                                                 const QString& filters)
    {
        return AskSaveFileName(parent, proposedFile, filters);
    }
};

// The real boxes and dialogs.
class WidgetPrompts final : public ConsolePrompts {
public:
    void ShowMessage(QWidget* parent, const QString& caption, const QString& text, BoxIcon icon) override;
    bool AskYesNo(QWidget* parent, const QString& caption, const QString& text) override;
    std::optional<QString> AskOpenFileName(QWidget* parent, const QString& startFolder,
                                           const QString& filters) override;
    std::optional<QString> AskSaveFileName(QWidget* parent, const QString& proposedFile,
                                           const QString& filters) override;
    std::optional<QString> AskSaveFileNameWithoutHistory(QWidget* parent, const QString& proposedFile,
                                                         const QString& filters) override;
};
