#include "com/views/profile/ProfilePushHandling.h"

#include "com/model/AppModel.h"
#include "com/model/DataModel/GroupDAO.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "ui/ScreenStack.h"
#include "ui/UiRegistry.h"

#include <iterator>

namespace {

using L = QLatin1StringView;

// The conversation words compare field 0 only: a contains test would open a
// chat for "REFRESH_MESSAGE^…", "REFRESH_FILE_MESSAGE^<group>" or
// "REFRESH_CONTACT_UNFRIEND^…", whose fields name no conversation. Both
// shared-notes words go back to the first screen on the own profile.
const PushRule kProfileRules[] = {
    { PushMatch::Equal, L("DROPBOX_LINKED"), PushEffect::DropboxLinked },
    { PushMatch::Contains, L("LATEST_LOCATION_NAME"), PushEffect::LocationName },
    { PushMatch::Equal, L("GPS_STATUS^OFF"), PushEffect::GpsOff },
    { PushMatch::Contains, L("GROUP_MESSAGE"), PushEffect::GroupCount, NoGuard,
        PushNavigation::None, 2 },
    { PushMatch::Equal, L("CONTACT_REQUEST"), PushEffect::BuddyRequests, NoGuard,
        PushNavigation::FromFirstScreen },
    { PushMatch::Word, L("CONTACT_REQUEST_ACCEPTED"), PushEffect::Chat, NoGuard,
        PushNavigation::OnTop },
    { PushMatch::Word, L("MESSAGE"), PushEffect::Chat, NoGuard, PushNavigation::OnTop },
    { PushMatch::Word, L("CONTACT_UNFRIEND"), PushEffect::Chat, NoGuard, PushNavigation::OnTop },
    { PushMatch::Contains, L("FRIEND_PROFILE_CHANGED"), PushEffect::Swallow },
    { PushMatch::Contains, L("RETRIEVE_SHARED_NOTE"), PushEffect::SharedNotes, MergeGuard,
        PushNavigation::FromFirstScreen },
    { PushMatch::Contains, L("OPEN_GROUP"), PushEffect::OpenGroup, NoGuard, PushNavigation::OnTop },
};

// How far each rule pops, own and buddy: screens popped while two remain,
// or kFirst for back to the first screen.
constexpr int kFirst = -1;
struct Depth
{
    int own;
    int buddy;
};
const Depth kDepths[] = {
    { 0, 0 },
    { 0, 0 },
    { 0, 0 },
    { 0, 0 },
    { kFirst, 3 },
    { 1, 2 },
    { 1, 2 },
    // A buddy's third pop keeps the first screen too: from home, chat,
    // profile the new chat lands above home.
    { 1, 3 },
    { 0, 0 },
    { kFirst, 3 },
    { 2, 2 },
};
static_assert(std::size(kDepths) == std::size(kProfileRules));

constexpr qsizetype kProfileChanged = 8;

QString field(const QStringList &fields, int index)
{
    return index < fields.size() ? fields.at(index) : QString();
}

} // namespace

ProfilePushHandling::ProfilePushHandling(ScreenStack *stack, GroupCount count)
    : m_stack(stack)
    , m_count(std::move(count))
{
    if (!m_count)
        m_count = [](const QString &group) { GroupDAO().getMsgCount(group); };
}

PushTable ProfilePushHandling::table()
{
    return kProfileRules;
}

ShownProfile ProfilePushHandling::shown(const QString &profileEmailID)
{
    return { profileEmailID == AppModel::getInstance().gcmRegisteredEmailID, profileEmailID };
}

ProfilePushOutcome ProfilePushHandling::route(const QString &text, const ShownProfile &profile,
    const PushState &state, const QString &signedIn, int stackLength)
{
    ProfilePushOutcome out;
    out.action = PushRouter::route(table(), text, state);
    const PushAction &action = out.action;
    if (!action.rule)
        return out;
    const qsizetype index = action.rule - kProfileRules;

    if (index == kProfileChanged) {
        // A missing or empty address names nobody, not the signed-out user.
        const QString who = field(action.fields, 1);
        const QString name = field(action.fields, 2);
        if (who.isEmpty())
            return out;
        if (who == signedIn) {
            out.ownName = name;
            // Chosen: a buddy's screen keeps the buddy's values and names.
            if (profile.own)
                out.refresh = ProfileRefresh::OwnValues;
        } else if (who == profile.profileEmailID) {
            out.refresh = ProfileRefresh::BuddyValues;
        }
        return out;
    }

    if (action.navigation == PushNavigation::None)
        return out;
    const Depth &depth = kDepths[index];
    const int wanted = profile.own ? depth.own : depth.buddy;
    if (wanted == kFirst)
        out.toFirstScreen = true;
    else
        out.pops = qBound(0, qMax(0, stackLength - 1), wanted);
    out.slide = action.effect != PushEffect::OpenGroup;
    return out;
}

ProfilePushOutcome ProfilePushHandling::handle(const QString &text, const ShownProfile &profile)
{
    const ProfilePushOutcome out = route(text, profile, PushRouter::currentState(),
        AppModel::getInstance().gcmRegisteredEmailID, m_stack ? m_stack->length() : 0);
    try {
        apply(out);
    } catch (const std::exception &) {
        // A screen that fails to build leaves the stack as it is.
    }
    return out;
}

void ProfilePushHandling::apply(const ProfilePushOutcome &out)
{
    const PushAction &action = out.action;
    if (!action.rule)
        return;
    if (!action.toast.isEmpty()) {
        ToastNotification::ShowToastMessage(action.toast);
        return;
    }
    if (action.rule - kProfileRules == kProfileChanged) {
        ToastNotification::ShowToastMessage(QString(PROFILE_CHANGED_TOAST));
        if (!out.ownName.isEmpty())
            AppModel::getInstance().gcmRegisteredUsername = out.ownName;
        return;
    }
    switch (action.effect) {
    case PushEffect::GroupCount:
        m_count(action.fields.value(1));
        return;
    case PushEffect::DropboxLinked:
    case PushEffect::LocationName:
    case PushEffect::GpsOff: {
        StackPushHost host(m_stack);
        PushRouter::apply(action, host);
        return;
    }
    default:
        break;
    }
    if (action.navigation == PushNavigation::None || !m_stack)
        return;
    if (out.toFirstScreen) {
        m_stack->popToFirstScreen();
    } else {
        for (int i = 0; i < out.pops; ++i)
            m_stack->popScreen();
    }
    m_stack->pushScreen(UiRegistry::screen(action.screen), QVariant::fromValue(action.data));
}
