#pragma once

#include "native/NativeBridge.h"

#include <QList>
#include <QVariant>

// Test double of the native layer: records every call, returns scripted values
// for the support queries and delivers the notices a test asks for.
class ScriptedNativeBridge : public NativeBridge
{
    Q_OBJECT
public:
    struct Call
    {
        QString contextType;
        int contextSerial = 0;
        QString function;
        QVariantList args;

        // The single argument as text ("" when there is none).
        QString text() const { return args.isEmpty() ? QString() : args.first().toString(); }
    };

    // Installs itself for its lifetime.
    ScriptedNativeBridge();
    ~ScriptedNativeBridge() override;

    const QList<Call> &calls() const { return m_calls; }
    QList<Call> callsTo(const QString &contextType) const;
    void clearCalls() { m_calls.clear(); }
    // Texts of the toasts shown so far ("showToastMessage" calls).
    QStringList toasts() const;

    // What a synchronous call returns (default: an invalid QVariant).
    void setResult(const QString &contextType, const QString &function, const QVariant &value);

    // A notice posted right after the next call of this function: it reaches
    // the context through the event loop, as a real answer would.
    void replyOnce(const QString &contextType, const QString &function, const QString &code,
        const QString &level);

    // A notice on the type's current context, delivered now.
    void notify(const QString &contextType, const QString &code, const QString &level);
    void notify(NativeContext *context, const QString &code, const QString &level);

protected:
    QVariant invoke(
        NativeContext &context, const QString &function, const QVariantList &args) override;

private:
    struct Reply
    {
        QString contextType;
        QString function;
        QString code;
        QString level;
    };

    QList<Call> m_calls;
    QHash<QString, QVariant> m_results;
    QList<Reply> m_replies;
};
