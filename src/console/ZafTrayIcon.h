#pragma once

#include <functional>

#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>

class QMenu;
class QWidget;

// The notification-area icon of an owner window. Minimising the owner hides it and shows the
// icon; Restore, which the owner's OnClick handler calls, shows the owner and removes the icon.
//
// The notification area may be missing (the panel starts after us, or is restarted): the owner
// is then never hidden, only minimised or shown as a normal window, so it stays reachable; when
// an area appears, an owner waiting to be hidden moves into it.
//
// The platform's tray icon reports clicks, double clicks and the context menu only: pointer
// moves, button downs and ups, and entering or leaving the icon are not reported, so there are
// no such events here. HintDelay is kept but the platform decides when a tooltip shows.
class TZAF_trayicon : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TZAF_trayicon)

public:
    // The longest tooltip the icon shows.
    static constexpr int kMaxHintLength = 127;
    // How often the notification area is looked for.
    static constexpr int kTrayPollMs = 100;
    // Polls a vanished notification area may take to come back (a panel restarting) before
    // a hidden owner is shown instead.
    static constexpr int kTrayGonePolls = 30;

    explicit TZAF_trayicon(QWidget* owner);
    ~TZAF_trayicon() override;

    bool DoNotHide() const { return doNotHide_; }
    void SetDoNotHide(bool value) { doNotHide_ = value; }
    bool HideTitle() const { return hideTitle_; }
    void SetHideTitle(bool value) { hideTitle_ = value; }
    bool AutoShowIcon() const { return autoShowIcon_; }
    void SetAutoShowIcon(bool value) { autoShowIcon_ = value; }
    bool AutoHideIcon() const { return autoHideIcon_; }
    void SetAutoHideIcon(bool value) { autoHideIcon_ = value; }
    bool MinimizeOnStartup() const { return minimizeOnStartup_; }
    void SetMinimizeOnStartup(bool value) { minimizeOnStartup_ = value; }
    int HintDelay() const { return hintDelay_; }
    void SetHintDelay(int value) { hintDelay_ = value; }

    QString Hint() const { return hint_; }
    void SetHint(const QString& hint);
    QIcon Icon() const { return icon_; }
    void SetIcon(const QIcon& icon);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    QMenu* PopupMenu() const { return trayIcon_.contextMenu(); }
    void SetPopupMenu(QMenu* menu);

    // Applies the icon state to the notification area.
    void Changed();
    // The owner was minimised: unless DoNotHide, hide it into the notification area.
    void Minimize();
    // The owner was restored: show it if it was hidden.
    void Restore();
    void Hide();
    void Show();
    bool IsHidden() const { return hidden_; }
    // The pointer's position on the screen.
    QPoint GetMousePos() const;

    // Once the owner is set up, instead of showing it: with MinimizeOnStartup it goes to the
    // notification area (or shows itself when there is none), otherwise it is shown.
    void Loaded();

    // Whether a notification area is there; tests replace the platform's answer.
    void SetTrayAvailableProbe(std::function<bool()> probe);
    bool TrayAvailable() const { return trayAvailable_; }
    // Whether the icon is in the notification area, and what it shows there.
    bool IconShown() const { return trayIcon_.isVisible(); }
    QString ShownToolTip() const { return trayIcon_.toolTip(); }
    QIcon ShownIcon() const { return trayIcon_.icon(); }

public slots:
    // Looks for the notification area (run by the poll timer).
    void PollNotificationArea();

signals:
    void OnClick();
    void OnDblClick();
    void OnMinimize();
    void OnRestore();
    void OnShow();
    void OnHide();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Activated(QSystemTrayIcon::ActivationReason reason);
    // Hides the owner where a notification area can bring it back, otherwise keeps it reachable.
    void PutOwnerAway();
    void BringOwnerBack();

    QPointer<QWidget> owner_;
    QSystemTrayIcon trayIcon_;
    QTimer pollTimer_;
    std::function<bool()> trayProbe_;

    bool doNotHide_ = false;
    bool hideTitle_ = false;
    bool autoShowIcon_ = true;
    bool autoHideIcon_ = true;
    bool minimizeOnStartup_ = false;
    int hintDelay_ = 500;
    QString hint_;
    QIcon icon_;
    bool visible_ = false;

    bool hidden_ = false;
    QString savedTitle_;
    bool trayAvailable_ = false;
    int trayGonePolls_ = 0;
    // Set while we change the owner's window state ourselves, so that is not taken as the user's.
    bool changingOwner_ = false;
};
