// The banner and the section cards of the home list, with sample rows of
// every kind. Note thumbnails come from a samples folder drawn here.

#include "Shots.h"
#include "com/components/renderers/MultimediaItemRenderer.h"
#include "com/components/renderers/home/HomeImageRenderer.h"
#include "com/components/renderers/home/RecentItemsRenderer.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

void prepareSamples()
{
    // QTemporaryDir deletes its folder when it is destroyed. Being static, it lasts until the
    // program ends, so thumbnails can be read after this function returns and in later shots.
    static QTemporaryDir dir;
    static bool made = false;
    // The picture is drawn once per run, while the folder is handed to the renderer on each call.
    if (!made) {
        QImage image(200, 150, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient g(0, 0, 0, 150);
        g.setColorAt(0, QColor(120, 180, 240));
        g.setColorAt(1, QColor(40, 110, 60));
        p.fillRect(image.rect(), g);
        p.end();
        image.save(dir.filePath("shot_beach.png"));
        made = true;
    }
    MultimediaItemRenderer::setSampleFolder(dir.path());
}

// A negative argument gives a time in the future: ago(20) is twenty minutes back, and ago(-60 *
// 26) is 26 hours ahead.
QDateTime ago(int minutes)
{
    return QDateTime::currentDateTime().addSecs(-60 * minutes);
}

QVariantList notes()
{
    auto note
        = [](const char *id, const char *title, int colour, int minutesAgo, QVariantMap more) {
              // The map arrives by value, so the caller's extra fields are kept and the common
              // ones are added to this copy. The creation time is set 600 minutes, or ten hours,
              // before the last change.
              more.insert("UNoteID", id);
              more.insert("NoteTitle", title);
              more.insert("ColorCode", colour);
              more.insert("LastModifiedDateTime", ago(minutesAgo));
              more.insert("CreatedDateTime", ago(minutesAgo + 600));
              return QVariant(more);
          };
    // The ages are spread out to give different date texts: 20 minutes, 30 hours (60 * 30 minutes)
    // and 400 days (60 * 24 * 400 minutes), the last of which falls in an earlier calendar year.
    return {
        note("Sample_Note_1", "Weekend at the lake", 0x3DC1FF, 20,
            { { "PicName", "shot_beach.png" }, { "EventCount", 1 }, { "TodoCount", 2 } }),
        note("N2", "Groceries and a longer title that needs a second line to fit", 0xFA7381,
            60 * 30, { { "ReminderCount", 1 }, { "VideoCount", 2 } }),
        note("N3", "Book club", 0x6FAC62, 60 * 24 * 400,
            { { "AudioCount", 1 }, { "FileCount", 1 } }),
    };
}

QVariantList reminders()
{
    return {
        QVariantMap { { "UEventReminderID", "R1" }, { "EventReminderTitle", "Dentist appointment" },
            { "EventReminderType", "REMINDER" }, { "StartDate", ago(-60 * 26) } },
        QVariantMap { { "UEventReminderID", "E1" }, { "EventReminderTitle", "Team lunch" },
            { "EventReminderType", "EVENT" }, { "StartDate", ago(-60 * 50) } },
    };
}

QVariantList nearby()
{
    // For this place-bound reminder, SelectedWeekDays holds the name of the place and UContextID
    // is set; there is no start date.
    return { QVariantMap { { "UEventReminderID", "R2" }, { "EventReminderTitle", "Buy stamps" },
        { "EventReminderType", "REMINDER" }, { "UContextID", "C1" },
        { "SelectedWeekDays", "Post office" } } };
}

QVariantList todos()
{
    QVariantList items;
    // The title doubles as the item's id, which works because the four titles differ. UTodoID must
    // match the list built below.
    for (const char *title : { "Milk", "Bread", "Apples", "Coffee" })
        items << QVariantMap { { "UTodoItemID", title }, { "UTodoID", "L1" },
            { "ItemTitle", title }, { "TodoItemTypeID", 11 }, { "ItemType", "Grocery" },
            { "Status", 0 } };
    // The argument is negative, so the list's start date lies three days ahead.
    return { QVariantMap { { "UTodoID", "L1" }, { "UNoteID", "N1" }, { "TodoTitle", "Weekly shop" },
        { "StartDate", ago(-60 * 24 * 3) }, { "isSynced", 0 }, { "TodoItems", items } } };
}

QVariantList clues()
{
    // The two kinds carry different fields: the web entry has an address and a description, while
    // the related search has just its title.
    return { QVariantMap { { "AttachmentType", "RECOMMENDATION" }, { "RecommendationType", "Web" },
                 { "URecommendationID", "C1" }, { "UNoteID", "N1" },
                 { "Title", "Camping by the lakes" }, { "Url", "https://lakes.example.org" },
                 { "Description", "Sites, prices and opening months." } },
        QVariantMap { { "AttachmentType", "RECOMMENDATION" },
            { "RecommendationType", "RelatedSearch" }, { "URecommendationID", "C2" },
            { "UNoteID", "N1" }, { "Title", "lake camping gear list" } } };
}

// A screen that carries the home screen's name but takes its sections from the given records,
// building one row widget for each in the same order.
class HomeColumn : public Screen
{
public:
    explicit HomeColumn(const QList<QVariantMap> &records)
        : Screen(QStringLiteral("Homescreen"))
    {
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        // The home list scrolls; so does this column when it is taller.
        auto *scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        // The content follows the width of the viewport. With the horizontal bar switched off,
        // rows could otherwise be cut off with no way to reach them.
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *content = new QWidget;
        content->setAutoFillBackground(true);
        QPalette p = content->palette();
        p.setColor(QPalette::Window, QColor(0xEDEDEE));
        content->setPalette(p);
        auto *layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        for (const QVariantMap &record : records) {
            // A record without a Type compares unequal here and so becomes a section card.
            const bool banner = record.value("Type") == "IMAGE";
            // The cast gives both branches of the conditional a common pointer type; two unrelated
            // renderer types would not compile.
            ListItemRenderer *row = banner ? static_cast<ListItemRenderer *>(new HomeImageRenderer)
                                           : new RecentItemsRenderer;
            row->setParent(content);
            row->setData(record);
            // The banner has no alignment and fills the full width, while a section card keeps its
            // own width and is centred.
            layout->addWidget(row, 0, banner ? Qt::Alignment() : Qt::AlignHCenter);
        }
        layout->addStretch(1);
        // The scroll area takes ownership of the content, and through it of the rows.
        scroll->setWidget(content);
        outer->addWidget(scroll);
    }
};

// The rows default to an empty list, which is what the banner's record uses.
QVariantMap record(const char *type, const QVariantList &rows = {})
{
    return { { "Type", type }, { "arrRecentItems", rows } };
}

void column(Stage &s, const QList<QVariantMap> &records)
{
    // The sample folder is set before the screen is built, so it is in place when the note cards
    // look for their thumbnails.
    prepareSamples();
    s.screens()->pushScreen([records] { return new HomeColumn(records); });
}

QList<Shot> shots()
{
    QList<Shot> out;
    // Two passes with two shots each give four entries, the upright pair first.
    for (const Qt::Orientation o : { Qt::Vertical, Qt::Horizontal }) {
        const bool v = o == Qt::Vertical;
        // The lambda captures nothing, and the rows are built when the shot is arranged. The times
        // from ago() are therefore relative to the picture and not to registration.
        out.append({ v ? "home-cards-notes" : "home-cards-notes-landscape", o, [](Stage &s) {
                        column(s,
                            { record("IMAGE"), record("CURRENT_LOCATION_ITEMS", nearby()),
                                record("NOTE", notes()) });
                    } });
        out.append({ v ? "home-cards-items" : "home-cards-items-landscape", o, [](Stage &s) {
                        column(s,
                            { record("EVENT_REMINDER", reminders()), record("TODO_LIST", todos()),
                                record("RECOMMENDATIONS", clues()) });
                    } });
    }
    return out;
}

const ShotRegistration registration { [] { return shots(); } };

} // namespace
