// The card and header icon catalogues: every key as the stage's density class
// gets it, and the pictures read by name.

#include "IconSheet.h"
#include "Shots.h"
#include "com/model/AppModel.h"
#include "com/model/icon/CardIconModel.h"
#include "com/model/icon/HeaderIconModel.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

namespace {

// Tile colour for the header's pictures, whose light glyphs would be lost on the default white
// tile.
const QColor HEADER_BAR(0x1C, 0x6F, 0xB8);

// Names the icon set that answers deviceRes. The catalogue made here is used only to ask setFor,
// whose answer is the index into the definition's sets.
QString servedSet(const IconCatalogueDefinition &definition, const QString &deviceRes)
{
    const IconCatalogue catalogue(definition, QStringLiteral("none"));
    return QLatin1StringView(definition.sets[catalogue.setFor(deviceRes)]);
}

// Shows one whole catalogue. The title joins the catalogue's name, the density class asked for and
// the set that serves it, so a class served by another class's set can be told from the sheet.
void pushSheet(Stage &stage, const char *catalogueName, const IconCatalogueDefinition &definition,
    const QColor &tile)
{
    const AppModel &app = AppModel::getInstance();
    const QString title = QStringLiteral("%1 · %2 · %3")
                              .arg(QLatin1StringView(catalogueName), app.deviceRes,
                                  servedSet(definition, app.deviceRes));
    // otherIcon stands in for a key the set lacks, so such a key shows that picture and not the
    // red mark, unless otherIcon is null itself.
    const QList<IconSheetEntry> entries
        = IconSheetScreen::catalogueEntries(definition, app.deviceRes, app.otherIcon, tile);
    // 160 dpi counts as scale 1, so a 320 dpi stage gives 2.0 and the sheet's 15-pixel title
    // becomes 30 pixels high.
    const qreal scale = stage.profile().dpi / 160.0;
    // The factory holds copies of the title, entries and scale, so it does not depend on this
    // function's locals.
    stage.screens()->pushScreen([=] { return new IconSheetScreen(title, entries, scale); });
}

// The pictures read by name, the logos, the drawer marks and the general
// pictures, at the stage's density class.
void pushNamedSheet(Stage &stage)
{
    const AppModel &app = AppModel::getInstance();
    const IconCatalogue header(HeaderIconModel::DEFINITION, app.deviceRes);
    const IconCatalogue card(CardIconModel::DEFINITION, app.deviceRes);
    QList<IconSheetEntry> entries;
    // Entries that name no tile get the white default of IconSheetEntry. No fallback is passed for
    // pictures read by name, so one that comes back null is marked in red on the sheet.
    for (const char *name : { "news", "rltdSearch" })
        entries.append({ QLatin1StringView(name), header.picture(QLatin1StringView(name)) });
    for (const char *name : { "share_160", "share_240_h", "share_320_xx" })
        entries.append(
            { QLatin1StringView(name), header.picture(QLatin1StringView(name)), HEADER_BAR });
    for (const int size : { 16, 24, 32 }) {
        const QString name = QStringLiteral("drawer%1").arg(size);
        // Size 16 gives header/drawer16.svg, rendered at 16. The bytes are kept in a local because
        // the Latin-1 view passed to render only points at them.
        const QByteArray file = "header/" + name.toLatin1() + ".svg";
        entries.append({ name, IconCatalogue::render(QLatin1StringView(file), size), HEADER_BAR });
    }
    entries.append(
        { QStringLiteral("user_Pic_320_xx"), card.picture(QLatin1StringView("user_Pic_320_xx")) });
    // These two are held by the model itself and are not read through either catalogue.
    entries.append({ QStringLiteral("otherIcon"), app.otherIcon });
    entries.append({ QStringLiteral("groupIcon"), app.groupIcon });
    for (const char *name : { "logo114", "logo128", "logo192", "logo256" })
        entries.append({ QLatin1StringView(name), header.picture(QLatin1StringView(name)) });
    const QString title = QStringLiteral("Pictures by name · %1").arg(app.deviceRes);
    const qreal scale = stage.profile().dpi / 160.0;
    stage.screens()->pushScreen([=] { return new IconSheetScreen(title, entries, scale); });
}

// Constructing this object at namespace scope registers the shots, so no other code has to name
// them. It is given a function that builds the list.
const ShotRegistration registration { [] {
    return QList<Shot> {
        { "icons-card", Qt::Vertical,
            [](Stage &s) { pushSheet(s, "CardIconModel", CardIconModel::DEFINITION, Qt::white); } },
        { "icons-header", Qt::Vertical,
            [](Stage &s) {
                pushSheet(s, "HeaderIconModel", HeaderIconModel::DEFINITION, HEADER_BAR);
            } },
        { "icons-named", Qt::Vertical, [](Stage &s) { pushNamedSheet(s); } },
    };
} };

} // namespace
