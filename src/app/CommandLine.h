#pragma once

#include <cstdio>
#include <optional>

#include <QString>
#include <QStringList>

// The arguments both executables read. The console serves only; the headless server can also
// import or export the directory and exit.

struct CommandLine {
    enum class Action { Serve, Help, Version, Import, Export };

    Action action = Action::Serve;
    QString baseFolder;  // as given with --base-folder; empty when not given
    QString csvPath;     // the file of --import or --export
    QString error;       // why the arguments cannot be used; empty when they can
};

enum class CommandLineActions { ServeOnly, ServeImportExport };

// Reads the arguments without the program name. "--base-folder DIR" and "--base-folder=DIR"
// mean the same, likewise for --import and --export; --help and --version stand alone.
CommandLine ParseCommandLine(const QStringList& arguments, CommandLineActions actions);

// The lines of --help that describe the options, for the actions the executable offers.
QString CommandLineOptionsText(CommandLineActions actions);

// Exit statuses of both executables.
inline constexpr int ExitOk = 0;
inline constexpr int ExitFailure = 1;
inline constexpr int ExitUsage = 2;

// Writes the text in the locale's encoding and flushes at once, so it is never held back behind
// what another thread prints.
void PrintTo(FILE* stream, const QString& text);

// Answers arguments that ask for help or the version, or cannot be used (the error, then the
// usage, on standard error): the exit status then; no value when the program goes on.
std::optional<int> AnswerWithoutRunning(const CommandLine& commandLine, const QString& programName,
                                        const QString& usage);
