#include "com/views/Homescreen.h"

Homescreen::Homescreen(QWidget *parent)
    : Screen(NAME, parent)
{
    setStyleSheet(QStringLiteral("Homescreen { background: #F4F6F8; }"));
    setAttribute(Qt::WA_StyledBackground);
}
