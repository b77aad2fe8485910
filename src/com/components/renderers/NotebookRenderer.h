#pragma once

#include "ui/ListItemRenderer.h"

#include <QDateTime>
#include <QLatin1StringView>
#include <QVariantMap>

class QLabel;

// The card of one notebook among mixed search rows: the notebook picture on
// a rounded tile, a thin divider, the title with its note count and, under
// it on the right, the day of the last change. A tap asks the screen on top
// to open the notebook's notes ("SHOW_NOTEBOOKS_CONTENT"); screens without
// that branch ignore it.
//
// Data: a notebook row (an ItemRow or a plain map) with NotebookTitle,
// NotebooksNoteCount, LastModifiedDateTime and UBookID; anything else clears
// the card.
class NotebookRenderer : public ListItemRenderer
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "NotebookRenderer" };
    static constexpr QLatin1StringView DATE_PREFIX { "Last modified on - " };

    // Makes the card by NAME, with its row as the data.
    static void registerWithUi();

    // "Trip (3) ": the blank after the count is part of the line.
    static QString titleLine(const QString &title, const QVariant &count);
    // "Last modified on - Sun Apr 2 2023"; English names whatever the locale.
    static QString dateLine(const QDateTime &modified);

    explicit NotebookRenderer(QWidget *parent = nullptr);

    void setData(const QVariant &data) override;

    QString titleText() const;
    QString dateText() const;
    QLabel *tile() const { return m_tile; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showIcon();

    QVariantMap m_row;
    QLabel *m_tile = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_date = nullptr;
    bool m_pressed = false;
};
