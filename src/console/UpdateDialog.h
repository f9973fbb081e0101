#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDialog>
#include <QString>

#include "update/UpdateRun.h"
#include "update/UpdateWindow.h"

class ConsolePrompts;
class TZAF_grbutton;
class TZAF_memo;
class TZAF_progressbar;

// The "Internet Update" dialog: every time it becomes the active window it checks the update
// server, shows the change notes, downloads the installer where the user says and offers to
// run it. The run blocks this thread; the dialog stays painted because the run lets pending
// events through after every status line and every piece of the download.
class TF_Update final : public QDialog, private UpdateWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TF_Update)

public:
    static constexpr int ClientWidth = 479;
    static constexpr int ClientHeight = 181;

    TF_Update(QWidget* owner, ConsolePrompts& prompts,
              const UpdateSettings& settings = UpdateSettings::ForRunningExecutable());
    ~TF_Update() override;

    // A run that stops after the check; true when the server has a newer build. Errors of the
    // connection pass out to the caller.
    bool UpdateAvailable();

    // How a downloaded installer is started (true when it started) and how the application is
    // asked to quit afterwards; tests replace both.
    void SetProgramStarter(std::function<bool(const QString&)> starter);
    void SetQuitRequest(std::function<void()> quit);

    UpdateRun& Run() { return *frun; }

    TZAF_progressbar* const ZAF_progressbar1;
    TZAF_memo* const ZAF_memo1;
    TZAF_grbutton* const ZAF_grbutton1;

public slots:
    void reject() override;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormActivate();
    void ZAF_grbutton1Click();
    void CloseWhenRequested();
    // The bar across the top, the button in the bottom right corner, the log between them.
    void LayOut();
    // Runs a box of ours, so the activation it hands back starts no run.
    template <typename Ask>
    auto WithBox(Ask ask);

    // UpdateWindow
    void ClearLog() override;
    void AddLogRow(const QString& row) override;
    void SetProgressCaption(const QString& caption) override;
    void SetProgressMaximum(qint64 maximum) override;
    void SetProgressPosition(qint64 position) override;
    void ProcessPendingEvents() override;
    void ShowInformation(const QString& text) override;
    bool Confirm(const QString& question) override;
    std::optional<QString> AskSaveFileName(const QString& proposedFile) override;
    void StartProgram(const QString& path) override;
    void QuitApplication() override;

    ConsolePrompts& fprompts;
    std::unique_ptr<UpdateRun> frun;
    std::function<bool(const QString&)> fstartprogram;
    std::function<void()> fquitapplication;
    bool factivationqueued = false;  // one run per burst of activations
    bool fcloserequested = false;    // "Close" during a run closes once the run has returned
    bool fboxopen = false;           // one of our boxes or the save dialog is up
    bool freturnfrombox = false;     // the next activation only hands the focus back from it
    bool fstartfailed = false;
};
