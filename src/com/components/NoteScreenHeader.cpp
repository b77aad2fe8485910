/*
 * Switches a row of header buttons between three named looks held in a table, and passes taps on
 * to a host object. A new state is checked against the table, stored, applied to the buttons and
 * then announced by signal. The host pointer may be null, and taps that need it then do nothing.
 */
#include "com/components/NoteScreenHeader.h"

#include "com/model/AppModel.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace {

constexpr QLatin1StringView DEFAULT_TITLE { "Note" };
constexpr QLatin1StringView SAMPLE { "Sample" };

// The text in state has to equal one of the header's state constants, since applyState finds its
// row by comparing the two. The ListenIn button has no column, so no state changes its visibility
// here.
struct StateLook
{
    const char *state;
    bool edit;
    bool cancel;
    bool done;
    bool search;
    bool rowEnabled;
};

constexpr StateLook STATES[] {
    { "edit", false, true, true, false, true },
    { "view", true, false, false, true, true },
    { "reminder", false, true, true, false, false },
};

} // namespace

NoteScreenHeader::NoteScreenHeader(NoteHeaderHost *host, QWidget *parent)
    : HeaderBase(parent)
    , m_host(host)
    , m_state(EDIT_STATE)
    , m_label1(new QLabel(DEFAULT_TITLE, leftPart()))
    , m_btnEdit(addButton(EDIT))
    , m_btnCancel(addButton(CANCEL))
    , m_btnDone(addButton(DONE))
    , m_btnListenIn(addButton(LISTEN_IN))
    , m_btnSearch(addButton(SEARCH))
{
    setObjectName(QStringLiteral("NoteScreenHeader"));
    m_label1->setObjectName(QStringLiteral("label1"));
    m_label1->setTextFormat(Qt::PlainText);
    m_label1->setContentsMargins(6, 0, 6, 0);
    // With the horizontal hint ignored, a long title can't widen the header.
    m_label1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    leftPart()->layout()->addWidget(m_label1);
    setIcon(m_btnSearch, SEARCH);
    applyDensity(m_label1);
    // Called directly because setCurrentState would return early: m_state already holds the edit
    // state.
    applyState();
}

void NoteScreenHeader::onCreationComplete()
{
    setIcon(m_btnEdit, EDIT);
    setIcon(m_btnCancel, CANCEL);
    setIcon(m_btnDone, DONE);
}

void NoteScreenHeader::setCurrentState(const QString &state)
{
    if (state == m_state)
        return;
    bool known = false;
    for (const StateLook &s : STATES)
        known = known || state == QLatin1StringView(s.state);
    if (!known)
        return;
    m_state = state;
    applyState();
    // Emitted last, so that slots find the buttons already switched.
    Q_EMIT currentStateChanged(m_state);
}

void NoteScreenHeader::applyState()
{
    for (const StateLook &s : STATES) {
        if (m_state != QLatin1StringView(s.state))
            continue;
        m_btnEdit->setVisible(s.edit);
        m_btnCancel->setVisible(s.cancel);
        m_btnDone->setVisible(s.done);
        m_btnSearch->setVisible(s.search);
        hg()->setEnabled(s.rowEnabled);
        // A dead row is drawn faded, as the other bars are.
        if (s.rowEnabled) {
            // Passing null also deletes the installed effect, so no pointer to it is kept.
            hg()->setGraphicsEffect(nullptr);
        } else if (!hg()->graphicsEffect()) {
            auto *fade = new QGraphicsOpacityEffect(hg());
            fade->setOpacity(0.5);
            hg()->setGraphicsEffect(fade);
        }
    }
}

QWidget *NoteScreenHeader::titleControl() const
{
    return m_label1;
}

void NoteScreenHeader::onButton(const QString &name)
{
    if (name == CANCEL) {
        if (m_host)
            m_host->onCancelPress();
    } else if (name == DONE) {
        if (m_host)
            m_host->onDoneClicked();
    } else if (oApp.noteID.contains(SAMPLE)) {
        // Tested before the host, so the toast appears even when no host is set.
        ToastNotification::ShowToastMessage(SAMPLE_READ_ONLY);
    } else if (m_host) {
        m_host->onEditClicked();
    }
}

void NoteScreenHeader::onBack()
{
    if (m_host)
        m_host->onBackClicked();
}
