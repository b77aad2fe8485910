#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

class QPushButton;
class TagClass;

// What both to-do list editors (the new list and a stored list's edit) share
// in their look and in the tags they store with a list.
namespace TodoEditorParts {

// The buttons' height and text at each density class; the "LOW" row keeps a
// button as high as the smallest target a finger hits.
struct Sizes
{
    int buttonHeight;
    int font;
};
Sizes sizesFor(const QString &density);

// Named by its text, never focused, at the class's height and text size.
void styleButton(QPushButton *button, const Sizes &sizes);

// The words of the title and of the working list's items, less the stop
// words, then the weekday and the month of the list's day in the clock's zone.
QList<TagClass> wordTags(const QString &title, const QDateTime &date);

} // namespace TodoEditorParts
