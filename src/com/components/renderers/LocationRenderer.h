#pragma once

#include "ui/ListItemRenderer.h"

#include <QColor>
#include <QVariantMap>

class QFrame;
class QLabel;

// One saved place on the location shelf: a selection marker along the left
// edge and, stacked beside it, the short label, the shelf picture and a short
// line. The row is handed the place's row map (ULocationID, LocationName and
// the shelf's Status).
class LocationRenderer : public ListItemRenderer
{
    Q_OBJECT
public:
    static constexpr int MAX_LABEL = 25;
    static constexpr quint32 SELECTED_MARKER = 0xFFFFFF;
    static constexpr quint32 MARKER = 0x0094A7;

    // The text before the first "@", trimmed, cut to 25 characters plus "...".
    static QString labelFor(const QString &locationName);

    explicit LocationRenderer(QWidget *parent = nullptr);

    void setData(const QVariant &data) override;
    QVariantMap place() const { return m_place; }
    QString label() const;
    bool isSelected() const;
    QColor markerColor() const;

Q_SIGNALS:
    void tapped(const QVariantMap &place);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QVariantMap m_place;
    QFrame *m_marker = nullptr;
    QLabel *m_label = nullptr;
    QLabel *m_picture = nullptr;
};
