#pragma once

#include <QDateTime>
#include <QLatin1StringView>
#include <QString>
#include <QWidget>

class QFrame;
class QLabel;

// The read-only row of the event, reminder and to-do editors that shows one
// date or one time: the kind's picture, a thin separator and the text. It
// keeps the date it shows so an editor can read it back when it saves.
// Owners size the row and listen for taps on it themselves.
class DateTimeControl : public QWidget
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView DATE { "DATE" };
    static constexpr QLatin1StringView TIME { "TIME" };
    static constexpr QLatin1StringView SEPARATOR { " - " };

    // The kind chooses the picture, once, and whether the date or the time
    // text shows.
    DateTimeControl(const QString &kind, const QDateTime &date, const QString &timeText = QString(),
        QWidget *parent = nullptr);

    // "DATE": keeps the calendar date of year, month (0 = January) and day,
    // counted on past the month's end as a calendar does (31 February is
    // 3 March in a common year), at local midnight, and shows it. Any other
    // kind shows the text and keeps the date.
    void setValue(
        const QString &kind, int day = 0, int month = 0, int year = 0, const QString &text = {});

    QDateTime getDateValue() const { return m_date; }
    // The text shown, whatever the kind.
    QString getTimeValue() const;

    QString kind() const { return m_kind; }
    QLabel *picture() const { return m_picture; }
    QFrame *separator() const { return m_separator; }
    QLabel *textField() const { return m_text; }

    // "5 - Sept - 2014"; empty for an invalid date.
    static QString dateText(const QDate &date);
    // The start of that calendar day in the clock's zone (month 0-based,
    // days and months past their ends carried on).
    static QDateTime localMidnight(int day, int month, int year);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyDensity(const QString &density);

    QString m_kind;
    QDateTime m_date;
    QLabel *m_picture = nullptr;
    QFrame *m_separator = nullptr;
    QLabel *m_text = nullptr;
};
