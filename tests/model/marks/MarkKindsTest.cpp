// SPDX-License-Identifier: GPL-3.0-or-later
// The values of every kind of mark that reach a file, a tool or the user: the name a document
// stores, the handles it keeps, how the tool creates it, where it sits in the z-order, which
// style settings apply to it and what undo restores.

#include "model/ModelConstants.h"
#include "model/marks/Graphic.h"
#include "model/marks/GraphicClass.h"
#include "support/MarkSamples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

using namespace scrivlet;

namespace {

struct MarkKind {
    QString name;
    int handles;
    std::vector<int> hiddenHandles;
    int creationHandle;
    Qt::CursorShape creationCursor;
    int zIndex;
    QStringList settable;
    QStringList undone;
    // The cursors over the first two handles, where the kind has them.
    std::optional<Qt::CursorShape> handle0;
    std::optional<Qt::CursorShape> handle1;
};

const QStringList kStyled{keys::color, keys::size, keys::hasShadow};
const QStringList kGeometryAndStyle{keys::handles, keys::color, keys::size, keys::hasShadow};

// clang-format off
const MarkKind kinds[] = {
    // name  handles hidden creation cursor  z  settable undone  cursors over handles 0 and 1
    {"ArrowNormal",      2, {}, 1, Qt::CrossCursor, 3, kStyled, kGeometryAndStyle,
     Qt::SizeAllCursor, Qt::SizeAllCursor},
    {"ArrowLine",        2, {}, 1, Qt::CrossCursor, 3, kStyled, kGeometryAndStyle,
     Qt::SizeAllCursor, Qt::SizeAllCursor},
    {"ShapeRectangle",   4, {}, 2, Qt::CrossCursor, 3, kStyled, kGeometryAndStyle,
     Qt::SizeBDiagCursor, Qt::SizeFDiagCursor},
    {"ShapeCircle",      4, {}, 2, Qt::CrossCursor, 3, kStyled, kGeometryAndStyle,
     Qt::SizeBDiagCursor, Qt::SizeFDiagCursor},
    {"OverlayRectangle", 4, {}, 2, Qt::CrossCursor, 2, kStyled, kGeometryAndStyle,
     Qt::SizeBDiagCursor, Qt::SizeFDiagCursor},
    {"OverlayCircle",    4, {}, 2, Qt::CrossCursor, 2, kStyled, kGeometryAndStyle,
     Qt::SizeBDiagCursor, Qt::SizeFDiagCursor},
    {"Pen",              0, {}, -1, Qt::CrossCursor, 3, kStyled,
     {keys::points, keys::color, keys::size, keys::hasShadow}, std::nullopt, std::nullopt},
    {"Pixelate",         4, {}, 2, Qt::CrossCursor, 1, {}, {keys::handles},
     Qt::SizeBDiagCursor, Qt::SizeFDiagCursor},
    {"Text",             7, {3, 4, 5, 6}, 5, Qt::IBeamCursor, 4,
     {keys::color, keys::size, keys::isBold, keys::isUnderlined, keys::isItalic, keys::fontSize,
      keys::hasOutline, keys::fontName},
     {keys::handles, keys::isBold, keys::isUnderlined, keys::isItalic, keys::fontName,
      keys::fontSize, keys::color, keys::hasOutline, keys::textContainerWidth,
      keys::hasUserSpecifiedWidth},
     Qt::SizeHorCursor, Qt::SizeHorCursor},
};
// clang-format on

} // namespace

TEST(MarkKinds, EveryKindAnswersItsValues)
{
    ASSERT_EQ(std::size(test::roundTripCases), std::size(kinds));
    for (const auto& sample : test::roundTripCases) {
        const auto mark = sample.make();
        const GraphicClass& cls = mark->graphicClass();
        SCOPED_TRACE(cls.name.toStdString());
        const auto kind = std::find_if(std::begin(kinds), std::end(kinds),
                                       [&](const MarkKind& k) { return k.name == cls.name; });
        ASSERT_NE(kind, std::end(kinds));
        EXPECT_EQ(cls.numberOfHandles, kind->handles);
        EXPECT_EQ(cls.hiddenHandles, kind->hiddenHandles);
        EXPECT_EQ(cls.creationSizingHandle, kind->creationHandle);
        EXPECT_EQ(cls.creationCursor, kind->creationCursor);
        EXPECT_EQ(mark->zIndex(), kind->zIndex);
        EXPECT_EQ(mark->keyPathsForSettableValues(), kind->settable);
        EXPECT_EQ(mark->keysForValuesToObserveForUndo(), kind->undone);
        // Every mark is moved with the open hand, and no kind answers a handle it does not use.
        ASSERT_TRUE(mark->cursorForHandle(-1));
        EXPECT_EQ(mark->cursorForHandle(-1)->shape(), Qt::OpenHandCursor);
        EXPECT_FALSE(mark->cursorForHandle(kind->handles));
        const auto shape = [&](int handle) -> std::optional<Qt::CursorShape> {
            const auto cursor = mark->cursorForHandle(handle);
            return cursor ? std::optional(cursor->shape()) : std::nullopt;
        };
        EXPECT_EQ(shape(0), kind->handle0);
        EXPECT_EQ(shape(1), kind->handle1);
    }
}
