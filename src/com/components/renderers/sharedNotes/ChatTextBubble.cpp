/*
 * Lays out, measures and paints a chat text bubble, and carries out a tap on a shared note.
 * bindRow() turns a row into a Look through the subclass's lookFor(); from that Look, the density
 * metrics and a width, makeLayout() derives the wrapped lines, the body and the height. Size
 * queries, line accessors and painting all go through layoutAt(), which keeps the last two
 * results, so what is measured is what is drawn. Those results are keyed by width alone, so a
 * change to the Look or the metrics has to clear them, as bindRow() does.
 */
#include "com/components/renderers/sharedNotes/ChatTextBubble.h"

#include "com/components/renderers/sharedNotes/ChatBubbleHost.h"
#include "com/events/AppModelEvent.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/NotesDAO.h"
#include "ui/Popup.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>
#include <QTextLayout>
#include <cmath>
#include <utility>

namespace {

using namespace Qt::StringLiterals;

// Values follow the field order of Metrics. HIGH reads: message font 25, time 19, heading 26,
// radius 10, tail 30, space 12, line gap 10, inset 15, side margin 8, top and bottom margin 10,
// text at most the width less 122. metricsFor() falls back on the third row by index, so HIGH has
// to stay third.
constexpr struct
{
    const char *density;
    ChatTextBubble::Metrics metrics;
} kMetrics[] {
    { "LOW", { 20, 17, 22, 8, 20, 7, 6, 8, 4, 6, 70 } },
    { "MEDIUM", { 25, 19, 26, 10, 25, 9, 8, 12, 6, 8, 95 } },
    { "HIGH", { 25, 19, 26, 10, 30, 12, 10, 15, 8, 10, 122 } },
    { "VERY_HIGH", { 28, 21, 28, 12, 30, 12, 12, 20, 10, 12, 136 } },
    { "VERY_VERY_HIGH", { 40, 30, 36, 15, 40, 14, 15, 25, 15, 15, 182 } },
};

// The text cut into the lines it takes at `width`: at its line breaks, then
// at word boundaries, and inside a word too long for a line. With maxLines,
// what does not fit ends the last line in "…".
QStringList wrap(const QString &text, const QFont &font, qreal width, int maxLines = 0)
{
    QStringList lines;
    if (text.isEmpty())
        return lines;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (const QString &paragraph : text.split(u'\n')) {
        if (paragraph.isEmpty()) {
            lines << QString();
            continue;
        }
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            QString piece = paragraph.mid(line.textStart(), line.textLength());
            // The space a line was broken at is still at its end; widest() would count it and make
            // the body wider than the visible text.
            while (!piece.isEmpty() && piece.back().isSpace())
                piece.chop(1);
            lines << piece;
        }
        layout.endLayout();
    }
    // The last allowed line takes all that is left, joined with spaces. With two lines allowed,
    // "a\nb\nc" becomes "a" and "b c", without an ellipsis as long as the joined text fits.
    if (maxLines > 0 && lines.size() > maxLines) {
        const QString rest = lines.mid(maxLines - 1).join(u' ');
        lines = lines.mid(0, maxLines - 1);
        lines << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
    }
    return lines;
}

qreal widest(const QStringList &lines, const QFont &font)
{
    const QFontMetricsF fm(font);
    qreal w = 0;
    for (const QString &line : lines)
        w = std::max(w, fm.horizontalAdvance(line));
    return w;
}

qreal lineHeight(const QFont &font)
{
    return std::ceil(QFontMetricsF(font).lineSpacing());
}

} // namespace

ChatTextBubble::Metrics ChatTextBubble::metricsFor(const QString &density)
{
    for (const auto &entry : kMetrics)
        if (density == QLatin1String(entry.density))
            return entry.metrics;
    return kMetrics[2].metrics; // "HIGH", the model's default
}

ChatTextBubble::ChatTextBubble(ChatBubbleHost *host, QWidget *parent)
    : ChatBubble(host, parent)
    , m_metrics(metricsFor(AppModel::getInstance().deviceRes))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QString ChatTextBubble::timeLineOf(const QVariantMap &row)
{
    return timeText(row.value(u"SharedDateTime"_s));
}

QString ChatTextBubble::copyTextFrom(const QVariantMap &row, const QString &field)
{
    if (row.value(u"NotificationType"_s).toString() == NOTE)
        return QString(NOTE_TITLE) + row.value(u"NoteTitle"_s).toString();
    return row.value(field).toString();
}

void ChatTextBubble::openSharedNote(const NoteTap &note)
{
    AppModel &model = AppModel::getInstance();
    // The ids are recorded before anything is dispatched or opened, since neither the download
    // event nor the pop-up's fields carry them.
    model.sharedID = note.shareId;
    model.sharedNoteID = note.noteId;
    // Tested before `deleted`, so a note that is both not viewed and deleted is downloaded without
    // a question.
    if (!note.viewed) {
        model.dispatchEvent(QString(AppModelEvent::DOWNLOAD_UNRETRIEVED_NOTE));
        return;
    }
    if (!note.deleted) {
        // A note gone from the store is answered on the bus, where the
        // screen offers the download for the ids set above.
        NotesDAO().getNoteInfo(note.noteId);
        return;
    }
    const QVariantMap fields { { u"labHead"_s, QString(DOWNLOAD_HEAD) },
        { u"labMessage"_s, note.own ? QString(DELETED_OWN) : QString(DELETED_RECEIVED) },
        { u"itemType"_s, QString(DOWNLOAD_DELETED) } };
    if (Popup *popup = UiRegistry::createPopup(QString(ALERT_POPUP), fields))
        popup->open(host() ? host()->popupOwner() : nullptr, true);
}

void ChatTextBubble::bindRow(const QVariantMap &row)
{
    m_metrics = metricsFor(AppModel::getInstance().deviceRes);
    // An empty row gets an empty Look and does not reach lookFor(), so a subclass can count on a
    // row with fields.
    m_look = row.isEmpty() ? Look() : lookFor(row);
    // The kept layouts know only their width, so both are marked stale with -1; otherwise a new
    // row at the same width would show the old text.
    for (Kept &kept : m_kept)
        kept.width = -1;
    updateGeometry();
}

// The reference points into slot 0, whose content changes when another width is asked for, so a
// caller finishes with it before asking again.
const ChatTextBubble::Layout &ChatTextBubble::layoutAt(int width) const
{
    if (m_kept[0].width == width)
        return m_kept[0].layout;
    // After 480 and then 470 the slots hold 470, 480. Asking for 480 swaps them and hits; asking
    // for 460 next swaps 470 to the front and overwrites it, so the width unused for longest is
    // the one lost.
    std::swap(m_kept[0], m_kept[1]);
    if (m_kept[0].width != width)
        m_kept[0] = { width, makeLayout(width) };
    return m_kept[0].layout;
}

// At HIGH and a width of 480 the text gets 480 - 122 = 358. A message that fills it makes a body
// of 358 + 2 * 8 = 374, and on the right with a tail the body starts at 480 - 15 - 30 - 374 = 61.
ChatTextBubble::Layout ChatTextBubble::makeLayout(int width) const
{
    const Metrics &m = m_metrics;
    Layout out;
    const qreal textWidth = std::max(1, width - m.widestLess);
    const QFont headingFont = chatFont(m.headingFont, true);
    const QFont messageFont = chatFont(m.messageFont);
    const QFont timeFont = chatFont(m.timeFont);

    qreal contentWidth = 0;
    qreal contentHeight = 0;
    int parts = 0;
    if (!m_look.heading.isEmpty()) {
        out.heading
            = QFontMetricsF(headingFont).elidedText(m_look.heading, Qt::ElideRight, textWidth);
        contentWidth = QFontMetricsF(headingFont).horizontalAdvance(out.heading);
        contentHeight += lineHeight(headingFont);
        ++parts;
    }
    out.message = wrap(m_look.message, messageFont, textWidth);
    if (!out.message.isEmpty()) {
        contentWidth = std::max(contentWidth, widest(out.message, messageFont));
        contentHeight += out.message.size() * lineHeight(messageFont);
        ++parts;
    }
    out.time = wrap(m_look.timeLine, timeFont, textWidth, TIME_LINES);
    if (!out.time.isEmpty()) {
        contentWidth = std::max(contentWidth, widest(out.time, timeFont));
        contentHeight += out.time.size() * lineHeight(timeFont);
        ++parts;
    }
    if (parts > 1)
        contentHeight += (parts - 1) * m.lineGap;
    out.contentWidth = std::ceil(std::min(contentWidth, textWidth));

    const qreal bodyWidth = out.contentWidth + 2 * m.marginSide;
    const qreal bodyHeight = std::ceil(contentHeight) + 2 * m.marginTopBottom;
    const int tail = m_look.tail ? m.tail : 0;
    qreal x = m.inset + tail;
    if (m_look.place == Place::Right)
        x = width - m.inset - tail - bodyWidth;
    else if (m_look.place == Place::Centre)
        x = (width - bodyWidth) / 2;
    out.body = QRectF(x, m.space, bodyWidth, bodyHeight);
    // bodyHeight is already whole, so the cast loses nothing. Without any text the margins and
    // spaces remain: at HIGH 2 * 10 + 2 * 12 = 44.
    out.height = int(bodyHeight) + 2 * m.space;
    return out;
}

QRect ChatTextBubble::bodyRect() const
{
    return layoutAt(width()).body.toRect();
}
QStringList ChatTextBubble::messageLines() const
{
    return layoutAt(width()).message;
}
QStringList ChatTextBubble::timeLines() const
{
    return layoutAt(width()).time;
}

int ChatTextBubble::heightForWidth(int width) const
{
    return layoutAt(width).height;
}

QSize ChatTextBubble::sizeHint() const
{
    int w = width();
    if (w <= 0) {
        const Stage *stage = Stage::of(this);
        w = stage && stage->width() > 0 ? stage->width() : 480;
    }
    return { w, heightForWidth(w) };
}

QSize ChatTextBubble::minimumSizeHint() const
{
    // Width 0 lets the column narrow the bubble freely, while the height stays what the present
    // wrapping needs, so no line is cut off.
    return { 0, sizeHint().height() };
}

void ChatTextBubble::resizeEvent(QResizeEvent *event)
{
    // A new width wraps the text anew; the column must follow its height.
    // A new height alone (a column squeezed for a moment while rows are
    // added) changes nothing the column asks for.
    if (event->size().width() != event->oldSize().width())
        updateGeometry();
    ChatBubble::resizeEvent(event);
}

void ChatTextBubble::paintEvent(QPaintEvent *event)
{
    ChatBubble::paintEvent(event);
    if (m_look.message.isEmpty() && m_look.timeLine.isEmpty() && m_look.heading.isEmpty())
        return;
    const Metrics &m = m_metrics;
    const Layout &layout = layoutAt(width());
    QPainter p(this);
    const Tail tail = !m_look.tail     ? Tail::None
        : m_look.place == Place::Right ? Tail::Right
                                       : Tail::Left;
    drawBubble(p, layout.body, tail, m.radius, m.tail, m_look.fill);

    const Qt::Alignment align = m_look.place == Place::Right ? Qt::AlignRight
        : m_look.place == Place::Centre                      ? Qt::AlignHCenter
                                                             : Qt::AlignLeft;
    const qreal x = layout.body.left() + m.marginSide;
    qreal y = layout.body.top() + m.marginTopBottom;
    // Moves y down just as makeLayout() summed the height: the lines of a part, then one gap, and
    // nothing for an empty part. The two have to change together, or the text leaves the body.
    const auto drawLines = [&](const QStringList &lines, const QFont &font, quint32 colour) {
        if (lines.isEmpty())
            return;
        p.setFont(font);
        p.setPen(QColor::fromRgb(colour));
        const qreal h = lineHeight(font);
        for (const QString &line : lines) {
            p.drawText(QRectF(x, y, layout.contentWidth, h), int(align | Qt::AlignVCenter), line);
            y += h;
        }
        y += m.lineGap;
    };
    // These have to be the fonts makeLayout() measured with, because the lines were cut to width
    // there and are not wrapped again here.
    if (!layout.heading.isEmpty())
        drawLines({ layout.heading }, chatFont(m.headingFont, true), HEADING_COLOR);
    drawLines(layout.message, chatFont(m.messageFont), TEXT_COLOR);
    drawLines(layout.time, chatFont(m.timeFont), TEXT_COLOR);
}
