/*
 * Turns SIGTERM and SIGINT into the Received signal: the handler only writes a byte to a pipe, and
 * a socket notifier on the pipe's read end emits Received on the event loop.
 */
#include "app/StopSignals.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace {

// A signal handler may only write to a pipe; the watcher reads it back on its own thread.
int stopPipe[2] = {-1, -1};

void onStopSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(stopPipe[1], &byte, 1);
}

}  // namespace

StopSignals::StopSignals(QObject* parent) : QObject(parent)
{
}

StopSignals::~StopSignals() = default;

bool StopSignals::Install()
{
    // The pipe is made once and reused by later calls; non-blocking, so a full pipe drops the
    // handler's byte instead of hanging.
    if (stopPipe[0] < 0 && ::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, nullptr) != 0 || ::sigaction(SIGINT, &action, nullptr) != 0) {
        return false;
    }
    notifier_ = new QSocketNotifier(stopPipe[0], QSocketNotifier::Read, this);
    // Connected before Received, so the pipe is emptied first and the notifier does not fire again
    // for the same bytes.
    connect(notifier_, &QSocketNotifier::activated, this, [] {
        char bytes[16];
        while (::read(stopPipe[0], bytes, sizeof bytes) > 0) {
        }
    });
    connect(notifier_, &QSocketNotifier::activated, this, &StopSignals::Received);
    return true;
}
