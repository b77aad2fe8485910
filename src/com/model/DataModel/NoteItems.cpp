#include "com/model/DataModel/NoteItems.h"

#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ItemRow.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/DataAccess.h"
#include "com/model/DataModel/EditTransaction.h"

#include <QTimer>
#include <algorithm>
#include <memory>
#include <utility>

using namespace DataAccess;

namespace {

// Failures read as the notes' own.
constexpr Dao kDao { EditTransaction::TOAST_PREFIX };

// The open note's items, read in four steps for the editor. The note is the
// one open when the reading starts: a reading whose note was left (or
// replaced) meanwhile stops, so it can neither mix two notes' items nor
// reach an editor of another note.
struct Reading : std::enable_shared_from_this<Reading>
{
    explicit Reading(QString noteID)
        : noteID(std::move(noteID))
        , report(kDao.report())
    {
    }

    QString noteID;
    Report report;
    QVariantList items;
    QList<QVariantMap> todos;
    qsizetype nextTodo = 0;
    double totalNoteSize = 0;

    bool stillOpen() const { return AppModel::getInstance().noteID == noteID; }

    void start()
    {
        kDao.read(R"(
                SELECT * FROM EventReminder WHERE UNoteID = ? AND isDeleted = 0
                ORDER BY CreatedDateTime ASC
            )",
            { noteID },
            [self = shared_from_this()](QList<QVariantMap> &rows) {
                if (!self->stillOpen())
                    return;
                Stamps::wallClock({ QStringLiteral("StartDate"), QStringLiteral("EndDate"),
                                      QStringLiteral("UntilDate") })
                    .apply(rows);
                toLocalStamps(rows);
                self->items.clear();
                for (QVariantMap &row : rows) {
                    row.insert(QStringLiteral("AttachmentType"),
                        row.value(QStringLiteral("EventReminderType")));
                    self->items.append(ItemRow(std::move(row)).toVariant());
                }
                QTimer::singleShot(NoteItems::PAUSE_MS, [self] { self->getNoteTodos(); });
            },
            report);
    }

    void getNoteTodos()
    {
        if (!stillOpen())
            return;
        kDao.read(R"(
                SELECT * FROM Todo WHERE UNoteID = ? AND isDeleted = 0
                ORDER BY CreatedDateTime DESC
            )",
            { noteID },
            [self = shared_from_this()](QList<QVariantMap> &rows) {
                Stamps::wallClock({ QStringLiteral("StartDate") }).apply(rows);
                toLocalStamps(rows);
                self->todos = std::move(rows);
                self->nextTodo = 0;
                self->getTodoItem();
            },
            report);
    }

    void getTodoItem()
    {
        if (!stillOpen())
            return;
        if (nextTodo >= todos.size()) {
            getNoteAttachments();
            return;
        }
        kDao.read(R"(
                SELECT i.*, y.TodoCategoryType AS ItemType FROM ToDoItems i
                    LEFT JOIN TodoItemType y ON y.TodoItemTypeID = i.TodoItemTypeID
                WHERE i.UTodoID = ? AND i.isDeleted = 0
                ORDER BY i.rowid
            )",
            { todos.at(nextTodo).value(QStringLiteral("UTodoID")) },
            [self = shared_from_this()](QList<QVariantMap> &rows) {
                toLocalStamps(rows);
                QVariantMap list = std::move(self->todos[self->nextTodo++]);
                list.insert(QStringLiteral("AttachmentType"), QString(NoteItems::TODO_KIND));
                list.insert(QStringLiteral("TodoItems"), toVariantList(rows));
                self->items.append(ItemRow(std::move(list)).toVariant());
                self->getTodoItem();
            },
            report);
    }

    void getNoteAttachments()
    {
        kDao.read(R"(
                SELECT * FROM NoteAttachment WHERE UNoteID = ? AND isDeleted = 0
                ORDER BY CreatedDateTime DESC
            )",
            { noteID },
            [self = shared_from_this()](QList<QVariantMap> &rows) {
                if (!self->stillOpen())
                    return;
                static const QStringList media { QStringLiteral("PICTURE"), QStringLiteral("VIDEO"),
                    QStringLiteral("FILE"), QStringLiteral("VOICE") };
                toLocalStamps(rows);
                QVariantList &pics = AppModel::getInstance().notePics;
                pics.clear();
                self->totalNoteSize = 0;
                for (QVariantMap &row : rows) {
                    const QString type = row.value(QStringLiteral("AttachmentType")).toString();
                    const double size = row.value(QStringLiteral("ItemSize")).toDouble();
                    // The picture viewer's list holds the same records as the
                    // note's item list.
                    const QVariant shared = ItemRow(std::move(row)).toVariant();
                    self->items.append(shared);
                    if (type == media.first())
                        pics.append(shared);
                    if (media.contains(type))
                        self->totalNoteSize += size;
                }
                // Oldest first for the picture viewer.
                std::reverse(pics.begin(), pics.end());
                self->getAllNoteRecommendations();
            },
            report);
    }

    void getAllNoteRecommendations()
    {
        kDao.read(R"(
                SELECT * FROM NoteRecommendation WHERE UNoteID = ? AND isDeleted = 0
                ORDER BY LastModifiedDateTime DESC
            )",
            { noteID },
            [self = shared_from_this()](QList<QVariantMap> &rows) {
                if (!self->stillOpen())
                    return;
                toLocalStamps(rows, { QStringLiteral("LastModifiedDateTime") });
                for (QVariantMap &row : rows) {
                    row.insert(
                        QStringLiteral("AttachmentType"), QString(NoteItems::RECOMMENDATION_KIND));
                    // No creation stamp: the editor's date sort places a clue
                    // by its last change.
                    row.insert(QStringLiteral("CreatedDateTime"),
                        row.value(QStringLiteral("LastModifiedDateTime")));
                    self->items.append(ItemRow(std::move(row)).toVariant());
                }
                self->answer();
            },
            report);
    }

    void answer()
    {
        OptionDataClass data;
        data.Action = NoteItems::SHOW_ALL_ITEMS;
        data.Mode = NoteItems::NOTE_VIEW;
        data.resultArrAll = items;
        data.totalNoteSize = totalNoteSize;
        TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
    }
};

} // namespace

void NoteItems::read()
{
    const QString noteID = AppModel::getInstance().noteID;
    std::make_shared<Reading>(noteID)->start();
}
