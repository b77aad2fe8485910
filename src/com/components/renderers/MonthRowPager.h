#pragma once

#include "model/ObservableList.h"
#include "ui/ListPager.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>

class AppModelEvent;
class ListRenderer;

// Pages the strip of one month row of a browse screen through the data
// store's load-more protocol, so every month row pages alike.
//
// A month record is { Month: "MM", Year: "YYYY", Data: the rows so far },
// each row carrying Count, the month's total. The strip shows Data. When the
// user scrolls it to its end, neither AppModel.loadingData nor
// AppModel.loadingMoreData is set and Count of the first row exceeds the
// rows held, the row sets both flags and calls its reader with the month
// text ("YYYY-MM") and the rows held as offset: the paged reader of its
// listing (NewNotesDAO().getAllNotes(month, offset) and its kin). The reader
// answers with AppModel.Moredata and the AppModel event "LoadMore", then
// clears loadingData.
//
// Answers name no month, so they are tied to the request here: only the row
// that asked takes a "LoadMore", and only while it waits. It appends the
// page to its strip and to its record in AppModel.acMonthWiseData, the
// screen's list. The wait ends, and loadingMoreData is cleared, when
//   - "LoadMore" comes: the page is taken, unless the screen's list no
//     longer holds the month;
//   - loadingData is cleared with no "LoadMore" before it (the page was
//     empty or failed): nothing is appended, and the next scroll to the end
//     may ask again;
//   - the screen's month list is reset, the row is given another month, or
//     the row goes: a later "LoadMore" finds no one waiting and is dropped.
// The readers raise "LoadMore" before they clear loadingData; a reader doing
// it the other way round would have its page dropped, never given to the
// wrong row.
class MonthRowPager : public QObject, public ListPager
{
    Q_OBJECT
public:
    // Reads the page of `monthText` from `offset`, answering as above.
    using PageReader = std::function<void(const QString &monthText, int offset)>;

    explicit MonthRowPager(PageReader reader);
    ~MonthRowPager() override;

    // Makes a pager for `strip`, which owns it from then on and shows its
    // rows; the pointer stays valid while the strip lives.
    static MonthRowPager *install(ListRenderer *strip, PageReader reader);

    // Shows a month record; anything but a record clears the row. The same
    // month with the rows it holds already changes nothing (the screen's
    // list hands back the record this row extended).
    void setRecord(const QVariant &record);

    QString month() const { return m_month; }
    QString year() const { return m_year; }
    // "YYYY-MM", as the readers take it.
    QString monthText() const;
    // Count of the first row: the month's total in the listing.
    int total() const;
    // The rows held (the record's Data and the pages taken since).
    const ObservableList<QVariant> &rows() const { return m_rows; }
    ObservableList<QVariant> &rows() { return m_rows; }
    // This row has a page request open.
    bool isWaiting() const;
    // Some month row of the app has a page request open.
    static bool isAnyRowWaiting();

    // Rows held past this many are freed on the search's release helper
    // when a holder lets go of them, not on the UI thread.
    static constexpr qsizetype RELEASE_AWAY_FROM = 200;
    // Drops `held`; when `rows` (the item rows it holds) reach the bound, the
    // last references go on the release helper once the caller's turn ends,
    // so a holder still letting go in this turn is not left the last one.
    static void releaseAway(QVariantList held, qsizetype rows);
    // The item rows of a month list's records (the sum of their Data).
    static qsizetype rowsOfMonths(const QVariantList &months);
    // Puts `next` in place of a screen's month list; the list before may hold
    // a month paged far, so it goes as releaseAway lets go of rows.
    static void replaceMonths(ObservableList<QVariant> &months, const QVariantList &next);

    bool hasMore(int held) const override;
    bool requestPage(int offset, const ListPageReply &reply) override;

private:
    void onLoadMore(const AppModelEvent &event);
    // Ends this row's wait; the page, if any, is the caller's to handle.
    void endWait();

    PageReader m_reader;
    QString m_month;
    QString m_year;
    ObservableList<QVariant> m_rows;

    // The open request: its month and the strip's answer slot.
    QString m_askedMonth;
    QString m_askedYear;
    ListPageReply m_reply;
    // While the screen's record grows by the page this row took.
    bool m_extending = false;
};
