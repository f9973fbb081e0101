#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include "console/LogLineQueue.h"

class ConsolePrompts;
class QCheckBox;
class QDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTimer;
class TServerHost;
class TZAF_LogFile;
class TZAF_memo;
class TZAF_grbutton;
class TZAF_trayicon;

// The administrator's console: the settings switches, the logo chooser, the port, the log view
// and the About, Update and Import buttons, over the same host as the headless server. Every
// handler runs on the window's thread except ZAF_logfile1Log, which runs on whichever thread
// logs and only queues the line.
class TF_Corvale_Main : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TF_Corvale_Main)

public:
    // The name of the autostart entry and the window's caption.
    static const QString ApplicationTitle;
    // The log view keeps this many of the newest lines.
    static constexpr int LogViewLines = 100;
    // How often queued log lines are moved into the view.
    static constexpr int LogDrainIntervalMs = 200;
    static constexpr int StatusIntervalMs = 1000;

    // Which status image the notification area shows.
    enum StatusIconIndex { NoStatusIcon = 0, ListeningIcon = 1, StoppedIcon = 2 };

    // baseFolder and dataFolder as for the host; executablePath is what the autostart entry
    // starts. The prompts answer every box and file dialog.
    TF_Corvale_Main(const QString& baseFolder, const QString& dataFolder, const QString& executablePath,
                    ConsolePrompts& prompts, QWidget* parent = nullptr);
    ~TF_Corvale_Main() override;

    // Start-up with the console's three steps; an error ends it and is shown in a box.
    void FormCreate();
    // Shut-down: stops the server, then writes the configuration. False with the reason when
    // the configuration could not be written.
    bool FormDestroy(QString& error);

    // The dialogs the About and Update buttons show modally; the window does not own them.
    void SetAboutDialog(QDialog* dialog) { aboutDialog_ = dialog; }
    void SetUpdateDialog(QDialog* dialog) { updateDialog_ = dialog; }
    // Receives every log line as the view shows it, in order, on the logging thread; standard
    // output unless replaced. Set before start-up.
    void SetLineOutput(std::function<void(const QString& line)> output) { lineOutput_ = std::move(output); }

    TServerHost& Host() { return *host_; }
    TZAF_memo& LogView() { return *ZAF_memo1; }
    const LogLineQueue& PendingLogLines() const { return pendingLines_; }
    TZAF_trayicon& TrayIcon() { return *ZAF_trayicon1; }
    int ActiveIconIndex() const { return FActiveIconIndex; }

    // The handlers of the window's controls and timer, public so tests run them as a click would.
    void Timer1Timer();
    void ZAF_trayicon1Click();
    void ZAF_logfile1Log(TZAF_LogFile& Sender, QString& Txt);
    void CheckBox1Click();
    void CheckBox2Click();
    void CheckBox3Click();
    void CheckBox4Click();
    void CheckBox5Click();
    void ZAF_edit1Change();
    void Edit1Change();
    void Edit1MouseEnter();
    void ZAF_grbutton1Click();
    void ZAF_grbutton2Click();
    void ZAF_grbutton3Click();

    // Moves the queued log lines into the view; the drain timer calls it.
    void DrainLogLines();

signals:
    // The user closed the console: the program ends.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void showSettings();
    void setStatus(int index, const QString& hint);
    void showError(const QString& text);
    // Runs a handler; an error escaping it is shown in a box and the console goes on.
    void guarded(const std::function<void()>& handler);

    QString executablePath_;
    ConsolePrompts& prompts_;
    std::unique_ptr<TServerHost> host_;
    LogLineQueue pendingLines_{LogViewLines};
    std::function<void(const QString&)> lineOutput_;
    QDialog* aboutDialog_ = nullptr;
    QDialog* updateDialog_ = nullptr;

    int FActiveIconIndex = NoStatusIcon;

    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* ZAF_edit1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QCheckBox* CheckBox5 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QCheckBox* CheckBox4 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    TZAF_memo* ZAF_memo1 = nullptr;
    TZAF_grbutton* ZAF_grbutton1 = nullptr;
    TZAF_grbutton* ZAF_grbutton3 = nullptr;
    TZAF_grbutton* ZAF_grbutton2 = nullptr;
    TZAF_trayicon* ZAF_trayicon1 = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* logDrainTimer_ = nullptr;
};
