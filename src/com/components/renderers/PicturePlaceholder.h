#pragma once

class QPainter;
class QRect;

// The picture a tile shows where its own is not here (yet): a file missing
// on this device, a thumbnail still on its way or never coming.
namespace PicturePlaceholder {

constexpr unsigned GROUND = 0xE4E8EC;
constexpr unsigned MARK = 0xA9B4BF;

void draw(QPainter &p, const QRect &box);

} // namespace PicturePlaceholder
