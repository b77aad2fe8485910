// The picture viewer with and without its bar, and the notebook and note
// chooser in both modes.

#include "Shots.h"
#include "com/components/popups/PicDisplayPopup.h"
#include "com/components/popups/ShowNotebookPopup.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace {

// A landscape photo of sorts: sky, sun, hills.
QImage testPicture()
{
    // A new QImage starts with undefined pixels; the sky fills all of it before anything else is
    // drawn.
    QImage image(1200, 800, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, 800);
    sky.setColorAt(0, QColor(70, 130, 200));
    sky.setColorAt(1, QColor(220, 200, 170));
    p.fillRect(image.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 220, 90));
    p.drawEllipse(QPoint(850, 250), 110, 110);
    p.setBrush(QColor(60, 120, 70));
    // Both hills are ellipses reaching past the picture's edges, so only their tops show. This one
    // spans x from -300 to 700 and y from 520 to 1120 in a picture 800 high. The darker one is
    // drawn later and covers it where they overlap.
    p.drawEllipse(QRect(-300, 520, 1000, 600));
    p.setBrush(QColor(40, 95, 55));
    p.drawEllipse(QRect(400, 580, 1100, 600));
    return image;
}

// The bar belongs to the form that is not a single picture, hence the negation. The picture and
// its settings are handed over before the pop-up opens.
void openViewer(Stage &s, bool withBar)
{
    auto *viewer = new PicDisplayPopup;
    viewer->isSinglePicView = !withBar;
    viewer->xPic = 0;
    viewer->picSourceObject = testPicture();
    viewer->open(s.screens()->activeScreen(), true);
}

// The id "W" has to stay in this list, since openChooser makes it the current notebook.
QVariantList notebooks()
{
    QVariantList rows;
    const std::pair<const char *, const char *> books[] = {
        { "1", "TOVRA Notebook" },
        { "2", "Shared Notebook" },
        { "W", "Work" },
        { "H", "Home and garden" },
        { "T", "Travel plans" },
    };
    for (const auto &[id, title] : books)
        rows << QVariantMap { { "UBookID", id }, { "NotebookTitle", title } };
    return rows;
}

// Newest first, from 20 December back to 28 November, with ids "1" to "4". The times are texts
// here, not QDateTime values as in the tag rows.
QVariantList notes()
{
    QVariantList rows;
    const std::pair<const char *, const char *> list[] = {
        { "Shopping list", "2026-12-20 17:45:00.000" },
        { "Call the plumber", "2026-12-18 09:10:00.000" },
        { "Birthday ideas for Sam", "2026-12-02 21:30:00.000" },
        { "Meeting notes", "2026-11-28 14:00:00.000" },
    };
    int n = 0;
    for (const auto &[title, when] : list)
        rows << QVariantMap { { "UNoteID", QString::number(++n) }, { "NoteTitle", title },
            { "LastModifiedDateTime", when }, { "Status", false } };
    return rows;
}

// One path for both modes: the mode decides the heading and which rows are sent. Anything other
// than NOTE is treated as the notebook chooser.
void openChooser(Stage &s, const QString &mode)
{
    auto *chooser = new ShowNotebookPopup;
    chooser->mode = mode;
    chooser->strHeading = mode == ShowNotebookPopup::NOTE ? QStringLiteral("Select Note")
                                                          : QStringLiteral("Select Notebook");
    // Makes "Work" from notebooks() the current notebook before the pop-up opens. It is set in
    // note mode too.
    AppModel::getInstance().notebookID = QStringLiteral("W");
    chooser->open(s.screens()->activeScreen(), true);
    // The store's own answer comes first (it runs on the worker, so one turn
    // may not see it, and a late one would empty the list); these rows stand
    // in for it.
    settleAnswers();
    OptionDataClass answer;
    // Notes and notebooks travel in the same field, so the rows must fit the mode the pop-up was
    // opened with.
    answer.resultArr = mode == ShowNotebookPopup::NOTE ? notes() : notebooks();
    TovraEvent::getInstance().broadcast(TovraEvent::DATE_SELECTED, answer);
    // Gives events posted in response to the rows a turn before the arrangement ends.
    QCoreApplication::processEvents();
}

// Each name becomes part of the picture's file name, after the profile's name and an underscore.
// Names must therefore differ across the whole tour, or a later picture replaces an earlier one.
const ShotRegistration registration { [] {
    return QList<Shot> {
        { "viewer-bar", Qt::Vertical, [](Stage &s) { openViewer(s, true); } },
        { "viewer-bar-landscape", Qt::Horizontal, [](Stage &s) { openViewer(s, true); } },
        { "viewer-single", Qt::Vertical, [](Stage &s) { openViewer(s, false); } },
        { "viewer-single-landscape", Qt::Horizontal, [](Stage &s) { openViewer(s, false); } },
        { "chooser-notebook", Qt::Vertical,
            [](Stage &s) { openChooser(s, QString(ShowNotebookPopup::NOTEBOOK)); } },
        { "chooser-notebook-landscape", Qt::Horizontal,
            [](Stage &s) { openChooser(s, QString(ShowNotebookPopup::NOTEBOOK)); } },
        { "chooser-note", Qt::Vertical,
            [](Stage &s) { openChooser(s, QString(ShowNotebookPopup::NOTE)); } },
        { "chooser-note-landscape", Qt::Horizontal,
            [](Stage &s) { openChooser(s, QString(ShowNotebookPopup::NOTE)); } },
    };
} };

} // namespace
