/*
 * Hands a note to the mail composer as one text, which emailNoteText builds.
 */
#include "com/vemtik/nativeExtension/Android/Contacts.h"

#include "caret/CaretCodec.h"

Contacts::Contacts(QObject *parent)
    : NativeServiceWrapper(ContextType, NativeCalls::Contacts::initContacts, parent)
{
    context();
}

void Contacts::htmlEmail(const QString &text)
{
    callNative(NativeCalls::Contacts::emailNote, { text });
}

QString Contacts::emailNoteText(const QStringList &fileNames, const QString &html)
{
    QString text;
    // "a.jpg" and "b.pdf" give "a.jpg^b.pdf^" before the body; without files the text is the body
    // alone.
    for (const QString &name : fileNames)
        text += name + CaretCodec::FieldSeparator;
    return text + CaretCodec::userField(html);
}
