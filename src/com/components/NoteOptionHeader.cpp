/*
 * Builds the row of note tool buttons, shows the group that fits the current state and turns taps
 * into bus messages. The constructor makes the buttons through addButton, which stores each one's
 * option word and icon key on the button as dynamic properties, and messageTapped later reads the
 * word back from whichever button sent the click. A state change goes through setCurrentState,
 * whose signal drives applyState. Both colour setters end in applyColorFace, which redraws the
 * colour button. The order of messageButtons() carries meaning, because applyState tells edit
 * buttons from view buttons by index alone.
 */
#include "com/components/NoteOptionHeader.h"

#include "com/components/HeaderHeight.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/HeaderIconModel.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QVariantMap>

namespace {

// Names of the dynamic properties that addButton writes and optionOf and iconKeyOf read back.
const char *const OPTION = "option";
const char *const ICON_KEY = "iconKey";
// messageButtons() lists the edit buttons first.
constexpr int EDIT_BUTTONS = 7;
// The colour button's icon while the note has the default colour.
constexpr QLatin1StringView COLOR_ICON { "Color" };
// Looked for anywhere in the note's ID, with case respected.
constexpr QLatin1StringView SAMPLE { "Sample" };

// The words here must match those the constructor hands to addButton. A word not listed, such as
// "Delete_Note", goes out for a sample note as well.
bool refusedOnSample(const QString &option)
{
    return option == QLatin1StringView("PDF") || option == QLatin1StringView("Email")
        || option == QLatin1StringView("Share_Note");
}

} // namespace

int NoteOptionHeader::buttonWidthFor(const QString &deviceRes)
{
    if (deviceRes == ResolutionManager::VERY_VERY_HIGH)
        return 120;
    if (deviceRes == ResolutionManager::VERY_HIGH)
        return 90;
    if (deviceRes == ResolutionManager::HIGH)
        return 80;
    if (deviceRes == ResolutionManager::MEDIUM)
        return 75;
    // Every other class, an empty or unknown one included, gets the narrowest buttons.
    return 62;
}

// The button initialisers call addButton, which uses m_hg, m_hgLayout and m_buttonWidth, so the
// class must declare those three before the buttons. Members are initialised in declaration order,
// which therefore also sets the order of the buttons from left to right.
NoteOptionHeader::NoteOptionHeader(QWidget *parent)
    : QFrame(parent)
    , m_state(EDIT_STATE)
    , m_noteColor(QColor::fromRgb(QRgb(DEFAULT_NOTE_COLOR)))
    , m_buttonWidth(buttonWidthFor(AppModel::getInstance().deviceRes))
    , m_hg(new QWidget(this))
    , m_hgLayout(new QHBoxLayout(m_hg))
    , m_btnColor(addButton("btnColor", "", ""))
    , m_btnAttach(addButton("btnAttach", "Attach", "Attach"))
    , m_btnPicture(addButton("btnPicture", "Picture", "Camera"))
    , m_btnVideo(addButton("btnVideo", "Video", "Video"))
    , m_btnAudio(addButton("btnAudio", "Audio", "Audio"))
    , m_btnReminders(addButton("btnReminders", "Reminders", "Reminders"))
    , m_btnQuickNote(addButton("btnQuickNote", "QuickNote", "QNote"))
    , m_btnMenu(addButton("btnMenu", "Menu", "Menu"))
    , m_btnRecommendation(addButton("btnRecommendation", "Recommendation", "Recommendation"))
    , m_btnDelete(addButton("btnDelete", "Delete_Note", "Delete"))
    , m_btnShare(addButton("btnShare", "Share_Note", "Share"))
    , m_btnExportPDF(addButton("btnExportPDF", "PDF", "ExportPDF"))
    , m_btnEmail(addButton("btnEmail", "Email", "Email"))
{
    setObjectName(QStringLiteral("NoteOptionHeader"));
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("NoteOptionHeader { background: #44596E; }"
                       "QToolButton { border: none; background: transparent; padding: 0px; }"
                       "QToolButton:pressed { background: #6A87A3; }"));
    m_hg->setObjectName(QStringLiteral("hg"));
    m_hgLayout->setContentsMargins(0, 0, 0, 0);
    m_hgLayout->setSpacing(0);
    // Room left over goes after the buttons; too little is shared out.
    m_hgLayout->addStretch(0);

    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(m_hg);

    connect(m_btnColor, &QToolButton::clicked, this, &NoteOptionHeader::colorTapped);
    for (QToolButton *b : messageButtons())
        connect(b, &QToolButton::clicked, this, &NoteOptionHeader::messageTapped);
    // The bar follows its own state from here on.
    connect(this, &NoteOptionHeader::currentStateChanged, this, &NoteOptionHeader::applyState);
    applyColorFace();
    // The first state was stored without a signal, so the buttons are sorted into shown and hidden
    // by hand once.
    applyState();
}

QToolButton *NoteOptionHeader::addButton(const char *name, const char *option, const char *iconKey)
{
    auto *b = new QToolButton(m_hg);
    b->setObjectName(QString::fromLatin1(name));
    b->setProperty(OPTION, QString::fromLatin1(option));
    b->setFocusPolicy(Qt::NoFocus);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Each button is as wide as its class allows, narrower only when the row
    // lacks the room.
    b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    b->setMaximumWidth(m_buttonWidth);
    const QString key = QString::fromLatin1(iconKey);
    b->setProperty(ICON_KEY, key);
    // The colour button comes with an empty key and gets its face from applyColorFace instead.
    if (!key.isEmpty()) {
        const QImage &picture = HeaderIconModel::getInstance().getIcon(key);
        b->setIcon(QPixmap::fromImage(picture));
        b->setIconSize(picture.size());
    }
    // Equal stretch shares the row evenly up to the maximum width. With a limit of 90, the eight
    // buttons of the edit state get 75 pixels each in a row of 600.
    m_hgLayout->addWidget(b, 1);
    return b;
}

QList<QToolButton *> NoteOptionHeader::messageButtons() const
{
    return { m_btnAttach, m_btnPicture, m_btnVideo, m_btnAudio, m_btnReminders, m_btnQuickNote,
        m_btnMenu, m_btnRecommendation, m_btnDelete, m_btnShare, m_btnExportPDF, m_btnEmail };
}

QString NoteOptionHeader::optionOf(const QToolButton *button)
{
    return button ? button->property(OPTION).toString() : QString();
}

QString NoteOptionHeader::iconKeyOf(const QToolButton *button)
{
    return button ? button->property(ICON_KEY).toString() : QString();
}

void NoteOptionHeader::setCurrentState(const QString &state)
{
    // Setting the same state again emits nothing, so listeners hear real changes only.
    if (state == m_state)
        return;
    if (state != EDIT_STATE && state != VIEW_STATE && state != REMINDER_STATE)
        return;
    // Stored before the signal, since applyState reads m_state and not the argument. It was
    // connected in the constructor, so it runs ahead of listeners added later.
    m_state = state;
    Q_EMIT currentStateChanged(m_state);
}

void NoteOptionHeader::applyState()
{
    // The colour button is not in messageButtons(), so it shows in both "edit" and "view". In
    // "reminder" the view buttons are marked visible, but the hidden bar covers them.
    const bool edit = m_state == EDIT_STATE;
    const QList<QToolButton *> buttons = messageButtons();
    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setVisible(i < EDIT_BUTTONS ? edit : !edit);
    const bool shown = m_state != REMINDER_STATE;
    // A bar without a parent would show as a window of its own.
    if (!shown)
        hide();
    else if (!isWindow())
        show();
}

void NoteOptionHeader::setNoteSelColor(int color)
{
    // Dropping the top byte lets a colour with alpha still match the default: 0xFFD6D6D6 becomes
    // 0xD6D6D6, which is 14079702.
    m_noteSelColor = color & 0xFFFFFF;
    applyColorFace();
}

// Changes the fill only. Whether the disc shows at all depends on m_noteSelColor, so a new fill
// stays unseen while that holds the default.
void NoteOptionHeader::setNoteColor(const QColor &color)
{
    m_noteColor = color;
    applyColorFace();
}

void NoteOptionHeader::applyColorFace()
{
    const QImage &picture = HeaderIconModel::getInstance().getIcon(COLOR_ICON);
    if (!showsColorDisc()) {
        m_btnColor->setProperty(ICON_KEY, QString(COLOR_ICON));
        m_btnColor->setIcon(QPixmap::fromImage(picture));
        m_btnColor->setIconSize(picture.size());
        return;
    }
    // The disc takes the place of the icon, at its size.
    const QSize size = picture.isNull() ? QSize(32, 32) : picture.size();
    QPixmap disc(size);
    disc.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is made into an icon.
        QPainter p(&disc);
        p.setRenderHint(QPainter::Antialiasing);
        // For a 32 pixel icon the ring is 2 wide and the inset 2, so the ellipse spans 28 and its
        // stroke ends one pixel inside the edge. The floor of 1.5 keeps the ring visible on icons
        // under 24 pixels.
        const qreal ring = qMax<qreal>(1.5, size.width() / 16.0);
        p.setPen(QPen(Qt::white, ring));
        p.setBrush(m_noteColor);
        const qreal inset = ring / 2 + 1;
        p.drawEllipse(QRectF(disc.rect()).adjusted(inset, inset, -inset, -inset));
    }
    m_btnColor->setProperty(ICON_KEY, QString());
    m_btnColor->setIcon(disc);
    m_btnColor->setIconSize(size);
}

void NoteOptionHeader::fitToHeader(int headerHeight)
{
    setFixedHeight(HeaderHeight::noteToolBar(headerHeight));
}

void NoteOptionHeader::messageTapped()
{
    // One slot serves all twelve buttons, so it works only when reached through a clicked signal;
    // a direct call has no sender and returns.
    auto *button = qobject_cast<QToolButton *>(sender());
    const AppModel &model = AppModel::getInstance();
    if (!button || model.hasPopups())
        return;
    const QString option = optionOf(button);
    if (refusedOnSample(option) && model.noteID.contains(SAMPLE)) {
        ToastNotification::ShowToastMessage(SAMPLE_REFUSED);
        return;
    }
    OptionDataClass data;
    data.Action = OPTION_CLICKED;
    data.Mode = NOTE_EDIT;
    data.Option = option;
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
}

void NoteOptionHeader::colorTapped()
{
    // Neither the pop-up stack nor a sample note stops the colour picker.
    if (Stage *stage = Stage::of(this))
        stage->clearKeyboardFocus();
    // The picker is given m_noteSelColor, not the disc's fill, so the two setters have to be kept
    // in step by the caller.
    Popup *picker = UiRegistry::createPopup(
        COLOR_POPUP, QVariantMap { { QStringLiteral("selColor"), m_noteSelColor } });
    picker->open(this, true);
}
