// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/dialogs/WidgetSavePanel.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

using namespace scrivlet;

namespace {

// A save sheet for a picture document named "Shot", JPG chosen last time, on a window.
class WidgetSavePanelTest : public ::testing::Test {
protected:
    WidgetSavePanelTest()
    {
        m_panel.title = QStringLiteral("Save");
        m_panel.name = QStringLiteral("Shot");
        m_panel.formats = {{"PNG", "public.png", "png"}, {"JPG", "public.jpeg", "jpg"}};
        m_panel.selectedFormat = 1;
        m_panel.formatChanged = [this](size_t index) { m_changes.push_back(index); };
        m_window.resize(300, 200);
    }
    ~WidgetSavePanelTest() override
    {
        if (m_dialog)
            m_dialog->reject();
        QApplication::processEvents();
    }

    // Opens the sheet and answers the dialog it put on the window.
    QFileDialog* present()
    {
        m_presenter.present(&m_window, m_panel, [this](const SavePanelResult& r) { m_result = r; });
        m_dialog = m_window.findChild<QFileDialog*>();
        return m_dialog;
    }

    QTemporaryDir m_dir;
    QWidget m_window;
    SavePanel m_panel;
    WidgetSavePanel m_presenter;
    QPointer<QFileDialog> m_dialog;
    std::vector<size_t> m_changes;
    std::optional<SavePanelResult> m_result;
};

TEST_F(WidgetSavePanelTest, OpensWindowModalWithTheFormatsInOrder)
{
    QFileDialog* dialog = present();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->parentWidget(), &m_window);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Save"));
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->nameFilters(), (QStringList{"PNG (*.png)", "JPG (*.jpg)"}));
    EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("JPG (*.jpg)"));
    EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("jpg"));
    EXPECT_FALSE(m_result) << "nothing is answered until the user does";
}

TEST_F(WidgetSavePanelTest, PickingAFormatIsPassedOnAndSavesWithItsExtension)
{
    QFileDialog* dialog = present();
    ASSERT_TRUE(dialog);
    dialog->selectNameFilter(QStringLiteral("PNG (*.png)"));
    emit dialog->filterSelected(QStringLiteral("PNG (*.png)"));
    EXPECT_EQ(m_changes, std::vector<size_t>{0});
    EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("png"));

    dialog->setDirectory(m_dir.path());
    dialog->selectFile(m_dir.filePath(QStringLiteral("Saved")));
    QMetaObject::invokeMethod(dialog, "accept"); // protected in QFileDialog, a slot all the same
    ASSERT_TRUE(m_result);
    EXPECT_TRUE(m_result->accepted);
    EXPECT_EQ(m_result->type, QStringLiteral("public.png"));
    EXPECT_EQ(m_result->filePath, m_dir.filePath(QStringLiteral("Saved.png")));
}

TEST_F(WidgetSavePanelTest, CancelAnswersNothingChosen)
{
    QFileDialog* dialog = present();
    ASSERT_TRUE(dialog);
    dialog->reject();
    ASSERT_TRUE(m_result);
    EXPECT_FALSE(m_result->accepted);
    EXPECT_TRUE(m_result->filePath.isEmpty());
    QApplication::processEvents();
    EXPECT_FALSE(m_dialog) << "the dialog goes when it closes";
}

TEST(WidgetSavePanel, TheChosenExtensionIsAddedWhenTheNameLacksIt)
{
    const SavePanelFormat jpg{"JPG", "public.jpeg", "jpg"};
    const struct {
        const char* typed;
        const char* saved;
    } cases[] = {
        {"/d/Shot", "/d/Shot.jpg"},     {"/d/Shot.jpg", "/d/Shot.jpg"},
        {"/d/Shot.JPG", "/d/Shot.JPG"}, {"/d/Shot.png", "/d/Shot.png.jpg"},
        {"/d/v1.2", "/d/v1.2.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WidgetSavePanel::withExtension(c.typed, jpg), QString(c.saved)) << c.typed;
    EXPECT_EQ(WidgetSavePanel::nameFilter(jpg), QStringLiteral("JPG (*.jpg)"));
}

} // namespace
