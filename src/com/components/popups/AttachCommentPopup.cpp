#include "com/components/popups/AttachCommentPopup.h"

#include "com/components/popups/DialogLook.h"
#include "com/components/popups/KeyboardLift.h"
#include "com/components/popups/RatingPopup.h"
#include "com/model/AppModel.h"
#include "com/model/Class/TagClass.h"
#include "com/model/DataModel/NoteAttachmentDAO.h"
#include "com/model/ResolutionManager.h"
#include "com/utils/TringsClass.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "ui/PopupManager.h"
#include "ui/SoftKeyboardEvent.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr QLatin1StringView SAVE { "Save" };
constexpr QLatin1StringView CANCEL { "Cancel" };

// Share of the dialog's width that the head and the input take.
constexpr int CONTENT_PERCENT = 80;
constexpr int GAP = 18;

void setFamily(QWidget *w)
{
    // A style sheet above stops the dialog's own font from reaching its
    // children, so each part gets the family itself.
    QFont f = w->font();
    f.setFamily(RatingPopup::FONT_FAMILY);
    w->setFont(f);
}

int inputHeightFor(const QString &density)
{
    if (density == ResolutionManager::VERY_VERY_HIGH)
        return 95;
    if (density == ResolutionManager::VERY_HIGH)
        return 70;
    return 0; // as its text needs
}

} // namespace

AttachCommentPopup::AttachCommentPopup(QWidget *parent)
    : Popup(NAME, parent)
    , m_content(new QWidget(this))
    , m_labHead(new QLabel(m_content))
    , m_txtInput(new QLineEdit(m_content))
    , m_buttonRow(new QWidget(this))
    , m_btnSave(new QPushButton(SAVE, m_buttonRow))
    , m_divider(new QFrame(m_buttonRow))
    , m_btnCancel(new QPushButton(CANCEL, m_buttonRow))
    , m_lift(new KeyboardLift(this, m_txtInput))
{
    setClosesOnOutsideTap(true);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QLatin1String(DialogLook::BUTTON_ROW_STYLE)
        + QStringLiteral("AttachCommentPopup { background: #FFFFFF; }"
                         "QLabel#labHead { color: #33475B; padding-top: 18px; }"
                         "QLineEdit#txtInput { padding: 4px 8px; border: 1px solid #AAB4BE;"
                         " border-radius: 3px; color: #222222; background: #FFFFFF; }"
                         "QLineEdit#txtInput:focus { border: 2px solid #1C6FB8; }"));

    m_content->setObjectName(QStringLiteral("content"));
    m_labHead->setObjectName(QStringLiteral("labHead"));
    m_labHead->setTextFormat(Qt::PlainText);
    m_labHead->setText(ADD_HEAD);
    m_txtInput->setObjectName(QStringLiteral("txtInput"));
    m_txtInput->setMaxLength(MAX_COMMENT_LENGTH);
    m_btnSave->setObjectName(SAVE);
    m_btnCancel->setObjectName(CANCEL);
    DialogLook::layOutButtonRow(m_buttonRow, m_btnSave, m_divider, m_btnCancel);

    auto *contentColumn = new QVBoxLayout(m_content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(GAP);
    contentColumn->addWidget(m_labHead);
    contentColumn->addWidget(m_txtInput);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(GAP);
    column->addWidget(m_content, 0, Qt::AlignHCenter);
    column->addSpacing(2);
    column->addWidget(m_buttonRow);

    connect(m_btnSave, &QPushButton::clicked, this, &AttachCommentPopup::save);
    connect(m_btnCancel, &QPushButton::clicked, this, &AttachCommentPopup::close);
    connect(m_txtInput, &QLineEdit::returnPressed, this, &AttachCommentPopup::save);
}

void AttachCommentPopup::registerWithUi()
{
    UiRegistry::registerPopup(NAME, [](const QVariant &data) -> Popup * {
        auto *popup = new AttachCommentPopup;
        // Data that is no map, or lacks a key, gives empty strings; with no "comment" the dialog
        // opens for a new one.
        const QVariantMap f = data.toMap();
        popup->comment = f.value(QStringLiteral("comment")).toString();
        popup->itemID = f.value(QStringLiteral("itemID")).toString();
        popup->itemType = f.value(QStringLiteral("itemType")).toString();
        return popup;
    });
}

void AttachCommentPopup::onOpened()
{
    // Read here rather than in the constructor, because the fields are filled only after
    // construction. With an empty comment the head stays ADD_HEAD, which makes save() refuse empty
    // text. An old comment is selected whole, so typing replaces it.
    if (!comment.isEmpty()) {
        m_labHead->setText(EDIT_HEAD);
        m_txtInput->setText(comment);
        m_txtInput->selectAll();
    }
    // Started before the focus is set, so that it is already running when the keyboard is asked
    // for.
    m_lift->start();
    // Asks for the soft keyboard; focusing by code keeps the selection.
    m_txtInput->setFocus(Qt::OtherFocusReason);
}

void AttachCommentPopup::onClosed()
{
    m_lift->stop();
}

void AttachCommentPopup::updateLayout(const QSize &stageSize)
{
    const AppModel &model = AppModel::getInstance();
    if (m_densityGate.changed(model.deviceRes, model.stageWidth)) {
        const DialogLook::Sizes sizes = DialogLook::sizesFor(model.deviceRes, model.stageWidth);
        // The input stands in the message slot of the shared parts and so takes the message font
        // size.
        DialogLook::applySizes(
            { m_buttonRow, { m_btnSave, m_btnCancel }, m_divider, m_txtInput, m_labHead }, sizes);
        // applySizes() sets pixel size and weight but no family; setFamily() changes a copy of
        // each part's current font, so those sizes survive.
        for (QWidget *w : { static_cast<QWidget *>(m_labHead), static_cast<QWidget *>(m_txtInput),
                 static_cast<QWidget *>(m_btnSave), static_cast<QWidget *>(m_btnCancel) })
            setFamily(w);
        if (const int h = inputHeightFor(model.deviceRes)) {
            m_txtInput->setFixedHeight(h);
        } else {
            // An earlier pass may have fixed the height at 95 or 70, which sets both limits; both
            // must be released when the density changes to a class without a fixed height.
            m_txtInput->setMinimumHeight(0);
            m_txtInput->setMaximumHeight(QWIDGETSIZE_MAX);
        }
    }
    const bool landscape = stageSize.width() > stageSize.height();
    // Integer percentages: a 1080 x 1920 stage gives a dialog 972 wide with 777 for the content, a
    // 1920 x 1080 stage gives 1152 and 921. A square stage counts as portrait.
    const int width = stageSize.width() * (landscape ? 60 : 90) / 100;
    setFixedWidth(width);
    m_content->setFixedWidth(width * CONTENT_PERCENT / 100);
    // Asked for last, since the height depends on the fonts and widths set above. It is capped at
    // the stage's height.
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                     : layout()->sizeHint().height();
    setFixedHeight(qMin(height, stageSize.height()));
}

void AttachCommentPopup::save()
{
    // Two signals lead here, so a trigger that arrives when the dialog is not open must not store
    // anything.
    if (!isOpen())
        return;
    // Trimming comes before the check, so input of blanks only counts as empty. The trimmed text
    // also goes back into the field, which the user sees if the dialog stays open.
    const QString text = m_txtInput->text().trimmed();
    m_txtInput->setText(text);
    // The head is the only record of add or edit mode: changing its text elsewhere would change
    // whether empty text is refused here.
    if (text.isEmpty() && m_labHead->text() == ADD_HEAD) {
        ToastNotification::ShowToastMessage(EMPTY_COMMENT);
        return;
    }
    // The text goes in through Activity; the argument of DecodeString() is the stop word list, not
    // the text. Each word returned becomes one tag.
    TringsClass keywords;
    keywords.Activity = text;
    QList<TagClass> tags;
    for (const QString &word : keywords.DecodeString(AppModel::getInstance().acStopWords.items()))
        tags.append({ word, TagClass::EXTRACTED_TRAIT });
    NoteAttachmentDAO().updateNoteAttachment(itemID, itemType, text, TagClass::toVariantList(tags));
    // The store answers later; the dialog does not wait for it.
    close();
}
