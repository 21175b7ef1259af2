// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace scrivlet;

namespace {

// One row of the table: the name that ends the generated test's name, the arguments that follow
// the program name, and the command and absolute file list the parse must give; an empty command
// means that nothing is to be captured.
struct CommandLineCase {
    const char* name;
    QStringList arguments;
    QString command;
    QStringList files;
};

class CommandLineTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, GivesTheRequestOfTheArguments)
{
    QString error;
    // The program name is put in front because parse takes the whole argument list.
    // "/home/a/Pictures" is the folder that relative files are resolved against, so "one shot.png"
    // becomes "/home/a/Pictures/one shot.png" and "../two.png" becomes "/home/a/two.png".
    const auto parsed = CommandLine::parse(QStringList{"scrivlet"} + GetParam().arguments,
                                           QStringLiteral("/home/a/Pictures"), &error);
    ASSERT_TRUE(parsed.has_value()) << error.toStdString();
    EXPECT_EQ(parsed->request.command, GetParam().command);
    EXPECT_EQ(parsed->request.files, GetParam().files);
}

// Each row's name field is used as its test name, for example
// Arguments/CommandLineTest.AreaCapture, so a failing row can be told apart.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineTest,
    testing::Values(
        CommandLineCase{"Nothing", {}, {}, {}},
        CommandLineCase{"FilesRelativeAndAbsolute",
                        {"one shot.png", "../two.png", "/tmp/three.png"},
                        {},
                        {"/home/a/Pictures/one shot.png", "/home/a/two.png", "/tmp/three.png"}},
        CommandLineCase{"AreaCapture", {"--capture-area"}, "crosshairSnapshot", {}},
        CommandLineCase{"WindowCapture", {"--capture-window"}, "windowSnapshot", {}},
        CommandLineCase{"Clipboard", {"--capture-clipboard"}, "imageFromClipboard", {}},
        CommandLineCase{"Recording", {"--record-screen"}, "recordScreenAction", {}},
        // A file whose name looks like an option comes after "--".
        CommandLineCase{
            "FileAfterDashes", {"--", "--capture-area"}, {}, {"/home/a/Pictures/--capture-area"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Both inputs give an empty result. An unknown option only has to fill in some error, while two
// capture options must give exactly the message checked below.
TEST(CommandLine, RefusesUnknownOptionsAndTwoCommands)
{
    QString error;
    EXPECT_FALSE(CommandLine::parse({"scrivlet", "--capture-everything"}, "/", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(
        CommandLine::parse({"scrivlet", "--capture-area", "--capture-window"}, "/", &error));
    EXPECT_EQ(error, QStringLiteral("Give one capture option at a time."));
}

TEST(CommandLine, HelpAndVersionAreAnsweredInsteadOfTheRequest)
{
    QString error;
    const auto version = CommandLine::parse({"scrivlet", "--version"}, "/", &error);
    ASSERT_TRUE(version.has_value()) << error.toStdString();
    EXPECT_TRUE(version->showVersion);
    EXPECT_FALSE(version->showHelp);

    // "-h" wins over the capture option and the file given with it, and the request comes back
    // empty.
    const auto help =
        CommandLine::parse({"scrivlet", "--capture-area", "-h", "a.png"}, "/", &error);
    ASSERT_TRUE(help.has_value()) << error.toStdString();
    EXPECT_TRUE(help->showHelp);
    EXPECT_FALSE(help->showVersion);
    EXPECT_TRUE(help->request.command.isEmpty()) << "nothing is captured or opened";
    EXPECT_TRUE(help->request.files.isEmpty());

    const QString text = CommandLine::helpText();
    for (const char* option : {"--help", "--version", "--capture-area", "--record-screen", "FILE"})
        EXPECT_TRUE(text.contains(QLatin1String(option))) << option;
    // The version text must be the program name, a three-part number and a single newline, for
    // example "scrivlet 1.2.3\n", with nothing before or after.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^scrivlet \\d+\\.\\d+\\.\\d+\n$"))
                    .match(CommandLine::versionText())
                    .hasMatch())
        << CommandLine::versionText().toStdString();
}

} // namespace
