/*
 * Settles the window's device profile from the command line, then the stored setting, then the
 * desktop default. Lookup, error text and usage text all read DeviceProfile::profiles(), so they
 * agree on the names.
 */
#include "app/WindowProfile.h"

#include <QCommandLineParser>
#include <QSettings>

namespace {

const QString ProfileOption = QStringLiteral("profile");

QStringList profileNames()
{
    QStringList names;
    for (const DeviceProfile &p : DeviceProfile::profiles())
        names << p.name;
    return names;
}

// The match is exact, case included; source only tells the user where a refused name came from.
WindowProfile::Choice named(const QString &name, const QString &source)
{
    for (const DeviceProfile &p : DeviceProfile::profiles()) {
        if (p.name == name)
            return { p, {} };
    }
    return { {},
        QStringLiteral("tovra: unknown profile \"%1\" (%2); the profiles are: %3")
            .arg(name, source, profileNames().join(QStringLiteral(", "))) };
}

} // namespace

WindowProfile::Choice WindowProfile::choose(const QStringList &arguments, const QString &setting)
{
    QCommandLineParser parser;
    parser.addOption({ ProfileOption, QString(), QStringLiteral("name") });
    parser.addOption({ { QStringLiteral("h"), QStringLiteral("help") }, QString() });
    // parse() reports a bad option by returning false, where process() would end the program
    // itself, so the caller decides on output and exit code.
    if (!parser.parse(arguments))
        return { {}, QStringLiteral("tovra: %1\n%2").arg(parser.errorText(), usage()) };
    if (parser.isSet(QStringLiteral("help")))
        return { {}, {}, true };
    if (!parser.positionalArguments().isEmpty())
        return { {},
            QStringLiteral("tovra: unexpected argument \"%1\"\n%2")
                .arg(parser.positionalArguments().first(), usage()) };
    // The flag wins over the stored choice.
    if (parser.isSet(ProfileOption))
        return named(parser.value(ProfileOption), QStringLiteral("--profile"));
    // An unknown stored name is refused too, not replaced by the default; a valid --profile still
    // gets past it.
    if (!setting.isEmpty())
        return named(setting, QStringLiteral("setting ") + SETTING);
    return { DeviceProfile::desktop(), {} };
}

QString WindowProfile::storedName()
{
    // QSettings() finds its store by the organization and application names, so both must be set
    // before this call.
    return QSettings().value(QString(SETTING)).toString().trimmed();
}

QString WindowProfile::usage()
{
    return QStringLiteral("usage: tovra [--profile NAME]\n"
                          "  NAME is one of: %1 (default %2; the setting %3 keeps a choice)")
        .arg(profileNames().join(QStringLiteral(", ")), DeviceProfile::desktop().name,
            QString(SETTING));
}
