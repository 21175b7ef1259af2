// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace scrivlet {

// Told by the drag-out controller when its closing transition has finished and the canvas may
// come back.
class DragViewDelegate {
public:
    virtual ~DragViewDelegate() = default;
    virtual void dragModeDidEnd() = 0;

protected:
    DragViewDelegate() = default;
    DragViewDelegate(const DragViewDelegate&) = default;
    DragViewDelegate& operator=(const DragViewDelegate&) = default;
};

} // namespace scrivlet
