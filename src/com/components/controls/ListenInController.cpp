/*
 * Shows the listening strip and runs one listening period from start to result. startListening()
 * either waits for the consent prompt or goes straight to beginPeriod(), which empties the
 * transcript and the phrase list and starts the recogniser. The recogniser's notices then change
 * text and light, and each recognised phrase goes into both stores. stopListening() makes clue
 * words from the transcript and command candidates from the phrases, then gives the header back to
 * its host. OnVoiceActivate() has to come before the period, or no phrase reaches this control. A
 * confirmed command arrives later as its own event and runs through createActivity().
 */
#include "com/components/controls/ListenInController.h"

#include "com/components/SearchHost.h"
#include "com/components/popups/GCM_Share/TakeMorePopup.h"
#include "com/components/popups/voice/ListenInSearchPopup.h"
#include "com/model/AppModel.h"
#include "com/model/Class/VoiceCommandAttributes.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/HeaderIconModel.h"
#include "com/utils/TringsClass.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "com/vemtik/nativeExtension/Android/VoiceInput.h"
#include "ui/UiRegistry.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <array>

namespace {

const QString UNLOAD = QString(AppModelEvent::UNLOAD_LISTEN_IN);
const QString ACTIVATE = QString(AppModelEvent::ACTIVATE_LISTENING);
const QString EXECUTE = QString(AppModelEvent::EXECUTE_VOICE_COMMAND);
// Keys of a phrase record; the same maps sit in m_voiceInputArr and in AppModel's notePics.
const QString STR_COMMAND = QStringLiteral("StrCommand");
const QString IS_COMMAND = QStringLiteral("IsCommand");
constexpr QLatin1StringView TAP_HINT { "Tap to stop" };
constexpr QLatin1StringView FONT_FAMILY { "calibri" };
// Before the first status notice the light is off.
constexpr quint32 IDLE_LIGHT = 0xFFFFFF;

VoiceInput *voice()
{
    // Read anew at each use and possibly null, so callers test the pointer before they use it.
    return AppModel::getInstance().voiceInput;
}

QVariantMap phrase(const QString &text, bool isCommand)
{
    return { { STR_COMMAND, text }, { IS_COMMAND, isCommand } };
}

// The status light: a plain circle of the state's colour.
class StatusLight : public QWidget
{
public:
    using QWidget::QWidget;
    QColor color;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0xFF, 0xFF, 0xFF), 1));
        p.setBrush(color);
        // Two pixels less than the shorter side leave room for the outline: in a 20 by 20 box the
        // circle is 18 wide and starts at 1.
        const int side = qMin(width(), height()) - 2;
        p.drawEllipse(QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side));
    }
};

} // namespace

// Gives f each event name with its handler and a bit of its own, taken from the position in the
// table: 1 for recognised, 2 for ready, 4 for error, 8 for processing. Attaching and detaching
// both walk this table, so a bit means the same listener in both.
template <typename F> void ListenInController::forEachVoiceListener(F f)
{
    const std::array<std::pair<QLatin1StringView, VoiceHandler>, 4> listeners { {
        { voiceToTextEvent::VOICE_RECOGNIZED, &ListenInController::onVoiceRecognized },
        { voiceToTextEvent::VOICE_READY, &ListenInController::onVoiceReady },
        { voiceToTextEvent::VOICE_ERROR, &ListenInController::onVoiceError },
        { voiceToTextEvent::VOICE_PROCESSING, &ListenInController::onVoiceProcessing },
    } };
    for (std::size_t i = 0; i < listeners.size(); ++i)
        f(unsigned(1) << i, QString(listeners[i].first), listeners[i].second);
}

ListenInController::ListenInController(QWidget *parent)
    : QWidget(parent)
    , ListenInCore(this)
    , m_grp0(new QWidget(this))
    , m_ellpse(new StatusLight(m_grp0))
    , m_labAudioListen(new QLabel(this))
    , m_imgVoice(new QLabel(this))
    , m_labMsg(new QLabel(this))
{
    setObjectName(QStringLiteral("ctrlListenIn"));
    // A QWidget subclass paints its style sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    // The fill is padded to six hex digits; without the padding 0x07C4D0 would lose its leading
    // zero and no longer be the same colour.
    setStyleSheet(QStringLiteral("ListenInController { background: #%1; }"
                                 "QLabel { color: #FFFFFF; background: transparent; }")
                      .arg(FILL, 6, 16, QLatin1Char('0')));
    m_grp0->setObjectName(QStringLiteral("grp0"));
    m_ellpse->setObjectName(QStringLiteral("ellpse"));
    m_labAudioListen->setObjectName(QStringLiteral("labAudioListen"));
    m_imgVoice->setObjectName(QStringLiteral("imgVoice"));
    m_labMsg->setObjectName(QStringLiteral("labMsg"));
    m_labAudioListen->setTextFormat(Qt::PlainText);
    m_labAudioListen->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_labMsg->setTextFormat(Qt::PlainText);
    m_labMsg->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_imgVoice->setAlignment(Qt::AlignCenter);
    // The parts let the mouse through, so a tap on the text, icon or light lands in this control's
    // mouseReleaseEvent().
    for (QWidget *w : { m_grp0, m_ellpse, static_cast<QWidget *>(m_labAudioListen),
             static_cast<QWidget *>(m_imgVoice), static_cast<QWidget *>(m_labMsg) })
        w->setAttribute(Qt::WA_TransparentForMouseEvents);

    QFont f = m_labAudioListen->font();
    f.setFamily(QString(FONT_FAMILY));
    f.setPixelSize(statusFontSize(AppModel::getInstance().deviceRes));
    m_labAudioListen->setFont(f);
    setLight(IDLE_LIGHT);

    // The light starts a little narrower than its box is high; every layout
    // pass makes it round.
    m_ellpse->resize(int(m_grp0->height() * 0.9), m_grp0->height());

    AppModel &model = AppModel::getInstance();
    // Only one control answers a confirmed command: when another has already registered for the
    // event, this one stays out, so the command is not run twice.
    if (!model.hasEventListener(EXECUTE))
        model.addEventListener(EXECUTE, this, &ListenInController::executeVoiceCommand);
}

ListenInController::~ListenInController()
{
    AppModel &model = AppModel::getInstance();
    model.removeEventListener(EXECUTE, this, &ListenInController::executeVoiceCommand);
    model.removeEventListener(UNLOAD, this, &ListenInController::unloadListenIn);
    model.removeEventListener(ACTIVATE, this, &ListenInController::ActivateListening);
    if (VoiceInput *v = voice())
        v->removeListener();
    OnVoiceDeactivate();
}

// A density that matches none of the four named classes gets 25, a size between those of the
// medium and very high classes.
int ListenInController::statusFontSize(const QString &density)
{
    if (density == ResolutionManager::LOW)
        return 20;
    if (density == ResolutionManager::MEDIUM)
        return 24;
    if (density == ResolutionManager::VERY_HIGH)
        return 28;
    if (density == ResolutionManager::VERY_VERY_HIGH)
        return 32;
    return 25;
}

// Skips each notice the wrapper already has a listener for, whether it is this control's or
// another's, so a repeated call adds nothing. m_attached marks just the listeners added here. The
// wrapper may be missing; then only the old command input is cleared.
void ListenInController::OnVoiceActivate()
{
    voiceCommandInput.clear();
    VoiceInput *v = voice();
    if (!v)
        return;
    forEachVoiceListener([this, v](unsigned bit, const QString &type, VoiceHandler handler) {
        if (v->hasEventListener(type))
            return;
        v->addEventListener(type, this, handler);
        m_attached |= bit;
    });
}

void ListenInController::OnVoiceDeactivate()
{
    VoiceInput *v = voice();
    if (!v)
        return;
    forEachVoiceListener([this, v](unsigned bit, const QString &type, VoiceHandler handler) {
        v->removeEventListener(type, this, handler);
        m_attached &= ~bit;
    });
}

bool ListenInController::isVoiceActive() const
{
    // False as well when another control holds all four notices, since only listeners attached
    // here set a bit.
    return m_attached != 0;
}

void ListenInController::startListening()
{
    // Has to be reset before the first phrase comes, because onVoiceRecognized() turns the
    // microphone off while it is set and no dialogue runs.
    isListenInDisabled = false;
    AppModel &model = AppModel::getInstance();
    // A consent asked for by an earlier start is not waited for any more.
    if (model.hasEventListener(ACTIVATE))
        model.removeEventListener(ACTIVATE, this, &ListenInController::ActivateListening);
    model.addEventListener(UNLOAD, this, &ListenInController::unloadListenIn);
    // Set before consent is given, so isListening() is already true while the prompt waits for its
    // answer.
    m_listening = true;
    if (model.bShowListenInPrompt) {
        model.addEventListener(ACTIVATE, this, &ListenInController::ActivateListening);
        openConsentPrompt();
        return;
    }
    model.vcValues = VoiceCommandAttributes();
    beginPeriod();
}

void ListenInController::openConsentPrompt()
{
    auto *prompt = new TakeMorePopup;
    prompt->btnType = QString(TakeMorePopup::PROMPT);
    prompt->open(this, true);
    prompt->labMessage()->setText(QString(CONSENT_TEXT) + QStringLiteral("\n\n")
        + QString(PRIVACY_TEXT) + QStringLiteral("\n"));
    // A QPointer, so consentPrompt() gives null again once the pop-up has been deleted.
    m_prompt = prompt;
}

void ListenInController::ActivateListening(const AppModelEvent &)
{
    // Consent counts once per start: were the listener left on, a second notice would begin a new
    // period and wipe the phrases collected so far.
    AppModel::getInstance().removeEventListener(
        ACTIVATE, this, &ListenInController::ActivateListening);
    beginPeriod();
}

void ListenInController::beginPeriod()
{
    m_voiceInputArr.clear();
    // Set before the recogniser starts, so a ready notice raised during that call is not
    // overwritten by this text. The light keeps its last colour until a notice changes it.
    setStatus(ACTIVATED);
    m_voiceInput.clear();
    listen(VoiceInput::RestartListening);
}

// The order of the checks matters. A confirmed command can open a dialogue after ListenIn was
// stopped, with isListenInDisabled still true; if that flag were tested first, the answer would be
// dropped and the microphone turned off.
void ListenInController::onVoiceRecognized(const voiceToTextEvent &event)
{
    const QString &text = event.data;
    if (isDialogueInProgress()) {
        onDialogueAnswer(text);
        return;
    }
    if (isListenInDisabled) {
        // ListenIn was stopped and only a dialogue kept the microphone on:
        // it goes off now.
        OnVoiceDeactivate();
        listen(VoiceInput::StopListening);
        return;
    }
    // The transcript takes the text as it came, while the list takes it trimmed and leaves blank
    // phrases out. After "call" and "john" the transcript is " call john" and the list holds two
    // records, neither marked as a command yet.
    m_voiceInput += QLatin1Char(' ') + text;
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty())
        m_voiceInputArr.append(phrase(trimmed, false));
}

void ListenInController::onVoiceReady(const voiceToTextEvent &)
{
    setStatus(LISTENING);
    setLight(LISTENING_LIGHT);
}

void ListenInController::onVoiceProcessing(const voiceToTextEvent &)
{
    setStatus(EXTRACTING);
    setLight(EXTRACTING_LIGHT);
}

// An error changes only what is shown; the phrases collected so far and the listeners stay, so the
// period can go on.
void ListenInController::onVoiceError(const voiceToTextEvent &)
{
    setStatus(INPUT_ERROR);
    setLight(ERROR_LIGHT);
}

void ListenInController::stopListening()
{
    // Raised before the recogniser is told to stop, so a phrase that still arrives outside a
    // dialogue is no longer added to the transcript or the list.
    isListenInDisabled = true;
    setLight(DISABLED_LIGHT);
    setStatus(DISABLING);
    listen(VoiceInput::StopListening);
    toast(MUTED);

    const QVariantList clues = clueRecords();
    if (clues.isEmpty())
        toast(NO_CLUES);
    else
        openSearchPopup(clues);
    setStatus(DISABLED);

    // extractCommands() stands first in the condition so that it runs in any case and refreshes
    // notePics. The commands are announced only if some were found and the search pop-up is the
    // topmost one.
    if (extractCommands() > 0
        && AppModel::getInstance().topPopupName() == QLatin1StringView(SEARCH_POPUP))
        AppModel::getInstance().dispatchEvent(QString(AppModelEvent::SHOW_VOICE_COMMAND));
    removeListenIn();
}

// Each word left after the stop words becomes one record numbered by its position, with Status
// true for the first only. The words "Paris" and "Hotel" give 0, true, "paris" and 1, false,
// "hotel".
QVariantList ListenInController::clueRecords() const
{
    TringsClass extractor;
    extractor.Activity = m_voiceInput;
    const QStringList &stopWords = AppModel::getInstance().acStopWords;
    const QStringList words = extractor.DecodeString(stopWords);
    QVariantList records;
    for (qsizetype i = 0; i < words.size(); ++i) {
        records.append(QVariantMap { { QStringLiteral("UTagID"), int(i) },
            { QStringLiteral("Status"), i == 0 },
            { QStringLiteral("TagName"), words.at(i).toLower() } });
    }
    return records;
}

void ListenInController::openSearchPopup(const QVariantList &clues)
{
    Popup *popup = UiRegistry::createPopup(QString(SEARCH_POPUP),
        QVariantMap {
            { QStringLiteral("resultArr"), clues }, { QStringLiteral("screenName"), screenName } });
    // Without a pop-up the clues are not shown, but stopListening() still goes on to the commands
    // and closes the period.
    if (!popup)
        return;
    popup->open(this, true);
    if (auto *search = qobject_cast<ListenInSearchPopup *>(popup))
        search->centerPopup();
}

// Tests each phrase alone and, if it fails, once more joined to the phrase before it, because a
// pause can split a command. If neither "call" nor "john smith" passes alone, "call john smith" is
// tried at the second phrase. Hits go to notePics in spoken order, and the search ends at
// MAX_COMMANDS. Returns the number of hits.
int ListenInController::extractCommands()
{
    AppModel &model = AppModel::getInstance();
    // Emptied first, so commands of an earlier period are not offered again when this one has
    // none.
    model.notePics.clear();
    // A tested command keeps its bus registration for a run that never
    // comes; on a core of its own it goes with it, so a command that another
    // control runs later is not answered here as well.
    ListenInCore tester(this);
    int count = 0;
    for (qsizetype i = 0; i < m_voiceInputArr.size() && count < MAX_COMMANDS; ++i) {
        QVariantMap record = m_voiceInputArr.at(i).toMap();
        const QString text = record.value(STR_COMMAND).toString();
        if (tester.createActivity(text, false)) {
            record.insert(IS_COMMAND, true);
            // The record is a copy, so it has to be written back: the next pass reads the mark at
            // i - 1.
            m_voiceInputArr[i] = record;
            model.notePics.append(record);
            ++count;
            continue;
        }
        if (i == 0)
            continue;
        const QVariantMap before = m_voiceInputArr.at(i - 1).toMap();
        // A phrase that is a complete command by itself is not stretched by the one that follows
        // it.
        if (before.value(IS_COMMAND).toBool())
            continue;
        const QString joined = before.value(STR_COMMAND).toString() + QLatin1Char(' ') + text;
        if (tester.createActivity(joined, false)) {
            // Only notePics gets the joined text; both halves stay unmarked in the list, so the
            // second half may still be joined to the phrase after it.
            model.notePics.append(phrase(joined, true));
            ++count;
        }
    }
    return count;
}

// Unlike a tap, this shows no clues and looks for no commands. The transcript and phrases stay
// readable until the next period empties them.
void ListenInController::unloadListenIn(const AppModelEvent &)
{
    // Closing ListenIn leaves no microphone on behind it.
    listen(VoiceInput::StopListening);
    removeListenIn();
}

void ListenInController::removeListenIn()
{
    // The listener for confirmed commands is not among those removed, so a command picked in the
    // search pop-up still runs after the control has closed.
    AppModel &model = AppModel::getInstance();
    model.removeEventListener(ACTIVATE, this, &ListenInController::ActivateListening);
    model.removeEventListener(UNLOAD, this, &ListenInController::unloadListenIn);
    m_listening = false;
    // Comes last, since the host's unLoadSearch() detaches the voice listeners and hides this
    // control. If no host is found, both are left as they are.
    if (SearchHost *host = SearchHost::hostOf(this))
        host->unLoadSearch();
}

void ListenInController::executeVoiceCommand(const AppModelEvent &)
{
    // A command that starts a dialogue needs its answers heard, although the
    // control is closed.
    OnVoiceActivate();
    // False means that no command check took the phrase and that it is no valid item either. After
    // a tap has stopped ListenIn, the listeners attached above go off again at the first phrase
    // heard outside a dialogue.
    if (!createActivity(AppModel::getInstance().strVoiceInput, true))
        toast(NOT_PROCESSED);
}

TakeMorePopup *ListenInController::consentPrompt() const
{
    return m_prompt.data();
}

QString ListenInController::statusText() const
{
    return m_labAudioListen->text();
}

void ListenInController::setStatus(QLatin1StringView text)
{
    m_labAudioListen->setText(QString(text));
}

void ListenInController::setLight(quint32 rgb)
{
    // fromRgb() ignores the alpha byte and gives an opaque colour, so the plain six-digit
    // constants work here.
    m_ellpseColor = QColor::fromRgb(QRgb(rgb));
    // The cast holds because the constructor always creates a StatusLight; the header knows the
    // member only as a QWidget, as that class is local to this source.
    static_cast<StatusLight *>(m_ellpse)->color = m_ellpseColor;
    m_ellpse->update();
}

void ListenInController::listen(QLatin1StringView option)
{
    if (VoiceInput *v = voice())
        v->listen(QString(option));
}

void ListenInController::toast(QLatin1StringView text)
{
    ToastNotification::ShowToastMessage(QLatin1Char('\n') + QString(text) + QLatin1Char('\n'));
}

void ListenInController::mouseReleaseEvent(QMouseEvent *event)
{
    // The widget that took the press also gets the release, even outside its bounds; sliding off
    // before letting go therefore cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        stopListening();
}

void ListenInController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

void ListenInController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // ctrlHeight is a plain field and setting it moves nothing, so a new value is picked up here
    // even if the size stays the same.
    layoutParts();
}

// Sizes follow the header the host measured (its own size while it has not).
void ListenInController::layoutParts()
{
    // The parts are centred in a band no taller than the control. With a height of 60 and
    // ctrlHeight 50, h is 50 and top 5; margin is then 10, gap 8 and the light 18 pixels wide.
    const int h = qMax(1, ctrlHeight > 0 ? qMin(ctrlHeight, height()) : height());
    const int w = width();
    const int top = (height() - h) / 2;
    const int margin = qMax(4, h / 5);
    const int gap = qMax(4, h / 6);

    const int light = qMax(6, int(h * 0.36));
    m_grp0->setGeometry(margin, top + (h - light) / 2, light, light);
    m_ellpse->setGeometry(0, 0, m_grp0->height(), m_grp0->height());

    const int iconSide = qMax(8, int(h * 0.6));
    QPixmap icon = QPixmap::fromImage(HeaderIconModel::getInstance().getIcon("ListenIn"));
    // Icons are only scaled down; a smaller one keeps its size. Each pass takes the image afresh
    // from the model, so repeated resizing does not blur it.
    if (!icon.isNull() && icon.height() > iconSide)
        icon = icon.scaledToHeight(iconSide, Qt::SmoothTransformation);
    m_imgVoice->setPixmap(icon);
    const int iconWidth = icon.isNull() ? 0 : icon.width();
    m_imgVoice->setGeometry(w - margin - iconWidth, top, iconWidth, h);

    QFont hint = m_labAudioListen->font();
    // Three fifths of the status size, but at least 10: a status text of 25 gives a hint of 15.
    // pixelSize() is usable because the constructor set the font in pixels.
    hint.setPixelSize(qMax(10, int(m_labAudioListen->font().pixelSize() * 0.6)));
    m_labMsg->setFont(hint);
    m_labMsg->setText(QString(TAP_HINT));
    const int hintWidth = m_labMsg->fontMetrics().horizontalAdvance(m_labMsg->text()) + 2;
    // QRect::right() is the last column inside the rectangle, hence the 1 added before the gap.
    const int textLeft = m_grp0->geometry().right() + 1 + gap;
    const int hintLeft = m_imgVoice->x() - gap - hintWidth;
    // A narrow header gives the status text the room of the hint.
    const bool hintFits = hintLeft - textLeft
        > m_labAudioListen->fontMetrics().horizontalAdvance(QString(EXTRACTING));
    // Room is measured against one fixed status text and not the current one, so the hint does not
    // come and go as the status changes.
    m_labMsg->setVisible(hintFits);
    m_labMsg->setGeometry(hintLeft, top, hintWidth, h);
    const int textRight = hintFits ? hintLeft - gap : m_imgVoice->x() - gap;
    // In a very narrow control the right edge can fall left of the text's start; the width then
    // stays at 0.
    m_labAudioListen->setGeometry(textLeft, top, qMax(0, textRight - textLeft), h);
}

QWidget *ListenInController::hostWidget() const
{
    // The method is const but has to hand out a widget that can be changed, which the cast allows.
    return const_cast<ListenInController *>(this);
}
