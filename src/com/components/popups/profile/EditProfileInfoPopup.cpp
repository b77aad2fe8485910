#include "com/components/popups/profile/EditProfileInfoPopup.h"

#include "clock/Clock.h"
#include "com/components/controls/NativeTextField.h"
#include "com/components/controls/NativeTextInput.h"
#include "com/components/popups/DialogLook.h"
#include "com/components/popups/KeyboardLift.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/ResolutionManager.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "ui/UiRegistry.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

namespace Rules = ProfileFieldRules;

namespace {

// Font sizes and heights in pixels for one screen density, applied together by applyDensity().
struct DensitySizes
{
    int inputFont;
    int buttonFont;
    int headHeight; // 0: as its text needs
    int headFont;
    int gap;
    int buttonBarHeight;
};

// A density that matches none of the three tests, an unknown one included, gets the last and
// smallest set.
DensitySizes sizesFor(const QString &density)
{
    if (density == ResolutionManager::VERY_VERY_HIGH)
        return { 34, 28, 110, 40, 50, 95 };
    if (density == ResolutionManager::VERY_HIGH)
        return { 28, 22, 85, 32, 40, 75 };
    if (density == ResolutionManager::HIGH)
        return { 26, 20, 80, 30, 35, 70 };
    // MEDIUM and LOW: the heading as its text needs, the rest as laid out.
    return { 24, 18, 0, 24, 16, 55 };
}

// The parent owns the input and the input owns its validator. The pattern has to accept every
// shorter text too, the empty one included, or the user could not type or clear the field step by
// step.
QLineEdit *digitInput(QWidget *parent, const char *name, const QString &prompt, const char *pattern)
{
    auto *input = new QLineEdit(parent);
    input->setObjectName(QLatin1StringView(name));
    input->setPlaceholderText(prompt);
    // Typing only: a text set from the stored value is shown as it is.
    input->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QLatin1StringView(pattern)), input));
    // A hint only asks for a suitable on-screen keyboard; it is the validator that keeps other
    // characters out.
    input->setInputMethodHints(Qt::ImhDigitsOnly);
    return input;
}

// An empty notice means there is nothing to report. showDate() passes its notice on after every
// edit, so without this test each accepted keystroke would raise a blank toast.
void toast(const QString &notice)
{
    if (!notice.isEmpty())
        ToastNotification::ShowToastMessage(Rules::framed(notice));
}

} // namespace

// Makes no child widgets, because the mode is still unset here. The date taken now stays fixed, so
// a pop-up left open past midnight keeps judging by the day it was made.
EditProfileInfoPopup::EditProfileInfoPopup(QWidget *parent)
    : Popup(NAME, parent)
    , m_currDate(Clock::now())
{
    setClosesOnOutsideTap(true);
    setFrameShape(QFrame::NoFrame);
    // The # selectors match object names given in build(); renaming a widget there silently drops
    // its style.
    setStyleSheet(QStringLiteral(
        "EditProfileInfoPopup { background: #FFFFFF; }"
        "QLabel#labHead { color: #33475B; padding: 0px 20px; }"
        "QLineEdit, QPlainTextEdit { padding: 4px 8px; border: 1px solid #AAB4BE;"
        " border-radius: 3px; color: #222222; background: #FFFFFF; }"
        "QLineEdit:focus, QPlainTextEdit:focus { border: 2px solid #1C6FB8; }"
        "QLabel#dateSlash { color: #6B7785; }"
        "QWidget#btnBar { border-top: 1px solid #C8CED4; }"
        "QFrame#divider { background: #C8CED4; }"
        "QWidget#btnBar QPushButton { border: none; background: #FFFFFF; color: #1C6FB8; }"
        "QWidget#btnBar QPushButton:pressed { background: #D5E5F4; }"));
}

void EditProfileInfoPopup::registerWithUi()
{
    // Both fields are filled before the pop-up is handed over, which is what build() relies on. A
    // key absent from the map gives an empty string, and an empty mode leads to a pop-up without
    // heading or input.
    UiRegistry::registerPopup(NAME, [](const QVariant &data) -> Popup * {
        auto *popup = new EditProfileInfoPopup;
        const QVariantMap f = data.toMap();
        popup->mode = f.value(QStringLiteral("mode")).toString();
        popup->strData = f.value(QStringLiteral("strData")).toString();
        return popup;
    });
}

QString EditProfileInfoPopup::headingFor(const QString &mode)
{
    if (mode == MODE_NAME)
        return QStringLiteral("Edit Name");
    if (mode == MODE_LOCATION)
        return QStringLiteral("Edit Location");
    if (mode == MODE_STATUS)
        return QStringLiteral("Change Status");
    if (mode == MODE_PHONE)
        return QStringLiteral("Change Phone No.");
    if (mode == MODE_DOB)
        return QStringLiteral("Add Date of Birth");
    return {};
}

// Called from both updateLayout() and onOpened(), whichever comes first; later calls return at
// once. Changing the mode afterwards therefore has no effect on the inputs.
void EditProfileInfoPopup::build()
{
    if (m_built)
        return;
    m_built = true;

    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);

    m_labHead = new QLabel(this);
    m_labHead->setObjectName(QStringLiteral("labHead"));
    m_labHead->setTextFormat(Qt::PlainText);
    m_labHead->setWordWrap(true);
    m_labHead->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_labHead->setText(headingFor(mode));
    m_column->addWidget(m_labHead);

    auto *inputs = new QWidget(this);
    auto *inputRow = new QVBoxLayout(inputs);
    inputRow->setContentsMargins(20, 0, 20, 0);

    if (mode == MODE_NAME || mode == MODE_LOCATION) {
        m_txtInput = new NativeTextInput(inputs);
        m_txtInput->setObjectName(QStringLiteral("txtInput"));
        m_txtInput->setMultiline(false);
        m_txtInput->setEnable(true);
        m_txtInput->setAutoCap(true);
        m_txtInput->setMaxChar(mode == MODE_NAME ? NAME_MAX_CHAR : LOCATION_MAX_CHAR);
        m_txtInput->setText(strData);
        inputRow->addWidget(m_txtInput);
    } else if (mode == MODE_STATUS) {
        m_txtStatus = new QPlainTextEdit(inputs);
        m_txtStatus->setObjectName(QStringLiteral("txtStatus"));
        // Tab moves on to the next widget instead of putting a tab character into the status.
        m_txtStatus->setTabChangesFocus(true);
        m_txtStatus->setPlainText(strData);
        // Room for four lines plus 16 pixels for padding and border. The line height depends on
        // the font, so applyDensity() works this out again after changing it.
        m_txtStatus->setFixedHeight(m_txtStatus->fontMetrics().lineSpacing() * 4 + 16);
        inputRow->addWidget(m_txtStatus);
    } else if (mode == MODE_PHONE) {
        // A stored "+91 - 5550123" fills the inputs with "+91" and "5550123".
        const Rules::PhoneParts parts = Rules::splitPhone(strData);
        m_txtISD = digitInput(inputs, "txtISD", QStringLiteral("+Code"), "\\+?\\d{0,4}");
        m_txtNumber = digitInput(inputs, "txtNumber", QStringLiteral("Phone no."), "\\d{0,15}");
        // Replaces the digits-only hint that digitInput() has just set.
        m_txtNumber->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        m_txtISD->setText(parts.code);
        m_txtNumber->setText(parts.number);
        auto *row = new QHBoxLayout;
        row->addWidget(m_txtISD, 1);
        row->addWidget(m_txtNumber, 3);
        inputRow->addLayout(row);
    } else if (mode == MODE_DOB) {
        const Rules::DateParts parts = Rules::splitDate(strData);
        m_txtDOBMonth = digitInput(inputs, "txtDOBMonth", QStringLiteral("MM"), "\\d{0,2}");
        m_txtDOBDay = digitInput(inputs, "txtDOBDay", QStringLiteral("DD"), "\\d{0,2}");
        m_txtDOBYear = digitInput(inputs, "txtDOBYear", QStringLiteral("YYYY"), "\\d{0,4}");
        m_txtDOBMonth->setText(parts.month);
        m_txtDOBDay->setText(parts.day);
        m_txtDOBYear->setText(parts.year);
        auto *row = new QHBoxLayout;
        // Makes a new label on each call, since one widget cannot stand in two places of a row.
        const auto slash = [inputs] {
            auto *label = new QLabel(QStringLiteral("/"), inputs);
            label->setObjectName(QStringLiteral("dateSlash"));
            return label;
        };
        row->addWidget(m_txtDOBMonth, 2);
        row->addWidget(slash());
        row->addWidget(m_txtDOBDay, 2);
        row->addWidget(slash());
        row->addWidget(m_txtDOBYear, 3);
        inputRow->addLayout(row);
        // textEdited fires for the user's typing but not for setText(). That keeps the corrections
        // written by showDate() from calling these handlers again, and leaves a stored date as it
        // is until the user edits it.
        connect(m_txtDOBMonth, &QLineEdit::textEdited, this,
            [this] { showDate(Rules::monthEdited(dateParts())); });
        connect(m_txtDOBDay, &QLineEdit::textEdited, this,
            [this] { showDate(Rules::dayEdited(dateParts())); });
        connect(m_txtDOBYear, &QLineEdit::textEdited, this,
            [this] { showDate(Rules::yearEdited(dateParts(), m_currDate.date().year())); });
    }
    m_column->addWidget(inputs);

    m_btnBar = new QWidget(this);
    m_btnBar->setObjectName(QStringLiteral("btnBar"));
    m_btnBar->setAttribute(Qt::WA_StyledBackground);
    m_btnOk = new QPushButton(QStringLiteral("OK"), m_btnBar);
    m_btnOk->setObjectName(QStringLiteral("btnOk"));
    auto *divider = new QFrame(m_btnBar);
    divider->setObjectName(QStringLiteral("divider"));
    divider->setFrameShape(QFrame::NoFrame);
    divider->setFixedWidth(1);
    divider->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_btnCancel = new QPushButton(QStringLiteral("Cancel"), m_btnBar);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *bar = new QHBoxLayout(m_btnBar);
    // The one-pixel top margin keeps the buttons from covering the bar's top border.
    bar->setContentsMargins(0, 1, 0, 0);
    bar->setSpacing(0);
    for (QPushButton *b : { m_btnOk, m_btnCancel }) {
        // With the Ignored policy the caption widths do not count, so the equal stretch factors
        // give OK and Cancel the same width.
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
        // Pressing a button must not take the focus from the input, so typing can go on after a
        // refused value.
        b->setFocusPolicy(Qt::NoFocus);
    }
    bar->addWidget(m_btnOk, 1);
    bar->addWidget(divider);
    bar->addWidget(m_btnCancel, 1);
    m_column->addWidget(m_btnBar);

    // A press leaves no button of the bar held.
    connect(m_btnOk, &QPushButton::clicked, this, [this] {
        m_btnOk->setDown(false);
        confirm();
    });
    connect(m_btnCancel, &QPushButton::clicked, this, [this] {
        m_btnCancel->setDown(false);
        close();
    });

    m_lift = new KeyboardLift(this);
}

void EditProfileInfoPopup::applyDensity(const QString &density)
{
    if (density == m_appliedDensity)
        return;
    m_appliedDensity = density;
    const DensitySizes s = sizesFor(density);
    DialogLook::setFormFont(m_labHead, s.headFont, true);
    if (s.headHeight > 0) {
        m_labHead->setFixedHeight(s.headHeight);
    } else {
        m_labHead->setMinimumHeight(0);
        m_labHead->setMaximumHeight(QWIDGETSIZE_MAX);
        m_labHead->setContentsMargins(0, 16, 0, 0);
    }
    m_column->setSpacing(s.gap);
    m_btnBar->setFixedHeight(s.buttonBarHeight);
    for (QPushButton *b : { m_btnOk, m_btnCancel })
        DialogLook::setFormFont(b, s.buttonFont);
    for (QWidget *w : std::initializer_list<QWidget *> {
             m_txtStatus, m_txtISD, m_txtNumber, m_txtDOBMonth, m_txtDOBDay, m_txtDOBYear }) {
        if (w)
            DialogLook::setFormFont(w, s.inputFont);
    }
    if (m_txtStatus)
        m_txtStatus->setFixedHeight(m_txtStatus->fontMetrics().lineSpacing() * 4 + 16);
}

// The order matters: widgets must exist before they get fonts, and fonts must be set before the
// height is measured. The width is 80 percent of the stage, so a stage 1080 wide gives 864.
void EditProfileInfoPopup::updateLayout(const QSize &stageSize)
{
    build();
    applyDensity(AppModel::getInstance().deviceRes);
    const int width = stageSize.width() * 80 / 100;
    setFixedWidth(width);
    // The heading wraps, so the height needed can depend on the width just chosen. The result is
    // cut to the stage height.
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                     : layout()->totalSizeHint().height();
    setFixedHeight(qMin(height, stageSize.height()));
}

// build() creates the inputs of one mode only, so at most one branch applies. The phone and date
// forms start in their first field.
void EditProfileInfoPopup::onOpened()
{
    build();
    m_lift->start();
    if (m_txtInput) {
        m_txtInput->OpenKeyboard();
        // The whole text selected, so typing replaces it; also when the
        // window takes its activation only later.
        m_txtInput->field()->selectAll();
    } else if (m_txtISD) {
        m_txtISD->setFocus(Qt::OtherFocusReason);
    } else if (m_txtDOBMonth) {
        m_txtDOBMonth->setFocus(Qt::OtherFocusReason);
    } else if (m_txtStatus) {
        // One frame later: the area is laid out only after the opening pass.
        QTimer::singleShot(
            0, m_txtStatus, [status = m_txtStatus] { status->setFocus(Qt::OtherFocusReason); });
    }
}

void EditProfileInfoPopup::onClosed()
{
    // The lift is null if the pop-up closes before build() has run.
    if (m_lift)
        m_lift->stop();
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
}

// Valid only in the date mode, where all three inputs exist.
Rules::DateParts EditProfileInfoPopup::dateParts() const
{
    return { m_txtDOBMonth->text(), m_txtDOBDay->text(), m_txtDOBYear->text() };
}

void EditProfileInfoPopup::showDate(const Rules::DateFix &fix)
{
    // setText() moves the cursor to the end, so rewriting an unchanged field would disturb someone
    // typing in the middle of it.
    const auto put = [](QLineEdit *input, const QString &text) {
        if (input->text() != text)
            input->setText(text);
    };
    put(m_txtDOBMonth, fix.date.month);
    put(m_txtDOBDay, fix.date.day);
    put(m_txtDOBYear, fix.date.year);
    toast(fix.notice);
}

// The tidied text goes back into the input even when the value is refused, so the user sees what
// was judged.
void EditProfileInfoPopup::confirm()
{
    Rules::Verdict verdict;
    if (m_txtInput) {
        verdict = mode == MODE_NAME ? Rules::checkName(m_txtInput->text())
                                    : Rules::checkLocation(m_txtInput->text());
        m_txtInput->setText(verdict.inputs.value(0));
    } else if (m_txtStatus) {
        verdict = Rules::checkStatus(m_txtStatus->toPlainText());
        // setPlainText() resets the cursor and the undo history, hence the comparison first.
        if (m_txtStatus->toPlainText() != verdict.inputs.value(0))
            m_txtStatus->setPlainText(verdict.inputs.value(0));
    } else if (m_txtISD) {
        verdict = Rules::checkPhone(m_txtISD->text(), m_txtNumber->text());
        m_txtISD->setText(verdict.inputs.value(0));
        m_txtNumber->setText(verdict.inputs.value(1));
    } else if (m_txtDOBMonth) {
        // Nothing is written back here, because checkDate() returns its inputs unchanged.
        verdict = Rules::checkDate(dateParts(), m_currDate.date());
    } else {
        // An unknown mode has no input, so OK does nothing and the pop-up stays open.
        return;
    }
    if (!verdict.valid()) {
        toast(verdict.notice);
        return;
    }
    answer(verdict.answer);
}

// Broadcasts before closing, so listeners run while the pop-up still exists. The guarded pointer
// turns null if one of them deletes it, and close() is then skipped.
void EditProfileInfoPopup::answer(const QString &value)
{
    OptionDataClass data;
    data.Action = OPTION_CLICKED;
    data.Mode = mode;
    data.Option = value;
    const QPointer<EditProfileInfoPopup> self(this);
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
    // A listener may have taken the opener, and with it this pop-up, away.
    if (self)
        close();
}
