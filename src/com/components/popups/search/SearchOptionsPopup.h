#pragma once

#include "com/components/controls/checkBoxOptionRenderer.h"
#include "com/components/popups/recurrence/RecurrencePopupFrame.h"

#include <QLatin1StringView>
#include <QVariantList>

// The search scopes as a check list, its rows taken from AppModel's scope
// flags when it is made. "Contact" shows only while a user is signed in, so
// the rows shown are the rows saved: 14 signed in, 13 otherwise. Saving
// stores them through NewSearchDAO, whose answer makes the search screen
// search again; with nothing ticked it refuses and stays open. Cancel and
// every other way out save nothing.
class SearchOptionsPopup : public RecurrencePopupFrame
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "SearchOptionsPopup" };
    static constexpr QLatin1StringView HEADING { "Search Filter" };
    static constexpr QLatin1StringView SAVE { "Save" };
    static constexpr QLatin1StringView CANCEL { "Cancel" };
    static constexpr QLatin1StringView NOTHING_TICKED {
        "Please select atleast one of the items..."
    };
    static constexpr QLatin1StringView CONTACT { "Contact" };

    explicit SearchOptionsPopup(QWidget *parent = nullptr);

    static void registerWithUi();

    // The rows as they stand now, in the saved order.
    const CheckBoxOptionList &options() const { return m_options; }
    ListRenderer *list() const { return m_list; }
    // The rows as the save operations take them: OptionName, Status, Message.
    static QVariantList toRows(const CheckBoxOptionList &options);

    void save();

protected:
    void completeCreation() override;
    void buttonTapped(int index) override;
    int maxHeight() const override { return 1100; }

private:
    CheckBoxOptionList m_options;
    ListRenderer *m_list = nullptr;
};
