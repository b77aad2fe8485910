// The participant rows of group info in a column: the header row, the
// admin's row (badge), the viewer's own row ("You"), and members, seen by the
// admin (remove controls) and by a member (neither). Offline, so the default
// pictures show.

#include "Shots.h"
#include "com/components/renderers/GroupChat/GroupHeaderRenderer.h"
#include "com/components/renderers/GroupChat/GroupUserRenderer.h"
#include "com/model/AppModel.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QVBoxLayout>

namespace {

QVariantMap member(int id, const char *name, const char *email, bool admin)
{
    return { { "UserID", id }, { "Name", name }, { "EmailID", email }, { "IsAdmin", admin ? 1 : 0 },
        { "IsActive", 1 }, { "ServerGroupID", 41 } };
}

class ParticipantsScreen : public Screen
{
public:
    explicit ParticipantsScreen(const QList<QVariantMap> &members)
        : Screen(QStringLiteral("GroupInfoView"))
    {
        setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(1);
        auto *header = new GroupHeaderRenderer(this);
        header->setData(QVariantMap {
            { "Type", "HEADER" }, { "Title", "Participants" }, { "Count", members.size() } });
        header->setFixedHeight(header->heightForWidth(width()));
        layout->addWidget(header);
        for (const QVariantMap &record : members) {
            auto *row = new GroupUserRenderer(this);
            row->setData(record);
            row->setFixedHeight(row->heightForWidth(width()));
            layout->addWidget(row);
        }
        layout->addStretch(1);
    }
};

void participants(Stage &s, const char *viewer, bool viewerIsAdmin)
{
    AppModel &model = AppModel::getInstance();
    model.bWIFIConnected = false;
    model.bNetConnected = false;
    // The rows read the viewer when they are made; later shots get theirs back.
    const QString savedEmail = model.gcmRegisteredEmailID;
    const bool savedAdmin = model.UserIsGroupAdmin;
    model.gcmRegisteredEmailID = QString::fromLatin1(viewer);
    model.UserIsGroupAdmin = viewerIsAdmin;
    const QList<QVariantMap> members {
        member(11, "Ann Lee", "ann@example.org", true),
        member(12, "Bob Stone", "bob@example.org", false),
        member(13, "Cy Park", "cy@example.org", false),
        member(14, "Dina Rao with a rather long name that wraps",
            "dina.rao.with.a.long.address@example.org", false),
    };
    s.screens()->pushScreen([members] { return new ParticipantsScreen(members); });
    model.gcmRegisteredEmailID = savedEmail;
    model.UserIsGroupAdmin = savedAdmin;
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "participant_rows_admin_viewer", Qt::Vertical,
            [](Stage &s) { participants(s, "ann@example.org", true); } },
        { "participant_rows_member_viewer", Qt::Vertical,
            [](Stage &s) { participants(s, "bob@example.org", false); } },
    };
} };

} // namespace
