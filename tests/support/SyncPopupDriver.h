#pragma once

// Presses the Sync pop-up's buttons as a user would and follows the run it
// starts to its end: "Sync_Completed", or a "SYNC_ERROR" after which the run
// is no longer going. What it saw comes back as an Outcome. The pop-up sits
// on a phone stage of its own (offscreen in tests and tools); the return
// from the browser is the app coming back to the foreground.

#include "com/components/popups/PopupStackBinding.h"
#include "com/components/popups/Sync.h"
#include "com/components/popups/SyncPopupName.h"
#include "com/events/AppModelEvent.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/DBStatusClass.h"
#include "com/model/Class/ErrorDataClass.h"
#include "com/model/ResolutionManager.h"
#include "com/utils/sync/SyncRun.h"
#include "ui/AppForeground.h"
#include "ui/DeviceProfile.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <functional>
#include <memory>

class SyncPopupDriver
{
public:
    struct Outcome
    {
        bool completed = false; // "Sync_Completed" with "SYNC_COMPLETED"
        bool ended = false; // completed, or failed and no run going
        QStringList words; // "DB_Sync_Status" words, in order
        QStringList errors; // "ON_ERROR" texts, in order
        int syncErrors = 0; // "SYNC_ERROR" events
        QString status; // SyncStatus at the end
    };

    SyncPopupDriver()
    {
        AppModel &model = AppModel::getInstance();
        TovraEvent &bus = TovraEvent::getInstance();
        bus.addEventListener(
            TovraEvent::DB_SYNC_STATUS, &m_listener, [this](const TovraAbstractEvent &e) {
                if (const auto *s = e.dataAs<DBStatusClass>())
                    m_outcome.words << s->Status;
            });
        bus.addEventListener(
            TovraEvent::SYNC_COMPLETED, &m_listener, [this](const TovraAbstractEvent &e) {
                if (const auto *s = e.dataAs<DBStatusClass>();
                    s && s->Status == QLatin1String("SYNC_COMPLETED"))
                    onCompleted();
            });
        bus.addEventListener(
            TovraEvent::ON_ERROR, &m_listener, [this](const TovraAbstractEvent &e) {
                if (const auto *error = e.dataAs<ErrorDataClass>())
                    m_outcome.errors << error->strErrorMsg;
            });
        model.addEventListener(QString(AppModelEvent::SYNC_ERROR), &m_listener,
            [this](const AppModelEvent &) { ++m_outcome.syncErrors; });
        open();
    }

    ~SyncPopupDriver() { close(); }
    SyncPopupDriver(const SyncPopupDriver &) = delete;
    SyncPopupDriver &operator=(const SyncPopupDriver &) = delete;

    // Link, then as many returns to the foreground once the browser has
    // shown the page; the run that the linking starts, to its end.
    Outcome link(int returns, int timeoutMs)
    {
        pressLink();
        (void)wait([] { return browserDoneFlag(); }, timeoutMs);
        for (int i = 0; i < returns; ++i) {
            returnToForeground();
            QCoreApplication::processEvents();
        }
        waitForEnd(timeoutMs);
        return m_outcome;
    }

    // Start on a linked device, to the run's end.
    Outcome start(int timeoutMs)
    {
        pressStart();
        waitForEnd(timeoutMs);
        return m_outcome;
    }

    // Set by the caller's browser opener once the page was loaded.
    static bool &browserDoneFlag()
    {
        static bool flag = false;
        return flag;
    }

private:
    static bool wait(const std::function<bool()> &done, int timeoutMs)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return true;
    }

    void waitForEnd(int timeoutMs)
    {
        m_outcome.ended = wait(
            [this] {
                return m_outcome.completed || (m_outcome.syncErrors > 0 && !SyncRun::running());
            },
            timeoutMs);
        m_outcome.status = AppModel::getInstance().SyncStatus.value();
        if (m_outcome.completed)
            close();
    }

    void open()
    {
        browserDoneFlag() = false;
        const DeviceProfile profile = DeviceProfile::byName(QStringLiteral("phone-high"));
        m_stage = std::make_unique<Stage>(profile);
        PopupStackBinding::bind(*m_stage);
        ResolutionManager resolution(profile);
        m_stage->screens()->pushScreen([] { return new PlaceholderScreen("Homescreen"); });
        m_stage->show();
        m_stage->activateWindow();
        // The window's first activation is no return from the browser: it
        // comes before Link is pressed.
        (void)wait(
            [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }, 2000);
        QCoreApplication::processEvents();
        static const bool registered = [] {
            Sync::registerWithUi();
            return true;
        }();
        (void)registered;
        m_popup = qobject_cast<Sync *>(
            UiRegistry::createPopup(QString::fromLatin1(SYNC_POPUP_NAME), QVariant()));
        if (m_popup)
            m_popup->open(m_stage->screens()->activeScreen(), true);
    }

    void pressLink()
    {
        if (m_popup)
            m_popup->btnLink()->click();
    }
    void pressStart()
    {
        if (m_popup)
            m_popup->btnStart()->click();
    }
    static void returnToForeground() { AppForeground::notifyReturned(); }

    void onCompleted() { m_outcome.completed = true; }

    void close()
    {
        TovraEvent::getInstance().removeEventListeners(&m_listener);
        AppModel::getInstance().removeEventListeners(&m_listener);
        // Skip, as the user leaves a failed run; a completed run closed it.
        if (m_popup)
            m_popup->btnSkip()->click();
        if (m_popup)
            m_popup->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_stage.reset();
    }

    std::unique_ptr<Stage> m_stage;
    QPointer<Sync> m_popup;

    QObject m_listener;
    Outcome m_outcome;
};
