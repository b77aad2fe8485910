#pragma once

#include "com/views/PushRouter.h"

#include <QPointer>
#include <QString>
#include <functional>

class ScreenStack;

// Pushed notices while the profile screen is on top. The words are the
// router frame's; what differs is how far the stack is popped before the
// new screen goes on, which depends on whether the own profile or a buddy's
// is shown. A buddy's profile is reached through a chat, so its notices pop
// deeper, but never the first screen.

// What the profile screen must re-read after a notice.
enum class ProfileRefresh : quint8 {
    None,
    // ConfigDAO::getProfileDetails(); the name labels show `ownName` at
    // once when it is not empty.
    OwnValues,
    // ShareDAO::getFriendProfileDetails() with the shown address.
    BuddyValues,
};

// The profile as the notices see it.
struct ShownProfile
{
    // profileEmailID equals AppModel.gcmRegisteredEmailID.
    bool own = false;
    QString profileEmailID;
};

struct ProfilePushOutcome
{
    PushAction action; // the router frame's decision
    // Navigation: back to the first screen, or `pops` screens popped (never
    // the first one), then `action.screen` pushed with `action.data`.
    bool toFirstScreen = false;
    int pops = 0;
    // False for the group chat, which opens without the slide.
    bool slide = true;
    // "FRIEND_PROFILE_CHANGED": the signed-in user's new name (empty: none
    // given; AppModel.gcmRegisteredUsername already holds it) and what the
    // screen re-reads.
    QString ownName;
    ProfileRefresh refresh = ProfileRefresh::None;
};

class ProfilePushHandling
{
public:
    static constexpr QLatin1StringView PROFILE_CHANGED_TOAST { "Friend profile changed" };

    // Asks for the unread count of a group; the id has passed isGroupId().
    using GroupCount = std::function<void(const QString &groupID)>;

    // Without a count the group's count is asked of GroupDAO.
    explicit ProfilePushHandling(ScreenStack *stack, GroupCount count = {});

    static PushTable table();

    // The profile of that address, own by the exact test against the
    // signed-in address.
    static ShownProfile shown(const QString &profileEmailID);

    // The decision for one text: `signedIn` is AppModel.gcmRegisteredEmailID,
    // `stackLength` the screens on the stack now.
    static ProfilePushOutcome route(const QString &text, const ShownProfile &profile,
        const PushState &state, const QString &signedIn, int stackLength);

    // Routes with the current state and carries the decision out: toasts,
    // AppModel flags, the group count, the stack. The caller does the refresh.
    ProfilePushOutcome handle(const QString &text, const ShownProfile &profile);
    void apply(const ProfilePushOutcome &outcome);

private:
    QPointer<ScreenStack> m_stack;
    GroupCount m_count;
};
