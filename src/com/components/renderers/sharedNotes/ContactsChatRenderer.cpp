/*
 * Shows one chat, with a person or a group, as a list row with picture, name, last entry, time and
 * unread badge. setData() takes a record, has textsFor() derive the texts, hands the picture
 * sources to RowPicture unless the present picture can stay, and ends in applyWidths(), which puts
 * name and message on their labels. RowPicture delivers images through the callback set in the
 * constructor. m_record and m_texts stay behind for later resizes and taps; a tap turns the record
 * into an OptionDataClass and pushes the chat screen.
 */
#include "com/components/renderers/sharedNotes/ContactsChatRenderer.h"

#include "bitmap/PictureFormat.h"
#include "com/components/renderers/ThumbnailCache.h"
#include "com/components/renderers/sharedNotes/ContactsRenderer.h"
#include "com/components/renderers/sharedNotes/RowPicture.h"
#include "com/model/AppModel.h"
#include "com/model/PictureServer.h"
#include "com/model/icon/CardIconModel.h"
#include "com/model/icon/DDIconModel.h"
#include "com/utils/DateUtils.h"
#include "com/utils/MediaFolder.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/StageFollower.h"
#include "ui/UiRegistry.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

namespace {

using namespace Qt::StringLiterals;

constexpr QLatin1StringView kFriendsName { "MyFriendsName" };
constexpr QLatin1StringView kFriendsEmail { "MyFriendsEmailID" };
constexpr QLatin1StringView kGroupTitle { "GroupTitle" };
constexpr QLatin1StringView kKind { "NotificationType" };
constexpr QLatin1StringView kNoteTitle { "NoteTitle" };
constexpr QLatin1StringView kShareType { "ShareType" };
constexpr QLatin1StringView kNewCount { "NewMsgCount" };
constexpr QLatin1StringView kWhen { "SharedOnTime" };
constexpr QLatin1StringView kShareId { "ShareID" };
constexpr QLatin1StringView kProfilePic { "ProfilePic" };
constexpr QLatin1StringView kReceived { "Received" };
constexpr QLatin1StringView kSent { "Sent" };
constexpr QLatin1StringView kUserPic { "User_Pic" };

QString text(const QVariantMap &record, QLatin1StringView field)
{
    return record.value(field).toString();
}

bool isOffline()
{
    const AppModel &model = AppModel::getInstance();
    return !model.bWIFIConnected && !model.bNetConnected;
}

// What a record's picture is drawn from: the partner's address or the
// group's picture name.
QString pictureSource(const QVariantMap &record)
{
    // The prefix keeps a group's picture name apart from a person's address when setData()
    // compares two records. Two groups with the same ProfilePic compare equal, as this names the
    // picture and not the chat.
    return ContactsChatRenderer::isGroup(record) ? u"group:"_s + text(record, kProfilePic)
                                                 : text(record, kFriendsEmail);
}

QString lastEntryText(const QVariantMap &record)
{
    const QString kind = text(record, kKind);
    if (kind == u"NOTE")
        return u"Note : "_s + text(record, kNoteTitle);
    if (kind == u"PICTURE")
        return u"Picture"_s;
    if (kind == u"VIDEO")
        return u"Video"_s;
    if (kind == u"VOICE")
        return u"Audio"_s;
    if (kind == u"FILE")
        return u"File"_s;
    return text(record, kNoteTitle);
}

// Values follow the order of the Metrics fields. metricsFor() takes the third row by index when no
// density matches, so HIGH has to stay third.
constexpr struct
{
    const char *density;
    ContactsChatRenderer::Metrics metrics;
} kMetrics[] {
    { "LOW", { 65, 10, 7, 7, 7, 4, 6, 22, 18, 20, 32, 18, 10, 5 } },
    { "MEDIUM", { 75, 10, 9, 9, 9, 7, 8, 26, 20, 23, 32, 20, 10, 5 } },
    { "HIGH", { 85, 10, 12, 12, 12, 9, 15, 26, 20, 23, 32, 20, 10, 5 } },
    { "VERY_HIGH", { 105, 15, 12, 12, 12, 9, 15, 28, 23, 25, 40, 22, 10, 5 } },
    { "VERY_VERY_HIGH", { 140, 20, 12, 12, 12, 9, 15, 40, 30, 34, 40, 30, 15, 8 } },
};

} // namespace

// --- What a record shows -------------------------------------------------------

bool ContactsChatRenderer::isGroup(const QVariantMap &record)
{
    return text(record, kFriendsEmail) == GROUP;
}

// In a group, a PICTURE from Ann reads "Ann - Picture" with the Received arrow, while SENT entries
// and INFO go without the sender's name.
ContactsChatRenderer::Texts ContactsChatRenderer::textsFor(
    const QVariantMap &record, const QString &signedInName)
{
    Texts t;
    t.message = lastEntryText(record);
    t.time = timeText(record.value(kWhen).toDateTime());
    const QString sender = text(record, kFriendsName);
    const QString shareType = text(record, kShareType);
    if (isGroup(record)) {
        t.name = text(record, kGroupTitle).trimmed();
        if (text(record, kKind) == u"INFO") {
            t.arrow = kReceived;
        } else if (shareType == u"SENT") {
            t.arrow = kSent;
        } else {
            t.message = sender + u" - "_s + t.message;
            t.arrow = kReceived;
        }
        // Comes after the kinds because it replaces whatever message they built: the sender sees
        // the bare text, anyone else the sender's name followed by HAS_ADDED_YOU.
        if (text(record, kNoteTitle) == NEW_GROUP_CREATED)
            t.message
                = sender != signedInName ? sender + HAS_ADDED_YOU : QString(NEW_GROUP_CREATED);
        // Groups leave here, so NewMsgCount has no say in their badge or bold name.
        return t;
    }
    t.name = sender.trimmed();
    // A missing count reads as 0 and a negative one is raised to 0. With a count of 3 a RECEIVED
    // entry gives badge 3 and a bold name; another ShareType keeps the badge but takes the Sent
    // arrow and does not set bold.
    const int unread = std::max(0, record.value(kNewCount).toInt());
    t.badge = unread;
    if (shareType == u"RECEIVED") {
        t.arrow = kReceived;
        t.bold = unread > 0;
    } else {
        t.arrow = kSent;
    }
    return t;
}

QString ContactsChatRenderer::timeText(const QDateTime &when)
{
    QString out = DateUtils::GetDateTimeDetails(when);
    // The first " at ", four characters long, becomes a comma and a space: "Today at 3:07 pm"
    // turns into "Today, 3:07 pm". A text without it passes unchanged.
    const qsizetype at = out.indexOf(u" at "_s);
    if (at >= 0)
        out.replace(at, 4, u", "_s);
    return out;
}

ContactsChatRenderer::Metrics ContactsChatRenderer::metricsFor(const QString &density)
{
    for (const auto &entry : kMetrics)
        if (density == QLatin1String(entry.density))
            return entry.metrics;
    return kMetrics[2].metrics; // "HIGH", the model's default
}

// Type identifies the chat, by ShareID for a group and by address for a person, and Mode tells the
// two apart. Option, the picture name, is filled for groups alone.
OptionDataClass ContactsChatRenderer::chatDataFor(const QVariantMap &record)
{
    OptionDataClass chat;
    if (isGroup(record)) {
        chat.Mode = GROUP;
        chat.Type = text(record, kShareId).trimmed();
        chat.Action = text(record, kGroupTitle).trimmed();
        chat.Option = text(record, kProfilePic);
    } else {
        chat.Mode = u""_s;
        chat.Type = text(record, kFriendsEmail).trimmed();
        chat.Action = text(record, kFriendsName).trimmed();
    }
    return chat;
}

QString ContactsChatRenderer::groupLocalPicturePath(const QString &profilePic)
{
    // The copy on the device of "team.jpg" is looked up as "temp_team.jpg", and the check covers
    // the prefixed name because that is what MediaFolder::find() gets. An empty ProfilePic needs
    // its own test, since the prefix makes the name non-empty.
    const QString name = u"temp_"_s + profilePic;
    if (profilePic.isEmpty() || !MediaFolder::isSafeName(name))
        return {};
    const QString path = MediaFolder::find(name);
    return !path.isEmpty() && PictureFormat::canRead(path) ? path : QString();
}

QUrl ContactsChatRenderer::groupPictureUrl(const QString &profilePic)
{
    if (profilePic.isEmpty() || !MediaFolder::isSafeName(profilePic))
        return {};
    // "team" becomes "team.jpg", while "team.jpg" stays as it is. Encoding follows, so a space is
    // already %20 when the strict parser sees the URL.
    const QString name = profilePic.contains(u".jpg"_s) ? profilePic : profilePic + u".jpg"_s;
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(name));
    const QUrl url(PictureServer::base() + GROUP_PICTURE_PATH + encoded, QUrl::StrictMode);
    return ThumbnailFetch::isFetchable(url) ? url : QUrl();
}

// --- The row -------------------------------------------------------------------

ContactsChatRenderer::ContactsChatRenderer(QWidget *parent)
    : ListItemRenderer(parent)
    , m_metrics(metricsFor(AppModel::getInstance().deviceRes))
{
    setObjectName(QStringLiteral("ContactsChatRenderer"));
    // Promises Qt that the row paints all its pixels, which paintEvent() keeps by filling the
    // whole rect first; without that fill, old content could show through.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // pictureChanged is emitted for the server's picture alone. For a default icon the origin
    // comes from m_fallbackOrigin, so applyPicture() sets that before it calls show().
    m_rowPicture = new RowPicture(this, [this](const QImage &image, RowPicture::Source source) {
        if (source == RowPicture::Source::Server) {
            showPicture(image, PictureOrigin::Server);
            emit pictureChanged();
        } else {
            showPicture(image,
                source == RowPicture::Source::Local ? PictureOrigin::Local : m_fallbackOrigin);
        }
    });
    m_follower = new StageFollower(this, [this] { applyWidths(); });
    build();
}

ContactsChatRenderer::~ContactsChatRenderer()
{
    // The callback writes to this row, so the picture is let go while the row's members still
    // exist.
    m_rowPicture->drop();
}

void ContactsChatRenderer::build()
{
    const Metrics &m = m_metrics;
    auto label = [](const char *name, QWidget *parent) {
        auto *l = new QLabel(parent);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextFormat(Qt::PlainText);
        // Labels, divider and column let the mouse through, so press and release reach the row
        // itself, where m_tap judges them.
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        return l;
    };
    m_picture = label("picture", this);
    m_picture->setFixedSize(m.picture, m.picture);
    m_divider = new QWidget(this);
    m_divider->setFixedWidth(1);
    m_divider->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_column = new QWidget(this);
    m_column->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_name = label("name", m_column);
    m_time = label("time", m_column);
    m_arrow = label("arrow", m_column);
    m_message = label("message", m_column);
    m_badge = label("badge", m_column);
    RowLook::colourText(m_name, QColor::fromRgb(0x333333));
    RowLook::colourText(m_time, QColor::fromRgb(0x7D7B7B));
    RowLook::colourText(m_message, QColor::fromRgb(0x7D7B7B));
    m_time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_name->setFont(RowLook::font(m.nameFont));
    m_time->setFont(RowLook::font(m.dateFont));
    m_message->setFont(RowLook::font(m.messageFont));
    m_badge->setFont(RowLook::font(m.badgeFont, true));
    m_arrow->setFixedWidth(m.messageOffset);
    m_arrow->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_badge->setAlignment(Qt::AlignCenter);
    // The colour is padded to six hex digits: 0x00FF10 has to come out as 00ff10, because ff10
    // would not name the same colour.
    m_badge->setStyleSheet(QStringLiteral("color: white; background: #%1; border-radius: %2px; "
                                          "padding: 0px %3px;")
                               .arg(BADGE_COLOR, 6, 16, QLatin1Char('0'))
                               .arg(m.badgeRadius)
                               .arg(m.badgeMargin));
    // heightWithName() counts this fixed height even while the badge is hidden, so a badge that
    // appears does not change the row's height.
    m_badge->setFixedHeight(std::max(1, QFontMetrics(m_badge->font()).height() - 5));

    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(m_name);
    top->addStretch(1);
    top->addWidget(m_time);
    auto *second = new QHBoxLayout;
    second->setContentsMargins(0, 0, 0, 0);
    second->setSpacing(0);
    second->addWidget(m_arrow);
    second->addWidget(m_message);
    second->addStretch(1);
    second->addWidget(m_badge);
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addStretch(1);
    column->addLayout(top);
    column->addLayout(second);
    column->addStretch(1);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(m.left, m.top, m.right, m.bottom);
    layout->setSpacing(m.gap);
    layout->addWidget(m_picture, 0, Qt::AlignVCenter);
    layout->addWidget(m_divider);
    layout->addWidget(m_column, 1);
    m_badge->hide();
}

void ContactsChatRenderer::setData(const QVariant &data)
{
    // Data that is null or not a map is ignored, and the row keeps showing its last record.
    if (data.isNull() || !data.canConvert<QVariantMap>())
        return;
    const QVariantMap record = data.toMap();
    // The same chat again (a new message): the server's picture, shown or
    // on its way, stays rather than the default showing while it comes anew.
    const bool keepPicture = !m_record.isEmpty() && pictureSource(record) == pictureSource(m_record)
        && (m_origin == PictureOrigin::Server || m_rowPicture->fetch());
    // The old picture is let go before the record is replaced; applyPicture() waits until the new
    // record is stored, because it reads m_record.
    if (!keepPicture)
        m_rowPicture->drop();
    m_record = record;
    m_texts = textsFor(m_record, AppModel::getInstance().gcmRegisteredUsername);
    // The name's font, the time and the badge text have to be in place before applyWidths()
    // measures with them. The name and message texts are set there, as they depend on the widths.
    m_name->setFont(RowLook::font(m_metrics.nameFont, m_texts.bold));
    m_time->setText(m_texts.time);
    const QImage arrow = DDIconModel::getInstance().getIcon(m_texts.arrow);
    m_arrow->setPixmap(QPixmap::fromImage(arrow));
    m_badge->setText(QString::number(m_texts.badge));
    m_badge->setVisible(m_texts.badge > 0);
    if (!keepPicture)
        applyPicture();
    applyWidths();
    updateGeometry();
    update();
}

void ContactsChatRenderer::applyPicture()
{
    const bool offline = isOffline();
    if (isGroup(m_record)) {
        const QString pic = text(m_record, kProfilePic);
        m_fallbackOrigin = PictureOrigin::GroupDefault;
        m_rowPicture->show(groupLocalPicturePath(pic), AppModel::getInstance().groupIcon(),
            pic.isEmpty() ? QUrl() : groupPictureUrl(pic), offline);
        return;
    }
    const QString address = text(m_record, kFriendsEmail);
    m_fallbackOrigin = PictureOrigin::Default;
    m_rowPicture->show(ContactsRenderer::localPicturePath(address),
        CardIconModel::getInstance().getIcon(QString(kUserPic)),
        ContactsRenderer::serverPictureUrl(address), offline);
}

// The origin is kept because the next setData() reads it to decide whether the picture may stay.
void ContactsChatRenderer::showPicture(const QImage &image, PictureOrigin origin)
{
    m_image = image;
    m_origin = origin;
    m_picture->setPixmap(RowPicture::roundedSquare(image, m_metrics.picture, m_metrics.radius));
}

ThumbnailFetch *ContactsChatRenderer::pictureFetch() const
{
    return m_rowPicture->fetch();
}

// On a stage 480 wide the name may take 297 (62 percent) and the arrow with the message 345 (72
// percent), or less in a narrow column. With a column of 350, a time 120 wide and a gap of 10, the
// name gets min(297, 220) = 220. A badge that takes 40 with its gap leaves min(345, 310) = 310,
// from which the arrow's messageOffset is then taken.
void ContactsChatRenderer::applyWidths()
{
    const Stage *stage = Stage::of(this);
    const int screenWidth = stage && stage->width() > 0 ? stage->width() : width();
    const Metrics &m = m_metrics;
    // The column is what the picture, the divider and the margins leave.
    const int column = std::max(1, screenWidth - m.left - m.right - m.picture - 1 - 2 * m.gap);
    const int timeWidth = QFontMetrics(m_time->font()).horizontalAdvance(m_texts.time);
    const int nameWidth = std::max(1, std::min(screenWidth * 62 / 100, column - timeWidth - m.gap));
    const int badgeWidth = m_texts.badge > 0 ? m_badge->sizeHint().width() + m.gap : 0;
    const int messageWidth
        = std::max(1, std::min(screenWidth * 72 / 100, column - badgeWidth) - m.messageOffset);
    try {
        m_name->setMaximumWidth(nameWidth);
        m_message->setMaximumWidth(messageWidth);
        // Cut from the full text in m_texts and not from the label, so a wider stage brings back
        // what was elided before.
        m_name->setText(
            QFontMetrics(m_name->font()).elidedText(m_texts.name, Qt::ElideRight, nameWidth));
        QString line = m_texts.message;
        line.replace(u'\n', u' ');
        m_message->setText(
            QFontMetrics(m_message->font()).elidedText(line, Qt::ElideRight, messageWidth));
    } catch (const std::exception &) {
        // A row that cannot be sized keeps its last texts.
    }
}

int ContactsChatRenderer::heightForWidth(int) const
{
    return heightWithName(m_name->font());
}

// Measures a record without binding it to the row. Of the fonts, only the name's depends on the
// record, through bold, so the other labels can be measured as they stand.
int ContactsChatRenderer::heightFor(const QVariantMap &record) const
{
    const bool bold = textsFor(record, AppModel::getInstance().gcmRegisteredUsername).bold;
    return heightWithName(RowLook::font(m_metrics.nameFont, bold));
}

int ContactsChatRenderer::heightWithName(const QFont &nameFont) const
{
    const Metrics &m = m_metrics;
    // The 4 is the column's spacing from build(). With a name 30 high, a time of 22, a message of
    // 28 and a badge of 25, the lines need 30 + 28 + 4 = 62, so a picture of 85 decides the height
    // before the margins are added.
    const int lines
        = std::max(QFontMetrics(nameFont).height(), QFontMetrics(m_time->font()).height())
        + std::max(QFontMetrics(m_message->font()).height(), m_badge->height()) + 4;
    return m.top + m.bottom + std::max(m.picture, lines);
}

QSize ContactsChatRenderer::sizeHint() const
{
    const Stage *stage = Stage::of(this);
    const int w = stage && stage->width() > 0 ? stage->width() : 480;
    return { w, heightForWidth(w) };
}

void ContactsChatRenderer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The pressed state lives in m_tap, which is why both mouse handlers call update().
    p.fillRect(rect(), m_tap.isPressed() ? QColor::fromRgb(PRESSED_COLOR) : QColor(Qt::white));
    RowLook::paintDivider(p, this, m_divider, QColor::fromRgb(DIVIDER_COLOR));
}

void ContactsChatRenderer::showEvent(QShowEvent *event)
{
    ListItemRenderer::showEvent(event);
    // setData() may have measured with the row's own width if no stage was found then, so the
    // widths are worked out again once the row is shown.
    applyWidths();
}

void ContactsChatRenderer::mousePressEvent(QMouseEvent *event)
{
    m_tap.press(event);
    update();
}

void ContactsChatRenderer::mouseReleaseEvent(QMouseEvent *event)
{
    const bool tap = m_tap.release(this, event);
    update();
    if (tap)
        onClick();
}

void ContactsChatRenderer::onClick()
{
    if (m_record.isEmpty())
        return;
    try {
        const OptionDataClass chat = chatDataFor(m_record);
        Stage *stage = Stage::current();
        // Thrown for the catch below, so a missing stage ends in the same toast as an exception
        // from creating or pushing the screen.
        if (!stage || !stage->screens())
            throw std::runtime_error("no screen stack");
        stage->screens()->pushScreen(
            UiRegistry::screen(QString(CHAT_SCREEN)), QVariant::fromValue(chat));
    } catch (const std::exception &e) {
        ToastNotification::ShowToastMessage(NAVIGATION_ERROR + QString::fromUtf8(e.what()));
    }
}
