#include "com/components/popups/edit/TodoPopup.h"

#include "com/components/controls/NativeTextField.h"
#include "com/components/controls/edit/TodoList.h"
#include "com/components/popups/DialogLook.h"
#include "com/components/popups/KeyboardLift.h"
#include "com/components/renderers/noteItems/ItemTitleRenderer.h"
#include "com/events/AppModelEvent.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/DataAccess.h"
#include "com/model/DataModel/NotesDAO.h"
#include "com/model/ReadableSize.h"
#include "com/model/ResolutionManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int MARGIN = 8;

// The heading's text at each density class, and the least height of the
// "Open note" link; the "LOW" row keeps the link as high as the smallest
// target a finger hits, its text drawn in the middle.
struct Sizes
{
    int headFont;
    int linkHeight;
};

Sizes sizesFor(const QString &density)
{
    if (density == ResolutionManager::VERY_VERY_HIGH)
        return { 36, 0 };
    if (density == ResolutionManager::VERY_HIGH)
        return { 28, 0 };
    if (density == ResolutionManager::HIGH)
        return { 19, 0 };
    return { 15, ReadableSize::LOW_TARGET_PX };
}

} // namespace

TodoPopup::TodoPopup(QWidget *parent)
    : Popup(NAME, parent)
    , m_head(new QWidget(this))
    , m_heading(new QLabel(HEADING, m_head))
    , m_link(new QPushButton(LINK_TEXT, m_head))
{
    setClosesOnOutsideTap(true);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral(
        "TodoPopup { background: #FFFFFF; border: 1px solid #AFAAAA; }"
        "QLabel#heading { color: #33475B; }"
        "QPushButton#noteLink { border: none; background: transparent; color: #1C6FB8;"
        " text-decoration: underline; }"));
    m_heading->setObjectName(QStringLiteral("heading"));
    m_link->setObjectName(QStringLiteral("noteLink"));
    m_link->setFocusPolicy(Qt::NoFocus);
    m_link->setCursor(Qt::PointingHandCursor);
    const Sizes sizes = sizesFor(AppModel::getInstance().deviceRes);
    DialogLook::setPixelFont(m_heading, sizes.headFont);
    DialogLook::setPixelFont(m_link, sizes.headFont * 4 / 5);
    m_link->setMinimumSize(sizes.linkHeight, sizes.linkHeight);

    auto *head = new QHBoxLayout(m_head);
    head->setContentsMargins(MARGIN * 2, MARGIN, MARGIN * 2, 0);
    head->addWidget(m_heading, 1);
    head->addWidget(m_link);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_head);

    connect(m_link, &QPushButton::clicked, this, &TodoPopup::openNote);
}

TodoPopup::~TodoPopup()
{
    stopListening();
}

void TodoPopup::registerWithUi()
{
    UiRegistry::registerPopup(NAME, [](const QVariant &data) -> Popup * {
        auto *popup = new TodoPopup;
        // Without data the row is left as constructed, and for a null row onClosed() neither
        // stores nor announces items.
        if (data.isValid())
            popup->dataObj = ItemRow::of(data);
        return popup;
    });
}

// Takes 95 % of the stage, raised to MIN_WIDTH if that is more, but the outer qMin never lets it
// exceed the stage itself.
int TodoPopup::widthFor(const QSize &stageSize)
{
    return qMin(stageSize.width(), qMax(stageSize.width() * 95 / 100, MIN_WIDTH));
}

void TodoPopup::updateLayout(const QSize &stageSize)
{
    const int width = widthFor(stageSize);
    setFixedWidth(width);
    // A layout can only answer for a given width if something in it depends on the width;
    // otherwise its plain size hint is used.
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                     : layout()->sizeHint().height();
    setFixedHeight(qMin(height, stageSize.height()));
}

void TodoPopup::onOpened()
{
    AppModel &model = AppModel::getInstance();
    // Before the control exists: its item rows take their delete mark from it.
    model.isTodoPopupOpen = true;
    model.addEventListener(AppModelEvent::CLOSE_POPUP, this, &TodoPopup::onClosePopup);
    m_listening = true;

    m_todoList = new TodoList(dataObj, this);
    static_cast<QVBoxLayout *>(layout())->addWidget(m_todoList);
    m_todoList->show();

    // The note is open already on the note screen.
    const Stage *s = stage();
    const bool onNoteScreen
        = s && s->screens() && s->screens()->activeScreenName() == DataAccess::NOTE_EDITOR_SCREEN;
    m_link->setVisible(!onNoteScreen);
    // A grown link keeps clear room of its own above and below its text: the
    // head and the control then need no margin of their own there, and the
    // turned pop-up on the smallest screens keeps its room for the items.
    if (!onNoteScreen && m_link->minimumHeight() > 0) {
        QMargins margins = m_head->layout()->contentsMargins();
        margins.setTop(0);
        m_head->layout()->setContentsMargins(margins);
        m_todoList->dropTopMargin();
    }

    m_lift = new KeyboardLift(this, m_todoList->titleLine()->field());
    m_lift->start();
}

// The order matters: the edited items go into the row first and the notice is sent last, so that
// its receivers find the new items in the row. The check of m_todoList covers a close without a
// list having been built.
void TodoPopup::onClosed()
{
    AppModel::getInstance().isTodoPopupOpen = false;
    if (m_todoList && !dataObj.isNull())
        dataObj.setValue(QStringLiteral("TodoItems"), m_todoList->arrTodoItems);
    stopListening();
    if (m_lift)
        m_lift->stop();
    if (Stage *s = stage())
        s->clearKeyboardFocus();
    if (!dataObj.isNull())
        Q_EMIT TodoItemsNotice::instance().itemsReplaced(dataObj);
}

// May be called repeatedly, as onClosePopup(), onClosed() and the destructor all do; the flag lets
// only the first call after opening remove the listener.
void TodoPopup::stopListening()
{
    if (m_listening)
        AppModel::getInstance().removeEventListener(
            AppModelEvent::CLOSE_POPUP, this, &TodoPopup::onClosePopup);
    m_listening = false;
}

void TodoPopup::onClosePopup(const AppModelEvent &)
{
    // Done before close(), so that a further CLOSE_POPUP during the closing does not come back
    // here.
    stopListening();
    close();
}

void TodoPopup::openNote()
{
    // The id is copied before closing. With an empty one the pop-up just closes and no note is
    // asked for.
    const QString noteId = dataObj.value(QStringLiteral("UNoteID")).toString();
    close();
    if (!noteId.isEmpty())
        NotesDAO().getNoteInfo(noteId);
}
