#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// The warnings logged while it lives, in order; they still reach the log.
class WarningLog
{
public:
    WarningLog()
    {
        s_log = this;
        m_previous = qInstallMessageHandler(&WarningLog::handle);
    }
    ~WarningLog()
    {
        qInstallMessageHandler(m_previous);
        s_log = nullptr;
    }
    WarningLog(const WarningLog &) = delete;
    WarningLog &operator=(const WarningLog &) = delete;

    // The lines that contain the text.
    QStringList containing(const QString &text) const { return lines.filter(text); }

    QStringList lines;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (!s_log)
            return;
        if (type == QtWarningMsg)
            s_log->lines.append(text);
        if (s_log->m_previous)
            s_log->m_previous(type, context, text);
    }
    static inline WarningLog *s_log = nullptr;
    QtMessageHandler m_previous = nullptr;
};
