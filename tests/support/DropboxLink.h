#pragma once

#include "network/DropboxClient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QUrl>
#include <optional>

// Links a client to the loopback Dropbox stand-in as a user would: request
// token, the authorisation page opened (the stand-in approves on it), access
// token. Empty on success, else the fault text or what went wrong.
inline QString linkToStandIn(DropboxClient &client, int waitMs = 10000)
{
    std::optional<QString> fault;
    bool done = false;
    client.requestToken([&](const QString &, const QString &) { done = true; },
        [&](const QString &text) { fault = text; });
    if (!QTest::qWaitFor([&] { return done || fault; }, waitMs))
        return QStringLiteral("no request token answer");
    if (fault)
        return *fault;
    QNetworkAccessManager net;
    QNetworkReply *page = net.get(QNetworkRequest(client.authorizationUrl()));
    const bool loaded = QTest::qWaitFor([page] { return page->isFinished(); }, waitMs);
    const int status = page->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    delete page;
    if (!loaded || status != 200)
        return QStringLiteral("the authorisation page did not load");
    done = false;
    client.accessToken([&](const QString &, const QString &) { done = true; },
        [&](const QString &text) { fault = text; });
    if (!QTest::qWaitFor([&] { return done || fault; }, waitMs))
        return QStringLiteral("no access token answer");
    return fault.value_or(QString());
}
