#include "com/model/DataModel/RecommendationDAO.h"

#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/DataAccess.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "sqlite/SqliteConnection.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QSet>

namespace {

constexpr DataAccess::Dao kDao { RecommendationDAO::TOAST_PREFIX };

void showError(const SqliteError &error)
{
    ToastNotification::ShowToastMessage(QString(RecommendationDAO::TOAST_PREFIX)
        + QString::number(error.code) + QLatin1Char('\n') + error.message);
}

void broadcast(QLatin1StringView action)
{
    OptionDataClass data;
    data.Action = action;
    data.Mode = RecommendationDAO::RECOMMENDATIONS;
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
}

// One selection of the tag union, ranked by its place in the union. Deleted
// links, items and tags are left out, as every other reader of the tag links
// does.
QString tagSelection(int rank, const char *from, const char *join)
{
    // GROUP BY leaves one row per name within this selection only. The UNION can't merge the same
    // name from two selections, since TagFrom and Rank differ, so offeredTags drops the repeats
    // later. The join text must hold exactly one placeholder for the note id.
    return QStringLiteral("SELECT t.TagName, t.FourWID, t.CreatedDateTime, t.LastModifiedDateTime, "
                          "'%1' AS TagFrom, %2 AS Rank FROM Tag t %3 "
                          "WHERE t.isDeleted = 0 GROUP BY t.TagName")
        .arg(QLatin1String(from), QString::number(rank), QLatin1String(join));
}

QString tagStatement()
{
    // The note's own tags lead, so the preselected keywords are the ones
    // the user gave the note itself.
    const QStringList parts {
        tagSelection(0, "NoteTags",
            "JOIN NoteTags l ON l.UTagID = t.UTagID AND l.isDeleted = 0 AND l.UNoteID = ?"),
        tagSelection(1, "EventReminder",
            "JOIN EventReminderTags l ON l.UTagID = t.UTagID AND l.isDeleted = 0 "
            "JOIN EventReminder i ON i.UEventReminderID = l.UEventReminderID "
            "AND i.isDeleted = 0 AND i.UNoteID = ?"),
        tagSelection(2, "Attachment",
            "JOIN NoteAttachmentTags l ON l.UTagID = t.UTagID AND l.isDeleted = 0 "
            "JOIN NoteAttachment i ON i.UNoteAttachmentID = l.UNoteAttachmentID "
            "AND i.isDeleted = 0 AND i.UNoteID = ?"),
        tagSelection(3, "TodoItemTags",
            "JOIN TodoItemTags l ON l.UTagID = t.UTagID AND l.isDeleted = 0 "
            "JOIN Todo i ON i.UTodoID = l.UTodoItemID AND i.isDeleted = 0 AND i.UNoteID = ?"),
    };
    // The ORDER BY sorts the whole union, not its last part, so a name linked in several ways
    // comes first with its lowest rank.
    return parts.join(QStringLiteral(" UNION ")) + QStringLiteral(" ORDER BY Rank, TagName");
}

bool isHomeActive()
{
    // Without a current stage or its screens this is false, and the result then goes to the bus
    // unless it came from voice.
    const Stage *stage = Stage::current();
    return stage && stage->screens()
        && stage->screens()->activeScreenName() == QLatin1String("Homescreen");
}

} // namespace

const QStringList &RecommendationDAO::calendarWords()
{
    static const QStringList words { "january", "february", "march", "april", "may", "june", "july",
        "august", "september", "october", "november", "december", "sunday", "monday", "tuesday",
        "wednesday", "thursday", "friday", "saturday" };
    return words;
}

bool RecommendationDAO::isCalendarWord(const QString &tagName)
{
    return calendarWords().contains(tagName.toLower());
}

// The order of the rows decides what is kept and what is marked. For May, work, work, home, trip,
// food the result is work, home and trip with Status true and food with false.
QVariantList RecommendationDAO::offeredTags(const QVariantList &rows)
{
    const QString nameKey = QStringLiteral("TagName");
    const QString statusKey = QStringLiteral("Status");
    QVariantList offered;
    QSet<QString> seen;
    for (const QVariant &item : rows) {
        QVariantMap row = item.toMap();
        const QString name = row.value(nameKey).toString();
        // The calendar test ignores case, but the comparison with names already seen does not:
        // "Work" and "work" are both offered.
        if (isCalendarWord(name) || seen.contains(name))
            continue;
        seen.insert(name);
        row.remove(QStringLiteral("Rank"));
        // The size is taken before the append, so it is the index of this row: 0, 1 and 2 are
        // marked, 3 is not.
        row.insert(statusKey, offered.size() < PRESELECTED);
        offered.append(row);
    }
    return offered;
}

void RecommendationDAO::getTagsForRecommendations(const QString &noteID)
{
    // One note id for each of the four selections in the union; adding a selection means adding a
    // parameter here.
    kDao.read(
        tagStatement(), { noteID, noteID, noteID, noteID },
        [](QList<QVariantMap> &rows) {
            DataAccess::toLocalStamps(rows);
            AppModel::getInstance().strAllRecomTags = offeredTags(DataAccess::toVariantList(rows));
            broadcast(FETCH_RECOMMENDATIONS);
        },
        showError);
}

void RecommendationDAO::getSearchResult(bool fromVoice)
{
    const auto db = DatabaseConnectionManager::getInstance()->openSyncAlertDatabaseConnection();
    SqliteResult result;
    if (!db
        || !db->run(QStringLiteral("SELECT * FROM SearchResults ORDER BY ResultID"), {}, &result)) {
        showError(db ? db->error() : SqliteError { 0, QStringLiteral("no alert database") });
        return;
    }
    AppModel &model = AppModel::getInstance();
    QVariantList records;
    for (QVariantMap &row : result.rows) {
        // These inserts replace a column of the same name, should the row have one.
        row.insert(QStringLiteral("RecommendationType"), model.strRecommendationType);
        row.insert(QStringLiteral("AttachmentType"), QString(ATTACHMENT_TYPE));
        row.insert(QStringLiteral("Selected"), false);
        records.append(row);
    }
    // An empty result is still published and announced after the toast, so that the list of an
    // earlier look-up doesn't stay in the model.
    if (records.isEmpty())
        ToastNotification::ShowToastMessage(NO_CLUE);
    model.acRecommendations = records;
    if (fromVoice || isHomeActive())
        model.dispatchEvent(QString(VOICE_EVENT));
    else
        broadcast(SHOW_RECOMMENDATIONS);
}

void RecommendationDAO::ClearAllRecommendations()
{
    const auto db = DatabaseConnectionManager::getInstance()->openSyncAlertDatabaseConnection();
    if (!db) {
        showError(SqliteError { 0, QStringLiteral("no alert database") });
        return;
    }
    // Every note screen clears the table as it opens, and it is nearly always
    // empty already. A delete commits (journal, syncs) even then, on the UI
    // thread, and waits out the busy timeout while the native side writes the
    // file; a read needs neither.
    SqliteResult any;
    if (!db->run(QStringLiteral("SELECT 1 FROM SearchResults LIMIT 1"), {}, &any)) {
        showError(db->error());
        return;
    }
    if (!any.rows.isEmpty() && !db->run(QStringLiteral("DELETE FROM SearchResults")))
        showError(db->error());
}

void RecommendationDAO::UpdateRecommendationFilePath(
    const QString &recommendationId, const QString &fileName)
{
    // The values are bound in the order of the placeholders, file name before id. An id that
    // matches no row changes nothing and raises no error.
    kDao.write(QStringLiteral(
                   "UPDATE NoteRecommendation SET LocalThumbnail = ? WHERE URecommendationID = ?"),
        { fileName, recommendationId }, {}, showError);
}
