// The editors' title line (placeholder, typed, long) and quick-text rows in
// each of their forms: the note screen editing and viewing, the home screen
// and a preview screen.

#include "Shots.h"
#include "com/components/renderers/noteItems/ItemTitleRenderer.h"
#include "com/components/renderers/noteItems/QuickNoteTitleRenderer.h"
#include "com/model/AppModel.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QVBoxLayout>

namespace {

// Common base of the two screens below: a white page with a top-down layout. Subclasses add their
// rows to the layout in their constructors and close it with a stretch, so that the rows stay at
// the top.
class WhiteScreen : public Screen
{
public:
    explicit WhiteScreen(const QString &name)
        : Screen(name)
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
        layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 8, 0, 0);
        layout->setSpacing(6);
    }

    QVBoxLayout *layout;
};

// Shows one title line for each item, under the note editor's screen name.
class TitleLineScreen : public WhiteScreen
{
public:
    explicit TitleLineScreen(const QList<ItemRow> &items)
        : WhiteScreen(QStringLiteral("CreateNoteView"))
        , m_items(items)
    {
        for (const ItemRow &item : m_items) {
            auto *line = new ItemTitleRenderer(this);
            line->setData(item.toVariant());
            layout->addWidget(line);
        }
        layout->addStretch(1);
    }

private:
    QList<ItemRow> m_items;
};

// Makes the smallest quick-text row used here. The id tells the rows apart; all of them share one
// note id.
ItemRow quickRow(const QString &id, const QString &title)
{
    return ItemRow(QVariantMap { { "UNoteAttachmentID", id }, { "UNoteID", "N" },
        { "AttachmentType", "QuickNote" }, { "AttachmentTitle", title } });
}

// Built once at the first call and then shared by every quick-text shot, so the forms differ only
// in their screen and in whether the note is editable. The texts run from a few words to a
// paragraph that has to wrap.
const QList<ItemRow> &quickRows()
{
    static const QList<ItemRow> rows { quickRow("1", "Add Quick Text"),
        quickRow("2", "Pick up the parcel from the post office before six."),
        quickRow("3",
            "Packing list: tent, two sleeping bags, the small stove, matches, a torch with "
            "spare batteries, rain jackets and enough water for the first day. Ask Sam about "
            "the map of the lakes and the ferry times, then book the campsite for both "
            "nights.") };
    return rows;
}

// Shows the shared quick-text rows under a given screen name. The name goes to the base screen and
// also decides how the rows lie in the layout.
class QuickTextScreen : public WhiteScreen
{
public:
    explicit QuickTextScreen(const QString &name)
        : WhiteScreen(name)
    {
        for (const ItemRow &row : quickRows()) {
            auto *quick = new QuickNoteTitleRenderer(this);
            quick->setData(row.toVariant());
            // With no alignment a row is stretched to the full width, as on the note and home
            // screens. Any other name, such as SearchView, gets AlignLeft, which leaves the row at
            // its preferred width against the left edge.
            layout->addWidget(quick, 0,
                name == u"CreateNoteView" || name == u"Homescreen" ? Qt::Alignment()
                                                                   : Qt::AlignLeft);
        }
        layout->addStretch(1);
    }
};

// Four lines: an event and a to-do list without text, a reminder with a short text and a to-do
// list with a long one.
void titleLines(Stage &s)
{
    const QList<ItemRow> items { ItemTitleRenderer::titleItem("Event"),
        ItemTitleRenderer::titleItem("Reminder", "Call the dentist"),
        ItemTitleRenderer::titleItem("Todo List",
            "Things for the weekend by the sea. Book the ferry! Pack the tent and the stove? "
            "Ask who brings the boat"),
        ItemTitleRenderer::titleItem("Todo List") };
    s.screens()->pushScreen([items] { return new TitleLineScreen(items); });
}

void quickTexts(Stage &s, const QString &screen, bool editable)
{
    // Must be set before the push: the screen's constructor already creates the renderers and
    // gives them their data. The flag is shared and outlasts the shot, which is why every call
    // sets it, even where it is false.
    AppModel::getInstance().bNoteEditable = editable;
    s.screens()->pushScreen([screen] { return new QuickTextScreen(screen); });
}

// Builds five shots for each orientation, ten in all. Names must differ between the two passes, so
// the landscape one adds a suffix: quick-text-home in the first becomes quick-text-home-landscape
// in the second.
QList<Shot> shots()
{
    QList<Shot> out;
    for (const Qt::Orientation o : { Qt::Vertical, Qt::Horizontal }) {
        const bool v = o == Qt::Vertical;
        out.append({ v ? "item-title-lines" : "item-title-lines-landscape", o, titleLines });
        // This shot and the next differ only in the editable flag; both use the note editor's
        // screen name.
        out.append({ v ? "quick-text-note-edit" : "quick-text-note-edit-landscape", o,
            [](Stage &s) { quickTexts(s, "CreateNoteView", true); } });
        out.append({ v ? "quick-text-note-view" : "quick-text-note-view-landscape", o,
            [](Stage &s) { quickTexts(s, "CreateNoteView", false); } });
        out.append({ v ? "quick-text-home" : "quick-text-home-landscape", o,
            [](Stage &s) { quickTexts(s, "Homescreen", false); } });
        out.append({ v ? "quick-text-search" : "quick-text-search-landscape", o,
            [](Stage &s) { quickTexts(s, "SearchView", false); } });
    }
    return out;
}

const ShotRegistration registration { [] { return shots(); } };

} // namespace
