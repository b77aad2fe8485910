#pragma once

#include "com/model/Class/ItemRow.h"
#include "ui/ListItemRenderer.h"

#include <QImage>
#include <QLatin1StringView>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

class QLabel;
#include "com/components/renderers/ThumbnailCache.h"

// The list card of one recording, file, web link, clue or person: a square
// type tile holding the kind's picture (picture clues and persons show their
// picture instead, without tile), a short rule, and a title over a second
// line. Looks and taps follow the active screen: the home screen cuts clue
// texts and sizes its text by the stage, the note screen plays or opens the
// item (or offers its options while the note is edited), any other screen
// offers the item's options.
//
// A picture clue without a cached thumbnail fetches its remote one and keeps
// it on the device (ThumbnailFetch); the card shows the fetched picture. A
// card handed a new row drops the fetch of the earlier one.
//
// The form is the name of the screen the card is on (for a card in a pop-up,
// the active screen), read when a row is handed over, when the card is shown
// and when it is tapped.
//
// Data: an ItemRow (a plain map becomes a row of its own); anything else
// clears the card.
class MultimediaItemRenderer : public ListItemRenderer
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView SHOW_ATTACHMENT_ITEM { "SHOW_ATTACHMENT_ITEM" };
    static constexpr QLatin1StringView ITEM_OPTION_POPUP { "ItemOptionPopup" };
    static constexpr QLatin1StringView DOWNLOAD_POPUP { "DownloadingServerFilePopup" };
    static constexpr QLatin1StringView ADD_CONTACTS_POPUP { "AddContactsPopup" };
    static constexpr QLatin1StringView USER_CHAT_VIEW { "UserChatView" };
    static constexpr QLatin1StringView ELLIPSIS { "..." };
    // Narrowest card a host asks for by density class: room for the tile
    // and a readable title.
    static int minimumWidthFor(const QString &density);
    // The name the card is made by as an embedded widget.
    static constexpr QLatin1StringView NAME { "MultimediaItemRenderer" };

    // Makes the card by NAME, with its row as the data.
    static void registerWithUi();

    enum class Form {
        Home, // "Homescreen"
        NoteScreen, // "CreateNoteView"
        Other,
    };
    static Form formFor(const QString &screenName);

    // What a row is drawn as.
    enum class Kind {
        Voice,
        File,
        Weblink,
        Web,
        RelatedSearch,
        News,
        Images,
        Videos,
        OtherClue,
        Person,
        Other
    };
    static Kind kindOf(const QVariantMap &row);
    static bool isPictureKind(Kind kind) { return kind == Kind::Images || kind == Kind::Videos; }
    static bool isClue(Kind kind);
    static bool isSample(const QVariantMap &row);

    // --- Texts ---
    // AttachmentTitle; else OriginalFileName with each run of "%20" as one
    // blank; else FileName.
    static QString genericTitle(const QVariantMap &row);
    static QString genericSecondLine(const QVariantMap &row);
    static QString titleFor(const QVariantMap &row);
    static QString secondLineFor(const QVariantMap &row);
    // Home-screen limits of a clue's lines by density class.
    struct Cuts
    {
        int title;
        int secondLine;
    };
    static Cuts homeCuts(const QString &density);
    // text cut to limit characters followed by "..." when longer.
    static QString cut(const QString &text, int limit);

    // --- Sizes ---
    // The picture of an "Images" or "Videos" clue.
    static QSizeF thumbnailSize(double width, double height, const QString &density, bool home);
    // Width and height of the corner ellipse of the rounded picture clip.
    static int clipCorner(const QString &density);
    static int personPictureSide(const QString &density);
    struct Metrics
    {
        int inset;
        int gap;
        int tile;
        int titleFontHome;
        int titleFont;
        int secondFont;
        int k;
        int homeExtra;
    };
    static Metrics metricsFor(const QString &density);

    // --- Files ---
    // The stored name handed on: without a leading "th_".
    static QString mediaNameOf(const QString &fileName);
    // Where a clue's cached thumbnail is read; empty for a name that is not a
    // safe base name or a file that is not there.
    static QString localThumbnailPath(const QVariantMap &row);
    // A buddy's stored picture; empty when it is not there or the address
    // gives no safe name.
    static QString personPicturePath(const QVariantMap &row);
    // The packaged samples folder (beside the program); tests and shots point
    // it elsewhere, an empty path brings back the default.
    static void setSampleFolder(const QString &folder);
    static QString sampleFolder();

    explicit MultimediaItemRenderer(QWidget *parent);
    ~MultimediaItemRenderer() override;

    void setData(const QVariant &data) override;
    ItemRow row() const { return m_row; }
    Form form() const { return m_form; }
    Kind kind() const { return m_kind; }

    // What the card shows.
    QString titleText() const;
    QString secondLineText() const;
    bool showsTile() const;
    // The picture in the tile or in place of it, and the marker at the end.
    QImage picture() const { return m_picture; }
    QImage marker() const { return m_marker; }
    // The size the picture is drawn at (the tile side for tiled kinds).
    QSizeF pictureSize() const { return m_pictureSize; }
    int titleWidth() const { return m_titleWidth; }
    int secondLineWidth() const { return m_secondWidth; }
    bool drawsBorder() const { return m_form != Form::Home; }
    // The remote thumbnail's fetch under way or just ended; null when none.
    ThumbnailFetch *thumbnailFetch() const { return m_fetch; }

    // What a tap does (also reached by a click on the card).
    void tap();

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void clear();
    void dropFetch();
    void showRow();
    void showTexts();
    void refreshForm();
    void loadPicture();
    void setPicture(const QImage &image);
    void relayout();
    int stageWidth() const;
    // The title's and the second line's widths for a card `width` wide.
    QSize textWidthsFor(int width) const;
    int textHeight(int width) const;
    void tapOnNoteScreen(const QVariantMap &row);
    void openPopup(const QString &name, const QVariantMap &fields);
    void showItem(const QString &mode, const QString &fileName, const QString &option = {});

    QLabel *m_tile = nullptr;
    QLabel *m_pictureLabel = nullptr;
    QLabel *m_rule = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_second = nullptr;
    QLabel *m_markerLabel = nullptr;
    // Fills the labels for a text box `room` pixels high.
    void fitTexts(int room);
    ItemRow m_row;
    Kind m_kind = Kind::Other;
    Form m_form = Form::Other;
    QString m_density;
    QImage m_picture;
    QImage m_marker;
    QSizeF m_pictureSize;
    int m_titleWidth = 0;
    int m_secondWidth = 0;
    // The texts of the row; the labels show them elided when the card is
    // held lower than they need (a strip of cards of one height).
    QString m_titleText;
    QString m_secondText;
    QPointer<ThumbnailFetch> m_fetch;
};
