#pragma once

#include <QHash>
#include <QLatin1StringView>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

class GCM;
class GCMEvent;
class ShareDAO;
class AppModelEvent;

// What Share Central's server and native traffic reaches on the screen.
class ShareCentralHost
{
public:
    virtual ~ShareCentralHost() = default;

    // "SHOW_CONTACTS" (chats view) or "SHARED_NOTES" (notes view).
    virtual QString screenMode() const = 0;
    // The current list: "Buddies", "Requests", "Suggestions", "Phonebook",
    // "Received", "Shared", "Show All Notes"; "" while none is.
    virtual QString currentList() const = 0;
    virtual void setCurrentList(const QString &list) = 0;
    // The screen data's Action (the tab the screen reopens on).
    virtual void setScreenAction(const QString &action) = 0;
    virtual void emptyList() = 0;
    virtual void setBusyShown(bool shown) = 0;
    // The empty-list notice, with this text, shown over the list.
    virtual void showNoDataNotice(const QString &text) = 0;
    // Rows that replace the list, shown whole (no paging).
    virtual void showRows(const QVariantList &rows) = 0;
    // Face switches, screen side only: Mode in screenMode() and the data,
    // the header and menu names, the tab row and the buttons. The clearing
    // and the query that follow are the traffic's.
    virtual void switchToChatsView() = 0; // tab row arrReq
    virtual void switchToNotesView() = 0; // Received current, busy hidden
    // The notes view's tab row (arr1), the highlight left where it is.
    virtual void showNotesTabs() = 0;
    // A screen pushed on top of this one, without popping.
    virtual void pushScreen(const QString &name, const QVariant &data) = 0;
    // The screen's data access (answers on the bus reach the screen).
    virtual ShareDAO &shareDao() = 0;
};

// Share Central's traffic with the native side and the server: the
// phone-book gathering and "CHECK_TOVRA_USER" check, the buddy suggestions
// ("BUDDY_SUGGESTION"), the screen's own routing of pushed notices and the
// shared-note download a row asks for. The screen owns one and hands it the
// bus answers that start each step.
class ShareCentralTraffic : public QObject
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView CHECK_TOVRA_USER { "CHECK_TOVRA_USER" };
    static constexpr QLatin1StringView USER_CHECK_DONE { "USER_CHECK_DONE" };
    static constexpr QLatin1StringView BUDDY_SUGGESTION { "BUDDY_SUGGESTION" };

    // Notices of the check and the suggestions.
    static constexpr QLatin1StringView VERIFYING {
        "\nVerifying your contacts if they are Tovra users...This may take time\n"
    };
    static constexpr QLatin1StringView NO_CONTACT_EMAIL {
        "\nAah Tovra did not find any contact having email in your phonebook...\n"
    };
    static constexpr QLatin1StringView CHECK_DONE { "Done, Loading on screen ..." };
    static constexpr QLatin1StringView CHECK_FAILED { "Error!!!, Not able to share the Note..." };
    static constexpr QLatin1StringView NO_DATA_CONNECTION {
        "\nOops.. Tovra finds no data connection.\n"
    };
    static constexpr QLatin1StringView NO_SUGGESTION_FOUND {
        "Tovra doesn't have any buddy suggestion for now.."
    };
    static constexpr QLatin1StringView SUGGESTION_ERROR {
        "An error occurred ...Please try again.."
    };
    static constexpr QLatin1StringView ALL_SUGGESTIONS_DROPPED {
        "Tovra doesn't have any buddy suggestion for now"
    };
    static constexpr QLatin1StringView NO_DATA_NOTICE {
        "To chat and share \nClick to add (+) buddy"
    };

    explicit ShareCentralTraffic(ShareCentralHost &host, QObject *parent = nullptr);
    ~ShareCentralTraffic() override;

    // Notices of this wrapper (the screen's new one) reach
    // onGcmRetrieveHandler; "downloadUnretrievedNote" of AppModel reaches
    // onDownloadUnretrievedNote unless AppModel already has a listener.
    void attach(GCM *gcm);
    // Leaving: the notice, gathering and download handlers go.
    void detach();

    // The phone-book tab at entry and by a tap.
    void loadPhonebookAtEntry();
    void loadPhonebookByTab();
    // The raw phone-book answer ("GET_CONTACTS"), in the chats view.
    void prepareContactsForServer(const QVariantList &rows, bool hasRows);
    // The request-table answer while Suggestions is current.
    void requestSuggestions(const QVariantList &requestRows);

    void onGcmRetrieveHandler(const GCMEvent &event);
    void onDownloadUnretrievedNote(const AppModelEvent &event);

    // The check's address list: the rows' Email values ";"-joined, lower case.
    static QString contactAddressList(const QVariantList &rows);
    // The check reply's (address, name) pairs in reply order; a pair without
    // ":" or whose address is no e-mail address is skipped.
    static QList<std::pair<QString, QString>> checkPairs(const QString &reply);
    // The suggestion reply's records as rows (TYPE "SUGGESTION"), those
    // named by a request row dropped; a record short of four fields skipped.
    static QVariantList suggestionRows(const QString &reply, const QVariantList &requestRows);

private:
    bool chatsView() const;
    bool isCurrent(QLatin1StringView list) const;
    bool buddiesCurrent() const;
    void reloadBuddies();
    void gather();
    GCM *requestWrapper() const;

    void onGcmMessageHandler(const GCMEvent &event);
    void onGcmUserCheckHandler(const QString &reply, const QHash<QString, QStringList> &spellings);
    void onBuddySuggestionHandler(const QString &reply);

    ShareCentralHost &m_host;
    QPointer<GCM> m_gcm;
    // The wrapper the gathering handler waits on.
    QPointer<GCM> m_gatherGcm;
    bool m_listensForDownload = false;
    bool m_detached = false;
    QVariantList m_frndReqArr;
};
