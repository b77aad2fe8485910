#include "ui/NoticeStrip.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace {

// A notice is one line: its own line breaks would only push the next ones
// down.
QString oneLine(const QString &text)
{
    return text.simplified();
}

} // namespace

NoticeStrip::NoticeStrip(QWidget *stage)
    : QWidget(stage)
    , m_more(new QLabel(this))
    , m_summary(new QPushButton(this))
    , m_foldTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("NoticeStrip"));
    for (int i = 0; i < MaxLines; ++i) {
        auto *line = new QPushButton(this);
        line->setObjectName(QStringLiteral("NoticeLine"));
        line->setFocusPolicy(Qt::NoFocus);
        line->setCursor(Qt::PointingHandCursor);
        connect(line, &QPushButton::clicked, this, [this, i] { tapLine(i); });
        m_lines.append(line);
    }
    m_more->setObjectName(QStringLiteral("NoticeMore"));
    m_summary->setObjectName(QStringLiteral("NoticeSummary"));
    m_summary->setFocusPolicy(Qt::NoFocus);
    connect(m_summary, &QPushButton::clicked, this, &NoticeStrip::unfold);
    m_foldTimer->setSingleShot(true);
    m_foldTimer->setInterval(OpenMs);
    connect(m_foldTimer, &QTimer::timeout, this, &NoticeStrip::fold);
    hide();
}

void NoticeStrip::addNotice(const QString &kind, const QString &text, const QString &tapText)
{
    for (qsizetype i = 0; i < m_notices.size(); ++i) {
        if (m_notices[i].kind == kind && m_notices[i].tapText == tapText) {
            m_notices.removeAt(i);
            break;
        }
    }
    m_notices.prepend({ kind, text, tapText });
    while (m_notices.size() > MaxKept)
        m_notices.removeLast();
    unfold();
}

void NoticeStrip::clearKind(const QString &kind)
{
    m_notices.removeIf([&kind](const Notice &n) { return n.kind == kind; });
    refresh();
}

QStringList NoticeStrip::shownLines() const
{
    QStringList shown;
    if (!isVisible())
        return shown;
    for (const QPushButton *line : m_lines) {
        if (line->isVisible())
            shown << line->text();
    }
    if (m_more->isVisible())
        shown << m_more->text();
    if (m_summary->isVisible())
        shown << m_summary->text();
    return shown;
}

void NoticeStrip::fold()
{
    m_foldTimer->stop();
    m_folded = true;
    refresh();
}

void NoticeStrip::unfold()
{
    m_folded = false;
    refresh();
    if (!m_notices.isEmpty())
        m_foldTimer->start();
}

void NoticeStrip::tapLine(int index)
{
    if (index < 0 || index >= m_notices.size())
        return;
    const QString tapText = m_notices.takeAt(index).tapText;
    refresh();
    Q_EMIT tapped(tapText);
}

void NoticeStrip::refresh()
{
    if (m_notices.isEmpty()) {
        m_foldTimer->stop();
        m_folded = false;
        hide();
        return;
    }
    for (int i = 0; i < MaxLines; ++i)
        m_lines[i]->setVisible(!m_folded && i < m_notices.size());
    m_more->setVisible(!m_folded && m_notices.size() > MaxLines);
    m_summary->setVisible(m_folded);
    place();
    show();
}

void NoticeStrip::place()
{
    const QWidget *stage = parentWidget();
    if (!stage || m_notices.isEmpty())
        return;
    const int width = stage->width();
    // Sized like the toast: from the stage's shorter side.
    const int px = qMax(12, qMin(width, stage->height()) / 26);
    const int pad = px;
    const int textWidth = qMax(0, width - 2 * pad);
    const QString style = QStringLiteral(
        "QPushButton { background: transparent; color: white; border: none; text-align: left;"
        " padding-left: %1px; padding-right: %1px;"
        " border-bottom: 1px solid rgba(255, 255, 255, 40); }"
        "QPushButton:pressed { background: rgba(255, 255, 255, 45); }"
        "QLabel#NoticeMore { color: rgba(255, 255, 255, 170); padding-left: %1px; }")
                              .arg(pad);
    if (styleSheet() != style)
        setStyleSheet(style);

    QFont lineFont = font();
    lineFont.setPixelSize(px);
    int y = 0;
    if (m_folded) {
        // As slim as a phone's status bar: the newest notice and how many
        // more wait.
        QFont slim = lineFont;
        slim.setPixelSize(qMax(10, px * 3 / 4));
        const int count = int(m_notices.size());
        const QString more = count > 1 ? QStringLiteral("  (+%1)").arg(count - 1) : QString();
        const QFontMetrics metrics(slim);
        const int room = qMax(0, textWidth - metrics.horizontalAdvance(more));
        m_summary->setFont(slim);
        m_summary->setText(
            metrics.elidedText(oneLine(m_notices.first().text), Qt::ElideRight, room) + more);
        const int h = metrics.height() + slim.pixelSize() / 2;
        m_summary->setGeometry(0, 0, width, h);
        y = h;
    } else {
        const QFontMetrics metrics(lineFont);
        const int lineHeight = px * 12 / 5;
        for (int i = 0; i < MaxLines && i < m_notices.size(); ++i) {
            QPushButton *line = m_lines[i];
            const QString text = oneLine(m_notices[i].text);
            line->setFont(lineFont);
            line->setText(metrics.elidedText(text, Qt::ElideRight, textWidth));
            line->setToolTip(text);
            line->setGeometry(0, y, width, lineHeight);
            y += lineHeight;
        }
        if (m_notices.size() > MaxLines) {
            QFont small = lineFont;
            small.setPixelSize(qMax(10, px * 4 / 5));
            m_more->setFont(small);
            m_more->setText(QStringLiteral("+ %1 more").arg(m_notices.size() - MaxLines));
            const int h = QFontMetrics(small).height() + small.pixelSize() / 2;
            m_more->setGeometry(0, y, width, h);
            y += h;
        }
    }
    setGeometry(0, 0, width, y);
}

void NoticeStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(32, 33, 36, 235));
}

void NoticeStrip::enterEvent(QEnterEvent *)
{
    // Not folded away under the pointer of someone about to click.
    m_foldTimer->stop();
}

void NoticeStrip::leaveEvent(QEvent *)
{
    if (!m_folded && !m_notices.isEmpty())
        m_foldTimer->start();
}
