// Shared main of every test binary: a Qt application object on main's stack, so tests may use
// event loops, sockets and timers; and an environment that never touches the user's own folders.
#include <gtest/gtest.h>

#include <QCoreApplication>
#ifdef CORVALE_WIDGET_TESTS
#include <QApplication>
#endif
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>

int main(int argc, char** argv)
{
    // A test binary may also be started by hand, without ctest's environment.
    static QTemporaryDir fallbackHome;
    if (qEnvironmentVariableIsEmpty("HOME") || !QDir(qEnvironmentVariable("HOME")).exists()) {
        qputenv("HOME", fallbackHome.path().toLocal8Bit());
    }
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime = fallbackHome.path() + "/runtime";
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
#ifdef CORVALE_WIDGET_TESTS
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
