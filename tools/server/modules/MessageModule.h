#pragma once

#include "ServerModule.h"

#include <QList>

// One-to-one traffic ("SendMessage"): chat texts, picture, video, voice and
// file messages, exported PDFs and shared notes, each to one or more active
// buddies; and "GET_SERVER_FILE_NAME", the stored name behind a server file id.
//
// A send stores one Messages row per recipient (its id is the share id of the
// reply), lets each recipient read the files it names and pushes the row to
// the recipients' installs. It is all or nothing: one bad recipient or file
// and nothing is kept.
class MessageModule : public ServerModule
{
public:
    QString name() const override { return QStringLiteral("messages"); }
    bool createSchema(SqliteConnection &db) override;
    bool handles(const ServerRequest &request) const override;
    ServerOutcome handle(const ServerRequest &request, ServerContext &context) override;

    static constexpr int MaxRecipients = 50;
    static constexpr int MaxTextChars = 5000;
    static constexpr int MaxTitleChars = 500;
    static constexpr int MaxNoteIdChars = 100;
    // Attachments of one shared note whose files are looked at.
    static constexpr int MaxNoteFiles = 500;

    struct Place
    {
        QString owner;
        QString name;
        bool operator==(const Place &) const = default;
    };
    // Where the thumbnail of a picture or video may lie in the store, the
    // chat thumbnail folder first; fileName is the item's name without "th_".
    // Nothing for other kinds.
    static QList<Place> thumbnailPlaces(
        const QString &kind, const QString &fileName, const QString &senderEmail);
    // The thumbnail's name on the device, where the chat bubbles look:
    // "th_" + the picture's name, "th_" + the video's name less its
    // extension + ".jpg"; "" for other kinds.
    static QString deviceThumbnailName(const QString &kind, const QString &fileName);
    // The store's path of a file for a "fetch" row op.
    static QString filePath(const Place &place);
};
