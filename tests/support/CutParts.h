#pragma once

#include <QFontMetrics>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QWidget>

// Every shown part of `widget`, down its tree, that reaches past its parent,
// so Qt cuts what the user would see of it; each named by its class chain
// from `path`.
inline QStringList cutParts(const QWidget *widget, const QString &path)
{
    QStringList out;
    for (const QWidget *child : widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!child->isVisible() || child->geometry().isEmpty())
            continue;
        const QString name = path + " > " + child->metaObject()->className();
        if (!widget->rect().contains(child->geometry())) {
            const QRect g = child->geometry();
            out << QStringLiteral("%1 at %2,%3 %4x%5 in %6x%7")
                       .arg(name)
                       .arg(g.x())
                       .arg(g.y())
                       .arg(g.width())
                       .arg(g.height())
                       .arg(widget->width())
                       .arg(widget->height());
        }
        out += cutParts(child, name);
    }
    return out;
}

// Every shown label down the tree of `widget` whose text does not fit its
// box: a piece wider than a wrapping label can break, more lines than its
// height, or a one-line text wider than the label.
inline QStringList cutTexts(const QWidget *widget)
{
    QStringList out;
    for (const QLabel *label : widget->findChildren<QLabel *>()) {
        const QString text = label->text();
        if (!label->isVisibleTo(widget) || text.isEmpty() || label->textFormat() == Qt::RichText)
            continue;
        const QFontMetrics fm(label->font());
        const QRect box = label->contentsRect();
        bool cut = false;
        if (label->wordWrap()) {
            // Wider than the box: a piece that has no place to break.
            const QRect laid = fm.boundingRect(
                QRect(0, 0, box.width(), 1 << 20), Qt::TextWordWrap | Qt::AlignLeft, text);
            cut = laid.width() > box.width();
            cut = cut || label->heightForWidth(label->width()) > label->height();
        } else {
            for (const QString &line : text.split(QLatin1Char('\n')))
                cut = cut || fm.horizontalAdvance(line) > box.width();
            cut = cut || fm.height() * int(text.count(QLatin1Char('\n')) + 1) > box.height();
        }
        if (cut)
            out << QStringLiteral("\"%1\" in %2x%3").arg(text).arg(box.width()).arg(box.height());
    }
    return out;
}

// The shown direct children of `widget` that reach past it (a scrolling
// child's own contents are not looked at).
inline QStringList partsOutside(const QWidget *widget)
{
    QStringList out;
    for (const QWidget *child : widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisible() && !widget->rect().contains(child->geometry()))
            out << QString::fromLatin1(child->metaObject()->className());
    }
    return out;
}
