#pragma once

#include "com/components/renderers/TextRowRenderer.h"
#include "com/model/Class/ItemRow.h"

#include <QColor>
#include <QLatin1StringView>
#include <QString>

class QLabel;

// One quick text of a note as a list row: a bullet, the text and, while the
// note is editable, the delete mark. On the note screen the text is typed in
// place: every change goes into the row's own AttachmentTitle (the shared
// record, seen by every holder), and a focus-out that changed the text saves
// it with its keywords. On the search, tag and notebook screens the row is a
// read-only preview whose tap opens the item's option pop-up; elsewhere it
// only shows the text (on the home screen without a frame).
//
// The form follows the name of the active screen, read when the row is made,
// whenever a row is set and whenever it draws.
class QuickNoteTitleRenderer : public TextRowRenderer
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView PLACEHOLDER { "Add Quick Text" };
    static constexpr QLatin1StringView ITEM_OPTION_POPUP { "ItemOptionPopup" };
    static constexpr QLatin1StringView DELETE_ONLY { "DELETE_ONLY" };
    static constexpr int MAX_CHARS = 1000;
    static constexpr int PREVIEW_CHARS = 300;
    static constexpr int DELETE_MARGIN = 15;
    static const QColor TEXT_COLOR;
    static const QColor PLACEHOLDER_COLOR;
    static const QColor FRAME_COLOR;

    enum class Form {
        NoteScreen, // "CreateNoteView": typed and saved
        Preview, // "SearchView", "ContextClueView", "NotebookContextView"
        Home, // "Homescreen": no frame
        Other,
    };
    static Form formFor(const QString &screenName);
    // Least text width of a preview tile by density class.
    static int previewWidth(const QString &density);
    // What a row shows of its title in that form.
    static QString shownLabelFor(const QString &title, Form form);

    explicit QuickNoteTitleRenderer(QWidget *parent = nullptr);

    // A quick-text row (an ItemRow, or a plain map that becomes a row of its
    // own); an invalid or empty value is ignored.
    void setData(const QVariant &data) override;
    ItemRow row() const { return m_row; }

    Form form() const { return m_form; }
    // The text the last save compares with: as set from the row or as last
    // stored.
    QString shownLabel() const { return m_shownLabel; }
    bool showsDeleteMark() const;
    bool drawsFrame() const;
    QColor frameColor() const;
    QString tapAreaText() const;
    int textWidth() const;
    // Where the delete zone starts, from the row's left.
    int deleteZoneStart() const;

    QSize sizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void relayout() override;
    void onFocusGained() override;
    void onFocusLost() override;
    void onTextChanged() override;
    void onShown() override;
    // Only the note screen's text takes presses, and while the note is not
    // editable they only drop the focus.
    Press pressOnField() override;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void readForm();
    void save(const QString &text);
    void tapAt(int x);
    void openOptions(bool deleteOnly);
    void colourForText();
    int fieldX() const;
    int fieldWidthAt(int rowWidth) const;
    int rowHeightFor(int fieldHeight) const;
    int stageWidth() const;

    QLabel *m_bullet = nullptr;
    QLabel *m_deleteMark = nullptr;
    QLabel *m_tapArea = nullptr;
    ItemRow m_row;
    Form m_form = Form::Other;
    QString m_shownLabel;
    // Fixed when the row is made: only then does the delete zone listen.
    bool m_deleteTaps = false;
    int m_margin;
    int m_fontSize;
};
