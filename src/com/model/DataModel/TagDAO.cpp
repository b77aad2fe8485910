#include "com/model/DataModel/TagDAO.h"

#include "com/events/AppModelEvent.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/AfterWrites.h"
#include "com/model/DataModel/DataAccess.h"

#include <QSet>
#include <QStringList>
#include <memory>

namespace {

using namespace DataAccess;

constexpr Dao kDao { TagDAO::TOAST_PREFIX };

AfterWrites &linking()
{
    static AfterWrites writes;
    return writes;
}

// One linking under way: it ends when the last handler of its chain holding
// it is gone, whether the chain ran to its end or stopped at a failure.
struct LinkingUnderWay
{
    std::function<void()> ended = linking().begin();
    ~LinkingUnderWay() { ended(); }
};

void issueLink(const TagDAO::LinkTable &link, const QString &itemId, const QString &tagId,
    Then then, const Report &report)
{
    kDao.write(withIdentifiers(R"(
            INSERT INTO %1 (%2, %3, UTagID, isSynced, isDeleted, LastModifiedDateTime)
            VALUES (?, ?, ?, ?, ?, ?)
        )",
                   { link.table, link.idColumn, link.itemColumn }),
        { newRecordId(), itemId, tagId, 0, 0, stampNow() }, std::move(then), report);
}

// Links one item to a list of keywords: the tags that exist first, then each
// missing tag created and linked, in keyword order.
struct LinkChain : std::enable_shared_from_this<LinkChain>
{
    explicit LinkChain(Report report)
        : report(std::move(report))
    {
    }

    Report report; // one toast for the whole linking
    std::shared_ptr<LinkingUnderWay> underWay;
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
        kDao.read(
            QStringLiteral(R"(
                SELECT UTagID, TagName, ContextualTrait FROM Tag
                WHERE isDeleted = 0 AND LOWER(TagName) IN (%1)
            )")
                .arg(marks.join(QStringLiteral(", "))),
            names,
            [self = shared_from_this()](QList<QVariantMap> &rows) {
                self->found = std::move(rows);
                self->position = 0;
                self->linkExisting();
            },
            report);
    }

    void linkExisting()
    {
        if (position < found.size()) {
            const QString tagId = found.at(position).value(QStringLiteral("UTagID")).toString();
            issueLink(
                link, itemId, tagId,
                [self = shared_from_this()] {
                    ++self->position;
                    self->linkExisting();
                },
                report);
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
            kDao.write(R"(
                    INSERT INTO Tag (UTagID, TagName, FourWID, ContextualTrait, isContextTag,
                        ShowInDashboard, isSynced, isDeleted, LastModifiedDateTime,
                        CreatedDateTime)
                    VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)
                )",
                { tagId, name, keyword.ContextualTrait, keyword.ContextualTrait, 0, 0, 0, 0, now,
                    now },
                [self = shared_from_this(), tagId] {
                    // The link's answer is not waited for; a failed link
                    // only shows its toast.
                    issueLink(self->link, self->itemId, tagId, {}, self->report);
                    ++self->position;
                    self->createNext();
                },
                report);
            return;
        }
    }
};

void startLinking(const QList<TagClass> &keywords, const QString &itemId, const QString &itemKind,
    const Report &report, std::shared_ptr<LinkingUnderWay> underWay = {})
{
    if (keywords.isEmpty())
        return;
    auto chain = std::make_shared<LinkChain>(report);
    chain->underWay = underWay ? std::move(underWay) : std::make_shared<LinkingUnderWay>();
    chain->itemId = itemId;
    chain->link = TagDAO::linkTableFor(itemKind);
    chain->keywords = keywords;
    chain->lookUp();
}

// Deletes the tag ids found for one name, one id after another. One report
// serves the whole deletion: a table that fails for the first id fails for
// every id, and the user hears of it once.
struct DeleteChain : std::enable_shared_from_this<DeleteChain>
{
    explicit DeleteChain(Report report)
        : report(std::move(report))
    {
    }

    Report report;
    QStringList tagIds;
    int position = 0;

    void next()
    {
        if (position >= tagIds.size()) {
            AppModel::getInstance().dispatchEvent(AppModelEvent::ONE_TAG_DELETED);
            return;
        }
        const Match id { { QStringLiteral("UTagID"), tagIds.at(position) } };
        for (const char *table :
            { "EventReminderTags", "NoteAttachmentTags", "NoteTags", "TodoItemTags" })
            kDao.deletePair(QLatin1StringView(table), id, {}, report);
        // The tenth statement's answer stands for all ten: the connection runs
        // them in order. Should it fail, the deletion stops unannounced.
        kDao.deletePair(
            QStringLiteral("Tag"), id,
            [self = shared_from_this()] {
                ++self->position;
                self->next();
            },
            report);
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
    const Report report = kDao.report();
    Then relink;
    if (!keywords.isEmpty()) {
        // Under way from the removal on: a read asked for meanwhile waits.
        relink
            = [report, keywords, itemId, itemKind, underWay = std::make_shared<LinkingUnderWay>()] {
                  if (!report.failed())
                      startLinking(keywords, itemId, itemKind, report, underWay);
              };
    }
    kDao.deletePair(link.table, { { link.itemColumn, itemId } }, std::move(relink), report);
}

void TagDAO::InsertTags(
    const QList<TagClass> &keywords, const QString &itemId, const QString &itemKind)
{
    startLinking(keywords, itemId, itemKind, kDao.report());
}

void TagDAO::insertReference(const QString &itemId, const QString &itemKind, const QString &tagId)
{
    issueLink(linkTableFor(itemKind), itemId, tagId, {}, kDao.report());
}

void TagDAO::deleteTag(const QString &tagName)
{
    // Rows already marked deleted keep their mark for the next sync.
    const Report report = kDao.report();
    kDao.read(R"(SELECT UTagID FROM Tag WHERE isDeleted = 0 AND LOWER(TagName) = ?)",
        { tagName.toLower() },
        [report](QList<QVariantMap> &rows) {
            auto chain = std::make_shared<DeleteChain>(report);
            for (const QVariantMap &row : rows)
                chain->tagIds.append(row.value(QStringLiteral("UTagID")).toString());
            chain->next();
        },
        report);
}

void TagDAO::afterLinking(std::function<void()> step)
{
    linking().then(std::move(step));
}
