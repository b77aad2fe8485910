/*
 * Hands a file name and action to the native side as one text, over the context its constructor
 * opens, without subscribing.
 */
#include "com/vemtik/nativeExtension/Android/OpenPDF.h"

#include "caret/CaretCodec.h"

OpenPDF::OpenPDF(QObject *parent)
    : NativeServiceWrapper(ContextType, QString(), parent)
{
    context();
}

void OpenPDF::open(const QString &text)
{
    callNative(NativeCalls::OpenPDF::openFile, { text });
}

QString OpenPDF::openRequest(const QString &fileName, const QString &action)
{
    return CaretCodec::join({ fileName, action });
}
