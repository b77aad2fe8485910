// The note tool bar under the note header, in "edit" and "view", with the
// default colour and with a note colour on the colour button, at the heights
// the note screen gives them.

#include "Shots.h"
#include "com/components/HeaderHeight.h"
#include "com/components/NoteOptionHeader.h"
#include "com/components/NoteScreenHeader.h"
#include "com/model/AppModel.h"
#include "com/model/icon/HeaderIconModel.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QLabel>
#include <QToolButton>

namespace {

// Puts the note header and the tool bar under it on an otherwise empty screen. barShot makes a
// shot that pushes this sheet with a state and a note colour, then gives the buttons of both parts
// icons of the density class in use. The constructor sets state and colour, while resizeEvent
// places the two parts, so sizes follow the window in either orientation.
class ToolBarSheet : public Screen
{
public:
    ToolBarSheet(const char *state, int noteColor)
        : Screen(QStringLiteral("ToolBarSheet"))
        , header(new NoteScreenHeader(nullptr, this))
        , bar(new NoteOptionHeader(this))
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(0xEE, 0xF1, 0xF4));
        setPalette(p);
        header->label1()->setText(QStringLiteral("Weekend trip"));
        header->setCurrentState(QString::fromLatin1(state));
        bar->setCurrentState(QString::fromLatin1(state));
        // The colour is a plain 0xRRGGBB number: 0x6FBF73 gives red 111, green 191 and blue 115.
        // fromRgb ignores the missing alpha byte, so the colour is opaque.
        bar->setNoteColor(QColor::fromRgb(QRgb(noteColor)));
        bar->setNoteSelColor(noteColor);
    }

    // Public so that barShot can reach the buttons after the push.
    NoteScreenHeader *const header;
    NoteOptionHeader *const bar;

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // Worked out from the size of the whole window, not of this sheet.
        const int h = HeaderHeight::of(window()->size());
        header->setGeometry(0, 0, width(), h);
        // Has to come before the bar's height is read on the next line. The bar then starts
        // exactly at the header's lower edge.
        bar->fitToHeader(h);
        bar->setGeometry(0, h, width(), bar->height());
    }
};

// The catalogue of the run keeps only the pictures of the first profile's
// density class; redraw each button from a catalogue of the class shown.
void pictureForClass(const QList<QToolButton *> &buttons, QString (*keyOf)(const QToolButton *))
{
    const AppModel &app = AppModel::getInstance();
    const IconCatalogue catalogue(HeaderIconModel::DEFINITION, app.deviceRes);
    for (QToolButton *b : buttons) {
        const QString key = keyOf(b);
        // A button without a key keeps the icon it has.
        if (key.isEmpty())
            continue;
        const QImage &picture = catalogue.icon(QStringView(key), app.deviceRes, app.otherIcon());
        b->setIcon(QPixmap::fromImage(picture));
        // Matches the icon size to the picture, so the button does not shrink it to an earlier
        // size.
        b->setIconSize(picture.size());
    }
}

// The lambda keeps the state pointer and runs long after this call, so state must be a string
// literal or something else that lives as long.
Shot barShot(const char *name, const char *state, int noteColor, Qt::Orientation o = Qt::Vertical)
{
    return { name, o, [state, noteColor](Stage &s) {
                s.screens()->pushScreen(
                    [state, noteColor] { return new ToolBarSheet(state, noteColor); });
                // The cast is unchecked and relies on the push just above having made a
                // ToolBarSheet the active screen.
                auto *sheet = static_cast<ToolBarSheet *>(s.screens()->activeScreen());
                sheet->header->ensurePolished();
                auto headerButtons = sheet->header->hg()->findChildren<QToolButton *>();
                // The search above covers only what lies inside hg(), so the back control is added
                // by hand.
                headerButtons << sheet->header->backControl();
                pictureForClass(headerButtons, &HeaderBase::iconKeyOf);
                pictureForClass(
                    sheet->bar->findChildren<QToolButton *>(), &NoteOptionHeader::iconKeyOf);
            } };
}

constexpr int DEFAULT_COLOR = NoteOptionHeader::DEFAULT_NOTE_COLOR;
constexpr int GREEN = 0x6FBF73;

const ShotRegistration registration { [] {
    return QList<Shot> {
        barShot("note-toolbar-edit", "edit", DEFAULT_COLOR),
        barShot("note-toolbar-edit-coloured", "edit", GREEN),
        barShot("note-toolbar-edit-landscape", "edit", DEFAULT_COLOR, Qt::Horizontal),
        barShot("note-toolbar-view", "view", DEFAULT_COLOR),
        barShot("note-toolbar-view-coloured", "view", GREEN),
        barShot("note-toolbar-view-landscape", "view", GREEN, Qt::Horizontal),
    };
} };

} // namespace
