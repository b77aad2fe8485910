// Commands heard by the voice controller as rows on a plain background: a
// long one that wraps, a short one, and one the user emptied and began anew
// with a single letter.

#include "Shots.h"
#include "com/components/renderers/voice/VoiceCommandRenderer.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QTextEdit>
#include <QVBoxLayout>
#include <QVariantMap>

namespace {

QVariantMap command(const char *text)
{
    return { { "StrCommand", QString::fromUtf8(text) }, { "IsCommand", true } };
}

class CommandRowsScreen : public Screen
{
public:
    CommandRowsScreen()
        : Screen(QStringLiteral("Homescreen"))
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(0xF4, 0xF4, 0xF4));
        setPalette(p);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 8, 0, 0);
        column->setSpacing(6);
        for (const char *text :
            { "  remind me to pick up the parcel from the post office tomorrow at 5 pm and "
              "then call mom on mobile  ",
                "call sam", "text bob that i am late" }) {
            auto *row = new VoiceCommandRenderer(this);
            row->setData(command(text));
            column->addWidget(row);
            m_last = row;
        }
        column->addStretch(1);
    }

    // The user empties the last row and types one letter.
    void typeAnew()
    {
        QTextEdit *field = m_last->textField();
        field->clear();
        field->insertPlainText(QStringLiteral("c"));
    }

private:
    VoiceCommandRenderer *m_last = nullptr;
};

void commandRows(Stage &s)
{
    s.screens()->pushScreen([] {
        auto *screen = new CommandRowsScreen;
        screen->typeAnew();
        return screen;
    });
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "voice-command-rows", Qt::Vertical, commandRows },
        { "voice-command-rows-land", Qt::Horizontal, commandRows },
    };
} };

} // namespace
