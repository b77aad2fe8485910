#pragma once

#include <QAbstractButton>
#include <QString>

class QLabel;

// One row record of an option drop-down: the text shown, the drop-down
// catalogue's key of its picture and the word a tap reports.
struct MenuOptionData
{
    QString label;
    QString icon;
    QString type;

    bool operator==(const MenuOptionData &) const = default;
};

// A row of an option drop-down: the record's picture and label, at the fixed
// size of the density class it was made at. It reacts to taps from the time
// it is first on the screen until it is taken off it; after that it is dead
// for good, so a menu builds its rows afresh for every opening.
class MenuOptionRenderer : public QAbstractButton
{
    Q_OBJECT
public:
    explicit MenuOptionRenderer(const MenuOptionData &data, QWidget *parent = nullptr);

    const MenuOptionData &data() const { return m_data; }
    QLabel *picture() const { return m_picture; }
    QLabel *labelField() const { return m_label; }
    bool isLive() const { return m_live; }

    struct Sizes
    {
        int height;
        int width;
        int textSize;
    };
    static Sizes sizesFor(const QString &density);

Q_SIGNALS:
    // A tap while live, with the record's word.
    void optionTapped(const QString &type);

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    MenuOptionData m_data;
    QLabel *m_picture = nullptr;
    QLabel *m_label = nullptr;
    bool m_live = false;
    bool m_retired = false;
};
