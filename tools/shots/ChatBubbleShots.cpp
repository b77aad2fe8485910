// The text and note bubbles in a conversation's column: own and buddy
// texts, a selected row, the three note states, the buddy notices, and a
// group with other members' headings and centred information lines.

#include "Shots.h"
#include "clock/Clock.h"
#include "com/components/renderers/GroupChat/GroupChatRenderer.h"
#include "com/components/renderers/sharedNotes/ChatBubbleHost.h"
#include "com/components/renderers/sharedNotes/ChatRenderer.h"
#include "com/model/AppModel.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QVBoxLayout>

namespace {

using namespace Qt::StringLiterals;

// Used both for the row times and for the fixed clock, so that "today" and "yesterday" are judged
// in one zone.
constexpr const char *kZone = "Europe/Berlin";

// Local wall time in 2026: at(6, 10, 15, 0) is 10 June, 15:00, the moment the shots below use as
// now.
QDateTime at(int month, int day, int hour, int minute)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute), QTimeZone(kZone));
}

// One row of a one-to-one chat. The counter goes up in the first entry, and a braced list is
// evaluated from left to right, so the later entries see the new number: the first row gets rowid
// 1, NoteID N-1 and ShareID 11. The counter runs on from shot to shot, so numbers do not repeat
// between them.
QVariantMap pairRow(const char *kind, const char *shareType, const char *text,
    const QDateTime &when, bool selected = false, bool viewed = false, bool deleted = false)
{
    static qint64 id = 0;
    return { { "rowid", ++id }, { "NotificationType", kind }, { "ShareType", shareType },
        { "NoteTitle", text }, { "NoteID", u"N-%1"_s.arg(id) }, { "ShareID", 10 + id },
        { "isNoteViewed", viewed }, { "isNoteDeleted", deleted }, { "SharedDateTime", when },
        { "isSelected", selected } };
}

// One row of a group chat, numbered from 101. ShareType is the same for own and other members'
// rows, so it cannot tell the sides apart as it does in pairRow(); the sender's address has to be
// compared with the signed-in one, which group() sets.
QVariantMap groupRow(const char *kind, const char *messageType, const char *byEmail,
    const char *byName, const char *message, const QDateTime &when, bool selected = false)
{
    static qint64 id = 100;
    return { { "rowid", ++id }, { "NotificationType", kind }, { "MessageType", messageType },
        { "ShareType", "GROUP_MESSAGE" }, { "SentByEmail", byEmail }, { "SentByName", byName },
        { "Message", message }, { "NoteTitle", "Trip plan" }, { "SharedDateTime", when },
        { "isSelected", selected } };
}

// The conversation's column, as the chat screen lays its bubbles out.
class BubbleScreen : public Screen, public ChatBubbleHost
{
public:
    // Builds and binds the bubbles in the constructor. They receive this object as their host, so
    // m_rows and m_group must be set before the loop, as the initialiser list does.
    BubbleScreen(const QList<QVariantMap> &rows, bool group)
        : Screen(u"UserChatView"_s)
        , m_rows(rows)
        , m_group(group)
    {
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor::fromRgb(0xE6E6E6));
        setPalette(pal);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // The list still shares its data with the caller's copy. Going over it as const keeps the
        // loop from detaching it and copying the rows.
        for (const QVariantMap &row : std::as_const(m_rows)) {
            // The two renderers are different types, so one branch is cast to the common base to
            // give the conditional a single type.
            ChatBubble *bubble = group
                ? static_cast<ChatBubble *>(new GroupChatRenderer(this, this))
                : new ChatRenderer(this, this);
            bubble->setData(row);
            layout->addWidget(bubble);
        }
        // Takes up the spare height, so the bubbles keep their own height and stay at the top.
        layout->addStretch(1);
    }

    // Hands out the screen's own copy, so a bubble that changes a row does not touch the list the
    // shot was made from.
    QList<QVariantMap> &chatRows() override { return m_rows; }
    bool isGroupChat() const override { return m_group; }
    // The selection calls do nothing here. A row is shown as selected through the isSelected value
    // it was made with.
    void setChatSelectionOn() override { }
    QString selectedChatText() const override { return {}; }
    void setSelectedChatText(const QString &) override { }
    void setCopyButtonShown(bool) override { }
    QWidget *popupOwner() override { return this; }

private:
    QList<QVariantMap> m_rows;
    bool m_group;
};

void show(Stage &s, const QList<QVariantMap> &rows, bool group)
{
    s.screens()->pushScreen([rows, group] { return new BubbleScreen(rows, group); });
}

void texts(Stage &s)
{
    // Must live until show() returns, since the bubbles are bound in there. Measured from 10 June,
    // the rows fall on an earlier month, on yesterday and on today.
    const ScopedClock clock(at(6, 10, 15, 0), kZone);
    show(s,
        { pairRow("CONTACT_ACCEPT_MESSAGE", "RECEIVED", "Ann Lee accepted your buddy request",
              at(3, 4, 21, 5)),
            pairRow("MESSAGE", "RECEIVED", "Are we still on for the hike on Saturday?",
                at(6, 9, 18, 40)),
            pairRow("MESSAGE", "SHARED",
                "Yes! Bring the tickets and the map, we meet at the north gate at nine and take "
                "the early train.",
                at(6, 10, 9, 5)),
            pairRow("MESSAGE", "RECEIVED", "Great, see you there", at(6, 10, 9, 12), true),
            pairRow("MESSAGE", "SHARED", "ok", at(6, 10, 12, 0)),
            pairRow("CONTACT_REQUEST_MESSAGE", "RECEIVED", "Bob Stone wants to be your buddy",
                at(6, 10, 14, 30)) },
        false);
}

// The last three flags of a row are selected, viewed and deleted, in that order. The notes are
// unread, viewed, and viewed but deleted; the fourth is viewed and selected.
void notes(Stage &s)
{
    const ScopedClock clock(at(6, 10, 15, 0), kZone);
    show(s,
        { pairRow("NOTE", "RECEIVED", "Groceries for the weekend", at(6, 8, 8, 15), false, false),
            pairRow("NOTE", "SHARED", "Trip plan", at(6, 9, 19, 0), false, true),
            pairRow("NOTE", "RECEIVED", "Old recipe", at(6, 10, 10, 30), false, true, true),
            pairRow("NOTE", "SHARED", "Meeting notes", at(6, 10, 11, 45), true, true),
            pairRow("CONTACT_UNFRIEND", "RECEIVED", "Cy Park is no longer your buddy",
                at(6, 10, 14, 59)) },
        false);
}

void group(Stage &s)
{
    const ScopedClock clock(at(6, 10, 15, 0), kZone);
    // The sides are taken when the rows are bound.
    AppModel &model = AppModel::getInstance();
    // The address is kept and put back after show(), so that shots taken later find the model as
    // it was. Putting it back is possible this early because the rows are bound by then.
    const QString signedIn = model.gcmRegisteredEmailID;
    model.gcmRegisteredEmailID = u"me@example.org"_s;
    show(s,
        { groupRow("INFO", "INFO", "me@example.org", "Me", "Ann Lee ( ann@example.org ) added",
              at(6, 9, 8, 0)),
            groupRow("TEXT", "TEXT", "ann@example.org", "Ann Lee",
                "Hi all! Who brings the stove this time?", at(6, 9, 8, 5)),
            groupRow("TEXT", "TEXT", "me@example.org", "Me", "I will, and the big pot too",
                at(6, 9, 8, 7)),
            groupRow("NOTE", "", "bob@example.org", "Bob Stone", "Packing list", at(6, 10, 9, 30)),
            groupRow("TEXT", "TEXT", "bob@example.org", "Bob Stone", "Please add what is missing",
                at(6, 10, 9, 31), true),
            groupRow("INFO", "INFO", "ann@example.org", "Ann Lee", "Ann Lee left the group",
                at(6, 10, 14, 0)) },
        true);
    model.gcmRegisteredEmailID = signedIn;
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "chat_bubbles_texts", Qt::Vertical, texts },
        { "chat_bubbles_notes", Qt::Vertical, notes },
        { "chat_bubbles_group", Qt::Vertical, group },
    };
} };

} // namespace
