/*
 * Builds a pop-up that heads one note item and lists what can be done with it, then turns the
 * chosen label into an action. The constructor fixes head and rows once from the item row, the
 * option type and the active screen. A choice comes back as an event into onSelected(), and
 * select() routes it by the item's AttachmentType to one of three handlers. These handlers share
 * an order: read the row, leave the pop-up stack where something may open on top, then close and
 * act. The code after close() still reads dataObj and the owner, so it relies on the pop-up
 * outliving that call.
 */
#include "com/components/popups/ItemOptionPopup.h"

#include "com/components/renderers/ItemOptionRenderer.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ItemRow.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/Class/SelectedDateDataClass.h"
#include "com/model/DataModel/NotesDAO.h"
#include "com/utils/DateUtils.h"
#include "com/utils/MediaFolder.h"
#include "com/utils/WebAddress.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/SystemBrowser.h"
#include "ui/UiRegistry.h"

#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString RECOMMENDATION = QStringLiteral("RECOMMENDATION");
const QString QUICK_NOTE = QStringLiteral("QuickNote");
const QString WEBLINK = QStringLiteral("Weblink");
const QString VOICE = QStringLiteral("VOICE");
const QString SAMPLE = QStringLiteral("Sample");

// A column that is missing reads as an empty string, so callers treat "absent" and "empty" alike.
QString field(const QVariantMap &row, const char *name)
{
    return row.value(QLatin1StringView(name)).toString();
}

// The match is exact and case-sensitive. A clue of another type gets no rows from optionsFor().
bool isClueType(const QString &type)
{
    static const QStringList types { QStringLiteral("Web"), QStringLiteral("Images"),
        QStringLiteral("Videos"), QStringLiteral("News"), QStringLiteral("RelatedSearch") };
    return types.contains(type);
}

// Empty when there is no stage or no screen stack. That never equals NOTE_SCREEN, so the pop-up
// then behaves as it does outside the note editor.
QString activeScreenName()
{
    const Stage *stage = Stage::current();
    return stage && stage->screens() ? stage->screens()->activeScreenName() : QString();
}

// The stored name without "th_", or empty when it may not be passed on.
QString passableName(const QVariantMap &row)
{
    const QString name = MediaFolder::mediaNameOf(field(row, "FileName"));
    if (!MediaFolder::isSafeName(name) || name.contains(QLatin1Char('^')))
        return {};
    return name;
}

// A note counts as a sample when its ID holds "Sample" anywhere, not just at the start. Other
// notes give an empty type.
QString typeOf(const QVariantMap &row)
{
    return field(row, "UNoteID").contains(SAMPLE) ? SAMPLE : QString();
}

void broadcast(const OptionDataClass &data)
{
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
}

} // namespace

// Head and rows are worked out here only. Changing the public dataObj, optType or mode later
// leaves them as they are, while the select handlers read dataObj afresh through row().
ItemOptionPopup::ItemOptionPopup(const QVariantMap &fields, QWidget *parent)
    : Popup(QString(NAME), parent)
    , dataObj(fields.value(QStringLiteral("dataObj")))
    , optType(fields.value(QStringLiteral("optType")).toString())
    , mode(fields.value(QStringLiteral("mode")).toString())
    , m_head(new QLabel(this))
    , m_rowsLayout(nullptr)
{
    // Runs after the other listeners, so those that tell option messages
    // from calendar picks still see this pop-up on top.
    TovraEvent::getInstance().addEventListener(
        TovraEvent::DATE_SELECTED, this, &ItemOptionPopup::onSelected, -1);
    setClosesOnOutsideTap(true);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("ItemOptionPopup { background: #FFFFFF; border: 1px solid "
                                 "#9A9A9A; border-radius: 6px; }"));

    // One pixel size serves the head and the option rows, so both grow together. An unlisted
    // density falls to 22.
    const QString res = AppModel::getInstance().deviceRes;
    const int pixels = res == QLatin1String("VERY_VERY_HIGH") ? 34
        : res == QLatin1String("VERY_HIGH")                   ? 30
        : res == QLatin1String("HIGH")                        ? 26
                                                              : 22;
    auto *column = new QVBoxLayout(this);
    // The one-pixel margin keeps the children off the border drawn by the style sheet.
    // updateLayout() takes the same two pixels off the width when it measures the head.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    m_head->setObjectName(QStringLiteral("itemOptionHead"));
    m_head->setWordWrap(true);
    m_head->setContentsMargins(16, 12, 16, 12);
    m_head->setStyleSheet(QStringLiteral("color: #FFFFFF; background: #0094A7;"));
    QFont headFont = m_head->font();
    headFont.setPixelSize(pixels);
    headFont.setBold(true);
    m_head->setFont(headFont);
    column->addWidget(m_head);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *host = new QWidget(scroll);
    m_rowsLayout = new QVBoxLayout(host);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    scroll->setWidget(host);
    // As low as the rows it holds: its own minimum would push into the head.
    scroll->setMinimumHeight(1);
    column->addWidget(scroll, 1);

    const QVariantMap item = row();
    // The screen is asked once, at construction: in the note editor the note is already open, so
    // most kinds go without "Open Note" there.
    m_options = optionsFor(item, optType, activeScreenName() == NOTE_SCREEN);
    for (const QString &label : std::as_const(m_options)) {
        auto *option = new ItemOptionRenderer(label, host);
        option->setPixelSize(pixels);
        m_rowsLayout->addWidget(option);
        m_rows.append(option);
    }
    // The stretch takes up spare height, so a short list stays packed at the top instead of
    // spreading out.
    m_rowsLayout->addStretch(1);
    // The cut comes before the break marks go in, so they don't count towards the 55 characters
    // and headText() stays free of them.
    m_headText = cutHead(headFor(item));
    // File names are long words: let them break after their separators.
    QString shown = m_headText;
    static const QRegularExpression separators(QStringLiteral("([_\\-./])"));
    // Puts a zero-width space after each separator: "my_trip.png" may then wrap after "my_" and
    // after "trip." while looking the same.
    shown.replace(separators, QStringLiteral("\\1") + QChar(0x200B));
    m_head->setText(shown);
}

// Covers a pop-up destroyed without having been closed; onClosed() takes the listeners off in the
// usual case.
ItemOptionPopup::~ItemOptionPopup()
{
    TovraEvent::getInstance().removeEventListeners(this);
}

void ItemOptionPopup::registerWithUi()
{
    UiRegistry::registerPopup(QString(NAME),
        [](const QVariant &data) -> Popup * { return new ItemOptionPopup(data.toMap()); });
}

// Whole units, rounded down: 1023 gives " (1023 bytes)", 1536 gives " (1 KB)", 1048576 is not
// above the limit and gives " (1024 KB)", and 2621440 gives " (2 MB)".
QString ItemOptionPopup::sizeText(qint64 bytes)
{
    const qint64 kb = bytes / 1024;
    // s / 1024 above 1024, fractions included: 1024 KB and one byte is 1 MB.
    if (bytes > qint64(1024) * 1024)
        return QStringLiteral(" (%1 MB)").arg(bytes / (qint64(1024) * 1024));
    if (kb == 0)
        return QStringLiteral(" (%1 bytes)").arg(bytes);
    return QStringLiteral(" (%1 KB)").arg(kb);
}

// Clues and quick texts are named by kind and creation time. Other items take the first name that
// isn't empty: the title, then the original file name, then the stored one. A web link shows no
// size, since it has no file behind it.
QString ItemOptionPopup::headFor(const QVariantMap &row)
{
    const QString kind = field(row, "AttachmentType");
    const QString added = QStringLiteral("\nadded on - ")
        + DateUtils::GetTimenDate(row.value(QStringLiteral("CreatedDateTime")).toDateTime());
    if (kind == RECOMMENDATION)
        return field(row, "RecommendationType") + QStringLiteral(" Clue ") + added;
    if (kind == QUICK_NOTE)
        return QStringLiteral("QuickText ") + added;
    QString name = field(row, "AttachmentTitle");
    if (name.isEmpty())
        name = field(row, "OriginalFileName");
    if (name.isEmpty())
        name = field(row, "FileName");
    if (kind != WEBLINK)
        name += sizeText(row.value(QStringLiteral("ItemSize")).toLongLong());
    return name;
}

// Exactly 55 characters stay whole; 56 become 55 plus the dots. The size text is part of what is
// cut: a 50-character name with " (12 KB)" makes 58, so the end of the size goes.
QString ItemOptionPopup::cutHead(const QString &head)
{
    return head.size() > HEAD_LIMIT ? head.left(HEAD_LIMIT) + QStringLiteral("...") : head;
}

// The labels are also the keys the select handlers compare, so a wording changed here must change
// there too. A voice recording with a title, outside the editor, gives "Open Note", "Play", "Edit
// Comment", "Delete".
QStringList ItemOptionPopup::optionsFor(
    const QVariantMap &row, const QString &optType, bool inEditor)
{
    const QString kind = field(row, "AttachmentType");
    QStringList options;
    if (kind == RECOMMENDATION) {
        if (!isClueType(field(row, "RecommendationType")))
            return {};
        options = { QStringLiteral("View"), QStringLiteral("Delete") };
    } else if (kind == QUICK_NOTE) {
        // Both quick-text lists return at once. "Open Note" is already in the second one whatever
        // the screen, and falling through would add it again outside the editor; a DELETE_ONLY
        // list must stay without it.
        if (optType == DELETE_ONLY)
            return { QStringLiteral("Delete") };
        return { QStringLiteral("Open Note"), QStringLiteral("Delete") };
    } else if (kind == WEBLINK) {
        options = { QStringLiteral("View"), QStringLiteral("Edit"), QStringLiteral("Delete") };
    } else {
        // For files the title column holds the user's comment, so an empty title means there is
        // none to edit yet.
        const bool commented = !field(row, "AttachmentTitle").isEmpty();
        options = { kind == VOICE ? QStringLiteral("Play") : QStringLiteral("View"),
            commented ? QStringLiteral("Edit Comment") : QStringLiteral("Add Comment"),
            QStringLiteral("Delete") };
    }
    if (!inEditor)
        options.prepend(QStringLiteral("Open Note"));
    return options;
}

// Each clue type keeps its address in its own column. Images and related searches fall back to
// SourceUrl when theirs is empty; an unknown type leaves the address empty.
QString ItemOptionPopup::clueAddress(const QVariantMap &clue)
{
    const QString type = field(clue, "RecommendationType");
    QString address;
    if (type == QLatin1String("Videos")) {
        address = field(clue, "MediaUrl");
    } else if (type == QLatin1String("Images")) {
        address = field(clue, "MediaUrl");
        if (address.isEmpty())
            address = field(clue, "SourceUrl");
    } else if (type == QLatin1String("RelatedSearch")) {
        address = field(clue, "BingUrl");
        if (address.isEmpty())
            address = field(clue, "SourceUrl");
    } else if (type == QLatin1String("Web") || type == QLatin1String("News")) {
        address = field(clue, "Url");
    }
    // The one rule for addresses from rows: nothing opens unless it is an
    // http(s) address with a host.
    return WebAddress::browserUrl(address).toString(QUrl::FullyEncoded);
}

QString ItemOptionPopup::headText() const
{
    return m_headText;
}

// An invalid dataObj gives an empty map, so each column then reads as empty or zero.
QVariantMap ItemOptionPopup::row() const
{
    return dataObj.isValid() ? ItemRow::of(dataObj).columns() : QVariantMap();
}

void ItemOptionPopup::updateLayout(const QSize &stageSize)
{
    // A stage wider than it is high gives 60% of its width, any other 80%: 1000 by 600 makes 600,
    // and 600 by 1000 makes 480.
    const int width = stageSize.width() * (stageSize.width() > stageSize.height() ? 60 : 80) / 100;
    setFixedWidth(width);
    // Every row shown when the stage has room; the list scrolls otherwise.
    // The head keeps every line it wraps to; the list below gives way.
    const int headHeight = m_head->heightForWidth(width - 2);
    // Without this minimum the layout could squeeze a wrapped head when the height below is
    // capped.
    m_head->setMinimumHeight(headHeight);
    int height = 6 + headHeight;
    for (ItemOptionRenderer *row : std::as_const(m_rows))
        height += row->sizeHint().height();
    // On a stage 800 high the pop-up stops at 720, and the scroll area takes the loss.
    setFixedHeight(qMin(height, stageSize.height() * 9 / 10));
}

// m_done goes up first, so a choice that arrives after closing has no effect in select().
void ItemOptionPopup::onClosed()
{
    m_done = true;
    TovraEvent::getInstance().removeEventListeners(this);
    AppModel::getInstance().removePopup(this);
    if (Stage *s = stage())
        s->clearKeyboardFocus();
}

// Other payloads on the same event give null here and are ignored. The chosen label travels in
// Status.
void ItemOptionPopup::onSelected(const TovraAbstractEvent &event)
{
    if (const auto *picked = event.dataAs<SelectedDateDataClass>())
        select(picked->Status);
}

// Whatever is neither a clue nor a quick text goes to selectItem(): pictures, videos, recordings,
// files and web links.
void ItemOptionPopup::select(const QString &label)
{
    if (m_done)
        return;
    const QString kind = field(row(), "AttachmentType");
    if (kind == RECOMMENDATION)
        selectClue(label);
    else if (kind == QUICK_NOTE)
        selectQuickText(label);
    else
        selectItem(label);
}

void ItemOptionPopup::leaveStack()
{
    AppModel &model = AppModel::getInstance();
    if (model.topPopup() == this)
        model.removePopup(this);
}

// The note's ID is read before closing, and the note is opened only once the pop-up has been told
// to close.
void ItemOptionPopup::openNote()
{
    const QString noteID = field(row(), "UNoteID");
    close();
    NotesDAO().getNoteInfo(noteID);
}

void ItemOptionPopup::openFollowUp(const QString &name, const QVariantMap &fields)
{
    // The opener owns the follow-up: this pop-up is going.
    QWidget *opener = owner();
    // When the registry gives no pop-up for the name, nothing opens.
    if (Popup *popup = UiRegistry::createPopup(name, fields))
        popup->open(opener, true);
}

void ItemOptionPopup::selectClue(const QString &label)
{
    const QVariantMap item = row();
    if (label == QLatin1String("View")) {
        // In the note editor the clue to view is the one held in the application model; elsewhere
        // it is this pop-up's own row. "Delete" below uses the row on both.
        const QVariantMap clue = activeScreenName() == NOTE_SCREEN
            ? AppModel::getInstance().oRecommendationData
            : item;
        const QString address = clueAddress(clue);
        // An address that clueAddress() turns down opens nothing, but the pop-up still closes.
        if (!address.isEmpty())
            SystemBrowser::openUrl(QUrl(address));
        leaveStack();
        close();
    } else if (label == QLatin1String("Delete")) {
        // Leaving the stack comes before the broadcast, because a listener may answer with a
        // confirmation dialog that has to become the top.
        leaveStack();
        OptionDataClass data;
        data.Action = DELETE_RECOMMENDATION;
        data.Mode = RECOMMENDATION;
        data.selContextID = field(item, "URecommendationID");
        data.isSynced = item.value(QStringLiteral("isSynced")).toInt();
        broadcast(data);
        close();
    } else if (label == QLatin1String("Open Note")) {
        openNote();
    } else {
        OptionDataClass data;
        data.Action = ATTACH_RECOMMENDATION;
        broadcast(data);
        close();
    }
}

// A label that matches neither branch does nothing and leaves the pop-up open.
void ItemOptionPopup::selectQuickText(const QString &label)
{
    const QVariantMap item = row();
    if (label == QLatin1String("Delete")) {
        leaveStack();
        // The text names the item in the message. It is trimmed before it is measured, so outer
        // blanks don't use up the limit: 150 characters stay whole, 151 become 150 plus the dots.
        QString text = field(item, "AttachmentTitle").trimmed();
        if (text.size() > QUICK_TEXT_LIMIT)
            text = text.left(QUICK_TEXT_LIMIT) + QStringLiteral("...");
        OptionDataClass data;
        data.Action = DELETE_ATTACHMENT_ITEM;
        data.Mode = QUICK_NOTE;
        data.selContextID = field(item, "UNoteAttachmentID");
        data.isSynced = item.value(QStringLiteral("isSynced")).toInt();
        data.EvtRemName = text;
        broadcast(data);
        close();
    } else if (label == QLatin1String("Open Note")) {
        openNote();
    }
}

void ItemOptionPopup::selectItem(const QString &label)
{
    const QVariantMap item = row();
    const QString kind = field(item, "AttachmentType");
    if (label == QLatin1String("View") || label == QLatin1String("Play")) {
        // The pop-up must be off the stack before showItem(), which may open the download pop-up.
        leaveStack();
        close();
        showItem();
    } else if (label == QLatin1String("Add Comment") || label == QLatin1String("Edit Comment")) {
        leaveStack();
        close();
        // One branch serves adding and editing: the current comment goes along and is simply empty
        // when there is none.
        openFollowUp(QString(ATTACH_COMMENT_POPUP),
            { { QStringLiteral("comment"), field(item, "AttachmentTitle") },
                { QStringLiteral("itemID"), field(item, "UNoteAttachmentID") },
                { QStringLiteral("itemType"), kind } });
    } else if (label == QLatin1String("Delete")) {
        leaveStack();
        // Chosen as in headFor(), but without the stored file name as a last resort.
        QString name = field(item, "AttachmentTitle");
        if (name.isEmpty())
            name = field(item, "OriginalFileName");
        OptionDataClass data;
        data.Action = DELETE_ATTACHMENT_ITEM;
        data.Mode = kind;
        data.selContextID = field(item, "UNoteAttachmentID");
        data.isSynced = item.value(QStringLiteral("isSynced")).toInt();
        data.totalScrollSize = item.value(QStringLiteral("ItemSize")).toDouble();
        data.EvtRemName = name;
        // A web link's name is no file: only a "^" keeps it back.
        const QString linkName = MediaFolder::mediaNameOf(field(item, "FileName"));
        // The name may end up empty and the delete still goes out, as selContextID says which item
        // is meant.
        data.FileName = kind != WEBLINK           ? passableName(item)
            : linkName.contains(QLatin1Char('^')) ? QString()
                                                  : linkName;
        broadcast(data);
        close();
    } else if (label == QLatin1String("Edit") && kind == WEBLINK) {
        leaveStack();
        close();
        // In a web link's row FileName holds the link's name and OriginalFileName its address; the
        // follow-up gets them under clearer keys.
        openFollowUp(QString(ADD_WEB_LINK_POPUP),
            { { QStringLiteral("itemID"), field(item, "UNoteAttachmentID") },
                { QStringLiteral("linkName"), field(item, "FileName") },
                { QStringLiteral("linkURL"), field(item, "OriginalFileName") },
                { QStringLiteral("editMode"), true } });
    } else if (label == QLatin1String("Open Note")) {
        openNote();
    }
}

// Called after close(), so it reads the row again rather than taking it from the caller.
void ItemOptionPopup::showItem()
{
    const QVariantMap item = row();
    const QString kind = field(item, "AttachmentType");
    OptionDataClass data;
    data.Action = SHOW_ATTACHMENT_ITEM;
    data.Type = typeOf(item);
    // A link is answered before the file checks, since there is nothing to look for on disk or to
    // download. Its address travels in the message's FileName.
    if (kind == WEBLINK) {
        data.Mode = WEBLINK;
        data.FileName = field(item, "OriginalFileName");
        broadcast(data);
        return;
    }
    const QString name = passableName(item);
    if (name.isEmpty())
        return;
    data.Mode = kind;
    data.FileName = name;
    const qint64 serverFileID = item.value(QStringLiteral("ServerFileID")).toLongLong();
    // Downloads only when the server has the file and no local copy is found. With ServerFileID 42
    // and no copy the download pop-up opens; with 0 or no ID the message goes out without looking
    // for a copy.
    if (serverFileID > 0 && MediaFolder::find(name).isEmpty()) {
        // The pop-up receives the same action, mode, name and type that the message would have
        // carried, along with the file's ID and size.
        openFollowUp(QString(DOWNLOAD_POPUP),
            { { QStringLiteral("ServerFileID"), serverFileID },
                { QStringLiteral("ServerFileSize"),
                    item.value(QStringLiteral("ItemSize")).toLongLong() },
                { QStringLiteral("Action"), QString(SHOW_ATTACHMENT_ITEM) },
                { QStringLiteral("Mode"), kind }, { QStringLiteral("FileName"), name },
                { QStringLiteral("Type"), data.Type } });
        return;
    }
    broadcast(data);
}
