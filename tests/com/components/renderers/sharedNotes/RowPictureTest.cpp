#include "com/components/renderers/sharedNotes/RowPicture.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

QImage filled(const QColor &colour)
{
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

QColor middleOf(const QPixmap &square)
{
    const QImage image = square.toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace

// A square is kept for the rows that show the same picture, but never
// outlives the pixels it was made from: a picture changed in place, another
// picture, side or radius each give their own square.
TEST(RowPictureTest, ASquareFollowsThePicturesPixelsAndSize)
{
    QImage picture = filled(Qt::red);
    const QPixmap first = RowPicture::roundedSquare(picture, 20, 4);
    EXPECT_EQ(first.size(), QSize(20, 20));
    EXPECT_EQ(middleOf(first), QColor(Qt::red));
    EXPECT_EQ(RowPicture::roundedSquare(picture, 20, 4).cacheKey(), first.cacheKey())
        << "the same picture at the same size is drawn once";

    picture.fill(Qt::blue);
    EXPECT_EQ(middleOf(RowPicture::roundedSquare(picture, 20, 4)), QColor(Qt::blue));

    const QImage green = filled(Qt::green);
    EXPECT_EQ(middleOf(RowPicture::roundedSquare(green, 20, 4)), QColor(Qt::green));
    EXPECT_EQ(RowPicture::roundedSquare(green, 30, 4).size(), QSize(30, 30));
    const QImage corner = RowPicture::roundedSquare(green, 20, 10).toImage();
    EXPECT_EQ(corner.pixelColor(0, 0).alpha(), 0) << "a larger radius clears the corner";
    EXPECT_EQ(RowPicture::roundedSquare(green, 20, 0).toImage().pixelColor(0, 0),
        QColor(Qt::green));

    EXPECT_EQ(middleOf(RowPicture::roundedSquare(QImage(), 20, 4)).alpha(), 0)
        << "no picture leaves the square empty";
}
