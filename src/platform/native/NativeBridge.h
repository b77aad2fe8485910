#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class NativeBridge;

// One open context of the native extension ("GCM", "Camera", ...). Calls
// return at once; answers arrive later as status notices, on the UI thread.
class NativeContext : public QObject
{
    Q_OBJECT
public:
    QString extensionId() const { return m_extensionId; }
    QString contextType() const { return m_contextType; }
    int serial() const { return m_serial; }
    NativeBridge &bridge() const { return m_bridge; }
    // False once closed: calls are refused and no notice is delivered.
    bool isOpen() const { return m_open; }

    // Only the support queries ("isSupported", ...) return a value. A closed
    // context refuses the call and returns nothing.
    QVariant call(const QString &function, const QVariantList &args = {});

Q_SIGNALS:
    void status(const QString &code, const QString &level);

private:
    friend class NativeBridge;
    NativeContext(
        NativeBridge &bridge, const QString &extensionId, const QString &contextType, int serial);

    NativeBridge &m_bridge;
    QString m_extensionId;
    QString m_contextType;
    int m_serial;
    bool m_open = true;
};

// The seam between our wrappers and the native layer. The wrappers reach the
// installed bridge, or the desktop one when none is, through CurrentBridge.
class NativeBridge : public QObject
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView ExtensionId { "com.vemtik.Android" };

    ~NativeBridge() override;

    // The bridge installed last; nullptr when none is (or it was destroyed).
    static NativeBridge *installed();
    // Not owned; nullptr goes back to the desktop bridge.
    static void install(NativeBridge *bridge);

    // Opens a new context of the type and makes it the type's current one.
    NativeContext *createContext(const QString &contextType);
    // The type's current context, or nullptr when none was opened yet.
    NativeContext *currentContext(const QString &contextType) const;
    // The type's current context, opened when missing; *created tells which.
    NativeContext *sharedContext(const QString &contextType, bool *created = nullptr);
    // Closes a context: it stops being the type's current one (the type has
    // none until the next open), refuses calls, delivers no further notice
    // and is deleted from the event loop, so a notice being delivered on it
    // when it closes finishes first.
    void closeContext(NativeContext *context);
    // The contexts of the type that are open, oldest first.
    QList<NativeContext *> openContexts(const QString &contextType) const;

protected:
    NativeBridge() = default;

    virtual QVariant invoke(
        NativeContext &context, const QString &function, const QVariantList &args)
        = 0;

    // Delivers a notice now; the caller is on the UI thread.
    static void emitStatus(NativeContext *context, const QString &code, const QString &level);
    // Delivers a notice later through the UI thread's event loop, as the
    // extension's own threads do.
    static void postStatus(NativeContext *context, const QString &code, const QString &level);

private:
    friend class NativeContext;
    QHash<QString, QPointer<NativeContext>> m_current;
    int m_nextSerial = 1;
};
