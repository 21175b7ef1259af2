// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BenchSupport.h"
#include "model/content/Image.h"
#include "model/document/Document.h"
#include "model/export/Export.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <memory>

namespace scrivlet::bench {

// What a benchmark of whole documents runs in: settings and drafts in a private folder, the
// application object, the export settings' defaults, and a pool that never runs a job. Made
// first thing in main().
class DocumentBenchSetting {
public:
    DocumentBenchSetting(int& argc, char** argv) : m_app(prepared(m_home, argc), argv)
    {
        Export::registerDefaults();
    }

    IdlePool pool;

private:
    static int& prepared(const QTemporaryDir& home, int& argc)
    {
        prepareEnvironment(home);
        return argc;
    }

    QTemporaryDir m_home;
    QGuiApplication m_app;
};

// Gives `doc` the picture of a capture saved at `path`, as opening that capture would.
inline void openCapture(Document& doc, Picture picture, WorkerPool& pool, const QString& path)
{
    doc.setImage(std::make_unique<Image>(std::move(picture), &pool));
    doc.commonSetupForURL(path, InputType::AreaSnapshot);
}

} // namespace scrivlet::bench
