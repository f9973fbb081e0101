/*
 * Tests TZAF_trayicon, which hides an owner window into the notification area and brings it back,
 * and the built-in console icons. The fixture replaces the tray availability check with a flag the
 * test flips and then polls. It connects OnClick to Restore, so a click brings the window back.
 * Clicks are imitated by emitting the activated signal of the tray's QSystemTrayIcon child
 * directly. The cases cover startup, minimise and restore round trips, the kinds of click, an area
 * that appears or vanishes, the hiding options, tooltip cutting and icon choice.
 */
#include "console/ZafTrayIcon.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "console/ConsoleIcons.h"

namespace {

// Renders at 16 by 16 in a fixed pixel format, so icons compare by their pixels.
QImage Pixels(const QIcon& icon)
{
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

// An owner window with its tray icon, and a notification area the test switches on and off.
class TrayIconTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner_.setWindowTitle("Corvale");
        // The tray sees a notification area exactly when areaThere_ is true.
        tray_.SetTrayAvailableProbe([this] { return areaThere_; });
        tray_.SetMinimizeOnStartup(true);
        // Restore is connected only here, so a click restores the window because of this
        // connection.
        QObject::connect(&tray_, &TZAF_trayicon::OnClick, &tray_, &TZAF_trayicon::Restore);
    }

    void SetArea(bool there)
    {
        areaThere_ = there;
        // Polling applies the flag change at once.
        tray_.PollNotificationArea();
    }

    void MinimiseOwner()
    {
        owner_.setWindowState(owner_.windowState() | Qt::WindowMinimized);
        QApplication::processEvents();
    }

    void Click(QSystemTrayIcon::ActivationReason reason = QSystemTrayIcon::Trigger)
    {
        // Emitting activated imitates a click without a real notification area.
        auto* icon = tray_.findChild<QSystemTrayIcon*>();
        ASSERT_NE(icon, nullptr);
        emit icon->activated(reason);
        QApplication::processEvents();
    }

    bool OwnerShownNormal() const { return owner_.isVisible() && !owner_.isMinimized(); }

    bool areaThere_ = true;
    QWidget owner_;
    // Declared after owner_, so the tray is built after its owner and destroyed before it.
    TZAF_trayicon tray_{&owner_};
};

TEST_F(TrayIconTest, StartsInTheNotificationAreaAndAClickBringsTheWindow)
{
    tray_.Loaded();
    EXPECT_FALSE(owner_.isVisible());
    EXPECT_TRUE(tray_.IconShown());
    EXPECT_TRUE(tray_.IsHidden());

    QSignalSpy shown(&tray_, &TZAF_trayicon::OnShow);
    Click();
    EXPECT_TRUE(OwnerShownNormal());
    EXPECT_FALSE(tray_.IconShown());
    EXPECT_FALSE(tray_.IsHidden());
    EXPECT_EQ(shown.count(), 1);
}

TEST_F(TrayIconTest, WithoutMinimizeOnStartupTheWindowShowsAndNoIcon)
{
    tray_.SetMinimizeOnStartup(false);
    tray_.Loaded();
    EXPECT_TRUE(OwnerShownNormal());
    EXPECT_FALSE(tray_.IconShown());
    EXPECT_FALSE(tray_.IsHidden());
}

TEST_F(TrayIconTest, MinimisingTheWindowHidesItIntoTheAreaAndTheClickBringsItBack)
{
    tray_.SetMinimizeOnStartup(false);
    tray_.Loaded();
    QSignalSpy minimised(&tray_, &TZAF_trayicon::OnMinimize);
    QSignalSpy hidden(&tray_, &TZAF_trayicon::OnHide);
    QSignalSpy restored(&tray_, &TZAF_trayicon::OnRestore);

    MinimiseOwner();
    EXPECT_FALSE(owner_.isVisible());
    EXPECT_TRUE(tray_.IconShown());
    EXPECT_TRUE(tray_.IsHidden());
    EXPECT_EQ(minimised.count(), 1);
    EXPECT_EQ(hidden.count(), 1);

    Click();
    EXPECT_TRUE(OwnerShownNormal());
    EXPECT_FALSE(tray_.IconShown());
    EXPECT_EQ(restored.count(), 1);

    // And once more: the round trip repeats.
    MinimiseOwner();
    EXPECT_FALSE(owner_.isVisible());
    EXPECT_TRUE(tray_.IconShown());
}

TEST_F(TrayIconTest, ClicksDoubleClicksAndTheMenuRaiseTheirOwnEvents)
{
    const struct {
        QSystemTrayIcon::ActivationReason reason;
        int clicks;
        int doubleClicks;
    } cases[] = {
        {QSystemTrayIcon::Trigger, 1, 0},
        {QSystemTrayIcon::DoubleClick, 0, 1},
        {QSystemTrayIcon::Context, 0, 0},
        {QSystemTrayIcon::MiddleClick, 0, 0},
    };
    // Context and MiddleClick raise neither OnClick nor OnDblClick.
    for (const auto& c : cases) {
        QSignalSpy clicks(&tray_, &TZAF_trayicon::OnClick);
        QSignalSpy doubleClicks(&tray_, &TZAF_trayicon::OnDblClick);
        Click(c.reason);
        EXPECT_EQ(clicks.count(), c.clicks) << c.reason;
        EXPECT_EQ(doubleClicks.count(), c.doubleClicks) << c.reason;
    }
}

TEST_F(TrayIconTest, WithoutAnAreaAtStartTheWindowShowsAndMovesInWhenOneAppears)
{
    areaThere_ = false;
    tray_.SetTrayAvailableProbe([this] { return areaThere_; });
    tray_.Loaded();
    // With no area there is no icon to click, so the window must stay in view, although the tray
    // still counts as hidden.
    EXPECT_TRUE(OwnerShownNormal()) << "nothing else could bring the window back";
    EXPECT_TRUE(tray_.IsHidden());

    SetArea(true);
    EXPECT_FALSE(owner_.isVisible());
    EXPECT_TRUE(tray_.IconShown());

    Click();
    EXPECT_TRUE(OwnerShownNormal());
}

TEST_F(TrayIconTest, MinimisingWithoutAnAreaKeepsTheWindowInTheTaskbar)
{
    areaThere_ = false;
    tray_.SetTrayAvailableProbe([this] { return areaThere_; });
    tray_.SetMinimizeOnStartup(false);
    tray_.Loaded();

    MinimiseOwner();
    EXPECT_TRUE(owner_.isVisible());
    EXPECT_TRUE(owner_.isMinimized());

    SetArea(true);
    EXPECT_FALSE(owner_.isVisible()) << "a waiting window moves into the new area";
    EXPECT_TRUE(tray_.IconShown());
}

TEST_F(TrayIconTest, AnAreaThatVanishesForLongShowsTheWindowAndTakesItBackWhenItReturns)
{
    tray_.Loaded();
    areaThere_ = false;
    // kTrayGonePolls - 1 polls without an area leave the window hidden; the next poll shows it.
    for (int poll = 1; poll < TZAF_trayicon::kTrayGonePolls; ++poll) {
        tray_.PollNotificationArea();
    }
    EXPECT_FALSE(owner_.isVisible()) << "a panel restarting takes a moment";
    tray_.PollNotificationArea();
    EXPECT_TRUE(OwnerShownNormal());

    SetArea(true);
    EXPECT_FALSE(owner_.isVisible());
    EXPECT_TRUE(tray_.IconShown());
    EXPECT_TRUE(tray_.IsHidden());
}

TEST_F(TrayIconTest, DoNotHideAndTheAutoIconSwitches)
{
    // Each row sets the three switches and expects: hidden after minimising, an icon after
    // minimising, and an icon still there after the click.
    const struct {
        const char* name;
        bool doNotHide, autoShowIcon, autoHideIcon;
        bool hiddenAfterMinimise, iconAfterMinimise, iconAfterClick;
    } cases[] = {
        {"defaults", false, true, true, true, true, false},
        {"DoNotHide keeps the window minimised", true, true, true, false, false, false},
        {"no AutoShowIcon", false, false, true, true, false, false},
        {"no AutoHideIcon", false, true, false, true, true, true},
    };
    for (const auto& c : cases) {
        QWidget owner;
        TZAF_trayicon tray(&owner);
        tray.SetTrayAvailableProbe([] { return true; });
        QObject::connect(&tray, &TZAF_trayicon::OnClick, &tray, &TZAF_trayicon::Restore);
        tray.SetDoNotHide(c.doNotHide);
        tray.SetAutoShowIcon(c.autoShowIcon);
        tray.SetAutoHideIcon(c.autoHideIcon);
        tray.Loaded();

        // Minimised right after Loaded, with no SetMinimizeOnStartup given.
        owner.setWindowState(Qt::WindowMinimized);
        QApplication::processEvents();
        EXPECT_EQ(tray.IsHidden(), c.hiddenAfterMinimise) << c.name;
        EXPECT_EQ(owner.isVisible(), !c.hiddenAfterMinimise) << c.name;
        EXPECT_EQ(tray.IconShown(), c.iconAfterMinimise) << c.name;

        emit tray.findChild<QSystemTrayIcon*>()->activated(QSystemTrayIcon::Trigger);
        QApplication::processEvents();
        EXPECT_TRUE(owner.isVisible() && !owner.isMinimized()) << c.name;
        EXPECT_EQ(tray.IconShown(), c.iconAfterClick) << c.name;
    }
}

TEST_F(TrayIconTest, HideTitleClearsTheTitleWhileHidden)
{
    tray_.SetHideTitle(true);
    tray_.SetMinimizeOnStartup(false);
    tray_.Loaded();
    MinimiseOwner();
    EXPECT_EQ(owner_.windowTitle(), "");
    Click();
    EXPECT_EQ(owner_.windowTitle(), "Corvale");
}

TEST_F(TrayIconTest, TheTooltipIsTheHintCutTo127CharactersWithItsLineBreak)
{
    // One character made of two UTF-16 units. Cutting at 127 units would split it, so the whole
    // character is dropped and 126 remain.
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");  // two UTF-16 units
    const struct {
        QString hint;
        QString tooltip;
    } cases[] = {
        {"Corvale\rServer is listening", "Corvale\nServer is listening"},
        {"Corvale\r\nServer is stopped", "Corvale\nServer is stopped"},
        {QString(127, 'x'), QString(127, 'x')},
        {QString(200, 'x'), QString(127, 'x')},
        {QString(126, 'x') + smile, QString(126, 'x')},
        {"", ""},
    };
    tray_.Loaded();
    for (const auto& c : cases) {
        tray_.SetHint(c.hint);
        // Hint returns the text as set; only the tooltip is changed. A lone CR and a CRLF each
        // become one LF.
        EXPECT_EQ(tray_.Hint(), c.hint);
        EXPECT_EQ(tray_.ShownToolTip(), c.tooltip) << c.hint.toStdString();
    }
}

TEST_F(TrayIconTest, TheIconIsItsOwnOrElseTheProgramsIcon)
{
    tray_.Loaded();
    // With no icon set, the tray shows the program's icon.
    EXPECT_EQ(Pixels(tray_.ShownIcon()), Pixels(CorvaleIcon()));
    tray_.SetIcon(StatusImageIcon(StatusImage::Listening));
    EXPECT_EQ(Pixels(tray_.ShownIcon()), Pixels(StatusImageIcon(StatusImage::Listening)));
    tray_.SetIcon(StatusImageIcon(StatusImage::Stopped));
    EXPECT_EQ(Pixels(tray_.ShownIcon()), Pixels(StatusImageIcon(StatusImage::Stopped)));
}

TEST(ConsoleIcons, FourDistinctStatusImagesAndTheProgramIconAreBuiltIn)
{
    QList<QImage> seen;
    // Every valid index gives a distinct image at 16 by 16 only.
    for (int index = 0; index < kStatusImageCount; ++index) {
        const QImage image = Pixels(StatusImageIcon(index));
        ASSERT_FALSE(StatusImageIcon(index).isNull()) << index;
        EXPECT_EQ(StatusImageIcon(index).availableSizes(), QList<QSize>{QSize(16, 16)}) << index;
        EXPECT_FALSE(seen.contains(image)) << index;
        seen.append(image);
    }
    // An index outside the range gives a null icon.
    EXPECT_TRUE(StatusImageIcon(kStatusImageCount).isNull());
    EXPECT_TRUE(StatusImageIcon(-1).isNull());
    EXPECT_TRUE(CorvaleIcon().availableSizes().contains(QSize(256, 256)));
    // The program icon has a 256 by 256 size and does not look like any status image at 16 by 16.
    EXPECT_FALSE(seen.contains(Pixels(CorvaleIcon())));
}

}  // namespace
