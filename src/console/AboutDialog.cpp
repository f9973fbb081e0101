/*
 * Shows a fixed-size dialog with the application title in a shadowed label across the top and a
 * version line beneath it. The constructor only lays out the labels. The version text is filled in
 * each time the dialog is shown, when showEvent calls FormShow. So the executable's version is
 * read at every showing, not once at construction. After filling the text, showEvent centres the
 * dialog on its screen before the base class shows it.
 */
#include "console/AboutDialog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QScreen>

#include "console/DialogLook.h"
#include "console/MainWindow.h"
#include "controls/ZafLabel.h"
#include "update/AboutVersion.h"

namespace {

const QString DialogCaption = QStringLiteral("About");
constexpr int TitlePixels = 24;
constexpr int TitleTop = 2;
constexpr int TitleHeight = 34;
constexpr int VersionHeight = 18;

}  // namespace

Tf_about::Tf_about(QWidget* owner, QString executablePath)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      ZAF_label1(new TZAF_label(this)),
      Label1(new QLabel(this)),
      fexecutablepath(executablePath.isEmpty() ? QCoreApplication::applicationFilePath() : std::move(executablePath))
{
    SetUpDialogLook(*this, DialogCaption, QSize(ClientWidth, ClientHeight));
    QPalette black = palette();
    black.setColor(QPalette::WindowText, Qt::black);
    setPalette(black);

    ZAF_label1->setFont(DialogFont(TitlePixels));
    ZAF_label1->SetCaption(TF_Corvale_Main::ApplicationTitle);
    ZAF_label1->SetShadowColor(QColor(192, 192, 192));
    ZAF_label1->SetAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    ZAF_label1->setGeometry(0, TitleTop, ClientWidth, TitleHeight);

    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // The version line starts where the title ends: TitleTop 2 plus TitleHeight 34 gives y 36.
    // Being 18 high, it ends at 54, inside the 62-pixel client height.
    Label1->setGeometry(0, TitleTop + TitleHeight, ClientWidth, VersionHeight);
}

void Tf_about::showEvent(QShowEvent* event)
{
    FormShow();
    if (const QScreen* screen = this->screen()) {
        // Subtracting half the frame size from the centre of the available area centres the whole
        // frame, title bar included; with no screen the position is left as it is.
        move(screen->availableGeometry().center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    }
    QDialog::showEvent(event);
}

void Tf_about::FormShow()
{
    Label1->setText(RevisionText(fexecutablepath));
}
