#include "app/AutostartEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "util/TextUtils.h"
#include "util/WholeFile.h"

namespace {

// Characters that make an Exec argument need quotes.
const QString kReservedExecCharacters = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");

// The entry's file for a display name; empty for a name that cannot be a file name.
QString EntryPath(const QString& displayname)
{
    if (displayname.isEmpty() || displayname.contains(QLatin1Char('/')) || displayname == QLatin1String(".")
        || displayname == QLatin1String("..")) {
        return QString();
    }
    return AutostartFolder() + QLatin1Char('/') + displayname + QStringLiteral(".desktop");
}

// A key file value can hold no line breaks.
QString OneLine(const QString& text)
{
    QString line = text;
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

}  // namespace

QString AutostartFolder()
{
    // A relative XDG_CONFIG_HOME is invalid and ignored.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base)) {
        base = QDir::homePath() + QStringLiteral("/.config");
    }
    return WithoutTrailingSlash(base) + QStringLiteral("/autostart");
}

QString DesktopEntryExecValue(const QString& program)
{
    QString argument;
    bool needsQuotes = false;
    for (const QChar c : program) {
        if (kReservedExecCharacters.contains(c)) {
            needsQuotes = true;
        }
        // Inside quotes these four are escaped with a backslash.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')) {
            argument += QLatin1Char('\\');
        }
        // "%" starts a field code unless doubled.
        if (c == QLatin1Char('%')) {
            argument += QLatin1Char('%');
        }
        argument += c;
    }
    if (needsQuotes) {
        argument = QLatin1Char('"') + argument + QLatin1Char('"');
    } else {
        // Unquoted, the escapes above were only for "%".
        argument = program;
        argument.replace(QLatin1Char('%'), QStringLiteral("%%"));
    }
    // The value is a key file string: its own escapes come on top.
    QString value;
    for (const QChar c : argument) {
        switch (c.unicode()) {
        case '\\': value += QStringLiteral("\\\\"); break;
        case '\n': value += QStringLiteral("\\n"); break;
        case '\t': value += QStringLiteral("\\t"); break;
        case '\r': value += QStringLiteral("\\r"); break;
        default: value += c;
        }
    }
    return value;
}

bool RunOnWinStartupSet(const QString& displayname, const QString& filename)
{
    const QString path = EntryPath(displayname);
    const QFileInfo program(filename);
    if (path.isEmpty() || !program.isFile()) {
        return false;
    }
    if (!QDir().mkpath(AutostartFolder())) {
        return false;
    }
    const QString entry = QStringLiteral(
                              "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Version=1.0\n"
                              "Name=%1\n"
                              "Exec=%2\n"
                              "Terminal=false\n")
                              .arg(OneLine(displayname), DesktopEntryExecValue(program.absoluteFilePath()));
    return replaceFile(path, entry.toUtf8(), {});
}

bool RunOnWinStartupDelete(const QString& displayname)
{
    const QString path = EntryPath(displayname);
    return !path.isEmpty() && QFileInfo(path).isFile() && QFile::remove(path);
}

bool RunOnWinStartupExists(const QString& displayname)
{
    const QString path = EntryPath(displayname);
    return !path.isEmpty() && QFileInfo(path).isFile();
}
