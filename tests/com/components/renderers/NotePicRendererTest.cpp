/*
 * Checks how NotePicRenderer groups a mixed item list into display rows and how one row turns its
 * items into tiles. The grouping is tested through the static displayRows, whose result is
 * flattened to a short text and compared with a table. The other tests build a row with a factory
 * that makes recording tiles, so they can compare the data handed to a tile and its geometry
 * without loading a picture. The registered tile factory is state shared by the whole process, so
 * the test that sets it also puts it back to empty.
 */
#include "com/components/renderers/NotePicRenderer.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

QVariantMap item(const QString &kind, const QString &title)
{
    return { { "AttachmentType", kind }, { "AttachmentTitle", title } };
}

// A tile that keeps what it was given.
class RecordingTile : public ListItemRenderer
{
public:
    using ListItemRenderer::ListItemRenderer;
    void setData(const QVariant &data) override { given = data; }
    // The fixed size gives the geometry checks known numbers: a column 120 wide, and a row 90 high
    // plus its margins.
    QSize sizeHint() const override { return { 120, 90 }; }
    QVariant given;
};

NotePicRenderer::TileFactory recordingTiles()
{
    return [](QWidget *parent) { return new RecordingTile(parent); };
}

// Each row written as its titles: "[a b]" for a pair row, "a" for an item.
QString describe(const QVariantList &rows)
{
    QStringList out;
    for (const QVariant &row : rows) {
        // A run of pictures and videos comes back as a list even when it holds a single item, so
        // "[P1]" and "P1" are different results here.
        if (row.typeId() == QMetaType::QVariantList) {
            QStringList titles;
            for (const QVariant &i : row.toList())
                titles.append(i.toMap().value("AttachmentTitle").toString());
            out.append(u'[' + titles.join(u' ') + u']');
        } else {
            out.append(row.toMap().value("AttachmentTitle").toString());
        }
    }
    return out.join(u' ');
}

struct PairingCase
{
    const char *name;
    // Item kinds by letter: P picture, V video, Q quick text, F file, E event.
    const char *kinds;
    const char *rows;
};

std::ostream &operator<<(std::ostream &os, const PairingCase &c)
{
    return os << c.name;
}

class NotePicPairingTest : public testing::TestWithParam<PairingCase>
{
};

TEST_P(NotePicPairingTest, RunsOfPicturesAndVideosArePairedInOrder)
{
    const PairingCase &c = GetParam();
    const QHash<QChar, QString> kinds { { u'P', "PICTURE" }, { u'V', "VIDEO" },
        { u'Q', "QuickNote" }, { u'F', "FILE" }, { u'E', "Event" } };
    QVariantList items;
    const QString letters = QString::fromLatin1(c.kinds);
    // A title is the kind letter plus the position counted from 1, so "PPPQ" gives P1 P2 P3 Q4 and
    // a lost or swapped item shows up in the text.
    for (qsizetype i = 0; i < letters.size(); ++i)
        items.append(item(kinds.value(letters.at(i)), letters.at(i) + QString::number(i + 1)));
    EXPECT_EQ(describe(NotePicRenderer::displayRows(items)), QString::fromLatin1(c.rows));
}

// In "PPPQVP" the first run has three items and gives [P1 P2] and [P3]. Q4 closes that run, so V5
// does not fill the free place beside P3 but starts the pair [V5 P6].
INSTANTIATE_TEST_SUITE_P(Cases, NotePicPairingTest,
    testing::Values(PairingCase { "Empty", "", "" }, PairingCase { "OnePicture", "P", "[P1]" },
        PairingCase { "PictureAndVideoShareARow", "PV", "[P1 V2]" },
        PairingCase { "OddRunEndsInARowOfOne", "PPP", "[P1 P2] [P3]" },
        PairingCase { "AnotherItemBreaksTheRun", "PPPQVP", "[P1 P2] [P3] Q4 [V5 P6]" },
        PairingCase { "OtherItemsStandAlone", "QFE", "Q1 F2 E3" },
        PairingCase { "PictureBetweenOthers", "QPF", "Q1 [P2] F3" },
        PairingCase { "LongRun", "VVVVV", "[V1 V2] [V3 V4] [V5]" }),
    [](const auto &info) { return std::string(info.param.name); });

struct ColumnsCase
{
    const char *name;
    int items;
    int columns;
};

std::ostream &operator<<(std::ostream &os, const ColumnsCase &c)
{
    return os << c.name;
}

class NotePicColumnsTest : public testing::TestWithParam<ColumnsCase>
{
};

TEST_P(NotePicColumnsTest, EachItemGoesUnchangedToItsOwnTileSpreadOverTheRow)
{
    const ColumnsCase &c = GetParam();
    QVariantList items;
    for (int i = 0; i < c.items; ++i)
        items.append(item("PICTURE", QString::number(i + 1)));
    NotePicRenderer row(nullptr, recordingTiles());
    row.setData(items);
    // The height is asked after setData, because the size hint depends on the tiles of the current
    // data.
    row.resize(400, row.sizeHint().height());
    row.show();
    // Showing and layout work through events, so these must run before the tile geometry is read.
    QCoreApplication::processEvents();

    ASSERT_EQ(row.columnCount(), c.columns);
    ASSERT_EQ(row.tiles().size(), c.columns);
    for (int i = 0; i < c.columns; ++i)
        EXPECT_EQ(static_cast<RecordingTile *>(row.tiles().at(i))->given, items.at(i));
    const QRect first = row.tiles().first()->geometry();
    EXPECT_EQ(
        first.topLeft(), QPoint(NotePicRenderer::MARGINS.left(), NotePicRenderer::MARGINS.top()));
    EXPECT_EQ(first.size(), QSize(120, 90)) << "a column is as wide as its tile";
    // QRect::right() is left + width - 1, hence the extra 1. With one column there is no second
    // tile to push to the right edge.
    if (c.columns == 2) {
        EXPECT_EQ(row.tiles().at(1)->geometry().right(), 400 - 1 - NotePicRenderer::MARGINS.right())
            << "the gap widens so that the tiles fill the row";
    }
    EXPECT_EQ(row.sizeHint().height(),
        NotePicRenderer::MARGINS.top() + 90 + NotePicRenderer::MARGINS.bottom());
}

INSTANTIATE_TEST_SUITE_P(Cases, NotePicColumnsTest,
    testing::Values(
        ColumnsCase { "OneItemOneColumn", 1, 1 }, ColumnsCase { "TwoItemsSideBySide", 2, 2 }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(NotePicRendererTest, DataThatIsNoListShowsNothingAndNewDataReplacesTheTiles)
{
    NotePicRenderer row(nullptr, recordingTiles());
    row.setData(QVariantList { item("PICTURE", "a"), item("VIDEO", "b") });
    ASSERT_EQ(row.tiles().size(), 2);
    // No event loop runs between this call and the checks, so the old tiles must have left the row
    // when setData returns. Tiles merely queued with deleteLater would still be found as children.
    row.setData(QVariantList { item("VIDEO", "c") });
    ASSERT_EQ(row.tiles().size(), 1);
    EXPECT_EQ(row.findChildren<RecordingTile *>().size(), 1) << "the old tiles are gone";
    EXPECT_EQ(
        static_cast<RecordingTile *>(row.tiles().first())->given.toMap().value("AttachmentTitle"),
        "c");

    // A bare item map is not wrapped into a list of one: it clears the row just as an invalid
    // variant does.
    row.setData(item("PICTURE", "d"));
    EXPECT_TRUE(row.tiles().isEmpty());
    EXPECT_TRUE(row.findChildren<RecordingTile *>().isEmpty());
    row.setData(QVariant());
    EXPECT_TRUE(row.tiles().isEmpty());
}

TEST(NotePicRendererTest, TheRegisteredTileFactoryMakesTheTiles)
{
    NotePicRenderer::setTileFactory(recordingTiles());
    NotePicRenderer row;
    row.setData(QVariantList { item("PICTURE", "a") });
    // Reset before the first ASSERT, which would leave the test on failure and keep the recording
    // factory registered for later tests. The row's tile was already made in setData.
    NotePicRenderer::setTileFactory({});
    ASSERT_EQ(row.tiles().size(), 1);
    EXPECT_NE(dynamic_cast<RecordingTile *>(row.tiles().first()), nullptr);

    // With an empty factory registered, a row still makes one tile per item, only of another type.
    NotePicRenderer standIn;
    standIn.setData(QVariantList { item("PICTURE", "a") });
    ASSERT_EQ(standIn.tiles().size(), 1);
    EXPECT_EQ(dynamic_cast<RecordingTile *>(standIn.tiles().first()), nullptr);
}

} // namespace
