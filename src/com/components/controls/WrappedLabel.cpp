#include "com/components/controls/WrappedLabel.h"

WrappedLabel::WrappedLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

WrappedLabel::Look WrappedLabel::look() const
{
    return { text(), font(), contentsMargins(), frameWidth(), margin(), indent(), alignment(),
        wordWrap(), textFormat(), layoutDirection(), !pixmap().isNull() || movie() };
}

int WrappedLabel::heightForWidth(int width) const
{
    // Rich text and the label's own choice of width (a negative one) take
    // QLabel's path every time.
    if (width < 0 || textFormat() != Qt::PlainText)
        return QLabel::heightForWidth(width);
    // A layout may offer more than the label's maximum width; it is laid out
    // at that maximum, and wraps there.
    width = qMin(width, maximumWidth());
    Look now = look();
    if (now != m_measured) {
        m_measured = std::move(now);
        m_kept.fill({});
        m_next = 0;
    }
    for (const Kept &kept : m_kept) {
        if (kept.width == width)
            return kept.height;
    }
    const int height = QLabel::heightForWidth(width);
    m_kept[m_next] = { width, height };
    m_next = (m_next + 1) % m_kept.size();
    return height;
}
