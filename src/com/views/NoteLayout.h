#pragma once

#include <QSize>
#include <QString>

// The note screen's measures, worked out again on each layout pass from the
// stage and the device. The header's share of the stage height is the one
// rule every screen shares (HeaderHeight); the rest is the note screen's own.
namespace NoteLayout {

// The gap between the bar above the content column and the column.
inline constexpr int CONTENT_GAP = 8;
// The gap between list rows on every density class but "LOW".
inline constexpr int ROW_GAP = 6;

struct Metrics
{
    bool landscape = false;
    int headerHeight = 0;
    int toolBarHeight = 0;
    int listSideMargin = 0;
    int rowGap = ROW_GAP;
    int scrollerSideInset = 0;
};

// Wider than high.
bool isLandscape(const QSize &stageSize);

// Left and right margins inside the item list.
int listSideMargin(const QSize &stageSize, const QString &deviceRes);
// Where the content column starts: below the tool bar, or below the header
// while the tool bar is hidden in its "reminder" state.
int contentTop(int headerBottom, int toolBarBottom, bool toolBarInReminder);
// The busy indicator's side by density class.
int busyIndicatorSize(const QString &deviceRes);
int rowGap(const QString &deviceRes);
// What the scroller keeps from each side of the screen.
int scrollerSideInset(const QString &deviceRes);

Metrics of(const QSize &stageSize, const QString &deviceType, const QString &deviceRes, qreal dpi);
// The same from AppModel's device type and density class and the current
// stage's profile.
Metrics of(const QSize &stageSize);

} // namespace NoteLayout
