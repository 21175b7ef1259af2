// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/DocumentUsage.h"
#include "model/ModelConstants.h"
#include "model/content/Image.h"
#include "model/document/Document.h"
#include "model/export/Export.h"
#include "model/marks/ArrowLine.h"
#include "model/marks/Graphic.h"
#include "model/marks/OverlayRectangle.h"
#include "model/marks/Pixelate.h"
#include "platform/base/core/NotificationCenter.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/framework/ui/Alert.h"
#include "platform/framework/ui/SavePanel.h"
#include "support/ManualPool.h"
#include "support/SettingsGuard.h"

#include <QImage>

#include <memory>
#include <vector>

// Documents, marks and stand-in presenters shared by the export tests.
namespace scrivlet::test {

// The saves the exports announce, with the usage each carried, as the application hears them.
class SavedOutputs {
public:
    SavedOutputs()
        : m_token(NotificationCenter::defaultCenter().observe(
              Export::outputSavedNotification, nullptr, [this](const Notification& n) {
                  const auto it = n.userInfo.find(Export::usageKey);
                  const DocumentUsage* usage =
                      it == n.userInfo.end() ? nullptr : it->second.custom<DocumentUsage>();
                  senders.push_back(n.object);
                  usages.push_back(usage ? *usage : DocumentUsage{});
                  hadUsage.push_back(usage != nullptr);
              }))
    {
    }

    std::vector<const void*> senders;
    std::vector<DocumentUsage> usages;
    std::vector<bool> hadUsage;

private:
    NotificationCenter::Token m_token;
};

inline Picture solidPicture(QSize pixels, Size points, QRgb colour)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return Picture(image, points);
}

// Black and white pixels in turn, so any mosaic or veil over it shows.
inline Picture checkerPicture(QSize pixels)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            image.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    return Picture::fromPixels(image);
}

// A picture document named "Shot", as a capture makes it.
inline std::unique_ptr<Document> pictureDocument(WorkerPool& pool, const Picture& picture,
                                                 bool shadow = false)
{
    auto doc = std::make_unique<Document>(&pool);
    doc->setImage(std::make_unique<Image>(picture, &pool));
    doc->commonSetupForURL(QStringLiteral("/captures/Shot.png"), InputType::AreaSnapshot);
    doc->image()->setHasShadow(shadow);
    return doc;
}

inline void addMarks(Document& doc, const GraphicList& marks)
{
    IndexSet at;
    for (size_t i = 0; i < marks.size(); ++i)
        at.add(doc.graphics().size() + i);
    doc.insertGraphics(marks, at);
}

template <typename T> std::shared_ptr<T> rectangleMark(const Rect& r)
{
    auto mark = std::static_pointer_cast<T>(T::descriptor().create(r.origin));
    mark->setSize(0);
    mark->setHasShadow(false);
    mark->setColor(Color::rgb(1, 0, 0));
    mark->resizeByMovingHandle(2, Point(r.width(), r.height()),
                               r.origin + Point(r.width(), r.height()));
    return mark;
}

// A red line, 8 points wide, without shadow.
inline std::shared_ptr<ArrowLine> redLine(Point from, Point to)
{
    auto mark = std::static_pointer_cast<ArrowLine>(ArrowLine::descriptor().create(from));
    HandleArray h = mark->handles();
    h[1] = to;
    mark->setHandles(h);
    mark->setSize(2);
    mark->setHasShadow(false);
    mark->setColor(Color::rgb(1, 0, 0));
    return mark;
}

// Sets "kDisableAutoScalingKey" for the life of the object.
class AutoScalingSetting {
public:
    explicit AutoScalingSetting(bool disabled)
    {
        UserDefaults::standard().setValue(keys::disableAutoScaling, disabled);
    }

private:
    test::SettingsGuard m_guard{keys::disableAutoScaling};
};

// Answers every alert with its first button and keeps what it was shown; installed while it
// lives.
class RecordingAlerts : public AlertPresenter {
public:
    RecordingAlerts() { AlertPresenter::setShared(this); }
    ~RecordingAlerts() override { AlertPresenter::setShared(nullptr); }
    void present(QObject*, const Alert& alert, Answer answer) override
    {
        shown.push_back(alert);
        if (answer)
            answer(0);
    }
    std::vector<Alert> shown;
};

// Keeps each save sheet it is asked to show, to be answered by the test; installed while it
// lives.
class ScriptedSavePanels : public SavePanelPresenter {
public:
    ScriptedSavePanels() { SavePanelPresenter::setShared(this); }
    ~ScriptedSavePanels() override { SavePanelPresenter::setShared(nullptr); }
    void present(QObject* window, const SavePanel& panel, Answer answer) override
    {
        windows.push_back(window);
        panels.push_back(panel);
        answers.push_back(std::move(answer));
    }
    // Answers the last sheet with the format at `format`.
    void save(const QString& path, size_t format)
    {
        answers.back()({true, path, panels.back().formats.at(format).type});
    }
    void cancel() { answers.back()(SavePanelResult{}); }

    std::vector<QObject*> windows;
    std::vector<SavePanel> panels;
    std::vector<Answer> answers;
};

} // namespace scrivlet::test
