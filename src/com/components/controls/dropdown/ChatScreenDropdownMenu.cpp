// Being written.
#include "com/components/controls/dropdown/ChatScreenDropdownMenu.h"

ChatScreenDropdownMenu::ChatScreenDropdownMenu(QWidget *host)
    : QFrame(host)
{
}

ChatScreenDropdownMenu::~ChatScreenDropdownMenu() = default;
