#include "com/components/popups/GCM_Share/GCM_Register_SharePopup.h"

#include "com/components/controls/NativeTextField.h"
#include "com/components/controls/NativeTextInput.h"
#include "com/components/controls/WorkingLabel.h"
#include "com/components/popups/AlertPopup.h"
#include "com/components/popups/DialogLook.h"
#include "com/components/popups/GCM_Share/AccountProtocol.h"
#include "com/components/popups/GCM_Share/FirstLoginPull.h"
#include "com/components/popups/GCM_Share/ReplyWait.h"
#include "com/components/popups/SyncPopupName.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/AfterWrites.h"
#include "com/model/DataModel/ConfigDAO.h"
#include "com/model/ReadableSize.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/HeaderIconModel.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using L = QLatin1StringView;

// Puts a line break before and after the notice: "Save" becomes "\nSave\n".
QString framed(const QString &text)
{
    return QLatin1Char('\n') + text + QLatin1Char('\n');
}

// Framed, with a space after the closing line break.
QString framedSpace(const QString &text)
{
    return framed(text) + QLatin1Char(' ');
}

// These strings must match names used elsewhere at run time: the first is compared with the active
// screen's name, the second is looked up in UiRegistry, and the third is the key of the title in
// the data map.
const QString NOTE_EDITOR = QStringLiteral("CreateNoteView");
const QString SHARE_POPUP = QStringLiteral("GCMSharePopup");
const QString NOTE_TITLE = QStringLiteral("noteTitle");

const QString SIGN_UP_LABEL = QStringLiteral("Sign Up");
const QString SIGN_IN_LABEL = QStringLiteral("Sign In");
const QString VERIFY_LABEL = QStringLiteral("Verify");
const QString SEND_LABEL = QStringLiteral("Send");
const QString SAVE_LABEL = QStringLiteral("Save");

const QString AUTHENTICATING = QStringLiteral("Authenticating ...");
const QString LOADING_DATA = QStringLiteral("Loading data...");
const QString BUSY_DEFAULT = QStringLiteral("Please wait ...");

const QString ENTER_NAME = QStringLiteral("Please enter your name");
const QString ENTER_EMAIL = QStringLiteral("Please enter your email address");
const QString ENTER_PASSWORD = QStringLiteral("Please enter a password");
const QString CODE_MISMATCH = QStringLiteral("The code did not match ...Please try again...");
const QString REGISTRATION_FAILED = QStringLiteral("Registration failed... Please try again...");
// Ends with an opening quote: whoever appends the address must also append the closing quote.
const QString CODE_ALREADY_SENT
    = QStringLiteral("A verification code has already been sent to your email id '");

// Sizes by density class; 0 leaves the control's own size.
struct OptionSizes
{
    L density;
    int gap;
    int buttonHeight;
    int buttonFont;
    int titleFont;
    int subtitleFont;
    int logoWidth; // HeaderIconModel::largeLogo
    // Used as it stands, like the gap: a 0 here would not fall back to a default size.
    int captionFont;
};

constexpr OptionSizes kOptionSizes[] {
    { ResolutionManager::LOW, 4, 50, 26, 31, 24, 114, 24 },
    { ResolutionManager::MEDIUM, 6, 70, 0, 0, 0, 114, 24 },
    { ResolutionManager::HIGH, 10, 0, 0, 0, 0, 128, 28 },
    { ResolutionManager::VERY_HIGH, 12, 80, 28, 0, 0, 192, 32 },
    { ResolutionManager::VERY_VERY_HIGH, 18, 110, 30, 44, 36, 256, 40 },
};

struct FormSizes
{
    L density;
    L headerIcon;
    int headerHeight;
    int closeWidth;
    int inputFont;
    int inputHeight;
    int messageFont;
    int forgotFont;
    int switchFont;
    int codeFont;
    int codeSpace;
    int buttonFont;
    int buttonHeight;
    int linkHeight; // the text links' least height; "LOW" keeps a finger's target
};

constexpr FormSizes kFormSizes[] {
    { ResolutionManager::LOW, L("TovraIcon"), 0, 70, 22, 0, 24, 20, 22, 24, 24, 18, 50,
        ReadableSize::LOW_TARGET_PX },
    { ResolutionManager::MEDIUM, L("TovraIconMed"), 0, 70, 22, 0, 24, 20, 22, 24, 24, 18, 70, 0 },
    { ResolutionManager::HIGH, L("TovraIcon"), 90, 90, 24, 65, 26, 22, 24, 26, 26, 20, 75, 0 },
    { ResolutionManager::VERY_HIGH, L("TovraIcon"), 110, 110, 30, 80, 32, 28, 30, 30, 30, 24, 80,
        0 },
    { ResolutionManager::VERY_VERY_HIGH, L("TovraIcon"), 140, 140, 36, 90, 36, 36, 36, 36, 38, 30,
        110, 0 },
};

// The sizes a dash leaves to the controls themselves.
constexpr int OWN_HEADER_HEIGHT = 70;
constexpr int OWN_OPTION_BUTTON_HEIGHT = 75;
constexpr int OWN_OPTION_BUTTON_FONT = 26;
constexpr int OWN_TITLE_FONT = 36;
constexpr int OWN_SUBTITLE_FONT = 28;

// Returns the first row whose density equals the given one. The fallback is found by position, not
// by name, so a table passed here needs at least three rows and must keep its "HIGH" row at index
// 2; a row inserted above it would silently change the fallback.
template <typename Row, size_t N> const Row &rowFor(const Row (&rows)[N], const QString &density)
{
    for (const Row &row : rows)
        if (density == row.density)
            return row;
    return rows[2]; // "HIGH", and any class not known yet
}

// Resolves a 0 from the size tables: the option button height is 0 for "HIGH", so own(0, 75) gives
// 75, while "VERY_HIGH" has 80 and keeps it.
int own(int size, int fallback)
{
    return size > 0 ? size : fallback;
}

// The close control is disabled while a request is out: its cross fades.
QIcon closeIcon(const QImage &cross)
{
    const QPixmap normal = QPixmap::fromImage(cross);
    QPixmap faded(normal.size());
    // A pixmap created from a size alone has undefined content, so it is cleared before the
    // half-transparent cross is drawn on it.
    faded.fill(Qt::transparent);
    QPainter painter(&faded);
    painter.setOpacity(0.35);
    painter.drawPixmap(0, 0, normal);
    // The painter has to let go of the pixmap before the pixmap is copied into the icon.
    painter.end();
    QIcon icon(normal);
    icon.addPixmap(faded, QIcon::Disabled);
    return icon;
}

// A password input: the same look as the text inputs, but what is typed is
// shown as dots. The typing goes to a masked line over the input's own field,
// which keeps the text, so the input reads and writes as every other one.
class MaskedInput : public NativeTextInput
{
public:
    explicit MaskedInput(QWidget *parent)
        : NativeTextInput(parent)
        , m_line(new QLineEdit(this))
    {
        m_line->setObjectName(QStringLiteral("mask"));
        m_line->setEchoMode(QLineEdit::Password);
        m_line->setFrame(false);
        // The masked line takes the same length limit as the field behind it, so it does not
        // accept text that the field would have no room for.
        m_line->setMaxLength(maxChar());
        m_line->setAttribute(Qt::WA_MacShowFocusRect, false);
        // The field's own look, which the hidden field would have shown.
        m_line->setStyleSheet(QStringLiteral(
            "QLineEdit { background: #FFFFFF; color: #333333; border: 1px solid #BDBDBD;"
            " border-bottom-color: #9E9E9E; }"));
        field()->hide();
        // Focus given to the input as a whole goes to the masked line, because the field that
        // would normally take it is hidden.
        setFocusProxy(m_line);
        // The two connections keep both texts equal without looping. textEdited fires for typing
        // only, not for setText(), so the update coming back from the field does not start another
        // round. The comparison in the second connection leaves the line alone when it already
        // holds the text; setting it again would move the cursor to the end while the user types
        // in the middle.
        connect(m_line, &QLineEdit::textEdited, this, [this](const QString &t) { setText(t); });
        connect(field(), &QPlainTextEdit::textChanged, this, [this] {
            if (m_line->text() != text())
                m_line->setText(text());
        });
    }

    // The prompt goes on the visible line; one set on the hidden field would not be seen.
    void setPlaceholder(const QString &text) { m_line->setPlaceholderText(text); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // The base class handles the resize first, so that the font, padding and geometry copied
        // below are those the field has after it.
        NativeTextInput::resizeEvent(event);
        m_line->setFont(field()->font());
        const QMargins pad = field()->padding();
        m_line->setTextMargins(pad.left() + 2, 0, pad.right() + 2, 0);
        m_line->setGeometry(field()->geometry());
    }

private:
    QLineEdit *m_line;
};

} // namespace

// Holds the widgets and the state of one pop-up. The widgets belong to the Qt parent tree, so
// deleting this struct frees none of them; the plain values further down are the form's progress.
struct GCM_Register_SharePopup::Ui
{
    QWidget *header = nullptr;
    QLabel *tovra = nullptr;
    QPushButton *btnClose = nullptr;
    QWidget *rectClose = nullptr;
    QScrollArea *scroll = nullptr;
    QWidget *body = nullptr;
    QVBoxLayout *column = nullptr;

    QLabel *btnTOVRA = nullptr;
    QLabel *imgLogo = nullptr;
    QLabel *labTitle = nullptr;
    QLabel *labSubtitle = nullptr;
    QPushButton *btnSignUp = nullptr;
    QPushButton *btnSignIn = nullptr;
    QLabel *label1 = nullptr;
    QWidget *codeSpace = nullptr;
    QPushButton *labHavingCode = nullptr;

    QLabel *labVerifyMsg = nullptr;
    QLabel *labForgot = nullptr;
    QLabel *labForgot2 = nullptr;
    NativeTextInput *txtName = nullptr;
    NativeTextInput *txtEmailID = nullptr;
    NativeTextInput *txtPassword = nullptr;
    NativeTextInput *txtRetypePassword = nullptr;
    NativeTextInput *txtLoginEmailID = nullptr;
    NativeTextInput *txtLoginPassword = nullptr;
    NativeTextInput *txtVerifyCode = nullptr;
    NativeTextInput *txtForgotEmailID = nullptr;
    NativeTextInput *txtForgotCode = nullptr;
    NativeTextInput *txtForgotPassword = nullptr;
    NativeTextInput *txtForgotPasswordRetype = nullptr;
    QPushButton *labForgotPassword = nullptr;
    QPushButton *btnBar = nullptr;
    QPushButton *labShowSignIn = nullptr;
    QPushButton *labShowSignUp = nullptr;

    WorkingLabel *hgLoading = nullptr;
    // Created as a child of the pop-up, so Qt deletes it and the destructor does not.
    FirstLoginPull *pull = nullptr;
    // The empty rows of a pending sign-up while they are written.
    AfterWrites pendingRows;

    // The reply wait calls back into the owner when the time limit passes, which is how
    // replyTimedOut() is reached.
    explicit Ui(GCM_Register_SharePopup *owner)
        : wait(owner, [owner] { owner->replyTimedOut(); })
    {
    }

    QString state = QString(LOGIN_OPTION);
    // The request whose reply is awaited, or None. At most one is out at a time: RegisterNow()
    // refuses to start while it is set, and the reply handler and the time limit both reset it.
    Request pending = Request::None;
    // The address that went out with the last request. identityOf() receives it along with the
    // reply text when an identity is read from a reply.
    QString submittedEmail;
    ReplyWait<GCM_Register_SharePopup> wait;
    // Set by onClosed() and not set back, so one instance serves one opening: afterwards
    // RegisterNow() sends nothing and replies are ignored.
    bool closing = false;
    // The density the sizes were last set for; it lets applyDensity() return early.
    QString appliedDensity;

    // The controls of each state besides the header, in the column's order.
    struct Shown
    {
        QWidget *widget;
        QList<QLatin1StringView> states;
    };
    // Drives both the layout and the visibility. A control of the form that is missing here would
    // be neither placed in the column nor hidden when the state changes.
    QList<Shown> shown;
};

GCM_Register_SharePopup::GCM_Register_SharePopup(QWidget *parent)
    : Popup(QString(NAME), parent)
    , m_ui(new Ui(this))
{
    Ui &u = *m_ui;
    setClosesOnOutsideTap(false);
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral(
        "GCM_Register_SharePopup { background: #FFFFFF; }"
        "QWidget#header { background: #33475B; }"
        "QPushButton#btnClose { border: none; background: transparent; }"
        "QWidget#rectClose { background: #4A6178; }"
        "QScrollArea, QWidget#body { background: #FFFFFF; border: none; }"
        "QLabel#btnTOVRA { color: #33475B; font-weight: bold; letter-spacing: 4px; }"
        "QLabel#labTitle { color: #222222; }"
        "QLabel#labSubtitle, QLabel#label1 { color: #5A6570; }"
        "QLabel#labVerifyMsg, QLabel#labForgot, QLabel#labForgot2 { color: #222222; }"
        "QPushButton#btnSignUp, QPushButton#btnSignIn, QPushButton#btnBar {"
        " border: none; border-radius: 6px; background: #1C6FB8; color: #FFFFFF;"
        " padding: 0 24px; }"
        "QPushButton#btnSignIn { background: #33475B; }"
        "QPushButton#btnSignUp:pressed, QPushButton#btnSignIn:pressed,"
        " QPushButton#btnBar:pressed { background: #14528A; }"
        "QPushButton#btnBar:disabled { background: #9DB5CC; color: #EEF3F8; }"
        "QPushButton[link=\"true\"] { border: none; background: transparent; color: #1C6FB8;"
        " text-decoration: underline; padding: 4px; }"
        "QPushButton[link=\"true\"]:pressed { color: #14528A; }"));

    u.header = new QWidget(this);
    u.header->setObjectName(QStringLiteral("header"));
    u.header->setAttribute(Qt::WA_StyledBackground);
    u.tovra = new QLabel(u.header);
    u.tovra->setObjectName(QStringLiteral("tovra"));
    u.tovra->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    u.btnClose = new QPushButton(u.header);
    u.btnClose->setObjectName(QStringLiteral("btnClose"));
    u.btnClose->setFocusPolicy(Qt::NoFocus);
    u.rectClose = new QWidget(u.btnClose);
    u.rectClose->setObjectName(QStringLiteral("rectClose"));
    u.rectClose->setAttribute(Qt::WA_StyledBackground);
    // The highlight is a child lying over the whole button, so it must let mouse events through to
    // the button.
    u.rectClose->setAttribute(Qt::WA_TransparentForMouseEvents);
    u.rectClose->hide();
    u.rectClose->lower();
    // The geometry is taken at each press because the button's size changes with the density.
    connect(u.btnClose, &QPushButton::pressed, this, [this] {
        m_ui->rectClose->setGeometry(m_ui->btnClose->rect());
        m_ui->rectClose->show();
    });
    // Qt also emits released when the pointer is dragged off a pressed button, so the highlight
    // goes away even when no click follows.
    connect(u.btnClose, &QPushButton::released, u.rectClose, &QWidget::hide);
    connect(u.btnClose, &QPushButton::clicked, this, [this] { close(); });
    auto *headerRow = new QHBoxLayout(u.header);
    headerRow->setContentsMargins(16, 0, 0, 0);
    headerRow->setSpacing(0);
    headerRow->addWidget(u.tovra, 1);
    headerRow->addWidget(u.btnClose);

    u.scroll = new QScrollArea(this);
    u.scroll->setFrameShape(QFrame::NoFrame);
    u.scroll->setWidgetResizable(true);
    u.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent because setWidget() below makes the scroll area its owner.
    u.body = new QWidget;
    u.body->setObjectName(QStringLiteral("body"));
    u.body->setAttribute(Qt::WA_StyledBackground);
    u.scroll->setWidget(u.body);
    u.column = new QVBoxLayout(u.body);
    u.column->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    u.column->setContentsMargins(0, 24, 0, 24);

    // These three helpers build the controls of the form. The object name matters beyond lookup:
    // the style sheet above selects by it, so a renamed control loses its look.
    auto label = [&](const char *name, const QString &text, bool wrap) {
        auto *l = new QLabel(text, u.body);
        l->setObjectName(QLatin1String(name));
        // Some of these labels later show an address the user typed. Plain text keeps Qt from
        // guessing that a text is markup and rendering it as such.
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(wrap);
        l->setAlignment(Qt::AlignCenter);
        return l;
    };
    auto button = [&](const char *name, const QString &text, bool link) {
        auto *b = new QPushButton(text, u.body);
        b->setObjectName(QLatin1String(name));
        // A tap on a button leaves the keyboard focus where it is.
        b->setFocusPolicy(Qt::NoFocus);
        b->setCursor(Qt::PointingHandCursor);
        // Set at creation, because the [link="true"] rules are matched when the style is applied
        // and a later change of the property would not restyle the button by itself.
        if (link)
            b->setProperty("link", true);
        return b;
    };
    // Builds an ordinary or a masked input behind the same type, so the rest of the code reads and
    // clears passwords like any other field. The prompt is set differently because the masked kind
    // hides its own field.
    auto input = [&](const char *name, const QString &prompt, bool masked) -> NativeTextInput * {
        NativeTextInput *in = nullptr;
        if (masked) {
            auto *m = new MaskedInput(u.body);
            m->setPlaceholder(prompt);
            in = m;
        } else {
            in = new NativeTextInput(u.body);
            in->field()->setPlaceholderText(prompt);
        }
        in->setObjectName(QLatin1String(name));
        in->setAutoCap(false);
        return in;
    };

    u.btnTOVRA = label("btnTOVRA", QStringLiteral("TOVRA"), false);
    u.imgLogo = label("imgLogo", QString(), false);
    u.labTitle = label("labTitle", QStringLiteral("Welcome to Tovra"), true);
    u.labSubtitle
        = label("labSubtitle", QStringLiteral("Your notes, chats and shares in one place"), true);
    u.btnSignUp = button("btnSignUp", QStringLiteral("Sign Up"), false);
    u.btnSignIn = button("btnSignIn", QStringLiteral("Sign In"), false);
    u.label1 = label("label1", QStringLiteral("Sign up or sign in to chat and share notes"), true);
    u.codeSpace = new QWidget(u.body);
    u.labHavingCode = button("labHavingCode", QStringLiteral("Already have a code?"), true);

    u.labVerifyMsg = label("labVerifyMsg", QString(), true);
    u.txtName = input("txtName", QStringLiteral("Name"), false);
    // Names are the exception to the helper's rule that automatic capitals are off; addresses,
    // codes and passwords must stay as typed.
    u.txtName->setAutoCap(true);
    u.txtEmailID = input("txtEmailID", QStringLiteral("Email address"), false);
    u.txtPassword = input("txtPassword", QStringLiteral("Password"), true);
    u.txtRetypePassword = input("txtRetypePassword", QStringLiteral("Retype password"), true);
    u.txtLoginEmailID = input("txtLoginEmailID", QStringLiteral("Email address"), false);
    u.txtLoginPassword = input("txtLoginPassword", QStringLiteral("Password"), true);
    u.txtVerifyCode = input("txtVerifyCode", QStringLiteral("Verification code"), false);
    u.txtForgotEmailID = input("txtForgotEmailID", QStringLiteral("Email address"), false);
    u.labForgot = label("labForgot",
        QStringLiteral("Enter the email address you registered with and we will mail you a "
                       "reset code."),
        true);
    u.txtForgotCode = input("txtForgotCode", QStringLiteral("Reset code"), false);
    u.labForgot2 = label("labForgot2",
        QStringLiteral("Enter the reset code we mailed to your email address."), true);
    u.txtForgotPassword = input("txtForgotPassword", QStringLiteral("New password"), true);
    u.txtForgotPasswordRetype
        = input("txtForgotPasswordRetype", QStringLiteral("Retype new password"), true);
    u.labForgotPassword = button("labForgotPassword", QStringLiteral("Forgot password?"), true);
    u.btnBar = button("btnBar", SIGN_UP_LABEL, false);
    u.labShowSignIn = button("labShowSignIn", QStringLiteral("Already registered? Sign in"), true);
    u.labShowSignUp = button("labShowSignUp", QStringLiteral("New user? Sign up"), true);

    const QList<QLatin1StringView> option { LOGIN_OPTION };
    // The order here is the order on screen, whatever the order of creation above: labForgot, for
    // example, is created after txtForgotEmailID but stands before it. A control listed with
    // several states, like btnBar, is one widget shared by them.
    u.shown = {
        { u.btnTOVRA, option },
        { u.imgLogo, option },
        { u.labTitle, option },
        { u.labSubtitle, option },
        { u.btnSignUp, option },
        { u.btnSignIn, option },
        { u.label1, option },
        { u.labVerifyMsg, { VERIFY } },
        { u.txtName, { REGISTER } },
        { u.txtEmailID, { REGISTER } },
        { u.txtPassword, { REGISTER } },
        { u.txtRetypePassword, { REGISTER } },
        { u.txtLoginEmailID, { SIGN_IN } },
        { u.txtLoginPassword, { SIGN_IN } },
        { u.txtVerifyCode, { VERIFY } },
        { u.labForgot, { FORGOT_PASSWORD } },
        { u.txtForgotEmailID, { FORGOT_PASSWORD } },
        { u.labForgot2, { FORGOT_PASSWORD_2 } },
        { u.txtForgotCode, { FORGOT_PASSWORD_2 } },
        { u.txtForgotPassword, { FORGOT_PASSWORD_3 } },
        { u.txtForgotPasswordRetype, { FORGOT_PASSWORD_3 } },
        { u.labForgotPassword, { SIGN_IN } },
        { u.btnBar,
            { REGISTER, SIGN_IN, VERIFY, FORGOT_PASSWORD, FORGOT_PASSWORD_2, FORGOT_PASSWORD_3 } },
        { u.labShowSignIn, { REGISTER, VERIFY } },
        { u.labShowSignUp, { SIGN_IN, VERIFY } },
        // Shown in "LoginOption" only while a sign-up is pending.
        { u.codeSpace, option },
        { u.labHavingCode, option },
    };
    for (const Ui::Shown &s : std::as_const(u.shown))
        u.column->addWidget(s.widget, 0, Qt::AlignHCenter);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(u.header);
    root->addWidget(u.scroll, 1);

    // Parented to the pop-up but kept out of the layout, so showing it does not push the form
    // aside; lock() raises it over the form.
    u.hgLoading = new WorkingLabel(this);
    u.hgLoading->setObjectName(QStringLiteral("hgLoading"));
    u.hgLoading->btnCancel1()->hide();
    u.hgLoading->showBusy(BUSY_DEFAULT);
    u.hgLoading->hide();

    u.pull = new FirstLoginPull(this);
    // The pull runs only for accounts that already existed; its success joins the path a new
    // registration takes directly.
    connect(u.pull, &FirstLoginPull::finished, this, [this] { finishLogin(); });
    connect(u.pull, &FirstLoginPull::failed, this, [this] { m_ui->btnClose->setEnabled(true); });

    connect(u.btnSignUp, &QPushButton::clicked, this, [this] { showLink(L("btnSignUp")); });
    connect(u.btnSignIn, &QPushButton::clicked, this, [this] { showLink(L("btnSignIn")); });
    connect(u.labHavingCode, &QPushButton::clicked, this, [this] { showLink(L("labHavingCode")); });
    connect(u.labShowSignIn, &QPushButton::clicked, this, [this] { showLink(L("labShowSignIn")); });
    connect(u.labShowSignUp, &QPushButton::clicked, this, [this] { showLink(L("labShowSignUp")); });
    connect(u.labForgotPassword, &QPushButton::clicked, this,
        [this] { showLink(L("labForgotPassword")); });
    connect(u.btnBar, &QPushButton::clicked, this, [this] { RegisterNow(); });

    // Initialisation.
    AppModel::getInstance().SyncStatus = QString();
    setState(LOGIN_OPTION);
    applyDensity();
}

GCM_Register_SharePopup::~GCM_Register_SharePopup()
{
    // The handler comes off first, because the wait that holds it lives in the Ui struct deleted
    // next.
    takeHandlerOff();
    delete m_ui;
}

void GCM_Register_SharePopup::registerWithUi()
{
    // The data may be a map with a "noteTitle" entry or a plain value that converts to a string;
    // with neither, the title keeps its default. The title also serves as a mode: onOpened() and
    // openAfterLogin() compare it with PDF_VIA_CHAT and TOVRA_DROPBOX_LOGIN.
    UiRegistry::registerPopup(QString(NAME), [](const QVariant &data) -> Popup * {
        auto *popup = new GCM_Register_SharePopup;
        if (data.typeId() == QMetaType::QVariantMap)
            popup->noteTitle = data.toMap().value(NOTE_TITLE).toString();
        else if (data.canConvert<QString>())
            popup->noteTitle = data.toString();
        return popup;
    });
}

QString GCM_Register_SharePopup::currentState() const
{
    return m_ui->state;
}

bool GCM_Register_SharePopup::isEmailValid(const QString &text)
{
    static const QRegularExpression shape(QRegularExpression::anchoredPattern(QStringLiteral(
                                              "[A-Z0-9._%+-]+@(?:[A-Z0-9-]+\\.)+[A-Z]{2,4}")),
        QRegularExpression::CaseInsensitiveOption);
    // Letters beyond ASCII that fold to A to Z (the Kelvin sign) are no letters here.
    for (const QChar c : text)
        if (c.unicode() > 0x7F)
            return false;
    return shape.match(text).hasMatch();
}

// --- lifecycle ---------------------------------------------------------------

void GCM_Register_SharePopup::onOpened()
{
    const AppModel &model = AppModel::getInstance();
    // Without a registered address the form starts from the choice between signing up and signing
    // in. This also calls setState() again, which brings the "Already have a code?" link up to
    // date.
    if (model.gcmRegisteredEmailID.isEmpty())
        setState(LOGIN_OPTION);
    applyDensity();
    centerPopup();
    if (noteTitle == PDF_VIA_CHAT && model.gcmRegisteredEmailID.isEmpty())
        ToastNotification::ShowToastMessage(
            framed(QStringLiteral("Please log in to Tovra to use the Chat and Share feature...")));
}

void GCM_Register_SharePopup::onClosed()
{
    // Set before anything else is taken down, so that neither a tap nor a reply can carry the form
    // on from here.
    m_ui->closing = true;
    takeHandlerOff();
    // Stops a profile pull that is still running, and does so without a signal or a notice.
    m_ui->pull->cancel();
    AppModel &model = AppModel::getInstance();
    // A sign-up left before its code was confirmed keeps no ids.
    if (model.gcmRegisteredEmailID.isEmpty()) {
        model.gcmRegistrationID.clear();
        model.gcmRegisteredUserID.clear();
    }
    // A field inside the closed pop-up should not go on receiving the keyboard; focus held by a
    // widget outside it is left alone.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
}

void GCM_Register_SharePopup::centerPopup()
{
    // The popup manager does the placing. Off a stage there is nothing to place against, and the
    // call does nothing.
    if (Stage *s = stage())
        s->popups()->layoutPopup(this);
}

void GCM_Register_SharePopup::updateLayout(const QSize &stageSize)
{
    // Before the widths are set, the sizes are brought to the current density; when it has not
    // changed, this costs one comparison.
    applyDensity();
    setFixedSize(stageSize);
    Ui &u = *m_ui;
    // The form keeps to a readable width on wide screens.
    const int width = qMin(stageSize.width() * 85 / 100, 900);
    // Inputs and text labels get the common width, which also gives wrapped labels a width to wrap
    // at. The logo is a QLabel too, but is skipped so that it keeps the size of its picture. On a
    // stage 1000 wide the width is 850; at 1200 the 85 per cent would be 1020, so it stops at 900.
    for (const Ui::Shown &s : std::as_const(u.shown)) {
        if (auto *in = qobject_cast<NativeInput *>(s.widget)) {
            in->setFixedWidth(width);
            in->setWidth(width);
        } else if (qobject_cast<QLabel *>(s.widget) && s.widget != u.imgLogo)
            s.widget->setFixedWidth(width);
    }
    u.btnBar->setFixedWidth(width);
    // The two option buttons are narrower than the form: at a width of 900 they get 675.
    u.btnSignUp->setFixedWidth(width * 3 / 4);
    u.btnSignIn->setFixedWidth(width * 3 / 4);
    u.codeSpace->setFixedWidth(width);
}

void GCM_Register_SharePopup::applyDensity()
{
    Ui &u = *m_ui;
    const QString density = AppModel::getInstance().deviceRes;
    if (density == u.appliedDensity)
        return;
    u.appliedDensity = density;
    const OptionSizes &o = rowFor(kOptionSizes, density);
    const FormSizes &f = rowFor(kFormSizes, density);
    const HeaderIconModel &icons = HeaderIconModel::getInstance();

    u.column->setSpacing(o.gap);
    for (QPushButton *b : { u.btnSignUp, u.btnSignIn }) {
        b->setFixedHeight(own(o.buttonHeight, OWN_OPTION_BUTTON_HEIGHT));
        DialogLook::setPixelFont(b, own(o.buttonFont, OWN_OPTION_BUTTON_FONT), true);
    }
    DialogLook::setPixelFont(u.labTitle, own(o.titleFont, OWN_TITLE_FONT), true);
    DialogLook::setPixelFont(u.labSubtitle, own(o.subtitleFont, OWN_SUBTITLE_FONT));
    DialogLook::setPixelFont(u.btnTOVRA, own(o.titleFont, OWN_TITLE_FONT) + 8, true);
    u.imgLogo->setPixmap(QPixmap::fromImage(icons.largeLogo(o.logoWidth)));
    DialogLook::setPixelFont(u.label1, o.captionFont);

    const int headerHeight = own(f.headerHeight, OWN_HEADER_HEIGHT);
    u.header->setFixedHeight(headerHeight);
    const QImage &icon = icons.getIcon(f.headerIcon);
    u.tovra->setPixmap(QPixmap::fromImage(icon.height() > headerHeight * 4 / 5
            ? icon.scaledToHeight(headerHeight * 4 / 5, Qt::SmoothTransformation)
            : icon));
    u.btnClose->setFixedSize(f.closeWidth, headerHeight);
    u.btnClose->setIcon(closeIcon(icons.getIcon("Cancel")));
    const int side = headerHeight * 3 / 5;
    u.btnClose->setIconSize(QSize(side, side));

    for (const Ui::Shown &s : std::as_const(u.shown)) {
        auto *in = qobject_cast<NativeInput *>(s.widget);
        if (!in)
            continue;
        in->setFontSize(f.inputFont);
        if (f.inputHeight > 0) {
            in->setFixedHeight(f.inputHeight);
            in->setHeight(f.inputHeight);
        }
    }
    for (QWidget *w : { static_cast<QWidget *>(u.labVerifyMsg), static_cast<QWidget *>(u.labForgot),
             static_cast<QWidget *>(u.labForgot2) })
        DialogLook::setPixelFont(w, f.messageFont);
    DialogLook::setPixelFont(u.labForgotPassword, f.forgotFont);
    DialogLook::setPixelFont(u.labShowSignIn, f.switchFont);
    DialogLook::setPixelFont(u.labShowSignUp, f.switchFont);
    DialogLook::setPixelFont(u.labHavingCode, f.codeFont);
    for (QPushButton *link :
        { u.labForgotPassword, u.labShowSignIn, u.labShowSignUp, u.labHavingCode })
        link->setMinimumHeight(f.linkHeight);
    u.codeSpace->setFixedHeight(f.codeSpace);
    DialogLook::setPixelFont(u.btnBar, f.buttonFont, true);
    u.btnBar->setFixedHeight(f.buttonHeight);
}

// --- states ------------------------------------------------------------------

void GCM_Register_SharePopup::setState(QLatin1StringView state)
{
    // The one place where the state changes: it records the name, shows the controls listed for it
    // and labels the bar button to match. It does not clear fields, which later steps rely on,
    // since hidden fields still supply the address and password to later requests.
    Ui &u = *m_ui;
    u.state = QString(state);
    // Read at the time of the call, so a sign-up that becomes pending later shows its link only
    // after the next setState().
    const bool pendingSignUp = !AppModel::getInstance().registerEmailId.isEmpty();
    for (const Ui::Shown &s : std::as_const(u.shown)) {
        bool visible = s.states.contains(state);
        if (s.widget == u.labHavingCode || s.widget == u.codeSpace)
            visible = visible && pendingSignUp;
        s.widget->setVisible(visible);
    }
    if (state == REGISTER)
        u.btnBar->setText(SIGN_UP_LABEL);
    else if (state == SIGN_IN)
        u.btnBar->setText(SIGN_IN_LABEL);
    else if (state == VERIFY || state == FORGOT_PASSWORD_2)
        u.btnBar->setText(VERIFY_LABEL);
    else if (state == FORGOT_PASSWORD)
        u.btnBar->setText(SEND_LABEL);
    else if (state == FORGOT_PASSWORD_3)
        u.btnBar->setText(SAVE_LABEL);
    // Centring waits for the event loop, after the changes of visibility have been made. Because
    // this is the timer's context, the call is dropped if the pop-up is deleted first.
    QTimer::singleShot(0, this, [this] { centerPopup(); });
}

// Moves between states without sending anything. Each link works only from the states it belongs
// to, and a link that comes from another state is ignored. isFromHavingCode is set here because
// RegisterNow() uses it in "Verify" to decide where the credentials come from.
void GCM_Register_SharePopup::showLink(QLatin1StringView link)
{
    Ui &u = *m_ui;
    // A reference, not a copy: it changes as soon as setState() runs. The else-if chain makes this
    // harmless, since no further condition is tested after a branch is taken.
    const QString &from = u.state;
    if (link == L("btnSignUp") && from == LOGIN_OPTION) {
        setState(REGISTER);
    } else if (link == L("btnSignIn") && from == LOGIN_OPTION) {
        setState(SIGN_IN);
    } else if (link == L("labHavingCode") && from == LOGIN_OPTION) {
        // From here the form's sign-up fields may be empty, for instance when the earlier attempt
        // was made in another pop-up. The flag makes the verification use the name, address and
        // password kept in AppModel instead.
        isFromHavingCode = true;
        u.btnBar->setEnabled(true);
        u.labVerifyMsg->setText(
            CODE_ALREADY_SENT + AppModel::getInstance().registerEmailId + QLatin1Char('\''));
        setState(VERIFY);
    } else if (link == L("labShowSignIn") && (from == REGISTER || from == VERIFY)) {
        isFromHavingCode = false;
        // Leaving for the sign-in form drops what was typed for the sign-up, so nothing of it is
        // still there when the user comes back.
        for (NativeTextInput *in : { u.txtName, u.txtEmailID, u.txtPassword, u.txtRetypePassword })
            in->setText(QString());
        setState(SIGN_IN);
    } else if (link == L("labShowSignUp") && (from == SIGN_IN || from == VERIFY)) {
        isFromHavingCode = false;
        u.txtLoginEmailID->setText(QString());
        u.txtLoginPassword->setText(QString());
        setState(REGISTER);
    } else if (link == L("labForgotPassword") && from == SIGN_IN) {
        u.txtLoginEmailID->setText(QString());
        u.txtLoginPassword->setText(QString());
        setState(FORGOT_PASSWORD);
    }
}

// Starts the busy look. The disabled bar button is more than a look: RegisterNow() tests it and
// sends nothing while it is disabled. keepClose decides whether the user may still leave while the
// request is out.
void GCM_Register_SharePopup::lock(bool keepClose)
{
    Ui &u = *m_ui;
    u.btnBar->setEnabled(false);
    u.btnClose->setEnabled(keepClose);
    u.hgLoading->show();
    u.hgLoading->raise();
}

// The counterpart of lock(). A reply path that sends no further request and keeps the pop-up open
// must call it, or the form stays blocked. It does not touch the pending request, which its
// callers reset themselves.
void GCM_Register_SharePopup::unlock()
{
    Ui &u = *m_ui;
    u.hgLoading->hide();
    u.btnClose->setEnabled(true);
    u.btnBar->setEnabled(true);
}

// --- submitting --------------------------------------------------------------

namespace {

// Writes the trimmed text back as well as returning it. Later steps read some fields directly with
// text(), and so get the same value that was checked here.
QString trimmedIn(NativeTextInput *in)
{
    const QString t = in->text().trimmed();
    in->setText(t);
    return t;
}

QString emailIn(NativeTextInput *in)
{
    const QString t = in->text().trimmed().toLower();
    in->setText(t);
    return t;
}

} // namespace

void GCM_Register_SharePopup::refuse(const QString &notice)
{
    ToastNotification::ShowToastMessage(notice);
}

// Submits the current state, not just a registration. Each branch first tidies its fields, then
// checks them, and calls lock() only when the checks have passed, so a refusal leaves the form
// usable and sends nothing.
void GCM_Register_SharePopup::RegisterNow()
{
    Ui &u = *m_ui;
    // One request at a time: a locked form sends nothing.
    if (!u.btnBar->isEnabled() || u.pending != Request::None || u.closing)
        return;
    const AppModel &model = AppModel::getInstance();
    const QString &state = u.state;
    if (state == REGISTER) {
        // All four fields are tidied before the first check, so a refusal over one field leaves
        // the others tidied too. The checks then run in a fixed order and only the first problem
        // is reported.
        const QString name = trimmedIn(u.txtName);
        const QString email = emailIn(u.txtEmailID);
        const QString password = trimmedIn(u.txtPassword);
        const QString retyped = trimmedIn(u.txtRetypePassword);
        if (name.isEmpty())
            return refuse(ENTER_NAME);
        if (email.isEmpty())
            return refuse(ENTER_EMAIL);
        if (password.isEmpty())
            return refuse(ENTER_PASSWORD);
        if (!isEmailValid(email))
            return refuse(framed(QStringLiteral("Please enter a valid email address..")));
        if (password != retyped)
            return refuse(QStringLiteral("Passwords did not match..!!"));
        isFromHavingCode = false;
        lock();
        // The address is only checked at this point. The account details go out again with
        // Request::Register, once the reply says that the address is available.
        send(Request::FirstVerification, AccountProtocol::firstVerification(name, email, password),
            email);
    } else if (state == SIGN_IN) {
        isFromHavingCode = false;
        const QString email = emailIn(u.txtLoginEmailID);
        const QString password = trimmedIn(u.txtLoginPassword);
        if (email.isEmpty())
            return refuse(ENTER_EMAIL);
        if (password.isEmpty())
            return refuse(ENTER_PASSWORD);
        if (!isEmailValid(email))
            return refuse(framed(QStringLiteral("Please enter a valid email address..")));
        lock();
        send(Request::SignIn, AccountProtocol::userSignIn(email, password, model.deviceMACAddress),
            email);
    } else if (state == VERIFY) {
        const QString code = trimmedIn(u.txtVerifyCode);
        if (code.isEmpty())
            return refuse(QStringLiteral("Please enter the verification code..."));
        // A code that is not five characters long is refused here, with the same notice a wrong
        // code gets from the server, and costs no request.
        if (code.length() != 5)
            return refuse(framedSpace(CODE_MISMATCH));
        lock();
        u.hgLoading->showBusy(AUTHENTICATING);
        // Two sources for the same step. With a code from an earlier attempt, the name, address
        // and password come from AppModel. Right after a sign-up they are still in the hidden form
        // fields, and the two ids come from the VerificationCodeSent reply.
        if (isFromHavingCode)
            send(Request::VerifyHavingCode,
                AccountProtocol::verifyHavingCode(model.registerName, model.registerEmailId,
                    model.registerPassword, code, model.deviceMACAddress),
                model.registerEmailId);
        else
            send(Request::VerifyCode,
                AccountProtocol::verifyCode(code, u.txtEmailID->text(), u.txtPassword->text(),
                    model.gcmRegistrationID, model.gcmRegisteredUserID, model.deviceMACAddress),
                u.txtEmailID->text());
    } else if (state == FORGOT_PASSWORD) {
        const QString email = emailIn(u.txtForgotEmailID);
        if (email.isEmpty())
            return refuse(framed(ENTER_EMAIL));
        lock();
        send(Request::SendResetCode, AccountProtocol::sendResetCode(email), email);
    } else if (state == FORGOT_PASSWORD_2) {
        const QString email = trimmedIn(u.txtForgotEmailID);
        const QString code = trimmedIn(u.txtForgotCode);
        if (code.isEmpty())
            return refuse(framed(QStringLiteral("Please enter code sent to your email address")));
        // Passes true for keepClose, so the pop-up can be closed while this request is out;
        // onClosed() then takes the handler off.
        lock(true);
        send(Request::VerifyResetCode, AccountProtocol::verifyResetCode(code, email), email);
    } else if (state == FORGOT_PASSWORD_3) {
        const QString password = trimmedIn(u.txtForgotPassword);
        const QString retyped = trimmedIn(u.txtForgotPasswordRetype);
        if (password.isEmpty())
            return refuse(framed(QStringLiteral("Please enter a new password...")));
        if (retyped.isEmpty())
            return refuse(framed(QStringLiteral("Please confirm new password...")));
        if (password != retyped)
            return refuse(framed(QStringLiteral("Passwords did not match...")));
        lock();
        // The field is hidden by now, but still holds the address entered two states earlier.
        const QString email = u.txtForgotEmailID->text();
        send(Request::SaveNewPassword,
            AccountProtocol::saveNewPassword(password, email, model.deviceMACAddress), email);
    }
}

void GCM_Register_SharePopup::send(
    Request request, const QString &text, const QString &submittedEmail)
{
    Ui &u = *m_ui;
    // Listening starts before the request goes out, so that its reply has a handler to arrive at.
    // The caller has locked the form already, which is why the failure path below unlocks it.
    GCM *gcm = u.wait.listen(&GCM_Register_SharePopup::onGcmRegisterHandler);
    if (!gcm) {
        unlock();
        refuse(framed(REGISTRATION_FAILED));
        return;
    }
    // Recorded before the request is handed over, so a reply finds its request however soon it
    // comes.
    u.pending = request;
    u.submittedEmail = submittedEmail;
    gcm->RegisterGCM(text);
}

void GCM_Register_SharePopup::takeHandlerOff()
{
    m_ui->wait.stop();
}

void GCM_Register_SharePopup::replyTimedOut()
{
    Ui &u = *m_ui;
    // With nothing pending there is no lock to lift and no failure to report.
    if (u.pending == Request::None)
        return;
    takeHandlerOff();
    // Cleared along with the handler, so that a reply arriving after the notice is ignored and a
    // new attempt can be sent.
    u.pending = Request::None;
    unlock();
    refuse(framed(REGISTRATION_FAILED));
}

// --- replies -----------------------------------------------------------------

void GCM_Register_SharePopup::storeIdentity(
    const QString &name, const QString &email, const QString &userId, const QString &registrationId)
{
    // The model is filled before the write begins, because the write is handed only a callback and
    // not the values.
    AppModel &model = AppModel::getInstance();
    model.gcmRegisteredUsername = name;
    model.gcmRegisteredEmailID = email;
    model.gcmRegisteredUserID = userId;
    model.gcmRegistrationID = registrationId;
    // The pull's profile goes into these rows: it waits until they are in.
    ConfigDAO().AddGCMRegistrationData(m_ui->pull->identityRowsWriting());
}

void GCM_Register_SharePopup::confirmSignUp()
{
    // Expects storeIdentity() to have run: the download request below is built from the id and
    // address it put into the model.
    AppModel &model = AppModel::getInstance();
    // The account exists now: its password is no longer kept on the device.
    model.registerPassword.clear();
    ConfigDAO().updateProfileDetails(QString(), QString(ConfigDAO::REGISTER_PASSWORD));
    // Makes the SetUpShareInfo reply finish the login directly instead of starting the pull for an
    // existing account's groups and profile.
    isNewRegistration = true;
    m_ui->hgLoading->showBusy(LOADING_DATA);
    send(Request::DownloadData,
        AccountProtocol::downloadRequestData(model.gcmRegisteredUserID, model.gcmRegisteredEmailID),
        model.gcmRegisteredEmailID);
}

void GCM_Register_SharePopup::onGcmRegisterHandler(const GCMEvent &event)
{
    using AccountProtocol::AccountReply;
    Ui &u = *m_ui;
    // One reply ends the wait; a case that sends another request listens again through send().
    takeHandlerOff();
    // Copied before the reset, since the cases below need to know which request is being answered.
    const Request was = u.pending;
    u.pending = Request::None;
    // A late reply, or one after the pop-up closed, is nobody's.
    if (was == Request::None || u.closing)
        return;

    AppModel &model = AppModel::getInstance();
    const QString &reply = event.data;
    // A registration record counts as an identity only when it answers an account request. One
    // that arrives during the data download is treated as a failure.
    const bool accountRequest = was != Request::DownloadData;
    const auto failed = [this] {
        unlock();
        refuse(framed(REGISTRATION_FAILED));
    };

    const AccountReply kind = AccountProtocol::classifyAccountReply(reply);
    // There is no default, so a new reply kind needs its own case. Falling out of the switch would
    // leave the form locked with no request pending and no time limit running.
    switch (kind) {
    case AccountReply::NoInternet:
        unlock();
        refuse(framed(QStringLiteral("Login failed... Oops.. Tovra finds no data connection.")));
        return;
    case AccountReply::ServiceNotAvailable:
        unlock();
        refuse(QStringLiteral("\nOops.. Tovra finds no data connection.\nPlease try again.."));
        return;
    case AccountReply::NoPlayServices: {
        unlock();
        auto *alert = new AlertPopup;
        alert->open(this, true);
        alert->applyFields(QVariantMap {
            { QStringLiteral("itemType"), QString(AlertPopup::PLAY_SERVICE) },
            { QStringLiteral("labHead"), QStringLiteral("Play Services") },
            { QStringLiteral("labMessage"),
                QStringLiteral("Google Play Services not found on your device.\nPlease install "
                               "it...") },
        });
        return;
    }
    case AccountReply::UserAlreadyExists:
        unlock();
        refuse(framed(QStringLiteral("This email id is already registered... ")));
        return;
    case AccountReply::CodeOrPasswordRefused:
        unlock();
        refuse(framedSpace(CODE_MISMATCH));
        return;
    case AccountReply::PasswordResetSuccessful:
    case AccountReply::SignInOk: {
        // Each of the two replies is accepted for its own request only. A SignInOk that arrives
        // while SaveNewPassword is pending leaves identity empty and ends as a failure, without
        // its text being read.
        const Request expected
            = kind == AccountReply::SignInOk ? Request::SignIn : Request::SaveNewPassword;
        const auto identity
            = was == expected ? AccountProtocol::identityOf(reply, u.submittedEmail) : std::nullopt;
        if (!identity)
            return failed();
        storeIdentity(identity->name, identity->email, identity->userId, identity->registrationId);
        u.hgLoading->showBusy(LOADING_DATA);
        // The form stays locked from the first request through this download; only the text of the
        // busy label changes.
        send(Request::DownloadData,
            AccountProtocol::downloadUserData(identity->userId, identity->email), identity->email);
        return;
    }
    case AccountReply::ValidUserConfirmedHavingCode: {
        // This reply carries the two ids itself, while the name and address come from the pending
        // sign-up in AppModel. If that is gone there is nothing to attach the ids to, and the
        // confirmation fails.
        const auto ids = was == Request::VerifyHavingCode ? AccountProtocol::confirmedIds(reply)
                                                          : std::nullopt;
        if (!ids || model.registerEmailId.isEmpty())
            return failed();
        storeIdentity(model.registerName, model.registerEmailId, ids->first, ids->second);
        confirmSignUp();
        return;
    }
    case AccountReply::ValidUserConfirmed:
        // This confirmation is not read for ids: they were put into the model when the code was
        // sent. Both must still be there, or an identity without ids would be stored.
        if (was != Request::VerifyCode || model.gcmRegisteredUserID.isEmpty()
            || model.gcmRegistrationID.isEmpty())
            return failed();
        storeIdentity(u.txtName->text(), u.txtEmailID->text(), model.gcmRegisteredUserID,
            model.gcmRegistrationID);
        confirmSignUp();
        return;
    case AccountReply::UserNotRegistered:
        unlock();
        u.txtLoginPassword->setText(QString());
        refuse(framedSpace(QStringLiteral("This email address is not registered...")));
        refuse(framedSpace(QStringLiteral("This email address is not registered...")));
        return;
    case AccountReply::ResetCodeSent:
        unlock();
        // The address stays in its hidden field, where the next two steps read it.
        setState(FORGOT_PASSWORD_2);
        refuse(framed(QStringLiteral("Reset code sent to your registered email account...")));
        return;
    case AccountReply::ResetCodeError:
        unlock();
        refuse(framedSpace(QStringLiteral("An error occurred... Please try again")));
        refuse(framedSpace(QStringLiteral("An error occurred... Please try again")));
        return;
    case AccountReply::ResetCodeVerified:
        unlock();
        setState(FORGOT_PASSWORD_3);
        return;
    case AccountReply::EmailIdAvailable: {
        // Read again from the form, not taken from the first request, so the registration uses
        // what the fields hold now.
        const QString name = trimmedIn(u.txtName);
        const QString email = trimmedIn(u.txtEmailID);
        const QString password = trimmedIn(u.txtPassword);
        // The form is given back when a field was emptied meanwhile.
        if (name.isEmpty()) {
            unlock();
            return refuse(ENTER_NAME);
        }
        if (email.isEmpty()) {
            unlock();
            return refuse(ENTER_EMAIL);
        }
        // Locks again before the second request of the sign-up, for which the user presses
        // nothing.
        lock();
        // An address in the model means a sign-up is already pending, so the empty rows are added
        // for a first attempt only. The callback from begin() marks the write as out until it
        // settles.
        if (model.registerEmailId.isEmpty())
            ConfigDAO().AddRegisterData(u.pendingRows.begin());
        // Sends the address of the earlier pending sign-up along with the new one; it is empty on
        // a first attempt.
        send(Request::Register,
            AccountProtocol::registerAccount(name, email, password, model.registerEmailId), email);
        return;
    }
    case AccountReply::SetUpShareInfo:
        if (was != Request::DownloadData)
            return failed();
        model.isProfilePicsDownloadedOnLogIn = false;
        // A new account goes straight to the end. For a sign-in or a password reset the form stays
        // locked while the pull runs, and its finished signal leads to the same finishLogin().
        if (isNewRegistration)
            finishLogin();
        else
            u.pull->start();
        return;
    case AccountReply::SignInNotOk:
        unlock();
        // Only the password is cleared, so a second attempt does not need the address typed again.
        u.txtLoginPassword->setText(QString());
        refuse(framed(QStringLiteral("Login Failed.. Email ID or password is incorrect..")));
        refuse(framed(QStringLiteral("Login Failed.. Email ID or password is incorrect..")));
        return;
    case AccountReply::VerificationCodeSent: {
        const auto ids
            = was == Request::Register ? AccountProtocol::verificationIds(reply) : std::nullopt;
        if (!ids)
            return failed();
        const QString email = u.txtEmailID->text();
        // Compared before the next line overwrites the kept address; afterwards the two would
        // always be equal. It decides only the wording of the message.
        const bool sentBefore = email == model.registerEmailId;
        model.registerEmailId = email;
        model.registerName = u.txtName->text();
        model.registerPassword = u.txtPassword->text();
        // The ids are kept in the model already, for the verification request and its
        // confirmation. The registered address stays unset until then, and its absence tells
        // onClosed() to drop these ids if the user leaves.
        model.gcmRegisteredUserID = ids->first;
        model.gcmRegistrationID = ids->second;
        // The updates change only rows that exist, and the empty password
        // must not come after the real one: they wait for the empty rows.
        if (!email.isEmpty())
            u.pendingRows.then(
                [email, name = model.registerName, password = model.registerPassword] {
                    ConfigDAO config;
                    config.updateProfileDetails(email, QStringLiteral("RegisterEmailId"));
                    config.updateProfileDetails(name, QStringLiteral("RegisterName"));
                    config.updateProfileDetails(password, QString(ConfigDAO::REGISTER_PASSWORD));
                });
        u.labVerifyMsg->setText(sentBefore
                ? CODE_ALREADY_SENT + email
                    + QStringLiteral("'\nwhen you tried to register with this same email id.")
                : QStringLiteral("A verification code has been sent to your email id '") + email
                    + QLatin1Char('\''));
        // The sign-up pauses here: the form is usable again and waits for the user to type the
        // code.
        unlock();
        setState(VERIFY);
        return;
    }
    case AccountReply::Error:
        return failed();
    case AccountReply::RegistrationRecord: {
        // A whole record confirms the registration in one reply, so no code and no data download
        // follow. The identity is stored and the pop-up closes at once.
        const auto identity
            = accountRequest ? AccountProtocol::identityOf(reply, u.submittedEmail) : std::nullopt;
        if (!identity)
            return failed();
        storeIdentity(identity->name, identity->email, identity->userId, identity->registrationId);
        ToastNotification::ShowToastMessage(QStringLiteral("Registration Successful..."));
        openAfterLogin(true);
        return;
    }
    case AccountReply::Unknown:
        return failed();
    }
}

// --- the end -----------------------------------------------------------------

void GCM_Register_SharePopup::finishLogin()
{
    // Reached in two ways: directly after the download for a new account, or from the pull's
    // finished signal for an existing one.
    ToastNotification::ShowToastMessage(QStringLiteral("Login Successful..."));
    openAfterLogin(false);
}

void GCM_Register_SharePopup::openAfterLogin(bool dropboxOnly)
{
    // Everything needed later is read before close(), so nothing below that call depends on the
    // pop-up or its place on the stage.
    QWidget *opener = owner();
    // Falls back to the current stage when the pop-up is on none. If there is no stage or no
    // screen stack, the screen name stays empty, which does not match the note editor, so no share
    // pop-up follows.
    Stage *onStage = stage() ? stage() : Stage::current();
    const QString activeScreen
        = onStage && onStage->screens() ? onStage->screens()->activeScreenName() : QString();
    const QString mode = noteTitle;
    close();
    // Each device links its own Dropbox: the sync pop-up opens without tokens.
    if (mode == TOVRA_DROPBOX_LOGIN) {
        UiRegistry::createPopup(QString::fromLatin1(SYNC_POPUP_NAME))->open(opener, true);
        return;
    }
    // The share pop-up follows only when the user came from the note editor with a note to share.
    // After a bare registration record, a PDF sent by chat or a login from any other screen,
    // closing is the last step.
    if (dropboxOnly || mode == PDF_VIA_CHAT || activeScreen != NOTE_EDITOR)
        return;
    // Here the mode is an ordinary note title and is handed on, so the user continues with the
    // note that led to the login.
    UiRegistry::createPopup(SHARE_POPUP, QVariantMap { { NOTE_TITLE, mode } })->open(opener, true);
}
