// The note screen's voice recorder: ready, and 1:15 into a recording with
// the level meter up.

#include "Shots.h"
#include "audio/DefaultMicrophone.h"
#include "com/components/RecordingView.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/NoteNavigationDataClass.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/views/NoteView.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QDateTime>
#include <QVariantMap>
#include <vector>

namespace {

// A new note with its quick text, the recorder opened by its tool word.
RecordingView *openRecorder(Stage &s)
{
    // The first-use hints have shots of their own.
    AppModel::getInstance().coachNoteEdit = true;
    NoteNavigationDataClass nav;
    nav.Action = QStringLiteral("CREATE_NOTE");
    s.screens()->pushScreen([] { return new NoteView; }, QVariant::fromValue(nav));
    OptionDataClass items;
    items.Action = QStringLiteral("SHOW_ALL_ITEMS");
    items.Mode = QStringLiteral("NOTE_VIEW");
    items.resultArrAll = { QVariantMap { { "AttachmentType", "QuickNote" },
        { "AttachmentTitle", "Add Quick Text" },
        { "CreatedDateTime", QDateTime(QDate(2025, 6, 9), QTime(9, 0)) } } };
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, items);
    // The new note's writes answer first, and its notice has had its time.
    settleAnswers();
    s.showToast(QString());

    OptionDataClass word;
    word.Action = QStringLiteral("OPTION_CLICKED");
    word.Mode = QStringLiteral("NOTE_EDIT");
    word.Option = QStringLiteral("Audio");
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, word);
    auto *view = qobject_cast<NoteView *>(s.screens()->activeScreen());
    return view ? view->recordComponent() : nullptr;
}

void recording(Stage &s)
{
    FeederMicrophone *mic = nullptr;
    DefaultMicrophone::setFactory([&mic] {
        auto made = std::make_unique<FeederMicrophone>();
        mic = made.get();
        return made;
    });
    RecordingView *r = openRecorder(s);
    if (r) {
        r->startRecording();
        if (mic)
            mic->push(std::vector<float> { 0.1f, -0.7f, 0.4f });
        for (int i = 0; i < 75; ++i)
            r->stepTick();
    }
    DefaultMicrophone::setFactory(nullptr);
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "recorder-ready", Qt::Vertical, [](Stage &s) { openRecorder(s); }, { "New Note" } },
        { "recorder-ready-land", Qt::Horizontal, [](Stage &s) { openRecorder(s); },
            { "New Note" } },
        { "recorder-recording", Qt::Vertical, recording, { "New Note" } },
        { "recorder-recording-land", Qt::Horizontal, recording, { "New Note" } },
    };
} };

} // namespace
