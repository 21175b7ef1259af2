// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analytics/DocumentSummary.h"
#include "analytics/EventClient.h"
#include "analytics/ServiceDescription.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <memory>

namespace scrivlet {

// One "Output" usage event about one document, and the program's road to the Mixpanel service.
//
// The callers fill an event from the document (initForDocument), set what was done with it
// (the output type, and for a link also the content type), then commit it at once or when the
// share has finished. Every Mixpanel event goes through track(), which reads the user's
// "DisableMixpanel" flag at each call, so turning it on stops the events at once. The rating
// prompt's event is the exception: it goes straight to the client and is lost only when the
// client was never started (the flag was on at start-up).
//
// Main thread only.
class MixpanelEventt {
public:
    // Stored and reported as numbers; the values never change.
    enum class OutputType : int {
        Upload = 0,
        Save = 1,
        Copy = 2,
        Drag = 3,
        Email = 4,
        Message = 5,
        Twitter = 6,
        Facebook = 7,
    };
    enum class OutputContentType : int {
        Image = 0,
        ImageLink = 1,
        Video = 2,
        VideoLink = 3,
    };
    enum class RatingAction { Rate, Dismiss };

    MixpanelEventt() = default;
    // An event about `document`, with the content type its kind gives (image or video) and the
    // application type read from the settings now.
    static MixpanelEventt initForDocument(const DocumentSummary& document);

    // Sends "Output" with properties() through track().
    void commitEvent() const;
    // The properties of "Output": ten of their own and one count per kind of mark (19 with the
    // program's nine kinds). "Service" and "Link Type" describe the service selected
    // when this is called, not the one an upload used.
    QJsonObject properties() const;

    QString inputTypeString() const;
    QString snapshotTypeString() const;
    QString serviceTypeString() const;
    QString linkTypeString() const;
    QString outputContentTypeString() const;
    QString outputTypeString() const;

    OutputType outputType() const { return m_outputType; }
    void setOutputType(OutputType type) { m_outputType = type; }
    OutputContentType outputContentType() const { return m_outputContentType; }
    void setOutputContentType(OutputContentType type) { m_outputContentType = type; }
    int inputType() const { return m_inputType; }
    int annotations() const { return m_annotations; }
    // The integer 0 for a picture; the movie's seconds as a real number for a video. The
    // service keeps the two apart, so the kind of number matters.
    const QJsonValue& duration() const { return m_duration; }
    const std::vector<std::pair<QString, int>>& markCounts() const { return m_counts; }
    const QString& fileType() const { return m_fileType; }
    const QString& applicationType() const { return m_applicationType; }

    // ---- The service ----

    // Starts the client with the token setting, unless "DisableMixpanel" is on; registers the
    // program's and the system's versions as super properties when both are known.
    static void initMixpanel();
    // The same with the versions given; an empty one counts as unknown.
    static void initMixpanel(const QString& appVersion, const QString& osVersion);
    // Hands the event to the client unless "DisableMixpanel" is on now.
    static void track(const QString& name, const QJsonObject& properties = {});
    // "Bitly Error" with the link shortener's status code and text, through track().
    static void trackBitlyError(int statusCode, const QString& statusText);
    // "Ask For Rating", straight to the client whatever the flag says.
    static void trackAskForRating(RatingAction action);

    // The client in use; an HTTP client on the API-root setting unless one was installed.
    static EventClient& client();
    // Installs `client` (a RecordingEventClient in tests); nullptr goes back to the default.
    static void setClient(std::shared_ptr<EventClient> client);
    // Installs what "Service" and "Link Type" report; without one both are "N/A".
    static void setServiceDescriber(ServiceDescriber describer);

    // The program's version, or empty.
    static QString applicationVersion();
    // The system's version ("12" on Debian 12), or empty when the system does not say.
    static QString systemVersion();

private:
    // The selected service's description, only for link outputs.
    std::optional<ServiceDescription> linkService() const;

    OutputType m_outputType = OutputType::Upload;
    OutputContentType m_outputContentType = OutputContentType::Image;
    int m_inputType = 0;
    int m_annotations = 0;
    QJsonValue m_duration = QJsonValue(qint64(0));
    std::vector<std::pair<QString, int>> m_counts;
    QString m_fileType;
    QString m_applicationType;
};

} // namespace scrivlet
