/*
 * Fits a list screen's header to its screen from a constant table and turns taps into messages on
 * the bus. The constructor builds the title control and the buttons before the screen is known;
 * onCreationComplete then calls configure, which looks up screenName and sets the title, the
 * pictures and what shows. Title taps, onButton and onBack all end in broadcast, which packs an
 * action and a name into one OptionDataClass. The density class in oApp.deviceRes picks the
 * arrow's size and the shorter titles.
 */
#include "com/components/ScreenHeader.h"

#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/IconDrawing.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace {

constexpr QLatin1StringView NOTE_EDIT { "NOTE_EDIT" };
constexpr QLatin1StringView OPTION_CLICKED { "OPTION_CLICKED" };
constexpr QLatin1StringView BACK_CLICKED { "BACK_CLICKED" };

// Pictures of buttons the configuration shows without naming one.
constexpr QLatin1StringView DEFAULT_DONE_ICON { "Done" };
constexpr QLatin1StringView DEFAULT_NEW_NOTE_ICON { "AddNote" };

// A button cell: hidden, shown with the default picture, or shown with the
// named picture.
constexpr const char *HIDDEN = nullptr;
constexpr const char *SHOWN = "";

struct Configuration
{
    // Compared whole and case-sensitively with the header's screenName.
    const char *screenName;
    const char *title;
    const char *lowTitle; // on "LOW"; null: the title
    // This cell and the next two name pictures, not buttons: "AddTodo" is drawn on the button
    // called DONE.
    const char *done;
    const char *newNote;
    const char *addContact;
};

// The first row with a matching name wins, so a second row of the same name would have no effect.
// A screen without a row gets the defaults in configure.
constexpr Configuration CONFIGURATIONS[] {
    { "Notebooks", "Notebooks", nullptr, "AddNotebook", "AddNote", HIDDEN },
    { "Locations", "Locations", nullptr, HIDDEN, "AddNote", HIDDEN },
    { "Reminders", "Reminders", nullptr, "AddReminder", "AddNote", HIDDEN },
    { "Pictures", "Pictures", nullptr, "AddPicture", "AddNote", HIDDEN },
    { "Audio", "Audio", nullptr, "AddAudio", "AddNote", HIDDEN },
    { "Video", "Video", nullptr, "AddVideo", "AddNote", HIDDEN },
    { "Events", "Events", nullptr, "AddEvent", "AddNote", HIDDEN },
    { "Todo Lists", "Todo Lists", nullptr, "AddTodo", "AddNote", HIDDEN },
    { "AllNotes", "Notes", nullptr, "AddNote", HIDDEN, HIDDEN },
    { "InsideNotebook", "Notebook", nullptr, "AddNote", SHOWN, HIDDEN },
    { "Clues", "Clues", "Clue", "AddNote", HIDDEN, HIDDEN },
    { "Tags", "Tags", nullptr, "AddNote", HIDDEN, HIDDEN },
    { "Search", "Search", nullptr, "AddNote", HIDDEN, HIDDEN },
    { "My Schedule", "My Schedule", "Schedule", "AddNote", HIDDEN, HIDDEN },
    { "Share Central", "Share Central", nullptr, "AddNote", HIDDEN, HIDDEN },
    { "Chats", "Buddy Chat", nullptr, "AddNote", HIDDEN, "AddContact" },
};

// The down arrow, white on the bar.
QImage drop(int size)
{
    QImage arrow = IconDrawing::render(QLatin1StringView("dd/dropdown.svg"), size);
    // A painter cannot work on a null image, so a picture that failed to render is handed back as
    // it is.
    if (arrow.isNull())
        return arrow;
    arrow = arrow.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&arrow);
    // SourceIn keeps the arrow's alpha and replaces its colour: a half-transparent edge pixel
    // becomes half-transparent white, so the smooth edges survive.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(arrow.rect(), Qt::white);
    return arrow;
}

// The title and its arrow, as wide as they need.
class NavTitle : public QPushButton
{
public:
    using QPushButton::QPushButton;
    // QPushButton works out its hint from its own text and icon, which stay empty here; the label
    // and arrow sit in a layout, so the layout is asked.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    // A long title gives way to the buttons.
    QSize minimumSizeHint() const override { return QSize(0, 0); }
};

void broadcast(const QString &action, const QString &option)
{
    OptionDataClass data;
    data.Action = action;
    data.Mode = NOTE_EDIT;
    data.Option = option;
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
}

} // namespace

// Members are initialised in the order the class declares them. m_lblNav must stay declared before
// m_label1 and m_arrow, which take it as their parent.
ScreenHeader::ScreenHeader(QWidget *parent)
    : HeaderBase(parent)
    , drop16(drop(16))
    , drop20(drop(20))
    , drop24(drop(24))
    , drop32(drop(32))
    , m_lblNav(new NavTitle(leftPart()))
    , m_label1(new QLabel(m_lblNav))
    , m_arrow(new QLabel(m_lblNav))
    , m_btnDone(addButton(DONE))
    , m_btnNewNote(addButton(NEW_NOTE))
    , m_btnAddContact(addButton(ADD_CONTACT))
    , m_btnSearch(addButton(SEARCH))
    , m_btnListenIn(addButton(LISTEN_IN))
{
    setObjectName(QStringLiteral("ScreenHeader"));
    m_lblNav->setObjectName(QStringLiteral("lblNav"));
    m_label1->setObjectName(QStringLiteral("label1"));
    m_lblNav->setFocusPolicy(Qt::NoFocus);
    // Maximum makes the size hint the upper limit, while the zero minimum hint lets the title
    // shrink below it.
    m_lblNav->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Expanding);
    // An unknown screen's name is shown as it stands, so anything like markup in it must not be
    // interpreted.
    m_label1->setTextFormat(Qt::PlainText);
    // Taps on the labels reach the title control.
    m_label1->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *nav = new QHBoxLayout(m_lblNav);
    nav->setContentsMargins(6, 0, 6, 0);
    nav->setSpacing(6);
    nav->addWidget(m_label1);
    nav->addWidget(m_arrow);
    // The title keeps to the left; hidden, it leaves the room to the bar.
    static_cast<QHBoxLayout *>(leftPart()->layout())->addWidget(m_lblNav, 1, Qt::AlignLeft);

    // Set here once, because configure deals with the done, new note and add contact buttons
    // alone.
    setIcon(m_btnSearch, SEARCH);
    m_btnAddContact->hide();

    applyDensity(m_label1);
    m_arrow->setPixmap(QPixmap::fromImage(shownDrop()));

    connect(m_lblNav, &QPushButton::clicked, this, &ScreenHeader::titleTapped);
}

// The two highest classes share the 32 pixel arrow; LOW and any unlisted value fall through to 16.
// The reference is to a member and lives as long as the header.
const QImage &ScreenHeader::shownDrop() const
{
    const QString &res = oApp.deviceRes;
    if (res == ResolutionManager::VERY_VERY_HIGH || res == ResolutionManager::VERY_HIGH)
        return drop32;
    if (res == ResolutionManager::HIGH)
        return drop24;
    if (res == ResolutionManager::MEDIUM)
        return drop20;
    return drop16;
}

QWidget *ScreenHeader::titleControl() const
{
    return m_lblNav;
}

// The constructor is too early for this: screenName is still empty there and would match no row.
void ScreenHeader::onCreationComplete()
{
    configure();
}

void ScreenHeader::configure()
{
    const Configuration *found = nullptr;
    for (const Configuration &c : CONFIGURATIONS) {
        if (screenName == QLatin1StringView(c.screenName)) {
            found = &c;
            break;
        }
    }
    if (!found) {
        // Without a row the screen's name doubles as the title: a screen named "Archive" would
        // show "Archive" with the "Done" and "AddNote" pictures and no add contact button.
        m_label1->setText(screenName);
        setIcon(m_btnDone, DEFAULT_DONE_ICON);
        setIcon(m_btnNewNote, DEFAULT_NEW_NOTE_ICON);
        m_btnDone->show();
        m_btnNewNote->show();
        m_btnAddContact->hide();
        return;
    }

    const bool low = oApp.deviceRes == ResolutionManager::LOW;
    // On LOW "My Schedule" becomes "Schedule", while "Tags" has no short title and stays "Tags".
    m_label1->setText(QString::fromLatin1(low && found->lowTitle ? found->lowTitle : found->title));
    const auto cell = [this](QToolButton *b, const char *key, QLatin1StringView fallback) {
        // HIDDEN is a null pointer, so the return below must come before the key is read.
        // "InsideNotebook" has SHOWN for new note and so gets the fallback, "AddNote".
        b->setVisible(key != HIDDEN);
        if (key == HIDDEN)
            return;
        setIcon(b, *key ? QString::fromLatin1(key) : QString(fallback));
    };
    cell(m_btnDone, found->done, DEFAULT_DONE_ICON);
    cell(m_btnNewNote, found->newNote, DEFAULT_NEW_NOTE_ICON);
    cell(m_btnAddContact, found->addContact, ADD_CONTACT);
}

void ScreenHeader::onButton(const QString &name)
{
    broadcast(OPTION_CLICKED, name);
}

void ScreenHeader::titleTapped()
{
    // The title works even under an open pop-up.
    broadcast(OPTION_CLICKED, NAVIGATION_MENU);
}

void ScreenHeader::onBack()
{
    // Going back has its own action, so a listener can tell it from a button tap without looking
    // at the name.
    broadcast(BACK_CLICKED, backControl()->objectName());
}
