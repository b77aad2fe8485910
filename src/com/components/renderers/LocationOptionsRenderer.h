#pragma once

#include "ui/ListItemRenderer.h"

#include <QVariantMap>

class QLabel;

// One entry of the location picker: the capture entry (no date line) or a
// saved place with the time it was saved. A tap is only reported; the
// picker decides what it means.
class LocationOptionsRenderer : public ListItemRenderer
{
    Q_OBJECT
public:
    explicit LocationOptionsRenderer(QWidget *parent = nullptr);

    // { LocationName, Status false } for the capture entry; a saved place
    // carries ULocationID and CreatedDateTime.
    void setData(const QVariant &data) override;
    QVariantMap row() const { return m_row; }
    bool isCaptureEntry() const;

    QLabel *picture() const { return m_picture; }
    QLabel *label() const { return m_label; }
    QLabel *detail() const { return m_detail; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void tapped();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QLabel *m_picture = nullptr;
    QLabel *m_label = nullptr;
    QLabel *m_detail = nullptr;
    QVariantMap m_row;
    bool m_down = false;
};
