#pragma once

#include "ui/DeviceProfile.h"

#include <QHash>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

class AppModel;
class DesktopApp;
class DesktopNativeBridge;
class QSocketNotifier;
class Screen;
class Stage;

// One step of a journey: the app as a person runs it, in the home this
// process was started in (see JourneyRun, which starts the process). The
// app is the one ./dev run starts, with the desktop native layer and its
// real services; the person taps, types and presses keys on the window and
// reads what it shows.
//
// A step's test calls startApp() (after setting the clock, if it needs to)
// and ends with the app quit as closing the window quits it.
class JourneyApp : public testing::Test
{
public:
    static constexpr int kWaitMs = 20000;

    // What a run hands each app process, by environment.
    static constexpr const char *HomeVariable = "TOVRA_JOURNEY_HOME";
    static constexpr const char *ServerVariable = "TOVRA_JOURNEY_SERVER";
    static constexpr const char *DropboxVariable = "TOVRA_JOURNEY_DROPBOX";
    // Lines of stdout that start so are signals for the other apps of the run.
    static constexpr const char *SignalPrefix = "@@journey ";

    // In the app process, before the application object: the home, its
    // folders and the settings the run handed over.
    static void enterHome(const QByteArray &home);
    static void applyRunSettings();

    // The rows a read of one of the app's database files gives: a check of
    // what the app left behind, never a way to make data. Fails the step
    // when the file cannot be read.
    static QList<QVariantMap> readRows(
        const QString &databaseFile, const QString &sql, const QVariantList &params = {});

    // Turns the event loop until the condition holds; false when it did not
    // in time.
    static bool waitUntil(const std::function<bool()> &done, int timeoutMs = kWaitMs);

protected:
    JourneyApp();
    ~JourneyApp() override;
    void TearDown() override;

    // Starts the app in a window of the profile and waits until its start-up
    // has run to its end and the home screen is active.
    void startApp(const DeviceProfile &profile = DeviceProfile::desktop());
    // Closes the window: the event loop ends as the app's does, then the app
    // goes away. Runs at the end of each step anyway.
    void quitApp();
    bool isRunning() const { return bool(m_app); }

    Stage &stage() const;
    DesktopNativeBridge &bridge() const;
    AppModel &model() const;
    Screen *activeScreen() const;
    QString activeScreenName() const;
    template <typename S> S *screen() const { return qobject_cast<S *>(activeScreenWidget()); }

    // --- what a person sees ---

    // The texts on show in the window, top to bottom then left to right:
    // labels, buttons, fields, toasts and notices that are visible and not
    // hidden behind something on top.
    QStringList visibleTexts() const;
    // A visible text holds it.
    bool sees(const QString &text) const;
    // The sideways row is cut at the window's right edge and says so: its
    // right end mark shows (within the wait) and ends at that edge.
    testing::AssertionResult marksItsCutEndAtTheWindowsEdge(const QWidget *row) const;
    bool waitToSee(const QString &text, int timeoutMs = kWaitMs);
    // Every toast shown since the start, and alarm notices.
    QStringList toasts() const { return m_toasts; }
    QStringList alarmNotices() const { return m_alarms; }
    // The lines of the pushed notices' strip.
    QStringList noticeLines() const;

    // Visible widgets of the stage of that type that satisfy the test, top
    // to bottom then left to right.
    template <typename T = QWidget>
    QList<T *> visible(const std::function<bool(T *)> &test = {}) const
    {
        QList<T *> out;
        for (QWidget *w : visibleWidgets())
            if (auto *t = qobject_cast<T *>(w); t && (!test || test(t)))
                out << t;
        return out;
    }
    // The one visible button (or label) a person would tap for the text:
    // exactly the text, else the only one holding it; nullptr when none.
    QWidget *findText(const QString &text) const;
    QWidget *waitForText(const QString &text, int timeoutMs = kWaitMs);

    // --- what a person does ---

    // A tap where the widget shows: it must be visible, inside the window
    // and on top there; the window routes the press as it would a finger's.
    void tap(QWidget *widget, QPoint at = QPoint(-1, -1));
    void tapText(const QString &text);
    // Two taps in quick succession where the widget shows, as a finger's
    // double tap.
    void doubleTap(QWidget *widget);
    void longPress(QWidget *widget);
    // The mouse wheel turned over the widget, as a desktop user scrolls:
    // notches above 0 move the content up (further down the list).
    void wheel(QWidget *widget, int notches = 1);
    // Scrolls the area down, then back up, a notch at a time until the text
    // is in sight; false when it showed at neither end.
    bool scrollToSee(QWidget *area, const QString &text);
    // Taps the field, then types.
    void typeInto(QWidget *field, const QString &text);
    void pressKey(int qtKey);
    void pressBack();
    void pressEnter();
    // Lets the event loop run for a while, as a person waits.
    static void pause(int ms);

    // The next file the desktop's file dialog hands back (a queue).
    void willChooseFile(const QString &path);
    // Where the desktop is from now on: a file of NMEA sentences in the home
    // that the setting "location/nmeaSource" names, read afresh by every
    // capture of the current place. Set it in each step that needs it.
    void placeDeviceAt(double latitude, double longitude);

    // A picture of the window in the home's "shots" folder; on a failure one
    // is taken anyway.
    QString shot(const QString &name) const;
    // The screen, its pop-ups and what the window shows, for a failure's
    // message; and one widget as a person would name it.
    QString describeScreen() const;
    static QString describe(const QWidget *widget);

    // --- the run around this app ---

    QString home() const { return m_home; }
    // Tells the other apps of the run; waits for what one of them told.
    void signal(const QString &name, const QString &value = {});
    QString waitForSignal(const QString &name, int timeoutMs = 120000);

private:
    // Where a tap on the widget lands in the window; fails when the widget
    // could not be tapped there.
    void aimAt(QWidget *widget, QPoint at, QPoint *inWindow);
    QWidget *activeScreenWidget() const;
    QList<QWidget *> visibleWidgets() const;
    bool isOnTop(QWidget *widget, QPoint local) const;
    void readSignals();

    QString m_home;
    std::unique_ptr<DesktopApp> m_app;
    QStringList m_toasts;
    QStringList m_alarms;
    QStringList m_files;
    QHash<QString, QStringList> m_signals;
    QByteArray m_stdin;
    QSocketNotifier *m_stdinNotice = nullptr;
    bool m_stdinOpen = true;
};
