#include "native/DesktopVoiceService.h"

DesktopVoiceService::DesktopVoiceService(QObject *parent)
    : QObject(parent)
{
}

DesktopVoiceService::~DesktopVoiceService() = default;

bool DesktopVoiceService::isSupported() const
{
    return false;
}

void DesktopVoiceService::listen(const QString &) { }
void DesktopVoiceService::response(const QString &) { }
void DesktopVoiceService::readMessage(const QString &) { }

QString DesktopVoiceService::contactNotFound(const QString &)
{
    return {};
}
