#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class TZAF_label;

// The "About" dialog: the program's name and the running executable's version.
class Tf_about final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Tf_about)

public:
    static constexpr int ClientWidth = 224;
    static constexpr int ClientHeight = 62;

    // executablePath: the file whose version is shown, the running executable unless a test
    // names another.
    explicit Tf_about(QWidget* owner = nullptr, QString executablePath = QString());

    TZAF_label* const ZAF_label1;
    QLabel* const Label1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();

    QString fexecutablepath;
};
