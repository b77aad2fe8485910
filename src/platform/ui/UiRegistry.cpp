/*
 * Keeps three process-wide tables of factories, keyed by name, and builds screens, pop-ups and
 * widgets from them. Registering fills a table; a lookup uses the factory found there, and a name
 * without an entry leads to a placeholder that shows the name. Screens differ from the rest: the
 * caller gets a factory to call when it likes, while pop-ups and widgets are built on the spot.
 */
#include "ui/UiRegistry.h"

#include <QHash>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// A function-local static is built on the first call, so a registration made while another file's
// statics are being initialised still finds a live table.
QHash<QString, UiRegistry::ScreenFactory> &screens()
{
    static QHash<QString, UiRegistry::ScreenFactory> factories;
    return factories;
}

QHash<QString, UiRegistry::PopupFactory> &popups()
{
    static QHash<QString, UiRegistry::PopupFactory> factories;
    return factories;
}

QHash<QString, UiRegistry::WidgetFactory> &widgets()
{
    static QHash<QString, UiRegistry::WidgetFactory> factories;
    return factories;
}

// The layout installs itself on parent, so parent must not have one yet; label and layout then go
// with parent.
void showName(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(name, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    auto *layout = new QVBoxLayout(parent);
    layout->addWidget(label);
}

} // namespace

void UiRegistry::registerScreen(const QString &name, ScreenFactory factory)
{
    screens().insert(name, std::move(factory));
}

void UiRegistry::registerPopup(const QString &name, PopupFactory factory)
{
    popups().insert(name, std::move(factory));
}

bool UiRegistry::hasScreen(const QString &name)
{
    return screens().contains(name);
}

bool UiRegistry::hasPopup(const QString &name)
{
    return popups().contains(name);
}

void UiRegistry::registerWidget(const QString &name, WidgetFactory factory)
{
    widgets().insert(name, std::move(factory));
}

bool UiRegistry::hasWidget(const QString &name)
{
    return widgets().contains(name);
}

UiRegistry::Registrations UiRegistry::registrations()
{
    // These are copies: later registrations don't show up in them, and restore() drops names added
    // since by replacing whole tables.
    return { screens(), popups(), widgets() };
}

void UiRegistry::restore(Registrations registrations)
{
    screens() = std::move(registrations.screens);
    popups() = std::move(registrations.popups);
    widgets() = std::move(registrations.widgets);
}

UiRegistry::ScreenFactory UiRegistry::screen(const QString &name)
{
    if (const auto it = screens().constFind(name); it != screens().constEnd())
        return *it;
    // The name is captured by value because the factory is called after this function has
    // returned.
    return [name] { return new PlaceholderScreen(name); };
}

Popup *UiRegistry::createPopup(const QString &name, const QVariant &data)
{
    if (const auto it = popups().constFind(name); it != popups().constEnd())
        return (*it)(data);
    return new PlaceholderPopup(name, data);
}

PlaceholderScreen::PlaceholderScreen(const QString &name, QWidget *parent)
    : Screen(name, parent)
{
    showName(name, this);
}

PlaceholderPopup::PlaceholderPopup(const QString &name, const QVariant &data, QWidget *parent)
    : Popup(name, parent)
    , m_data(data)
{
    setClosesOnOutsideTap(true);
    showName(name, this);
}

QWidget *UiRegistry::createWidget(const QString &name, const QVariant &data)
{
    if (const auto it = widgets().constFind(name); it != widgets().constEnd())
        return (*it)(data);
    return new PlaceholderWidget(name, data);
}

PlaceholderWidget::PlaceholderWidget(const QString &name, const QVariant &data, QWidget *parent)
    : QWidget(parent)
    , m_data(data)
{
    setObjectName(name);
    setMinimumHeight(80);
    showName(name, this);
}
