// The repeat, weekday, count and alert pop-ups, each count layout, in both
// orientations.

#include "Shots.h"
#include "com/components/controls/checkBoxOptionRenderer.h"
#include "com/components/popups/recurrence/EveryAlternatePopup.h"
#include "com/components/popups/recurrence/RemindAtPopup.h"
#include "com/components/popups/recurrence/RepeatPopup.h"
#include "com/components/popups/recurrence/WeekdaysPopup.h"
#include "com/components/renderers/RadioOptionRenderer.h"
#include "com/model/AppModel.h"
#include "ui/ListRenderer.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QVariantAnimation>

namespace {

// Opens the pop-up, lets it complete and ends its scroll hint.
template <typename P> P *openPopup(Stage &s)
{
    auto *popup = new P;
    popup->open(s.screens()->activeScreen(), true);
    // Work that the pop-up has queued while opening runs here, before callers reach for its rows
    // and fields.
    QCoreApplication::processEvents();
    // A pop-up may have no hint. Where there is one, jumping to its total duration puts it in its
    // end state, so the picture does not depend on how far it had run.
    if (QVariantAnimation *hint = popup->scrollHintAnimation())
        hint->setCurrentTime(hint->totalDuration());
    return popup;
}

void repeat(Stage &s)
{
    AppModel::getInstance().strSelectedRecurrenceOption = QStringLiteral("Monthly");
    openPopup<RepeatPopup>(s);
}

void weekdays(Stage &s)
{
    // Weekdays and counts are chosen through the temporary option, the repeat pop-up through
    // strSelectedRecurrenceOption. Either one is set before the pop-up is built.
    AppModel::getInstance().tempSelectedRecurrenceOption = QStringLiteral("Weekly");
    auto *popup = openPopup<WeekdaysPopup>(s);
    for (int day : { 0, 4 }) {
        // A row without a renderer of this type is passed over. A click, unlike setting the check
        // mark directly, also sends the clicked signal to whoever listens.
        if (auto *row = qobject_cast<checkBoxOptionRenderer *>(popup->list()->rendererAt(day)))
            row->checkBox()->click();
    }
}

// Opens the count pop-up in the layout that the option asks for. An empty typed text leaves the
// number field alone and a negative day leaves the day list alone: "12" with -1 fills in just the
// number, while an empty text with 5 picks just the sixth day row.
void count(Stage &s, const char *option, const QString &typed, int day)
{
    AppModel::getInstance().tempSelectedRecurrenceOption = QString::fromLatin1(option);
    auto *popup = openPopup<EveryAlternatePopup>(s);
    if (!typed.isEmpty())
        popup->rptNum()->setText(typed);
    if (day >= 0) {
        if (auto *row = qobject_cast<RadioOptionRenderer *>(popup->dayList()->rendererAt(day)))
            row->radio()->click();
    }
}

void remindAt(Stage &s)
{
    AppModel::getInstance().strSelectedReminderOption = QStringLiteral("15 Min before");
    openPopup<RemindAtPopup>(s);
}

const ShotRegistration registration { [] {
    QList<Shot> shots;
    const std::pair<Qt::Orientation, const char *> turns[] {
        { Qt::Vertical, "" },
        { Qt::Horizontal, "-landscape" },
    };
    for (const auto &[turn, suffix] : turns) {
        // The static list is shared by the calls of both turns, so the names outlive this
        // function. When the list grows, the byte arrays may move but their characters stay where
        // they are, which keeps pointers handed out earlier valid. "recurrence-repeat" becomes
        // "recurrence-repeat-landscape" in the second turn.
        const auto named = [suffix = suffix](const char *name) {
            // The tour keeps the names for the whole run.
            static QList<QByteArray> names;
            names.append(QByteArray(name) + suffix);
            return names.last().constData();
        };
        shots << Shot { named("recurrence-repeat"), turn, repeat }
              << Shot { named("recurrence-weekdays"), turn, weekdays }
              << Shot { named("recurrence-count"), turn,
                     [](Stage &s) { count(s, "Every < x > Months", QStringLiteral("12"), -1); } }
              << Shot { named("recurrence-count-weekday"), turn,
                     [](Stage &s) { count(s, "Every < x > DayOfWeek", QStringLiteral("2"), 3); } }
              << Shot { named("recurrence-alternate-weekday"), turn,
                     [](Stage &s) { count(s, "Alternate DayOfWeek", QString(), 5); } }
              << Shot { named("recurrence-remind-at"), turn, remindAt };
    }
    return shots;
} };

} // namespace
