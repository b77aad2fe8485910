#pragma once

#include "ui/ListItemRenderer.h"

#include <QLatin1StringView>
#include <QVariantMap>

class QHBoxLayout;
class QLabel;

// One row of the voice result pop-up's note list: the new-note row (a record
// without `UNoteID`) or a note with the time it was made. The icon stands at
// the left, placed by the `verticalAlign` style ("top", "bottom", anything
// else: middle); the title on one line and, for a note, the time under it,
// wrapping. A tap is only reported; the pop-up decides what it means.
class SelectNoteOptionsRenderer : public ListItemRenderer
{
    Q_OBJECT
    // The row's style, as its host sets it.
    Q_PROPERTY(QString verticalAlign READ verticalAlign WRITE setVerticalAlign)
public:
    static constexpr QLatin1StringView NEW_NOTE_FONT { "calibri" };
    static constexpr QLatin1StringView NOTE_FONT { "Segoeprb" };
    static constexpr QLatin1StringView BACKGROUND { "#D1E3B3" };

    explicit SelectNoteOptionsRenderer(QWidget *parent = nullptr);

    // {NoteTitle, Status false} for the new-note row; a note row carries
    // UNoteID, NoteTitle and CreatedDateTime.
    void setData(const QVariant &data) override;
    QVariantMap row() const { return m_row; }
    bool isNewNoteRow() const;

    QLabel *icon() const { return m_icon; }
    // The title as drawn: one line, cut short with an ellipsis when it
    // does not fit.
    QLabel *label() const { return m_label; }
    // The whole title, its line breaks turned into blanks.
    QString titleText() const { return m_title; }
    QLabel *detail() const { return m_detail; }

    QString verticalAlign() const { return m_verticalAlign; }
    void setVerticalAlign(const QString &align);

    // Pixel size of the row's texts for a density class.
    static int fontSize(const QString &deviceRes);
    // The families the rows name resolve to the metric-compatible fonts a
    // desktop has: "calibri" to Carlito, "Segoeprb" to Comic Neue. Once per
    // run; every row asks for it.
    static void registerFontSubstitutions();

    // The height follows the width where a time wraps (a note row); the
    // layout says so, and lists read it from there.
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void tapped();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeIcon();

    QLabel *m_icon = nullptr;
    QLabel *m_label = nullptr;
    QLabel *m_detail = nullptr;
    QHBoxLayout *m_layout = nullptr;
    QVariantMap m_row;
    QString m_title;
    QString m_verticalAlign;
    int m_measuredHeight = -1;
};
