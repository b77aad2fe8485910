#include "com/components/renderers/sharedNotes/SharedNoteRenderer.h"

#include "com/events/AppModelEvent.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/NotesDAO.h"
#include "com/model/icon/CardIconModel.h"
#include "com/utils/DateUtils.h"
#include "ui/Popup.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

using namespace Qt::StringLiterals;

QString text(const QVariantMap &record, const char *field)
{
    return record.value(QLatin1String(field)).toString();
}

bool flag(const QVariantMap &record, const char *field)
{
    return record.value(QLatin1String(field)).toBool();
}

// Pop-ups go over the row's window: the top pop-up, else the active screen.
QWidget *hostWindow()
{
    if (QWidget *top = AppModel::getInstance().topPopup())
        return top;
    const Stage *stage = Stage::current();
    return stage && stage->screens() ? stage->screens()->activeScreen() : nullptr;
}

constexpr struct
{
    const char *density;
    SharedNotesItemRenderer_NEW::Metrics metrics;
} kMetrics[] {
    { "LOW", { 15, 10, 26, 19 } },
    { "MEDIUM", { 20, 15, 28, 21 } },
    { "HIGH", { 20, 15, 28, 21 } },
    { "VERY_HIGH", { 25, 25, 30, 23 } },
    { "VERY_VERY_HIGH", { 25, 30, 36, 25 } },
};

} // namespace

SharedNotesItemRenderer_NEW::Metrics SharedNotesItemRenderer_NEW::metricsFor(const QString &density)
{
    for (const auto &entry : kMetrics)
        if (density == QLatin1String(entry.density))
            return entry.metrics;
    return kMetrics[2].metrics; // "HIGH", the model's default
}

bool SharedNotesItemRenderer_NEW::isSent(const QVariantMap &record)
{
    return text(record, "ShareType") == SHARED;
}

QString SharedNotesItemRenderer_NEW::shareTimeText(const QDateTime &when)
{
    QString details = DateUtils::GetDateTimeDetails(when);
    // Only the first " at " is replaced, its four characters giving way to a comma and a blank: "X
    // at Y" becomes "X, Y". A text without it is returned unchanged.
    const qsizetype at = details.indexOf(u" at "_s);
    if (at >= 0)
        details.replace(at, 4, u", "_s);
    return details;
}

// Works from the record alone and touches no widget. Direction decides the most: a sent note names
// its receiver by address and is never bold, a received one names its sender and is bold until
// viewed.
SharedNotesItemRenderer_NEW::Look SharedNotesItemRenderer_NEW::lookFor(const QVariantMap &record)
{
    Look look;
    look.title = text(record, "NoteTitle");
    const bool sent = isSent(record);
    look.iconKey = sent ? u"Note_Upload"_s : u"Note_Download"_s;
    look.bold = !sent && !flag(record, "isNoteViewed");
    look.faded = flag(record, "isNoteDeleted");
    const QString when = shareTimeText(record.value(QStringLiteral("SharedDateTime")).toDateTime());
    look.second = sent ? u"to "_s + text(record, "ToEmailID") + u", "_s + when
                       : u"from "_s + text(record, "ByName") + u", "_s + when;
    return look;
}

SharedNotesItemRenderer_NEW::SharedNotesItemRenderer_NEW(QWidget *parent)
    : ListItemRenderer(parent)
    , m_metrics(metricsFor(AppModel::getInstance().deviceRes))
    , m_icon(new QLabel(this))
    , m_title(new QLabel(this))
    , m_second(new QLabel(this))
    , m_marker(new QLabel(this))
{
    setObjectName(QStringLiteral("SharedNotesItemRenderer_NEW"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    const Metrics &m = m_metrics;
    const int side = m.titleFont + m.secondFont + m.gap;
    m_icon->setObjectName(QStringLiteral("icon"));
    m_icon->setFixedSize(side, side);
    m_icon->setAlignment(Qt::AlignCenter);
    m_marker->setObjectName(QStringLiteral("marker"));
    m_marker->setFixedSize(m.titleFont + 8, m.titleFont + 8);
    m_marker->setAlignment(Qt::AlignCenter);
    m_title->setObjectName(QStringLiteral("title"));
    m_second->setObjectName(QStringLiteral("second"));
    for (QLabel *l : { m_title, m_second }) {
        l->setTextFormat(Qt::PlainText);
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    m_title->setStyleSheet(QStringLiteral("color: #%1; background: transparent;")
                               .arg(TITLE_COLOR, 6, 16, QLatin1Char('0')));
    m_second->setStyleSheet(QStringLiteral("color: #7D7B7B; background: transparent;"));
    m_title->setFont(RowLook::font(m.titleFont));
    m_second->setFont(RowLook::font(m.secondFont));
    m_titleFade = new QGraphicsOpacityEffect(m_title);
    m_iconFade = new QGraphicsOpacityEffect(m_icon);
    m_title->setGraphicsEffect(m_titleFade);
    m_icon->setGraphicsEffect(m_iconFade);
    for (QWidget *w : std::initializer_list<QWidget *> { m_icon, m_title, m_second, m_marker })
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Long titles and names end in "…" at the width the layout gives.
    m_title->installEventFilter(this);
    m_second->installEventFilter(this);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(m.gap);
    column->addStretch(1);
    column->addWidget(m_title);
    column->addWidget(m_second);
    column->addStretch(1);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, m.margin, 12, m.margin);
    layout->setSpacing(12);
    layout->addWidget(m_icon, 0, Qt::AlignVCenter);
    layout->addLayout(column, 1);
    layout->addWidget(m_marker, 0, Qt::AlignVCenter);
    setData(QVariant());
}

void SharedNotesItemRenderer_NEW::setData(const QVariant &data)
{
    m_record = data.toMap();
    m_look = lookFor(m_record);
    const bool empty = m_record.isEmpty();
    m_titleText = empty ? QString() : m_look.title;
    // The full texts are kept apart from the labels, because a label may hold a shortened one that
    // could not grow back when the row gets wider.
    m_secondText = empty ? QString() : getMessage();
    elideLines();
    // Besides returning the picture, getIcon() sets the title's weight and the marker. A change of
    // font comes back through eventFilter(), which cuts the title again with the new letter
    // widths.
    const QImage image = empty ? QImage() : getIcon();
    const int side = m_icon->width();
    m_icon->setPixmap(image.isNull() ? QPixmap()
                                     : QPixmap::fromImage(image.scaled(side, side,
                                         Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    // Set in both cases, because a reused row may still be faded from the record before.
    const qreal opacity = m_look.faded ? DELETED_OPACITY : 1.0;
    m_titleFade->setOpacity(opacity);
    m_iconFade->setOpacity(opacity);
    updateGeometry();
    update();
}

QImage SharedNotesItemRenderer_NEW::getIcon()
{
    m_title->setFont(RowLook::font(m_metrics.titleFont, m_look.bold));
    m_marker->setVisible(m_look.bold);
    if (m_look.bold) {
        const int side = m_marker->width();
        m_marker->setPixmap(QPixmap::fromImage(
            CardIconModel::getInstance()
                .getIcon(u"Download"_s)
                .scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    return CardIconModel::getInstance().getIcon(m_look.iconKey);
}

void SharedNotesItemRenderer_NEW::elideLines()
{
    // Cuts a text to its label's present width, measured in the label's own font. A hidden label
    // gets the whole text, and the Show event brings it back here.
    const auto fit = [](QLabel *label, const QString &text) {
        // Until shown the label has no width of its own.
        const int width = label->isVisible() ? label->width() : 0;
        label->setText(
            width > 0 ? QFontMetrics(label->font()).elidedText(text, Qt::ElideRight, width) : text);
    };
    fit(m_title, m_titleText);
    fit(m_second, m_secondText);
}

bool SharedNotesItemRenderer_NEW::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_title || watched == m_second)
        && (event->type() == QEvent::Resize || event->type() == QEvent::Show
            || event->type() == QEvent::FontChange))
        elideLines();
    // The event is passed on, so the labels still handle their own resizing, showing and font
    // changes.
    return ListItemRenderer::eventFilter(watched, event);
}

QSize SharedNotesItemRenderer_NEW::sizeHint() const
{
    const Stage *stage = Stage::of(this);
    const int w = stage && stage->width() > 0 ? stage->width() : 480;
    return { w, heightWithTitle(m_title->font()) };
}

int SharedNotesItemRenderer_NEW::heightFor(const QVariantMap &record) const
{
    // The title's weight is set with the icon, for a row with a record only.
    if (record.isEmpty())
        return heightWithTitle(m_title->font());
    return heightWithTitle(RowLook::font(m_metrics.titleFont, lookFor(record).bold));
}

int SharedNotesItemRenderer_NEW::heightWithTitle(const QFont &titleFont) const
{
    const Metrics &m = m_metrics;
    const int lines
        = QFontMetrics(titleFont).height() + m.gap + QFontMetrics(m_second->font()).height();
    return 2 * m.margin + std::max(lines, m_icon->height());
}

void SharedNotesItemRenderer_NEW::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgb(m_tap.isPressed() ? PRESSED : BACKGROUND));
}

void SharedNotesItemRenderer_NEW::mousePressEvent(QMouseEvent *event)
{
    m_tap.press(event);
    update();
}

void SharedNotesItemRenderer_NEW::mouseReleaseEvent(QMouseEvent *event)
{
    // The tap is the row's alone.
    const bool tap = m_tap.release(this, event);
    update();
    if (tap)
        onClick();
}

void SharedNotesItemRenderer_NEW::onClick()
{
    if (m_record.isEmpty())
        return;
    // Takes the focus from whatever field holds it before anything opens or loads.
    if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus();
    AppModel &model = AppModel::getInstance();
    // Set ahead of the branches because all three depend on it: the pop-up and the event are not
    // given the ids, and the lookup reads the note id from the model.
    model.sharedID = text(m_record, "ShareID");
    model.sharedNoteID = text(m_record, "NoteID");

    // Tested before the viewed flag, so a note that is both deleted and viewed gets the question
    // and not a lookup. The wording of the question depends on whether the note was sent or
    // received.
    if (flag(m_record, "isNoteDeleted")) {
        const QString question = isSent(m_record) ? QString(AGAIN_SENT) : QString(AGAIN_RECEIVED);
        const QVariantMap fields { { u"labHead"_s, QString(DOWNLOAD_HEAD) },
            { u"labMessage"_s, QString(DELETED_LINE) + u'\n' + question },
            { u"itemType"_s, u"DOWNLOAD_DELETED_SHARED_NOTE"_s } };
        // When the registry yields no pop-up the tap ends without one; the ids stay set in the
        // model.
        if (Popup *popup = UiRegistry::createPopup(QString(ALERT_POPUP), fields))
            popup->open(hostWindow(), true);
        return;
    }
    if (flag(m_record, "isNoteViewed")) {
        // A note gone from the store is answered on the bus; Share Central
        // offers the download for the ids set above.
        NotesDAO().getNoteInfo(model.sharedNoteID);
        return;
    }
    // Reached by a note neither deleted nor viewed. The event is sent by name only, so the ids
    // travel through the model.
    model.dispatchEvent(QString(AppModelEvent::DOWNLOAD_UNRETRIEVED_NOTE));
}
