#pragma once

#include "com/events/TovraAbstractEvent.h"
#include "com/utils/VoicePhraseParser.h"
#include "com/vemtik/nativeExtension/Android/CameraEvent.h"
#include "com/vemtik/nativeExtension/Android/voiceToTextEvent.h"

#include <QLatin1StringView>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class CameraActivity;
class OptionDataClass;
class QObject;
class QWidget;

// The parsed activity of a spoken event, reminder or to-do list, in the
// order the item action fills it.
struct VoiceActivity
{
    QString Action;
    QString StrMsg;
    QString Title;
    QString Response;
    QString EventType;
    QString DateTime;
    QString EndDateTime;
    QString Time;
    QString EndTime;
    QString UntilDate;
    QStringList Items;
    QString WeekDays;
    QString SelectedWeekDays;
    int RepeatValue = 0;
    QString RepeatType;
};

// What the voice controller does with a phrase, without its widget: the
// command chain and the handlers of the voice-command bus, the spoken
// dialogue with the native voice context, and spoken events, reminders and
// to-do lists. One phrase at a time, UI thread only. Every subscription it
// makes is tied to `owner`, so nothing outlives the controller.
class ListenInCore : public VoicePhraseParser
{
public:
    // The note screen's answer to leaving an edit that is not saved; an item
    // phrase over such an edit gets it too.
    static constexpr QLatin1StringView SAVE_THE_NOTE { "\nPlease save the note...\n" };

    explicit ListenInCore(QObject *owner);
    virtual ~ListenInCore();
    ListenInCore(const ListenInCore &) = delete;
    ListenInCore &operator=(const ListenInCore &) = delete;

    // Runs (execute true) or only tests (execute false) one phrase: true when
    // it is a command of the chain or an item phrase. A test broadcasts,
    // opens, sends and saves nothing.
    bool createActivity(const QString &text, bool execute);

    // The title text's words as SplitData returned them.
    QStringList DecodeArray;

    // Handlers of the voice-command bus; each removes its own subscription
    // when it acts.
    void Voice_Command_Location_Handler(const TovraAbstractEvent &event);
    void Voice_Command_Context_Handler(const TovraAbstractEvent &event);
    void Voice_Command_Search_Handler(const TovraAbstractEvent &event);
    // The camera context's answer to an app launch.
    void onItemCapturedHandler(const CameraEvent &event);

    // Spoken items.
    // Kind of the phrase in strInput (not the argument); sets eventType.
    QString getCommandType(const QString &text);
    // "Appointments" -> "Appointment", "Reminders" -> "Reminder".
    QString getEventName(const QString &kind) const;
    bool CheckForTodo();
    // The stored title of an event or reminder.
    QString getTitle(const QString &kind, const QString &title) const;
    // Saves objData.
    void Done_clickHandler();
    // The execute part of createActivity for an item phrase (to-do grammar or
    // the repeat and date parsers, the save, the answer pop-up).
    void runItemAction();

    QString strListName;
    QString strListItems;
    QStringList arrListItems;
    VoiceActivity objData;

    // The spoken dialogue.
    // Starts a dialogue: the reply text and the item type joined by "^".
    void promptVoiceResponse(const QString &text);
    // The native side's "VOICE_CONVERSATION" texts.
    void onConversationHandler(const voiceToTextEvent &event);
    // A recognised text while a dialogue is in progress (the listening cycle
    // hands such texts here instead of collecting them).
    void onDialogueAnswer(const QString &text);
    // AppModel.vcValues.vMsgText is not empty.
    static bool isDialogueInProgress();
    // A run of digits, one character of any kind, a run of digits.
    static bool isNumeric(const QString &value);

    QString vResponse;
    QString sMailSubject;
    QString sMailMessage;
    QString sEMailAddress;

    // Shared with the listening cycle.
    QString voiceCommandInput;
    bool isListenInDisabled = false;

protected:
    // The widget the result pop-up opens over; none without a widget.
    virtual QWidget *hostWidget() const;
    QObject *owner() const { return m_owner; }

    // Where the actions end; the real data stores, search and pop-up by
    // default, sinks in benchmarks.
    virtual void storeEventReminder(const OptionDataClass &data);
    virtual void storeTodo(const OptionDataClass &data);
    virtual void searchItems(const QString &text);
    virtual void showResponse(const QString &title, const QString &response);

private:
    // Bus kinds of the chain: location, context, search.
    void subscribe(int kind);
    void unsubscribe(int kind);
    void launchApp(const QString &appName);
    void attachConversationHandler();
    void endDialogue();

    QPointer<QObject> m_owner;
    // Subscriptions on the voice-command bus, one per bus type, the pending
    // app launch and the conversation handler.
    struct Private;
    std::unique_ptr<Private> d;
};
