// The list screens' header in its configurations and its three looks, and
// the note screen's header in its states and looks, each at the top of an
// otherwise empty screen at the height the screens give it.

#include "Shots.h"
#include "com/components/HeaderHeight.h"
#include "com/components/NoteScreenHeader.h"
#include "com/components/ScreenHeader.h"
#include "com/model/AppModel.h"
#include "com/model/icon/HeaderIconModel.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <functional>

namespace {

using MakeHeader = std::function<HeaderBase *(QWidget *parent)>;

// A blank screen with one header along its top edge. The header is made by the given function with
// the sheet as its parent, so it goes away with the sheet.
class HeaderSheet : public Screen
{
public:
    explicit HeaderSheet(const MakeHeader &make)
        : Screen(QStringLiteral("HeaderSheet"))
        , header(make(this))
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(0xEE, 0xF1, 0xF4));
        setPalette(p);
    }

    HeaderBase *const header;

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // The width is the sheet's own, but the height is worked out from the size of the whole
        // window. Doing this on resize lets the header follow a turn of the stage.
        header->setGeometry(0, 0, width(), HeaderHeight::of(window()->size()));
    }
};

// The catalogue of the run keeps only the pictures of the first profile's
// density class; the tour redraws each button from a catalogue of the class
// it shows.
void pictureForClass(HeaderBase *header)
{
    // Polishing comes first, so that style changes still due are applied before the icons are
    // replaced.
    header->ensurePolished();
    const AppModel &app = AppModel::getInstance();
    const IconCatalogue catalogue(HeaderIconModel::DEFINITION, app.deviceRes);
    auto buttons = header->hg()->findChildren<QToolButton *>();
    // The search covers just what lies under hg(), so the back control is added by hand.
    buttons << header->backControl();
    for (QToolButton *b : buttons) {
        const QString key = HeaderBase::iconKeyOf(b);
        // A button without an icon key has no picture to look up and keeps what it has.
        if (key.isEmpty())
            continue;
        // The picture is a reference obtained from the local catalogue, so it is used up within
        // this loop. The pixmap made from it holds its own pixels.
        const QImage &picture = catalogue.icon(QStringView(key), app.deviceRes, app.otherIcon());
        b->setIcon(QPixmap::fromImage(picture));
        // With the icon size equal to the picture's, the button has no need to shrink it.
        b->setIconSize(picture.size());
    }
}

// Pushes a sheet and returns its header for further taps. The cast relies on the new sheet being
// the active screen as soon as the push returns. The header still belongs to the sheet, so callers
// must not delete it.
HeaderBase *showSheet(Stage &s, const MakeHeader &make)
{
    s.screens()->pushScreen([make] { return new HeaderSheet(make); });
    auto *sheet = static_cast<HeaderSheet *>(s.screens()->activeScreen());
    pictureForClass(sheet->header);
    return sheet->header;
}

MakeHeader listHeader(const char *screenName)
{
    // The lambda keeps the bare pointer and reads it when the shot runs, long after registration,
    // so the name has to be a string literal or live as long.
    return [screenName](QWidget *parent) -> HeaderBase * {
        auto *h = new ScreenHeader(parent);
        h->screenName = QString::fromUtf8(screenName);
        return h;
    };
}

MakeHeader noteHeader(const char *state)
{
    return [state](QWidget *parent) -> HeaderBase * {
        auto *h = new NoteScreenHeader(nullptr, parent);
        h->label1()->setText(QStringLiteral("Weekend trip"));
        h->setCurrentState(QString::fromLatin1(state));
        return h;
    };
}

void tapButton(HeaderBase *h, QLatin1StringView name)
{
    // The button is used without a null check, so the name must be one that this header has.
    h->button(name)->click();
}

Shot listShot(const char *name, const char *screenName, Qt::Orientation o = Qt::Vertical)
{
    // Shot's last field, where other shots list texts such as "New Note", is left at its default.
    return { name, o, [screenName](Stage &s) { showSheet(s, listHeader(screenName)); } };
}

Shot noteShot(const char *name, const char *state, Qt::Orientation o = Qt::Vertical)
{
    return { name, o, [state](Stage &s) { showSheet(s, noteHeader(state)); } };
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        listShot("screen-header-notebooks", "Notebooks"),
        listShot("screen-header-notebooks-landscape", "Notebooks", Qt::Horizontal),
        listShot("screen-header-locations", "Locations"),
        listShot("screen-header-all-notes", "AllNotes"),
        listShot("screen-header-inside-notebook", "InsideNotebook"),
        listShot("screen-header-schedule", "My Schedule"),
        listShot("screen-header-clues", "Clues"),
        listShot("screen-header-chats", "Chats"),
        listShot("screen-header-chats-landscape", "Chats", Qt::Horizontal),
        listShot("screen-header-new-group", "New Group"),
        { "screen-header-pressed", Qt::Vertical,
            [](Stage &s) {
                // The cast holds because listHeader makes a ScreenHeader; a header from noteHeader
                // could not be treated this way.
                auto *h = static_cast<ScreenHeader *>(showSheet(s, listHeader("Reminders")));
                // Setting a button down changes its look without sending a click, so the header
                // shows both buttons pressed and does not act on them.
                h->btnDone()->setDown(true);
                h->lblNav()->setDown(true);
            } },
        { "screen-header-searching", Qt::Vertical,
            [](Stage &s) { tapButton(showSheet(s, listHeader("Tags")), HeaderBase::SEARCH); } },
        { "screen-header-listening", Qt::Vertical,
            [](Stage &s) { tapButton(showSheet(s, listHeader("Tags")), HeaderBase::LISTEN_IN); } },
        { "screen-header-listening-landscape", Qt::Horizontal,
            [](Stage &s) { tapButton(showSheet(s, listHeader("Tags")), HeaderBase::LISTEN_IN); } },
        noteShot("note-header-edit", "edit"),
        noteShot("note-header-view", "view"),
        noteShot("note-header-view-landscape", "view", Qt::Horizontal),
        noteShot("note-header-reminder", "reminder"),
        { "note-header-searching", Qt::Vertical,
            [](Stage &s) { tapButton(showSheet(s, noteHeader("view")), HeaderBase::SEARCH); } },
        { "note-header-listening", Qt::Vertical,
            [](Stage &s) { tapButton(showSheet(s, noteHeader("view")), HeaderBase::LISTEN_IN); } },
    };
} };

} // namespace
