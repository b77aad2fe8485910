/*
 * Keeps one application-wide listener that stores edited web links. install makes it, or has the
 * existing one follow the current stage. follow subscribes at once and again on each screen
 * change, and onTovraEvent picks out the fitting events and passes their fields to
 * NoteAttachmentDAO.
 */
#include "com/components/popups/WebLinkEditReceiver.h"

#include "com/components/popups/AddWebLinkPopup.h"
#include "com/events/TovraEvent.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/NoteAttachmentDAO.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

// The note screen's name; it handles its own links.
constexpr QLatin1StringView NOTE_SCREEN { "CreateNoteView" };

} // namespace

void WebLinkEditReceiver::install()
{
    // The application object owns the receiver. The QPointer turns null once that parent deletes
    // it, so a later call makes a new one instead of using a dangling pointer.
    static QPointer<WebLinkEditReceiver> receiver;
    if (!receiver)
        receiver = new WebLinkEditReceiver(QCoreApplication::instance());
    else
        receiver->follow(Stage::current());
}

WebLinkEditReceiver::WebLinkEditReceiver(QObject *parent)
    : QObject(parent)
{
    follow(Stage::current());
}

void WebLinkEditReceiver::follow(Stage *stage)
{
    subscribe();
    // Without a stage the bus subscription above still stands. UniqueConnection keeps repeated
    // calls for one stage from stacking connections.
    if (stage)
        connect(stage->screens(), &ScreenStack::activeScreenChanged, this,
            &WebLinkEditReceiver::subscribe, Qt::UniqueConnection);
}

void WebLinkEditReceiver::subscribe()
{
    // A second subscription of the same handler has no effect.
    TovraEvent::getInstance().addEventListener(
        TovraEvent::TOVRA_EVENT, this, &WebLinkEditReceiver::onTovraEvent);
}

void WebLinkEditReceiver::onTovraEvent(const TovraAbstractEvent &event)
{
    const auto *data = event.dataAs<OptionDataClass>();
    if (!data || data->Action != AddWebLinkPopup::WEBLINK
        || data->Mode != AddWebLinkPopup::SAVE_OLD_WEBLINK || data->selContextID.isEmpty())
        return;
    const Stage *stage = Stage::current();
    if (stage && stage->screens()->activeScreenName() == NOTE_SCREEN)
        return;
    NoteAttachmentDAO().updateWeblink(
        data->selContextID, data->EvtRemName, data->selContextName, data->acTags);
}
