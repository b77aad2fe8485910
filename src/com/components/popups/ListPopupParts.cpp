#include "com/components/popups/ListPopupParts.h"

#include <QLabel>
#include <QPushButton>

namespace ListPopupParts {

QLabel *plainLabel(const char *name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

QWidget *pressedHighlight(QPushButton *button, const char *name)
{
    auto *rect = new QWidget(button);
    rect->setObjectName(QLatin1String(name));
    rect->setAttribute(Qt::WA_StyledBackground);
    rect->setAttribute(Qt::WA_TransparentForMouseEvents);
    rect->hide();
    rect->lower();
    QObject::connect(button, &QPushButton::pressed, rect, [rect, button] {
        rect->setGeometry(button->rect());
        rect->show();
    });
    QObject::connect(button, &QPushButton::released, rect, &QWidget::hide);
    return rect;
}

QPixmap fitted(const QImage &image, int height)
{
    return QPixmap::fromImage(
        image.height() > height ? image.scaledToHeight(height, Qt::SmoothTransformation) : image);
}

} // namespace ListPopupParts
