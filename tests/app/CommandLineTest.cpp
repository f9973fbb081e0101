/*
 * Drives ParseCommandLine through a table of argument lists, each paired with the actions the
 * calling executable allows. ServeOnly accepts --base-folder, --help and --version, while
 * ServeImportExport also accepts --import and --export with a CSV path. An option takes its value
 * either from the next word or from after the first "=". For example, "--base-folder=/srv/a=b"
 * yields the folder "/srv/a=b". Help and version must stand alone, each option may appear only
 * once, and import and export exclude each other.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace {

using Action = CommandLine::Action;

TEST(CommandLine, ReadsWhatEachExecutableOffers)
{
    const struct {
        const char* what;
        QStringList arguments;
        // The action set decides which options exist, so --import under ServeOnly is reported as
        // an unknown argument.
        CommandLineActions actions;
        Action action;
        QString baseFolder;
        QString csvPath;
        // The exact message text is compared; an empty string means the parse succeeded.
        QString error;
    } cases[] = {
        {"nothing serves", {}, CommandLineActions::ServeOnly, Action::Serve, "", "", ""},
        {"base folder as two words",
         {"--base-folder", "/srv/site"},
         CommandLineActions::ServeOnly,
         Action::Serve,
         "/srv/site",
         "",
         ""},
        {"base folder with =",
         {"--base-folder=/srv/a=b"},
         CommandLineActions::ServeOnly,
         Action::Serve,
         "/srv/a=b",
         "",
         ""},
        {"import after base folder",
         {"--base-folder", "site", "--import", "staff.csv"},
         CommandLineActions::ServeImportExport,
         Action::Import,
         "site",
         "staff.csv",
         ""},
        {"export before base folder",
         {"--export=out.csv", "--base-folder", "site"},
         CommandLineActions::ServeImportExport,
         Action::Export,
         "site",
         "out.csv",
         ""},
        {"help", {"--help"}, CommandLineActions::ServeOnly, Action::Help, "", "", ""},
        {"version", {"--version"}, CommandLineActions::ServeImportExport, Action::Version, "", "", ""},
        {"the console does not import",
         {"--import", "staff.csv"},
         CommandLineActions::ServeOnly,
         Action::Serve,
         "",
         "",
         "unknown argument \"--import\""},
        {"unknown option",
         {"--port=8081"},
         CommandLineActions::ServeImportExport,
         Action::Serve,
         "",
         "",
         "unknown argument \"--port=8081\""},
        {"a bare word", {"site"}, CommandLineActions::ServeOnly, Action::Serve, "", "", "unknown argument \"site\""},
        {"missing value",
         {"--base-folder"},
         CommandLineActions::ServeOnly,
         Action::Serve,
         "",
         "",
         "\"--base-folder\" needs a value"},
        {"empty value",
         {"--export="},
         CommandLineActions::ServeImportExport,
         Action::Serve,
         "",
         "",
         "\"--export\" needs a value"},
        {"base folder twice",
         {"--base-folder", "a", "--base-folder", "b"},
         CommandLineActions::ServeOnly,
         Action::Serve,
         "a",
         "",
         "\"--base-folder\" given twice"},
        {"import and export",
         {"--import", "a.csv", "--export", "b.csv"},
         CommandLineActions::ServeImportExport,
         Action::Import,
         "",
         "a.csv",
         "only one of \"--import\" and \"--export\" at a time"},
        {"help with more",
         {"--help", "--version"},
         CommandLineActions::ServeOnly,
         Action::Serve,
         "",
         "",
         "\"--help\" takes no other arguments"},
        {"version after base folder",
         {"--base-folder", "a", "--version"},
         CommandLineActions::ServeOnly,
         Action::Serve,
         "a",
         "",
         "\"--version\" takes no other arguments"},
        {"help with a value",
         {"--help=yes"},
         CommandLineActions::ServeOnly,
         Action::Serve,
         "",
         "",
         "\"--help\" takes no value"},
    };
    // SCOPED_TRACE labels any failure with its case name, since every case runs inside this one
    // test.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CommandLine line = ParseCommandLine(c.arguments, c.actions);
        EXPECT_EQ(line.error, c.error);
        // For failing cases only the message is compared; their action and path columns are not
        // checked.
        if (c.error.isEmpty()) {
            EXPECT_EQ(line.action, c.action);
            EXPECT_EQ(line.baseFolder, c.baseFolder);
            // csvPath holds the file for whichever of import or export was chosen, and the action
            // tells which.
            EXPECT_EQ(line.csvPath, c.csvPath);
        }
    }
}

}  // namespace
