#pragma once

#include <QList>
#include <QSize>
#include <QString>

// The screen a run pretends to have: its pixel size (portrait) and dots per
// inch. A desktop run opens the smallest phone's window unless told another
// profile; screenshots and tests pick the phones and tablets whose layouts
// differ.
struct DeviceProfile
{
    QString name;
    QSize size; // pixels, width x height, portrait
    qreal dpi = 160;

    QSize landscapeSize() const { return size.transposed(); }
    bool isValid() const { return !name.isEmpty() && !size.isEmpty() && dpi > 0; }

    // The window a desktop run opens by default: the first of profiles().
    static DeviceProfile desktop();
    // Phones and tablets that fall into different density classes and
    // device types; the first is the default of screenshots.
    static QList<DeviceProfile> profiles();
    // An invalid profile when the name is unknown ("desktop" names desktop()).
    static DeviceProfile byName(const QString &name);
};
