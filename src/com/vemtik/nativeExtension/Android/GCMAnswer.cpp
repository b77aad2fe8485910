#include "com/vemtik/nativeExtension/Android/GCMAnswer.h"

#include "caret/CaretCodec.h"

#include <algorithm>
#include <cmath>

GCMAnswer::GCMAnswer(const QString &text)
    : m_text(text)
{
    const QString progress = TRANSFER_PROGRESS;
    // Progress first: a report must never be read as the answer that ends the
    // exchange. A bare "TRANSFER_PROGRESS" counts as one, without a percentage.
    if (text == progress || text.startsWith(progress + CaretCodec::FieldSeparator)) {
        m_kind = Kind::Progress;
        bool ok = false;
        const double value = text.mid(progress.size() + 1).trimmed().toDouble(&ok);
        if (ok && std::isfinite(value)) {
            const int percent = static_cast<int>(std::lround(std::clamp(value, 0.0, 100.0)));
            if (percent > 0)
                m_percent = percent;
        }
    } else if (text == NO_INTERNET_CONNECTION) {
        m_kind = Kind::NoInternetConnection;
    } else if (text.contains(ERROR)) {
        m_kind = Kind::Error;
    } else if (text == NO_GOOGLE_PLAY_SERVICES) {
        m_kind = Kind::NoGooglePlayServices;
    } else if (text.contains(SERVICE_NOT_AVAILABLE)) {
        m_kind = Kind::ServiceNotAvailable;
    }
}

bool GCMAnswer::isCommonFailure() const
{
    return m_kind != Kind::Progress && m_kind != Kind::Other;
}
