#pragma once

#include <QWidget>

class QLabel;

// One option row of the item option pop-up: its label across the whole
// width. A tap reports the label on "DATE_SELECTED" as a
// SelectedDateDataClass whose Status is the label.
class ItemOptionRenderer : public QWidget
{
    Q_OBJECT
public:
    explicit ItemOptionRenderer(const QString &label, QWidget *parent = nullptr);

    QString label() const;
    void setPixelSize(int pixels);
    void tap();

private:
    QLabel *m_label = nullptr;
};
