/*
 * Wraps a QSystemTrayIcon for one owner window. An event filter on the owner turns minimising and
 * restoring by the user into queued Minimize and Restore calls, which hide the owner into the
 * notification area and bring it back. A poll timer asks trayProbe_ every 100 ms whether an area
 * exists. PutOwnerAway hides the owner only while one does, and otherwise keeps it on screen.
 * changingOwner_ is raised around each state change made here, so the filter ignores them. Changed
 * is where the wanted icon, hint and visibility reach the platform icon.
 */
#include "console/ZafTrayIcon.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QScopedValueRollback>
#include <QWidget>
#include <QWindowStateChangeEvent>

#include "console/ConsoleIcons.h"

namespace {

// The tooltip as the notification area shows it: at most the first 127 characters, never half
// a surrogate pair, and a carriage return as a line break.
QString ToolTipText(const QString& hint)
{
    // Example: a 200-character hint whose 127th character is a high surrogate is cut to 126. A
    // hint of exactly 127 characters is never chopped.
    QString text = hint.left(TZAF_trayicon::kMaxHintLength);
    if (hint.size() > TZAF_trayicon::kMaxHintLength && text.back().isHighSurrogate()) {
        text.chop(1);
    }
    // CRLF goes first, so it becomes one line break, not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

}  // namespace

TZAF_trayicon::TZAF_trayicon(QWidget* owner)
    : QObject(owner),
      owner_(owner),
      trayIcon_(this),
      trayProbe_([] { return QSystemTrayIcon::isSystemTrayAvailable(); })
{
    // Probed once now, so Loaded's first PutOwnerAway already knows; the poll keeps it current.
    trayAvailable_ = trayProbe_();
    connect(&trayIcon_, &QSystemTrayIcon::activated, this, &TZAF_trayicon::Activated);
    if (owner_) {
        // The filter is how the owner's WindowStateChange events reach this object.
        owner_->installEventFilter(this);
    }
    pollTimer_.setInterval(kTrayPollMs);
    connect(&pollTimer_, &QTimer::timeout, this, &TZAF_trayicon::PollNotificationArea);
    // Polling starts at once and lasts as long as this object.
    pollTimer_.start();
}

TZAF_trayicon::~TZAF_trayicon()
{
    // Takes the icon out of the area explicitly when this object goes.
    trayIcon_.hide();
}

void TZAF_trayicon::SetHint(const QString& hint)
{
    hint_ = hint;
    Changed();
}

void TZAF_trayicon::SetIcon(const QIcon& icon)
{
    icon_ = icon;
    Changed();
}

void TZAF_trayicon::SetVisible(bool visible)
{
    // Only a real change calls Changed, so setting the same value twice does nothing.
    if (visible_ != visible) {
        visible_ = visible;
        Changed();
    }
}

void TZAF_trayicon::SetPopupMenu(QMenu* menu)
{
    trayIcon_.setContextMenu(menu);
}

void TZAF_trayicon::Changed()
{
    if (!visible_) {
        if (trayIcon_.isVisible()) {
            trayIcon_.hide();
        }
        return;
    }
    QIcon icon = icon_;
    // The icon falls back to the application's window icon and then to CorvaleIcon, so the area is
    // never handed a null icon.
    if (icon.isNull()) {
        icon = QApplication::windowIcon();
    }
    if (icon.isNull()) {
        icon = CorvaleIcon();
    }
    trayIcon_.setIcon(icon);
    trayIcon_.setToolTip(ToolTipText(hint_));
    // Shown only when not already there, so updates to the icon or tooltip do not re-add it.
    if (!trayIcon_.isVisible()) {
        trayIcon_.show();
    }
}

void TZAF_trayicon::Minimize()
{
    emit OnMinimize();
    // When the filter queued this call the owner is already minimised; a direct call minimises it
    // here, with changingOwner_ keeping the filter from queuing a second Minimize.
    if (owner_ && !(owner_->windowState() & Qt::WindowMinimized)) {
        const QScopedValueRollback<bool> changing(changingOwner_, true);
        owner_->setWindowState(owner_->windowState() | Qt::WindowMinimized);
    }
    // With DoNotHide the owner stays minimised on the taskbar.
    if (!doNotHide_) {
        Hide();
    }
}

void TZAF_trayicon::Restore()
{
    emit OnRestore();
    // A hidden owner comes back through Show; a minimised one that was never hidden, as with
    // DoNotHide, is restored directly.
    if (hidden_) {
        Show();
    } else if (owner_ && (owner_->windowState() & Qt::WindowMinimized)) {
        BringOwnerBack();
    }
}

void TZAF_trayicon::Hide()
{
    emit OnHide();
    PutOwnerAway();
    if (autoShowIcon_) {
        visible_ = true;
        Changed();
    }
    // The title is saved only while savedTitle_ is empty, so a second Hide cannot overwrite it
    // with the blanked title.
    if (hideTitle_ && owner_ && !owner_->windowTitle().isEmpty() && savedTitle_.isEmpty()) {
        savedTitle_ = owner_->windowTitle();
        owner_->setWindowTitle(QString());
    }
    hidden_ = true;
}

void TZAF_trayicon::Show()
{
    // Restored only if the title is still empty, so a title set meanwhile is kept.
    if (!savedTitle_.isEmpty() && owner_ && owner_->windowTitle().isEmpty()) {
        owner_->setWindowTitle(savedTitle_);
        savedTitle_.clear();
    }
    emit OnShow();
    BringOwnerBack();
    if (autoHideIcon_) {
        visible_ = false;
        Changed();
    }
    hidden_ = false;
}

QPoint TZAF_trayicon::GetMousePos() const
{
    return QCursor::pos();
}

void TZAF_trayicon::Loaded()
{
    // Three starts: shown normally; minimised on the taskbar with DoNotHide; or hidden with the
    // icon showing.
    if (!minimizeOnStartup_) {
        BringOwnerBack();
        Changed();
        return;
    }
    if (doNotHide_) {
        if (owner_) {
            const QScopedValueRollback<bool> changing(changingOwner_, true);
            owner_->showMinimized();
        }
        Changed();
        return;
    }
    hidden_ = true;
    visible_ = true;
    PutOwnerAway();
    Changed();
}

void TZAF_trayicon::SetTrayAvailableProbe(std::function<bool()> probe)
{
    trayProbe_ = std::move(probe);
    trayAvailable_ = trayProbe_();
    // The count of failed polls restarts against the new probe.
    trayGonePolls_ = 0;
}

void TZAF_trayicon::PollNotificationArea()
{
    // Example: the area vanishes, and each failed poll counts. On the 30th in a row, about 3 s,
    // the area is taken as gone and a hidden owner is shown. One successful poll in between resets
    // the count.
    if (trayProbe_()) {
        trayGonePolls_ = 0;
        if (!trayAvailable_) {
            trayAvailable_ = true;
            if (visible_) {
                // Add the icon afresh to the new area.
                trayIcon_.hide();
                Changed();
            }
            if (hidden_) {
                // An owner that was shown while no area existed is hidden again now that one is
                // back.
                PutOwnerAway();
            }
        }
    } else if (trayAvailable_ && ++trayGonePolls_ >= kTrayGonePolls) {
        trayAvailable_ = false;
        if (hidden_) {
            PutOwnerAway();
        }
    }
}

bool TZAF_trayicon::eventFilter(QObject* watched, QEvent* event)
{
    // Only changes made by someone else count; those made here run with changingOwner_ raised.
    if (watched == owner_ && event->type() == QEvent::WindowStateChange && !changingOwner_) {
        const Qt::WindowStates before = static_cast<QWindowStateChangeEvent*>(event)->oldState();
        const Qt::WindowStates now = owner_->windowState();
        // Run after the state change is through, not inside it.
        if ((now & Qt::WindowMinimized) && !(before & Qt::WindowMinimized)) {
            QMetaObject::invokeMethod(this, &TZAF_trayicon::Minimize, Qt::QueuedConnection);
        } else if (!(now & Qt::WindowMinimized) && (before & Qt::WindowMinimized)) {
            QMetaObject::invokeMethod(this, &TZAF_trayicon::Restore, Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}

void TZAF_trayicon::Activated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger: emit OnClick(); break;
    case QSystemTrayIcon::DoubleClick: emit OnDblClick(); break;
    // The platform opens PopupMenu itself; a middle click has no event here.
    case QSystemTrayIcon::Context:
    case QSystemTrayIcon::MiddleClick:
    case QSystemTrayIcon::Unknown: break;
    }
}

void TZAF_trayicon::PutOwnerAway()
{
    if (!owner_) {
        return;
    }
    const QScopedValueRollback<bool> changing(changingOwner_, true);
    // With an area the owner is hidden. Without one, a hidden owner is unminimised and shown, and
    // an owner already on screen is left as it is.
    if (trayAvailable_) {
        owner_->hide();
    } else if (!owner_->isVisible()) {
        // Nothing could bring a hidden owner back: show it as a normal window.
        owner_->setWindowState(owner_->windowState() & ~Qt::WindowMinimized);
        owner_->show();
    }
}

void TZAF_trayicon::BringOwnerBack()
{
    if (!owner_) {
        return;
    }
    const QScopedValueRollback<bool> changing(changingOwner_, true);
    // Only the minimised bit is cleared, so a maximised owner comes back maximised.
    owner_->setWindowState(owner_->windowState() & ~Qt::WindowMinimized);
    owner_->show();
    owner_->raise();
    owner_->activateWindow();
}
