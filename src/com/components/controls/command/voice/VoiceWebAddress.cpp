#include "com/components/controls/command/voice/VoiceWebAddress.h"

// Stand-in until the addresses land: nothing opens.
namespace VoiceWebAddress {
QString settingsKey(Service)
{
    return {};
}
QString defaultHost(Service)
{
    return {};
}
QString host(Service)
{
    return {};
}
void setHost(Service, const QString &) { }
QUrl map(const QString &)
{
    return {};
}
QUrl weather(const QString &)
{
    return {};
}
QUrl directions(const QString &, const QString &)
{
    return {};
}
QUrl search(const QString &, const QString &)
{
    return {};
}
QUrl appNotFound(const QString &)
{
    return {};
}
} // namespace VoiceWebAddress
