#include "com/components/popups/voice/ShowPopup.h"

#include "ui/Popup.h"
#include "ui/UiRegistry.h"

#include <QVariantMap>
#include <QWidget>

namespace {
QList<ShowPopup::Call> &record()
{
    static QList<ShowPopup::Call> calls;
    return calls;
}
} // namespace

void ShowPopup::ShowResponsePopup(
    QWidget *parent, const QString &kind, const QString &title, const QString &response, bool modal)
{
    record().append({ kind, title, response, modal });
    // Kind, title and flag travel along for completeness; only the response
    // is read.
    const QVariantMap data { { QStringLiteral("response"), response },
        { QStringLiteral("kind"), kind }, { QStringLiteral("title"), title },
        { QStringLiteral("modal"), modal } };
    Popup *popup = UiRegistry::createPopup(QString(POPUP_NAME), data);
    if (!popup)
        return;
    popup->open(parent ? parent->parentWidget() : nullptr, true);
    // No stage to show it on: nothing else would ever take it.
    if (!popup->isOpen())
        delete popup;
}

const QList<ShowPopup::Call> &ShowPopup::calls()
{
    return record();
}

void ShowPopup::clearCalls()
{
    record().clear();
}
