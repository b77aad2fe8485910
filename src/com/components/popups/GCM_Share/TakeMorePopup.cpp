#include "com/components/popups/GCM_Share/TakeMorePopup.h"

#include "com/events/AppModelEvent.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/ConfigDAO.h"
#include "com/model/ReadableSize.h"
#include "com/model/ResolutionManager.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using L = QLatin1StringView;

struct ButtonSet
{
    L first;
    L second;
};

// The constructor puts this pair on the buttons and onOpened() replaces it for OK and PROMPT only,
// so the group modes also ask yes or no.
constexpr ButtonSet kYesNo { L("Yes"), L("No") };
constexpr ButtonSet kOk { L("OK"), L("Cancel") };
constexpr ButtonSet kPrompt { L("Start Listening"), L("Cancel") };

// The tick box's whole row takes the tap, so a row made a finger high ticks
// from anywhere in it, not only on the box and its words.
class RowCheckBox : public QCheckBox
{
public:
    using QCheckBox::QCheckBox;

protected:
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
};

} // namespace

TakeMorePopup::TakeMorePopup(QWidget *parent)
    : Popup(NAME, parent)
    , m_labHead(new QLabel(QStringLiteral("Tovra"), this))
    , m_topSpacer(new QWidget(this))
    , m_scroll(new QScrollArea(this))
    , m_labMessage(new QLabel(QString(DEFAULT_MESSAGE)))
    , m_cb(new RowCheckBox(tr("Don't show this again"), this))
    , m_buttonRow(new QWidget(this))
    , m_first(new QPushButton(m_buttonRow))
    , m_divider(new QFrame(m_buttonRow))
    , m_second(new QPushButton(m_buttonRow))
{
    setClosesOnOutsideTap(false);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(
        QStringLiteral("TakeMorePopup { background: #FFFFFF; }"
                       "QLabel#labHead { background: #33475B; color: #FFFFFF; padding: 10px; }"
                       "QLabel#labMessage { color: #222222; padding: 8px 18px; }"
                       "QCheckBox { color: #222222; padding: 4px 18px; }"
                       "QWidget#buttonRow { border-top: 1px solid #C8CED4; }"
                       "QFrame#divider { background: #C8CED4; }"
                       "QPushButton { border: none; background: #FFFFFF; color: #1C6FB8; }"
                       "QPushButton:pressed { background: #D5E5F4; }"));
    m_labHead->setObjectName(QStringLiteral("labHead"));
    m_labHead->setAlignment(Qt::AlignCenter);
    m_topSpacer->setFixedHeight(12);
    m_labMessage->setObjectName(QStringLiteral("labMessage"));
    m_labMessage->setWordWrap(true);
    m_labMessage->setTextFormat(Qt::PlainText);
    m_labMessage->setAlignment(Qt::AlignCenter);
    m_scroll->setWidget(m_labMessage);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_cb->setObjectName(QStringLiteral("cb"));
    m_cb->hide();
    m_buttonRow->setObjectName(QStringLiteral("buttonRow"));
    m_buttonRow->setAttribute(Qt::WA_StyledBackground);
    m_first->setObjectName(QStringLiteral("btnFirst"));
    m_second->setObjectName(QStringLiteral("btnSecond"));
    m_divider->setObjectName(QStringLiteral("divider"));
    m_divider->setFrameShape(QFrame::NoFrame);
    m_divider->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    for (QPushButton *b : { m_first, m_second }) {
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        b->setFocusPolicy(Qt::NoFocus);
    }
    auto *row = new QHBoxLayout(m_buttonRow);
    row->setContentsMargins(0, 1, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_first, 1);
    row->addWidget(m_divider);
    row->addWidget(m_second, 1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_labHead);
    column->addWidget(m_topSpacer);
    column->addWidget(m_scroll, 1);
    column->addWidget(m_cb);
    column->addWidget(m_buttonRow);

    m_first->setText(kYesNo.first);
    m_second->setText(kYesNo.second);
    connect(m_first, &QPushButton::clicked, this, [this] { buttonPressed(0); });
    connect(m_second, &QPushButton::clicked, this, [this] { buttonPressed(1); });
    connect(this, &Popup::outsideTapped, this, &TakeMorePopup::fadeOut);
}

TakeMorePopup::~TakeMorePopup() = default;

void TakeMorePopup::registerWithUi()
{
    // Data that is not a map gives an empty one, so both strings stay empty and the default yes or
    // no question is asked. The message is replaced only if its key is present.
    UiRegistry::registerPopup(NAME, [](const QVariant &data) {
        auto *popup = new TakeMorePopup;
        const QVariantMap map = data.toMap();
        popup->btnType = map.value(QStringLiteral("btnType")).toString();
        popup->strListenIn = map.value(QStringLiteral("strListenIn")).toString();
        if (map.contains(QStringLiteral("labMessage")))
            popup->labMessage()->setText(map.value(QStringLiteral("labMessage")).toString());
        return popup;
    });
}

// The button set and the check box follow the mode set before opening.
void TakeMorePopup::onOpened()
{
    // On a second run PROMPT would already have become OK, and the first caption would change from
    // Start Listening to OK.
    if (m_created)
        return;
    m_created = true;
    if (btnType == PROMPT) {
        m_topSpacer->hide();
        // From here on the prompt is an OK question whose strListenIn is "true". answer() has no
        // branch for PROMPT and would otherwise end in the one that deletes the selected chats.
        btnType = QString(OK);
        strListenIn = QStringLiteral("true");
        m_first->setText(kPrompt.first);
        m_second->setText(kPrompt.second);
        m_cb->show();
    } else if (btnType == OK) {
        m_first->setText(kOk.first);
        m_second->setText(kOk.second);
    }
}

void TakeMorePopup::buttonPressed(int index)
{
    // A second tap during the fade must not send the answer twice.
    if (m_fading)
        return;
    if (index != 1)
        answer();
    fadeOut();
}

void TakeMorePopup::answer()
{
    AppModel &model = AppModel::getInstance();
    auto broadcast = [](const QString &action, const QString &option = {}) {
        OptionDataClass data;
        data.Action = action;
        data.Option = option;
        TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
    };
    if (btnType == OK) {
        if (strListenIn == L("true")) {
            if (m_cb->isChecked()) {
                ConfigDAO().UpdateConfig(QStringLiteral("false"), QString(PROMPT_CONFIG_KEY));
                model.bShowListenInPrompt = false;
            }
            // Marks the prompt as accepted, so that onClosed() does not dispatch UNLOAD_LISTEN_IN
            // after listening was activated.
            strListenIn = QStringLiteral("false");
        }
        model.dispatchEvent(QString(AppModelEvent::ACTIVATE_LISTENING));
    } else if (btnType == EXIT_GROUP) {
        broadcast(QStringLiteral("INITIATE_EXIT_GROUP"));
    } else if (btnType == DELETE_GROUP) {
        broadcast(QStringLiteral("INITIATE_DELETE_GROUP"));
    } else if (btnType == REMOVE_FROM_GROUP) {
        // In this mode strListenIn is no flag: it goes out as the broadcast's Option, as the
        // opener set it.
        broadcast(QStringLiteral("INITIATE_REMOVE_FROM_GROUP"), strListenIn);
    } else {
        // The fallback for the empty mode and for any btnType not matched above, so a new mode
        // needs its own branch before this one.
        model.dispatchEvent(QString(AppModelEvent::DELETE_SELECTED_CHATS));
    }
}

void TakeMorePopup::fadeOut()
{
    if (m_fading || !isOpen())
        return;
    // Set before the fade begins, so that presses and outside taps during it find the flag and do
    // nothing.
    m_fading = true;
    fadeOutThen(FADE_MS, [this] {
        m_labMessage->clear();
        close();
    });
}

void TakeMorePopup::onClosed()
{
    if (m_closedOnce)
        return;
    m_closedOnce = true;
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    // A consent prompt closed without being accepted.
    if (strListenIn == L("true"))
        AppModel::getInstance().dispatchEvent(QString(AppModelEvent::UNLOAD_LISTEN_IN));
}

void TakeMorePopup::updateLayout(const QSize &stageSize)
{
    const AppModel &model = AppModel::getInstance();
    if (m_densityGate.changed(model.deviceRes, model.stageWidth)) {
        const DialogLook::Sizes sizes = DialogLook::sizesFor(model.deviceRes, model.stageWidth);
        DialogLook::applySizes(
            { m_buttonRow, { m_first, m_second }, m_divider, m_labMessage, m_labHead }, sizes);
        DialogLook::setPixelFont(m_cb, sizes.messageFont);
        // The box grows with its words; the style's own box stays tiny.
        m_cb->setStyleSheet(QStringLiteral("QCheckBox::indicator { width: %1px; height: %1px; }")
                                .arg(sizes.messageFont));
        // The tick row is tapped as the buttons below it are, so it is as
        // tall as they are on every density, and a finger high on "LOW".
        m_cb->setMinimumHeight(qMax(sizes.buttonRowHeight,
            model.deviceRes == ResolutionManager::LOW ? ReadableSize::LOW_TARGET_PX : 0));
    }
    const int width = qMax(1, int(stageSize.width() * 0.9));
    const int maxHeight = int(stageSize.height() * 0.9);
    m_labMessage->setMaximumWidth(width);
    const int messageHeight = qMax(1, m_labMessage->heightForWidth(width) + 4);
    // The message's height is set once a pass, from what the rest of the
    // pop-up takes beside its present one: every change of it asks for
    // another pass, and a message cut to fit, made whole on the way, would
    // ask for passes without end.
    if (m_scroll->minimumHeight() != m_scroll->maximumHeight())
        m_scroll->setFixedHeight(messageHeight);
    layout()->activate();
    const int excess = sizeHint().height() - m_scroll->minimumHeight() + messageHeight - maxHeight;
    // A message given its whole height needs no bar; one shown once would
    // narrow the words, so they wrap taller and keep it up.
    m_scroll->setVerticalScrollBarPolicy(
        excess > 0 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // The message scrolls in what the head, the tick box and the buttons
    // leave it, so they stay whole below it.
    m_scroll->setFixedHeight(excess > 0 ? qMax(40, messageHeight - excess) : messageHeight);
    layout()->activate();
    const int height = qMin(maxHeight, sizeHint().height());
    resize(width, qMax(1, height));
}
