/*
 * Builds the request texts for captures and picks, sends them to the native side and reads the
 * answers. A request subscribes and then calls; handleStatus unsubscribes at the first notice and
 * passes on only a captured item, whose text capturedFields splits. Playback and the camera check
 * do not subscribe, since they await no notice.
 */
#include "com/vemtik/nativeExtension/Android/CameraActivity.h"

#include "caret/CaretCodec.h"

#include <algorithm>

namespace {

constexpr QChar ItemFieldSeparator = u'@';
// Counted from zero: "PICTURE@x@SizeExceeded" is over the limit, while "PICTURE@x" has no such
// field and is not.
constexpr qsizetype SizeExceededField = 2;

} // namespace

CameraActivity::CameraActivity(QObject *parent)
    : NativeServiceWrapper(ContextType, NativeCalls::Camera::initCamera, parent)
{
    context();
}

bool CameraActivity::isSupported() const
{
    // The cast lets this query stay const although it goes through callNative.
    return const_cast<CameraActivity *>(this)
        ->callNative(NativeCalls::Camera::isCameraSupported)
        .toBool();
}

void CameraActivity::captureFromCamera(const QString &text)
{
    request(NativeCalls::Camera::captureFromCamera, text);
}

void CameraActivity::captureFromAttachment(const QString &text)
{
    request(NativeCalls::Camera::captureFromAttachment, text);
}

void CameraActivity::playAudio(const QString &fileName)
{
    callNative(NativeCalls::Camera::playAudio, { fileName });
}

void CameraActivity::playVideo(const QString &fileName)
{
    callNative(NativeCalls::Camera::playVideo, { fileName });
}

QString CameraActivity::captureRequest(
    const QString &kind, const QString &second, const QString &fileName, qint64 noteSize)
{
    return CaretCodec::join(
        { kind, CaretCodec::userField(second), fileName, QString::number(noteSize) });
}

std::optional<QStringList> CameraActivity::capturedFields(const QString &data, qsizetype minFields)
{
    if (data.isEmpty() || data == NOT_CAPTURED)
        return std::nullopt;
    const QStringList fields = data.split(ItemFieldSeparator);
    if (fields.size() < std::max<qsizetype>(minFields, 1))
        return std::nullopt;
    return fields;
}

bool CameraActivity::isSizeExceeded(const QString &data)
{
    const QStringList fields = data.split(ItemFieldSeparator);
    return fields.size() > SizeExceededField && fields.at(SizeExceededField) == SizeExceeded;
}

void CameraActivity::request(const QString &function, const QString &text)
{
    // Subscribed before the call, so a notice raised during it is not missed.
    subscribe();
    callNative(function, { text });
}

void CameraActivity::handleStatus(const QString &code, const QString &level)
{
    // One notice per request: the caller's wait ends here even when the code
    // is not the one it waits for.
    unsubscribe();
    if (code == CameraEvent::ITEM_CAPTURED)
        dispatchEvent(CameraEvent(code, level));
}
