/*
 * Lets the user tick which kinds of item a search covers and stores the answer. The table kScopes
 * fixes the names, the order and the AppModel flag each row starts from. The constructor copies
 * these into m_options, completeCreation() drops the row that needs a signed-in user, and save()
 * passes on what is left. The flags in AppModel are only read here, so ticking a box changes
 * nothing until the save.
 */
#include "com/components/popups/search/SearchOptionsPopup.h"

#include "com/model/AppModel.h"
#include "com/model/DataModel/Search/NewSearchDAO.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "ui/ListRenderer.h"
#include "ui/UiRegistry.h"

#include <QLabel>

namespace {

struct Scope
{
    const char *name;
    // A pointer to member lets one loop read a different AppModel flag for each row.
    bool AppModel::*flag;
};

// The order both save operations read the rows in.
constexpr Scope kScopes[] = {
    { "Search All", &AppModel::srchAll },
    { "Notebook", &AppModel::srchNotebook },
    { "Note", &AppModel::srchNote },
    { "Contact", &AppModel::srchContext },
    { "Quick Text", &AppModel::srchQuickText },
    { "Event", &AppModel::srchEvent },
    { "Reminder", &AppModel::srchReminder },
    { "Todo List", &AppModel::srchTodo },
    { "Clue", &AppModel::srchRecommendation },
    { "File", &AppModel::srchFile },
    { "Picture", &AppModel::srchPicture },
    { "Audio", &AppModel::srchAudio },
    { "Video", &AppModel::srchVideo },
    { "Weblink", &AppModel::srchWeblink },
};

bool signedIn()
{
    return !AppModel::getInstance().gcmRegisteredEmailID.isEmpty();
}

} // namespace

SearchOptionsPopup::SearchOptionsPopup(QWidget *parent)
    : RecurrencePopupFrame(NAME, parent)
    , m_list(addList(checkBoxOptionRenderer::rowHeight()))
{
    labHead()->setText(HEADING);
    addButton(SAVE);
    addButton(CANCEL);
    const AppModel &model = AppModel::getInstance();
    for (const Scope &scope : kScopes) {
        CheckBoxOption option;
        option.OptionName = QString::fromLatin1(scope.name);
        option.Status = model.*scope.flag;
        m_options.append(option);
    }
    // The renderers get the address of m_options, the same list that save() reads.
    m_list->setItemRenderer(
        [this](QWidget *parent) { return new checkBoxOptionRenderer(&m_options, parent); });
}

void SearchOptionsPopup::registerWithUi()
{
    UiRegistry::registerPopup(NAME, [](const QVariant &) { return new SearchOptionsPopup; });
}

QVariantList SearchOptionsPopup::toRows(const CheckBoxOptionList &options)
{
    QVariantList rows;
    for (const CheckBoxOption &option : options)
        rows.append(QVariantMap { { QStringLiteral("OptionName"), option.OptionName },
            { QStringLiteral("Status"), option.Status },
            { QStringLiteral("Message"), option.Message } });
    return rows;
}

void SearchOptionsPopup::completeCreation()
{
    AppModel::getInstance().pushPopup(this);
    if (!signedIn()) {
        // The row goes before the list is bound below, so it is not shown first and then removed.
        // Stopping after the removal matters, as the later rows have moved up by one.
        for (qsizetype i = 0; i < m_options.size(); ++i) {
            if (m_options.at(i).OptionName == CONTACT) {
                m_options.removeAt(i);
                break;
            }
        }
    }
    m_list->setList(&m_options);
}

void SearchOptionsPopup::buttonTapped(int index)
{
    if (index == 0)
        save();
    else
        close();
}

void SearchOptionsPopup::save()
{
    bool any = false;
    for (const CheckBoxOption &option : m_options)
        any = any || option.Status;
    if (!any) {
        ToastNotification::ShowToastMessage(NOTHING_TICKED);
        return;
    }
    AppModel &model = AppModel::getInstance();
    // It leaves the stack only when it is on top, and before the save operation is called.
    if (model.topPopup() == this)
        model.removePopup(this);
    // The choice rests on the rows, not on asking signedIn() again: 14 rows match the table's size
    // and take the first branch, 13 take the second, even if the sign-in changed while the pop-up
    // was open.
    const QVariantList rows = toRows(m_options);
    // The row count tells which columns the save sets.
    if (rows.size() == qsizetype(std::size(kScopes)))
        NewSearchDAO().updateSearchOptionSettingsLoggedIn(rows);
    else
        NewSearchDAO().updateSearchOptionSettings(rows);
    close();
}
