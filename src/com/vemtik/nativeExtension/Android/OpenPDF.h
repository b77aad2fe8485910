#pragma once

#include "com/vemtik/nativeExtension/Android/NativeServiceWrapper.h"
#include "native/NativeCalls.h"

// Opening files of the media folder and viewing or mailing exported PDFs.
// Nothing answers.
class OpenPDF : public NativeServiceWrapper
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView ContextType = NativeCalls::OpenPDF::Context;
    // Actions of openRequest().
    static constexpr QLatin1StringView FILE {
        "FILE"
    }; // a file of the media folder, in the system's viewer
    static constexpr QLatin1StringView OPEN { "OPEN" }; // an exported PDF, viewed
    static constexpr QLatin1StringView Email { "Email" }; // an exported PDF, mailed

    explicit OpenPDF(QObject *parent = nullptr);

    // Text of openRequest().
    void open(const QString &text);

    static QString openRequest(const QString &fileName, const QString &action);
};
