#include "com/components/renderers/GroupChat/GroupUserRenderer.h"

#include "caret/CaretCodec.h"
#include "com/components/renderers/sharedNotes/ContactsRenderer.h"
#include "com/components/renderers/sharedNotes/RowPicture.h"
#include "com/model/AppModel.h"
#include "com/model/icon/CardIconModel.h"
#include "com/model/icon/DDIconModel.h"
#include "ui/Popup.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/StageFollower.h"
#include "ui/UiRegistry.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace {

using namespace Qt::StringLiterals;

constexpr QLatin1StringView kUserId { "UserID" };
constexpr QLatin1StringView kName { "Name" };
constexpr QLatin1StringView kEmailId { "EmailID" };
constexpr QLatin1StringView kIsAdmin { "IsAdmin" };
// These two are icon names, not record fields: the first is the default portrait from
// CardIconModel, the second the remove picture from DDIconModel.
constexpr QLatin1StringView kUserPic { "User_Pic" };
constexpr QLatin1StringView kRemovePic { "Delete_TodoItem" };

QString text(const QVariantMap &record, QLatin1StringView field)
{
    return record.value(field).toString();
}

bool isOffline()
{
    // Offline means that neither connection flag is set; one of them is enough to count as online.
    const AppModel &model = AppModel::getInstance();
    return !model.bWIFIConnected && !model.bNetConnected;
}

// The confirmation goes over the row's window (the top pop-up, else the
// active screen), never over the row: rows are recycled, and a pop-up closes
// with its opener.
QWidget *hostWindow()
{
    if (QWidget *top = AppModel::getInstance().topPopup())
        return top;
    const Stage *stage = Stage::current();
    return stage && stage->screens() ? stage->screens()->activeScreen() : nullptr;
}

// The numbers follow the field order of Metrics. The HIGH row means picture 85, radius 10, fonts
// 26 and 22, badge 60 high and 120 wide, margins 12, 12, 12 and 9, gap 15 and reserve 120.
constexpr struct
{
    const char *density;
    GroupUserRenderer::Metrics metrics;
} kMetrics[] {
    { "LOW", { 65, 10, 20, 18, 50, 90, 7, 7, 7, 4, 6, 105 } },
    { "MEDIUM", { 75, 10, 26, 22, 55, 120, 9, 9, 9, 7, 8, 120 } },
    { "HIGH", { 85, 10, 26, 22, 60, 120, 12, 12, 12, 9, 15, 120 } },
    { "VERY_HIGH", { 105, 15, 28, 24, 65, 120, 12, 12, 12, 9, 15, 150 } },
    { "VERY_VERY_HIGH", { 140, 20, 39, 32, 80, 180, 12, 12, 12, 9, 15, 220 } },
};

} // namespace

GroupUserRenderer::Metrics GroupUserRenderer::metricsFor(const QString &density)
{
    // An exact match is needed, case included. The fallback goes by position, so HIGH must remain
    // the third entry.
    for (const auto &entry : kMetrics)
        if (density == QLatin1String(entry.density))
            return entry.metrics;
    return kMetrics[2].metrics; // "HIGH", the model's default
}

int GroupUserRenderer::textWidth(int displayWidth, const Metrics &m)
{
    // For HIGH on a 480 pixel display this gives 480 - 120 - 85 - 4 * 15 = 215. The floor of 1
    // keeps the width positive on a very narrow display.
    return std::max(1, displayWidth - m.reserve - m.picture - 4 * m.gap);
}

QString GroupUserRenderer::nameFor(const QVariantMap &record, const QString &signedInEmail)
{
    // Only the record's address is trimmed; the signed-in one is compared as it is given, and case
    // matters.
    if (text(record, kEmailId).trimmed() == signedInEmail)
        return QString(YOU);
    return text(record, kName).trimmed();
}

QString GroupUserRenderer::removalText(const QVariantMap &record)
{
    // User id 7 and name Ann give "7^Ann^" followed by the address. Only the name goes through the
    // codec, and the order of the three parts is what the receiver splits by.
    return text(record, kUserId) + u'^' + CaretCodec::userField(text(record, kName)) + u'^'
        + text(record, kEmailId);
}

GroupUserRenderer::GroupUserRenderer(QWidget *parent)
    : ListItemRenderer(parent)
    , m_metrics(metricsFor(AppModel::getInstance().deviceRes))
{
    setObjectName(QStringLiteral("GroupUserRenderer"));
    // This promises Qt that paintEvent covers the whole row, which its first fill does. Without
    // that fill, old pixels could show through.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The callback must exist before setData below, which already uses m_rowPicture. Only a server
    // picture raises the signal, and only after it is shown, so a listener that reads shownPicture
    // gets the new image.
    m_rowPicture = new RowPicture(this, [this](const QImage &image, RowPicture::Source source) {
        switch (source) {
        case RowPicture::Source::Local:
            return showPicture(image, PictureOrigin::Local);
        case RowPicture::Source::Server:
            showPicture(image, PictureOrigin::Server);
            emit pictureChanged();
            return;
        case RowPicture::Source::Fallback:
            return showPicture(image, PictureOrigin::Default);
        }
    });
    m_follower = new StageFollower(this, [this] { applyWidths(); });
    build();
    // Starting from the cleared state needs the widgets from build and the picture helper, so this
    // comes last.
    setData(QVariant());
}

GroupUserRenderer::~GroupUserRenderer() = default;

void GroupUserRenderer::build()
{
    const Metrics &m = m_metrics;
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("picture"));
    m_picture->setFixedSize(m.picture, m.picture);
    m_divider = new QWidget(this);
    m_divider->setObjectName(QStringLiteral("divider"));
    m_divider->setFixedWidth(2);
    m_column = new QWidget(this);
    m_name = new QLabel(m_column);
    m_address = new QLabel(m_column);
    m_name->setObjectName(QStringLiteral("name"));
    m_address->setObjectName(QStringLiteral("address"));
    m_name->setTextFormat(Qt::PlainText);
    m_address->setTextFormat(Qt::PlainText);
    m_name->setWordWrap(true);
    m_name->setStyleSheet(QStringLiteral("color: #333333; background: transparent;"));
    m_address->setStyleSheet(QStringLiteral("color: #7D7B7B; background: transparent;"));
    m_name->setFont(RowLook::font(m.nameFont));
    m_address->setFont(RowLook::font(m.addressFont));

    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addStretch(1);
    column->addWidget(m_name);
    column->addWidget(m_address);
    column->addStretch(1);

    m_badge = new QPushButton(QString(ADMIN), this);
    m_badge->setObjectName(QStringLiteral("adminBadge"));
    m_badge->setEnabled(false);
    m_badge->setFixedSize(m.badgeWidth, m.badgeHeight);
    m_badge->setFont(RowLook::font(m.addressFont, true));
    m_badge->setStyleSheet(QStringLiteral("QPushButton { color: white; background: #%1; "
                                          "border: none; border-radius: 6px; }")
                               .arg(BADGE_COLOR, 6, 16, QLatin1Char('0')));

    m_remove = new QLabel(this);
    m_remove->setObjectName(QStringLiteral("remove"));
    m_remove->setAlignment(Qt::AlignCenter);
    m_remove->setPixmap(
        QPixmap::fromImage(DDIconModel::getInstance().getIcon(QString(kRemovePic))));

    // The row takes every tap itself and decides by where it lands.
    for (QWidget *w : std::initializer_list<QWidget *> {
             m_picture, m_divider, m_column, m_name, m_address, m_badge, m_remove })
        w->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(m.left, m.top, m.right, m.bottom);
    layout->setSpacing(m.gap);
    layout->addWidget(m_picture, 0, Qt::AlignVCenter);
    layout->addWidget(m_divider);
    // The texts take the row up to their width, as the row's height counts
    // on; only what is left past it goes to the gap before the badge.
    layout->addWidget(m_column, 1);
    layout->addStretch(0);
    layout->addWidget(m_badge, 0, Qt::AlignVCenter);
    layout->addWidget(m_remove, 0, Qt::AlignVCenter);
}

void GroupUserRenderer::setData(const QVariant &data)
{
    m_record = data.isValid() ? data.toMap() : QVariantMap();
    const AppModel &model = AppModel::getInstance();
    const bool bound = !m_record.isEmpty();
    m_adminBadge = bound && m_record.value(kIsAdmin).toBool();
    m_removeControl = bound && !m_adminBadge && model.UserIsGroupAdmin;
    m_nameText = bound ? nameFor(m_record, model.gcmRegisteredEmailID) : QString();
    m_addressText = bound ? text(m_record, kEmailId) : QString();
    m_badge->setVisible(m_adminBadge);
    m_remove->setVisible(m_removeControl);
    m_divider->setVisible(bound);
    applyPicture();
    watchViewport();
    applyWidths();
    updateGeometry();
    update();
}

QString GroupUserRenderer::nameText() const
{
    return m_nameText;
}

QString GroupUserRenderer::addressText() const
{
    return m_addressText;
}

bool GroupUserRenderer::showsAdminBadge() const
{
    return m_adminBadge;
}

bool GroupUserRenderer::showsRemoveControl() const
{
    return m_removeControl;
}

ThumbnailFetch *GroupUserRenderer::pictureFetch() const
{
    return m_rowPicture->fetch();
}

void GroupUserRenderer::applyPicture()
{
    if (m_record.isEmpty()) {
        // A cleared row has no picture at all, not the default portrait, although its origin reads
        // Default.
        m_rowPicture->drop();
        m_image = QImage();
        m_origin = PictureOrigin::Default;
        m_picture->clear();
        return;
    }
    // The local part names the picture; one that is no safe base name gives
    // neither a file nor an address, so the default stays.
    const QString address = text(m_record, kEmailId);
    m_rowPicture->show(ContactsRenderer::localPicturePath(address),
        CardIconModel::getInstance().getIcon(QString(kUserPic)),
        ContactsRenderer::serverPictureUrl(address), isOffline());
}

void GroupUserRenderer::showPicture(const QImage &image, PictureOrigin origin)
{
    m_image = image;
    m_origin = origin;
    m_picture->setPixmap(RowPicture::roundedSquare(image, m_metrics.picture, m_metrics.radius));
}

int GroupUserRenderer::displayWidth() const
{
    const Stage *stage = Stage::of(this);
    const int display = stage && stage->width() > 0 ? stage->width() : 0;
    // A list's scroll bar takes its width off the display: measured against
    // the whole display, the row would reach under the bar, and its badge
    // or remove control with it. A list not on show yet is no measure: it
    // is not laid out.
    const QScrollBar *bar = m_area && m_area->isVisible() ? m_area->verticalScrollBar() : nullptr;
    if (display > 0 && bar && bar->isVisibleTo(m_area) && m_area->viewport()->width() > 0)
        return std::min(display, m_area->viewport()->width());
    return display;
}

void GroupUserRenderer::watchViewport()
{
    QAbstractScrollArea *list = nullptr;
    for (QWidget *w = parentWidget(); w && !list; w = w->parentWidget())
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w))
            if (area->viewport()->isAncestorOf(this))
                list = area;
    if (list == m_area && (!list || list->viewport() == m_viewport))
        return;
    if (m_viewport)
        m_viewport->removeEventFilter(this);
    m_area = list;
    m_viewport = list ? list->viewport() : nullptr;
    if (m_viewport)
        m_viewport->installEventFilter(this);
}

bool GroupUserRenderer::eventFilter(QObject *watched, QEvent *event)
{
    // The bar comes and goes with the list's height.
    if (watched == m_viewport && event->type() == QEvent::Resize) {
        applyWidths();
        updateGeometry();
    }
    return ListItemRenderer::eventFilter(watched, event);
}

void GroupUserRenderer::applyWidths()
{
    const int shown = displayWidth();
    const int display = shown > 0 ? shown : width();
    const int column = textWidth(display, m_metrics);
    m_column->setMaximumWidth(column);
    m_name->setMaximumWidth(column);
    m_name->setText(m_nameText);
    m_address->setText(
        QFontMetrics(m_address->font()).elidedText(m_addressText, Qt::ElideRight, column));
}

int GroupUserRenderer::heightForWidth(int) const
{
    const Metrics &m = m_metrics;
    const int shown = displayWidth();
    const int column = textWidth(shown > 0 ? shown : 480, m);
    const int name = QFontMetrics(m_name->font())
                         .boundingRect(QRect(0, 0, column, 100000), Qt::TextWordWrap, m_nameText)
                         .height();
    const int lines = name + 2 + QFontMetrics(m_address->font()).lineSpacing();
    return m.top + m.bottom + std::max({ m.picture, lines, m_adminBadge ? m.badgeHeight : 0 });
}

QSize GroupUserRenderer::sizeHint() const
{
    const int shown = displayWidth();
    const int w = shown > 0 ? shown : 480;
    return { w, heightForWidth(w) };
}

void GroupUserRenderer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), m_tap.isPressed() ? QColor::fromRgb(PRESSED_COLOR) : QColor(Qt::white));
    if (!m_divider->isVisible())
        return;
    RowLook::paintDivider(p, this, m_divider, QColor::fromRgb(DIVIDER_COLOR));
}

void GroupUserRenderer::showEvent(QShowEvent *event)
{
    ListItemRenderer::showEvent(event);
    // Only an admin viewer's rows react, as the flag stands when they are shown.
    m_handlesTaps = AppModel::getInstance().UserIsGroupAdmin;
    watchViewport();
    applyWidths();
}

void GroupUserRenderer::hideEvent(QHideEvent *event)
{
    ListItemRenderer::hideEvent(event);
    m_handlesTaps = false;
    m_tap.clear();
}

void GroupUserRenderer::mousePressEvent(QMouseEvent *event)
{
    if (!m_handlesTaps) {
        event->ignore();
        return;
    }
    m_tap.press(event);
    update();
}

void GroupUserRenderer::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_handlesTaps) {
        event->ignore();
        return;
    }
    // Consumed whether or not it asks: the list below never sees it.
    const bool tap = m_tap.release(this, event);
    update();
    if (tap)
        onCheckBox_Click(qRound(event->position().x()));
}

void GroupUserRenderer::onCheckBox_Click(int x)
{
    if (m_record.isEmpty() || m_record.value(kIsAdmin).toBool())
        return;
    // Only the rightmost tenth, where the remove picture stands.
    if (x <= width() * 0.9)
        return;
    const QVariantMap fields { { u"btnType"_s, QString(REMOVE_FROM_GROUP) },
        { u"strListenIn"_s, removalText(m_record) },
        { u"labMessage"_s, QString(REMOVE_QUESTION) } };
    // Nothing is removed here; the pop-up only receives the button type, the packed participant
    // and the question. If none can be created, the tap has no effect.
    if (Popup *popup = UiRegistry::createPopup(QString(CONFIRM_POPUP), fields))
        popup->open(hostWindow(), true);
}
