// SPDX-License-Identifier: GPL-3.0-or-later
// Screen recordings driven as a person would: the selection windows come up, xdotool drags the
// area on the real X server, clicks the control, presses the system-wide shortcut or Escape, and
// the movie is read back with ffprobe.
#include "../platform/DesktopTestSupport.h"
#include "RecordingPattern.h"
#include "app/AppConstants.h"
#include "app/AppDelegate.h"
#include "app/record/RecordScreenControlView.h"
#include "app/record/RecordScreenController.h"
#include "app/record/RecordScreenGeometry.h"
#include "app/record/RecordScreenSelectionView.h"
#include "app/record/RecordScreenView.h"
#include "app/record/RecordScreenWindow.h"
#include "editor/window/RatingPrompt.h"
#include "model/document/Document.h"
#include "platform/formats/media/PixelDensityMetadata.h"
#include "platform/framework/document/DocumentBase.h"
#include "platform/framework/document/DocumentController.h"
#include "platform/framework/settings/UserDefaults.h"
#include "sharing/SharingTestSupport.h"
#include "support/SettingsGuard.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace scrivlet;
using test::waitUntil;
using test::xdotool;

namespace {

// Generous, because xdotool drives a real X server.
constexpr int kWaitMs = 15000;

// Turns a point into the two arguments xdotool takes, for example (100, 100) into "100" "100".
QStringList numbers(QPoint at)
{
    return {QString::number(at.x()), QString::number(at.y())};
}

// A single xdotool call moves to `from`, presses button 1, moves to `to` and releases the button,
// so the selection window sees one continuous drag.
void drag(QPoint from, QPoint to)
{
    xdotool(QStringList{"mousemove"} + numbers(from) + QStringList{"mousedown", "1", "mousemove"} +
            numbers(to) + QStringList{"mouseup", "1"});
}

// Moves to `at` and clicks button 1 there.
void click(QPoint at)
{
    xdotool(QStringList{"mousemove"} + numbers(at) + QStringList{"click", "1"});
}

// The recording shortcut, pressed with Num Lock on, as the desktop delivers it to any program.
void pressRecordShortcut()
{
    xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")});
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+8")});
    // Num Lock is pressed again so that it is back where it was before.
    xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")});
}

// Waits for `time` to pass while the event loop runs: the recording needs that long of screen.
void keepRecording(int ms)
{
    // A fatal failure here ends only this helper, not the calling test.
    QElapsedTimer started;
    started.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.elapsed() >= ms; }, kWaitMs));
}

// The settings guard is the first member, so it is built before and destroyed after every other
// member.
class ScreenRecordingUiTest : public testing::Test {
    // The opened movie's window counts its openings and writes its toolbar flags.
    test::SettingsGuard m_storedSettings{test::toolbarActionKeys()
                                         << RatingPrompt::screenshotCounterKey
                                         << RatingPrompt::alreadyAskedKey};

protected:
    void SetUp() override
    {
        m_pattern.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_pattern));
    }

    void TearDown() override
    {
        // The observer goes first, so no state change reaches `m_states` while the views are torn
        // down. Then the controller and the delegate go, then the documents the shortcut test
        // opened are closed. Finally objects left for deferred deletion are deleted before the
        // next test.
        m_stateObserver = {};
        m_controller.reset();
        m_delegate.reset();
        DocumentController& documents = DocumentController::shared();
        while (!documents.documents().empty())
            documents.documents().front()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A recorder of the program's own kind that also notes what it reports and where its movie
    // goes.
    std::unique_ptr<RecordScreenController> makeRecorder(ScreenRecorder::Completion then)
    {
        RecordScreenController::Settings settings;
        // Every path handed out is noted, so a test can still check the disk when the report is
        // `nullopt`.
        settings.newMoviePath = [this] {
            std::optional<QString> path = Document::fileURLForNewVideo();
            if (path)
                m_paths.push_back(*path);
            return path;
        };
        return std::make_unique<RecordScreenController>(
            [this, then = std::move(then)](std::optional<QString> movie) {
                m_movies.push_back(movie);
                if (then)
                    then(std::move(movie));
            },
            std::move(settings));
    }

    // The selection view of the only screen, once its window is on screen.
    static RecordScreenView* shownView(const RecordScreenController& controller)
    {
        // Only a single screen is expected. Any other count answers `nullptr`, which the tests'
        // `ASSERT_NE` turns into a failure.
        if (controller.windows().size() != 1)
            return nullptr;
        RecordScreenWindow* window = controller.windows().front();
        if (!QTest::qWaitForWindowExposed(window))
            return nullptr;
        return window->view();
    }

    // Drags the area from `from` to `to` (screen points) and waits for the control to show.
    static void selectArea(RecordScreenView* view, QPoint from, QPoint to)
    {
        // `QRect(from, to - (1, 1))` takes inclusive corners. Dragging from (100, 100) to (420,
        // 340) therefore gives a frame of 320 x 240.
        drag(from, to);
        ASSERT_TRUE(waitUntil([&] { return !view->controlView()->geometry().isEmpty(); }, kWaitMs))
            << "the control shows beside the selection";
        EXPECT_EQ(view->selectionView()->selectionFrame(), QRect(from, to - QPoint(1, 1)));
        EXPECT_EQ(view->controlView()->text(), QStringLiteral("RECORD"));
    }

    // Notes every state the views take, with the text the control shows in it.
    void noteStates(RecordScreenView* view)
    {
        // A `QPointer` becomes null once the control is destroyed, and the observer then stops
        // noting states.
        QPointer<RecordScreenControlView> control = view->controlView();
        m_stateObserver = NotificationCenter::defaultCenter().observe(
            record::stateChangedNotification, nullptr, [this, control](const Notification& n) {
                const auto state = n.userInfo.find(record::stateKey);
                // A notification without a state key is ignored.
                if (state != n.userInfo.end() && control)
                    m_states.emplace_back(RecordScreenState(state->second.toInt()),
                                          control->text());
            });
    }

    static QPoint controlCentre(RecordScreenView* view)
    {
        // xdotool needs screen coordinates, so the control's centre is mapped to global.
        return view->controlView()->mapToGlobal(view->controlView()->rect().center());
    }

    test::RecordingPattern m_pattern;
    std::unique_ptr<RecordScreenController> m_controller;
    std::unique_ptr<AppDelegate> m_delegate;
    std::vector<std::optional<QString>> m_movies;
    std::vector<QString> m_paths;
    NotificationCenter::Token m_stateObserver;
    std::vector<std::pair<RecordScreenState, QString>> m_states;
};

} // namespace

TEST_F(ScreenRecordingUiTest, TheShortcutShowsTheSelectionAndStopsTheRecording)
{
    QTemporaryDir home;
    // The settings live in a temporary folder, with the one-time notice and the welcome window
    // marked as seen so that neither opens.
    UserDefaults defaults(home.filePath(QStringLiteral("d.plist")));
    defaults.setValue(app::keys::shownRenamedAppMessage, Value(true));
    defaults.setValue(app::keys::userWantsOnboardingHidden, Value(true));
    AppDelegate::Environment environment;
    environment.defaults = &defaults;
    // Does nothing, so that no tracking call can affect the test.
    environment.track = [](const QString&) {};
    // The delegate builds its recorder through `makeRecorder`, so this test also notes the paths
    // and reports.
    environment.makeRecorder = [this](ScreenRecorder::Completion completion) {
        return makeRecorder(std::move(completion));
    };
    m_delegate = std::make_unique<AppDelegate>(environment);
    m_delegate->applicationDidFinishLaunching();

    pressRecordShortcut();
    ASSERT_TRUE(waitUntil([&] { return m_delegate->recordScreenController() != nullptr; }, kWaitMs))
        << "the shortcut shows the selection windows";
    // A failed cast gives null and fails the test.
    auto* controller = dynamic_cast<RecordScreenController*>(m_delegate->recordScreenController());
    ASSERT_NE(controller, nullptr);
    RecordScreenView* view = shownView(*controller);
    ASSERT_NE(view, nullptr);
    // A selection of 320 x 240, which the ffprobe check below expects.
    selectArea(view, QPoint(100, 100), QPoint(420, 340));
    click(controlCentre(view));
    ASSERT_TRUE(waitUntil([&] { return controller->isRecording(); }, kWaitMs));
    EXPECT_EQ(view->state(), RecordScreenState::Recording);
    EXPECT_EQ(view->controlView()->text(), QStringLiteral("STOP"));
    keepRecording(1500);

    // The same shortcut, pressed again while recording, stops the recording.
    pressRecordShortcut();
    ASSERT_TRUE(waitUntil([&] { return !m_movies.empty(); }, kWaitMs));
    ASSERT_EQ(m_movies.size(), 1U);
    ASSERT_TRUE(m_movies.front());
    EXPECT_EQ(m_movies.front(), m_paths.front());
    EXPECT_EQ(test::probeVideoStream(*m_movies.front()), QStringLiteral("h264,320,240"));
    EXPECT_TRUE(waitUntil([&] { return m_delegate->recordScreenController() == nullptr; }))
        << "the recorder goes once it has reported";
    EXPECT_TRUE(
        waitUntil([] { return !DocumentController::shared().documents().empty(); }, kWaitMs))
        << "the movie opens";
}

TEST_F(ScreenRecordingUiTest, TheControlStartsAndStopsARecordingOfEvenSize)
{
    m_controller = makeRecorder(nullptr);
    m_controller->showWindows(nullptr);
    RecordScreenView* view = shownView(*m_controller);
    ASSERT_NE(view, nullptr);
    // 321 x 241 points: the movie is the even size within.
    selectArea(view, QPoint(200, 150), QPoint(521, 391));
    // States are noted only from here on, so the list begins with the click that starts the
    // recording.
    noteStates(view);
    click(controlCentre(view));
    ASSERT_TRUE(waitUntil([&] { return m_controller->isRecording(); }, kWaitMs));
    keepRecording(1000);

    click(controlCentre(view));
    ASSERT_TRUE(waitUntil([&] { return !m_movies.empty(); }, kWaitMs));
    // The control kept its text while starting, and said "DONE" once clicked again.
    using State = RecordScreenState;
    // Exactly three states are expected, in this order and with these texts.
    EXPECT_EQ(m_states,
              (std::vector<std::pair<State, QString>>{
                  {State::Starting, "RECORD"}, {State::Recording, "STOP"}, {State::Done, "DONE"}}));
    ASSERT_EQ(m_movies.size(), 1U);
    ASSERT_TRUE(m_movies.front());
    EXPECT_FALSE(m_controller->isVisible());
    EXPECT_FALSE(m_controller->isRecording());
    EXPECT_EQ(test::probeVideoStream(*m_movies.front()), QStringLiteral("h264,320,240"));
    const auto density =
        PixelDensityMetadata::read(*m_movies.front(), PixelDensityMetadata::Level::Track);
    ASSERT_TRUE(density && density.value());
    // The density keeps the odd 321 x 241 of the selection, while the movie is the even 320 x 240.
    EXPECT_EQ(*density.value(), (PixelDensity{321, 241, 321, 241}));
}

TEST_F(ScreenRecordingUiTest, EscapeWhileSelectingOrRecordingLeavesNothing)
{
    m_controller = makeRecorder(nullptr);
    m_controller->showWindows(nullptr);
    ASSERT_NE(shownView(*m_controller), nullptr);
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(waitUntil([&] { return !m_movies.empty(); }, kWaitMs))
        << "Escape reaches the selection window";
    // Escape during selection gives exactly one report, and it is no movie.
    EXPECT_EQ(m_movies, (std::vector<std::optional<QString>>{std::nullopt}));
    EXPECT_FALSE(m_controller->isVisible());
    EXPECT_TRUE(m_paths.empty()) << "no movie was begun";

    m_movies.clear();
    // Assigning the new recorder destroys the old one.
    m_controller = makeRecorder(nullptr);
    m_controller->showWindows(nullptr);
    RecordScreenView* view = shownView(*m_controller);
    ASSERT_NE(view, nullptr);
    selectArea(view, QPoint(300, 200), QPoint(500, 300));
    click(controlCentre(view));
    ASSERT_TRUE(waitUntil([&] { return m_controller->isRecording(); }, kWaitMs));
    ASSERT_EQ(m_paths.size(), 1U);
    // Waiting for the file makes Escape happen after a movie has really been begun on disk.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(m_paths.front()); }, kWaitMs))
        << "the movie is being written";

    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(waitUntil([&] { return !m_movies.empty(); }, kWaitMs))
        << "Escape reaches the window while recording";
    EXPECT_EQ(m_movies, (std::vector<std::optional<QString>>{std::nullopt}));
    EXPECT_FALSE(m_controller->isRecording()) << "the capture stopped at once";
    // The file is removed after the report, so the test waits for that.
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(m_paths.front()); }, kWaitMs));
    // The folder goes with the file.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(m_paths.front()).absolutePath()));
}

// The program itself at twice the scale: the area is dragged in points, the movie has the
// screen's pixels and the density item says both.
TEST(ScreenRecordingScaleTest, AtDoubleScaleTheMovieHasThePhysicalPixels)
{
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Private folders for the program's configuration, data, state and runtime files, each
    // readable only by its owner.
    for (const char* name :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = home.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(QString::fromLatin1(name), folder);
    }
    // At a scale of 2, each point is two device pixels on each axis.
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    {
        UserDefaults defaults(home.filePath(QStringLiteral("XDG_CONFIG_HOME/scrivlet/"
                                                           "defaults.plist")));
        defaults.setValue(app::keys::shownRenamedAppMessage, Value(true));
        defaults.setValue(app::keys::userWantsOnboardingHidden, Value(true));
        defaults.synchronize();
    }
    QProcess program;
    program.setProcessEnvironment(environment);
    // The program's output goes to the test log.
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(SCRIVLET_APP), {QStringLiteral("--record-screen")});
    ASSERT_TRUE(program.waitForStarted(kWaitMs));
    // The program is ended even when an `ASSERT` leaves the test early.
    const auto stopProgram = qScopeGuard([&] {
        program.terminate();
        program.waitForFinished(kWaitMs);
    });
    // The selection window is the program's only visible window.
    const auto shown = [&] {
        QProcess search;
        search.start(QStringLiteral("xdotool"),
                     {"search", "--onlyvisible", "--pid", QString::number(program.processId())});
        return search.waitForFinished(kWaitMs) && !search.readAllStandardOutput().isEmpty();
    };
    ASSERT_TRUE(waitUntil(shown, kWaitMs)) << "the selection window shows";

    // 320 x 240 points from (100, 100) on a screen of 640 x 400 points.
    drag(QPoint(200, 200), QPoint(840, 680));
    // The control's frame comes from the program's own geometry function, in points for a 640 x
    // 400 screen. Its centre is doubled for the click.
    const QRect control = RecordScreenGeometry::controlViewFrameForSelectionFrame(
        QRect(95, 95, 330, 250), QSizeF(640, 400));
    ASSERT_FALSE(control.isEmpty());
    click(control.center() * 2);
    const QString folder = home.filePath(QStringLiteral("XDG_RUNTIME_DIR"));
    QString movie;
    const auto found = [&] {
        // The movie is taken to be the first `.mov` found anywhere under the runtime folder.
        QDirIterator files(folder, {QStringLiteral("*.mov")}, QDir::Files,
                           QDirIterator::Subdirectories);
        movie = files.hasNext() ? files.next() : QString();
        return !movie.isEmpty();
    };
    ASSERT_TRUE(waitUntil(found, kWaitMs)) << "the recording began";
    keepRecording(1000);

    // The shortcut, while the program is recording, stops it.
    pressRecordShortcut();
    // The movie is whole once its density item is in.
    const auto finished = [&] {
        const auto density = PixelDensityMetadata::read(movie, PixelDensityMetadata::Level::Track);
        return density && density.value();
    };
    ASSERT_TRUE(waitUntil(finished, kWaitMs)) << "the shortcut stopped the recording";
    // 640 x 480 is the selection's 320 x 240 points doubled.
    EXPECT_EQ(test::probeVideoStream(movie), QStringLiteral("h264,640,480"));
    EXPECT_EQ(*PixelDensityMetadata::read(movie, PixelDensityMetadata::Level::Track).value(),
              (PixelDensity{320, 240, 640, 480}));
    // The program is still running after the recording.
    EXPECT_EQ(program.state(), QProcess::Running);
}
