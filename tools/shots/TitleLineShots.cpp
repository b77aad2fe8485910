// The note's title line with a title over three lines, and the picture pair
// rows of a note: two pictures side by side, then a row of one.

#include "Shots.h"
#include "com/components/renderers/NotePicRenderer.h"
#include "com/components/renderers/NoteTitleRenderer.h"
#include "com/model/Class/NoteNavigationDataClass.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QVariantMap>

namespace {

// Shows the note's title line and picture rows on a plain white screen, without the rest of the
// note screen. show pushes a factory that builds the screen from a title and a list of rows,
// stacked from the top down. An empty title gives the placeholder shot, and an empty list leaves
// the title line alone. Pictures go through NotePicRenderer::displayRows first, because the screen
// makes one renderer for each row it is given.
class TitleDemoScreen : public Screen
{
public:
    explicit TitleDemoScreen(const QString &title, const QVariantList &rows)
        : Screen(QStringLiteral("CreateNoteView"))
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
        // Filled before setItem below, which receives the address of this member and not a title
        // text.
        m_nav.noteTitle = title;

        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 8, 0, 0);
        layout->setSpacing(0);
        // The note screen gives its title line the stage's width less 70;
        // the item rows below take the whole width.
        auto *titleRow = new QHBoxLayout;
        titleRow->setContentsMargins(0, 0, 70, 0);
        auto *line = new NoteTitleRenderer(this);
        line->setItem(&m_nav);
        titleRow->addWidget(line);
        layout->addLayout(titleRow);
        for (const QVariant &row : rows) {
            auto *pics = new NotePicRenderer(this);
            pics->setData(row);
            layout->addWidget(pics);
        }
        // Takes up the height left over, so the rows keep their own heights at the top.
        layout->addStretch(1);
    }

private:
    NoteNavigationDataClass m_nav;
};

// Holds just a kind and a title, with no file name or id.
QVariantMap picture(const QString &kind, const QString &title)
{
    return { { "AttachmentType", kind }, { "AttachmentTitle", title } };
}

void show(Stage &s, const QString &title, const QVariantList &rows)
{
    // Title and rows are captured by value, so the factory does not rely on show's arguments still
    // being alive when it is called.
    s.screens()->pushScreen([title, rows] { return new TitleDemoScreen(title, rows); });
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "title-line-three-lines", Qt::Vertical,
            [](Stage &s) {
                show(s,
                    QStringLiteral("Plans for the summer trip. Book the ferry, pack the tent "
                                   "and call the campsite! Ask who brings the stove?"),
                    {});
            } },
        { "title-line-placeholder", Qt::Vertical, [](Stage &s) { show(s, QString(), {}); } },
        { "picture-pair-rows", Qt::Vertical,
            [](Stage &s) {
                const QVariantList items { picture("PICTURE", "Harbour"),
                    picture("VIDEO", "Boat ride"), picture("PICTURE", "Lighthouse") };
                // Three items become two rows: "Harbour" beside "Boat ride", then "Lighthouse" by
                // itself.
                show(s, QStringLiteral("Weekend by the sea"), NotePicRenderer::displayRows(items));
            } },
    };
} };

} // namespace
