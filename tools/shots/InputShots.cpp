// The text inputs (with their prompt, with text, focused) and the check-box
// rows of the two multiple-choice lists.

#include "Shots.h"
#include "com/components/controls/NativeSearchInput.h"
#include "com/components/controls/NativeTextField.h"
#include "com/components/controls/NativeTextInput.h"
#include "com/components/controls/checkBoxOptionRenderer.h"
#include "com/model/AppModel.h"
#include "ui/ListRenderer.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace {

const QColor HeaderColor(0x07, 0xC4, 0xD0);

// Makes a small heading above a field. The size is in pixels and does not follow the stage's
// density, unlike the sheets that take a scale.
QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPixelSize(18);
    label->setFont(f);
    return label;
}

// A header bar with the search field as the search bar sets it up, and the
// profile editor's kinds of text input below.
class InputDemoScreen : public Screen
{
public:
    // Builds the same fields for both variants; withText only decides whether they are filled at
    // the end. Each prompt is set either way, so the variants differ in nothing but the text.
    explicit InputDemoScreen(bool withText)
        : Screen(QStringLiteral("InputDemo"))
    {
        // A child widget does not paint its own background by default, so without this the Window
        // colour set below would not show. The header bar needs the same for its own colour.
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(0xF4, 0xF4, 0xF4));
        setPalette(p);

        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);

        auto *header = new QWidget(this);
        header->setAutoFillBackground(true);
        QPalette hp = header->palette();
        hp.setColor(QPalette::Window, HeaderColor);
        header->setPalette(hp);
        auto *headerLayout = new QVBoxLayout(header);
        headerLayout->setContentsMargins(20, 0, 0, 0);
        search = new NativeSearchInput(header);
        search->setMultiline(true);
        search->setEnable(true);
        search->setAutoCap(false);
        search->removeBorder(0);
        search->setPrompt(QStringLiteral("Search"));
        headerLayout->addWidget(search);
        layout->addWidget(header);

        layout->addWidget(caption(QStringLiteral("Name"), this));
        name = new NativeTextInput(this);
        name->setPrompt(QStringLiteral("Your name"));
        layout->addWidget(name);

        layout->addWidget(caption(QStringLiteral("Location, removeBorder(0)"), this));
        location = new NativeTextInput(this);
        location->removeBorder(0);
        location->setPrompt(QStringLiteral("Where you are"));
        layout->addWidget(location);

        layout->addWidget(caption(QStringLiteral("removeBorder(1), white text"), this));
        accent = new NativeTextInput(this);
        accent->removeBorder(1);
        accent->setPrompt(QStringLiteral("Status"));
        layout->addWidget(accent);
        // The stretch takes up the spare height, so the fields stay together at the top and are
        // not spread down the screen.
        layout->addStretch(1);

        if (withText) {
            search->setText(QStringLiteral("lease renewal"));
            name->setText(QStringLiteral("Anna Berg"));
            location->setText(QStringLiteral("Harbour Street 4"));
            accent->setText(QStringLiteral("Away until Monday"));
        }
    }

    // Public so that a shot can give the focus to one chosen field. The widgets belong to their Qt
    // parents, so these pointers hold only as long as the screen does.
    NativeSearchInput *search;
    NativeTextInput *name;
    NativeTextInput *location;
    NativeTextInput *accent;
};

// Shows the demo screen and returns it with no field focused, so that each shot starts alike and
// may then open the keyboard on the field it wants. The returned screen is not the caller's to
// delete.
InputDemoScreen *showInputs(Stage &s, bool withText)
{
    s.screens()->pushScreen([withText] { return new InputDemoScreen(withText); });
    // The cast is unchecked and relies on the screen just pushed being the active one already.
    auto *screen = static_cast<InputDemoScreen *>(s.screens()->activeScreen());
    // The focus reaches a field only when it shows, in the active window.
    QApplication::setActiveWindow(&s);
    // Handles events until the stage is active and the name field shows, in at most 100 passes of
    // up to 10 ms each. When the passes run out it goes on regardless, so a platform that never
    // activates the window cannot hang the run.
    for (int i = 0; i < 100 && !(s.isActiveWindow() && screen->name->isVisible()); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // An activated window gives its first field the focus; a phone does not.
    s.clearKeyboardFocus();
    return screen;
}

// Focus in and out once, as a user leaving the fields would: the text input
// greys its prompt.
void visitEach(InputDemoScreen *screen, Stage &s)
{
    // The search field is left out, so it has not been visited when the prompt shots are taken.
    const QList<NativeInput *> inputs { screen->name, screen->location, screen->accent };
    for (NativeInput *input : inputs) {
        input->OpenKeyboard();
        // Events are handled after each change of focus, so that work queued by gaining it is done
        // before it is taken away, and one field is finished before the next begins.
        QCoreApplication::processEvents();
        s.clearKeyboardFocus();
        QCoreApplication::processEvents();
    }
}

// Shows a list of check-box rows filling the screen, for whatever options it is given.
class OptionListScreen : public Screen
{
public:
    OptionListScreen(const QList<CheckBoxOption> &records)
        : Screen(QStringLiteral("OptionList"))
        , m_list(new ListRenderer(this))
    {
        setAutoFillBackground(true);
        // The list and its renderers are given the address of m_options, so the records are copied
        // into the member first. The parameter may be a temporary, as the results of searchScopes
        // and weekdays are, and would be gone after construction.
        m_options = records;
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_list);
        m_list->setItemExtent(checkBoxOptionRenderer::rowHeight());
        m_list->setItemRenderer(
            [this](QWidget *parent) { return new checkBoxOptionRenderer(&m_options, parent); });
        m_list->setList(&m_options);
    }

private:
    CheckBoxOptionList m_options;
    ListRenderer *m_list;
};

// Builds a mixed list from a fixed pattern: the first row and those whose index divides by 3 are
// off, the rest on. Search All (0), Contact (3) and Reminder (6) are off, for example, while
// Notebook (1) and Note (2) are on.
QList<CheckBoxOption> searchScopes()
{
    const QStringList names { "Search All", "Notebook", "Note", "Contact", "Quick Text", "Event",
        "Reminder", "Todo List", "Clue", "File", "Picture", "Audio", "Video", "Weblink" };
    QList<CheckBoxOption> options;
    for (qsizetype i = 0; i < names.size(); ++i)
        options.append({ names.at(i), i != 0 && i % 3 != 0, QString() });
    return options;
}

// Takes the day list of a fresh RecurrenceClass and ticks its second and fourth entries. The list
// must hold at least four, since the indices are not checked.
QList<CheckBoxOption> weekdays()
{
    QList<CheckBoxOption> days = RecurrenceClass().arrDays;
    days[1].Status = true;
    days[3].Status = true;
    return days;
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "inputs-prompt", Qt::Vertical, [](Stage &s) { visitEach(showInputs(s, false), s); } },
        { "inputs-text", Qt::Vertical, [](Stage &s) { showInputs(s, true); } },
        { "inputs-focused-text", Qt::Vertical,
            [](Stage &s) { showInputs(s, true)->name->OpenKeyboard(); } },
        { "inputs-focused-search", Qt::Vertical,
            [](Stage &s) { showInputs(s, true)->search->OpenKeyboard(); } },
        { "inputs-focused-prompt", Qt::Vertical,
            [](Stage &s) {
                // The visit comes before the focus, so the name and status fields show their
                // prompts as a user leaves them while the location field shows its prompt with the
                // focus in it.
                InputDemoScreen *screen = showInputs(s, false);
                visitEach(screen, s);
                screen->location->OpenKeyboard();
            } },
        { "checkbox-search-scopes", Qt::Vertical,
            [](Stage &s) {
                s.screens()->pushScreen([] { return new OptionListScreen(searchScopes()); });
            } },
        { "checkbox-weekdays", Qt::Vertical,
            [](Stage &s) {
                s.screens()->pushScreen([] { return new OptionListScreen(weekdays()); });
            } },
    };
} };

} // namespace
