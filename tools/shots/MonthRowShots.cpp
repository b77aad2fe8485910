// Month rows of the browse screens: one month of each kind (notes, pictures,
// recordings, events and reminders, to-do lists, clues) and a month without
// its item list, in both orientations. Only the notes month has more items
// than its strip holds, wide enough on every profile to need scrolling.

#include "Shots.h"
#include "com/components/renderers/NoteScrollRenderer.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QDateTime>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantMap>
#include <functional>

namespace {

// Builds a scrolling column of month rows from made-up data and registers it as two shots that
// differ only in orientation. months() assembles one map per month through month() and rows(),
// MonthListScreen hands each map to a NoteScrollRenderer with setData, and showMonths pushes that
// screen on the stage's stack. Dates and titles are fixed, so the row data takes nothing from the
// clock or a database.
QVariantMap month(const QString &mm, const QString &yyyy, const QVariantList &rows)
{
    return { { "Month", mm }, { "Year", yyyy }, { "Data", rows } };
}

// `n` rows made by `make`, each carrying the month's total.
QVariantList rows(int n, int total, const std::function<QVariantMap(int)> &make)
{
    QVariantList out;
    // Counting starts at 1 because the callbacks put the number into titles and choose kinds from
    // its remainders.
    for (int i = 1; i <= n; ++i) {
        QVariantMap r = make(i);
        // Replaces any "Count" that make() has set. The total may exceed the rows given: June has
        // 14 rows that each say 23, while the other months pass equal numbers.
        r.insert("Count", total);
        out << r;
    }
    return out;
}

QList<QVariantMap> months()
{
    // The callbacks capture this by reference, which holds because rows() has finished calling
    // them before months() returns.
    const QDateTime when(QDate(2025, 6, 14), QTime(9, 30));
    return {
        month("06", "2025",
            rows(14, 23,
                [](int i) {
                    return QVariantMap { { "UNoteID", QString("N%1").arg(i) },
                        { "NoteTitle", QString("Trip plan %1").arg(i) } };
                })),
        month("05", "2025",
            rows(6, 6,
                [&](int i) {
                    // The remainder is zero only for 3 and 6, so rows 1, 2, 4 and 5 are pictures
                    // and those two are videos.
                    return QVariantMap { { "AttachmentType", i % 3 ? "PICTURE" : "VIDEO" },
                        { "AttachmentTitle", QString("Harbour %1").arg(i) },
                        { "FileName", QString("harbour%1.jpg").arg(i) }, { "UNoteID", "N1" },
                        { "CreatedDateTime", when } };
                })),
        month("04", "2025",
            rows(5, 5,
                [&](int i) {
                    return QVariantMap { { "AttachmentType", "VOICE" },
                        { "AttachmentTitle", QString("Voice memo %1").arg(i) },
                        { "FileName", QString("memo%1.m4a").arg(i) }, { "UNoteID", "N2" },
                        { "CreatedDateTime", when } };
                })),
        month("03", "2025",
            rows(5, 5,
                [&](int i) {
                    // Odd numbers become events (1, 3, 5) and even ones reminders (2, 4). Only row
                    // 2 carries a context ID.
                    return QVariantMap { { "EventReminderType", i % 2 ? "Event" : "Reminder" },
                        { "EventReminderTitle", i % 2 ? "Team lunch" : "Call the dentist" },
                        { "UEventReminderID", QString("E%1").arg(i) }, { "StartDate", when },
                        { "UContextID", i == 2 ? "L1" : "" }, { "SelectedWeekDays", "Office" } };
                })),
        month("02", "2025",
            rows(4, 4,
                [](int i) {
                    return QVariantMap { { "ItemType", "Todo" },
                        { "TodoTitle", QString("Groceries %1").arg(i) } };
                })),
        month("01", "2025",
            rows(4, 4,
                [&](int i) {
                    return QVariantMap { { "AttachmentType", "RECOMMENDATION" },
                        { "RecommendationType", "Web" }, { "AttachmentTitle", "Weekend markets" },
                        { "Url", QString("https://example.org/markets/%1").arg(i) },
                        { "CreatedDateTime", when } };
                })),
        { { "Month", "12" }, { "Year", "2024" } },
    };
}

class MonthListScreen : public Screen
{
public:
    MonthListScreen()
        : Screen(QStringLiteral("ShowAllView"))
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
        auto *scroll = new QScrollArea(this);
        // The list follows the width of the viewport, so the rows get the width of the screen.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // Hides the bar, which could otherwise appear in the shot when the rows are taller than
        // the screen.
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *list = new QWidget;
        auto *column = new QVBoxLayout(list);
        for (const QVariantMap &m : months()) {
            auto *row = new NoteScrollRenderer(list);
            row->setData(m);
            column->addWidget(row);
        }
        // Takes up the spare height, so that the rows stay at the top instead of spreading out.
        column->addStretch(1);
        // The scroll area takes ownership of the list here, and the rows go with it as its
        // children.
        scroll->setWidget(list);
        (new QVBoxLayout(this))->addWidget(scroll);
        // layout() is the box layout made on the line above, which installed itself by taking this
        // screen as its parent.
        layout()->setContentsMargins(0, 0, 0, 0);
    }
};

void showMonths(Stage &s)
{
    s.screens()->pushScreen([] { return new MonthListScreen; });
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "month-rows", Qt::Vertical, showMonths },
        { "month-rows-landscape", Qt::Horizontal, showMonths },
    };
} };

} // namespace
