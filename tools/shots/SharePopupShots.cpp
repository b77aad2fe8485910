// The share dialog over the note editor: picking buddies with two ticked,
// no buddies yet, the PDF notice, and the busy and progress strip of a send;
// over the chat, its search with and without a match.

#include "ShotDatabase.h"
#include "Shots.h"
#include "com/components/controls/ProgressBar.h"
#include "com/components/controls/WorkingLabel.h"
#include "com/components/popups/GCM_Share/ShareNotePopup.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/AlertSchema.h"
#include "sqlite/SqliteConnection.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Puts the real share dialog over a placeholder screen and drives it into each state through its
// own setters and buttons, with no send taking place. Buddies come from ShareHistory rows in the
// alert database, so seedPartners() has to run before the dialog is created. Every shot goes
// through openShare(), whose fields choose between sharing a note, a chat selection or a PDF. It
// can return null, so shots that go on to change the dialog check the result first.
struct Partner
{
    const char *email;
    const char *name;
    const char *sharedOn;
};

// The times fall by an hour from row to row, so no two tie when sorted. tick() goes by row number:
// listed newest first, rows 0 and 2 are Ann and Cara.
const Partner PARTNERS[] {
    { "ann.lee@example.org", "Ann Lee", "2026-03-01 11:00:00" },
    { "bob.stone@example.org", "Bob Stone", "2026-03-01 10:00:00" },
    { "cara.moss@example.org", "Cara Moss", "2026-03-01 09:00:00" },
    { "dev.patel@example.org", "Dev Patel", "2026-03-01 08:00:00" },
};

void seedPartners(SqliteConnection &, bool withPartners)
{
    SqliteConnection alertDb;
    if (!alertDb.open(DatabaseConnectionManager::alertDatabasePath()))
        return;
    for (const QString &create : AlertSchema::createStatements())
        alertDb.run(create);
    // The shots share one alert database: what other pictures left goes.
    alertDb.run(QStringLiteral("DELETE FROM ShareHistory"));
    // Checked after the delete, so the shot without buddies starts from an empty table and not
    // from another picture's rows.
    if (!withPartners)
        return;
    int n = 0;
    for (const Partner &p : PARTNERS) {
        // Counted up before use, so the ids run from shot-1 to shot-4 and the ShareIDs from 101 to
        // 104.
        ++n;
        alertDb.run(QStringLiteral("INSERT INTO ShareHistory (ShareHistoryID, ShareID, ByName, "
                                   "FriendsEmailID, FriendsName, ShareType, NotificationType, "
                                   "NoteTitle, isViewed, isDeleted, isContactUnfriended, "
                                   "SharedOn) VALUES (?, ?, 'Me', ?, ?, 'SHARED', 'TEXT', "
                                   "'Hello', 1, 0, 0, ?)"),
            { QStringLiteral("shot-%1").arg(n), 100 + n, QString::fromLatin1(p.email),
                QString::fromLatin1(p.name), QString::fromLatin1(p.sharedOn) });
    }
}

ShareNotePopup *openShare(
    Stage &s, const QString &screen, const QVariantMap &fields, bool withPartners = true)
{
    // The flag is captured by value, so the seeding function does not depend on this call's
    // arguments staying alive.
    const auto *holder = new ShotDatabaseHolder(
        &s, [withPartners](SqliteConnection &db) { seedPartners(db, withPartners); });
    if (!holder->database.isReady())
        return nullptr;
    AppModel &model = AppModel::getInstance();
    model.gcmRegisteredEmailID = QStringLiteral("me@example.org");
    model.bWIFIConnected = true;
    // A placeholder stands in for the editor or the chat under the given name, so neither has to
    // be set up. The name is copied into the lambda, which may then be run after this function has
    // returned.
    s.screens()->pushScreen([screen] { return new PlaceholderScreen(screen); });
    QCoreApplication::processEvents();
    // The pop-up can be created by name only once it is registered. If the registry gives
    // something else, the cast yields null and that is returned without opening anything.
    ShareNotePopup::registerWithUi();
    auto *popup = qobject_cast<ShareNotePopup *>(
        UiRegistry::createPopup(QString(ShareNotePopup::NAME), fields));
    if (popup)
        popup->open(s.screens()->activeScreen(), true);
    return popup;
}

ShareNotePopup *openOverNote(Stage &s, bool withPartners = true)
{
    return openShare(s, QStringLiteral("CreateNoteView"),
        { { QStringLiteral("noteTitle"), QStringLiteral("Trip notes") } }, withPartners);
}

// Ticks rows as the row does: the record's Selected, then the people ticked.
void tick(ShareNotePopup *popup, const QList<int> &rows)
{
    // A reference, so the replacements below reach the dialog's own list.
    ObservableList<QVariant> &records = popup->pickRecords();
    QList<ShareRecipient> picked;
    for (int i : rows) {
        // This is a copy: setting Selected has no effect on the list until replace() puts the
        // record back.
        QVariantMap record = records.value(i).toMap();
        record.insert(QStringLiteral("Selected"), true);
        records.replace(i, record);
        picked.append({ record.value(QStringLiteral("MyFriendsEmailID")).toString(),
            record.value(QStringLiteral("MyFriendsName")).toString(), {} });
    }
    // Handed over once, after the loop, with everyone ticked in this call.
    popup->setPicked(picked);
}

void picking(Stage &s)
{
    if (ShareNotePopup *popup = openOverNote(s))
        tick(popup, { 0, 2 });
}

void noBuddies(Stage &s)
{
    openOverNote(s, false);
}

void pdfNotice(Stage &s)
{
    const QVariantMap pdf { { QStringLiteral("FileName"), QStringLiteral("Trip.pdf") },
        { QStringLiteral("FileSize"), 250000 },
        { QStringLiteral("ServerFileID"), QStringLiteral("0") },
        { QStringLiteral("Title"), QStringLiteral("Trip") },
        { QStringLiteral("Type"), QStringLiteral("FILE") } };
    // A PDF share is a chat selection too, so both flags are set, and the file travels as a list
    // of one.
    openShare(s, QStringLiteral("CreateNoteView"),
        { { QStringLiteral("isChatSelectionShare"), true },
            { QStringLiteral("isPdfChatShare"), true },
            { QStringLiteral("selectedChatArr"), QVariantList { pdf } } });
}

void search(Stage &s, const QString &text)
{
    ShareNotePopup *popup = openShare(
        s, QStringLiteral("UserChatView"), { { QStringLiteral("isChatSelectionShare"), true } });
    if (!popup)
        return;
    // The search is opened by its button before the text goes in, as a user would do it.
    popup->btnSearch()->click();
    popup->txtSearch()->setText(text);
}

void searchMatch(Stage &s)
{
    // Leaving case aside, "an" occurs in Ann Lee and in no other sample name or address.
    search(s, QStringLiteral("an"));
}
void searchNone(Stage &s)
{
    // Found in none of the sample names or addresses, so the list comes out empty.
    search(s, QStringLiteral("zoe"));
}

// The strip as the note path shows it: busy while the package goes up,
// progress while a file of the note does.
void strip(Stage &s, bool progress)
{
    ShareNotePopup *popup = openOverNote(s);
    if (!popup)
        return;
    // Someone is picked first, then the controls are locked, which is how the dialog stands while
    // a send is running.
    tick(popup, { 1 });
    popup->setListEnabled(false);
    popup->setHeaderButtonEnabled(false);
    popup->setShareEnabled(false);
    popup->setStripShown(true);
    WorkingLabel *hg = popup->hgLoading();
    if (!progress) {
        hg->showBusy(QStringLiteral("Sharing Note ..."));
        return;
    }
    // The upload is started before progress is reported, so the strip is already in its upload
    // form when the figure after the caret, 40, arrives.
    hg->startUpload(QStringLiteral("Uploading file 1 of 2,  (48 KB)"));
    hg->showTransferProgress(QStringLiteral("TRANSFER_PROGRESS^40"));
}

void busy(Stage &s)
{
    strip(s, false);
}
void progress(Stage &s)
{
    strip(s, true);
}

// The texts beside three of the entries are the notices those states are meant to show.
const ShotRegistration registration { [] {
    return QList<Shot> {
        { "share_popup_picking", Qt::Vertical, picking },
        { "share_popup_no_buddies", Qt::Vertical, noBuddies, { "No Tovra buddy found" } },
        { "share_popup_pdf_notice", Qt::Vertical, pdfNotice,
            { "Select a Tovra buddy whom you want to send this pdf file" } },
        { "share_popup_search_match", Qt::Vertical, searchMatch },
        { "share_popup_search_none", Qt::Vertical, searchNone, { "No related Tovra buddy found" } },
        { "share_popup_busy", Qt::Vertical, busy },
        { "share_popup_progress", Qt::Vertical, progress },
    };
} };

} // namespace
