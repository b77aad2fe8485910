#pragma once

// Shared checks of the catalogue tests: each test file lists its keys with
// the picture name every density column must give, written out in full (no
// "same"), and which columns each density class holds.

#include "com/model/AppModel.h"
#include "com/model/icon/IconCatalogue.h"

#include <QImage>
#include <QSet>
#include <QVariant>
#include <array>
#include <gtest/gtest.h>
#include <initializer_list>
#include <span>

namespace IconCases {

inline const QImage &fallback()
{
    static const QImage image = [] {
        QImage i(4, 4, QImage::Format_ARGB32);
        i.fill(Qt::red);
        return i;
    }();
    return image;
}

template <std::size_t N> struct Row
{
    const char *key;
    std::array<const char *, N> names; // one per density column
};

// A density text, the column it is served from and the columns it holds.
struct Density
{
    const char *deviceRes;
    int served;
    std::initializer_list<int> held;
};

inline QLatin1StringView latin1(const char *text)
{
    return QLatin1StringView(text);
}

// True when some pixel is not fully transparent: the drawing was found and drawn.
inline bool hasInk(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) > 0)
                return true;
        }
    }
    return false;
}

// Every key answers, by text and by QVariant, with the very picture object of
// the name its served column gives, and that picture is drawn.
template <std::size_t N>
void expectServes(
    const IconCatalogueDefinition &definition, std::span<const Row<N>> rows, const Density &density)
{
    SCOPED_TRACE(density.deviceRes);
    const QString res = QString::fromLatin1(density.deviceRes);
    const IconCatalogue catalogue(definition, res);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.key);
        const char *name = row.names[density.served];
        const QImage &expected = catalogue.picture(latin1(name));
        ASSERT_FALSE(expected.isNull()) << name << " is not held";
        EXPECT_TRUE(hasInk(expected)) << name << " is blank";
        EXPECT_EQ(
            &catalogue.icon(QVariant(QString::fromLatin1(row.key)), res, fallback()), &expected);
        EXPECT_EQ(&catalogue.icon(latin1(row.key), res, fallback()), &expected);
    }
}

// Exactly the pictures of the held columns (and the pinned ones) stay loaded.
template <std::size_t N>
void expectHolds(const IconCatalogueDefinition &definition, std::span<const Row<N>> rows,
    const Density &density, std::initializer_list<const char *> pinned = {})
{
    SCOPED_TRACE(density.deviceRes);
    const IconCatalogue catalogue(definition, QString::fromLatin1(density.deviceRes));
    QSet<QString> held;
    for (const auto &row : rows) {
        for (int column : density.held)
            held.insert(QLatin1StringView(row.names[column]));
    }
    for (const char *name : pinned)
        held.insert(QLatin1StringView(name));
    for (const auto &picture : definition.pictures) {
        const bool expected = held.contains(QLatin1StringView(picture.name));
        EXPECT_EQ(catalogue.isHeld(latin1(picture.name)), expected) << picture.name;
    }
}

// Every picture the definition lists is named by the rows or pinned, so the
// catalogue carries no picture that no key reaches.
template <std::size_t N>
void expectNoStrayPictures(const IconCatalogueDefinition &definition, std::span<const Row<N>> rows,
    std::initializer_list<const char *> pinned = {})
{
    QSet<QString> named;
    for (const auto &row : rows) {
        for (const char *name : row.names)
            named.insert(QLatin1StringView(name));
    }
    for (const char *name : pinned)
        named.insert(QLatin1StringView(name));
    for (const auto &picture : definition.pictures)
        EXPECT_TRUE(named.contains(QLatin1StringView(picture.name))) << picture.name;
}

// Texts that are no key of any catalogue, in every form a caller might pass.
inline QList<QVariant> commonMisses()
{
    return {
        QStringLiteral(""), QStringLiteral(" "), QVariant(), QVariant(7), QVariant(3.5),
        QVariant(true), QStringLiteral("Unknown"),
        QStringLiteral("AddNote"), // a header picture
    };
}

// Sets AppModel.deviceRes for one test and puts the old text back.
class ScopedDeviceRes
{
public:
    explicit ScopedDeviceRes(const char *deviceRes)
        : m_saved(AppModel::getInstance().deviceRes)
    {
        AppModel::getInstance().deviceRes = QString::fromLatin1(deviceRes);
    }
    ~ScopedDeviceRes() { AppModel::getInstance().deviceRes = m_saved; }
    ScopedDeviceRes(const ScopedDeviceRes &) = delete;
    ScopedDeviceRes &operator=(const ScopedDeviceRes &) = delete;

private:
    QString m_saved;
};

} // namespace IconCases
