#pragma once

#include "ui/ListItemRenderer.h"

#include <QSize>
#include <functional>

// One source option of the clues panel: its label centred, on the accent
// colour while selected, else on light grey. A tap hands the label to the
// panel, which selects the option and fetches from that source.
class ReccomOptionRenderer : public ListItemRenderer
{
    Q_OBJECT
public:
    using Tapped = std::function<void(const QString &label)>;

    struct Sizes
    {
        int height;
        int firstWidth;
        int font;
    };
    static Sizes sizesFor(const QString &deviceRes);
    // Each option's width on a stage of that size: a fifth of it (less the
    // margins) in landscape, so all five fit; 0.28 of it in portrait.
    static double optionWidth(const QSize &stage);

    explicit ReccomOptionRenderer(Tapped tapped, QWidget *parent = nullptr);

    // A record with `label` and `selected`.
    void setData(const QVariant &data) override;
    QString label() const { return m_label; }
    bool isSelected() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Tapped m_tapped;
    QString m_label;
    bool m_selected = false;
};
