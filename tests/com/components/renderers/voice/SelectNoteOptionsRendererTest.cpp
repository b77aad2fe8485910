/*
 * Tests the row that offers either a new note or an existing one to attach to: its icon, texts,
 * fonts, wrapping, icon alignment, background and tap signal. Row data comes from newNoteRow() or
 * noteRow(), and shown() turns it into a laid-out widget. Expected times depend on the fixture's
 * pinned clock and Berlin zone, and text sizes on the density held in the AppModel singleton. That
 * density is set before a row is built.
 */
#include "com/components/renderers/voice/SelectNoteOptionsRenderer.h"

#include "clock/Clock.h"
#include "com/model/AppModel.h"
#include "com/model/icon/ShelveIconModel.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Summer time puts Berlin two hours ahead, so it is 21:30 there on the same day.
const QDateTime kNow = QDateTime::fromString("2025-06-09T19:30:00Z", Qt::ISODate);

class SelectNoteOptionsRendererTest : public testing::Test
{
protected:
    void SetUp() override { model.deviceRes = "LOW"; }
    // The model is shared by the whole process, so the density is set to a fixed value again
    // instead of leaking LOW into later tests.
    void TearDown() override { model.deviceRes = "HIGH"; }

    // Carries neither a note id nor a creation time. The tests expect such a row to count as the
    // new note row and to hide its second line.
    static QVariantMap newNoteRow()
    {
        return { { "NoteTitle", "Attach to new note..." }, { "Status", false } };
    }
    static QVariantMap noteRow(const QString &title, const QDateTime &created)
    {
        return { { "UNoteID", "N1" }, { "NoteTitle", title }, { "CreatedDateTime", created } };
    }

    // The data goes in before the size, because the height for a given width depends on how the
    // texts wrap. The widget has no parent, so the caller owns it through the returned pointer.
    std::unique_ptr<SelectNoteOptionsRenderer> shown(const QVariantMap &row, int width)
    {
        auto r = std::make_unique<SelectNoteOptionsRenderer>();
        r->setData(row);
        r->resize(width, r->heightForWidth(width));
        r->show();
        QApplication::processEvents();
        return r;
    }

    AppModel &model = AppModel::getInstance();
    // As a member, the clock is pinned before SetUp runs and stays so until the fixture is
    // destroyed.
    ScopedClock clock { kNow, "Europe/Berlin" };
};

TEST_F(SelectNoteOptionsRendererTest, NewNoteAndNoteRowsShowTheirIconTextsAndFont)
{
    const struct
    {
        const char *name;
        QVariantMap row;
        const char *iconKey;
        QString label;
        QString detail; // empty: no second line
        QString family; // what the row's family resolves to here
    } cases[] {
        { "new note", newNoteRow(), "CreateNote", "Attach to new note...", "", "Carlito" },
        // Made today at 9:05 pm Berlin time.
        { "note", noteRow("Shopping", QDateTime::fromString("2025-06-09T19:05:00Z", Qt::ISODate)),
            "AttachNote", "Shopping", "at 9:05 pm", "Comic Neue" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = shown(c.row, 480);
        // An empty detail in the table stands for the new note row, so that one field drives this
        // check and the visibility check below.
        EXPECT_EQ(r->isNewNoteRow(), c.detail.isEmpty());
        EXPECT_EQ(r->label()->text(), c.label);
        EXPECT_EQ(r->detail()->isVisible(), !c.detail.isEmpty());
        EXPECT_EQ(r->detail()->text(), c.detail);
        // QImage treats images of different formats as unequal, so the model's icon is first
        // brought to the format the pixmap yields.
        EXPECT_EQ(r->icon()->pixmap().toImage(),
            ShelveIconModel::getInstance()
                .getIcon(QLatin1StringView(c.iconKey))
                .convertToFormat(r->icon()->pixmap().toImage().format()));
        // QFontInfo reports the family the system really picked, not the one requested, so this
        // holds where the expected fonts are installed.
        EXPECT_EQ(QFontInfo(r->label()->font()).family(), c.family);
        EXPECT_EQ(QFontInfo(r->detail()->font()).family(), c.family);
    }
}

TEST_F(SelectNoteOptionsRendererTest, TextSizeFollowsTheDensityClass)
{
    const std::pair<const char *, int> cases[] {
        { "LOW", 24 },
        { "MEDIUM", 26 },
        { "HIGH", 26 },
        { "VERY_HIGH", 30 },
        { "VERY_VERY_HIGH", 34 },
    };
    for (const auto &[density, pixels] : cases) {
        SCOPED_TRACE(density);
        model.deviceRes = density;
        // A new row is made for each density, after the model has been changed, so the check does
        // not rely on an existing row following the change. It needs no showing, since fonts can
        // be read right after setData().
        SelectNoteOptionsRenderer r;
        r.setData(noteRow("Shopping", kNow));
        EXPECT_EQ(r.label()->font().pixelSize(), pixels);
        EXPECT_EQ(r.detail()->font().pixelSize(), pixels);
    }
}

TEST_F(SelectNoteOptionsRendererTest, TitleStaysOnOneLineWhileTheTimeWraps)
{
    const QString title = "Groceries for the whole family\nand the neighbours' party on Saturday";
    // Made last year: the longest second line.
    const auto r
        = shown(noteRow(title, QDateTime::fromString("2024-03-05T11:30:00Z", Qt::ISODate)), 480);
    // The line break in the title becomes a space. titleText() gives the whole title, while the
    // label holds the version cut to the row's width.
    EXPECT_EQ(
        r->titleText(), "Groceries for the whole family and the neighbours' party on Saturday");
    const QString drawn = r->label()->text();
    EXPECT_FALSE(drawn.contains('\n'));
    EXPECT_TRUE(drawn.endsWith(QChar(0x2026))) << drawn.toStdString();
    // Allows one line of the label's font plus two pixels; a second line would go well beyond
    // that.
    EXPECT_LE(r->label()->height(), QFontMetrics(r->label()->font()).height() + 2);

    // A list narrows the row: the time wraps onto more lines and the list is
    // asked to measure the row again.
    QWidget host;
    auto *column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    // Adding the row to the layout hands it to host, which deletes it.
    auto *row = new SelectNoteOptionsRenderer;
    row->setData(noteRow("Shopping", QDateTime::fromString("2024-03-05T11:30:00Z", Qt::ISODate)));
    column->addWidget(row);
    // The stretch takes up the spare height, so the row gets the height it asks for instead of
    // being pulled to fill 900 pixels.
    column->addStretch(1);
    host.resize(480, 900);
    host.show();
    QApplication::processEvents();
    const int wide = row->height();
    host.resize(150, 900);
    QApplication::processEvents();
    EXPECT_GT(row->height(), wide);
    // Shows that the layout measured the row again at the narrow width and did not keep the height
    // from 480.
    EXPECT_EQ(row->height(), row->heightForWidth(row->width()));
    EXPECT_TRUE(row->detail()->wordWrap());
}

TEST_F(SelectNoteOptionsRendererTest, IconStandsWhereTheVerticalAlignStyleSays)
{
    const struct
    {
        const char *style;
        int where; // -1 top, 0 middle, 1 bottom
    } cases[] { { "top", -1 }, { "bottom", 1 }, { "middle", 0 }, { "baseline", 0 }, { "", 0 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.style);
        SelectNoteOptionsRenderer r;
        // Set before the data and the first layout. Values other than "top" and "bottom", the
        // empty one included, are expected to centre the icon.
        r.setProperty("verticalAlign", QString(c.style));
        r.setData(noteRow("Shopping", kNow));
        r.resize(480, 240);
        r.show();
        QApplication::processEvents();
        const QRect icon = r.icon()->geometry();
        const int top = icon.top();
        // QRect::bottom() is the last row inside the rectangle, hence the extra 1. An icon 40 tall
        // at top 100 in a row of 240 ends at 139, and 240 - 1 - 139 gives 100, equal gaps.
        const int bottom = r.height() - 1 - icon.bottom();
        if (c.where < 0) {
            EXPECT_LT(top, bottom);
        } else if (c.where > 0) {
            EXPECT_GT(top, bottom);
        } else {
            // When the spare height is odd, the two gaps cannot be equal, so one pixel of
            // difference is accepted.
            EXPECT_LE(std::abs(top - bottom), 1) << top << " " << bottom;
        }
    }
}

TEST_F(SelectNoteOptionsRendererTest, RowIsDrawnOnItsGreenAndReportsATap)
{
    const auto r = shown(newNoteRow(), 480);
    const QImage drawn = r->grab().toImage();
    // A point close to the top right corner, away from the icon and the texts, shows the bare
    // background.
    EXPECT_EQ(drawn.pixelColor(r->width() - 4, 3), QColor("#D1E3B3"));

    QSignalSpy taps(r.get(), &SelectNoteOptionsRenderer::tapped);
    QTest::mouseClick(r.get(), Qt::LeftButton, {}, r->rect().center());
    EXPECT_EQ(taps.size(), 1);
    // Pressed, then let go outside: no tap.
    QTest::mousePress(r.get(), Qt::LeftButton, {}, r->rect().center());
    QTest::mouseRelease(r.get(), Qt::LeftButton, {}, QPoint(-5, -5));
    EXPECT_EQ(taps.size(), 1);
}

} // namespace
