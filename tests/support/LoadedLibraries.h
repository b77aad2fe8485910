#pragma once

#include <QString>
#include <QStringList>
#include <link.h>

// The shared objects this process has loaded, by the file names the loader
// knows them by.
inline QStringList loadedLibraries()
{
    QStringList names;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *out) {
            if (info->dlpi_name && *info->dlpi_name)
                static_cast<QStringList *>(out)->append(QString::fromLocal8Bit(info->dlpi_name));
            return 0;
        },
        &names);
    return names;
}

// The loaded libraries whose file name holds any of `parts`.
inline QStringList loadedLibrariesNamed(const QStringList &parts)
{
    QStringList found;
    for (const QString &name : loadedLibraries())
        for (const QString &part : parts)
            if (name.section(QLatin1Char('/'), -1).contains(part))
                found << name;
    return found;
}

// The speech module and the speech libraries it carries.
inline const QStringList &speechLibraryNames()
{
    static const QStringList names { QStringLiteral("libtovra_speech"),
        QStringLiteral("libpocketsphinx"), QStringLiteral("libsphinxbase"),
        QStringLiteral("libespeak-ng"), QStringLiteral("libsoxr"), QStringLiteral("liblapack") };
    return names;
}

// The audio and location modules and what they carry: Qt Multimedia with
// the sound server's library, Qt Positioning.
inline const QStringList &deviceLibraryNames()
{
    static const QStringList names { QStringLiteral("libtovra_audio"),
        QStringLiteral("libQt6Multimedia"), QStringLiteral("libpulse"),
        QStringLiteral("libtovra_location"), QStringLiteral("libQt6Positioning") };
    return names;
}

// The image plugins no picture the app shows needs: Qt loads them all when
// it is asked to read a picture without being told its format.
inline const QStringList &strangerImagePluginNames()
{
    static const QStringList names { QStringLiteral("libqwebp"), QStringLiteral("libqtiff"),
        QStringLiteral("libqmng"), QStringLiteral("libqicns"), QStringLiteral("libqtga"),
        QStringLiteral("libqwbmp"), QStringLiteral("libqico") };
    return names;
}
