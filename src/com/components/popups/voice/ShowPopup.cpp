#include "com/components/popups/voice/ShowPopup.h"

#include <QList>

// Stand-in until the pop-up opener lands: keeps the calls.
namespace {
QList<ShowPopup::Call> &record()
{
    static QList<ShowPopup::Call> calls;
    return calls;
}
} // namespace

void ShowPopup::ShowResponsePopup(
    QWidget *, const QString &kind, const QString &title, const QString &response, bool modal)
{
    record().append({ kind, title, response, modal });
}

const QList<ShowPopup::Call> &ShowPopup::calls()
{
    return record();
}

void ShowPopup::clearCalls()
{
    record().clear();
}
