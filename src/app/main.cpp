// SPDX-License-Identifier: GPL-3.0-or-later
// Scrivlet's entry point: one process per user. A later launch hands its files or capture
// command to the running one and ends; the first one starts the application.
#include "app/AppDelegate.h"
#include "app/CommandLine.h"
#include "platform/framework/document/DocumentController.h"
#include "platform/services/desktop/ApplicationId.h"
#include "platform/services/desktop/LocalInstanceChannel.h"
#include "platform/services/desktop/TerminationSignals.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

using namespace scrivlet;

namespace {

void answer(AppDelegate& delegate, const InstanceRequest& request)
{
    delegate.applicationOpenFiles(request.files);
    if (!request.command.isEmpty())
        delegate.performAction(request.command, &delegate);
}

bool asksForInformation(const std::optional<CommandLine::Parsed>& parsed)
{
    return parsed && (parsed->showHelp || parsed->showVersion);
}

// Answers --help or --version on standard output.
void printInformation(const CommandLine::Parsed& parsed)
{
    const QString text = parsed.showHelp ? CommandLine::helpText() : CommandLine::versionText();
    std::fputs(qPrintable(text), stdout);
}

} // namespace

int main(int argc, char** argv)
{
    // Help and the version need no display: they are answered before one is opened, so they work
    // in a plain terminal. A line that also holds Qt's own options (-platform, -display, ...)
    // does not parse yet; it is read again once the application has taken those.
    {
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        QString ignored;
        const auto parsed = CommandLine::parse(arguments, QDir::currentPath(), &ignored);
        if (asksForInformation(parsed)) {
            // The usage line names the program as the application object saw it started.
            const QCoreApplication core(argc, argv);
            printInformation(*parsed);
            return 0;
        }
    }

    // The sign-in page's web engine, loaded later from a module, shares its drawing contexts with
    // the application's; that can only be asked for before the application exists. It loads
    // nothing by itself.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("scrivlet"));
    QApplication::setApplicationDisplayName(kApplicationName);
    QApplication::setDesktopFileName(kApplicationId);
    // The program lives on without windows (the tray and the shortcuts start captures).
    QApplication::setQuitOnLastWindowClosed(false);

    QString error;
    const auto parsed = CommandLine::parse(QApplication::arguments(), QDir::currentPath(), &error);
    if (!parsed) {
        std::fprintf(stderr, "scrivlet: %s\n", qPrintable(error));
        return 2;
    }
    if (asksForInformation(parsed)) {
        printInformation(*parsed);
        return 0;
    }

    LocalInstanceChannel channel;
    AppDelegate* delegate = nullptr;
    const bool first = channel.listen([&delegate](const InstanceRequest& request) {
        if (delegate)
            answer(*delegate, request);
    });
    if (!first) {
        if (channel.handOver(parsed->request))
            return 0;
        std::fprintf(stderr, "scrivlet: another Scrivlet is running but does not answer\n");
        return 1;
    }

    AppDelegate appDelegate;
    delegate = &appDelegate;
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &appDelegate,
                     [&appDelegate] { appDelegate.applicationWillTerminate(); });
    appDelegate.applicationDidFinishLaunching();
    // A logout or a shutdown ends the program by a signal: it ends as after Quit, asking nothing.
    const TerminationSignals termination(
        [&appDelegate](int) { appDelegate.terminateWithoutAsking(); });
    answer(appDelegate, parsed->request);
    const int code = QApplication::exec();
    delegate = nullptr;
    // Documents still open (their drafts are written) go now, while the application exists:
    // the shared controller would otherwise free their windows after it, at exit, and a
    // window's widgets cannot outlive the application.
    DocumentController& documents = DocumentController::shared();
    const auto open = documents.documents();
    for (const auto& document : open)
        documents.removeDocument(document.get());
    return code;
}
