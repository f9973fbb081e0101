/*
 * Runs the console's main window. A settings group writes straight into the shared Settings under
 * its lock, a log view shows server lines, three buttons open About, Update and Import, and a tray
 * icon's image follows the server state. The window owns a TServerHost. FormCreate gives the host
 * start-up callbacks that reset the tray status and fill the fields once the configuration is
 * read, then calls the host's FormCreate. FormDestroy stops the status timer, calls the host's
 * FormDestroy and drains what is left of the log. Log lines reach stdout at once and a queue that
 * a timer empties into the view on the window's thread. Handlers run through guarded, which turns
 * exceptions into error boxes.
 */
#include "console/MainWindow.h"

#include <cstdio>
#include <exception>

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMutexLocker>
#include <QTimer>
#include <QVBoxLayout>

#include "app/AutostartEntry.h"
#include "app/CommandLine.h"
#include "app/CsvImport.h"
#include "app/LogViewLine.h"
#include "app/ServerHost.h"
#include "console/ConsoleIcons.h"
#include "console/ConsolePrompts.h"
#include "console/ZafTrayIcon.h"
#include "controls/ZafGrButton.h"
#include "controls/ZafMemo.h"
#include "util/LogFile.h"
#include "util/Settings.h"
#include "workbook/Workbook.h"

const QString TF_Corvale_Main::ApplicationTitle = QStringLiteral("Corvale");

namespace {

const QString SettingsCaption = QStringLiteral("Settings");
const QString PortCaption = QStringLiteral("Port to Listen to:");
const QString PortHint = QStringLiteral("Server Default Port (http = 80); a change takes effect at the next start");
const QString LogoCaption = QStringLiteral("Logo Picture:");
const QString WildcardsCaption = QStringLiteral("Use wildcards on search (*, ?)");
const QString WildcardsHint = QStringLiteral("Use wildcards on search (*, ?)");
const QString NoUploadCaption = QStringLiteral("Do not allow uploading photos");
const QString NoUploadHint = QStringLiteral("Disable upload pictures possibility from the client");
const QString CopyCaption = QStringLiteral("Make Copy of Orignal Photo");
const QString NoModifyCaption = QStringLiteral("Do not allow modifying content");
const QString NoModifyHint = QStringLiteral("Do not allow clients to modify data");
const QString AutostartCaption = QStringLiteral("Start at login");
const QString AutostartHint = QStringLiteral("Start minimized at login");
const QString AboutCaption = QStringLiteral("About");
const QString UpdateCaption = QStringLiteral("Update");
const QString ImportCaption = QStringLiteral("Import");

const QString ListeningHint = QStringLiteral("Server is listening");
const QString StoppedHint = QStringLiteral("Server is stopped");

const QString PicturesFolderName = QStringLiteral("pictures");
const QString LogoFilters = QStringLiteral("Jpeg Images (*.jpg);;Gif Images (*.gif)");
const QString CsvFilters = QStringLiteral("Csv Files (*.csv)");
const QString ConfirmCaption = QStringLiteral("Confirm");
const QString ImportConfirmText = QStringLiteral(
    "Formatting of file to be imported should be:\n"
    "Name;Phone;Gsm;\n"
    "If you have file formmatted as above, click \"Yes\" to continue.");
const QString ImportReadErrorText = QStringLiteral("Cannot open file \"%1\". %2");
const QString ImportNotSavedText =
    QStringLiteral("The directory was imported but could not be saved to the data file:\n%1");

// Ports a user may type; the configuration file may hold any number, of which the server
// uses the low 16 bits.
constexpr int LowestPort = 1;
constexpr int HighestPort = 65535;
constexpr int CopySwitchIndent = 18;
constexpr int PortFieldWidth = 90;
constexpr int SettingsWidth = 280;
constexpr int LogViewMinimumWidth = 200;
constexpr int ButtonWidth = 90;
constexpr int ButtonHeight = 28;
constexpr int ButtonCornerRadius = 6;
// The buttons' gradient: a light steel blue face that lightens under the pointer.
constexpr QColor ButtonFace(206, 218, 232);
constexpr QColor ButtonFaceEnd(248, 250, 253);
constexpr QColor ButtonFaceOver(226, 236, 248);
constexpr QColor ButtonFaceDown(170, 188, 210);
constexpr QColor ButtonBorder(120, 136, 158);
constexpr QSize InitialSize(780, 420);

void printToStandardOutput(const QString& line)
{
    // Each line gets its newline here before PrintTo writes it to standard output.
    PrintTo(stdout, line + QLatin1Char('\n'));
}

// Stores a switch under the settings lock; a request reads it under the same lock.
void storeSwitch(bool TSettingsData::*field, bool value)
{
    // Taking a pointer to member lets one function serve every boolean switch; for example,
    // &TSettingsData::LeaveCopy with true sets Settings.LeaveCopy.
    QMutexLocker locker(&Settings.Lock);
    Settings.*field = value;
}

}  // namespace

TF_Corvale_Main::TF_Corvale_Main(const QString& baseFolder, const QString& dataFolder, const QString& executablePath,
                                 ConsolePrompts& prompts, QWidget* parent)
    : QWidget(parent),
      executablePath_(executablePath),
      prompts_(prompts),
      host_(std::make_unique<TServerHost>(baseFolder, dataFolder)),
      lineOutput_(printToStandardOutput)
{
    setObjectName(QStringLiteral("F_Corvale_Main"));
    setWindowTitle(ApplicationTitle);
    setWindowIcon(CorvaleIcon());
    buildControls();

    // In the notification area from the start; minimising puts it back there.
    ZAF_trayicon1 = new TZAF_trayicon(this);
    ZAF_trayicon1->setObjectName(QStringLiteral("ZAF_trayicon1"));
    ZAF_trayicon1->SetMinimizeOnStartup(true);
    ZAF_trayicon1->SetAutoShowIcon(true);
    ZAF_trayicon1->SetAutoHideIcon(true);
    ZAF_trayicon1->SetDoNotHide(false);
    ZAF_trayicon1->SetHideTitle(false);
    ZAF_trayicon1->SetVisible(false);
    // The program's own icon stays until Timer1Timer sets the first status image.
    ZAF_trayicon1->SetIcon(CorvaleIcon());
    connect(ZAF_trayicon1, &TZAF_trayicon::OnClick, this, &TF_Corvale_Main::ZAF_trayicon1Click);

    // The host's log calls this from whatever thread logs, so the handler touches no widget: it
    // only prints and queues.
    host_->Log().OnLog = [this](TZAF_LogFile& Sender, QString& Txt) { ZAF_logfile1Log(Sender, Txt); };

    Timer1 = new QTimer(this);
    Timer1->setInterval(StatusIntervalMs);
    connect(Timer1, &QTimer::timeout, this, &TF_Corvale_Main::Timer1Timer);
    Timer1->start();

    logDrainTimer_ = new QTimer(this);
    logDrainTimer_->setInterval(LogDrainIntervalMs);
    // Both timers fire on the window's thread; DrainLogLines is the only place queued lines reach
    // ZAF_memo1.
    connect(logDrainTimer_, &QTimer::timeout, this, &TF_Corvale_Main::DrainLogLines);
    logDrainTimer_->start();
}

TF_Corvale_Main::~TF_Corvale_Main()
{
    // The server's threads log until it stops; none may reach a half-destroyed window.
    host_.reset();
}

void TF_Corvale_Main::buildControls()
{
    GroupBox1 = new QGroupBox(SettingsCaption, this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setFixedWidth(SettingsWidth);

    Label1 = new QLabel(PortCaption, GroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    ZAF_edit1 = new QLineEdit(GroupBox1);
    ZAF_edit1->setObjectName(QStringLiteral("ZAF_edit1"));
    ZAF_edit1->setAlignment(Qt::AlignRight);
    ZAF_edit1->setMaximumWidth(PortFieldWidth);
    // The validator allows incomplete text such as an empty field while typing, but
    // hasAcceptableInput stays false until the text is a number from 1 to 65535.
    ZAF_edit1->setValidator(new QIntValidator(LowestPort, HighestPort, ZAF_edit1));
    ZAF_edit1->setToolTip(PortHint);
    // textEdited fires only for the user's edits, not for setText, so showSettings filling the
    // field writes nothing back.
    connect(ZAF_edit1, &QLineEdit::textEdited, this, [this] { guarded([this] { ZAF_edit1Change(); }); });
    connect(ZAF_edit1, &QLineEdit::editingFinished, this, [this] {
        // A field left empty or out of range shows the port that is stored again.
        if (!ZAF_edit1->hasAcceptableInput()) {
            QMutexLocker locker(&Settings.Lock);
            // Read under Settings.Lock like every other access outside start-up.
            ZAF_edit1->setText(QString::number(Settings.Port));
        }
    });

    Label2 = new QLabel(LogoCaption, GroupBox1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // The path is chosen with the file dialog a click opens, never typed.
    Edit1->setReadOnly(true);
    Edit1->setCursor(Qt::PointingHandCursor);
    // The event filter opens the file dialog on a click and refreshes the tool tip on hover; see
    // eventFilter.
    Edit1->installEventFilter(this);

    const auto makeSwitch = [this](const QString& name, const QString& caption, const QString& hint,
                                   void (TF_Corvale_Main::*handler)()) {
        auto* box = new QCheckBox(caption, GroupBox1);
        box->setObjectName(name);
        box->setToolTip(hint);
        // A change of state, by the user or by start-up, runs the handler.
        connect(box, &QCheckBox::toggled, this, [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
        return box;
    };
    CheckBox5 =
        makeSwitch(QStringLiteral("CheckBox5"), WildcardsCaption, WildcardsHint, &TF_Corvale_Main::CheckBox5Click);
    CheckBox3 =
        makeSwitch(QStringLiteral("CheckBox3"), NoUploadCaption, NoUploadHint, &TF_Corvale_Main::CheckBox3Click);
    CheckBox2 = makeSwitch(QStringLiteral("CheckBox2"), CopyCaption, QString(), &TF_Corvale_Main::CheckBox2Click);
    CheckBox4 =
        makeSwitch(QStringLiteral("CheckBox4"), NoModifyCaption, NoModifyHint, &TF_Corvale_Main::CheckBox4Click);
    CheckBox1 =
        makeSwitch(QStringLiteral("CheckBox1"), AutostartCaption, AutostartHint, &TF_Corvale_Main::CheckBox1Click);

    auto* settingsLayout = new QVBoxLayout(GroupBox1);
    settingsLayout->addWidget(Label1);
    settingsLayout->addWidget(ZAF_edit1);
    settingsLayout->addSpacing(6);
    settingsLayout->addWidget(Label2);
    settingsLayout->addWidget(Edit1);
    settingsLayout->addSpacing(6);
    settingsLayout->addWidget(CheckBox5);
    settingsLayout->addWidget(CheckBox3);
    auto* copyRow = new QHBoxLayout;
    // The copy switch is indented 18 pixels under the upload switch above it.
    copyRow->addSpacing(CopySwitchIndent);
    copyRow->addWidget(CheckBox2);
    settingsLayout->addLayout(copyRow);
    settingsLayout->addWidget(CheckBox4);
    settingsLayout->addWidget(CheckBox1);
    settingsLayout->addStretch(1);

    ZAF_memo1 = new TZAF_memo(this);
    ZAF_memo1->setObjectName(QStringLiteral("ZAF_memo1"));
    ZAF_memo1->SetMaxLines(LogViewLines);
    ZAF_memo1->setReadOnly(true);
    ZAF_memo1->setMinimumWidth(LogViewMinimumWidth);
    ZAF_memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ZAF_memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    const auto makeButton = [this](const QString& name, const QString& caption, void (TF_Corvale_Main::*handler)()) {
        auto* button = new TZAF_grbutton(this);
        button->setObjectName(name);
        button->SetCaption(caption);
        button->SetVerticalAlignment(taVerticalCenter);
        button->SetGradientStyle(gsVertical);
        button->SetColor(ButtonFace);
        button->SetGradientEnd(ButtonFaceEnd);
        button->SetColorOver(ButtonFaceOver);
        button->SetColorDown(ButtonFaceDown);
        button->SetColorBorder(ButtonBorder);
        button->SetCornerRadius(ButtonCornerRadius);
        button->setFixedSize(ButtonWidth, ButtonHeight);
        // Button handlers also run through guarded, so an exception becomes an error box.
        connect(button, &TZAF_grbutton::OnClick, this,
                [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
        return button;
    };
    ZAF_grbutton1 = makeButton(QStringLiteral("ZAF_grbutton1"), AboutCaption, &TF_Corvale_Main::ZAF_grbutton1Click);
    ZAF_grbutton3 = makeButton(QStringLiteral("ZAF_grbutton3"), UpdateCaption, &TF_Corvale_Main::ZAF_grbutton3Click);
    ZAF_grbutton2 = makeButton(QStringLiteral("ZAF_grbutton2"), ImportCaption, &TF_Corvale_Main::ZAF_grbutton2Click);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ZAF_grbutton1);
    buttons->addWidget(ZAF_grbutton3);
    buttons->addWidget(ZAF_grbutton2);
    buttons->addStretch(1);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addWidget(ZAF_memo1, 1);
    layout->addLayout(buttons);
    resize(InitialSize);
    // A window brought back from the tray must not take typing into the port field.
    ZAF_memo1->setFocus();
}

void TF_Corvale_Main::FormCreate()
{
    TServerHost::StartupSteps steps;
    // Timer1Timer changes the tray only when the remembered index differs from the state's icon,
    // so this reset makes it compare against NoStatusIcon.
    steps.BeforeSettingsLock = [this] { FActiveIconIndex = NoStatusIcon; };
    // Ticking the box runs its handler, which writes the entry again with this executable's path.
    steps.AfterPhotosFolder = [this] { CheckBox1->setChecked(RunOnWinStartupExists(ApplicationTitle)); };
    // Runs right after the configuration is read, so the fields show the stored values.
    steps.AfterConfiguration = [this] { showSettings(); };
    host_->SetStartupSteps(std::move(steps));
    // A start-up failure that throws becomes an error box instead of leaving the constructor's
    // caller.
    guarded([this] { host_->FormCreate(); });
}

bool TF_Corvale_Main::FormDestroy(QString& error)
{
    // Stopped first, so no tick asks the host for its state while it shuts down.
    Timer1->stop();
    const bool written = host_->FormDestroy(error);
    // Lines logged while stopping still reach the view.
    DrainLogLines();
    // The host's result is returned only after the drain; error holds what the host reported.
    return written;
}

// The configuration has just been read; no connection thread exists yet.
void TF_Corvale_Main::showSettings()
{
    ZAF_edit1->setText(QString::number(Settings.Port));
    Edit1->setText(Settings.LogoPicture);
    // Each setChecked that changes a box fires its handler, which stores the same value back under
    // the lock.
    CheckBox2->setChecked(Settings.LeaveCopy);
    CheckBox3->setChecked(Settings.disableupload);
    CheckBox4->setChecked(Settings.disablemodify);
    CheckBox5->setChecked(Settings.SearchWithWildcards);
}

void TF_Corvale_Main::Timer1Timer()
{
    const bool active = host_->ServerActive();
    // Only a change updates the tray: once the listening image is set, later ticks while listening
    // do nothing.
    if (active && FActiveIconIndex != ListeningIcon) {
        setStatus(ListeningIcon, ListeningHint);
    } else if (!active && FActiveIconIndex != StoppedIcon) {
        setStatus(StoppedIcon, StoppedHint);
    }
}

void TF_Corvale_Main::setStatus(int index, const QString& hint)
{
    FActiveIconIndex = index;
    ZAF_trayicon1->SetIcon(StatusImageIcon(index));
    // Title and status are joined by a carriage return, e.g. "Corvale\rServer is listening".
    ZAF_trayicon1->SetHint(ApplicationTitle + QLatin1Char('\r') + hint);
}

void TF_Corvale_Main::ZAF_trayicon1Click()
{
    // Restore, then raise and activate, so the window comes back above others with focus.
    ZAF_trayicon1->Restore();
    raise();
    activateWindow();
}

void TF_Corvale_Main::ZAF_logfile1Log(TZAF_LogFile&, QString& Txt)
{
    // Runs under the log's lock, so standard output gets the lines in the order they were
    // logged; the view gets them on the window's thread at its next drain.
    const QString line = LogViewLine(Txt);
    if (lineOutput_) {
        lineOutput_(line);
    }
    // Push takes only the queue's own short lock, so a logging thread never waits for the window.
    pendingLines_.Push(line);
}

void TF_Corvale_Main::DrainLogLines()
{
    const QStringList lines = pendingLines_.TakeAll();
    if (lines.isEmpty()) {
        return;
    }
    ZAF_memo1->AppendLines(lines);
    // Scrolls after appending so the newest line is in view.
    ZAF_memo1->ScrollToBottom();
}

void TF_Corvale_Main::CheckBox1Click()
{
    // Results ignored: a folder that cannot be written leaves the box as the user set it,
    // and the next start shows whether the entry exists.
    if (CheckBox1->isChecked()) {
        // The entry runs executablePath_, the path given to the constructor.
        RunOnWinStartupSet(ApplicationTitle, executablePath_);
    } else {
        RunOnWinStartupDelete(ApplicationTitle);
    }
}

void TF_Corvale_Main::CheckBox2Click()
{
    // The four switch handlers differ only in the field they store.
    storeSwitch(&TSettingsData::LeaveCopy, CheckBox2->isChecked());
}

void TF_Corvale_Main::CheckBox3Click()
{
    storeSwitch(&TSettingsData::disableupload, CheckBox3->isChecked());
}

void TF_Corvale_Main::CheckBox4Click()
{
    storeSwitch(&TSettingsData::disablemodify, CheckBox4->isChecked());
}

void TF_Corvale_Main::CheckBox5Click()
{
    storeSwitch(&TSettingsData::SearchWithWildcards, CheckBox5->isChecked());
}

void TF_Corvale_Main::ZAF_edit1Change()
{
    // The server keeps its port while it runs; the configuration file takes the new one at
    // shut-down, and the next start listens on it.
    if (!ZAF_edit1->hasAcceptableInput()) {
        return;
    }
    // The validator has accepted the text, so toInt gets a number in range, e.g. "8080" stores
    // 8080.
    const int port = ZAF_edit1->text().toInt();
    QMutexLocker locker(&Settings.Lock);
    Settings.Port = port;
}

void TF_Corvale_Main::Edit1Change()
{
    const std::optional<QString> chosen =
        prompts_.AskOpenFileName(this, host_->BaseFolder() + PicturesFolderName, LogoFilters);
    if (!chosen) {
        return;
    }
    // A relative choice is resolved against the current directory, so the stored logo path is
    // absolute.
    Edit1->setText(QFileInfo(*chosen).absoluteFilePath());
    QMutexLocker locker(&Settings.Lock);
    // Stored from the field, so Settings holds exactly the path shown.
    Settings.LogoPicture = Edit1->text();
}

void TF_Corvale_Main::Edit1MouseEnter()
{
    // An empty tool tip is never shown.
    Edit1->setToolTip(Edit1->text());
}

void TF_Corvale_Main::ZAF_grbutton1Click()
{
    // Nothing happens while no About dialog has been assigned.
    if (aboutDialog_) {
        aboutDialog_->exec();
    }
}

void TF_Corvale_Main::ZAF_grbutton3Click()
{
    if (updateDialog_) {
        // Nothing happens while no update dialog has been assigned.
        updateDialog_->exec();
    }
}

void TF_Corvale_Main::ZAF_grbutton2Click()
{
    // Centred on the screen, as a question about the whole directory.
    if (!prompts_.AskYesNo(nullptr, ConfirmCaption, ImportConfirmText)) {
        return;
    }
    // The CSV dialog opens in the base folder itself.
    const std::optional<QString> csvPath = prompts_.AskOpenFileName(this, host_->BaseFolder(), CsvFilters);
    if (!csvPath) {
        return;
    }
    TZAF_LogFile& log = host_->Log();
    const CsvImportResult result =
        ImportDirectoryFromCsv(host_->Workbook(), *csvPath, [&log](const QString& line) { log.Add(line, false); });
    if (!result.imported) {
        // Names the file with the platform's separators, followed by the reader's error text.
        showError(ImportReadErrorText.arg(QDir::toNativeSeparators(*csvPath), result.error));
    } else if (!result.saved) {
        // Otherwise the next start would silently bring back the old directory.
        prompts_.ShowMessage(this, ApplicationTitle, ImportNotSavedText.arg(host_->DataFilePath()),
                             ConsolePrompts::BoxIcon::Warning);
    }
}

void TF_Corvale_Main::showError(const QString& text)
{
    prompts_.ShowMessage(this, ApplicationTitle, text, ConsolePrompts::BoxIcon::Error);
}

void TF_Corvale_Main::guarded(const std::function<void()>& handler)
{
    try {
        // A std::exception's message is decoded from the local 8-bit encoding; anything else
        // thrown shows "Unknown error".
        handler();
    } catch (const std::exception& error) {
        showError(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        showError(QStringLiteral("Unknown error"));
    }
}

void TF_Corvale_Main::closeEvent(QCloseEvent* event)
{
    // Closing is always accepted; the window only announces it through Closed.
    event->accept();
    emit Closed();
}

bool TF_Corvale_Main::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Edit1) {
        // Acting on release rather than on press opens the dialog once the click is complete.
        if (event->type() == QEvent::MouseButtonRelease) {
            guarded([this] { Edit1Change(); });
        } else if (event->type() == QEvent::Enter) {
            Edit1MouseEnter();
        }
    }
    // Returning the base result lets every event still reach Edit1 normally.
    return QWidget::eventFilter(watched, event);
}
