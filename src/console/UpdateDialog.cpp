/*
 * Connects an UpdateRun to Qt widgets. The run calls back through the UpdateWindow methods here to
 * write log rows, move the progress bar, ask questions and start the installer. Each activation
 * queues one FormActivate, which runs the blocking update. Activations caused by the dialog's own
 * boxes are filtered out by the fboxopen and freturnfrombox pair that WithBox sets. A close during
 * a run is only recorded, and CloseWhenRequested carries it out once the run returns. Starting the
 * installer and quitting go through replaceable functions: StartDetachedProgram and a queued
 * application quit by default.
 */
#include "console/UpdateDialog.h"

#include <exception>

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <QScreen>

#include "console/ConsolePrompts.h"
#include "console/DialogLook.h"
#include "console/MainWindow.h"
#include "controls/ZafGrButton.h"
#include "controls/ZafMemo.h"
#include "controls/ZafProgressBar.h"
#include "update/InstallerStart.h"

namespace {

const QString DialogCaption = QStringLiteral("Internet Update");
const QString CloseCaption = QStringLiteral("Close");
const QString InformationCaption = QStringLiteral("Information");
const QString ConfirmCaption = QStringLiteral("Confirm");
const QString StartFailedText = QStringLiteral("The installer could not be started:\n");

constexpr int BarHeight = 25;
constexpr int BarFontPixels = 16;
constexpr int BarBorderWidth = 2;
constexpr int BarSteps = 20;
constexpr double BarRange = 100;
constexpr int ButtonWidth = 76;
constexpr int ButtonHeight = 27;
constexpr int ButtonMargin = 6;

void queueQuit()
{
    // Queued, so the quit takes effect once control is back in the event loop rather than inside
    // the run's call stack.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

}  // namespace

TF_Update::TF_Update(QWidget* owner, ConsolePrompts& prompts, const UpdateSettings& settings)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      ZAF_progressbar1(new TZAF_progressbar(this)),
      ZAF_memo1(new TZAF_memo(this)),
      ZAF_grbutton1(new TZAF_grbutton(this)),
      fprompts(prompts),
      frun(std::make_unique<UpdateRun>(static_cast<UpdateWindow&>(*this), settings)),
      fstartprogram(StartDetachedProgram),
      fquitapplication(queueQuit)
{
    SetUpDialogLook(*this, DialogCaption, QSize(ClientWidth, ClientHeight));

    QFont barFont = DialogFont(BarFontPixels);
    barFont.setBold(true);
    ZAF_progressbar1->setFont(barFont);
    ZAF_progressbar1->SetFontColor(Qt::white);
    ZAF_progressbar1->SetColorStart(QColor(0, 255, 0));
    ZAF_progressbar1->SetColorEnd(QColor(255, 0, 0));
    ZAF_progressbar1->SetColorBack(Qt::black);
    ZAF_progressbar1->SetColorBorder(Qt::black);
    ZAF_progressbar1->SetBorderWidth(BarBorderWidth);
    ZAF_progressbar1->SetSteps(BarSteps);
    ZAF_progressbar1->SetMin(0);
    // The bar runs from 0 to 100 until the run calls SetProgressMaximum with the real size.
    ZAF_progressbar1->SetMax(BarRange);

    ZAF_memo1->SetMaxLines(TZAF_memo::NoLimit);
    ZAF_memo1->setFrameShape(QFrame::NoFrame);
    ZAF_memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    ZAF_memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ZAF_memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ZAF_memo1->setReadOnly(true);

    ZAF_grbutton1->SetCaption(CloseCaption);
    ZAF_grbutton1->resize(ButtonWidth, ButtonHeight);
    connect(ZAF_grbutton1, &TZAF_grbutton::OnClick, this, &TF_Update::ZAF_grbutton1Click);
    // Places the children at the size SetUpDialogLook gave; resizeEvent repeats this for every
    // later size.
    LayOut();
}

TF_Update::~TF_Update() = default;

bool TF_Update::UpdateAvailable()
{
    return frun->UpdateAvailable();
}

void TF_Update::SetProgramStarter(std::function<bool(const QString&)> starter)
{
    fstartprogram = std::move(starter);
}

void TF_Update::SetQuitRequest(std::function<void()> quit)
{
    fquitapplication = std::move(quit);
}

template <typename Ask>
auto TF_Update::WithBox(Ask ask)
{
    // Raises fboxopen for as long as the box is up and restores the earlier value on return, also
    // when ask throws; nested boxes keep it raised until the outermost one returns.
    const QScopedValueRollback<bool> open(fboxopen, true);
    return ask();
}

bool TF_Update::event(QEvent* event)
{
    // Example: Confirm opens a box, the dialog is deactivated with fboxopen set, and
    // freturnfrombox is raised. When the box closes, the activation that follows clears the flag
    // instead of starting a second run.
    if (event->type() == QEvent::WindowDeactivate && fboxopen) {
        freturnfrombox = true;
    } else if (event->type() == QEvent::WindowActivate) {
        if (freturnfrombox) {
            // Our own box handing the focus back is no new activation.
            freturnfrombox = false;
        } else if (!factivationqueued) {
            // Run once the activation is done, so the dialog is painted before the run blocks.
            factivationqueued = true;
            QMetaObject::invokeMethod(this, &TF_Update::FormActivate, Qt::QueuedConnection);
        }
    }
    // Every event still reaches QDialog, so normal activation and painting go on.
    return QDialog::event(event);
}

void TF_Update::showEvent(QShowEvent* event)
{
    QWidget* owner = parentWidget();
    if (owner && owner->isVisible()) {
        // Centres on the owner's frame when the owner is shown, otherwise on the screen's free
        // area. Example: an owner centred at (500,400) and a 490×220 frame put the dialog at
        // (255,290).
        move(owner->frameGeometry().center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    } else if (const QScreen* screen = this->screen()) {
        move(screen->availableGeometry().center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    }
    QDialog::showEvent(event);
}

void TF_Update::resizeEvent(QResizeEvent* event)
{
    LayOut();
    QDialog::resizeEvent(event);
}

void TF_Update::LayOut()
{
    // With the 479×181 client: the button top is 181−6−27 = 148, the log is 148−6−25 = 117 high,
    // and the button's left edge is 479−6−76 = 397.
    const int buttonTop = height() - ButtonMargin - ButtonHeight;
    ZAF_progressbar1->setGeometry(0, 0, width(), BarHeight);
    ZAF_memo1->setGeometry(0, BarHeight, width(), buttonTop - ButtonMargin - BarHeight);
    ZAF_grbutton1->move(width() - ButtonMargin - ButtonWidth, buttonTop);
}

void TF_Update::FormActivate()
{
    // Cleared first, so a later activation can queue a run again even if this run throws.
    factivationqueued = false;
    // The dialog may have been hidden between queuing and running; no run then.
    if (!isVisible()) {
        return;
    }
    try {
        // Blocks until the run ends; clicks on Close reach reject through ProcessPendingEvents
        // meanwhile and only set fcloserequested.
        frun->FormActivate();
    } catch (const std::exception& error) {
        // An error raised mid-run (a time-out, a cut connection, a bad number): the log keeps
        // what it had and the box says why.
        WithBox([&] {
            fprompts.ShowMessage(this, TF_Corvale_Main::ApplicationTitle, QString::fromLocal8Bit(error.what()),
                                 ConsolePrompts::BoxIcon::Error);
        });
    }
    // Whether the run ended normally or with an error, a Close pressed during it takes effect now.
    CloseWhenRequested();
}

void TF_Update::ZAF_grbutton1Click()
{
    // Goes through reject, so the button obeys the same rule as the Escape key.
    reject();
}

void TF_Update::reject()
{
    // While the run is updating, the dialog stays open and the request waits for
    // CloseWhenRequested.
    if (frun->Updating()) {
        fcloserequested = true;
        return;
    }
    QDialog::reject();
}

void TF_Update::closeEvent(QCloseEvent* event)
{
    if (frun->Updating()) {
        fcloserequested = true;
        // Ignoring the event keeps the window open during the run.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TF_Update::CloseWhenRequested()
{
    if (fcloserequested && !frun->Updating()) {
        // Reset before reject, so one request closes the dialog once.
        fcloserequested = false;
        reject();
    }
}

void TF_Update::ClearLog()
{
    ZAF_memo1->clear();
}

void TF_Update::AddLogRow(const QString& row)
{
    ZAF_memo1->AppendLine(row);
    // Keeps the newest row in sight.
    ZAF_memo1->ScrollToBottom();
}

void TF_Update::SetProgressCaption(const QString& caption)
{
    ZAF_progressbar1->SetCaption(caption);
}

void TF_Update::SetProgressMaximum(qint64 maximum)
{
    // The bar works in double; byte counts up to 2^53 convert exactly.
    ZAF_progressbar1->SetMax(static_cast<double>(maximum));
}

void TF_Update::SetProgressPosition(qint64 position)
{
    ZAF_progressbar1->SetPosition(static_cast<double>(position));
}

void TF_Update::ProcessPendingEvents()
{
    // The dialog repaints and takes clicks during the blocking run only through this call.
    QCoreApplication::processEvents();
}

void TF_Update::ShowInformation(const QString& text)
{
    WithBox([&] { fprompts.ShowMessage(this, InformationCaption, text, ConsolePrompts::BoxIcon::Information); });
}

bool TF_Update::Confirm(const QString& question)
{
    return WithBox([&] { return fprompts.AskYesNo(this, ConfirmCaption, question); });
}

std::optional<QString> TF_Update::AskSaveFileName(const QString& proposedFile)
{
    // The box guard covers the save dialog too, so the focus it hands back starts no run.
    return WithBox([&] { return fprompts.AskSaveFileNameWithoutHistory(this, proposedFile, QString()); });
}

void TF_Update::StartProgram(const QString& path)
{
    // Kept for QuitApplication; the error box shows the absolute path of the installer.
    fstartfailed = !fstartprogram(path);
    if (fstartfailed) {
        WithBox([&] {
            fprompts.ShowMessage(this, TF_Corvale_Main::ApplicationTitle,
                                 StartFailedText + QFileInfo(path).absoluteFilePath(), ConsolePrompts::BoxIcon::Error);
        });
    }
}

void TF_Update::QuitApplication()
{
    // Quitting when the installer did not start would leave the directory unserved for nothing.
    if (!fstartfailed) {
        // By default this posts a quit to the application's event loop.
        fquitapplication();
    }
}
