#pragma once

#include "com/model/Class/OptionDataClass.h"
#include "network/NetworkAccess.h"

#include <QFrame>
#include <QLatin1StringView>
#include <QPointer>
#include <QUrl>

class BrowseScreen;
class QLabel;
class HttpSession;
class QPropertyAnimation;
class QPushButton;
class QVBoxLayout;

// The home screen's drawer: the panel `pagedList` that slides in from the
// left with the user card, the menu rows and the sync row, and the layer
// `grpDrawer` over the home list while it is open. Requests to open or close
// it are ignored while a slide plays; the layer and isHomeMenuOpen follow a
// request at once, the open test only once the panel has slid fully in.
class HomeDrawer : public QFrame
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView SIGN_IN_POPUP { "GCMRegisterPopup" };
    static constexpr QLatin1StringView DROPBOX_LOGIN { "TOVRA_DROPBOX_LOGIN" };
    static constexpr QLatin1StringView SIGN_IN { "Sign In" };
    static constexpr QLatin1StringView NOT_SYNCED { "not synced to dropbox yet" };
    static constexpr QLatin1StringView SYNCED_ON { "Synced on: " };
    static constexpr QLatin1StringView NO_CONNECTION { "Oops.. Tovra finds no data connection." };
    static constexpr int SLIDE_MS = 220;

    // Lives on the screen, over its area below `top`.
    explicit HomeDrawer(BrowseScreen *screen);

    QWidget *grpDrawer() const { return m_grpDrawer; }
    QWidget *grpUser() const { return m_grpUser; }
    QLabel *imgUser() const { return m_imgUser; }
    QLabel *labUserName() const { return m_labUserName; }
    QLabel *labUserEmail() const { return m_labUserEmail; }
    QWidget *grpSync() const { return m_grpSync; }
    QLabel *imgSync() const { return m_imgSync; }
    QLabel *labSync() const { return m_labSync; }
    QLabel *labSyncDate() const { return m_labSyncDate; }
    // A menu row by its name ("hNotebook" ...), null for any other.
    QPushButton *row(QStringView name);
    QStringList rowNames();

    // The panel stands fully slid in.
    bool isOpen() const;
    bool isSliding() const;
    void open();
    void close();
    void toggle();
    // A swipe on the screen, its start in the screen's coordinates; true
    // when the drawer took it.
    bool swipe(bool toTheRight, const QPointF &start);
    // Width of the left edge that starts an opening swipe.
    static int swipeEdge(const QString &deviceRes);

    // The panel's width: 0.7 of the shorter side on a phone, 0.5 on a tablet.
    void setPanelWidth(const QSize &stageSize, const QString &deviceType);
    // Below the header; the screen calls it on every layout pass.
    void placeBelow(int top);

    void fillUserCard();
    void setSyncDate();
    void rowTapped(QStringView name);
    void userCardTapped();
    void syncTapped();
    // Sign-in for a target that needs it: an open drawer is closed first.
    void signIn(const QString &modeText = {});

    // The user picture's file and address for an e-mail address; empty when
    // the part before "@" is no plain base name.
    static QString userPictureFile(const QString &email);
    static QUrl userPictureUrl(const QString &email);

private:
    struct Row;
    // The menu rows are made when first needed (opening, a row asked for):
    // a closed drawer is never drawn.
    void buildRows();
    QPushButton *addRow(QVBoxLayout *column, const Row &row);
    void toggleGroup(QStringView head, QStringView probe, const QStringList &members);
    void slideTo(int x);
    // Texts, rows and the picture sized for the stage's density class.
    void applyDensity();
    void setUserPicture(const QPixmap &picture);
    void fetchUserPicture(const QString &email);
    bool eventFilter(QObject *watched, QEvent *event) override;

    BrowseScreen *m_screen = nullptr;
    QWidget *m_grpDrawer = nullptr;
    QWidget *m_grpUser = nullptr;
    QLabel *m_imgUser = nullptr;
    QLabel *m_labUserName = nullptr;
    QLabel *m_labUserEmail = nullptr;
    QWidget *m_grpSync = nullptr;
    QLabel *m_imgSync = nullptr;
    QLabel *m_labSync = nullptr;
    QLabel *m_labSyncDate = nullptr;
    QWidget *m_rowsHolder = nullptr;
    QList<QPair<QString, QPushButton *>> m_rows;
    QPropertyAnimation *m_slide = nullptr;
    HttpSession *m_net = nullptr;
    std::unique_ptr<NetworkAccess::Reply> m_pictureReply;
    OptionDataClass navDataObj;
    int m_top = 0;
    QString m_density;
    QPixmap m_userPicture; // as given, redrawn at a new size
};
