#pragma once

#include "com/views/BrowseFrame.h"

#include <QPointer>
#include <QUrl>
#include <QVariantList>

class StoredItemOpener;
class ListRenderer;
struct ListChange;

// Every stored item of one kind, month by month, newest month first: notes,
// pictures, recordings, videos, events, reminders, to-do lists, clues or the
// notes of one notebook. The Mode of the OptionDataClass it is pushed with
// chooses the list, the header, the query and what the add button creates;
// each month is a NoteScrollRenderer that pages itself.
//
// It takes only the answer of its own list (for a notebook, of its own
// notebook): a late answer of the screen before it is not shown. The back
// key is never left refused: AppModel.isScreenLoading is cleared when the
// first answer comes, when the first query fails and when the screen goes
// before its answer (unless another show-all screen is then awaiting its own).
class ShowAllView : public BrowseScreen
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "ShowAllView" };
    // Names in a delete dialog's head longer than this are cut, with "...".
    static constexpr int NAME_MAX_LENGTH = 25;
    static constexpr QLatin1StringView NO_NETWORK {
        "Not connected to any Wifi or data connection..."
    };

    // What a Mode gives: header name, navigation menu name (empty: the
    // frame's), the answer's Mode, and the add button's action and type.
    struct ModeInfo
    {
        QLatin1StringView mode;
        QLatin1StringView headerName;
        QLatin1StringView menuName;
        QLatin1StringView answerMode;
        QLatin1StringView addAction;
        QLatin1StringView addType;
    };
    // Null for a Mode of no list.
    static const ModeInfo *modeInfo(const QString &mode);

    explicit ShowAllView(QWidget *parent = nullptr);
    ~ShowAllView() override;

    // "ShowAllView" in the UiRegistry.
    static void registerWithUi();

    // A name for a delete head: its first 25 characters and "..." when longer.
    static QString cutName(const QString &name);
    // Where a web link or a clue opens: the address as it is when it starts
    // with "http://" or "https://", else with "http://" in front; empty
    // unless that is an http(s) address with a host.
    static QUrl browserUrl(const QString &address);

    QString mode() const { return m_mode; }
    QString selContextID() const { return m_selContextID; }
    QString selContextName() const { return m_selContextName; }
    // The month list; bound to AppModel.acMonthWiseData from the first answer.
    ListRenderer *dg() const { return m_dg; }
    // The month rows of the last answer taken.
    QVariantList resultArr() const { return m_resultArr; }

protected:
    void onDataChanged() override;
    void runFirstQuery() override;
    void runListQuery() override;
    bool hasListRows() const override;
    void onScreenMessage(const OptionDataClass &data) override;
    void onDoneOption() override;
    void onNewNoteOption() override;
    void onLeaving() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Month rows as tall as the tiles of the list's kind need.
    void fitRowsToTiles();
    // The to-do cards of the months changed, for the rows' height.
    void measureMonths(const ListChange &change);
    void runQuery();
    bool isOwnAnswer(const OptionDataClass &data) const;
    void showAnswer(const OptionDataClass &data);
    void queryFailed();
    void stopAwaiting();
    void leaveUnanswered();
    void newNote(const QString &action, const QString &type);
    void ShowAttachmentItem_Handler(const OptionDataClass &data);
    void DeleteAttachmentItem_Handler(const OptionDataClass &data);

    QString m_mode;
    QString m_selContextID;
    QString m_selContextName;
    QVariantList m_resultArr;
    ListRenderer *m_dg = nullptr;
    StoredItemOpener *m_opener = nullptr;
    bool m_listBound = false;
    // Height of the tallest month row of a to-do list, 0 for other lists.
    int m_tallestMonth = 0;
    // Built and its first answer not in yet: the back key waits for it.
    bool m_awaiting = true;
};
