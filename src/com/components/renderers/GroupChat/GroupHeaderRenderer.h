#pragma once

#include "ui/ListItemRenderer.h"

#include <QLatin1StringView>

class QLabel;

// The head of a group's participant list: its title and how many take part,
// out of the hundred the app names (the figure limits nothing).
class GroupHeaderRenderer : public ListItemRenderer
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView HEADER_TYPE { "HEADER" };

    explicit GroupHeaderRenderer(QWidget *parent = nullptr);
    ~GroupHeaderRenderer() override;

    // A record with Count; an invalid variant clears the row.
    void setData(const QVariant &data) override;

    QString titleText() const;
    QString countText() const;
};
