#pragma once

#include "com/components/renderers/sharedNotes/ChatBubble.h"

#include <QColor>
#include <QLatin1StringView>
#include <QStringList>

// The look shared by the two text bubbles: an optional bold heading, the
// message wrapped over any number of lines and the time line over at most
// two, in a rounded body on its side of the row, with a tail at the top
// corner of that side. The subclass says what a row shows; this class lays it
// out by density class and reports the height that wrapped text needs.
class ChatTextBubble : public ChatBubble
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NOTE { "NOTE" };
    static constexpr QLatin1StringView NOTE_TITLE { "Note Title: " };
    static constexpr QLatin1StringView SHARED_NOTE_HEADING { "Shared Note - " };
    static constexpr QLatin1StringView NOTE_DELETED { "Note is deleted \n" };
    static constexpr QLatin1StringView NOTE_OPEN { "Tap to open note \n" };
    static constexpr QLatin1StringView NOTE_DOWNLOAD { "Tap to download note \n" };
    static constexpr QLatin1StringView ALERT_POPUP { "AlertPopup" };
    static constexpr QLatin1StringView DOWNLOAD_HEAD { "Download Shared Note" };
    static constexpr QLatin1StringView DELETED_OWN {
        "This note has been deleted..\nDo you want to download it ..??"
    };
    static constexpr QLatin1StringView DELETED_RECEIVED {
        "This note has been deleted..\nDo you want to download it again..??"
    };
    static constexpr QLatin1StringView DOWNLOAD_DELETED { "DOWNLOAD_DELETED_SHARED_NOTE" };
    static constexpr int TIME_LINES = 2;

    // Sizes by density class, in pixels.
    struct Metrics
    {
        int messageFont, timeFont, headingFont;
        int radius, tail;
        int space; // above and below the body
        int lineGap; // between heading, message and time line
        int inset; // the body's distance from its side of the row
        int marginSide, marginTopBottom; // inside the body
        int widestLess; // the widest message is the row's width less this
    };
    static Metrics metricsFor(const QString &density);

    enum class Place { Left, Right, Centre };
    struct Look
    {
        QString heading; // empty: none
        QString message;
        QString timeLine;
        Place place = Place::Left;
        bool tail = true;
        QColor fill;
    };
    Look look() const { return m_look; }
    Metrics metrics() const { return m_metrics; }

    // The body (tail not included) at the bubble's present width.
    QRect bodyRect() const;
    // The lines as drawn at the present width.
    QStringList messageLines() const;
    QStringList timeLines() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    ChatTextBubble(ChatBubbleHost *host, QWidget *parent);

    // What a row shows.
    virtual Look lookFor(const QVariantMap &row) const = 0;
    // The time line of a row (the note state line of a one-to-one note
    // comes before it).
    static QString timeLineOf(const QVariantMap &row);
    // The text of `field`, "Note Title: " and NoteTitle for a note row.
    static QString copyTextFrom(const QVariantMap &row, const QString &field);
    // A tap on a shared note: the ids are recorded, then the note is
    // downloaded (never fetched), opened, or (deleted here) offered again.
    struct NoteTap
    {
        QString noteId, shareId;
        bool own = false, viewed = false, deleted = false;
    };
    void openSharedNote(const NoteTap &note);

    void bindRow(const QVariantMap &row) final;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Layout
    {
        QRectF body;
        QString heading;
        QStringList message, time;
        qreal contentWidth = 0;
        int height = 0;
    };
    // The layout at that width, made once per width and look: a list laid
    // out again asks every bubble for its height, and the answer only
    // changes with the width.
    const Layout &layoutAt(int width) const;
    Layout makeLayout(int width) const;

    Metrics m_metrics;
    Look m_look;
    // The widths asked for last (the list's, the list's beside its scroll
    // bar), newest first.
    struct Kept
    {
        int width = -1;
        Layout layout;
    };
    mutable Kept m_kept[2];
};
