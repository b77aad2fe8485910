/*
 * Runs a batch of tag deletions as a chain of events. The chosen names arrive as one string,
 * joined by semicolons, through setTagsName; startDeletion splits it and sends the first name, and
 * oneTagDeleted sends the next on each answer from AppModel. After the last answer it broadcasts a
 * refresh on TovraEvent and closes. tagArr must be filled before opening, since onOpened hands it
 * to the chip list, and the delete call itself sits behind a replaceable function.
 */
#include "com/components/popups/context/TagsDeletePopup.h"

#include "com/components/controls/WorkingLabel.h"
#include "com/components/popups/DialogLook.h"
#include "com/events/AppModelEvent.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/TagDAO.h"
#include "com/model/ReadableSize.h"
#include "com/model/ResolutionManager.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

TagsDeletePopup::TagsDeletePopup(QWidget *parent)
    : Popup(NAME, parent)
    , m_labHead(new QLabel(tr("Select tags to delete"), this))
    , m_scroll(new QScrollArea(this))
    , m_rList(new TagChipList)
    , m_btnBar(new QWidget(this))
    , m_btnDelete(new QPushButton(tr("Delete"), m_btnBar))
    , m_btnCancel(new QPushButton(tr("Cancel"), m_btnBar))
    , m_hgLoading(new WorkingLabel(this))
{
    setClosesOnOutsideTap(true);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral(
        "TagsDeletePopup { background: #FFFFFF; }"
        "QLabel#labHead { background: #33475B; color: #FFFFFF; padding: 12px; }"
        "QWidget#btnBar { border-top: 1px solid #C8CED4; }"
        "QPushButton { border: none; background: #FFFFFF; color: #1C6FB8; padding: 12px; }"
        "QPushButton:pressed { background: #D5E5F4; }"));
    m_labHead->setObjectName(QStringLiteral("labHead"));
    m_labHead->setAlignment(Qt::AlignCenter);
    m_rList->setObjectName(QStringLiteral("rList"));
    m_rList->setColumns(3);
    // The scroll area takes ownership of the list, which was made without a parent.
    m_scroll->setWidget(m_rList);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_btnBar->setObjectName(QStringLiteral("btnBar"));
    m_btnBar->setAttribute(Qt::WA_StyledBackground);
    // Without a focus policy, a tap on either button leaves the keyboard focus where it was.
    for (QPushButton *b : { m_btnDelete, m_btnCancel })
        b->setFocusPolicy(Qt::NoFocus);
    auto *bar = new QHBoxLayout(m_btnBar);
    // The one pixel at the top stays free for the bar's border line, which the buttons would
    // otherwise cover with their white background.
    bar->setContentsMargins(0, 1, 0, 0);
    bar->setSpacing(0);
    bar->addWidget(m_btnDelete, 1);
    bar->addWidget(m_btnCancel, 1);
    m_hgLoading->loadingLbl()->setText(tr("Deleting tags ..."));
    // While hidden, the label takes no room in the column.
    m_hgLoading->hide();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_labHead);
    column->addWidget(m_scroll, 1);
    column->addWidget(m_hgLoading, 0, Qt::AlignHCenter);
    column->addWidget(m_btnBar);

    const AppModel &model = AppModel::getInstance();
    if (model.deviceRes == QLatin1StringView("VERY_VERY_HIGH")) {
        // The buttons are named too: a font set on their bar does not reach
        // buttons the pop-up's style sheet styles.
        for (QWidget *w : { static_cast<QWidget *>(m_labHead), m_btnBar,
                 static_cast<QWidget *>(m_btnDelete), static_cast<QWidget *>(m_btnCancel) }) {
            QFont font = w->font();
            font.setPixelSize(30);
            w->setFont(font);
        }
        m_labHead->setMinimumHeight(90);
        m_btnBar->setMinimumHeight(90);
    } else {
        // Below the densest class the head and buttons read as in the app's
        // other dialogs; the style sheet keeps the pop-up's font from them.
        const DialogLook::Sizes sizes = DialogLook::sizesFor(model.deviceRes, model.stageWidth);
        DialogLook::setPixelFont(m_labHead, sizes.headFont, true);
        for (QPushButton *b : { m_btnDelete, m_btnCancel }) {
            DialogLook::setPixelFont(b, sizes.buttonFont);
            if (model.deviceRes == ResolutionManager::LOW)
                b->setMinimumHeight(ReadableSize::LOW_TARGET_PX);
        }
    }

    connect(m_btnDelete, &QPushButton::clicked, this, &TagsDeletePopup::startDeletion);
    connect(m_btnCancel, &QPushButton::clicked, this, &Popup::close);
}

TagsDeletePopup::~TagsDeletePopup()
{
    // Covers a pop-up that is destroyed without having been closed.
    AppModel::getInstance().removeEventListeners(this);
}

void TagsDeletePopup::registerWithUi()
{
    UiRegistry::registerPopup(NAME, [](const QVariant &data) {
        auto *popup = new TagsDeletePopup;
        // Data that cannot be read as a list gives an empty tagArr, so the pop-up opens without
        // chips.
        popup->tagArr = data.toList();
        return popup;
    });
}

std::function<void(const QString &)> &TagsDeletePopup::deleteTagFunction()
{
    // The one function object is shared by all pop-ups and returned by reference, so assigning to
    // the result changes the delete call for each later use.
    static std::function<void(const QString &)> f
        = [](const QString &name) { TagDAO().deleteTag(name); };
    return f;
}

// On the stack by now (the chips read its name); the list shows tagArr.
void TagsDeletePopup::onOpened()
{
    AppModel &model = AppModel::getInstance();
    if (!model.hasEventListener(QString(AppModelEvent::ONE_TAG_DELETED))) {
        m_listening = true;
        model.addEventListener(
            QString(AppModelEvent::ONE_TAG_DELETED), this, &TagsDeletePopup::oneTagDeleted);
    }
    // The rows are set here and not in the constructor because tagArr is filled only after
    // construction.
    m_rList->setRows(tagArr);
}

void TagsDeletePopup::onClosed()
{
    // With the listener gone, the answer to a delete in progress no longer reaches oneTagDeleted,
    // and so no further name is sent.
    AppModel::getInstance().removeEventListeners(this);
    m_listening = false;
    // Only a focus inside this pop-up is dropped; one held elsewhere stays.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
}

void TagsDeletePopup::startDeletion()
{
    // "a;b;c" gives three names. An empty string still splits into one empty entry, which is why
    // the test for no choice reads tagsName and not the list.
    m_selTagArr = tagsName.split(QLatin1Char(';'));
    m_selTagCount = int(m_selTagArr.size());
    if (tagsName.isEmpty()) {
        // The notice is given twice on purpose: one toast is easily missed.
        ToastNotification::ShowToastMessage(NOTHING_SELECTED);
        ToastNotification::ShowToastMessage(NOTHING_SELECTED);
        return;
    }
    // Reset before the first name goes out, so that an answer raised within that very call is
    // counted from zero.
    m_tagDeletedCount = 0;
    m_hgLoading->show();
    deleteTagFunction()(m_selTagArr.first());
}

void TagsDeletePopup::oneTagDeleted(const AppModelEvent &)
{
    // Heard only during a run of this pop-up.
    if (m_selTagCount == 0)
        return;
    // The count of finished names is also the index of the next one. With three names, the first
    // answer makes it 1 and sends at(1), the second makes it 2 and sends at(2), and the third
    // makes it 3, which ends the run.
    ++m_tagDeletedCount;
    if (m_tagDeletedCount < m_selTagCount) {
        deleteTagFunction()(m_selTagArr.at(m_tagDeletedCount));
        return;
    }
    // Zero means that no run is on, so the guard above ignores further events.
    m_selTagCount = 0;
    m_hgLoading->hide();
    ToastNotification::ShowToastMessage(DELETED);
    OptionDataClass data;
    data.Action = REFRESH_ACTION;
    data.Mode = REFRESH_MODE;
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
    close();
}

void TagsDeletePopup::updateLayout(const QSize &stageSize)
{
    const bool landscape = stageSize.width() > stageSize.height();
    // A stage of 1000 x 600 gives a width of 600, one of 600 x 1000 gives 540.
    const int width = qMax(1, int(stageSize.width() * (landscape ? 0.6 : 0.9)));
    m_rList->setColumns(landscape ? 4 : 3);
    // The columns are set first, since the list's height, read below, depends on how many chips
    // share a row.
    m_rList->adjustSize();
    const int rest = m_labHead->sizeHint().height() + m_btnBar->sizeHint().height() + 60;
    // The list gets its full height as long as the head, the bar and 60 spare pixels still fit
    // into 95 % of the stage. With a stage height of 1000 and a rest of 200 the limit is 750: a
    // list of 300 gets 304, one of 900 gets 750 and scrolls.
    m_scroll->setMinimumHeight(qBound(
        1, m_rList->sizeHint().height() + 4, qMax(1, int(stageSize.height() * 0.95) - rest)));
    // Makes the layout take in the new minimum height before sizeHint() is read.
    layout()->activate();
    const int height = qMin(int(stageSize.height() * 0.95), sizeHint().height() + 40);
    resize(width, qMax(1, height));
}
