#include "com/model/DataModel/TagDAO.h"

#include "com/events/AppModelEvent.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/DataAccess.h"

#include <QSet>
#include <QStringList>
#include <memory>

namespace {

using namespace DataAccess;

const QString kToastPrefix = TagDAO::TOAST_PREFIX;

QString insertLinkSql(const TagDAO::LinkTable &link)
{
    return QStringLiteral(
        "INSERT INTO %1 (%2, %3, UTagID, isSynced, isDeleted, LastModifiedDateTime) "
        "VALUES (?, ?, ?, ?, ?, ?)")
        .arg(link.table, link.idColumn, link.itemColumn);
}

void issueLink(const TagDAO::LinkTable &link, const QString &itemId, const QString &tagId,
    ResultHandler onResult, ErrorHandler onError)
{
    mainConnection()->execute(insertLinkSql(link),
        { newRecordId(), itemId, tagId, 0, 0, stampNow() }, nullptr, std::move(onResult),
        std::move(onError));
}

// Links one item to a list of keywords: the tags that exist first, then each
// missing tag created and linked, in keyword order.
struct LinkChain : std::enable_shared_from_this<LinkChain>
{
    QString itemId;
    TagDAO::LinkTable link;
    QList<TagClass> keywords;
    QList<QVariantMap> found;
    QSet<QString> known; // lower-cased names that have a tag by now
    int position = 0;

    void lookUp()
    {
        QStringList marks;
        QVariantList names;
        for (const TagClass &keyword : keywords) {
            marks.append(QStringLiteral("?"));
            names.append(keyword.TagDescription.toLower());
        }
        // A tag marked deleted stays deleted: its keyword gets a fresh tag.
        const QString sql = QStringLiteral("SELECT UTagID, TagName, ContextualTrait FROM Tag "
                                           "WHERE isDeleted = 0 AND LOWER(TagName) IN (%1)")
                                .arg(marks.join(QStringLiteral(", ")));
        auto self = shared_from_this();
        mainConnection()->execute(
            sql, names, nullptr,
            [self](const SqliteResult &r) {
                self->found = r.rows;
                self->position = 0;
                self->linkExisting();
            },
            toaster(kToastPrefix));
    }

    void linkExisting()
    {
        if (position < found.size()) {
            const QString tagId = found.at(position).value(QStringLiteral("UTagID")).toString();
            auto self = shared_from_this();
            issueLink(
                link, itemId, tagId,
                [self](const SqliteResult &) {
                    ++self->position;
                    self->linkExisting();
                },
                toaster(kToastPrefix));
            return;
        }
        for (const QVariantMap &row : found)
            known.insert(row.value(QStringLiteral("TagName")).toString().toLower());
        position = 0;
        createNext();
    }

    void createNext()
    {
        while (position < keywords.size()) {
            const TagClass &keyword = keywords.at(position);
            const QString name = keyword.TagDescription.toLower();
            // A nameless tag could never be shown or searched; a name met
            // earlier in this list already has its tag.
            if (name.isEmpty() || known.contains(name)) {
                ++position;
                continue;
            }
            known.insert(name);
            const QString tagId = newRecordId();
            const QDateTime now = stampNow();
            auto self = shared_from_this();
            mainConnection()->execute(
                QStringLiteral("INSERT INTO Tag (UTagID, TagName, FourWID, ContextualTrait, "
                               "isContextTag, ShowInDashboard, isSynced, isDeleted, "
                               "LastModifiedDateTime, CreatedDateTime) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                { tagId, name, keyword.ContextualTrait, keyword.ContextualTrait, 0, 0, 0, 0, now,
                    now },
                nullptr,
                [self, tagId](const SqliteResult &) {
                    // The link's answer is not waited for; a failed link
                    // only shows its toast.
                    issueLink(self->link, self->itemId, tagId, {}, toaster(kToastPrefix));
                    ++self->position;
                    self->createNext();
                },
                toaster(kToastPrefix));
            return;
        }
    }
};

void startLinking(const QList<TagClass> &keywords, const QString &itemId, const QString &itemKind)
{
    if (keywords.isEmpty())
        return;
    auto chain = std::make_shared<LinkChain>();
    chain->itemId = itemId;
    chain->link = TagDAO::linkTableFor(itemKind);
    chain->keywords = keywords;
    chain->lookUp();
}

// Deletes the tag ids found for one name, one id after another.
struct DeleteChain : std::enable_shared_from_this<DeleteChain>
{
    QStringList tagIds;
    int position = 0;

    void next()
    {
        if (position >= tagIds.size()) {
            AppModel::getInstance().dispatchEvent(AppModelEvent::ONE_TAG_DELETED);
            return;
        }
        const QVariantList id { tagIds.at(position) };
        const QString where = QStringLiteral("UTagID = ?");
        for (const char *table :
            { "EventReminderTags", "NoteAttachmentTags", "NoteTags", "TodoItemTags" })
            deletePair(QString::fromLatin1(table), where, id, {}, toaster(kToastPrefix));
        // The tenth statement's answer stands for all ten: the connection runs
        // them in order. Should it fail, the deletion stops unannounced.
        auto self = shared_from_this();
        deletePair(
            QStringLiteral("Tag"), where, id,
            [self](const SqliteResult &) {
                ++self->position;
                self->next();
            },
            toaster(kToastPrefix));
    }
};

} // namespace

TagDAO::LinkTable TagDAO::linkTableFor(const QString &itemKind)
{
    static const QStringList attachmentKinds { QStringLiteral("QuickNote"),
        QStringLiteral("PICTURE"), QStringLiteral("VIDEO"), QStringLiteral("FILE"),
        QStringLiteral("VOICE"), QStringLiteral("Weblink") };
    if (itemKind == QLatin1String("Notes"))
        return { QStringLiteral("NoteTags"), QStringLiteral("UNoteTagsID"),
            QStringLiteral("UNoteID") };
    if (attachmentKinds.contains(itemKind))
        return { QStringLiteral("NoteAttachmentTags"), QStringLiteral("UNoteAttachmentTagsID"),
            QStringLiteral("UNoteAttachmentID") };
    if (itemKind == QLatin1String("Todo"))
        return { QStringLiteral("TodoItemTags"), QStringLiteral("UTodoItemTagsID"),
            QStringLiteral("UTodoItemID") };
    return { QStringLiteral("EventReminderTags"), QStringLiteral("UEventReminderTagsID"),
        QStringLiteral("UEventReminderID") };
}

void TagDAO::deleteTagReference(
    const QString &itemId, const QString &itemKind, const QList<TagClass> &keywords)
{
    const LinkTable link = linkTableFor(itemKind);
    // Either removal failing leaves the keywords unlinked; its error arrives
    // before the second statement's answer.
    auto failed = std::make_shared<bool>(false);
    ResultHandler onRemoved;
    if (!keywords.isEmpty()) {
        onRemoved = [failed, keywords, itemId, itemKind](const SqliteResult &) {
            if (!*failed)
                startLinking(keywords, itemId, itemKind);
        };
    }
    deletePair(link.table, link.itemColumn + QStringLiteral(" = ?"), { itemId },
        std::move(onRemoved), [failed](const SqliteError &error) {
            *failed = true;
            toastError(kToastPrefix, error);
        });
}

void TagDAO::InsertTags(
    const QList<TagClass> &keywords, const QString &itemId, const QString &itemKind)
{
    startLinking(keywords, itemId, itemKind);
}

void TagDAO::insertReference(const QString &itemId, const QString &itemKind, const QString &tagId)
{
    issueLink(linkTableFor(itemKind), itemId, tagId, {}, toaster(kToastPrefix));
}

void TagDAO::deleteTag(const QString &tagName)
{
    // Rows already marked deleted keep their mark for the next sync.
    mainConnection()->execute(
        QStringLiteral("SELECT UTagID FROM Tag WHERE isDeleted = 0 AND LOWER(TagName) = ?"),
        { tagName.toLower() }, nullptr,
        [](const SqliteResult &r) {
            auto chain = std::make_shared<DeleteChain>();
            for (const QVariantMap &row : r.rows)
                chain->tagIds.append(row.value(QStringLiteral("UTagID")).toString());
            chain->next();
        },
        toaster(kToastPrefix));
}
