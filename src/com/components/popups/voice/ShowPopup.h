#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Opens the voice result pop-up ("SelectNotePopup") with the answer to a
// spoken item command.
class ShowPopup
{
public:
    ShowPopup() = delete;

    // Opens "SelectNotePopup" modal over the parent's parent (over the active
    // stage when there is none) with its response text set. The kind, title
    // and modal arguments travel with the call but are not used.
    static void ShowResponsePopup(QWidget *parent, const QString &kind, const QString &title,
        const QString &response, bool modal);

    // The calls so far, each as (kind, title, response); for tests.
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
