#include "native/DesktopAttachmentPick.h"

#include "bitmap/PictureFormat.h"
#include "clock/Clock.h"
#include "storage/PlainFileName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QStringList>

namespace {

const QString NotCaptured = QStringLiteral("NOT_CAPTURED");

constexpr const char *Pictures = "Pictures (*.jpeg *.jpg *.bmp *.tif *.png *.dib *.tiff *.gif)";
constexpr const char *Videos
    = "Videos (*.mp4 *.3gp *.mkv *.avi *.aaf *.wrap *.wmv *.flv *.fla *.mov *.mpeg *.mpg)";
constexpr const char *Audio
    = "Audio (*.wav *.wma *.mp3 *.amr *.aiff *.vox *.act *.m4a *.m4p *.au *.ogg)";

struct Kind
{
    const char *request;
    const char *reply;
    const char *prefix; // of the stored name
    const char *caption;
    // Null when the kind takes any file; nameFilter() then offers just the all-files entry.
    const char *filter;
    qint64 limit; // of the item, or of the note with it
};

constexpr qint64 NoteLimit = DesktopAttachmentPick::NOTE_SIZE_LIMIT;
constexpr qint64 ChatLimit = DesktopAttachmentPick::CHAT_SIZE_LIMIT;

constexpr Kind Kinds[] = {
    { "ATTACH_PICTURE", "ATTACH_IMAGE", "IMG_", "Attach Picture", Pictures, NoteLimit },
    { "ATTACH_VIDEO", "ATTACH_VIDEO", "VID_", "Attach Video", Videos, NoteLimit },
    { "ATTACH_AUDIO", "ATTACH_AUDIO", "AUD_", "Attach Audio", Audio, NoteLimit },
    { "ATTACH_FILE", "ATTACH_FILE", "FILE_", "Attach File", nullptr, NoteLimit },
    // A chat's answer word is its request word.
    { "ATTACH_PICTURE_CHAT", "ATTACH_PICTURE_CHAT", "IMG_", "Send Picture", Pictures, ChatLimit },
    { "ATTACH_VIDEO_CHAT", "ATTACH_VIDEO_CHAT", "VID_", "Send Video", Videos, ChatLimit },
    { "ATTACH_AUDIO_CHAT", "ATTACH_AUDIO_CHAT", "AUD_", "Send Audio", Audio, ChatLimit },
    { "ATTACH_FILE_CHAT", "ATTACH_FILE_CHAT", "FILE_", "Send File", nullptr, ChatLimit },
    { "ATTACH_CHAT_WALLPAPER", "ATTACH_CHAT_WALLPAPER", "WALL_", "Chat Wallpaper", Pictures,
        ChatLimit },
    // The profile's and a group's picture: stored under the name asked for
    // after the prefix (see profilePicture()); no limit applies.
    { "ATTACH_PROFILE_PIC", "ATTACH_PROFILE_PIC", "temp_", "Choose Picture", Pictures, 0 },
};

const QLatin1StringView ProfileKind { "ATTACH_PROFILE_PIC" };

// Compares the whole word, so "ATTACH_PICTURE" does not catch "ATTACH_PICTURE_CHAT" and the order
// of the rows does not matter. Null means the request belongs to another screen.
const Kind *kindOf(const QString &requestKind)
{
    for (const Kind &k : Kinds) {
        if (requestKind == QLatin1String(k.request))
            return &k;
    }
    return nullptr;
}

// The chosen file's last extension with its dot, kept only when it is plain
// letters and digits, so the stored name stays one safe base name.
QString plainExtension(const QFileInfo &file)
{
    const QString suffix = file.suffix();
    if (suffix.isEmpty() || suffix == file.fileName())
        return QString();
    // isLetterOrNumber() also accepts letters of other scripts, hence the second test. "a.jpg"
    // gives ".jpg", while "a.j-g" gives no extension at all.
    for (const QChar c : suffix) {
        if (!c.isLetterOrNumber() || c.unicode() > 127)
            return QString();
    }
    return u'.' + suffix;
}

// A name no file of the folder has yet: prefix, the time, a count when needed.
QString freshName(const QDir &folder, const QString &prefix, const QString &extension)
{
    const QString stem = prefix + Clock::now().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    QString name = stem + extension;
    // A second pick within the same second gets "_2" before its extension, the next one "_3". If
    // the name is taken between this test and the copy, QFile::copy() refuses to overwrite and the
    // pick fails.
    for (int n = 2; folder.exists(name); ++n)
        name = stem + u'_' + QString::number(n) + extension;
    return name;
}

void writeThumbnail(const QString &picture, const QString &thumbnailPath)
{
    QImageReader reader(picture);
    PictureFormat::choose(reader);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return;
    if (image.width() > DesktopAttachmentPick::THUMBNAIL_SIZE
        || image.height() > DesktopAttachmentPick::THUMBNAIL_SIZE)
        image = image.scaled(DesktopAttachmentPick::THUMBNAIL_SIZE,
            DesktopAttachmentPick::THUMBNAIL_SIZE, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Pictures whose format Qt cannot write get a PNG under the same name;
    // readers go by the content.
    const QByteArray format = QFileInfo(thumbnailPath).suffix().toLower().toLatin1();
    const bool writable = QImageWriter::supportedImageFormats().contains(format);
    image.save(thumbnailPath, writable ? format.constData() : "PNG");
}

// A picture for the profile or a group, as a phone's picker leaves it: a
// JPEG named "temp_" + the name asked for + ".jpg" in the media folder, in
// place of an earlier pick under that name; the answer's second field is
// the name with ".jpg". Only a picture that can be read is taken, and a very
// large one is scaled down, since every buddy downloads it.
QString profilePicture(
    const Kind &kind, const QString &wanted, const QFileInfo &chosen, const QString &mediaFolder)
{
    const QString name = wanted + QStringLiteral(".jpg");
    const QString stored = QString::fromLatin1(kind.prefix) + name;
    // One plain name inside the media folder, which "@" and "^" would not
    // leave whole in the answer and the screen's request.
    if (wanted.isEmpty() || wanted.startsWith(u'.')
        || !isPlainFileName(stored, MaxPlainFileName, u"@^") || !QDir().mkpath(mediaFolder))
        return NotCaptured;
    QImageReader reader(chosen.absoluteFilePath());
    PictureFormat::choose(reader);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return NotCaptured;
    const int most = DesktopAttachmentPick::PROFILE_PICTURE_SIZE;
    if (image.width() > most || image.height() > most)
        image = image.scaled(most, most, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    // Written whole or not at all: the screen shows whatever file it finds.
    QSaveFile file(QDir(mediaFolder).filePath(stored));
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "JPEG", 90) || !file.commit())
        return NotCaptured;
    const QString size = QString::number(QFileInfo(file.fileName()).size());
    return QStringList { QString::fromLatin1(kind.reply), name, QStringLiteral(".jpg"),
        u'/' + stored, QString(), size, size }
        .join(u'@');
}

} // namespace

QString DesktopAttachmentPick::replyWord(const QString &requestKind)
{
    const Kind *kind = kindOf(requestKind);
    return kind ? QString::fromLatin1(kind->reply) : QString();
}

QString DesktopAttachmentPick::caption(const QString &requestKind)
{
    const Kind *kind = kindOf(requestKind);
    return kind ? QString::fromLatin1(kind->caption) : QString();
}

QString DesktopAttachmentPick::nameFilter(const QString &requestKind)
{
    const Kind *kind = kindOf(requestKind);
    const QString all = QStringLiteral("All files (*)");
    if (!kind || !kind->filter)
        return all;
    return QString::fromLatin1(kind->filter) + QStringLiteral(";;") + all;
}

QString DesktopAttachmentPick::answer(const QString &request, const QString &chosenPath,
    const QString &mediaFolder, const QString &thumbnailFolder)
{
    const QStringList fields = request.split(u'^');
    const Kind *kind = kindOf(fields.value(0));
    const QFileInfo chosen(chosenPath);
    if (!kind || chosenPath.isEmpty() || !chosen.isFile() || !chosen.isReadable()
        || mediaFolder.isEmpty())
        return NotCaptured;
    if (fields.value(0) == ProfileKind)
        return profilePicture(*kind, fields.value(2), chosen, mediaFolder);

    // A total that is not a number counts as an empty note.
    const qint64 total = qMax<qint64>(0, fields.value(3).toLongLong());
    const qint64 size = chosen.size();
    const QString extension = plainExtension(chosen);
    // "@" separates the answer's fields.
    QString base = chosen.completeBaseName();
    if (extension.isEmpty())
        base = chosen.fileName();
    base.replace(u'@', u'_');
    const QString word = QString::fromLatin1(kind->reply);

    if (size > kind->limit - total) {
        return QStringList { word, base, QStringLiteral("SizeExceeded"), QString(), QString(),
            QString::number(total), QString::number(size) }
            .join(u'@');
    }

    const QDir media(mediaFolder);
    if (!QDir().mkpath(mediaFolder))
        return NotCaptured;
    const QString stored = freshName(media, QString::fromLatin1(kind->prefix), extension);
    if (!QFile::copy(chosen.absoluteFilePath(), media.filePath(stored)))
        return NotCaptured;

    if (!thumbnailFolder.isEmpty() && QDir().mkpath(thumbnailFolder))
        writeThumbnail(media.filePath(stored), QDir(thumbnailFolder).filePath("th_" + stored));

    return QStringList { word, base, extension, u'/' + stored, QString(),
        QString::number(total + size), QString::number(size) }
        .join(u'@');
}
