#include "com/components/popups/InputPopup.h"

#include "com/components/popups/DialogLook.h"
#include "com/components/popups/KeyboardLift.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/LocationDAO.h"
#include "com/model/DataModel/NotebookDAO.h"
#include "com/model/ResolutionManager.h"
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

// These captions double as object names, set together by setButton(); secondButton() recognises a
// delete by comparing the name with DELETE, so both must change together.
constexpr QLatin1StringView SAVE { "Save" };
constexpr QLatin1StringView UPDATE { "Update" };
constexpr QLatin1StringView DONE { "Done" };
constexpr QLatin1StringView CANCEL { "Cancel" };
constexpr QLatin1StringView DELETE { "Delete" };

// Sizes "as laid out", for the classes the size table leaves alone.
constexpr int LAID_OUT_HEAD_FONT = 26;
constexpr int LAID_OUT_GAP = 18;
constexpr int VERY_VERY_HIGH_WIDTH = 650;

struct DensitySizes
{
    int buttonRowHeight;
    int buttonFont;
    int dividerWeight;
    int headHeight; // 0: as its text needs
    int headFont;
    int inputHeight; // 0: as its text needs
    int inputFont;
    int gap;
};

// A density not matched here takes the last row, where the button row depends on the width: 50
// high up to 600, 60 above it. updateLayout() passes the stage width as shorterSide.
DensitySizes sizesFor(const QString &density, int shorterSide)
{
    if (density == ResolutionManager::VERY_VERY_HIGH)
        return { 95, 32, 2, 110, 40, 95, 36, 40 };
    if (density == ResolutionManager::VERY_HIGH)
        return { 75, 28, 1, 0, LAID_OUT_HEAD_FONT, 70, 28, LAID_OUT_GAP };
    if (density == ResolutionManager::HIGH)
        return { 65, 26, 1, 0, LAID_OUT_HEAD_FONT, 0, 26, LAID_OUT_GAP };
    // MEDIUM and LOW.
    return { shorterSide <= 600 ? 50 : 60, 24, 1, 0, LAID_OUT_HEAD_FONT, 0, 22, LAID_OUT_GAP };
}

// Ignores case by comparing upper-case forms, so "Home" and "HOME" are one name. Spaces count, but
// firstButton() has already trimmed the typed text.
bool sameName(const QString &a, const QString &b)
{
    return a.toUpper() == b.toUpper();
}

// Whether any row of the list bears the name under the column; rows without
// one are passed over.
bool listHolds(const QVariantList &rows, const QString &column, const QString &name)
{
    for (const QVariant &row : rows) {
        const QString value = row.toMap().value(column).toString();
        if (!value.isEmpty() && sameName(value, name))
            return true;
    }
    return false;
}

void toast(QLatin1StringView text)
{
    ToastNotification::ShowToastMessage(text);
}

void setButton(QPushButton *button, QLatin1StringView nameAndText)
{
    button->setText(nameAndText);
    button->setObjectName(nameAndText);
}

} // namespace

InputPopup::InputPopup(QWidget *parent)
    : Popup(NAME, parent)
    , m_labHead(new QLabel(this))
    , m_txtInput(new QLineEdit(this))
    , m_buttonRow(new QWidget(this))
    , m_btnSave(new QPushButton(m_buttonRow))
    , m_divider(new QFrame(m_buttonRow))
    , m_btnCancel(new QPushButton(m_buttonRow))
    , m_lift(new KeyboardLift(this, m_txtInput))
{
    setClosesOnOutsideTap(true);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QLatin1String(DialogLook::BUTTON_ROW_STYLE)
        + QStringLiteral(
            "InputPopup { background: #FFFFFF; }"
            "QLabel#labHead { color: #33475B; padding: 18px 20px 0px 20px; }"
            "QLineEdit#txtInput { margin: 0px 20px; padding: 4px 8px; border: 1px solid #AAB4BE;"
            " border-radius: 3px; color: #222222; background: #FFFFFF; }"
            "QLineEdit#txtInput:focus { border: 2px solid #1C6FB8; }"));

    m_labHead->setObjectName(QStringLiteral("labHead"));
    m_labHead->setTextFormat(Qt::PlainText);
    m_labHead->setWordWrap(true);
    m_txtInput->setObjectName(QStringLiteral("txtInput"));
    m_txtInput->setMaxLength(MAX_NAME_LENGTH);
    DialogLook::layOutButtonRow(m_buttonRow, m_btnSave, m_divider, m_btnCancel);
    setButton(m_btnSave, SAVE);
    setButton(m_btnCancel, CANCEL);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(LAID_OUT_GAP);
    column->addWidget(m_labHead);
    column->addWidget(m_txtInput);
    column->addSpacing(2);
    column->addWidget(m_buttonRow);

    connect(m_btnSave, &QPushButton::clicked, this, &InputPopup::firstButton);
    connect(m_btnCancel, &QPushButton::clicked, this, &InputPopup::secondButton);
    connect(m_txtInput, &QLineEdit::returnPressed, this, &InputPopup::firstButton);
}

void InputPopup::registerWithUi()
{
    // Missing keys leave empty strings and false. The two lists are set only if their key is
    // present: an absent list skips the duplicate test, while an empty one runs it and finds
    // nothing.
    UiRegistry::registerPopup(NAME, [](const QVariant &data) -> Popup * {
        auto *popup = new InputPopup;
        const QVariantMap f = data.toMap();
        popup->popupType = f.value(QStringLiteral("popupType")).toString();
        popup->title = f.value(QStringLiteral("title")).toString();
        popup->name = f.value(QStringLiteral("name")).toString();
        popup->editMode = f.value(QStringLiteral("editMode")).toBool();
        popup->locationID = f.value(QStringLiteral("locationID")).toString();
        popup->notebookID = f.value(QStringLiteral("notebookID")).toString();
        popup->isDefault = f.value(QStringLiteral("isDefault")).toBool();
        if (f.contains(QStringLiteral("allNotebook")))
            popup->allNotebook = f.value(QStringLiteral("allNotebook")).toList();
        if (f.contains(QStringLiteral("allLocation")))
            popup->allLocation = f.value(QStringLiteral("allLocation")).toList();
        return popup;
    });
}

// The order decides: popupType wins over locationID, and whatever is left is a notebook. A new
// location therefore also has to come with a non-empty locationID; notebookID plays no part in the
// choice.
InputPopup::Mode InputPopup::mode() const
{
    if (popupType == GROUP_NAME)
        return Mode::GroupName;
    if (!locationID.isEmpty())
        return Mode::Location;
    return Mode::Notebook;
}

void InputPopup::onOpened()
{
    switch (mode()) {
    case Mode::GroupName:
        m_labHead->setText(QStringLiteral("Change Group Name"));
        m_txtInput->setPlaceholderText(QStringLiteral("Group name"));
        m_txtInput->setText(title);
        setButton(m_btnSave, UPDATE);
        setButton(m_btnCancel, CANCEL);
        break;
    case Mode::Location:
        m_labHead->setText(
            editMode ? QStringLiteral("Edit Location") : QStringLiteral("New Location"));
        m_txtInput->setPlaceholderText(QStringLiteral("Location name"));
        break;
    case Mode::Notebook:
        m_labHead->setText(
            editMode ? QStringLiteral("Edit Notebook") : QStringLiteral("New Notebook"));
        m_txtInput->setPlaceholderText(QStringLiteral("Notebook name"));
        break;
    }
    // A new entry starts with an empty field, an edited one with its title. The name given to the
    // second button here decides whether secondButton() cancels or deletes.
    if (mode() != Mode::GroupName) {
        if (editMode)
            m_txtInput->setText(title);
        setButton(m_btnSave, editMode ? DONE : SAVE);
        setButton(m_btnCancel, editMode ? DELETE : CANCEL);
    }
    // Started before setFocus(), so the lift is already running when the keyboard is asked for;
    // onClosed() stops it.
    m_lift->start();
    // Asks for the soft keyboard.
    m_txtInput->setFocus();
}

void InputPopup::onClosed()
{
    m_lift->stop();
}

void InputPopup::applyDensity(const QString &density, int shorterSide)
{
    const bool smallScreen = shorterSide <= 600;
    if (density == m_appliedDensity && (m_appliedShorterSide <= 600) == smallScreen)
        return;
    m_appliedDensity = density;
    m_appliedShorterSide = shorterSide;

    const DensitySizes s = sizesFor(density, shorterSide);
    m_buttonRow->setFixedHeight(s.buttonRowHeight);
    DialogLook::setFormFont(m_btnSave, s.buttonFont);
    DialogLook::setFormFont(m_btnCancel, s.buttonFont);
    m_divider->setFixedWidth(s.dividerWeight);
    DialogLook::setFormFont(m_labHead, s.headFont, true);
    DialogLook::setHeightOrFree(m_labHead, s.headHeight);
    DialogLook::setFormFont(m_txtInput, s.inputFont);
    DialogLook::setHeightOrFree(m_txtInput, s.inputHeight);
    layout()->setSpacing(s.gap);
}

void InputPopup::updateLayout(const QSize &stageSize)
{
    const AppModel &model = AppModel::getInstance();
    applyDensity(model.deviceRes, model.stageWidth);
    // 80 percent of the stage, capped at 650 for VERY_VERY_HIGH only: there a stage 1080 wide
    // gives 864 and so 650, one 720 wide gives 576.
    const int widest = stageSize.width() * 80 / 100;
    const int width = model.deviceRes == ResolutionManager::VERY_VERY_HIGH
        ? qMin(VERY_VERY_HIGH_WIDTH, widest)
        : widest;
    setFixedWidth(width);
    // The head wraps, so its height depends on the width; that is why the width is fixed first and
    // the height is asked for it.
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                     : sizeHint().height();
    setFixedHeight(qMin(height, stageSize.height()));
}

void InputPopup::firstButton()
{
    const QString text = m_txtInput->text().trimmed();
    // The trimmed text goes back into the field, so after a refusal the user sees what was
    // checked. Spaces alone become an empty name, which each of the save methods refuses.
    m_txtInput->setText(text);
    switch (mode()) {
    case Mode::GroupName:
        saveGroupName(text);
        break;
    case Mode::Location:
        saveLocation(text);
        break;
    case Mode::Notebook:
        saveNotebook(text);
        break;
    }
}

void InputPopup::saveGroupName(const QString &text)
{
    if (text.isEmpty()) {
        toast(EMPTY_GROUP_NAME);
        return;
    }
    // The new name travels in Mode, not in Option. Nothing is stored here; that is left to whoever
    // receives the broadcast.
    OptionDataClass data;
    data.Action = GROUP_NAME_CHANGED;
    data.Mode = text;
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
    close();
}

void InputPopup::saveLocation(const QString &text)
{
    if (text.isEmpty()) {
        toast(EMPTY_LOCATION_NAME);
        return;
    }
    // An unchanged name, case aside, closes without a write. This comes before the list test,
    // because the entry being edited may be in that list and would be refused as its own
    // duplicate. An empty name cannot match, as text is not empty here.
    if (sameName(text, name)) {
        close();
        return;
    }
    if (allLocation && listHolds(*allLocation, QStringLiteral("LocationName"), text)) {
        toast(LOCATION_EXISTS);
        return;
    }
    if (editMode)
        LocationDAO().updateLocation(text, locationID);
    else
        LocationDAO().createLocation(text);
    close();
}

void InputPopup::saveNotebook(const QString &text)
{
    if (text.isEmpty()) {
        toast(EMPTY_NOTEBOOK_NAME);
        return;
    }
    // Tested before the unchanged-name shortcut below, so the default title is refused in upper or
    // lower case even when it is the current name.
    if (sameName(text, DEFAULT_NOTEBOOK_NAME)) {
        toast(DEFAULT_NAME_REFUSED);
        return;
    }
    if (sameName(text, name)) {
        close();
        return;
    }
    // Without a list from the opener this test is skipped. A match keeps the dialog open for
    // another try.
    if (allNotebook && listHolds(*allNotebook, QStringLiteral("NotebookTitle"), text)) {
        toast(NOTEBOOK_EXISTS);
        return;
    }
    if (editMode)
        NotebookDAO().updateNotebook(text, notebookID);
    else
        NotebookDAO().createNotebook(text);
    close();
}

void InputPopup::secondButton()
{
    // The name is read before closing. The object has to outlive close(), because the confirmation
    // still takes its fields and owner().
    const bool deletes = m_btnCancel->objectName() == DELETE;
    close();
    if (deletes)
        openDeleteConfirmation();
}

void InputPopup::openDeleteConfirmation()
{
    QVariantMap data {
        { QStringLiteral("isSynced"), 0 },
    };
    // Group name mode does not get here, since its second button is Cancel, so whatever is not a
    // location is a notebook.
    if (mode() == Mode::Location) {
        data.insert(QStringLiteral("labHead"), QStringLiteral("Delete Location : ") + title);
        data.insert(QStringLiteral("labMessage"),
            QStringLiteral("Are you sure you want to delete this location ?"));
        data.insert(QStringLiteral("itemID"), locationID);
        data.insert(QStringLiteral("itemType"), QStringLiteral("LOCATION"));
    } else {
        data.insert(QStringLiteral("labHead"), QStringLiteral("Delete Notebook : ") + title);
        data.insert(QStringLiteral("labMessage"),
            QStringLiteral("Are you sure you want to delete this notebook ?"));
        data.insert(QStringLiteral("itemID"), notebookID);
        data.insert(QStringLiteral("itemType"), QStringLiteral("NOTEBOOK"));
        data.insert(QStringLiteral("isDefaultNoteBook"), isDefault);
        // An exact comparison, unlike sameName(): a difference in case gives 0.
        data.insert(QStringLiteral("isSelected"),
            title == AppModel::getInstance().selectedNotebook ? 1 : 0);
    }
    UiRegistry::createPopup(ALERT_POPUP, data)->open(owner(), true);
}
