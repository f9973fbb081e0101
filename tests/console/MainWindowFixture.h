/*
 * Shared set-up for the console window tests. ScriptedPrompts answers boxes and dialogs from
 * queues and logs each request. waitFor pumps the event loop, and resetSettings clears the global
 * Settings before and after each test. MainWindowTest gives every test its own base, data and
 * config-home folders and a small script as the executable. A test writes the configuration, then
 * calls start, which builds the window, collects output lines under a lock and runs FormCreate;
 * TearDown runs FormDestroy and restores XDG_CONFIG_HOME.
 */
#pragma once
// A console window over temporary folders, with scripted prompts and its log captured.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "app/ServerHost.h"
#include "console/ConsolePrompts.h"
#include "console/MainWindow.h"
#include "controls/ZafMemo.h"
#include "util/Settings.h"

#include "TestFiles.h"

namespace windowtest {

// Default wait in milliseconds for waitFor.
constexpr int GenerousMs = 20000;

// Answers boxes and file dialogs from a script and records what was asked.
class ScriptedPrompts final : public ConsolePrompts {
public:
    // One record for each prompt, so tests can check both the order of prompts and what each one
    // showed.
    struct Asked {
        QString kind;  // "message", "yesno", "open", "save"
        QString caption;
        QString text;  // message text, or start folder / proposed file
        QString filters;
        // Yes/no questions record Question and file dialogs Information, so Error and Warning only
        // come from ShowMessage.
        BoxIcon icon = BoxIcon::Information;
    };

    std::deque<bool> yesNoAnswers;
    std::deque<std::optional<QString>> fileAnswers;
    QList<Asked> asked;

    void ShowMessage(QWidget*, const QString& caption, const QString& text, BoxIcon icon) override
    {
        asked.append({QStringLiteral("message"), caption, text, QString(), icon});
    }
    bool AskYesNo(QWidget*, const QString& caption, const QString& text) override
    {
        asked.append({QStringLiteral("yesno"), caption, text, QString(), BoxIcon::Question});
        // An empty queue answers No, and an empty file queue answers a cancelled dialog, so an
        // unscripted prompt acts as a refusal instead of blocking.
        return takeFront(yesNoAnswers, false);
    }
    std::optional<QString> AskOpenFileName(QWidget*, const QString& startFolder, const QString& filters) override
    {
        asked.append({QStringLiteral("open"), QString(), startFolder, filters, BoxIcon::Information});
        // Open and save dialogs share one queue of file answers, taken in the order the dialogs
        // appear.
        return takeFront(fileAnswers, std::optional<QString>());
    }
    std::optional<QString> AskSaveFileName(QWidget*, const QString& proposedFile, const QString& filters) override
    {
        asked.append({QStringLiteral("save"), QString(), proposedFile, filters, BoxIcon::Information});
        return takeFront(fileAnswers, std::optional<QString>());
    }

    QStringList kinds() const
    {
        QStringList result;
        for (const Asked& a : asked) {
            result << a.kind;
        }
        return result;
    }

private:
    // Copies the front answer before popping it, and returns the fallback when the queue is empty.
    template <typename T>
    static T takeFront(std::deque<T>& answers, T fallback)
    {
        if (answers.empty()) {
            return fallback;
        }
        T answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// Runs the event loop until the condition holds or a generous time has passed.
inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = GenerousMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so a condition that already holds returns true
    // even with a zero timeout.
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        // At most 20 ms of events and then a 5 ms sleep, so the loop does not spin while other
        // threads work.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

inline void resetSettings()
{
    // Settings is shared with the server's threads, so it is reset under its lock: port 0, no logo
    // and every switch off.
    QMutexLocker locker(&Settings.Lock);
    Settings.Port = 0;
    Settings.LogoPicture.clear();
    Settings.LeaveCopy = Settings.disableupload = Settings.disablemodify = Settings.SearchWithWildcards = false;
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetSettings();
        // The autostart entry lives under XDG_CONFIG_HOME; every test gets its own.
        savedConfigHome_ = qgetenv("XDG_CONFIG_HOME");
        // The old value is saved first so TearDown can put it back.
        qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
        executable = base.filePath("corvale");
        writeFile(executable, "#!/bin/sh\n");
    }

    void TearDown() override
    {
        // FormDestroy runs before the window is destroyed, and its error text is ignored here.
        if (window) {
            QString error;
            window->FormDestroy(error);
            window.reset();
        }
        qputenv("XDG_CONFIG_HOME", savedConfigHome_);
        // Resetting again keeps one test's settings from reaching the next.
        resetSettings();
    }

    // Ends in a slash so callers can append file names directly.
    QString baseFolder() const { return base.path() + "/"; }
    // The Corvale folder inside dataRoot, which is not created here.
    QString dataFolder() const { return dataRoot.path() + "/Corvale/"; }
    QString configPath() const { return baseFolder() + "Corvale.config"; }
    QString autostartEntryPath() const { return configHome.path() + "/autostart/Corvale.desktop"; }

    // A configuration with the given lines; port 0 lets the system choose a free one.
    void writeConfig(const QByteArray& extraLines = {}) const
    {
        // Extra lines must bring their own CRLF endings.
        writeFile(configPath(), "[Corvale]\r\nport=0\r\n" + extraLines);
    }

    // Creates and starts the console; the configuration must already be written.
    void start()
    {
        // prompts is passed to the window, and window is declared after it so it is destroyed
        // first.
        window = std::make_unique<TF_Corvale_Main>(baseFolder(), dataFolder(), executable, prompts);
        // Lines may arrive from worker threads, so they are appended under outputLock.
        window->SetLineOutput([this](const QString& line) {
            QMutexLocker locker(&outputLock);
            output << line;
        });
        window->show();
        window->FormCreate();
    }

    quint16 port() { return window->Host().ListeningPort(); }

    template <typename T>
    T* control(const char* name)
    {
        // A missing control records a test failure and returns null.
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    QStringList outputLines()
    {
        QMutexLocker locker(&outputLock);
        // Returns a copy taken under the lock.
        return output;
    }

    // The view's lines without their time: what follows the first "> ".
    QStringList viewTexts()
    {
        QStringList texts;
        for (const QString& line : window->LogView().Lines()) {
            // "12:00:01> hello" gives "hello"; a line without "> " makes indexOf return -1, so
            // only its first character is dropped.
            texts << line.mid(line.indexOf(QLatin1String("> ")) + 2);
        }
        return texts;
    }

    QTemporaryDir base;
    QTemporaryDir dataRoot;
    QTemporaryDir configHome;
    QString executable;
    ScriptedPrompts prompts;
    std::unique_ptr<TF_Corvale_Main> window;
    QMutex outputLock;
    QStringList output;

private:
    QByteArray savedConfigHome_;
};

}  // namespace windowtest
