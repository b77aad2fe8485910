#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class NativeContext;

// What every wrapper of the native extension shares: the context of its type
// (opened on first use, followed by the type's initialisation call), calls on
// it, and the subscription to its status notices.
//
// The context is looked up on the installed bridge at each use rather than
// kept, so a bridge installed later (a test's, the screenshot tour's) serves
// the wrappers from then on.
//
// Contexts opened here are closed once nothing can reach them any more: no
// wrapper is subscribed to one, and it is no longer its type's current
// context or (for one opened per construction) the wrapper that opened it is
// gone. A shared context, current for the whole run, therefore stays; a
// context opened per construction goes with its wrapper, or when a newer one
// replaces it, unless a living wrapper still waits on it.
class NativeServiceWrapper : public QObject
{
    Q_OBJECT
public:
    ~NativeServiceWrapper() override;

    QString contextType() const { return m_contextType; }
    // Whether a notice on the type's current context reaches this wrapper.
    bool isSubscribed() const;

protected:
    // initFunction: the call made once on each newly opened context ("" for none).
    NativeServiceWrapper(const QString &contextType, const QString &initFunction, QObject *parent);

    // The type's current context, opened and initialised when none is open.
    NativeContext *context();
    // Opens a new context that becomes the type's current one, held for this
    // wrapper; the caller initialises it when it is ready for the context's
    // notices.
    NativeContext *openNewContext();
    // The type's initialisation call on this context, when the type has one.
    void initialise(NativeContext *context);

    QVariant callNative(const QString &function, const QVariantList &args = {});

    // Subscribes this wrapper to the current context's notices. A second
    // subscription to the same context has no effect; subscriptions to
    // contexts that were current earlier stay.
    void subscribe();
    // Drops every subscription of this wrapper.
    void unsubscribe();
    // Whether any live wrapper hears this context.
    static bool hasSubscriber(const NativeContext *context);

    // A notice of a context this wrapper is subscribed to, on the UI thread.
    // Wrappers of services that never answer keep the default: nothing.
    virtual void handleStatus(const QString &code, const QString &level);

private:
    struct Subscription
    {
        QPointer<NativeContext> context;
        QMetaObject::Connection connection;
    };

    void pruneSubscriptions();
    // Closes the contexts opened here that nothing can reach any more.
    static void closeUnreachableContexts();

    QString m_contextType;
    QString m_initFunction;
    QList<Subscription> m_subscriptions;
};
