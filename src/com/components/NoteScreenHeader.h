#pragma once

#include "com/components/HeaderBase.h"

class QLabel;

// What the note screen's header calls on the screen that holds it.
class NoteHeaderHost
{
public:
    virtual ~NoteHeaderHost() = default;
    virtual void onBackClicked() = 0;
    virtual void onEditClicked() = 0;
    virtual void onCancelPress() = 0;
    virtual void onDoneClicked() = 0;
};

// The header of the note screen: back control, title `label1`, and the row
// Edit, Cancel, Done, ListenIn, Search. The note screen sets the state:
// "edit" (the state at creation) and "view" follow whether the note is being
// edited, "reminder" holds while an inline editor is open and leaves the row
// dead but the back control alive. It sends nothing on the bus: its taps
// call the host.
class NoteScreenHeader : public HeaderBase
{
    Q_OBJECT
    Q_PROPERTY(
        QString currentState READ currentState WRITE setCurrentState NOTIFY currentStateChanged)
public:
    static constexpr QLatin1StringView EDIT_STATE { "edit" };
    static constexpr QLatin1StringView VIEW_STATE { "view" };
    static constexpr QLatin1StringView REMINDER_STATE { "reminder" };

    static constexpr QLatin1StringView EDIT { "Edit" };
    static constexpr QLatin1StringView CANCEL { "Cancel" };
    static constexpr QLatin1StringView DONE { "Done" };
    static constexpr QLatin1StringView SAMPLE_READ_ONLY { "Sample notes are Read Only" };
    // Tells the voice result pop-up that a note is open.
    static constexpr QLatin1StringView LISTEN_IN_SCREEN { "Notes" };

    explicit NoteScreenHeader(NoteHeaderHost *host = nullptr, QWidget *parent = nullptr);

    void setHost(NoteHeaderHost *host) { m_host = host; }

    QString currentState() const { return m_state; }
    // One of the three states; any other text is ignored.
    void setCurrentState(const QString &state);

    QLabel *label1() const { return m_label1; }
    QToolButton *btnEdit() const { return m_btnEdit; }
    QToolButton *btnCancel() const { return m_btnCancel; }
    QToolButton *btnDone() const { return m_btnDone; }
    QToolButton *btnListenIn() const { return m_btnListenIn; }
    QToolButton *btnSearch() const { return m_btnSearch; }

Q_SIGNALS:
    void currentStateChanged(const QString &state);

protected:
    void onCreationComplete() override;
    QWidget *titleControl() const override;
    QString listenInScreenName() const override { return LISTEN_IN_SCREEN; }
    void onButton(const QString &name) override;
    void onBack() override;

private:
    void applyState();

    NoteHeaderHost *m_host = nullptr;
    QString m_state;
    QLabel *m_label1 = nullptr;
    QToolButton *m_btnEdit = nullptr;
    QToolButton *m_btnCancel = nullptr;
    QToolButton *m_btnDone = nullptr;
    QToolButton *m_btnListenIn = nullptr;
    QToolButton *m_btnSearch = nullptr;
};
