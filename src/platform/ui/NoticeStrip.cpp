/*
 * Turns a list of notices, newest first, into one band and up to MaxLines lines below it. The list
 * and the folded flag are the whole state: whatever changes either one ends in refresh(), which
 * decides what is visible, lets place() write texts and geometry, and switches the watch for
 * outside taps. The child widgets are missing until the first notice, so code that touches them
 * first makes sure there has been one. Line button i stands for m_notices[i], so both must keep
 * the same order.
 */
#include "ui/NoticeStrip.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

namespace {

// A notice is one line: its own line breaks would only push the next ones
// down.
QString oneLine(const QString &text)
{
    // Trims the ends and turns each run of white space into one space: "Hi\n\n  there" becomes "Hi
    // there".
    return text.simplified();
}

QPushButton *tapTarget(QWidget *parent, const char *name)
{
    auto *button = new QPushButton(parent);
    // The style sheet in place() selects by this name.
    button->setObjectName(QLatin1StringView(name));
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

NoticeStrip::NoticeStrip(QWidget *stage)
    : QWidget(stage)
{
    setObjectName(QStringLiteral("NoticeStrip"));
    hide();
}

// Made at the first notice: most starts show none, and the stage is built
// before the first paint.
void NoticeStrip::makeParts()
{
    // All parts are made together, so the band alone tells whether they exist.
    if (m_band)
        return;
    m_band = tapTarget(this, "NoticeBand");
    connect(m_band, &QPushButton::clicked, this, &NoticeStrip::bandTapped);
    for (int i = 0; i < MaxLines; ++i) {
        QPushButton *line = tapTarget(this, "NoticeLine");
        // The button keeps its position, not its notice: a tap opens whatever notice stands at i
        // at that moment.
        connect(line, &QPushButton::clicked, this, [this, i] { open(i); });
        m_lines.append(line);
    }
    m_more = new QLabel(this);
    m_more->setObjectName(QStringLiteral("NoticeMore"));
}

void NoticeStrip::addNotice(const QString &kind, const QString &text, const QString &tapText)
{
    // One match at most can exist, since every add removes the earlier one first. Notices of one
    // kind with different tap texts stay side by side.
    for (qsizetype i = 0; i < m_notices.size(); ++i) {
        if (m_notices[i].kind == kind && m_notices[i].tapText == tapText) {
            m_notices.removeAt(i);
            break;
        }
    }
    m_notices.prepend({ kind, text, tapText });
    while (m_notices.size() > MaxKept)
        m_notices.removeLast();
    refresh();
}

void NoticeStrip::clearKind(const QString &kind)
{
    m_notices.removeIf([&kind](const Notice &n) { return n.kind == kind; });
    refresh();
}

QStringList NoticeStrip::shownLines() const
{
    QStringList shown;
    // This also guards the pointers below, which are null before the first notice. A strip inside
    // a hidden window is not visible either and gives an empty list.
    if (!isVisible())
        return shown;
    shown << m_band->text();
    for (const QPushButton *line : m_lines) {
        if (line->isVisible())
            shown << line->text();
    }
    if (m_more->isVisible())
        shown << m_more->text();
    return shown;
}

void NoticeStrip::fold()
{
    m_folded = true;
    refresh();
}

void NoticeStrip::unfold()
{
    if (m_notices.isEmpty())
        return;
    m_folded = false;
    refresh();
}

int NoticeStrip::takenHeight() const
{
    // Asks isHidden(), not isVisible(): a strip that is set to show in a window not yet on screen
    // already counts its height.
    return isHidden() ? 0 : height();
}

void NoticeStrip::bandTapped()
{
    // The folded test comes first, so a single notice whose shade was opened by unfold() folds
    // here rather than opens.
    if (!m_folded)
        fold();
    else if (m_notices.size() == 1)
        open(0); // nothing to choose from: the shade would only repeat it
    else
        unfold();
}

void NoticeStrip::open(int index)
{
    if (index < 0 || index >= m_notices.size())
        return;
    // The text is copied out and the list settled before tapped() goes out, so a listener that
    // adds or clears notices finds this one gone.
    const QString tapText = m_notices.takeAt(index).tapText;
    // As a phone's shade closes behind the notice the user opened.
    m_folded = true;
    refresh();
    Q_EMIT tapped(tapText);
}

void NoticeStrip::refresh()
{
    if (m_notices.isEmpty()) {
        // An emptied strip folds, so the next notice comes back as a band and the application
        // filter is taken off below.
        m_folded = true;
        hide();
    } else {
        makeParts();
        for (int i = 0; i < MaxLines; ++i)
            m_lines[i]->setVisible(!m_folded && i < m_notices.size());
        m_more->setVisible(!m_folded && m_notices.size() > MaxLines);
        // Placed before it is shown, so the strip first appears with its final texts and size.
        place();
        show();
    }
    watchOutsideTaps(!m_folded);
    // Needed besides the call in place(): there a strip not yet shown still counts as 0, so the
    // height of a first notice is reported only here, as is the return to 0 after hide().
    noteHeight();
}

void NoticeStrip::noteHeight()
{
    const int taken = takenHeight();
    if (taken != m_lastHeight) {
        // Stored before the signal, so a listener that calls place() again gets no second signal
        // for the same height.
        m_lastHeight = taken;
        Q_EMIT heightChanged();
    }
}

void NoticeStrip::place()
{
    const QWidget *stage = parentWidget();
    if (!stage || m_notices.isEmpty())
        return;
    // On a 1080 x 1920 stage px is 1080 / 26 = 41, which leaves 1080 - 82 = 998 pixels for text.
    const int width = stage->width();
    // Sized like the toast: from the stage's shorter side.
    const int px = qMax(12, qMin(width, stage->height()) / 26);
    const int pad = px;
    const int textWidth = qMax(0, width - 2 * pad);
    const QString style = QStringLiteral(
        "QPushButton { background: transparent; color: white; border: none; text-align: left;"
        " padding-left: %1px; padding-right: %1px; }"
        "QPushButton#NoticeLine { border-top: 1px solid rgba(255, 255, 255, 40); }"
        "QPushButton#NoticeBand { color: rgba(255, 255, 255, 215); }"
        "QPushButton:pressed { background: rgba(255, 255, 255, 45); }"
        "QLabel#NoticeMore { color: rgba(255, 255, 255, 170); padding-left: %1px; }")
                              .arg(pad);
    // Setting a style sheet restyles the strip and its children, so an unchanged one is left
    // alone.
    if (styleSheet() != style)
        setStyleSheet(style);

    // The band: as slim as a phone's status bar, with the newest notice and
    // how many more wait; over the open shade, how many there are.
    QFont slim = font();
    slim.setPixelSize(qMax(10, px * 3 / 4));
    const QFontMetrics slimMetrics(slim);
    const int count = int(m_notices.size());
    QString bandText;
    if (m_folded) {
        const QString more = count > 1 ? QStringLiteral("  (+%1)").arg(count - 1) : QString();
        // The counter's width is set aside first, so a long text is cut but the counter stays
        // whole: three notices end in "(+2)".
        const int room = qMax(0, textWidth - slimMetrics.horizontalAdvance(more));
        bandText
            = slimMetrics.elidedText(oneLine(m_notices.first().text), Qt::ElideRight, room) + more;
    } else {
        bandText = count == 1 ? tr("1 notice") : tr("%1 notices").arg(count);
    }
    m_band->setFont(slim);
    m_band->setText(bandText);
    // With px 13 (a stage 360 wide) the 7/4 rule gives only 22, so LeastTapHeight lifts the band
    // to at least 48; with px 41 the rule gives 71.
    const int bandHeight
        = std::max({ LeastTapHeight, px * 7 / 4, slimMetrics.height() + slim.pixelSize() / 2 });
    m_band->setGeometry(0, 0, width, bandHeight);
    int y = bandHeight;

    if (!m_folded) {
        QFont lineFont = font();
        lineFont.setPixelSize(px);
        const QFontMetrics metrics(lineFont);
        const int lineHeight = qMax(LeastTapHeight, px * 12 / 5);
        for (int i = 0; i < MaxLines && i < count; ++i) {
            QPushButton *line = m_lines[i];
            const QString text = oneLine(m_notices[i].text);
            line->setFont(lineFont);
            line->setText(metrics.elidedText(text, Qt::ElideRight, textWidth));
            // The tool tip keeps the full text, which the button may show cut.
            line->setToolTip(text);
            line->setGeometry(0, y, width, lineHeight);
            y += lineHeight;
        }
        if (count > MaxLines) {
            QFont small = lineFont;
            small.setPixelSize(qMax(10, px * 4 / 5));
            m_more->setFont(small);
            // Five notices with three lines give "+ 2 more".
            m_more->setText(tr("+ %1 more").arg(count - MaxLines));
            const int h = QFontMetrics(small).height() + small.pixelSize() / 2;
            m_more->setGeometry(0, y, width, h);
            y += h;
        }
    }
    // By now y is the sum of all parts laid out, so the strip is exactly as tall as its content;
    // lines hidden by folding add nothing.
    setGeometry(0, 0, width, y);
    noteHeight();
}

void NoticeStrip::paintEvent(QPaintEvent *)
{
    // The buttons have a transparent background, so this one fill shows behind all of them.
    QPainter painter(this);
    painter.fillRect(rect(), QColor(32, 33, 36, 235));
}

void NoticeStrip::watchOutsideTaps(bool watch)
{
    // Keeps installing and removing paired. The filter sees the events of the whole application,
    // so it is on only while the shade is open.
    if (watch == m_watching)
        return;
    m_watching = watch;
    if (watch)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool NoticeStrip::eventFilter(QObject *watched, QEvent *event)
{
    // A tap elsewhere in the window folds the open shade once the tap has
    // done what it does there: folding on the press would move the screens
    // under the finger before the release lands.
    if (event->type() == QEvent::MouseButtonRelease && watched->isWidgetType()) {
        auto *target = static_cast<QWidget *>(watched);
        // The strip's own buttons are left out because their clicks already fold or open. One
        // release may pass here for several widgets as it travels up to parents; the extra folds
        // change nothing.
        if (target != this && !isAncestorOf(target) && target->window() == window())
            QMetaObject::invokeMethod(this, &NoticeStrip::fold, Qt::QueuedConnection);
    }
    // The tap is only observed and still reaches its target.
    return QWidget::eventFilter(watched, event);
}
