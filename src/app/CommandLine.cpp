// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include "app/AppConstants.h"

#include <QCommandLineParser>
#include <QDir>

#include <array>

namespace scrivlet {

namespace {

struct CommandOption {
    const char* name;
    const char* description;
    const QString& action;
};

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

} // namespace

std::optional<CommandLine::Parsed> CommandLine::parse(const QStringList& arguments,
                                                      const QString& workingFolder, QString* error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Capture the screen, mark it up and share it."));
    parser.addHelpOption();
    for (const CommandOption& option : commandOptions())
        parser.addOption(
            {QString::fromLatin1(option.name), QString::fromLatin1(option.description)});
    parser.addPositionalArgument(QStringLiteral("files"),
                                 QStringLiteral("Pictures or movies to open."),
                                 QStringLiteral("[FILE...]"));
    if (!parser.parse(arguments)) {
        if (error)
            *error = parser.errorText();
        return std::nullopt;
    }
    Parsed parsed;
    if (parser.isSet(QStringLiteral("help"))) {
        parsed.showHelp = true;
        parsed.helpText = parser.helpText();
        return parsed;
    }
    for (const CommandOption& option : commandOptions()) {
        if (!parser.isSet(QString::fromLatin1(option.name)))
            continue;
        if (!parsed.request.command.isEmpty()) {
            if (error)
                *error = QStringLiteral("Give one capture option at a time.");
            return std::nullopt;
        }
        parsed.request.command = option.action;
    }
    const QDir folder(workingFolder);
    for (const QString& file : parser.positionalArguments())
        parsed.request.files.append(QDir::cleanPath(folder.absoluteFilePath(file)));
    return parsed;
}

} // namespace scrivlet
