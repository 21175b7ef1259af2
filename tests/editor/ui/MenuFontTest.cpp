// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/ui/MenuFont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

#include <gtest/gtest.h>

using namespace scrivlet;

namespace {

TEST(MenuFontTest, InstalledFamilyGivesTheRegularFaceAtTheSize)
{
    const QStringList families = QFontDatabase::families();
    ASSERT_FALSE(families.isEmpty());
    const QString family = families.first();

    // The family is upper-cased for the lookup, yet the font returned must report the installed
    // family's own spelling.
    const std::optional<QFont> font = MenuFont::installed(family.toUpper(), 14.0);
    ASSERT_TRUE(font.has_value());
    EXPECT_EQ(QFontInfo(*font).family(), family);
    EXPECT_EQ(font->pointSizeF(), 14.0);
    EXPECT_EQ(font->weight(), QFont::Normal);
    EXPECT_EQ(font->style(), QFont::StyleNormal);
}

TEST(MenuFontTest, MissingFamilyGivesNothingRatherThanASubstitute)
{
    // Qt would happily hand out a QFont for these, drawn in some other face.
    for (const QString& family : {QStringLiteral("No Such Family 7f3a"), QString()})
        EXPECT_FALSE(MenuFont::installed(family, 14.0).has_value()) << family.toStdString();
}

TEST(MenuFontTest, MenuFontExistsExactlyWhenBrandonTextIsInstalled)
{
    // The match is case-insensitive. A font must exist exactly when the family is installed, and
    // it comes at 14 points.
    const bool installed =
        QFontDatabase::families().contains(QStringLiteral("Brandon Text"), Qt::CaseInsensitive);
    const std::optional<QFont> font = MenuFont::font();
    ASSERT_EQ(font.has_value(), installed);
    if (font) {
        EXPECT_EQ(font->pointSizeF(), 14.0);
    }
}

} // namespace
