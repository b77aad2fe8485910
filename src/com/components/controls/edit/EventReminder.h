#pragma once

#include "com/model/Class/EventReminderObject.h"
#include "com/model/Class/EventTimeModel.h"
#include "com/model/Class/ItemRow.h"
#include "com/utils/EventReminderChecks.h"

#include <QDateTime>
#include <QLatin1StringView>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QWidget>

class DateTimeControl;
class ItemTitleRenderer;
class Popup;
class QLabel;
class QPushButton;
class TovraAbstractEvent;

// The editor of a stored event or reminder inside its pop-up: it restores
// the row into its fields and the shared choice fields, opens the pickers on
// a tap, and writes Update and Delete to the store itself. It raises the
// AppModel event "closePopup" when its work is done; the pop-up that hosts
// it closes on that and takes the control with it.
class EventReminder : public QWidget
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView EVENT { "EVENT" };
    static constexpr QLatin1StringView REMINDER { "REMINDER" };
    static constexpr QLatin1StringView UPDATE { "Update" };
    static constexpr QLatin1StringView DELETE { "Delete" };
    static constexpr QLatin1StringView CANCEL { "Cancel" };
    static constexpr QLatin1StringView NOTE_SCREEN { "CreateNoteView" };
    static constexpr QLatin1StringView EDIT_STATE { "edit" };
    static constexpr QLatin1StringView LOCATION_POPUP { "LocationPopup" };
    static constexpr QLatin1StringView ONE_TIME { "One-time event" };
    static constexpr QLatin1StringView NO_ALERT { "None" };
    static constexpr QLatin1StringView ON_TIME { "On-Time" };
    static constexpr QLatin1StringView ASK_EVENT { "Are you sure you want to delete the event ?" };
    static constexpr QLatin1StringView ASK_REMINDER {
        "Are you sure you want to delete the reminder ?"
    };
    static constexpr QLatin1StringView HEAD_EVENT { "Delete Event : " };
    static constexpr QLatin1StringView HEAD_REMINDER { "Delete Reminder : " };
    static constexpr int HEAD_TITLE_LENGTH = 35;
    static constexpr quint32 BUTTON_COLOR = 0x0094A7;
    static constexpr quint32 PRESSED_COLOR = 0x929496;

    enum class TimeMode { Start, End };

    // kind "EVENT" or "REMINDER"; row the stored EventReminder row (an
    // ItemRow or a plain map). Restores the values at once.
    EventReminder(const QString &kind, const QVariant &row, QWidget *parent = nullptr);
    ~EventReminder() override;

    // ---- Rules of the restore and the record, on their own ---------------

    struct ClockTime
    {
        QString hrs;
        QString min;
        QString half;
    };
    // 12-hour form of a stored time; midnight reads "00" for a start and "0"
    // for an end.
    static ClockTime clockTimeOf(const QTime &time, bool isEnd);
    // The repeat option of a stored FrequencyID; an unknown one is one-time.
    static QString repeatNameOf(const QVariant &frequencyId);
    // The weekday names a stored SelectedWeekDays restores to.
    static QStringList restoredWeekDays(const QString &option, const QString &selectedWeekDays);
    // 0 (Sunday) to 6 of a short or full weekday name; -1 for anything else.
    static int weekdayNumber(const QString &name);
    // What the repeat field shows for an option and the chosen weekdays.
    static QString repeatText(const QString &option, const QStringList &weekDays, int x);
    // Whether the option repeats the item with a count x.
    static bool isEveryX(const QString &option);
    static bool isDayOfWeek(const QString &option);

    // The next occurrence after `now` of a repeating item whose instant lies
    // before now. The x of "Every < x >" below 1 counts as 1; the weekday
    // options ignore their interval.
    static QDateTime nextOccurrence(const QDateTime &instant, const QString &option, int x,
        const QString &selectedWeekDays, const QDateTime &now);

    // The head of the delete question for a stored title.
    static QString deleteHead(const QString &kind, const QString &title);

    // ---- State --------------------------------------------------------------

    QString kind() const { return m_kind; }
    bool isLocationBound() const { return m_location; }
    ItemRow row() const { return m_row; }
    // One element {label, title}, an ItemRow the title line writes through.
    QVariantList acTitle;
    QString title() const;

    QDateTime xStartDate;
    QDateTime xEndDate;
    QDateTime xUntillDate;
    EventTimeModel oTime;
    TimeMode timeMode = TimeMode::Start;
    QString locationID;
    // The record of the last Update that passed its checks.
    EventReminderObject evtRemObject;

    QPushButton *btnSave = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnCancel = nullptr;
    void btn_mouseDown(QPushButton *button);
    void btn_mouseUp(QPushButton *button);

    ItemTitleRenderer *titleRow() const { return m_titleRow; }
    DateTimeControl *dateField() const { return m_date; }
    DateTimeControl *startField() const { return m_start; }
    DateTimeControl *endField() const { return m_end; }
    DateTimeControl *untilField() const { return m_until; }
    QLabel *alertField() const { return m_alert; }
    QLabel *repeatField() const { return m_repeat; }
    QLabel *locationField() const { return m_locationField; }
    QWidget *gUntil() const { return m_untilRow; }
    bool isUntilShown() const { return m_untilShown; }
    // The labels of the rows shown, top to bottom.
    QStringList rowLabels() const;

    // The three buttons' work, each behind the pop-up guard.
    void updateItem();
    void deleteItem();
    void cancelEdit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restoreDated();
    void buildRows();
    QWidget *addRow(const QString &label, QWidget *field, QWidget *second = nullptr,
        const QString &secondLabel = QString());
    void fieldTapped(QObject *field);
    void onTimeEvent(const TovraAbstractEvent &event);
    void showUntil(bool shown);
    void showTimes();
    bool guardPassed() const;
    Popup *hostPopup() const;
    void clearFocus();
    void closeHost();
    EventReminderObject datedRecord(const EventReminderChecks::Verdict &verdict) const;

    QString m_kind;
    bool m_location = false;
    ItemRow m_row;
    QDateTime m_builtAt;
    bool m_untilShown = false;
    QStringList m_rowLabels;

    ItemTitleRenderer *m_titleRow = nullptr;
    DateTimeControl *m_date = nullptr;
    DateTimeControl *m_start = nullptr;
    DateTimeControl *m_end = nullptr;
    DateTimeControl *m_until = nullptr;
    QLabel *m_alert = nullptr;
    QLabel *m_repeat = nullptr;
    QLabel *m_locationField = nullptr;
    QWidget *m_untilRow = nullptr;
};
