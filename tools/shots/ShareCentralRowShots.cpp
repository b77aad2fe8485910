// Share Central's rows: shared notes in each state (sent, received to fetch,
// received and read, deleted; today, this year, last year), and the two tab
// strips, each with one tab selected.

#include "Shots.h"
#include "clock/Clock.h"
#include "com/components/renderers/sharedNotes/ShareOptionRenderer.h"
#include "com/components/renderers/sharedNotes/SharedNoteRenderer.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// notes() uses this zone for both its clock and its record times, so the distance between each
// record and the clock's day is set by the constants below.
const QByteArray kZone = "Europe/Berlin";

// Builds one record under the keys a shared-note row reads. The sender, the recipient and both ids
// are the same in each record, so rows differ just by type, title, the two flags and the time.
QVariantMap note(
    const char *type, const char *title, bool viewed, bool deleted, const QDateTime &when)
{
    return { { "ShareType", type }, { "NoteTitle", title }, { "NoteID", "N1" }, { "ShareID", 7 },
        { "ToEmailID", "ann.lee@example.org" }, { "ByName", "Bob Stone" },
        { "isNoteViewed", viewed }, { "isNoteDeleted", deleted }, { "SharedDateTime", when } };
}

// Stacks the rows directly in a layout, without the real screen's list or its data loading.
class NotesScreen : public Screen
{
public:
    explicit NotesScreen(const QList<QVariantMap> &records)
        : Screen(QStringLiteral("SharedNoteView"))
    {
        setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(1);
        for (const QVariantMap &record : records) {
            auto *row = new SharedNotesItemRenderer_NEW(this);
            row->setData(record);
            // The hint is read after setData(), so it can take the record into account. Fixing the
            // height keeps the layout from stretching the row.
            row->setFixedHeight(row->sizeHint().height());
            layout->addWidget(row);
        }
        // Takes up the spare height, which leaves the rows packed at the top.
        layout->addStretch(1);
    }
};

void notes(Stage &s)
{
    // Must be declared before the push and lives until notes() returns. It puts "now" at 15:00 on
    // 10 June 2026.
    const ScopedClock clock(QDateTime(QDate(2026, 6, 10), QTime(15, 0), QTimeZone(kZone)), kZone);
    const QTimeZone zone(kZone);
    // The first record tests the day boundary: 00:30 on 10 June in Berlin is still 22:30 UTC on 9
    // June, yet it belongs to the clock's day. The others fall earlier in 2026 or in 2025.
    const QList<QVariantMap> records {
        note("SHARED", "Trip plan", true, false, QDateTime(QDate(2026, 6, 10), QTime(0, 30), zone)),
        note("RECEIVED", "Groceries for the weekend", false, false,
            QDateTime(QDate(2026, 3, 4), QTime(21, 5), zone)),
        note("RECEIVED", "Meeting notes", true, false,
            QDateTime(QDate(2026, 2, 1), QTime(12, 15), zone)),
        note("RECEIVED", "Old recipe", false, true,
            QDateTime(QDate(2025, 11, 20), QTime(8, 40), zone)),
        note("SHARED", "A very long title that cannot fit on one line of the row at all", true,
            true, QDateTime(QDate(2025, 1, 2), QTime(18, 0), zone)),
    };
    // The list is captured by value, so the factory does not depend on this function's local
    // variable.
    s.screens()->pushScreen([records] { return new NotesScreen(records); });
}

// A strip as Share Central holds it.
class StripScreen : public Screen, public ShareOptionHost
{
public:
    // Needs at least one label, because the strip's height is taken from the first tab. An index
    // outside the labels would leave every tab unselected.
    StripScreen(const QString &mode, const QStringList &labels, int selected)
        : Screen(QStringLiteral("SharedNoteView"))
        , m_mode(mode)
    {
        setAutoFillBackground(true);
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        auto *scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *strip = new QWidget;
        auto *row = new QHBoxLayout(strip);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(3);
        for (int i = 0; i < labels.size(); ++i) {
            // Records and tabs are appended in step, so index i means the same tab in both lists.
            m_records.append(QVariantMap { { "label", labels[i] }, { "selected", i == selected } });
            auto *tab = new ShareOptionRenderer(strip);
            m_tabs.append(tab);
            row->addWidget(tab);
        }
        scroll->setWidget(strip);
        // Lets the strip widen to fill the viewport. When the tabs need more width than there is,
        // the strip keeps its minimum width and scrolls sideways.
        scroll->setWidgetResizable(true);
        // Room for the sideways scroll bar of the chats' strip in portrait.
        scroll->setFixedHeight(m_tabs.value(0)->height() + 16);
        outer->addWidget(scroll);
        outer->addStretch(1);
        // Data is set in a second pass, when both lists are complete and setWidget() has placed
        // the strip, and so the tabs, inside this screen.
        for (int i = 0; i < m_tabs.size(); ++i)
            m_tabs[i]->setData(m_records.at(i));
    }
    QString screenMode() const override { return m_mode; }
    // This and the other empty overrides satisfy the host interface and drop the request, so the
    // strip stays as it was built.
    void setScreenAction(const QString &) override { }
    ObservableList<QVariant> &optionRecords() override { return m_records; }
    QList<ShareOptionRenderer *> optionButtons() const override { return m_tabs; }
    void setShareButtonShown(bool) override { }
    void setNoDataShown(bool) override { }

private:
    QString m_mode;
    ObservableList<QVariant> m_records;
    // The widgets belong to the strip through Qt's parent link; this list just points to them.
    QList<ShareOptionRenderer *> m_tabs;
};

// Index 1 selects "Sent". The mode is empty here, whereas chatsStrip() passes SHOW_CONTACTS.
void notesStrip(Stage &s)
{
    s.screens()->pushScreen([] {
        return new StripScreen(QString(), { "Received", "Sent", "All Notes" }, 1);
    });
}

void chatsStrip(Stage &s)
{
    s.screens()->pushScreen([] {
        return new StripScreen(QString(ShareOptionRenderer::SHOW_CONTACTS),
            { "Buddies", "Requests", "Suggestions", "Phone Book" }, 0);
    });
}

// Constructed during static initialization, so the shots need no call from elsewhere in this file.
// chatsStrip() serves both orientations.
const ShotRegistration registration { [] {
    return QList<Shot> {
        { "share_central_note_rows", Qt::Vertical, notes },
        { "share_central_tabs_notes", Qt::Vertical, notesStrip },
        { "share_central_tabs_chats", Qt::Vertical, chatsStrip },
        { "share_central_tabs_chats_landscape", Qt::Horizontal, chatsStrip },
    };
} };

} // namespace
