#pragma once

#include "ui/Popup.h"

#include <QLatin1StringView>
#include <QList>
#include <QVariantMap>

class QLabel;
class QPushButton;
class QScrollArea;
class QTextEdit;
class QVBoxLayout;
class SelectNoteOptionsRenderer;
class TovraAbstractEvent;

// The voice result pop-up: what the voice controller made of a spoken event,
// reminder or to-do list, read aloud, and the notes to file the new item
// into, or a new note for it. It stays off AppModel.popupArray, so the back
// key leaves it open; a row or the close control closes it, and closing in
// any way clears AppModel.isVoiceCommand. The close control leaves the item
// without a note.
//
// The confirmation toasts follow the store: they show once the note or the
// move is written, and a failure shows the store's own toast instead.
class SelectNotePopup : public Popup
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "SelectNotePopup" };
    static constexpr QLatin1StringView HEADING { "Voice Command Result" };
    static constexpr QLatin1StringView NEW_NOTE_TITLE { "Attach to new note..." };
    static constexpr QLatin1StringView ATTACHED_TO_NEW_NOTE { " attached to new note " };
    static constexpr QLatin1StringView ATTACHED_TO_NOTE { " attached to note '" };
    static constexpr QLatin1StringView CLOSE { "close" };

    explicit SelectNotePopup(QWidget *parent = nullptr);

    // Factory of the name "SelectNotePopup"; of the data it reads "response".
    static void registerWithUi();

    // The result sentence; set before the pop-up opens.
    QString Response;

    // The rows shown: the new-note row first, then the notes of the answer.
    QList<QVariantMap> arrNotes() const { return m_notes; }

    QLabel *header() const { return m_header; }
    QTextEdit *responseArea() const { return m_response; }
    QScrollArea *list() const { return m_list; }
    QPushButton *closeButton() const { return m_close; }
    QList<SelectNoteOptionsRenderer *> rowWidgets() const { return m_rows; }

    // A tap on row index: 0 files the item into a new note, any other into
    // that row's note. Either closes the pop-up.
    void tapRow(int index);

    void updateLayout(const QSize &stageSize) override;

protected:
    void onOpened() override;
    void onClosed() override;

private:
    void onNotesAnswer(const TovraAbstractEvent &event);
    void showRows(const QList<QVariantMap> &rows);
    void applyDensity(const QString &deviceRes);

    QWidget *m_band = nullptr;
    QLabel *m_header = nullptr;
    QPushButton *m_close = nullptr;
    QTextEdit *m_response = nullptr;
    QScrollArea *m_list = nullptr;
    QWidget *m_rowsHost = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QList<QVariantMap> m_notes;
    QList<SelectNoteOptionsRenderer *> m_rows;
    QString m_appliedDensity;
    bool m_tapped = false;
};
