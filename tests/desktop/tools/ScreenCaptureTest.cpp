// SPDX-License-Identifier: GPL-3.0-or-later
// The screen-capture tool, driven as a person would: the screen shows a pattern whose every
// pixel says where it is, the tool runs as its own process, and xdotool moves the pointer,
// drags, clicks and presses keys on the real X server.
#include "model/content/Image.h"
#include "model/document/Document.h"
#include "platform/formats/image/DensityReader.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <QtTest/QTest>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

using namespace scrivlet;

namespace {

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 800;
constexpr int kWaitMs = 10000;

// The colour the pattern has at (x, y): red and green the position within a 256-pixel tile,
// blue which tile. Any crop then tells where it came from, and a shift or a flip shows.
QRgb pattern(int x, int y)
{
    return qRgb(x % 256, y % 256, 16 * (x / 256) + y / 256);
}

template <typename T> std::unique_ptr<T, decltype(&std::free)> reply(T* value)
{
    return {value, &std::free};
}

// One connection of the test's own to the X server.
class X11 {
public:
    X11() : m_c(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }
    ~X11() { xcb_disconnect(m_c); }
    X11(const X11&) = delete;
    X11& operator=(const X11&) = delete;

    // Shows the pattern as the root window's background, under every window.
    void paintPatternOnRoot()
    {
        const xcb_pixmap_t pixmap = xcb_generate_id(m_c);
        xcb_create_pixmap(m_c, 24, pixmap, m_root, kScreenWidth, kScreenHeight);
        const xcb_gcontext_t gc = xcb_generate_id(m_c);
        xcb_create_gc(m_c, gc, pixmap, 0, nullptr);
        constexpr int kRows = 32; // well under the request size limit
        QList<quint32> data(qsizetype(kScreenWidth) * kRows);
        for (int top = 0; top < kScreenHeight; top += kRows) {
            for (int y = 0; y < kRows; ++y)
                for (int x = 0; x < kScreenWidth; ++x)
                    data[y * kScreenWidth + x] = pattern(x, top + y) & 0xffffff;
            xcb_put_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, kScreenWidth, kRows, 0,
                          int16_t(top), 0, 24, uint32_t(data.size() * 4),
                          reinterpret_cast<const uint8_t*>(data.constData()));
        }
        xcb_change_window_attributes(m_c, m_root, XCB_CW_BACK_PIXMAP, &pixmap);
        xcb_clear_area(m_c, 0, m_root, 0, 0, 0, 0);
        xcb_free_gc(m_c, gc);
        xcb_free_pixmap(m_c, pixmap);
        xcb_aux_sync();
    }

    // Whether another client holds the keyboard: the tool takes it once its overlay is up.
    bool keyboardIsGrabbed()
    {
        const auto r = reply(
            xcb_grab_keyboard_reply(m_c,
                                    xcb_grab_keyboard(m_c, 0, m_root, XCB_CURRENT_TIME,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                    nullptr));
        if (r && r->status == XCB_GRAB_STATUS_SUCCESS) {
            xcb_ungrab_keyboard(m_c, XCB_CURRENT_TIME);
            xcb_aux_sync();
            return false;
        }
        return r && r->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    }

    // The window's frame in root pixels: its own area plus the window manager's extents.
    QRect frameOf(xcb_window_t window)
    {
        const auto geometry =
            reply(xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, window), nullptr));
        const auto origin = reply(xcb_translate_coordinates_reply(
            m_c, xcb_translate_coordinates(m_c, window, m_root, 0, 0), nullptr));
        const QList<quint32> e = frameExtents(window);
        if (!geometry || !origin || e.size() != 4)
            return {};
        return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height)
            .adjusted(-int(e[0]), -int(e[2]), int(e[1]), int(e[3]));
    }

    // Whether the window manager has put the window on screen (its frame is mapped).
    bool isViewable(xcb_window_t window)
    {
        const auto r = reply(
            xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, window), nullptr));
        return r && r->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    QList<quint32> frameExtents(xcb_window_t window)
    {
        static const char name[] = "_NET_FRAME_EXTENTS";
        const auto a = reply(
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, sizeof name - 1, name), nullptr));
        QList<quint32> values;
        if (!a)
            return values;
        const auto p = reply(xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, window, a->atom, XCB_ATOM_CARDINAL, 0, 4), nullptr));
        if (!p || p->format != 32)
            return values;
        const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(p.get()));
        for (int i = 0; i < xcb_get_property_value_length(p.get()) / 4; ++i)
            values.append(v[i]);
        return values;
    }

private:
    void xcb_aux_sync()
    {
        std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    }

    xcb_connection_t* m_c;
    xcb_window_t m_root = 0;
};

void xdotool(const QStringList& arguments)
{
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0)
        << arguments.join(' ').toStdString();
}

class ScreenCaptureTest : public testing::Test {
protected:
    static void SetUpTestSuite() { X11().paintPatternOnRoot(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        // A name with spaces, as the application's capture files have.
        m_path = m_folder.filePath(QStringLiteral("2026-12-13 at 8.45 PM.png"));
    }

    // Starts the tool with `arguments` and waits until it has taken the keyboard, which it does
    // once its overlays are on screen.
    void startTool(const QStringList& arguments, double scale = 1)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
        m_tool.setProcessEnvironment(environment);
        m_tool.setProcessChannelMode(QProcess::ForwardedChannels);
        m_tool.start(QStringLiteral(SCRIVLET_CAPTURE_TOOL), arguments);
        ASSERT_TRUE(m_tool.waitForStarted(kWaitMs));
        X11 x11;
        ASSERT_TRUE(QTest::qWaitFor([&] { return x11.keyboardIsGrabbed(); }, kWaitMs))
            << "the capture overlay never took the keyboard";
    }

    // Waits for the tool to end and answers its exit code.
    int toolExitCode()
    {
        EXPECT_TRUE(m_tool.waitForFinished(kWaitMs));
        return m_tool.exitCode();
    }

    void drag(QPoint from, QPoint to)
    {
        xdotool({"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown",
                 "1", "mousemove", QString::number(to.x()), QString::number(to.y()), "mouseup",
                 "1"});
    }

    QImage written() const { return QImage(m_path); }

    std::optional<Density> writtenDensity() const
    {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return DensityReader::read(file.readAll());
    }

    QTemporaryDir m_folder;
    QString m_path;
    QProcess m_tool;
};

struct AreaCase {
    const char* name;
    QPoint from;
    QPoint to;
    QRect expected;
};

class ScreenCaptureAreaTest : public ScreenCaptureTest,
                              public testing::WithParamInterface<AreaCase> {};

TEST_P(ScreenCaptureAreaTest, WritesTheDraggedAreaOpaqueAtItsPlace)
{
    const AreaCase& c = GetParam();
    startTool({"-o", "-i", m_path});
    drag(c.from, c.to);
    ASSERT_EQ(toolExitCode(), 0);
    const QImage image = written();
    ASSERT_EQ(image.size(), c.expected.size());
    EXPECT_FALSE(image.hasAlphaChannel());
    for (const QPoint corner :
         {QPoint(0, 0), QPoint(image.width() - 1, 0), QPoint(0, image.height() - 1),
          QPoint(image.width() - 1, image.height() - 1)}) {
        const QPoint onScreen = c.expected.topLeft() + corner;
        EXPECT_EQ(image.pixel(corner), pattern(onScreen.x(), onScreen.y()))
            << "pixel " << corner.x() << "," << corner.y();
    }
    ASSERT_TRUE(writtenDensity().has_value());
    EXPECT_NEAR(writtenDensity()->x, 72, 0.1);
    EXPECT_NEAR(writtenDensity()->y, 72, 0.1);
}

INSTANTIATE_TEST_SUITE_P(
    Drags, ScreenCaptureAreaTest,
    testing::Values(AreaCase{"DownRight", {100, 100}, {300, 250}, QRect(100, 100, 200, 150)},
                    // Across tiles, dragged up and to the left.
                    AreaCase{"UpLeft", {700, 530}, {200, 240}, QRect(200, 240, 500, 290)}),
    [](const auto& info) { return std::string(info.param.name); });

struct CancelCase {
    const char* name;
    QStringList gesture;
};

class ScreenCaptureCancelTest : public ScreenCaptureTest,
                                public testing::WithParamInterface<CancelCase> {};

TEST_P(ScreenCaptureCancelTest, WritesNothing)
{
    startTool({"-W", "-o", "-i", m_path});
    xdotool({"mousemove", "640", "400"});
    xdotool(GetParam().gesture);
    EXPECT_EQ(toolExitCode(), 1);
    EXPECT_FALSE(QFile::exists(m_path));
}

INSTANTIATE_TEST_SUITE_P(Gestures, ScreenCaptureCancelTest,
                         testing::Values(CancelCase{"Escape", {"key", "Escape"}},
                                         CancelCase{"RightClick", {"click", "3"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenCaptureTest, EscapeDuringADragWritesNothing)
{
    startTool({"-o", "-i", m_path});
    xdotool({"mousemove", "100", "100", "mousedown", "1", "mousemove", "300", "300"});
    xdotool({"key", "Escape"});
    xdotool({"mouseup", "1"});
    EXPECT_EQ(toolExitCode(), 1);
    EXPECT_FALSE(QFile::exists(m_path));
}

TEST_F(ScreenCaptureTest, RejectsAWrongCommandLine)
{
    QProcess tool;
    tool.start(QStringLiteral(SCRIVLET_CAPTURE_TOOL), {"-o", m_path});
    ASSERT_TRUE(tool.waitForFinished(kWaitMs));
    EXPECT_EQ(tool.exitCode(), 2);
    EXPECT_FALSE(QFile::exists(m_path));
}

// A plain window the window manager frames, filled with one colour.
class SolidWindow : public QWidget {
public:
    explicit SolidWindow(QColor colour)
    {
        QPalette p = palette();
        p.setColor(QPalette::Window, colour);
        setPalette(p);
        setAutoFillBackground(true);
    }
};

class ScreenCaptureWindowTest : public ScreenCaptureTest {
protected:
    // Shows the window and waits until the window manager has framed it.
    QRect showFramed(QWidget& window, QRect geometry)
    {
        window.setGeometry(geometry);
        window.show();
        X11 x11;
        QRect frame;
        const bool framed = QTest::qWaitFor(
            [&] {
                frame = x11.frameOf(xcb_window_t(window.winId()));
                return x11.isViewable(xcb_window_t(window.winId())) && frame.isValid() &&
                       frame.width() > geometry.width();
            },
            kWaitMs);
        EXPECT_TRUE(framed);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(100); // openbox paints the frame after mapping it
        return frame;
    }

    static constexpr QRgb kColour = 0xff0ac81e;
};

TEST_F(ScreenCaptureWindowTest, TakesTheFramedWindowWithClearCornersAsAWindowSnapshot)
{
    SolidWindow window{QColor(kColour)};
    const QRect frame = showFramed(window, QRect(400, 300, 320, 200));
    startTool({"-W", "-o", "-i", m_path});
    const QPoint inside = frame.center();
    xdotool({"mousemove", QString::number(inside.x()), QString::number(inside.y()), "click", "1"});
    ASSERT_EQ(toolExitCode(), 0);

    const QImage image = written();
    ASSERT_EQ(image.size(), frame.size());
    ASSERT_TRUE(image.hasAlphaChannel());
    for (const QPoint corner :
         {QPoint(0, 0), QPoint(image.width() - 1, 0), QPoint(0, image.height() - 1),
          QPoint(image.width() - 1, image.height() - 1)})
        EXPECT_EQ(qAlpha(image.pixel(corner)), 0);
    // The window's own area sits inside the frame, unshifted.
    const QPoint client = QPoint(400, 300) - frame.topLeft() + QPoint(160, 100);
    EXPECT_EQ(image.pixel(client), kColour);

    Document document;
    ASSERT_TRUE(document.readImageFromURL(m_path, InputType::UnclassifiedSnapshot));
    EXPECT_EQ(document.inputType(), InputType::WindowSnapshot);
    EXPECT_TRUE(document.image()->hasShadow());
}

TEST_F(ScreenCaptureWindowTest, ClickOnTheBareDesktopPicksNothing)
{
    startTool({"-W", "-o", "-i", m_path});
    xdotool({"mousemove", "20", "780", "click", "1"});
    xdotool({"key", "Escape"});
    EXPECT_EQ(toolExitCode(), 1);
    EXPECT_FALSE(QFile::exists(m_path));
}

// On a screen at twice the scale the file has two pixels per point: the same pixels as at 1x,
// and 144 dpi. A window taken there still has a clear bottom-left point.
TEST_F(ScreenCaptureTest, DoubledScaleRecordsTheDoubledDensity)
{
    startTool({"-o", "-i", m_path}, 2);
    drag({100, 100}, {300, 250});
    ASSERT_EQ(toolExitCode(), 0);
    const QImage image = written();
    ASSERT_EQ(image.size(), QSize(200, 150));
    EXPECT_EQ(image.pixel(0, 0), pattern(100, 100));
    EXPECT_EQ(image.pixel(199, 149), pattern(299, 249));
    ASSERT_TRUE(writtenDensity().has_value());
    EXPECT_NEAR(writtenDensity()->x, 144, 0.1);

    Document document;
    ASSERT_TRUE(document.readImageFromURL(m_path, InputType::UnclassifiedSnapshot));
    EXPECT_EQ(document.inputType(), InputType::AreaSnapshot);
    EXPECT_DOUBLE_EQ(document.image()->image().pointSize().width, 100);
    EXPECT_DOUBLE_EQ(document.image()->image().pointSize().height, 75);
}

TEST_F(ScreenCaptureWindowTest, WindowAtDoubledScaleIsStillAWindowSnapshot)
{
    SolidWindow window{QColor(kColour)};
    const QRect frame = showFramed(window, QRect(200, 200, 300, 180));
    startTool({"-W", "-o", "-i", m_path}, 2);
    const QPoint inside = frame.center();
    xdotool({"mousemove", QString::number(inside.x()), QString::number(inside.y()), "click", "1"});
    ASSERT_EQ(toolExitCode(), 0);
    EXPECT_EQ(written().size(), frame.size());
    Document document;
    ASSERT_TRUE(document.readImageFromURL(m_path, InputType::UnclassifiedSnapshot));
    EXPECT_EQ(document.inputType(), InputType::WindowSnapshot);
}

} // namespace
