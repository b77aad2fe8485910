#pragma once

#include "ui/ListItemRenderer.h"

#include <QColor>
#include <QLatin1StringView>

// One note colour of the colour picker: a disc of the entry's colour inside
// a ring, black while the swatch is the chosen one. The entry is a map with
// the colour as "color" (24-bit RGB). A tap reports the colour; choosing is
// left to the picker, which knows the other swatches.
class ColorSwatchRenderer : public ListItemRenderer
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView COLOR_KEY { "color" };
    static const QColor CHOSEN_RING;
    static const QColor PLAIN_RING;

    // Outer diameter (ring included) and ring width by density class.
    struct Metrics
    {
        int size;
        int ringWidth;
    };
    static Metrics metricsFor(const QString &deviceRes);

    explicit ColorSwatchRenderer(QWidget *parent = nullptr);

    void setData(const QVariant &data) override;
    int color() const { return m_color; }

    bool isChosen() const { return m_chosen; }
    void setChosen(bool chosen);
    QColor ringColor() const { return m_chosen ? CHOSEN_RING : PLAIN_RING; }

    Metrics metrics() const { return m_metrics; }
    void setMetrics(Metrics metrics);

    QSize sizeHint() const override;

Q_SIGNALS:
    void tapped(int color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_color = 0;
    bool m_chosen = false;
    bool m_pressed = false;
    Metrics m_metrics;
};
