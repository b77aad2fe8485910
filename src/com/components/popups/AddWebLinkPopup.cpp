/*
 * Runs the dialog for naming a web link: the opener fills the public fields, onOpened copies them
 * into the inputs, and save turns the inputs into one broadcast. Keyword tags are worked out from
 * the name and the middle of the address just before sending. Sizes come from a table keyed by
 * density, reapplied by updateLayout when the density or the 600 pixel width class changes, and
 * the dialog's height is measured after that.
 */
#include "com/components/popups/AddWebLinkPopup.h"

#include "com/components/popups/DialogLook.h"
#include "com/components/popups/KeyboardLift.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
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
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int BUTTON_FONT = 28;
// Sizes "as laid out", for the classes the size table leaves alone.
constexpr int LAID_OUT_HEAD_FONT = 26;
constexpr int GAP = 14;
constexpr int SIDE_MARGIN = 20;

// One row of the size table. sizesFor fills it by position, so moving or inserting a field shifts
// the numbers in its return statements without a compile error.
struct DensitySizes
{
    int headHeight; // 0: as its text needs
    int headFont;
    int buttonRowHeight;
    int fieldFont;
    int fieldHeight; // 0: as its text needs
    int groupHeight; // 0: as the field needs
    int dividerWeight;
};

// The stage width matters in the last case alone: a width of 600 gives a button row of 50, and 601
// gives 60.
DensitySizes sizesFor(const QString &density, int stageWidth)
{
    if (density == ResolutionManager::VERY_VERY_HIGH)
        return { 110, 40, 90, 36, 100, 105, 2 };
    if (density == ResolutionManager::VERY_HIGH)
        return { 0, LAID_OUT_HEAD_FONT, 75, 30, 75, 77, 1 };
    if (density == ResolutionManager::HIGH)
        return { 0, LAID_OUT_HEAD_FONT, 65, 24, 65, 67, 1 };
    // MEDIUM and LOW.
    return { 0, LAID_OUT_HEAD_FONT, stageWidth <= 600 ? 50 : 60, 22, 0, 0, 1 };
}

// A field that reads nothing or its own hint, in any letter case.
bool isBlank(const QString &text, QLatin1StringView hint)
{
    // The whole text is compared, so "url" counts as blank but "URL 2" does not.
    return text.isEmpty() || text.compare(hint, Qt::CaseInsensitive) == 0;
}

// Wraps a field with side margins and takes over its ownership. The constructor creates both
// fields without a parent, and this call gives them one.
QWidget *fieldGroup(QWidget *parent, QLineEdit *field)
{
    auto *group = new QWidget(parent);
    auto *layout = new QVBoxLayout(group);
    layout->setContentsMargins(SIDE_MARGIN, 0, SIDE_MARGIN, 0);
    layout->setSpacing(0);
    layout->addWidget(field, 0, Qt::AlignVCenter);
    field->setParent(group);
    return group;
}

} // namespace

AddWebLinkPopup::AddWebLinkPopup(QWidget *parent)
    : Popup(NAME, parent)
    , m_labHead(new QLabel(this))
    , m_nameGroup(nullptr)
    , m_txtWebLink(new QLineEdit)
    , m_urlGroup(nullptr)
    , m_txtWebURL(new QLineEdit)
    , m_buttonRow(new QWidget(this))
    , m_btnSave(new QPushButton(m_buttonRow))
    , m_divider(new QFrame(m_buttonRow))
    , m_btnCancel(new QPushButton(m_buttonRow))
    , m_lift(new KeyboardLift(this))
{
    setClosesOnOutsideTap(true);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QLatin1String(DialogLook::BUTTON_ROW_STYLE)
        + QStringLiteral("AddWebLinkPopup { background: #FFFFFF; }"
                         "QLabel#labHead { color: #33475B; padding: 18px 20px 0px 20px; }"
                         "QLineEdit { padding: 4px 8px; border: 1px solid #AAB4BE;"
                         " border-radius: 3px; color: #222222; background: #FFFFFF; }"
                         "QLineEdit:focus { border: 2px solid #1C6FB8; }"));

    m_labHead->setObjectName(QStringLiteral("labHead"));
    m_labHead->setTextFormat(Qt::PlainText);
    m_labHead->setWordWrap(true);
    m_labHead->setText(NEW_HEADING);
    m_txtWebLink->setObjectName(QStringLiteral("txtWebLink"));
    m_txtWebLink->setPlaceholderText(NAME_HINT);
    m_txtWebURL->setObjectName(QStringLiteral("txtWebURL"));
    m_txtWebURL->setPlaceholderText(URL_HINT);
    // These hints shape the soft keyboard; they do not check the text, so save still has to look
    // at what was entered.
    m_txtWebURL->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    // Must run before the column is laid out, since both group pointers are null until here.
    m_nameGroup = fieldGroup(this, m_txtWebLink);
    m_urlGroup = fieldGroup(this, m_txtWebURL);

    m_btnSave->setText(QStringLiteral("Save"));
    m_btnSave->setObjectName(QStringLiteral("Save"));
    m_btnCancel->setText(QStringLiteral("Cancel"));
    m_btnCancel->setObjectName(QStringLiteral("Cancel"));
    DialogLook::layOutButtonRow(m_buttonRow, m_btnSave, m_divider, m_btnCancel);
    // The button font is the same for every density, so it is set once here and applyDensity
    // leaves it out.
    for (QPushButton *b : { m_btnSave, m_btnCancel })
        DialogLook::setFormFont(b, BUTTON_FONT);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(GAP);
    column->addWidget(m_labHead);
    column->addWidget(m_nameGroup);
    column->addWidget(m_urlGroup);
    column->addSpacing(2);
    column->addWidget(m_buttonRow);

    connect(m_btnSave, &QPushButton::clicked, this, &AddWebLinkPopup::save);
    connect(m_btnCancel, &QPushButton::clicked, this, &Popup::close);
    connect(m_txtWebLink, &QLineEdit::returnPressed, this, &AddWebLinkPopup::save);
    connect(m_txtWebURL, &QLineEdit::returnPressed, this, &AddWebLinkPopup::save);
}

void AddWebLinkPopup::registerWithUi()
{
    // A key missing from the map gives false or an empty string, so a call without data opens the
    // dialog for a new link. The inputs are filled later, in onOpened.
    UiRegistry::registerPopup(NAME, [](const QVariant &data) -> Popup * {
        auto *popup = new AddWebLinkPopup;
        const QVariantMap f = data.toMap();
        popup->editMode = f.value(QStringLiteral("editMode")).toBool();
        popup->itemID = f.value(QStringLiteral("itemID")).toString();
        popup->linkName = f.value(QStringLiteral("linkName")).toString();
        popup->linkURL = f.value(QStringLiteral("linkURL")).toString();
        return popup;
    });
}

QString AddWebLinkPopup::middlePart(const QString &address)
{
    const qsizetype first = address.indexOf(u'.');
    const qsizetype last = address.lastIndexOf(u'.');
    if (first < 0 || first == last)
        return {};
    return address.mid(first + 1, last - first - 1);
}

QList<TagClass> AddWebLinkPopup::tagsFor(
    const QString &name, const QString &address, const QStringList &stopWords)
{
    TringsClass words;
    // Name and address part are joined by a space so that their words do not run together.
    // Trimming removes that space again when the address has no middle part.
    words.Activity = (name + QLatin1Char(' ') + middlePart(address)).trimmed();
    QList<TagClass> tags;
    for (const QString &word : words.DecodeString(stopWords)) {
        TagClass tag;
        tag.TagDescription = word;
        tag.ContextualTrait = TagClass::EXTRACTED_TRAIT;
        tags << tag;
    }
    return tags;
}

void AddWebLinkPopup::onOpened()
{
    // The fields given by the opener are shown in edit mode alone; for a new link the inputs stay
    // empty and show their hints.
    if (editMode) {
        m_labHead->setText(EDIT_HEADING);
        m_txtWebLink->setText(linkName);
        m_txtWebURL->setText(linkURL);
    } else {
        m_labHead->setText(NEW_HEADING);
    }
    // Started before the focus is set, so the lift is already at work when the keyboard comes up.
    m_lift->start();
    // Asks for the soft keyboard.
    m_txtWebLink->setFocus();
}

void AddWebLinkPopup::onClosed()
{
    m_lift->stop();
}

void AddWebLinkPopup::applyDensity(const QString &density, int stageWidth)
{
    const bool narrow = stageWidth <= 600;
    // sizesFor depends on the density and on which side of 600 the width lies, so nothing else
    // needs a new pass. Going from 480 to 590 returns here; going from 590 to 610 applies the
    // sizes again. The stored width may lag behind the real one but stays on the same side of 600.
    if (density == m_appliedDensity && (m_appliedStageWidth <= 600) == narrow)
        return;
    m_appliedDensity = density;
    m_appliedStageWidth = stageWidth;

    const DensitySizes s = sizesFor(density, stageWidth);
    DialogLook::setHeightOrFree(m_labHead, s.headHeight);
    DialogLook::setFormFont(m_labHead, s.headFont, true);
    m_buttonRow->setFixedHeight(s.buttonRowHeight);
    m_divider->setFixedWidth(s.dividerWeight);
    for (QLineEdit *field : { m_txtWebLink, m_txtWebURL }) {
        DialogLook::setFormFont(field, s.fieldFont);
        DialogLook::setHeightOrFree(field, s.fieldHeight);
    }
    DialogLook::setHeightOrFree(m_nameGroup, s.groupHeight);
    DialogLook::setHeightOrFree(m_urlGroup, s.groupHeight);
}

void AddWebLinkPopup::updateLayout(const QSize &stageSize)
{
    const AppModel &model = AppModel::getInstance();
    // Has to come before the measuring below, because fonts and fixed heights decide how tall the
    // content is.
    applyDensity(model.deviceRes, model.stageWidth);
    // A stage of 1280 x 800 gives a width of 896, and one of 800 x 1280 gives 720. A square stage
    // takes the 90 percent.
    const int percent = stageSize.width() > stageSize.height() ? 70 : 90;
    const int width = stageSize.width() * percent / 100;
    setFixedWidth(width);
    // The heading wraps, so the height depends on the width; the layout is asked for the height at
    // exactly this width. The result is capped at the stage height.
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                     : sizeHint().height();
    setFixedHeight(qMin(height, stageSize.height()));
}

void AddWebLinkPopup::save()
{
    const QString address = m_txtWebURL->text().trimmed();
    // The trimmed address goes back into the field before the checks, so the user sees it even
    // when the save is refused.
    m_txtWebURL->setText(address);
    // The name is sent as typed; only the address is trimmed.
    const QString name = m_txtWebLink->text();
    // The name is checked first, so with both fields blank the user gets the toast about the name.
    if (isBlank(name, NAME_HINT)) {
        ToastNotification::ShowToastMessage(NO_NAME);
        return;
    }
    if (isBlank(address, URL_HINT)) {
        ToastNotification::ShowToastMessage(NO_URL);
        return;
    }

    OptionDataClass data;
    data.Action = WEBLINK;
    data.Option = NOTE_EDIT;
    data.Mode = editMode ? SAVE_OLD_WEBLINK : SAVE_NEW_WEBLINK;
    // Only an edited link has an id to send; for a new one selContextID keeps its default, and
    // Mode tells the receiver which case it has.
    if (editMode)
        data.selContextID = itemID;
    data.EvtRemName = name;
    data.selContextName = address;
    data.acTags = TagClass::toVariantList(
        tagsFor(name, address, AppModel::getInstance().acStopWords.items()));
    // The pointer turns null if the dialog is destroyed during the broadcast. Everything needed
    // from the fields has been copied into data by then, and no member is touched afterwards
    // without this check.
    const QPointer<AddWebLinkPopup> self(this);
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
    // A receiver may have taken the opener, and with it this dialog, away.
    if (self)
        close();
}
