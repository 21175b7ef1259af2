// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Starting the programs the start-up benchmark measures, each in a home of its own, and their
// processor time.

#include "Timing.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace scrivlet::bench {

// Which first-day windows a fresh home shows.
enum class FirstDay {
    // Everything a new user sees.
    Shown,
    // As on every later day: the notice of the new name and the welcome window were seen.
    Seen,
};

// A fresh home: settings, drafts, caches and the runtime folder (so no running Scrivlet is
// found) of its own.
inline std::vector<std::string> freshEnvironment(const QDir& home,
                                                 FirstDay firstDay = FirstDay::Shown)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        if (entry.rfind("XDG_", 0) != 0)
            env.push_back(entry);
    }
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME",
                             "XDG_RUNTIME_DIR"}) {
        const QString folder = home.filePath(QString::fromLatin1(name));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.push_back(std::string(name) + "=" + folder.toStdString());
    }
    if (firstDay == FirstDay::Seen) {
        QDir().mkpath(home.filePath(QStringLiteral("XDG_CONFIG_HOME/scrivlet")));
        QFile settings(home.filePath(QStringLiteral("XDG_CONFIG_HOME/scrivlet/defaults.plist")));
        if (!settings.open(QIODevice::WriteOnly))
            std::exit(1);
        settings.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                       "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                       "<plist version=\"1.0\">\n<dict>\n"
                       "  <key>kShownRenamedAppMessageKey</key><true/>\n"
                       "  <key>userWantsOnboardingHidden</key><true/>\n"
                       "</dict>\n</plist>\n");
    }
    return env;
}

inline pid_t spawn(const std::vector<std::string>& arguments,
                   const std::vector<std::string>& env = {})
{
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int failed = arguments[0].find('/') == std::string::npos
                           ? posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(),
                                          env.empty() ? environ : envp.data())
                           : posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(),
                                         env.empty() ? environ : envp.data());
    if (failed != 0) {
        std::fprintf(stderr, "startup: cannot start %s\n", argv[0]);
        std::exit(1);
    }
    return pid;
}

// Waits for `pid` to end and answers the processor time it used, in milliseconds.
inline double waitAndCpu(pid_t pid)
{
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return processorMs(usage);
}

// Ends `pid` at once and answers the processor time it used, in milliseconds.
inline double killAndCpu(pid_t pid)
{
    kill(pid, SIGKILL);
    return waitAndCpu(pid);
}

// User + system time of a running process so far, in milliseconds.
inline double runningCpu(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command's closing parenthesis; utime and stime are the 12th and 13th.
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 1; i <= 13 && rest >> field; ++i) {
        if (i >= 12)
            ticks += std::stod(field);
    }
    return ticks * 1000 / double(sysconf(_SC_CLK_TCK));
}

} // namespace scrivlet::bench
