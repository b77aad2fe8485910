#pragma once

#include "com/vemtik/nativeExtension/Android/NativeServiceWrapper.h"

// Opening files of the media folder and viewing or mailing exported PDFs.
// Nothing answers.
class OpenPDF : public NativeServiceWrapper
{
    Q_OBJECT
public:
    static constexpr auto ContextType = "OpenPDF";
    // Actions of openRequest().
    static constexpr auto FILE = "FILE"; // a file of the media folder, in the system's viewer
    static constexpr auto OPEN = "OPEN"; // an exported PDF, viewed
    static constexpr auto Email = "Email"; // an exported PDF, mailed

    explicit OpenPDF(QObject *parent = nullptr);

    // Text of openRequest().
    void open(const QString &text);

    static QString openRequest(const QString &fileName, const QString &action);
};
