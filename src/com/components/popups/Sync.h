#pragma once

#include "ui/Popup.h"

#include <QLatin1StringView>
#include <QPointer>
#include <QString>

class AppModelEvent;
class DropboxClient;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class TovraAbstractEvent;
class ValidateDropBoxAccount;
class WorkingLabel;

// The Dropbox pop-up ("SyncPopup"): Link an account, Start a sync run, or
// Skip. It makes the run's one Dropbox client (AppModel.dropAPI) with the
// stored tokens, shows the current step's text (AppModel.SyncStatus), follows
// the run's start, failures and completion, and on completion stores the
// time and revision of the sync and refreshes the screens and the alarms.
// The linking and the run itself are the validator's, which ends with the
// pop-up. The back key and the search bar leave it open: only Skip and a
// completed run close it.
//
// Controls carry their names as objectName ("btnLink", "btnStart",
// "btnSkip", "hgLoading", "labTitle", "labMessage", "imgLogo").
class Sync : public Popup
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NO_CONNECTION_AT_OPEN {
        "Not connected to any Wifi or data connection..."
    };
    static constexpr QLatin1StringView NO_INTERNET {
        "No internet connection... \n\nPlease connect and try again ..."
    };
    static constexpr QLatin1StringView KEYS_ERROR { "Dropbox Info DAO Error..." };
    static constexpr QLatin1StringView ERROR_PREFIX { "Error while - " };
    static constexpr QLatin1StringView COMPLETED { "Sync completed successfully..." };
    // %1: how many files wait for the next run.
    static constexpr QLatin1StringView COMPLETED_WITH_PENDING {
        "Sync completed, %1 file(s) still to be synced...\nThey go with the next sync."
    };

    // Sizes by density class.
    struct Sizes
    {
        int gap;
        int buttonHeight;
        int buttonFont;
        int messageFont;
        int titleFont;
        int logo;
    };
    static Sizes sizesFor(const QString &density);
    // The share of the stage the pop-up takes, in per cent: width, height.
    static QSize shareOfStage(const QString &density, Qt::Orientation orientation);

    explicit Sync(QWidget *parent = nullptr);
    ~Sync() override;

    // Opened by name; the data may carry "fromTovraLogin" and the four token
    // texts of a sign-in. Tokens handed over are kept, never sent anywhere:
    // each device links in the browser.
    static void registerWithUi();

    bool fromTovraLogin = false;
    QString reqTokenKey;
    QString reqTokenSecret;
    QString accTokenKey;
    QString accTokenSecret;
    // Link was pressed in this pop-up.
    bool bRequestSent = false;

    ValidateDropBoxAccount *validator() const { return m_validator; }
    DropboxClient *client() const;

    // The stored token record into the validator and the client.
    void getDropboxKeys();

    QPushButton *btnLink() const { return m_btnLink; }
    QPushButton *btnStart() const { return m_btnStart; }
    QPushButton *btnSkip() const { return m_btnSkip; }
    WorkingLabel *hgLoading() const { return m_hgLoading; }
    QLabel *labTitle() const { return m_labTitle; }
    QLabel *labMessage() const { return m_labMessage; }
    QLabel *imgLogo() const { return m_imgLogo; }

    void updateLayout(const QSize &stageSize) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void onOpened() override;
    void onClosed() override;

private:
    void buildView();
    void applyDensity();
    void showLogo(int side);
    void fitLogo();
    void centerPopup();
    void showStatus(const QString &status);
    static bool online();
    static void noInternet();
    // A run is going: only one may use the client, so Start waits for its end.
    bool runGoing() const;

    void onLink();
    void onStart();
    void onReturned();
    void onSyncStarted(const AppModelEvent &event);
    void onSyncError(const AppModelEvent &event);
    void onSyncCompleted(const TovraAbstractEvent &event);
    void stopListening();

    ValidateDropBoxAccount *m_validator = nullptr;
    QPointer<DropboxClient> m_client;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_column = nullptr;
    QLabel *m_imgLogo = nullptr;
    QLabel *m_labTitle = nullptr;
    QLabel *m_labMessage = nullptr;
    WorkingLabel *m_hgLoading = nullptr;
    QPushButton *m_btnLink = nullptr;
    QPushButton *m_btnStart = nullptr;
    QPushButton *m_btnSkip = nullptr;
    QString m_appliedDensity;
    int m_logoSide = 0;
    bool m_started = false;
    bool m_closing = false;
};
