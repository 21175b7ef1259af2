// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include "app/AppConstants.h"

#include <QCommandLineParser>
#include <QDir>

#include <array>

namespace scrivlet {

namespace {

// A command-line option and the action it sends. `action` is a reference, so each one must name a
// string that outlives the static table below, as the `app::actions` constants do.
struct CommandOption {
    const char* name;
    const char* description;
    const QString& action;
};

// Built once on first use. Both `describeOptions` and `parse` read this same table, so an option
// that is offered is always one that `parse` looks for.
const std::array<CommandOption, 4>& commandOptions()
{
    static const std::array<CommandOption, 4> options{{
        {"capture-area", "Capture an area of the screen.", app::actions::crosshairSnapshot},
        {"capture-window", "Capture a window.", app::actions::windowSnapshot},
        {"capture-clipboard", "Open the picture or files on the clipboard.",
         app::actions::imageFromClipboard},
        {"record-screen", "Record an area of the screen.", app::actions::recordScreen},
    }};
    return options;
}

// These are the long names that `describeOptions` registers and that `parse` tests with `isSet`.
// They must stay the same in both places.
const QString helpOption = QStringLiteral("help");
const QString versionOption = QStringLiteral("version");

// Help and version are options of our own rather than Qt's: Qt's would also offer --help-all,
// which only Qt's own processing answers, and that ends the program from inside the parser.
void describeOptions(QCommandLineParser& parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Capture the screen, mark it up and share it."));
    parser.addOption({{QStringLiteral("h"), helpOption}, QStringLiteral("Show this help.")});
    parser.addOption({{QStringLiteral("v"), versionOption}, QStringLiteral("Show the version.")});
    for (const CommandOption& option : commandOptions())
        parser.addOption(
            {QString::fromLatin1(option.name), QString::fromLatin1(option.description)});
    // Every remaining word that is not an option becomes a file, with no limit on how many.
    parser.addPositionalArgument(QStringLiteral("files"),
                                 QStringLiteral("Pictures or movies to open."),
                                 QStringLiteral("[FILE...]"));
}

} // namespace

std::optional<CommandLine::Parsed> CommandLine::parse(const QStringList& arguments,
                                                      const QString& workingFolder, QString* error)
{
    QCommandLineParser parser;
    describeOptions(parser);
    // `parse`, unlike `process`, does not print or exit on an unknown option or a missing value.
    // It returns false, and the parser's own message is handed back through `error`.
    if (!parser.parse(arguments)) {
        if (error)
            *error = parser.errorText();
        return std::nullopt;
    }
    Parsed parsed;
    // These are tested before the capture options, so `--help --capture-area` gives help and not
    // an error. If both are given, help wins: `showHelp` is true and `showVersion` stays false.
    if (parser.isSet(helpOption) || parser.isSet(versionOption)) {
        parsed.showHelp = parser.isSet(helpOption);
        parsed.showVersion = !parsed.showHelp;
        return parsed;
    }
    for (const CommandOption& option : commandOptions()) {
        if (!parser.isSet(QString::fromLatin1(option.name)))
            continue;
        // A second capture option ends parsing. With `--capture-area --record-screen`, the first
        // pass sets the command and the pass for record-screen finds it already set, so the result
        // is nullopt.
        if (!parsed.request.command.isEmpty()) {
            if (error)
                *error = QStringLiteral("Give one capture option at a time.");
            return std::nullopt;
        }
        parsed.request.command = option.action;
    }
    // Relative paths are resolved against `workingFolder`, and `cleanPath` removes `.` and `..`.
    // From `/home/u`, `../pics/a.png` becomes `/home/pics/a.png`; absolute paths keep their place.
    const QDir folder(workingFolder);
    for (const QString& file : parser.positionalArguments())
        parsed.request.files.append(QDir::cleanPath(folder.absoluteFilePath(file)));
    return parsed;
}

// The help text comes from a fresh parser described the same way, so it lists exactly what `parse`
// accepts.
QString CommandLine::helpText()
{
    QCommandLineParser parser;
    describeOptions(parser);
    return parser.helpText();
}

QString CommandLine::versionText()
{
    // The text ends with a newline, because it is printed as is. `SCRIVLET_VERSION` must expand to
    // a string literal, since `QStringLiteral` accepts nothing else.
    return QStringLiteral("scrivlet %1\n").arg(QStringLiteral(SCRIVLET_VERSION));
}

} // namespace scrivlet
