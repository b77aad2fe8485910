/*
 * Turns field lists into request texts, each finished by one CaretCodec::join() call. The layouts
 * differ in where the command, type or action word stands, and in message() alone filling gaps.
 */
#include "com/vemtik/nativeExtension/Android/GCMRequestText.h"

#include "caret/CaretCodec.h"

namespace {

constexpr qsizetype MessagePositions = 8;

} // namespace

QString GCMRequestText::verbFirst(const QString &verb, const QStringList &fields)
{
    return CaretCodec::join(QStringList { verb } + fields);
}

QString GCMRequestText::verbFirstSingleValue(const QString &verb, const QString &value)
{
    return verbFirst(verb, { value, value, value });
}

QString GCMRequestText::message(
    const QStringList &positions, const QString &type, const QStringList &extra)
{
    // More than eight would push the type out of its position.
    Q_ASSERT(positions.size() <= MessagePositions);
    // Where assertions are compiled out, positions past the eighth are dropped here, so the type
    // still lands ninth.
    QStringList fields = positions.mid(0, MessagePositions);
    // Given a, b and c, five "0" fields follow them before the type.
    while (fields.size() < MessagePositions)
        fields.append(Nothing);
    fields.append(type);
    fields.append(extra);
    return CaretCodec::join(fields);
}

QString GCMRequestText::fileTransfer(const QString &localName, const QString &remoteName,
    const QString &ownerOrFolder, const QString &action)
{
    return CaretCodec::join({ localName, remoteName, ownerOrFolder, action });
}
