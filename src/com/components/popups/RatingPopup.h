#pragma once

#include "ui/Popup.h"

#include <QUrl>

class AppModelEvent;
class QLabel;
class QPushButton;
class QWidget;

// One dialog, two uses, chosen by `type` before it opens: the rate prompt
// ("RATING"), which asks once the app has been started often enough and
// records the answer in the configuration, and the exported-PDF dialog
// ("EXPORT_PDF"), which offers to view, mail or send in a chat the PDF named
// `notePdfName`. Under its second use the dialog is called "PDFPopup", so
// the back key closes it; the rate prompt stays on back. Taps outside do
// nothing.
class RatingPopup : public Popup
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "RatingPopup" };
    static constexpr QLatin1StringView PDF_POPUP_NAME { "PDFPopup" };
    static constexpr QLatin1StringView RATING { "RATING" };
    static constexpr QLatin1StringView EXPORT_PDF { "EXPORT_PDF" };

    // Button names; a tap acts by name and use, never by the shown text.
    static constexpr QLatin1StringView NOW { "NOW" };
    static constexpr QLatin1StringView LATER { "LATER" };
    static constexpr QLatin1StringView NEVER { "NEVER" };
    static constexpr QLatin1StringView CLOSE { "close" };

    // The metric twin of the house font, which a desktop rarely has.
    static constexpr QLatin1StringView FONT_FAMILY { "Carlito" };

    // Where the product is offered, by store.
    static constexpr QLatin1StringView AMAZON_STORE_URL {
        "amzn://apps/android?p=com.vemtik.tovra"
    };
    static constexpr QLatin1StringView NOOK_STORE_URL {
        "https://www.barnesandnoble.com/s/com.vemtik.tovra"
    };
    static constexpr QLatin1StringView PLAY_STORE_URL { "market://details?id=com.vemtik.tovra" };

    // The prompt comes back this many starts after "Later".
    static constexpr int LATER_STARTS = 5;

    static constexpr QLatin1StringView SIGN_IN_POPUP { "GCMRegisterPopup" };
    static constexpr QLatin1StringView SHARE_POPUP { "GCMSharePopup" };
    static constexpr QLatin1StringView PDF_VIA_CHAT { "PDF_VIA_CHAT" };
    // "Send via chat" when the exported file cannot be read.
    static constexpr QLatin1StringView PDF_MISSING {
        "The exported pdf file could not be found..."
    };

    explicit RatingPopup(QWidget *parent = nullptr);

    // Factory of the name "RatingPopup"; the data may carry "type" and
    // "notePdfName".
    static void registerWithUi();

    // Whether the home screen shows the rate prompt now, from the rating
    // fields of AppModel.
    static bool isRatePromptDue();
    // The store page of the product for the device description.
    static QUrl storePageFor(const QString &deviceName);

    // The path of notePdfName + ".pdf" inside folder, or empty when the name
    // is not one plain file name (empty, "." or "..", a "/" or "\", a control
    // character) or the path would lead out of the folder.
    static QString pdfPathInside(const QString &folder, const QString &notePdfName);

    // Set before the dialog opens: it builds itself from them then.
    QString type = QString(RATING);
    QString notePdfName;

    QLabel *labHead() const { return m_labHead; }
    QLabel *labMsg() const { return m_labMsg; }
    QPushButton *btnRate() const { return m_btnRate; }
    QPushButton *btnLater() const { return m_btnLater; }
    QPushButton *btnNever() const { return m_btnNever; }
    QPushButton *btnClose() const { return m_btnClose; }

    void updateLayout(const QSize &stageSize) override;

protected:
    void onOpened() override;
    void onClosed() override;

private:
    bool isPdfDialog() const;
    void applyDensity(const QString &density);
    void buttonTapped(const QPushButton *button);
    void rateNow();
    void rateLater();
    void rateNever();
    void openPdf(QLatin1StringView action);
    void sendViaChat();
    void onUnloadPdfPopup(const AppModelEvent &event);

    QWidget *m_header = nullptr;
    QLabel *m_labHead = nullptr;
    QPushButton *m_btnClose = nullptr;
    QLabel *m_labMsg = nullptr;
    QWidget *m_buttonRow = nullptr;
    QPushButton *m_btnRate = nullptr;
    QPushButton *m_btnLater = nullptr;
    QPushButton *m_btnNever = nullptr;
    QString m_appliedDensity;
};
