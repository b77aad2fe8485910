/*
 * Gives to-do editors their button look by density and turns a list's wording and day into tags.
 * The tags depend on what AppModel holds at the call: its working items and stop words.
 */
#include "com/components/controls/TodoEditorParts.h"

#include "clock/Clock.h"
#include "com/components/popups/DialogLook.h"
#include "com/model/AppModel.h"
#include "com/model/Class/TagClass.h"
#include "com/model/ReadableSize.h"
#include "com/model/ResolutionManager.h"
#include "com/utils/DateClass.h"
#include "com/utils/TringsClass.h"

#include <QPushButton>

namespace TodoEditorParts {

Sizes sizesFor(const QString &density)
{
    if (density == ResolutionManager::VERY_VERY_HIGH)
        return { 96, 34 };
    if (density == ResolutionManager::VERY_HIGH)
        return { 72, 26 };
    if (density == ResolutionManager::HIGH)
        return { 48, 17 };
    // Any unmatched density lands here, not just "LOW".
    return { ReadableSize::LOW_TARGET_PX, 14 };
}

void styleButton(QPushButton *b, const Sizes &sizes)
{
    // Taken once, so the text must be set before this call.
    b->setObjectName(b->text());
    // Momentary: a tap leaves no button selected or focused.
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedHeight(sizes.buttonHeight);
    DialogLook::setPixelFont(b, sizes.font);
}

QList<TagClass> wordTags(const QString &title, const QDateTime &date)
{
    const AppModel &model = AppModel::getInstance();
    QString text = title;
    // The space keeps words apart: "Buy" and "milk" give "Buy milk".
    for (const QVariant &entry : model.arrTodoListItems)
        text += QLatin1Char(' ') + entry.toMap().value(QStringLiteral("ItemTitle")).toString();
    TringsClass trings;
    trings.Activity = text;
    QStringList words = trings.DecodeString(model.acStopWords.items());
    // The zone can change day and month: 23:30 UTC on 31 January is 1 February one hour ahead.
    const QDate day = date.toTimeZone(Clock::zone()).date();
    // Added after decoding, so stop words don't touch them.
    words << DateClass::GetWeekDay(DateClass::weekDayIndex(day))
          << DateClass::GetFullMonthName(day.month() - 1);
    QList<TagClass> out;
    for (const QString &word : std::as_const(words))
        out.append({ word, TagClass::EXTRACTED_TRAIT });
    return out;
}

} // namespace TodoEditorParts
