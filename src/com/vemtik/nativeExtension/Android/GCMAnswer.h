#pragma once

#include <QString>
#include <optional>

// The answers every caller of GCM tests before its own answer words, read
// one way for all of them. A transfer's progress report is never a final
// answer, whatever else it contains.
class GCMAnswer
{
public:
    static constexpr QLatin1StringView NO_INTERNET_CONNECTION { "NO_INTERNET_CONNECTION" };
    static constexpr QLatin1StringView ERROR { "ERROR" };
    static constexpr QLatin1StringView NO_GOOGLE_PLAY_SERVICES { "NO_GOOGLE_PLAY_SERVICES" };
    static constexpr QLatin1StringView SERVICE_NOT_AVAILABLE { "SERVICE_NOT_AVAILABLE" };
    static constexpr QLatin1StringView TRANSFER_PROGRESS { "TRANSFER_PROGRESS" };

    enum class Kind {
        Progress, // "TRANSFER_PROGRESS^n": more answers follow
        NoInternetConnection, // exactly "NO_INTERNET_CONNECTION"
        Error, // contains "ERROR"
        NoGooglePlayServices, // exactly "NO_GOOGLE_PLAY_SERVICES"
        ServiceNotAvailable, // contains "SERVICE_NOT_AVAILABLE"
        Other, // the request's own answer words
    };

    explicit GCMAnswer(const QString &text);

    const QString &text() const { return m_text; }
    Kind kind() const { return m_kind; }

    bool isProgress() const { return m_kind == Kind::Progress; }
    bool isFinal() const { return !isProgress(); }
    // One of the four common failures: the flow stops.
    bool isCommonFailure() const;

    // The percentage of a progress report that is worth showing (0 to 100);
    // none for other answers and for "TRANSFER_PROGRESS^0", which is ignored,
    // or a percentage that cannot be read.
    std::optional<int> progressPercent() const { return m_percent; }

private:
    QString m_text;
    Kind m_kind = Kind::Other;
    std::optional<int> m_percent;
};
