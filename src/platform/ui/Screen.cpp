/*
 * Each setter stores the new state before it runs the hook and then the signal; a repeated
 * activate() or deactivate() does nothing, so the two alternate.
 */
#include "ui/Screen.h"

Screen::Screen(const QString &name, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(name);
    setAutoFillBackground(true);
}

void Screen::setData(const QVariant &data)
{
    m_data = data;
    onDataChanged();
    Q_EMIT dataChanged();
}

void Screen::activate()
{
    if (m_active)
        return;
    m_active = true;
    onActivated();
    Q_EMIT activated();
}

void Screen::deactivate()
{
    if (!m_active)
        return;
    m_active = false;
    onDeactivated();
    Q_EMIT deactivated();
}
