/*
 * Implements the prompt interface with real Qt message boxes and file dialogs. Each file question
 * returns through chosenFile. It turns the empty string a cancelled dialog gives into an empty
 * optional, so callers test for presence instead of for an empty path. The history-free save
 * dialog builds a QFileDialog object itself, because the static helpers give no way to clear its
 * recent folders.
 */
#include "console/ConsolePrompts.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

QMessageBox::Icon messageBoxIcon(ConsolePrompts::BoxIcon icon)
{
    switch (icon) {
    case ConsolePrompts::BoxIcon::Information: return QMessageBox::Information;
    case ConsolePrompts::BoxIcon::Question: return QMessageBox::Question;
    case ConsolePrompts::BoxIcon::Warning: return QMessageBox::Warning;
    case ConsolePrompts::BoxIcon::Error: return QMessageBox::Critical;
    }
    // Reached only for a value outside the enum's four named ones.
    return QMessageBox::NoIcon;
}

std::optional<QString> chosenFile(const QString& path)
{
    // Qt's file dialogs return an empty string when the user cancels.
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return path;
}

}  // namespace

void WidgetPrompts::ShowMessage(QWidget* parent, const QString& caption, const QString& text, BoxIcon icon)
{
    QMessageBox box(messageBoxIcon(icon), caption, text, QMessageBox::Ok, parent);
    box.exec();
}

bool WidgetPrompts::AskYesNo(QWidget* parent, const QString& caption, const QString& text)
{
    // No standard buttons are added here, so that the two added next carry translatable "&Yes" and
    // "&No" captions.
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, parent);
    QPushButton* yes = box.addButton(QObject::tr("&Yes"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QObject::tr("&No"), QMessageBox::NoRole);
    // With "No" as both default and escape button, Enter, Esc and closing the box all count as no.
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

std::optional<QString> WidgetPrompts::AskOpenFileName(QWidget* parent, const QString& startFolder,
                                                      const QString& filters)
{
    return chosenFile(QFileDialog::getOpenFileName(parent, QString(), startFolder, filters));
}

std::optional<QString> WidgetPrompts::AskSaveFileName(QWidget* parent, const QString& proposedFile,
                                                      const QString& filters)
{
    return chosenFile(QFileDialog::getSaveFileName(parent, QString(), proposedFile, filters));
}

std::optional<QString> WidgetPrompts::AskSaveFileNameWithoutHistory(QWidget* parent, const QString& proposedFile,
                                                                    const QString& filters)
{
    QFileDialog dialog(parent, QString(), proposedFile, filters);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Fills the name field with the proposed file as well as opening its folder.
    dialog.selectFile(proposedFile);
    dialog.setHistory(QStringList());
    // The emptiness test guards constFirst, which must not be called on an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return chosenFile(dialog.selectedFiles().constFirst());
}
