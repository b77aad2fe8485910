// The icon catalogues: every key as the stage's density class gets it, and
// the pictures read by name.

#include "IconSheet.h"
#include "Shots.h"
#include "com/model/AppModel.h"
#include "com/model/icon/CardIconModel.h"
#include "com/model/icon/DDIconModel.h"
#include "com/model/icon/HeaderIconModel.h"
#include "com/model/icon/IconDrawing.h"
#include "com/model/icon/IconModel.h"
#include "com/model/icon/ShelveIconModel.h"
#include "com/model/icon/TodoIconModel.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

namespace {

// Lays pictures out as captioned sheets, one screen per shot. pushSheet takes the keys of one
// catalogue, optionally filtered, while pushNamedSheet collects single pictures from several
// sources. Both read the density class from AppModel and the scale from the stage's profile, so
// the two have to describe the same device when a shot runs. This colour is the tile behind glyphs
// meant for the header bar.
const QColor HEADER_BAR(0x1C, 0x6F, 0xB8);

// The catalogue is built just to be asked which set serves deviceRes; the index it answers picks
// the set's name from the definition. No picture is read from it.
QString servedSet(const IconCatalogueDefinition &definition, const QString &deviceRes)
{
    const IconCatalogue catalogue(definition, QStringLiteral("none"));
    return QLatin1StringView(definition.sets[catalogue.setFor(deviceRes)]);
}

// keep, when given, picks the keys shown (a sheet too long for the screen is split).
void pushSheet(Stage &stage, const char *catalogueName, const IconCatalogueDefinition &definition,
    const QColor &tile, bool (*keep)(const IconSheetEntry &) = nullptr)
{
    const AppModel &app = AppModel::getInstance();
    // The title gives catalogue, density class and serving set, so a class served by a set of
    // another name can be spotted on the sheet. The three texts are filled in by one arg call, so
    // a percent sign in one of them isn't taken for a placeholder.
    const QString title = QStringLiteral("%1 · %2 · %3")
                              .arg(QLatin1StringView(catalogueName), app.deviceRes,
                                  servedSet(definition, app.deviceRes));
    QList<IconSheetEntry> entries
        = IconSheetScreen::catalogueEntries(definition, app.deviceRes, app.otherIcon(), tile);
    // removeIf drops the entries its test accepts, so keep has to be negated. Without a filter the
    // whole catalogue stays.
    if (keep)
        entries.removeIf([keep](const IconSheetEntry &entry) { return !keep(entry); });
    // 160 dpi counts as scale 1, so 240 dpi gives 1.5 and 320 dpi gives 2. The divisor is a
    // floating-point number to keep the half.
    const qreal scale = stage.profile().dpi / 160.0;
    // Captured by value, so the function that makes the screen doesn't depend on this call's local
    // variables.
    stage.screens()->pushScreen([=] { return new IconSheetScreen(title, entries, scale); });
}

// One test splits the note catalogue into two sheets: one uses it as it is, the other negates it,
// so each key lands on exactly one of them.
bool isNoteTile(const IconSheetEntry &entry)
{
    return entry.caption.startsWith(QLatin1StringView("NoteTile"));
}

// The pictures read by name, the logos, the drawer marks and the general
// pictures, at the stage's density class.
void pushNamedSheet(Stage &stage)
{
    const AppModel &app = AppModel::getInstance();
    const IconCatalogue header(HeaderIconModel::DEFINITION, app.deviceRes);
    const IconCatalogue card(CardIconModel::DEFINITION, app.deviceRes);
    QList<IconSheetEntry> entries;
    // With no tile given these sit on the entry's default white; the share pictures in the next
    // loop get the header colour.
    for (const char *name : { "news", "rltdSearch" })
        entries.append({ QLatin1StringView(name), header.picture(QLatin1StringView(name)) });
    for (const char *name : { "share_160", "share_240_h", "share_320_xx" })
        entries.append(
            { QLatin1StringView(name), header.picture(QLatin1StringView(name)), HEADER_BAR });
    for (const int size : { 16, 24, 32 }) {
        const QString name = QStringLiteral("drawer%1").arg(size);
        // The file name follows from the size: 24 gives header/drawer24.svg, drawn at 24. The
        // bytes are held in a variable because the string view passed to render just points at
        // them.
        const QByteArray file = "header/" + name.toLatin1() + ".svg";
        entries.append({ name, IconDrawing::render(QLatin1StringView(file), size), HEADER_BAR });
    }
    entries.append(
        { QStringLiteral("user_Pic_320_xx"), card.picture(QLatin1StringView("user_Pic_320_xx")) });
    const IconCatalogue menu(DDIconModel::DEFINITION, app.deviceRes);
    for (const char *name : { "play160", "play240", "play320" })
        entries.append({ QLatin1StringView(name), menu.picture(QLatin1StringView(name)) });
    // The same picture pushSheet hands over as the fallback, so seeing it here helps to recognise
    // a missing key on the other sheets.
    entries.append({ QStringLiteral("otherIcon"), app.otherIcon() });
    entries.append({ QStringLiteral("groupIcon"), app.groupIcon() });
    for (const char *name : { "logo114", "logo128", "logo192", "logo256" })
        entries.append({ QLatin1StringView(name), header.picture(QLatin1StringView(name)) });
    const QString title = QStringLiteral("Pictures by name · %1").arg(app.deviceRes);
    const qreal scale = stage.profile().dpi / 160.0;
    stage.screens()->pushScreen([=] { return new IconSheetScreen(title, entries, scale); });
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "icons-card", Qt::Vertical,
            [](Stage &s) { pushSheet(s, "CardIconModel", CardIconModel::DEFINITION, Qt::white); } },
        { "icons-header", Qt::Vertical,
            [](Stage &s) {
                pushSheet(s, "HeaderIconModel", HeaderIconModel::DEFINITION, HEADER_BAR);
            } },
        { "icons-named", Qt::Vertical, [](Stage &s) { pushNamedSheet(s); } },
        { "icons-note-tiles", Qt::Vertical,
            [](Stage &s) {
                pushSheet(s, "IconModel", IconModel::DEFINITION, Qt::white, isNoteTile);
            } },
        { "icons-note", Qt::Vertical,
            [](Stage &s) {
                pushSheet(s, "IconModel", IconModel::DEFINITION, Qt::white,
                    [](const IconSheetEntry &entry) { return !isNoteTile(entry); });
            } },
        { "icons-menu", Qt::Vertical,
            [](Stage &s) { pushSheet(s, "DDIconModel", DDIconModel::DEFINITION, Qt::white); } },
        { "icons-shelf", Qt::Vertical,
            [](Stage &s) {
                pushSheet(s, "ShelveIconModel", ShelveIconModel::DEFINITION, Qt::white);
            } },
        { "icons-todo", Qt::Vertical,
            [](Stage &s) { pushSheet(s, "TodoIconModel", TodoIconModel::DEFINITION, Qt::white); } },
    };
} };

} // namespace
