/*
 * Turns the argument list into a CommandLine and answers the arguments that need no server.
 * ParseCommandLine walks the arguments once and stops at the first error, which it stores in the
 * result rather than reporting itself. --import and --export are accepted only when the caller
 * allows ServeImportExport. AnswerWithoutRunning then reads the result: an error, help or version
 * prints and yields an exit status, and anything else lets the program go on.
 * CommandLineOptionsText gives the option lines to match what each executable accepts.
 */
#include "app/CommandLine.h"

#include "util/BuildVersion.h"

namespace {

const QString HelpOption = QStringLiteral("--help");
const QString VersionOption = QStringLiteral("--version");
const QString BaseFolderOption = QStringLiteral("--base-folder");
const QString ImportOption = QStringLiteral("--import");
const QString ExportOption = QStringLiteral("--export");

// Splits "--name=value" into name and value; any other argument is a name without a value.
bool splitInlineValue(const QString& argument, QString& name, QString& value)
{
    // Only an argument starting with "--" can carry an inline value, split at the first "=", so
    // "--base-folder=a=b" gives the value "a=b".
    const qsizetype equals = argument.indexOf(QLatin1Char('='));
    if (!argument.startsWith(QLatin1String("--")) || equals < 0) {
        // Any other argument keeps its whole text as the name, e.g. "-x=1", and fails as unknown
        // unless it was taken as a value.
        name = argument;
        return false;
    }
    name = argument.left(equals);
    value = argument.mid(equals + 1);
    return true;
}

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments, CommandLineActions actions)
{
    CommandLine line;
    // fail stores the message and returns the line as filled so far; callers tell failure by a
    // non-empty error, not by action.
    auto fail = [&line](const QString& error) {
        line.error = error;
        return line;
    };

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString name;
        QString value;
        const bool hasInlineValue = splitInlineValue(arguments[i], name, value);

        if (name == HelpOption || name == VersionOption) {
            if (hasInlineValue) {
                return fail(QStringLiteral("\"%1\" takes no value").arg(name));
            }
            // Help and version must be the only argument, so "--base-folder x --help" fails
            // whatever the order.
            if (arguments.size() != 1) {
                return fail(QStringLiteral("\"%1\" takes no other arguments").arg(name));
            }
            line.action = name == HelpOption ? CommandLine::Action::Help : CommandLine::Action::Version;
            return line;
        }

        // Under ServeOnly, --import and --export fall through to the unknown-argument error like
        // any other word.
        const bool isCsvOption =
            (name == ImportOption || name == ExportOption) && actions == CommandLineActions::ServeImportExport;
        if (name != BaseFolderOption && !isCsvOption) {
            return fail(QStringLiteral("unknown argument \"%1\"").arg(arguments[i]));
        }
        if (!hasInlineValue) {
            if (i + 1 == arguments.size()) {
                return fail(QStringLiteral("\"%1\" needs a value").arg(name));
            }
            // The next argument is taken as the value whatever it looks like, so "--base-folder
            // --help" uses "--help" as the folder.
            value = arguments[++i];
        }
        // An empty inline value such as "--import=" or an empty next argument fails the same as a
        // missing one.
        if (value.isEmpty()) {
            return fail(QStringLiteral("\"%1\" needs a value").arg(name));
        }

        if (name == BaseFolderOption) {
            if (!line.baseFolder.isEmpty()) {
                return fail(QStringLiteral("\"%1\" given twice").arg(name));
            }
            line.baseFolder = value;
            continue;
        }
        // action stays Serve only until --import or --export is seen, so a second one, even the
        // same option twice, fails here.
        if (line.action != CommandLine::Action::Serve) {
            return fail(QStringLiteral("only one of \"%1\" and \"%2\" at a time").arg(ImportOption, ExportOption));
        }
        // --base-folder may come before or after the CSV option, since each fills its own field.
        line.action = name == ImportOption ? CommandLine::Action::Import : CommandLine::Action::Export;
        line.csvPath = value;
    }
    return line;
}

QString CommandLineOptionsText(CommandLineActions actions)
{
    QString text = QStringLiteral("  --base-folder DIR  use DIR as the base folder (created when missing)\n");
    if (actions == CommandLineActions::ServeImportExport) {
        text += QStringLiteral(
            "  --import FILE.csv  replace the directory with the entries of FILE.csv, one\n"
            "                     \"Name;Phone;Gsm;\" line each, save it and exit\n"
            "  --export FILE.csv  write the directory to FILE.csv in the same format and exit\n");
    }
    text += QStringLiteral(
        "  --help             show this text and exit\n"
        "  --version          show the version and exit\n");
    return text;
}

void PrintTo(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    // The bytes go out through fwrite rather than a format string, so a "%" in the text prints as
    // it is.
    std::fwrite(bytes.constData(), 1, bytes.size(), stream);
    std::fflush(stream);
}

std::optional<int> AnswerWithoutRunning(const CommandLine& commandLine, const QString& programName,
                                        const QString& usage)
{
    // The error is checked first, so it takes precedence over whatever action was set.
    if (!commandLine.error.isEmpty()) {
        PrintTo(stderr, QStringLiteral("%1: %2\n").arg(programName, commandLine.error));
        PrintTo(stderr, usage);
        return ExitUsage;
    }
    if (commandLine.action == CommandLine::Action::Help) {
        PrintTo(stdout, usage);
        return ExitOk;
    }
    if (commandLine.action == CommandLine::Action::Version) {
        PrintTo(stdout, QStringLiteral("%1 %2\n").arg(programName, BuildVersion::current().text()));
        return ExitOk;
    }
    // Serve, Import and Export give no value: the caller goes on to carry them out.
    return std::nullopt;
}
