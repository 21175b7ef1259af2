// SPDX-License-Identifier: GPL-3.0-or-later
#include "MixpanelFixture.h"

#include <QCoreApplication>
#include <QJsonDocument>

#include <cmath>
#include <limits>

using namespace scrivlet;
using scrivlet::test::MixpanelFixture;
using OutputType = MixpanelEventt::OutputType;
using Content = MixpanelEventt::OutputContentType;

namespace {

// Two arrows, one line and one text.
DocumentSummary picture(int inputType = 1)
{
    DocumentSummary d;
    d.inputType = inputType;
    d.annotations = 4;
    d.markCounts = test::markCounts({2, 1, 0, 0, 0, 0, 1});
    d.fileType = QStringLiteral("public.png");
    return d;
}

DocumentSummary recording(double seconds)
{
    DocumentSummary d;
    d.inputType = 6;
    d.isVideo = true;
    d.duration = seconds;
    d.annotations = 5;
    // Sets Rectange Overlays, Oval Overlays, Rectangles, Pens and Pixelates to 1 each, which adds
    // up to the 5 annotations.
    d.markCounts = test::markCounts({0, 0, 1, 1, 1, 0, 0, 1, 1});
    d.fileType = QStringLiteral("com.compuserve.gif");
    return d;
}

void describeService(const QString& service, const QString& linkType)
{
    // Installs a describer that returns the same service and link type each time it is asked,
    // until it is replaced.
    MixpanelEventt::setServiceDescriber([service, linkType] {
        return std::optional<ServiceDescription>(ServiceDescription{service, linkType});
    });
}

QByteArray wire(const QJsonObject& properties)
{
    // Compact JSON is the text that goes on the wire, so tests can check how a number is written,
    // such as 0 against 0.0.
    return QJsonDocument(properties).toJson(QJsonDocument::Compact);
}

class MixpanelEventTest : public MixpanelFixture {
protected:
    // Starts the client the way the program does at launch.
    void SetUp() override
    {
        MixpanelFixture::SetUp();
        // Starts the client with both versions before each event test, as the program does at
        // launch.
        MixpanelEventt::initMixpanel(QStringLiteral("1.0"), QStringLiteral("12"));
    }

    QJsonObject committed(const MixpanelEventt& event)
    {
        event.commitEvent();
        // Commits once and expects the recording client to hold exactly one event, named "Output".
        // It returns an empty object when nothing was recorded.
        EXPECT_EQ(m_client->names(), QStringList{QStringLiteral("Output")});
        return m_client->events().empty() ? QJsonObject() : m_client->events().back().properties;
    }
};

// ---- The "Output" event ----

TEST_F(MixpanelEventTest, SavedPictureReportsAllNineteenProperties)
{
    // Application type 1 is reported as "Menu Bar".
    settings().setValue(analytics::keys::applicationType, 1);
    MixpanelEventt event = MixpanelEventt::initForDocument(picture());
    event.setOutputType(OutputType::Save);

    const QJsonObject expected{
        {"Input Type", "Snapshot"},
        {"Snapshot Type", "Crosshair"},
        {"Output Type", "Save"},
        {"Output Content", "Image"},
        {"Link Type", "N/A"},
        {"Service", "N/A"},
        {"Annotations", 4},
        {"Duration", 0},
        {"Arrows", 2},
        {"Lines", 1},
        {"Rectange Overlays", 0},
        {"Oval Overlays", 0},
        {"Rectangles", 0},
        {"Ovals", 0},
        {"Texts", 1},
        {"Pens", 0},
        {"Pixelates", 0},
        {"File Type", "public.png"},
        {"Application Type", "Menu Bar"},
    };
    const QJsonObject sent = committed(event);
    EXPECT_EQ(sent.size(), 19);
    EXPECT_EQ(sent, expected);
    // A picture's duration is the integer 0, not a real number.
    EXPECT_EQ(sent.value("Duration").toVariant().typeId(), QMetaType::LongLong);
    EXPECT_TRUE(wire(sent).contains(R"("Duration":0,)"));
}

TEST_F(MixpanelEventTest, UploadedRecordingLinkReportsTheSelectedService)
{
    // Application type 2 is reported as "Both".
    settings().setValue(analytics::keys::applicationType, 2);
    describeService(QStringLiteral("Dropbox"), QStringLiteral("Actual image"));
    MixpanelEventt event = MixpanelEventt::initForDocument(recording(4.5));
    event.setOutputType(OutputType::Upload);
    // Only link content names the service, so this content type makes the describer's "Dropbox"
    // and "Actual image" appear.
    event.setOutputContentType(Content::VideoLink);

    const QJsonObject expected{
        {"Input Type", "N/A"},
        {"Snapshot Type", "N/A"},
        {"Output Type", "Upload"},
        {"Output Content", "Video Link"},
        {"Link Type", "Actual image"},
        {"Service", "Dropbox"},
        {"Annotations", 5},
        {"Duration", 4.5},
        {"Arrows", 0},
        {"Lines", 0},
        {"Rectange Overlays", 1},
        {"Oval Overlays", 1},
        {"Rectangles", 1},
        {"Ovals", 0},
        {"Texts", 0},
        {"Pens", 1},
        {"Pixelates", 1},
        {"File Type", "com.compuserve.gif"},
        {"Application Type", "Both"},
    };
    const QJsonObject sent = committed(event);
    EXPECT_EQ(sent, expected);
    // A recording keeps its duration as a real number and goes out as 4.5.
    EXPECT_EQ(sent.value("Duration").toVariant().typeId(), QMetaType::Double);
    EXPECT_TRUE(wire(sent).contains(R"("Duration":4.5,)"));
}

TEST_F(MixpanelEventTest, DocumentKindGivesContentAndDuration)
{
    struct Case {
        const char* name;
        DocumentSummary document;
        const char* content;
        QVariant duration;
    };
    DocumentSummary pictureWithStrayDuration = picture();
    // Being a picture wins over the stray duration, so the report still says 0.
    pictureWithStrayDuration.duration = 3.0;
    const Case cases[] = {
        {"picture", pictureWithStrayDuration, "Image", QVariant(qlonglong(0))},
        {"recording", recording(2.25), "Video", QVariant(2.25)},
        // JSON cannot hold NaN. (Qt keeps a whole real such as 0.0 as an integer; the text on
        // the wire is the same.)
        {"broken movie", recording(std::numeric_limits<double>::quiet_NaN()), "Video",
         QVariant(qlonglong(0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only properties() is read here, and nothing is committed.
        const MixpanelEventt event = MixpanelEventt::initForDocument(c.document);
        const QJsonObject p = event.properties();
        EXPECT_EQ(p.value("Output Content").toString(), QString::fromUtf8(c.content));
        const QVariant duration = p.value("Duration").toVariant();
        EXPECT_EQ(duration.typeId(), c.duration.typeId());
        EXPECT_EQ(duration, c.duration);
    }
}

TEST_F(MixpanelEventTest, InputTypeNamesTheSourceAndTheSnapshotKind)
{
    struct Case {
        int inputType;
        const char* input;
        const char* snapshot;
    } cases[] = {
        {-1, "N/A", "N/A"},        {0, "Open", "N/A"}, {1, "Snapshot", "Crosshair"},
        {2, "Snapshot", "Window"}, {3, "Drop", "N/A"}, {4, "Clipboard", "N/A"},
        {5, "N/A", "N/A"},         {6, "N/A", "N/A"},  {7, "N/A", "N/A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inputType);
        const QJsonObject p = MixpanelEventt::initForDocument(picture(c.inputType)).properties();
        EXPECT_EQ(p.value("Input Type").toString(), QString::fromUtf8(c.input));
        EXPECT_EQ(p.value("Snapshot Type").toString(), QString::fromUtf8(c.snapshot));
    }
}

TEST_F(MixpanelEventTest, OutputTypeNamesWhatWasDone)
{
    const char* names[] = {"Upload", "Save",    "Copy",    "Drag",
                           "Email",  "Message", "Twitter", "Facebook"};
    // Runs one past each end of the eight names. -1 and 8 give an empty string, and 0 to 7 index
    // the names array in order.
    for (int type = -1; type <= 8; ++type) {
        SCOPED_TRACE(type);
        MixpanelEventt event = MixpanelEventt::initForDocument(picture());
        event.setOutputType(OutputType(type));
        const QString expected = type >= 0 && type < 8 ? QString::fromUtf8(names[type]) : "";
        EXPECT_EQ(event.properties().value("Output Type").toString(), expected);
    }
}

TEST_F(MixpanelEventTest, OnlyLinkContentNamesTheService)
{
    describeService(QStringLiteral("CloudApp"), QStringLiteral("Scrivlet share page"));
    struct Case {
        int content;
        const char* name;
        bool isLink;
    } cases[] = {{-1, "", false},     {0, "Image", false},     {1, "Image Link", true},
                 {2, "Video", false}, {3, "Video Link", true}, {4, "", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        MixpanelEventt event = MixpanelEventt::initForDocument(picture());
        event.setOutputContentType(Content(c.content));
        const QJsonObject p = event.properties();
        EXPECT_EQ(p.value("Output Content").toString(), QString::fromUtf8(c.name));
        EXPECT_EQ(p.value("Service").toString(), c.isLink ? "CloudApp" : "N/A");
        EXPECT_EQ(p.value("Link Type").toString(), c.isLink ? "Scrivlet share page" : "N/A");
    }
}

TEST_F(MixpanelEventTest, ServiceIsReadWhenTheEventIsCommitted)
{
    MixpanelEventt event = MixpanelEventt::initForDocument(picture());
    event.setOutputContentType(Content::ImageLink);
    // The fixture installs no describer, so both strings are "N/A".
    EXPECT_EQ(event.serviceTypeString(), "N/A") << "no upload clients installed";

    // The user picks another service while the share runs; the report names the new one.
    describeService(QStringLiteral("Orvelt"), QStringLiteral("Orvelt link"));
    // The describer is asked each time the string is read, not when the event was made.
    EXPECT_EQ(event.serviceTypeString(), "Orvelt");
    EXPECT_EQ(event.linkTypeString(), "Orvelt link");

    // No client class for the stored service type.
    MixpanelEventt::setServiceDescriber([] { return std::optional<ServiceDescription>(); });
    EXPECT_EQ(event.serviceTypeString(), "N/A");
    EXPECT_EQ(event.linkTypeString(), "N/A");
}

TEST_F(MixpanelEventTest, ApplicationTypeComesFromTheSetting)
{
    struct Case {
        Value stored;
        const char* name{};
    } cases[] = {{0, "Dock"}, {1, "Menu Bar"}, {2, "Both"},
                 {3, "N/A"},  {-1, "N/A"},     {Value(), "Dock"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.debugString().toStdString());
        settings().setValue(analytics::keys::applicationType, c.stored);
        EXPECT_EQ(MixpanelEventt::initForDocument(picture()).applicationType(),
                  QString::fromUtf8(c.name));
    }
}

// ---- Start-up, the flag and the named events ----

// Each test starts the client itself, or does not.
class MixpanelServiceTest : public MixpanelFixture {};

TEST_F(MixpanelServiceTest, StartsWithTheTokenSettingAndBothVersions)
{
    // The token setting is read when initMixpanel starts the client.
    settings().setValue(analytics::keys::mixpanelToken, QStringLiteral("0123456789abcdef"));
    MixpanelEventt::initMixpanel(QStringLiteral("2.3"), QStringLiteral("12"));

    EXPECT_TRUE(m_client->isStarted());
    EXPECT_EQ(m_client->token(), "0123456789abcdef");
    EXPECT_EQ(m_client->superProperties(),
              (QJsonObject{{"App Version", "2.3"}, {"OS Version", "12"}}));
}

TEST_F(MixpanelServiceTest, MissingVersionLeavesSuperPropertiesOutButEventsFlow)
{
    const std::pair<QString, QString> cases[] = {{"", "12"}, {"2.3", ""}, {"", ""}};
    for (const auto& [app, os] : cases) {
        SCOPED_TRACE((app + "/" + os).toStdString());
        // Each case installs a new recording client so its super properties start empty. An empty
        // app or OS version leaves out both super properties, yet the "Output" event is still
        // recorded.
        auto client = std::make_shared<RecordingEventClient>();
        MixpanelEventt::setClient(client);
        MixpanelEventt::initMixpanel(app, os);
        MixpanelEventt::initForDocument(picture()).commitEvent();
        EXPECT_TRUE(client->superProperties().isEmpty());
        EXPECT_EQ(client->names(), QStringList{"Output"});
    }
}

TEST_F(MixpanelServiceTest, DefaultStartReadsTheProgramAndSystemVersions)
{
    const QString before = QCoreApplication::applicationVersion();
    // The version is read during initMixpanel, so the old value can be put back right after.
    QCoreApplication::setApplicationVersion(QStringLiteral("3.1.4"));
    MixpanelEventt::initMixpanel();
    QCoreApplication::setApplicationVersion(before);

    const QString os = MixpanelEventt::systemVersion();
    // The OS version is never "unknown". When it is empty, no super properties are set at all.
    EXPECT_NE(os, "unknown");
    if (os.isEmpty()) {
        EXPECT_TRUE(m_client->superProperties().isEmpty());
    } else {
        EXPECT_EQ(m_client->superProperties(),
                  (QJsonObject{{"App Version", "3.1.4"}, {"OS Version", os}}));
    }
}

TEST_F(MixpanelServiceTest, FlagAtLaunchKeepsTheClientStoppedAndSendsNothing)
{
    setDisabled(true);
    // The flag is already on when initMixpanel runs, so the client is never started.
    MixpanelEventt::initMixpanel(QStringLiteral("1.0"), QStringLiteral("12"));

    MixpanelEventt::initForDocument(picture()).commitEvent();
    MixpanelEventt::trackBitlyError(500, QStringLiteral("INVALID_URI"));
    MixpanelEventt::trackAskForRating(MixpanelEventt::RatingAction::Rate);

    EXPECT_FALSE(m_client->isStarted());
    EXPECT_TRUE(m_client->superProperties().isEmpty());
    EXPECT_TRUE(m_client->events().empty());
    // Only the rating event reached the client, which dropped it unstarted.
    EXPECT_EQ(m_client->droppedCount(), 1);
}

TEST_F(MixpanelServiceTest, FlagIsReadAtEveryEventAndRatingIgnoresIt)
{
    MixpanelEventt::initMixpanel(QStringLiteral("1.0"), QStringLiteral("12"));
    const MixpanelEventt event = MixpanelEventt::initForDocument(picture());

    event.commitEvent();
    // The flag is read at each event: while it is on, "Output", "Bitly Error" and the plain track
    // are suppressed, but the rating event still goes through.
    setDisabled(true);
    event.commitEvent();
    MixpanelEventt::trackBitlyError(500, QStringLiteral("INVALID_URI"));
    MixpanelEventt::track(QStringLiteral("Anything"));
    MixpanelEventt::trackAskForRating(MixpanelEventt::RatingAction::Dismiss);
    setDisabled(false);
    event.commitEvent();

    EXPECT_EQ(m_client->names(), (QStringList{"Output", "Ask For Rating", "Output"}));
    // The client was started before the flag went on, so the rating event was recorded and nothing
    // was dropped.
    EXPECT_EQ(m_client->droppedCount(), 0);
}

TEST_F(MixpanelServiceTest, NamedEventsCarryTheirProperties)
{
    MixpanelEventt::initMixpanel(QStringLiteral("1.0"), QStringLiteral("12"));
    MixpanelEventt::trackBitlyError(500, QStringLiteral("INVALID_URI"));
    MixpanelEventt::trackAskForRating(MixpanelEventt::RatingAction::Rate);
    MixpanelEventt::trackAskForRating(MixpanelEventt::RatingAction::Dismiss);

    const auto& events = m_client->events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].name, "Bitly Error");
    // The Bitly error carries its status code and text under these keys.
    EXPECT_EQ(events[0].properties,
              (QJsonObject{{"status_code", 500}, {"status_txt", "INVALID_URI"}}));
    EXPECT_EQ(events[1].name, "Ask For Rating");
    EXPECT_EQ(events[1].properties, (QJsonObject{{"User Action", "Rate"}}));
    // Both rating actions share the event name and differ only in "User Action".
    EXPECT_EQ(events[2].properties, (QJsonObject{{"User Action", "Dismiss"}}));
}

} // namespace
