// The notebook screen with a few notebooks on its shelf and notes by month,
// a notebook without notes, and the notebook card of the search rows.

#include "ShotDatabase.h"
#include "Shots.h"
#include "com/components/renderers/NotebookRenderer.h"
#include "com/model/AppModel.h"
#include "com/views/NotebookContextView.h"
#include "sqlite/SqliteConnection.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QVBoxLayout>

namespace {

// Fills a database with three notebooks and eleven notes, all of them in Garden, and shows the
// notebook screen on one of those notebooks. The choice of notebook travels through AppModel, so
// the model is filled in before the screen is pushed, and the answers are awaited after it. The
// card shot takes another path: CardScreen feeds two fixed rows straight to the renderers and
// needs no database.
struct Book
{
    const char *id;
    const char *title;
};

// The ids are repeated as plain text in the link insert and in the shots below, so a change here
// has to be made there too. Recipes gets no notes, which makes it the empty notebook.
const Book kBooks[] { { "shot-garden", "Garden" },
    { "shot-travel", "Travel plans for the long summer" }, { "shot-recipes", "Recipes" } };

// Garden notes by month: (year, month, count).
const int kGardenMonths[][3] { { 2025, 6, 6 }, { 2025, 5, 3 }, { 2025, 3, 2 } };

void seedDatabase(SqliteConnection &db)
{
    for (const Book &b : kBooks)
        db.run("INSERT INTO Notebook (UBookID, NotebookTitle, CreatedDateTime, "
               "LastModifiedDateTime, isDeleted) VALUES (?, ?, '2025-01-01 09:00:00', "
               "'2025-01-01 09:00:00', 0)",
            { b.id, b.title });
    // The row { 2025, 5, 3 } gives the notes S5-1, S5-2 and S5-3, dated 2, 4 and 6 May at 09:00.
    for (const auto &m : kGardenMonths) {
        for (int i = 1; i <= m[2]; ++i) {
            // The id holds the month but not the year, so two rows for the same month of different
            // years would produce equal ids.
            const QString id = QStringLiteral("S%1-%2").arg(m[1]).arg(i);
            // The day is twice the counter, so a count above 15, or above 14 in a common year's
            // February, would run past the end of the month and give an invalid date.
            const QString stamp = QDateTime(QDate(m[0], m[1], i * 2), QTime(9, 0))
                                      .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            db.run("INSERT INTO Notes (UNoteID, NoteTitle, CreatedDateTime, LastModifiedDateTime, "
                   "isDeleted) VALUES (?, ?, ?, ?, 0)",
                { id, QStringLiteral("Seedlings %1").arg(i), stamp, stamp });
            db.run("INSERT INTO NotebookXReference (UXReferenceID, UBookID, UNoteID, "
                   "LastModifiedDateTime, isDeleted) VALUES (?, 'shot-garden', ?, ?, 0)",
                { QStringLiteral("X") + id, id, stamp });
        }
    }
}

void showNotebook(Stage &s, const QString &id)
{
    const auto *holder = new ShotDatabaseHolder(&s, seedDatabase);
    // Without a ready database nothing is pushed, and the stage stays as it was.
    if (!holder->database.isReady())
        return;
    AppModel &model = AppModel::getInstance();
    model.coachContext = true;
    model.notebookID = id;
    model.defaultNotebookID = QStringLiteral("1");
    model.defaultNotebookTitle = QStringLiteral("TOVRA Notebook");
    s.screens()->pushScreen([] { return new NotebookContextView; });
    // The shelf and the month rows come from the database's own answers.
    settleAnswers();
}

void gardenNotes(Stage &s)
{
    showNotebook(s, QStringLiteral("shot-garden"));
}

class CardScreen : public Screen
{
public:
    CardScreen()
        : Screen(QStringLiteral("SearchView"))
    {
        // The window colour set below is painted only when the widget fills its own background.
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(0xF4F6F8));
        setPalette(p);
        auto *column = new QVBoxLayout(this);
        const QVariantMap rows[] {
            { { "UBookID", "shot-garden" }, { "NotebookTitle", "Garden" },
                { "NotebooksNoteCount", 3 },
                { "LastModifiedDateTime", QDateTime(QDate(2023, 4, 2), QTime(9, 0)) } },
            { { "UBookID", "shot-travel" },
                { "NotebookTitle", "Travel plans for the long summer by the sea and the hills" },
                { "NotebooksNoteCount", 0 },
                { "LastModifiedDateTime", QDateTime(QDate(2025, 1, 10), QTime(9, 0)) } },
        };
        for (const QVariantMap &row : rows) {
            auto *card = new NotebookRenderer(this);
            card->setData(row);
            card->setMinimumHeight(72);
            column->addWidget(card);
        }
        // The stretch takes the spare height, so the cards stay together at the top.
        column->addStretch(1);
    }
};

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "notebook", Qt::Vertical, gardenNotes },
        { "notebook-landscape", Qt::Horizontal, gardenNotes },
        { "notebook-empty", Qt::Vertical,
            [](Stage &s) { showNotebook(s, QStringLiteral("shot-recipes")); } },
        { "notebook-card", Qt::Vertical,
            [](Stage &s) { s.screens()->pushScreen([] { return new CardScreen; }); } },
    };
} };

} // namespace
