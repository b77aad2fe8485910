#include "com/components/controls/TextColour.h"

#include <QEvent>
#include <QWidget>

namespace {

class Keeper : public QObject
{
public:
    Keeper(QWidget *widget, const QColor &colour)
        : QObject(widget)
        , m_colour(colour)
    {
        widget->installEventFilter(this);
        apply(widget);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Both come after the style's polish of the widget.
        if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
            apply(static_cast<QWidget *>(watched));
        return false;
    }

private:
    void apply(QWidget *widget) const
    {
        if (!widget->styleSheet().isEmpty())
            return;
        // Under a style sheet the widget's own sheet names the colour: the
        // sheet machinery is there already, and its rules for labels would
        // outrank a palette.
        if (widget->testAttribute(Qt::WA_StyleSheet)) {
            widget->setStyleSheet(
                QStringLiteral("color: %1; background: transparent;").arg(m_colour.name()));
            return;
        }
        QPalette palette = widget->palette();
        palette.setColor(widget->foregroundRole(), m_colour);
        widget->setPalette(palette);
    }

    QColor m_colour;
};

} // namespace

void TextColour::keep(QWidget *widget, const QColor &colour)
{
    if (widget)
        new Keeper(widget, colour);
}
