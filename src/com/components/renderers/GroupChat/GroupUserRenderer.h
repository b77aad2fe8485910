#pragma once

#include "ui/ListItemRenderer.h"

#include <QImage>
#include <QLatin1StringView>
#include <QVariantMap>

// One participant of a group: picture, "You" or the name, the address, and
// the "Admin" badge, or for an admin viewer the remove control in the
// rightmost tenth of the row, which asks before the removal is sent.
class GroupUserRenderer : public ListItemRenderer
{
    Q_OBJECT
public:
    explicit GroupUserRenderer(QWidget *parent = nullptr);
    ~GroupUserRenderer() override;

    // A participant row of the group details; an invalid variant clears it.
    void setData(const QVariant &data) override;
    QVariantMap record() const { return m_record; }

    QString nameText() const;
    QString addressText() const;
    bool showsAdminBadge() const;
    bool showsRemoveControl() const;

private:
    QVariantMap m_record;
};
