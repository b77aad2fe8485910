// The notebook screen with a few notebooks on its shelf and notes by month,
// a notebook without notes, and the notebook card of the search rows.

#include "Shots.h"
#include "com/components/renderers/NotebookRenderer.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/views/NotebookContextView.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QDateTime>
#include <QVBoxLayout>

namespace {

QVariantList notebooks()
{
    QVariantList out;
    const char *titles[][2] { { "1", "TOVRA Notebook" }, { "2", "Shared Notebook" },
        { "shot-garden", "Garden" }, { "shot-travel", "Travel plans for the long summer" },
        { "shot-recipes", "Recipes" } };
    for (const auto &t : titles)
        out << QVariantMap { { "UBookID", t[0] }, { "NotebookTitle", t[1] } };
    return out;
}

QVariantMap month(const QString &mm, const QString &yyyy, int n, int total)
{
    QVariantList rows;
    for (int i = 1; i <= n; ++i)
        rows << QVariantMap { { "UNoteID", QString("S%1%2").arg(mm).arg(i) },
            { "NoteTitle", QString("Seedlings %1").arg(i) }, { "Count", n }, { "NoteCount", total },
            { "CreatedDateTime", QDateTime(QDate(yyyy.toInt(), mm.toInt(), i * 2), QTime(9, 0)) } };
    return { { "Month", mm }, { "Year", yyyy }, { "Data", rows } };
}

void showNotebook(Stage &s, const QString &id, const QVariantList &months)
{
    AppModel &model = AppModel::getInstance();
    model.coachContext = true;
    model.notebookID = id;
    model.defaultNotebookID = QStringLiteral("1");
    model.defaultNotebookTitle = QStringLiteral("TOVRA Notebook");
    s.screens()->pushScreen([] { return new NotebookContextView; });
    OptionDataClass list;
    list.Mode = QStringLiteral("GET_ALL_NOTEBOOK");
    list.resultArr = notebooks();
    TovraEvent::getInstance().broadcast(TovraEvent::DATE_SELECTED, list);
    OptionDataClass answer;
    answer.Mode = QStringLiteral("GET_ALL_NOTES_OF_NOTEBOOK");
    answer.selContextID = id;
    answer.resultArr = months;
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, answer);
}

void gardenNotes(Stage &s)
{
    showNotebook(s, QStringLiteral("shot-garden"),
        { month("06", "2025", 6, 11), month("05", "2025", 3, 11), month("03", "2025", 2, 11) });
}

class CardScreen : public Screen
{
public:
    CardScreen()
        : Screen(QStringLiteral("SearchView"))
    {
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
        column->addStretch(1);
    }
};

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "notebook", Qt::Vertical, gardenNotes },
        { "notebook-landscape", Qt::Horizontal, gardenNotes },
        { "notebook-empty", Qt::Vertical,
            [](Stage &s) { showNotebook(s, QStringLiteral("shot-recipes"), {}); } },
        { "notebook-card", Qt::Vertical,
            [](Stage &s) { s.screens()->pushScreen([] { return new CardScreen; }); } },
    };
} };

} // namespace
