// The media, link, clue and person cards on the note screen and on the home
// screen. Picture clues belong to a sample note and read their thumbnails
// from a samples folder drawn here, so no shot touches the network.

#include "Shots.h"
#include "com/components/renderers/MultimediaItemRenderer.h"
#include "com/model/AppModel.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

// Shows attachment and clue rows as cards, with thumbnails painted here. cards() prepares the
// samples folder, picks itemRows or clueRows and pushes a CardScreen, which makes one renderer per
// row. The note and home shots use the same rows and differ in the screen name alone, so a
// difference between their pictures comes from that name. The samples have to be ready before the
// screen is built.
QImage landscapePicture(QSize size, QColor sky, QColor ground)
{
    // A new QImage holds undefined pixels, so the gradient below has to cover the whole rectangle.
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, sky.lighter(130));
    g.setColorAt(0.6, sky);
    // Set close after the 0.6 stop to make a sharp horizon: in a picture 225 pixels high the sky
    // turns into ground between about row 135 and row 137.
    g.setColorAt(0.61, ground);
    g.setColorAt(1, ground.darker(140));
    p.fillRect(image.rect(), g);
    p.setBrush(QColor(255, 230, 120));
    p.setPen(Qt::NoPen);
    // Both radii come from the height, so the disc stays round in any format; at 225 pixels high
    // the radius is 27.
    p.drawEllipse(QPointF(size.width() * 0.75, size.height() * 0.25), size.height() * 0.12,
        size.height() * 0.12);
    return image;
}

// The packaged-samples stand-in with two thumbnails, made once per run.
void prepareSamples()
{
    // Static because QTemporaryDir deletes its folder when it is destroyed; a plain local would
    // take the thumbnails away before the cards could read them.
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        landscapePicture(QSize(300, 225), QColor(90, 150, 220), QColor(70, 140, 60))
            .save(dir.filePath("th_shot_image.png"));
        landscapePicture(QSize(480, 270), QColor(230, 140, 90), QColor(60, 60, 90))
            .save(dir.filePath("th_shot_video.png"));
        made = true;
    }
    // Done on each call, not just when the pictures are made, so each shot sets the folder it
    // depends on.
    MultimediaItemRenderer::setSampleFolder(dir.path());
}

// The age is given in minutes and turned into seconds: 90 puts the creation time 5400 seconds
// back, and 60 * 30 puts it 30 hours back.
QVariantMap attachment(const char *type, const QString &title, const QString &original,
    const QString &file, int minutesAgo)
{
    return { { "AttachmentType", type }, { "AttachmentTitle", title },
        { "OriginalFileName", original }, { "FileName", file }, { "UNoteID", "N1" },
        { "CreatedDateTime", QDateTime::currentDateTime().addSecs(-60 * minutesAgo) },
        { "ServerFileID", 0 } };
}

// The map is passed by value, so the inserts change a copy, and they replace a field of the same
// name. The ID is made from the type, as in R-Web, so it stays unique as long as a list has one
// clue of each type.
QVariantMap clue(const char *type, QVariantMap fields)
{
    fields.insert("AttachmentType", "RECOMMENDATION");
    fields.insert("RecommendationType", type);
    fields.insert("UNoteID", "Sample_Shots");
    fields.insert("URecommendationID", QString("R-") + type);
    return fields;
}

// The rows cover differing inputs: a file with no title and an encoded original name with two
// spaces in a row, a link with a name and one without, a person who is a friend and one who isn't.
// The people are written out directly, as they carry no file fields.
QList<QVariantMap> itemRows()
{
    return {
        attachment("VOICE", "Standup notes", "rec_0912.wav", "rec_0912.wav", 5),
        attachment("FILE", "", "Quarterly%20%20report%20final.pdf", "report.pdf", 60 * 30),
        attachment("Weblink", "", "https://www.example.org/travel/ferry-times", "Ferry times", 90),
        attachment("Weblink", "", "https://www.example.org/lakes", "", 120),
        { { "AttachmentType", "Contacts" }, { "Name", "Maya Okafor" },
            { "Email", "maya@example.org" }, { "isFriend", "YES" } },
        { { "AttachmentType", "Contacts" }, { "Name", "Lee Brandt" },
            { "Email", "lee.brandt@example.net" }, { "isFriend", "NO" } },
    };
}

QList<QVariantMap> clueRows()
{
    // Far longer than the other titles, to show how a card deals with text that doesn't fit on one
    // line.
    const QString longTitle = QStringLiteral(
        "Ten quiet lakes within a day's drive, with campsites, ferry crossings and the best "
        "walks around each of them");
    // The widths and heights given for the image and the video equal those of the pictures drawn
    // in prepareSamples, 300 by 225 and 480 by 270. Change them together.
    return {
        clue("Web",
            { { "Title", "Camping by the lakes" }, { "Url", "https://lakes.example.org" },
                { "Description", "Sites, prices and opening months for the season." } }),
        clue("News",
            { { "Title", longTitle }, { "Source", "Daily Courier" },
                { "PostedOnDate", "2026-12-20T08:30:00Z" },
                { "Description", "New ferry times start in spring." } }),
        clue("RelatedSearch",
            { { "Title", "lake camping gear list" },
                { "BingUrl", "https://search.example.org/?q=gear" } }),
        clue("Images",
            { { "Title", "Sunset over the lake" }, { "DisplayUrl", "photos.example.org" },
                { "ThumbWidth", 300 }, { "ThumbHeight", 225 },
                { "LocalThumbnail", "th_shot_image.png" } }),
        clue("Videos",
            { { "Title", "Paddling the north shore" },
                { "MediaUrl", "https://video.example.org/watch/123" }, { "ThumbWidth", 480 },
                { "ThumbHeight", 270 }, { "LocalThumbnail", "th_shot_video.png" } }),
    };
}

class CardScreen : public Screen
{
public:
    CardScreen(const QString &name, const QList<QVariantMap> &rows)
        : Screen(name)
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
        QVBoxLayout *layout = scrollingColumn(this);
        // The cards' parent has to be the widget this layout manages, not the screen itself.
        QWidget *list = layout->parentWidget();
        layout->setContentsMargins(6, 8, 6, 0);
        layout->setSpacing(6);
        for (const QVariantMap &row : rows) {
            auto *card = new MultimediaItemRenderer(list);
            card->setData(ItemRow(row).toVariant());
            layout->addWidget(card);
        }
        // Takes up the spare height, so a few cards stay together at the top instead of being
        // spread out.
        layout->addStretch(1);
    }
};

void cards(Stage &s, const QString &screen, bool clues)
{
    prepareSamples();
    // Set before the screen is pushed, so the cards are built with the note already marked as not
    // editable.
    AppModel::getInstance().bNoteEditable = false;
    const QList<QVariantMap> rows = clues ? clueRows() : itemRows();
    s.screens()->pushScreen([screen, rows] { return new CardScreen(screen, rows); });
}

// Each pass adds four shots, and the orientation picks both the name and the direction, which
// gives eight in all. A new card set needs one entry in the loop to appear both ways.
QList<Shot> shots()
{
    QList<Shot> out;
    for (const Qt::Orientation o : { Qt::Vertical, Qt::Horizontal }) {
        const bool v = o == Qt::Vertical;
        out.append({ v ? "media-cards-note" : "media-cards-note-landscape", o,
            [](Stage &s) { cards(s, "CreateNoteView", false); } });
        out.append({ v ? "media-cards-note-clues" : "media-cards-note-clues-landscape", o,
            [](Stage &s) { cards(s, "CreateNoteView", true); } });
        out.append({ v ? "media-cards-home" : "media-cards-home-landscape", o,
            [](Stage &s) { cards(s, "Homescreen", false); } });
        out.append({ v ? "media-cards-home-clues" : "media-cards-home-clues-landscape", o,
            [](Stage &s) { cards(s, "Homescreen", true); } });
    }
    return out;
}

const ShotRegistration registration { [] { return shots(); } };

} // namespace
