#pragma once

#include "com/vemtik/nativeExtension/Android/NativeServiceWrapper.h"
#include "com/vemtik/nativeExtension/Android/RecommendEvent.h"
#include "events/EventDispatcher.h"
#include "native/NativeCalls.h"

#include <optional>

// Web look-ups for a tag. The native side writes the results into the alert
// database's SearchResults table and answers with one notice: the wrapper is
// subscribed from the request (or listen()) to that notice, whatever its
// code, and only "RESULT_FOUND" is dispatched.
class GetRecommendation : public NativeServiceWrapper, public EventDispatcher<RecommendEvent>
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView ContextType = NativeCalls::Recommendations::Context;
    // Kinds of look-up.
    static constexpr QLatin1StringView Web { "Web" };
    static constexpr QLatin1StringView Image { "Image" };
    static constexpr QLatin1StringView Video { "Video" };
    static constexpr QLatin1StringView News { "News" };
    static constexpr QLatin1StringView RelatedSearch { "RelatedSearch" };

    explicit GetRecommendation(QObject *parent = nullptr);

    // Text of recommendRequest().
    void recommend(const QString &text);
    // Waits for the next notice without a request.
    void listen();
    void removeListener();

    // The tag, "^", the kind. Tags are the user's words, so a "^" in one is
    // kept from splitting its field.
    static QString recommendRequest(const QString &tag, const QString &kind);
    // The number of result rows of a "RESULT_FOUND" text; none when the text
    // is not a count.
    static std::optional<int> resultCount(const QString &data);

protected:
    void handleStatus(const QString &code, const QString &level) override;
};
