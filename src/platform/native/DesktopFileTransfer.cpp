#include "native/DesktopFileTransfer.h"

// Stand-in until the transfers land: every request fails.
struct DesktopFileTransfer::Private
{
};

DesktopFileTransfer::DesktopFileTransfer(QObject *parent) : QObject(parent), d(new Private) { }

DesktopFileTransfer::~DesktopFileTransfer()
{
    delete d;
}

void DesktopFileTransfer::setServer(const QUrl &, const QString &, const QString &) { }

void DesktopFileTransfer::setFolders(const QString &, const QString &, const QString &) { }

void DesktopFileTransfer::start(const QString &)
{
    Q_EMIT answer(QStringLiteral("ERROR"));
}

void DesktopFileTransfer::shutdown() { }

void DesktopFileTransfer::fetch(const QString &, const QString &, const QString &, std::function<void(bool)> done)
{
    if (done)
        done(false);
}

void DesktopFileTransfer::fetchBuddyPictures(const QString &, std::function<void()> done)
{
    if (done)
        done();
}
