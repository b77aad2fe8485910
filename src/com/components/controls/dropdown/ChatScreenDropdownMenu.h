#pragma once

#include <QFrame>

// The chat screen's menu, anchored below the header's menu button.
class ChatScreenDropdownMenu : public QFrame
{
    Q_OBJECT
public:
    explicit ChatScreenDropdownMenu(QWidget *host);
    ~ChatScreenDropdownMenu() override;
};
