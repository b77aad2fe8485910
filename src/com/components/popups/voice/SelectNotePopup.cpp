/*
 * Shows a sentence above a scrolling list of notes and files the item named in AppModel's
 * voiceItemID into the note whose row is tapped. Opening adds a listener and then asks NotebookDAO
 * for all notes; the answer arrives as a DATE_SELECTED event, and showRows rebuilds m_notes and
 * m_rows together so that one index fits both. tapRow turns that index into a store call and
 * closes the pop-up at once, leaving the confirmation toast to a callback. Sizes depend on the
 * density class and are applied from updateLayout.
 */
#include "com/components/popups/voice/SelectNotePopup.h"

#include "com/components/popups/DialogLook.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/components/renderers/voice/SelectNoteOptionsRenderer.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/EventReminderDAO.h"
#include "com/model/DataModel/NotebookDAO.h"
#include "com/model/DataModel/NotesDAO.h"
#include "com/model/DataModel/TodoListDAO.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/HeaderIconModel.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "ui/UiRegistry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// sizesFor fills these by position, so reordering the fields would silently swap values.
struct Sizes
{
    int textFont; // the response
    int textHeight;
    int headerHeight;
    int headerFont;
};

Sizes sizesFor(const QString &deviceRes)
{
    if (deviceRes == ResolutionManager::LOW)
        return { 24, 100, 60, 22 };
    if (deviceRes == ResolutionManager::MEDIUM)
        return { 26, 120, 66, 24 };
    if (deviceRes == ResolutionManager::VERY_VERY_HIGH)
        return { 37, 190, 110, 40 };
    // HIGH, VERY_HIGH and any unknown density get this set.
    return { 29, 140, 84, 30 };
}

using DialogLook::setPixelFont;

// The heading's left padding, as its style sheet gives it.
constexpr int kHeadingPadding = 18;
constexpr int kSmallestHeadingFont = 12;

} // namespace

SelectNotePopup::SelectNotePopup(QWidget *parent)
    : Popup(NAME, parent)
    , m_band(new QWidget(this))
    , m_header(new QLabel(QString(HEADING), m_band))
    , m_close(new QPushButton(m_band))
    , m_response(new QTextEdit(this))
    , m_list(new QScrollArea(this))
    , m_rowsHost(new QWidget)
    , m_rowsLayout(new QVBoxLayout(m_rowsHost))
{
    PopupStackBinding::keepOffStack(this);
    setClosesOnOutsideTap(false);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(
        QStringLiteral("SelectNotePopup { background: #FFFFFF; }"
                       "QWidget#headerBand { background: #07C4D0; }"
                       "QLabel#heading { color: #FFFFFF; padding-left: %1px; }"
                       "QPushButton#close { border: none; background: transparent; }"
                       "QPushButton#close:pressed { background: #05A3AD; }"
                       "QTextEdit#response { border: none; border-bottom: 1px solid #C8CED4;"
                       " background: #FFFFFF; color: #222222; padding: 6px 12px; }"
                       "QWidget#rowsHost { background: #FFFFFF; }")
            .arg(kHeadingPadding));
    m_band->setObjectName(QStringLiteral("headerBand"));
    m_band->setAttribute(Qt::WA_StyledBackground);
    m_header->setObjectName(QStringLiteral("heading"));
    m_header->setTextFormat(Qt::PlainText);
    // A label's minimum width is normally that of its text; 1 lets the band squeeze it on a narrow
    // stage.
    m_header->setMinimumWidth(1);
    m_close->setObjectName(CLOSE);
    m_close->setFocusPolicy(Qt::NoFocus);
    m_close->setAccessibleName(QStringLiteral("Close"));

    m_response->setObjectName(QStringLiteral("response"));
    m_response->setReadOnly(true);
    m_response->setEnabled(false);
    m_response->setAcceptRichText(false);
    m_response->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_response->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Disabled, it would be drawn greyed out; the sentence is the point.
    QPalette palette = m_response->palette();
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x22, 0x22, 0x22));
    m_response->setPalette(palette);

    m_list->setWidgetResizable(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rowsHost->setObjectName(QStringLiteral("rowsHost"));
    m_rowsHost->setAttribute(Qt::WA_StyledBackground);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    m_rowsLayout->addStretch(1);
    // m_rowsHost was made without a parent; the scroll area takes ownership of it here.
    m_list->setWidget(m_rowsHost);

    auto *band = new QHBoxLayout(m_band);
    band->setContentsMargins(0, 0, 0, 0);
    band->setSpacing(0);
    band->addWidget(m_header, 1);
    band->addWidget(m_close);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_band);
    column->addWidget(m_response);
    column->addWidget(m_list, 1);

    connect(m_close, &QPushButton::clicked, this, [this] { close(); });
}

void SelectNotePopup::registerWithUi()
{
    // The opener also hands over a kind, a title and a modal flag: the
    // heading is always the same and the pop-up always modal.
    UiRegistry::registerPopup(NAME, [](const QVariant &data) -> Popup * {
        // Data without a "response" gives an empty string: the pop-up can still open, but nothing
        // is read aloud.
        auto *popup = new SelectNotePopup;
        popup->Response = data.toMap().value(QStringLiteral("response")).toString();
        return popup;
    });
}

void SelectNotePopup::onOpened()
{
    // Nothing said, nothing to read.
    if (!Response.isEmpty())
        ToastNotification::ReadMessage(Response);
    // The stage's resizes reach updateLayout for as long as the pop-up is
    // open.
    TovraEvent::getInstance().addEventListener(
        TovraEvent::DATE_SELECTED, this, &SelectNotePopup::onNotesAnswer);
    m_response->setPlainText(Response);
    m_close->setIcon(QPixmap::fromImage(HeaderIconModel::getInstance().getIcon("Cancel")));
    // Puts the new-note row up at once, so it can be tapped before the notes arrive or if they
    // never do.
    showRows({});
    // Asked for last: the answer comes through the listener added above, so one sent before that
    // would be missed.
    NotebookDAO().getAllNotes();
}

void SelectNotePopup::onClosed()
{
    TovraEvent::getInstance().removeEventListeners(this);
    AppModel::getInstance().isVoiceCommand = false;
}

void SelectNotePopup::onNotesAnswer(const TovraAbstractEvent &event)
{
    const auto *data = event.dataAs<OptionDataClass>();
    // DATE_SELECTED carries other messages too, such as the day DateRenderer broadcasts; anything
    // but an all-notes answer leaves the rows as they are.
    if (!data || data->Mode != NotebookDAO::GET_ALL_NOTES)
        return;
    QList<QVariantMap> rows;
    for (const QVariant &row : data->resultArr)
        rows.append(row.toMap());
    showRows(rows);
}

void SelectNotePopup::showRows(const QList<QVariantMap> &rows)
{
    // Deleting a widget also removes it from its layout and drops its connections, so only the
    // stretch is left in m_rowsLayout.
    qDeleteAll(m_rows);
    m_rows.clear();
    m_notes.clear();
    // tapRow relies on this entry being at index 0; an answer with three notes gives four rows,
    // the notes at 1 to 3.
    m_notes.append(QVariantMap { { QStringLiteral("NoteTitle"), QString(NEW_NOTE_TITLE) },
        { QStringLiteral("Status"), false } });
    m_notes.append(rows);
    for (const QVariantMap &row : std::as_const(m_notes)) {
        auto *widget = new SelectNoteOptionsRenderer(m_rowsHost);
        widget->setData(row);
        // The index is looked up at the time of the tap. m_rows and m_notes are filled in the same
        // order, so the widget's place in one is its note's place in the other.
        connect(widget, &SelectNoteOptionsRenderer::tapped, this,
            [this, widget] { tapRow(int(m_rows.indexOf(widget))); });
        // count() - 1 is the place just before the stretch, which keeps the rows packed at the
        // top: with no rows the count is 1 and the first row goes in at 0, the next at 1.
        m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, widget);
        m_rows.append(widget);
    }
}

void SelectNotePopup::tapRow(int index)
{
    if (m_tapped || !isOpen() || index < 0 || index >= m_notes.size())
        return;
    // Never reset, so one pop-up object acts on one tap at most, and a quick second tap can't file
    // the item twice.
    m_tapped = true;
    AppModel &model = AppModel::getInstance();
    // Read before the store clears them; the toasts come after the pop-up
    // has gone, so they hold their own copies.
    const QString type = model.voiceItemType;
    const QString itemId = model.voiceItemID;
    // No item made (or it was filed already): nothing to move.
    if (itemId.isEmpty()) {
        close();
        return;
    }
    if (index == 0) {
        NotesDAO().createNote(QString(NotesDAO::VOICE),
            QStringLiteral("New ") + type + QStringLiteral(" note"),
            [type] { ToastNotification::ShowToastMessage(type + ATTACHED_TO_NEW_NOTE); });
        close();
        return;
    }
    const QVariantMap &row = m_notes.at(index);
    const QString noteId = row.value(QStringLiteral("UNoteID")).toString();
    const QString title = row.value(QStringLiteral("NoteTitle")).toString();
    const DataAccess::Then filed = [type, title] {
        ToastNotification::ShowToastMessage(type + ATTACHED_TO_NOTE + title + u'\'');
    };
    if (type == TodoListDAO::ITEM_TYPE)
        TodoListDAO().attachVoiceNote(itemId, noteId, filed);
    else
        EventReminderDAO().attachVoiceNote(itemId, noteId, filed);
    // itemId is a separate copy, so clearing the model's id leaves the request just made intact.
    // Until another id is set, a tap in a later pop-up finds nothing to move.
    model.voiceItemID.clear();
    close();
}

void SelectNotePopup::applyDensity(const QString &deviceRes)
{
    // updateLayout runs on every stage resize; fonts and fixed sizes need setting again only when
    // the density class changes.
    if (deviceRes == m_appliedDensity)
        return;
    m_appliedDensity = deviceRes;
    const Sizes s = sizesFor(deviceRes);
    setPixelFont(m_response, s.textFont);
    m_response->setFixedHeight(s.textHeight);
    m_band->setFixedHeight(s.headerHeight);
    setPixelFont(m_header, s.headerFont, true);
    m_close->setFixedSize(s.headerHeight, s.headerHeight);
    const int iconSide = s.headerHeight * 3 / 5;
    m_close->setIconSize(QSize(iconSide, iconSide));
}

void SelectNotePopup::updateLayout(const QSize &stageSize)
{
    const QString &deviceRes = AppModel::getInstance().deviceRes;
    applyDensity(deviceRes);
    // Multiplying before dividing keeps the precision: a width of 480 gives 40800 / 100 = 408,
    // whereas 480 / 100 first would end at 340.
    setFixedSize(stageSize.width() * 85 / 100, stageSize.height() * 85 / 100);
    // On a narrow stage the heading gets smaller rather than cut.
    const Sizes s = sizesFor(deviceRes);
    // The square close button takes headerHeight off the width. With a pop-up 408 wide and the
    // default sizes, 408 - 84 - 18 leaves 306 pixels for the text.
    const int room = width() - s.headerHeight - kHeadingPadding;
    // Starts from the full heading size each time, not the current one, so the heading can grow
    // back when the stage widens.
    const int px = DialogLook::fittingPixelSize(
        m_header, m_header->text(), room, s.headerFont, kSmallestHeadingFont);
    if (m_header->font().pixelSize() != px)
        setPixelFont(m_header, px, true);
}
