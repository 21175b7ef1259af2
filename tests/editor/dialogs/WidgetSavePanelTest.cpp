// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/dialogs/WidgetSavePanel.h"
#include "model/content/Image.h"
#include "model/document/Document.h"
#include "model/export/Export.h"
#include "platform/framework/document/DocumentController.h"
#include "support/SettingsGuard.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

using namespace scrivlet;

namespace {

// A save sheet for a picture document named "Shot", JPG chosen last time, on a window.
class WidgetSavePanelTest : public ::testing::Test {
public:
    // Two formats, PNG first and JPG second with "jpeg" as an extra extension. selectedFormat 1
    // picks JPG, and formatChanged records each index the sheet passes on, in order.
    WidgetSavePanelTest()
    {
        m_panel.title = QStringLiteral("Save");
        m_panel.name = QStringLiteral("Shot");
        m_panel.formats = {{"PNG", "public.png", "png", {}},
                           {"JPG", "public.jpeg", "jpg", {"jpeg"}}};
        m_panel.selectedFormat = 1;
        m_panel.formatChanged = [this](size_t index) { m_changes.push_back(index); };
        m_window.resize(300, 200);
    }
    // Rejecting a dialog still open, then running events, lets the presenter answer and the dialog
    // go before the window does. The QPointer is already null when a test closed and lost the
    // dialog itself.
    ~WidgetSavePanelTest() override
    {
        if (m_dialog)
            m_dialog->reject();
        QApplication::processEvents();
    }

protected:
    // Opens the sheet and answers the dialog it put on the window.
    QFileDialog* present()
    {
        // The answer is copied into m_result when it comes, and the dialog is found as the
        // window's child.
        m_presenter.present(&m_window, m_panel, [this](const SavePanelResult& r) { m_result = r; });
        m_dialog = m_window.findChild<QFileDialog*>();
        return m_dialog;
    }

    // Types `name` into the dialog's name field, as a person does, and presses Save.
    static void typeNameAndSave(QFileDialog* dialog, const QString& name)
    {
        // The field is found by its object name, so this works only on Qt's own widget dialog.
        // ASSERT_NE in a void helper leaves only the helper when it fails, not the test.
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(field, nullptr);
        // Selecting all first makes the typed name replace whatever the field holds, such as the
        // panel's name, rather than add to it.
        field->selectAll();
        QTest::keyClicks(field, name);
        QMetaObject::invokeMethod(dialog,
                                  "accept"); // protected in QFileDialog, a slot all the same
    }

    QTemporaryDir m_dir;
    QWidget m_window;
    SavePanel m_panel;
    WidgetSavePanel m_presenter;
    // Becomes null once the dialog is deleted, which the cancel test reads to see the dialog go.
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
    // Each format is a filter "Label (*.ext)", in the panel's order. Only the main extension is
    // shown, so "jpeg" is not in the JPG filter.
    EXPECT_EQ(dialog->nameFilters(), (QStringList{"PNG (*.png)", "JPG (*.jpg)"}));
    // selectedFormat 1 picks the second filter, and its extension becomes the suffix the dialog
    // adds.
    EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("JPG (*.jpg)"));
    EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("jpg"));
    EXPECT_FALSE(m_result) << "nothing is answered until the user does";
}

TEST_F(WidgetSavePanelTest, PickingAFormatIsPassedOnAndSavesWithItsExtension)
{
    QFileDialog* dialog = present();
    ASSERT_TRUE(dialog);
    dialog->selectNameFilter(QStringLiteral("PNG (*.png)"));
    // The test emits filterSelected itself, standing for the user's pick. The presenter maps the
    // filter back to index 0, passes it on, and makes "png" the suffix.
    emit dialog->filterSelected(QStringLiteral("PNG (*.png)"));
    EXPECT_EQ(m_changes, std::vector<size_t>{0});
    EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("png"));

    dialog->setDirectory(m_dir.path());
    // "Saved" has no extension, so the answered path gains the chosen ".png", and the type is that
    // format's identifier.
    dialog->selectFile(m_dir.filePath(QStringLiteral("Saved")));
    QMetaObject::invokeMethod(dialog, "accept"); // protected in QFileDialog, a slot all the same
    ASSERT_TRUE(m_result);
    EXPECT_TRUE(m_result->accepted);
    EXPECT_EQ(m_result->type, QStringLiteral("public.png"));
    EXPECT_EQ(m_result->filePath, m_dir.filePath(QStringLiteral("Saved.png")));
}

TEST_F(WidgetSavePanelTest, ATypedExtensionOfAnotherFormatPicksThatFormat)
{
    QFileDialog* dialog = present();
    ASSERT_TRUE(dialog);
    dialog->setDirectory(m_dir.path());
    dialog->selectNameFilter(QStringLiteral("PNG (*.png)"));
    emit dialog->filterSelected(QStringLiteral("PNG (*.png)"));
    // PNG is chosen but the typed name ends in JPG's extension.
    typeNameAndSave(dialog, QStringLiteral("x.jpg"));
    ASSERT_TRUE(m_result);
    EXPECT_TRUE(m_result->accepted);
    // The name already ends in a format's extension, so nothing is added to it.
    EXPECT_EQ(m_result->filePath, m_dir.filePath(QStringLiteral("x.jpg"))) << "not x.jpg.png";
    EXPECT_EQ(m_result->type, QStringLiteral("public.jpeg"));
}

TEST_F(WidgetSavePanelTest, CancelAnswersNothingChosen)
{
    QFileDialog* dialog = present();
    ASSERT_TRUE(dialog);
    // Rejecting answers at once, with accepted false and an empty path. The dialog itself goes
    // only once events have run.
    dialog->reject();
    ASSERT_TRUE(m_result);
    EXPECT_FALSE(m_result->accepted);
    EXPECT_TRUE(m_result->filePath.isEmpty());
    QApplication::processEvents();
    EXPECT_FALSE(m_dialog) << "the dialog goes when it closes";
}

TEST(WidgetSavePanel, TheChosenExtensionIsAddedWhenTheNameLacksIt)
{
    // The extension is matched without regard to case, so "Shot.JPG" stays as it is. Any other
    // ending gets ".jpg" added: "Shot.png" becomes "Shot.png.jpg", and "v1.2" becomes "v1.2.jpg".
    const SavePanelFormat jpg{"JPG", "public.jpeg", "jpg", {}};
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
    // The filter is built from the format's label and its main extension.
    EXPECT_EQ(WidgetSavePanel::nameFilter(jpg), QStringLiteral("JPG (*.jpg)"));
}

TEST(WidgetSavePanel, ANameEndingInAFormatsExtensionIsSavedAsThatFormat)
{
    // A name ending in any format's extension, main or extra and in any case, keeps its name and
    // picks that format whatever was chosen. For example, "/d/x.jpg.png" with JPG chosen ends in
    // .png, so it is PNG, index 0. A name with no known ending gets the chosen format's extension:
    // "/d/x.gif" with PNG chosen becomes "/d/x.gif.png".
    const std::vector<SavePanelFormat> formats = {{"PNG", "public.png", "png", {}},
                                                  {"JPG", "public.jpeg", "jpg", {"jpeg"}}};
    const struct {
        const char* typed;
        size_t chosen;
        const char* saved;
        size_t format;
    } cases[] = {
        {"/d/x.jpg", 0, "/d/x.jpg", 1},     {"/d/x.JPEG", 0, "/d/x.JPEG", 1},
        {"/d/x.png", 1, "/d/x.png", 0},     {"/d/x.jpg.png", 1, "/d/x.jpg.png", 0},
        {"/d/x", 0, "/d/x.png", 0},         {"/d/x", 1, "/d/x.jpg", 1},
        {"/d/x.gif", 0, "/d/x.gif.png", 0}, {"/d/v1.2", 1, "/d/v1.2.jpg", 1},
    };
    for (const auto& c : cases) {
        const WidgetSavePanel::Choice choice =
            WidgetSavePanel::fileForName(c.typed, formats, c.chosen);
        EXPECT_EQ(choice.filePath, QString(c.saved)) << c.typed << " with " << c.chosen;
        EXPECT_EQ(choice.format, c.format) << c.typed << " with " << c.chosen;
    }
}

// The whole way: a picture's save sheet, "x.jpg" typed with PNG chosen, writes a JPEG named x.jpg.
TEST(WidgetSavePanel, APictureSavedAsXJpgWithPngChosenIsAJpeg)
{
    // The guard is given the settings key under which the file type for picture documents is
    // remembered, which this test changes.
    Export::registerDefaults();
    test::SettingsGuard guard({Export::fileTypeKeyForDocumentType(DocumentType::Image)});
    QTemporaryDir dir;
    WidgetSavePanel presenter;
    // Export's save panel is put up through the shared presenter, so this widget one is installed
    // here and taken out again at the end.
    SavePanelPresenter::setShared(&presenter);
    Document document;
    QImage pixels(40, 30, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(QColor(200, 40, 40));
    document.setImage(std::make_unique<Image>(Picture::fromPixels(pixels)));
    document.setExport(std::make_unique<Export>(&document, QStringLiteral("Shot")));
    Export& exportSettings = *document.exportSettings();
    // The document starts as PNG, so typing x.jpg has to switch the format.
    ASSERT_EQ(exportSettings.fileType(), Export::pngType);

    exportSettings.presentSavePanel();
    QFileDialog* dialog = nullptr;
    // The sheet is looked for among the top-level widgets, since this document has no editor
    // window. The last visible file dialog found wins.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<QFileDialog*>(top); found && found->isVisible())
            dialog = found;
    }
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("PNG (*.png)"));
    dialog->setDirectory(dir.path());
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(field, nullptr);
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("x.jpg"));
    QMetaObject::invokeMethod(dialog, "accept");

    const QString written = dir.filePath(QStringLiteral("x.jpg"));
    // The file is written after accept returns, so the test waits up to 5000 ms for it to appear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(written); }, 5000));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.jpg.png"))));
    QImageReader reader(written);
    reader.setDecideFormatFromContent(true);
    // The reader judges the format by the bytes alone, not by the name.
    EXPECT_EQ(reader.format(), QByteArray("jpeg")) << "the data is a JPEG, whatever the name";
    EXPECT_EQ(reader.size(), QSize(40, 30));
    // The choice changes both this export's type and the default for the next picture.
    EXPECT_EQ(exportSettings.fileType(), Export::jpegType);
    EXPECT_EQ(Export::defaultFileTypeForDocumentType(DocumentType::Image), Export::jpegType)
        << "remembered for the next save";

    SavePanelPresenter::setShared(nullptr);
    // Removes the drafts folder the document may have made.
    if (const auto folder = DocumentController::draftsFolder())
        QDir(*folder).removeRecursively();
}

} // namespace
