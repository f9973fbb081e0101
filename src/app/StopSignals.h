#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a Qt signal on the thread that created the watcher, so a
// session logout or a service manager ends the program in order, as closing the console does.
class StopSignals : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StopSignals)

public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;

    // Installs the handlers; false when the system refuses. Only one watcher may be installed.
    bool Install();

signals:
    void Received();

private:
    QSocketNotifier* notifier_ = nullptr;
};
