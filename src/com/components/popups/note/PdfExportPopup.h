#pragma once

#include "com/model/Class/PDFImgDataClass.h"
#include "ui/Popup.h"

#include <QImage>
#include <QLatin1StringView>
#include <QList>
#include <QRgb>
#include <QSizeF>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>

class BitmapData;
class BusyIndicator;
class MSPDF;
class QLabel;
class QPushButton;
class QTimer;
class QWidget;

// Turns one note into an A4 PDF: a header (logo, title, rule), then one
// block per item, one item per tick of a repeating timer. A picture or video
// pauses the loop until its image has been loaded and re-encoded (on a
// reader thread) and placed; a long to-do list goes on over several turns
// before the next tick.
// When every item is done the file goes into the media folder and the
// exported-PDF dialog takes this pop-up's place. Cancel takes effect where
// the loop next looks: at a tick, when an image arrives or at the finish.
class PdfExportPopup : public Popup
{
    Q_OBJECT
public:
    // The pop-up's own name, which the back key looks at.
    static constexpr QLatin1StringView NAME { "PdfProgress" };
    // The name the note screen opens it by.
    static constexpr QLatin1StringView REGISTRY_NAME { "PdfExportPopup" };

    static constexpr QLatin1StringView PDF_CREATED { "PDF created..." };
    static constexpr QLatin1StringView CANCELLED { "\nPdf export cancelled..\n" };
    static constexpr QLatin1StringView SAVE_FAILED { "\nThe pdf file could not be saved...\n" };
    static constexpr QLatin1StringView EXPORT_DIALOG { "RatingPopup" };

    static constexpr int TICK_MS = 600;
    static constexpr QRgb PAGE_FILL = 0xFEFEFE;
    static constexpr QRgb TITLE_COLOR = 0x000000;
    static constexpr QRgb LINE_COLOR = 0x65695F;
    static constexpr QRgb RULE_COLOR = 0x07C4D0;
    // Blocks keep 30 mm clear of the bottom of the 297 mm page.
    static constexpr int ROOM_LIMIT = 267;
    static constexpr int PAGE_HEIGHT = 297;
    // Flowing text breaks onto a new page above this band.
    static constexpr double TEXT_BOTTOM_MARGIN = 20;
    static constexpr int NARROW_IMAGE = 160;
    // A to-do list lays out this many entries a turn of the event loop and
    // goes on in the next.
    static constexpr int TODO_ENTRIES_A_TURN = 50;

    // The pause between items, for every pop-up made afterwards; tests and
    // the benchmark run it at 0.
    static void setTickInterval(int ms);
    static int tickInterval();
    // Makes the document of each export; empty: a plain MSPDF.
    using DocumentFactory = std::function<std::unique_ptr<MSPDF>()>;
    static void setDocumentFactory(DocumentFactory factory);

    explicit PdfExportPopup(QWidget *parent = nullptr);
    ~PdfExportPopup() override;

    // "PdfExportPopup" by name; the data, a map, carries "allNoteItems",
    // "txtNoteTitle" and "noteSelColor".
    static void registerWithUi();
    void applyFields(const QVariantMap &fields);

    // Set by the opener.
    QVariantList allNoteItems;
    QString txtNoteTitle;
    int noteSelColor = 0;

    int pdfItemCounter() const { return m_pdfItemCounter; }
    int pdfProgressCounter() const { return m_pdfProgressCounter; }
    bool isExportingCancelled() const { return m_isExportingCancelled; }
    const QList<PDFImgDataClass> &acImages() const { return m_acImages; }
    // The exported file's name without ".pdf"; empty until it is named.
    QString notePDFFileName() const { return m_notePDFFileName; }

    QLabel *statusLabel() const { return m_status; }
    QPushButton *btnCancel1() const { return m_btnCancel1; }
    QWidget *rectCancel1() const { return m_rectCancel1; }
    BusyIndicator *busyIndicator() const { return m_busy; }

    // --- Rules, shared with the tests ---
    // title's first 50 characters, "_", the date text, each made one safe
    // base name: separators, "..", "^", ";", "@", control characters and
    // what file systems refuse become "_".
    static QString pdfFileName(const QString &title, const QString &dateText);
    // A web link's address: kept as stored, "http://" in front unless it
    // holds a scheme (of either case).
    static QString webLinkAddress(const QString &stored);
    // The link of an "Images" clue.
    static QString imagesClueLink(const QString &displayUrl, const QString &sourceUrl);
    // The second line of a "News" clue.
    static QString newsLine(
        const QString &source, const QString &postedOn, const QString &description);
    // The placed size of an image of w × h pixels 160 or more wide: the
    // height search, h from 100 down until the width is at most 160 mm.
    static QSizeF searchedSize(int w, int h);
    // One of the packaged pictures ("cardPicture", "play", …) as a bitmap.
    static QImage fixedPicture(const QString &name);

    void updateLayout(const QSize &stageSize) override;

Q_SIGNALS:
    void pdfItemCounterChanged(int count);
    void pdfProgressCounterChanged(int count);
    // An image file is about to be loaded, before its load is queued.
    void imageRequested(const QString &path);

protected:
    void onOpened() override;
    void onClosed() override;

private:
    void applyDensity(const QString &deviceRes);
    void updateStatus();
    void setProgress(int count);
    void cancelTapped();

    // Layout.
    void StartCreatingPDF(const QVariantList &items, const QString &title, int color);
    void startNewPage();
    void locTimerHandler();
    bool roomFor(const QString &kind, const QVariantMap &row) const;
    void layOut(const QVariantMap &row);
    void placeMark(const QString &picture, double x, double y, double side,
        const QString &link = {}, double height = 0);
    void titleLine(const QString &text, const QString &link = {});
    void dateLine(const QVariant &created);
    void flow(double lineHeight, const QString &text, const QString &link = {});
    void eventBlock(const QVariantMap &row, const QString &mark);
    void todoBlock(const QVariantMap &row);
    void todoEntries();
    void webLinkBlock(const QVariantMap &row);
    void clueBlock(const QVariantMap &row);
    void finishItem();

    // Images.
    bool imageStep(const QVariantMap &row, bool video);
    void loadImage(const QString &path);
    void LoadCompleteHandler(const QString &path, const QByteArray &bytes, int width, int height);
    void AddImageToPDF(const QByteArray &bytes, const QString &fileName);
    void imageDone();

    // The end.
    void ExportMyPDF();
    void Export_PDF_Now();
    void exportCancelled();

    QWidget *m_background = nullptr;
    QWidget *m_panel = nullptr;
    BusyIndicator *m_busy = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_btnCancel1 = nullptr;
    QWidget *m_rectCancel1 = nullptr;
    QSize m_wanted;

    QVariantList m_pdfData;
    int m_inx = 0;
    int m_pdfItemCounter = 0;
    int m_pdfProgressCounter = 0;
    int m_tempY = 0;
    int m_pageNumber = 1;
    bool m_lastItemPic = false;
    bool m_lastWasVideo = false;
    // The entries of the to-do list being laid out, and the next one.
    QVariantList m_todoEntries;
    qsizetype m_todoNext = 0;
    QList<PDFImgDataClass> m_acImages;
    // The placement the image in flight belongs to; -1: none.
    qsizetype m_pending = -1;
    int m_imgWidth = 0;
    int m_imgHeight = 0;
    bool m_isExportingCancelled = false;
    bool m_started = false;
    bool m_ended = false;
    std::unique_ptr<MSPDF> m_myPDF;
    QTimer *m_locTimer = nullptr;
    QString m_title;
    QString m_notePDFFileName;
    // Bumped by every load, so a late answer of a dropped one is ignored.
    int m_loadSerial = 0;
};
