#pragma once

#include "com/model/Class/ItemRow.h"
#include "ui/ListItemRenderer.h"

#include <QImage>
#include <QLatin1StringView>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <future>
#include <utility>

class StageFollower;
class QCheckBox;
class QFrame;
class QHBoxLayout;
class QLabel;

// The row of one note summary: a colour square with the thumbnail of the
// note's newest picture or video, a rule, the title over the time it last
// changed with an icon for each kind of item the note holds.
//
// On "Homescreen" (the recent notes card) it has no check box and a tap opens
// the note in the note editor. On any other screen (the share list) it
// carries a check box; a tap ticks the note and rewrites that screen's
// selection: its "dg" property holds every row of the list (ItemRow or map
// variants), and the row writes the ticked ids and titles, joined by "^" in
// list order, to its "selectedShareNoteIDs" and "selectedShareNoteTitles"
// properties. The form is read again whenever it matters, from the name of
// the screen the row is on (the active screen for a row outside any screen).
//
// Data: an ItemRow (a plain map becomes a row of its own); an invalid variant
// clears the row.
class NotesListRenderer : public ListItemRenderer
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView HOME_SCREEN { "Homescreen" };
    static constexpr QLatin1StringView NOTE_EDITOR { "CreateNoteView" };
    static constexpr QLatin1StringView SAMPLE_MARK { "Sample" };
    static constexpr QLatin1StringView SAMPLE_REFUSED { "\nSample note cannot be shared...\n" };
    static constexpr quint32 HOME_BACKGROUND = 0xEDEDEE;
    static constexpr quint32 BACKGROUND = 0xFEFEFE;
    static constexpr quint32 RULE_COLOR = 0x9F9F9F;
    static constexpr quint32 TITLE_COLOR = 0x464646;
    static constexpr quint32 TIME_COLOR = 0x7D7B7B;

    struct Metrics
    {
        int vertical; // above and below
        int horizontal; // left and right
        int gap; // between the parts
        int square; // picture square side
        int titleFont;
        int timeFont;
        int timeSquare; // colour square of the time line
        int checkBox;
        int timeIndent; // where the time text starts in its line
        int iconGap;
        int iconSide; // space at the sides of the icon group
        int ruleWidth;
        double clipRadius; // of the thumbnail
    };
    static Metrics metricsFor(const QString &density);

    // The modified time without a weekday: "at 3:07 pm", "Mar 5, 9:05 am",
    // "Mar 5 2013, 12:30 am".
    static QString timeText(const QDateTime &modified);
    // IconModel keys of the kinds the note holds, in the row's order.
    static QStringList iconKeys(const QVariantMap &row);
    static bool isSample(const QVariantMap &row);
    // The thumbnail file shown for the note's PicName; empty when the name is
    // not a safe base name or no readable file is found.
    static QString thumbnailPath(const QVariantMap &row);
    // Where thumbnailPath() looks, best first, as folder and file names; no
    // file is looked at.
    static QList<std::pair<QString, QString>> thumbnailCandidates(const QVariantMap &row);
    // Title and time widths for a stage of that size.
    static QSize textWidthsFor(QSize stage, bool home);

    explicit NotesListRenderer(QWidget *parent = nullptr);
    ~NotesListRenderer() override;

    void setData(const QVariant &data) override;
    ItemRow row() const { return m_row; }

    bool isHomeForm() const { return m_home; }
    QString titleText() const;
    QString timeLineText() const;
    QColor noteColor() const;
    QImage thumbnail() const;
    QStringList shownIconKeys() const { return m_iconKeys; }
    QCheckBox *checkBox() const { return m_check; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *timeLabel() const { return m_time; }
    QWidget *iconGroup() const { return m_icons; }

    // The one tap handler: row and check box.
    void onCheckBox_Click(bool onCheckBox = false);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class TimeSquare;

    void clear();
    void build();
    void applyForm();
    void updateWidths();
    void openNote();
    void shareTap(bool onCheckBox);

    ItemRow m_row;
    Metrics m_metrics;
    bool m_home = false;
    bool m_pressed = false;
    // The thumbnail is read and decoded on a helper thread; the row waits
    // for it only where it first needs it, at its paint.
    mutable std::shared_future<QImage> m_reading;
    mutable QImage m_thumbnail;
    QStringList m_iconKeys;
    QWidget *m_slot = nullptr; // where the picture square is painted
    QWidget *m_rule = nullptr;
    QWidget *m_text = nullptr; // the title over the time line
    QLabel *m_title = nullptr;
    QWidget *m_timeLine = nullptr;
    TimeSquare *m_timeSquare = nullptr;
    QLabel *m_time = nullptr;
    QWidget *m_icons = nullptr;
    QHBoxLayout *m_iconLayout = nullptr;
    QCheckBox *m_check = nullptr;
    StageFollower *m_stageFollower = nullptr;
};
