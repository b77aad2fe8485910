// The attachment comment dialog in both of its headings, and the notebook
// and note choice lists.

#include "Shots.h"
#include "com/components/popups/AttachCommentPopup.h"
#include "com/components/renderers/NoteListRenderer.h"
#include "com/components/renderers/NotebookOptiontRenderer.h"
#include "com/model/Class/ItemRow.h"
#include "model/ObservableList.h"
#include "ui/ListRenderer.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Opens the dialog for a made-up picture. An empty comment gives the shot for adding and a text
// the one for editing; the fields are filled before open().
void openComment(Stage &s, const QString &comment)
{
    auto *popup = new AttachCommentPopup;
    popup->comment = comment;
    popup->itemID = QStringLiteral("shot-picture");
    popup->itemType = QStringLiteral("PICTURE");
    popup->open(s.screens()->activeScreen());
}

// One notebook record; the status marks the current choice. Callers turn it into a QVariant, the
// type the list holds.
ItemRow notebook(const char *id, const char *title, bool status)
{
    return ItemRow(QVariantMap { { QStringLiteral("UBookID"), QString::fromLatin1(id) },
        { QStringLiteral("NotebookTitle"), QString::fromLatin1(title) },
        { QStringLiteral("Status"), status } });
}

// Shows four notebooks in a ListRenderer, where all rows share one height; NoteChoiceScreen below
// lays out its rows itself instead.
class NotebookChoiceScreen : public Screen
{
public:
    NotebookChoiceScreen()
        : Screen(QStringLiteral("NotebookChoice"))
        , m_list(new ListRenderer(this))
    {
        // Without this a child widget paints no background of its own and whatever lies beneath
        // would show.
        setAutoFillBackground(true);
        // Only "Work" has its status set, so one row appears chosen among the others.
        m_rows = QList<QVariant> {
            notebook("1", "TOVRA Notebook", false).toVariant(),
            notebook("2", "Shared Notebook", false).toVariant(),
            notebook("NB-W", "Work", true).toVariant(),
            notebook("NB-R", "Recipes and kitchen notes", false).toVariant(),
        };
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_list);
        // The height comes from the renderer class, so the list follows if that changes.
        m_list->setItemExtent(NotebookOptiontRenderer::rowHeight());
        m_list->setItemRenderer(
            [](QWidget *parent) { return new NotebookOptiontRenderer(parent); });
        // The list is given a pointer to the rows, which is why they are a member and not a local
        // of this constructor.
        m_list->setList(&m_rows);
    }

private:
    ObservableList<QVariant> m_rows;
    ListRenderer *m_list;
};

// Rows of their own heights, one under the other, as a long title needs.
class NoteChoiceScreen : public Screen
{
public:
    NoteChoiceScreen()
        : Screen(QStringLiteral("NoteChoice"))
    {
        setAutoFillBackground(true);
        auto *scroll = new QScrollArea(this);
        // Makes the column follow the width of the view, so the long title has to wrap there and
        // not run off sideways.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *column = new QWidget(scroll);
        auto *rows = new QVBoxLayout(column);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        const QDateTime day(QDate(2026, 3, 5), QTime(14, 7), Qt::UTC);
        const QStringList titles { QStringLiteral("Groceries"),
            QStringLiteral("Things to pack for the long summer trip to the lakes, with the "
                           "tent, the stove and the maps"),
            QStringLiteral("Ideas"), QStringLiteral("Meeting notes") };
        for (qsizetype i = 0; i < titles.size(); ++i) {
            auto *row = new NoteListRenderer(column);
            // Each note is 3 days and 4000 seconds older than the one before. The first is at 5
            // March 14:07:00, the second at 2 March 13:00:20 and the third at 27 February
            // 11:53:40, so both dates and times differ.
            row->setData(ItemRow(QVariantMap {
                                     { QStringLiteral("UNoteID"), QString::number(i) },
                                     { QStringLiteral("NoteTitle"), titles.at(i) },
                                     { QStringLiteral("LastModifiedDateTime"),
                                         day.addDays(-3 * i).addSecs(-4000 * i) },
                                 })
                             .toVariant());
            rows->addWidget(row);
        }
        // Takes up the spare height, so the rows keep their own heights at the top.
        rows->addStretch(1);
        // The scroll area takes ownership of the column, and with it the rows.
        scroll->setWidget(column);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(scroll);
    }
};

// Makes a portrait and a landscape shot from one arrangement; each holds its own copy of the
// function, so a temporary lambda may be passed.
QList<Shot> bothOrientations(
    const char *portrait, const char *landscape, const std::function<void(Stage &)> &arrange)
{
    return { { portrait, Qt::Vertical, arrange }, { landscape, Qt::Horizontal, arrange } };
}

// The choice screens are handed over as functions that create them, so a new screen is built for
// each shot.
const ShotRegistration registration { [] {
    QList<Shot> shots;
    shots << bothOrientations(
        "comment-add", "comment-add-landscape", [](Stage &s) { openComment(s, QString()); });
    shots << bothOrientations("comment-edit", "comment-edit-landscape",
        [](Stage &s) { openComment(s, QStringLiteral("Sunset over the old harbour")); });
    shots << bothOrientations("choice-notebooks", "choice-notebooks-landscape",
        [](Stage &s) { s.screens()->pushScreen([] { return new NotebookChoiceScreen; }); });
    shots << bothOrientations("choice-notes", "choice-notes-landscape",
        [](Stage &s) { s.screens()->pushScreen([] { return new NoteChoiceScreen; }); });
    return shots;
} };

} // namespace
