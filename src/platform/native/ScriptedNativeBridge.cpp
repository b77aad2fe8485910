/*
 * Plays the native layer from a script and keeps a log of what was asked. Construction installs
 * it; each call then reaches invoke, which logs it, posts at most one scripted reply and returns
 * the value set for that function. Notices can also be sent without a call through notify, which
 * delivers at once instead of through the event loop.
 */
#include "native/ScriptedNativeBridge.h"

#include "native/NativeCalls.h"

namespace {

// Joins both names, as in "Camera/playAudio", so equal function names of two contexts stay apart.
QString key(const QString &contextType, const QString &function)
{
    return contextType + QLatin1Char('/') + function;
}

} // namespace

ScriptedNativeBridge::ScriptedNativeBridge()
{
    NativeBridge::install(this);
}

ScriptedNativeBridge::~ScriptedNativeBridge()
{
    if (NativeBridge::installed() == this)
        NativeBridge::install(nullptr);
}

QList<ScriptedNativeBridge::Call> ScriptedNativeBridge::callsTo(const QString &contextType) const
{
    QList<Call> out;
    for (const Call &c : m_calls) {
        if (c.contextType == contextType)
            out.append(c);
    }
    return out;
}

QStringList ScriptedNativeBridge::toasts() const
{
    QStringList out;
    for (const Call &c : m_calls) {
        if (c.contextType == NativeCalls::ToastMessage::Context
            && c.function == NativeCalls::ToastMessage::showToastMessage)
            out.append(c.text());
    }
    return out;
}

void ScriptedNativeBridge::setResult(
    const QString &contextType, const QString &function, const QVariant &value)
{
    // Stays in force for every later call until set again, unlike a reply, which is used up.
    m_results.insert(key(contextType, function), value);
}

void ScriptedNativeBridge::replyOnce(
    const QString &contextType, const QString &function, const QString &code, const QString &level)
{
    // Replies to the same function queue up: the first call takes the first one added, the second
    // call the next.
    m_replies.append({ contextType, function, code, level });
}

void ScriptedNativeBridge::notify(
    const QString &contextType, const QString &code, const QString &level)
{
    // With no current context of the type this passes nullptr, and emitStatus drops the notice.
    notify(currentContext(contextType), code, level);
}

void ScriptedNativeBridge::notify(NativeContext *context, const QString &code, const QString &level)
{
    emitStatus(context, code, level);
}

QVariant ScriptedNativeBridge::invoke(
    NativeContext &context, const QString &function, const QVariantList &args)
{
    m_calls.append({ context.contextType(), context.serial(), function, args });
    for (qsizetype i = 0; i < m_replies.size(); ++i) {
        const Reply &r = m_replies.at(i);
        if (r.contextType == context.contextType() && r.function == function) {
            // Must come before removeAt, because r refers to the entry being removed.
            postStatus(&context, r.code, r.level);
            m_replies.removeAt(i);
            break;
        }
    }
    // An invalid QVariant when no result was set.
    return m_results.value(key(context.contextType(), function));
}
