#pragma once

#include "ui/Screen.h"

class HomeScreenHeader;

// The first screen of the app: the home header at the top. It is the screen
// the stack starts with and the one errors open over.
class Homescreen : public Screen
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "Homescreen" };

    explicit Homescreen(QWidget *parent = nullptr);

    HomeScreenHeader *header() const { return m_header; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    HomeScreenHeader *m_header;
};
