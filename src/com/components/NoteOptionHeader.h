#pragma once

#include <QColor>
#include <QFrame>
#include <QLatin1StringView>
#include <QList>
#include <QString>

class QHBoxLayout;
class QToolButton;

// The row of icon buttons under the note screen's header. It does none of
// the note's work: a tap reports the button's word on the bus as
// "OPTION_CLICKED" / "NOTE_EDIT" and the note screen acts on it before the
// broadcast returns. The colour button alone acts itself: it opens the
// colour picker, which answers the note screen on the bus.
//
// The note screen owns the state: "edit" shows the buttons that add items,
// "view" those that act on a finished note, "reminder" hides the whole bar
// while an inline editor or the recorder covers the note. A hidden button or
// bar takes no room.
class NoteOptionHeader : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(
        QString currentState READ currentState WRITE setCurrentState NOTIFY currentStateChanged)
public:
    static constexpr QLatin1StringView EDIT_STATE { "edit" };
    static constexpr QLatin1StringView VIEW_STATE { "view" };
    static constexpr QLatin1StringView REMINDER_STATE { "reminder" };

    static constexpr QLatin1StringView OPTION_CLICKED { "OPTION_CLICKED" };
    static constexpr QLatin1StringView NOTE_EDIT { "NOTE_EDIT" };
    static constexpr QLatin1StringView SAMPLE_REFUSED { "\nNot allowed for a sample note\n" };
    static constexpr QLatin1StringView COLOR_POPUP { "ColorPopup" };
    // The colour a new note has; the button shows its icon for it.
    static constexpr int DEFAULT_NOTE_COLOR = 14079702; // #D6D6D6

    // The buttons' width, set from AppModel.deviceRes when the bar is made.
    static int buttonWidthFor(const QString &deviceRes);

    explicit NoteOptionHeader(QWidget *parent = nullptr);

    QString currentState() const { return m_state; }
    // One of the three states; any other text is ignored.
    void setCurrentState(const QString &state);

    // The open note's colour (24-bit RGB): the colour picker starts on it and
    // the colour button shows its icon while it is the default.
    int noteSelColor() const { return m_noteSelColor; }
    void setNoteSelColor(int color);
    // The fill of the colour button's disc.
    QColor noteColor() const { return m_noteColor; }
    void setNoteColor(const QColor &color);
    // Whether the colour button shows the filled disc (else its icon).
    bool showsColorDisc() const { return m_noteSelColor != DEFAULT_NOTE_COLOR; }

    // Nine tenths of the note header's height.
    void fitToHeader(int headerHeight);

    QWidget *hg() const { return m_hg; }
    QToolButton *btnColor() const { return m_btnColor; }
    QToolButton *btnAttach() const { return m_btnAttach; }
    QToolButton *btnPicture() const { return m_btnPicture; }
    QToolButton *btnVideo() const { return m_btnVideo; }
    QToolButton *btnAudio() const { return m_btnAudio; }
    QToolButton *btnReminders() const { return m_btnReminders; }
    QToolButton *btnQuickNote() const { return m_btnQuickNote; }
    QToolButton *btnMenu() const { return m_btnMenu; }
    QToolButton *btnRecommendation() const { return m_btnRecommendation; }
    QToolButton *btnDelete() const { return m_btnDelete; }
    QToolButton *btnShare() const { return m_btnShare; }
    QToolButton *btnExportPDF() const { return m_btnExportPDF; }
    QToolButton *btnEmail() const { return m_btnEmail; }
    // The twelve buttons that send a word, edit ones first.
    QList<QToolButton *> messageButtons() const;
    // The word a button sends ("" for the colour button).
    static QString optionOf(const QToolButton *button);
    // The header catalogue key a button shows ("" for the colour disc).
    static QString iconKeyOf(const QToolButton *button);

Q_SIGNALS:
    void currentStateChanged(const QString &state);

private:
    QToolButton *addButton(const char *name, const char *option, const char *iconKey);
    void applyState();
    void applyColorFace();
    void messageTapped();
    void colorTapped();

    QString m_state;
    int m_noteSelColor = DEFAULT_NOTE_COLOR;
    QColor m_noteColor;
    int m_buttonWidth;
    QWidget *m_hg = nullptr;
    QHBoxLayout *m_hgLayout = nullptr;
    QToolButton *m_btnColor = nullptr;
    QToolButton *m_btnAttach = nullptr;
    QToolButton *m_btnPicture = nullptr;
    QToolButton *m_btnVideo = nullptr;
    QToolButton *m_btnAudio = nullptr;
    QToolButton *m_btnReminders = nullptr;
    QToolButton *m_btnQuickNote = nullptr;
    QToolButton *m_btnMenu = nullptr;
    QToolButton *m_btnRecommendation = nullptr;
    QToolButton *m_btnDelete = nullptr;
    QToolButton *m_btnShare = nullptr;
    QToolButton *m_btnExportPDF = nullptr;
    QToolButton *m_btnEmail = nullptr;
};
