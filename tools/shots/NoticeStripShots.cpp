// The strip of pushed notices across the top of the window: open with a few
// notices, with more than it shows, and folded into its slim line.

#include "Shots.h"
#include "ui/NoticeStrip.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QPalette>
#include <iterator>

namespace {

// A screen with nothing on it, so the strip is all the picture shows.
class PlainScreen : public Screen
{
public:
    PlainScreen()
        : Screen(QStringLiteral("PlainScreen"))
    {
        QPalette plain = palette();
        plain.setColor(QPalette::Window, QColor(0xF4, 0xF6, 0xF8));
        setPalette(plain);
    }
};

void notices(Stage &s, int count)
{
    s.screens()->pushScreen([] { return new PlainScreen; });
    struct Line
    {
        const char *kind, *text, *tap;
    };
    const Line lines[] {
        { "CONTACT_REQUEST", "Maya Okafor wants to add you as a buddy", "CONTACT_REQUEST" },
        { "SHARED_NOTE", "Leo Brandt shared the note \"Weekend trip packing list\"",
            "RETRIEVE_SHARED_NOTE" },
        { "GROUP_MESSAGE",
            "Climbing club - Ines: Meet at the north wall at six, bring the "
            "long rope",
            "OPEN_GROUP^12" },
        { "MESSAGE", "Sam Reyes: Are we still on for lunch?", "MESSAGE^sam@example.org^Sam Reyes" },
        { "CONTACT_REQUEST_ACCEPTED", "Noor Haddad accepted your buddy request",
            "CONTACT_REQUEST_ACCEPTED^noor@example.org^Noor Haddad" },
    };
    for (int i = 0; i < count && i < int(std::size(lines)); ++i)
        s.notices()->addNotice(QLatin1String(lines[i].kind), QString::fromUtf8(lines[i].text),
            QLatin1String(lines[i].tap));
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "notices", Qt::Vertical, [](Stage &s) { notices(s, 3); } },
        { "notices-more", Qt::Vertical, [](Stage &s) { notices(s, 5); } },
        { "notices-folded", Qt::Vertical,
            [](Stage &s) {
                notices(s, 3);
                s.notices()->fold();
            } },
        { "notices-landscape", Qt::Horizontal, [](Stage &s) { notices(s, 3); } },
    };
} };

} // namespace
