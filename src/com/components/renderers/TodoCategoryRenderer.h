#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// One tile of the item entry pop-up's category grid: the category's picture
// centred above its name, the name on one centred line. Unchosen tiles are
// grey and normal weight, the chosen one orange and bold.
class TodoCategoryRenderer : public QWidget
{
    Q_OBJECT
public:
    static constexpr unsigned UNCHOSEN_COLOR = 0x969696;
    static constexpr unsigned CHOSEN_COLOR = 0xFF9102;

    // The icon key goes to TodoIconModel; an unknown one gives its fallback.
    TodoCategoryRenderer(
        int optionId, const QString &optionName, const QString &iconKey, QWidget *parent = nullptr);

    int optionId() const { return m_id; }
    QString optionName() const { return m_name; }
    QString iconKey() const { return m_iconKey; }
    QLabel *icon() const { return m_icon; }
    QLabel *label() const { return m_label; }

    bool isChosen() const { return m_chosen; }
    void setChosen(bool chosen);

    // Tile size and font by density class.
    static QSize tileSizeFor(const QString &density);
    void applyDensity(const QString &density);

    QSize sizeHint() const override;

Q_SIGNALS:
    void tapped(TodoCategoryRenderer *tile);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutContent();

    int m_id;
    QString m_name;
    QString m_iconKey;
    QLabel *m_icon = nullptr;
    QLabel *m_label = nullptr;
    QSize m_tileSize;
    bool m_chosen = false;
    bool m_pressed = false;
};
