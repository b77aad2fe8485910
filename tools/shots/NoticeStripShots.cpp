// The strip of pushed notices across the top of the window, over the home
// screen that sits below it: folded into its band with one notice and with
// several, and with its shade pulled down, also holding more than it shows.

#include "Shots.h"
#include "ui/NoticeStrip.h"
#include "ui/Stage.h"

#include <iterator>

namespace {

void notices(Stage &s, int count, bool open = false)
{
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
    if (open)
        s.notices()->unfold();
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "notices-one", Qt::Vertical, [](Stage &s) { notices(s, 1); } },
        { "notices", Qt::Vertical, [](Stage &s) { notices(s, 3); } },
        { "notices-open", Qt::Vertical, [](Stage &s) { notices(s, 3, true); } },
        { "notices-more", Qt::Vertical, [](Stage &s) { notices(s, 5, true); } },
        { "notices-landscape", Qt::Horizontal, [](Stage &s) { notices(s, 3); } },
        { "notices-landscape-open", Qt::Horizontal, [](Stage &s) { notices(s, 3, true); } },
    };
} };

} // namespace
