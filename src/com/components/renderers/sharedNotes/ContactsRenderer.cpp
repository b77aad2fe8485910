/*
 * Shows one contact, request, suggestion or search result as a list row and turns taps on it into
 * a chat, a pop-up or a tick. The record map decides everything: kindOf sorts it, and the texts,
 * the picture and the taps then branch on that kind. setData binds a record by dropping the last
 * picture load and then refilling texts, check box, picture and widths; showing or resizing the
 * row repeats only the steps that depend on where it sits. Ticks go through a ContactPickHost,
 * whose list holds the shared selection while the row keeps just its own copy. Height comes from
 * texts and metrics alone, so a list can measure a record without binding it.
 */
#include "com/components/renderers/sharedNotes/ContactsRenderer.h"

#include "bitmap/PictureFormat.h"
#include "com/components/popups/GCM_Share/ShareMessageCodec.h"
#include "com/components/renderers/ThumbnailCache.h"
#include "com/components/renderers/sharedNotes/ContactPickHost.h"
#include "com/components/renderers/sharedNotes/RowPicture.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/PictureServer.h"
#include "com/model/icon/CardIconModel.h"
#include "com/utils/MediaFolder.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "ui/Popup.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/StageFollower.h"
#include "ui/UiRegistry.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

using namespace Qt::StringLiterals;

// Keys of the record map, which differ by kind: pick records use the MyFriends names, phonebook
// and search records use Name and Email, and buddies carry their address under EmailID. Reading a
// record with another kind's keys yields empty text, not an error.
constexpr QLatin1StringView kType { "TYPE" };
constexpr QLatin1StringView kFriendsName { "MyFriendsName" };
constexpr QLatin1StringView kFriendsEmail { "MyFriendsEmailID" };
constexpr QLatin1StringView kFriendsUserId { "FriendsUserID" };
constexpr QLatin1StringView kSelected { "Selected" };
constexpr QLatin1StringView kName { "Name" };
constexpr QLatin1StringView kEmail { "Email" };
constexpr QLatin1StringView kLocation { "Location" };
constexpr QLatin1StringView kRequestStatus { "RequestStatus" };
constexpr QLatin1StringView kRequestMessage { "RequestMessage" };
constexpr QLatin1StringView kEmailId { "EmailID" };
constexpr QLatin1StringView kIsUser { "isuser" };
constexpr QLatin1StringView kServerRequestId { "ServerRequestID" };
constexpr QLatin1StringView kRequestType { "RequestType" };
constexpr QLatin1StringView kInviteRequestType { "InviteRequestType" };
constexpr QLatin1StringView kStatus { "Status" };
constexpr QLatin1StringView kToEmail { "ToEmailID" };
constexpr QLatin1StringView kToName { "ToUserName" };
constexpr QLatin1StringView kFromEmail { "FromEmailID" };
constexpr QLatin1StringView kFromName { "FromUserName" };
constexpr QLatin1StringView kMessage { "Message" };

// kUserPic names the default icon; the others are field names handed to pop-ups. Map keys are
// case-sensitive, so "emailId" here and the record's "EmailID" are two different keys.
constexpr QLatin1StringView kUserPic { "User_Pic" };
constexpr QLatin1StringView kSrchEmail { "srchEmail" };
constexpr QLatin1StringView kFrndName { "frndName" };
constexpr QLatin1StringView kOpenType { "openType" };
constexpr QLatin1StringView kReqType { "reqType" };
constexpr QLatin1StringView kReqEmail { "emailId" };
constexpr QLatin1StringView kReqName { "userName" };
constexpr QLatin1StringView kReqMsg { "reqMsg" };
constexpr QLatin1StringView kReqServerId { "serverReqId" };

// A missing field and an empty one both come back as an empty string. Where the difference
// matters, as in kindOf, the map has to be asked with contains().
QString text(const QVariantMap &record, QLatin1StringView field)
{
    return record.value(field).toString();
}

// Either connection is enough to count as online; both flags must be false for the offline paths.
bool isOffline()
{
    const AppModel &model = AppModel::getInstance();
    return !model.bWIFIConnected && !model.bNetConnected;
}

QString activeScreenName()
{
    const Stage *stage = Stage::current();
    return stage && stage->screens() ? stage->screens()->activeScreenName() : QString();
}

// The screen a row sits on is its host; a row in a pop-up (on no screen)
// goes by the active one.
Screen *hostScreen(const QWidget *row)
{
    // The walk starts at the parent and stops at the nearest Screen, so a row nested in containers
    // still finds the screen that holds it, even if another one is active.
    for (QWidget *w = row->parentWidget(); w; w = w->parentWidget())
        if (auto *screen = qobject_cast<Screen *>(w))
            return screen;
    const Stage *stage = Stage::current();
    return stage && stage->screens() ? stage->screens()->activeScreen() : nullptr;
}

// Same walk as hostScreen, but it gives the name the tap and check-box rules compare with. With no
// stage the result is empty and matches none of the named screens.
QString hostScreenName(const QWidget *row)
{
    for (const QWidget *w = row->parentWidget(); w; w = w->parentWidget())
        if (const auto *screen = qobject_cast<const Screen *>(w))
            return screen->screenName();
    return activeScreenName();
}

// The chat screen receives the address in Type, trimmed and lower-cased, and the name in Action,
// trimmed only. Without a stage or screen stack the call does nothing.
void pushChat(const QString &email, const QString &name)
{
    OptionDataClass chat;
    chat.Type = email.trimmed().toLower();
    chat.Action = name.trimmed();
    Stage *stage = Stage::current();
    if (stage && stage->screens())
        stage->screens()->pushScreen(
            UiRegistry::screen(QString(ContactsRenderer::CHAT_SCREEN)), QVariant::fromValue(chat));
}

// A pop-up the row opens goes over the row's window: the top pop-up, else the
// active screen.
QWidget *hostWindow()
{
    if (QWidget *top = AppModel::getInstance().topPopup())
        return top;
    const Stage *stage = Stage::current();
    return stage && stage->screens() ? stage->screens()->activeScreen() : nullptr;
}

// A name for which the registry returns no pop-up leaves the tap without effect.
void openPopup(QLatin1StringView name, const QVariantMap &fields)
{
    if (Popup *popup = UiRegistry::createPopup(QString(name), fields))
        popup->open(hostWindow(), true);
}

// Gives null unless the share pop-up is the top one and also implements ContactPickHost, so a
// non-null result tells callers both things at once.
ContactPickHost *shareHost()
{
    const AppModel &model = AppModel::getInstance();
    if (model.topPopupName() != ContactsRenderer::SHARE_POPUP)
        return nullptr;
    return dynamic_cast<ContactPickHost *>(model.topPopup());
}

// Reads the MyFriends keys only, so it suits pick records; a record of another kind without those
// keys would give a recipient with empty fields.
ShareRecipient recipientOf(const QVariantMap &record)
{
    return { text(record, kFriendsEmail), text(record, kFriendsName),
        text(record, kFriendsUserId) };
}

// A blank location and the ADD_LOCATION text both count as no location. Other values are returned
// as stored, without trimming.
QString location(const QVariantMap &record)
{
    const QString where = text(record, kLocation);
    return where.trimmed().isEmpty() || where == ContactsRenderer::ADD_LOCATION
        ? QString(ContactsRenderer::LOCATION_UNKNOWN)
        : where;
}

// Each line is cut on its own, so a name and address joined by a line break both stay visible. The
// number of lines never changes, which heightOf relies on when it counts breaks in the uncut text.
QString elidedLines(const QString &text, const QFont &font, int width)
{
    const QFontMetrics metrics(font);
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        line = metrics.elidedText(line, Qt::ElideRight, width);
    return lines.join(u'\n');
}

// The numbers fill Metrics by position, so reordering its members means reordering every row here.
// "HIGH" must stay third, because metricsFor falls back to index 2.
constexpr struct
{
    const char *density;
    ContactsRenderer::Metrics metrics;
} kMetrics[] {
    { "LOW", { 65, 10, 7, 7, 7, 4, 6, 20, 18, 50, 90, 52, 105 } },
    { "MEDIUM", { 75, 10, 9, 9, 9, 7, 8, 26, 22, 55, 120, 64, 120 } },
    { "HIGH", { 85, 10, 12, 12, 12, 9, 15, 26, 22, 60, 120, 64, 120 } },
    { "VERY_HIGH", { 105, 15, 12, 12, 12, 9, 15, 28, 24, 65, 120, 64, 150 } },
    { "VERY_VERY_HIGH", { 140, 20, 12, 12, 12, 9, 15, 39, 32, 80, 180, 0, 220 } },
};

} // namespace

// --- What a record is and shows ----------------------------------------------

ContactsRenderer::Kind ContactsRenderer::kindOf(const QVariantMap &record)
{
    const QString type = text(record, kType);
    if (type == u"MY_REQUESTS")
        return Kind::Request;
    // Pick records have no TYPE and are known by the presence of the name key. contains() is used
    // so that a pick with an empty name is still a pick, while an empty map falls through to
    // Other.
    if (type.isEmpty() && record.contains(kFriendsName))
        return Kind::Pick;
    if (type == u"SUGGESTION")
        return Kind::Suggestion;
    if (type == u"MY_CONTACTS")
        return Kind::Buddy;
    if (type == u"SEARCH_PHONEBOOK")
        return Kind::PhonebookSearch;
    if (type == u"SEARCH_GLOBAL")
        return Kind::ServerSearch;
    if (type == u"ALL_CONTACTS")
        return Kind::Phonebook;
    return Kind::Other;
}

// The braces fill, in order, the name, the second line, the button text and whether the button is
// enabled. setData hides the button for an empty text; a disabled button serves as a status label
// such as "Sent". onButton_Click compares these button texts, so a changed wording must be changed
// there too.
ContactsRenderer::Texts ContactsRenderer::textsFor(const QVariantMap &record)
{
    const QString name = text(record, kName).trimmed();
    switch (kindOf(record)) {
    case Kind::Request: {
        const QString requestType = text(record, kRequestType);
        if (requestType == u"RECEIVED")
            return { text(record, kFromName).trimmed(), text(record, kMessage), u"Accept"_s, true };
        QString to = text(record, kToName).trimmed();
        // A request to someone whose name is blank shows the address in the name's place.
        if (to.isEmpty())
            to = text(record, kToEmail);
        if (requestType == u"SENT") {
            // Status 2 is the declined state and the only one that offers "Resend". A missing
            // status converts to 0 and so reads as pending.
            if (record.value(kStatus).toInt() == 2)
                return { to, u"Request declined"_s, u"Resend"_s, true };
            return { to, u"Request pending approval"_s, u"Sent"_s, false };
        }
        // Reached for a request type that is neither RECEIVED nor SENT, an empty one included.
        return { to, u"Invitation email sent"_s, u"Invited"_s, false };
    }
    case Kind::Suggestion:
        return { name, location(record), {}, false };
    case Kind::Buddy:
        // The same buddy record reads differently by context: the address while the share pop-up
        // is on top, the hint otherwise. The choice is made when the texts are built, not when
        // they are painted.
        if (AppModel::getInstance().topPopupName() == SHARE_POPUP)
            return { name, text(record, kEmailId), {}, false };
        return { name, QString(BUDDY_HINT), {}, false };
    case Kind::Phonebook: {
        const QString email = text(record, kEmail);
        const QString status = text(record, kRequestStatus);
        // A user whose status matches none of these four falls through to the checks below. So
        // INVITED gives an enabled "Add" for a user but a disabled "Invited" for anyone else, and
        // a user with an empty status ends at "Invite".
        if (record.value(kIsUser).toBool()) {
            if (status == u"SENT")
                return { name + u'\n' + email, text(record, kRequestMessage), u"Sent"_s, false };
            if (status == u"RECEIVED")
                return { name + u'\n' + email, text(record, kRequestMessage), u"Accept"_s, true };
            if (status == u"FRIEND")
                return { name, email, {}, false };
            if (status == u"NO" || status == u"INVITED")
                return { name, email, u"Add"_s, true };
        }
        if (status == u"INVITED")
            return { name, email, u"Invited"_s, false };
        return { name, email, u"Invite"_s, true };
    }
    case Kind::Pick:
        return { text(record, kFriendsName).trimmed(), text(record, kFriendsEmail), {}, false };
    // Unlike the phonebook case this goes by the status alone and ignores the isuser flag.
    case Kind::PhonebookSearch: {
        const QString email = text(record, kEmail);
        const QString status = text(record, kRequestStatus);
        if (status == u"SENT")
            return { name, email, u"Sent"_s, false };
        if (status == u"RECEIVED")
            return { name + u'\n' + email, text(record, kRequestMessage), u"Accept"_s, true };
        if (status == u"INVITED")
            return { name, email, u"Invited"_s, false };
        if (status == u"NO")
            return { name, email, u"Add"_s, true };
        // "FRIEND", and a status the query never gives: nothing to offer.
        return { name, email, {}, false };
    }
    case Kind::ServerSearch:
        return { name, location(record), {}, false };
    default:
        return { name, {}, {}, false };
    }
}

ContactsRenderer::Metrics ContactsRenderer::metricsFor(const QString &density)
{
    // The comparison is exact, case included; a density not in the table gets the fallback below.
    for (const auto &entry : kMetrics)
        if (density == QLatin1String(entry.density))
            return entry.metrics;
    return kMetrics[2].metrics; // "HIGH", the model's default
}

int ContactsRenderer::textColumnWidth(int screenWidth, const Metrics &m)
{
    // The text column gets what the fixed parts and four gaps leave. With a screen of 480, a
    // constant of 120, a picture of 85 and a gap of 9 that is 480 - 120 - 85 - 36 = 239. The floor
    // of 1 keeps the width positive on a very narrow stage.
    return qMax(1, screenWidth - m.widthConstant - m.picture - 4 * m.gap);
}

int ContactsRenderer::rowExtent(const Metrics &m)
{
    // Text height is left out here, so this is the least a row can take; heightOf can return more
    // when the lines are taller than picture and button.
    return m.top + m.bottom + std::max(m.picture, m.buttonHeight);
}

QString ContactsRenderer::localPart(const QString &address)
{
    // Cuts at the first at sign; text without one is taken whole. The result becomes a file name
    // and part of a URL, so a name that isSafeName rejects turns into an empty string, which both
    // callers treat as no picture.
    const qsizetype at = address.indexOf(u'@');
    const QString local = at < 0 ? address : address.left(at);
    return MediaFolder::isSafeName(local) ? local : QString();
}

QString ContactsRenderer::localPicturePath(const QString &address)
{
    const QString local = localPart(address);
    if (local.isEmpty())
        return {};
    const QString path
        = MediaFolder::existingFileIn(MediaFolder::thumbnailFolder(), local + u".jpg"_s);
    // A file that exists but fails canRead counts as absent, so the row is not left with a picture
    // it cannot draw.
    return !path.isEmpty() && PictureFormat::canRead(path) ? path : QString();
}

QUrl ContactsRenderer::serverPictureUrl(const QString &address)
{
    const QString local = localPart(address);
    if (local.isEmpty())
        return {};
    // Encoding keeps characters with a meaning in URLs inside the file name: "a#b" becomes
    // "a%23b.jpg", where a bare # would start a fragment and cut the path short. The base and path
    // are joined unencoded because their slashes must survive.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(local + u".jpg"_s));
    const QUrl url(PictureServer::base() + PictureServer::PICTURE_PATH + encoded, QUrl::StrictMode);
    return ThumbnailFetch::isFetchable(url) ? url : QUrl();
}

// --- The row -----------------------------------------------------------------

ContactsRenderer::ContactsRenderer(QWidget *parent)
    : ListItemRenderer(parent)
    , m_picture(new QLabel(this))
    , m_name(new QLabel(this))
    , m_second(new QLabel(this))
    , m_button(new QPushButton(this))
    , m_checkBox(new QCheckBox(this))
    , m_metrics(metricsFor(AppModel::getInstance().deviceRes))
{
    setObjectName(QStringLiteral("ContactsRenderer"));
    // Promises Qt that paintEvent covers the whole row, which its fillRect does. Without that
    // fill, old pixels could remain behind the texts.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Only a server picture emits pictureChanged; local and default ones are shown without a
    // signal.
    m_rowPicture = new RowPicture(this, [this](const QImage &image, RowPicture::Source source) {
        if (source == RowPicture::Source::Server) {
            showPicture(image, PictureOrigin::Server);
            emit pictureChanged();
        } else {
            showPicture(image,
                source == RowPicture::Source::Local ? PictureOrigin::Local
                                                    : PictureOrigin::Default);
        }
    });
    m_follower = new StageFollower(this, [this] { applyWidths(); });
    // The order matters: setData uses the column and layout made by build() and the RowPicture
    // made above. Binding a null record then starts the row blank, with button and check box
    // hidden.
    build();
    setData(QVariant());
}

ContactsRenderer::~ContactsRenderer()
{
    // The picture callback writes to this row's members and label, so the load is dropped while
    // they still exist.
    m_rowPicture->drop();
}

void ContactsRenderer::build()
{
    const Metrics &m = m_metrics;
    m_picture->setObjectName(QStringLiteral("picture"));
    m_picture->setFixedSize(m.picture, m.picture);
    m_divider = new QWidget(this);
    m_divider->setObjectName(QStringLiteral("divider"));
    m_divider->setFixedWidth(1);
    m_column = new QWidget(this);
    m_name->setParent(m_column);
    m_second->setParent(m_column);
    m_name->setObjectName(QStringLiteral("name"));
    m_second->setObjectName(QStringLiteral("second"));
    m_name->setTextFormat(Qt::PlainText);
    m_second->setTextFormat(Qt::PlainText);
    m_name->setStyleSheet(QStringLiteral("color: #333333; background: transparent;"));
    m_second->setStyleSheet(QStringLiteral("color: #7D7B7B; background: transparent;"));
    m_name->setFont(RowLook::font(m.nameFont));
    m_second->setFont(RowLook::font(m.secondFont));
    // Presses on these widgets pass through to the row, so its own mouse handlers see the tap. The
    // button and the check box are left out because they handle their own clicks.
    for (QWidget *w :
        std::initializer_list<QWidget *> { m_picture, m_divider, m_column, m_name, m_second })
        w->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    // heightOf adds the same 2 pixels for a second line; change both together. The stretches above
    // and below keep one or two labels centred vertically.
    column->setSpacing(2);
    column->addStretch(1);
    column->addWidget(m_name);
    column->addWidget(m_second);
    column->addStretch(1);

    m_button->setObjectName(QStringLiteral("action"));
    m_button->setFixedSize(m.buttonWidth, m.buttonHeight);
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setFont(RowLook::font(m.secondFont, true));
    // Colours are written as six hex digits padded with zeros: 0x94A7 becomes "0094a7". Without
    // the padding a value with leading zeros would give a malformed style colour.
    m_button->setStyleSheet(QStringLiteral("QPushButton { color: white; background: #%1; "
                                           "border: none; border-radius: 6px; }"
                                           "QPushButton:disabled { background: #%2; }")
                                .arg(BUTTON_COLOR, 6, 16, QLatin1Char('0'))
                                .arg(BUTTON_DISABLED_COLOR, 6, 16, QLatin1Char('0')));
    connect(m_button, &QPushButton::clicked, this, &ContactsRenderer::onButton_Click);

    m_checkBox->setObjectName(QStringLiteral("pickCheck"));
    // A size of 0 leaves the look to the named style; otherwise the indicator is drawn 4 pixels
    // smaller than the size given, 64 becoming 60.
    if (m.checkBox == 0) {
        m_checkBox->setProperty("styleName", QStringLiteral("tileOption_BIG"));
    } else {
        // Only the size (as wide as the earlier box with its border): the
        // check-box look draws the box and its tick.
        m_checkBox->setStyleSheet(
            QStringLiteral("QCheckBox::indicator { width: %1px; height: %1px; }")
                .arg(m.checkBox - 4));
    }
    // A click on the box has flipped it already; the row then only follows.
    connect(m_checkBox, &QCheckBox::clicked, this, [this] { onCheckBox_Click(true); });

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(m.left, m.top, m.right, m.bottom);
    layout->setSpacing(m.gap);
    layout->addWidget(m_picture, 0, Qt::AlignVCenter);
    layout->addWidget(m_divider);
    layout->addWidget(m_column, 1);
    // What the capped text column leaves goes before the button, so the
    // button and the check box keep to the right edge.
    layout->addStretch(1);
    layout->addWidget(m_button, 0, Qt::AlignVCenter);
    layout->addWidget(m_checkBox, 0, Qt::AlignVCenter);
}

void ContactsRenderer::setData(const QVariant &data)
{
    // Dropped before the new record is stored, so that a picture still loading for the previous
    // contact does not land on this one. Null data converts to an empty map and blanks the row
    // instead of keeping the old content.
    m_rowPicture->drop();
    m_record = data.toMap();
    m_texts = textsFor(m_record);
    m_button->setText(m_texts.button);
    m_button->setVisible(!m_texts.button.isEmpty());
    m_button->setEnabled(m_texts.buttonEnabled);
    m_second->setVisible(!m_texts.second.isEmpty());
    applyCheckBox();
    applyPicture();
    applyWidths();
    // A row bound again as its list scrolls lays its text column out for
    // these texts now: shown, its texts end where that column does, not
    // where the last record's did.
    m_column->updateGeometry();
    if (QLayout *own = layout())
        own->activate();
    // The new texts may need another height, so the enclosing layout has to ask for the size hint
    // again.
    updateGeometry();
    update();
}

void ContactsRenderer::applyCheckBox()
{
    const QString active = hostScreenName(this);
    // The box is hidden on the share-central and chat screens. The share pop-up brings it back,
    // except over the chat screen, where tapping a pick row forwards at once and there is nothing
    // to tick.
    bool shown = active != SHARE_CENTRAL && active != CHAT_SCREEN;
    if (AppModel::getInstance().topPopupName() == SHARE_POPUP && active != CHAT_SCREEN)
        shown = true;
    m_checkBox->setVisible(shown && !m_record.isEmpty());
    // setChecked does not emit clicked, so binding a record never runs the tap handler.
    m_checkBox->setChecked(m_record.value(kSelected).toBool());
}

void ContactsRenderer::applyPicture()
{
    // Kinds not handled below, such as Buddy and Phonebook, keep the empty address and fromServer
    // false, so no server picture is asked for them.
    QString address;
    bool fromServer = false;
    switch (kindOf(m_record)) {
    case Kind::Pick:
        address = text(m_record, kFriendsEmail);
        break;
    case Kind::PhonebookSearch:
        // Only a friend's address is looked up, and only among local files, as fromServer stays
        // false.
        if (text(m_record, kRequestStatus) == u"FRIEND")
            address = text(m_record, kEmail);
        break;
    case Kind::ServerSearch:
    case Kind::Suggestion:
        address = text(m_record, kEmail);
        fromServer = true;
        break;
    case Kind::Request: {
        const QString requestType = text(m_record, kRequestType);
        if (requestType == u"SENT") {
            address = text(m_record, kToEmail);
            // An invitation went to someone without an account: no picture there.
            fromServer = text(m_record, kInviteRequestType) != u"INVITATION";
        } else if (requestType == u"RECEIVED") {
            address = text(m_record, kFromEmail);
            fromServer = true;
        }
        break;
    }
    default:
        break;
    }
    // Local file, default icon and server URL are handed over together; an empty URL means the
    // server is not to be asked. The offline state is the one at the moment of binding.
    m_rowPicture->show(localPicturePath(address),
        CardIconModel::getInstance().getIcon(QString(kUserPic)),
        fromServer ? serverPictureUrl(address) : QUrl(), isOffline());
}

void ContactsRenderer::showPicture(const QImage &image, PictureOrigin origin)
{
    // The image is kept as received, while the label gets a rounded square cut to this density's
    // size.
    m_image = image;
    m_origin = origin;
    m_picture->setPixmap(RowPicture::roundedSquare(image, m_metrics.picture, m_metrics.radius));
}

ThumbnailFetch *ContactsRenderer::pictureFetch() const
{
    return m_rowPicture->fetch();
}

void ContactsRenderer::applyWidths()
{
    const Stage *stage = Stage::of(this);
    // The row's own width stands in until a stage with a real width exists.
    const int screenWidth = stage && stage->width() > 0 ? stage->width() : width();
    const int column = textColumnWidth(screenWidth, m_metrics);
    m_column->setMaximumWidth(column);
    // The row's button may leave the column less than its share: the texts
    // end where the column does.
    const int room
        = m_column->isVisible() && m_column->width() > 1 ? qMin(column, m_column->width()) : column;
    // The cut always starts from the full texts in m_texts, not from the label, so letters lost in
    // a narrow layout return when the row widens.
    m_name->setText(elidedLines(m_texts.name, m_name->font(), room));
    m_second->setText(elidedLines(m_texts.second, m_second->font(), room));
}

int ContactsRenderer::heightForWidth(int) const
{
    // The width plays no part, since long lines are cut rather than wrapped.
    return heightOf(m_texts);
}

int ContactsRenderer::heightFor(const QVariantMap &record) const
{
    // Goes through the same textsFor and heightOf as a bound row, so estimate and real height
    // follow one rule.
    return heightOf(textsFor(record));
}

int ContactsRenderer::heightOf(const Texts &texts) const
{
    const Metrics &m = m_metrics;
    // A name holding one line break counts as two lines. With line spacings of 30 and 25 and a
    // second text, that is 60 + 27 = 87, which beats a picture of 85 and sets the height before
    // the margins are added.
    const int lines = QFontMetrics(m_name->font()).lineSpacing() * (texts.name.count(u'\n') + 1)
        + (texts.second.isEmpty() ? 0 : QFontMetrics(m_second->font()).lineSpacing() + 2);
    return m.top + m.bottom + std::max({ m.picture, lines, m.buttonHeight });
}

QSize ContactsRenderer::sizeHint() const
{
    const Stage *stage = Stage::of(this);
    const int w = stage && stage->width() > 0 ? stage->width() : 480;
    return { w, heightForWidth(w) };
}

void ContactsRenderer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    RowLook::paintDivider(p, this, m_divider, QColor::fromRgb(DIVIDER_COLOR));
}

void ContactsRenderer::resizeEvent(QResizeEvent *event)
{
    ListItemRenderer::resizeEvent(event);
    applyWidths();
}

void ContactsRenderer::showEvent(QShowEvent *event)
{
    ListItemRenderer::showEvent(event);
    // The host screen or the top pop-up may have changed since the record was bound, so the box is
    // decided again. The widths follow because a hidden column only gave its cap, not its laid-out
    // width.
    applyCheckBox();
    applyWidths();
}

void ContactsRenderer::mousePressEvent(QMouseEvent *event)
{
    m_tap.press(event);
}

void ContactsRenderer::mouseReleaseEvent(QMouseEvent *event)
{
    // The button and the check box take their own taps.
    if (m_tap.release(this, event))
        onCheckBox_Click(false);
}

// --- Taps ----------------------------------------------------------------------

void ContactsRenderer::onButton_Click()
{
    // Disabled buttons are status labels and must not open anything.
    if (m_record.isEmpty() || !m_button->isVisible() || !m_button->isEnabled())
        return;
    if (kindOf(m_record) == Kind::PhonebookSearch) {
        // "Accept" and "Add" go through the address check first.
        openPopup(LOOK_UP_POPUP, { { kSrchEmail, text(m_record, kEmail).toLower() } });
        return;
    }
    // The label both picks the branch below and is sent as the request type. "Resend" is the
    // exception: its branch overwrites the type with "Add".
    const QString label = m_button->text();
    const Kind kind = kindOf(m_record);
    QVariantMap fields { { kReqType, label } };
    if (kind == Kind::Request && text(m_record, kRequestType) == u"RECEIVED") {
        fields.insert(kReqEmail, text(m_record, kFromEmail).toLower());
        fields.insert(kReqName, text(m_record, kFromName));
        if (label == u"Accept") {
            fields.insert(kReqMsg, text(m_record, kMessage));
            // The server's id for the request goes along only when accepting; a missing one is
            // sent as 0.
            fields.insert(kReqServerId, m_record.value(kServerRequestId).toInt());
        }
    } else if (kind == Kind::Request && label == u"Resend") {
        // A declined request is sent again as a new one to the same person.
        fields.insert(kReqType, u"Add"_s);
        fields.insert(kReqEmail, text(m_record, kToEmail).toLower());
        fields.insert(kReqName, text(m_record, kToName));
    } else if (kind == Kind::Phonebook || label == u"Invite") {
        // Covers the phonebook's "Add", "Invite" and "Accept". The address is lower-cased for the
        // pop-up while the name is passed as stored.
        fields.insert(kReqEmail, text(m_record, kEmail).toLower());
        fields.insert(kReqName, text(m_record, kName));
        if (kind == Kind::Phonebook && label == u"Accept") {
            fields.insert(kReqMsg, text(m_record, kRequestMessage));
            fields.insert(kReqServerId, m_record.value(kServerRequestId).toInt());
        }
    } else {
        return;
    }
    openPopup(REQUEST_POPUP, fields);
}

void ContactsRenderer::onCheckBox_Click(bool onCheckBox)
{
    if (m_record.isEmpty())
        return;
    // A copy, because closing a pop-up below may destroy this row together with m_record. The
    // cases that open something come first and return, so they never change a tick.
    const QVariantMap record = m_record;
    const Kind kind = kindOf(record);
    const QString active = hostScreenName(this);

    if (kind == Kind::Buddy && active == SHARE_CENTRAL) {
        pushChat(text(record, kEmailId), text(record, kName));
        return;
    }
    if (kind == Kind::PhonebookSearch && text(record, kRequestStatus) == u"FRIEND") {
        AppModel &model = AppModel::getInstance();
        if (model.topPopupName() == FIND_USER_POPUP)
            if (auto *find = qobject_cast<Popup *>(model.topPopup()))
                find->close(); // this row may go with it: nothing of it is used below
        pushChat(text(record, kEmail), text(record, kName));
        return;
    }
    if (kind == Kind::ServerSearch || kind == Kind::Suggestion) {
        openPopup(LOOK_UP_POPUP,
            { { kSrchEmail, text(record, kEmail).toLower() }, { kFrndName, text(record, kName) },
                { kOpenType, QString(CHECK_IS_BUDDY) } });
        return;
    }
    if (active == NEW_GROUP_SCREEN) {
        if (isOffline()) {
            // The box may have flipped itself under the finger: put it back.
            m_checkBox->setChecked(m_record.value(kSelected).toBool());
            ToastNotification::ShowToastMessage(QString(OFFLINE));
            return;
        }
        // If the screen found is not a ContactPickHost the cast gives null, and tick flips only
        // this row.
        tick(dynamic_cast<ContactPickHost *>(hostScreen(this)), true);
        return;
    }
    // The shareHost() test is what lets forwardTo use the host without checking it again.
    if (kind == Kind::Pick && active == CHAT_SCREEN && shareHost()) {
        forwardTo(record);
        return;
    }
    if (active == GROUP_INFO_SCREEN
        && AppModel::getInstance().topPopupName() == ADD_PARTICIPANTS_POPUP) {
        // The pop-up gathers the ticked rows itself when the user confirms.
        tick(dynamic_cast<ContactPickHost *>(AppModel::getInstance().topPopup()), false);
        return;
    }
    // Only pick rows have a list to write to here; other kinds flip their own flag. A tap on the
    // row and a click on the box need no separate handling, since tick sets the box from the
    // record's flag whichever way it was reached.
    tick(kind == Kind::Pick ? shareHost() : nullptr, true);
    Q_UNUSED(onCheckBox)
}

// Must be called only while shareHost() is non-null. Offline, it shows the message and leaves the
// host's picks untouched.
void ContactsRenderer::forwardTo(const QVariantMap &record)
{
    if (isOffline()) {
        ToastNotification::ShowToastMessage(QString(OFFLINE));
        return;
    }
    ContactPickHost *host = shareHost();
    ShareRecipient to = recipientOf(record);
    to.email = to.email.toLower();
    // Replaces earlier picks with this one recipient, and has to come before the share call, which
    // takes no recipient itself.
    host->setPicked({ to });
    host->shareSelectedChats();
}

void ContactsRenderer::tick(ContactPickHost *host, bool writePicks)
{
    if (!host) {
        // No list to write to: the flag flips all the same, unseen.
        const bool selected = !m_record.value(kSelected).toBool();
        m_record.insert(kSelected, selected);
        m_checkBox->setChecked(selected);
        return;
    }
    // A reference to the host's own list, so the replacement below changes what the host holds.
    ObservableList<QVariant> &records = host->pickRecords();
    const QString email = text(m_record, kFriendsEmail);
    bool selected = !m_record.value(kSelected).toBool();
    for (qsizetype i = 0; i < records.size(); ++i) {
        QVariantMap item = records.at(i).toMap();
        if (text(item, kFriendsEmail) != email)
            continue;
        // The list's flag wins over the row's copy, which may be out of date: if the list says
        // ticked and the row says not, the tap unticks. Only the first record with this address
        // changes; with no match the flip of the row's own flag stands.
        selected = !item.value(kSelected).toBool();
        item.insert(kSelected, selected);
        // Replaced, not changed in place, so the list draws it again.
        records.replace(i, item);
        break;
    }
    m_record.insert(kSelected, selected);
    m_checkBox->setChecked(selected);
    if (!writePicks)
        return;

    // Rebuilt from the whole list instead of adding or removing one entry, so picks follow list
    // order and cannot double up through repeated taps. With A and C ticked, a tap on A leaves
    // just C; unticking the last one passes an empty list.
    QList<ShareRecipient> picked;
    for (const QVariant &item : std::as_const(records)) {
        const QVariantMap map = item.toMap();
        if (map.value(kSelected).toBool())
            picked.append(recipientOf(map));
    }
    host->setPicked(picked);
}
