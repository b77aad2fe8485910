#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The note screen's side of a capture: the request it sends for a tool word
// and what the camera context's reply turns into (rows to insert, names for
// the deferred file lists, the new running total).
//
// The reply comes from outside the app, so it is read defensively: a reply
// that is short, whose names and sizes do not pair, whose sizes are not
// numbers or whose stored name is not one plain base name is ignored whole.
class NoteCapture
{
public:
    NoteCapture() = delete;

    // The most a note's pictures, videos, files and recordings may weigh.
    static constexpr qint64 NOTE_SIZE_LIMIT = 104857600;

    static constexpr QLatin1StringView NOT_ATTACHED { "File not attached ..." };
    static constexpr QLatin1StringView LIMIT_EXCEEDED {
        "Not captured... Note Size Limit Exceeded... Delete some items..."
    };

    // Row kinds.
    static constexpr QLatin1StringView PICTURE { "PICTURE" };
    static constexpr QLatin1StringView VIDEO { "VIDEO" };
    static constexpr QLatin1StringView VOICE { "VOICE" };
    static constexpr QLatin1StringView FILE { "FILE" };

    // The request kind of a tool word ("Picture" -> "PICTURE", ...); empty
    // for a word that starts no capture.
    static QString requestKind(const QString &word);
    // "PICTURE" and "VIDEO" need the camera; the rest go to the picker.
    static bool usesCamera(const QString &requestKind);
    // kind^CAPTURE^FN^total, the total in plain decimal digits.
    static QString request(const QString &requestKind, double totalNoteSize);

    // The name's final extension with its dot, letter case kept ("" when the
    // name has none). "notes.aux" ends in ".aux", not ".au".
    static QString finalExtension(const QString &name);
    static bool hasPictureExtension(const QString &name);
    static bool hasAudioExtension(const QString &name);
    static bool hasVideoExtension(const QString &name);

    struct Row
    {
        QString kind;
        double itemSize = 0;
        QString fileName;
        QString originalFileName; // also the item's title
    };

    struct Reply
    {
        enum class Outcome {
            Ignored, // nothing to do
            NotCaptured, // the user took or picked nothing
            SizeExceeded, // refused for the note's size
            Captured,
        };
        Outcome outcome = Outcome::Ignored;
        // SizeExceeded: the name of a media file the native side may have
        // left behind ("" when that name is not a plain base name).
        QString refusedName;
        // Captured: the rows in order, the names they add to the new-files
        // list and the note's new total.
        QList<Row> rows;
        QStringList newFiles;
        double totalNoteSize = 0;
    };

    // Reads a reply; the titles of camera items take the clock's time now.
    static Reply read(const QString &text);
};
