// The desktop console: tray icon, log view and switches over the same host as the headless server.
#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvale"));
    return 0;
}
