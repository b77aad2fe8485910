/*
 * Sends a look-up text to the native side and passes on the notice that answers it. Subscribing
 * comes before the call, so a notice raised while the call still runs is heard.
 */
#include "com/vemtik/nativeExtension/Android/GetRecommendation.h"

#include "caret/CaretCodec.h"

GetRecommendation::GetRecommendation(QObject *parent)
    : NativeServiceWrapper(ContextType, QString(), parent)
{
    context();
}

void GetRecommendation::recommend(const QString &text)
{
    subscribe();
    callNative(NativeCalls::Recommendations::searchRecommendation, { text });
}

void GetRecommendation::listen()
{
    subscribe();
}

void GetRecommendation::removeListener()
{
    unsubscribe();
}

QString GetRecommendation::recommendRequest(const QString &tag, const QString &kind)
{
    return CaretCodec::join({ CaretCodec::userField(tag), kind });
}

std::optional<int> GetRecommendation::resultCount(const QString &data)
{
    bool ok = false;
    const int count = data.trimmed().toInt(&ok);
    // " 12 " gives 12 and "0" gives 0; "abc", "-1" and an empty text give none.
    if (!ok || count < 0)
        return std::nullopt;
    return count;
}

void GetRecommendation::handleStatus(const QString &code, const QString &level)
{
    // Done before dispatching, so a listener that starts a new request from its handler keeps that
    // request's subscription.
    unsubscribe();
    if (code == RecommendEvent::RESULT_FOUND)
        dispatchEvent(RecommendEvent(code, level));
}
