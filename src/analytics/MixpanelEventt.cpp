// SPDX-License-Identifier: GPL-3.0-or-later
#include "analytics/MixpanelEventt.h"

#include "analytics/AnalyticsConstants.h"
#include "analytics/HttpEventClient.h"
#include "platform/framework/settings/UserDefaults.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <QUrl>

#include <cmath>

namespace scrivlet {

namespace {

namespace keys = analytics::keys;
namespace props = analytics::properties;
const QString& kNotApplicable = analytics::notApplicable;

// A function-local static, created on first use and empty until client() builds the HTTP client or
// setClient installs one; setClient can swap it at any time.
std::shared_ptr<EventClient>& clientSlot()
{
    static std::shared_ptr<EventClient> client;
    return client;
}

// The upload clients install the describer of the selected service at start-up; until one is
// installed "Service" and "Link Type" are "N/A".
ServiceDescriber& describerSlot()
{
    static ServiceDescriber describer;
    return describer;
}

// Read afresh on every call, so changing the setting affects the next initMixpanel or track
// without a restart.
bool mixpanelDisabled()
{
    return UserDefaults::standard().boolValue(keys::disableMixpanel);
}

// Any stored value other than 0, 1 or 2 gives "N/A".
QString applicationTypeName(qint64 type)
{
    switch (type) {
    case 0:
        return QStringLiteral("Dock");
    case 1:
        return QStringLiteral("Menu Bar");
    case 2:
        return QStringLiteral("Both");
    default:
        return kNotApplicable;
    }
}

} // namespace

// Only a video sets duration and content type; other documents keep the members' defaults. The
// application type is read here, so changing the setting later does not alter an event already
// built. Example: a video reporting NaN seconds gets duration 0.
MixpanelEventt MixpanelEventt::initForDocument(const DocumentSummary& document)
{
    MixpanelEventt event;
    event.m_inputType = document.inputType;
    event.m_annotations = document.annotations;
    event.m_counts = document.markCounts;
    event.m_fileType = document.fileType;
    if (document.isVideo) {
        // A broken movie could report NaN, which JSON cannot hold.
        event.m_duration = std::isfinite(document.duration) ? document.duration : 0.0;
        event.m_outputContentType = OutputContentType::Video;
    }
    event.m_applicationType =
        applicationTypeName(UserDefaults::standard().integerValue(keys::applicationType));
    return event;
}

// Going through track() means the opt-out flag is checked when the event is committed, not when it
// was built.
void MixpanelEventt::commitEvent() const
{
    track(analytics::events::output, properties());
}

QJsonObject MixpanelEventt::properties() const
{
    // The fixed properties are inserted first so the loop below can test for clashes. Example: a
    // kind whose property name is "Duration" is skipped, and the duration stays. A kind with an
    // empty name is skipped too.
    QJsonObject properties{
        {props::inputType, inputTypeString()},   {props::snapshotType, snapshotTypeString()},
        {props::outputType, outputTypeString()}, {props::outputContent, outputContentTypeString()},
        {props::linkType, linkTypeString()},     {props::service, serviceTypeString()},
        {props::annotations, m_annotations},     {props::duration, m_duration},
        {props::fileType, m_fileType},           {props::applicationType, m_applicationType},
    };
    // A kind's count never replaces one of the event's own properties.
    for (const auto& [name, count] : m_counts)
        if (!name.isEmpty() && !properties.contains(name))
            properties.insert(name, count);
    return properties;
}

// Crosshair (1) and window (2) both report "Snapshot"; snapshotTypeString tells them apart, e.g. 2
// gives "Snapshot" and "Window".
QString MixpanelEventt::inputTypeString() const
{
    switch (m_inputType) {
    case 0:
        return QStringLiteral("Open");
    case 1:
    case 2:
        return QStringLiteral("Snapshot");
    case 3:
        return QStringLiteral("Drop");
    case 4:
        return QStringLiteral("Clipboard");
    default:
        // Recordings (6) too: the report never had a name for them.
        return kNotApplicable;
    }
}

QString MixpanelEventt::snapshotTypeString() const
{
    switch (m_inputType) {
    case 1:
        return QStringLiteral("Crosshair");
    case 2:
        return QStringLiteral("Window");
    default:
        return kNotApplicable;
    }
}

// The describer is called anew on each call, so building the properties calls it twice, once for
// "Service" and once for "Link Type". Image and video outputs never call it.
std::optional<ServiceDescription> MixpanelEventt::linkService() const
{
    const bool isLink = m_outputContentType == OutputContentType::ImageLink ||
                        m_outputContentType == OutputContentType::VideoLink;
    const ServiceDescriber& describer = describerSlot();
    if (!isLink || !describer)
        return std::nullopt;
    return describer();
}

QString MixpanelEventt::serviceTypeString() const
{
    const std::optional<ServiceDescription> service = linkService();
    return service ? service->service : kNotApplicable;
}

QString MixpanelEventt::linkTypeString() const
{
    const std::optional<ServiceDescription> service = linkService();
    return service ? service->linkType : kNotApplicable;
}

QString MixpanelEventt::outputContentTypeString() const
{
    switch (m_outputContentType) {
    case OutputContentType::Image:
        return QStringLiteral("Image");
    case OutputContentType::ImageLink:
        return QStringLiteral("Image Link");
    case OutputContentType::Video:
        return QStringLiteral("Video");
    case OutputContentType::VideoLink:
        return QStringLiteral("Video Link");
    }
    // Reached only for a value outside the enumerators; the property is then an empty string. The
    // same holds for outputTypeString.
    return QString();
}

QString MixpanelEventt::outputTypeString() const
{
    switch (m_outputType) {
    case OutputType::Upload:
        return QStringLiteral("Upload");
    case OutputType::Save:
        return QStringLiteral("Save");
    case OutputType::Copy:
        return QStringLiteral("Copy");
    case OutputType::Drag:
        return QStringLiteral("Drag");
    case OutputType::Email:
        return QStringLiteral("Email");
    case OutputType::Message:
        return QStringLiteral("Message");
    case OutputType::Twitter:
        return QStringLiteral("Twitter");
    case OutputType::Facebook:
        return QStringLiteral("Facebook");
    }
    return QString();
}

void MixpanelEventt::initMixpanel()
{
    initMixpanel(applicationVersion(), systemVersion());
}

// When disabled, the client is neither built nor started here, so a later trackAskForRating
// reaches an unstarted client and is dropped. With either version empty, the client starts without
// super properties.
void MixpanelEventt::initMixpanel(const QString& appVersion, const QString& osVersion)
{
    if (mixpanelDisabled())
        return;
    EventClient& mixpanel = client();
    // A missing token becomes an empty string, which starts the client but keeps it from sending.
    mixpanel.start(UserDefaults::standard().stringValue(keys::mixpanelToken).value_or(QString()));
    if (appVersion.isEmpty() || osVersion.isEmpty())
        return;
    mixpanel.registerSuperProperties(
        {{props::appVersion, appVersion}, {props::osVersion, osVersion}});
}

void MixpanelEventt::track(const QString& name, const QJsonObject& properties)
{
    if (mixpanelDisabled())
        return;
    client().track(name, properties);
}

void MixpanelEventt::trackBitlyError(int statusCode, const QString& statusText)
{
    track(analytics::events::bitlyError,
          {{props::statusCode, statusCode}, {props::statusText, statusText}});
}

void MixpanelEventt::trackAskForRating(RatingAction action)
{
    const QString answer =
        action == RatingAction::Rate ? QStringLiteral("Rate") : QStringLiteral("Dismiss");
    // Calls client() directly, skipping the opt-out check that track() makes; the client's started
    // state alone decides whether the event goes out.
    client().track(analytics::events::askForRating, {{props::userAction, answer}});
}

// The API root is read only when the client is first built; a later change to that setting is not
// seen until setClient replaces the client. Passing null to setClient makes the next call build a
// fresh one.
EventClient& MixpanelEventt::client()
{
    std::shared_ptr<EventClient>& client = clientSlot();
    if (!client) {
        const QString root =
            UserDefaults::standard().stringValue(keys::mixpanelApiRoot).value_or(QString());
        client = std::make_shared<HttpEventClient>(QUrl(root));
    }
    return *client;
}

void MixpanelEventt::setClient(std::shared_ptr<EventClient> client)
{
    clientSlot() = std::move(client);
}

void MixpanelEventt::setServiceDescriber(ServiceDescriber describer)
{
    describerSlot() = std::move(describer);
}

QString MixpanelEventt::applicationVersion()
{
    return QCoreApplication::applicationVersion();
}

QString MixpanelEventt::systemVersion()
{
    // Qt reads VERSION_ID from os-release and says "unknown" when there is none (rolling
    // releases), which is no version at all.
    const QString version = QSysInfo::productVersion();
    // The empty result makes initMixpanel skip the super properties entirely rather than send
    // "unknown".
    return version == u"unknown" ? QString() : version;
}

} // namespace scrivlet
