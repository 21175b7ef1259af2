// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

namespace scrivlet {

class Document;
class View;

// What the model needs of the editor window that shows a document: its document and its canvas.
// The editor implements it; marks hold it weakly, so it may be gone at any time.
class EditorWindow : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~EditorWindow() override = default;

    virtual Document* document() const = 0;
    virtual View* canvasView() const = 0;
};

} // namespace scrivlet
