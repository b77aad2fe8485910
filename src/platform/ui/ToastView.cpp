/*
 * Shows a word-wrapped notice on a parent widget and hides it when a single-shot timer runs out.
 * showText sets the text before it calls place, because the label's size comes from the text, and
 * then shows it, raises it over its siblings and starts the timer.
 */
#include "ui/ToastView.h"

#include <QTimer>

ToastView::ToastView(QWidget *stage, Anchor anchor)
    : QLabel(stage)
    , m_timer(new QTimer(this))
    , m_anchor(anchor)
{
    setObjectName(anchor == Anchor::Top ? QStringLiteral("AlarmNotice") : QStringLiteral("Toast"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setStyleSheet(QStringLiteral("QLabel { background: rgba(40, 40, 40, 220); color: white;"
                                 " border-radius: 12px; padding: 10px 16px; }"));
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &QWidget::hide);
    hide();
}

void ToastView::showText(const QString &text, int durationMs)
{
    // The app's notices often begin and end with a line break; a phone's
    // toast does not show them as empty lines.
    const QString shown = text.trimmed();
    if (shown.isEmpty()) {
        m_timer->stop();
        hide();
        return;
    }
    setText(shown);
    place();
    show();
    raise();
    // Starting a running timer restarts it, so a second notice gets its full time.
    m_timer->start(durationMs);
}

void ToastView::place()
{
    const QWidget *stage = parentWidget();
    if (!stage)
        return;
    QFont f = font();
    // A 1080 by 1920 stage gives 1080 / 26 = 41 pixels; below 312 the floor of 12 holds.
    f.setPixelSize(qMax(12, qMin(stage->width(), stage->height()) / 26));
    setFont(f);
    const int maxWidth = stage->width() * 4 / 5;
    setMaximumWidth(maxWidth);
    const QSize hint = sizeHint().boundedTo(QSize(maxWidth, stage->height()));
    const int h = heightForWidth(hint.width()) > 0 ? heightForWidth(hint.width()) : hint.height();
    // At the bottom anchor the lower edge stays at 85% of the height, so longer text grows
    // upwards.
    const int top
        = m_anchor == Anchor::Top ? stage->height() * 12 / 100 : stage->height() * 85 / 100 - h;
    setGeometry((stage->width() - hint.width()) / 2, top, hint.width(), h);
}
