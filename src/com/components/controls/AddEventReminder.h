#pragma once

#include "com/model/Class/EventReminderObject.h"
#include "com/model/Class/EventTimeModel.h"
#include "com/model/Class/ItemRow.h"
#include "com/utils/EventReminderChecks.h"
#include "ui/Popup.h"

#include <QDateTime>
#include <QHash>
#include <QLatin1StringView>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class DateTimeControl;
class ItemTitleRenderer;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TovraAbstractEvent;

// The inline editor of a new event or reminder inside the note screen: the
// title line with the location toggle, the day, the time or times, the alert
// (events), the repeat rule and its last day, and Save and Cancel. Each row
// opens its picker; the pickers answer on "TIME_EVENT" while the editor is
// shown. Save runs the shared checks and hands the item to the note screen
// on "Tovra_Event" ("NEW_EVENT"/"NEW_REMINDER"); the editor stores nothing.
class AddEventReminder : public QWidget
{
    Q_OBJECT
    // What the note screen's Cancel reads: the typed title (empty while only
    // the placeholder stands) and the number of items (none here).
    Q_PROPERTY(QString title READ title)
    Q_PROPERTY(int itemCount READ itemCount)
public:
    static constexpr QLatin1StringView NAME { "AddEventReminder" };
    static constexpr QLatin1StringView EVENT_KIND { "EVENT" };

    static constexpr QLatin1StringView NEW_EVENT { "NEW_EVENT" };
    static constexpr QLatin1StringView NEW_REMINDER { "NEW_REMINDER" };
    static constexpr QLatin1StringView NOTE_EDIT { "NOTE_EDIT" };
    static constexpr QLatin1StringView SELECT_LOCATION { "Select location" };
    static constexpr QLatin1StringView ONE_TIME { "One-time event" };
    static constexpr QLatin1StringView START_MODE { "START" };
    static constexpr QLatin1StringView END_MODE { "END" };

    // "EVENT" makes the event editor; any other kind the reminder editor.
    explicit AddEventReminder(const QString &kind, QWidget *parent = nullptr);
    ~AddEventReminder() override;

    // "AddEventReminder" by name; the data, a map, carries "kind".
    static void registerWithUi();

    // The one-element title model the title line writes into.
    QList<ItemRow> acTitle;

    bool isEvent() const { return m_event; }
    QString kind() const { return m_kind; }
    QString title() const;
    int itemCount() const { return 0; }

    QDateTime startDay() const { return m_startDay; }
    QDateTime endDay() const { return m_endDay; }
    QDateTime untilValue() const { return m_until; } // invalid when none
    QDateTime openedAt() const { return m_openedAt; }
    const EventTimeModel &timeValue() const { return m_time; }
    QString timeMode() const { return m_timeMode; }
    bool locationMode() const { return m_locationMode; }
    QString locationId() const { return m_locationId; }
    // The item the last passing Save sent.
    const EventReminderObject &item() const { return m_item; }

    ItemTitleRenderer *titleLine() const { return m_titleLine; }
    QToolButton *locationToggle() const { return m_toggle; }
    QWidget *onRow() const { return m_onRow; }
    DateTimeControl *onDate() const { return m_onDate; }
    QLabel *atLabel() const { return m_atLabel; } // reminder only; none on "LOW"
    DateTimeControl *atTime() const { return m_atTime; } // reminder only
    QWidget *timeRow() const { return m_timeRow; } // event only
    DateTimeControl *fromTime() const { return m_fromTime; }
    DateTimeControl *toTime() const { return m_toTime; }
    QWidget *alertRow() const { return m_alertRow; } // event only
    QLineEdit *alertField() const { return m_alertField; }
    QWidget *repeatRow() const { return m_repeatRow; }
    QLineEdit *repeatField() const { return m_repeatField; }
    QWidget *locationRow() const { return m_locationRow; }
    QLineEdit *locationField() const { return m_locationField; }
    QWidget *untilRow() const { return m_untilRow; }
    DateTimeControl *untilDate() const { return m_untilDate; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    // The picker opened last, while it is open.
    Popup *openPicker() const { return m_picker; }

    // Taps, as the rows and buttons deliver them.
    void btnLoc_ClickHandler();
    void openStartDay();
    void openUntilDay();
    void openStartTime();
    void openEndTime();
    void openAlert();
    void openRepeat();
    void openLocation();
    void save();
    void cancel();

    // ---- Rules the editor applies, open for reuse -------------------------

    // Start and end times proposed at opening for the hour of day 0..23.
    static EventTimeModel defaultTime(int hour);
    // One year on at 23:59:59; a 29 February becomes 1 March.
    static QDateTime oneYearOn(const QDateTime &day);
    // The Repeat row after a weekday or count answer.
    static QString repeatText(const QString &option, int num, const QStringList &weekDays);
    // "Sun"/"Sunday" 0 .. "Sat"/"Saturday" 6; -1 for no day.
    static int dayNumber(const QString &name);
    // "h:mm:ss AM" from the start or the end texts.
    static QString startTimeText(const EventTimeModel &time);
    static QString endTimeText(const EventTimeModel &time);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setTimeData();
    void createUI();
    void Tovra_Event_Handler(const TovraAbstractEvent &event);
    void SetRecurrenceOption_Handler();
    void applyUntilRule();
    void showStartDay();
    void showUntil();
    void lookUpLocation(const QString &name);
    void dropFocus();
    void openPicker(Popup *popup);
    EventReminderChecks::Entries entries() const;
    EventReminderObject datedItem(const EventReminderChecks::Verdict &verdict) const;
    EventReminderObject locationItem() const;
    QList<TagClass> titleTags() const;
    void send(const QString &mode, const EventReminderObject *item);
    QString placeholder() const;

    QString m_kind;
    bool m_event;
    EventTimeModel m_time;
    QDateTime m_openedAt;
    QDateTime m_startDay;
    QDateTime m_endDay;
    QDateTime m_until;
    QString m_timeMode = QString(START_MODE);
    bool m_locationMode = false;
    QString m_locationId;
    EventReminderObject m_item;
    bool m_listening = false;
    QPointer<Popup> m_picker;
    QHash<QObject *, void (AddEventReminder::*)()> m_taps;

    ItemTitleRenderer *m_titleLine = nullptr;
    QToolButton *m_toggle = nullptr;
    QWidget *m_onRow = nullptr;
    DateTimeControl *m_onDate = nullptr;
    QLabel *m_atLabel = nullptr;
    DateTimeControl *m_atTime = nullptr;
    QWidget *m_timeRow = nullptr;
    DateTimeControl *m_fromTime = nullptr;
    DateTimeControl *m_toTime = nullptr;
    QWidget *m_alertRow = nullptr;
    QLineEdit *m_alertField = nullptr;
    QWidget *m_repeatRow = nullptr;
    QLineEdit *m_repeatField = nullptr;
    QWidget *m_locationRow = nullptr;
    QLineEdit *m_locationField = nullptr;
    QWidget *m_untilRow = nullptr;
    DateTimeControl *m_untilDate = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
};
