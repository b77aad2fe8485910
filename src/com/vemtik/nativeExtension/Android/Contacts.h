#pragma once

#include "com/vemtik/nativeExtension/Android/NativeServiceWrapper.h"
#include "native/NativeCalls.h"

#include <QStringList>

// Mailing a note through the device's mail composer. Nothing answers.
class Contacts : public NativeServiceWrapper
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView ContextType = NativeCalls::Contacts::Context;

    explicit Contacts(QObject *parent = nullptr);

    // Text of emailNoteText(): the files to attach, then the note as HTML.
    void htmlEmail(const QString &text);

    // Each attachment's file name followed by "^", then the HTML body. The
    // body is the note's own text, so a "^" in it is kept from splitting it.
    static QString emailNoteText(const QStringList &fileNames, const QString &html);
};
