#include "com/components/popups/ErrorPopup.h"

#include "com/components/popups/DialogLook.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ErrorDataClass.h"
#include "ui/SystemBrowser.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr QLatin1StringView DEFAULT_HEADING { "Error" };
constexpr QLatin1StringView PLAY_SERVICE { "Play Service" };
constexpr QLatin1StringView INSTALL_NOW { "Install Now" };
constexpr QLatin1StringView SKIP { "Skip" };
constexpr QLatin1StringView OK { "OK" };

} // namespace

ErrorPopup::ErrorPopup(QWidget *parent)
    : Popup(NAME, parent)
    , m_labHead(DialogLook::makeHead(this))
    , m_labErrorMsg(new QLabel(this))
    , m_buttonRow(new QWidget(this))
    , m_btnInstall(new QPushButton(INSTALL_NOW, m_buttonRow))
    , m_separator(new QFrame(m_buttonRow))
    , m_btnOk(new QPushButton(OK, m_buttonRow))
{
    setClosesOnOutsideTap(false);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(
        QStringLiteral("ErrorPopup { background: #FFFFFF; }"
                       "QLabel#labHead { background: #33475B; color: #FFFFFF; }"
                       "QLabel#labErrorMsg { color: #222222; padding: 20px 18px; }"
                       "QWidget#buttonRow { border-top: 1px solid #C8CED4; }"
                       "QFrame#separator { background: #C8CED4; }"
                       "QPushButton { border: none; background: #FFFFFF; color: #1C6FB8; }"
                       "QPushButton:pressed { background: #D5E5F4; }"));

    m_labErrorMsg->setObjectName(QStringLiteral("labErrorMsg"));
    m_labErrorMsg->setAlignment(Qt::AlignCenter);
    m_labErrorMsg->setWordWrap(true);
    m_labErrorMsg->setTextFormat(Qt::PlainText);
    m_buttonRow->setObjectName(QStringLiteral("buttonRow"));
    m_buttonRow->setAttribute(Qt::WA_StyledBackground);
    m_btnInstall->setObjectName(QStringLiteral("btnInstall"));
    m_btnOk->setObjectName(QStringLiteral("btnOk"));
    m_separator->setObjectName(QStringLiteral("separator"));
    m_separator->setFrameShape(QFrame::NoFrame);
    for (QPushButton *b : { m_btnInstall, m_btnOk }) {
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        b->setFocusPolicy(Qt::NoFocus);
    }
    m_separator->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

    auto *row = new QHBoxLayout(m_buttonRow);
    row->setContentsMargins(0, 1, 0, 0);
    row->setSpacing(0);
    // Equal stretch: the shown buttons share the row's width.
    row->addWidget(m_btnInstall, 1);
    row->addWidget(m_separator);
    row->addWidget(m_btnOk, 1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_labHead);
    column->addWidget(m_labErrorMsg);
    column->addWidget(m_buttonRow);

    connect(m_btnInstall, &QPushButton::clicked, this, &ErrorPopup::installNow);
    connect(m_btnOk, &QPushButton::clicked, this, &Popup::close);

    setHeading(DEFAULT_HEADING);
    setErrorMessage(QString());
}

// The message is set after opening, so the row may change form on an open dialog. The owner may be
// null, as openOnErrors() passes null once its target is gone. The returned pointer lets the
// caller still change the heading.
ErrorPopup *ErrorPopup::showError(const QString &message, QWidget *owner)
{
    auto *popup = new ErrorPopup;
    popup->open(owner, true);
    popup->setErrorMessage(message);
    return popup;
}

void ErrorPopup::openOnErrors(QObject *owner, QWidget *over)
{
    // The listener can outlive this widget; QPointer becomes null when the widget is destroyed, so
    // the lambda does not use a dangling pointer.
    QPointer<QWidget> target = over;
    const bool hasTarget = over != nullptr;
    TovraEvent::getInstance().addEventListener(
        TovraEvent::ON_ERROR, owner, [target, hasTarget](const TovraAbstractEvent &event) {
            // Stays empty if the event carries neither of the two payload types; the dialog opens
            // all the same.
            QString text;
            if (const auto *error = event.dataAs<ErrorDataClass>())
                text = error->strErrorMsg;
            else if (const auto *plain = event.dataAs<QString>())
                text = *plain;
            // The screen it should cover is gone: the dialog still shows.
            showError(text, hasTarget ? target.data() : nullptr);
        });
}

void ErrorPopup::setErrorMessage(const QString &message)
{
    m_labErrorMsg->setText(message);
    // The match is on part of the text and minds case: "Play Services is missing" shows the
    // install button, "play service" does not. Both outcomes set the visibility and the label, so
    // a later message can switch the dialog back.
    const bool playServices = message.contains(PLAY_SERVICE, Qt::CaseSensitive);
    // Hidden, the install button and its separator take no room.
    m_btnInstall->setVisible(playServices);
    m_separator->setVisible(playServices);
    m_btnOk->setText(QString::fromLatin1(playServices ? SKIP : OK));
}

QString ErrorPopup::errorMessage() const
{
    return m_labErrorMsg->text();
}

void ErrorPopup::setHeading(const QString &heading)
{
    // A heading of exactly HEADING_MAX_LENGTH stays whole; one character more keeps the first
    // HEADING_MAX_LENGTH and adds three dots, so the result can exceed the limit by three. The
    // label may cut it again when painting, which shownHeading() does not reflect.
    m_labHead->setText(heading.size() > HEADING_MAX_LENGTH
            ? heading.left(HEADING_MAX_LENGTH) + QStringLiteral("...")
            : heading);
}

QString ErrorPopup::shownHeading() const
{
    return m_labHead->text();
}

bool ErrorPopup::isInstallShown() const
{
    // isHidden() tells whether the button itself was hidden, so the answer is right even while the
    // dialog is not on screen, where isVisible() would be false.
    return !m_btnInstall->isHidden();
}

QString ErrorPopup::dismissText() const
{
    return m_btnOk->text();
}

void ErrorPopup::updateLayout(const QSize &stageSize)
{
    const AppModel &model = AppModel::getInstance();
    if (m_densityGate.changed(model.deviceRes, model.stageWidth)) {
        // The install button and separator are sized even when hidden: a later message may show
        // them without a density change, and the gate would not let the sizes through again.
        DialogLook::applySizes(
            { m_buttonRow, { m_btnInstall, m_btnOk }, m_separator, m_labErrorMsg, m_labHead },
            DialogLook::sizesFor(model.deviceRes, model.stageWidth));
    }
    // Runs on every pass, after the fonts are set, because the height is taken from them and the
    // stage can change while the density does not.
    DialogLook::fitToStage(this, stageSize, model.deviceRes);
}

void ErrorPopup::installNow()
{
    SystemBrowser::openStorePage(PLAY_SERVICES_PACKAGE);
    close();
}
