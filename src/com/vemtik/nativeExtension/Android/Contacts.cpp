#include "com/vemtik/nativeExtension/Android/Contacts.h"

#include "caret/CaretCodec.h"

Contacts::Contacts(QObject *parent)
    : NativeServiceWrapper(ContextType, QStringLiteral("initContacts"), parent)
{
    context();
}

void Contacts::htmlEmail(const QString &text)
{
    callNative(QStringLiteral("emailNote"), { text });
}

QString Contacts::emailNoteText(const QStringList &fileNames, const QString &html)
{
    QString text;
    for (const QString &name : fileNames)
        text += name + CaretCodec::FieldSeparator;
    return text + CaretCodec::userField(html);
}
