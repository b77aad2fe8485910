/*
 * Translates between the note screen and the camera activity's text protocol, without keeping any
 * state. Going out, requestKind() maps a tool word to a request kind and request() builds the text
 * to send with the note's running total. Coming back, read() splits the reply at '@', checks its
 * sizes and names and turns it into rows. Rows are collected in a local list and handed over only
 * once all have passed, so an early return gives an Ignored reply with no rows in it.
 */
#include "com/views/NoteCapture.h"

#include "com/utils/MediaFolder.h"
#include "com/vemtik/nativeExtension/Android/CameraActivity.h"

#include <QHash>
#include <cmath>
#include <optional>

namespace {

// Index 6 is the highest field read() uses, so a reply needs seven; further fields are tolerated.
// Field 0 is the reply word, 1 the names or title, 2 the extension or the size refusal, 3 the
// stored name, 5 the new total and 6 the item sizes.
constexpr qsizetype ReplyFields = 7;
constexpr QChar ListSeparator = u'^';

const QStringList &pictureExtensions()
{
    static const QStringList list { ".jpeg", ".jpg", ".bmp", ".tif", ".png", ".dib", ".tiff",
        ".gif" };
    return list;
}

const QStringList &audioExtensions()
{
    static const QStringList list { ".wav", ".wma", ".mp3", ".amr", ".aiff", ".vox", ".act", ".m4a",
        ".m4p", ".au", ".ogg" };
    return list;
}

const QStringList &videoExtensions()
{
    static const QStringList list { ".mp4", ".3gp", ".mkv", ".avi", ".aaf", ".wrap", ".wmv", ".flv",
        ".fla", ".mov", ".mpeg", ".mpg" };
    return list;
}

// The comparison keeps letter case and the lists are lower case, so "a.jpg" matches and "a.JPG"
// does not. A name without a dot matches no list.
bool hasExtensionIn(const QString &name, const QStringList &list)
{
    const QString ext = NoteCapture::finalExtension(name);
    return !ext.isEmpty() && list.contains(ext, Qt::CaseSensitive);
}

// A byte count as the native side writes it; none for anything else.
std::optional<double> byteCount(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}

// Drops one separator at the front, so "^a.jpg^b.jpg" splits into two names instead of an empty
// one followed by two.
QString withoutLeadingSeparator(const QString &text)
{
    return text.startsWith(ListSeparator) ? text.mid(1) : text;
}

// The row kind a picked file's reply word and stored name give; empty for a
// word the note screen does not know.
QString pickedKind(const QString &word, const QString &stored)
{
    if (word == QLatin1String("TAKE_VIDEO"))
        return NoteCapture::VIDEO;
    if (word == QLatin1String("ATTACH_IMAGE"))
        return NoteCapture::PICTURE;
    // A picture extension on the stored name outranks the word: "clip.png" under ATTACH_VIDEO
    // becomes a PICTURE row, "clip.mp4" a VIDEO row.
    if (word == QLatin1String("ATTACH_VIDEO"))
        return NoteCapture::hasPictureExtension(stored) ? NoteCapture::PICTURE : NoteCapture::VIDEO;
    if (word == QLatin1String("ATTACH_AUDIO_ONLY"))
        return NoteCapture::hasPictureExtension(stored) ? NoteCapture::PICTURE : NoteCapture::VOICE;
    // These words leave the kind to the stored name: "a.mp3" is VOICE, "a.mp4" VIDEO, "a.png"
    // PICTURE and "a.pdf" FILE. The three lists share no extension, so the order of the tests does
    // not affect the result.
    if (word == QLatin1String("ATTACH_AUDIO") || word == QLatin1String("ATTACH_FILE")) {
        if (NoteCapture::hasAudioExtension(stored))
            return NoteCapture::VOICE;
        if (NoteCapture::hasVideoExtension(stored))
            return NoteCapture::VIDEO;
        if (NoteCapture::hasPictureExtension(stored))
            return NoteCapture::PICTURE;
        return NoteCapture::FILE;
    }
    return QString();
}

} // namespace

QString NoteCapture::requestKind(const QString &word)
{
    static const QHash<QString, QString> kinds {
        { QStringLiteral("Picture"), CameraActivity::PICTURE },
        { QStringLiteral("Video"), CameraActivity::VIDEO },
        { QStringLiteral("Attach Picture"), CameraActivity::ATTACH_PICTURE },
        { QStringLiteral("Attach Video"), CameraActivity::ATTACH_VIDEO },
        { QStringLiteral("Attach Audio"), CameraActivity::ATTACH_AUDIO },
        { QStringLiteral("Attach File"), CameraActivity::ATTACH_FILE },
    };
    return kinds.value(word);
}

bool NoteCapture::usesCamera(const QString &requestKind)
{
    return requestKind == CameraActivity::PICTURE || requestKind == CameraActivity::VIDEO;
}

QString NoteCapture::request(const QString &requestKind, double totalNoteSize)
{
    // A negative total is sent as 0, and so is NaN, since qMax returns its first argument when the
    // comparison is false. Fractions are rounded: 1024.6 becomes 1025.
    return CameraActivity::captureRequest(requestKind, CameraActivity::CAPTURE,
        CameraActivity::NativeFileName, qRound64(qMax(0.0, totalNoteSize)));
}

QString NoteCapture::finalExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

bool NoteCapture::hasPictureExtension(const QString &name)
{
    return hasExtensionIn(name, pictureExtensions());
}

bool NoteCapture::hasAudioExtension(const QString &name)
{
    return hasExtensionIn(name, audioExtensions());
}

bool NoteCapture::hasVideoExtension(const QString &name)
{
    return hasExtensionIn(name, videoExtensions());
}

NoteCapture::Reply NoteCapture::read(const QString &text)
{
    Reply reply;
    if (text.isEmpty())
        return reply;
    // A reply without '@' is a bare word, and only NOT_CAPTURED has a meaning here; any other
    // stays Ignored.
    if (!text.contains(u'@')) {
        if (text == CameraActivity::NOT_CAPTURED)
            reply.outcome = Reply::Outcome::NotCaptured;
        return reply;
    }
    const QStringList fields = text.split(u'@');
    if (fields.size() < ReplyFields)
        return reply;

    const QString &word = fields.at(0);
    const QString &extension = fields.at(2);
    // Tested before the sizes are parsed, so a refusal is reported even when its number fields are
    // unreadable.
    if (extension == CameraActivity::SizeExceeded) {
        reply.outcome = Reply::Outcome::SizeExceeded;
        const QString refused = PICTURE + fields.at(1);
        if (MediaFolder::isSafeName(refused))
            reply.refusedName = refused;
        return reply;
    }

    const std::optional<double> total = byteCount(fields.at(5));
    if (!total)
        return reply;

    QList<Row> rows;
    if (word == QLatin1String("TAKE_PICTURE")) {
        const QStringList names = withoutLeadingSeparator(fields.at(1)).split(ListSeparator);
        const QStringList sizes = withoutLeadingSeparator(fields.at(6)).split(ListSeparator);
        // Names and sizes are matched by position, so unequal counts would give items the wrong
        // size.
        if (names.size() != sizes.size())
            return reply;
        // Built once before the loop, so all pictures of one reply share the same title.
        const QString title = QStringLiteral("PICTURE_") + MediaFolder::titleTime() + extension;
        for (qsizetype i = 0; i < names.size(); ++i) {
            const std::optional<double> size = byteCount(sizes.at(i));
            const QString fileName = MediaFolder::cameraPictureRowName(names.at(i));
            // Both the name as sent and the row name derived from it must pass. One bad entry
            // drops the whole reply, including pictures already appended to the local list.
            if (!size || !MediaFolder::isSafeName(names.at(i))
                || !MediaFolder::isSafeName(fileName))
                return reply;
            rows.append(Row { PICTURE, *size, fileName, title });
        }
    } else {
        QString stored = fields.at(3);
        // Only the first slash is removed, so "/clip.mp4" becomes "clip.mp4"; a further slash
        // stays in the name for isSafeName() to judge.
        const qsizetype slash = stored.indexOf(u'/');
        if (slash >= 0)
            stored.remove(slash, 1);
        const QString kind = pickedKind(word, stored);
        const std::optional<double> size = byteCount(fields.at(6));
        if (kind.isEmpty() || !size || !MediaFolder::isSafeName(stored))
            return reply;
        // A recorded video is titled by the clock, while a picked file keeps its own name: "trip"
        // and ".mp4" give "trip.mp4".
        const QString title = word == QLatin1String("TAKE_VIDEO")
            ? QStringLiteral("VIDEO_") + MediaFolder::titleTime() + extension
            : fields.at(1) + extension;
        rows.append(Row { kind, *size, stored, title });
    }

    reply.outcome = Reply::Outcome::Captured;
    reply.rows = rows;
    for (const Row &row : std::as_const(rows))
        reply.newFiles.append(row.fileName);
    reply.totalNoteSize = *total;
    return reply;
}
