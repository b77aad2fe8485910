#pragma once

#include <QLatin1StringView>
#include <QList>
#include <QString>

class QWidget;

// Opens the voice result pop-up ("SelectNotePopup") with the answer to a
// spoken item command.
class ShowPopup
{
public:
    static constexpr QLatin1StringView POPUP_NAME { "SelectNotePopup" };

    ShowPopup() = delete;

    // Opens "SelectNotePopup" modal and centred over the parent's parent
    // (over the active stage when there is none), handing it
    // {"response", "kind", "title", "modal"}. The pop-up reads only the
    // response; it always opens modal, whatever the flag says.
    static void ShowResponsePopup(QWidget *parent, const QString &kind, const QString &title,
        const QString &response, bool modal);

    // The calls so far, each as (kind, title, response, modal); for tests.
    struct Call
    {
        QString kind;
        QString title;
        QString response;
        bool modal = false;
    };
    static const QList<Call> &calls();
    static void clearCalls();
};
