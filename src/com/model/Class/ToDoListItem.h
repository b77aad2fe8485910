#pragma once

#include <QMetaType>
#include <QString>

// One entry of a to-do list while it is edited.
class ToDoListItem
{
public:
    // Category number of "Other", the category of an entry nobody chose one for.
    static constexpr int OTHER_ITEM_TYPE_ID = 1;

    QString ItemTitle = QStringLiteral("");
    QString forDate = QStringLiteral("");
    QString Info = QStringLiteral("");
    int ItemID = 0; // position in the list being edited, from 1
    bool Status = false; // done
    QString ItemType = QStringLiteral(""); // category name
    int TodoItemTypeID = OTHER_ITEM_TYPE_ID;
};

Q_DECLARE_METATYPE(ToDoListItem)
